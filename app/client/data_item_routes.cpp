/*
 * Routes the generic data commands of a DataId to the collection that holds its items. Function
 * templates take a collection's accessor as a template argument, so each row of a constant table
 * is plain function pointers. FindDataItemRoute answers from that table, through an index built on
 * first use, or from a shared route for a range of DataIds. An item arrives either as a JSON array
 * or as a frame value. A frame function answers false before it touches the list, so the same item
 * can still be applied from JSON.
 */
#include "app/client/data_item_routes.h"

#include <array>
#include <optional>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/client/client_messages.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/frame_value.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/index_day_charts.h"
#include "app/foundation/data/new_high_lists.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"

namespace client_detail {

namespace {

namespace DI = Data::Items;
namespace DIS = Data::Items::Shared;
namespace SDI = Shared::Data::Items;

constexpr int kCompositeIndexDataId = 90;
// Both ends belong to the range: 110 to 117 are eight DataIds that share one route.
constexpr int kHPriceFirstDataId = 110;
constexpr int kHPriceLastDataId = 117;
// Its row in the table holds only null functions. FindDataItemRoute therefore gives a route for
// 242 that does nothing, where a DataId without a row gives null.
constexpr int kKWFilterStockItemsDataId = 242;
// Inclusive at both ends too: FindDataItemRoute compares with >= and <=.
constexpr int kSectorFirstDataId = DI::kKospiSectorDataIdBase;
constexpr int kSectorLastDataId = DI::kSectorDataIdEnd;

// The placeholders are filled by position from the argument list in ChangeLogicItem: DataId, data
// name, item id, change type as a number, then the item's JSON text. Format and list must change
// together.
constexpr char kLogLogicItemChange[] =
    "======> 데이터 수신|Item|DataId=%d|DataName=%s|ItemId=%s|ChangeType=%d|%s";
constexpr char kTagLogicItemChange[] = "범용데이터";
constexpr char kLogCompositeIndex[] = "업종지수|%s";
constexpr char kTagCompositeIndex[] = "업종지수";
constexpr char kLogDailySP[] = "======> 일별수급|수신완료|Count=%d|ExtraI=%d";
constexpr char kTagDailySP[] = "일별수급_ITEM";
constexpr char kLogCorpPerfYear[] = "======> 기업실적(연간)|수신완료|Count=%d|ExtraI=%d";
constexpr char kTagCorpPerfYear[] = "기업실적(연간)_ITEM";
constexpr char kLogCorpPerfQuarter[] = "======> 기업실적(분기)|수신완료|Count=%d|ExtraI=%d";
constexpr char kTagCorpPerfQuarter[] = "기업실적(분기)_ITEM";
constexpr char kLogSPDetail[] = "======> 상세수급|수신|%s|%s|DataCount=%d|ExtraI=%d";
constexpr char kTagSPDetail[] = "상세수급";
constexpr char kLogExtChart[] = "======> 기타차트|수신|%s|%s|DataCount=%d|ExtraI=%d";
constexpr char kTagExtChart[] = "기타차트";

void Log(std::string_view format, TMyDebug::Args args, std::string_view tag) {
  MyDebug().DebugOutput(format, args, false, true, tag);
}

void SendMessage(const platform::TMessageBase& message) {
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
}

// An accessor returns a reference to its list. Stripping the reference leaves the class itself,
// through which ProcessItem and ProcessItemAnnounced call the static ItemFromJA.
template <auto Accessor>
using ListOf = std::remove_reference_t<decltype(Accessor())>;

// ----- 192 -----

template <auto Accessor>
void ReplaceItems(int, const TJsonArray& itemsJA) {
  Accessor().FromJA(itemsJA);
}

// The list is kept in its time order.
template <auto Accessor>
void ReplaceItemsSorted(int, const TJsonArray& itemsJA) {
  auto& items = Accessor();
  items.FromJA(itemsJA);
  items.SortEx();
}

// ----- 196 -----

template <auto Accessor>
void ChangeItem(int, TItemChangeType changeType, const TJsonArray& itemJA,
                const std::string& itemId) {
  Accessor().ProcessItemChange(changeType, itemJA, itemId);
}

// Sorts after each change, a removal included, since the change type is not looked at here.
// ChangeFrameItemSorted is its counterpart for frames.
template <auto Accessor>
void ChangeItemSorted(int dataId, TItemChangeType changeType, const TJsonArray& itemJA,
                      const std::string& itemId) {
  ChangeItem<Accessor>(dataId, changeType, itemJA, itemId);
  Accessor().SortEx();
}

// Logs after the change is applied, whatever its type, with the item's text as it was received and
// not as the list now holds it.
template <auto Accessor>
void ChangeLogicItem(int dataId, TItemChangeType changeType, const TJsonArray& itemJA,
                     const std::string& itemId) {
  auto& items = Accessor();
  items.ProcessItemChange(changeType, itemJA, itemId);
  Log(kLogLogicItemChange,
      {dataId, items.DataName(), itemId, static_cast<int>(changeType), TJsonUtil::ToText(itemJA)},
      kTagLogicItemChange);
}

// A removal is applied like any other change but leaves no log line, because the early return
// stands after ProcessItemChange.
void ChangeCompositeIndex(int, TItemChangeType changeType, const TJsonArray& itemJA,
                          const std::string& itemId) {
  DI::CompositeIndexItems().ProcessItemChange(changeType, itemJA, itemId);
  if (changeType == TItemChangeType::icRemove) return;
  Log(kLogCompositeIndex, {TJsonUtil::ToText(itemJA)}, kTagCompositeIndex);
}

// ----- 198 -----

// Adds or updates the item; an equal one is announced as updated as well. Calls the list's own
// AddOrUpdate, which some lists give a rule of their own.
template <auto Accessor>
void ProcessItem(int, const TJsonArray& itemJA, int) {
  auto& items = Accessor();
  bool isChanged = false;
  const auto item = items.AddOrUpdate(ListOf<Accessor>::ItemFromJA(itemJA), isChanged);
  // Only the unchanged case is announced here; a changed item relies on AddOrUpdate for its
  // announcement.
  if (!isChanged) items.Updated(item);
}

// Adds or updates the item, then tells who waits for it.
template <auto Accessor, class Announce>
void ProcessItemAnnounced(int, const TJsonArray& itemJA, int extraI) {
  auto& items = Accessor();
  const auto item = items.AddOrUpdate(ListOf<Accessor>::ItemFromJA(itemJA));
  // The announcement gets the record as the list now holds it, not the one just parsed, and comes
  // after the item is in the list. A receiver that looks the item up therefore finds it there.
  Announce::Received(items, item->Data(), extraI);
}

// The message carries only the stock code, so a receiver takes the record itself from the list.
// ExtraI goes no further than the log, as in the other Received functions.
struct DailySPReceived {
  static void Received(const DI::TDailySPItems& items, const DI::TDailySPData& data, int extraI) {
    SendMessage(TMsgStockDailySPReceived(data.FStockCode));
    Log(kLogDailySP, {items.Count(), extraI}, kTagDailySP);
  }
};
// The yearly and the quarterly lists share their list and record types. The Announce argument in
// the table is what gives each its own message and log line, so swapping the two would compile
// without complaint.
struct CorpPerfYearReceived {
  static void Received(const DI::TCorpPerfItems& items, const DI::TCorpPerfData& data,
                       int extraI) {
    SendMessage(TMsgCorpPerfYrItemReceived(data.FStockCode));
    Log(kLogCorpPerfYear, {items.Count(), extraI}, kTagCorpPerfYear);
  }
};
struct CorpPerfQuarterReceived {
  static void Received(const DI::TCorpPerfItems& items, const DI::TCorpPerfData& data,
                       int extraI) {
    SendMessage(TMsgCorpPerfQtItemReceived(data.FStockCode));
    Log(kLogCorpPerfQuarter, {items.Count(), extraI}, kTagCorpPerfQuarter);
  }
};
// Unlike the daily and the performance announcements, the message is built from the whole record,
// and the logged count is the number of arrays in this record, not the number of items in the
// list.
struct SPDetailReceived {
  static void Received(const DI::TSPDetailItems&, const DI::TSPDetails& data, int extraI) {
    SendMessage(TMsgSPDetailReceived(data));
    Log(kLogSPDetail,
        {data.StockCode, StockItems().StockName(data.StockCode),
         static_cast<int>(data.Arrays.size()), extraI},
        kTagSPDetail);
  }
};
struct ExtChartReceived {
  static void Received(const DI::TExtChartItems&, const DI::TExtChartValues& data, int extraI) {
    SendMessage(TMsgExtChartItemReceived(data));
    Log(kLogExtChart,
        {data.StockCode, StockItems().StockName(data.StockCode),
         static_cast<int>(data.Arrays.size()), extraI},
        kTagExtChart);
  }
};

// ----- 195 -----

// Merges the value into a copy of the item's record and stores the copy back when it changed.
template <auto Accessor, class Announce>
void MergeNewestValue(int, const std::string& itemId, const TJsonArray& valueJA) {
  auto& items = Accessor();
  const auto item = items.Item(itemId);
  // A value for an item that the list does not hold is dropped: without the item's earlier record
  // there is nothing to merge it into.
  if (!item) return;
  // A copy, not a reference: if UpdateNewestValue throws or reports no change, the stored record
  // is still as it was.
  auto data = item->Data();
  bool changed = false;
  data.UpdateNewestValue(valueJA, changed);
  if (!changed) return;
  // The lock covers only the storing of the finished record. Merging is done before it and the
  // announcement comes after it, so no listener runs while this function holds the lock.
  items.Lock();
  item->SetData(std::move(data));  // moves cannot fail: the lock is released below
  items.Unlock();
  Announce::Changed(items, item);
}

// Both parameters are templates so that it serves lists of different types; the table uses it for
// DailySPItems and DailyJisuSPItems.
struct AnnounceUpdated {
  template <class Items, class ItemPtr>
  static void Changed(Items& items, const ItemPtr& item) {
    items.Updated(item);
  }
};
// Sends the same message as SPDetailReceived, so a receiver handles a merged value and a whole new
// item in one way. AnnounceExtChart does the same for its list.
struct AnnounceSPDetail {
  static void Changed(DI::TSPDetailItems&, const DI::TSPDetailItems::ItemPtr& item) {
    SendMessage(TMsgSPDetailReceived(item->Data()));
  }
};
struct AnnounceExtChart {
  static void Changed(DI::TExtChartItems&, const DI::TExtChartItems::ItemPtr& item) {
    SendMessage(TMsgExtChartItemReceived(item->Data()));
  }
};

// ----- Lists of a DataId range -----

void ReplaceHPriceItems(int dataId, const TJsonArray& itemsJA) {
  // Items gives null when there is no list for the DataId; the content is then dropped.
  if (DI::THPriceItems* items = DI::HPriceItemsCore().Items(dataId)) items->FromJA(itemsJA);
}
void ChangeHPriceItem(int dataId, TItemChangeType changeType, const TJsonArray& itemJA,
                      const std::string& itemId) {
  // The DataId goes along because one function serves the whole range and the core has to choose
  // the list by it.
  DI::HPriceItemsCore().ProcessItemChange(dataId, changeType, itemJA, itemId);
}

// The sector's chart list is created by its first whole list.
void ReplaceSectorChartItems(int dataId, const TJsonArray& itemsJA) {
  // A null answer means that there is no list to fill, and the content is dropped.
  if (DI::TCompositeIndexChartItems* items = DI::UpjongChartCore().AddOrUpdate(dataId)) {
    items->FromJA(itemsJA);
  }
}
void ChangeSectorChartItem(int dataId, TItemChangeType changeType, const TJsonArray& itemJA,
                           const std::string& itemId) {
  DI::UpjongChartCore().ProcessItemChange(dataId, changeType, itemJA, itemId);
}

// ----- The fast road -----

template <auto Accessor>
using RecordOf = std::remove_cvref_t<decltype(Accessor().Item(std::string())->Data())>;

// The record read from a frame's value; false when it does not read.
template <auto Accessor>
bool ReadFrameRecord(Data::Types::TFrameValue itemJA, RecordOf<Accessor>& data) {
  // Only a conversion error becomes false; any other exception goes on to the caller. After a
  // false the record may be partly filled, so the callers return without using it.
  try {
    data.FromFrame(itemJA);
    return true;
  } catch (const EJsonConvertError&) {
    return false;
  }
}

// The record a frame is read into, one per list and thread, kept from frame to frame: its texts
// keep their buffers, and moving it into an item gives it the item's old ones, so that a change
// allocates nothing. The reader starts from the empty record whatever it held. A frame read
// while that record is in use (by a listener of the change) reads into one of its own.
template <class R>
class TFrameRecord {
 public:
  // Takes the thread's record when it is free, or else makes one in own_. Example: a change from a
  // frame runs a listener, which applies another frame with the same record type. The inner object
  // finds busy set and reads into own_, so the record still in use outside is not overwritten.
  TFrameRecord() : reused_(Reused()) {
    if (!reused_.busy) {
      reused_.busy = true;
      record_ = &reused_.record;
      return;
    }
    record_ = &own_.emplace();
  }
  // With own_ filled, the busy flag belongs to an object further out on the stack. Clearing it
  // here would hand out that object's record while it is still in use.
  ~TFrameRecord() {
    if (!own_) reused_.busy = false;
  }
  // A copy would have two destructors clear one busy flag, and its record_ could point into the
  // other object's own_.
  TFrameRecord(const TFrameRecord&) = delete;
  TFrameRecord& operator=(const TFrameRecord&) = delete;

  R& Get() { return *record_; }

 private:
  struct TReused {
    R record;
    bool busy = false;
  };
  // The record belongs to the type R, so lists with the same record type share it within a thread.
  // As it is thread-local, a plain bool is enough for busy.
  static TReused& Reused() {
    thread_local TReused reused;
    return reused;
  }

  TReused& reused_;
  std::optional<R> own_;
  // Points to reused_.record or into own_ and owns neither.
  R* record_ = nullptr;
};

// As ChangeItem: the list's ProcessItemChange reads the item also for a removal.
template <auto Accessor>
bool ChangeFrameItem(TItemChangeType changeType, Data::Types::TFrameValue itemJA,
                     std::string_view itemId) {
  TFrameRecord<RecordOf<Accessor>> record;
  RecordOf<Accessor>& data = record.Get();
  // Reading comes before anything is done to the list. A false answer thus means that nothing has
  // changed, and the caller can apply the same item from JSON without applying it twice.
  if (!ReadFrameRecord<Accessor>(itemJA, data)) return false;
  // A removal goes by itemId alone; the record just read has served only to show that the item
  // reads.
  if (changeType == TItemChangeType::icRemove) {
    Accessor().Remove(std::string(itemId));
  } else {
    // The record is handed over by move, and what is left in it stays with the thread for the next
    // frame.
    Accessor().AddOrUpdate(std::move(data));
  }
  return true;
}

// An item that does not read leaves before the sort, as the list is unchanged. The rows that need
// this sorting name the function themselves, since FrameRoute would give them the unsorted
// ChangeFrameItem.
template <auto Accessor>
bool ChangeFrameItemSorted(TItemChangeType changeType, Data::Types::TFrameValue itemJA,
                           std::string_view itemId) {
  if (!ChangeFrameItem<Accessor>(changeType, itemJA, itemId)) return false;
  Accessor().SortEx();
  return true;
}

// As ProcessItem.
template <auto Accessor>
bool ProcessFrameItem(Data::Types::TFrameValue itemJA) {
  // Takes no ExtraI, since ProcessItem ignores it as well. A list whose item function needs the
  // number for its log cannot use this function.
  TFrameRecord<RecordOf<Accessor>> record;
  RecordOf<Accessor>& data = record.Get();
  if (!ReadFrameRecord<Accessor>(itemJA, data)) return false;
  auto& items = Accessor();
  bool isChanged = false;
  const auto item = items.AddOrUpdate(std::move(data), isChanged);
  // As in ProcessItem, an item equal to the stored one is still announced.
  if (!isChanged) items.Updated(item);
  return true;
}

// The frame road of a list whose records read from frames; none for another list.
template <auto Accessor>
constexpr TFrameItemRoute FrameRoute(bool withItem) {
  // Asks at compile time whether the record type has a FromFrame that takes a frame value. The
  // branch must be `if constexpr`: for a record without one, ReadFrameRecord would not compile if
  // it were instantiated.
  if constexpr (requires(RecordOf<Accessor>& data, Data::Types::TFrameValue value) {
                  data.FromFrame(value);
                }) {
    return {&ChangeFrameItem<Accessor>, withItem ? &ProcessFrameItem<Accessor> : nullptr};
  } else {
    // Both pointers are null, so the list takes its items from JSON only.
    return {};
  }
}

// ----- The table -----

struct TDataIdRoute {
  int DataId;
  TDataItemRoute Route;
};

// A list that takes 192 and 196, and 198 when withItem, from frames too where its records read
// from them.
template <auto Accessor>
constexpr TDataItemRoute ListRoute(bool withItem) {
  // The fourth pointer is null: a list routed this way ignores 195. With withItem false the result
  // is {ReplaceItems, ChangeItem, null, null, frame route}, and the frame route then has no item
  // function either.
  return {&ReplaceItems<Accessor>, &ChangeItem<Accessor>,
          withItem ? &ProcessItem<Accessor> : nullptr, nullptr, FrameRoute<Accessor>(withItem)};
}

// Rows may stand in any order, since RouteIndex places them by DataId; of two rows with one DataId
// the later wins. Each DataId must lie between 0 and kMChartKosdaqDataId, the last place in the
// index. A row that stops after four pointers has a null frame route. Rows whose functions log or
// send messages need that, because the frame functions do neither. The IndexSPMChart rows sort
// after 192, the MChart rows after 196 on both roads.
constexpr TDataIdRoute kRoutes[] = {
    {DI::kVolRankLogicDataId, {&ReplaceItems<&DI::VolRankLogicItems>, nullptr, nullptr, nullptr}},
    {DI::kDailySPDataId,
     {&ReplaceItems<&DI::DailySPItems>, &ChangeItem<&DI::DailySPItems>,
      &ProcessItemAnnounced<&DI::DailySPItems, DailySPReceived>,
      &MergeNewestValue<&DI::DailySPItems, AnnounceUpdated>}},
    {DI::kStockScoreTotalDataId, ListRoute<&DI::StockScoreTotalItems>(false)},
    {DI::kStockScoreChartDataId, ListRoute<&DI::StockScoreChartItems>(false)},
    {DI::kStockScoreSPDataId, ListRoute<&DI::StockScoreSPItems>(false)},
    {DI::kStockScoreChangeDataId, ListRoute<&DI::StockScoreChangeItems>(false)},
    {DI::kTopSPFKDataId, ListRoute<&DI::TopSPFKItems>(false)},
    {DI::kTopSPFDataId, ListRoute<&DI::TopSPFItems>(false)},
    {DI::kTopSPKDataId, ListRoute<&DI::TopSPKItems>(false)},
    {DI::kCorpPerfYearDataId,
     {&ReplaceItems<&DI::CorpPerfYearItems>, &ChangeItem<&DI::CorpPerfYearItems>,
      &ProcessItemAnnounced<&DI::CorpPerfYearItems, CorpPerfYearReceived>, nullptr}},
    {DI::kCorpPerfQuarterDataId,
     {&ReplaceItems<&DI::CorpPerfQuarterItems>, &ChangeItem<&DI::CorpPerfQuarterItems>,
      &ProcessItemAnnounced<&DI::CorpPerfQuarterItems, CorpPerfQuarterReceived>, nullptr}},
    {SDI::kExpertDataId, ListRoute<&SDI::ExpertItems>(false)},
    {SDI::kStockCompDataId,
     {nullptr, &ChangeItem<&SDI::StockCompItems>, nullptr, nullptr,
      FrameRoute<&SDI::StockCompItems>(false)}},
    {DI::kKospiIndexChartDataId, ListRoute<&DI::KospiIndexChartItems>(false)},
    {DI::kKosdaqIndexChartDataId, ListRoute<&DI::KosdaqIndexChartItems>(false)},
    {kCompositeIndexDataId,
     {&ReplaceItems<&DI::CompositeIndexItems>, &ChangeCompositeIndex, nullptr, nullptr}},
    {DI::kSPDetailDataId,
     {nullptr, nullptr, &ProcessItemAnnounced<&DI::SPDetailItems, SPDetailReceived>,
      &MergeNewestValue<&DI::SPDetailItems, AnnounceSPDetail>}},
    {DI::kExtChartDataId,
     {nullptr, nullptr, &ProcessItemAnnounced<&DI::ExtChartItems, ExtChartReceived>,
      &MergeNewestValue<&DI::ExtChartItems, AnnounceExtChart>}},
    {DI::kPcAdDataId, ListRoute<&DI::PcAdItems>(false)},
    {DI::kUpjongDataId, ListRoute<&DI::UpjongItems>(false)},
    {DI::kDailyJisuSPDataId,
     {&ReplaceItems<&DI::DailyJisuSPItems>, &ChangeItem<&DI::DailyJisuSPItems>, nullptr,
      &MergeNewestValue<&DI::DailyJisuSPItems, AnnounceUpdated>}},
    {DIS::kSearchKeywordHistoryDataId, ListRoute<&DIS::SearchKeywordHistoryItems>(false)},
    {DIS::kTopDeclineStockDataId, ListRoute<&DIS::TopDeclineStockItems>(false)},
    {DIS::kExecutivesDataId, ListRoute<&DIS::ExecutivesItems>(true)},
    {DIS::kMajorStockHolderDataId, ListRoute<&DIS::MajorStockHolderItems>(true)},
    {DIS::kPerfGoldLogicDataId,
     {&ReplaceItems<&DIS::PerfGoldLogicItems>, &ChangeLogicItem<&DIS::PerfGoldLogicItems>,
      &ProcessItem<&DIS::PerfGoldLogicItems>, nullptr}},
    {DIS::kPFTurnAroundLogicDataId,
     {&ReplaceItems<&DIS::PFTurnAroundLogicItems>, &ChangeLogicItem<&DIS::PFTurnAroundLogicItems>,
      &ProcessItem<&DIS::PFTurnAroundLogicItems>, nullptr}},
    {DIS::kTopBizProfitsDataId, ListRoute<&DIS::TopBizProfitsItems>(true)},
    {DIS::kRealtimeVIDataId, ListRoute<&DIS::RealtimeVIItems>(true)},
    {SDI::kTopMarketCapAllDataId, ListRoute<&SDI::TopMarketCapItemsAll>(true)},
    {SDI::kTopMarketCapKospiDataId, ListRoute<&SDI::TopMarketCapItemsKospi>(true)},
    {SDI::kTopMarketCapKosdaqDataId, ListRoute<&SDI::TopMarketCapItemsKosdaq>(true)},
    {DIS::kTodayCompIndexDataId, ListRoute<&DIS::TodayCompIndexItems>(true)},
    {DI::kKospiStockIndexDataId, ListRoute<&DI::KospiStockIndexDataItems>(true)},
    {DI::kKosdaqStockIndexDataId, ListRoute<&DI::KosdaqStockIndexDataItems>(true)},
    {SDI::kTotalPickUpDataId, ListRoute<&SDI::TotalPickUpItems>(true)},
    {SDI::kTarvelnDataId, ListRoute<&SDI::TarvelnItems>(true)},
    {SDI::kTarvelnHistoryDataId, ListRoute<&SDI::TarvelnHistoryItems>(true)},
    {SDI::kIndexSPMChartKospiDataId,
     {&ReplaceItemsSorted<&SDI::IndexSPMChartItemsKospi>, &ChangeItem<&SDI::IndexSPMChartItemsKospi>,
      &ProcessItem<&SDI::IndexSPMChartItemsKospi>, nullptr,
      FrameRoute<&SDI::IndexSPMChartItemsKospi>(true)}},
    {SDI::kIndexSPMChartKosdaqDataId,
     {&ReplaceItemsSorted<&SDI::IndexSPMChartItemsKosdaq>,
      &ChangeItem<&SDI::IndexSPMChartItemsKosdaq>, &ProcessItem<&SDI::IndexSPMChartItemsKosdaq>,
      nullptr, FrameRoute<&SDI::IndexSPMChartItemsKosdaq>(true)}},
    {SDI::kIndexSPSimpleDataId, ListRoute<&SDI::IndexSPSimpleItems>(true)},
    {SDI::kKWFilterDataId, ListRoute<&SDI::KWFilterItems>(true)},
    {kKWFilterStockItemsDataId, {nullptr, nullptr, nullptr, nullptr}},
    {SDI::kMChartKospiDataId,
     {&ReplaceItems<&SDI::MChartDataItemsKospi>, &ChangeItemSorted<&SDI::MChartDataItemsKospi>,
      &ProcessItem<&SDI::MChartDataItemsKospi>, nullptr,
      {&ChangeFrameItemSorted<&SDI::MChartDataItemsKospi>,
       &ProcessFrameItem<&SDI::MChartDataItemsKospi>}}},
    {SDI::kMChartKosdaqDataId,
     {&ReplaceItems<&SDI::MChartDataItemsKosdaq>, &ChangeItemSorted<&SDI::MChartDataItemsKosdaq>,
      &ProcessItem<&SDI::MChartDataItemsKosdaq>, nullptr,
      {&ChangeFrameItemSorted<&SDI::MChartDataItemsKosdaq>,
       &ProcessFrameItem<&SDI::MChartDataItemsKosdaq>}}},
};

// One route for all eight lists: its functions receive the actual DataId as their first argument
// and find the list by it, where the table's functions have their list fixed by the accessor.
constexpr TDataItemRoute kHPriceRoute = {&ReplaceHPriceItems, &ChangeHPriceItem, nullptr, nullptr};
constexpr TDataItemRoute kSectorChartRoute = {&ReplaceSectorChartItems, &ChangeSectorChartItem,
                                              nullptr, nullptr};

// The routes of the single DataIds, indexed by DataId.
constexpr int kIndexSize = SDI::kMChartKosdaqDataId + 1;
using TRouteIndex = std::array<const TDataItemRoute*, kIndexSize>;

// Built on the first call and constant afterwards; the language guarantees that a local static is
// initialized once.
const TRouteIndex& RouteIndex() {
  static const TRouteIndex index = [] {
    // The braces set each place to null, which is the answer for a DataId without a route.
    TRouteIndex built{};
    // The entry must be taken by reference: the index keeps the address of its route, and kRoutes
    // lasts as long as the program, while a copy would be gone after its turn of the loop.
    for (const TDataIdRoute& entry : kRoutes) built[entry.DataId] = &entry.Route;
    // Runs after the table, so the shared route would replace a row for one of these DataIds.
    for (int dataId = kHPriceFirstDataId; dataId <= kHPriceLastDataId; ++dataId)
      built[dataId] = &kHPriceRoute;
    return built;
  }();
  return index;
}

}  // namespace

const TDataItemRoute* FindDataItemRoute(int dataId) {
  // Answered by comparison, so the index need not reach up to the sector DataIds. For example,
  // 10000 gives the sector route here, while 115 goes on to the index and gives kHPriceRoute.
  if (dataId >= kSectorFirstDataId && dataId <= kSectorLastDataId) return &kSectorChartRoute;
  // The array's operator[] checks no bounds, so a DataId from outside has to be limited first; -1
  // gives null.
  if (dataId < 0 || dataId >= kIndexSize) return nullptr;
  return RouteIndex()[dataId];
}

}  // namespace client_detail
