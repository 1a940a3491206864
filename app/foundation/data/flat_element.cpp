#include "app/foundation/data/flat_element.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "app/foundation/data/json_in_place.h"
#include "app/foundation/json_util.h"

namespace Data::Types {

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number without an exponent as its digits and the count of them after the point (-1 for a
// whole number): a whole number of at most 18 digits (it fits either sign), a decimal whose
// digits fit a double's 53 bits exactly. False for anything else.
bool ShortNumber(const char* text, const char* end, uint64_t& digits, int& decimals) {
  constexpr ptrdiff_t kMaxWholeDigits = 18;
  constexpr uint64_t kMaxExactDigits = uint64_t{1} << 53;
  const char* p = *text == '-' ? text + 1 : text;
  uint64_t accumulated = 0;
  int count = 0;
  int point = -1;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - '0';
    if (digit <= 9) {
      if (++count > kMaxWholeDigits) return false;
      accumulated = accumulated * 10 + digit;
    } else if (*p == '.' && point < 0) {
      point = count;
    } else {
      return false;  // an exponent
    }
  }
  if (count == 0) return false;
  if (point >= 0 && accumulated > kMaxExactDigits) return false;
  digits = accumulated;
  decimals = point < 0 ? -1 : count - point;
  return true;
}

// A short decimal of ShortNumber: both operands are exact doubles, so the one division rounds
// correctly, as from_chars.
double ShortDecimal(bool negative, uint64_t digits, int decimals) {
  const double value = static_cast<double>(digits) / kPowersOfTen[decimals];
  return negative ? -value : value;
}

// Any other number's text, exactly by from_chars; out of range, what the reader makes of it (0 or
// a denormal below, an error above: false).
bool LongFloat(const char* text, const char* end, double& value) {
  if (std::from_chars(text, end, value).ec == std::errc()) return true;
  value = std::strtod(text, nullptr);
  return !std::isinf(value);
}

}  // namespace

// Builds each element of the top-level array into one reused TFlatElement and hands it over when
// it is complete. Objects are kept as values of their own kind without their members: the
// positional readers only ever reject them.
class FlatElementHandler
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FlatElementHandler> {
 public:
  explicit FlatElementHandler(const std::function<void(const TFlatValue&)>& sink) : sink_(sink) {}

  bool IsArray() const { return is_array_; }
  bool TooDeep() const { return too_deep_; }

  bool Null() { return Add(Leaf(TFlatKind::Null)); }
  bool Bool(bool value) {
    TFlatElement::Node node = Leaf(TFlatKind::Boolean);
    node.boolean = value;
    return Add(node);
  }
  bool Int(int value) { return Int64(value); }
  bool Uint(unsigned value) { return Uint64(value); }
  bool Int64(int64_t value) {
    if (value >= 0) return Uint64(static_cast<uint64_t>(value));
    TFlatElement::Node node = Leaf(TFlatKind::Integer);
    node.integer = value;
    return Add(node);
  }
  bool Uint64(uint64_t value) {
    TFlatElement::Node node = Leaf(TFlatKind::Unsigned);
    node.unsigned_ = value;
    return Add(node);
  }
  bool Double(double value) {
    TFlatElement::Node node = Leaf(TFlatKind::Float);
    node.real = value;
    return Add(node);
  }
  // The reader hands numbers over as their text (kParseNumbersAsStringsFlag); they are read here
  // as the reader reads them at full precision (ReadNumberText).
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    TFlatNumber number;
    if (!ReadNumberText(std::string_view(text, length), number)) return false;
    switch (number.kind) {
      case TFlatKind::Integer: return Int64(number.integer);
      case TFlatKind::Unsigned: return Uint64(number.unsigned_);
      default: return Double(number.real);
    }
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    TFlatElement::Node node = Leaf(TFlatKind::String);
    node.text = std::string_view(text, length);
    return Add(node);
  }
  // A document nested past the depth limit of the program's JSON files ends the parse.
  bool Nest() {
    if (depth_ + skipping_ < kMaxJsonDepth) return true;
    too_deep_ = true;
    return false;
  }
  bool StartObject() {
    if (!Nest()) return false;
    if (skipping_ > 0 || depth_ == 0) {
      ++skipping_;
      return true;
    }
    Add(Leaf(TFlatKind::Object));
    skipping_ = 1;
    return true;
  }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
  bool EndObject(rapidjson::SizeType) {
    if (--skipping_ > 0 || depth_ == 0) return true;
    if (open_.empty()) Hand();  // the element was this object
    return true;
  }
  bool StartArray() {
    if (!Nest()) return false;
    if (skipping_ > 0) {
      ++skipping_;
      return true;
    }
    if (depth_ == 0) {
      is_array_ = true;
      depth_ = 1;
      return true;
    }
    Add(Leaf(TFlatKind::Array));
    open_.push_back({Last(), static_cast<uint32_t>(pending_.size())});
    ++depth_;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    if (skipping_ > 0) {
      --skipping_;
      return true;
    }
    if (--depth_ == 0) return true;  // the end of the top-level array
    const Open open = open_.back();
    open_.pop_back();
    TFlatElement::Node& node = element_.nodes_[open.node];
    node.first = static_cast<uint32_t>(element_.children_.size());
    node.count = static_cast<uint32_t>(pending_.size() - open.pending);
    element_.children_.insert(element_.children_.end(), pending_.begin() + open.pending,
                              pending_.end());
    pending_.resize(open.pending);
    if (open_.empty()) Hand();
    return true;
  }

 private:
  struct Open {
    uint32_t node;     // the array's node
    uint32_t pending;  // where its children start in pending_
  };

  static TFlatElement::Node Leaf(TFlatKind kind) {
    TFlatElement::Node node;
    node.kind = kind;
    return node;
  }

  uint32_t Last() const { return static_cast<uint32_t>(element_.nodes_.size() - 1); }

  // A value at the top level is no element; at depth 1 it begins one (a scalar is a whole one).
  // Always true: the reading goes on.
  bool Add(const TFlatElement::Node& node) {
    if (skipping_ > 0 || depth_ == 0) return true;
    if (open_.empty()) {
      element_.nodes_.clear();
      element_.children_.clear();
      pending_.clear();
    }
    element_.nodes_.push_back(node);
    if (!open_.empty()) pending_.push_back(Last());
    const bool container = node.kind == TFlatKind::Array || node.kind == TFlatKind::Object;
    if (open_.empty() && !container) Hand();
    return true;
  }

  void Hand() { sink_(element_.Root()); }

  const std::function<void(const TFlatValue&)>& sink_;
  TFlatElement element_;
  std::vector<uint32_t> pending_;  // children of the open arrays, innermost last
  std::vector<Open> open_;         // the arrays being read, innermost last
  int depth_ = 0;                  // array depth; 1 inside the top-level array
  bool too_deep_ = false;
  int skipping_ = 0;               // object depth being skipped
  bool is_array_ = false;
};

bool ReadNumberText(std::string_view text, TFlatNumber& number) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const bool negative = !text.empty() && *begin == '-';
  // Most values of the files are short whole numbers and short decimals: read in one pass.
  uint64_t digits = 0;
  int decimals = 0;
  if (ShortNumber(begin, end, digits, decimals)) {
    if (decimals >= 0) {
      number.kind = TFlatKind::Float;
      number.real = ShortDecimal(negative, digits, decimals);
    } else if (negative && digits != 0) {
      number.kind = TFlatKind::Integer;
      number.integer = -static_cast<int64_t>(digits);
    } else {
      number.kind = TFlatKind::Unsigned;
      number.unsigned_ = digits;
    }
    return true;
  }
  if (std::find_if(begin, end, [](char c) { return c == '.' || c == 'e' || c == 'E'; }) == end) {
    if (negative) {
      int64_t value = 0;
      if (std::from_chars(begin, end, value).ec == std::errc()) {
        if (value < 0) {
          number.kind = TFlatKind::Integer;
          number.integer = value;
        } else {
          number.kind = TFlatKind::Unsigned;
          number.unsigned_ = static_cast<uint64_t>(value);
        }
        return true;
      }
    } else {
      uint64_t value = 0;
      if (std::from_chars(begin, end, value).ec == std::errc()) {
        number.kind = TFlatKind::Unsigned;
        number.unsigned_ = value;
        return true;
      }
    }
  }
  number.kind = TFlatKind::Float;
  return LongFloat(begin, end, number.real);
}

bool ReadFlatElements(std::string& text, const std::function<void(const TFlatValue&)>& sink,
                      bool& isArray, std::string& error) {
  FlatElementHandler handler(sink);
  // Zeros after the text keep the reading of a UTF-8 sequence cut short within it.
  const size_t size = text.size();
  text.append(kJsonReadPastEnd, '\0');
  struct Restore {
    std::string& text;
    size_t size;
    ~Restore() { text.resize(size); }
  } restore{text, size};
  rapidjson::InsituStringStream stream(text.data());
  return ReadJsonInPlace(stream, handler, isArray, error);
}

}  // namespace Data::Types
