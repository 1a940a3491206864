/*
 * Turns market and expert records into positional JSON arrays and back, and keeps them in
 * process-wide lists that are looked up by text keys. A field table per record type ties array
 * places to members; the shared FromJA, FromFrame, ToJA and IsSame templates hand that table's
 * record to common read, write and compare routines. Incoming changes are parsed into a record,
 * checked or completed where a list needs it (update times, stream ids), then passed to the base
 * list. The tables have to stand before the explicit instantiations that use them. The functions
 * at the end give access to one shared instance of each list.
 */
#include "app/foundation/data/shared_data_items.h"

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/frame_value.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/data/record_table.h"
#include "app/foundation/json_util.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <utility>

namespace Shared::Data::Items {

using namespace ::Data::Types::positional;

namespace {

constexpr char kDateKeyFormat[] = "yyyy-mm-dd";
constexpr char kTitleFormat[] = "MM월DD일 dddd";

// Indexed by the ordinal of TTopMarketCapType, as is kTopMarketCapDataIds below. The two arrays
// must keep the same order as the enum, or a list gets the name of one market and the data id of
// another.
const char* const kTopMarketCapNames[] = {
    "종합 시가총액 상위 100종목", "코스피 시가총액 상위 100종목", "코스닥 시가총액 상위 100종목"};
const int kTopMarketCapDataIds[] = {kTopMarketCapAllDataId, kTopMarketCapKospiDataId,
                                    kTopMarketCapKosdaqDataId};
// Indexed by the ordinal of TIndexSPSimpleType. Ordinal 0 has an empty text, so the first real
// name sits at 1; a new type needs its text added at the matching place.
const char* const kIndexSPSimpleTexts[] = {"",
                                           "코스피지수",
                                           "코스닥지수",
                                           "코스피선물",
                                           "E-Mini나스닥100",
                                           "상해종합지수",
                                           "원/달러 환율"};

// One row of the built-in expert list, which PrepareDefaults turns into a TExpertData. The
// pointers refer to string literals, so nothing here owns or frees them.
struct TDefaultExpert {
  const char* Id;
  const char* Name;
  const char* Link;  // the expert's video channel; a deployment value
};
const TDefaultExpert kDefaultExperts[] = {
    {"1", "전문가1", ""},
    {"2", "전문가2", ""},
    {"3", "전문가3", ""},
};

// Gives a pointer into jo, or null when the key is absent, so callers can tell a missing member
// from one that is present. The pointer is good only while jo lives and is not changed.
const TJsonBaseObject* Member(const TJsonObject& jo, const char* key) {
  const auto it = jo.find(key);
  return it == jo.end() ? nullptr : &*it;
}
// A missing member comes back as empty text, the same as a member holding an empty string. Callers
// that must tell the two apart use Member instead.
std::string MemberText(const TJsonObject& jo, const char* key) {
  const TJsonBaseObject* value = Member(jo, key);
  return value ? JsonToText(*value) : std::string();
}

// A JSON array text parsed into records, one per element; false (nothing built) when the text
// does not parse as an array.
template <class Record>
bool ParseRecords(std::string_view json, std::vector<Record>& out) {
  // A check on the text before the full parse; the parsed value is still tested below, since the
  // loop relies on having an array.
  if (!TJsonUtil::IsJsonArray(json)) return false;
  TJsonArray ja = ParseJsonText(json);
  if (!ja.is_array()) return false;
  // Records are built in a local vector and moved into out at the end, so a parse failure, or an
  // exception from FromJA on the fifth element, leaves the caller's old list whole rather than
  // half replaced.
  std::vector<Record> records;
  records.reserve(ja.size());
  for (const TJsonArray& element : ja) {
    Record record;
    record.FromJA(element);
    records.push_back(std::move(record));
  }
  out = std::move(records);
  return true;
}

}  // namespace

}  // namespace Shared::Data::Items

// ----- The field tables -----

namespace Data::Types::records {

namespace SDI = Shared::Data::Items;
using K = TFieldKind;
using S = TSame;

// The places of the other investor series written after fore, ant and gigwan.
constexpr size_t kIndexSPMChartPaddingCount = 10;

// The number in each Field is its place in the array, here and in the tables below. It is the
// exchanged format: moving a member in the struct is harmless, but changing a place number breaks
// arrays already stored or sent.
template <>
struct TRecordTable<SDI::TExpertTopPickData> {
  using R = SDI::TExpertTopPickData;
  static constexpr size_t kMinCount = 2;
  static constexpr auto kFields =
      std::tuple{Field(0, &R::StockCode, K::Text), Field(1, &R::LossCutPrice, K::Int)};
};

template <>
struct TRecordTable<SDI::TExpertStockCompData> {
  using R = SDI::TExpertStockCompData;
  static constexpr size_t kMinCount = 3;
  static constexpr auto kFields = std::tuple{
      Field(0, &R::Title, K::Text), Field(1, &R::StockCode, K::Text), Field(2, &R::Date, K::Text)};
};

template <>
struct TRecordTable<SDI::TExpertData> {
  using R = SDI::TExpertData;
  static constexpr size_t kMinCount = 4;
  // Place 3 goes through an accessor pair rather than a member, so reading a record also rebuilds
  // the parsed top picks that belong to the text. Place 4 lies past kMinCount: a four-element
  // array is long enough and simply has no FIdx.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::FId, K::Text), Field(1, &R::FName, K::Text), Field(2, &R::FLink, K::Text),
      Accessor(3, &R::TopPicksJson, &R::SetTopPicksJson, K::Text, S::IgnoreCase),
      Field(4, &R::FIdx, K::Int, S::Exact, 5)};
};

template <>
struct TRecordTable<SDI::TStockCompData> {
  using R = SDI::TStockCompData;
  static constexpr size_t kMinCount = 3;
  // The same layout idea as the expert table: the nested list travels as JSON text through its
  // setter, and FIdx at place 3 is beyond the three required elements.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::FId, K::Text), Field(1, &R::FName, K::Text),
      Accessor(2, &R::StockCompJson, &R::SetStockCompJson, K::Text, S::IgnoreCase),
      Field(3, &R::FIdx, K::Int, S::Exact, 4)};
};

template <>
struct TRecordTable<SDI::TTopMarketCapData> {
  using R = SDI::TTopMarketCapData;
  static constexpr size_t kMinCount = 3;
  // MarketCap uses the 64-bit kind because such sums outgrow 32 bits. No is marked Ignored, so it
  // is carried in the array but a difference in it alone does not make two rows differ.
  static constexpr auto kFields =
      std::tuple{Field(0, &R::StockCode, K::Text), Field(1, &R::MarketCap, K::UInt64),
                 Field(2, &R::No, K::Int, S::Ignored)};
};

template <>
struct TRecordTable<SDI::TCPExpertData> {
  using R = SDI::TCPExpertData;
  static constexpr size_t kMinCount = 5;
  // The two ids and the expert's name decide sameness; the other fields are marked Ignored.
  // ExpHomeUrl at place 5 needs a sixth element, one more than kMinCount asks for.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::CpId, K::Text),
      Field(1, &R::ExpId, K::Text),
      Field(2, &R::ExpName, K::Text),
      Field(3, &R::CpName, K::Text, S::Ignored),
      Field(4, &R::IconLink, K::Text, S::Ignored),
      Field(5, &R::ExpHomeUrl, K::Text, S::Ignored, 6)};
};

template <>
struct TRecordTable<SDI::TCompanyData> {
  using R = SDI::TCompanyData;
  static constexpr size_t kMinCount = 3;
  static constexpr auto kFields =
      std::tuple{Field(0, &R::Id, K::Text), Field(1, &R::Name, K::Text),
                 Field(2, &R::IconLink, K::Text, S::Ignored)};
};

template <>
struct TRecordTable<SDI::TExpertExData> {
  using R = SDI::TExpertExData;
  static constexpr size_t kMinCount = 3;
  // Three lengths can occur: three elements hold the base fields, five add CpId and CpName
  // together (both name 5 as their count), and six add ExpHomeUrl. IconLink takes part in the
  // comparison here, unlike in the TCPExpertData and TCompanyData tables.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::ExpId, K::Text),
      Field(1, &R::ExpName, K::Text),
      Field(2, &R::IconLink, K::Text),
      Field(3, &R::CpId, K::Text, S::Ignored, 5),
      Field(4, &R::CpName, K::Text, S::Ignored, 5),
      Field(5, &R::ExpHomeUrl, K::Text, S::Ignored, 6)};
};

template <>
struct TRecordTable<SDI::TStockCompExData> {
  using R = SDI::TStockCompExData;
  static constexpr size_t kMinCount = 5;
  // RegDate is a number in this array form, while FromJO and ToJO carry it as yyyy-mm-dd text. The
  // two forms are not interchangeable.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::ExpId, K::Text), Field(1, &R::RegDate, K::Float),
      Field(2, &R::StockCode, K::Text), Field(3, &R::StockName, K::Text, S::Ignored),
      Field(4, &R::Idx, K::Whole, S::Ignored)};
};

template <>
struct TRecordTable<SDI::TTopPicksExData> {
  using R = SDI::TTopPicksExData;
  static constexpr size_t kMinCount = 5;
  // A new StopLossPrice makes the record differ, but a new StockName or Idx does not, as those two
  // are marked Ignored.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::ExpId, K::Text), Field(1, &R::StockCode, K::Text),
      Field(2, &R::StockName, K::Text, S::Ignored), Field(3, &R::StopLossPrice, K::Int),
      Field(4, &R::Idx, K::Whole, S::Ignored)};
};

template <>
struct TRecordTable<SDI::TPushExData> {
  using R = SDI::TPushExData;
  static constexpr size_t kMinCount = 6;
  static constexpr auto kFields = std::tuple{
      Field(0, &R::PushTime, K::Float), Field(1, &R::GroupId, K::Text),
      Field(2, &R::GroupName, K::Text), Field(3, &R::Title, K::Text),
      Field(4, &R::BodyText, K::Text),  Field(5, &R::Idx, K::Int, S::Ignored)};
};

template <>
struct TRecordTable<SDI::TTotalPickUpData> {
  using R = SDI::TTotalPickUpData;
  static constexpr size_t kMinCount = 5;
  static constexpr auto kFields = std::tuple{
      Field(0, &R::StockCode, K::Text), Field(1, &R::Idx, K::Int, S::Ignored),
      Field(2, &R::IsSP, K::Bool), Field(3, &R::IsChart, K::Bool), Field(4, &R::IsPerf, K::Bool)};
};

template <>
struct TRecordTable<SDI::TTarvelnData> {
  using R = SDI::TTarvelnData;
  static constexpr size_t kMinCount = 5;
  // Both times are compared with the Millisecond mode, whereas the history table below leaves its
  // SignalTime at the default mode.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::StockCode, K::Text), Field(1, &R::SignalTime, K::DateTime, S::Millisecond),
      Field(2, &R::SignalPrice, K::Int), Field(3, &R::SignalStdPrice, K::Int),
      Field(4, &R::UnSignalTime, K::DateTime, S::Millisecond)};
};

template <>
struct TRecordTable<SDI::TTarvelnHistroyData> {
  using R = SDI::TTarvelnHistroyData;
  static constexpr size_t kMinCount = 5;
  static constexpr auto kFields = std::tuple{
      Field(0, &R::StockCode, K::Text), Field(1, &R::SignalType, K::Int),
      Field(2, &R::SignalTime, K::DateTime), Field(3, &R::SignalPrice, K::Int),
      Field(4, &R::SignalStdPrice, K::Int)};
};

template <>
struct TRecordTable<SDI::TIndexSPMChartData> {
  using R = SDI::TIndexSPMChartData;
  static constexpr size_t kMinCount = 4;
  // A written row has 4 + 10 = 14 places: the time, three investor values and the padding. Reading
  // asks for just the first four, so shorter rows are accepted too.
  static constexpr auto kFields =
      std::tuple{Field(0, &R::Time, K::Text, S::IgnoreCase), Field(1, &R::fore, K::Int),
                 Field(2, &R::ant, K::Int), Field(3, &R::gigwan, K::Int),
                 Padding(kIndexSPMChartPaddingCount)};
};

template <>
struct TRecordTable<SDI::TIndexSPSimpleData> {
  using R = SDI::TIndexSPSimpleData;
  static constexpr size_t kMinCount = 10;
  // The update times that Stamped sets are not among these ten places, so they are neither read
  // from an array nor written to one.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::DataType, K::Int), Field(1, &R::jisu, K::Float), Field(2, &R::debi, K::Float),
      Field(3, &R::rate, K::Float),   Field(4, &R::fore, K::Int),   Field(5, &R::gigwan, K::Int),
      Field(6, &R::start, K::Float),  Field(7, &R::high, K::Float), Field(8, &R::low, K::Float),
      Field(9, &R::stand, K::Float)};
};

template <>
struct TRecordTable<SDI::TKWFilterData> {
  using R = SDI::TKWFilterData;
  static constexpr size_t kMinCount = 3;
  // ApiUserId sits past the three required elements, so it may be absent. When present it counts
  // in the comparison, unlike the optional trailing fields marked Ignored in other tables.
  static constexpr auto kFields =
      std::tuple{Field(0, &R::ExpId, K::Text), Field(1, &R::FilterId, K::Int),
                 Field(2, &R::FilterName, K::Text), Field(3, &R::ApiUserId, K::Text, S::Exact, 4)};
};

template <>
struct TRecordTable<SDI::TLiveStreamData> {
  using R = SDI::TLiveStreamData;
  static constexpr size_t kMinCount = 6;
  // ExpName is an optional seventh element and is marked Ignored. Place 0 matters most to the
  // list: a negative StreamId there asks ProcessItemChangeEx for a new id.
  static constexpr auto kFields = std::tuple{
      Field(0, &R::StreamId, K::Int),  Field(1, &R::ExpId, K::Text),
      Field(2, &R::Url, K::Text),      Field(3, &R::Title, K::Text),
      Field(4, &R::DateText, K::Text), Field(5, &R::State, K::Int),
      Field(6, &R::ExpName, K::Text, S::Ignored, 7)};
};

template <>
struct TRecordTable<SDI::TMChartData> {
  using R = SDI::TMChartData;
  static constexpr size_t kMinCount = 2;
  // The only table here that sets this: a row of this type is a plain pair of T and C, so
  // kMinCount is meant as the exact length and not just the lower bound.
  static constexpr bool kExactCount = true;
  static constexpr auto kFields =
      std::tuple{Field(0, &R::T, K::Text), Field(1, &R::C, K::Float, S::Price)};
};

}  // namespace Data::Types::records

namespace Shared::Data::Items {

// The cast down to R is valid because each record type derives from TPositionalRecord of itself.
// Instantiating this with a type that does not would be undefined behavior.
template <class R>
void TPositionalRecord<R>::FromJA(const TJsonArray& ja) {
  ::Data::Types::records::ReadRecord(static_cast<R&>(*this), ja);
}
// Uses the same table as FromJA, so a record filled from a frame value follows the same places and
// kinds as one filled from JSON.
template <class R>
void TPositionalRecord<R>::FromFrame(const ::Data::Types::TFrameValue& ja) {
  ::Data::Types::records::ReadRecord(static_cast<R&>(*this), ja);
}
template <class R>
void TPositionalRecord<R>::ToJA(TJsonArray& ja) const {
  ::Data::Types::records::WriteRecord(static_cast<const R&>(*this), ja);
}
template <class R>
TJsonArray TPositionalRecord<R>::ToJA() const {
  // Begins with an explicit empty array, because a default-constructed JSON value is null and not
  // an array.
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}
template <class R>
bool TPositionalRecord<R>::IsSame(const R& other) const {
  // The result follows the comparison mode of each field in the table, so two records can be the
  // same here while some of their members differ.
  return ::Data::Types::records::SameRecord(static_cast<const R&>(*this), other);
}

// The template bodies live in this source file, so other translation units can link only against
// the types listed here. A new record needs both a table above and a line in this list; without
// the line the build ends in unresolved symbols.
template struct TPositionalRecord<TExpertTopPickData>;
template struct TPositionalRecord<TExpertStockCompData>;
template struct TPositionalRecord<TExpertData>;
template struct TPositionalRecord<TStockCompData>;
template struct TPositionalRecord<TTopMarketCapData>;
template struct TPositionalRecord<TCPExpertData>;
template struct TPositionalRecord<TCompanyData>;
template struct TPositionalRecord<TExpertExData>;
template struct TPositionalRecord<TStockCompExData>;
template struct TPositionalRecord<TTopPicksExData>;
template struct TPositionalRecord<TPushExData>;
template struct TPositionalRecord<TTotalPickUpData>;
template struct TPositionalRecord<TTarvelnData>;
template struct TPositionalRecord<TTarvelnHistroyData>;
template struct TPositionalRecord<TIndexSPMChartData>;
template struct TPositionalRecord<TIndexSPSimpleData>;
template struct TPositionalRecord<TKWFilterData>;
template struct TPositionalRecord<TLiveStreamData>;
template struct TPositionalRecord<TMChartData>;

// ----- TExpertData, TStockCompData -----

TExpertData TExpertData::Create(std::string id, std::string name, std::string link,
                                std::string_view topPicksJson) {
  TExpertData data;
  data.FId = std::move(id);
  data.FName = std::move(name);
  data.FLink = std::move(link);
  // Goes through the setter and not straight to the member, so that the parsed list is filled too.
  // If the text is no JSON array, the record keeps its default picks and the other fields are
  // still set.
  data.SetTopPicksJson(topPicksJson);
  return data;
}

// FTopPicksJson and FTopPicks describe the same data and must change together. Parsing comes
// first: bad text returns early and leaves both as they were, with no error reported. Repeated
// text skips the parse; that test is exact, though the table compares this field without regard to
// case.
void TExpertData::SetTopPicksJson(std::string_view json) {
  if (json == FTopPicksJson) return;
  if (!ParseRecords(json, FTopPicks)) return;
  FTopPicksJson = std::string(json);
}

// The flag is turned around, as ToText takes the opposite sense of compact as its second argument.
std::string TExpertData::ToJson(bool compact) const { return TJsonUtil::ToText(ToJA(), !compact); }

// Keeps the text and the parsed FStockComp in step, in the same way as SetTopPicksJson: equal text
// does no work, and text that cannot be parsed changes neither.
void TStockCompData::SetStockCompJson(std::string_view json) {
  if (json == FStockCompJson) return;
  if (!ParseRecords(json, FStockComp)) return;
  FStockCompJson = std::string(json);
}

std::string TStockCompData::ToJson(bool compact) const {
  return TJsonUtil::ToText(ToJA(), !compact);
}

// ----- TCPExpertData, TStockCompExData -----

std::string TCPExpertData::Key(std::string_view cpId, std::string_view expId) {
  // The key ends in a bar as well: ids C1 and 7 give C1|7|. Lookups must build their key here,
  // since a text without the last bar would find nothing.
  return platform::Format("%s|%s|", cpId, expId);
}

TStockCompExData TStockCompExData::Create(std::string expId, TDateTime regDate,
                                          std::string stockCode, std::string stockName,
                                          int64_t idx) {
  TStockCompExData data;
  data.ExpId = std::move(expId);
  data.RegDate = regDate;
  data.StockCode = std::move(stockCode);
  data.StockName = std::move(stockName);
  data.Idx = idx;
  return data;
}

// Takes the date as text. Text that ParseDate turns down gives RegDate 0, and the record is still
// created, so a caller who needs a real date has to test for that.
TStockCompExData TStockCompExData::Create(std::string expId, std::string_view regDateText,
                                          std::string stockCode, std::string stockName,
                                          int64_t idx) {
  return Create(std::move(expId), ParseDate(regDateText), std::move(stockCode),
                std::move(stockName), idx);
}

// Accepts year-month-day with one to four digits for the year and one or two for the others, so
// 2024-3-5 and 2024-03-05 give the same date. Anything else gives 0, which stands for no date.
TDateTime TStockCompExData::ParseDate(std::string_view text) {
  const std::vector<std::string> parts = platform::SplitString(platform::Trim(text), "-");
  if (parts.size() != 3) return 0;
  int values[3] = {};
  const size_t maxDigits[3] = {4, 2, 2};
  for (size_t i = 0; i < 3; ++i) {
    const std::string& part = parts[i];
    // The length limit also keeps the conversion below within range, as no part has more than four
    // digits.
    if (part.empty() || part.size() > maxDigits[i]) return 0;
    // Refuses signs, inner blanks and trailing letters, so that Atoi sees digits alone. With 2024-
    // 3-5 the blank in the second part ends the parse; blanks around the whole text were trimmed
    // earlier.
    if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return 0;
    }
    values[i] = platform::Atoi(part);
  }
  TDateTime date = 0;
  // Digits alone do not make a date: 2024-02-30 passes the checks above and is turned down here,
  // giving 0.
  return platform::TryEncodeDate(values[0], values[1], values[2], date) ? date : 0;
}

// Drops the time of day, and with it the keys built from this text do too. The format matches what
// ParseDate reads, so a date survives ToJO followed by FromJO.
std::string TStockCompExData::RegDateText() const {
  return platform::FormatDateTime(kDateKeyFormat, RegDate);
}

// Expert 7, stock 005930 on 2024-03-05 gives 7|2024-03-05|005930. The same expert and stock on the
// same day share one id whatever the time of day in RegDate.
std::string TStockCompExData::StockId() const {
  return platform::Format("%s|%s|%s", ExpId, RegDateText(), StockCode);
}

// StockId without the stock part, so the stocks one expert registered on one day share it and can
// be grouped under one title.
std::string TStockCompExData::TitleId() const {
  return platform::Format("%s|%s", ExpId, RegDateText());
}

std::string TStockCompExData::Title() const {
  return platform::FormatDateTime(kTitleFormat, RegDate);
}

void TStockCompExData::FromJO(const TJsonObject& jo) {
  if (!jo.is_object()) return;
  // Clearing after the type check means a value that is no object leaves the record alone, while
  // an object with missing members does not leave old values behind. A missing md ends as RegDate
  // 0.
  Clear();
  ExpId = MemberText(jo, "ti");
  RegDate = ParseDate(MemberText(jo, "md"));
  StockCode = MemberText(jo, "sc");
  StockName = MemberText(jo, "sn");
  if (const TJsonBaseObject* ix = Member(jo, "ix")) Idx = JsonToInt64(*ix);
}

void TStockCompExData::ToJO(TJsonObject& jo) const {
  // A null target becomes an object and is filled. An existing object keeps its other members, and
  // any other kind of value is left untouched by the next test.
  if (jo.is_null()) jo = TJsonObject::object();
  if (!jo.is_object()) return;
  jo["ti"] = ExpId;
  jo["md"] = RegDateText();
  jo["sc"] = StockCode;
  jo["sn"] = StockName;
  jo["ix"] = static_cast<int32_t>(Idx);
}

TJsonObject TStockCompExData::ToJO() const {
  TJsonObject jo = TJsonObject::object();
  ToJO(jo);
  return jo;
}

// ----- Keys -----

std::string TTopPicksExData::Key() const { return platform::Format("%s|%s", ExpId, StockCode); }
std::string TPushExData::Key() const { return platform::Format("%d", Idx); }
// SignalType is part of the key, so one stock can have a separate history entry for each signal
// type. Stock 005930 with type 2 gives 005930|2|.
std::string TTarvelnHistroyData::Key() const {
  return platform::Format("%s|%d|", StockCode, static_cast<int>(SignalType));
}
// Shares GetKey with the list, so an entry can be looked up by its type alone, without a record at
// hand.
std::string TIndexSPSimpleData::Key() const { return TIndexSPSimpleItems::GetKey(DataType); }
// Built by hand: every filter frame asks for it, twice. Written in place, in one piece.
std::string TKWFilterData::Key() const {
  // The longest 32-bit number, -2147483648, takes 11 characters, so to_chars cannot run out of
  // room. It writes no terminating zero, which is why the length is taken from the returned
  // pointer.
  char id[16];
  const size_t idSize = static_cast<size_t>(std::to_chars(id, id + sizeof(id), FilterId).ptr - id);
  // The string starts out as bars, and the two copies fill in everything but the separators. ExpId
  // 7 with FilterId 12 gives 1 + 2 + 2 = 5 characters: the id goes to 0, the number to 2 and 3,
  // leaving 7|12|.
  std::string key(ExpId.size() + idSize + 2, '|');
  ExpId.copy(key.data(), ExpId.size());
  std::char_traits<char>::copy(key.data() + ExpId.size() + 1, id, idSize);
  return key;
}
std::string TLiveStreamData::Key() const { return platform::Format("%d", StreamId); }

// ----- TTarvelnData, TTarvelnHistroyData -----

namespace {
// A fraction and not a percentage: 11000 against a signal price of 10000 gives 0.1, and 9000 gives
// -0.1. A signal price of zero or less gives 0 and avoids the division, so 0 can mean either no
// change or no signal price.
double SignalRatio(int price, int signalPrice) {
  if (signalPrice <= 0) return 0;
  return static_cast<double>(price - signalPrice) / signalPrice;
}
}  // namespace

TTarvelnData TTarvelnData::Create(std::string stockCode, TDateTime signalTime, uint32_t signalPrice,
                                  uint32_t signalStdPrice, TDateTime unSignalTime) {
  TTarvelnData data;
  data.StockCode = std::move(stockCode);
  data.SignalTime = signalTime;
  // Stored signed because SignalRatio subtracts it from the current price; with unsigned values a
  // price below the signal would wrap round instead of going negative.
  data.SignalPrice = static_cast<int>(signalPrice);
  data.SignalStdPrice = static_cast<int>(signalStdPrice);
  data.UnSignalTime = unSignalTime;
  return data;
}

double TTarvelnData::Ratio(int price) const { return SignalRatio(price, SignalPrice); }
double TTarvelnHistroyData::Ratio(int price) const { return SignalRatio(price, SignalPrice); }

// ----- TIndexSPSimpleTypeHelper, TMChartData -----

std::string TIndexSPSimpleTypeHelper::ToText(TIndexSPSimpleType value) {
  // A negative value becomes a very large one as size_t, so the single upper-bound test below
  // catches values off either end and gives empty text.
  const auto ordinal = static_cast<size_t>(value);
  return ordinal < std::size(kIndexSPSimpleTexts) ? kIndexSPSimpleTexts[ordinal] : "";
}

// Tells for which index types the fore and gigwan flows apply. Any other value, out-of-range ones
// included, gives false.
bool TIndexSPSimpleTypeHelper::HasInvestorFlow(TIndexSPSimpleType value) {
  return value == TIndexSPSimpleType::issKospi || value == TIndexSPSimpleType::issKosdaq ||
         value == TIndexSPSimpleType::issKospiFuture;
}

void TMChartData::FromJO(const TJsonObject& jo) {
  if (!jo.is_object()) return;
  Clear();
  const std::string time = MemberText(jo, "t");
  // Cuts the time to four characters, hour and minute. A five-character time has lost its leading
  // zero: 90100 becomes 0901, and 153000 becomes 1530. Without the zero, 90100 would be cut to
  // 9010 and SortEx would place it after 1530.
  T = platform::Utf8Length(time) == 5 ? "0" + platform::Utf8Copy(time, 1, 3)
                                      : platform::Utf8Copy(time, 1, 4);
  if (const TJsonBaseObject* c = Member(jo, "c")) C = JsonToFloat(*c);
}

// ----- Lists -----

TExpertItems::TExpertItems(int dataId, const std::string& dataName, int maxCount)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit), FMaxCount(maxCount) {}

std::string TExpertItems::ExpName(const std::string& expId) const {
  const ItemPtr item = Item(expId);
  return item ? item->Data().FName : std::string();
}

void TExpertItems::PrepareDefaults() {
  for (const TDefaultExpert& expert : kDefaultExperts) {
    // The empty array text parses to an empty list, so the stored text and the parsed top picks
    // agree from the start.
    AddOrUpdate(TExpertData::Create(expert.Id, expert.Name, expert.Link, "[]"));
  }
}

TStockCompItems::TStockCompItems(int dataId, const std::string& dataName, int maxCount)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit), FMaxCount(maxCount) {}

// The type is used as an array index with no range test, so it must be one of the three enum
// values. The base is built before the members, which is why the parameter is used here and not
// FTopMarketCapType.
TTopMarketCapItems::TTopMarketCapItems(TTopMarketCapType topMarketCapType)
    : TCustomItemsWithMsg(kTopMarketCapDataIds[static_cast<int>(topMarketCapType)],
                          kTopMarketCapNames[static_cast<int>(topMarketCapType)], kNoItemLimit),
      FTopMarketCapType(topMarketCapType) {}

TCPExpertItems::TCPExpertItems()
    : TCustomItemsWithMsg(kCPExpertDataId, "회사 소속 전문가 목록", kNoItemLimit) {}

// Null when no entry has this pair of ids. The second id takes the expert's place in the key.
TCPExpertItems::ItemPtr TCPExpertItems::ItemEx(const std::string& cpId,
                                               const std::string& chId) const {
  return Item(TCPExpertData::Key(cpId, chId));
}

// Copies the ids, names and icon link into a new record, so the caller holds nothing that belongs
// to the list; ExpHomeUrl is not copied. An unknown pair gives a default record.
TCPExpertData TCPExpertItems::GetCPExpertData(const std::string& cpId,
                                              const std::string& chId) const {
  TCPExpertData data;
  if (const ItemPtr item = ItemEx(cpId, chId)) {
    const TCPExpertData& held = item->Data();
    data.CpId = held.CpId;
    data.CpName = held.CpName;
    data.ExpId = held.ExpId;
    data.ExpName = held.ExpName;
    data.IconLink = held.IconLink;
  }
  return data;
}

TCPExpertData TCPExpertItems::DataByName(const std::string& name) const {
  // A walk through the list, since names are not keys. The match is exact, and when two experts
  // share a name the first in list order wins.
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().ExpName == name) return item->Data();
  }
  return {};
}

std::string TCPExpertItems::IdByName(const std::string& name) const {
  const TCPExpertData data = DataByName(name);
  return data.IsValid() ? data.ExpId : std::string();
}

TCompanyItems::TCompanyItems() : TCustomItemsWithMsg(kCompanyDataId, "회사 목록", kNoItemLimit) {}

std::string TCompanyItems::NameById(const std::string& id) const {
  const ItemPtr item = Item(id);
  return item ? item->Data().Name : std::string();
}

// Names are not keys here either: the first exact match is returned, and empty text when there is
// none.
std::string TCompanyItems::IdByName(const std::string& name) const {
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().Name == name) return item->Data().Id;
  }
  return {};
}

TExpertExItems::TExpertExItems()
    : TCustomItemsWithMsg(kExpertExDataId, "전문가 목록", kNoItemLimit) {}

std::string TExpertExItems::ExpName(const std::string& expId) const {
  const ItemPtr item = Item(expId);
  return item ? item->Data().ExpName : std::string();
}

TStockCompExItems::TStockCompExItems()
    : TCustomItemsWithMsg(kStockCompExDataId, "종목압축NEW", kNoItemLimit) {}

TTopPicksExItems::TTopPicksExItems()
    : TCustomItemsWithMsg(kTopPicksExDataId, "TOP공략주NEW", kNoItemLimit) {}

TPushExItems::TPushExItems() : TCustomItemsWithMsg(kPushExDataId, "푸시NEW", kNoItemLimit) {}

bool TPushExItems::GetPushInfo(const TCPExpertData& cpExpertData, TPushIdType& pushIdType,
                               std::string& pushId) {
  // Both outputs are reset first, so a caller reusing its variables does not see the values of an
  // earlier call when this one returns false.
  pushIdType = TPushIdType::ptNone;
  pushId.clear();
  // The expert id takes precedence. With CpId C1 and ExpId 7 the push goes to 7 as ptExpId; C1 is
  // used, as ptCpId, only when ExpId is empty. With both empty the type stays ptNone and the
  // result is false.
  if (cpExpertData.ExpId.empty() && !cpExpertData.CpId.empty()) {
    pushIdType = TPushIdType::ptCpId;
    pushId = cpExpertData.CpId;
  } else if (!cpExpertData.ExpId.empty()) {
    pushIdType = TPushIdType::ptExpId;
    pushId = cpExpertData.ExpId;
  }
  return pushIdType != TPushIdType::ptNone && !pushId.empty();
}

TTotalPickUpItems::TTotalPickUpItems()
    : TCustomItemsWithMsg(kTotalPickUpDataId, "종합포착", kNoItemLimit) {}

TTarvelnItems::TTarvelnItems() : TCustomItemsWithMsg(kTarvelnDataId, "타르벨른", kNoItemLimit) {}

double TTarvelnItems::GetSignalCR(const std::string& stockCode, int closePrice) const {
  const ItemPtr item = Item(stockCode);
  // A stock without a signal gives 0, which a caller cannot tell apart from a price that has not
  // moved.
  return item ? item->Data().Percnt(closePrice) : 0;
}

TTarvelnHistoryItems::TTarvelnHistoryItems()
    : TCustomItemsWithMsg(kTarvelnHistoryDataId, "타르벨른 내역", kNoItemLimit) {}

TIndexSPMChartItems::TIndexSPMChartItems(int dataId, const std::string& dataName,
                                         TIndexChartMarketType marketType)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit), FMarketType(marketType) {}

// The pointers refer to the shared lists and must not be deleted. A value outside the enum leaves
// the switch and gives null.
TIndexSPMChartItems* TIndexSPMChartItems::GetItems(TIndexChartMarketType marketType) {
  switch (marketType) {
    case TIndexChartMarketType::imKOSPI:
      return &IndexSPMChartItemsKospi();
    case TIndexChartMarketType::imKOSDAQ:
      return &IndexSPMChartItemsKosdaq();
  }
  return nullptr;
}

void TIndexSPMChartItems::SortEx() {
  SortList([](const ItemPtr& a, const ItemPtr& b) {
    // Orders times as text, which matches the order in time only while hours have two digits: 9:05
    // would land after 10:00.
    return platform::CompareText(a->Data().Time, b->Data().Time);
  });
}

void TIndexSPMChartItems::ToChartJA(TIndexSPMChartType chartType, TJsonArray& ja) const {
  // Points are added to the end of what ja already holds. If ja cannot serve as an array, nothing
  // is written.
  if (!ArrayTarget(ja)) return;
  for (const ItemPtr& item : ToArray()) {
    const TIndexSPMChartData& data = item->Data();
    // An unknown chart type yields a row of zeros and not a shorter result, so there is one point
    // per entry whichever series is asked for.
    int value = 0;
    switch (chartType) {
      case TIndexSPMChartType::isFore:
        value = data.fore;
        break;
      case TIndexSPMChartType::isAnt:
        value = data.ant;
        break;
      case TIndexSPMChartType::isGigwan:
        value = data.gigwan;
        break;
      default:
        break;
    }
    // Each point is a pair with the colons taken out of the time: 09:05 with an ant value of -120
    // becomes 0905 and -120.
    TJsonArray point = TJsonArray::array();
    point.push_back(platform::StringReplace(data.Time, ":", "", /*replaceAll*/ true,
                                            /*ignoreCase*/ false));
    point.push_back(value);
    ja.push_back(std::move(point));
  }
}

TJsonArray TIndexSPMChartItems::ToChartJA(TIndexSPMChartType chartType) const {
  TJsonArray ja = TJsonArray::array();
  ToChartJA(chartType, ja);
  return ja;
}

TIndexSPSimpleItems::TIndexSPSimpleItems()
    : TCustomItemsWithMsg(kIndexSPSimpleDataId, "국내수급차트_지수(324021)", kNoItemLimit) {}

std::string TIndexSPSimpleItems::GetKey(TIndexSPSimpleType dataType) {
  return platform::Format("%d", static_cast<int>(dataType));
}

// Returns a copy of data with the current time set on the values that differ from the held entry.
// The first record of a type has nothing to be compared with and comes back as it was.
TIndexSPSimpleData TIndexSPSimpleItems::Stamped(const TIndexSPSimpleData& data) const {
  TIndexSPSimpleData stamped = data;
  const ItemPtr held = Item(data.Key());
  if (!held) return stamped;
  const TIndexSPSimpleData& old = held->Data();
  // Read once, so values that changed in the same update carry the same time.
  const TDateTime now = platform::Now();
  constexpr double kValueTolerance = 1e-11;
  // The difference must exceed the tolerance, so noise from number conversion does not count as a
  // change.
  auto changed = [&](double a, double b) { return std::fabs(a - b) > kValueTolerance; };
  // Flows count as changed in whole hundreds, rounded half to even as the original does.
  auto changedHundreds = [](int a, int b) {
    // 110 and 140 both round to 1, so that is no change; 149 and 151 round to 1 and 2, so it is.
    // Halves go to the even side: 150 and 250 both give 2 and count as equal.
    return std::nearbyint(a / 100.0) != std::nearbyint(b / 100.0);
  };
  // Start, high, low and stand have no update time, so a change in them alone sets nothing here.
  if (changed(data.jisu, old.jisu)) stamped.UpdateTimeJisu = now;
  if (changed(data.debi, old.debi)) stamped.UpdateTimeDebi = now;
  if (changed(data.rate, old.rate)) stamped.UpdateTimeRate = now;
  if (changedHundreds(data.fore, old.fore)) stamped.UpdateTimeFore = now;
  if (changedHundreds(data.gigwan, old.gigwan)) stamped.UpdateTimeGigwan = now;
  return stamped;
}

TIndexSPSimpleItems::ItemPtr TIndexSPSimpleItems::AddOrUpdate(const TIndexSPSimpleData& data) {
  bool isChanged = false;
  return AddOrUpdate(data, isChanged);
}

TIndexSPSimpleItems::ItemPtr TIndexSPSimpleItems::AddOrUpdate(const TIndexSPSimpleData& data,
                                                              bool& isChanged) {
  // The comparison must come before the base call, which puts the new values in the place of the
  // ones it compares with. The overload above ends here as well, so both set the update times.
  return Base::AddOrUpdate(Stamped(data), isChanged);
}

bool TIndexSPSimpleItems::ProcessItemChange(TItemChangeType changeType, const TJsonArray& ja,
                                            const std::string& itemId) {
  // Adds and updates are handled here so that they pass through Stamped; other changes carry no
  // new values and go to the base.
  if (changeType != TItemChangeType::icAdd && changeType != TItemChangeType::icUpdate) {
    return Base::ProcessItemChange(changeType, ja, itemId);
  }
  TIndexSPSimpleData data;
  try {
    // Reading may throw on an array that does not fit the table. The change is then refused with
    // false and the held entry stays as it is.
    data = ItemFromJA(ja);
  } catch (...) {
    return false;
  }
  // The key comes from the record itself, so itemId plays no part in adds and updates. True means
  // the change was handled, even if no value differed.
  AddOrUpdate(data);
  return true;
}

TKWFilterItems::TKWFilterItems() : TCustomItemsWithMsg(kKWFilterDataId, "조건검색", kNoItemLimit) {}

// Gives the first filter in list order that belongs to the expert; use the overload with a filter
// id when the expert has several.
std::string TKWFilterItems::FilterName(const std::string& expId) const {
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().ExpId == expId) return item->Data().FilterName;
  }
  return {};
}

std::string TKWFilterItems::FilterName(const std::string& expId, int filterId) const {
  // A throwaway record serves to build the key, which keeps the key format in one place.
  TKWFilterData key;
  key.ExpId = expId;
  key.FilterId = filterId;
  const ItemPtr item = Item(key.Key());
  return item ? item->Data().FilterName : std::string();
}

TLiveStreamItems::TLiveStreamItems()
    : TCustomItemsWithMsg(kLiveStreamDataId, "라이브방송", kNoItemLimit) {}

// fetch_add returns the old value, hence the + 1. As it is atomic, two threads asking at once get
// different ids.
int64_t TLiveStreamItems::NewStreamId() { return FStreamIdSeq.fetch_add(1) + 1; }

void TLiveStreamItems::UpdateStreamIdSeq() {
  // Starting from 0 makes an empty list hand out 1 next and keeps negative ids from lowering the
  // count. With a highest id of 41 the next new one is 42.
  int64_t highest = 0;
  Iterate([&](const ItemPtr& item, bool&) {
    highest = std::max<int64_t>(highest, item->Data().StreamId);
  });
  FStreamIdSeq.store(highest);
}

bool TLiveStreamItems::ProcessItemChangeEx(TItemChangeType changeType, TJsonArray& dataJA,
                                           const std::string& itemId) {
  switch (changeType) {
    case TItemChangeType::icAdd:
    case TItemChangeType::icUpdate: {
      TLiveStreamData data;
      try {
        data = ItemFromJA(dataJA);
      } catch (...) {
        return false;
      }
      // A negative id means the sender has none yet, and the list assigns one. Zero is taken as a
      // given id and kept.
      if (data.StreamId < 0) {
        data.StreamId = static_cast<int>(NewStreamId());
        // dataJA belongs to the caller, so writing the record back returns the new id too. It also
        // has to happen before ProcessItemChange below, which reads the array and not the local
        // record.
        dataJA = TJsonArray::array();
        data.ToJA(dataJA);
      }
      return ProcessItemChange(changeType, dataJA, itemId);
    }
    // A removal goes straight on without reading dataJA as a record, so the array may be empty
    // here.
    case TItemChangeType::icRemove:
      return ProcessItemChange(changeType, dataJA, itemId);
  }
  return false;
}

// Applies a change only when the expert id in dataJA is one of expIds; an empty expIds refuses
// them all. The record is read for removals too, so dataJA must hold a full one. No new stream id
// is assigned on this path.
bool TLiveStreamItems::ProcessItemChangeLimited(TItemChangeType changeType,
                                                const TJsonArray& dataJA, const std::string& itemId,
                                                const std::vector<std::string>& expIds) {
  TLiveStreamData data;
  try {
    data = ItemFromJA(dataJA);
  } catch (...) {
    return false;
  }
  if (std::find(expIds.begin(), expIds.end(), data.ExpId) == expIds.end()) return false;
  return ProcessItemChange(changeType, dataJA, itemId);
}

void TLiveStreamItems::IterExp(const std::string& expId, const TExpIter& iter) const {
  if (!iter) return;
  std::vector<ItemPtr> items;
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().ExpId == expId) items.push_back(item);
  }
  // Called once with the whole group, and also when the expert has no streams, in which case the
  // vector is empty. The pointers in it share ownership of the entries.
  iter(items);
}

bool TLiveStreamItems::FromJA(const TJsonArray& ja) {
  const bool ok = Base::FromJA(ja);
  // Runs whatever ok says, so the id count matches what the list holds after the call. Skipping it
  // could hand out ids that loaded streams already use.
  UpdateStreamIdSeq();
  return ok;
}

void TLiveStreamItems::Load() {
  Base::Load();
  // As after FromJA, the id count has to follow the loaded streams before the next new stream is
  // numbered.
  UpdateStreamIdSeq();
}

TMChartDataItems::TMChartDataItems(int dataId, const std::string& dataName)
    : TCustomItemsWithMsg(dataId, dataName, kNoItemLimit) {}

// Null for an id that is neither of the two charts, so callers must test the result.
TMChartDataItems* TMChartDataItems::GetMChartDataItems(int dataId) {
  switch (dataId) {
    case kMChartKospiDataId:
      return &MChartDataItemsKospi();
    case kMChartKosdaqDataId:
      return &MChartDataItemsKosdaq();
    default:
      return nullptr;
  }
}

void TMChartDataItems::SortEx() {
  SortList([](const ItemPtr& a, const ItemPtr& b) {
    // Text order equals time order because FromJO brings T to four digits with a leading zero.
    return platform::CompareText(a->Data().T, b->Data().T);
  });
}

void TMChartDataItems::ToChartJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  // Each entry goes out in its own array form, the pair of T and C from the field table.
  for (const ItemPtr& item : ToArray()) ja.push_back(item->Data().ToJA());
}

TJsonArray TMChartDataItems::ToChartJA() const {
  TJsonArray ja = TJsonArray::array();
  ToChartJA(ja);
  return ja;
}

TMChartData TMChartDataItems::LastData() const {
  // Held over both the count and the access, so the list cannot shrink between the two. On an
  // empty list the index is one below the first entry and the null test leads to a default record.
  // Last means last in list order, so the newest only once the list is sorted.
  std::scoped_lock lock(FLock);
  const ItemPtr last = Items(Count() - 1);
  return last ? last->Data() : TMChartData();
}

std::string TMChartDataItems::LastTimeText() const {
  const TMChartData last = LastData();
  return last.IsValid() ? last.T : std::string();
}

// ----- Accessors -----

namespace {
// One shared object exists per type given here, so two lists of the same class need two different
// types to live side by side.
template <class List>
List& Instance() {
  return platform::Singleton<List>::Instance();
}
}  // namespace

// The list takes constructor arguments, so a Holder that can be built without any wraps it. A
// struct local to a function is a type of its own, which is also what keeps the paired chart and
// market lists below apart although each Holder has the same name.
TExpertItems& ExpertItems() {
  struct Holder {
    TExpertItems items{kExpertDataId, "전문가", kExpertItemsMaxCount};
  };
  return Instance<Holder>().items;
}
TStockCompItems& StockCompItems() {
  struct Holder {
    TStockCompItems items{kStockCompDataId, "전문가", kExpertItemsMaxCount};
  };
  return Instance<Holder>().items;
}
TCompanyItems& CompanyItems() { return Instance<TCompanyItems>(); }
TCPExpertItems& CPExpertItems() { return Instance<TCPExpertItems>(); }
TExpertExItems& ExpertExItems() { return Instance<TExpertExItems>(); }
TStockCompExItems& StockCompExItems() { return Instance<TStockCompExItems>(); }
TTopPicksExItems& TopPicksExItems() { return Instance<TTopPicksExItems>(); }
TPushExItems& PushExItems() { return Instance<TPushExItems>(); }
TTotalPickUpItems& TotalPickUpItems() { return Instance<TTotalPickUpItems>(); }
TTarvelnItems& TarvelnItems() { return Instance<TTarvelnItems>(); }
TTarvelnHistoryItems& TarvelnHistoryItems() { return Instance<TTarvelnHistoryItems>(); }
TIndexSPSimpleItems& IndexSPSimpleItems() { return Instance<TIndexSPSimpleItems>(); }
TKWFilterItems& KWFilterItems() { return Instance<TKWFilterItems>(); }
TLiveStreamItems& LiveStreamItems() { return Instance<TLiveStreamItems>(); }
TIndexSPMChartItems& IndexSPMChartItemsKospi() {
  struct Holder {
    TIndexSPMChartItems items{kIndexSPMChartKospiDataId, "국내수급차트(324020)-코스피",
                              TIndexChartMarketType::imKOSPI};
  };
  return Instance<Holder>().items;
}
TIndexSPMChartItems& IndexSPMChartItemsKosdaq() {
  struct Holder {
    TIndexSPMChartItems items{kIndexSPMChartKosdaqDataId, "국내수급차트(324020)-코스닥",
                              TIndexChartMarketType::imKOSDAQ};
  };
  return Instance<Holder>().items;
}
TMChartDataItems& MChartDataItemsKospi() {
  struct Holder {
    TMChartDataItems items{kMChartKospiDataId, "코스피 1분봉"};
  };
  return Instance<Holder>().items;
}
TMChartDataItems& MChartDataItemsKosdaq() {
  struct Holder {
    TMChartDataItems items{kMChartKosdaqDataId, "코스닥 1분봉"};
  };
  return Instance<Holder>().items;
}
TTopMarketCapItems& TopMarketCapItemsAll() {
  struct Holder {
    TTopMarketCapItems items{TTopMarketCapType::tmcAll};
  };
  return Instance<Holder>().items;
}
TTopMarketCapItems& TopMarketCapItemsKospi() {
  struct Holder {
    TTopMarketCapItems items{TTopMarketCapType::tmcKospi};
  };
  return Instance<Holder>().items;
}
TTopMarketCapItems& TopMarketCapItemsKosdaq() {
  struct Holder {
    TTopMarketCapItems items{TTopMarketCapType::tmcKosdaq};
  };
  return Instance<Holder>().items;
}

// Gives null for a value outside the enum. The list is created on first access, so asking for one
// market does not need the other two.
TTopMarketCapItems* TopMarketCapItemsByType(TTopMarketCapType topMarketCapType) {
  switch (topMarketCapType) {
    case TTopMarketCapType::tmcAll:
      return &TopMarketCapItemsAll();
    case TTopMarketCapType::tmcKospi:
      return &TopMarketCapItemsKospi();
    case TTopMarketCapType::tmcKosdaq:
      return &TopMarketCapItemsKosdaq();
  }
  return nullptr;
}

// The same choice by data id, using the ids that the constructor takes from kTopMarketCapDataIds.
// Null tells the caller that the id belongs to some other list.
TTopMarketCapItems* TopMarketCapItemsByDataId(int dataId) {
  switch (dataId) {
    case kTopMarketCapAllDataId:
      return &TopMarketCapItemsAll();
    case kTopMarketCapKospiDataId:
      return &TopMarketCapItemsKospi();
    case kTopMarketCapKosdaqDataId:
      return &TopMarketCapItemsKosdaq();
    default:
      return nullptr;
  }
}

}  // namespace Shared::Data::Items
