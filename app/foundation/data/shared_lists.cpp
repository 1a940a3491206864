/*
 * Converts the records of nine server lists to and from positional JSON arrays, builds their keys
 * and compare texts, and constructs the lists themselves. Incoming arrays pass through a FromJA
 * into a record, and a ToJA writes the same positions back, so the two sides of a record must
 * change together. The list constructors take their display name and maximum from the kSharedLists
 * table by DataId. Keys decide which entry a record belongs to, while the compare texts and IsSame
 * tell whether its content differs. The lists are process-wide state reached through the accessor
 * functions at the end.
 */
#include "app/foundation/data/shared_lists.h"

#include <climits>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "app/foundation/data/positional_ja.h"
#include "app/foundation/json_util.h"
#include "app/foundation/sys_utils.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace Data::Items::Shared {

namespace {

using namespace Data::Types::positional;

// The table is a compile-time constant, so it is ready whenever a list constructor reads it. The
// first row doubles as the fallback of SharedRow, which makes the row order matter. Only the
// keyword history has a maximum.
constexpr TServerListInfo kSharedLists[] = {
    {kSearchKeywordHistoryDataId, "종목 키워드 검색 내역", "data\\136.json",
     kSearchKeywordHistoryMaxCount, &ListAccessor<&SearchKeywordHistoryItems>},
    {kTopDeclineStockDataId, "하락률 상위 100 종목", "data\\140.json", kNoItemLimit,
     &ListAccessor<&TopDeclineStockItems>},
    {kExecutivesDataId, "재무종합 경영진", "data\\142.json", kNoItemLimit,
     &ListAccessor<&ExecutivesItems>},
    {kMajorStockHolderDataId, "재무종합 대주주현황", "data\\144.json", kNoItemLimit,
     &ListAccessor<&MajorStockHolderItems>},
    {kPerfGoldLogicDataId, "실적포착", "data\\150.json", kNoItemLimit,
     &ListAccessor<&PerfGoldLogicItems>},
    {kPFTurnAroundLogicDataId, "실적포착-턴어라운드", "data\\152.json", kNoItemLimit,
     &ListAccessor<&PFTurnAroundLogicItems>},
    {kTopBizProfitsDataId, "TOP100-영업이익", "data\\154.json", kNoItemLimit,
     &ListAccessor<&TopBizProfitsItems>},
    {kRealtimeVIDataId, "실시간 VI", "data\\156.json", kNoItemLimit, &ListAccessor<&RealtimeVIItems>},
    {kTodayCompIndexDataId, "당일 지수 정보", "data\\200.json", kNoItemLimit,
     &ListAccessor<&TodayCompIndexItems>},
};

// An id without a row gets the first row, so a list built before its row is added here would carry
// the history's name and its maximum of 100.
const TServerListInfo& SharedRow(int dataId) {
  const TServerListInfo* row = FindListRow(kSharedLists, dataId);
  return row != nullptr ? *row : kSharedLists[0];
}
std::string SharedNameOf(int dataId) { return std::string(SharedRow(dataId).DataName); }
int MaxOf(int dataId) { return SharedRow(dataId).MaxItemCount; }

// Fractions of a second are dropped, so two searches by the same user for the same keyword within
// one second share a key. NN is the minutes field, as MM is the month.
constexpr const char* kKeyTimeFormat = "YYYY-MM-DD HH:NN:SS";
// The career text counts from this character on (1-based) in the compare text of an officer.
constexpr int kCareerCompareFrom = 64;
// Decimals kept of the top average; finer movements do not count as a change.
constexpr int kTopAvgDigits = 2;

// Written as a negated comparison because every ordered comparison with NaN is false: NaN <= 0
// fails and the result is true, whereas value > 0 would turn NaN away. 0 gives false, 0.5 gives
// true.
bool IsAboveZeroOrNaN(double value) { return !(value <= 0); }

// The flag tells the formatter that the value is already in UTC after the conversion, so it must
// not be treated as local time again.
std::string IsoUtcText(TDateTime local) {
  return platform::DateToISO8601(platform::LocalToUniversal(local), /*inputIsUTC*/ true);
}

// One field of a time text: digits only.
bool ParseTimeField(std::string_view text, int& out) {
  // Nine digits at most keep the sum within an int: 999999999 fits, while ten digits could
  // overflow. An empty field fails too, which refuses texts such as "9::30".
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    // Builds the number from the left: "45" gives 4, then 4 * 10 + 5 = 45.
    value = value * 10 + (c - '0');
  }
  // Written only on success, so a failed parse leaves the caller's value alone.
  out = value;
  return true;
}

// The fixed time rule of the Korean settings: "H:N", "H:N:S" or "H:N:S.Z", ":" separating the
// fields, surrounding blanks ignored; never the user's locale.
bool TryStrToTimeFixed(std::string_view input, TDateTime& out) {
  // The trimmed copy must stay alive through the whole function, since rest and millisText are
  // views into it.
  const std::string text = platform::Trim(input);
  std::string_view rest = text;
  std::string_view millisText;
  // Splits at the first dot. A second dot ends up in millisText, where the digits-only rule
  // refuses it.
  if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
    millisText = rest.substr(dot + 1);
    rest = rest.substr(0, dot);
  }
  // Fields not given stay 0, so "9:30" means 9:30:00.
  int fields[3] = {0, 0, 0};
  int count = 0;
  while (true) {
    const size_t colon = rest.find(':');
    // Checked before fields[count] is written. In "1:2:3:4" the third colon starts a fourth round
    // with count at 3, which returns here instead of writing past the array.
    if (count == 3) return false;
    // Without a further colon the position is npos, and substr(0, npos) takes all that remains, so
    // the last field needs no case of its own.
    if (!ParseTimeField(rest.substr(0, colon), fields[count])) return false;
    ++count;
    if (colon == std::string_view::npos) break;
    rest = rest.substr(colon + 1);
  }
  // A single number such as "930" is no time; hours and minutes are the least accepted.
  if (count < 2) return false;
  int millis = 0;
  // The search for the dot catches "9:30:15.", whose millisecond part is empty and must fail
  // rather than pass as 0. Milliseconds also need the seconds field, so "9:30.5" is refused. The
  // digits are a whole count, not a fraction: ".5" gives 5 milliseconds.
  if (!millisText.empty() || text.find('.') != std::string::npos) {
    if (count < 3 || !ParseTimeField(millisText, millis)) return false;
  }
  // The fields are known only to be digits up to here; whether they form a time of day is decided
  // by TryEncodeTime.
  return platform::TryEncodeTime(fields[0], fields[1], fields[2], millis, out);
}

// Keeps a time text and its parsed value in step. An unchanged text returns before parsing, so a
// time that was assigned directly survives setting the same text again.
void SetTimeText(std::string& storedText, TDateTime& time, const std::string& text) {
  if (text == storedText) return;
  storedText = text;
  TDateTime parsed = 0;
  // An unreadable text gives 0, the same value as midnight; the stored text is what tells the two
  // apart.
  time = TryStrToTimeFixed(text, parsed) ? parsed : 0;
}

}  // namespace

// The span views a static constant array, so it stays valid for the whole run and owns nothing.
std::span<const TServerListInfo> SharedLists() { return kSharedLists; }

// ----- Records -----

void TSearchKeywordHistoryData::SetTopAvg(double value) {
  // The cut value is compared, not the raw one, so the time stamp moves only when the kept
  // decimals do. Setting 3.149 and then 3.141 stores 3.14 once. A first value of 0.004 cuts to 0,
  // equals the initial 0 and leaves the time stamp at 0.
  const double cut = TruncToDigits(value, kTopAvgDigits);
  if (cut == FTopAvg) return;
  FTopAvg = cut;
  FTopAvgTimeStamp = platform::Now();
}

// IsSame and the comparison of whole detail lists rest on this text, so what is left out here does
// not count as a change, such as an edit within the first 63 characters of the career. INT_MAX as
// the length means up to the end.
std::string TExecutivesDetail::CompareText() const {
  return platform::Format("%s|%s|%d|%s", title_nm, nm, stk_cnt,
                          platform::Trim(platform::Utf8Copy(carr, kCareerCompareFrom, INT_MAX)));
}

// Leaves out shares and career, so an officer whose holding changes keeps the key while
// CompareText differs.
std::string TExecutivesDetail::Key() const { return platform::Format("%s|%s|", title_nm, nm); }

// One blank detail gives "||0|", so it still differs from an empty list, which gives an empty
// text.
std::string TExecutivesData::CompareDetailsText(const std::vector<TExecutivesDetail>& details) {
  std::string text;
  for (size_t i = 0; i < details.size(); ++i) {
    if (i > 0) text += '|';
    text += details[i].CompareText();
  }
  return text;
}

// Ratios are rounded by the format, so a difference that vanishes at 2 decimals is no change.
// Holder "A", relation "B", type "C" with 100, 5.123, 0 and 0 gives "A|B|C|1005.1200.00".
std::string TMajorStockHolderDetail::CompareText() const {
  return platform::Format("%s|%s|%s|%d%.2f%d%.2f", kor_nm, rel, stkhldr_tp, noml_stk_cnt,
                          noml_stk_rt, prio_stk_cnt, prio_stk_rt);
}

// Joins in the order of the vector, so moving a holder to another place counts as a change even
// when no figure does.
std::string TMajorStockHolderData::CompareDetailsText(
    const std::vector<TMajorStockHolderDetail>& details) {
  std::string text;
  for (size_t i = 0; i < details.size(); ++i) {
    if (i > 0) text += '|';
    text += details[i].CompareText();
  }
  return text;
}

std::string TPerfGoldLogicDataTypeHelper::ToText(TPerfGoldLogicDataType value) {
  switch (value) {
    case TPerfGoldLogicDataType::pgQuarter:
      return "분기";
    case TPerfGoldLogicDataType::pgYear:
      return "연간";
  }
  // Reachable although the switch names both values: FromJA casts the received number to the
  // enumeration without a range check, so a 2 arrives here and gets an empty text.
  return {};
}

std::string TPFTurnAroundLogicDataTypeHelper::ToText(TPFTurnAroundLogicDataType value) {
  switch (value) {
    case TPFTurnAroundLogicDataType::taQuarter:
      return "분기";
    case TPFTurnAroundLogicDataType::taYear:
      return "연간";
  }
  return {};
}

std::string TRealtimeVITypeHelper::ToText(TRealtimeVIType value) {
  switch (value) {
    case TRealtimeVIType::rviStatic:
      return "정적";
    case TRealtimeVIType::rviDynamic:
      return "동적";
  }
  return {};
}

// The code is taken by value and moved in, so a caller passing a temporary pays for no copy.
TPerfGoldLogicData TPerfGoldLogicData::Create(std::string stockCode,
                                              TPerfGoldLogicDataType dataType, int logicIdx) {
  TPerfGoldLogicData data;
  data.StockCode = std::move(stockCode);
  data.DataType = dataType;
  data.LogicIdx = logicIdx;
  return data;
}

TPFTurnAroundLogicData TPFTurnAroundLogicData::Create(std::string stockCode,
                                                      TPFTurnAroundLogicDataType dataType,
                                                      int logicIdx) {
  TPFTurnAroundLogicData data;
  data.StockCode = std::move(stockCode);
  data.DataType = dataType;
  data.LogicIdx = logicIdx;
  return data;
}

// Goes through SetTimeText so that the text and TimeIn change together.
void TRealtimeVIData::SetTimeInText(const std::string& text) {
  SetTimeText(FTimeInText, TimeIn, text);
}

void TRealtimeVIData::SetTimeOutText(const std::string& text) {
  SetTimeText(FTimeOutText, TimeOut, text);
}

void TRealtimeVIData::FromJA(const TJsonArray& ja) {
  // Unlike TTodayCompIndexData, a short array keeps the previous values here. From this check on
  // the fields are replaced one after another, so a raise at a later element leaves the earlier
  // ones already new.
  if (Count(ja) < 10) return;
  StockCode = Text(ja, 0);
  // The number is kept even outside the enumeration, so it goes back out unchanged in ToJA and
  // shows as an empty text.
  VIType = static_cast<TRealtimeVIType>(Int(ja, 1));
  VIPrice = Int(ja, 2);
  VIDispRate = Float(ja, 3);
  Price = Int(ja, 4);
  CH = Int(ja, 5);
  CR = Float(ja, 6);
  StdPrice = Int(ja, 7);
  // The setters are needed here: assigning the texts alone would leave TimeIn and TimeOut at their
  // old values.
  SetTimeInText(Text(ja, 8));
  SetTimeOutText(Text(ja, 9));
}

void TRealtimeVIData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(StockCode);
  ja.push_back(static_cast<int>(VIType));
  ja.push_back(VIPrice);
  ja.push_back(VIDispRate);
  ja.push_back(Price);
  ja.push_back(CH);
  ja.push_back(CR);
  ja.push_back(StdPrice);
  // The received texts are written instead of TimeIn and TimeOut, so even a text that is no time
  // survives the round trip. A time assigned directly is not sent.
  ja.push_back(FTimeInText);
  ja.push_back(FTimeOutText);
}

TJsonArray TRealtimeVIData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TRealtimeVIData::ToJson(bool compact) const {
  // ToText asks for pretty output, the opposite of compact, hence the negation.
  return TJsonUtil::ToText(ToJA(), /*pretty*/ !compact);
}

void TTodayCompIndexData::FromJA(const TJsonArray& ja) {
  // Clearing comes before the length check, so a short array cannot leave the figures of an
  // earlier one. The cleared record has no Upcode and therefore fails IsValid.
  Clear();
  if (Count(ja) < 15) return;
  Upcode = Text(ja, 0);
  UpName = Text(ja, 1);
  jisu = Float(ja, 2);
  debi = Float(ja, 3);
  debipercent = Float(ja, 4);
  volume = Float(ja, 5);
  volrate = Float(ja, 6);
  cntup = Int(ja, 7);
  cnthigh = Int(ja, 8);
  cntsame = Int(ja, 9);
  cntdown = Int(ja, 10);
  cntlow = Int(ja, 11);
  cntjong = Int(ja, 12);
  fore = Int(ja, 13);
  ki = Int(ja, 14);
}

void TTodayCompIndexData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(Upcode);
  ja.push_back(UpName);
  // The order in the braces is the wire order. These five reals fill positions 2 to 6 and the
  // eight counts below fill 7 to 14, which makes the 15 elements FromJA asks for.
  for (const double value : {jisu, debi, debipercent, volume, volrate}) ja.push_back(value);
  for (const int value : {cntup, cnthigh, cntsame, cntdown, cntlow, cntjong, fore, ki}) {
    ja.push_back(value);
  }
}

TJsonArray TTodayCompIndexData::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TTodayCompIndexData::ToJson(bool compact) const {
  return TJsonUtil::ToText(ToJA(), /*pretty*/ !compact);
}

bool TTodayCompIndexData::IsSame(const TTodayCompIndexData& other) const {
  if (Upcode != other.Upcode || UpName != other.UpName) return false;
  // The two arrays are compared by index, so a new field must go to the same place in both, as
  // with the counts below.
  const double reals[] = {jisu, debi, debipercent, volume, volrate};
  const double otherReals[] = {other.jisu, other.debi, other.debipercent, other.volume,
                               other.volrate};
  for (size_t i = 0; i < std::size(reals); ++i) {
    if (!platform::SameValue(reals[i], otherReals[i])) return false;
  }
  const int counts[] = {cntup, cnthigh, cntsame, cntdown, cntlow, cntjong, fore, ki};
  const int otherCounts[] = {other.cntup,  other.cnthigh, other.cntsame, other.cntdown,
                             other.cntlow, other.cntjong, other.fore,    other.ki};
  for (size_t i = 0; i < std::size(counts); ++i) {
    // The casts select the tolerance of singles, which is relative for large figures. Comparing
    // the ints directly would report 50000 against 50001 as a change.
    if (!platform::SameValue(static_cast<float>(counts[i]), static_cast<float>(otherCounts[i]))) {
      return false;
    }
  }
  return true;
}

bool TTodayCompIndexData::IsValid() const {
  // Only the code, the index value and the volume decide; a record with an empty name or all
  // counts at 0 is still valid.
  return !Upcode.empty() && IsAboveZeroOrNaN(jisu) && IsAboveZeroOrNaN(volume);
}

// ----- Traits -----

std::string TSearchKeywordHistoryTraits::Key(const TSearchKeywordHistoryData& data) {
  return platform::Format("%s|%s|%s", platform::FormatDateTime(kKeyTimeFormat, data.TimeStamp),
                          data.Keyword, data.UserId);
}

void TSearchKeywordHistoryTraits::ToJA(const TSearchKeywordHistoryData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(IsoUtcText(data.TimeStamp));
  ja.push_back(data.Keyword);
  ja.push_back(data.ResultCount);
  ja.push_back(data.UserId);
  // Created explicitly as an array so that a search without hits writes [] as the fifth element; a
  // default JSON value would be null.
  TJsonArray codes = TJsonArray::array();
  for (const std::string& code : data.ResultArrays) codes.push_back(code);
  ja.push_back(std::move(codes));
}

TSearchKeywordHistoryData TSearchKeywordHistoryTraits::FromJA(const TJsonArray& ja) {
  TSearchKeywordHistoryData data;
  // A short array yields a default record and no error, so the caller can tell it only by its
  // empty fields. The other traits handle short arrays the same way.
  if (Count(ja) < 5) return data;
  data.TimeStamp = DateTime(ja, 0);
  data.Keyword = Text(ja, 1);
  data.ResultCount = Int(ja, 2);
  data.UserId = Text(ja, 3);
  const TJsonArray& codes = Nested(ja, 4);
  const size_t count = Count(codes);
  // Reserving first avoids repeated reallocation while the codes are appended.
  data.ResultArrays.reserve(count);
  for (size_t i = 0; i < count; ++i) data.ResultArrays.push_back(Text(codes, i));
  return data;
}

void TTopDeclineStockTraits::ToJA(const TTopDeclineStockData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.StockCode);
}

TTopDeclineStockData TTopDeclineStockTraits::FromJA(const TJsonArray& ja) {
  TTopDeclineStockData data;
  if (Count(ja) < 1) return data;
  data.StockCode = Text(ja, 0);
  return data;
}

void TExecutivesTraits::ToJA(const TExecutivesData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.StockCode);
  ja.push_back(data.acc_ym);
  TJsonArray details = TJsonArray::array();
  for (const TExecutivesDetail& d : data.details) {
    details.push_back(TJsonArray::array({d.title_nm, d.nm, d.stk_cnt, d.carr}));
  }
  // Added as one nested element, so the outer array has 3 elements however many officers there
  // are.
  ja.push_back(std::move(details));
}

TExecutivesData TExecutivesTraits::FromJA(const TJsonArray& ja) {
  TExecutivesData data;
  if (Count(ja) < 3) return data;
  data.StockCode = Text(ja, 0);
  data.acc_ym = Text(ja, 1);
  const TJsonArray& details = Nested(ja, 2);
  // Sized up front so that every detail keeps the index of its source element. With three elements
  // of which the second has only 2 fields, details[1] stays blank and the list still has 3
  // entries.
  data.details.resize(Count(details));
  for (size_t i = 0; i < data.details.size(); ++i) {
    const TJsonArray& element = Nested(details, i);
    if (Count(element) < 4) continue;
    TExecutivesDetail& d = data.details[i];
    d.title_nm = Text(element, 0);
    d.nm = Text(element, 1);
    d.stk_cnt = Int(element, 2);
    d.carr = Text(element, 3);
  }
  return data;
}

void TMajorStockHolderTraits::ToJA(const TMajorStockHolderData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.StockCode);
  ja.push_back(data.acc_ym);
  TJsonArray details = TJsonArray::array();
  for (const TMajorStockHolderDetail& d : data.details) {
    // The seven values follow the positions read in FromJA; counts and ratios alternate, so
    // swapping two would still produce numbers and go unnoticed.
    details.push_back(TJsonArray::array({d.kor_nm, d.rel, d.stkhldr_tp, d.noml_stk_cnt,
                                         d.noml_stk_rt, d.prio_stk_cnt, d.prio_stk_rt}));
  }
  ja.push_back(std::move(details));
}

TMajorStockHolderData TMajorStockHolderTraits::FromJA(const TJsonArray& ja) {
  TMajorStockHolderData data;
  if (Count(ja) < 3) return data;
  data.StockCode = Text(ja, 0);
  data.acc_ym = Text(ja, 1);
  const TJsonArray& details = Nested(ja, 2);
  data.details.resize(Count(details));
  for (size_t i = 0; i < data.details.size(); ++i) {
    const TJsonArray& element = Nested(details, i);
    // An incomplete holder stays as a blank entry and is not dropped, as with the officers.
    if (Count(element) < 7) continue;
    TMajorStockHolderDetail& d = data.details[i];
    d.kor_nm = Text(element, 0);
    d.rel = Text(element, 1);
    d.stkhldr_tp = Text(element, 2);
    d.noml_stk_cnt = Int(element, 3);
    d.noml_stk_rt = Float(element, 4);
    d.prio_stk_cnt = Int(element, 5);
    d.prio_stk_rt = Float(element, 6);
  }
  return data;
}

std::string TPerfGoldLogicTraits::Key(const TPerfGoldLogicData& data) {
  // Uses the key function of the list, so a lookup by code and type builds exactly the text under
  // which the record is known.
  return TPerfGoldLogicItems::Key(data.StockCode, data.DataType);
}

void TPerfGoldLogicTraits::ToJA(const TPerfGoldLogicData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.StockCode);
  ja.push_back(static_cast<int>(data.DataType));
  // Travels in the array although the key and IsSame ignore it, so two records differing only here
  // count as the same.
  ja.push_back(data.LogicIdx);
}

TPerfGoldLogicData TPerfGoldLogicTraits::FromJA(const TJsonArray& ja) {
  TPerfGoldLogicData data;
  if (Count(ja) < 3) return data;
  data.StockCode = Text(ja, 0);
  data.DataType = static_cast<TPerfGoldLogicDataType>(Int(ja, 1));
  data.LogicIdx = Int(ja, 2);
  return data;
}

std::string TPFTurnAroundLogicTraits::Key(const TPFTurnAroundLogicData& data) {
  // The number is the ordinal of the type, so renumbering the enumeration would change the keys as
  // well as the arrays.
  return platform::Format("%s|%d|", data.StockCode, static_cast<int>(data.DataType));
}

void TPFTurnAroundLogicTraits::ToJA(const TPFTurnAroundLogicData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.StockCode);
  ja.push_back(static_cast<int>(data.DataType));
  ja.push_back(data.LogicIdx);
}

TPFTurnAroundLogicData TPFTurnAroundLogicTraits::FromJA(const TJsonArray& ja) {
  TPFTurnAroundLogicData data;
  if (Count(ja) < 3) return data;
  data.StockCode = Text(ja, 0);
  data.DataType = static_cast<TPFTurnAroundLogicDataType>(Int(ja, 1));
  data.LogicIdx = Int(ja, 2);
  return data;
}

void TTopBizProfitsTraits::ToJA(const TTopBizProfitsData& data, TJsonArray& ja) {
  if (!ArrayTarget(ja)) return;
  ja.push_back(data.StockCode);
  // The detail's own array becomes a single nested element, which keeps the outer length at 2
  // whatever the detail holds.
  ja.push_back(data.Detail.ToJA());
}

TTopBizProfitsData TTopBizProfitsTraits::FromJA(const TJsonArray& ja) {
  TTopBizProfitsData data;
  if (Count(ja) < 2) return data;
  data.StockCode = Text(ja, 0);
  data.Detail.FromJA(Nested(ja, 1));
  return data;
}

std::string TRealtimeVITraits::Key(const TRealtimeVIData& data) {
  return TRealtimeVIItems::ItemKeyEx(data);
}

TRealtimeVIData TRealtimeVITraits::FromJA(const TJsonArray& ja) {
  TRealtimeVIData data;
  // The record is new, so when a short array leaves it untouched the result is a default record.
  data.FromJA(ja);
  return data;
}

// ----- Lists -----

TSearchKeywordHistoryItems::TSearchKeywordHistoryItems()
    : TCustomItemsWithMsg(kSearchKeywordHistoryDataId, SharedNameOf(kSearchKeywordHistoryDataId),
                          MaxOf(kSearchKeywordHistoryDataId)) {}

TTopDeclineStockItems::TTopDeclineStockItems()
    : TCustomItemsWithMsg(kTopDeclineStockDataId, SharedNameOf(kTopDeclineStockDataId),
                          MaxOf(kTopDeclineStockDataId)) {}

TExecutivesItems::TExecutivesItems()
    : TCustomItemsWithMsg(kExecutivesDataId, SharedNameOf(kExecutivesDataId),
                          MaxOf(kExecutivesDataId)) {}

TMajorStockHolderItems::TMajorStockHolderItems()
    : TCustomItemsWithMsg(kMajorStockHolderDataId, SharedNameOf(kMajorStockHolderDataId),
                          MaxOf(kMajorStockHolderDataId)) {}

TPerfGoldLogicItems::TPerfGoldLogicItems()
    : TCustomItemsWithMsg(kPerfGoldLogicDataId, SharedNameOf(kPerfGoldLogicDataId),
                          MaxOf(kPerfGoldLogicDataId)) {}

std::string TPerfGoldLogicItems::Key(const std::string& stockCode,
                                     TPerfGoldLogicDataType dataType) {
  // Code "A1" with pgYear gives "A1|1|". The closing bar is part of the key, so a hand-built text
  // without it would not match.
  return platform::Format("%s|%d|", stockCode, static_cast<int>(dataType));
}

TPFTurnAroundLogicItems::TPFTurnAroundLogicItems()
    : TCustomItemsWithMsg(kPFTurnAroundLogicDataId, SharedNameOf(kPFTurnAroundLogicDataId),
                          MaxOf(kPFTurnAroundLogicDataId)) {}

TTopBizProfitsItems::TTopBizProfitsItems()
    : TCustomItemsWithMsg(kTopBizProfitsDataId, SharedNameOf(kTopBizProfitsDataId),
                          MaxOf(kTopBizProfitsDataId)) {}

TRealtimeVIItems::TRealtimeVIItems()
    : TCustomItemsWithMsg(kRealtimeVIDataId, SharedNameOf(kRealtimeVIDataId),
                          MaxOf(kRealtimeVIDataId)) {}

std::string TRealtimeVIItems::ItemKeyEx(const ItemPtr& item) {
  // The empty text cannot be mistaken for a real key, since those contain two bars even with an
  // empty code.
  return item ? ItemKeyEx(item->Data()) : std::string();
}

std::string TRealtimeVIItems::ItemKeyEx(const TRealtimeVIData& data) {
  return ItemKeyEx(data.StockCode, data.VIType);
}

std::string TRealtimeVIItems::ItemKeyEx(const std::string& stockCode, TRealtimeVIType viType) {
  // Trigger price and deviation rate stay out of the key, so a later interruption of the same type
  // for the same stock has the same key, and IsSame reveals the difference.
  return platform::Format("%s|%d|", stockCode, static_cast<int>(viType));
}

TTodayCompIndexItems::TTodayCompIndexItems()
    : TCustomItemsWithMsg(kTodayCompIndexDataId, SharedNameOf(kTodayCompIndexDataId),
                          MaxOf(kTodayCompIndexDataId)) {}

// ----- Process-wide lists -----

TSearchKeywordHistoryItems& SearchKeywordHistoryItems() {
  // The table refers to this and the following accessors by address only, so listing the rows does
  // not create a list; calling the accessor does.
  return platform::Singleton<TSearchKeywordHistoryItems>::Instance();
}
TTopDeclineStockItems& TopDeclineStockItems() {
  return platform::Singleton<TTopDeclineStockItems>::Instance();
}
TExecutivesItems& ExecutivesItems() { return platform::Singleton<TExecutivesItems>::Instance(); }
TMajorStockHolderItems& MajorStockHolderItems() {
  return platform::Singleton<TMajorStockHolderItems>::Instance();
}
TPerfGoldLogicItems& PerfGoldLogicItems() {
  return platform::Singleton<TPerfGoldLogicItems>::Instance();
}
TPFTurnAroundLogicItems& PFTurnAroundLogicItems() {
  return platform::Singleton<TPFTurnAroundLogicItems>::Instance();
}
TTopBizProfitsItems& TopBizProfitsItems() {
  return platform::Singleton<TTopBizProfitsItems>::Instance();
}
TRealtimeVIItems& RealtimeVIItems() { return platform::Singleton<TRealtimeVIItems>::Instance(); }
TTodayCompIndexItems& TodayCompIndexItems() {
  return platform::Singleton<TTodayCompIndexItems>::Instance();
}

}  // namespace Data::Items::Shared
