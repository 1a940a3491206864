// Every registered record, decoded from a body that the test lays out from the table's widths
// alone, with a distinct pattern per field; plus the offsets and values the record formats fix.
#include "session/decoders/records.h"
#include "platform/text.h"
#include "session/decoders/tests/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace decoders {
namespace {

using testing::Bytes;
using testing::Decoded;
using testing::Grouped;
using testing::Hex;
using testing::Put;
using testing::PutText;
using testing::Str;
using testing::Widen;

// Widens byte by byte, which is enough for the plain ASCII names of the tables. The tests look
// fields up under these upper-case names to show that GetFieldIndex and the ByName calls ignore
// letter case.
std::u16string Upper(const char* name) {
  std::u16string out;
  for (const char* p = name; *p; ++p) out += static_cast<char16_t>(std::toupper(*p));
  return out;
}

// Puts a comma in front of a digit when the number of digits from there to the end is a multiple
// of three. 60007 has five digits, so the comma falls before index 2 and gives "60,007"; the test
// on i keeps a comma from leading a number such as 600000.
std::string GroupedUnsigned(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Drops blanks at both ends and keeps those inside, as the display text of a character field is
// expected to do. Only the space character counts as a blank.
std::string TrimBlanks(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  // A text of blanks alone has no first character to start from, so it must leave here before the
  // position enters the length below.
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Wire bytes of a value, from the form alone (the table's width only for characters).
size_t ValueWidth(const Field& f) {
  switch (f.wire) {
    case Wire::kChars:
      return f.width;
    case Wire::kChar:
    case Wire::kI8:
      return 1;
    case Wire::kI16:
    case Wire::kU16:
      return 2;
    case Wire::kI32:
    case Wire::kU32:
    case Wire::kF32:
      return 4;
    case Wire::kI64:
    case Wire::kF64:
      return 8;
    case Wire::kBlock:
      // A block has no bytes of its own. Walk replaces it with the fields of its occurrences, so
      // it adds nothing to the offsets.
      return 0;
  }
  return 0;
}

// One field of one occurrence, in wire order, with its place in a full body.
struct Item {
  const Field* field = nullptr;
  int index = 0;  // in the header or in its block
  int block = -1;
  int occ = 0;
  const char* blockName = nullptr;
  // The header's or the block's field list, whichever index counts in. FirstIndexOf searches it,
  // as a name is looked up within one container only.
  std::span<const Field> container;
  // Offset of the attribute byte. For a field without one it equals valueAt and must not be
  // written to.
  size_t attrAt = 0;
  size_t valueAt = 0;
};

// Lays the record out without padding, in table order, and returns the total length through bytes.
// The items point into the record's own field tables, so the record has to outlive them. Pattern,
// ExpectItem and the short-body test all rely on this order.
std::vector<Item> Walk(const Record& record, size_t& bytes) {
  std::vector<Item> items;
  size_t at = 0;
  const auto add = [&](const Field& f, int index, int block, int occ, const char* blockName,
                       std::span<const Field> container) {
    // The attribute byte, if there is one, comes directly before the value. With the cursor at 44,
    // an attributed 32-bit field gets attrAt 44 and valueAt 45, and the next field starts at 49.
    Item item{&f, index, block, occ, blockName, container, at, at + (f.attr ? 1 : 0)};
    at = item.valueAt + ValueWidth(f);
    items.push_back(item);
  };
  for (size_t i = 0; i < record.fields.size(); ++i) {
    const Field& f = record.fields[i];
    // A plain header field occurs once. Header fields may also follow a block, so the cursor runs
    // on through both kinds without being reset.
    if (f.wire != Wire::kBlock) {
      add(f, static_cast<int>(i), -1, 0, nullptr, record.fields);
      continue;
    }
    const std::span<const Field> sub(f.sub, f.subCount);
    // Occurrences lie whole, one after the other: all fields of occurrence 0, then all of
    // occurrence 1. Swapping the two loops would describe a layout of columns and shift nearly all
    // offsets.
    for (int k = 0; k < f.repeat; ++k) {
      for (size_t j = 0; j < sub.size(); ++j) {
        add(sub[j], static_cast<int>(j), static_cast<int>(i), k, f.name, sub);
      }
    }
  }
  bytes = at;
  return items;
}

// The answers expected for one item: GetLong, GetDouble, GetText, GetDisplayText and GetAttr in
// that order. The defaults stand for a field without an attribute byte.
struct Expect {
  int32_t lng = 0;
  double dbl = 0;
  std::u16string raw;
  std::u16string display;
  char attr = 0;
};

// Writes field number n's pattern and says what the decoder must answer for it.
Expect Pattern(const Item& item, int n, Bytes& body) {
  const Field& f = *item.field;
  // Odd items are negative, even ones positive, so a record with several numeric fields meets both
  // signs.
  const int sign = n % 2 ? -1 : 1;
  Expect e;
  if (f.attr) {
    // The range is 0xC0 to 0xFB: not zero, so it differs from a missing attribute, and with the
    // high bit set, so the byte has to pass through char unchanged.
    const uint8_t attr = static_cast<uint8_t>(0xC0 + n % 60);
    Put(body, item.attrAt, attr);
    e.attr = static_cast<char>(attr);
  }
  const size_t at = item.valueAt;
  switch (f.wire) {
    case Wire::kChars: {
      // A blank, digits, letters, a blank: atoi takes the digits, the display text drops blanks.
      std::string text(f.width, ' ');
      // Fills index 1 up to the last but one. The extra i == 1 case is for width 2, which has no
      // room for a closing blank: it becomes a blank and a digit. At width 8 and n 0 the text is "
      // 23456G ", so the integer is 23456 and the display text "23456G".
      for (size_t i = 1; i < text.size() && (i + 1 < text.size() || i == 1); ++i) {
        text[i] =
            i <= 5 ? static_cast<char>('1' + (n + i) % 9) : static_cast<char>('A' + (n + i) % 26);
      }
      // A single character leaves no room for a blank, and the loop above does not run for it, so
      // it becomes one digit.
      if (f.width == 1) text = std::string(1, static_cast<char>('1' + n % 9));
      PutText(body, at, text);
      e.lng = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
      e.dbl = std::strtod(text.c_str(), nullptr);
      e.raw = Widen(text);
      e.display = Widen(TrimBlanks(text));
      break;
    }
    case Wire::kChar: {
      // A letter is neither blank nor zero, so raw and display text agree here. The blank and the
      // zero byte are tried among the spelled-out conversions. The numeric answer is the character
      // code, 65 for 'A'.
      const char c = static_cast<char>('A' + n % 26);
      Put(body, at, c);
      e.lng = c;
      e.dbl = c;
      e.raw = e.display = std::u16string(1, c);
      break;
    }
    case Wire::kI8: {
      // The bytes 0x80 to 0xE3 are -128 to -29 as signed values. A decoder that read them as
      // unsigned would answer 128 and up. Three digits need no comma, so both texts are the same.
      const auto v = static_cast<int8_t>(0x80 + n % 100);
      Put(body, at, v);
      e.lng = v;
      e.dbl = v;
      e.raw = e.display = Widen(std::to_string(v));
      break;
    }
    case Wire::kI16: {
      // At least four digits, so that raw and display text differ: item 3 gives -1003, raw "-1003"
      // and display "-1,003".
      const auto v = static_cast<int16_t>(sign * (1000 + n));
      Put(body, at, v);
      e.lng = v;
      e.dbl = v;
      e.raw = Widen(std::to_string(v));
      e.display = Widen(Grouped(v));
      break;
    }
    case Wire::kU16: {
      // Above 32767, so a signed read would show: 60000 would come out as -5536. The pattern fits
      // 16 bits as long as n stays at 5535 or below.
      const auto v = static_cast<uint16_t>(60000 + n);
      Put(body, at, v);
      e.lng = v;
      e.dbl = v;
      e.raw = Widen(std::to_string(v));
      e.display = Widen(GroupedUnsigned(v));
      break;
    }
    case Wire::kI32: {
      // Seven digits, so the display text needs two commas. Item 1 gives -1007919.
      const int32_t v = sign * (1000000 + 7919 * n);
      Put(body, at, v);
      e.lng = v;
      e.dbl = v;
      e.raw = Widen(std::to_string(v));
      e.display = Widen(Grouped(v));
      break;
    }
    case Wire::kU32: {
      // Above the signed 32-bit range, so the integer and double answers part: for item 0 the
      // double is 3000000000, while the integer wraps to -1294967296.
      const uint32_t v = 3000000000u + static_cast<uint32_t>(n);
      Put(body, at, v);
      e.lng = static_cast<int32_t>(v);
      e.dbl = v;
      // Some unsigned fields are marked to print as signed. Their texts follow the wrapped
      // integer, although the double stays unsigned, so the two answers disagree by design.
      const bool signedTexts = f.texts == Texts::kSigned;
      e.raw = Widen(signedTexts ? std::to_string(e.lng) : std::to_string(v));
      e.display = Widen(signedTexts ? Grouped(e.lng) : GroupedUnsigned(v));
      break;
    }
    case Wire::kI64: {
      const int64_t v = sign * (5000000000000LL + n);
      Put(body, at, v);
      // The integer answer is the low 32 bits, not a clamped value: 5000000000000 gives 658067456.
      // Going through the unsigned types makes the cut well defined for negative values as well.
      e.lng = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
      // Exact, because the magnitude lies far below 2 to the power 53; the comparison in
      // ExpectItem can therefore ask for equality.
      e.dbl = static_cast<double>(v);
      e.raw = Widen(std::to_string(v));
      e.display = Widen(Grouped(v));
      break;
    }
    case Wire::kF32: {
      const int whole = 1000 + 1111 * n;
      // One half is exact in binary, and the whole part is small enough for a float to hold it
      // with the fraction. The texts can thus be spelled out with no rounding in play.
      const float v = static_cast<float>(sign * (whole + 0.5));
      Put(body, at, v);
      // The integer answer cuts toward zero and does not round: item 1 is -2111.5 and gives -2111.
      // Raw text has four decimals and no commas, "-2111.5000"; display text has two decimals and
      // commas, "-2,111.50".
      e.lng = sign * whole;
      e.dbl = v;
      e.raw = Widen((sign < 0 ? "-" : "") + std::to_string(whole) + ".5000");
      e.display = Widen((sign < 0 ? "-" : "") + Grouped(whole) + ".50");
      break;
    }
    case Wire::kF64: {
      const int whole = 1234567 + 1000 * n;
      // One quarter is exact too, and its two digits fill the two decimals of the display text, so
      // nothing is rounded. Item 0 gives raw "1234567.2500" and display "1,234,567.25".
      const double v = sign * (whole + 0.25);
      Put(body, at, v);
      e.lng = sign * whole;
      e.dbl = v;
      e.raw = Widen((sign < 0 ? "-" : "") + std::to_string(whole) + ".2500");
      e.display = Widen((sign < 0 ? "-" : "") + Grouped(whole) + ".25");
      break;
    }
    case Wire::kBlock:
      break;
  }
  return e;
}

// GetFieldIndex answers the first field of the name in its header or block.
int FirstIndexOf(std::span<const Field> container, const char* name) {
  for (size_t i = 0; i < container.size(); ++i) {
    if (platform::SameText(std::string_view(container[i].name), std::string_view(name))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// Asks for one item through each getter, first by index and then by name. The index-based calls
// take the field, the occurrence and the block in that order; swapping the last two would still
// compile, as all are integers.
void ExpectItem(CZvkAUTONetBuffer* d, const Record& record, const Item& item, const Expect& e) {
  const Field& f = *item.field;
  SCOPED_TRACE(std::string(item.blockName ? item.blockName : "") + "[" + std::to_string(item.occ) +
               "]." + f.name);
  const int i = item.index;
  const int b = item.block;
  const int k = item.occ;
  EXPECT_EQ(d->GetLong(i, k, b), e.lng);
  EXPECT_EQ(d->GetDouble(i, k, b), e.dbl);
  // These pointers are kept, not just their texts: the checks further down compare addresses, so
  // repeated calls and calls by name have to return the very same stored text.
  const char16_t* raw = d->GetText(i, k, b);
  const char16_t* display = d->GetDisplayText(i, k, b);
  EXPECT_EQ(Str(raw), e.raw);
  EXPECT_EQ(Str(display), e.display);
  EXPECT_EQ(d->GetAttr(i, k, b), e.attr);
  EXPECT_EQ(d->GetFieldKind(i, b), f.kind);
  EXPECT_EQ(d->GetCachedValue(i, k, b, 7), 0);

  // Header fields ignore the occurrence, and a record without blocks also the block.
  if (b == -1) {
    EXPECT_EQ(d->GetLong(i, 9, -1), e.lng);
    if (!record.hasBlocks) {
      EXPECT_EQ(d->GetLong(i, 3, 2), e.lng);
      // Both sides are pointers, so this compares addresses: the made-up occurrence and block must
      // lead to the same stored text, not to an equal copy.
      EXPECT_EQ(d->GetText(i, 3, 2), raw);
    }
  }

  // By name, letter case ignored: the index-based answer for the index the name gives.
  const std::u16string name = Upper(f.name);
  const std::u16string blockName = item.blockName ? Upper(item.blockName) : u"";
  // A header field is asked for with a null block name when the record has blocks. A record
  // without blocks gets a block name that it does not have, to show that the name is ignored
  // there.
  const char16_t* bn = item.blockName ? blockName.c_str() : (record.hasBlocks ? nullptr : u"HOKA");
  const int found = d->GetFieldIndex(name.c_str(), bn);
  EXPECT_EQ(found, FirstIndexOf(item.container, f.name));
  // The name belongs to an earlier field of the same container, so the ByName calls would answer
  // for that one and not for this item. Its index-based answers are checked already.
  if (found != i) return;
  EXPECT_EQ(d->GetLongByName(name.c_str(), k, bn), e.lng);
  EXPECT_EQ(d->GetDoubleByName(name.c_str(), k, bn), e.dbl);
  EXPECT_EQ(d->GetTextByName(name.c_str(), k, bn), raw);
  EXPECT_EQ(d->GetDisplayTextByName(name.c_str(), k, bn), display);
  EXPECT_EQ(d->GetAttrByName(name.c_str(), k, bn), e.attr);
  EXPECT_EQ(d->GetFieldKindByName(name.c_str(), bn), f.kind);
  EXPECT_EQ(d->GetCachedValueByName(name.c_str(), k, bn, 7), 0);
}

// What the record formats give: body length and header field count of every class.
struct Shape {
  int id;
  size_t bytes;
  // A block counts as one header field, however many occurrences it has. Record 0x14 has four
  // plain fields and one block, hence 5.
  size_t headerFields;
};
// One row per registered record. The shape test compares the ids in both directions, so adding or
// removing a record needs the same change here. The lengths are for full bodies: 0x14 has 16
// header bytes and 15 occurrences of 20 bytes, which makes 316.
constexpr Shape kShapes[] = {
    {0x11, 148, 38}, {0x12, 381, 23}, {0x13, 296, 5},  {0x14, 316, 5},  {0x15, 180, 44},
    {0x16, 136, 6},  {0x17, 84, 20},  {0x18, 48, 11},  {0x19, 56, 13},  {0x1A, 124, 6},
    {0x1B, 32, 7},   {0x20, 96, 19},  {0x21, 80, 20},  {0x22, 69, 16},  {0x24, 63, 14},
    {0x27, 469, 25}, {0x28, 69, 16},  {0x31, 92, 20},  {0x32, 364, 21}, {0x33, 96, 5},
    {0x35, 121, 29}, {0x41, 376, 57}, {0x42, 230, 22}, {0x43, 272, 4},  {0x44, 24, 5},
    {0x45, 396, 4},  {0x49, 56, 13},  {0x52, 56, 12},
    // Second group.
    {0x36, 336, 12}, {0x37, 336, 12}, {0x53, 500, 53}, {0x54, 370, 22}, {0x55, 56, 14},
    {0x56, 352, 49}, {0x57, 212, 17}, {0x58, 272, 4},  {0x59, 24, 5},   {0x5A, 324, 42},
    {0x5B, 234, 23}, {0x5C, 20, 4},   {0x5E, 104, 23}, {0x5F, 377, 21}, {0x60, 60, 11},
    {0x61, 208, 28}, {0x62, 292, 19}, {0x63, 136, 17}, {0x64, 96, 14},  {0x6A, 220, 5},
    {0x6B, 132, 25}, {0x6C, 264, 17}, {0x6D, 187, 3},  {0x6E, 187, 3},
    // Third group; 0x77's body is its longest, a message that fills "data".
    {0xA0, 148, 38}, {0xB0, 148, 38}, {0xA3, 408, 31}, {0xB3, 408, 31}, {0xA6, 296, 5},
    {0xB6, 296, 5},  {0x3A, 208, 21}, {0x3B, 149, 12}, {0x3C, 144, 14}, {0x3D, 105, 16},
    {0x3E, 60, 6},   {0x3F, 154, 5},  {0x40, 200, 10}, {0x47, 64, 13},  {0x48, 64, 13},
    {0x4A, 136, 27}, {0x4B, 85, 15},  {0x4C, 344, 14}, {0x4D, 136, 27}, {0x4E, 85, 15},
    {0x4F, 38, 7},   {0x6F, 269, 28}, {0x70, 203, 21}, {0x71, 270, 30}, {0x72, 118, 10},
    {0x73, 138, 9},  {0x74, 22, 3},   {0x75, 84, 16},  {0x76, 203, 21}, {0x77, 4144, 8},
    {0x78, 106, 9},  {0x79, 46, 15},  {0x7A, 176, 8},  {0x7B, 138, 9},  {0x7C, 118, 10},
    {0x7F, 270, 30}, {0x80, 206, 22}, {0x81, 378, 36}, {0x86, 56, 6},   {0x87, 196, 8},
};

// Checks the tables without decoding anything. The other tests build their bodies from the same
// tables, so a wrong width could cancel out there; the literal lengths here are what catches it.
TEST(RecordsTest, EveryClassHasTheShapeOfItsFormat) {
  std::set<int> expectedIds;
  for (const Shape& s : kShapes) expectedIds.insert(s.id);
  std::set<int> registered;
  for (const Record* r : RegisteredRecords()) {
    // The insertion reports false if the id is in the set already. Comparing the finished sets
    // alone would hide a duplicate.
    EXPECT_TRUE(registered.insert(r->autoId).second) << Hex(r->autoId) << " registered twice";
  }
  // Set equality covers both mistakes: a registered record without a row above, and a row whose
  // record is not registered.
  EXPECT_EQ(registered, expectedIds);
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(Hex(s.id));
    const Record* r = FindRecord(s.id);
    ASSERT_NE(r, nullptr);
    size_t bytes = 0;
    Walk(*r, bytes);
    // Two separate sums are held against the format: Walk's, which uses ValueWidth, and the
    // record's own extent. They could differ if the record were built from wrong table widths.
    EXPECT_EQ(bytes, s.bytes);
    EXPECT_EQ(r->extent.bytes, s.bytes);
    EXPECT_EQ(r->fields.size(), s.headerFields);
    for (const Item& item : Walk(*r, bytes)) {
      // Character fields are left out because ValueWidth returns the table's own width for them,
      // so the comparison could not fail.
      if (item.field->wire != Wire::kChars) {
        EXPECT_EQ(item.field->width, ValueWidth(*item.field));
      }
    }
  }
}

// Fills a full body with patterns, decodes it once and then asks for all items, so a field that
// overwrites the stored result of another is noticed as well. Afterwards it tries blocks used as
// fields and indexes just outside the valid ranges.
TEST(RecordsTest, EveryFieldOfEveryRecordAnswersInEveryForm) {
  for (const Record* record : RegisteredRecords()) {
    SCOPED_TRACE(Hex(record->autoId));
    size_t bytes = 0;
    const std::vector<Item> items = Walk(*record, bytes);
    Bytes body(bytes, 0);
    std::vector<Expect> expected;
    // The number n is the place in the walk and starts at 0 again for each record. expected[n]
    // belongs to items[n], which the checking loop below depends on.
    for (size_t n = 0; n < items.size(); ++n) expected.push_back(Pattern(items[n], int(n), body));
    // The patterns must fill the body without changing its length; otherwise the decoder would get
    // a longer or shorter body than the one laid out.
    ASSERT_EQ(body.size(), bytes);

    Decoded d(record->autoId, body);
    ASSERT_NE(d.get(), nullptr);
    EXPECT_EQ(d->GetAutoType(), record->autoId);
    for (size_t n = 0; n < items.size(); ++n) ExpectItem(d.get(), *record, items[n], expected[n]);

    const auto& fields = record->fields;
    const int count = static_cast<int>(fields.size());
    for (int i = 0; i < count; ++i) {
      const Field& f = fields[i];
      SCOPED_TRACE(f.name);
      const bool isBlock = f.wire == Wire::kBlock;
      const std::u16string name = Upper(f.name);
      // A plain field is no block and reports 0 occurrences, by index and by name. The 0 is
      // therefore also the way to tell the two kinds apart.
      EXPECT_EQ(d->GetBlockCount(i), isBlock ? f.repeat : 0);
      EXPECT_EQ(d->GetBlockCountByName(name.c_str()), isBlock ? f.repeat : 0);
      if (!isBlock) continue;
      // The block as a field: a kind, no value; beyond its fields and occurrences nothing.
      EXPECT_EQ(d->GetFieldKind(i, -1), 256);
      EXPECT_EQ(d->GetFieldKindByName(name.c_str(), nullptr), 256);
      // An empty block name searches the header, as a null one does.
      EXPECT_EQ(d->GetFieldIndex(name.c_str(), u""), i);
      EXPECT_EQ(d->GetLong(i, 0, -1), 0);
      EXPECT_EQ(d->GetText(i, 0, -1), nullptr);
      EXPECT_EQ(d->GetDisplayTextByName(name.c_str(), 0, nullptr), nullptr);
      // Within a block only the block's own fields are found, so the block's name has no match
      // there and the answer is -1.
      EXPECT_EQ(d->GetFieldIndex(name.c_str(), name.c_str()), -1);
      // The first index past the block's fields, then the first occurrence past its last one, then
      // a negative occurrence. Each must give zero or null and not read a neighbour: field 0 of
      // occurrence f.repeat would otherwise fall on whatever follows the block.
      EXPECT_EQ(d->GetFieldKind(f.subCount, i), 0);
      EXPECT_EQ(d->GetLong(0, f.repeat, i), 0);
      EXPECT_EQ(d->GetText(0, -1, i), nullptr);
    }
    // The first index past the header fields, and a negative index below. Numbers and kinds answer
    // 0 and texts answer null, which differs from the empty or zero text of a valid field that got
    // no bytes.
    EXPECT_EQ(d->GetFieldKind(count, -1), 0);
    EXPECT_EQ(d->GetText(count, 0, -1), nullptr);
    EXPECT_EQ(d->GetDisplayText(-1, 0, -1), nullptr);
    EXPECT_EQ(d->GetLong(count, 0, -1), 0);
  }
}

// Copies the bytes into the low end of a zeroed 64-bit value, which relies on a little-endian
// machine. The caller must make sure that width bytes are there from at on; widths of 2 and 4 are
// used here.
int32_t LoadInt(const Bytes& b, size_t at, size_t width, bool isSigned) {
  uint64_t v = 0;
  std::memcpy(&v, b.data() + at, width);
  if (!isSigned) return static_cast<int32_t>(static_cast<uint32_t>(v));
  // Moves the value's sign bit to the top and back down, which copies it into the upper bits. For
  // the bytes FE FF the shift is 48, and 0xFFFE comes back as -2.
  const int shift = static_cast<int>(64 - 8 * width);
  return static_cast<int32_t>(static_cast<int64_t>(v << shift) >> shift);
}

// The value a field read from the bytes at at must give as integer and double.
void ExpectedNumbers(const Field& f, const Bytes& b, size_t at, int32_t& lng, double& dbl) {
  switch (f.wire) {
    case Wire::kChars: {
      const std::string text(reinterpret_cast<const char*>(b.data() + at),
                             strnlen(reinterpret_cast<const char*>(b.data() + at), f.width));
      lng = platform::Atoi(text);
      dbl = platform::Atof(text);
      return;
    }
    case Wire::kChar:
    case Wire::kI8:
      // A character is treated as a signed byte in both forms, so 0x80 gives -128.
      lng = static_cast<int8_t>(b[at]);
      dbl = lng;
      return;
    case Wire::kI16:
      lng = LoadInt(b, at, 2, true);
      dbl = lng;
      return;
    case Wire::kU16:
      lng = LoadInt(b, at, 2, false) & 0xFFFF;
      dbl = lng;
      return;
    case Wire::kI32:
      lng = LoadInt(b, at, 4, true);
      dbl = lng;
      return;
    case Wire::kU32: {
      uint32_t v;
      std::memcpy(&v, b.data() + at, 4);
      // As in Pattern, the integer wraps while the double keeps the unsigned value: four FF bytes
      // give -1 and 4294967295.
      lng = static_cast<int32_t>(v);
      dbl = v;
      return;
    }
    case Wire::kI64: {
      int64_t v;
      std::memcpy(&v, b.data() + at, 8);
      lng = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
      dbl = static_cast<double>(v);
      return;
    }
    case Wire::kF32:
    case Wire::kF64: {
      double v;
      if (f.wire == Wire::kF32) {
        float x;
        std::memcpy(&x, b.data() + at, 4);
        v = x;
      } else {
        std::memcpy(&v, b.data() + at, 8);
      }
      dbl = v;
      // Misplaced bytes can form any float, and converting one that does not fit an int is
      // undefined in C++, so the range is tested first. The limits apply to the value before it is
      // cut: -2147483648.9 still becomes INT_MIN by conversion and 2147483647.9 becomes
      // 2147483647.
      lng = std::isnan(v) || v <= -2147483649.0 || v >= 2147483648.0 ? INT_MIN
                                                                     : static_cast<int32_t>(v);
      return;
    }
    case Wire::kBlock:
      return;
  }
}

// The formats' short bodies plus a spread of cut points for every record.
std::vector<size_t> CutPoints(const Record& record, size_t bytes) {
  // The small lengths cut inside the first fields, the fractions somewhere in the middle, and the
  // last three inside or just before the final fields.
  std::set<size_t> cuts = {0,         1,         2,         3,         5,        15,
                           bytes / 3, bytes / 2, bytes - 1, bytes - 2, bytes - 5};
  const std::pair<int, size_t> kFromFormats[] = {{0x14, 15}, {0x11, 40}, {0x12, 312},
                                                 {0x15, 8},  {0x16, 70}, {0x1A, 124},
                                                 // Second group.
                                                 {0x36, 20}, {0x37, 20}, {0x53, 192},
                                                 {0x53, 444}, {0x54, 72}, {0x55, 33},
                                                 {0x56, 102}, {0x57, 205}, {0x58, 30},
                                                 {0x59, 7}, {0x5A, 130}, {0x5B, 230},
                                                 {0x5C, 8}, {0x5C, 12}, {0x5E, 95},
                                                 {0x60, 56}, {0x61, 31}, {0x62, 256},
                                                 {0x63, 104}, {0x64, 86}, {0x6A, 180},
                                                 {0x6B, 128}, {0x6C, 256}, {0x6D, 10},
                                                 {0x6E, 10},
                                                 // Third group.
                                                 {0xA0, 5}, {0xB0, 5}, {0xA3, 383},
                                                 {0xB3, 383}, {0xA6, 16}, {0xA6, 22},
                                                 {0xB6, 16}, {0xB6, 22}, {0x6F, 140},
                                                 {0x71, 142}, {0x71, 20}, {0x7F, 142},
                                                 {0x7F, 20}, {0x70, 4}, {0x76, 4},
                                                 {0x80, 6}, {0x74, 10}, {0x75, 21},
                                                 {0x72, 32}, {0x72, 22}, {0x7C, 32},
                                                 {0x7C, 22}, {0x73, 60}, {0x7B, 60},
                                                 {0x7A, 60}, {0x87, 60}, {0x79, 42},
                                                 {0x79, 30}, {0x81, 345}, {0x81, 56},
                                                 {0x86, 30}, {0x78, 10}, {0x3A, 10},
                                                 {0x3D, 8}, {0x3F, 30}, {0x4A, 85},
                                                 {0x4D, 85}, {0x4C, 100}, {0x47, 30},
                                                 {0x48, 30}, {0x40, 100}, {0x4F, 22}};
  for (const auto& [id, length] : kFromFormats) {
    if (id == record.autoId) cuts.insert(length);
  }
  std::vector<size_t> out;
  for (size_t c : cuts) {
    // Keeps true cuts only. The listed 124 for record 0x1A is its full length and drops out here;
    // the full body is decoded separately in the test that calls this.
    if (c < bytes) out.push_back(c);
  }
  return out;
}

// Models the decoder's rule with a cursor of its own: a field that does not fit takes nothing, and
// the next one is tried at the same place. With two bytes left, a 32-bit field stays zero, yet a
// character after it still takes one of them.
TEST(RecordsTest, AShortBodyFillsWhatFitsAndTriesEveryLaterFieldOnItsOwn) {
  for (const Record* record : RegisteredRecords()) {
    SCOPED_TRACE(Hex(record->autoId));
    size_t bytes = 0;
    const std::vector<Item> items = Walk(*record, bytes);
    Bytes full(bytes, 0);
    for (size_t n = 0; n < items.size(); ++n) Pattern(items[n], int(n), full);

    for (size_t cut : CutPoints(*record, bytes)) {
      SCOPED_TRACE("body of " + std::to_string(cut) + " bytes");
      // The full pattern body cut off at the end, so up to the first field that does not fit, the
      // values are still those of Pattern.
      const Bytes body(full.begin(), full.begin() + static_cast<ptrdiff_t>(cut));
      Decoded d(record->autoId, body);
      size_t cursor = 0;
      for (const Item& item : items) {
        const Field& f = *item.field;
        SCOPED_TRACE(std::string(item.blockName ? item.blockName : "") + "[" +
                     std::to_string(item.occ) + "]." + f.name);
        char attr = 0;
        // The attribute byte is taken on its own, before it is known whether the value fits. A
        // field can therefore have its attribute and a zero value, and the byte is used up for the
        // fields that follow.
        if (f.attr && cursor + 1 <= cut) attr = static_cast<char>(body[cursor++]);
        const size_t width = ValueWidth(f);
        const bool fits = cursor + width <= cut;
        int32_t lng = 0;
        double dbl = 0;
        if (fits) ExpectedNumbers(f, body, cursor, lng, dbl);
        // The value's start has to be saved before the cursor moves, as the text check below reads
        // the same bytes again.
        const size_t at = cursor;
        if (fits) cursor += width;

        const int i = item.index, k = item.occ, b = item.block;
        EXPECT_EQ(d->GetAttr(i, k, b), attr);
        EXPECT_EQ(d->GetLong(i, k, b), lng);
        const double got = d->GetDouble(i, k, b);
        // A NaN is not equal to itself, so two NaN answers need a case of their own. Bytes of
        // other fields read as a float can produce one.
        EXPECT_TRUE(got == dbl || (std::isnan(got) && std::isnan(dbl))) << got << " " << dbl;
        if (f.wire == Wire::kChars) {
          std::u16string raw;
          if (fits) {
            const char* p = reinterpret_cast<const char*>(body.data() + at);
            // Converted from the bytes actually taken, as a shifted field can hold any mixture of
            // them. An unfitted character field keeps the empty text.
            raw = platform::Cp949ToUtf16(std::string_view(p, strnlen(p, width)));
          }
          EXPECT_EQ(Str(d->GetText(i, k, b)), raw);
        } else if (!fits) {
          const bool floating = f.wire == Wire::kF32 || f.wire == Wire::kF64;
          const bool character = f.wire == Wire::kChar;
          EXPECT_EQ(Str(d->GetText(i, k, b)), character ? u"" : floating ? u"0.0000" : u"0");
          EXPECT_EQ(Str(d->GetDisplayText(i, k, b)), character ? u"" : floating ? u"0.00" : u"0");
        }
      }
    }

    // Bytes after the record change nothing.
    Bytes longer = full;
    // The tail mixes digits, a zero byte and bytes with the high bit set, so that a last field
    // reading past its end would change its text.
    longer.insert(longer.end(), {0x31, 0x32, 0x33, 0xFF, 0x7F, 0x00, 0x80});
    Decoded exact(record->autoId, full);
    Decoded more(record->autoId, longer);
    for (const Item& item : items) {
      EXPECT_EQ(Str(more->GetText(item.index, item.occ, item.block)),
                Str(exact->GetText(item.index, item.occ, item.block)));
    }
  }
}

// Field offsets that the record formats name, probed with a marker at that offset alone.
enum class Probe { kAttr, kI32, kF32, kF64, kChars, kChar };
// Names one field and the offset its byte or value must have. A null block means the header, and
// the offset counts from the start of the body, also for fields in a block.
struct Spot {
  int id;
  const char16_t* field;
  const char16_t* block;
  int occ;
  size_t offset;
  Probe probe;
};
// Offsets in blocks are written as block start, plus occurrence size times occurrence, plus place
// in the occurrence: 32 + 28 * 3 + 12 is 128. kAttr names the attribute byte itself and the
// numeric probes the byte after it, as the pair 44 and 45 for "debi" in 0x17 shows.
const Spot kSpots[] = {
    {0x11, u"debirate", nullptr, 0, 48, Probe::kF32},
    {0x11, u"chedebi", nullptr, 0, 88, Probe::kAttr},
    {0x12, u"medovol", nullptr, 0, 24, Probe::kI32},
    {0x12, u"medovol", u"hoka", 3, 32 + 28 * 3 + 12, Probe::kI32},
    {0x12, u"RandomClose", nullptr, 0, 369, Probe::kChars},
    {0x13, u"mesucomno", u"tssise", 4, 16 + 56 * 4 + 28, Probe::kChars},
    {0x14, u"debi", u"trader", 14, 16 + 20 * 14 + 12, Probe::kAttr},
    {0x15, u"chapuresu", nullptr, 0, 112, Probe::kI32},
    {0x15, u"basejisu", nullptr, 0, 176, Probe::kF32},
    {0x16, u"money", u"mesu", 0, 76, Probe::kI32},
    {0x17, u"debi", nullptr, 0, 44, Probe::kAttr},
    {0x17, u"debi", nullptr, 0, 45, Probe::kI32},
    {0x19, u"debi", nullptr, 0, 12, Probe::kAttr},
    {0x19, u"debi", nullptr, 0, 13, Probe::kF32},
    {0x1A, u"purevol", u"investor", 12, 116, Probe::kI32},
    {0x1A, u"puremoney", u"investor", 12, 120, Probe::kI32},
    {0x1B, u"value", nullptr, 0, 14, Probe::kAttr},
    {0x20, u"jongname", nullptr, 0, 9, Probe::kChars},
    {0x21, u"debi", nullptr, 0, 44, Probe::kAttr},
    {0x21, u"nowvol", nullptr, 0, 49, Probe::kAttr},
    {0x24, u"debi", nullptr, 0, 57, Probe::kI32},
    {0x27, u"lpmesuvol", u"hoka", 9, 396, Probe::kI32},
    {0x27, u"mesuhoka", u"hoka", 2, 117, Probe::kAttr},
    {0x27, u"expectdebi", nullptr, 0, 444, Probe::kAttr},
    {0x27, u"RandomClose", nullptr, 0, 457, Probe::kChars},
    {0x28, u"expectdebi", nullptr, 0, 56, Probe::kAttr},
    {0x31, u"curjuka", nullptr, 0, 8, Probe::kAttr},
    {0x31, u"mesuhoka", nullptr, 0, 33, Probe::kAttr},
    {0x31, u"debi", nullptr, 0, 67, Probe::kAttr},
    {0x31, u"nowvol", nullptr, 0, 72, Probe::kAttr},
    {0x31, u"lowtime", nullptr, 0, 62, Probe::kChars},
    {0x31, u"time2", nullptr, 0, 80, Probe::kChars},
    {0x31, u"nowmoney", nullptr, 0, 88, Probe::kI32},
    {0x32, u"mesudebi", u"hoka", 9, 308, Probe::kI32},
    {0x32, u"FILLER1", nullptr, 0, 361, Probe::kChars},
    {0x33, u"mesucomno", u"tssise", 4, 88, Probe::kChars},
    {0x33, u"mesuvol", u"tssise", 4, 92, Probe::kI32},
    {0x35, u"debi", nullptr, 0, 116, Probe::kAttr},
    {0x41, u"medoprice", nullptr, 0, 61, Probe::kF32},
    {0x41, u"medoprice", u"hoka", 2, 221, Probe::kF32},
    {0x41, u"medoprice", u"hoka", 2, 220, Probe::kAttr},
    {0x41, u"medoprice", u"hoka", 4, 277, Probe::kF32},
    {0x41, u"mesucount", u"hoka", 4, 300, Probe::kI32},
    {0x42, u"medoprice", nullptr, 0, 16, Probe::kAttr},
    {0x42, u"medoprice", u"hoka", 1, 73, Probe::kF32},
    {0x42, u"mesucount", u"hoka", 4, 180, Probe::kI32},
    {0x42, u"expectdebi", nullptr, 0, 224, Probe::kAttr},
    {0x42, u"dongsigubun", nullptr, 0, 229, Probe::kChar},
    {0x43, u"debi", u"trader", 12, 265, Probe::kI32},
    {0x43, u"debi", u"trader", 12, 264, Probe::kAttr},
    {0x43, u"FILLER", u"trader", 12, 269, Probe::kChars},
    {0x44, u"netopendebi", nullptr, 0, 20, Probe::kI32},
    {0x45, u"avgprice", u"jong", 7, 388, Probe::kF64},
    {0x49, u"change", nullptr, 0, 45, Probe::kAttr},
    {0x52, u"time2", nullptr, 0, 48, Probe::kChars},
    // Second group. kChar also probes a 16-bit number by its low byte.
    {0x36, u"mesuprice", u"price", 4, 32 + 28 * 4 + 5, Probe::kAttr},
    {0x36, u"totmesucount", nullptr, 0, 324, Probe::kI32},
    {0x36, u"time", nullptr, 0, 328, Probe::kChars},
    {0x37, u"medocount", u"price", 9, 32 + 28 * 9 + 20, Probe::kI32},
    {0x37, u"totmedocount", nullptr, 0, 320, Probe::kI32},
    {0x53, u"medocount", nullptr, 0, 152, Probe::kI32},
    {0x53, u"mesuvol", nullptr, 0, 156, Probe::kI32},
    {0x53, u"medocount", u"hoka", 3, 164 + 28 * 3 + 20, Probe::kI32},
    {0x53, u"totmedovol", nullptr, 0, 444, Probe::kI32},
    {0x53, u"restriction_gbn", nullptr, 0, 477, Probe::kChar},
    {0x53, u"viminprice", nullptr, 0, 495, Probe::kAttr},
    {0x53, u"viminprice", nullptr, 0, 496, Probe::kF32},
    {0x54, u"FILLER", nullptr, 0, 13, Probe::kChars},
    {0x54, u"mesucount", u"hoka", 9, 44 + 28 * 9 + 24, Probe::kI32},
    {0x54, u"expectjuka", nullptr, 0, 352, Probe::kF32},
    {0x54, u"dongsigubun", nullptr, 0, 369, Probe::kChar},
    {0x55, u"change", nullptr, 0, 32, Probe::kAttr},
    {0x55, u"volume", nullptr, 0, 40, Probe::kI32},
    {0x55, u"mesuhoka", nullptr, 0, 52, Probe::kF32},
    {0x56, u"delta", nullptr, 0, 92, Probe::kF32},
    {0x56, u"mesucount", u"hoka", 4, 164 + 28 * 4 + 24, Probe::kI32},
    {0x56, u"gamma", nullptr, 0, 336, Probe::kF32},
    {0x56, u"rho", nullptr, 0, 348, Probe::kF32},
    {0x57, u"medoprice", u"hoka", 4, 156, Probe::kAttr},
    {0x57, u"time2", nullptr, 0, 200, Probe::kChars},
    {0x57, u"diffmesumedo", nullptr, 0, 208, Probe::kI32},
    {0x58, u"gubun", nullptr, 0, 10, Probe::kChar},
    {0x58, u"debi", u"trader", 12, 264, Probe::kAttr},
    {0x58, u"FILLER", u"trader", 12, 269, Probe::kChars},
    {0x59, u"netopendebi", nullptr, 0, 20, Probe::kI32},
    {0x5A, u"weightedavg", nullptr, 0, 80, Probe::kF32},
    {0x5A, u"FILLER1", nullptr, 0, 127, Probe::kChar},
    {0x5A, u"hokatime2", nullptr, 0, 128, Probe::kChars},
    {0x5A, u"mesuprice", u"hoka", 2, 164 + 28 * 2 + 5, Probe::kAttr},
    {0x5A, u"diffmesumedo", nullptr, 0, 320, Probe::kI32},
    {0x5B, u"FILLER1", nullptr, 0, 25, Probe::kChars},
    {0x5B, u"medocount", u"hoka", 0, 56 + 20, Probe::kI32},
    {0x5B, u"expectdebi", nullptr, 0, 228, Probe::kAttr},
    {0x5B, u"dongsigubun", nullptr, 0, 233, Probe::kChar},
    {0x5C, u"FILLER", nullptr, 0, 9, Probe::kChars},
    {0x5C, u"openinterest", nullptr, 0, 12, Probe::kI32},
    {0x5E, u"chedebi", nullptr, 0, 81, Probe::kAttr},
    {0x5E, u"time2", nullptr, 0, 86, Probe::kChars},
    {0x5E, u"FILLER2", nullptr, 0, 95, Probe::kChar},
    {0x5E, u"chejuka", nullptr, 0, 100, Probe::kI32},
    {0x5F, u"mesudebi", u"hoka", 9, 36 + 28 * 9 + 24, Probe::kI32},
    {0x5F, u"dongsigubun", nullptr, 0, 336, Probe::kI32},
    {0x5F, u"expectdebi", nullptr, 0, 352, Probe::kAttr},
    {0x5F, u"randomclose", nullptr, 0, 365, Probe::kChars},
    {0x60, u"volume", nullptr, 0, 40, Probe::kF64},
    {0x60, u"lowprice", nullptr, 0, 56, Probe::kF32},
    {0x61, u"nowvol", nullptr, 0, 144, Probe::kAttr},
    {0x61, u"lowchange", nullptr, 0, 170, Probe::kAttr},
    {0x61, u"lowchange", nullptr, 0, 171, Probe::kF64},
    {0x61, u"FILLER2", nullptr, 0, 179, Probe::kChar},
    {0x61, u"chegyulrate", nullptr, 0, 180, Probe::kF32},
    {0x61, u"dispscale", nullptr, 0, 204, Probe::kI32},
    {0x62, u"mesuprice", u"hoka", 4, 76 + 36 * 4 + 10, Probe::kF64},
    {0x62, u"mesucount", u"hoka", 4, 76 + 36 * 4 + 32, Probe::kI32},
    {0x62, u"time2", nullptr, 0, 272, Probe::kChars},
    {0x62, u"dispscale", nullptr, 0, 288, Probe::kI32},
    {0x63, u"change", nullptr, 0, 104, Probe::kAttr},
    {0x63, u"change", nullptr, 0, 105, Probe::kF64},
    {0x63, u"nowvol", nullptr, 0, 113, Probe::kAttr},
    {0x63, u"date", nullptr, 0, 120, Probe::kChars},
    {0x64, u"mesuprice", nullptr, 0, 48, Probe::kF64},
    {0x64, u"totmedoCount", nullptr, 0, 72, Probe::kI32},
    {0x64, u"time2", nullptr, 0, 80, Probe::kChars},
    {0x6A, u"mesucomno", u"tssise", 2, 20 + 40 * 2 + 20, Probe::kChars},
    {0x6A, u"medobefseq", u"tssise", 4, 20 + 40 * 4 + 16, Probe::kChar},
    {0x6A, u"avgmesuprice", u"tssise", 4, 20 + 40 * 4 + 32, Probe::kI32},
    {0x6B, u"fullcode", nullptr, 0, 12, Probe::kChars},
    {0x6B, u"mesurate", nullptr, 0, 80, Probe::kF32},
    {0x6B, u"debi", nullptr, 0, 111, Probe::kAttr},
    {0x6B, u"nowvol", nullptr, 0, 128, Probe::kI32},
    {0x6C, u"medorate", nullptr, 0, 38, Probe::kAttr},
    {0x6C, u"medorate", u"hoka", 1, 56 + 36 + 5, Probe::kAttr},
    {0x6C, u"medorate", u"hoka", 1, 56 + 36 + 6, Probe::kF32},
    {0x6C, u"mesudebi", u"hoka", 4, 56 + 36 * 4 + 32, Probe::kI32},
    {0x6C, u"time", nullptr, 0, 256, Probe::kChars},
    {0x6D, u"htsid", nullptr, 0, 4, Probe::kChars},
    {0x6D, u"data", nullptr, 0, 12, Probe::kChars},
    {0x6E, u"data", nullptr, 0, 12, Probe::kChars},
};

// Works against literal offsets, unlike the pattern test, whose body follows the tables and would
// move along with a wrong one. All other bytes are zero, so a field read from a shifted place
// gives zero or a garbled value.
TEST(RecordsTest, FieldsLieWhereTheFormatsPutThem) {
  for (const Spot& s : kSpots) {
    SCOPED_TRACE(Hex(s.id) + " " + platform::Utf16ToUtf8(s.field) + " at " +
                 std::to_string(s.offset));
    const Record* record = FindRecord(s.id);
    ASSERT_NE(record, nullptr);
    Bytes body(record->extent.bytes, 0);
    switch (s.probe) {
      case Probe::kAttr:
        // Below 0x80, so the comparison with a plain integer does not depend on whether char is
        // signed.
        body[s.offset] = 0x5A;
        break;
      case Probe::kI32:
        Put<int32_t>(body, s.offset, -123456789);
        break;
      case Probe::kF32:
        // 1234.5 is exact as a float, so the double answer can be compared for equality.
        Put<float>(body, s.offset, 1234.5f);
        break;
      case Probe::kF64:
        Put<double>(body, s.offset, -98765.25);
        break;
      case Probe::kChars:
        // The zero byte after the marker ends the text, so the answer is the single letter. Had
        // the field started earlier, its text would begin with a zero byte and be empty.
        body[s.offset] = 'Q';
        break;
      case Probe::kChar:
        body[s.offset] = 'Z';
        break;
    }
    Decoded d(s.id, body);
    switch (s.probe) {
      case Probe::kAttr:
        EXPECT_EQ(d->GetAttrByName(s.field, s.occ, s.block), 0x5A);
        break;
      case Probe::kI32:
        EXPECT_EQ(d->GetLongByName(s.field, s.occ, s.block), -123456789);
        break;
      case Probe::kF32:
        EXPECT_EQ(d->GetDoubleByName(s.field, s.occ, s.block), 1234.5);
        break;
      case Probe::kF64:
        EXPECT_EQ(d->GetDoubleByName(s.field, s.occ, s.block), -98765.25);
        break;
      case Probe::kChars:
        EXPECT_EQ(Str(d->GetTextByName(s.field, s.occ, s.block)), u"Q");
        break;
      case Probe::kChar:
        EXPECT_EQ(d->GetLongByName(s.field, s.occ, s.block), 'Z');
        break;
    }
  }
}

// Values the record formats spell out.
TEST(RecordsTest, ConversionsTheFormatsSpellOut) {
  struct Case {
    const char* what;
    int id;
    const char16_t* field;
    const char16_t* block;  // occurrence 0 of it
    // Offset of the value itself. For a field with an attribute byte this is one past that byte.
    size_t offset;
    Bytes bytes;
    int32_t lng;
    // Compared exactly. Cases of 32-bit fields with inexact fractions use float literals: 256.35f
    // widened to double is the decoder's value, while the double 256.35 is a slightly different
    // number.
    double dbl;
    // Texts are rounded but the integer is cut: 1234.56789 gives raw "1234.5679", display
    // "1,234.57" and integer 1234. A value of -0.5 keeps its sign in the texts, though its integer
    // is 0.
    const char16_t* raw;
    const char16_t* display;
  };
  // The three helpers give a value's bytes in the machine's own order, which matches the body on a
  // little-endian machine like the one the hand-written byte lists assume.
  const auto f32 = [](float v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  const auto f64 = [](double v) {
    Bytes b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
  };
  const auto i32 = [](int32_t v) {
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  // clang-format off
  const Case kCases[] = {
      {"0x11 siserate signed", 0x11, u"siserate", nullptr, 78, {0xFF, 0xFF}, -1, -1, u"-1", u"-1"},
      {"0x11 debirate", 0x11, u"debirate", nullptr, 48, f32(2.5f), 2, 2.5, u"2.5000", u"2.50"},
      {"0x11 sisegubun", 0x11, u"sisegubun", nullptr, 6, {'1'}, 49, 49, u"1", u"1"},
      {"0x11 blank", 0x11, u"sisegubun", nullptr, 6, {' '}, 32, 32, u" ", u""},
      {"0x11 %c sign-extends", 0x11, u"sisegubun", nullptr, 6, {0x80}, -128, -128, u"\uFF80",
       u"\uFF80"},
      {"0x13 medobefseq", 0x13, u"medobefseq", u"tssise", 16 + 24, {0xFE, 0xFF}, -2, -2, u"-2",
       u"-2"},
      {"0x14 time", 0x14, u"time", nullptr, 8, {'0', '9', '3', '0', ' '}, 930, 930, u"0930 ",
       u"0930"},
      {"0x18 flag", 0x18, u"flag", nullptr, 3, {'1'}, 49, 49, u"1", u"1"},
      {"0x19 debi", 0x19, u"debi", nullptr, 13, f32(2.75f), 2, 2.75, u"2.7500", u"2.75"},
      {"0x1B type", 0x1B, u"type", nullptr, 12, {'A'}, 65, 65, u"A", u"A"},
      {"0x21 smarttech -1", 0x21, u"smarttech", nullptr, 62, {0xFF}, -1, -1, u"-1", u"-1"},
      {"0x21 smarttech 5", 0x21, u"smarttech", nullptr, 62, {0x05}, 5, 5, u"5", u"5"},
      {"0x24 hoka", 0x24, u"hoka", nullptr, 24, {0xFF, 0xFF}, 65535, 65535, u"65535", u"65,535"},
      {"0x24 zero byte", 0x24, u"updowngubun", nullptr, 61, {0x00}, 0, 0, u"", u""},
      {"0x24 code", 0x24, u"code", nullptr, 0, {0x40, 0xE2, 0x01, 0x00}, 123456, 123456,
       u"123456", u"123,456"},
      {"0x32 expectdebi", 0x32, u"expectdebi", nullptr, 348, {' ', '-', '1', '2', ' '}, -12, -12,
       u" -12 ", u"-12"},
      {"0x35 volume ones", 0x35, u"volume", nullptr, 112, {0xFF, 0xFF, 0xFF, 0xFF}, -1,
       4294967295.0, u"-1", u"-1"},
      {"0x35 volume high bit", 0x35, u"volume", nullptr, 112, {0, 0, 0, 0x80}, INT_MIN,
       2147483648.0, u"-2147483648", u"-2,147,483,648"},
      {"0x43 type", 0x43, u"type", nullptr, 8, {0xFF, 0xFF}, 65535, 65535, u"65535", u"65,535"},
      {"0x44 negative", 0x44, u"netopendebi", nullptr, 20, {0x2E, 0xFB, 0xFF, 0xFF}, -1234, -1234,
       u"-1234", u"-1,234"},
      {"0x45 float64", 0x45, u"mesuavgprice", u"jong", 20, f64(1234.56789), 1234, 1234.56789,
       u"1234.5679", u"1,234.57"},
      {"0x49 upcode", 0x49, u"upcode", nullptr, 0, {'0', '0', '0', '1'}, 1, 1, u"0001", u"0001"},
      {"0x52 medoprice", 0x52, u"medoprice", nullptr, 8, f32(1234.5f), 1234, 1234.5, u"1234.5000",
       u"1,234.50"},
      // Second group.
      {"0x36 medoprice", 0x36, u"medoprice", nullptr, 13, f32(256.35f), 256, 256.35f, u"256.3500",
       u"256.35"},
      {"0x36 medoprice -0.5", 0x36, u"medoprice", nullptr, 13, f32(-0.5f), 0, -0.5, u"-0.5000",
       u"-0.50"},
      {"0x53 restriction_gbn", 0x53, u"restriction_gbn", nullptr, 477, {'Y'}, 89, 89, u"Y", u"Y"},
      {"0x54 expectjuka", 0x54, u"expectjuka", nullptr, 352, f32(25012.5f), 25012, 25012.5,
       u"25012.5000", u"25,012.50"},
      {"0x55 FILLER1 blank", 0x55, u"FILLER1", nullptr, 3, {' '}, 32, 32, u" ", u""},
      {"0x55 money", 0x55, u"money", nullptr, 44, i32(1234567), 1234567, 1234567, u"1234567",
       u"1,234,567"},
      {"0x56 delta", 0x56, u"delta", nullptr, 92, f32(0.5123f), 0, 0.5123f, u"0.5123", u"0.51"},
      {"0x56 theory", 0x56, u"theory", nullptr, 84, f32(-2.7f), -2, -2.7f, u"-2.7000", u"-2.70"},
      {"0x57 medoprice", 0x57, u"medoprice", nullptr, 17, f32(312.45f), 312, 312.45f, u"312.4500",
       u"312.45"},
      {"0x58 type", 0x58, u"type", nullptr, 8, {0xFF, 0xFF}, 65535, 65535, u"65535", u"65,535"},
      {"0x59 opendebi", 0x59, u"opendebi", nullptr, 12, i32(-1234), -1234, -1234, u"-1234",
       u"-1,234"},
      {"0x5A FILLER1 A", 0x5A, u"FILLER1", nullptr, 127, {0x41}, 65, 65, u"A", u"A"},
      {"0x5A FILLER1 FF", 0x5A, u"FILLER1", nullptr, 127, {0xFF}, -1, -1, u"\uFFFF", u"\uFFFF"},
      {"0x5B expectrate", 0x5B, u"expectrate", nullptr, 224, f32(1.5f), 1, 1.5, u"1.5000", u"1.50"},
      {"0x5C openinterest", 0x5C, u"openinterest", nullptr, 12, i32(1234567), 1234567, 1234567,
       u"1234567", u"1,234,567"},
      {"0x5E debirate", 0x5E, u"debirate", nullptr, 52, f32(-1.25f), -1, -1.25, u"-1.2500",
       u"-1.25"},
      {"0x5E volume", 0x5E, u"volume", nullptr, 44, i32(1234567), 1234567, 1234567, u"1234567",
       u"1,234,567"},
      {"0x5F expectrate", 0x5F, u"expectrate", nullptr, 348, f32(-2.7f), -2, -2.7f, u"-2.7000",
       u"-2.70"},
      {"0x60 volume", 0x60, u"volume", nullptr, 40, f64(1234567.9), 1234567, 1234567.9,
       u"1234567.9000", u"1,234,567.90"},
      {"0x61 last", 0x61, u"last", nullptr, 60, f64(1234.5), 1234, 1234.5, u"1234.5000",
       u"1,234.50"},
      {"0x61 last -0.75", 0x61, u"last", nullptr, 60, f64(-0.75), 0, -0.75, u"-0.7500", u"-0.75"},
      {"0x62 mesuprice", 0x62, u"mesuprice", nullptr, 50, f64(1.25), 1, 1.25, u"1.2500", u"1.25"},
      {"0x62 mesuprice 99.99", 0x62, u"mesuprice", nullptr, 50, f64(99.99), 99, 99.99, u"99.9900",
       u"99.99"},
      {"0x63 high", 0x63, u"high", nullptr, 40, f64(2050.25), 2050, 2050.25, u"2050.2500",
       u"2,050.25"},
      {"0x64 mesuprice", 0x64, u"mesuprice", nullptr, 48, f64(0.5), 0, 0.5, u"0.5000", u"0.50"},
      {"0x6A medobefseq", 0x6A, u"medobefseq", u"tssise", 20 + 16, {0xFF, 0xFF}, 65535, 65535,
       u"65535", u"65,535"},
      {"0x6B curjuka", 0x6B, u"curjuka", nullptr, 25, f32(12345.5f), 12345, 12345.5, u"12345.5000",
       u"12,345.50"},
      {"0x6B janggubun zero", 0x6B, u"janggubun", nullptr, 11, {0x00}, 0, 0, u"", u""},
      {"0x6C medohoka", 0x6C, u"medohoka", nullptr, 29, f32(1234.5f), 1234, 1234.5, u"1234.5000",
       u"1,234.50"},
      {"0x6D code digits", 0x6D, u"code", nullptr, 0, {'0', '0', '4', '2'}, 42, 42, u"0042",
       u"0042"},
      {"0x6D code letter", 0x6D, u"code", nullptr, 0, {'A', '0', '4', '2'}, 0, 0, u"A042", u"A042"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const Record* record = FindRecord(c.id);
    ASSERT_NE(record, nullptr);
    Bytes body(record->extent.bytes, 0);
    // A case may give fewer bytes than the field is wide. The zero bytes that remain end a text,
    // which is why '0', '0', '4', '2' reads as "0042" with nothing after it.
    std::copy(c.bytes.begin(), c.bytes.end(), body.begin() + static_cast<ptrdiff_t>(c.offset));
    Decoded d(c.id, body);
    EXPECT_EQ(d->GetLongByName(c.field, 0, c.block), c.lng);
    EXPECT_EQ(d->GetDoubleByName(c.field, 0, c.block), c.dbl);
    EXPECT_EQ(Str(d->GetTextByName(c.field, 0, c.block)), c.raw);
    EXPECT_EQ(Str(d->GetDisplayTextByName(c.field, 0, c.block)), c.display);
  }
}

// Shows that a width counts bytes, not characters. The four syllables take two bytes each, so with
// the two leading blanks and the twenty after them the 30 bytes become 26 characters of raw text;
// the display text keeps just the four.
TEST(RecordsTest, KoreanTextsConvertFromCodePage949) {
  Bytes body(96, ' ');
  PutText(body, 9, "  " + platform::Utf8ToCp949("삼성전자"));
  Decoded d(0x20, body);
  EXPECT_EQ(Str(d->GetTextByName(u"jongname", 0, nullptr)),
            u"  삼성전자" + std::u16string(20, u' '));
  EXPECT_EQ(Str(d->GetDisplayTextByName(u"jongname", 0, nullptr)), u"삼성전자");
}

TEST(RecordsTest, ShortBodiesOfTheFormats) {
  // 0x14 of 15 bytes: the header to "time"; the two sign bytes of "debi" in occurrences 0 and 1
  // take the two bytes left.
  Bytes b14 = {1, 0, 0, 0, 2, 0, 0, 0, '0', '9', '3', '0', ' ', 0x2B, 0x2D};
  Decoded d14(0x14, b14);
  EXPECT_EQ(d14->GetLong(0, 0, -1), 1);
  EXPECT_EQ(d14->GetLong(1, 0, -1), 2);
  EXPECT_EQ(Str(d14->GetText(2, 0, -1)), u"0930 ");
  // The header field after "time" is three bytes wide and only two are left, so it stays empty and
  // leaves both bytes to the fields behind it.
  EXPECT_EQ(Str(d14->GetText(3, 0, -1)), u"");
  // Block 4 is the index of "trader" among the header fields, and 3 is "debi" inside it. The
  // fields before "debi" need more than two bytes, so its attribute is the first thing that fits.
  EXPECT_EQ(d14->GetAttr(3, 0, 4), 0x2B);
  EXPECT_EQ(d14->GetAttr(3, 1, 4), 0x2D);
  EXPECT_EQ(d14->GetAttr(3, 2, 4), 0);
  // The first field of occurrence 0 was tried before "debi" and did not fit, so it stays zero even
  // though a later field of the same occurrence got a byte.
  EXPECT_EQ(d14->GetLong(0, 0, 4), 0);

  // 0x16 of 70 bytes: "medo" full; "comno" of "mesu" 0 misses two bytes, and so does all after.
  Bytes b16(70, '7');
  Decoded d16(0x16, b16);
  // The last "medo" occurrence ends at byte 68. "comno" of the first "mesu" needs bytes 68 to 71
  // but only 68 and 69 exist, and the four-byte numbers after it cannot use the two bytes either.
  EXPECT_EQ(Str(d16->GetTextByName(u"comno", 4, u"medo")), u"7777");
  EXPECT_EQ(Str(d16->GetTextByName(u"comno", 0, u"mesu")), u"");
  EXPECT_EQ(d16->GetLongByName(u"vol", 0, u"mesu"), 0);
  EXPECT_EQ(d16->GetLongByName(u"medosum", 0, nullptr), 0);

  // 0x15 of 8 bytes: only "time".
  Decoded d15(0x15, Bytes(8, '1'));
  EXPECT_EQ(Str(d15->GetText(0, 0, -1)), u"11111111");
  EXPECT_EQ(Str(d15->GetTextByName(u"basejisu", 0, nullptr)), u"0.0000");
  EXPECT_EQ(Str(d15->GetDisplayTextByName(u"basejisu", 0, nullptr)), u"0.00");

  // No body at all: every field zero or empty.
  Decoded empty(0x14, {});
  EXPECT_EQ(Str(empty->GetText(2, 0, -1)), u"");
  EXPECT_EQ(Str(empty->GetDisplayText(0, 14, 4)), u"0");
  EXPECT_EQ(empty->GetAttr(3, 7, 4), 0);
}

// Guards records that are declared to share one layout: SameLayout must hold for their tables, and
// one body must decode to the same answers under both ids.
TEST(RecordsTest, TwinRecordsAnswerAlikeButForTheirIds) {
  EXPECT_FALSE(SameLayout(*FindRecord(0x11), *FindRecord(0x31)));
  // Same bytes, other conversions: still one layout.
  static constexpr auto kSigned = Fields(I32("volume", 1), Chars("time", 5));
  static constexpr auto kUnsigned = Fields(U32("volume", 1), Chars("time", 5, 17));
  // Checked while compiling. Signed and unsigned 32-bit fields take the same four bytes, and the
  // third argument of Chars does not change its five, so only conversions differ.
  static_assert(SameLayout(MakeRecord(0xA0, kSigned), MakeRecord(0xB0, kUnsigned)));

  const std::pair<int, int> kTwins[] = {
      {0x22, 0x28}, {0x36, 0x37}, {0x6D, 0x6E},
      // Third group.
      {0xA0, 0xB0}, {0xA3, 0xB3}, {0xA6, 0xB6}, {0x71, 0x7F}, {0x70, 0x76}, {0x72, 0x7C},
      {0x73, 0x7B}, {0x4A, 0x4D}, {0x4B, 0x4E}, {0x47, 0x48}};
  for (const auto& [first, second] : kTwins) {
    SCOPED_TRACE(Hex(first) + " and " + Hex(second));
    const Record* one = FindRecord(first);
    const Record* other = FindRecord(second);
    ASSERT_TRUE(one && other);
    EXPECT_TRUE(SameLayout(*one, *other));
    // Compared by itself, in addition to SameLayout, so a pair that differs in this value alone is
    // reported too.
    EXPECT_EQ(one->reserved2, other->reserved2);
    size_t bytes = 0;
    const std::vector<Item> items = Walk(*one, bytes);
    Bytes body(bytes, 0);
    // The body is laid out from the first record alone. That it also suits the second one is the
    // point of the test, so the returned expectations are not needed.
    for (size_t n = 0; n < items.size(); ++n) Pattern(items[n], int(n), body);
    Decoded a(first, body);
    Decoded b(second, body);
    EXPECT_EQ(a->GetAutoType(), first);
    EXPECT_EQ(b->GetAutoType(), second);
    for (const Item& item : items) {
      const int i = item.index, k = item.occ, blk = item.block;
      EXPECT_EQ(Str(a->GetText(i, k, blk)), Str(b->GetText(i, k, blk)));
      EXPECT_EQ(Str(a->GetDisplayText(i, k, blk)), Str(b->GetDisplayText(i, k, blk)));
      EXPECT_EQ(a->GetAttr(i, k, blk), b->GetAttr(i, k, blk));
      EXPECT_EQ(a->GetFieldKind(i, blk), b->GetFieldKind(i, blk));
      // Each object has texts of its own.
      EXPECT_NE(a->GetText(i, k, blk), b->GetText(i, k, blk));
    }
  }
}

}  // namespace
}  // namespace decoders
