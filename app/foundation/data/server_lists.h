#pragma once
// The lists the data server fills for the screening and information windows: rankings, scores,
// investor-flow tops, company results, index and sector quotes, advertisements, sectors and market
// indicators. Each is a thin keyed collection (custom_items.h) over a plain record whose positional
// array is the wire form, the file element and the change message's payload. Every list is a
// process-wide object of its accessor, created on first use and freed at finalization; they are
// used from the user-interface thread and lock themselves like every collection.
//
// ServerLists() names every list of this unit with its DataId, display name, file and maximum:
// the client core routes whole lists and pushed changes by these DataIds.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"

namespace Data::Items {

using Data::Types::TFinanceData;
using Data::Types::TFinanceDataDetail;
using Data::Types::TMarketType;

// One list of the data server. FileName is the list's file relative to the program folder in the
// system's own spelling ("data\\CRRankLogic.json"); lists without a name of their own use the
// collection's default "data\\<DataId>.json", which the row spells out too.
struct TServerListInfo {
  int DataId;
  std::string_view DataName;
  std::string_view FileName;
  int MaxItemCount;              // kNoItemLimit or the collection's cap
  TCustomItemsBase& (*Items)();  // the process-wide list
};

// A table's entry for its process-wide list: ListAccessor<&CRRankLogicItems>.
template <auto Accessor>
TCustomItemsBase& ListAccessor() {
  return Accessor();
}

// The row of dataId in a table of lists; null for a DataId outside it.
const TServerListInfo* FindListRow(std::span<const TServerListInfo> table, int dataId);

// ----- DataIds of this unit -----
inline constexpr int kCRRankLogicDataId = 14;
inline constexpr int kVolRankLogicDataId = 15;
inline constexpr int kStockScoreTotalDataId = 22;
inline constexpr int kStockScoreChartDataId = 24;
inline constexpr int kStockScoreSPDataId = 26;
inline constexpr int kStockScoreChangeDataId = 28;
inline constexpr int kTopSPFKDataId = 30;
inline constexpr int kTopSPFDataId = 32;
inline constexpr int kTopSPKDataId = 34;
inline constexpr int kCorpPerfYearDataId = 39;
inline constexpr int kCorpPerfQuarterDataId = 40;
inline constexpr int kCompositeIndexDataId = 90;
inline constexpr int kPcAdDataId = 106;
inline constexpr int kUpjongDataId = 108;
inline constexpr int kKospiStockIndexDataId = 202;
inline constexpr int kKosdaqStockIndexDataId = 204;

// Every list of this unit, in DataId order. The new-high lists, the index and sector day charts and
// the daily series lists have tables of their own (new_high_lists.h, index_day_charts.h,
// daily_series_lists.h).
std::span<const TServerListInfo> ServerLists();
// The row of dataId; null for a DataId outside the table.
const TServerListInfo* FindServerList(int dataId);

// ----- Records -----

// [FStockCode]
struct TCRRankLogicData {
  std::string FStockCode;
};
struct TVolRankLogicData {
  std::string FStockCode;
};
// [StockCode]
struct TTopSPData {
  std::string StockCode;
};

// A rank or score of a stock as the data server gives it: [StockCode, Idx] (the reverse of the
// field order). Idx stays 0 when the array has one element only.
struct TStockScoreListData {
  int Idx = 0;
  std::string StockCode;
};
using TStockScoreTotalData = TStockScoreListData;
using TStockScoreChartData = TStockScoreListData;
using TStockScoreSPData = TStockScoreListData;
using TStockScoreChangeData = TStockScoreListData;

enum class TCorpPerfDataType { cfYear = 0, cfQuarter = 1 };

// The results of a company: [FStockCode, FFinanceData array].
struct TCorpPerfData {
  // (finance data, detail of the slot, stop, 10, slot index)
  using TIter = std::function<void(const TFinanceData& data, const TFinanceDataDetail& detail,
                                   bool& stop, int count, int index)>;
  // Windows of 2, 3 and 4 consecutive slots: (finance data, first detail, stop, 10, first index,
  // then the window's other details from the last to the second).
  using TIterEx2 =
      std::function<void(const TFinanceData& data, const TFinanceDataDetail& detail, bool& stop,
                         int count, int index, const TFinanceDataDetail& detail1)>;
  using TIterEx3 = std::function<void(
      const TFinanceData& data, const TFinanceDataDetail& detail, bool& stop, int count, int index,
      const TFinanceDataDetail& detail2, const TFinanceDataDetail& detail1)>;
  using TIterEx4 =
      std::function<void(const TFinanceData& data, const TFinanceDataDetail& detail, bool& stop,
                         int count, int index, const TFinanceDataDetail& detail3,
                         const TFinanceDataDetail& detail2, const TFinanceDataDetail& detail1)>;

  std::string FStockCode;
  TFinanceData FFinanceData;

  // Walk the ten slots of FFinanceData.Values from slot 0 (10, 9, 8 or 7 calls); stop ends it.
  void Iterate(const TIter& iter) const;
  void Iterate(const TIterEx2& iter) const;
  void Iterate(const TIterEx3& iter) const;
  void Iterate(const TIterEx4& iter) const;
};

// A sector or composite index quote: [Upcode, O, H, L, C, T, CR, CH, UpName, V], every number a
// JSON float (T as its day number). V is read only from a tenth element.
struct TCompositeIndexData {
  std::string Upcode;
  double O = 0, H = 0, L = 0, C = 0, V = 0;
  platform::TDateTime T = 0;
  double CR = 0;  // change rate
  double CH = 0;  // change
  std::string UpName;

  void Clear() { *this = TCompositeIndexData(); }
  // Upcode set and C, T, O, H, L, V each above 0 (a value that is not a number passes).
  bool IsValid() const;
};

// One advertisement: [Id, ImageURL, Link].
struct TPcAdData {
  std::string Id;
  std::string ImageURL;
  std::string Link;
};

// One sector: [MarketType (ordinal), Code, Name].
struct TUpjongData {
  TMarketType MarketType = TMarketType::mtNone;
  std::string Code;
  std::string Name;

  void Clear() { *this = TUpjongData(); }
  bool IsValid() const;
};

// One day of a market's indicators, 15 elements: [MarketType (ordinal), DateText, Jisu, Debi,
// DebiRate, Volume, Money, Inmoney1 .. Inmoney8]. The unsigned fields are written as 64-bit
// numbers and read with the 32-bit conversion.
struct TStockIndexData {
  TMarketType MarketType = TMarketType::mtNone;
  std::string DateText;
  double Jisu = 0, Debi = 0, DebiRate = 0;  // index value, change, change rate
  uint32_t Volume = 0;
  double Money = 0;  // traded value
  uint32_t Inmoney1 = 0, Inmoney2 = 0, Inmoney3 = 0, Inmoney4 = 0, Inmoney5 = 0, Inmoney6 = 0,
           Inmoney7 = 0, Inmoney8 = 0;

  // "%d|%s" of the market's ordinal and DateText.
  std::string Key() const;
  // A KOSPI or KOSDAQ day with a DateText and a non-zero Inmoney1.
  bool IsValid() const;
  bool operator==(const TStockIndexData&) const = default;
};

// ----- Traits: key, positional array and equality of each record -----

struct TCRRankLogicTraits {
  static std::string Key(const TCRRankLogicData& data) { return data.FStockCode; }
  static void ToJA(const TCRRankLogicData& data, TJsonArray& ja);
  static TCRRankLogicData FromJA(const TJsonArray& ja);
  static bool IsSame(const TCRRankLogicData& a, const TCRRankLogicData& b) {
    return a.FStockCode == b.FStockCode;
  }
};
struct TVolRankLogicTraits {
  static std::string Key(const TVolRankLogicData& data) { return data.FStockCode; }
  static void ToJA(const TVolRankLogicData& data, TJsonArray& ja);
  static TVolRankLogicData FromJA(const TJsonArray& ja);
  static bool IsSame(const TVolRankLogicData& a, const TVolRankLogicData& b) {
    return a.FStockCode == b.FStockCode;
  }
};
struct TTopSPTraits {
  static std::string Key(const TTopSPData& data) { return data.StockCode; }
  static void ToJA(const TTopSPData& data, TJsonArray& ja);
  static TTopSPData FromJA(const TJsonArray& ja);
  static bool IsSame(const TTopSPData& a, const TTopSPData& b) {
    return a.StockCode == b.StockCode;
  }
};
// Idx is not compared: a new rank of the same stock is stored without an update announcement.
struct TStockScoreListTraits {
  static std::string Key(const TStockScoreListData& data) { return data.StockCode; }
  static void ToJA(const TStockScoreListData& data, TJsonArray& ja);
  static TStockScoreListData FromJA(const TJsonArray& ja);
  static bool IsSame(const TStockScoreListData& a, const TStockScoreListData& b) {
    return a.StockCode == b.StockCode;
  }
};
// Codes compared ignoring (ASCII) letter case, and TFinanceData::IsSame.
struct TCorpPerfTraits {
  static std::string Key(const TCorpPerfData& data) { return data.FStockCode; }
  static void ToJA(const TCorpPerfData& data, TJsonArray& ja);
  static TCorpPerfData FromJA(const TJsonArray& ja);
  static bool IsSame(const TCorpPerfData& a, const TCorpPerfData& b);
};
// Upcode, O, H, L, C, CR and CH; T, V and UpName are not compared.
struct TCompositeIndexTraits {
  static std::string Key(const TCompositeIndexData& data) { return data.Upcode; }
  static void ToJA(const TCompositeIndexData& data, TJsonArray& ja);
  static TCompositeIndexData FromJA(const TJsonArray& ja);
  static bool IsSame(const TCompositeIndexData& a, const TCompositeIndexData& b);
};
struct TPcAdTraits {
  static std::string Key(const TPcAdData& data) { return data.Id; }
  static void ToJA(const TPcAdData& data, TJsonArray& ja);
  static TPcAdData FromJA(const TJsonArray& ja);
  static bool IsSame(const TPcAdData& a, const TPcAdData& b) {
    return a.Id == b.Id && a.ImageURL == b.ImageURL && a.Link == b.Link;
  }
};
struct TUpjongTraits {
  static std::string Key(const TUpjongData& data) { return data.Code; }
  static void ToJA(const TUpjongData& data, TJsonArray& ja);
  static TUpjongData FromJA(const TJsonArray& ja);
  static bool IsSame(const TUpjongData& a, const TUpjongData& b) {
    return a.Code == b.Code && a.Name == b.Name && a.MarketType == b.MarketType;
  }
};
struct TStockIndexDataTraits {
  static std::string Key(const TStockIndexData& data) { return data.Key(); }
  static void ToJA(const TStockIndexData& data, TJsonArray& ja);
  static TStockIndexData FromJA(const TJsonArray& ja);
  static bool IsSame(const TStockIndexData& a, const TStockIndexData& b) { return a == b; }
};

// ----- Lists -----

// Messages of the rise-rate ranking, sent with the list as the sender. Item is the list's own
// item (for a removal it has just left the list).
class TMsgCRRankLogicItemChange : public platform::TMessageBase {
 public:
  TMsgCRRankLogicItemChange(std::string stockCode, TItemChangeType changeType,
                            TCustomItemPtr<TCRRankLogicData> item)
      : StockCode(std::move(stockCode)), ChangeType(changeType), Item(std::move(item)) {}

  std::string StockCode;
  TItemChangeType ChangeType;
  TCustomItemPtr<TCRRankLogicData> Item;
};
class TMsgCRRankLogicItemsLoaded : public platform::TMessageBase {};
class TMsgCRRankLogicItemsBeginUpdate : public platform::TMessageBase {};
class TMsgCRRankLogicItemsEndUpdate : public platform::TMessageBase {};

// The rise-rate ranking (DataId 14) announces additions and removals only, through its own
// messages; its begin and end steps send their messages without marking or sweeping (FromJA still
// replaces the whole list), and Load announces every added item.
class TCRRankLogicItems final : public TCustomItems<TCRRankLogicData, TCRRankLogicTraits> {
 public:
  TCRRankLogicItems();
  ~TCRRankLogicItems() override;

  // icAdd and icRemove only; the stock code is empty for a null item.
  void SendMsgItemChange(TItemChangeType changeType, const ItemPtr& item) override;
  // Sends nothing: no list of this kind announces records outside the collection.
  void SendMsgItemChange(TItemChangeType changeType, const TCRRankLogicData& data) override {}
  void BeginUpadate() override;
  void EndUpdate() override;
  void SendMsgItemsLoaded() override;

 protected:
  void AnnounceChange(TItemChangeType changeType, const ItemPtr& item) override {
    SendMsgItemChange(changeType, item);
  }
};

class TVolRankLogicItems final
    : public TCustomItemsWithMsg<TVolRankLogicData, TVolRankLogicTraits> {
 public:
  TVolRankLogicItems();
};

// The four score lists share one record shape and differ in DataId, name and file.
class TStockScoreListItems
    : public TCustomItemsWithMsg<TStockScoreListData, TStockScoreListTraits> {
 public:
  static constexpr int kDefaultMaxCount = 50;
  // Kept as the data server's page size; it does not limit the list.
  int MaxCount() const { return FMaxCount; }

 protected:
  explicit TStockScoreListItems(int dataId);

 private:
  int FMaxCount = kDefaultMaxCount;
};
class TStockScoreTotalItems final : public TStockScoreListItems {
 public:
  TStockScoreTotalItems() : TStockScoreListItems(kStockScoreTotalDataId) {}
};
class TStockScoreChartItems final : public TStockScoreListItems {
 public:
  TStockScoreChartItems() : TStockScoreListItems(kStockScoreChartDataId) {}
};
class TStockScoreSPItems final : public TStockScoreListItems {
 public:
  TStockScoreSPItems() : TStockScoreListItems(kStockScoreSPDataId) {}
};
class TStockScoreChangeItems final : public TStockScoreListItems {
 public:
  TStockScoreChangeItems() : TStockScoreListItems(kStockScoreChangeDataId) {}
};

class TTopSPItems final : public TCustomItemsWithMsg<TTopSPData, TTopSPTraits> {
 public:
  TTopSPItems(int dataId, const std::string& dataName, int maxCount);
  // Kept as given; it does not limit the list.
  int MaxCount() const { return FMaxCount; }

 private:
  int FMaxCount;
};

class TCorpPerfItems final : public TCustomItemsWithMsg<TCorpPerfData, TCorpPerfTraits> {
 public:
  explicit TCorpPerfItems(TCorpPerfDataType dataType);

  // Recalculates the caller's record in place (ExecCalc), then stores it for the stock.
  void TryAddOrUpdate(const std::string& stockCode, TFinanceData& financeData, bool& isChanged);
  // The stock's newest (issued) period; an empty detail without an item.
  TFinanceDataDetail GetLastestDetail(const std::string& stockCode) const;
  TFinanceDataDetail GetLastestIssuedDetail(const std::string& stockCode) const;
};

class TCompositeIndexItems final
    : public TCustomItemsWithMsg<TCompositeIndexData, TCompositeIndexTraits> {
 public:
  TCompositeIndexItems(int dataId, const std::string& dataName);

  // The item keyed "0001" (KOSPI) or "1001" (KOSDAQ) of the process-wide list
  // CompositeIndexItems(), whichever list it is asked of; null for another market or an absent key.
  static ItemPtr GetItemByMarketType(TMarketType marketType);
};

// Its file is named after the display name: "data\\<DataName>.json".
class TPcAdItems final : public TCustomItemsWithMsg<TPcAdData, TPcAdTraits> {
 public:
  TPcAdItems(int dataId, const std::string& dataName);
};

// Its file is named after the display name: "data\\<DataName>.json".
class TUpjongItems final : public TCustomItemsWithMsg<TUpjongData, TUpjongTraits> {
 public:
  TUpjongItems(int dataId, const std::string& dataName);
  // The sector's name; empty when there is none.
  std::string UpjongName(const std::string& code) const;
};

class TStockIndexDataItems final
    : public TCustomItemsWithMsg<TStockIndexData, TStockIndexDataTraits> {
 public:
  TStockIndexDataItems(int dataId, const std::string& dataName);
};

// ----- Process-wide lists (user-interface thread) -----
TCRRankLogicItems& CRRankLogicItems();
TVolRankLogicItems& VolRankLogicItems();
TStockScoreTotalItems& StockScoreTotalItems();
TStockScoreChartItems& StockScoreChartItems();
TStockScoreSPItems& StockScoreSPItems();
TStockScoreChangeItems& StockScoreChangeItems();
TTopSPItems& TopSPFKItems();
TTopSPItems& TopSPFItems();
TTopSPItems& TopSPKItems();
TCorpPerfItems& CorpPerfYearItems();
TCorpPerfItems& CorpPerfQuarterItems();
TCompositeIndexItems& CompositeIndexItems();
TPcAdItems& PcAdItems();
TUpjongItems& UpjongItems();
TStockIndexDataItems& KospiStockIndexDataItems();
TStockIndexDataItems& KosdaqStockIndexDataItems();

}  // namespace Data::Items
