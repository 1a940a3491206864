#pragma once
// The market data records (candles, stock state, ticks, extras, new highs, crosses, market status
// and hours) and the investor-flow, finance, score and black-list records. Plain values, copied
// freely, without locks: their holders guard them. Each reads and writes itself as a positional
// JSON array, the one form of the data server's frames, the list files and the change messages.
//
// Conventions of every FromJA/ToJA here:
// - A value that is no array (a null document included) is "no array": a reader does what it does
//   for a missing array (stated per record), a writer appends nothing.
// - A reader checks the element count first and reads optional tails in tiers, each only when the
//   array is long enough. Elements convert as json_convert.h says; an element that cannot be
//   converted raises EJsonConvertError unless the record's reader is said to swallow it.
// - A whole number read into a 64-bit or floating field is read at 64 bits (never cut to 32 bits),
//   so that what ToJA wrote comes back.
// - Dates are local TDateTime values; a day carried as a number is its "day seconds", the Unix
//   seconds of the day's 00:00 taken without any time-zone shift (json_util.h).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/data/flat_element.h"
#include "app/foundation/data/stock_master_file.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"

namespace Data::Types {

using platform::TDateTime;

// ----- Enumerations (the wire carries their ordinals) -----

enum class TMarketType { mtNone = 0, mtKOSPI = 1, mtKOSDAQ = 2 };
enum class TMarketStatus {
  msNone = 0,
  msBeforeOpen = 1,
  msOpen = 2,
  msDongsiHoga = 3,  // closing call auction
  msClose = 4,
  msClose1 = 5,  // after-hours closing-price session
  msClose2 = 6,  // after-hours single-price session
  msCloseDay = 7,
};
// Where a candle lies against a value.
enum class TCandleValueType { cvNone = 0, cvLess = 1, cvInCandle = 2, cvGreat = 3 };
enum class TStockState {
  ssNone = 0,
  ssCleanUp = 1,
  ssOverHeat = 2,
  ssWarning = 3,
  ssAttention = 4
};
enum class TMarketTimeType {
  mtUndefined = 0,
  mtPreOpen10 = 1,
  mtPreOpen05 = 2,
  mtPreDH = 3,
  mtOpen = 4,
  mtAfterDH = 5,
  mtClose = 6,
  mtEtc1 = 7,
  mtEtc2 = 8,
  mtEtc3 = 9,
  mtEtc4 = 10,
};
enum class TTopSPType { tsFK = 0, tsF = 1, tsK = 2 };
enum class TStockScoreType { ssChart = 0, ssSP = 1, ssTotal = 2, ssTotalChange = 3 };
enum class TFinanceDataPeriodType { fdQurter = 0, ftYear = 1 };

// Display texts; an ordinal outside the enumeration gives the empty text.
struct TMarketTypeHelper {
  static std::string ToKorName(TMarketType value);
  static std::string ToKorText(TMarketType value);
  static std::string ToEngName(TMarketType value);
};
struct TCandleValueTypeHelper {
  static std::string ToMark(TCandleValueType value);
};
struct TStockStateHelper {
  static std::string ToText(TStockState value);
  static bool IsNone(TStockState value) { return value == TStockState::ssNone; }
  static bool IsSet(TStockState value) { return !IsNone(value); }
};
struct TMarketTimeTypeHelper {
  static std::string ToText(TMarketTimeType value);
};
struct TTopSPTypeHelper {
  // The DataId of the matching top-buying list: 30, 32, 34 (0 outside the enumeration).
  static int ToDataId(TTopSPType value);
};

// ----- Market records -----

// One price candle. [T, O, H, L, C, V, M]; the change stamps are not part of the form.
struct TCandle {
  TDateTime T = 0;  // the day of a daily candle, the last execution of a running one
  int O = 0, H = 0, L = 0, C = 0;
  uint64_t V = 0;                  // volume
  uint64_t M = 0;                  // traded amount
  TDateTime VChangeTimeStamp = 0;  // local time of the last recorded volume change; 0: none
  TDateTime CChangeTimeStamp = 0;  // the same for the close

  static TCandle Create(TDateTime date, int o, int h, int l, int c, uint64_t v, uint64_t m);
  // T := 0, O = H = L = C := stdPrice, V = M := 0; the stamps stay.
  void Clear(int stdPrice = 0);

  // Needs 6 elements (else untouched, stamps included); M from a seventh. Clears the record,
  // stamps too, then stamps a change of a held non-zero V or a held positive C with the current
  // local time. Raises on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;

  // The time as Unix seconds, the local time taken as UTC (rounded half to even).
  int64_t UT() const;
  // O, H, L, C and T positive, H >= C, H >= O, O >= L, H >= L, V non-zero (C is not tested
  // against L).
  bool IsValid() const;
  bool IsValidWithM() const { return IsValid() && M != 0; }
  bool IsValidForCompositeIndex() const;  // IsValid without the volume test
  bool IsUp() const { return C > 0 && O < C; }
  TCandleValueType GetCandleValueType(double value) const;
  bool IsInCandleBody(double value) const;
  // The value lies above the body's top (C when up, else O).
  bool IsBoyTopGreat(double value) const;
  // Any of O, H, L, C, V, M differs; T and the stamps are not compared.
  bool IsChanged(const TCandle& other) const;
};

// One daily candle of one stock, held by the day-candle store and the stock master; its owner
// guards it. Chart form: [T (day seconds), O, H, L, C, V, M].
class TDayCandle {
 public:
  int O = 0, H = 0, L = 0, C = 0;
  uint64_t V = 0;
  int P = 0;  // carried, not read or written here
  uint64_t M = 0;

  // Day seconds of the candle's day.
  uint32_t T() const { return FT; }
  // Stores the day seconds of 00:00 of value's day when value differs from T.
  void SetT(uint32_t value);
  int StdPrice() const { return FStdPrice; }
  void SetStdPrice(int value) { FStdPrice = value; }
  // The day as a date (00:00).
  TDateTime DT() const;
  bool IsPriceChanged() const { return FIsPriceChanged; }
  bool IsCloseChanged() const { return FIsCloseChanged; }
  // O, H, L, C positive and T set.
  bool IsValid() const { return O > 0 && H > 0 && L > 0 && C > 0 && FT != 0; }
  TDateTime TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(TDateTime value) { FTimeStamp = value; }

  // IsPriceChanged := any of O, H, L, C differs from the arguments, IsCloseChanged := C differs;
  // then T := the day seconds of date (0 for a date outside their range) and the six values
  // stored. TimeStamp and StdPrice are not touched.
  void Update(TDateTime date, int o, int h, int l, int c, uint64_t v, uint64_t m);
  void Update(const TCandle& candle);
  // Update with the other's day and values; StdPrice, P and TimeStamp are not copied. Nothing for
  // null.
  void Assign(const TDayCandle* other);

  // Needs 6 elements (else untouched); M from a seventh; T is cut to the start of its day.
  // TimeStamp := now after a read that raised nothing; the change flags stay.
  void FromChartJA(const TJsonArray& ja);
  void ToChartJA(TJsonArray& ja) const;
  TJsonArray ToChartJA() const;

  // Non-null, with equal O, H, L, C and T (V and M are not compared).
  bool IsSame(const TDayCandle* other) const;
  bool IsUp() const { return C > 0 && O < C; }
  bool IsInBody(double value) const;
  bool IsBoyTopGreat(double value) const { return value > BodyTop(); }
  int BodyTop() const { return IsUp() ? C : O; }
  int BodyBottom() const { return IsUp() ? O : C; }
  // (C - O) / O * 100 cut to 2 decimals; 0 when O <= 0.
  double OpenCR() const;
  uint64_t Amt() const { return M; }
  // The mean of O, H, L, C times the volume in millions, cut toward zero.
  int64_t AvgAmt() const;

 private:
  bool FIsPriceChanged = false;
  bool FIsCloseChanged = false;
  uint32_t FT = 0;
  int FStdPrice = 0;
  TDateTime FTimeStamp = 0;
};

// One execution as the data server pushes it: [SC, Candle array].
struct TNetCheData {
  std::string SC;  // stock code
  TCandle Candle;  // the running day candle after the execution; T the execution time

  static TNetCheData Create(std::string stockCode, TDateTime cheTime, int o, int h, int l, int c,
                            uint64_t v, uint64_t m);
  void Clear() { *this = TNetCheData(); }
  // No array: untouched. Otherwise clears; reads from 2 elements; a failed read (a wrong element
  // kind) leaves the record cleared and raises nothing.
  void FromJA(const TJsonArray& ja);
  // Clears; reads the text when it is a JSON array. Raises EJsonConvertError for text that looks
  // like an array but does not parse.
  void FromJson(std::string_view jsonText);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  bool IsValid() const { return !SC.empty() && Candle.IsValid(); }
};

// The current state of one stock in the stock master:
// [S, N, Candle array, MT, SP, PC, UP, DP, IM, IH, IP, IE, IC]; the compact form is [S].
struct TStockData {
 private:
  TCandle FCandle;                     // today's running candle
  TDateTime FLastValidCandleDate = 0;  // T of the newest valid candle stored by UpdateCandle

 public:
  std::string S;  // stock code
  std::string N;  // stock name
  TMarketType MT = TMarketType::mtNone;
  int SP = 0;       // base price of the day
  int PC = 0;       // previous close
  int UP = 0;       // upper-limit price
  int DP = 0;       // lower-limit price
  bool IM = false;  // managed issue
  bool IH = false;  // trading halted
  bool IP = false;  // preferred share
  bool IE = false;  // ETF
  bool IC = false;  // SPAC

  void Clear() { *this = TStockData(); }

  const TCandle& Candle() const { return FCandle; }
  void SetCandle(const TCandle& candle) { UpdateCandle(candle); }
  TDateTime LastValidCandleDate() const { return FLastValidCandleDate; }

  // Every reader clears the record first and swallows a failed read, keeping what was read. The
  // full and simple forms need 13 elements; the compact reader reads S from a non-empty array.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  void FromSimpleJA(const TJsonArray& ja) { FromJA(ja); }
  void FromCompactJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  void ToSimpleJA(TJsonArray& ja) const { ToJA(ja); }
  TJsonArray ToSimpleJA() const;
  void ToCompactJA(TJsonArray& ja) const;
  TJsonArray ToCompactJA() const;
  std::string ToJson() const;
  std::string ToSimpleJson() const;
  std::string ToCompactJson() const;

  // PC := SP and a flat candle at SP without time or volume (a trading day before its first
  // execution).
  void InitPrices();
  // The writer of today's candle: change stamps of volume and close (now, or 0 when unchanged),
  // a close without open, high or low made a flat candle without volume, and the last valid
  // candle date moved forward.
  void UpdateCandle(const TCandle& candle);
  void UpdateStdPrice(int stdPrice) { SP = stdPrice; }
  // C - SP; 0 when C or SP is not positive.
  int Change() const;
  // Change / SP * 100, not rounded; 0 when SP is not positive.
  double ChangeRate() const;
  bool IsULPrice() const { return FCandle.C > 0 && FCandle.C == UP; }
  bool IsDLPrice() const { return FCandle.C > 0 && FCandle.C == DP; }
  // Not managed, halted, preferred or a SPAC (an ETF counts as normal).
  bool IsNormalStock() const { return !IM && !IH && !IP && !IC; }
  TCandleValueType GetCandleValueType(double value) const {
    return FCandle.GetCandleValueType(value);
  }
  // The volume (close) changed between intervalMs and intervalMs + maxIntervalMs milliseconds
  // ago, not 0 ms ago.
  bool IsVolChanged(uint32_t maxIntervalMs, uint32_t intervalMs) const;
  bool IsCloseChanged(uint32_t maxIntervalMs, uint32_t intervalMs) const;
};

// Server-supplied extras of a stock.
// Full form: [CS, FP, UN (always written empty), CP, RTS, CDS, PSP, SS, ETPType].
// Simple form: [CS, FP, CP, CDS, PSP, SS, ETPType], CDS and PSP read as whole numbers.
struct TStockExtra {
  int64_t CS = 0;  // listed shares in thousands
  int FP = 0;
  std::string UN;  // industry name
  int64_t CP = 0;
  double RTS = 0, CDS = 0, PSP = 0;
  int SS = 0;       // a TStockState ordinal
  int ETPType = 0;  // non-zero for an exchange-traded product

  void Clear() { *this = TStockExtra(); }
  // Both readers clear first and swallow a failed read, keeping what was read.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  void FromSimpleJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  void ToSimpleJA(TJsonArray& ja) const;
  TJsonArray ToSimpleJA() const;
  std::string ToJson() const;
  std::string ToSimpleJson() const;
  bool IsWarnStock() const { return SS != 0; }
  bool IsETP() const { return ETPType != 0; }
};

// Price extremes of a stock and their days (day seconds), written in this field order.
struct TNewHighPriceData {
  int W26 = 0;  // 26-week high
  uint32_t W26DateU = 0;
  int W52 = 0;  // 52-week high
  uint32_t W52DateU = 0;
  int W26Low = 0;
  uint32_t W26LowDateU = 0;
  int W52Low = 0;
  uint32_t W52LowDateU = 0;
  int D22 = 0;  // 22-day high and low
  uint32_t D22DateU = 0;
  int D22Low = 0;
  uint32_t D22LowDateU = 0;
  int D7 = 0;  // 7-day high and low
  uint32_t D7DateU = 0;
  int D7Low = 0;
  uint32_t D7LowDateU = 0;
  int W260 = 0;  // 260-week high
  uint32_t W260DateU = 0;

  // Needs 4 elements (else untouched); does not clear. Elements 0-3, then 4-7 with more than 7,
  // 8-15 with more than 15, 16-17 with 18 or more. Raises on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  // The first 16 fields; the 260-week pair is not compared.
  bool IsSame(const TNewHighPriceData& other) const;
};

// The last upward cross of the 5-day over the 20-day moving average: [MA5x20DateU, MA5x20C].
struct TGoldenCrossData {
  uint32_t MA5x20DateU = 0;  // day seconds
  int MA5x20C = 0;           // the price recorded with the cross

  // Needs 2 elements, else untouched. Raises on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  TDateTime MA5x20Date() const;
};

// The same for the last downward cross.
struct TDeadCrossData {
  uint32_t MA5x20DateU = 0;
  int MA5x20C = 0;

  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  TDateTime MA5x20Date() const;
};

// The market status the data server announces: [MarketStatus, IsRealtime, Delta, BaseTime].
struct TMarketStatusData {
 public:
  bool IsChanged() const { return FIsChanged; }
  TMarketStatus MarketStatus() const { return FMarketStatus; }
  bool IsRealtime() const { return FIsRealtime; }
  int Delta() const { return FDelta; }
  TDateTime BaseTime() const { return FBaseTime; }

  // IsChanged := status, realtime flag or delta differ from the held ones (the base time alone is
  // no change); then stores all four.
  void Update(TMarketStatus marketStatus, int delta, bool isRealtime, TDateTime baseTime);
  // Status, realtime flag and delta equal.
  bool IsSame(const TMarketStatusData& other) const;
  // Needs 2 elements (else untouched); Delta from a third (else 0), BaseTime from a fourth (else
  // 0); applied through Update. Raises on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;

 private:
  bool FIsChanged = false;
  TMarketStatus FMarketStatus = TMarketStatus::msNone;
  bool FIsRealtime = false;
  int FDelta = 0;
  TDateTime FBaseTime = 0;
};

// The market hours of a day: [Date, OpenTime, CloseTime] as ISO 8601 texts in UTC.
struct TMarketTimeData {
  TDateTime Date = 0;
  TDateTime OpenTime = 0;
  TDateTime CloseTime = 0;

  void Clear() { *this = TMarketTimeData(); }
  // Today, 09:00 to 15:30.
  void SetDefault();
  // 09:00 <= OpenTime <= CloseTime (to the millisecond).
  bool IsValid() const;
  TDateTime GetPreOpen60() const;  // OpenTime - 3600 s
  TDateTime GetPreOpen20() const;  // OpenTime - 1200 s
  TDateTime GetAfterDH() const;    // CloseTime - 600 s: the closing call auction starts
  // Needs 3 elements, else untouched. Raises on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJsonText(bool compact) const;
};

// ----- Investor-flow, finance, score and black-list records -----

// Today's investor flows of one stock; the figures are whole amounts in doubles.
// Full form: [S, date of T, F + K (not read), F, K, M, R].
// Simple form: [S, date of T, F, K, M, R] written; read also with FI .. PR, C, CH, CR at 6-15.
struct TSPData {
  TDateTime T = 0;             // time of the figures
  std::string S;               // stock code
  double F = 0;                // foreigners
  double M = 0, K = 0, R = 0;  // K institutions
  double FI = 0, IR = 0, IT = 0, BK = 0, FD = 0, ET = 0, PR = 0;
  int64_t C = 0;
  int CH = 0;
  double CR = 0;

  // Every field zero, then S := stockCode.
  void Clear(std::string stockCode = {});
  // Needs more than 5 elements, else untouched; does not clear; R from a seventh.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  // Needs more than 4 elements, else untouched; does not clear; R with more than 5, FI .. CR with
  // more than 15.
  void FromSimpleJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  void ToSimpleJA(TJsonArray& ja) const;
  TJsonArray ToSimpleJA() const;
  std::string ToJson() const;
  std::string ToSimpleJson() const;
  double FK() const { return F + K; }
  double A() const { return FK(); }
  // Same S and SameValue on F, K, M, R, FI, IR, IT, BK, FD, ET, PR.
  bool IsSame(const TSPData& other) const;
  bool IsChanged(const TSPData& other) const { return !IsSame(other); }
  // T lies in today and S is set.
  bool IsTodayValid() const;
};

// One day of a stock's investor flows: [date of T, F, K, M, R].
struct TSPSimple {
  TDateTime T = 0;
  double F = 0, M = 0, K = 0, R = 0;

  void Clear() { *this = TSPSimple(); }
  // Needs 4 elements, else untouched; does not clear; R from a fifth.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // Clears, then T (with its time), F, M, K, R.
  void FromSPData(const TSPData& spData);
  bool IsSame(const TSPSimple& other) const;  // exact
  bool IsChanged(const TSPSimple& other) const { return !IsSame(other); }
  bool IsValid() const { return T > 0; }
};

// One day of a stock's investor flows in detail:
// [date of T, F, K, M, R, FI, IR, IT, PF, BK, EF, FD, ET, PR, GV, FR, FN, C, CH, CR, V].
struct TSPDetail {
  TDateTime T = 0;
  double F = 0, M = 0, K = 0, R = 0, FI = 0, IR = 0, IT = 0, PF = 0, BK = 0, EF = 0, FD = 0, ET = 0,
         PR = 0, GV = 0, FR = 0, FN = 0;
  int64_t C = 0;
  int CH = 0;
  double CR = 0;
  int64_t V = 0;

  void Clear() { *this = TSPDetail(); }
  // Clears; needs 4 elements; R with more than 4, FI .. CR with 20 or more, V with 21 or more.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // Exact equality of T and the sixteen investor figures.
  bool IsSame(const TSPDetail& other) const;
  bool IsChanged(const TSPDetail& other) const { return !IsSame(other); }
  bool IsValid() const { return T > 0; }
  double A() const { return F + K; }
};

// One day of investor flows of an index or sector:
// [date of T, F, K, R, nine group figures (written 0), jisujuka, debi, rate, volume, money].
struct TJisuSPData {
  TDateTime T = 0;
  double F = 0, K = 0, R = 0;
  int secsun = 0, bosun = 0, tusun = 0, samosun = 0, banksun = 0, jongsun = 0, gisun = 0,
      govsun = 0, etcsun = 0;
  double jisujuka = 0;  // index level
  double debi = 0;      // change
  double rate = 0;      // change rate
  double volume = 0, money = 0;
  TDateTime UpdateTimeF = 0, UpdateTimeK = 0, UpdateTimeR = 0;  // local; not in the form

  void Clear() { *this = TJisuSPData(); }
  // Clears; needs 4 elements; the rest with 18 or more.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // Exact equality of every field but the update times.
  bool IsSame(const TJisuSPData& other) const;
  bool IsChanged(const TJisuSPData& other) const { return !IsSame(other); }
  bool IsValid() const { return T > 1; }
  // Stamps UpdateTimeF/K/R with now where the figure moved to another hundred since old.
  void ProcessUpdateTime(const TJisuSPData& old);
};

// The results of one period of a company:
// [Idx, DateText, SalesAmt, BizProfit, NetProfit, BizProfitPercnt, BizProfitCR, IsForecast].
struct TFinanceDataDetail {
  int Idx = 0;           // position in the owning TFinanceData
  std::string DateText;  // "yyyy/mm", optionally marked "E" as an estimate
  double SalesAmt = 0, BizProfit = 0, NetProfit = 0;
  double BizProfitPercnt = 0, NetProfitPercnt = 0;  // margins in percent
  // Change of the operating profit against the previous period in percent, or
  // kTurnedToProfit / kTurnedToLoss.
  double BizProfitCR = 0;
  bool IsForecast = false;
  bool IsThisYear = false, IsLastYear = false;
  int QtIdx = -1;  // 0-3 for a period ending in March, June, September, December
  bool IsQt1 = false, IsQt2 = false, IsQt3 = false, IsQt4 = false;
  TDateTime DataDate = 0;
  std::string DateTextFull, YearTextFull;

  static constexpr double kTurnedToProfit = 999999;
  static constexpr double kTurnedToLoss = 999998;

  // Needs more than 4 elements, else untouched; does not clear; ends with ExecCalc and
  // UpdateProps. Raises on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // The margins, cut to 2 decimals; 0 without sales.
  void ExecCalc();
  // Year and quarter flags, QtIdx, DataDate and the full texts from DateText and the current date.
  void UpdateProps();
  // DateText split at "/": the year, the month part, and whether an "E" marks an estimate.
  // False when the text has no part.
  bool GetDateText(std::string& yrText, std::string& qtText, bool& isEstimated) const;
  // |current year - the year|; -1 without a numeric year.
  int BetweenYears() const;
  bool IsValid() const;
  // Equal Idx and DateText, SameValue on the three amounts.
  bool IsSame(const TFinanceDataDetail& other) const;
  bool IsChanged(const TFinanceDataDetail& other) const { return !IsSame(other); }
};

// The results of a company by quarter or by year: [PeriodType, [ten detail arrays]], index 0 the
// newest period once sorted.
struct TFinanceData {
  static constexpr int kValueCount = 10;

 private:
  bool FIsIsConsecutiveLoss = false;

 public:
  TFinanceDataPeriodType PeriodType = TFinanceDataPeriodType::fdQurter;
  std::array<TFinanceDataDetail, kValueCount> Values{};

  // The flag of the last CheckConsecutiveLoss.
  bool IsIsConsecutiveLoss() const { return FIsIsConsecutiveLoss; }
  // The details and the loss flag; PeriodType stays.
  void Clear();
  // Needs 2 elements, else untouched. Reads at most ten details; a detail that fails is logged
  // under "Exception" and ends the reading. Then CheckConsecutiveLoss, ExecCalc, SortArrays.
  // A wrong PeriodType or a detail list that is no array raises.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  // Always all ten details, empty ones included.
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // Sorts, then each detail's margins and its operating-profit change against the next (older)
  // detail; only when IsValid.
  void ExecCalc();
  // By DateText, newest (greatest, ignoring ASCII case) first; empty entries last.
  void SortArrays();
  // The leading details with a DateText that is neither empty nor "0000/00".
  int GetDataCount() const;
  bool IsValid() const { return GetDataCount() > 0; }
  void CheckConsecutiveLoss();
  // The first count details all have an operating loss (or zero); false with fewer details.
  bool IsConsecutiveLoss(int count) const;
  TFinanceDataDetail GetLastestValue() const;
  // The first detail that is not a forecast.
  TFinanceDataDetail GetLastestIssuedValue() const;
  // Detail i := details[i] (empty beyond them), Idx := i, then sorted.
  void UpdateArrays(const std::vector<TFinanceDataDetail>& details);
  // Shifts the details one place toward the end (the last drops out), puts detail at 0, sorts.
  void InsertArrays(const TFinanceDataDetail& detail);
  // Same PeriodType, both valid, same count, the first and the last counted details IsSame.
  bool IsSame(const TFinanceData& other) const;
  bool IsChanged(const TFinanceData& other) const { return !IsSame(other); }
  void Debug(std::string_view stockCode, std::string_view stockName) const {}
};

// Valuation figures of a stock.
// Full form: [SPLS, DEBT, PER, PBR, ROE, ROA, EPS, BPS, SPS, LoanVol, SaleAdd (2 decimals)].
// Simple form: [SPLS, DEBT, PER, ROE, PBR, EPS] (ROE before PBR).
struct TStockFinanceData {
  double SPLS = 0, DEBT = 0, PER = 0, PBR = 0, ROE = 0, ROA = 0, EPS = 0, BPS = 0, SPS = 0;
  int LoanVol = 0;
  double SaleAdd = 0;

  // Needs 11 elements, else untouched. Raises on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  // Needs 6 elements, else untouched; the other fields keep their values.
  void FromSimpleJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  void ToSimpleJA(TJsonArray& ja) const;
  TJsonArray ToSimpleJA() const;
  std::string ToJson() const;
  std::string ToSimpleJson() const;
  // SameValue on the ten doubles, equal LoanVol.
  bool IsSame(const TStockFinanceData& other) const;
  bool IsChanged(const TStockFinanceData& other) const { return !IsSame(other); }
};

// The scores of a stock: [ChartScore, SPScore, ScoreDate, StdScore, StdScoreDate, ScoreChange].
struct TStockScoreData {
  double ChartScore = 0, SPScore = 0;
  TDateTime ScoreDate = 0;
  double StdScore = 0;
  TDateTime StdScoreDate = 0;
  double ScoreChange = 0;

  void Clear() { *this = TStockScoreData(); }
  // Needs 2 elements, else untouched; does not clear; 2-4 with more than 4, 5 with 6 or more.
  void FromJA(const TJsonArray& ja);
  void FromJA(const TFlatValue& ja);  // an element streamed from a list file
  void FromJA(const TMasterValue& ja);  // a stock of the master file
  template <class JA>
  void ReadJA(const JA& ja);  // both forms of FromJA
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  bool IsSame(const TStockScoreData& other) const;  // exact
  bool IsChanged(const TStockScoreData& other) const { return !IsSame(other); }
  // The mean of the two scores cut to 1 decimal.
  double TotalScore() const;
  // TotalScore - StdScore cut to 1 decimal; 0 when either is not positive.
  double ScoreChangeCalc() const;
};

// A black-listed stock: [StockCode, Desc, TimeStamp (day number), StockName].
struct TBlackListData {
  std::string StockCode;
  std::string Desc;  // the reason
  TDateTime TimeStamp = 0;
  std::string StockName;

  // Needs 3 elements, else untouched; StockName from a fourth. Raises on a wrong element kind.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
};

}  // namespace Data::Types
