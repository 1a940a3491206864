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
#include <type_traits>

#include "app/foundation/data/flat_element.h"
#include "app/foundation/data/frame_text.h"

namespace Data::Types {

// An element of the tape and nothing else: small enough to travel in registers, so that the
// readers' many small steps never wait for a copy in memory. A value that is not there (outside
// an array, before a Parse) is the null of a document of its own. The accessors take the parser's
// getters inline (flatten): called, a getter returns its result through memory and stalls the
// read that follows.
class TFrameValue {
 public:
  TFrameValue() : element_(NullElement()) {}
  explicit TFrameValue(simdjson::dom::element element) : element_(element) {}

  [[gnu::flatten]] TFlatKind Kind() const {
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
  [[gnu::flatten]] bool is_array() const {
    return element_.type() == simdjson::dom::element_type::ARRAY;
  }
  [[gnu::flatten]] bool is_null() const {
    return element_.type() == simdjson::dom::element_type::NULL_VALUE;
  }
  // The elements of an array; 0 for anything else.
  [[gnu::flatten]] size_t size() const {
    return is_array() ? element_.get_array().value_unsafe().size() : 0;
  }
  // Element i of an array, found by walking from the first; null outside the array.
  [[gnu::flatten]] TFrameValue operator[](size_t i) const {
    if (!is_array()) return TFrameValue();
    const auto child = element_.get_array().value_unsafe().at(i);
    return child.error() ? TFrameValue() : TFrameValue(child.value_unsafe());
  }
  const char* type_name() const { return FlatKindName(Kind()); }

  // The value of its own kind; false, 0 or empty for a value of another kind.
  [[gnu::flatten]] bool Boolean() const {
    return element_.type() == simdjson::dom::element_type::BOOL &&
           element_.get_bool().value_unsafe();
  }
  [[gnu::flatten]] int64_t Integer() const {
    if (element_.type() != simdjson::dom::element_type::INT64) return 0;
    const int64_t value = element_.get_int64().value_unsafe();
    return value < 0 ? value : 0;
  }
  [[gnu::flatten]] uint64_t Unsigned() const {
    switch (element_.type()) {
      case simdjson::dom::element_type::INT64: {
        const int64_t value = element_.get_int64().value_unsafe();
        return value < 0 ? 0 : static_cast<uint64_t>(value);
      }
      case simdjson::dom::element_type::UINT64: return element_.get_uint64().value_unsafe();
      default: return 0;
    }
  }
  [[gnu::flatten]] double Float() const {
    return element_.type() == simdjson::dom::element_type::DOUBLE
               ? element_.get_double().value_unsafe()
               : 0;
  }
  // The text of a text value into `text`; false, and `text` untouched, for any other value.
  [[gnu::flatten]] bool TryText(std::string_view& text) const {
    if (element_.type() != simdjson::dom::element_type::STRING) return false;
    text = element_.get_string().value_unsafe();
    return true;
  }
  [[gnu::flatten]] std::string_view Text() const {
    return element_.type() == simdjson::dom::element_type::STRING
               ? element_.get_string().value_unsafe()
               : std::string_view();
  }
  TFlatScalar Scalar() const {
    TFlatScalar s;
    s.kind = Kind();
    s.boolean = Boolean();
    s.integer = Integer();
    s.unsigned_ = Unsigned();
    s.real = Float();
    s.text = Text();
    return s;
  }

 private:
  friend class TFrameElements;

  static simdjson::dom::element NullElement();

  simdjson::dom::element element_;
};
static_assert(sizeof(TFrameValue) <= 16 && std::is_trivially_copyable_v<TFrameValue>);

// The elements of an array by rising position, each found from the last one asked for; the
// positional readers ask for them so (record_table.h). Its members are never copied one from
// another: a copy reads back in one piece what was just written in two, and waits for it.
class TFrameElements {
 public:
  [[gnu::flatten]] explicit TFrameElements(TFrameValue array) {
    if (!array.is_array()) return;
    array_ = array.element_.get_array().value_unsafe();
    count_ = array_.size();
    it_ = array_.begin();
  }
  // Elements of the array; 0 for a value that is no array.
  size_t Count() const { return count_; }
  [[gnu::always_inline, gnu::flatten]] TFrameValue At(size_t i) {
    if (i >= count_) return TFrameValue();
    if (i < index_) {
      it_ = array_.begin();
      index_ = 0;
    }
    for (; index_ < i; ++index_) ++it_;
    return TFrameValue(*it_);
  }

 private:
  simdjson::dom::array array_{};
  simdjson::dom::array::iterator it_{};
  size_t index_ = 0;
  size_t count_ = 0;  // 0 when the value is no array
};

inline TFrameElements ElementsOf(TFrameValue ja) { return TFrameElements(ja); }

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
  // The same, where the text lies when it has the padding's room of frame_text.h after it
  // (otherwise from a copy, as Parse). Whatever the room holds is not read as the text's.
  bool ParseInPlace(const std::string& text, TFrameValue& root);

 private:
  simdjson::dom::parser parser_;
  std::string buffer_;  // the text and room for the parser's padding, grown to the largest
};

}  // namespace Data::Types
