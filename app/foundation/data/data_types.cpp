/*
 * Moves the market data records between fields and positional JSON arrays and derives figures from
 * them, such as change rates, candle positions and display texts. Where a record can be read from
 * several array forms, the overloads pass to one template that checks the element count and then
 * fetches by index. Writers append in the index order the readers expect, so a reader and its
 * writer have to change together. Candles also carry change stamps: these are set when new values
 * are compared with the held ones, before those are overwritten, and the interval tests on a stock
 * later read them. The only state outside the records is constant tables.
 */
#include "app/foundation/data/data_types.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/json_util.h"
#include "app/foundation/sys_utils.h"

namespace Data::Types {

using namespace positional;

namespace {

// Display texts, by ordinal.
const char* const kMarketTypeKorNames[] = {"", "코스피", "코스닥"};
const char* const kMarketTypeEngNames[] = {"", "KOSPI", "KOSDAQ"};
const char* const kCandleValueTypeMarks[] = {"", "▼", "▣", "▲"};
const char* const kStockStateTexts[] = {"", "정리종목", "과열종목", "경고/위험종목", "투자유의"};
// The last four entries stand for mtEtc1 to mtEtc4, which have no display text; they keep the
// table as long as the enumeration.
const char* const kMarketTimeTypeTexts[] = {"",
                                            "개장 10분 전",
                                            "개장 5분 전",
                                            "장시작 동시호가",
                                            "장중",
                                            "장마감 동시호가",
                                            "장마감",
                                            "",
                                            "",
                                            "",
                                            ""};
// Indexed by the TTopSPType ordinal: tsFK, tsF, tsK.
const int kTopSPDataIds[] = {30, 32, 34};

// N is deduced from the table, so the bounds follow when an entry is added. The check matters
// because enumeration values can be cast straight from numbers in an array: a TMarketType of 3
// meets a table of 3 entries and gives the empty text instead of a read past its end.
template <class Enum, size_t N>
std::string TableText(const char* const (&table)[N], Enum value) {
  // Signed 64 bits let a negative ordinal show up as negative in the test below.
  const auto ordinal = static_cast<long long>(value);
  if (ordinal < 0 || ordinal >= static_cast<long long>(N)) return {};
  return table[ordinal];
}

constexpr double kSecondsPerDay = 86400;
constexpr double kMsPerDay = 86400000;

// A double cut toward zero to a whole number; 0 where no 64-bit value holds it.
int64_t TruncToInt64(double value) {
  // 9.2e18 lies just below 2^63 (about 9.223e18). Converting a double beyond that range, or a NaN,
  // to an integer is undefined in C++, so both are caught before the cast.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) return 0;
  return static_cast<int64_t>(std::trunc(value));
}

// The day seconds of a date-time's day; 0 where they do not fit their unsigned 32 bits.
uint32_t DaySecondsOf(TDateTime date) {
  // A day before 1970 comes out negative and one in or after 2106 can exceed 4294967295. The 0
  // given for them equals an unset day, so TDayCandle::IsValid rejects such a candle.
  const int64_t seconds = DateToUnixSec(date);
  if (seconds < 0 || seconds > std::numeric_limits<uint32_t>::max()) return 0;
  return static_cast<uint32_t>(seconds);
}

// Whole milliseconds of a date-time value, for comparisons at the clock's resolution.
int64_t ToMs(TDateTime value) {
  // Below 1e8 days the product stays under 8.64e15, which a double still holds to the whole
  // millisecond and which fits 64 bits. Rounding, not cutting, absorbs the binary error of day
  // fractions: 0.375 gives 32400000, which is 09:00.
  if (!std::isfinite(value) || std::fabs(value) >= 1e8) return 0;
  return std::llround(value * kMsPerDay);
}

// The change happened between intervalMs and intervalMs + maxIntervalMs milliseconds ago.
bool ChangedWithin(TDateTime stamp, uint32_t maxIntervalMs, uint32_t intervalMs) {
  // A stamp of 0 means no change was recorded. With intervalMs 1000 and maxIntervalMs 500, a
  // change 1200 ms old passes (200 <= 500) and one 1600 ms old does not (600 > 500). The
  // difference is taken at 64 bits, since adding the two 32-bit limits could wrap.
  if (stamp <= 0) return false;
  const int64_t elapsed = platform::MilliSecondsBetween(platform::Now(), stamp);
  return elapsed > 0 && elapsed >= intervalMs &&
         elapsed - static_cast<int64_t>(intervalMs) <= static_cast<int64_t>(maxIntervalMs);
}

// The shift to UTC has to come first, because the flag tells the formatter that its input is
// already UTC.
std::string IsoUtcText(TDateTime local) {
  return platform::DateToISO8601(platform::LocalToUniversal(local), /*inputIsUTC*/ true);
}

// The golden and dead cross records share no base class, only field names, so the template binds
// to those names. Renaming a field in one record breaks the build here.
template <class Cross, class JA>
void CrossFromJA(Cross& cross, const JA& ja) {
  if (Count(ja) < 2) return;
  cross.MA5x20DateU = DayU(ja, 0);
  cross.MA5x20C = Int(ja, 1);
}

template <class Cross>
void CrossToJA(const Cross& cross, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(static_cast<int64_t>(cross.MA5x20DateU));
  ja.push_back(cross.MA5x20C);
}

}  // namespace

// ----- Enumeration helpers -----

std::string TMarketTypeHelper::ToKorName(TMarketType value) {
  return TableText(kMarketTypeKorNames, value);
}
std::string TMarketTypeHelper::ToKorText(TMarketType value) {
  return TableText(kMarketTypeKorNames, value);
}
std::string TMarketTypeHelper::ToEngName(TMarketType value) {
  return TableText(kMarketTypeEngNames, value);
}
// The mark tells where the candle lies seen from the value: ▼ for a candle wholly below it, ▣ for
// one that spans it, ▲ for one wholly above it.
std::string TCandleValueTypeHelper::ToMark(TCandleValueType value) {
  return TableText(kCandleValueTypeMarks, value);
}
std::string TStockStateHelper::ToText(TStockState value) {
  return TableText(kStockStateTexts, value);
}
std::string TMarketTimeTypeHelper::ToText(TMarketTimeType value) {
  return TableText(kMarketTimeTypeTexts, value);
}
// Ordinal 0 is a real entry here (tsFK gives 30), unlike in the text tables, where it is the empty
// one. The 0 returned for an ordinal outside the table is no entry of it, so callers can tell the
// two apart.
int TTopSPTypeHelper::ToDataId(TTopSPType value) {
  const auto ordinal = static_cast<int>(value);
  if (ordinal < 0 || ordinal >= static_cast<int>(std::size(kTopSPDataIds))) return 0;
  return kTopSPDataIds[ordinal];
}

// ----- TCandle -----

TCandle TCandle::Create(TDateTime date, int o, int h, int l, int c, uint64_t v, uint64_t m) {
  TCandle candle;
  candle.T = date;
  candle.O = o;
  candle.H = h;
  candle.L = l;
  candle.C = c;
  candle.V = v;
  candle.M = m;
  return candle;
}

void TCandle::Clear(int stdPrice) {
  T = 0;
  O = H = L = C = stdPrice;
  V = M = 0;
}

// The overloads only choose the array form. ReadJA is defined in this file and not in the header,
// so a further form needs its own overload here to get the template instantiated.
void TCandle::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TCandle::FromJA(const TFlatValue& ja) { ReadJA(ja); }
void TCandle::FromJA(const TMasterValue& ja) { ReadJA(ja); }

template <class JA>
void TCandle::ReadJA(const JA& ja) {
  const size_t count = Count(ja);
  if (count < 6) return;
  // The held volume and close are saved before the reset below, as the change test needs them
  // afterwards. Once past the count check the old candle is gone: an element that raises leaves a
  // partly filled record for the caller to deal with.
  const uint64_t heldV = V;
  const int heldC = C;
  *this = TCandle();
  T = DateTime(ja, 0);
  O = Int(ja, 1);
  H = Int(ja, 2);
  L = Int(ja, 3);
  C = Int(ja, 4);
  V = UInt64(ja, 5);
  if (count >= 7) M = UInt64(ja, 6);
  // A first fill is not a change: a held volume of 0 followed by 1200 sets no stamp, while 1000
  // followed by 1200 does. The close follows the same rule.
  const bool volumeChanged = heldV != 0 && heldV != V;
  const bool closeChanged = heldC > 0 && heldC != C;
  if (!volumeChanged && !closeChanged) return;
  // One reading of the clock serves both stamps, so a volume and a close that change together
  // carry the same time.
  const TDateTime now = platform::Now();
  if (volumeChanged) VChangeTimeStamp = now;
  if (closeChanged) CChangeTimeStamp = now;
}

void TCandle::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(T);
  ja.push_back(O);
  ja.push_back(H);
  ja.push_back(L);
  ja.push_back(C);
  ja.push_back(V);
  ja.push_back(M);
}

// Starts from an explicit empty array because a default-constructed JSON value is null, and the
// appending overload writes nothing into a value that is no array. The other ToJA wrappers here do
// the same for this reason.
TJsonArray TCandle::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TCandle::ToJson() const { return Compact(ToJA()); }

int64_t TCandle::UT() const {
  // Day fractions are rarely exact in binary, so the seconds are rounded to the nearest whole one;
  // cutting could lose a second. A T one and a half days after kUnixDateDelta gives 129600.
  const double seconds = (T - platform::kUnixDateDelta) * kSecondsPerDay;
  if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.2e18) return 0;
  return static_cast<int64_t>(std::nearbyint(seconds));
}

bool TCandle::IsValidForCompositeIndex() const {
  return O > 0 && H > 0 && L > 0 && C > 0 && T > 0 && H >= C && H >= O && O >= L && H >= L;
}

bool TCandle::IsValid() const { return IsValidForCompositeIndex() && V != 0; }

// The result describes the candle, not the value. With L 100 and H 110, a value of 105 gives
// cvInCandle, 95 gives cvGreat and 115 gives cvLess; both bounds count as inside. An all-zero
// candle answers cvLess for a positive value.
TCandleValueType TCandle::GetCandleValueType(double value) const {
  if (value <= 0) return TCandleValueType::cvNone;
  if (L <= value && value <= H) return TCandleValueType::cvInCandle;
  if (value < L) return TCandleValueType::cvGreat;
  return TCandleValueType::cvLess;
}

// A candle that is not up has its open at the top, so the bounds change places. When open equals
// close, only that one price is in the body.
bool TCandle::IsInCandleBody(double value) const {
  if (IsUp()) return O <= value && value <= C;
  return C <= value && value <= O;
}

bool TCandle::IsBoyTopGreat(double value) const { return value > (IsUp() ? C : O); }

bool TCandle::IsChanged(const TCandle& other) const {
  return O != other.O || H != other.H || L != other.L || C != other.C || V != other.V ||
         M != other.M;
}

// ----- TDayCandle -----

void TDayCandle::SetT(uint32_t value) {
  // FT already holds a day start, so passing the same number again needs no work. A value within
  // the day is cut: 90000 (01:00 on the second day) is stored as 86400.
  if (value == FT) return;
  FT = static_cast<uint32_t>(UnixSecDayStart(value));
}

TDateTime TDayCandle::DT() const { return UnixSecToDateTime(FT); }

// The flags are worked out before the fields are overwritten; moved lower, they would compare the
// new values with themselves. They describe this call alone: repeating it with the same prices
// sets both back to false, and a change of volume only sets neither. Filling an empty candle with
// prices counts as a change, unlike in TCandle::ReadJA.
void TDayCandle::Update(TDateTime date, int o, int h, int l, int c, uint64_t v, uint64_t m) {
  FIsPriceChanged = O != o || H != h || L != l || C != c;
  FIsCloseChanged = C != c;
  FT = DaySecondsOf(date);
  O = o;
  H = h;
  L = l;
  C = c;
  V = v;
  M = m;
}

void TDayCandle::Update(const TCandle& candle) {
  Update(candle.T, candle.O, candle.H, candle.L, candle.C, candle.V, candle.M);
}

// Going through Update makes the flags tell how this candle differed from the other one, instead
// of copying the other's flags.
void TDayCandle::Assign(const TDayCandle* other) {
  if (other == nullptr) return;
  Update(other->DT(), other->O, other->H, other->L, other->C, other->V, other->M);
}

void TDayCandle::FromChartJA(const TJsonArray& ja) {
  const size_t count = Count(ja);
  if (count < 6) return;
  FT = static_cast<uint32_t>(UnixSecDayStart(DayU(ja, 0)));
  O = Int(ja, 1);
  H = Int(ja, 2);
  L = Int(ja, 3);
  C = Int(ja, 4);
  V = UInt64(ja, 5);
  // With six elements the held M stays, since nothing is cleared first; TCandle::ReadJA would
  // leave 0.
  if (count >= 7) M = UInt64(ja, 6);
  // Set last, so an element that raises keeps the old stamp, although the fields read before it
  // are already replaced.
  FTimeStamp = platform::Now();
}

void TDayCandle::ToChartJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(static_cast<int64_t>(FT));
  ja.push_back(O);
  ja.push_back(H);
  ja.push_back(L);
  ja.push_back(C);
  ja.push_back(V);
  ja.push_back(M);
}

TJsonArray TDayCandle::ToChartJA() const {
  TJsonArray ja = TJsonArray::array();
  ToChartJA(ja);
  return ja;
}

bool TDayCandle::IsSame(const TDayCandle* other) const {
  return other != nullptr && O == other->O && H == other->H && L == other->L && C == other->C &&
         FT == other->FT;
}

bool TDayCandle::IsInBody(double value) const {
  if (IsUp()) return O <= value && value <= C;
  return C <= value && value <= O;
}

// The difference is made a double before the division, which would otherwise drop the fraction. O
// 3000 and C 3100 give 3.333..., cut to 3.33.
double TDayCandle::OpenCR() const {
  if (O <= 0) return 0;
  return TruncToDigits(static_cast<double>(C - O) / O * 100, 2);
}

int64_t TDayCandle::AvgAmt() const {
  // Summed at 64 bits because four 32-bit prices can overflow an int. Prices 100, 120, 90 and 110
  // average 105; with a volume of 2500000 that is 105 * 2.5 = 262.5, returned as 262.
  const int64_t sum = static_cast<int64_t>(O) + H + L + C;
  return TruncToInt64(static_cast<double>(sum) / 4 * (static_cast<double>(V) / 1000000));
}

// ----- TNetCheData -----

TNetCheData TNetCheData::Create(std::string stockCode, TDateTime cheTime, int o, int h, int l,
                                int c, uint64_t v, uint64_t m) {
  TNetCheData data;
  data.SC = std::move(stockCode);
  data.Candle = TCandle::Create(cheTime, o, h, l, c, v, m);
  return data;
}

void TNetCheData::FromJA(const TJsonArray& ja) {
  if (!ja.is_array()) return;
  // The candle is emptied before it is read, so TCandle::ReadJA finds no held volume or close and
  // sets no change stamps. A record read here always has both stamps at 0.
  Clear();
  if (ja.size() < 2) return;
  try {
    SC = Text(ja, 0);
    Candle.FromJA(Nested(ja, 1));
  } catch (const std::exception&) {
    Clear();
  }
}

void TNetCheData::FromJson(std::string_view jsonText) {
  Clear();
  if (!TJsonUtil::IsJsonArray(jsonText)) return;
  const TJsonArray ja = ParseJsonText(jsonText);
  // The parser reports broken text through a discarded value, which is turned into an exception
  // here. Elements of the wrong kind are a different case: FromJA swallows those and leaves the
  // record empty.
  if (ja.is_discarded()) throw EJsonConvertError("Invalid JSON text");
  FromJA(ja);
}

void TNetCheData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(SC);
  ja.push_back(Candle.ToJA());
}

TJsonArray TNetCheData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TNetCheData::ToJson() const { return Compact(ToJA()); }

// ----- TStockData -----

void TStockData::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TStockData::FromJA(const TFlatValue& ja) { ReadJA(ja); }
void TStockData::FromJA(const TMasterValue& ja) { ReadJA(ja); }

// The reset comes before the count check, so a short array leaves an empty record, not the
// previous stock. It also drops the last valid candle date.
template <class JA>
void TStockData::ReadJA(const JA& ja) {
  Clear();
  if (Count(ja) < 13) return;
  try {
    ReadText(S, ja, 0);
    ReadText(N, ja, 1);
    // Fills the candle directly and not through UpdateCandle. No stamps are set, as the held
    // candle was just emptied, and FLastValidCandleDate stays 0 until the next UpdateCandle with a
    // valid candle.
    FCandle.FromJA(Nested(ja, 2));
    // The ordinal is stored as it comes, even outside the enumeration; the text helpers answer
    // such a value with the empty text.
    MT = static_cast<TMarketType>(Int(ja, 3));
    SP = Int(ja, 4);
    PC = Int(ja, 5);
    UP = Int(ja, 6);
    DP = Int(ja, 7);
    IM = Bool(ja, 8);
    IH = Bool(ja, 9);
    IP = Bool(ja, 10);
    IE = Bool(ja, 11);
    IC = Bool(ja, 12);
  } catch (const std::exception&) {
    // What was read so far stays.
  }
}

void TStockData::FromCompactJA(const TJsonArray& ja) {
  Clear();
  if (Count(ja) == 0) return;
  try {
    S = Text(ja, 0);
  } catch (const std::exception&) {
  }
}

// The places 0 to 12 are those ReadJA fetches by index, and the flags go out as numbers. A field
// added in the middle would shift every later one for readers of the old order.
void TStockData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(S);
  ja.push_back(N);
  ja.push_back(FCandle.ToJA());
  ja.push_back(static_cast<int>(MT));
  ja.push_back(SP);
  ja.push_back(PC);
  ja.push_back(UP);
  ja.push_back(DP);
  ja.push_back(BoolToInt(IM));
  ja.push_back(BoolToInt(IH));
  ja.push_back(BoolToInt(IP));
  ja.push_back(BoolToInt(IE));
  ja.push_back(BoolToInt(IC));
}

TJsonArray TStockData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

TJsonArray TStockData::ToSimpleJA() const { return ToJA(); }

void TStockData::ToCompactJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(S);
}

TJsonArray TStockData::ToCompactJA() const {
  TJsonArray ja = TJsonArray::array();
  ToCompactJA(ja);
  return ja;
}

std::string TStockData::ToJson() const { return Compact(ToJA()); }
std::string TStockData::ToSimpleJson() const { return Compact(ToSimpleJA()); }
std::string TStockData::ToCompactJson() const { return Compact(ToCompactJA()); }

// The flat candle has neither time nor volume, so it is not valid and FLastValidCandleDate keeps
// its value. If the held candle had volume, or a close other than SP, the reset itself is stamped
// as a change.
void TStockData::InitPrices() {
  PC = SP;
  UpdateCandle(TCandle::Create(0, SP, SP, SP, SP, 0, 0));
}

void TStockData::UpdateCandle(const TCandle& candle) {
  // Both comparisons need the old FCandle and so come before the assignment. The stamps of the
  // incoming candle are discarded for ones made here. An update that changes nothing puts both at
  // 0, so IsVolChanged and IsCloseChanged speak of the latest update only.
  const bool volumeChanged = candle.V != FCandle.V;
  const bool closeChanged = candle.C != FCandle.C;
  const TDateTime now = volumeChanged || closeChanged ? platform::Now() : 0;
  FCandle = candle;
  FCandle.VChangeTimeStamp = volumeChanged ? now : 0;
  FCandle.CChangeTimeStamp = closeChanged ? now : 0;
  // A close without a proper candle becomes a flat one.
  if (FCandle.C > 0 && (FCandle.O <= 0 || FCandle.H <= 0 || FCandle.L <= 0)) {
    // A close of 5000 with an open of 0 becomes 5000 in all four prices. The stamps above were
    // already decided from the incoming volume, before it is zeroed here.
    FCandle.O = FCandle.H = FCandle.L = FCandle.C;
    FCandle.V = FCandle.M = 0;
  }
  // The date only moves forward: an older valid candle replaces FCandle but leaves the date alone.
  if (candle.IsValid() && candle.T > FLastValidCandleDate) FLastValidCandleDate = candle.T;
}

// Without the test on C, a stock that has no price yet would show a fall by the whole of SP.
int TStockData::Change() const {
  if (FCandle.C <= 0 || SP <= 0) return 0;
  return FCandle.C - SP;
}

// Guards the division by SP; a missing close already gives 0 through Change. SP 50000 and C 51000
// give 1000 / 50000 * 100 = 2.
double TStockData::ChangeRate() const {
  if (SP <= 0) return 0;
  return static_cast<double>(Change()) / SP * 100;
}

bool TStockData::IsVolChanged(uint32_t maxIntervalMs, uint32_t intervalMs) const {
  return ChangedWithin(FCandle.VChangeTimeStamp, maxIntervalMs, intervalMs);
}

bool TStockData::IsCloseChanged(uint32_t maxIntervalMs, uint32_t intervalMs) const {
  return ChangedWithin(FCandle.CChangeTimeStamp, maxIntervalMs, intervalMs);
}

// ----- TStockExtra -----

void TStockExtra::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TStockExtra::FromJA(const TFlatValue& ja) { ReadJA(ja); }
void TStockExtra::FromJA(const TMasterValue& ja) { ReadJA(ja); }

// Elements are taken in groups. An array of one element yields nothing, and one of five yields
// only CS, FP and UN, because CP, RTS and CDS are read together from six on.
template <class JA>
void TStockExtra::ReadJA(const JA& ja) {
  Clear();
  const size_t count = Count(ja);
  try {
    if (count > 1) {
      CS = Whole(ja, 0);
      FP = Int(ja, 1);
    }
    if (count > 2) ReadText(UN, ja, 2);
    if (count > 5) {
      CP = Whole(ja, 3);
      RTS = Float(ja, 4);
      CDS = Float(ja, 5);
    }
    if (count > 6) PSP = Float(ja, 6);
    if (count > 7) SS = Int(ja, 7);
    if (count > 8) ETPType = Int(ja, 8);
  } catch (const std::exception&) {
    // What was read so far stays.
  }
}

// The places differ from the full form from index 2 on, since UN and RTS are left out: CP sits at
// 2 here and at 3 there. Each element has its own count test, so any shorter array fills as many
// fields as it has elements.
void TStockExtra::FromSimpleJA(const TJsonArray& ja) {
  Clear();
  const size_t count = Count(ja);
  try {
    if (count > 0) CS = Whole(ja, 0);
    if (count > 1) FP = Int(ja, 1);
    if (count > 2) CP = Whole(ja, 2);
    if (count > 3) CDS = static_cast<double>(Whole(ja, 3));
    if (count > 4) PSP = static_cast<double>(Whole(ja, 4));
    if (count > 5) SS = Int(ja, 5);
    if (count > 6) ETPType = Int(ja, 6);
  } catch (const std::exception&) {
    // What was read so far stays.
  }
}

// The third place has to be filled even without a name, because ReadJA expects CP at index 3.
void TStockExtra::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(CS);
  ja.push_back(FP);
  ja.push_back("");  // the industry name is never written back
  ja.push_back(CP);
  ja.push_back(RTS);
  ja.push_back(CDS);
  ja.push_back(PSP);
  ja.push_back(SS);
  ja.push_back(ETPType);
}

TJsonArray TStockExtra::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

void TStockExtra::ToSimpleJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(CS);
  ja.push_back(FP);
  ja.push_back(CP);
  ja.push_back(CDS);
  ja.push_back(PSP);
  ja.push_back(SS);
  ja.push_back(ETPType);
}

TJsonArray TStockExtra::ToSimpleJA() const {
  TJsonArray ja = TJsonArray::array();
  ToSimpleJA(ja);
  return ja;
}

std::string TStockExtra::ToJson() const { return Compact(ToJA()); }
std::string TStockExtra::ToSimpleJson() const { return Compact(ToSimpleJA()); }

// ----- TNewHighPriceData -----

void TNewHighPriceData::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TNewHighPriceData::FromJA(const TFlatValue& ja) { ReadJA(ja); }
void TNewHighPriceData::FromJA(const TMasterValue& ja) { ReadJA(ja); }

// Tiers that the array does not reach keep their earlier values. Ten elements update the 26-week
// and 52-week fields from 0-7 and leave the 22-day and 7-day ones alone, as the next tier needs
// sixteen.
template <class JA>
void TNewHighPriceData::ReadJA(const JA& ja) {
  const size_t count = Count(ja);
  if (count < 4) return;
  W26 = Int(ja, 0);
  W26DateU = DayU(ja, 1);
  W52 = Int(ja, 2);
  W52DateU = DayU(ja, 3);
  if (count > 7) {
    W26Low = Int(ja, 4);
    W26LowDateU = DayU(ja, 5);
    W52Low = Int(ja, 6);
    W52LowDateU = DayU(ja, 7);
  }
  if (count > 15) {
    D22 = Int(ja, 8);
    D22DateU = DayU(ja, 9);
    D22Low = Int(ja, 10);
    D22LowDateU = DayU(ja, 11);
    D7 = Int(ja, 12);
    D7DateU = DayU(ja, 13);
    D7Low = Int(ja, 14);
    D7LowDateU = DayU(ja, 15);
  }
  if (count >= 18) {
    W260 = Int(ja, 16);
    W260DateU = DayU(ja, 17);
  }
}

void TNewHighPriceData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  // The pairs stand in the index order of ReadJA, with the highs of both periods before their
  // lows. The eighteen elements written reach its last tier, so a full round trip restores every
  // field.
  const std::pair<int, uint32_t> pairs[] = {
      {W26, W26DateU},       {W52, W52DateU},     {W26Low, W26LowDateU},
      {W52Low, W52LowDateU}, {D22, D22DateU},     {D22Low, D22LowDateU},
      {D7, D7DateU},         {D7Low, D7LowDateU}, {W260, W260DateU},
  };
  for (const auto& [price, day] : pairs) {
    ja.push_back(price);
    ja.push_back(static_cast<int64_t>(day));
  }
}

TJsonArray TNewHighPriceData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

bool TNewHighPriceData::IsSame(const TNewHighPriceData& other) const {
  return W26 == other.W26 && W26DateU == other.W26DateU && W52 == other.W52 &&
         W52DateU == other.W52DateU && W26Low == other.W26Low && W26LowDateU == other.W26LowDateU &&
         W52Low == other.W52Low && W52LowDateU == other.W52LowDateU && D22 == other.D22 &&
         D22DateU == other.D22DateU && D22Low == other.D22Low && D22LowDateU == other.D22LowDateU &&
         D7 == other.D7 && D7DateU == other.D7DateU && D7Low == other.D7Low &&
         D7LowDateU == other.D7LowDateU;
}

// ----- TGoldenCrossData, TDeadCrossData -----

void TGoldenCrossData::FromJA(const TJsonArray& ja) { CrossFromJA(*this, ja); }
void TGoldenCrossData::FromJA(const TFlatValue& ja) { CrossFromJA(*this, ja); }
void TGoldenCrossData::FromJA(const TMasterValue& ja) { CrossFromJA(*this, ja); }
void TGoldenCrossData::ToJA(TJsonArray& ja) const { CrossToJA(*this, ja); }
TJsonArray TGoldenCrossData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}
TDateTime TGoldenCrossData::MA5x20Date() const { return UnixSecToDateTime(MA5x20DateU); }

void TDeadCrossData::FromJA(const TJsonArray& ja) { CrossFromJA(*this, ja); }
void TDeadCrossData::FromJA(const TFlatValue& ja) { CrossFromJA(*this, ja); }
void TDeadCrossData::FromJA(const TMasterValue& ja) { CrossFromJA(*this, ja); }
void TDeadCrossData::ToJA(TJsonArray& ja) const { CrossToJA(*this, ja); }
TJsonArray TDeadCrossData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}
TDateTime TDeadCrossData::MA5x20Date() const { return UnixSecToDateTime(MA5x20DateU); }

// ----- TMarketStatusData -----

void TMarketStatusData::Update(TMarketStatus marketStatus, int delta, bool isRealtime,
                               TDateTime baseTime) {
  // Compared before the fields are stored. On a fresh record, a first status counts as a change
  // only if it differs from msNone, not realtime, delta 0.
  FIsChanged = marketStatus != FMarketStatus || isRealtime != FIsRealtime || delta != FDelta;
  FMarketStatus = marketStatus;
  FDelta = delta;
  FIsRealtime = isRealtime;
  FBaseTime = baseTime;
}

bool TMarketStatusData::IsSame(const TMarketStatusData& other) const {
  return FMarketStatus == other.FMarketStatus && FIsRealtime == other.FIsRealtime &&
         FDelta == other.FDelta;
}

void TMarketStatusData::FromJA(const TJsonArray& ja) {
  const size_t count = Count(ja);
  if (count < 2) return;
  // Every element is converted into a local before Update stores them, so one that raises leaves
  // the record and its change flag as they were.
  const auto marketStatus = static_cast<TMarketStatus>(Int(ja, 0));
  const bool isRealtime = Int(ja, 1) != 0;
  const int delta = count >= 3 ? Int(ja, 2) : 0;
  const TDateTime baseTime = count >= 4 ? Float(ja, 3) : 0;
  Update(marketStatus, delta, isRealtime, baseTime);
}

void TMarketStatusData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(static_cast<int>(FMarketStatus));
  ja.push_back(BoolToInt(FIsRealtime));
  ja.push_back(FDelta);
  ja.push_back(FBaseTime);
}

TJsonArray TMarketStatusData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TMarketStatusData::ToJson() const { return Compact(ToJA()); }

// ----- TMarketTimeData -----

void TMarketTimeData::SetDefault() {
  // The hours are times of day without a date, while Date carries the day. IsValid compares
  // OpenTime with such a bare 09:00.
  Date = platform::Date();
  OpenTime = platform::EncodeTime(9, 0, 0, 0);
  CloseTime = platform::EncodeTime(15, 30, 0, 0);
}

// Compared in whole milliseconds, so that tiny binary differences do not reject an opening at
// exactly 09:00. The default hours give 32400000 <= 32400000 <= 55800000.
bool TMarketTimeData::IsValid() const {
  const int64_t open = ToMs(OpenTime);
  return ToMs(platform::EncodeTime(9, 0, 0, 0)) <= open && open <= ToMs(CloseTime);
}

// With the default hours these three give 08:00, 08:40 and 15:20.
TDateTime TMarketTimeData::GetPreOpen60() const { return platform::IncSecond(OpenTime, -3600); }
TDateTime TMarketTimeData::GetPreOpen20() const { return platform::IncSecond(OpenTime, -1200); }
TDateTime TMarketTimeData::GetAfterDH() const { return platform::IncSecond(CloseTime, -600); }

void TMarketTimeData::FromJA(const TJsonArray& ja) {
  if (Count(ja) < 3) return;
  Date = DateTime(ja, 0);
  OpenTime = DateTime(ja, 1);
  CloseTime = DateTime(ja, 2);
}

// All three values are shifted from local time to UTC, so the text can name another day: in a zone
// nine hours ahead of UTC, a local midnight is written as 15:00 of the day before. A reader has to
// convert back to local time before using the day.
void TMarketTimeData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(IsoUtcText(Date));
  ja.push_back(IsoUtcText(OpenTime));
  ja.push_back(IsoUtcText(CloseTime));
}

TJsonArray TMarketTimeData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TMarketTimeData::ToJsonText(bool compact) const {
  return TJsonUtil::ToText(ToJA(), /*pretty*/ !compact);
}

}  // namespace Data::Types
