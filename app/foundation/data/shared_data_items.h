#pragma once
// The lists the member service and the messenger fill (experts, companies and their experts, the
// experts' stock compositions, top picks, pushes, live broadcasts, condition-search filters) and
// the data-server lists that share their unit (top market capitalisation, one-minute index charts,
// the domestic investor-flow charts and index summary, the Tarveln signals and their history).
// Each is a thin keyed collection (custom_items.h) over a plain record whose positional array is
// the wire form, the file element and the change message's payload. Every list is a process-wide
// object of its accessor, created on first use and freed at finalization, used from the
// user-interface thread and locked like every collection. The watch lists of the same unit are in
// watch_stock_items.h.
//
// Readers start from the empty record and return it for an array shorter than the record's
// minimum; elements convert leniently (json_convert.h) and a text that is no number where a
// number belongs raises EJsonConvertError to the caller (ProcessItemChange and FromJA of the
// collection turn it into a refusal).

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/login_push_types.h"  // TIndexChartMarketType
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Data::Types {
class TFrameValue;
}

namespace Shared::Data::Items {

using platform::TDateTime;

// ----- DataIds -----
inline constexpr int kExpertDataId = 60;
inline constexpr int kStockCompDataId = 66;
inline constexpr int kTopMarketCapAllDataId = 160;
inline constexpr int kTopMarketCapKospiDataId = 162;
inline constexpr int kTopMarketCapKosdaqDataId = 164;
inline constexpr int kCPExpertDataId = 166;
inline constexpr int kCompanyDataId = 168;
inline constexpr int kExpertExDataId = 172;
inline constexpr int kStockCompExDataId = 220;
inline constexpr int kTopPicksExDataId = 222;
inline constexpr int kPushExDataId = 224;
inline constexpr int kTotalPickUpDataId = 226;
inline constexpr int kTarvelnDataId = 228;
inline constexpr int kTarvelnHistoryDataId = 230;
inline constexpr int kIndexSPMChartKospiDataId = 232;
inline constexpr int kIndexSPMChartKosdaqDataId = 234;
inline constexpr int kIndexSPSimpleDataId = 236;
inline constexpr int kKWFilterDataId = 240;
inline constexpr int kLiveStreamDataId = 246;
inline constexpr int kMChartKospiDataId = 510;
inline constexpr int kMChartKosdaqDataId = 512;

// The maximum that the expert lists keep as a field of their own; nothing reads it.
inline constexpr int kExpertItemsMaxCount = 10;

// ----- The positional form -----

// A record's positional array: read, written and compared by the record's table of fields
// (shared_data_items.cpp), read alike from a document's array and from a received frame's value.
// IsSame compares what each record names, every field of its array where it names nothing.
template <class R>
struct TPositionalRecord {
  void FromJA(const TJsonArray& ja);
  // The same reading from a frame of the fast parser (frame_value.h).
  void FromFrame(const ::Data::Types::TFrameValue& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  bool IsSame(const R& other) const;
};

// ----- Experts and their picks -----

// [StockCode, LossCutPrice]; needs 2 elements.
struct TExpertTopPickData : TPositionalRecord<TExpertTopPickData> {
  std::string StockCode;
  int LossCutPrice = 0;

  void Clear() { *this = TExpertTopPickData(); }
};

// [Title, StockCode, Date] (note the order); needs 3 elements.
struct TExpertStockCompData : TPositionalRecord<TExpertStockCompData> {
  std::string Title;
  std::string Date;
  std::string StockCode;

  void Clear() { *this = TExpertStockCompData(); }
};

// An expert with the top picks as JSON text and parsed: [FId, FName, FLink, FTopPicksJson,
// FIdx]; needs 4 elements, FIdx optional. FTopPicks and FExpertCode are not in the array.
struct TExpertData : TPositionalRecord<TExpertData> {
  std::string FName;
  std::string FLink;
  std::string FId;
  std::string FExpertCode;
  int FIdx = 0;

  static TExpertData Create(std::string id, std::string name, std::string link,
                            std::string_view topPicksJson);
  void Clear() { *this = TExpertData(); }

  const std::string& TopPicksJson() const { return FTopPicksJson; }
  const std::vector<TExpertTopPickData>& TopPicks() const { return FTopPicks; }
  // Takes the text only when it is a JSON array and differs from the held one; then the picks
  // are rebuilt from it, one per element. Anything else leaves both unchanged.
  void SetTopPicksJson(std::string_view json);

  std::string Key() const { return FId; }
  std::string ToJson(bool compact) const;
  // IsSame: FId, FName, FLink, FIdx equal and the pick texts equal ignoring letter case.

 private:
  std::string FTopPicksJson;
  std::vector<TExpertTopPickData> FTopPicks;
};

// An expert's stock compositions, as JSON text and parsed: [FId, FName, FStockCompJson, FIdx];
// needs 3 elements, FIdx optional.
struct TStockCompData : TPositionalRecord<TStockCompData> {
  std::string FName;
  std::string FId;
  std::string FExpertCode;
  int FIdx = 0;

  void Clear() { *this = TStockCompData(); }
  const std::string& StockCompJson() const { return FStockCompJson; }
  const std::vector<TExpertStockCompData>& StockComp() const { return FStockComp; }
  // As TExpertData::SetTopPicksJson.
  void SetStockCompJson(std::string_view json);

  std::string Key() const { return FId; }
  std::string ToJson(bool compact) const;
  // IsSame: FId, FName, FIdx equal and the texts equal ignoring letter case.

 private:
  std::string FStockCompJson;
  std::vector<TExpertStockCompData> FStockComp;
};

// ----- Top market capitalisation -----

enum class TTopMarketCapType { tmcAll = 0, tmcKospi = 1, tmcKosdaq = 2 };

// [StockCode, MarketCap, No]; needs 3 elements.
struct TTopMarketCapData : TPositionalRecord<TTopMarketCapData> {
  std::string StockCode;
  uint64_t MarketCap = 0;
  int No = 0;

  void Clear() { *this = TTopMarketCapData(); }
  std::string Key() const { return StockCode; }
  // IsSame: StockCode and MarketCap; No is not compared.
};

// ----- Companies and their experts -----

// [CpId, ExpId, ExpName, CpName, IconLink, ExpHomeUrl]; needs 5 elements, ExpHomeUrl optional.
struct TCPExpertData : TPositionalRecord<TCPExpertData> {
  std::string CpId;
  std::string ExpId;
  std::string ExpName;
  std::string CpName;
  std::string IconLink;
  std::string ExpHomeUrl;

  void Clear() { *this = TCPExpertData(); }
  bool IsValid() const { return !CpId.empty() || !ExpId.empty(); }
  // "cpId|expId|".
  static std::string Key(std::string_view cpId, std::string_view expId);
  std::string Key() const { return Key(CpId, ExpId); }
  // IsSame: CpId, ExpId and ExpName.
};

// [Id, Name, IconLink]; needs 3 elements.
struct TCompanyData : TPositionalRecord<TCompanyData> {
  std::string Id;
  std::string Name;
  std::string IconLink;

  void Clear() { *this = TCompanyData(); }
  std::string Key() const { return Id; }
  // IsSame: Id and Name.
};

// [ExpId, ExpName, IconLink, CpId, CpName, ExpHomeUrl]; needs 3 elements; CpId and CpName only
// from 5, ExpHomeUrl from 6.
struct TExpertExData : TPositionalRecord<TExpertExData> {
  std::string ExpId;
  std::string ExpName;
  std::string IconLink;
  std::string CpId;
  std::string CpName;
  std::string ExpHomeUrl;

  void Clear() { *this = TExpertExData(); }
  std::string Key() const { return ExpId; }
  // IsSame: ExpId, ExpName and IconLink.
};

// ----- Compositions, top picks, pushes -----

// One stock of an expert's composition on one day: [ExpId, RegDate (day number), StockCode,
// StockName, Idx]; needs 5 elements. Object form {"ti", "md" ("YYYY-MM-DD"), "sc", "sn", "ix"}.
struct TStockCompExData : TPositionalRecord<TStockCompExData> {
  std::string ExpId;
  TDateTime RegDate = 0;
  std::string StockCode;
  std::string StockName;
  int64_t Idx = 0;

  // The date as text, read like "md".
  static TStockCompExData Create(std::string expId, std::string_view regDateText,
                                 std::string stockCode, std::string stockName, int64_t idx);
  static TStockCompExData Create(std::string expId, TDateTime regDate, std::string stockCode,
                                 std::string stockName, int64_t idx);
  void Clear() { *this = TStockCompExData(); }

  // A date in the program's short date form ("YYYY-MM-DD", also without leading zeros); 0 for a
  // text that is no such date.
  static TDateTime ParseDate(std::string_view text);
  std::string RegDateText() const;
  // "expId|YYYY-MM-DD|stockCode", the key.
  std::string StockId() const;
  // "expId|YYYY-MM-DD", the group of one day.
  std::string TitleId() const;
  // "MM월DD일 dddd" (the weekday's Korean name).
  std::string Title() const;

  std::string Key() const { return StockId(); }
  // Nothing for a value that is no object; a missing member reads as empty or 0.
  void FromJO(const TJsonObject& jo);
  void ToJO(TJsonObject& jo) const;
  TJsonObject ToJO() const;
  // IsSame: ExpId, StockCode and RegDate.
};

// [ExpId, StockCode, StockName, StopLossPrice, Idx]; needs 5 elements.
struct TTopPicksExData : TPositionalRecord<TTopPicksExData> {
  std::string ExpId;
  std::string StockCode;
  std::string StockName;
  int StopLossPrice = 0;
  int64_t Idx = 0;

  void Clear() { *this = TTopPicksExData(); }
  // "expId|stockCode".
  std::string Key() const;
  // IsSame: ExpId, StockCode and StopLossPrice.
};

enum class TPushIdType { ptNone = 0, ptCpId = 1, ptExpId = 2 };

// [PushTime (day number), GroupId, GroupName, Title, BodyText, Idx]; needs 6 elements.
struct TPushExData : TPositionalRecord<TPushExData> {
  TDateTime PushTime = 0;
  std::string GroupId;
  std::string GroupName;
  std::string Title;
  std::string BodyText;
  int Idx = 0;

  void Clear() { *this = TPushExData(); }
  // Idx in decimal.
  std::string Key() const;
  // IsSame: every field but Idx.
};

// [StockCode, Idx, IsSP, IsChart, IsPerf], the flags as 0 or 1; needs 5 elements.
struct TTotalPickUpData : TPositionalRecord<TTotalPickUpData> {
  std::string StockCode;
  int Idx = 0;
  bool IsSP = false;
  bool IsChart = false;
  bool IsPerf = false;

  void Clear() { *this = TTotalPickUpData(); }
  int MatchCount() const { return int(IsSP) + int(IsChart) + int(IsPerf); }
  bool IsLQDAndChart() const { return IsSP && IsChart; }
  std::string Key() const { return StockCode; }
  // IsSame: StockCode and the three flags.
};

// ----- Tarveln signals -----

// A stock signal: [StockCode, SignalTime, SignalPrice, SignalStdPrice, UnSignalTime], the times
// as ISO 8601 UTC texts; needs 5 elements.
struct TTarvelnData : TPositionalRecord<TTarvelnData> {
  std::string StockCode;
  TDateTime SignalTime = 0;
  int SignalPrice = 0;
  int SignalStdPrice = 0;
  TDateTime UnSignalTime = 0;

  // The prices arrive unsigned.
  static TTarvelnData Create(std::string stockCode, TDateTime signalTime, uint32_t signalPrice,
                             uint32_t signalStdPrice, TDateTime unSignalTime);
  void Clear() { *this = TTarvelnData(); }
  int Change(int price) const { return price - SignalPrice; }
  // (price - SignalPrice) / SignalPrice; 0 when SignalPrice <= 0.
  double Ratio(int price) const;
  double Percnt(int price) const { return Ratio(price) * 100; }
  bool IsValid() const { return !StockCode.empty() && SignalTime > 0; }

  std::string Key() const { return StockCode; }
  // IsSame: every field, the times to the millisecond.
};

enum class TQuamdarSignalType { qmSignaled = 0, qmUnsignaled = 1 };

// [StockCode, SignalType, SignalTime (ISO 8601 UTC), SignalPrice, SignalStdPrice]; needs 5.
struct TTarvelnHistroyData : TPositionalRecord<TTarvelnHistroyData> {
  std::string StockCode;
  TQuamdarSignalType SignalType = TQuamdarSignalType::qmSignaled;
  TDateTime SignalTime = 0;
  int SignalPrice = 0;
  int SignalStdPrice = 0;

  void Clear() { *this = TTarvelnHistroyData(); }
  int Change(int price) const { return price - SignalPrice; }
  double Ratio(int price) const;
  double Percnt(int price) const { return Ratio(price) * 100; }
  bool IsValid() const { return !StockCode.empty() && SignalTime > 0; }

  // "stockCode|ordinal|".
  std::string Key() const;
};

// ----- Domestic investor flow -----

// The investor series of the flow chart, in the places of its array.
enum class TIndexSPMChartType {
  isFore = 0,
  isAnt,
  isGigwan,
  isSec,
  isBo,
  isTu,
  isSamo,
  isBank,
  isJong,
  isGi,
  isEtc,
  isCha,
  isBi,
};

// One time point: [Time, fore, ant, gigwan], written with ten zeros after them (fourteen
// elements, the places of the other series); needs 4 elements.
struct TIndexSPMChartData : TPositionalRecord<TIndexSPMChartData> {
  std::string Time;
  int fore = 0;    // foreigners
  int ant = 0;     // individuals
  int gigwan = 0;  // institutions

  void Clear() { *this = TIndexSPMChartData(); }
  std::string Key() const { return Time; }
  // IsSame: Time ignoring letter case, and the three series.
};

enum class TIndexSPSimpleType {
  issNone = 0,
  issKospi,
  issKosdaq,
  issKospiFuture,
  issEminiNasdaq,
  issSSEC,
  issUSD_KRW,
};

struct TIndexSPSimpleTypeHelper {
  // "", "코스피지수", "코스닥지수", "코스피선물", "E-Mini나스닥100", "상해종합지수",
  // "원/달러 환율"; empty outside the enumeration.
  static std::string ToText(TIndexSPSimpleType value);
  // Whether the row carries investor flow (fore, gigwan).
  static bool HasInvestorFlow(TIndexSPSimpleType value);
};

// One row of the index summary: [DataType, jisu, debi, rate, fore, gigwan, start, high, low,
// stand]; needs 10 elements. The update times are not in the array (0 after reading).
struct TIndexSPSimpleData : TPositionalRecord<TIndexSPSimpleData> {
  TIndexSPSimpleType DataType = TIndexSPSimpleType::issNone;
  double jisu = 0;  // index
  double debi = 0;  // change
  double rate = 0;  // change rate
  int fore = 0;     // foreigners' net flow
  int gigwan = 0;   // institutions' net flow
  double start = 0;
  double high = 0;
  double low = 0;
  double stand = 0;
  TDateTime UpdateTimeJisu = 0;
  TDateTime UpdateTimeDebi = 0;
  TDateTime UpdateTimeRate = 0;
  TDateTime UpdateTimeFore = 0;
  TDateTime UpdateTimeGigwan = 0;

  void Clear() { *this = TIndexSPSimpleData(); }
  std::string Key() const;
  // IsSame: the type and the nine values, exactly.
};

// ----- Condition-search filters, live broadcasts, one-minute charts -----

// [ExpId, FilterId, FilterName, ApiUserId]; needs 3 elements, ApiUserId optional. LocalTS and
// LocalSeq are not in the array.
struct TKWFilterData : TPositionalRecord<TKWFilterData> {
  std::string ExpId;
  int FilterId = 0;
  std::string FilterName;
  std::string ApiUserId;
  TDateTime LocalTS = 0;
  std::string LocalSeq;

  // Field by field, so that the texts keep their buffers: the frame road reads every filter
  // change into the same record.
  void Clear() {
    ExpId.clear();
    FilterId = 0;
    FilterName.clear();
    ApiUserId.clear();
    LocalTS = 0;
    LocalSeq.clear();
  }
  // "expId|filterId|".
  std::string Key() const;
};

enum class TLiveStreamState { lsLive = 0, lsVOD = 1 };

// [StreamId, ExpId, Url, Title, DateText, State, ExpName]; needs 6 elements, ExpName optional.
struct TLiveStreamData : TPositionalRecord<TLiveStreamData> {
  int StreamId = 0;
  std::string ExpId;
  std::string Url;
  std::string Title;
  std::string DateText;
  TLiveStreamState State = TLiveStreamState::lsLive;
  std::string ExpName;

  void Clear() { *this = TLiveStreamData(); }
  // StreamId in decimal.
  std::string Key() const;
  // IsSame: every field but ExpName.
};

// One one-minute index point: [T, C], read only from exactly two elements. T is the minute as
// four digits, hours then minutes.
struct TMChartData : TPositionalRecord<TMChartData> {
  std::string T;
  double C = 0;

  void Clear() { *this = TMChartData(); }
  bool IsValid() const { return !T.empty() && C > 0; }
  std::string Key() const { return T; }
  // {"t", "c"}: "t" cut to its first four characters, or "0" and its first three when it has
  // five ("93000" and "093000" both give "0930"). Nothing for a value that is no object.
  void FromJO(const TJsonObject& jo);
  // IsSame: T, and C within 1e-11.
};

// ----- The lists -----

class TExpertItems final : public TCustomItemsWithMsg<TExpertData> {
 public:
  TExpertItems(int dataId, const std::string& dataName, int maxCount);
  int MaxCount() const { return FMaxCount; }
  // FName of the expert; empty when absent.
  std::string ExpName(const std::string& expId) const;
  // Adds the three built-in experts "1", "2", "3"; the program does not call it.
  void PrepareDefaults();

 private:
  int FMaxCount;
};

class TStockCompItems final : public TCustomItemsWithMsg<TStockCompData> {
 public:
  TStockCompItems(int dataId, const std::string& dataName, int maxCount);
  int MaxCount() const { return FMaxCount; }
  void PrepareDefaults() {}

 private:
  int FMaxCount;
};

class TTopMarketCapItems final : public TCustomItemsWithMsg<TTopMarketCapData> {
 public:
  explicit TTopMarketCapItems(TTopMarketCapType topMarketCapType);
  TTopMarketCapType TopMarketCapType() const { return FTopMarketCapType; }

 private:
  TTopMarketCapType FTopMarketCapType;
};

class TCPExpertItems final : public TCustomItemsWithMsg<TCPExpertData> {
 public:
  TCPExpertItems();
  ItemPtr ItemEx(const std::string& cpId, const std::string& chId) const;
  // A copy of CpId, CpName, ExpId, ExpName and IconLink (not ExpHomeUrl); empty when absent.
  TCPExpertData GetCPExpertData(const std::string& cpId, const std::string& chId) const;
  // The first record in list order with that ExpName; empty when none.
  TCPExpertData DataByName(const std::string& name) const;
  // ExpId of DataByName when that record is valid; empty otherwise.
  std::string IdByName(const std::string& name) const;
};

class TCompanyItems final : public TCustomItemsWithMsg<TCompanyData> {
 public:
  TCompanyItems();
  std::string NameById(const std::string& id) const;
  // Id of the first company in list order with that Name; empty when none.
  std::string IdByName(const std::string& name) const;
};

class TExpertExItems final : public TCustomItemsWithMsg<TExpertExData> {
 public:
  TExpertExItems();
  std::string ExpName(const std::string& expId) const;
};

class TStockCompExItems final : public TCustomItemsWithMsg<TStockCompExData> {
 public:
  TStockCompExItems();
};

class TTopPicksExItems final : public TCustomItemsWithMsg<TTopPicksExData> {
 public:
  TTopPicksExItems();
};

class TPushExItems final : public TCustomItemsWithMsg<TPushExData> {
 public:
  TPushExItems();
  // ptCpId and the CpId when the record has a CpId but no ExpId, ptExpId and the ExpId when it
  // has an ExpId, ptNone and "" otherwise; true when a type was chosen and the id is not empty.
  static bool GetPushInfo(const TCPExpertData& cpExpertData, TPushIdType& pushIdType,
                          std::string& pushId);
};

class TTotalPickUpItems final : public TCustomItemsWithMsg<TTotalPickUpData> {
 public:
  TTotalPickUpItems();
};

class TTarvelnItems final : public TCustomItemsWithMsg<TTarvelnData> {
 public:
  TTarvelnItems();
  // Percnt(closePrice) of the stock's signal; 0 when it has none.
  double GetSignalCR(const std::string& stockCode, int closePrice) const;
};

class TTarvelnHistoryItems final : public TCustomItemsWithMsg<TTarvelnHistroyData> {
 public:
  TTarvelnHistoryItems();
};

class TIndexSPMChartItems final : public TCustomItemsWithMsg<TIndexSPMChartData> {
 public:
  TIndexSPMChartItems(int dataId, const std::string& dataName, TIndexChartMarketType marketType);
  TIndexChartMarketType MarketType() const { return FMarketType; }
  // The KOSPI or KOSDAQ list; null for another value.
  static TIndexSPMChartItems* GetItems(TIndexChartMarketType marketType);
  // Orders the list by Time ignoring letter case, under the list's lock.
  void SortEx();
  // Appends [Time without ":", the series' value] per item in list order; the value is 0 for
  // every series but isFore, isAnt and isGigwan. Nothing for a value that is no array.
  void ToChartJA(TIndexSPMChartType chartType, TJsonArray& ja) const;
  TJsonArray ToChartJA(TIndexSPMChartType chartType) const;

 private:
  TIndexChartMarketType FMarketType;
};

class TIndexSPSimpleItems final : public TCustomItemsWithMsg<TIndexSPSimpleData> {
  using Base = TCustomItemsWithMsg<TIndexSPSimpleData>;

 public:
  TIndexSPSimpleItems();
  static std::string GetKey(TIndexSPSimpleType dataType);

  // Before a record replaces a held one, each of its update times that belongs to a value that
  // changed becomes now (jisu, debi, rate beyond 1e-11; fore, gigwan in whole hundreds); the
  // others keep what the record brought. A whole-list FromJA stores the records as they are.
  ItemPtr AddOrUpdate(const TIndexSPSimpleData& data);
  ItemPtr AddOrUpdate(const TIndexSPSimpleData& data, bool& isChanged);
  bool ProcessItemChange(TItemChangeType changeType, const TJsonArray& ja,
                         const std::string& itemId) override;

 private:
  TIndexSPSimpleData Stamped(const TIndexSPSimpleData& data) const;
};

class TKWFilterItems final : public TCustomItemsWithMsg<TKWFilterData> {
 public:
  TKWFilterItems();
  // FilterName of the first filter in list order of that expert; empty when none.
  std::string FilterName(const std::string& expId) const;
  std::string FilterName(const std::string& expId, int filterId) const;
};

class TLiveStreamItems final : public TCustomItemsWithMsg<TLiveStreamData> {
  using Base = TCustomItemsWithMsg<TLiveStreamData>;

 public:
  using TExpIter = std::function<void(const std::vector<ItemPtr>& items)>;

  TLiveStreamItems();

  // The highest stream id known.
  int64_t StreamIdSeq() const { return FStreamIdSeq.load(); }
  // One more than the highest id known, taken atomically.
  int64_t NewStreamId();
  // Recomputes the highest id from the items.
  void UpdateStreamIdSeq();

  // icAdd and icUpdate: a record with a negative StreamId gets NewStreamId and dataJA is
  // rewritten with it, so that the caller's array and the list's message carry the new id; then
  // ProcessItemChange. icRemove: ProcessItemChange at once. False as ProcessItemChange answers.
  bool ProcessItemChangeEx(TItemChangeType changeType, TJsonArray& dataJA,
                           const std::string& itemId);
  // ProcessItemChange only when the record's ExpId is one of expIds; false (nothing changed)
  // otherwise.
  bool ProcessItemChangeLimited(TItemChangeType changeType, const TJsonArray& dataJA,
                                const std::string& itemId, const std::vector<std::string>& expIds);
  // Calls iter once with the broadcasts of that expert in list order (also when there are none).
  void IterExp(const std::string& expId, const TExpIter& iter) const;

  bool FromJA(const TJsonArray& ja) override;
  void Load() override;

 private:
  std::atomic<int64_t> FStreamIdSeq{0};
};

class TMChartDataItems final : public TCustomItemsWithMsg<TMChartData> {
 public:
  TMChartDataItems(int dataId, const std::string& dataName);
  // The 510 or 512 list; null for another DataId.
  static TMChartDataItems* GetMChartDataItems(int dataId);
  // Orders the list by T ignoring letter case, under the list's lock.
  void SortEx();
  // Appends [T, C] per item in list order; nothing for a value that is no array.
  void ToChartJA(TJsonArray& ja) const;
  TJsonArray ToChartJA() const;
  // The last point in list order; an empty record when the list is empty.
  TMChartData LastData() const;
  // T of the last point when it is valid; empty otherwise.
  std::string LastTimeText() const;
};

// ----- Process-wide lists (user-interface thread) -----
TExpertItems& ExpertItems();
TStockCompItems& StockCompItems();
TCompanyItems& CompanyItems();
TCPExpertItems& CPExpertItems();
TExpertExItems& ExpertExItems();
TStockCompExItems& StockCompExItems();
TTopPicksExItems& TopPicksExItems();
TPushExItems& PushExItems();
TTotalPickUpItems& TotalPickUpItems();
TTarvelnItems& TarvelnItems();
TTarvelnHistoryItems& TarvelnHistoryItems();
TIndexSPSimpleItems& IndexSPSimpleItems();
TKWFilterItems& KWFilterItems();
TLiveStreamItems& LiveStreamItems();
TIndexSPMChartItems& IndexSPMChartItemsKospi();
TIndexSPMChartItems& IndexSPMChartItemsKosdaq();
TMChartDataItems& MChartDataItemsKospi();
TMChartDataItems& MChartDataItemsKosdaq();
TTopMarketCapItems& TopMarketCapItemsAll();
TTopMarketCapItems& TopMarketCapItemsKospi();
TTopMarketCapItems& TopMarketCapItemsKosdaq();
// Null for a value outside the enumeration or another DataId.
TTopMarketCapItems* TopMarketCapItemsByType(TTopMarketCapType topMarketCapType);
TTopMarketCapItems* TopMarketCapItemsByDataId(int dataId);

}  // namespace Shared::Data::Items
