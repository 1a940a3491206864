// The investor-flow, finance, score and black-list records of data_types.h.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/my_log.h"
#include "app/foundation/sys_utils.h"
#include "platform/format.h"
#include "platform/text.h"

namespace Data::Types {

using namespace positional;

namespace {

// The period of a detail that carries no data.
constexpr std::string_view kNullPeriod = "0000/00";
// Four losing periods in a row make a consecutive loss.
constexpr int kConsecutiveLossPeriods = 4;
// The month part of each quarter's period text.
const char* const kQuarterMonths[] = {"03", "06", "09", "12"};

// The figures of TSPDetail at positions 5 to 16, in order.
constexpr double TSPDetail::*kSPDetailFigures[] = {
    &TSPDetail::FI, &TSPDetail::IR, &TSPDetail::IT, &TSPDetail::PF, &TSPDetail::BK, &TSPDetail::EF,
    &TSPDetail::FD, &TSPDetail::ET, &TSPDetail::PR, &TSPDetail::GV, &TSPDetail::FR, &TSPDetail::FN,
};

// The group figures of TJisuSPData at positions 4 to 12, and its values at 13 to 17.
constexpr int TJisuSPData::*kJisuGroups[] = {
    &TJisuSPData::secsun,  &TJisuSPData::bosun,   &TJisuSPData::tusun,
    &TJisuSPData::samosun, &TJisuSPData::banksun, &TJisuSPData::jongsun,
    &TJisuSPData::gisun,   &TJisuSPData::govsun,  &TJisuSPData::etcsun,
};
constexpr double TJisuSPData::*kJisuValues[] = {
    &TJisuSPData::jisujuka, &TJisuSPData::debi,  &TJisuSPData::rate,
    &TJisuSPData::volume,   &TJisuSPData::money,
};

// Reads through Whole first, so the double figures of these records are filled from the same
// whole-number reading as the field C.
template <class JA>
double WholeAsDouble(const JA& ja, size_t i) {
  return static_cast<double>(Whole(ja, i));
}

// Empty pieces are kept: "2024/" gives "2024" and "". An empty text gives no pieces at all, which
// GetDateText uses to report that there is no date.
std::vector<std::string> SplitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    if (end == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// A text as a date under the program's default settings ("yyyy-mm-dd"; "mm-dd" in the current
// year). A year alone is no date.
bool TryDefaultTextToDate(const std::string& text, TDateTime& out) {
  const std::vector<std::string> parts = SplitAt(platform::Trim(text), '-');
  if (parts.size() != 2 && parts.size() != 3) return false;
  int numbers[3] = {0, 0, 0};
  for (size_t i = 0; i < parts.size(); ++i) {
    // An empty piece, as in "2024--01", is refused here. The limit of four characters also keeps
    // each number at 9999 or below, so the conversion cannot overflow.
    if (parts[i].empty() || parts[i].size() > 4) return false;
    if (!std::all_of(parts[i].begin(), parts[i].end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    numbers[i] = platform::Atoi(parts[i]);
  }
  if (parts.size() == 3) return platform::TryEncodeDate(numbers[0], numbers[1], numbers[2], out);
  // With two parts the numbers have moved up one place: numbers[0] is the month and numbers[1] the
  // day. "03-15" becomes 15 March of the current year.
  return platform::TryEncodeDate(platform::YearOf(platform::Now()), numbers[0], numbers[1], out);
}

}  // namespace

// ----- TSPData -----

void TSPData::Clear(std::string stockCode) {
  *this = TSPData();
  // The code is taken by value, so passing the record's own S works: the copy is made before the
  // reset above wipes it.
  S = std::move(stockCode);
}

void TSPData::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TSPData::FromJA(const TFlatValue& ja) { ReadJA(ja); }
void TSPData::FromJA(const TMasterValue& ja) { ReadJA(ja); }

// One body serves the three array kinds, so their layout cannot drift apart. Nothing is cleared
// first: an array of five elements or fewer leaves the record as it was, and one of exactly six
// leaves the old R in place.
template <class JA>
void TSPData::ReadJA(const JA& ja) {
  const size_t count = Count(ja);
  if (count <= 5) return;
  ReadText(S, ja, 0);
  T = Float(ja, 1);
  // Element 2 (F + K) is derived and not read.
  F = WholeAsDouble(ja, 3);
  K = WholeAsDouble(ja, 4);
  M = WholeAsDouble(ja, 5);
  if (count > 6) R = WholeAsDouble(ja, 6);
}

// This layout has no F + K element, so each figure from F on sits one place earlier than in
// ReadJA. Passing one layout to the other reader would shift the figures without an error, since
// only the length is checked.
void TSPData::FromSimpleJA(const TJsonArray& ja) {
  const size_t count = Count(ja);
  if (count <= 4) return;
  S = Text(ja, 0);
  T = DateTime(ja, 1);
  F = WholeAsDouble(ja, 2);
  K = WholeAsDouble(ja, 3);
  M = WholeAsDouble(ja, 4);
  if (count > 5) R = WholeAsDouble(ja, 5);
  // The investor figures, C, CH and CR are taken as one block that ends at position 15. An array
  // of 6 to 15 elements therefore yields the base figures alone, and the block's fields keep their
  // earlier values.
  if (count <= 15) return;
  FI = WholeAsDouble(ja, 6);
  IR = WholeAsDouble(ja, 7);
  IT = WholeAsDouble(ja, 8);
  BK = WholeAsDouble(ja, 9);
  FD = WholeAsDouble(ja, 10);
  ET = WholeAsDouble(ja, 11);
  PR = WholeAsDouble(ja, 12);
  C = Whole(ja, 13);
  CH = Int(ja, 14);
  CR = Float(ja, 15);
}

// Writes the seven positions that ReadJA reads. DateOf drops the time of day, so a record read
// back holds only the day of T.
void TSPData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(S);
  ja.push_back(platform::DateOf(T));
  // The sum is written only to hold position 2; a reader takes F and K from the next two
  // positions.
  ja.push_back(F + K);
  ja.push_back(F);
  ja.push_back(K);
  ja.push_back(M);
  ja.push_back(R);
}

TJsonArray TSPData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

// Only the base figures are written. The block that FromSimpleJA accepts from position 6 on is
// left out, so it does not survive a round trip.
void TSPData::ToSimpleJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(S);
  ja.push_back(platform::DateOf(T));
  ja.push_back(F);
  ja.push_back(K);
  ja.push_back(M);
  ja.push_back(R);
}

TJsonArray TSPData::ToSimpleJA() const {
  TJsonArray ja = TJsonArray::array();
  ToSimpleJA(ja);
  return ja;
}

std::string TSPData::ToJson() const { return Compact(ToJA()); }
std::string TSPData::ToSimpleJson() const { return Compact(ToSimpleJA()); }

// T, C, CH and CR are not compared, so records of two different days with equal figures count as
// the same.
bool TSPData::IsSame(const TSPData& other) const {
  using platform::SameValue;
  return S == other.S && SameValue(F, other.F) && SameValue(K, other.K) && SameValue(M, other.M) &&
         SameValue(R, other.R) && SameValue(FI, other.FI) && SameValue(IR, other.IR) &&
         SameValue(IT, other.IT) && SameValue(BK, other.BK) && SameValue(FD, other.FD) &&
         SameValue(ET, other.ET) && SameValue(PR, other.PR);
}

bool TSPData::IsTodayValid() const { return platform::IsSameDay(T, platform::Now()) && !S.empty(); }

// ----- TSPSimple -----

void TSPSimple::FromJA(const TJsonArray& ja) {
  const size_t count = Count(ja);
  // As in TSPData, a short array changes nothing, and an array of exactly four elements leaves R
  // at its earlier value.
  if (count < 4) return;
  T = Float(ja, 0);
  F = WholeAsDouble(ja, 1);
  K = WholeAsDouble(ja, 2);
  M = WholeAsDouble(ja, 3);
  if (count >= 5) R = WholeAsDouble(ja, 4);
}

void TSPSimple::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(platform::DateOf(T));
  ja.push_back(F);
  ja.push_back(K);
  ja.push_back(M);
  ja.push_back(R);
}

TJsonArray TSPSimple::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TSPSimple::ToJson() const { return Compact(ToJA()); }

// Keeps the day and the four base figures. The stock code S is not copied, so the caller has to
// know which stock the result belongs to.
void TSPSimple::FromSPData(const TSPData& spData) {
  Clear();
  T = spData.T;
  F = spData.F;
  M = spData.M;
  K = spData.K;
  R = spData.R;
}

// Unlike TSPData::IsSame this includes T and compares exactly. A record whose T has a time of day
// differs from its own copy read back from ToJA, which holds the day only.
bool TSPSimple::IsSame(const TSPSimple& other) const {
  return T == other.T && F == other.F && K == other.K && M == other.M && R == other.R;
}

// ----- TSPDetail -----

void TSPDetail::FromJA(const TJsonArray& ja) {
  // Clearing comes before the length check, so a too short array leaves a cleared record here,
  // where TSPData and TSPSimple would keep the old one.
  Clear();
  const size_t count = Count(ja);
  if (count < 4) return;
  T = Float(ja, 0);
  F = WholeAsDouble(ja, 1);
  K = WholeAsDouble(ja, 2);
  M = WholeAsDouble(ja, 3);
  if (count > 4) R = WholeAsDouble(ja, 4);
  // The detail block is all or nothing: 5 to 19 elements give only T, F, K, M and R. With 20, the
  // twelve figures fill positions 5 to 16 and the three price fields follow at 17 to 19.
  if (count >= 20) {
    size_t i = 5;
    for (double TSPDetail::*figure : kSPDetailFigures) this->*figure = WholeAsDouble(ja, i++);
    C = Whole(ja, 17);
    CH = Int(ja, 18);
    CR = Float(ja, 19);
  }
  if (count >= 21) V = Whole(ja, 20);
}

void TSPDetail::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(platform::DateOf(T));
  ja.push_back(F);
  ja.push_back(K);
  ja.push_back(M);
  ja.push_back(R);
  // The same table drives reading, writing and comparing, so its order is the array layout. Adding
  // or moving an entry shifts the fixed positions 17 to 20 in FromJA.
  for (double TSPDetail::*figure : kSPDetailFigures) ja.push_back(this->*figure);
  ja.push_back(C);
  ja.push_back(CH);
  ja.push_back(CR);
  ja.push_back(V);
}

TJsonArray TSPDetail::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TSPDetail::ToJson() const { return Compact(ToJA()); }

// C, CH, CR and V are not compared, so a change in those alone does not make two details differ.
bool TSPDetail::IsSame(const TSPDetail& other) const {
  if (T != other.T || F != other.F || M != other.M || K != other.K || R != other.R) return false;
  for (double TSPDetail::*figure : kSPDetailFigures) {
    if (this->*figure != other.*figure) return false;
  }
  return true;
}

// ----- TJisuSPData -----

void TJisuSPData::FromJA(const TJsonArray& ja) {
  Clear();
  const size_t count = Count(ja);
  if (count < 4) return;
  T = Float(ja, 0);
  F = WholeAsDouble(ja, 1);
  K = WholeAsDouble(ja, 2);
  R = WholeAsDouble(ja, 3);
  // 18 is the four leading fields plus nine groups plus five values. Anything from 4 to 17
  // elements keeps only T, F, K and R, with the rest left cleared.
  if (count < 18) return;
  size_t i = 4;
  for (int TJisuSPData::*group : kJisuGroups) this->*group = Int(ja, i++);
  // The index runs on from the loop above: the groups used 4 to 12, so the values start at 13.
  for (double TJisuSPData::*value : kJisuValues) this->*value = Float(ja, i++);
}

void TJisuSPData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(platform::DateOf(T));
  ja.push_back(F);
  ja.push_back(K);
  ja.push_back(R);
  // The group figures are not carried back.
  for (size_t i = 0; i < std::size(kJisuGroups); ++i) ja.push_back(0);
  // The nine zeros above hold positions 4 to 12, so that the values land at 13 to 17 where FromJA
  // looks for them.
  for (double TJisuSPData::*value : kJisuValues) ja.push_back(this->*value);
}

TJsonArray TJisuSPData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TJisuSPData::ToJson() const { return Compact(ToJA()); }

// The group figures are compared although ToJA writes them as zeros, so a record with non-zero
// groups differs from its copy read back. The update times are not compared.
bool TJisuSPData::IsSame(const TJisuSPData& other) const {
  if (T != other.T || F != other.F || K != other.K || R != other.R) return false;
  for (int TJisuSPData::*group : kJisuGroups) {
    if (this->*group != other.*group) return false;
  }
  for (double TJisuSPData::*value : kJisuValues) {
    if (this->*value != other.*value) return false;
  }
  return true;
}

// Compares this record with the previous one and stamps only the figures that moved. A figure that
// did not move keeps the update time this record already holds; nothing is copied from the old
// record.
void TJisuSPData::ProcessUpdateTime(const TJisuSPData& old) {
  // A change within the same hundred does not count.
  const auto movedHundred = [](double now, double before) {
    // 199 to 201 counts, since 1 becomes 2, but 201 to 299 does not. Truncation goes toward zero,
    // so -50 to 50 stays in the same band as well.
    return std::trunc(now / 100) != std::trunc(before / 100);
  };
  const bool f = movedHundred(F, old.F);
  const bool k = movedHundred(K, old.K);
  const bool r = movedHundred(R, old.R);
  if (!f && !k && !r) return;
  // The clock is read once, so figures that move together get the same time.
  const TDateTime now = platform::Now();
  if (f) UpdateTimeF = now;
  if (k) UpdateTimeK = now;
  if (r) UpdateTimeR = now;
}

// ----- TFinanceDataDetail -----

void TFinanceDataDetail::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TFinanceDataDetail::FromJA(const TFlatValue& ja) { ReadJA(ja); }

// Five elements are the minimum, and a shorter array changes nothing. The optional fields keep
// their earlier values when their element is absent.
template <class JA>
void TFinanceDataDetail::ReadJA(const JA& ja) {
  const size_t count = Count(ja);
  if (count <= 4) return;
  Idx = Int(ja, 0);
  DateText = Text(ja, 1);
  SalesAmt = Float(ja, 2);
  BizProfit = Float(ja, 3);
  NetProfit = Float(ja, 4);
  if (count > 5) BizProfitPercnt = Float(ja, 5);
  if (count > 6) BizProfitCR = Float(ja, 6);
  if (count > 7) IsForecast = Int(ja, 7) != 0;
  // The percentages are worked out again from the amounts and win over element 5. UpdateProps has
  // to come after IsForecast and DateText are read, because the label texts are built from both.
  ExecCalc();
  UpdateProps();
}

// NetProfitPercnt, the year and quarter flags and the label texts are not stored; ReadJA rebuilds
// them from the other elements.
void TFinanceDataDetail::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(Idx);
  ja.push_back(DateText);
  ja.push_back(SalesAmt);
  ja.push_back(BizProfit);
  ja.push_back(NetProfit);
  ja.push_back(BizProfitPercnt);
  ja.push_back(BizProfitCR);
  ja.push_back(BoolToInt(IsForecast));
}

TJsonArray TFinanceDataDetail::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TFinanceDataDetail::ToJson() const { return Compact(ToJA()); }

void TFinanceDataDetail::ExecCalc() {
  BizProfitPercnt = 0;
  NetProfitPercnt = 0;
  // Without positive sales there is no meaningful ratio, and zero would divide by zero, so both
  // percentages stay 0. With sales of 120 and a business profit of 15 the result is 12.5; a loss
  // gives a negative percentage.
  if (SalesAmt <= 0) return;
  BizProfitPercnt = TruncToDigits(BizProfit / SalesAmt * 100, 2);
  NetProfitPercnt = TruncToDigits(NetProfit / SalesAmt * 100, 2);
}

// "2024/03" gives year "2024" and quarter "03"; "2024" alone gives an empty quarter and still
// succeeds. Only an empty DateText fails. The estimate flag comes from a capital E anywhere in the
// text, not from IsForecast, and the E is not removed from the parts.
bool TFinanceDataDetail::GetDateText(std::string& yrText, std::string& qtText,
                                     bool& isEstimated) const {
  yrText.clear();
  qtText.clear();
  isEstimated = DateText.find('E') != std::string::npos;
  const std::vector<std::string> parts = SplitAt(DateText, '/');
  if (parts.empty()) return false;
  yrText = parts[0];
  if (parts.size() >= 2) qtText = parts[1];
  return true;
}

void TFinanceDataDetail::UpdateProps() {
  IsThisYear = false;
  IsLastYear = false;
  // The flags are reset before the date is split, so a detail without a date ends with no year or
  // quarter flag set and -1 as its quarter.
  QtIdx = -1;
  IsQt1 = IsQt2 = IsQt3 = IsQt4 = false;
  std::string yrText;
  std::string qtText;
  bool isEstimated = false;
  if (!GetDateText(yrText, qtText, isEstimated)) return;
  // The year flags hold for the moment of this call. An object kept over the turn of the year
  // needs another call to be right again.
  const int year = platform::YearOf(platform::Now());
  IsThisYear = yrText == platform::Format("%.4d", year);
  IsLastYear = yrText == platform::Format("%.4d", year - 1);
  bool* const quarterFlags[] = {&IsQt1, &IsQt2, &IsQt3, &IsQt4};
  for (int q = 0; q < 4; ++q) {
    *quarterFlags[q] = qtText == kQuarterMonths[q];
    // The index counts from 0: "06" sets IsQt2 and QtIdx 1. Text that matches no quarter month
    // leaves -1.
    if (*quarterFlags[q] && QtIdx < 0) QtIdx = q;
  }
  TDateTime date = 0;
  DataDate = TryDefaultTextToDate(yrText, date) ? date : 0;
  // The mark follows IsForecast. A forecast for "2024/12" is labelled "2024/12(E)" and its year
  // "2024(E)".
  const char* const mark = IsForecast ? "(E)" : "";
  DateTextFull = DateText + mark;
  YearTextFull = yrText + mark;
}

// Returns the distance in years in either direction, so a forecast two years ahead gives 2 just as
// a period two years back does. -1 means that the year is absent or not a number.
int TFinanceDataDetail::BetweenYears() const {
  std::string yrText;
  std::string qtText;
  bool isEstimated = false;
  if (!GetDateText(yrText, qtText, isEstimated)) return -1;
  int year = 0;
  if (!platform::TryStrToInt(yrText, year)) return -1;
  return std::abs(platform::YearOf(platform::Now()) - year);
}

// One non-zero amount is enough. A dated detail whose three amounts are all 0 counts as having no
// data.
bool TFinanceDataDetail::IsValid() const {
  return !DateText.empty() && (SalesAmt != 0 || BizProfit != 0 || NetProfit != 0);
}

// Percentages, BizProfitCR and IsForecast are not compared, so a forecast and an issued detail
// with equal amounts are the same.
bool TFinanceDataDetail::IsSame(const TFinanceDataDetail& other) const {
  using platform::SameValue;
  return Idx == other.Idx && DateText == other.DateText && SameValue(SalesAmt, other.SalesAmt) &&
         SameValue(BizProfit, other.BizProfit) && SameValue(NetProfit, other.NetProfit);
}

// ----- TFinanceData -----

void TFinanceData::Clear() {
  // PeriodType is left as it is; ReadJA sets it right after clearing.
  Values = {};
  FIsIsConsecutiveLoss = false;
}

void TFinanceData::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TFinanceData::FromJA(const TFlatValue& ja) { ReadJA(ja); }

template <class JA>
void TFinanceData::ReadJA(const JA& ja) {
  // The check precedes Clear, so an array that is too short leaves the present data untouched.
  if (Count(ja) < 2) return;
  Clear();
  PeriodType = static_cast<TFinanceDataPeriodType>(Int(ja, 0));
  const auto& details = Nested(ja, 1);
  // Details beyond kValueCount are dropped; when there are fewer, the remaining entries stay as
  // Clear left them.
  const size_t count = std::min(Count(details), static_cast<size_t>(kValueCount));
  for (size_t i = 0; i < count; ++i) {
    try {
      Values[i].FromJA(Nested(details, i));
    } catch (const std::exception& e) {
      MyDebug().DebugOutput("TFinanceData.FromJA|Exception=%s", {e.what()}, false, true,
                            "Exception");
      // One unreadable detail ends the reading but not the load: the entries before it are kept,
      // and the steps after the loop still run on them.
      break;
    }
  }
  CheckConsecutiveLoss();
  ExecCalc();
  // ExecCalc returns before its own sort when IsValid fails, so this call makes sure the order is
  // set in that case too.
  SortArrays();
}

void TFinanceData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(static_cast<int>(PeriodType));
  TJsonArray details = TJsonArray::array();
  for (const TFinanceDataDetail& detail : Values) details.push_back(detail.ToJA());
  ja.push_back(std::move(details));
}

TJsonArray TFinanceData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TFinanceData::ToJson() const { return Compact(ToJA()); }

void TFinanceData::ExecCalc() {
  if (!IsValid()) return;
  // The changes below take the entry at i + 1 as the period before, which holds only with the
  // newest period first.
  SortArrays();
  for (int i = 0; i < kValueCount; ++i) {
    TFinanceDataDetail& detail = Values[i];
    detail.ExecCalc();
    if (i == kValueCount - 1) break;  // the oldest keeps its value
    const TFinanceDataDetail& previous = Values[i + 1];
    double change = 0;
    if (detail.IsValid() && previous.IsValid()) {
      // A percentage says little when the sign flips, so a marker constant stands in for it. Code
      // that shows or sorts BizProfitCR has to treat the two markers apart from real percentages.
      if (previous.BizProfit < 0 && detail.BizProfit > 0) {
        change = TFinanceDataDetail::kTurnedToProfit;
      } else if (previous.BizProfit > 0 && detail.BizProfit < 0) {
        change = TFinanceDataDetail::kTurnedToLoss;
      } else if (previous.BizProfit != 0) {
        // Dividing by the absolute value keeps the sign meaningful for losses: from -50 to -25 is
        // 25 / 50 * 100 = 50, an improvement. A previous profit of 0 skips this and leaves the
        // change at 0.
        change = TruncToDigits(
            (detail.BizProfit - previous.BizProfit) / std::fabs(previous.BizProfit) * 100, 2);
      }
    }
    // Replaces the value the detail was read with. 0 can mean no change as well as no comparison.
    detail.BizProfitCR = change;
  }
}

void TFinanceData::SortArrays() {
  // Newest first, by text: this matches time order for a four-digit year and two-digit month, so
  // "2024/06" precedes "2024/03". Empty texts and "0000/00" sink to the end. Idx is not
  // renumbered, so it may differ from the position after the sort.
  std::stable_sort(Values.begin(), Values.end(),
                   [](const TFinanceDataDetail& a, const TFinanceDataDetail& b) {
                     return platform::CompareText(a.DateText, b.DateText) > 0;
                   });
}

// Counts up to the first entry without a period, so it relies on SortArrays having moved such
// entries behind the filled ones.
int TFinanceData::GetDataCount() const {
  int count = 0;
  for (const TFinanceDataDetail& detail : Values) {
    if (detail.DateText.empty() || detail.DateText == kNullPeriod) break;
    ++count;
  }
  return count;
}

// Stores the result in a flag. UpdateArrays and InsertArrays do not refresh it, so after them it
// still describes the earlier values until this is called again.
void TFinanceData::CheckConsecutiveLoss() {
  FIsIsConsecutiveLoss = IsConsecutiveLoss(kConsecutiveLossPeriods);
}

bool TFinanceData::IsConsecutiveLoss(int count) const {
  // The count check also bounds the loop below, since GetDataCount cannot exceed the number of
  // entries.
  if (!IsValid() || GetDataCount() < count) return false;
  for (int i = 0; i < count; ++i) {
    // Only a positive profit breaks the run; a period with exactly 0 counts toward it.
    if (Values[i].BizProfit > 0) return false;
  }
  return true;
}

// The newest entry may be a forecast; GetLastestIssuedValue skips those. Without data the result
// is a default detail, not an error.
TFinanceDataDetail TFinanceData::GetLastestValue() const {
  return GetDataCount() > 0 ? Values[0] : TFinanceDataDetail();
}

TFinanceDataDetail TFinanceData::GetLastestIssuedValue() const {
  // The first match is the newest only because the entries are sorted newest first.
  for (const TFinanceDataDetail& detail : Values) {
    if (!detail.IsForecast) return detail;
  }
  return TFinanceDataDetail();
}

// Replaces all entries: missing ones become default details and surplus ones are ignored. The
// change rates are not recomputed here; that takes a call of ExecCalc.
void TFinanceData::UpdateArrays(const std::vector<TFinanceDataDetail>& details) {
  try {
    for (int i = 0; i < kValueCount; ++i) {
      Values[i] = static_cast<size_t>(i) < details.size() ? details[i] : TFinanceDataDetail();
      Values[i].Idx = i;
    }
    SortArrays();
  } catch (const std::exception&) {
    // Swallowed like every failure of this update.
  }
}

// The new detail pushes out the last entry. It must not refer to an entry of Values, because the
// shift could overwrite it before it is stored.
void TFinanceData::InsertArrays(const TFinanceDataDetail& detail) {
  // Runs from the end so that each entry is copied on before it is overwritten.
  for (int i = kValueCount - 1; i > 0; --i) {
    Values[i] = Values[i - 1];
    Values[i].Idx = i;
  }
  Values[0] = detail;
  Values[0].Idx = 0;
  // The new detail stays in front only if its period is the newest; otherwise the sort moves it to
  // its place.
  SortArrays();
}

// A quick check: with equal type and count, only the newest and the oldest filled entries are
// compared, so a change in between goes unnoticed. If either side is invalid the answer is false,
// even for two empty records.
bool TFinanceData::IsSame(const TFinanceData& other) const {
  if (PeriodType != other.PeriodType || !IsValid() || !other.IsValid()) return false;
  const int count = GetDataCount();
  if (count != other.GetDataCount()) return false;
  return Values[0].IsSame(other.Values[0]) && Values[count - 1].IsSame(other.Values[count - 1]);
}

// ----- TStockFinanceData -----

void TStockFinanceData::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TStockFinanceData::FromJA(const TFlatValue& ja) { ReadJA(ja); }
void TStockFinanceData::FromJA(const TMasterValue& ja) { ReadJA(ja); }

template <class JA>
void TStockFinanceData::ReadJA(const JA& ja) {
  // The eleven elements are all required; a shorter array changes nothing.
  if (Count(ja) < 11) return;
  SPLS = Float(ja, 0);
  DEBT = Float(ja, 1);
  PER = Float(ja, 2);
  PBR = Float(ja, 3);
  ROE = Float(ja, 4);
  ROA = Float(ja, 5);
  EPS = Float(ja, 6);
  BPS = Float(ja, 7);
  SPS = Float(ja, 8);
  LoanVol = Int(ja, 9);
  SaleAdd = TruncToDigits(Float(ja, 10), 2);
}

// Here ROE comes before PBR, the reverse of ReadJA. The fields absent from this short layout, such
// as ROA and LoanVol, keep their earlier values.
void TStockFinanceData::FromSimpleJA(const TJsonArray& ja) {
  if (Count(ja) < 6) return;
  SPLS = Float(ja, 0);
  DEBT = Float(ja, 1);
  PER = Float(ja, 2);
  ROE = Float(ja, 3);
  PBR = Float(ja, 4);
  EPS = Float(ja, 5);
}

void TStockFinanceData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  // This order is the layout ReadJA expects, with LoanVol at 9 and SaleAdd at 10 after the nine
  // ratios.
  for (double value : {SPLS, DEBT, PER, PBR, ROE, ROA, EPS, BPS, SPS}) ja.push_back(value);
  ja.push_back(LoanVol);
  ja.push_back(TruncToDigits(SaleAdd, 2));
}

TJsonArray TStockFinanceData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

void TStockFinanceData::ToSimpleJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  for (double value : {SPLS, DEBT, PER, ROE, PBR, EPS}) ja.push_back(value);
}

TJsonArray TStockFinanceData::ToSimpleJA() const {
  TJsonArray ja = TJsonArray::array();
  ToSimpleJA(ja);
  return ja;
}

std::string TStockFinanceData::ToJson() const { return Compact(ToJA()); }
std::string TStockFinanceData::ToSimpleJson() const { return Compact(ToSimpleJA()); }

bool TStockFinanceData::IsSame(const TStockFinanceData& other) const {
  using platform::SameValue;
  return SameValue(SPLS, other.SPLS) && SameValue(DEBT, other.DEBT) && SameValue(PER, other.PER) &&
         SameValue(PBR, other.PBR) && SameValue(ROE, other.ROE) && SameValue(ROA, other.ROA) &&
         SameValue(EPS, other.EPS) && SameValue(BPS, other.BPS) && SameValue(SPS, other.SPS) &&
         SameValue(SaleAdd, other.SaleAdd) && LoanVol == other.LoanVol;
}

// ----- TStockScoreData -----

void TStockScoreData::FromJA(const TJsonArray& ja) { ReadJA(ja); }
void TStockScoreData::FromJA(const TFlatValue& ja) { ReadJA(ja); }
void TStockScoreData::FromJA(const TMasterValue& ja) { ReadJA(ja); }

template <class JA>
void TStockScoreData::ReadJA(const JA& ja) {
  const size_t count = Count(ja);
  if (count < 2) return;
  ChartScore = Float(ja, 0);
  SPScore = Float(ja, 1);
  // The dates and the standard score come as a group: with three or four elements none of them is
  // read, and they keep their earlier values.
  if (count > 4) {
    ScoreDate = Float(ja, 2);
    StdScore = Float(ja, 3);
    StdScoreDate = Float(ja, 4);
  }
  if (count >= 6) ScoreChange = Float(ja, 5);
}

void TStockScoreData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  // All six are written each time, so reading the array back fills every optional field.
  for (double value : {ChartScore, SPScore, ScoreDate, StdScore, StdScoreDate, ScoreChange}) {
    ja.push_back(value);
  }
}

TJsonArray TStockScoreData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TStockScoreData::ToJson() const { return Compact(ToJA()); }

bool TStockScoreData::IsSame(const TStockScoreData& other) const {
  return ChartScore == other.ChartScore && SPScore == other.SPScore &&
         ScoreDate == other.ScoreDate && StdScore == other.StdScore &&
         StdScoreDate == other.StdScoreDate && ScoreChange == other.ScoreChange;
}

// The plain mean of both scores, cut to one decimal: 70 and 75 give 72.5.
double TStockScoreData::TotalScore() const { return TruncToDigits((ChartScore + SPScore) / 2, 1); }

double TStockScoreData::ScoreChangeCalc() const {
  const double total = TotalScore();
  // Without a positive standard score or total there is nothing to compare, so 0 can mean that as
  // well as no change. A total of 72.5 against a standard of 70 gives 2.5. ScoreChange is not
  // updated.
  if (StdScore <= 0 || total <= 0) return 0;
  return TruncToDigits(total - StdScore, 1);
}

// ----- TBlackListData -----

void TBlackListData::FromJA(const TJsonArray& ja) {
  const size_t count = Count(ja);
  // Code, description and time are required; the stock name is optional, and the old one stays if
  // it is absent.
  if (count <= 2) return;
  StockCode = Text(ja, 0);
  Desc = Text(ja, 1);
  TimeStamp = DateTime(ja, 2);
  if (count > 3) StockName = Text(ja, 3);
}

void TBlackListData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  ja.push_back(Desc);
  // Written whole, without the DateOf used for T in the flow records, so the time of day is kept.
  ja.push_back(TimeStamp);
  ja.push_back(StockName);
}

TJsonArray TBlackListData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TBlackListData::ToJson() const { return Compact(ToJA()); }

}  // namespace Data::Types
