// The rules in which the second group's records differ from one another: names that stand in the
// header and in the block, the block asked as a header field, 16-bit numbers and kind-17 texts,
// the wide issue codes and notice texts, and the short bodies the record formats spell out.
#include "session/decoders/records.h"
#include "session/decoders/tests/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace decoders {
namespace {

using testing::Bytes;
using testing::Decoded;
using testing::Hex;
using testing::Put;
using testing::PutText;
using testing::Str;

std::string Narrow(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; p && *p; ++p) out += static_cast<char>(*p);
  return out;
}

constexpr int kSecondGroup[] = {0x36, 0x37, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                0x59, 0x5A, 0x5B, 0x5C, 0x5E, 0x5F, 0x60, 0x61,
                                0x62, 0x63, 0x64, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E};

TEST(SecondGroupRecordsTest, RepeatedNamesResolveByTheBlockName) {
  struct Case {
    int id;
    const char16_t* field;
    const char16_t* block;
    int index;
    int kind;
  };
  // clang-format off
  const Case kCases[] = {
      {0x53, u"medocount", nullptr, 34, 4},  {0x53, u"medocount", u"HOKA", 5, 4},
      {0x53, u"medoprice", u"", 13, 34},     {0x53, u"medoprice", u"hoka", 0, 34},
      {0x54, u"FILLER", nullptr, 2, 18},     {0x54, u"filler", u"hoka", 2, 18},
      {0x56, u"medocount", nullptr, 34, 4},  {0x56, u"medocount", u"hoka", 5, 4},
      {0x56, u"rho", u"hoka", -1, 0},        {0x57, u"medocount", nullptr, 7, 4},
      {0x57, u"MEDOCOUNT", u"hoka", 5, 4},   {0x57, u"time2", u"hoka", -1, 0},
      {0x5A, u"medocount", nullptr, 33, 4},  {0x5A, u"medocount", u"hoka", 5, 4},
      {0x5A, u"totmedovol", u"hoka", -1, 0}, {0x5B, u"medocount", nullptr, 9, 4},
      {0x5B, u"medocount", u"hoka", 5, 4},   {0x5B, u"expectvol", u"hoka", -1, 0},
      {0x5F, u"medohoka", nullptr, 3, 33},   {0x5F, u"medohoka", u"hoka", 0, 33},
      {0x5F, u"medodebi", nullptr, -1, 0},   {0x5F, u"medodebi", u"HOKA", 5, 4},
      {0x6C, u"medorate", nullptr, 6, 34},   {0x6C, u"medorate", u"hoka", 1, 34},
      {0x6C, u"mesuhoka", u"hoka", 2, 34},   {0x6C, u"mesudebi", nullptr, -1, 0},
      {0x36, u"mesuvol", nullptr, 5, 4},     {0x36, u"mesuvol", u"price", 4, 4},
      {0x36, u"medocount", nullptr, -1, 0},  {0x37, u"totmedovol", u"price", -1, 0},
      {0x37, u"FILLER", u"Price", 2, 17},    {0x36, u"medocount", u"hoka", -1, 0},
      {0x62, u"medocount", nullptr, 7, 4},   {0x62, u"medocount", u"hoka", 5, 4},
      {0x62, u"FILLER1", u"hoka", -1, 0},    {0x58, u"pure", u"trader", 2, 4},
      {0x58, u"pure", nullptr, -1, 0},       {0x58, u"time", u"trader", -1, 0},
      {0x6A, u"filler2", u"tssise", 11, 2},  {0x6A, u"filler2", nullptr, -1, 0},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(Hex(c.id) + " " + Narrow(c.field) + " in " + (c.block ? Narrow(c.block) : "-"));
    Decoded d(c.id, {});
    EXPECT_EQ(d->GetFieldIndex(c.field, c.block), c.index);
    EXPECT_EQ(d->GetFieldKindByName(c.field, c.block), c.kind);
  }

  // One body, both fields of a name: the header's 3-byte FILLER and row 9's 2-byte one.
  Bytes body(370, 0);
  PutText(body, 13, " AB");
  PutText(body, 44 + 28 * 9 + 10, "xy");
  Put<int32_t>(body, 28, 1111);                // header medovol
  Put<int32_t>(body, 44 + 28 * 9 + 12, 2222);  // row 9 medovol
  Decoded d(0x54, body);
  EXPECT_EQ(Str(d->GetTextByName(u"FILLER", 9, nullptr)), u" AB");
  EXPECT_EQ(Str(d->GetDisplayTextByName(u"FILLER", 9, u"")), u"AB");
  EXPECT_EQ(Str(d->GetTextByName(u"FILLER", 9, u"hoka")), u"xy");
  EXPECT_EQ(d->GetLongByName(u"medovol", 9, nullptr), 1111);
  EXPECT_EQ(d->GetLongByName(u"medovol", 9, u"hoka"), 2222);
  EXPECT_EQ(d->GetLongByName(u"medovol", 8, u"hoka"), 0);
}

TEST(SecondGroupRecordsTest, TheBlockAskedAsAHeaderFieldHasAKindAndAnIndexButNoValue) {
  struct Case {
    int id;
    const char16_t* name;
    const char16_t* upper;
    int index;
    int rows;
  };
  const Case kCases[] = {
      {0x53, u"hoka", u"HOKA", 37, 10},    {0x54, u"hoka", u"HOKA", 10, 10},
      {0x56, u"hoka", u"HOKA", 37, 5},     {0x57, u"hoka", u"HOKA", 10, 5},
      {0x58, u"trader", u"TRADER", 3, 13}, {0x5A, u"hoka", u"HOKA", 36, 5},
      {0x5B, u"hoka", u"HOKA", 12, 5},     {0x5F, u"hoka", u"HOKA", 8, 10},
      {0x6A, u"tssise", u"TSSISE", 4, 5},  {0x6C, u"hoka", u"HOKA", 10, 5},
      {0x36, u"price", u"PRICE", 6, 10},   {0x37, u"price", u"PRICE", 6, 10},
      {0x62, u"hoka", u"HOKA", 10, 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Hex(c.id));
    const Record* record = FindRecord(c.id);
    ASSERT_NE(record, nullptr);
    // Every byte set: nothing of the rows may show through the block's own field.
    Decoded d(c.id, Bytes(record->extent.bytes, 0xFF));
    EXPECT_EQ(d->GetFieldIndex(c.name, nullptr), c.index);
    EXPECT_EQ(d->GetFieldIndex(c.upper, u""), c.index);
    EXPECT_EQ(d->GetFieldIndex(c.name, c.name), -1);  // not a field of its own block
    EXPECT_EQ(d->GetFieldKind(c.index, -1), 256);
    EXPECT_EQ(d->GetFieldKindByName(c.upper, nullptr), 256);
    EXPECT_EQ(d->GetLong(c.index, 0, -1), 0);
    EXPECT_EQ(d->GetDouble(c.index, 0, -1), 0.0);
    EXPECT_EQ(d->GetText(c.index, 0, -1), nullptr);
    EXPECT_EQ(d->GetDisplayText(c.index, 0, -1), nullptr);
    EXPECT_EQ(d->GetAttr(c.index, 0, -1), 0);
    EXPECT_EQ(d->GetLongByName(c.name, 0, nullptr), 0);
    EXPECT_EQ(d->GetTextByName(c.name, 0, nullptr), nullptr);
    EXPECT_EQ(d->GetDisplayTextByName(c.upper, 0, nullptr), nullptr);
    EXPECT_EQ(d->GetAttrByName(c.name, 0, nullptr), 0);
    EXPECT_EQ(d->GetBlockCount(c.index), c.rows);
    EXPECT_EQ(d->GetBlockCountByName(c.upper), c.rows);
    EXPECT_EQ(d->GetBlockCount(c.index - 1), 0);
    EXPECT_EQ(d->GetBlockCount(c.index + 1), 0);
    // The row count is the class's, whatever the body.
    Decoded empty(c.id, {});
    EXPECT_EQ(empty->GetBlockCountByName(c.name), c.rows);
  }
}

// uint16 reads unsigned; its kind is 5 in a header and 2 in the member summary's rows.
TEST(SecondGroupRecordsTest, SixteenBitNumbersAreUnsignedWithTheKindOfTheirPlace) {
  struct Case {
    int id;
    const char16_t* field;
    const char16_t* block;
    int occ;
    size_t offset;
    int kind;
  };
  const Case kCases[] = {
      {0x58, u"type", nullptr, 0, 8, 5},
      {0x58, u"gubun", nullptr, 0, 10, 5},
      {0x6A, u"medobefseq", u"tssise", 0, 20 + 16, 2},
      {0x6A, u"filler1", u"tssise", 1, 20 + 40 + 18, 2},
      {0x6A, u"mesubefseq", u"tssise", 3, 20 + 120 + 36, 2},
      {0x6A, u"filler2", u"tssise", 4, 20 + 160 + 38, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Hex(c.id) + " at " + std::to_string(c.offset));
    Bytes body(FindRecord(c.id)->extent.bytes, 0);
    Put<uint16_t>(body, c.offset, 0xFFFF);
    Decoded d(c.id, body);
    EXPECT_EQ(d->GetFieldKindByName(c.field, c.block), c.kind);
    EXPECT_EQ(d->GetLongByName(c.field, c.occ, c.block), 65535);
    EXPECT_EQ(d->GetDoubleByName(c.field, c.occ, c.block), 65535.0);
    EXPECT_EQ(Str(d->GetTextByName(c.field, c.occ, c.block)), u"65535");
    EXPECT_EQ(Str(d->GetDisplayTextByName(c.field, c.occ, c.block)), u"65,535");
  }
}

// Kind 17 marks some texts; they convert like every text (kind 18).
TEST(SecondGroupRecordsTest, TextsOfKind17ConvertAsTexts) {
  struct Case {
    int id;
    const char16_t* field;
    const char16_t* block;
    int occ;
    size_t offset;
    int kind;
  };
  const Case kCases[] = {
      {0x5F, u"FILLER", nullptr, 0, 26, 17},
      {0x5F, u"FILLER", u"hoka", 9, 36 + 28 * 9 + 10, 17},
      {0x5F, u"garbage", nullptr, 0, 9, 18},
      {0x36, u"FILLER", nullptr, 0, 22, 17},
      {0x37, u"FILLER", u"price", 4, 32 + 28 * 4 + 10, 17},
      {0x6A, u"FILLER", nullptr, 0, 17, 18},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(Hex(c.id) + " at " + std::to_string(c.offset));
    Bytes body(FindRecord(c.id)->extent.bytes, 0);
    PutText(body, c.offset, " 7");
    Decoded d(c.id, body);
    EXPECT_EQ(d->GetFieldKindByName(c.field, c.block), c.kind);
    EXPECT_EQ(Str(d->GetTextByName(c.field, c.occ, c.block)), u" 7");
    EXPECT_EQ(Str(d->GetDisplayTextByName(c.field, c.occ, c.block)), u"7");
    EXPECT_EQ(d->GetLongByName(c.field, c.occ, c.block), 7);
    EXPECT_EQ(d->GetDoubleByName(c.field, c.occ, c.block), 7.0);
  }
}

// 97 to 100 carry 32-character key codes and issue codes; the notices a 175-byte text.
TEST(SecondGroupRecordsTest, WideCodesAndNoticeTextsComeBackWhole) {
  static_assert(sizeof(CZvkAUTONetBuffer::m_szKeyCode) == 33);
  const std::string key = "KR4101V60001KR4101V60001KR4101V6";
  const std::string code = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
  ASSERT_EQ(key.size(), 32u);
  for (int id : {0x61, 0x62, 0x63, 0x64}) {
    SCOPED_TRACE(Hex(id));
    Bytes body(FindRecord(id)->extent.bytes, 0);
    PutText(body, 0, code);
    Decoded d(id, body);
    // The real-time manager copies the key code in after creation, terminator included.
    std::memcpy(d->m_szKeyCode, key.c_str(), key.size() + 1);
    EXPECT_EQ(d->GetFieldKind(0, -1), 18);
    EXPECT_EQ(Str(d->GetText(0, 0, -1)), std::u16string(code.begin(), code.end()));
    EXPECT_EQ(Str(d->GetDisplayTextByName(u"JONGCODE", 0, nullptr)),
              std::u16string(code.begin(), code.end()));
    EXPECT_EQ(std::string(d->m_szKeyCode), key);

    PutText(body, 0, "101V6000" + std::string(24, ' '));
    Decoded padded(id, body);
    EXPECT_EQ(Str(padded->GetText(0, 0, -1)).size(), 32u);
    EXPECT_EQ(Str(padded->GetDisplayText(0, 0, -1)), u"101V6000");
  }

  for (int id : {0x6D, 0x6E}) {
    SCOPED_TRACE(Hex(id));
    Bytes body(187, ' ');
    PutText(body, 0, "0042");
    PutText(body, 4, "user01  ");
    PutText(body, 12, std::string(150, 'n'));
    Decoded d(id, body);
    const std::u16string text = Str(d->GetTextByName(u"Data", 0, nullptr));
    EXPECT_EQ(text, std::u16string(150, u'n') + std::u16string(25, u' '));
    EXPECT_EQ(Str(d->GetDisplayText(2, 5, 7)), std::u16string(150, u'n'));
    EXPECT_EQ(d->GetText(2, 5, 7), d->GetText(2, 0, -1));
    EXPECT_EQ(Str(d->GetDisplayTextByName(u"HTSID", 0, u"hoka")), u"user01");
    EXPECT_EQ(d->GetFieldIndex(u"hts", nullptr), -1);
    EXPECT_EQ(d->GetLongByName(u"code", 0, nullptr), 42);
  }
}

TEST(SecondGroupRecordsTest, OnlyTheTenLevelBooksWithOrderCountsHaveReserved2) {
  for (int id : kSecondGroup) {
    SCOPED_TRACE(Hex(id));
    const bool expected = id == 0x36 || id == 0x37;
    CZvkAUTONetBuffer* fresh = CreateAUTONetBuffer(id);
    ASSERT_NE(fresh, nullptr);
    fresh->AddRef();
    auto* extended = dynamic_cast<CZvkAUTONetBuffer2*>(fresh);
    EXPECT_EQ(extended != nullptr, expected);
    if (extended != nullptr) {
      EXPECT_EQ(extended->GetReserved2(), 0);
    }
    fresh->Release();

    Decoded d(id, Bytes(FindRecord(id)->extent.bytes, 0x7F));
    if (auto* parsed = dynamic_cast<CZvkAUTONetBuffer2*>(d.get())) {
      EXPECT_EQ(parsed->GetReserved2(), 0);
    }
  }
}

// Cut points where a narrower later field still fits after a wider one did not.
TEST(SecondGroupRecordsTest, ShortBodiesOfTheFormats) {
  const auto body = [](size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(0x21 + i % 90);
    return b;
  };

  {  // 0x55 of 33 bytes: the sign byte of "change" alone.
    const Bytes b = body(33);
    Decoded d(0x55, b);
    EXPECT_NE(d->GetDouble(7, 0, -1), 0.0);
    EXPECT_EQ(d->GetAttr(8, 0, -1), static_cast<char>(b[32]));
    EXPECT_EQ(d->GetDouble(8, 0, -1), 0.0);
    EXPECT_EQ(Str(d->GetText(9, 0, -1)), u"");
    EXPECT_EQ(d->GetLong(10, 0, -1), 0);
    EXPECT_EQ(d->GetAttr(3, 0, -1), 0);
  }
  {  // 0x56 of 102 bytes: the times do not fit, the sign bytes of change and nowvol do.
    const Bytes b = body(102);
    Decoded d(0x56, b);
    EXPECT_NE(d->GetDoubleByName(u"rate", 0, nullptr), 0.0);
    for (const char16_t* time : {u"time2", u"time", u"hightime", u"lowtime"}) {
      EXPECT_EQ(Str(d->GetTextByName(time, 0, nullptr)), u"");
    }
    EXPECT_EQ(d->GetAttrByName(u"change", 0, nullptr), static_cast<char>(b[100]));
    EXPECT_EQ(d->GetDoubleByName(u"change", 0, nullptr), 0.0);
    EXPECT_EQ(d->GetAttrByName(u"nowvol", 0, nullptr), static_cast<char>(b[101]));
    EXPECT_EQ(d->GetLongByName(u"nowvol", 0, nullptr), 0);
    EXPECT_EQ(d->GetAttrByName(u"highchange", 0, nullptr), 0);
    EXPECT_EQ(d->GetAttrByName(u"medoprice", 0, u"hoka"), 0);
  }
  {  // 0x58 of 30 bytes: row 0 to its debi; row 1's debi takes the last byte as its sign.
    const Bytes b = body(30);
    Decoded d(0x58, b);
    EXPECT_EQ(d->GetLong(3, 0, 3), static_cast<int32_t>(b[25] | b[26] << 8 | b[27] << 16 |
                                                        static_cast<uint32_t>(b[28]) << 24));
    EXPECT_EQ(Str(d->GetText(4, 0, 3)), u"");
    EXPECT_EQ(d->GetLong(0, 1, 3), 0);
    EXPECT_EQ(d->GetLong(2, 1, 3), 0);
    EXPECT_EQ(d->GetAttr(3, 1, 3), static_cast<char>(b[29]));
    EXPECT_EQ(d->GetLong(3, 1, 3), 0);
    EXPECT_EQ(d->GetAttr(3, 2, 3), 0);
  }
  {  // 0x5C of 8 bytes: no code, then FILLER and openinterest from the start.
    Bytes b = {'A', 'B', 'C', 0x40, 0xE2, 0x01, 0x00, 'x'};
    Decoded d(0x5C, b);
    EXPECT_EQ(Str(d->GetText(0, 0, -1)), u"");
    EXPECT_EQ(Str(d->GetText(1, 0, -1)), u"ABC");
    EXPECT_EQ(d->GetLong(2, 0, -1), 123456);
    EXPECT_EQ(d->GetLong(3, 0, -1), 0);
  }
  {  // 0x36 of 20 bytes: the sign byte of mesuprice, then FILLER in the two bytes after it.
    const Bytes b = body(20);
    Decoded d(0x36, b);
    EXPECT_NE(d->GetDouble(1, 0, -1), 0.0);
    EXPECT_EQ(d->GetAttr(2, 0, -1), static_cast<char>(b[17]));
    EXPECT_EQ(d->GetDouble(2, 0, -1), 0.0);
    EXPECT_EQ(Str(d->GetText(3, 0, -1)), std::u16string({char16_t(b[18]), char16_t(b[19])}));
    EXPECT_EQ(d->GetLong(4, 0, -1), 0);
    EXPECT_EQ(d->GetAttr(0, 0, 6), 0);
  }
  {  // 0x61 of 31 bytes: no code, so the prices start at the body's first byte.
    const Bytes b = body(31);
    Decoded d(0x61, b);
    EXPECT_EQ(Str(d->GetText(0, 0, -1)), u"");
    EXPECT_EQ(d->GetAttr(1, 0, -1), static_cast<char>(b[0]));
    EXPECT_EQ(d->GetAttr(3, 0, -1), static_cast<char>(b[18]));
    EXPECT_NE(d->GetDouble(3, 0, -1), 0.0);
    EXPECT_EQ(d->GetAttr(4, 0, -1), static_cast<char>(b[27]));
    EXPECT_EQ(d->GetDouble(4, 0, -1), 0.0);
    EXPECT_EQ(d->GetLong(5, 0, -1), 0);
    EXPECT_EQ(d->GetLong(7, 0, -1), 0);
    EXPECT_EQ(d->GetAttr(8, 0, -1), static_cast<char>(b[28]));
    EXPECT_EQ(d->GetAttr(9, 0, -1), static_cast<char>(b[29]));
    // The last byte is the sign byte of change, the next field with a sign byte.
    EXPECT_EQ(d->GetAttrByName(u"change", 0, nullptr), static_cast<char>(b[30]));
    EXPECT_EQ(d->GetLongByName(u"FILLER2", 0, nullptr), 0);
  }
  {  // 0x64 of 86 bytes: time2 does not fit, pointsize does.
    Bytes b(86, 0);
    Put<int32_t>(b, 76, 4444);
    Put<int32_t>(b, 80, 5);
    Decoded d(0x64, b);
    EXPECT_EQ(d->GetLongByName(u"totmesuCount", 0, nullptr), 4444);
    EXPECT_EQ(Str(d->GetTextByName(u"time2", 0, nullptr)), u"");
    EXPECT_EQ(d->GetLongByName(u"pointsize", 0, nullptr), 5);
    EXPECT_EQ(d->GetLongByName(u"dispscale", 0, nullptr), 0);
  }
  {  // 0x6D: the notice text is all or nothing.
    Decoded d186(0x6D, Bytes(186, 'z'));
    EXPECT_EQ(Str(d186->GetText(0, 0, -1)), u"zzzz");
    EXPECT_EQ(Str(d186->GetText(1, 0, -1)), u"zzzzzzzz");
    EXPECT_EQ(Str(d186->GetText(2, 0, -1)), u"");
    Decoded d10(0x6E, Bytes(10, 'z'));
    EXPECT_EQ(Str(d10->GetText(0, 0, -1)), u"zzzz");
    EXPECT_EQ(Str(d10->GetText(1, 0, -1)), u"");
    EXPECT_EQ(Str(d10->GetText(2, 0, -1)), u"");
  }
}

}  // namespace
}  // namespace decoders
