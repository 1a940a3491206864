/*
 * Answers queries about a message body from a private copy of it and a table that gives each
 * field's wire type and offsets. Parse fills the copy, in one block when the body is long enough
 * and field by field otherwise. A name becomes an index in Find, an index becomes a Target in
 * Locate, and switches on the wire type turn the located bytes into a number or a text. Texts are
 * made on request and then kept with the object, so Parse has to come before the first text
 * request. Failures show as zero, null or an empty text, never as an exception.
 */
#include "session/decoders/table_decoder.h"

#include "platform/text.h"
#include "session/decoders/text_helpers.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <new>
#include <string_view>

namespace decoders {
namespace {

// Load copies wire bytes straight into a number. On a big-endian machine the bytes 01 00 00 00
// would read as 16777216 instead of 1.
static_assert(std::endian::native == std::endian::little, "wire numbers are read in place");

// What a record reads as before Parse and when there is no body: every field zero or empty.
constexpr uint8_t kZeroRecord[kMaxRecordBytes] = {};

// Flags of a text slot.
constexpr char16_t kRawMade = 1;
constexpr char16_t kDisplayMade = 2;

// Fields are packed, so a number can start at an odd offset, such as the one after an attribute
// byte. The memcpy avoids the misaligned access and the aliasing breach that a pointer cast would
// bring.
template <typename T>
T Load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

// Floating to integer: toward zero; outside the 32-bit range, and NaN, give INT32_MIN.
int32_t Truncate(double value) {
  // The limits lie one beyond the int32_t range because the fraction is dropped: 2147483647.9
  // still becomes 2147483647. NaN fails both compares, and the negated form sends it to INT32_MIN
  // too; the cast below would be undefined for such values.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// The stored characters of a text field, up to its first zero byte (C string rules).
std::string_view CharsOf(const Field& f, const uint8_t* value) {
  const char* text = reinterpret_cast<const char*>(value);
  // A field that fills its whole width has no zero byte, so the width has to bound the search. The
  // view points into the record and need not be followed by a terminator.
  return {text, strnlen(text, f.width)};
}

// Out of line, so that the number readers need no call frame.
[[gnu::noinline]] int32_t CharsLong(const Field& f, const uint8_t* value) {
  return platform::Atoi(CharsOf(f, value));
}
[[gnu::noinline]] double CharsDouble(const Field& f, const uint8_t* value) {
  return platform::Atof(CharsOf(f, value));
}

bool IsEmpty(const char16_t* name) { return name == nullptr || name[0] == 0; }

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

// A wide name against a table name (ASCII), letter case ignored.
bool SameName(const char16_t* name, const char* tableName) {
  // The difference is tested before the end, so a shorter name fails at its terminator (tim
  // against time compares 0 with e) and neither pointer runs past its string.
  for (;; ++name, ++tableName) {
    const char16_t a = FoldAscii(*name);
    const char16_t b = FoldAscii(static_cast<unsigned char>(*tableName));
    if (a != b) return false;
    if (a == 0) return true;
  }
}

[[gnu::always_inline]] inline int32_t LongOf(const Field& f, const uint8_t* v) {
  if (f.wire == Wire::kI32) return Load<int32_t>(v);  // most fields of most records
  switch (f.wire) {
    case Wire::kChars:
      return CharsLong(f, v);
    case Wire::kChar:
    case Wire::kI8:
      // The byte's code is the number, with its sign: '-' gives 45 and 0xFF gives -1. The digit
      // '7' gives 55, not 7.
      return static_cast<int8_t>(v[0]);
    case Wire::kI16:
      return Load<int16_t>(v);
    case Wire::kU16:
      return Load<uint16_t>(v);
    // The line above the switch already answers kI32. With the case listed and no default, a
    // compiler can still warn when an enumerator is missing.
    case Wire::kI32:
      return Load<int32_t>(v);
    case Wire::kU32:
      // Values from 2147483648 up wrap to negative: 4294967295 becomes -1.
      return static_cast<int32_t>(Load<uint32_t>(v));
    case Wire::kI64:
      // Keeps the low 32 bits, so 4294967301 gives 5. Floating values out of range give INT32_MIN
      // instead.
      return static_cast<int32_t>(static_cast<uint32_t>(Load<uint64_t>(v)));
    case Wire::kF32:
      return Truncate(Load<float>(v));
    case Wire::kF64:
      return Truncate(Load<double>(v));
    case Wire::kBlock:
      return 0;
  }
  return 0;
}

// Differs from LongOf where 32 bits are too few: U32 keeps its full range and floating values keep
// their fraction.
[[gnu::always_inline]] inline double DoubleOf(const Field& f, const uint8_t* v) {
  if (f.wire == Wire::kI32) return Load<int32_t>(v);
  switch (f.wire) {
    case Wire::kChars:
      return CharsDouble(f, v);
    case Wire::kChar:
    case Wire::kI8:
      return static_cast<int8_t>(v[0]);
    case Wire::kI16:
      return Load<int16_t>(v);
    case Wire::kU16:
      return Load<uint16_t>(v);
    case Wire::kI32:
      return Load<int32_t>(v);
    case Wire::kU32:
      return Load<uint32_t>(v);  // unsigned also under Texts::kSigned
    case Wire::kI64:
      // Above 2 to the power of 53 the result is rounded: 9007199254740993 becomes
      // 9007199254740992.
      return static_cast<double>(Load<int64_t>(v));
    case Wire::kF32:
      return Load<float>(v);
    case Wire::kF64:
      return Load<double>(v);
    case Wire::kBlock:
      return 0;
  }
  return 0;
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Code page 949 to UTF-16 into room characters, terminator included.
void ConvertChars(std::string_view bytes, char16_t* out, uint32_t room) {
  if (IsAscii(bytes)) {  // the usual case, and the same as the conversion gives
    // This path does not look at room, so the caller must provide at least bytes.size() + 1
    // characters.
    for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<char16_t>(bytes[i]);
    out[bytes.size()] = 0;
    return;
  }
  out[0] = 0;
  // The text getters above this call are noexcept, so an exception that got out of here would end
  // the process.
  try {
    const std::u16string wide = platform::Cp949ToUtf16(bytes);
    // One character of room is kept for the terminator, and a longer text is cut.
    const size_t n = std::min<size_t>(wide.size(), room - 1);
    std::memcpy(out, wide.data(), n * sizeof(char16_t));
    out[n] = 0;
  } catch (...) {
    out[0] = 0;  // out of memory: the text stays empty, as a text that does not convert
  }
}

void MakeRawText(const Field& f, const uint8_t* v, char16_t* out) {
  switch (f.wire) {
    case Wire::kChars:
      ConvertChars(CharsOf(f, v), out, RawTextChars(f));
      return;
    case Wire::kChar:
      // "%c" of the byte: sign-extended first, so 0x80 to 0xFF become U+FF80 to U+FFFF.
      out[0] = static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(v[0])));
      // A zero byte therefore gives an empty text.
      out[1] = 0;
      return;
    case Wire::kU32:
      // The same four bytes FE FF FF FF give -2 under Texts::kSigned and 4294967294 otherwise.
      if (f.texts == Texts::kSigned) {
        FormatDecimal(static_cast<int32_t>(Load<uint32_t>(v)), out);
      } else {
        FormatUnsignedDecimal(Load<uint32_t>(v), out);
      }
      return;
    case Wire::kI64:
      FormatDecimal(Load<int64_t>(v), out);
      return;
    case Wire::kF32:
      FormatFixed4(Load<float>(v), out);
      return;
    case Wire::kF64:
      FormatFixed4(Load<double>(v), out);
      return;
    case Wire::kI8:
    case Wire::kI16:
    case Wire::kU16:
    case Wire::kI32:
      FormatDecimal(LongOf(f, v), out);
      return;
    case Wire::kBlock:
      out[0] = 0;
      return;
  }
}

// Display texts of numbers; characters are trimmed copies of the raw text.
void MakeNumberDisplayText(const Field& f, const uint8_t* v, char16_t* out) {
  switch (f.wire) {
    case Wire::kU32:
      if (f.texts == Texts::kSigned) {
        FormatIntWithComma(static_cast<int32_t>(Load<uint32_t>(v)), out);
      } else {
        FormatUnsignedWithComma(Load<uint32_t>(v), out);
      }
      return;
    case Wire::kI64:
      FormatInt64WithComma(Load<int64_t>(v), out);
      return;
    case Wire::kF32:
    case Wire::kF64:
      FormatDoubleWithComma(DoubleOf(f, v), out);
      return;
    // Reached by the integers of up to 32 bits other than kU32. MakeDisplayText handles the
    // character types itself, and LocateValue has already turned blocks away.
    default:
      FormatIntWithComma(LongOf(f, v), out);
      return;
  }
}

}  // namespace

// Pointing recordBytes_ at the zero record lets the readers work before Parse without a null
// check, and keeps the uninitialised inline_ out of sight. The object keeps a reference to the
// record and a pointer to its fields, so both must outlive it.
template <typename Base>
TableDecoderOf<Base>::TableDecoderOf(const Record& record)
    : record_(record),
      fields_(record.fields.data()),
      count_(static_cast<int>(record.fields.size())),
      hasBlocks_(record.hasBlocks),
      recordBytes_(kZeroRecord) {}

// Gives the same buffer on each successful call, with its contents as they were, so a caller must
// overwrite or clear all of it before the readers may see it. A record of 512 bytes still fits
// inline_; one of 513 is allocated once and then reused.
template <typename Base>
uint8_t* TableDecoderOf<Base>::Storage() {
  const uint32_t need = record_.extent.bytes;
  if (need <= kInlineBytes) return inline_;
  if (longRecord_ == nullptr) longRecord_.reset(new (std::nothrow) uint8_t[need]);
  return longRecord_.get();
}

// For 0x14, which needs 316 bytes, a body of 316 takes the single copy. One of 315 takes the walk:
// the last three-byte field does not fit and stays zero, and the cursor stops at 313.
template <typename Base>
void TableDecoderOf<Base>::Parse() noexcept {
  this->m_nCursor = 0;
  const uint32_t need = record_.extent.bytes;
  uint8_t* record = Storage();
  if (record == nullptr) {  // out of memory: reads as no body
    recordBytes_ = kZeroRecord;
    return;
  }
  // Comparing in 64 bits keeps a negative length negative; against the unsigned need it could
  // otherwise turn into a huge one and pass.
  if (this->m_pData != nullptr && this->m_nLength >= static_cast<int64_t>(need)) {
    // Every field fits: the fields lie at their table offsets, as the walk would read them.
    std::memcpy(record, this->m_pData, need);
    this->m_nCursor = static_cast<int32_t>(need);
  } else {
    // Place skips what does not fit, so without this a second Parse would leave bytes of the
    // previous record in those fields.
    std::memset(record, 0, need);
    if (this->m_pData != nullptr && this->m_nLength > 0) Place(record_.fields, record);
  }
  recordBytes_ = record;
}

template <typename Base>
uint8_t* TableDecoderOf<Base>::ClearRecord() noexcept {
  this->m_nCursor = 0;
  uint8_t* record = Storage();
  if (record == nullptr) {
    recordBytes_ = kZeroRecord;
    return nullptr;
  }
  std::memset(record, 0, record_.extent.bytes);
  recordBytes_ = record;
  return record;
}

// The short-body rule: a field that does not fit stays zero and the cursor stays, so a later,
// narrower field is still tried on the bytes left.
template <typename Base>
void TableDecoderOf<Base>::Place(std::span<const Field> fields, uint8_t* base) noexcept {
  for (const Field& f : fields) {
    if (f.wire == Wire::kBlock) {
      // Offsets in a sub-table count from the start of an occurrence. For a block at 16 with
      // 20-byte occurrences, occurrence 2 is placed from 56.
      for (uint32_t k = 0; k < f.repeat; ++k) {
        Place({f.sub, f.subCount}, base + f.offset + k * f.occBytes);
      }
      continue;
    }
    // The attribute is read apart from the value, so a body that ends right after it still
    // delivers the attribute while the value stays zero.
    if (f.attr) base[f.offset] = this->ReadByte();
    const uint8_t* p = this->ReadBytes(f.width);
    if (p == nullptr) continue;
    uint8_t* at = base + f.valueOffset;
    switch (f.width) {  // fixed-size copies for the numbers
      case 1:
        *at = *p;
        break;
      case 2:
        std::memcpy(at, p, 2);
        break;
      case 4:
        std::memcpy(at, p, 4);
        break;
      case 8:
        std::memcpy(at, p, 8);
        break;
      default:
        std::memcpy(at, p, f.width);
        break;
    }
  }
}

// Range checks as unsigned compares: a negative index is out of range too.
template <typename Base>
bool TableDecoderOf<Base>::Locate(int field, int occ, int block, Target& out) const {
  const auto below = [](int value, unsigned bound) { return static_cast<unsigned>(value) < bound; };
  // For a header field occ is ignored, and in a record without blocks so is block.
  if (!hasBlocks_ || block == -1) {
    if (!below(field, static_cast<unsigned>(count_))) return false;
    const Field& f = fields_[field];
    const uint8_t* record = RecordBytes();
    out = {&f, record + f.offset, record + f.valueOffset, f.slot, f.textOffset};
    return true;
  }
  if (!below(block, static_cast<unsigned>(count_))) return false;
  const Field& b = fields_[block];
  // The wire type is tested first, since repeat and the sub-table describe something only for a
  // block entry. The sub-table is indexed only after this line has passed.
  if (b.wire != Wire::kBlock || !below(occ, b.repeat) || !below(field, b.subCount)) return false;
  const Field& f = b.sub[field];
  const uint32_t k = static_cast<uint32_t>(occ);
  const uint8_t* at = RecordBytes() + b.offset + k * b.occBytes;
  // Example from 0x14: field 3, occurrence 2 of block 4 has at = 16 + 2 * 20 = 56, its attribute
  // byte at 56 + 12 = 68 and its value at 69. Slots and text offsets advance per occurrence in the
  // same way, so occurrences do not share texts.
  out = {&f, at + f.offset, at + f.valueOffset, b.slot + k * b.occSlots + f.slot,
         b.textOffset + k * b.occText + f.textOffset};
  return true;
}

template <typename Base>
bool TableDecoderOf<Base>::LocateValue(int field, int occ, int block, Target& out) const {
  return Locate(field, occ, block, out) && out.field->wire != Wire::kBlock;
}

// On failure both the result and blockIndex are -1. The ByName methods pass that pair on
// unchecked, and Locate rejects it as a header index out of range. Where a name occurs twice, the
// first entry wins.
template <typename Base>
int TableDecoderOf<Base>::Find(const char16_t* field, const char16_t* block,
                               int& blockIndex) const {
  blockIndex = -1;
  if (IsEmpty(field)) return -1;
  const std::span<const Field> fields = record_.fields;
  if (!record_.hasBlocks || IsEmpty(block)) {
    for (size_t i = 0; i < fields.size(); ++i) {
      if (SameName(field, fields[i].name)) return static_cast<int>(i);
    }
    return -1;
  }
  for (size_t b = 0; b < fields.size(); ++b) {
    const Field& f = fields[b];
    if (f.wire != Wire::kBlock || !SameName(block, f.name)) continue;
    for (uint16_t i = 0; i < f.subCount; ++i) {
      if (SameName(field, f.sub[i].name)) {
        blockIndex = static_cast<int>(b);
        return i;
      }
    }
    // The first block of that name decides; a later block or the header is not searched for the
    // field.
    return -1;
  }
  return -1;
}

template <typename Base>
char16_t* TableDecoderOf<Base>::TextStore() {
  if (texts_ != nullptr) return texts_.get();
  const Extent& e = record_.extent;
  texts_.reset(new (std::nothrow) char16_t[e.slots + e.text]);
  // Only the flags need a start value, because a text is not handed out before its flag is set.
  // The array is never reallocated, so returned pointers hold as long as the object lives.
  if (texts_ != nullptr) std::fill_n(texts_.get(), e.slots, char16_t{0});
  return texts_.get();
}

template <typename Base>
const char16_t* TableDecoderOf<Base>::MakeText(const Target& t) {
  char16_t* store = TextStore();
  if (store == nullptr) return nullptr;
  char16_t* raw = store + record_.extent.slots + t.text;
  char16_t& flags = store[t.slot];
  if (flags & kRawMade) return raw;
  MakeRawText(*t.field, t.value, raw);
  flags |= kRawMade;
  return raw;
}

template <typename Base>
const char16_t* TableDecoderOf<Base>::MakeDisplayText(const Target& t) {
  char16_t* store = TextStore();
  if (store == nullptr) return nullptr;
  const Field& f = *t.field;
  // The display text lies directly behind the raw text of the same field, so both stay valid side
  // by side.
  char16_t* display = store + record_.extent.slots + t.text + RawTextChars(f);
  if (store[t.slot] & kDisplayMade) return display;
  if (f.wire == Wire::kChars || f.wire == Wire::kChar) {
    const char16_t* raw = MakeText(t);
    // The length is fixed and may take in characters after the terminator. It must not exceed the
    // raw text's room, or source and destination would overlap.
    std::memcpy(display, raw, DisplayTextChars(f) * sizeof(char16_t));
    TrimSpaceInPlace(display);
  } else {
    MakeNumberDisplayText(f, t.value, display);
  }
  // The flags are read from the store again here, because MakeText may have set kRawMade in the
  // meantime.
  store[t.slot] |= kDisplayMade;
  return display;
}

template <typename Base>
int TableDecoderOf<Base>::GetAutoType() noexcept {
  return record_.autoId;
}

template <typename Base>
int TableDecoderOf<Base>::GetBlockCount(int block) noexcept {
  if (!hasBlocks_ || block < 0 || block >= count_) return 0;
  const Field& f = record_.fields[block];
  return f.wire == Wire::kBlock ? f.repeat : 0;
}

template <typename Base>
int TableDecoderOf<Base>::GetBlockCountByName(const char16_t* block) noexcept {
  if (!record_.hasBlocks || IsEmpty(block)) return 0;
  for (const Field& f : record_.fields) {
    if (f.wire == Wire::kBlock && SameName(block, f.name)) return f.repeat;
  }
  return 0;
}

// A 0 can be the field's value or mean that there is no such field.
template <typename Base>
int TableDecoderOf<Base>::GetLong(int field, int occ, int block) noexcept {
  Target t;
  if (!LocateValue(field, occ, block, t)) return 0;
  return LongOf(*t.field, t.value);
}

template <typename Base>
double TableDecoderOf<Base>::GetDouble(int field, int occ, int block) noexcept {
  Target t;
  if (!LocateValue(field, occ, block, t)) return 0;
  return DoubleOf(*t.field, t.value);
}

// Null means no such field, a block, or no memory; a field without content gives an empty text
// instead.
template <typename Base>
const char16_t* TableDecoderOf<Base>::GetText(int field, int occ, int block) noexcept {
  Target t;
  if (!LocateValue(field, occ, block, t)) return nullptr;
  return MakeText(t);
}

template <typename Base>
const char16_t* TableDecoderOf<Base>::GetDisplayText(int field, int occ, int block) noexcept {
  Target t;
  if (!LocateValue(field, occ, block, t)) return nullptr;
  return MakeDisplayText(t);
}

template <typename Base>
char TableDecoderOf<Base>::GetAttr(int field, int occ, int block) noexcept {
  Target t;
  if (!LocateValue(field, occ, block, t) || !t.field->attr) return 0;
  return static_cast<char>(t.wire[0]);
}

// Uses Locate rather than LocateValue so that a block entry reports its kind. Occurrence 0 stands
// for the others, since they share one sub-table.
template <typename Base>
int TableDecoderOf<Base>::GetFieldKind(int field, int block) noexcept {
  Target t;
  if (!Locate(field, 0, block, t)) return 0;
  return t.field->kind;
}

template <typename Base>
int TableDecoderOf<Base>::GetFieldIndex(const char16_t* field, const char16_t* block) noexcept {
  int blockIndex = -1;
  return Find(field, block, blockIndex);
}

// No value is ever cached: the value-made flags of the original stay clear.
template <typename Base>
int TableDecoderOf<Base>::GetCachedValue(int, int, int, int) noexcept {
  return 0;
}

template <typename Base>
void* TableDecoderOf<Base>::Reserved(int, int, int) noexcept {
  return nullptr;
}

// By name: the index that GetFieldIndex gives, then the index-based answer.
template <typename Base>
int TableDecoderOf<Base>::GetLongByName(const char16_t* field, int occ,
                                        const char16_t* block) noexcept {
  int b = -1;
  const int f = Find(field, block, b);
  // The qualified call bypasses virtual dispatch: a subclass that overrides GetLong does not
  // change GetLongByName. The other ByName methods work alike.
  return TableDecoderOf::GetLong(f, occ, b);
}

template <typename Base>
double TableDecoderOf<Base>::GetDoubleByName(const char16_t* field, int occ,
                                             const char16_t* block) noexcept {
  int b = -1;
  const int f = Find(field, block, b);
  return TableDecoderOf::GetDouble(f, occ, b);
}

template <typename Base>
const char16_t* TableDecoderOf<Base>::GetTextByName(const char16_t* field, int occ,
                                                    const char16_t* block) noexcept {
  int b = -1;
  const int f = Find(field, block, b);
  return TableDecoderOf::GetText(f, occ, b);
}

template <typename Base>
const char16_t* TableDecoderOf<Base>::GetDisplayTextByName(const char16_t* field, int occ,
                                                           const char16_t* block) noexcept {
  int b = -1;
  const int f = Find(field, block, b);
  return TableDecoderOf::GetDisplayText(f, occ, b);
}

template <typename Base>
char TableDecoderOf<Base>::GetAttrByName(const char16_t* field, int occ,
                                         const char16_t* block) noexcept {
  int b = -1;
  const int f = Find(field, block, b);
  return TableDecoderOf::GetAttr(f, occ, b);
}

template <typename Base>
int TableDecoderOf<Base>::GetFieldKindByName(const char16_t* field,
                                             const char16_t* block) noexcept {
  int b = -1;
  const int f = Find(field, block, b);
  return TableDecoderOf::GetFieldKind(f, b);
}

template <typename Base>
int TableDecoderOf<Base>::GetCachedValueByName(const char16_t* field, int occ,
                                               const char16_t* block, int extra) noexcept {
  int b = -1;
  const int f = Find(field, block, b);
  return TableDecoderOf::GetCachedValue(f, occ, b, extra);
}

// The member templates are defined in this file, so another Base needs its own line here or its
// users will not link.
template class TableDecoderOf<CZvkAUTONetBuffer>;
template class TableDecoderOf<CZvkAUTONetBuffer2>;

// The decoder refers to the record for its whole life, so a temporary Record must not be passed.
CZvkAUTONetBuffer* NewDecoder(const Record& record) {
  if (record.reserved2) return new (std::nothrow) TableDecoder2(record);
  return new (std::nothrow) TableDecoder(record);
}

}  // namespace decoders
