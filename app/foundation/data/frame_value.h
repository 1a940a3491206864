#pragma once
// Received frames read by the fast parser into one reused tape, without a JSON document per frame.
// A TFrameValue is a view into the tape of the TFrameParser that parsed it, valid until its next
// Parse; one parser per thread that reads frames. The records' positional readers read a value as
// they read a TJsonArray: same conversions, same errors (json_convert.h). It includes the parser's
// header: include it only where frames are read.

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/foundation/data/flat_element.h"

namespace Data::Types {

// A scalar as the conversions read it: its kind and the value of that kind.
struct TFrameScalar {
  TFlatKind kind = TFlatKind::Null;
  bool boolean = false;
  int64_t integer = 0;
  uint64_t unsigned_ = 0;
  double real = 0;
  std::string_view text;
};

class TFrameValue {
 public:
  TFrameValue() = default;  // null
  explicit TFrameValue(simdjson::dom::element element) : element_(element), set_(true) {}

  TFlatKind Kind() const {
    if (!set_) return TFlatKind::Null;
    using simdjson::dom::element_type;
    switch (element_.type()) {
      case element_type::ARRAY: return TFlatKind::Array;
      case element_type::OBJECT: return TFlatKind::Object;
      // Non-negative whole numbers are unsigned, as the document library keeps them.
      case element_type::INT64:
        return element_.get_int64().value_unsafe() < 0 ? TFlatKind::Integer : TFlatKind::Unsigned;
      case element_type::UINT64: return TFlatKind::Unsigned;
      case element_type::DOUBLE: return TFlatKind::Float;
      case element_type::STRING: return TFlatKind::String;
      case element_type::BOOL: return TFlatKind::Boolean;
      case element_type::NULL_VALUE: return TFlatKind::Null;
    }
    return TFlatKind::Null;
  }
  bool is_array() const { return set_ && element_.type() == simdjson::dom::element_type::ARRAY; }
  bool is_null() const { return Kind() == TFlatKind::Null; }
  // The elements of an array; 0 for anything else.
  size_t size() const { return is_array() ? element_.get_array().value_unsafe().size() : 0; }
  // Element i of an array, found by walking from the first; null outside the array.
  TFrameValue operator[](size_t i) const {
    if (!is_array()) return TFrameValue();
    const auto child = element_.get_array().value_unsafe().at(i);
    return child.error() ? TFrameValue() : TFrameValue(child.value_unsafe());
  }
  const char* type_name() const { return FlatKindName(Kind()); }

  // The value of its own kind; false, 0 or empty for a value of another kind.
  bool Boolean() const {
    return Kind() == TFlatKind::Boolean && element_.get_bool().value_unsafe();
  }
  int64_t Integer() const {
    return Kind() == TFlatKind::Integer ? element_.get_int64().value_unsafe() : 0;
  }
  uint64_t Unsigned() const {
    if (Kind() != TFlatKind::Unsigned) return 0;
    return element_.type() == simdjson::dom::element_type::INT64
               ? static_cast<uint64_t>(element_.get_int64().value_unsafe())
               : element_.get_uint64().value_unsafe();
  }
  double Float() const {
    return Kind() == TFlatKind::Float ? element_.get_double().value_unsafe() : 0;
  }
  std::string_view Text() const {
    return Kind() == TFlatKind::String ? element_.get_string().value_unsafe() : std::string_view();
  }
  // The kind and its value from one look at the tape: the readers convert every field from it.
  TFrameScalar Scalar() const {
    TFrameScalar s;
    if (!set_) return s;
    using simdjson::dom::element_type;
    switch (element_.type()) {
      case element_type::ARRAY: s.kind = TFlatKind::Array; break;
      case element_type::OBJECT: s.kind = TFlatKind::Object; break;
      case element_type::INT64: {
        const int64_t value = element_.get_int64().value_unsafe();
        if (value < 0) {
          s.kind = TFlatKind::Integer;
          s.integer = value;
        } else {
          s.kind = TFlatKind::Unsigned;
          s.unsigned_ = static_cast<uint64_t>(value);
        }
        break;
      }
      case element_type::UINT64:
        s.kind = TFlatKind::Unsigned;
        s.unsigned_ = element_.get_uint64().value_unsafe();
        break;
      case element_type::DOUBLE:
        s.kind = TFlatKind::Float;
        s.real = element_.get_double().value_unsafe();
        break;
      case element_type::STRING:
        s.kind = TFlatKind::String;
        s.text = element_.get_string().value_unsafe();
        break;
      case element_type::BOOL:
        s.kind = TFlatKind::Boolean;
        s.boolean = element_.get_bool().value_unsafe();
        break;
      case element_type::NULL_VALUE: break;
    }
    return s;
  }

 private:
  friend class TFrameElements;

  simdjson::dom::element element_;
  bool set_ = false;
};

// The elements of an array by rising position, each found from the last one asked for; the
// positional readers ask for them so (record_table.h).
class TFrameElements {
 public:
  explicit TFrameElements(const TFrameValue& array) : array_(array) { Restart(); }
  TFrameValue At(size_t i) {
    if (!array_.is_array()) return TFrameValue();
    if (i < index_) Restart();
    while (index_ < i && it_ != end_) {
      ++it_;
      ++index_;
    }
    return it_ == end_ ? TFrameValue() : TFrameValue(*it_);
  }

 private:
  void Restart() {
    index_ = 0;
    if (!array_.is_array()) return;
    const simdjson::dom::array array = array_.element_.get_array().value_unsafe();
    it_ = array.begin();
    end_ = array.end();
  }

  TFrameValue array_;
  simdjson::dom::array::iterator it_{};
  simdjson::dom::array::iterator end_{};
  size_t index_ = 0;
};

inline TFrameElements ElementsOf(const TFrameValue& ja) { return TFrameElements(ja); }

// The fast parser with its reused buffers.
class TFrameParser {
 public:
  TFrameParser();
  TFrameParser(const TFrameParser&) = delete;
  TFrameParser& operator=(const TFrameParser&) = delete;

  // Parses the whole text; false for a text that is no JSON text, holds a number the parser does
  // not keep exactly (beyond 64 bits) or nests deeper than the program's JSON files may
  // (kMaxJsonDepth). On true, `root` is valid until the next Parse.
  bool Parse(std::string_view text, TFrameValue& root);

 private:
  simdjson::dom::parser parser_;
  std::string buffer_;  // the text and the parser's padding
};

}  // namespace Data::Types
