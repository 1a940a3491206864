// The rules every decoder class shares, shown on the worked member 0x14 (header "upcode", "type",
// "time", "FILLER" and the block "trader" of 15 occurrences at index 4), and the text helpers.
#include "session/decoders/records.h"
#include "session/decoders/table_decoder.h"
#include "session/decoders/tests/test_support.h"
#include "session/decoders/text_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

namespace decoders {
namespace {

using testing::Bytes;
using testing::Decoded;
using testing::Put;
using testing::PutText;
using testing::Str;

// 0x14 with "upcode" 4001, "time" " 930 " and in occurrence k of "trader": "medo" 100 + k,
// "debi" -1500 - k with the sign byte '-'.
Bytes Body14(int upcode = 4001, const std::string& time = " 930 ") {
  // The size is 16 header bytes plus 15 occurrences of 20. The time must have five characters,
  // because the filler starts at byte 13; bytes not written here stay zero.
  Bytes body(316, 0);
  Put<int32_t>(body, 0, upcode);
  Put<int32_t>(body, 4, 7);
  PutText(body, 8, time);
  PutText(body, 13, "   ");
  for (int k = 0; k < 15; ++k) {
    const size_t at = 16 + 20 * static_cast<size_t>(k);
    Put<int32_t>(body, at, 100 + k);
    Put<uint8_t>(body, at + 12, '-');
    // The sign byte puts this number at an odd distance from the occurrence's start, so reading it
    // back also covers unaligned values.
    Put<int32_t>(body, at + 13, -1500 - k);
  }
  return body;
}

// Checks each way an index can miss: field, occurrence and block, both below and above their
// ranges. The header has the indexes 0 to 4 and the block the occurrences 0 to 14, so 5 and 15 are
// the first values outside.
TEST(DecoderFamilyTest, WhatDoesNotExistAnswersEmpty) {
  Decoded d(0x14, Body14());
  struct Case {
    const char* what;
    int field, occ, block;
    int kind;  // a block asked as a field has a kind but no value
  };
  const Case kCases[] = {
      {"header index past the end", 5, 0, -1, 0},   {"negative field index", -1, 0, -1, 0},
      {"block index of a plain field", 0, 0, 0, 0}, {"block index past the end", 0, 0, 5, 0},
      {"block index below -1", 0, 0, -2, 0},        {"occurrence past the block", 0, 15, 4, 0},
      {"negative occurrence", 0, -1, 4, 0},         {"field past the block's fields", 5, 0, 4, 0},
      {"the block as a field", 4, 0, -1, 256},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(d->GetLong(c.field, c.occ, c.block), 0);
    EXPECT_EQ(d->GetDouble(c.field, c.occ, c.block), 0.0);
    EXPECT_EQ(d->GetText(c.field, c.occ, c.block), nullptr);
    EXPECT_EQ(d->GetDisplayText(c.field, c.occ, c.block), nullptr);
    EXPECT_EQ(d->GetAttr(c.field, c.occ, c.block), 0);
    EXPECT_EQ(d->GetCachedValue(c.field, c.occ, c.block, 1), 0);
    // GetFieldKind takes no occurrence. In the cases with occurrence 15 or -1 it would find field
    // 0 of the block and report a real kind.
    if (c.occ == 0) {
      EXPECT_EQ(d->GetFieldKind(c.field, c.block), c.kind);
    }
  }
  // Index 3 is FILLER, an existing field that is not a block.
  EXPECT_EQ(d->GetBlockCount(3), 0);
  EXPECT_EQ(d->GetBlockCount(-1), 0);
  EXPECT_EQ(d->GetBlockCount(99), 0);
}

// Covers the scope of a name and the exactness of the match: letter case is ignored, while a
// trailing blank (time with a space) or a missing letter (tim) is a miss. A null and an empty
// block name both mean the header.
TEST(DecoderFamilyTest, NamesResolveWithinTheHeaderOrTheNamedBlock) {
  Decoded d(0x14, Body14());
  struct Case {
    const char16_t* field;
    const char16_t* block;
    int index;
  };
  const Case kCases[] = {
      {u"time", nullptr, 2},    {u"trader", u"", 4},        {u"debi", u"trader", 3},
      {u"debi", nullptr, -1},   {u"upcode", u"trader", -1}, {u"trader", u"trader", -1},
      {u"medo", u"upcode", -1}, {u"medo", u"nosuch", -1},   {nullptr, nullptr, -1},
      {u"", nullptr, -1},       {u"", u"trader", -1},       {u"nosuch", nullptr, -1},
      {u"UpCode", nullptr, 0},  {u"FILLER2", u"TRADER", 4}, {u"filler", u"", 3},
      {u"time ", nullptr, -1},  {u"tim", nullptr, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Str(c.field).size());
    EXPECT_EQ(d->GetFieldIndex(c.field, c.block), c.index);
    // The checks below expect the empty answers, which hold just for names that were not found.
    if (c.index >= 0) continue;
    EXPECT_EQ(d->GetLongByName(c.field, 0, c.block), 0);
    EXPECT_EQ(d->GetTextByName(c.field, 0, c.block), nullptr);
    EXPECT_EQ(d->GetDisplayTextByName(c.field, 0, c.block), nullptr);
    EXPECT_EQ(d->GetAttrByName(c.field, 0, c.block), 0);
    EXPECT_EQ(d->GetFieldKindByName(c.field, c.block), 0);
  }
  EXPECT_EQ(d->GetLongByName(u"UPCODE", 0, nullptr), 4001);
  // Occurrence 3 holds 100 + 3.
  EXPECT_EQ(d->GetLongByName(u"MeDo", 3, u"TrAdEr"), 103);
  EXPECT_EQ(d->GetBlockCountByName(u"TRADER"), 15);
  EXPECT_EQ(d->GetBlockCountByName(u"time"), 0);
  EXPECT_EQ(d->GetBlockCountByName(nullptr), 0);
  EXPECT_EQ(d->GetFieldKindByName(u"trader", nullptr), 256);
  EXPECT_EQ(d->GetFieldKindByName(u"debi", u"trader"), 33);
  // This compares addresses, not characters: by name and by index the same stored text must come
  // back.
  EXPECT_EQ(d->GetTextByName(u"medo", 0, u"trader"), d->GetText(0, 0, 4));
}

TEST(DecoderFamilyTest, TextsAreMadeOncePerObjectAndField) {
  Decoded d(0x14, Body14());
  // The blanks around 930 do not disturb the number, though the raw text below keeps them.
  EXPECT_EQ(d->GetLong(2, 0, -1), 930);
  const char16_t* raw = d->GetText(2, 0, -1);
  const char16_t* display = d->GetDisplayText(2, 0, -1);
  EXPECT_EQ(Str(raw), u" 930 ");
  EXPECT_EQ(Str(display), u"930");
  // Equal pointers show that the second request reuses the stored text.
  EXPECT_EQ(d->GetText(2, 0, -1), raw);
  EXPECT_EQ(d->GetDisplayText(2, 0, -1), display);
  EXPECT_NE(raw, display);
  // Each occurrence has its own texts.
  EXPECT_EQ(Str(d->GetDisplayText(3, 0, 4)), u"-1,500");
  // The last occurrence holds -1500 - 14.
  EXPECT_EQ(Str(d->GetDisplayText(3, 14, 4)), u"-1,514");
  EXPECT_EQ(d->GetAttr(3, 14, 4), '-');
  EXPECT_EQ(d->GetCachedValue(3, 14, 4, 0), 0);
  EXPECT_EQ(d->Reserved(1, 2, 3), nullptr);
}

// Texts belong to the object: the old design kept one buffer per class and field, so reading a
// second object overwrote the first one's texts.
TEST(DecoderFamilyTest, TwoObjectsOfOneClassKeepTheirOwnTexts) {
  // The two bodies differ in code and time, so a text taken from the wrong object would show.
  Decoded first(0x14, Body14(1111, "0900 "));
  Decoded second(0x14, Body14(2222, "1530 "));
  const char16_t* firstTime = first->GetText(2, 0, -1);
  const char16_t* firstCode = first->GetDisplayText(0, 0, -1);
  const char16_t* secondTime = second->GetText(2, 0, -1);
  const char16_t* secondCode = second->GetDisplayText(0, 0, -1);
  EXPECT_EQ(Str(firstTime), u"0900 ");
  EXPECT_EQ(Str(firstCode), u"1,111");
  EXPECT_EQ(Str(secondTime), u"1530 ");
  EXPECT_EQ(Str(secondCode), u"2,222");
  EXPECT_EQ(Str(first->GetText(2, 0, -1)), u"0900 ");
  // A fresh object makes its texts from its own values, whatever was read before.
  Decoded third(0x14, Body14(3333, "1000 "));
  EXPECT_EQ(Str(third->GetDisplayText(0, 0, -1)), u"3,333");
  // The pointer was taken before the third object existed and must still lead to the first
  // object's text.
  EXPECT_EQ(Str(firstCode), u"1,111");
}

// The fields are the record as Parse read it, whatever becomes of the body afterwards.
TEST(DecoderFamilyTest, ParseCopiesTheRecordOutOfTheBody) {
  Decoded d(0x14, Body14());
  const uint8_t shorter[] = {9, 0, 0, 0};
  d->SetData(shorter, sizeof(shorter));
  // SetData alone changes no answer; occurrence 14 still reads 100 + 14 until Parse runs again.
  EXPECT_EQ(d->GetLong(0, 14, 4), 114);
  EXPECT_EQ(d->GetLong(0, 0, -1), 4001);
  d->Parse();
  EXPECT_EQ(d->GetLong(0, 0, -1), 9);
  // Four bytes hold just the first field, 9. The old 114 must be gone, which needs the record to
  // be cleared before the short body is placed.
  EXPECT_EQ(d->GetLong(0, 14, 4), 0);
}

// The expected INT_MIN has two sources: -2147483648.9 truncates to it, while -2147483649.0 and the
// values beyond the range are mapped to it.
TEST(DecoderFamilyTest, FloatingValuesTruncateTowardZeroWithinTheIntRange) {
  struct Case {
    double value;
    int32_t expected;
  };
  const Case kCases[] = {
      {2.5, 2},
      {-2.7, -2},
      {2147483647.9, INT_MAX},
      {2147483648.0, INT_MIN},
      {-2147483648.9, INT_MIN},
      {-2147483649.0, INT_MIN},
      {1e300, INT_MIN},
      {std::numeric_limits<double>::infinity(), INT_MIN},
      {-std::numeric_limits<double>::infinity(), INT_MIN},
      {std::numeric_limits<double>::quiet_NaN(), INT_MIN},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    Bytes body(396, 0);
    // The block starts at byte 12 and the field lies 8 bytes into the occurrence.
    Put<double>(body, 12 + 8, c.value);  // "mesuavgprice" of 0x45, occurrence 0
    Decoded d(0x45, body);
    EXPECT_EQ(d->GetLong(1, 0, 3), c.expected);
  }
  Bytes body(84, 0);
  // 3e9 exceeds 2147483647, so the 32-bit float must take the same out-of-range path as the
  // doubles.
  Put<float>(body, 16, 3e9f);  // "parity" of 0x17
  Put<float>(body, 20, -2.75f);
  Decoded d(0x17, body);
  EXPECT_EQ(d->GetLong(3, 0, -1), INT_MIN);
  EXPECT_EQ(d->GetLong(4, 0, -1), -2);
  EXPECT_EQ(Str(d->GetText(4, 0, -1)), u"-2.7500");
}

TEST(DecoderFamilyTest, RawFloatingTextsThatDoNotFitTurnToExponentForm) {
  struct Case {
    double value;
    const char16_t* raw;
    const char16_t* display;
  };
  // With four decimals 1e20 takes 26 characters and still fits, while -1e25 would take 32 and
  // changes form. The raw text keeps the sign of -0.00004; the display text, which rounds to zero,
  // drops it.
  const Case kCases[] = {
      {1234.56, u"1234.5600", u"1,234.56"},
      {-0.00004, u"-0.0000", u"0.00"},
      {1e20, u"100000000000000000000.0000", u"100,000,000,000,000,000,000.00"},
      {1e30, u"1.0000e+30", u""},
      {-1e25, u"-1.0000e+25", u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    Bytes body(396, 0);
    Put<double>(body, 12 + 40, c.value);  // "avgprice" of 0x45, occurrence 0
    Decoded d(0x45, body);
    EXPECT_EQ(Str(d->GetText(7, 0, 3)), c.raw);
    EXPECT_EQ(Str(d->GetDisplayText(7, 0, 3)), c.display);
  }
}

// Copies the result into a string, so that the checks compare characters and not the addresses of
// a local buffer.
std::u16string IntWithComma(int32_t value) {
  char16_t out[kFormatChars];
  FormatIntWithComma(value, out);
  return out;
}

std::u16string DoubleWithComma(double value) {
  char16_t out[kFormatChars];
  FormatDoubleWithComma(value, out);
  return out;
}

TEST(DecoderFamilyTest, GroupingHelpers) {
  EXPECT_EQ(IntWithComma(0), u"0");
  EXPECT_EQ(IntWithComma(999), u"999");
  EXPECT_EQ(IntWithComma(1000), u"1,000");
  EXPECT_EQ(IntWithComma(1234567), u"1,234,567");
  EXPECT_EQ(IntWithComma(-1234567), u"-1,234,567");
  // The magnitude of INT_MIN does not fit an int32_t, so a formatter that simply negated the value
  // would fail here.
  EXPECT_EQ(IntWithComma(INT_MIN), u"-2,147,483,648");
  EXPECT_EQ(IntWithComma(INT_MAX), u"2,147,483,647");

  // Rounding is on the 15-significant-digit text, half away from zero.
  struct Case {
    double value;
    const char16_t* expected;
  };
  // Besides the rounding itself, the cases check a carry that creates a new group (999.995 to
  // 1,000.00), a negative value that rounds to zero and loses its sign, and the upper end, where
  // 1e20 still has a text and 1e21 has none.
  const Case kCases[] = {
      {1234572.25, u"1,234,572.25"},
      {25.5, u"25.50"},
      {-0.5, u"-0.50"},
      {0, u"0.00"},
      {-0.0, u"0.00"},
      {2.675, u"2.68"},  // 2.67499999... in binary, 2.675 in 15 digits
      {-2.675, u"-2.68"},
      {1.005, u"1.01"},
      {0.125, u"0.13"},
      {0.124, u"0.12"},
      {999.995, u"1,000.00"},
      {-999999.999, u"-1,000,000.00"},
      {0.001, u"0.00"},
      {-0.004, u"0.00"},
      {1e-7, u"0.00"},
      {123456789012345.6, u"123,456,789,012,346.00"},
      {1e20, u"100,000,000,000,000,000,000.00"},
      {1e21, u""},
      {std::numeric_limits<double>::quiet_NaN(), u""},
      {-std::numeric_limits<double>::infinity(), u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(DoubleWithComma(c.value), c.expected);
  }
}

// Blank means the space character U+0020 alone: tabs and the ideographic space U+3000 stay, and so
// do spaces inside the text.
TEST(DecoderFamilyTest, TrimRemovesOnlyOuterBlanks) {
  struct Case {
    std::u16string text;
    std::u16string expected;
  };
  const Case kCases[] = {
      {u"", u""},       {u"   ", u""},          {u"  12 ", u"12"},
      {u"a b", u"a b"}, {u" \t1\t ", u"\t1\t"}, {u"\u3000x\u3000", u"\u3000x\u3000"},
      {u"x", u"x"},
  };
  for (const Case& c : kCases) {
    std::u16string text = c.text;
    TrimSpaceInPlace(text.data());
    // Trimming moves the terminator but not the string's size, so the comparison has to go through
    // c_str().
    EXPECT_EQ(std::u16string(text.c_str()), c.expected);
  }
  // A null pointer must be accepted and do nothing; the check is that the call returns.
  TrimSpaceInPlace(nullptr);
}

// Runs past both ends of the one-byte range, so ids such as -1 and 256 are tried as well. The
// factory and FindRecord must agree on each id.
TEST(DecoderFamilyTest, TheFactoryMakesEveryRegisteredClassAndNothingElse) {
  for (int id = -1; id <= 300; ++id) {
    SCOPED_TRACE(id);
    CZvkAUTONetBuffer* object = CreateAUTONetBuffer(id);
    const Record* record = FindRecord(id);
    if (record == nullptr) {
      EXPECT_EQ(object, nullptr);
      continue;
    }
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetAutoType(), id);
    EXPECT_EQ(object->m_nRefCount.load(), 0);
    EXPECT_EQ(object->m_nHeaderSize, 16);
    EXPECT_EQ(object->m_pData, nullptr);
    EXPECT_EQ(object->m_szKeyCode[0], 0);
    // The cast succeeds for objects of the extended interface, so this ties the class the factory
    // picked to the record's reserved2 flag.
    EXPECT_EQ(dynamic_cast<CZvkAUTONetBuffer2*>(object) != nullptr, record->reserved2);
    // Unparsed: every field zero or empty.
    EXPECT_EQ(object->GetLong(0, 0, -1), 0);
    // The count starts at 0, so a reference has to be taken before Release can give one back.
    object->AddRef();
    object->Release();
  }
}

TEST(DecoderFamilyTest, ClassesWithReserved2AnswerZeroThere) {
  static constexpr auto kFields = Fields(Chars("jongcode", 6), I32("volume", 1));
  // Static storage is needed because the record refers to the field table and the decoder refers
  // to the record. The record goes straight to NewDecoder, so it needs no registration.
  static constexpr Record kRecord = MakeRecord(0xA0, kFields, /*reserved2=*/true);
  CZvkAUTONetBuffer* object = NewDecoder(kRecord);
  auto* extended = dynamic_cast<CZvkAUTONetBuffer2*>(object);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(extended->GetReserved2(), 0);
  EXPECT_EQ(extended->GetAutoType(), 0xA0);
  object->AddRef();
  object->Release();
}

}  // namespace
}  // namespace decoders
