#include "app/foundation/data/stock_master_file.h"

#include <rapidjson/reader.h>

#include <charconv>
#include <stdexcept>
#include <string>

#include "app/foundation/data/json_in_place.h"
#include "app/foundation/json_util.h"

namespace Data::Types {

namespace {

// The value of the finance record in the full form; its details nest past the table.
constexpr size_t kFinanceDataPos = 15;

}  // namespace

// Reads the values of each element of the top-level array into one TMasterStock and hands it over
// at the element's end. Numbers arrive as their text (kParseNumbersAsStringsFlag) and are read as
// the flat reader reads them; the quick scan below hands them over read.
class MasterStockHandler
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, MasterStockHandler> {
 public:
  // Where a stream stands in what it reads: the quick scan's stream and the general reader's
  // in-place one alike.
  struct TPlace {
    const char* const* next;
    const char* head;
    size_t Tell() const { return static_cast<size_t>(*next - head); }
  };

  // `text` is the file's text as it was, for an element read once more.
  MasterStockHandler(std::string_view text, TPlace place,
                     const std::function<void(const TMasterValue&)>& stock,
                     const std::function<void(const TFlatValue&)>& other,
                     const std::function<void(std::string_view)>& ahead)
      : text_(text), place_(place), stock_(stock), other_(other), ahead_(ahead) {}

  bool IsArray() const { return is_array_; }
  bool TooDeep() const { return too_deep_; }
  // The elements complete so far.
  size_t Handed() const { return handed_; }
  // The first `count` elements are read but not handed over: a second reading of a text goes on
  // where the first one stopped.
  void PassOver(size_t count) { pass_over_ = count; }

  bool Null() {
    Place(TFlatKind::Null);
    return true;
  }
  bool Bool(bool value) {
    if (TMasterSlot* slot = Place(TFlatKind::Boolean)) slot->boolean = value;
    return true;
  }
  bool Int64(int64_t value) {
    if (value >= 0) return Uint64(static_cast<uint64_t>(value));
    if (TMasterSlot* slot = Place(TFlatKind::Integer)) slot->integer = value;
    return true;
  }
  bool Uint64(uint64_t value) {
    if (TMasterSlot* slot = Place(TFlatKind::Unsigned)) slot->unsigned_ = value;
    return true;
  }
  bool Real(double value) {
    if (TMasterSlot* slot = Place(TFlatKind::Float)) slot->real = value;
    return true;
  }
  // A number's text; false (the end of the reading) for one beyond the double range.
  bool Number(std::string_view text) {
    TFlatNumber number;
    if (!ReadNumberText(text, number)) return false;
    switch (number.kind) {
      case TFlatKind::Integer: return Int64(number.integer);
      case TFlatKind::Unsigned: return Uint64(number.unsigned_);
      default: return Real(number.real);
    }
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    return Number(std::string_view(text, length));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (cursor_.next == stock_table_.values_ && ahead_ && handed_ >= pass_over_) {
      ahead_(std::string_view(text, length));  // the element's first value
    }
    if (TMasterSlot* slot = Place(TFlatKind::String)) {
      slot->size = length;
      slot->text = text;
    }
    return true;
  }

  // A document nested past the depth limit of the program's JSON files ends the parse.
  bool Nest() {
    if (open_ >= kMaxJsonDepth) {
      too_deep_ = true;
      return false;
    }
    ++open_;
    return true;
  }
  bool StartObject() {
    if (!Nest()) return false;
    Place(TFlatKind::Object);
    Skip();
    return true;
  }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
  bool EndObject(rapidjson::SizeType) {
    --open_;
    Unskip();
    return true;
  }
  [[gnu::always_inline]] bool StartArray() {
    if (!Nest()) return false;
    if (skipping_ > 0) {
      ++skipping_;
      return true;
    }
    switch (level_) {
      case kOutside:
        is_array_ = true;
        level_ = kInArray;
        return true;
      case kInArray:
        BeginElement();
        return true;
      case kInElement: {
        const size_t pos = cursor_.Count();
        TMasterSlot* const slot = Place(TFlatKind::Array);
        const int record = slot != nullptr ? TMasterStock::RecordOf(pos) : -1;
        if (record < 0) {
          Skip();  // elements that no reader reads
          return true;
        }
        slot->elements = static_cast<int8_t>(record);
        record_slot_ = slot;
        record_pos_ = pos;
        values_ = cursor_;
        cursor_.Enter(stock_table_.records_[record], TMasterStock::kRecordValues);
        level_ = kInRecord;
        return true;
      }
      default:
        // An array in a record: no reader reads into it.
        Place(TFlatKind::Array);
        Skip();
        return true;
    }
  }
  [[gnu::always_inline]] bool EndArray(rapidjson::SizeType) {
    --open_;
    if (skipping_ > 0) {
      Unskip();
      return true;
    }
    switch (level_) {
      case kInArray:
        level_ = kOutside;
        return true;
      case kInElement:
        level_ = kInArray;
        stock_table_.root_.size = static_cast<uint32_t>(cursor_.Count());
        cursor_ = TCursor();
        Hand();
        return true;
      default: {
        level_ = kInElement;
        const size_t count = cursor_.Count();
        record_slot_->size = static_cast<uint32_t>(count);
        if (count > TMasterStock::kRecordValues || (record_pos_ == kFinanceDataPos && count >= 2)) {
          whole_ = false;
        }
        cursor_ = values_;
        return true;
      }
    }
  }

 private:
  enum Level { kOutside, kInArray, kInElement, kInRecord };

  // The places of the array being read: the next one, the end of them, and the values past them,
  // which only count. Outside the elements and while a value is passed over there are none.
  struct TCursor {
    TMasterSlot* base = nullptr;
    TMasterSlot* next = nullptr;
    TMasterSlot* end = nullptr;
    size_t past = 0;

    void Enter(TMasterSlot* slots, size_t count) {
      base = next = slots;
      end = slots + count;
      past = 0;
    }
    size_t Count() const { return static_cast<size_t>(next - base) + past; }
  };

  void BeginElement() {
    level_ = kInElement;
    element_begin_ = place_.Tell() - 1;  // the stream stands after the '['
    whole_ = true;
    stock_table_.root_.kind = TFlatKind::Array;
    stock_table_.root_.elements = TMasterSlot::kElement;
    cursor_.Enter(stock_table_.values_, TMasterStock::kKeptValues);
  }

  // The slot of the next value of the array being read, its kind set (an array's elements not
  // kept); null for a value that only counts. The other fields are set by the value's kind.
  [[gnu::always_inline]] TMasterSlot* Place(TFlatKind kind) {
    if (cursor_.next == cursor_.end) [[unlikely]] {
      ++cursor_.past;
      return nullptr;
    }
    TMasterSlot* const slot = cursor_.next++;
    slot->kind = kind;
    if (kind == TFlatKind::Array) {
      slot->elements = TMasterSlot::kNone;
      slot->size = 0;
    }
    return slot;
  }

  // Passes over the elements of the array or object just begun, and back.
  void Skip() {
    if (skipping_++ > 0) return;
    skipped_ = cursor_;
    cursor_ = TCursor();
  }
  void Unskip() {
    if (--skipping_ > 0) return;
    cursor_ = skipped_;
  }

  void Hand() {
    if (handed_++ < pass_over_) return;
    if (whole_) {
      stock_(stock_table_.Root());
      return;
    }
    // Read once more from the element's text as it was.
    const size_t end = place_.Tell();
    std::string one;
    one.reserve(end - element_begin_ + 2);
    one += '[';
    one.append(text_.data() + element_begin_, end - element_begin_);
    one += ']';
    bool isArray = false;
    std::string error;
    if (!ReadFlatElements(one, other_, isArray, error)) {
      throw std::runtime_error("The element at byte " + std::to_string(element_begin_) +
                               " does not read again: " + error);
    }
  }

  std::string_view text_;
  TPlace place_;
  const std::function<void(const TMasterValue&)>& stock_;
  const std::function<void(const TFlatValue&)>& other_;
  const std::function<void(std::string_view)>& ahead_;
  TMasterStock stock_table_;
  TCursor cursor_;   // the array being read
  TCursor values_;   // the element's, while one of its records is read
  TCursor skipped_;  // the array being read when the passing over began
  TMasterSlot* record_slot_ = nullptr;
  size_t record_pos_ = 0;
  Level level_ = kOutside;
  int open_ = 0;      // arrays and objects open
  int skipping_ = 0;  // depth of the array or object being passed over
  size_t element_begin_ = 0;
  size_t handed_ = 0;
  size_t pass_over_ = 0;
  bool whole_ = true;  // the element fits the table
  bool too_deep_ = false;
  bool is_array_ = false;
};

namespace {

// The quick scan: the text as the program writes the file (arrays, plain strings, numbers,
// literals, no objects) read without the general reader. At anything else it stops, and the
// general reader reads the text once more from its start, passing over the elements the scan has
// handed over: it takes all that the scan takes, with the same values, so the stocks, the error
// and where it stands are the general reader's own.
constexpr int kQuickDepth = 8;           // element 2, records 3, their arrays 4
constexpr size_t kQuickNumberLength = 64;

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

[[gnu::always_inline]] inline const char* SkipSpace(const char* p) {
  while (static_cast<unsigned char>(*p) <= ' ' &&
         (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
    ++p;
  }
  return p;
}

bool IsTail(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at p that starts with a byte above 0x7F; 0 for a
// malformed one (overlong forms, surrogates and code points past U+10FFFF included).
int Utf8Length(const unsigned char* p) {
  const unsigned char c = p[0];
  if (c >= 0xC2 && c <= 0xDF) return IsTail(p[1]) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = c == 0xED ? 0x9F : 0xBF;
    return p[1] >= low && p[1] <= high && IsTail(p[2]) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= low && p[1] <= high && IsTail(p[2]) && IsTail(p[3]) ? 4 : 0;
  }
  return 0;
}

// Whether the general reader takes the number alone: it refuses some exponents.
bool ReaderTakesNumber(std::string_view text) {
  struct Accept : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Accept> {
    bool RawNumber(const char*, rapidjson::SizeType, bool) { return true; }
  };
  char buffer[kQuickNumberLength + 1];
  text.copy(buffer, text.size());
  buffer[text.size()] = '\0';
  // In place, as the general reading below reads.
  rapidjson::InsituStringStream stream(buffer);
  Accept accept;
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag;
  return !reader.Parse<kFlags>(stream, accept).IsError();
}

// The number at p; null where the scan stops. Short whole numbers and decimals are read in the
// same pass, as ReadNumberText reads them.
[[gnu::always_inline]] inline const char* ScanNumber(const char* p, MasterStockHandler& handler) {
  constexpr int kMaxShortDigits = 18;
  constexpr uint64_t kMaxExactDigits = uint64_t{1} << 53;
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                            1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                            1e14, 1e15, 1e16, 1e17, 1e18};
  const char* const begin = p;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint64_t digits = 0;
  if (*p == '0') {
    ++p;
  } else if (IsDigit(*p)) {
    do digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    while (IsDigit(*p));
  } else {
    return nullptr;
  }
  int count = static_cast<int>(p - begin) - (negative ? 1 : 0);
  int decimals = -1;
  if (*p == '.') {
    const char* const first = ++p;
    while (IsDigit(*p)) digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    if (p == first) return nullptr;
    decimals = static_cast<int>(p - first);
    count += decimals;
  }
  bool exponent = false;
  if (*p == 'e' || *p == 'E') {
    exponent = true;
    ++p;
    if (*p == '+' || *p == '-') ++p;
    if (!IsDigit(*p)) return nullptr;
    while (IsDigit(*p)) ++p;
  }
  if (!exponent && count <= kMaxShortDigits) {
    if (decimals < 0) {
      if (negative) return handler.Int64(-static_cast<int64_t>(digits)) ? p : nullptr;
      return handler.Uint64(digits) ? p : nullptr;
    }
    if (digits <= kMaxExactDigits) {
      // Both operands are exact doubles, so the one division rounds correctly. A whole value
      // written with one decimal (most decimals of the file: "0.0", "500.0") is that whole
      // number, exactly what the division gives, without its wait.
      const double value = decimals == 1 && digits % 10 == 0
                               ? static_cast<double>(digits / 10)
                               : static_cast<double>(digits) / kPowersOfTen[decimals];
      return handler.Real(negative ? -value : value) ? p : nullptr;
    }
  }
  const std::string_view text(begin, static_cast<size_t>(p - begin));
  if (text.size() > kQuickNumberLength) return nullptr;
  if (!exponent && decimals >= 0) {
    // A long decimal (a date and time has 17 digits): what ReadNumberText makes of it, read
    // directly.
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc()) {
      return handler.Real(value) ? p : nullptr;
    }
  }
  if (exponent && !ReaderTakesNumber(text)) return nullptr;
  return handler.Number(text) ? p : nullptr;
}

// The string at p (its opening quote); null where the scan stops (escapes, control characters,
// malformed UTF-8).
[[gnu::always_inline]] inline const char* ScanString(const char* p, MasterStockHandler& handler) {
  const char* const begin = ++p;
  for (;;) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"') break;
    if (c < 0x20 || c == '\\') return nullptr;
    if (c < 0x80) {
      ++p;
      continue;
    }
    const int length = Utf8Length(reinterpret_cast<const unsigned char*>(p));
    if (length == 0) return nullptr;
    p += length;
  }
  handler.String(begin, static_cast<rapidjson::SizeType>(p - begin), false);
  return p + 1;
}

// Compared byte by byte: the text may end (a zero byte) within the word.
bool Literal(const char* p, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if (*p != *word) return false;
  }
  return true;
}

// A value other than an array at p; null where the scan stops.
[[gnu::always_inline]] inline const char* ScanScalar(const char* p, MasterStockHandler& handler) {
  switch (*p) {
    case '"': return ScanString(p, handler);
    case 't': return Literal(p, "true") && handler.Bool(true) ? p + 4 : nullptr;
    case 'f': return Literal(p, "false") && handler.Bool(false) ? p + 5 : nullptr;
    case 'n': return Literal(p, "null") && handler.Null() ? p + 4 : nullptr;
    default: return ScanNumber(p, handler);
  }
}

// The quick scan of the whole text; false where it stops. The stream stands where the general
// reader's would for each event the handler reads it at (after the brackets).
bool ScanQuickly(rapidjson::StringStream& stream, MasterStockHandler& handler) {
  const char* p = SkipSpace(stream.src_);
  if (*p != '[') return false;
  int depth = 0;
  for (;;) {
    // At a value.
    if (*p == '[') {
      if (++depth > kQuickDepth) return false;
      stream.src_ = ++p;
      if (!handler.StartArray()) return false;
      p = SkipSpace(p);
      if (*p != ']') continue;
    } else {
      p = ScanScalar(p, handler);
      if (p == nullptr) return false;
      p = SkipSpace(p);
      if (*p == ',') {
        p = SkipSpace(p + 1);
        continue;
      }
      if (*p != ']') return false;
    }
    // At the end of an array, and of those it ends.
    for (;;) {
      stream.src_ = ++p;
      if (!handler.EndArray(0)) return false;
      if (--depth == 0) {
        // The general reader takes nothing after the top-level array; it ends at a zero byte.
        p = SkipSpace(p);
        stream.src_ = p;
        return *p == '\0';
      }
      p = SkipSpace(p);
      if (*p == ',') {
        p = SkipSpace(p + 1);
        break;
      }
      if (*p != ']') return false;
    }
  }
}

}  // namespace

bool ReadMasterStocks(const std::string& text,
                      const std::function<void(const TMasterValue&)>& stock,
                      const std::function<void(const TFlatValue&)>& other,
                      const std::function<void(std::string_view)>& ahead, bool& isArray,
                      std::string& error) {
  size_t handed = 0;
  {
    rapidjson::StringStream stream(text.c_str());
    MasterStockHandler handler(text, {&stream.src_, stream.head_}, stock, other, ahead);
    if (ScanQuickly(stream, handler)) {
      isArray = true;
      return true;
    }
    handed = handler.Handed();
  }
  // The general reader reads a copy in place (json_in_place.h). Zeros after the text keep the
  // reading of a UTF-8 sequence cut short within it (kJsonReadPastEnd).
  std::string copy;
  copy.reserve(text.size() + kJsonReadPastEnd);
  copy.append(text).append(kJsonReadPastEnd, '\0');
  rapidjson::InsituStringStream stream(copy.data());
  MasterStockHandler handler(text, {&stream.src_, stream.head_}, stock, other, ahead);
  handler.PassOver(handed);
  return ReadJsonInPlace(stream, handler, isArray, error);
}

}  // namespace Data::Types
