#pragma once
// The elements of a large list file, read one at a time by a streaming reader into storage that is
// reused from element to element, so that no JSON document is built per element (folder-internal).
// A value is a view into that storage and into the file's text, valid while the sink that got it
// runs. The records' positional readers read a value as they read a TJsonArray: same conversions,
// same errors (json_convert.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Data::Types {

enum class TFlatKind : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

class TFlatValue;

// The name the JSON library gives a kind ("number", "array", ...).
inline const char* FlatKindName(TFlatKind kind) {
  switch (kind) {
    case TFlatKind::Null: return "null";
    case TFlatKind::Boolean: return "boolean";
    case TFlatKind::Integer:
    case TFlatKind::Unsigned:
    case TFlatKind::Float: return "number";
    case TFlatKind::String: return "string";
    case TFlatKind::Array: return "array";
    case TFlatKind::Object: return "object";
  }
  return "null";
}

// The storage of one element: its values in document order; an array lists its children.
class TFlatElement {
 public:
  struct Node {
    TFlatKind kind = TFlatKind::Null;
    bool boolean = false;
    union {
      int64_t integer = 0;
      uint64_t unsigned_;
      double real;
    };
    std::string_view text;
    uint32_t first = 0;  // an array's first entry in children_
    uint32_t count = 0;  // an array's elements
  };

  TFlatValue Root() const;

 private:
  friend class TFlatValue;
  friend class FlatElementHandler;

  std::vector<Node> nodes_;
  std::vector<uint32_t> children_;
};

class TFlatValue {
 public:
  TFlatValue() = default;  // null

  TFlatKind Kind() const { return node_ == nullptr ? TFlatKind::Null : node_->kind; }
  bool is_array() const { return Kind() == TFlatKind::Array; }
  bool is_null() const { return Kind() == TFlatKind::Null; }
  // The elements of an array; 0 for anything else.
  size_t size() const { return is_array() ? node_->count : 0; }
  bool empty() const { return size() == 0; }
  // Element i of an array; null outside the array.
  TFlatValue operator[](size_t i) const {
    if (i >= size()) return TFlatValue();
    return TFlatValue(element_, &element_->nodes_[element_->children_[node_->first + i]]);
  }
  // The name the JSON library gives the kind, for the same error texts.
  const char* type_name() const { return FlatKindName(Kind()); }

  // The value of its own kind; false, 0 or empty for a value of another kind.
  bool Boolean() const { return Kind() == TFlatKind::Boolean && node_->boolean; }
  int64_t Integer() const { return Kind() == TFlatKind::Integer ? node_->integer : 0; }
  uint64_t Unsigned() const { return Kind() == TFlatKind::Unsigned ? node_->unsigned_ : 0; }
  double Float() const { return Kind() == TFlatKind::Float ? node_->real : 0; }
  std::string_view Text() const {
    return Kind() == TFlatKind::String ? node_->text : std::string_view();
  }

 private:
  friend class TFlatElement;
  TFlatValue(const TFlatElement* element, const TFlatElement::Node* node)
      : element_(element), node_(node) {}

  const TFlatElement* element_ = nullptr;
  const TFlatElement::Node* node_ = nullptr;
};

inline TFlatValue TFlatElement::Root() const { return TFlatValue(this, &nodes_[0]); }

// A number as the list readers keep it: a whole number of 64 bits as one (Integer below 0, else
// Unsigned), anything else as the nearest double (Float).
struct TFlatNumber {
  TFlatKind kind = TFlatKind::Null;
  int64_t integer = 0;
  uint64_t unsigned_ = 0;
  double real = 0;
};

// A value of a list as the conversions read it (json_convert.h): its kind and the value of that
// kind, read at one look where the value's form allows.
struct TFlatScalar {
  TFlatKind kind = TFlatKind::Null;
  bool boolean = false;
  int64_t integer = 0;
  uint64_t unsigned_ = 0;
  double real = 0;
  std::string_view text;
};

// A number's text (JSON's grammar) read as the list readers read it, at full precision: short
// whole numbers and decimals in one pass, the rest exactly by from_chars. False for a number
// beyond the double range, where the reading of a file stops.
bool ReadNumberText(std::string_view text, TFlatNumber& number);

// The JSON reader checks a UTF-8 sequence by taking all of its bytes before it looks at them: a
// sequence that the end of a text cuts short takes up to this many bytes past the text's
// terminating zero. The readers read the text with as many zeros after it, which end it as the
// first one does.
inline constexpr size_t kJsonReadPastEnd = 2;

// Reads the JSON text of `text` (changed in place: strings are unescaped where they stand) and
// hands every element of its top-level array to `sink`, in order, as it is read. Returns false on
// damaged text, with `error` saying where; the elements before the damage have been handed over.
// `isArray` tells whether the top level is an array (the elements of anything else are not read).
// An exception of the sink ends the reading and reaches the caller.
bool ReadFlatElements(std::string& text, const std::function<void(const TFlatValue&)>& sink,
                      bool& isArray, std::string& error);

}  // namespace Data::Types
