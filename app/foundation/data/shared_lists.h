#pragma once
// Nine more lists of the data server: the keyword-search history, the decline-rate ranking,
// company officers and major shareholders, the results-based screening logics, the top operating
// profits, real-time volatility interruptions and today's index summary. Thin keyed collections
// (custom_items.h) over plain records with their positional arrays, process-wide through their
// accessors, created on first use and freed at finalization; used from the user-interface thread.
//
// SharedLists() names every list with its DataId, display name, file and maximum.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/server_lists.h"  // TServerListInfo
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"

namespace Data::Items::Shared {

using Data::Types::TFinanceDataDetail;
using platform::TDateTime;

inline constexpr int kSearchKeywordHistoryDataId = 136;
inline constexpr int kTopDeclineStockDataId = 140;
inline constexpr int kExecutivesDataId = 142;
inline constexpr int kMajorStockHolderDataId = 144;
inline constexpr int kPerfGoldLogicDataId = 150;
inline constexpr int kPFTurnAroundLogicDataId = 152;
inline constexpr int kTopBizProfitsDataId = 154;
inline constexpr int kRealtimeVIDataId = 156;
inline constexpr int kTodayCompIndexDataId = 200;
// The keyword history keeps the newest searches only; beyond it the first in list order goes.
inline constexpr int kSearchKeywordHistoryMaxCount = 100;

std::span<const TServerListInfo> SharedLists();

// ----- Records -----

// One keyword search and its result: [TimeStamp (ISO 8601 in UTC), Keyword, ResultCount, UserId,
// [ResultArrays]]. The top average lives in memory only.
struct TSearchKeywordHistoryData {
 private:
  double FTopAvg = 0;
  TDateTime FTopAvgTimeStamp = 0;

 public:
  TDateTime TimeStamp = 0;  // when the search ran
  std::string Keyword;
  int ResultCount = 0;
  std::string UserId;
  std::vector<std::string> ResultArrays;  // the stock codes found

  // The average change rate of the first results, and when it last changed.
  double TopAvg() const { return FTopAvg; }
  TDateTime TopAvgTimeStamp() const { return FTopAvgTimeStamp; }
  // Cuts the value toward zero to 2 decimals; a different result is stored with the time now.
  void SetTopAvg(double value);
};

// [StockCode]
struct TTopDeclineStockData {
  std::string StockCode;
};

// One officer: [title_nm, nm, stk_cnt, carr].
struct TExecutivesDetail {
  std::string title_nm;  // title
  std::string nm;        // name
  int64_t stk_cnt = 0;   // shares held
  std::string carr;      // career, free text

  // "title|name|shares|" and the trimmed career from its 64th character on.
  std::string CompareText() const;
  std::string Key() const;
  bool IsSame(const TExecutivesDetail& other) const { return CompareText() == other.CompareText(); }
  bool IsChanged(const TExecutivesDetail& other) const { return !IsSame(other); }
};

// The officers of a company: [StockCode, acc_ym, [detail arrays]].
struct TExecutivesData {
  std::string StockCode;
  std::string acc_ym;  // accounting year and month
  std::vector<TExecutivesDetail> details;

  // The details' compare texts joined with "|"; empty for no details.
  static std::string CompareDetailsText(const std::vector<TExecutivesDetail>& details);
  std::string CompareDetailsText() const { return CompareDetailsText(details); }
  // Order counts: the same details in another order differ.
  bool IsSameDetails(const std::vector<TExecutivesDetail>& other) const {
    return CompareDetailsText() == CompareDetailsText(other);
  }
};

// One major shareholder:
// [kor_nm, rel, stkhldr_tp, noml_stk_cnt, noml_stk_rt, prio_stk_cnt, prio_stk_rt].
struct TMajorStockHolderDetail {
  std::string kor_nm;      // holder name
  std::string rel;         // relation
  std::string stkhldr_tp;  // holder type
  int64_t noml_stk_cnt = 0;
  double noml_stk_rt = 0;
  int64_t prio_stk_cnt = 0;
  double prio_stk_rt = 0;

  // "name|relation|type|" and the four figures without separators, ratios with 2 decimals.
  std::string CompareText() const;
  bool IsSame(const TMajorStockHolderDetail& other) const {
    return CompareText() == other.CompareText();
  }
  bool IsChanged(const TMajorStockHolderDetail& other) const { return !IsSame(other); }
};

// The major shareholders: [StockCode, acc_ym, [detail arrays]].
struct TMajorStockHolderData {
  std::string StockCode;
  std::string acc_ym;
  std::vector<TMajorStockHolderDetail> details;

  static std::string CompareDetailsText(const std::vector<TMajorStockHolderDetail>& details);
  std::string CompareDetailsText() const { return CompareDetailsText(details); }
  bool IsSameDetails(const std::vector<TMajorStockHolderDetail>& other) const {
    return CompareDetailsText() == CompareDetailsText(other);
  }
};

enum class TPerfGoldLogicDataType { pgQuarter = 0, pgYear = 1 };
enum class TPFTurnAroundLogicDataType { taQuarter = 0, taYear = 1 };
enum class TRealtimeVIType { rviStatic = 0, rviDynamic = 1 };

// Display texts; empty outside the enumeration.
struct TPerfGoldLogicDataTypeHelper {
  static std::string ToText(TPerfGoldLogicDataType value);  // "분기", "연간"
};
struct TPFTurnAroundLogicDataTypeHelper {
  static std::string ToText(TPFTurnAroundLogicDataType value);  // "분기", "연간"
};
struct TRealtimeVITypeHelper {
  static std::string ToText(TRealtimeVIType value);  // "정적", "동적"
};

// A stock caught by the result-surge logic: [StockCode, DataType, LogicIdx]. The key and the
// equality leave LogicIdx out.
struct TPerfGoldLogicData {
  std::string StockCode;
  TPerfGoldLogicDataType DataType = TPerfGoldLogicDataType::pgQuarter;
  int LogicIdx = 0;

  static TPerfGoldLogicData Create(std::string stockCode, TPerfGoldLogicDataType dataType,
                                   int logicIdx);
};

// The turnaround logic's counterpart.
struct TPFTurnAroundLogicData {
  std::string StockCode;
  TPFTurnAroundLogicDataType DataType = TPFTurnAroundLogicDataType::taQuarter;
  int LogicIdx = 0;

  static TPFTurnAroundLogicData Create(std::string stockCode, TPFTurnAroundLogicDataType dataType,
                                       int logicIdx);
};

// [StockCode, the detail's positional array]
struct TTopBizProfitsData {
  std::string StockCode;
  TFinanceDataDetail Detail;
};

// A volatility interruption of a stock: [StockCode, VIType, VIPrice, VIDispRate, Price, CH, CR,
// StdPrice, time-in text, time-out text]. The times are kept as received and as times of day
// read with the fixed "HH:NN:SS" rule (0 for a text that is no time).
struct TRealtimeVIData {
 private:
  std::string FTimeOutText;
  std::string FTimeInText;

 public:
  std::string StockCode;
  TRealtimeVIType VIType = TRealtimeVIType::rviStatic;
  int64_t VIPrice = 0;    // trigger price
  double VIDispRate = 0;  // deviation rate
  int64_t Price = 0;
  int64_t CH = 0;        // change
  double CR = 0;         // change rate
  int64_t StdPrice = 0;  // reference price
  TDateTime TimeIn = 0;
  TDateTime TimeOut = 0;

  const std::string& TimeInText() const { return FTimeInText; }
  const std::string& TimeOutText() const { return FTimeOutText; }
  // A text other than the stored one is stored and parsed into TimeIn (TimeOut).
  void SetTimeInText(const std::string& text);
  void SetTimeOutText(const std::string& text);

  // Needs 10 elements, else untouched. Raises EJsonConvertError on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson(bool compact) const;
};

// Today's summary of one index, 15 elements in field order.
struct TTodayCompIndexData {
  std::string Upcode;
  std::string UpName;
  double jisu = 0, debi = 0, debipercent = 0, volume = 0, volrate = 0;
  int cntup = 0, cnthigh = 0, cntsame = 0, cntdown = 0, cntlow = 0, cntjong = 0, fore = 0, ki = 0;

  void Clear() { *this = TTodayCompIndexData(); }
  // Clears, then reads 15 elements (fewer leave it cleared).
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson(bool compact) const;
  std::string Key() const { return Upcode; }
  // Codes and names exactly; the reals within SameValue of doubles, the whole figures as singles
  // within SameValue of singles (so 50000 and 50001 are the same, 500 and 501 are not).
  bool IsSame(const TTodayCompIndexData& other) const;
  bool IsChanged(const TTodayCompIndexData& other) const { return !IsSame(other); }
  // Upcode set, jisu and volume above 0 (a value that is not a number passes).
  bool IsValid() const;
};

// ----- Traits -----

struct TSearchKeywordHistoryTraits {
  // "YYYY-MM-DD HH:NN:SS|Keyword|UserId"
  static std::string Key(const TSearchKeywordHistoryData& data);
  static void ToJA(const TSearchKeywordHistoryData& data, TJsonArray& ja);
  static TSearchKeywordHistoryData FromJA(const TJsonArray& ja);
  static bool IsSame(const TSearchKeywordHistoryData& a, const TSearchKeywordHistoryData& b) {
    return a.TimeStamp == b.TimeStamp && a.Keyword == b.Keyword && a.UserId == b.UserId;
  }
};
struct TTopDeclineStockTraits {
  static std::string Key(const TTopDeclineStockData& data) { return data.StockCode; }
  static void ToJA(const TTopDeclineStockData& data, TJsonArray& ja);
  static TTopDeclineStockData FromJA(const TJsonArray& ja);
  static bool IsSame(const TTopDeclineStockData& a, const TTopDeclineStockData& b) {
    return a.StockCode == b.StockCode;
  }
};
struct TExecutivesTraits {
  static std::string Key(const TExecutivesData& data) { return data.StockCode; }
  static void ToJA(const TExecutivesData& data, TJsonArray& ja);
  static TExecutivesData FromJA(const TJsonArray& ja);
  static bool IsSame(const TExecutivesData& a, const TExecutivesData& b) {
    return a.StockCode == b.StockCode && a.acc_ym == b.acc_ym && a.IsSameDetails(b.details);
  }
};
struct TMajorStockHolderTraits {
  static std::string Key(const TMajorStockHolderData& data) { return data.StockCode; }
  static void ToJA(const TMajorStockHolderData& data, TJsonArray& ja);
  static TMajorStockHolderData FromJA(const TJsonArray& ja);
  static bool IsSame(const TMajorStockHolderData& a, const TMajorStockHolderData& b) {
    return a.StockCode == b.StockCode && a.acc_ym == b.acc_ym && a.IsSameDetails(b.details);
  }
};
// Key "code|type ordinal|"; equal when code and type are.
struct TPerfGoldLogicTraits {
  static std::string Key(const TPerfGoldLogicData& data);
  static void ToJA(const TPerfGoldLogicData& data, TJsonArray& ja);
  static TPerfGoldLogicData FromJA(const TJsonArray& ja);
  static bool IsSame(const TPerfGoldLogicData& a, const TPerfGoldLogicData& b) {
    return a.StockCode == b.StockCode && a.DataType == b.DataType;
  }
};
struct TPFTurnAroundLogicTraits {
  static std::string Key(const TPFTurnAroundLogicData& data);
  static void ToJA(const TPFTurnAroundLogicData& data, TJsonArray& ja);
  static TPFTurnAroundLogicData FromJA(const TJsonArray& ja);
  static bool IsSame(const TPFTurnAroundLogicData& a, const TPFTurnAroundLogicData& b) {
    return a.StockCode == b.StockCode && a.DataType == b.DataType;
  }
};
struct TTopBizProfitsTraits {
  static std::string Key(const TTopBizProfitsData& data) { return data.StockCode; }
  static void ToJA(const TTopBizProfitsData& data, TJsonArray& ja);
  static TTopBizProfitsData FromJA(const TJsonArray& ja);
  static bool IsSame(const TTopBizProfitsData& a, const TTopBizProfitsData& b) {
    return a.StockCode == b.StockCode && a.Detail.IsSame(b.Detail);
  }
};
// Key "code|VI type ordinal|"; equal when code, type, trigger price and deviation rate are.
struct TRealtimeVITraits {
  static std::string Key(const TRealtimeVIData& data);
  static void ToJA(const TRealtimeVIData& data, TJsonArray& ja) { data.ToJA(ja); }
  static TRealtimeVIData FromJA(const TJsonArray& ja);
  static bool IsSame(const TRealtimeVIData& a, const TRealtimeVIData& b) {
    return a.StockCode == b.StockCode && a.VIType == b.VIType && a.VIPrice == b.VIPrice &&
           a.VIDispRate == b.VIDispRate;
  }
};
struct TTodayCompIndexTraits : TCustomItemTraits<TTodayCompIndexData> {};

// ----- Lists -----

class TSearchKeywordHistoryItems final
    : public TCustomItemsWithMsg<TSearchKeywordHistoryData, TSearchKeywordHistoryTraits> {
 public:
  TSearchKeywordHistoryItems();
};
class TTopDeclineStockItems final
    : public TCustomItemsWithMsg<TTopDeclineStockData, TTopDeclineStockTraits> {
 public:
  TTopDeclineStockItems();
};
class TExecutivesItems final : public TCustomItemsWithMsg<TExecutivesData, TExecutivesTraits> {
 public:
  TExecutivesItems();
};
class TMajorStockHolderItems final
    : public TCustomItemsWithMsg<TMajorStockHolderData, TMajorStockHolderTraits> {
 public:
  TMajorStockHolderItems();
};
class TPerfGoldLogicItems final
    : public TCustomItemsWithMsg<TPerfGoldLogicData, TPerfGoldLogicTraits> {
 public:
  TPerfGoldLogicItems();
  static std::string Key(const std::string& stockCode, TPerfGoldLogicDataType dataType);
};
class TPFTurnAroundLogicItems final
    : public TCustomItemsWithMsg<TPFTurnAroundLogicData, TPFTurnAroundLogicTraits> {
 public:
  TPFTurnAroundLogicItems();
};
class TTopBizProfitsItems final
    : public TCustomItemsWithMsg<TTopBizProfitsData, TTopBizProfitsTraits> {
 public:
  TTopBizProfitsItems();
};
class TRealtimeVIItems final : public TCustomItemsWithMsg<TRealtimeVIData, TRealtimeVITraits> {
 public:
  TRealtimeVIItems();
  // The key texts; empty for a null item.
  static std::string ItemKeyEx(const ItemPtr& item);
  static std::string ItemKeyEx(const TRealtimeVIData& data);
  static std::string ItemKeyEx(const std::string& stockCode, TRealtimeVIType viType);
};
class TTodayCompIndexItems final
    : public TCustomItemsWithMsg<TTodayCompIndexData, TTodayCompIndexTraits> {
 public:
  TTodayCompIndexItems();
};

// A keyword search made on this client; the client core sends its array to the data server as a
// change of DataId 136.
class TMsgLocalSearchKeywordHistoryDataReceived
    : public platform::TMessage<TSearchKeywordHistoryData> {
 public:
  using TMessage::TMessage;
};

// ----- Process-wide lists (user-interface thread) -----
TSearchKeywordHistoryItems& SearchKeywordHistoryItems();
TTopDeclineStockItems& TopDeclineStockItems();
TExecutivesItems& ExecutivesItems();
TMajorStockHolderItems& MajorStockHolderItems();
TPerfGoldLogicItems& PerfGoldLogicItems();
TPFTurnAroundLogicItems& PFTurnAroundLogicItems();
TTopBizProfitsItems& TopBizProfitsItems();
TRealtimeVIItems& RealtimeVIItems();
TTodayCompIndexItems& TodayCompIndexItems();

}  // namespace Data::Items::Shared
