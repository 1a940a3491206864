/*
 * Holds the records of one stock behind one lock and derives classifications, market value,
 * comparisons with averages, candle measures and rates from them on each call. Data arrive as
 * positional arrays (full, simple or compact), as ticks through UpdateCheData, or one record at a
 * time through the Update methods. The array writers and readers are pairs that must agree on
 * every position. Many methods call other locking methods while they hold the lock themselves, so
 * it has to be reentrant.
 */
#include "app/foundation/data/stock_item.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>
#include <type_traits>
#include <utility>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/black_white_list.h"
#include "app/foundation/data/day_ma_items.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/data_changes.h"
#include "platform/format.h"
#include "platform/message_manager.h"
#include "platform/text.h"

namespace {

namespace pos = Data::Types::positional;
using Data::Types::TCandle;
using Data::Types::TCandleValueType;
using Data::Types::TDayCandle;
using Data::Types::TFinanceData;
using Data::Types::TStockState;

constexpr size_t kFullStockDataCount = 13;  // the stock-data part of the full form
// The 13 stock values are followed by eight nested records at positions 13 to 20.
constexpr size_t kFullFormCount = 21;
constexpr uint64_t kMarketCapUnit = 100000ull * 1000ull;  // 100 million won
constexpr uint64_t kMillion = 1000000ull;

// Industries whose losses are no reason to drop a stock (research spends first).
constexpr std::string_view kIgnoreConsecutiveLossIndustries[] = {"제약", "의약품", "의료정밀",
                                                                   "의료·정밀기기"};
constexpr std::string_view kSuspendedText = "거래정지";
constexpr std::string_view kManagedText = "관리종목";

// A code of decimal digits as its number; 0 for anything else, a number past the int range too.
int DecimalCodeValue(std::string_view code) {
  if (code.empty()) return 0;
  // The limit is tested after each digit, so the 64-bit value cannot overflow however long the
  // code is. "005930" gives 5930; "0059A0" and "2147483648" give 0.
  uint64_t value = 0;
  for (const char c : code) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > static_cast<uint64_t>(std::numeric_limits<int>::max())) return 0;
  }
  return static_cast<int>(value);
}

}  // namespace

TStockItem::TStockItem(const std::string& stockCode, TStockItems* owner)
    : TStockItem(stockCode, owner, platform::Now()) {}

TStockItem::TStockItem(const std::string& stockCode, TStockItems* owner,
                       platform::TDateTime timeStamp)
    : FOwner(owner),
      FTimeStamp(timeStamp),
      FDayMAItem(DayMAItems().Item(stockCode)),
      FStockCodeValue(DecimalCodeValue(stockCode)) {
  // Only the code is known at this point, so the item counts as a placeholder until a record
  // brings the name.
  FStockData.S = stockCode;
  FSPData.S = stockCode;  // the rest of it as cleared
}

TStockItem::~TStockItem() = default;

// Runs the callback with the lock held, so that it can read or change several records as one step.
// It may call the item's locking methods, since the lock is reentrant.
void TStockItem::IterLock(const TIterLock& iterLock) {
  if (!iterLock) return;
  std::scoped_lock lock(FLock);
  iterLock(*this);
}

// ----- Records -----

TFinanceData TStockItem::FinanceDataYear() const {
  std::scoped_lock lock(FLock);
  // The record is allocated only once data have arrived; before that the caller gets a default
  // one. The result is a copy, so it stays valid when the held record is replaced.
  return FFinanceDataYear ? *FFinanceDataYear : TFinanceData();
}
TFinanceData TStockItem::FinanceDataQuarter() const {
  std::scoped_lock lock(FLock);
  return FFinanceDataQuarter ? *FFinanceDataQuarter : TFinanceData();
}

// ----- Derived values -----

bool TStockItem::IsPlaceholder() const {
  std::scoped_lock lock(FLock);
  return FStockData.N.empty();
}
TCandle TStockItem::Candle() const {
  std::scoped_lock lock(FLock);
  return FStockData.Candle();
}
void TStockItem::SetCandle(const TCandle& value) {
  std::scoped_lock lock(FLock);
  FStockData.UpdateCandle(value);
}
// ChangeRatePercnt divides by SP, so an SP of 0 or less counts as no data.
bool TStockItem::IsDataValid() const {
  std::scoped_lock lock(FLock);
  return FStockData.SP > 0;
}
bool TStockItem::IsETP() const { return ETPType() != 0; }
bool TStockItem::IsKospi() const {
  std::scoped_lock lock(FLock);
  return FStockData.MT == Data::Types::TMarketType::mtKOSPI;
}
bool TStockItem::IsKosdaq() const {
  std::scoped_lock lock(FLock);
  return FStockData.MT == Data::Types::TMarketType::mtKOSDAQ;
}

TStockState TStockItem::StockState() const {
  std::scoped_lock lock(FLock);
  const int ss = FStockExtra.SS;
  // SS is a plain number from the data. One outside the enumeration becomes ssNone instead of
  // being cast to a value that no switch knows.
  if (ss < 0 || ss > static_cast<int>(TStockState::ssAttention)) return TStockState::ssNone;
  return static_cast<TStockState>(ss);
}

bool TStockItem::IsWarnStockState() const { return StockState() != TStockState::ssNone; }

// Joins the parts with commas in a fixed order: IH, IM, then the state. With IH and IM set and no
// state the text is "거래정지,관리종목"; with nothing to report it is empty.
std::string TStockItem::StockStateText() const {
  std::scoped_lock lock(FLock);
  std::string text;
  const auto append = [&text](std::string_view part) {
    if (!text.empty()) text += ',';
    text += part;
  };
  if (FStockData.IH) append(kSuspendedText);
  if (FStockData.IM) append(kManagedText);
  const TStockState state = StockState();
  if (state != TStockState::ssNone) append(Data::Types::TStockStateHelper::ToText(state));
  return text;
}

// The strictest of the four filters: any state other than ssNone is enough to refuse the stock, as
// is a missing name.
bool TStockItem::IsNormalStock() const {
  std::scoped_lock lock(FLock);
  const Data::Types::TStockData& d = FStockData;
  return !IsETP() && !d.IE && !d.IP && !d.IC && !d.IM && !d.IH &&
         StockState() == TStockState::ssNone && !d.N.empty();
}

// Looser than IsNormalStock: IM, IH and the stock state are not looked at, so a suspended stock
// passes here. ToCompactJA uses this filter.
bool TStockItem::IsNormalStockEx() const {
  std::scoped_lock lock(FLock);
  const Data::Types::TStockData& d = FStockData;
  return !d.IE && !IsETP() && !d.IC && !d.IP && !d.N.empty();
}

// Refuses IM and IH as IsNormalStock does, but of the stock states only ssCleanUp, so a stock with
// ssAttention still passes.
bool TStockItem::IsNormalStockForRanking() const {
  std::scoped_lock lock(FLock);
  const Data::Types::TStockData& d = FStockData;
  return !d.IE && !IsETP() && !d.IC && !d.IP && !d.IM && !d.IH &&
         StockState() != TStockState::ssCleanUp && !d.N.empty();
}

// Does not look at IP, IM or IH, but the code must be exactly six characters long.
bool TStockItem::IsNormalStockForStockLink() const {
  std::scoped_lock lock(FLock);
  const Data::Types::TStockData& d = FStockData;
  return !d.IE && !IsETP() && !d.IC && StockState() != TStockState::ssCleanUp && !d.N.empty() &&
         platform::Utf8Length(d.S) == 6;
}

uint64_t TStockItem::MarketCapFull() const {
  std::scoped_lock lock(FLock);
  return MarketCapFullLocked();
}

// The caller holds the lock. Before the first trade the close is 0, and SP stands in for it. With
// CS 1000 and a close of 50000 the result is 1000 * 1000 * 50000 = 50,000,000,000, which is past
// 32 bits, hence the widening before the multiplication.
uint64_t TStockItem::MarketCapFullLocked() const {
  const int close = FStockData.Candle().C;
  const int price = close != 0 ? close : FStockData.SP;
  return static_cast<uint64_t>(FStockExtra.CS) * 1000ull *
         static_cast<uint64_t>(static_cast<int64_t>(price));
}

uint64_t TStockItem::MarketCap() const {
  std::scoped_lock lock(FLock);
  return MarketCapLocked();
}

// Whole units only: 50,000,000,000 gives 500, and anything below 100,000,000 gives 0.
uint64_t TStockItem::MarketCapLocked() const { return MarketCapFullLocked() / kMarketCapUnit; }

uint64_t TStockItem::MarketCapMillion() const { return MarketCapFull() / kMillion; }

platform::TDateTime TStockItem::LastValidCandleDate() const {
  std::scoped_lock lock(FLock);
  return FStockData.LastValidCandleDate();
}

// ----- Ticks -----

void TStockItem::UpdateCheData(const Data::Types::TNetCheData& cheData) {
  // A tick changes what the lists show without a message of its own.
  platform::NoteDataChange();
  std::scoped_lock lock(FLock);
  // A tick dated on another day is only logged here; it is still applied below.
  if (!platform::IsSameDay(cheData.Candle.T, platform::Now())) {
    MyDebug().DebugOutput("%s|%s|%s", {FStockData.N, FStockData.S, cheData.ToJson()}, false, true,
                          "체결시간_오류");
  }
  FStockData.UpdateCandle(cheData.Candle);
  // FLastDayCandle takes the tick before it is handed to FDayCandles, which would otherwise
  // receive the candle as it was before this tick.
  FLastDayCandle.Update(cheData.Candle);
  FDayCandles.AddOrUpdate(FLastDayCandle);
}

// ----- Positional forms -----

void TStockItem::ToJA(TJsonArray& ja) const {
  if (!pos::ArrayTarget(ja)) return;
  std::scoped_lock lock(FLock);
  // The stock values go in flat and each later record as one nested array. The order of the calls
  // below sets the positions that ReadJA switches on.
  FStockData.ToJA(ja);
  ja.push_back(FNewHighPriceData.ToJA());
  ja.push_back(FStockExtra.ToJA());
  // The empty array holds position 15; without it, every later record would be read back one place
  // too early.
  ja.push_back(TJsonArray::array());  // the yearly finance data are not kept in the master
  ja.push_back(FSPData.ToJA());
  ja.push_back(FGoldenCrossData.ToJA());
  ja.push_back(FStockFinanceData.ToJA());
  ja.push_back(FDeadCrossData.ToJA());
  ja.push_back(FStockScoreData.ToJA());
}

TJsonArray TStockItem::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TStockItem::ToJson() const { return pos::Compact(ToJA()); }

bool TStockItem::FromJA(const TJsonArray& ja) { return ReadJA(ja); }
bool TStockItem::FromJA(const Data::Types::TFlatValue& ja) { return ReadJA(ja); }
bool TStockItem::FromJA(const Data::Types::TMasterValue& ja) { return ReadJA(ja); }

// Reads the full form straight into the held records. An array that is too short changes nothing.
// If a nested record raises, those read before it keep their new values, the rest keep their old
// ones, and the result is false.
template <class JA>
bool TStockItem::ReadJA(const JA& ja, const platform::TDateTime* stamp) {
  // A shorter array would leave the stock without code and name.
  if (pos::Count(ja) < kFullStockDataCount) return false;
  std::scoped_lock lock(FLock);
  FStockData.FromJA(ja);
  bool ok = true;
  try {
    // Nested records may be missing at the end, and extra elements are ignored. An array of 16
    // elements fills positions 13 to 15 and leaves FSPData and the later records as they were.
    const size_t count = std::min(ja.size(), kFullFormCount);
    for (size_t i = kFullStockDataCount; i < count; ++i) {
      const auto& sub = pos::Nested(ja, i);
      switch (i) {
        case 13: FNewHighPriceData.FromJA(sub); break;
        case 14: FStockExtra.FromJA(sub); break;
        case 15:
          // The master file's reader hands a stock with yearly finance data over as a flat
          // element: its table keeps no details.
          if constexpr (!std::is_same_v<JA, Data::Types::TMasterValue>) {
            // ToJA writes an empty array at this position, which must not replace yearly data
            // already held.
            if (pos::Count(sub) >= 2) {
              // Read into a copy that is swapped in only after success, so a failed read leaves
              // the held record whole.
              auto year = std::make_unique<TFinanceData>(FFinanceDataYear ? *FFinanceDataYear
                                                                          : TFinanceData());
              year->FromJA(sub);
              FFinanceDataYear = std::move(year);
            }
          }
          break;
        case 16: FSPData.FromJA(sub); break;
        case 17: FGoldenCrossData.FromJA(sub); break;
        case 18: FStockFinanceData.FromJA(sub); break;
        case 19: FDeadCrossData.FromJA(sub); break;
        case 20: FStockScoreData.FromJA(sub); break;
        default: break;
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  CheckLogConsecutiveLoss();
  // The given stamp counts only for a complete read. Otherwise the item is stamped now if SP is
  // positive, and keeps its old stamp if not.
  if (ok && stamp != nullptr) {
    FTimeStamp = *stamp;
  } else if (FStockData.SP > 0) {
    FTimeStamp = platform::Now();
  }
  return ok;
}

// The template's body is in this source file, so these instantiations are what lets other source
// files call it for the two value types.
template bool TStockItem::ReadJA(const Data::Types::TFlatValue& ja,
                                 const platform::TDateTime* stamp);
template bool TStockItem::ReadJA(const Data::Types::TMasterValue& ja,
                                 const platform::TDateTime* stamp);

// Unlike in the full form, the stock values are nested here too. The six positions must match the
// switch in FromSimpleJA.
void TStockItem::ToSimpleJA(TJsonArray& ja) const {
  if (!pos::ArrayTarget(ja)) return;
  std::scoped_lock lock(FLock);
  ja.push_back(FStockData.ToSimpleJA());
  ja.push_back(FStockExtra.ToSimpleJA());
  ja.push_back(FSPData.ToSimpleJA());
  ja.push_back(FStockFinanceData.ToSimpleJA());
  ja.push_back(FNewHighPriceData.ToJA());
  ja.push_back(FStockScoreData.ToJA());
}

TJsonArray TStockItem::ToSimpleJA() const {
  TJsonArray ja = TJsonArray::array();
  ToSimpleJA(ja);
  return ja;
}

std::string TStockItem::ToSimpleJson() const { return pos::Compact(ToSimpleJA()); }

bool TStockItem::FromSimpleJA(const TJsonArray& ja) {
  if (!ja.is_array()) return false;
  std::scoped_lock lock(FLock);
  // The six records are cleared first, so a short array leaves the missing ones empty, whereas
  // ReadJA would keep their old values. The crosses and the finance data by period are not part of
  // this form and stay.
  FStockData.Clear();
  FStockExtra.Clear();
  FSPData = Data::Types::TSPData();
  FStockFinanceData = Data::Types::TStockFinanceData();
  FNewHighPriceData = Data::Types::TNewHighPriceData();
  FStockScoreData.Clear();
  bool ok = true;
  try {
    const size_t count = std::min<size_t>(ja.size(), 6);
    for (size_t i = 0; i < count; ++i) {
      const TJsonArray& sub = pos::Nested(ja, i);
      switch (i) {
        case 0: FStockData.FromSimpleJA(sub); break;
        case 1: FStockExtra.FromSimpleJA(sub); break;
        case 2: FSPData.FromSimpleJA(sub); break;
        case 3: FStockFinanceData.FromSimpleJA(sub); break;
        case 4: FNewHighPriceData.FromJA(sub); break;
        case 5: FStockScoreData.FromJA(sub); break;
        default: break;
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (FStockData.SP > 0) FTimeStamp = platform::Now();
  return ok;
}

void TStockItem::ToCompactJA(TJsonArray& ja) const {
  if (!pos::ArrayTarget(ja)) return;
  std::scoped_lock lock(FLock);
  // A stock that fails the filter adds nothing, not even an empty element, so a caller that
  // collects many stocks cannot match the results by position.
  if (!IsNormalStockEx()) return;
  ja.push_back(FStockData.ToCompactJA());
}

TJsonArray TStockItem::ToCompactJA() const {
  TJsonArray ja = TJsonArray::array();
  ToCompactJA(ja);
  return ja;
}

std::string TStockItem::ToCompactJson() const { return pos::Compact(ToCompactJA()); }

// Only the first element is read. An empty array clears the stock data and still returns true, and
// the time stamp is set whatever the outcome.
bool TStockItem::FromCompactJA(const TJsonArray& ja) {
  if (!ja.is_array()) return false;
  std::scoped_lock lock(FLock);
  FStockData.Clear();
  bool ok = true;
  try {
    if (!ja.empty()) FStockData.FromCompactJA(pos::Nested(ja, 0));
  } catch (const std::exception&) {
    ok = false;
  }
  FTimeStamp = platform::Now();
  return ok;
}

// ----- Moving averages and comparisons -----

double TStockItem::GetMA(int period) const {
  // The local pointer keeps the averages alive during the call. The result is 0 when there are
  // none, which the comparisons below treat as no average.
  const std::shared_ptr<TDayMAItem> ma = DayMAItem();
  return ma ? ma->GetLastMA(period) : 0;
}

double TStockItem::GetPrevMA(int period) const {
  const std::shared_ptr<TDayMAItem> ma = DayMAItem();
  return ma ? ma->GetPrevMA(period) : 0;
}

TMAValue TStockItem::GetLastMA(int period, int lastIndex) const {
  const std::shared_ptr<TDayMAItem> ma = DayMAItem();
  return ma ? ma->GetLastMA(period, lastIndex) : TMAValue();
}

// Tells where the day's candle lies as seen from the average. With a high of 110 and a low of 100,
// an average of 120 gives cvLess, 95 gives cvGreat, and 100 to 110, both ends included, gives
// cvInCandle.
TCandleValueType TStockItem::CompareMA(int period) const {
  std::scoped_lock lock(FLock);
  if (FStockData.SP <= 0 || !FDayMAItem) return TCandleValueType::cvNone;
  const double ma = FDayMAItem->GetLastMA(period);
  if (ma <= 0) return TCandleValueType::cvNone;
  const TCandle& candle = FStockData.Candle();
  if (ma > candle.H) return TCandleValueType::cvLess;
  if (ma < candle.L) return TCandleValueType::cvGreat;
  return TCandleValueType::cvInCandle;
}

// Like CompareMA, but the lower bound is the opening price instead of the low. With a high of 110,
// an open of 104 and a low of 100, an average of 102 gives cvGreat here and cvInCandle there.
TCandleValueType TStockItem::CompareOpenPriceMA(int period) const {
  std::scoped_lock lock(FLock);
  if (FStockData.SP <= 0 || !FDayMAItem) return TCandleValueType::cvNone;
  const double ma = FDayMAItem->GetLastMA(period);
  if (ma <= 0) return TCandleValueType::cvNone;
  const TCandle& candle = FStockData.Candle();
  if (ma > candle.H) return TCandleValueType::cvLess;
  if (ma >= candle.O) return TCandleValueType::cvInCandle;
  return TCandleValueType::cvGreat;
}

// The caller holds the lock. Reaching the high exactly gives cvInCandle: against an older high of
// 10000, a price of 10000 gives cvInCandle, 10050 gives cvGreat and 9990 gives cvLess.
TCandleValueType TStockItem::WeekHighType(int high, uint32_t highDateU) const {
  const TCandle& candle = FStockData.Candle();
  if (!candle.IsValid()) return TCandleValueType::cvNone;
  // A high set today is today's own high: compare with the day's high, not the last price.
  const int price = highDateU == TodayDayU() ? candle.H : candle.C;
  if (high <= 0 || price <= 0) return TCandleValueType::cvNone;
  if (price > high) return TCandleValueType::cvGreat;
  if (price == high) return TCandleValueType::cvInCandle;
  return TCandleValueType::cvLess;
}

TCandleValueType TStockItem::GetW26Type() const {
  std::scoped_lock lock(FLock);
  return WeekHighType(FNewHighPriceData.W26, FNewHighPriceData.W26DateU);
}

TCandleValueType TStockItem::GetW52Type() const {
  std::scoped_lock lock(FLock);
  return WeekHighType(FNewHighPriceData.W52, FNewHighPriceData.W52DateU);
}

TCandleValueType TStockItem::GetW260Type() const {
  std::scoped_lock lock(FLock);
  return WeekHighType(FNewHighPriceData.W260, FNewHighPriceData.W260DateU);
}

// Touching the old high counts as a new one; cvNone, for missing data, does not.
bool TStockItem::IsW26NewHighPrice() const {
  const TCandleValueType type = GetW26Type();
  return type == TCandleValueType::cvInCandle || type == TCandleValueType::cvGreat;
}

bool TStockItem::IsW52NewHighPrice() const {
  const TCandleValueType type = GetW52Type();
  return type == TCandleValueType::cvInCandle || type == TCandleValueType::cvGreat;
}

TCandleValueType TStockItem::ComparePrevHighPrice() const {
  std::scoped_lock lock(FLock);
  if (!FPrevDayCandle.IsValid()) return TCandleValueType::cvNone;
  return FStockData.Candle().GetCandleValueType(FPrevDayCandle.H);
}

// The place of the last price between the low and the high of the period: low 8000, high 12000 and
// close 11000 give 3000 / 4000 = 0.75. The result is not clamped, so a close above an older high
// gives more than 1. An empty range gives 0.
double TStockItem::GetW52Ratio() const {
  std::scoped_lock lock(FLock);
  const TCandle& candle = FStockData.Candle();
  const int top =
      FNewHighPriceData.W52DateU == TodayDayU() ? candle.H : FNewHighPriceData.W52;
  const double range = static_cast<double>(top) - FNewHighPriceData.W52Low;
  if (range <= 0) return 0;
  return (static_cast<double>(candle.C) - FNewHighPriceData.W52Low) / range;
}

// The rank index is compared with a strict "less than": a topCount of 10 accepts index 9 and
// refuses 10.
bool TStockItem::IsStockAmtTopRank(int topCount) const {
  return MarketCapTopRankIdx() < topCount;
}

bool TStockItem::IsIgnoreConsecutiveLossStock() const {
  std::scoped_lock lock(FLock);
  return std::any_of(
      std::begin(kIgnoreConsecutiveLossIndustries), std::end(kIgnoreConsecutiveLossIndustries),
      [this](std::string_view name) { return platform::SameText(FStockExtra.UN, name); });
}

bool TStockItem::IsBlackListed() const { return BlackList().IsBlackListed(StockCode()); }

// ----- Writers of the client core -----

void TStockItem::UpdateFinanceData(const TFinanceData& financeData) {
  std::scoped_lock lock(FLock);
  std::unique_ptr<TFinanceData>* target = nullptr;
  // Period type 0 goes to the quarterly record and 1 to the yearly one; any other value changes
  // nothing. The loss check runs on the stored copy, so the caller's record is not altered.
  switch (static_cast<int>(financeData.PeriodType)) {
    case 0: target = &FFinanceDataQuarter; break;
    case 1: target = &FFinanceDataYear; break;
    default: return;
  }
  *target = std::make_unique<TFinanceData>(financeData);
  (*target)->CheckConsecutiveLoss();
}

// Parsed into a local record before anything is stored, so a failed read keeps the old data. True
// means that the array could be read, even if its period type was then ignored.
bool TStockItem::UpdateFinanceData(const TJsonArray& financeDataJA) {
  TFinanceData financeData;
  try {
    financeData.FromJA(financeDataJA);
  } catch (const std::exception&) {
    return false;
  }
  UpdateFinanceData(financeData);
  return true;
}

void TStockItem::UpdateStockFinanceData(const Data::Types::TStockFinanceData& data) {
  std::scoped_lock lock(FLock);
  // Must be compared before the assignment, after which the two would no longer differ. The record
  // is stored either way; the message goes out only for a change, and with the lock held.
  const bool changed = data.IsChanged(FStockFinanceData);
  FStockFinanceData = data;
  if (!changed) return;
  platform::TMessageManager::DefaultManager().SendMessage(
      this, TMsgStockFinanceDataChanged(FStockData.S));
}

// Reads into a copy of the held record, so a failed read neither changes the record nor sends a
// message.
bool TStockItem::UpdateStockFinanceData(const TJsonArray& dataJA) {
  Data::Types::TStockFinanceData data = StockFinanceData();
  try {
    data.FromJA(dataJA);
  } catch (const std::exception&) {
    return false;
  }
  UpdateStockFinanceData(data);
  return true;
}

// Reading and storing happen under one lock, and the record is replaced only after a complete
// read. No message is sent.
bool TStockItem::UpdateGoldenCrossData(const TJsonArray& ja) {
  std::scoped_lock lock(FLock);
  Data::Types::TGoldenCrossData data = FGoldenCrossData;
  try {
    data.FromJA(ja);
  } catch (const std::exception&) {
    return false;
  }
  FGoldenCrossData = data;
  return true;
}

bool TStockItem::UpdateDeadCrossData(const TJsonArray& ja) {
  std::scoped_lock lock(FLock);
  Data::Types::TDeadCrossData data = FDeadCrossData;
  try {
    data.FromJA(ja);
  } catch (const std::exception&) {
    return false;
  }
  FDeadCrossData = data;
  return true;
}

void TStockItem::CheckLogConsecutiveLoss() const {
  std::scoped_lock lock(FLock);
  if (!FFinanceDataYear || !FFinanceDataYear->IsIsConsecutiveLoss()) return;
  MyDebug().DebugOutput("%s|%s|%s", {FStockData.N, FStockData.S, FFinanceDataYear->ToJson()},
                        false, true, "재무조회_연속적자");
}

void TStockItem::ClearSPData() {
  std::scoped_lock lock(FLock);
  FSPData.Clear(FStockData.S);
}

void TStockItem::InitPrices() {
  std::scoped_lock lock(FLock);
  FStockData.InitPrices();
}

// ----- Candle geometry -----

int TStockItem::CandleTop() const { return Candle().H; }

int TStockItem::CandleHeightWithTail() const {
  // One copy is taken for both values. Two separate calls of Candle could straddle a tick and mix
  // two states.
  const TCandle candle = Candle();
  return candle.H - candle.L;
}

// The upper edge of the body is the close of a rising candle and otherwise the open. With open
// 100, close 105, high 110 and low 98, the body top is 105, the upper tail is 5 and the lower tail
// is 2.
int TStockItem::CandleBodyTop() const {
  const TCandle candle = Candle();
  return candle.IsUp() ? candle.C : candle.O;
}

int TStockItem::CandleBodyHeight() const {
  const TCandle candle = Candle();
  return candle.IsUp() ? candle.C - candle.O : candle.O - candle.C;
}

int TStockItem::CandleTopTailHeight() const { return CandleTop() - CandleBodyTop(); }

int TStockItem::CandleBottomTail() const {
  const TCandle candle = Candle();
  return candle.IsUp() ? candle.O - candle.L : candle.C - candle.L;
}

bool TStockItem::IsCandleUp() const { return Candle().IsUp(); }

bool TStockItem::IsInCandleTail(double value) const {
  // Held across both calls, so that the two edges come from the same candle. The body top itself
  // is outside the tail and the high is inside: with 105 and 110, the value 105 fails and 110
  // passes.
  std::scoped_lock lock(FLock);
  return value > CandleBodyTop() && value <= CandleTop();
}

// ----- Rates -----

double TStockItem::ChangeRatePercnt(int value) const {
  std::scoped_lock lock(FLock);
  const int sp = FStockData.SP;
  if (sp <= 0) return 0;
  // Calculated in floating point, since whole numbers would cut the fraction to 0. With SP 10000 a
  // value of 10500 gives 5.
  return (static_cast<double>(value) - sp) / sp * 100;
}

// Logs an SP of 0 or less but still returns what the stock data calculated.
double TStockItem::ChangeRatePercnt() const {
  std::scoped_lock lock(FLock);
  const double rate = FStockData.ChangeRate();
  if (FStockData.SP <= 0) {
    MyDebug().DebugOutput("기준가오류|%s|%s|SP=%d|ChangeRate=%.2f",
                          {FStockData.N, FStockData.S, FStockData.SP, rate}, false, true,
                          "_기준가오류");
  }
  return rate;
}

double TStockItem::CandleBodyTopChnagePercnt() const {
  std::scoped_lock lock(FLock);
  return ChangeRatePercnt(CandleBodyTop());
}

double TStockItem::CandleTopTailChangeRatePercnt() const {
  std::scoped_lock lock(FLock);
  return ChangeRatePercnt(CandleTop());
}

// The share of the upper tail in the whole candle: a tail of 5 in a height of 12 gives about 41.7.
// A candle whose high equals its low gives 0 instead of a division by zero.
double TStockItem::CandleTopTailPercent() const {
  std::scoped_lock lock(FLock);
  const int height = CandleHeightWithTail();
  if (height <= 0) return 0;
  return static_cast<double>(CandleTopTailHeight()) / height * 100;
}
