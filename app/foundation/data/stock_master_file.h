#pragma once
// The stock master file read straight from its parse (folder-internal). Each stock's full form is
// kept, as its values arrive, in one table reused from stock to stock (no document, no element
// tree, no allocation: its texts are views of the text being read) and handed to the records'
// positional readers as a TMasterValue, which they read as they read a document's array: same
// conversions, same errors (json_convert.h). A stock is handed over only once its element is
// complete, so that nothing of an element that the damage of a file cuts off is read.
//
// The table keeps the values the full form's readers read: the first 21 values of an element and
// the values of the arrays at the record places (2 and 13 to 20), up to 32 each. An element that
// does not fit it (a longer record, or yearly finance data, whose details nest deeper) is read
// once more from its text as a flat element (flat_element.h) and handed over as that instead.
//
// The text is read by a quick scan of what the program writes (arrays, plain texts, numbers,
// literals); where it meets anything else (escapes, objects, damage), the general JSON reader
// reads the text again from its start and goes on after the stocks already handed over, so that
// the stocks, the error and where it stands are those of the general reader alone.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/foundation/data/flat_element.h"

namespace Data::Types {

class TMasterStock;

// A value as the table keeps it.
struct TMasterSlot {
  static constexpr int8_t kElement = -2;  // elements: the element's kept values
  static constexpr int8_t kNone = -1;     // elements not kept

  TFlatKind kind = TFlatKind::Null;
  bool boolean = false;
  int8_t elements = kNone;  // an array's kept elements: kElement, or the record that holds them
  uint32_t size = 0;  // an array's kept elements; a text's bytes
  union {
    int64_t integer = 0;
    uint64_t unsigned_;
    double real;
    const char* text;  // where the text lies in what is read, which outlives the stock
  };
};

// One value of the stock being read. Arrays other than the element and its records, and objects,
// are kept as values of their own kind without their elements: the readers only ever reject them.
class TMasterValue {
 public:
  TMasterValue() = default;  // null

  TFlatKind Kind() const;
  bool is_array() const { return Kind() == TFlatKind::Array; }
  bool is_null() const { return Kind() == TFlatKind::Null; }
  // The elements of an array; 0 for anything else and for an array whose elements are not kept.
  size_t size() const;
  bool empty() const { return size() == 0; }
  // Element i of an array; null outside the array and for the element's values after the 21st
  // (no reader reads them).
  TMasterValue operator[](size_t i) const;
  const char* type_name() const { return FlatKindName(Kind()); }

  // The value of its own kind; false, 0 or empty for a value of another kind.
  bool Boolean() const;
  int64_t Integer() const;
  uint64_t Unsigned() const;
  double Float() const;
  std::string_view Text() const;
  // The kind and its value at one look (json_convert.h).
  TFlatScalar Scalar() const;

 private:
  friend class TMasterStock;
  TMasterValue(const TMasterStock* stock, const TMasterSlot* slot) : stock_(stock), slot_(slot) {}

  const TMasterStock* stock_ = nullptr;
  const TMasterSlot* slot_ = nullptr;
};

// The values of one element as they were read (see above).
class TMasterStock {
 public:
  static constexpr size_t kKeptValues = 21;   // the full form's values
  static constexpr size_t kRecordValues = 32;  // per record; the longest the readers read is 18
  static constexpr size_t kRecords = 9;        // at 2 and at 13 to 20

  TMasterValue Root() const { return TMasterValue(this, &root_); }

 private:
  friend class TMasterValue;
  friend class MasterStockHandler;

  using Slot = TMasterSlot;

  // The record kept for the element's value at pos; -1 for none.
  static int RecordOf(size_t pos) {
    if (pos == 2) return 0;
    if (pos >= 13 && pos <= 20) return static_cast<int>(pos) - 12;
    return -1;
  }
  // Where the kept elements of an array are; null for an array whose elements are not kept.
  const Slot* ElementsOf(const Slot& slot) const {
    if (slot.elements == Slot::kElement) return values_;
    return slot.elements < 0 ? nullptr : records_[slot.elements];
  }

  Slot root_;  // the element: an array of all its values, of which the first kKeptValues are kept
  Slot values_[kKeptValues];
  Slot records_[kRecords][kRecordValues];
};

// Inline throughout: the records' readers read every value of a stock through them.
[[gnu::always_inline]] inline TFlatKind TMasterValue::Kind() const {
  return slot_ == nullptr ? TFlatKind::Null : slot_->kind;
}
[[gnu::always_inline]] inline size_t TMasterValue::size() const { return is_array() ? slot_->size : 0; }
[[gnu::always_inline]] inline TMasterValue TMasterValue::operator[](size_t i) const {
  if (i >= size()) return TMasterValue();
  const TMasterSlot* elements = stock_->ElementsOf(*slot_);
  if (elements == nullptr) return TMasterValue();
  if (slot_->elements == TMasterSlot::kElement && i >= TMasterStock::kKeptValues) {
    return TMasterValue();
  }
  return TMasterValue(stock_, elements + i);
}
inline bool TMasterValue::Boolean() const {
  return Kind() == TFlatKind::Boolean && slot_->boolean;
}
inline int64_t TMasterValue::Integer() const {
  return Kind() == TFlatKind::Integer ? slot_->integer : 0;
}
inline uint64_t TMasterValue::Unsigned() const {
  return Kind() == TFlatKind::Unsigned ? slot_->unsigned_ : 0;
}
inline double TMasterValue::Float() const { return Kind() == TFlatKind::Float ? slot_->real : 0; }
inline std::string_view TMasterValue::Text() const {
  if (Kind() != TFlatKind::String) return {};
  return std::string_view(slot_->text, slot_->size);
}
[[gnu::always_inline]] inline TFlatScalar TMasterValue::Scalar() const {
  TFlatScalar s;
  s.kind = Kind();
  switch (s.kind) {
    case TFlatKind::Boolean: s.boolean = slot_->boolean; break;
    case TFlatKind::Integer: s.integer = slot_->integer; break;
    case TFlatKind::Unsigned: s.unsigned_ = slot_->unsigned_; break;
    case TFlatKind::Float: s.real = slot_->real; break;
    case TFlatKind::String: s.text = Text(); break;
    default: break;
  }
  return s;
}

// Reads the JSON text of `text` (left as it is) and hands every array of its top-level array to
// `stock`, in order, each as soon as it is complete (or to `other`, see above); the top-level
// array's other values are passed over; a stock's values, its texts too, last only for the call.
// `ahead` (when set) is told an element's first value when it is a text (a stock's code) as soon
// as it is read, so that the caller can bring what that stock needs into the cache while the rest
// of it is read. Returns false on damaged text, with `error` saying where; the elements before the
// damage have been handed over. `isArray` tells whether the top level is an array. Numbers read as
// the flat reader reads them, exactly; the same depth limit ends the reading. An exception of a
// sink ends the reading and reaches the caller.
bool ReadMasterStocks(const std::string& text,
                      const std::function<void(const TMasterValue&)>& stock,
                      const std::function<void(const TFlatValue&)>& other,
                      const std::function<void(std::string_view)>& ahead, bool& isArray,
                      std::string& error);

}  // namespace Data::Types
