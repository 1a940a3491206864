#pragma once
// A positional record described by a table of its fields, with one reader, one writer and one
// comparison for every record so described (folder-internal: it includes the JSON library through
// positional_ja.h; never include it from a public header). The reader takes any array value the
// conversions of json_convert.h read: a document's array, a streamed list element
// (flat_element.h) or a received frame's value (frame_value.h). A record's table is the
// specialisation TRecordTable<R>:
//   static constexpr size_t kMinCount;     shorter arrays read as the empty record
//   static constexpr bool kExactCount;     (optional) only arrays of exactly kMinCount are read
//   static constexpr auto kFields;         a std::tuple of Field, Accessor and Padding, by position

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "app/foundation/data/positional_ja.h"
#include "platform/date_time.h"
#include "platform/text.h"

namespace Data::Types::records {

// How a field reads and writes: the json_convert.h conversion it reads with, and what it writes.
enum class TFieldKind : uint8_t {
  Text,      // a text
  Int,       // a 32-bit whole number; enumerations by their ordinal
  Whole,     // a 64-bit whole number
  UInt64,    // an unsigned 64-bit number
  Float,     // a floating number (also day numbers)
  DateTime,  // read as a day number or ISO 8601 text, written as ISO 8601 UTC text
  Bool,      // read leniently, written as 0 or 1
};

// How the comparison takes a field.
enum class TSame : uint8_t {
  Ignored,      // not compared
  Exact,        // equal
  IgnoreCase,   // texts equal ignoring ASCII letter case
  Millisecond,  // date-times within a millisecond
  Price,        // floating values within 1e-11
};

// A field held in a data member. minCount: the field is read only from arrays of at least that
// many elements (the optional tail); 0 means from every array the record reads.
template <class R, class M>
struct TMemberField {
  size_t pos;
  M R::*member;
  TFieldKind kind;
  TSame same;
  size_t minCount;
};

// A field kept behind a getter and a setter (a text the record parses when it is set).
template <class R, class Get, class Set>
struct TAccessorField {
  size_t pos;
  Get get;
  Set set;
  TFieldKind kind;
  TSame same;
  size_t minCount;
};

// Zeros written in the places of values the record does not keep; never read or compared.
struct TPadding {
  size_t count;
};

template <class R, class M>
constexpr TMemberField<R, M> Field(size_t pos, M R::*member, TFieldKind kind,
                                   TSame same = TSame::Exact, size_t minCount = 0) {
  return {pos, member, kind, same, minCount};
}

template <class R, class G, class Set>
constexpr TAccessorField<R, G R::*, Set> Accessor(size_t pos, G R::*get, Set set, TFieldKind kind,
                                                  TSame same = TSame::Exact, size_t minCount = 0) {
  return {pos, get, set, kind, same, minCount};
}

constexpr TPadding Padding(size_t count) { return {count}; }

template <class R>
struct TRecordTable;

namespace detail {

constexpr double kOneMillisecond = 1.0 / 86400000.0;
constexpr double kPriceTolerance = 1e-11;

template <class R, class = void>
struct ExactCount : std::false_type {};
template <class R>
struct ExactCount<R, std::void_t<decltype(TRecordTable<R>::kExactCount)>>
    : std::bool_constant<TRecordTable<R>::kExactCount> {};

// Element access by rising position, and the count of elements. The default asks the array each
// time; a value type whose positional access walks (frame_value.h) gives an overload of
// ElementsOf that keeps its place.
template <class JA>
class TIndexedElements {
 public:
  explicit TIndexedElements(const JA& ja) : ja_(ja) {}
  // Elements of the array; 0 for a value that is no array.
  size_t Count() const { return positional::Count(ja_); }
  decltype(auto) At(size_t i) { return ja_[i]; }

 private:
  const JA& ja_;
};

template <class JA>
TIndexedElements<JA> ElementsOf(const JA& ja) {
  return TIndexedElements<JA>(ja);
}

template <class M, class V>
M ReadAs(TFieldKind kind, const V& value) {
  if constexpr (std::is_same_v<M, std::string>) {
    return JsonToText(value);
  } else if constexpr (std::is_same_v<M, bool>) {
    return JsonToBool(value);
  } else {
    switch (kind) {
      case TFieldKind::Int: return static_cast<M>(JsonToInt(value));
      case TFieldKind::Whole: return static_cast<M>(JsonToInt64(value));
      case TFieldKind::UInt64: return static_cast<M>(JsonToUInt64(value));
      case TFieldKind::Float: return static_cast<M>(JsonToFloat(value));
      case TFieldKind::DateTime: return static_cast<M>(JsonToDateTime(value));
      default: return static_cast<M>(JsonToInt(value));
    }
  }
}

template <class M>
void WriteAs(TFieldKind kind, const M& value, TJsonArray& ja) {
  if constexpr (std::is_same_v<M, std::string>) {
    ja.push_back(value);
  } else if constexpr (std::is_same_v<M, bool>) {
    ja.push_back(positional::BoolToInt(value));
  } else {
    switch (kind) {
      case TFieldKind::Whole: ja.push_back(static_cast<int64_t>(value)); return;
      case TFieldKind::UInt64: ja.push_back(static_cast<uint64_t>(value)); return;
      case TFieldKind::Float: ja.push_back(static_cast<double>(value)); return;
      case TFieldKind::DateTime:
        // Date-times of the JSON library's form: ISO 8601 in UTC.
        ja.push_back(platform::DateToISO8601(
            platform::LocalToUniversal(static_cast<platform::TDateTime>(value)),
            /*inputIsUTC*/ true));
        return;
      default: ja.push_back(static_cast<int>(value)); return;
    }
  }
}

// Inline, so that the table's rule folds away.
template <class M>
[[gnu::always_inline]] inline bool SameAs(TSame same, const M& a, const M& b) {
  switch (same) {
    case TSame::Ignored: return true;
    case TSame::IgnoreCase:
      if constexpr (std::is_same_v<M, std::string>) return platform::SameText(a, b);
      return a == b;
    case TSame::Millisecond:
      if constexpr (std::is_floating_point_v<M>) return std::fabs(a - b) < kOneMillisecond;
      return a == b;
    case TSame::Price:
      if constexpr (std::is_floating_point_v<M>) return std::fabs(a - b) <= kPriceTolerance;
      return a == b;
    case TSame::Exact: break;
  }
  return a == b;
}

using positional::AssignText;

template <class R, class M, class Elements>
void ReadField(R& record, Elements& elements, size_t count, const TMemberField<R, M>& field) {
  if (count < field.minCount) return;
  if constexpr (std::is_same_v<M, std::string>) {
    AssignText(record.*field.member, elements.At(field.pos));
  } else {
    record.*field.member = ReadAs<M>(field.kind, elements.At(field.pos));
  }
}
template <class R, class Get, class Set, class Elements>
void ReadField(R& record, Elements& elements, size_t count,
               const TAccessorField<R, Get, Set>& field) {
  if (count < field.minCount) return;
  using M = std::decay_t<std::invoke_result_t<Get, const R&>>;
  (record.*field.set)(ReadAs<M>(field.kind, elements.At(field.pos)));
}
template <class R, class Elements>
void ReadField(R&, Elements&, size_t, const TPadding&) {}

template <class R, class M>
void WriteField(const R& record, TJsonArray& ja, const TMemberField<R, M>& field) {
  WriteAs(field.kind, record.*field.member, ja);
}
template <class R, class Get, class Set>
void WriteField(const R& record, TJsonArray& ja, const TAccessorField<R, Get, Set>& field) {
  WriteAs(field.kind, (record.*field.get)(), ja);
}
template <class R>
void WriteField(const R&, TJsonArray& ja, const TPadding& padding) {
  for (size_t i = 0; i < padding.count; ++i) ja.push_back(0);
}

template <class R, class M>
bool SameField(const R& a, const R& b, const TMemberField<R, M>& field) {
  return SameAs(field.same, a.*field.member, b.*field.member);
}
template <class R, class Get, class Set>
bool SameField(const R& a, const R& b, const TAccessorField<R, Get, Set>& field) {
  return SameAs(field.same, (a.*field.get)(), (b.*field.get)());
}
template <class R>
bool SameField(const R&, const R&, const TPadding&) {
  return true;
}

}  // namespace detail

// Starts from the empty record; an array shorter than the table's minimum (or, for an exact
// table, of another length) leaves it empty. Fields read in position order; a conversion that
// raises leaves the fields before it read.
template <class R, class JA>
void ReadRecord(R& record, const JA& ja) {
  using Table = TRecordTable<R>;
  record.Clear();
  using detail::ElementsOf;
  auto elements = ElementsOf(ja);
  const size_t count = elements.Count();
  if (detail::ExactCount<R>::value ? count != Table::kMinCount : count < Table::kMinCount) return;
  std::apply(
      [&](const auto&... field) { (detail::ReadField(record, elements, count, field), ...); },
      Table::kFields);
}

// Appends the fields in positional order; null becomes an array, anything else that is no array
// is left as it is.
template <class R>
void WriteRecord(const R& record, TJsonArray& ja) {
  if (!positional::ArrayTarget(ja)) return;
  std::apply([&](const auto&... field) { (detail::WriteField(record, ja, field), ...); },
             TRecordTable<R>::kFields);
}

// Every compared field the same by its rule.
template <class R>
bool SameRecord(const R& a, const R& b) {
  return std::apply([&](const auto&... field) { return (detail::SameField(a, b, field) && ...); },
                    TRecordTable<R>::kFields);
}

}  // namespace Data::Types::records
