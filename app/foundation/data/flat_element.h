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

class TFlatElement;

class TFlatValue {
 public:
  TFlatValue() = default;  // null

  TFlatKind Kind() const;
  bool is_array() const { return Kind() == TFlatKind::Array; }
  bool is_null() const { return Kind() == TFlatKind::Null; }
  // The elements of an array; 0 for anything else.
  size_t size() const;
  bool empty() const { return size() == 0; }
  // Element i of an array; null outside the array.
  TFlatValue operator[](size_t i) const;
  // The name the JSON library gives the kind ("number", "array", ...), for the same error texts.
  const char* type_name() const;

  bool Boolean() const;
  int64_t Integer() const;
  uint64_t Unsigned() const;
  double Float() const;  // any number
  std::string_view Text() const;

 private:
  friend class TFlatElement;
  TFlatValue(const TFlatElement* element, uint32_t index) : element_(element), index_(index) {}

  const TFlatElement* element_ = nullptr;
  uint32_t index_ = 0;
};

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

  TFlatValue Root() const { return TFlatValue(this, 0); }

 private:
  friend class TFlatValue;
  friend class FlatElementHandler;

  std::vector<Node> nodes_;
  std::vector<uint32_t> children_;
};

// Reads the JSON text of `text` (changed in place: strings are unescaped where they stand) and
// hands every element of its top-level array to `sink`, in order, as it is read. Returns false on
// damaged text, with `error` saying where; the elements before the damage have been handed over.
// `isArray` tells whether the top level is an array (the elements of anything else are not read).
// An exception of the sink ends the reading and reaches the caller.
bool ReadFlatElements(std::string& text, const std::function<void(const TFlatValue&)>& sink,
                      bool& isArray, std::string& error);

}  // namespace Data::Types
