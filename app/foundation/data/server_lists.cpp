/*
 * Holds the fixed table of the data server's lists, the checks and JSON array forms of their
 * records, the list classes' behaviour and the accessors that create each process-wide list.
 * Control starts from a DataId: a row is found in the table, and its accessor pointer leads to the
 * list. In the other direction a list under construction takes its display name, and in some
 * classes its file, from the same table. Records travel through the traits, where ToJA and FromJA
 * must agree on element positions because the arrays carry no field names. An array too short for
 * its record is read as a default record, so callers can meet one with an empty key.
 */
#include "app/foundation/data/server_lists.h"

#include <nlohmann/json.hpp>

#include "app/foundation/data/positional_ja.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace Data::Items {

namespace {

using namespace Data::Types::positional;

// Constant data holding only accessor addresses, so reading a row creates no list, and a list's
// constructor can look up its own row without recursion. DataName reaches the lists through
// NameOf, but the other columns do not all steer them: the constructors pass kNoItemLimit
// themselves, and only some take their file from FileName. For the rest, FileName has to be kept
// equal to the path the list forms on its own.
constexpr TServerListInfo kServerLists[] = {
    {kCRRankLogicDataId, "상승률 상위 100종목", "data\\CRRankLogic.json", kNoItemLimit,
     &ListAccessor<&CRRankLogicItems>},
    {kVolRankLogicDataId, "거랭 상위 100종목", "data\\VOLRankLogic.json", kNoItemLimit,
     &ListAccessor<&VolRankLogicItems>},
    {kStockScoreTotalDataId, "종합점수", "data\\StockScoreTotal.json", kNoItemLimit,
     &ListAccessor<&StockScoreTotalItems>},
    {kStockScoreChartDataId, "차트점수", "data\\StockScoreChart.json", kNoItemLimit,
     &ListAccessor<&StockScoreChartItems>},
    {kStockScoreSPDataId, "수급점수", "data\\StockScoreSP.json", kNoItemLimit,
     &ListAccessor<&StockScoreSPItems>},
    {kStockScoreChangeDataId, "급상승", "data\\StockScoreChange.json", kNoItemLimit,
     &ListAccessor<&StockScoreChangeItems>},
    {kTopSPFKDataId, "양매수", "data\\30.json", kNoItemLimit, &ListAccessor<&TopSPFKItems>},
    {kTopSPFDataId, "외국인 매집", "data\\32.json", kNoItemLimit, &ListAccessor<&TopSPFItems>},
    {kTopSPKDataId, "기관 매집", "data\\34.json", kNoItemLimit, &ListAccessor<&TopSPKItems>},
    {kCorpPerfYearDataId, "기업실적(연간)", "data\\39.json", kNoItemLimit,
     &ListAccessor<&CorpPerfYearItems>},
    {kCorpPerfQuarterDataId, "기업실적(분기)", "data\\40.json", kNoItemLimit,
     &ListAccessor<&CorpPerfQuarterItems>},
    {kCompositeIndexDataId, "업종지수", "data\\90.json", kNoItemLimit,
     &ListAccessor<&CompositeIndexItems>},
    {kPcAdDataId, "광고", "data\\광고.json", kNoItemLimit, &ListAccessor<&PcAdItems>},
    {kUpjongDataId, "업종", "data\\업종.json", kNoItemLimit, &ListAccessor<&UpjongItems>},
    {kKospiStockIndexDataId, "증시지표-KOSPI", "data\\202.json", kNoItemLimit,
     &ListAccessor<&KospiStockIndexDataItems>},
    {kKosdaqStockIndexDataId, "증시지표-KOSDAQ", "data\\204.json", kNoItemLimit,
     &ListAccessor<&KosdaqStockIndexDataItems>},
};

// The top-buying lists keep the server's page size.
constexpr int kTopSPMaxCount = 50;

// Precondition: dataId has a row in kServerLists. The pointer is dereferenced without a null
// check, so a new list needs its row before its constructor may use NameOf or FileOf.
const TServerListInfo& Row(int dataId) { return *FindServerList(dataId); }
std::string NameOf(int dataId) { return std::string(Row(dataId).DataName); }
// Turns the row's relative name into a path in the program folder, so the result does not depend
// on the current directory.
std::filesystem::path FileOf(int dataId) { return platform::ProgramFile(Row(dataId).FileName); }

// Above zero, or not a number at all.
bool IsAboveZeroOrNaN(double value) { return !(value <= 0); }

// Takes the message by its base class, so callers can pass a temporary of any message type; that
// temporary lives only until this call returns, which matters to a receiver that would keep a
// reference to it.
void SendToDefault(const void* sender, const platform::TMessageBase& message) {
  platform::TMessageManager::DefaultManager().SendMessage(sender, message);
}

}  // namespace

std::span<const TServerListInfo> ServerLists() { return kServerLists; }

// A linear search in which the first match wins, so row order does not affect lookups unless a
// DataId is repeated. The result points into the caller's table and is valid only as long as that
// table's storage.
const TServerListInfo* FindListRow(std::span<const TServerListInfo> table, int dataId) {
  for (const TServerListInfo& row : table) {
    if (row.DataId == dataId) return &row;
  }
  return nullptr;
}

const TServerListInfo* FindServerList(int dataId) { return FindListRow(kServerLists, dataId); }

// ----- Records -----

void TCorpPerfData::Iterate(const TIter& iter) const {
  // Calling an empty std::function throws std::bad_function_call, so an unset callback counts as
  // nothing to walk.
  if (!iter) return;
  const auto& v = FFinanceData.Values;
  for (int i = 0; i < TFinanceData::kValueCount; ++i) {
    // Declared inside the loop, so the callback finds stop false at each call and needs to write
    // it only to end the walk.
    bool stop = false;
    iter(FFinanceData, v[i], stop, TFinanceData::kValueCount, i);
    if (stop) return;
  }
}

void TCorpPerfData::Iterate(const TIterEx2& iter) const {
  if (!iter) return;
  const auto& v = FFinanceData.Values;
  // The bound keeps the second slot inside the array: with ten slots i runs from 0 to 8, and the
  // last call gets v[8] and v[9].
  for (int i = 0; i + 1 < TFinanceData::kValueCount; ++i) {
    bool stop = false;
    iter(FFinanceData, v[i], stop, TFinanceData::kValueCount, i, v[i + 1]);
    if (stop) return;
  }
}

void TCorpPerfData::Iterate(const TIterEx3& iter) const {
  if (!iter) return;
  const auto& v = FFinanceData.Values;
  for (int i = 0; i + 2 < TFinanceData::kValueCount; ++i) {
    bool stop = false;
    // The window's far end comes before its middle. At i = 7, the last step, the callback gets
    // v[7], then v[9], then v[8]; swapping the two arguments would still compile, since both have
    // the same type.
    iter(FFinanceData, v[i], stop, TFinanceData::kValueCount, i, v[i + 2], v[i + 1]);
    if (stop) return;
  }
}

void TCorpPerfData::Iterate(const TIterEx4& iter) const {
  if (!iter) return;
  const auto& v = FFinanceData.Values;
  for (int i = 0; i + 3 < TFinanceData::kValueCount; ++i) {
    bool stop = false;
    // The details after the first run backwards: at i = 6, the last step, the order is v[6], v[9],
    // v[8], v[7].
    iter(FFinanceData, v[i], stop, TFinanceData::kValueCount, i, v[i + 3], v[i + 2], v[i + 1]);
    if (stop) return;
  }
}

bool TCompositeIndexData::IsValid() const {
  // V takes part in the check, so a quote read from a nine-element array, where V stays 0, is not
  // valid even if its prices are. CR and CH are left out because a change may rightly be zero or
  // negative.
  return !Upcode.empty() && IsAboveZeroOrNaN(C) && IsAboveZeroOrNaN(T) && IsAboveZeroOrNaN(O) &&
         IsAboveZeroOrNaN(H) && IsAboveZeroOrNaN(L) && IsAboveZeroOrNaN(V);
}

bool TUpjongData::IsValid() const {
  // Only mtNone is refused as a market; unlike TStockIndexData::IsValid, this check does not name
  // the markets it accepts.
  return MarketType != TMarketType::mtNone && !Code.empty() && !Name.empty();
}

std::string TStockIndexData::Key() const {
  // The key starts with the enumeration's number, so renumbering TMarketType would change the
  // keys. An ordinal of 1 with DateText "D" gives "1|D".
  return platform::Format("%d|%s", static_cast<int>(MarketType), DateText);
}

bool TStockIndexData::IsValid() const {
  return (MarketType == TMarketType::mtKOSPI || MarketType == TMarketType::mtKOSDAQ) &&
         !DateText.empty() && Inmoney1 != 0;
}

// ----- Traits -----

void TCRRankLogicTraits::ToJA(const TCRRankLogicData& data, TJsonArray& ja) {
  // The JSON library's push_back raises on a value that is neither null nor an array, so such a
  // target is left alone here. Elements are appended: the target should be null or empty,
  // otherwise the fields land behind the existing elements and FromJA reads the wrong positions.
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.FStockCode);
}

TCRRankLogicData TCRRankLogicTraits::FromJA(const TJsonArray& ja) {
  TCRRankLogicData data;
  // Count is 0 for a value that is no array, so this one test covers both a wrong kind of value
  // and an empty array. The default record returned has an empty code, and therefore an empty key.
  if (Count(ja) < 1) return data;
  data.FStockCode = Text(ja, 0);
  return data;
}

void TVolRankLogicTraits::ToJA(const TVolRankLogicData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.FStockCode);
}

TVolRankLogicData TVolRankLogicTraits::FromJA(const TJsonArray& ja) {
  TVolRankLogicData data;
  if (Count(ja) < 1) return data;
  data.FStockCode = Text(ja, 0);
  return data;
}

void TTopSPTraits::ToJA(const TTopSPData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.StockCode);
}

TTopSPData TTopSPTraits::FromJA(const TJsonArray& ja) {
  TTopSPData data;
  if (Count(ja) < 1) return data;
  data.StockCode = Text(ja, 0);
  return data;
}

void TStockScoreListTraits::ToJA(const TStockScoreListData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  // The code goes first although Idx is declared first in the struct; FromJA relies on this order.
  ja.push_back(data.StockCode);
  ja.push_back(data.Idx);
}

TStockScoreListData TStockScoreListTraits::FromJA(const TJsonArray& ja) {
  TStockScoreListData data;
  const size_t count = Count(ja);
  if (count < 1) return data;
  data.StockCode = Text(ja, 0);
  if (count >= 2) data.Idx = Int(ja, 1);
  return data;
}

void TCorpPerfTraits::ToJA(const TCorpPerfData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.FStockCode);
  // The finance data goes in as one nested array, so the outer array has two elements however many
  // values the inner one holds.
  ja.push_back(data.FFinanceData.ToJA());
}

TCorpPerfData TCorpPerfTraits::FromJA(const TJsonArray& ja) {
  TCorpPerfData data;
  // Both elements are required: a code without its finance array gives a default record, not a
  // record with the code alone.
  if (Count(ja) < 2) return data;
  data.FStockCode = Text(ja, 0);
  data.FFinanceData.FromJA(Nested(ja, 1));
  return data;
}

bool TCorpPerfTraits::IsSame(const TCorpPerfData& a, const TCorpPerfData& b) {
  return platform::SameText(a.FStockCode, b.FStockCode) && a.FFinanceData.IsSame(b.FFinanceData);
}

void TCompositeIndexTraits::ToJA(const TCompositeIndexData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.Upcode);
  ja.push_back(data.O);
  ja.push_back(data.H);
  ja.push_back(data.L);
  ja.push_back(data.C);
  ja.push_back(data.T);
  ja.push_back(data.CR);
  ja.push_back(data.CH);
  ja.push_back(data.UpName);
  // V stands last, behind the name, because the reader treats the tenth element as optional.
  // Moving it forward would shift the positions of the nine required elements.
  ja.push_back(data.V);
}

TCompositeIndexData TCompositeIndexTraits::FromJA(const TJsonArray& ja) {
  TCompositeIndexData data;
  const size_t count = Count(ja);
  // Nine elements reach from Upcode to UpName, indexes 0 to 8. With eight or fewer nothing is
  // read, so a quote is never partly filled by a short array.
  if (count < 9) return data;
  data.Upcode = Text(ja, 0);
  data.O = Float(ja, 1);
  data.H = Float(ja, 2);
  data.L = Float(ja, 3);
  data.C = Float(ja, 4);
  data.T = Float(ja, 5);
  data.CR = Float(ja, 6);
  data.CH = Float(ja, 7);
  data.UpName = Text(ja, 8);
  if (count >= 10) data.V = Float(ja, 9);
  return data;
}

bool TCompositeIndexTraits::IsSame(const TCompositeIndexData& a, const TCompositeIndexData& b) {
  // The numbers are compared exactly, without a tolerance. A NaN in a compared field makes the
  // records differ, even a record compared with itself.
  return a.Upcode == b.Upcode && a.O == b.O && a.H == b.H && a.L == b.L && a.C == b.C &&
         a.CR == b.CR && a.CH == b.CH;
}

void TPcAdTraits::ToJA(const TPcAdData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.Id);
  ja.push_back(data.ImageURL);
  ja.push_back(data.Link);
}

TPcAdData TPcAdTraits::FromJA(const TJsonArray& ja) {
  TPcAdData data;
  if (Count(ja) < 3) return data;
  data.Id = Text(ja, 0);
  data.ImageURL = Text(ja, 1);
  data.Link = Text(ja, 2);
  return data;
}

void TUpjongTraits::ToJA(const TUpjongData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(static_cast<int>(data.MarketType));
  ja.push_back(data.Code);
  ja.push_back(data.Name);
}

TUpjongData TUpjongTraits::FromJA(const TJsonArray& ja) {
  TUpjongData data;
  if (Count(ja) < 3) return data;
  // The number is cast without a range check, so the enumeration's ordinals are part of the array
  // format and must not be renumbered.
  data.MarketType = static_cast<TMarketType>(Int(ja, 0));
  data.Code = Text(ja, 1);
  data.Name = Text(ja, 2);
  return data;
}

void TStockIndexDataTraits::ToJA(const TStockIndexData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(static_cast<int>(data.MarketType));
  ja.push_back(data.DateText);
  ja.push_back(data.Jisu);
  ja.push_back(data.Debi);
  ja.push_back(data.DebiRate);
  ja.push_back(static_cast<int64_t>(data.Volume));
  ja.push_back(data.Money);
  // The braces fix the order of the eight figures, which take indexes 7 to 14; the reader assigns
  // them one by one by the same indexes.
  for (const uint32_t value : {data.Inmoney1, data.Inmoney2, data.Inmoney3, data.Inmoney4,
                               data.Inmoney5, data.Inmoney6, data.Inmoney7, data.Inmoney8}) {
    ja.push_back(static_cast<int64_t>(value));
  }
}

TStockIndexData TStockIndexDataTraits::FromJA(const TJsonArray& ja) {
  TStockIndexData data;
  // Fifteen is the seven leading fields plus the eight Inmoney figures. There is no optional tail
  // here: fourteen elements give a default record, and elements after the fifteenth are ignored.
  if (Count(ja) < 15) return data;
  // The unsigned figures keep the bits of the 32-bit conversion.
  const auto u32 = [&ja](size_t i) { return static_cast<uint32_t>(Int(ja, i)); };
  data.MarketType = static_cast<TMarketType>(Int(ja, 0));
  data.DateText = Text(ja, 1);
  data.Jisu = Float(ja, 2);
  data.Debi = Float(ja, 3);
  data.DebiRate = Float(ja, 4);
  data.Volume = u32(5);
  data.Money = Float(ja, 6);
  data.Inmoney1 = u32(7);
  data.Inmoney2 = u32(8);
  data.Inmoney3 = u32(9);
  data.Inmoney4 = u32(10);
  data.Inmoney5 = u32(11);
  data.Inmoney6 = u32(12);
  data.Inmoney7 = u32(13);
  data.Inmoney8 = u32(14);
  return data;
}

// ----- Lists -----

TCRRankLogicItems::TCRRankLogicItems()
    : TCustomItems(kCRRankLogicDataId, NameOf(kCRRankLogicDataId), kNoItemLimit) {
  SetFileName(FileOf(kCRRankLogicDataId));
}

// The overridden announcement must still reach the final removals.
TCRRankLogicItems::~TCRRankLogicItems() { DestroyItems(); }

void TCRRankLogicItems::SendMsgItemChange(TItemChangeType changeType, const ItemPtr& item) {
  // Other kinds of change end here silently, so a listener of this ranking cannot learn of updates
  // through this message.
  if (changeType != TItemChangeType::icAdd && changeType != TItemChangeType::icRemove) return;
  // The code is copied out of the item, so the message carries text of its own, which is then
  // moved into it.
  std::string stockCode = item ? item->Data().FStockCode : std::string();
  SendToDefault(Sender(), TMsgCRRankLogicItemChange(std::move(stockCode), changeType, item));
}

// The spelling is that of the base class's virtual method; correcting it here alone would break
// the override.
void TCRRankLogicItems::BeginUpadate() {
  SendToDefault(Sender(), TMsgCRRankLogicItemsBeginUpdate());
}

void TCRRankLogicItems::EndUpdate() { SendToDefault(Sender(), TMsgCRRankLogicItemsEndUpdate()); }

void TCRRankLogicItems::SendMsgItemsLoaded() {
  SendToDefault(Sender(), TMsgCRRankLogicItemsLoaded());
}

TVolRankLogicItems::TVolRankLogicItems()
    : TCustomItemsWithMsg(kVolRankLogicDataId, NameOf(kVolRankLogicDataId), kNoItemLimit) {
  SetFileName(FileOf(kVolRankLogicDataId));
}

TStockScoreListItems::TStockScoreListItems(int dataId)
    : TCustomItemsWithMsg(dataId, NameOf(dataId), kNoItemLimit) {
  // One constructor serves the four score lists; the id passed by the derived class selects both
  // name and file, so each of those ids needs its row in kServerLists.
  SetFileName(FileOf(dataId));
}

TTopSPItems::TTopSPItems(int dataId, const std::string& dataName, int maxCount)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit), FMaxCount(maxCount) {}

TCorpPerfItems::TCorpPerfItems(TCorpPerfDataType dataType)
    : TCustomItemsWithMsg(
          dataType == TCorpPerfDataType::cfYear ? kCorpPerfYearDataId : kCorpPerfQuarterDataId,
          NameOf(dataType == TCorpPerfDataType::cfYear ? kCorpPerfYearDataId
                                                       : kCorpPerfQuarterDataId),
          kNoItemLimit) {}

void TCorpPerfItems::TryAddOrUpdate(const std::string& stockCode, TFinanceData& financeData,
                                    bool& isChanged) {
  // Must come before the copy below: the stored record then holds the recalculated values. Done
  // afterwards, it would change only the caller's object.
  financeData.ExecCalc();
  TCorpPerfData data;
  data.FStockCode = stockCode;
  data.FFinanceData = financeData;
  AddOrUpdate(data, isChanged);
}

TFinanceDataDetail TCorpPerfItems::GetLastestDetail(const std::string& stockCode) const {
  const ItemPtr item = Item(stockCode);
  // The detail is returned by value, so the caller may keep it without holding on to the item.
  return item ? item->Data().FFinanceData.GetLastestValue() : TFinanceDataDetail();
}

TFinanceDataDetail TCorpPerfItems::GetLastestIssuedDetail(const std::string& stockCode) const {
  const ItemPtr item = Item(stockCode);
  return item ? item->Data().FFinanceData.GetLastestIssuedValue() : TFinanceDataDetail();
}

TCompositeIndexItems::TCompositeIndexItems(int dataId, const std::string& dataName)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit) {}

TCompositeIndexItems::ItemPtr TCompositeIndexItems::GetItemByMarketType(TMarketType marketType) {
  // These must match Upcode as the records carry it, since that text is the list's key; the
  // leading zeros of "0001" belong to it.
  constexpr const char* kKospiUpcode = "0001";
  constexpr const char* kKosdaqUpcode = "1001";
  switch (marketType) {
    case TMarketType::mtKOSPI:
      return CompositeIndexItems().Item(kKospiUpcode);
    case TMarketType::mtKOSDAQ:
      return CompositeIndexItems().Item(kKosdaqUpcode);
    default:
      return nullptr;
  }
}

TPcAdItems::TPcAdItems(int dataId, const std::string& dataName)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit) {
  // The path is built from the name passed in, not from the row's FileName. Renaming the list in
  // kServerLists therefore moves its file as well, and the row's FileName must be changed with it.
  SetFileName(platform::ProgramFile("data\\" + dataName + ".json"));
}

TUpjongItems::TUpjongItems(int dataId, const std::string& dataName)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit) {
  // As with the advertisements, the display name decides the file: the name in the row for
  // kUpjongDataId and its FileName have to change together.
  SetFileName(platform::ProgramFile("data\\" + dataName + ".json"));
}

std::string TUpjongItems::UpjongName(const std::string& code) const {
  const ItemPtr item = Item(code);
  return item ? item->Data().Name : std::string();
}

TStockIndexDataItems::TStockIndexDataItems(int dataId, const std::string& dataName)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit) {}

// ----- Process-wide lists -----

TCRRankLogicItems& CRRankLogicItems() { return platform::Singleton<TCRRankLogicItems>::Instance(); }
TVolRankLogicItems& VolRankLogicItems() {
  return platform::Singleton<TVolRankLogicItems>::Instance();
}
TStockScoreTotalItems& StockScoreTotalItems() {
  return platform::Singleton<TStockScoreTotalItems>::Instance();
}
TStockScoreChartItems& StockScoreChartItems() {
  return platform::Singleton<TStockScoreChartItems>::Instance();
}
TStockScoreSPItems& StockScoreSPItems() {
  return platform::Singleton<TStockScoreSPItems>::Instance();
}
TStockScoreChangeItems& StockScoreChangeItems() {
  return platform::Singleton<TStockScoreChangeItems>::Instance();
}

// Lists of one class under several DataIds: each accessor owns a holder of its own.
TTopSPItems& TopSPFKItems() {
  // A local struct is a distinct type in each function, even under the same name, so
  // Singleton<Holder> is a separate object per accessor. Singleton<TTopSPItems> would be one type,
  // and so one object, for all three lists. The member initialiser also supplies the constructor
  // arguments, which Instance() is not given.
  struct Holder {
    TTopSPItems items{kTopSPFKDataId, NameOf(kTopSPFKDataId), kTopSPMaxCount};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TTopSPItems& TopSPFItems() {
  struct Holder {
    TTopSPItems items{kTopSPFDataId, NameOf(kTopSPFDataId), kTopSPMaxCount};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TTopSPItems& TopSPKItems() {
  struct Holder {
    TTopSPItems items{kTopSPKDataId, NameOf(kTopSPKDataId), kTopSPMaxCount};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TCorpPerfItems& CorpPerfYearItems() {
  struct Holder {
    // The two result lists differ only in this argument, from which the constructor derives both
    // DataId and name.
    TCorpPerfItems items{TCorpPerfDataType::cfYear};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TCorpPerfItems& CorpPerfQuarterItems() {
  struct Holder {
    TCorpPerfItems items{TCorpPerfDataType::cfQuarter};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TCompositeIndexItems& CompositeIndexItems() {
  // This class has a single list, yet the holder is still needed to pass the constructor its
  // DataId and name. GetItemByMarketType comes through this accessor too, so it may be the call
  // that creates the list.
  struct Holder {
    TCompositeIndexItems items{kCompositeIndexDataId, NameOf(kCompositeIndexDataId)};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TPcAdItems& PcAdItems() {
  struct Holder {
    TPcAdItems items{kPcAdDataId, NameOf(kPcAdDataId)};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TUpjongItems& UpjongItems() {
  struct Holder {
    TUpjongItems items{kUpjongDataId, NameOf(kUpjongDataId)};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TStockIndexDataItems& KospiStockIndexDataItems() {
  struct Holder {
    // Both market indicator lists use the same class and record; which market a list holds follows
    // from its DataId alone, as nothing here checks a record's MarketType against the list.
    TStockIndexDataItems items{kKospiStockIndexDataId, NameOf(kKospiStockIndexDataId)};
  };
  return platform::Singleton<Holder>::Instance().items;
}
TStockIndexDataItems& KosdaqStockIndexDataItems() {
  struct Holder {
    TStockIndexDataItems items{kKosdaqStockIndexDataId, NameOf(kKosdaqStockIndexDataId)};
  };
  return platform::Singleton<Holder>::Instance().items;
}

}  // namespace Data::Items
