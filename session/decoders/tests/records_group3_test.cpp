// The third group of records: where the formats put their fields, the values they spell out, their
// short bodies, names and kinds; the message of 0x77 and its length, the layouts of 0x78 chosen by
// "id", the rows of the book 0x4C, the 64-bit numbers; and the factory over the real-time
// manager's whole slot list. The table-driven walk of records_test.cpp covers every class too.
#include "session/decoders/records.h"
#include "platform/text.h"
#include "session/decoders/tests/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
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

// Gives a body of the record's own full length, so no field is dropped or moved because bytes ran
// out. The result of FindRecord is used without a check, so the id must have a record; 0x34 and
// 0x51 have none.
Bytes ZeroBody(int id) { return Bytes(FindRecord(id)->extent.bytes, 0); }

// Marker values, each at one offset of an otherwise zero body.
enum class SpotProbe { kAttr, kChar, kI16, kU16, kI32, kU32, kI64, kF32, kF64, kChars };
// One row of the table below. The probe settles both halves of a check: which marker bytes are
// written at the offset, and which getter must bring the marker back.
struct Group3Spot {
  int id;
  const char16_t* field;
  // nullptr asks the header. A name that stands in both places needs the block here to reach the
  // rows.
  const char16_t* block;
  // Row within the block, counted from 0; header fields use 0.
  int occ;
  // Counted from the start of the body, for rows too: "medodebi" in row 3 of 0xA3 is at 32 + 28 *
  // 3 + 20 = 136. A field with an attribute byte has that byte first and its value one byte later,
  // as "nowvol" of 0x4A shows with 80 and 81.
  size_t offset;
  SpotProbe probe;
};
// clang-format off
const Group3Spot kGroup3Spots[] = {
    {0xA0, u"siserate", nullptr, 0, 78, SpotProbe::kU16},
    {0xA0, u"chedebi", nullptr, 0, 88, SpotProbe::kAttr},
    {0xA0, u"FILLER2", nullptr, 0, 95, SpotProbe::kChar},
    {0xA0, u"befminvol", nullptr, 0, 128, SpotProbe::kU32},
    {0xA0, u"lowdebirate", nullptr, 0, 144, SpotProbe::kF32},
    {0xB0, u"lowdebirate", nullptr, 0, 144, SpotProbe::kF32},
    {0xA3, u"medodebi", u"hoka", 3, 32 + 28 * 3 + 20, SpotProbe::kI32},
    {0xA3, u"mesuhoka", u"hoka", 9, 289, SpotProbe::kAttr},
    {0xA3, u"expectdebi", nullptr, 0, 356, SpotProbe::kAttr},
    {0xA3, u"BoradID", nullptr, 0, 381, SpotProbe::kChar},
    {0xA3, u"SessionID", nullptr, 0, 382, SpotProbe::kChars},
    {0xA3, u"nxtmiddlemesuvol", nullptr, 0, 404, SpotProbe::kI32},
    {0xB3, u"nxtmiddlemesuvol", nullptr, 0, 404, SpotProbe::kI32},
    {0xA6, u"mesucomno", u"tssise", 0, 44, SpotProbe::kChars},
    {0xA6, u"avgmesuprice", u"tssise", 4, 16 + 56 * 4 + 48, SpotProbe::kI32},
    {0xA6, u"filler2", u"tssise", 4, 294, SpotProbe::kI16},
    {0xB6, u"filler2", u"tssise", 4, 294, SpotProbe::kI16},
    {0x6F, u"cheno", nullptr, 0, 22, SpotProbe::kI64},
    {0x6F, u"lnyak", nullptr, 0, 98, SpotProbe::kI64},
    {0x6F, u"tr_time", nullptr, 0, 110, SpotProbe::kI32},
    {0x6F, u"gubun48", nullptr, 0, 134, SpotProbe::kChar},
    {0x6F, u"stkcode", nullptr, 0, 135, SpotProbe::kChars},
    {0x6F, u"jununjong", nullptr, 0, 224, SpotProbe::kChar},
    {0x6F, u"price", nullptr, 0, 239, SpotProbe::kChars},
    {0x71, u"autocancel", nullptr, 0, 19, SpotProbe::kChar},
    {0x71, u"cheno", nullptr, 0, 24, SpotProbe::kI64},
    {0x71, u"gubun48", nullptr, 0, 136, SpotProbe::kChar},
    {0x71, u"stkcode", nullptr, 0, 137, SpotProbe::kChars},
    {0x71, u"jununjong", nullptr, 0, 225, SpotProbe::kChar},
    {0x71, u"price", nullptr, 0, 240, SpotProbe::kChars},
    {0x7F, u"price", nullptr, 0, 240, SpotProbe::kChars},
    {0x70, u"market", nullptr, 0, 5, SpotProbe::kChar},
    {0x70, u"ordno", nullptr, 0, 8, SpotProbe::kI32},
    {0x70, u"cheno", nullptr, 0, 12, SpotProbe::kI64},
    {0x70, u"chesum", nullptr, 0, 64, SpotProbe::kI64},
    {0x70, u"gubun48", nullptr, 0, 96, SpotProbe::kChar},
    {0x70, u"bpip", nullptr, 0, 149, SpotProbe::kChars},
    {0x70, u"price", nullptr, 0, 173, SpotProbe::kChars},
    {0x76, u"price", nullptr, 0, 173, SpotProbe::kChars},
    {0x80, u"market", nullptr, 0, 5, SpotProbe::kChars},
    {0x80, u"dpoint", nullptr, 0, 7, SpotProbe::kChar},
    {0x80, u"gubun48", nullptr, 0, 96, SpotProbe::kChar},
    {0x80, u"curcode", nullptr, 0, 203, SpotProbe::kChars},
    {0x74, u"gubun", nullptr, 0, 20, SpotProbe::kChars},
    {0x75, u"jang", nullptr, 0, 3, SpotProbe::kChar},
    {0x75, u"date", nullptr, 0, 4, SpotProbe::kI32},
    {0x75, u"custseq", nullptr, 0, 20, SpotProbe::kChars},
    {0x75, u"gubun48", nullptr, 0, 31, SpotProbe::kChar},
    {0x75, u"regnum_1", nullptr, 0, 36, SpotProbe::kI32},
    {0x75, u"jumunuv", nullptr, 0, 52, SpotProbe::kI32},
    {0x75, u"stkname", nullptr, 0, 64, SpotProbe::kChars},
    {0x72, u"type", nullptr, 0, 20, SpotProbe::kI32},
    {0x72, u"fname", nullptr, 0, 28, SpotProbe::kChars},
    {0x72, u"trid", nullptr, 0, 114, SpotProbe::kChars},
    {0x7C, u"trid", nullptr, 0, 114, SpotProbe::kChars},
    {0x73, u"ipid", nullptr, 0, 26, SpotProbe::kChars},
    {0x73, u"data", nullptr, 0, 54, SpotProbe::kChars},
    {0x73, u"trid", nullptr, 0, 134, SpotProbe::kChars},
    {0x7B, u"trid", nullptr, 0, 134, SpotProbe::kChars},
    {0x7A, u"jongtype", nullptr, 0, 30, SpotProbe::kChars},
    {0x7A, u"data", nullptr, 0, 52, SpotProbe::kChars},
    {0x7A, u"trid", nullptr, 0, 172, SpotProbe::kChars},
    {0x87, u"jongtype", nullptr, 0, 50, SpotProbe::kChars},
    {0x87, u"data", nullptr, 0, 72, SpotProbe::kChars},
    {0x87, u"trid", nullptr, 0, 192, SpotProbe::kChars},
    {0x77, u"winid", nullptr, 0, 8, SpotProbe::kI32},
    {0x77, u"bpip", nullptr, 0, 16, SpotProbe::kChars},
    {0x77, u"userlen", nullptr, 0, 36, SpotProbe::kI32},
    {0x77, u"msgtype", nullptr, 0, 44, SpotProbe::kI32},
    {0x78, u"Color", nullptr, 0, 1, SpotProbe::kChar},
    {0x78, u"id", nullptr, 0, 2, SpotProbe::kU16},
    {0x78, u"time", nullptr, 0, 8, SpotProbe::kI32},
    {0x78, u"code", nullptr, 0, 12, SpotProbe::kChars},
    {0x78, u"category", nullptr, 0, 104, SpotProbe::kChars},
    {0x79, u"gubun", nullptr, 0, 2, SpotProbe::kU16},
    {0x79, u"jisu", nullptr, 0, 4, SpotProbe::kF32},
    {0x79, u"volume", nullptr, 0, 12, SpotProbe::kI32},
    {0x79, u"cntsame", nullptr, 0, 24, SpotProbe::kU16},
    {0x79, u"time", nullptr, 0, 26, SpotProbe::kChars},
    {0x79, u"low", nullptr, 0, 42, SpotProbe::kF32},
    {0x81, u"s_ordr_tp", nullptr, 0, 51, SpotProbe::kChar},
    {0x81, u"s_ways_tp", nullptr, 0, 54, SpotProbe::kChars},
    {0x81, u"s_bysl_tp", nullptr, 0, 91, SpotProbe::kChar},
    {0x81, u"s_veto_msg", nullptr, 0, 244, SpotProbe::kChars},
    {0x81, u"s_futr_tp", nullptr, 0, 345, SpotProbe::kChar},
    {0x81, u"s_ld_prc_dcpt_cnt", nullptr, 0, 368, SpotProbe::kChars},
    {0x86, u"s_prfam_rt", nullptr, 0, 36, SpotProbe::kChars},
    {0x3A, u"s_bysl_tp", nullptr, 0, 83, SpotProbe::kChar},
    {0x3A, u"s_ordr_tp", nullptr, 0, 202, SpotProbe::kChar},
    {0x3A, u"FILLER", nullptr, 0, 203, SpotProbe::kChars},
    {0x3B, u"s_bysl_tp", nullptr, 0, 73, SpotProbe::kChar},
    {0x3B, u"FILLER", nullptr, 0, 146, SpotProbe::kChars},
    {0x3C, u"s_ordr_tp", nullptr, 0, 140, SpotProbe::kChar},
    {0x3C, u"FILLER", nullptr, 0, 141, SpotProbe::kChars},
    {0x3D, u"s_proc_tp", nullptr, 0, 7, SpotProbe::kChar},
    {0x3D, u"s_trad_cond", nullptr, 0, 72, SpotProbe::kChar},
    {0x3D, u"s_htsid", nullptr, 0, 97, SpotProbe::kChars},
    {0x3E, u"s_seq", nullptr, 0, 57, SpotProbe::kChars},
    {0x3F, u"s_tel_no", nullptr, 0, 114, SpotProbe::kChars},
    {0x3F, u"s_stkcode", nullptr, 0, 134, SpotProbe::kChars},
    {0x40, u"s_lmt_ovr_cnte", nullptr, 0, 88, SpotProbe::kChars},
    {0x40, u"FILLER", nullptr, 0, 196, SpotProbe::kChars},
    {0x4A, u"FILLER1", nullptr, 0, 47, SpotProbe::kChar},
    {0x4A, u"volume", nullptr, 0, 56, SpotProbe::kF64},
    {0x4A, u"nowvol", nullptr, 0, 80, SpotProbe::kAttr},
    {0x4A, u"nowvol", nullptr, 0, 81, SpotProbe::kI32},
    {0x4A, u"qtype", nullptr, 0, 120, SpotProbe::kChar},
    {0x4A, u"lowdebirate", nullptr, 0, 132, SpotProbe::kF32},
    {0x4D, u"lowdebirate", nullptr, 0, 132, SpotProbe::kF32},
    {0x4B, u"volume", nullptr, 0, 48, SpotProbe::kF64},
    {0x4B, u"nowvol", nullptr, 0, 72, SpotProbe::kAttr},
    {0x4B, u"time", nullptr, 0, 77, SpotProbe::kChars},
    {0x4E, u"time", nullptr, 0, 77, SpotProbe::kChars},
    {0x4C, u"FILLER", nullptr, 0, 22, SpotProbe::kChars},
    {0x4C, u"mesuprice", u"price", 7, 32 + 28 * 7 + 5, SpotProbe::kAttr},
    {0x4C, u"medocount", u"price", 9, 304, SpotProbe::kI32},
    {0x4C, u"totmesucount", nullptr, 0, 324, SpotProbe::kI32},
    {0x4C, u"time", nullptr, 0, 328, SpotProbe::kChars},
    {0x4C, u"medomktvol", nullptr, 0, 340, SpotProbe::kI32},
    {0x47, u"expectrate", nullptr, 0, 28, SpotProbe::kF32},
    {0x47, u"dongsigubun", nullptr, 0, 32, SpotProbe::kI32},
    {0x47, u"mesuprice", nullptr, 0, 41, SpotProbe::kAttr},
    {0x47, u"time", nullptr, 0, 56, SpotProbe::kChars},
    {0x48, u"time", nullptr, 0, 56, SpotProbe::kChars},
    {0x4F, u"status", nullptr, 0, 18, SpotProbe::kChars},
    {0x4F, u"upperprice", nullptr, 0, 25, SpotProbe::kAttr},
    {0x4F, u"upperprice", nullptr, 0, 26, SpotProbe::kF32},
    {0x4F, u"time", nullptr, 0, 30, SpotProbe::kChars},
};
// clang-format on

TEST(Group3RecordsTest, FieldsLieWhereTheFormatsPutThem) {
  // Each spot gets a fresh body and a fresh decoder, so its marker is the single nonzero value. A
  // field decoded from a wrong place then reads 0 or an empty text instead of another field's
  // marker.
  for (const Group3Spot& s : kGroup3Spots) {
    SCOPED_TRACE(Hex(s.id) + " " + platform::Utf16ToUtf8(s.field) + " at " +
                 std::to_string(s.offset));
    Bytes body = ZeroBody(s.id);
    // The marker must be in the body before the decoder is built from it. The second switch, after
    // decoding, has to keep the same cases as this one.
    switch (s.probe) {
      case SpotProbe::kAttr:
        // 0x5A is below 0x80, so the comparison with the char from GetAttr holds whether plain
        // char is signed or not.
        body[s.offset] = 0x5A;
        break;
      case SpotProbe::kChar:
        body[s.offset] = 'Z';
        break;
      case SpotProbe::kI16:
        // Negative on purpose: the same two bytes read as unsigned would give 65536 - 12345 =
        // 53191.
        Put<int16_t>(body, s.offset, -12345);
        break;
      case SpotProbe::kU16:
        // Above 32767, so a signed reading would show up as 54321 - 65536 = -11215.
        Put<uint16_t>(body, s.offset, 54321);
        break;
      case SpotProbe::kI32:
        Put<int32_t>(body, s.offset, -123456789);
        break;
      case SpotProbe::kU32:
        // The top bit is set, so a signed reading would give -268435455 instead of 4026531841.
        Put<uint32_t>(body, s.offset, 0xF0000001u);
        break;
      case SpotProbe::kI64:
        // Too large for 32 bits, so a decoder that took four bytes would fail, yet below 2^53, so
        // the double used for the comparison holds it exactly.
        Put<int64_t>(body, s.offset, -1234567890123);
        break;
      case SpotProbe::kF32:
        // 1234.5 has an exact float form, which lets the widened double be compared with EXPECT_EQ
        // rather than a tolerance.
        Put<float>(body, s.offset, 1234.5f);
        break;
      case SpotProbe::kF64:
        Put<double>(body, s.offset, -98765.25);
        break;
      case SpotProbe::kChars:
        // One letter at the field's first byte, zeros after it. A decoder that began one byte
        // early would meet a zero first and give an empty text; one that began late would miss the
        // letter.
        body[s.offset] = 'Q';
        break;
    }
    Decoded d(s.id, body);
    // Reads back through the getter that can carry the marker without loss: GetLong for values
    // that fit 32 signed bits, GetDouble for unsigned 32-bit, 64-bit and floating values, GetText
    // for characters.
    switch (s.probe) {
      case SpotProbe::kAttr:
        EXPECT_EQ(d->GetAttrByName(s.field, s.occ, s.block), 0x5A);
        break;
      case SpotProbe::kChar:
        // GetLong of a one-byte field is the byte's code, 90 here. That holds both for bytes whose
        // text is a number and for those whose text is the character, so the table can use one
        // probe for the two sorts.
        EXPECT_EQ(d->GetLongByName(s.field, s.occ, s.block), 'Z');
        break;
      case SpotProbe::kI16:
        EXPECT_EQ(d->GetLongByName(s.field, s.occ, s.block), -12345);
        break;
      case SpotProbe::kU16:
        EXPECT_EQ(d->GetLongByName(s.field, s.occ, s.block), 54321);
        break;
      case SpotProbe::kI32:
        EXPECT_EQ(d->GetLongByName(s.field, s.occ, s.block), -123456789);
        break;
      case SpotProbe::kU32:
        // GetLong returns 32 signed bits and would turn this value negative, so the unsigned value
        // is checked through the double.
        EXPECT_EQ(d->GetDoubleByName(s.field, s.occ, s.block), 4026531841.0);
        break;
      case SpotProbe::kI64:
        EXPECT_EQ(d->GetDoubleByName(s.field, s.occ, s.block), -1234567890123.0);
        break;
      case SpotProbe::kF32:
        EXPECT_EQ(d->GetDoubleByName(s.field, s.occ, s.block), 1234.5);
        break;
      case SpotProbe::kF64:
        EXPECT_EQ(d->GetDoubleByName(s.field, s.occ, s.block), -98765.25);
        break;
      case SpotProbe::kChars:
        EXPECT_EQ(Str(d->GetTextByName(s.field, s.occ, s.block)), u"Q");
        break;
    }
  }
}

// Copies the value in the host's own byte order. The tables also hold bytes written out by hand,
// such as 0xE8 0x03 for 1000, so the two agree on a little-endian host.
Bytes AsF32(float v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
Bytes AsF64(double v) {
  Bytes b(8);
  std::memcpy(b.data(), &v, 8);
  return b;
}
Bytes AsI32(int32_t v) {
  Bytes b(4);
  std::memcpy(b.data(), &v, 4);
  return b;
}
// One byte per character, with no terminator and no padding. A case that wants the blanks of a
// fixed-width field has to append them itself, or zeros follow the text.
Bytes Text(const std::string& s) { return {s.begin(), s.end()}; }

// Values the record formats spell out.
TEST(Group3RecordsTest, ConversionsTheFormatsSpellOut) {
  // One field's bytes with the four answers they must give: the 32-bit number, the double, the raw
  // text and the display text.
  struct Case {
    const char* what;
    int id;
    const char16_t* field;
    const char16_t* block;
    int occ;
    size_t offset;
    // Laid over a zero body at the offset. The copy has no bounds check, so offset plus size must
    // stay within the record's length.
    Bytes bytes;
    // Floating values are cut toward zero, so -2.7 gives -2 and -0.75 gives 0. An unsigned
    // 4294967295 comes back as -1. A text gives its leading number, "    1250.50" as 1250, and
    // letters give 0. A double of 3000000000 is beyond the range and gives INT_MIN.
    int32_t lng;
    // For float fields the expected value is the float widened, not the decimal literal as a
    // double: the table writes -2.7f, because -2.7 would differ from it in the low digits.
    double dbl;
    // Numbers are printed without grouping and floating values with four decimals; texts keep
    // their blanks. One-byte fields differ by field: 0x31 is "49" for "gubun48" of 0x6F but "1"
    // for its "hokatp".
    std::u16string raw;
    // Numbers get thousands separators and floating values two decimals, 2718.5 as "2,718.50".
    // Texts only lose their outer blanks, so "0000001500" keeps its zeros and stays ungrouped, and
    // a blank character becomes the empty text.
    std::u16string display;
  };
  // The same four bytes tell signed from unsigned fields: "volume" of 0xA0 prints 4294967295 while
  // "nowmoney" prints -1, although GetLong answers -1 for both.
  const Bytes ones = {0xFF, 0xFF, 0xFF, 0xFF};
  // clang-format off
  const Case kCases[] = {
      {"0xA0 volume unsigned", 0xA0, u"volume", nullptr, 0, 40, ones, -1, 4294967295.0,
       u"4294967295", u"4,294,967,295"},
      {"0xA0 nowmoney signed", 0xA0, u"nowmoney", nullptr, 0, 80, ones, -1, -1, u"-1", u"-1"},
      {"0xA0 siserate unsigned", 0xA0, u"siserate", nullptr, 0, 78, {0xFF, 0xFF}, 65535, 65535,
       u"65535", u"65,535"},
      {"0xA0 FILLER2 character", 0xA0, u"FILLER2", nullptr, 0, 95, {'7'}, '7', '7', u"7", u"7"},
      {"0xA3 volume", 0xA3, u"volume", nullptr, 0, 8, ones, -1, 4294967295.0, u"4294967295",
       u"4,294,967,295"},
      {"0xA3 expectrate", 0xA3, u"expectrate", nullptr, 0, 352, AsF32(1.5f), 1, 1.5, u"1.5000",
       u"1.50"},
      {"0xA3 expectrate -2.7", 0xA3, u"expectrate", nullptr, 0, 352, AsF32(-2.7f), -2, -2.7f,
       u"-2.7000", u"-2.70"},
      {"0xA3 medodebi of level 4", 0xA3, u"medodebi", u"hoka", 3, 32 + 28 * 3 + 20, AsI32(12345),
       12345, 12345, u"12345", u"12,345"},
      {"0xB3 mesuvol of level 4", 0xB3, u"mesuvol", u"HOKA", 3, 32 + 28 * 3 + 16, AsI32(-7), -7, -7,
       u"-7", u"-7"},
      {"0xA6 medobefseq signed", 0xA6, u"medobefseq", u"tssise", 0, 40, {0xFF, 0xFF}, -1, -1,
       u"-1", u"-1"},
      {"0xA6 avgmesuprice of row 5", 0xA6, u"avgmesuprice", u"tssise", 4, 288, AsI32(54321), 54321,
       54321, u"54321", u"54,321"},
      {"0xA6 mesucomno trimmed", 0xB6, u"mesucomno", u"TSSISE", 0, 44, Text(" 05 "), 5, 5,
       u" 05 ", u"05"},
      {"0x6F gubun48 a number", 0x6F, u"gubun48", nullptr, 0, 134, {0x31}, 49, 49, u"49", u"49"},
      {"0x6F hokatp a character", 0x6F, u"hokatp", nullptr, 0, 229, {0x31}, 49, 49, u"1", u"1"},
      {"0x71 autocancel", 0x71, u"autocancel", nullptr, 0, 19, {0x31}, 49, 49, u"1", u"1"},
      {"0x7F gubun48", 0x7F, u"gubun48", nullptr, 0, 136, {0x31}, 49, 49, u"49", u"49"},
      {"0x70 gubun48 a character", 0x70, u"gubun48", nullptr, 0, 96, {'2'}, 50, 50, u"2", u"2"},
      {"0x76 gubun48 blank", 0x76, u"gubun48", nullptr, 0, 96, {' '}, 32, 32, u" ", u""},
      {"0x80 gubun48 a number", 0x80, u"gubun48", nullptr, 0, 96, {0x31}, 49, 49, u"49", u"49"},
      {"0x80 dpoint", 0x80, u"dpoint", nullptr, 0, 7, {0x31}, 49, 49, u"1", u"1"},
      {"0x74 custseq", 0x74, u"custseq", nullptr, 0, 8, Text("1234567890  "), 1234567890,
       1234567890, u"1234567890  ", u"1234567890"},
      {"0x75 jang 0x31", 0x75, u"jang", nullptr, 0, 3, {0x31}, 49, 49, u"49", u"49"},
      {"0x75 jang 0xFF", 0x75, u"jang", nullptr, 0, 3, {0xFF}, -1, -1, u"-1", u"-1"},
      {"0x75 searchprice", 0x75, u"searchprice", nullptr, 0, 44, AsI32(1234567), 1234567, 1234567,
       u"1234567", u"1,234,567"},
      {"0x72 funcno", 0x72, u"funcno", nullptr, 0, 24, AsI32(1234567), 1234567, 1234567, u"1234567",
       u"1,234,567"},
      {"0x7C type", 0x7C, u"type", nullptr, 0, 20, AsI32(-1), -1, -1, u"-1", u"-1"},
      {"0x72 jcode", 0x72, u"jcode", nullptr, 0, 88, Text("005930"), 5930, 5930, u"005930",
       u"005930"},
      {"0x72 jname", 0x72, u"jname", nullptr, 0, 94, Text("ABCDEFGHIJKL        "), 0, 0,
       u"ABCDEFGHIJKL        ", u"ABCDEFGHIJKL"},
      {"0x73 ipid", 0x73, u"ipid", nullptr, 0, 26, Text("07"), 7, 7, u"07", u"07"},
      {"0x7B gubun letters", 0x7B, u"gubun", nullptr, 0, 0, Text("A123"), 0, 0, u"A123", u"A123"},
      {"0x73 data", 0x73, u"data", nullptr, 0, 54,
       Text(std::string(30, 'x') + std::string(50, ' ')), 0, 0,
       Widen(std::string(30, 'x') + std::string(50, ' ')), Widen(std::string(30, 'x'))},
      {"0x87 jongcode", 0x87, u"jongcode", nullptr, 0, 18,
       Text("A00593" + std::string(26, ' ')), 0, 0, Widen("A00593" + std::string(26, ' ')),
       u"A00593"},
      {"0x78 Click", 0x78, u"Click", nullptr, 0, 0, {0xFF}, -1, -1, u"-1", u"-1"},
      {"0x78 Color", 0x78, u"Color", nullptr, 0, 1, {0x31}, 49, 49, u"49", u"49"},
      {"0x78 id", 0x78, u"id", nullptr, 0, 2, {0xFF, 0xFF}, 65535, 65535, u"65535", u"65,535"},
      {"0x78 time", 0x78, u"time", nullptr, 0, 8, AsI32(1234567), 1234567, 1234567, u"1234567",
       u"1,234,567"},
      {"0x79 jisu", 0x79, u"jisu", nullptr, 0, 4, AsF32(2654.37f), 2654, 2654.37f, u"2654.3701",
       u"2,654.37"},
      {"0x79 debi", 0x79, u"debi", nullptr, 0, 8, AsF32(-12.5f), -12, -12.5, u"-12.5000",
       u"-12.50"},
      {"0x79 click", 0x79, u"click", nullptr, 0, 0, {0x80}, -128, -128, u"-128", u"-128"},
      {"0x79 cntup", 0x79, u"cntup", nullptr, 0, 18, {0xE8, 0x03}, 1000, 1000, u"1000",
       u"1,000"},
      {"0x81 s_bysl_tp", 0x81, u"s_bysl_tp", nullptr, 0, 91, {0x31}, 49, 49, u"1", u"1"},
      {"0x81 blank char", 0x81, u"s_prce_tp", nullptr, 0, 122, {' '}, 32, 32, u" ", u""},
      {"0x81 s_ordr_p", 0x81, u"s_ordr_p", nullptr, 0, 92, Text("    1250.50         "), 1250,
       1250.5, u"    1250.50         ", u"1250.50"},
      {"0x86 s_prfam_rt", 0x86, u"s_prfam_rt", nullptr, 0, 36,
       Text("-3.25" + std::string(15, ' ')), -3, -3.25, Widen("-3.25" + std::string(15, ' ')),
       u"-3.25"},
      {"0x3A s_ordr_q", 0x3A, u"s_ordr_q", nullptr, 0, 99, Text("0000001500"), 1500, 1500,
       u"0000001500", u"0000001500"},
      {"0x3A s_bysl_tp", 0x3A, u"s_bysl_tp", nullptr, 0, 83, {'2'}, 50, 50, u"2", u"2"},
      {"0x3A s_acct_name", 0x3A, u"s_acct_name", nullptr, 0, 21,
       Text("  ABC" + std::string(35, ' ')), 0, 0, Widen("  ABC" + std::string(35, ' ')), u"ABC"},
      {"0x3C s_trad_q", 0x3C, u"s_trad_q", nullptr, 0, 99, Text("0000000010"), 10, 10,
       u"0000000010", u"0000000010"},
      {"0x3E s_basedate", 0x3E, u"s_basedate", nullptr, 0, 14, Text("20240105"), 20240105,
       20240105, u"20240105", u"20240105"},
      {"0x3E s_htsid letters", 0x3E, u"s_htsid", nullptr, 0, 6, Text("abcdefgh"), 0, 0,
       u"abcdefgh", u"abcdefgh"},
      {"0x40 s_port_id", 0x40, u"s_port_id", nullptr, 0, 16, Text("  001234"), 1234, 1234,
       u"  001234", u"001234"},
      {"0x4A curprice", 0x4A, u"curprice", nullptr, 0, 13, AsF32(2718.5f), 2718, 2718.5,
       u"2718.5000", u"2,718.50"},
      {"0x4A debi", 0x4A, u"debi", nullptr, 0, 43, AsF32(-0.75f), 0, -0.75, u"-0.7500", u"-0.75"},
      {"0x4A volume", 0x4A, u"volume", nullptr, 0, 56, AsF64(9876543.0), 9876543, 9876543.0,
       u"9876543.0000", u"9,876,543.00"},
      {"0x4D money beyond int", 0x4D, u"money", nullptr, 0, 64, AsF64(3000000000.0), INT_MIN,
       3000000000.0, u"3000000000.0000", u"3,000,000,000.00"},
      {"0x4A nowmoney", 0x4A, u"nowmoney", nullptr, 0, 72, AsI32(-2500), -2500, -2500, u"-2500",
       u"-2,500"},
      {"0x4A jongcode", 0x4A, u"jongcode", nullptr, 0, 0, Text("ABCD        "), 0, 0,
       u"ABCD        ", u"ABCD"},
      {"0x4A jang", 0x4A, u"jang", nullptr, 0, 119, {'2'}, 50, 50, u"2", u"2"},
      {"0x4E volume", 0x4E, u"volume", nullptr, 0, 48, AsF64(-1.5e9), -1500000000, -1.5e9,
       u"-1500000000.0000", u"-1,500,000,000.00"},
      {"0x4C medoprice of row 4", 0x4C, u"medoprice", u"price", 3, 32 + 84 + 1, AsF32(152.25f),
       152, 152.25, u"152.2500", u"152.25"},
      {"0x4C medocount of row 1", 0x4C, u"medocount", u"price", 0, 52, AsI32(1234), 1234, 1234,
       u"1234", u"1,234"},
      {"0x4C totmedovol", 0x4C, u"totmedovol", nullptr, 0, 312, AsI32(2500000), 2500000, 2500000,
       u"2500000", u"2,500,000"},
      {"0x47 expectprice", 0x47, u"expectprice", nullptr, 0, 13, AsF32(101.5f), 101, 101.5,
       u"101.5000", u"101.50"},
      {"0x48 expectrate", 0x48, u"expectrate", nullptr, 0, 28, AsF32(-1.5f), -1, -1.5, u"-1.5000",
       u"-1.50"},
      {"0x47 expectvol", 0x47, u"expectvol", nullptr, 0, 24, AsI32(1234567), 1234567, 1234567,
       u"1234567", u"1,234,567"},
      {"0x47 dongsigubun", 0x47, u"dongsigubun", nullptr, 0, 32, AsI32(2), 2, 2, u"2", u"2"},
      {"0x4F upperprice", 0x4F, u"upperprice", nullptr, 0, 26, AsF32(1250.75f), 1250, 1250.75,
       u"1250.7500", u"1,250.75"},
      {"0x4F exchange", 0x4F, u"exchange", nullptr, 0, 14, Text("ABC "), 0, 0, u"ABC ", u"ABC"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes body = ZeroBody(c.id);
    // The iterator offset is signed, hence the cast from size_t.
    std::copy(c.bytes.begin(), c.bytes.end(), body.begin() + static_cast<ptrdiff_t>(c.offset));
    Decoded d(c.id, body);
    EXPECT_EQ(d->GetLongByName(c.field, c.occ, c.block), c.lng);
    EXPECT_EQ(d->GetDoubleByName(c.field, c.occ, c.block), c.dbl);
    // The raw text shows what a float really holds: the float nearest to 2654.37 is
    // 2654.3701171875, so four decimals print 2654.3701, while the display text rounds back to
    // 2,654.37.
    EXPECT_EQ(Str(d->GetTextByName(c.field, c.occ, c.block)), c.raw);
    EXPECT_EQ(Str(d->GetDisplayTextByName(c.field, c.occ, c.block)), c.display);
  }
}

// The low 32 bits through GetLong; the texts and the double of the whole value.
TEST(Group3RecordsTest, SixtyFourBitFieldsKeepTheWholeValueButInGetLong) {
  struct Case {
    int id;
    const char16_t* field;
    size_t offset;
    int64_t value;
  };
  // Values on both sides of the 32-bit edge. Their low halves differ plainly from the whole:
  // 4294967295 leaves -1, 2^32 + 7 leaves 7, -4294967296 leaves 0 and 5000000000123 leaves
  // 658067579. The two limits leave -1 for the largest value and 0 for the smallest.
  const int64_t kValues[] = {4294967295,
                             -5,
                             (int64_t{1} << 32) + 7,
                             -4294967296,
                             5000000000123,
                             std::numeric_limits<int64_t>::max(),
                             std::numeric_limits<int64_t>::min()};
  const Case kFields[] = {{0x6F, u"chesum", 82, 0}, {0x6F, u"cheno", 22, 0},
                          {0x71, u"lnyak", 100, 0}, {0x7F, u"jumunuv", 44, 0},
                          {0x70, u"cheqty", 56, 0}, {0x76, u"chesum", 64, 0},
                          {0x80, u"corqty", 40, 0}};
  for (const Case& c : kFields) {
    // Each of the seven fields takes each of the seven values in a body of its own, so an answer
    // cannot come from an earlier value.
    for (const int64_t v : kValues) {
      SCOPED_TRACE(Hex(c.id) + " " + platform::Utf16ToUtf8(c.field) + " " + std::to_string(v));
      Bytes body = ZeroBody(c.id);
      Put<int64_t>(body, c.offset, v);
      Decoded d(c.id, body);
      // 36 is the kind these records report for a 64-bit integer.
      EXPECT_EQ(d->GetFieldKindByName(c.field, nullptr), 36);
      // The expected value goes through unsigned types because that cut is defined as modulo 2^32;
      // the last cast then reads the low 32 bits as signed. -5 stays -5, as its upper half is only
      // sign bits.
      EXPECT_EQ(d->GetLongByName(c.field, 0, nullptr),
                static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
      // Beyond 2^53 a double cannot hold every integer, so the expected side is rounded by the
      // same conversion: the largest int64 becomes 9223372036854775808.0.
      EXPECT_EQ(d->GetDoubleByName(c.field, 0, nullptr), static_cast<double>(v));
      // Unlike the double, the text must be exact to the last digit. A text made by way of a
      // double would end the largest value in 808 instead of 807.
      EXPECT_EQ(Str(d->GetTextByName(c.field, 0, nullptr)), Widen(std::to_string(v)));
      EXPECT_EQ(Str(d->GetDisplayTextByName(c.field, 0, nullptr)), Widen(Grouped(v)));
    }
  }
}

// Two bytes of code page 949 become one UTF-16 unit for these syllables, so a decoded text is
// shorter than its field. Field widths therefore count bytes, and the lengths checked here count
// characters.
TEST(Group3RecordsTest, KoreanTextsConvertFromCodePage949) {
  const std::string name = platform::Utf8ToCp949("삼성전자");  // 8 bytes
  Bytes b3F = ZeroBody(0x3F);
  // 8 name bytes and 92 blanks fill the 100 bytes of the field, from offset 14 up to "s_tel_no" at
  // 114.
  PutText(b3F, 14, name + std::string(92, ' '));
  Decoded d3F(0x3F, b3F);
  // 100 bytes in, 96 characters out: four syllables and the 92 blanks, which the raw text keeps.
  EXPECT_EQ(Str(d3F->GetTextByName(u"s_jongname", 0, nullptr)),
            u"삼성전자" + std::u16string(92, u' '));
  EXPECT_EQ(Str(d3F->GetDisplayTextByName(u"s_jongname", 0, nullptr)), u"삼성전자");

  Bytes b40 = ZeroBody(0x40);
  PutText(b40, 88, platform::Utf8ToCp949("한도초과") + std::string(92, ' '));
  Decoded d40(0x40, b40);
  // Checks the length apart from the content: a conversion byte by byte would give 100 characters
  // rather than 96.
  EXPECT_EQ(Str(d40->GetTextByName(u"s_lmt_ovr_cnte", 0, nullptr)).size(), 4u + 92u);
  EXPECT_EQ(Str(d40->GetDisplayTextByName(u"s_lmt_ovr_cnte", 0, nullptr)), u"한도초과");
}

// The short bodies of the formats, on a body of distinct printable bytes: each named field is
// empty (0, no text) or reads the bytes from the given offset; an attribute field may take its
// attribute byte alone.
TEST(Group3RecordsTest, ShortBodiesOfTheFormats) {
  // kEmpty: the field got no bytes. kFrom: it got its full width, starting at the given byte.
  // kAttrOnly: one byte was left for its attribute and too few for its value.
  enum How { kEmpty, kFrom, kAttrOnly };
  struct Read {
    const char16_t* field;
    How how;
    // Position in the short body, not in the full record. For a field with an attribute byte it
    // names that byte, so "debi" of 0x4A is given as 42 although its value starts at 43.
    size_t from = 0;
    // The defaults keep header reads short. A read in a block must spell out the position before
    // it as well, which is why empty ones carry a 0 there.
    const char16_t* block = nullptr;
    int occ = 0;
  };
  // A field that does not fit is skipped without using up bytes, and the next that fits starts
  // where the skipped one would have. In 0xA0 of 5 bytes, "jongcode" does not fit, so "sisegubun"
  // takes byte 0, "updowngubun" byte 1, and "curjuka", "startjuka" and "highjuka" get bytes 2, 3
  // and 4 as attributes alone.
  struct Case {
    int id;
    size_t length;
    // Only telling fields are listed, not the whole record; fields left out are not checked for
    // that length.
    std::vector<Read> reads;
  };
  // clang-format off
  const Case kCases[] = {
      {0xA0, 5, {{u"jongcode", kEmpty}, {u"sisegubun", kFrom, 0}, {u"updowngubun", kFrom, 1},
                 {u"curjuka", kAttrOnly, 2}, {u"startjuka", kAttrOnly, 3},
                 {u"highjuka", kAttrOnly, 4}, {u"lowjuka", kEmpty}, {u"volume", kEmpty}}},
      {0xB0, 147, {{u"highdebirate", kFrom, 140}, {u"lowdebirate", kEmpty}}},
      {0xA3, 383, {{u"RandomClose", kFrom, 369}, {u"BoradID", kFrom, 381}, {u"SessionID", kEmpty},
                   {u"krxmiddlehoka", kEmpty}, {u"nxtmiddlemesuvol", kEmpty}}},
      {0xB3, 407, {{u"nxtmiddlemedovol", kFrom, 400}, {u"nxtmiddlemesuvol", kEmpty}}},
      {0xA6, 16, {{u"FILLER", kFrom, 13}, {u"medocomno", kEmpty, 0, u"tssise", 0}}},
      {0xB6, 22, {{u"medocomno", kFrom, 16, u"tssise", 0}, {u"medovol", kEmpty, 0, u"tssise", 0},
                  {u"avgmedoprice", kEmpty, 0, u"tssise", 0},
                  {u"medobefseq", kFrom, 20, u"tssise", 0}, {u"filler1", kEmpty, 0, u"tssise", 0},
                  {u"mesucomno", kEmpty, 0, u"tssise", 0}}},
      {0xA6, 295, {{u"mesubefseq", kFrom, 292, u"tssise", 4},
                   {u"filler2", kEmpty, 0, u"tssise", 4}}},
      {0x6F, 140, {{u"gubun48", kFrom, 134}, {u"stkcode", kEmpty}, {u"stkname", kEmpty},
                   {u"jununjong", kFrom, 135}, {u"reject", kFrom, 136}, {u"hokatp", kEmpty},
                   {u"futu_ord_if", kEmpty}, {u"trtime2", kEmpty}, {u"price", kEmpty}}},
      {0x71, 142, {{u"gubun48", kFrom, 136}, {u"stkcode", kEmpty}, {u"jununjong", kFrom, 137},
                   {u"reject", kFrom, 138}, {u"hokatp", kEmpty}, {u"price", kEmpty}}},
      {0x7F, 20, {{u"ordno", kFrom, 4}, {u"autocancel", kFrom, 19}, {u"mdmtp", kEmpty},
                  {u"cheno", kEmpty}, {u"price", kEmpty}}},
      {0x70, 4, {{u"jijumno", kEmpty}, {u"market", kFrom, 0}, {u"FILLER", kFrom, 1},
                 {u"gubun48", kFrom, 3}, {u"ordno", kEmpty}, {u"price", kEmpty}}},
      {0x76, 202, {{u"trtime2", kFrom, 165}, {u"price", kEmpty}}},
      {0x80, 6, {{u"jijumno", kFrom, 0}, {u"market", kEmpty}, {u"dpoint", kFrom, 5},
                 {u"ordno", kEmpty}, {u"curcode", kEmpty}}},
      {0x80, 205, {{u"price", kFrom, 173}, {u"curcode", kEmpty}}},
      {0x74, 10, {{u"id", kFrom, 0}, {u"custseq", kEmpty}, {u"gubun", kFrom, 8}}},
      {0x75, 21, {{u"op_id", kFrom, 12}, {u"custseq", kEmpty}, {u"gubun48", kFrom, 20},
                  {u"maemae", kEmpty}, {u"stkname", kEmpty}}},
      {0x72, 32, {{u"funcno", kFrom, 24}, {u"fname", kEmpty}, {u"jcode", kEmpty},
                  {u"jname", kEmpty}, {u"trid", kFrom, 28}}},
      {0x7C, 22, {{u"filler", kFrom, 18}, {u"type", kEmpty}, {u"funcno", kEmpty}}},
      {0x73, 60, {{u"item", kFrom, 34}, {u"data", kEmpty}, {u"trid", kFrom, 54}}},
      {0x7A, 60, {{u"item", kFrom, 32}, {u"data", kEmpty}, {u"trid", kFrom, 52}}},
      {0x87, 60, {{u"jongtype", kFrom, 50}, {u"item", kEmpty}, {u"data", kEmpty},
                  {u"trid", kFrom, 52}}},
      {0x7A, 196, {{u"jongcode", kFrom, 18}, {u"trid", kFrom, 172}}},
      {0x79, 30, {{u"cntsame", kFrom, 24}, {u"time", kEmpty}, {u"start", kFrom, 26},
                  {u"high", kEmpty}, {u"low", kEmpty}}},
      {0x79, 42, {{u"high", kFrom, 38}, {u"low", kEmpty}}},
      {0x81, 56, {{u"s_acpt_tp", kFrom, 53}, {u"s_ways_tp", kEmpty}, {u"s_ordr_grup_no", kEmpty},
                  {u"s_bysl_tp", kFrom, 54}, {u"s_prce_tp", kFrom, 55}, {u"s_trad_cond", kEmpty},
                  {u"s_trad_stat", kEmpty}, {u"s_futr_tp", kEmpty}, {u"s_veto_msg", kEmpty}}},
      {0x81, 345, {{u"s_trad_stat", kFrom, 344}, {u"s_futr_tp", kEmpty},
                   {u"s_lst_acnt_no", kEmpty}, {u"s_ld_prc_dcpt_cnt", kEmpty}}},
      {0x86, 30, {{u"s_order_dt", kFrom, 20}, {u"s_user_id", kEmpty}, {u"s_prfam_rt", kEmpty}}},
      {0x3A, 10, {{u"s_tr", kFrom, 0}, {u"s_acct_no", kEmpty}, {u"s_inst_cd", kEmpty},
                  {u"s_bysl_tp", kFrom, 6}, {u"s_ch_grup_no", kFrom, 7}, {u"s_ordr_tp", kEmpty},
                  {u"FILLER", kEmpty}}},
      {0x3D, 8, {{u"s_tr", kFrom, 0}, {u"s_acpt_tp", kFrom, 6}, {u"s_proc_tp", kFrom, 7},
                 {u"s_acct_no", kEmpty}, {u"s_ordr_q", kEmpty}, {u"s_bysl_tp", kEmpty},
                 {u"s_htsid", kEmpty}}},
      {0x3F, 30, {{u"s_htsid", kFrom, 6}, {u"s_jongname", kEmpty}, {u"s_tel_no", kEmpty},
                  {u"s_stkcode", kEmpty}}},
      {0x4A, 85, {{u"debi", kFrom, 42}, {u"FILLER1", kFrom, 47}, {u"medovol", kFrom, 48},
                  {u"volume", kFrom, 56}, {u"nowvol", kFrom, 80}, {u"upprice", kEmpty},
                  {u"time", kEmpty}, {u"lowdebirate", kEmpty}}},
      {0x4C, 100, {{u"mesuvol", kFrom, 28}, {u"mesucount", kFrom, 32 + 28 + 24, u"price", 1},
                   {u"medoprice", kFrom, 88, u"price", 2}, {u"mesuprice", kFrom, 93, u"price", 2},
                   {u"FILLER", kFrom, 98, u"price", 2}, {u"medovol", kEmpty, 0, u"price", 2},
                   {u"medoprice", kEmpty, 0, u"price", 3}, {u"totmedovol", kEmpty},
                   {u"time", kEmpty}, {u"medomktvol", kEmpty}}},
      {0x48, 30, {{u"expectvol", kFrom, 24}, {u"expectrate", kEmpty}, {u"dongsigubun", kEmpty},
                  {u"medoprice", kAttrOnly, 28}, {u"mesuprice", kAttrOnly, 29},
                  {u"FILLER2", kEmpty}, {u"time", kEmpty}}},
      {0x40, 100, {{u"s_fund_nm", kFrom, 58}, {u"s_lmt_ovr_cnte", kEmpty},
                   {u"s_ovr_time", kFrom, 88}, {u"FILLER", kFrom, 96}}},
      {0x4F, 22, {{u"status", kFrom, 18}, {u"lowerprice", kAttrOnly, 20},
                  {u"upperprice", kAttrOnly, 21}, {u"time", kEmpty}}},
  };
  // clang-format on
  for (const Case& c : kCases) {
    // The field tables of the record supply widths and full-body offsets, so the cases need only
    // state where the short body's bytes come from.
    const Record* record = FindRecord(c.id);
    ASSERT_NE(record, nullptr);
    Bytes body(c.length);
    // Runs through codes 33 to 122, with no blank and no zero, so trimming and text ends play no
    // part. 11 and 90 share no factor, so a byte value returns only after 90 positions: '!' at 0,
    // ',' at 1, '!' again at 90.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>('!' + (i * 11) % 90);
    Decoded d(c.id, body);
    // The reference for an empty answer. It is not the same for each field: a number gives the
    // text "0", a text field gives none.
    Decoded zero(c.id, ZeroBody(c.id));
    for (const Read& r : c.reads) {
      SCOPED_TRACE(Hex(c.id) + " of " + std::to_string(c.length) + " bytes: " +
                   platform::Utf16ToUtf8(r.field));
      // What the field reads with the bytes from r.from placed where a full body holds them.
      int blockIndex = -1;
      const int index = d->GetFieldIndex(r.field, r.block);
      // The index is used on the field tables just below, so a misspelt name must end the test
      // here and not read before the array.
      ASSERT_GE(index, 0);
      // The getters take a block by its index in the header, so the block's name is first looked
      // up as a header field. For header reads it stays -1.
      if (r.block != nullptr) blockIndex = zero->GetFieldIndex(r.block, nullptr);
      // Header fields come from the record's own table, row fields from the block's sub table,
      // where offsets count from the start of the row.
      const Field& f = blockIndex < 0 ? record->fields[index]
                                      : record->fields[blockIndex].sub[index];
      // Where a full body holds the field. For "medobefseq" in row 0 of 0xB6 that is 16 + 0 * 56 +
      // 24 = 40, while the 22-byte body supplies it from byte 20.
      const size_t at = blockIndex < 0 ? f.offset
                                       : record->fields[blockIndex].offset +
                                             r.occ * record->fields[blockIndex].occBytes + f.offset;
      Bytes placed = ZeroBody(c.id);
      // How many bytes the field received. With 0, the full-length body stays all zero, so the
      // comparisons below then demand the empty answers.
      const size_t n = r.how == kFrom ? WireBytes(f) : r.how == kAttrOnly ? 1 : 0;
      // Guards the copy: a case whose position and width run past the short body would otherwise
      // read beyond the vector.
      ASSERT_LE(r.from + n, body.size());
      std::copy_n(body.begin() + static_cast<ptrdiff_t>(r.from), n,
                  placed.begin() + static_cast<ptrdiff_t>(at));
      // The expected answers come from the decoder itself, given the same bytes in a full-length
      // body where nothing is skipped. What is tested is the choice of bytes; the conversions have
      // tests of their own.
      Decoded expected(c.id, placed);
      const auto text = [&](const Decoded& x) { return Str(x->GetText(index, r.occ, blockIndex)); };
      // All four getters are compared, since a field cut after its attribute byte must give that
      // byte from GetAttr and still answer 0 as a value.
      EXPECT_EQ(text(d), text(expected));
      EXPECT_EQ(d->GetAttr(index, r.occ, blockIndex), expected->GetAttr(index, r.occ, blockIndex));
      EXPECT_EQ(d->GetLong(index, r.occ, blockIndex), expected->GetLong(index, r.occ, blockIndex));
      EXPECT_EQ(d->GetDouble(index, r.occ, blockIndex),
                expected->GetDouble(index, r.occ, blockIndex));
      if (r.how == kEmpty) {
        EXPECT_EQ(text(d), text(zero));
      } else if (r.how == kFrom) {  // some floats of these bytes print as 0.0000
        // Without this, a field wrongly left empty in both decoders would pass. The double is the
        // second way out because a tiny float prints like zero and yet is not zero.
        EXPECT_TRUE(text(d) != text(zero) || d->GetDouble(index, r.occ, blockIndex) != 0);
      }
    }
  }
}

// "userlen" counts "sessionno", "msgtype" and the message: the message is "userlen" - 8 bytes,
// and however large or negative a server makes it, no byte lands outside "data".
TEST(Group3RecordsTest, TheUserMessageIsAsLongAsUserlenSaysWithinItsRoom) {
  // The header of the message record: "data" starts at offset 48, right after "msgtype" at 44.
  constexpr size_t kFixed = 48;
  // The most bytes "data" can take; a longer claim is cut to this.
  constexpr int kRoom = 4096;
  struct Case {
    const char* what;
    // All bytes handed to the decoder, the 48 of the header included, so 60 means 12 bytes present
    // for the message.
    size_t bodyLength;
    int32_t userLen;
    int messageBytes;  // the bytes of "data" from offset 48
  };
  // The length wanted is "userlen" - 8, cut to 4096, and then taken whole or not at all. 20 asks
  // for 12 of 12 bytes; 30 asks for 22 and gets none. 4105 asks for 4097, becomes 4096, and gives
  // nothing when 4095 are present. INT_MIN and INT_MIN + 7 are there because subtracting 8 from
  // them would overflow an int.
  const Case kCases[] = {
      {"message of 12", 60, 20, 12},
      {"bytes after the record", 70, 20, 12},
      {"no message", 48, 8, 0},
      {"userlen 0", 60, 0, 0},
      {"userlen below 8", 60, 7, 0},
      {"one byte", 60, 9, 1},
      {"longer than the body", 60, 30, 0},
      {"full room", kFixed + kRoom, 4104, kRoom},
      {"one past the room, cut to it", kFixed + kRoom + 1, 4105, kRoom},
      {"one past the room, room present", kFixed + kRoom, 4105, kRoom},
      {"one past the room, fewer than the room", kFixed + kRoom - 1, 4105, 0},
      {"INT_MAX, room present", kFixed + kRoom + 100, INT_MAX, kRoom},
      {"INT_MAX, short body", 60, INT_MAX, 0},
      {"INT_MIN", kFixed + kRoom, INT_MIN, 0},
      {"INT_MIN + 7", kFixed + kRoom, INT_MIN + 7, 0},
      {"negative", kFixed + kRoom, -1, 0},
      {"large negative", kFixed + kRoom, -100000, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes body(c.bodyLength, 0);
    PutText(body, 0, "OPERATOR");
    Put<int32_t>(body, 8, 1234567);
    Put<int32_t>(body, 12, -5);
    PutText(body, 16, "10.0.0.1            ");
    Put<int32_t>(body, 36, c.userLen);
    Put<int32_t>(body, 40, 77);
    Put<int32_t>(body, 44, 3);
    std::string message;
    // Fills all bytes after the header, also those beyond the claimed length, with letters that
    // change at each step, so a message that is shifted or too long does not match.
    for (size_t i = kFixed; i < c.bodyLength; ++i) {
      body[i] = static_cast<uint8_t>('a' + i % 26);
      // Collects just the bytes the case expects: a body of 70 with "userlen" 20 holds 22 letters,
      // and "a" to "l" make up the message.
      if (message.size() < static_cast<size_t>(c.messageBytes)) {
        message += static_cast<char>(body[i]);
      }
    }
    Decoded d(0x77, body);
    EXPECT_EQ(Str(d->GetTextByName(u"op_id", 0, nullptr)), u"OPERATOR");
    EXPECT_EQ(Str(d->GetDisplayTextByName(u"winid", 0, nullptr)), u"1,234,567");
    // The field reports what was sent, not the length used: 4105 stays 4105 although "data" holds
    // 4096 bytes. The neighbours are read as well, to show that an extreme length leaves them
    // alone.
    EXPECT_EQ(d->GetLongByName(u"userlen", 0, nullptr), c.userLen);
    EXPECT_EQ(d->GetLongByName(u"sessionno", 0, nullptr), 77);
    EXPECT_EQ(d->GetLongByName(u"msgtype", 0, nullptr), 3);
    EXPECT_EQ(Str(d->GetTextByName(u"data", 0, nullptr)), Widen(message));
  }
}

TEST(Group3RecordsTest, TheUserMessageOfShortBodiesAndOfItsOwnBytes) {
  // Builds a message record from its total length, its "userlen" and its text. For a whole message
  // the caller passes 48 plus the text's size and 8 plus the text's size; the last resize holds
  // the body to the length asked for.
  const auto body = [](size_t length, int32_t userLen, const std::string& message) {
    Bytes b(length, 0);
    PutText(b, 0, "OP");
    Put<int32_t>(b, 36, userLen);
    PutText(b, 48, message);
    b.resize(length);
    return b;
  };
  // A zero byte ends the text; digits lead the numbers.
  Decoded zeroInside(0x77, body(53, 13, std::string("AB\0CD", 5)));
  // The five bytes are all within the length, 13 - 8 = 5, so it is the zero byte and not the count
  // that stops the text at "AB".
  EXPECT_EQ(Str(zeroInside->GetTextByName(u"data", 0, nullptr)), u"AB");
  Decoded digits(0x77, body(54, 14, "123xyz"));
  // "data" is converted like other texts: the leading digits count and the rest is dropped.
  EXPECT_EQ(digits->GetLongByName(u"data", 0, nullptr), 123);
  EXPECT_EQ(digits->GetDoubleByName(u"data", 0, nullptr), 123.0);
  Decoded blanks(0x77, body(56, 16, "  hi    "));
  EXPECT_EQ(Str(blanks->GetDisplayTextByName(u"data", 0, nullptr)), u"hi");

  // 47 bytes: "msgtype" does not fit, so the 3 bytes of the message are taken from offset 44.
  Bytes b47(47, 0);
  // 11 - 8 = 3 message bytes. "userlen" must itself lie within the body, at 36 to 39, or there
  // would be no length to go by.
  Put<int32_t>(b47, 36, 11);
  // "SESS" fills the four bytes of "sessionno"; the three after it are too few for "msgtype",
  // which leaves them to the message.
  PutText(b47, 40, "SESSxyz");
  Decoded d47(0x77, b47);
  EXPECT_EQ(d47->GetLongByName(u"msgtype", 0, nullptr), 0);
  EXPECT_EQ(Str(d47->GetTextByName(u"data", 0, nullptr)), u"xyz");

  // 36 bytes: up to "bpip"; no length, no message.
  Bytes b36(36, '7');
  Decoded d36(0x77, b36);
  EXPECT_EQ(Str(d36->GetTextByName(u"bpip", 0, nullptr)), Widen(std::string(20, '7')));
  // The body ends where "userlen" would begin, so it reads 0, and 0 - 8 is negative, which means
  // no message.
  EXPECT_EQ(d36->GetLongByName(u"userlen", 0, nullptr), 0);
  EXPECT_EQ(d36->GetLongByName(u"sessionno", 0, nullptr), 0);
  EXPECT_EQ(Str(d36->GetTextByName(u"data", 0, nullptr)), u"");

  Decoded empty(0x77, {});
  EXPECT_EQ(Str(empty->GetTextByName(u"data", 0, nullptr)), u"");
  EXPECT_EQ(empty->GetLongByName(u"userlen", 0, nullptr), 0);
}

// The fields after "id" stand only in the records of the other ids; ids 5, 8 and 96 carry 200
// other bytes in their place and 82 to 87 carry 102, and then nothing more is decoded, also when
// fewer of those bytes came than they should.
TEST(Group3RecordsTest, TheTitledNoticeChoosesItsLayoutByItsId) {
  // Lays down a complete titled record whatever the id, then cuts it to the length. It starts with
  // at least 204 bytes so that the writes, which end at 106, fit even when the case asks for 4.
  // Blanks are the filler, as they are for the texts' own padding.
  const auto body = [](uint16_t id, size_t length) {
    Bytes b(std::max<size_t>(length, 204), ' ');
    b[0] = 0x05;
    b[1] = 0x31;
    Put<uint16_t>(b, 2, id);
    Put<int32_t>(b, 4, 20240105);
    Put<int32_t>(b, 8, 1234567);
    PutText(b, 12, "CODE00000001");
    PutText(b, 24, "TITLE");
    PutText(b, 84, "SUPPORT");
    PutText(b, 104, "AB");
    b.resize(length);
    return b;
  };
  struct Case {
    uint16_t id;
    size_t length;
    // True when the fields after "id" must be decoded, false when they must keep their empty
    // answers.
    bool titled;
  };
  // The neighbours of the special ids are tested with them: 4 and 6 around 5, 81 and 88 around 82
  // to 87, 95 and 97 around 96. A range that is off by one fails here. 65535 shows that the id is
  // read unsigned.
  const Case kCases[] = {
      {1, 106, true},    {0, 106, true},    {4, 106, true},    {6, 106, true},
      {81, 106, true},   {88, 106, true},   {95, 106, true},   {97, 106, true},
      {65535, 106, true}, {5, 204, false},  {8, 204, false},   {96, 204, false},
      {82, 106, false},  {83, 106, false},  {84, 106, false},  {85, 106, false},
      {86, 106, false},  {87, 106, false},  {5, 300, false},
      // Fewer bytes than the id's own: still nothing after "id".
      {5, 106, false},   {8, 203, false},   {96, 150, false},  {82, 105, false},
      {87, 10, false},   {84, 4, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE("id " + std::to_string(c.id) + ", " + std::to_string(c.length) + " bytes");
    Decoded d(0x78, body(c.id, c.length));
    // The three fields up to "id" are the same in both layouts, so they are expected for each
    // case, also at a length of 4.
    EXPECT_EQ(d->GetLongByName(u"click", 0, nullptr), 5);
    EXPECT_EQ(Str(d->GetTextByName(u"Color", 0, nullptr)), u"49");
    EXPECT_EQ(d->GetLongByName(u"ID", 0, nullptr), c.id);
    // The body does hold a date at offset 4 for the other ids too. Reading 0 there shows that the
    // layout was chosen by the id and not that the bytes were absent.
    EXPECT_EQ(d->GetLongByName(u"date", 0, nullptr), c.titled ? 20240105 : 0);
    // "time" is a number, so when it is not decoded its text is "0"; the text fields that follow
    // are empty instead.
    EXPECT_EQ(Str(d->GetDisplayTextByName(u"time", 0, nullptr)), c.titled ? u"1,234,567" : u"0");
    EXPECT_EQ(Str(d->GetDisplayTextByName(u"code", 0, nullptr)), c.titled ? u"CODE00000001" : u"");
    EXPECT_EQ(Str(d->GetDisplayTextByName(u"title", 0, nullptr)), c.titled ? u"TITLE" : u"");
    EXPECT_EQ(Str(d->GetDisplayTextByName(u"support", 0, nullptr)), c.titled ? u"SUPPORT" : u"");
    // The case of id 87 with 10 bytes matters most here: two bytes remain after offset 8, and a
    // decoder that went on with the titled layout would put them into "category".
    EXPECT_EQ(Str(d->GetTextByName(u"category", 0, nullptr)), c.titled ? u"AB" : u"");
  }

  // 10 bytes of id 1: "date", then the texts do not fit but "category" takes bytes 8 and 9.
  Bytes b10 = body(1, 10);
  // After "date" two bytes are left. "time" needs 4, "code" 12, "title" 60 and "support" 20, so
  // each is skipped, and "category" with its 2 bytes is the first that fits.
  b10[8] = 'C';
  b10[9] = 'G';
  Decoded short10(0x78, b10);
  EXPECT_EQ(short10->GetLongByName(u"date", 0, nullptr), 20240105);
  EXPECT_EQ(short10->GetLongByName(u"time", 0, nullptr), 0);
  EXPECT_EQ(Str(short10->GetTextByName(u"code", 0, nullptr)), u"");
  EXPECT_EQ(Str(short10->GetTextByName(u"title", 0, nullptr)), u"");
  EXPECT_EQ(Str(short10->GetTextByName(u"support", 0, nullptr)), u"");
  EXPECT_EQ(Str(short10->GetTextByName(u"category", 0, nullptr)), u"CG");

  // Fewer than 4 bytes: no id, so the titled layout, of which nothing fits.
  Decoded short3(0x78, body(5, 3));
  // Byte 2 is present and holds 5, the low half of the id, but a number is not built from part of
  // its bytes: the id reads 0, and 0 belongs to the titled layout.
  EXPECT_EQ(short3->GetLongByName(u"id", 0, nullptr), 0);
  EXPECT_EQ(short3->GetLongByName(u"color", 0, nullptr), 0x31);
  // One byte is left after "Color", one fewer than "category" needs.
  EXPECT_EQ(Str(short3->GetTextByName(u"category", 0, nullptr)), u"");
}

// A row outside the ten of the book does not exist: no read outside the record, the empty answer.
TEST(Group3RecordsTest, RowsOutsideTheBookDoNotExist) {
  Bytes body = ZeroBody(0x4C);
  // Gives each row values of its own. A row is 28 bytes from offset 32 on: attribute at 0, price
  // at 1, "FILLER" at 10, "medocount" at 20. Row 9 starts at 284, so its count is at 304.
  for (int r = 0; r < 10; ++r) {
    const size_t row = 32 + 28 * static_cast<size_t>(r);
    body[row] = static_cast<uint8_t>('a' + r);
    Put<float>(body, row + 1, 100.5f + r);
    PutText(body, row + 10, "F" + std::to_string(r));
    Put<int32_t>(body, row + 20, 1000 + r);
  }
  Decoded d(0x4C, body);
  EXPECT_EQ(d->GetLong(5, 0, 6), 1000);
  // The arguments are field, row and block: field 5 is "medocount", and 6 is the header index of
  // "price". Row 9 is the last that exists.
  EXPECT_EQ(d->GetLong(5, 9, 6), 1009);
  EXPECT_EQ(d->GetAttr(0, 9, 6), 'j');
  EXPECT_EQ(Str(d->GetTextByName(u"filler", 9, u"price")), u"F9");
  // Row 10 would start at 32 + 280 = 312, which is still inside the record, where "totmedovol"
  // stands, and row -1 at offset 4, in the header. Staying within the body is therefore not
  // enough; the row itself has to be checked. The extreme values would also overflow a product of
  // row and row size.
  for (const int row : {10, 11, -1, -10, 100, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(row);
    // Fields 0 to 6 are all that a row of the book has.
    for (int field = 0; field < 7; ++field) {
      EXPECT_EQ(d->GetLong(field, row, 6), 0);
      EXPECT_EQ(d->GetDouble(field, row, 6), 0.0);
      // nullptr is what tells a missing row from a row of zeros: an existing number field that
      // holds 0 answers with the text "0".
      EXPECT_EQ(d->GetText(field, row, 6), nullptr);
      EXPECT_EQ(d->GetDisplayText(field, row, 6), nullptr);
      EXPECT_EQ(d->GetAttr(field, row, 6), 0);
    }
    // The getters by name must refuse the row in the same way as those by index.
    EXPECT_EQ(d->GetLongByName(u"medocount", row, u"price"), 0);
    EXPECT_EQ(d->GetTextByName(u"medoprice", row, u"PRICE"), nullptr);
    EXPECT_EQ(d->GetDisplayTextByName(u"FILLER", row, u"price"), nullptr);
    EXPECT_EQ(d->GetAttrByName(u"mesuprice", row, u"price"), 0);
    // The row does not enter the kind of a block field.
    EXPECT_EQ(d->GetFieldKind(0, 6), 34);
  }
  // Two rows have their own texts; asking one leaves the other's.
  const char16_t* row2 = d->GetText(0, 2, 6);
  // Copies the text before another row is asked, so the later comparison through the old pointer
  // shows whether the stored text was overwritten.
  const std::u16string row2Text = Str(row2);
  EXPECT_EQ(Str(d->GetText(0, 4, 6)), u"104.5000");
  // The pointer handed out for row 2 must still lead to its own text after row 4 was converted;
  // one shared buffer for the field would fail here.
  EXPECT_EQ(Str(row2), row2Text);
  EXPECT_EQ(row2Text, u"102.5000");
}

// Index and kind answers that the formats list.
TEST(Group3RecordsTest, NamesAndKindsOfTheFormats) {
  struct Name {
    int id;
    const char16_t* field;
    // Case does not matter. In a class without a block the name is ignored, so "debi" of 0xA0 is
    // found in "hoka" at 16. In a class with one, the block's own name selects the row fields, and
    // an unknown name such as "prices" gives -1.
    const char16_t* block;
    // Counted from 0 within the header or within the row, so "medoprice" of 0x4C is 1 in the
    // header and 0 in "price". -1 means no such field, which is also the answer to a null or empty
    // name.
    int index;
  };
  // clang-format off
  const Name kNames[] = {
      {0xA0, u"LOWDEBIRATE", nullptr, 37}, {0xA0, u"hoka", nullptr, -1},
      {0xA0, u"debi", u"hoka", 16},
      {0xA3, u"krxmiddlehoka", nullptr, 25}, {0xA3, u"boradid", nullptr, 23},
      {0xA3, u"medodebi", nullptr, -1}, {0xA3, u"medodebi", u"hoka", 5},
      {0xA3, u"volume", u"hoka", -1}, {0xA3, u"hoka", nullptr, 8}, {0xA3, u"medohoka", nullptr, 3},
      {0xA3, u"medohoka", u"HOKA", 0},
      {0xA6, u"tssise", nullptr, 4}, {0xA6, u"medocomno", u"tssise", 0},
      {0xA6, u"filler2", u"tssise", 15}, {0xA6, u"medocomno", nullptr, -1},
      {0xA6, u"FILLER", u"tssise", -1},
      {0x6F, u"PRICE", nullptr, 27}, {0x6F, nullptr, nullptr, -1}, {0x6F, u"", nullptr, -1},
      {0x71, u"AUTOCANCEL", nullptr, 2}, {0x7F, u"AutoCancel", u"any", 2},
      {0x70, u"filler", nullptr, 2}, {0x76, u"bpip", nullptr, 18},
      {0x80, u"CURCODE", nullptr, 21}, {0x80, u"", nullptr, -1},
      {0x74, u"ID", nullptr, 0}, {0x75, u"SEARCHPRICE", nullptr, 11},
      {0x72, u"FNAME", u"hoka", 6}, {0x7C, nullptr, nullptr, -1},
      {0x73, u"IPID", u"x", 4}, {0x7A, u"JONGTYPE", nullptr, 4}, {0x87, u"jongtype", u"", 4},
      {0x77, u"DATA", nullptr, 7}, {0x77, u"UserLen", u"any", 4}, {0x77, u"", nullptr, -1},
      {0x78, u"click", nullptr, 0}, {0x78, u"ID", u"block", 2},
      {0x79, u"LOW", nullptr, 14}, {0x79, u"time", u"x", 11},
      {0x81, u"S_VETO_MSG", u"any", 30},
      {0x86, u"S_ORDER_DT", nullptr, 3}, {0x86, u"s_ordr_dt", nullptr, -1},
      {0x3A, u"S_ORDR_NO", nullptr, 3}, {0x3A, u"filler", nullptr, 20},
      {0x3B, u"FILLER", nullptr, 11}, {0x3D, u"FILLER", nullptr, -1},
      {0x3D, u"s_htsid", nullptr, 15},
      {0x3E, u"s_stkcode", nullptr, 4}, {0x3E, u"s_seq", nullptr, 5},
      {0x3F, u"s_stkcode", nullptr, 4}, {0x3F, u"s_seq", nullptr, -1},
      {0x3E, u"FILLER", nullptr, -1}, {0x3F, u"FILLER", nullptr, -1},
      {0x40, u"S_LMT_OVR_CNTE", nullptr, 7}, {0x40, u"FILLER", nullptr, 9},
      {0x4F, u"FILLER", nullptr, -1},
      {0x47, u"FILLER2", nullptr, 9}, {0x48, u"filler", nullptr, 3}, {0x47, u"time", nullptr, 12},
      {0x4C, u"price", nullptr, 6}, {0x4C, u"medoprice", nullptr, 1},
      {0x4C, u"medoprice", u"Price", 0}, {0x4C, u"mesucount", u"price", 6},
      {0x4C, u"totmedovol", u"price", -1}, {0x4C, u"medoprice", u"prices", -1},
  };
  struct Kind {
    int id;
    int field;
    // Header index of the block, or -1 for the header itself. With a block class, an index that is
    // not its block gives kind 0, as {0x4C, 0, 5} does; 0xB0 has no block and ignores the 7.
    int block;
    // 0 stands for no such field and 256 for the block itself. Many rows ask one index past the
    // last, such as 38 for 0xA0, whose last field is 37, and so pin the number of fields too.
    int kind;
  };
  const Kind kKinds[] = {
      {0xA0, 19, -1, 5}, {0xA0, 33, -1, 1}, {0xA0, 34, -1, 4}, {0xA0, 25, -1, 3},
      {0xA0, 38, -1, 0}, {0xB0, 10, 7, 1},
      {0xA3, 2, -1, 1}, {0xA3, 5, -1, 17}, {0xA3, 24, -1, 17}, {0xA3, 2, 8, 17},
      {0xA3, 23, -1, 3}, {0xA3, 19, -1, 7}, {0xA3, 8, -1, 256}, {0xA3, 7, 8, 0},
      {0xA3, 0, 3, 0},
      {0xA6, 3, -1, 18}, {0xA6, 4, -1, 256}, {0xA6, 5, -1, 0}, {0xA6, 6, 4, 2},
      {0xA6, 8, 4, 18}, {0xA6, 16, 4, 0},
      {0x6F, 3, -1, 36}, {0x6F, 19, -1, 3}, {0x6F, 28, -1, 0},
      {0x71, 5, -1, 36}, {0x71, 21, -1, 3}, {0x7F, 30, -1, 0},
      {0x70, 15, -1, 3}, {0x70, 4, -1, 36}, {0x76, 21, -1, 0},
      {0x80, 1, -1, 18}, {0x80, 2, -1, 3}, {0x80, 15, -1, 3}, {0x80, 4, -1, 36},
      {0x80, 22, -1, 0},
      {0x74, 2, -1, 18}, {0x74, 3, -1, 0},
      {0x75, 1, -1, 3}, {0x75, 6, -1, 3}, {0x75, 9, -1, 4}, {0x75, 13, -1, 4},
      {0x75, 16, -1, 0},
      {0x72, 5, -1, 4}, {0x72, 9, -1, 18}, {0x7C, 10, -1, 0},
      {0x73, 8, -1, 18}, {0x7B, 9, -1, 0}, {0x7A, 7, -1, 18}, {0x87, 8, -1, 0},
      {0x77, 2, -1, 4}, {0x77, 3, -1, 18}, {0x77, 7, -1, 18}, {0x77, 8, -1, 0},
      {0x78, 1, -1, 3}, {0x78, 2, -1, 5}, {0x78, 4, -1, 4}, {0x78, 8, -1, 18},
      {0x78, 9, -1, 0},
      {0x79, 0, -1, 3}, {0x79, 10, -1, 5}, {0x79, 5, -1, 4}, {0x79, 13, -1, 7},
      {0x79, 11, -1, 18}, {0x79, 15, -1, 0},
      {0x81, 33, -1, 17}, {0x81, 4, -1, 3}, {0x81, 30, -1, 18}, {0x81, 36, -1, 0},
      {0x86, 5, -1, 18}, {0x86, 6, -1, 0},
      {0x3A, 5, -1, 3}, {0x3A, 20, -1, 18}, {0x3A, 21, -1, 0},
      {0x3C, 12, -1, 3}, {0x3B, 12, -1, 0}, {0x3D, 14, -1, 3}, {0x3E, 6, -1, 0},
      {0x3F, 5, -1, 0},
      {0x4A, 11, -1, 49}, {0x4A, 15, -1, 33}, {0x4A, 1, -1, 34}, {0x4B, 9, -1, 49},
      {0x4B, 13, -1, 33}, {0x4E, 15, -1, 0},
      {0x4C, 6, -1, 256}, {0x4C, 3, -1, 17}, {0x4C, 2, 6, 17}, {0x4C, 0, 6, 34},
      {0x4C, 0, 5, 0}, {0x4C, 7, 6, 0},
      {0x47, 5, -1, 7}, {0x47, 3, -1, 18}, {0x47, 9, -1, 18}, {0x48, 8, -1, 34},
      {0x47, 6, -1, 4}, {0x47, 13, -1, 0},
      {0x40, 9, -1, 18}, {0x40, 10, -1, 0}, {0x4F, 2, -1, 18}, {0x4F, 4, -1, 34},
      {0x4F, 7, -1, 0},
  };
  // clang-format on
  for (const Name& n : kNames) {
    // One case has a null name and many have no block, so both are tested before they are
    // converted for the trace.
    SCOPED_TRACE(Hex(n.id) + " " + (n.field ? platform::Utf16ToUtf8(n.field) : "(null)") + " in " +
                 (n.block ? platform::Utf16ToUtf8(n.block) : "(null)"));
    // An empty body is enough: indexes and kinds come from the class, not from the data.
    Decoded d(n.id, {});
    EXPECT_EQ(d->GetFieldIndex(n.field, n.block), n.index);
  }
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(Hex(k.id) + " field " + std::to_string(k.field) + " block " +
                 std::to_string(k.block));
    Decoded d(k.id, {});
    EXPECT_EQ(d->GetFieldKind(k.field, k.block), k.kind);
  }

  Decoded a0(0xA0, {});
  // 0xA0 has no block, so naming one changes nothing and the header field answers.
  EXPECT_EQ(a0->GetFieldKindByName(u"volume", u"hoka"), 1);
  // An ordinary field counts as a block of no rows; only the block's own index or name gives a row
  // count, and it does so without a body.
  EXPECT_EQ(a0->GetBlockCount(0), 0);
  EXPECT_EQ(a0->GetBlockCountByName(u"jongcode"), 0);
  Decoded a3(0xB3, {});
  EXPECT_EQ(a3->GetBlockCount(8), 10);
  EXPECT_EQ(a3->GetBlockCountByName(u"HOKA"), 10);
  EXPECT_EQ(a3->GetBlockCount(9), 0);
  Decoded a6(0xA6, {});
  EXPECT_EQ(a6->GetBlockCountByName(u"tssise"), 5);
  EXPECT_EQ(a6->GetFieldKindByName(u"tssise", nullptr), 256);
  Decoded c4(0x4C, {});
  EXPECT_EQ(c4->GetBlockCount(6), 10);
  EXPECT_EQ(c4->GetBlockCount(-1), 0);
  EXPECT_EQ(c4->GetBlockCount(5), 0);
  EXPECT_EQ(c4->GetBlockCountByName(u"PRICE"), 10);
  // The whole name has to match; one letter more makes it unknown, which gives 0 rows.
  EXPECT_EQ(c4->GetBlockCountByName(u"prices"), 0);
  EXPECT_EQ(c4->GetFieldKindByName(u"price", nullptr), 256);
  Decoded d4A(0x4A, {});
  Decoded d4B(0x4E, {});
  EXPECT_EQ(d4A->GetFieldKindByName(u"volume", nullptr), 49);
  EXPECT_EQ(d4B->GetFieldKindByName(u"volume", nullptr), 49);
  Decoded d3D(0x3D, {});
  EXPECT_EQ(d3D->GetFieldKindByName(u"FILLER", nullptr), 0);
}

// Classes without a block ignore the row and the block; attribute bytes only where the formats
// put them.
TEST(Group3RecordsTest, FlatRecordsIgnoreRowAndBlock) {
  Bytes a0 = ZeroBody(0xA0);
  // The attribute byte stands just before its value: '+' at 8 belongs to the number at 9, and the
  // '-' at 67 to the one at 68.
  a0[8] = '+';
  Put<int32_t>(a0, 9, 71500);
  PutText(a0, 67, "-");
  Put<int32_t>(a0, 68, -300);
  Decoded d(0xA0, a0);
  // Row 7 and block 2 do not exist in this class, yet the answer is that of row 0 and block -1.
  // This is the opposite of the book 0x4C, where a row out of range has no value.
  EXPECT_EQ(d->GetLong(3, 7, 2), 71500);
  EXPECT_EQ(d->GetLong(3, 0, -1), 71500);
  EXPECT_EQ(d->GetAttr(3, 3, 99), '+');
  EXPECT_EQ(Str(d->GetTextByName(u"debi", 0, u"hoka")), u"-300");
  EXPECT_EQ(d->GetAttrByName(u"debi", 5, u"hoka"), '-');
  // "volume" has no attribute byte, so the answer is 0 whatever its first byte holds.
  EXPECT_EQ(d->GetAttrByName(u"volume", 0, nullptr), 0);

  Bytes b47 = ZeroBody(0x47);
  Put<int32_t>(b47, 24, 4321);
  b47[12] = 'e';
  b47[28] = 0x7F;  // the first byte of "expectrate", which has no attribute byte
  Decoded d47(0x48, b47);
  EXPECT_EQ(d47->GetLong(4, 7, 3), 4321);
  EXPECT_EQ(d47->GetAttr(1, 0, -1), 'e');
  // If the first byte of a field were taken for an attribute here, the answer would be 0x7F.
  EXPECT_EQ(d47->GetAttr(5, 0, -1), 0);
  EXPECT_EQ(d47->GetBlockCount(0), 0);
}

// The real-time manager's slots; 0x34 and 0x51 have a slot but no class.
constexpr int kSlots[] = {
    0x11, 0x12, 0x13, 0xA0, 0xA3, 0xA6, 0xB0, 0xB3, 0xB6, 0x14, 0x15, 0x16, 0x17, 0x18,
    0x19, 0x1A, 0x1B, 0x20, 0x21, 0x22, 0x24, 0x27, 0x28, 0x31, 0x32, 0x33, 0x34, 0x35,
    0x41, 0x42, 0x43, 0x44, 0x45, 0x49, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5A, 0x5B, 0x5C, 0x5E, 0x5F, 0x60, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x61, 0x62,
    0x63, 0x64, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B,
    0x7C, 0x81, 0x86, 0x87, 0x6F, 0x7F, 0x80, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x4A,
    0x4B, 0x4C, 0x4D, 0x4E, 0x47, 0x48, 0x40, 0x4F, 0x36, 0x37,
};
const std::set<int> kWithoutClass = {0x34, 0x51};
// The ids whose objects are also CZvkAUTONetBuffer2. The test checks both directions, so a class
// that gains or loses that base needs a change here.
const std::set<int> kWithReserved2 = {0x36, 0x37, 0x4C, 0xA0, 0xA3, 0xA6, 0xB0, 0xB3, 0xB6};

TEST(Group3RecordsTest, EverySlotOfTheRealTimeManagerHasItsClass) {
  ASSERT_EQ(std::size(kSlots), 94u);
  const std::set<int> slots(std::begin(kSlots), std::end(kSlots));
  // A set drops duplicates, so the equal size proves that the 94 entries of the array are all
  // different.
  ASSERT_EQ(slots.size(), 94u);
  // The 94 slots less the two without a class.
  EXPECT_EQ(RegisteredRecords().size(), 92u);
  for (const int id : kSlots) {
    SCOPED_TRACE(Hex(id));
    CZvkAUTONetBuffer* object = CreateAUTONetBuffer(id);
    // Must come before the object is used: for these two ids both the factory and the record
    // lookup answer nullptr, and the rest of the loop relies on both being there.
    if (kWithoutClass.count(id) != 0) {
      EXPECT_EQ(object, nullptr);
      EXPECT_EQ(FindRecord(id), nullptr);
      continue;
    }
    ASSERT_NE(object, nullptr);
    // Takes the reference that the Release at the end of the loop body gives back; the object is
    // used only between the two.
    object->AddRef();
    EXPECT_EQ(object->GetAutoType(), id);
    // Stays valid for the second check after Parse, as it points into the same object.
    auto* extended = dynamic_cast<CZvkAUTONetBuffer2*>(object);
    EXPECT_EQ(extended != nullptr, kWithReserved2.count(id) != 0);
    if (extended != nullptr) {
      EXPECT_EQ(extended->GetReserved2(), 0);
    }
    // Decoded too: a body of the record's length, then the same answers.
    const Bytes body(FindRecord(id)->extent.bytes, '1');
    // The data is set before Parse is called, and the vector lives until after Release, so its
    // bytes are there for as long as the object is used.
    object->SetData(body.data(), static_cast<int32_t>(body.size()));
    object->Parse();
    EXPECT_EQ(object->GetAutoType(), id);
    if (extended != nullptr) {
      // The body is filled with '1' throughout, so a value taken from the data would not be 0.
      EXPECT_EQ(extended->GetReserved2(), 0);
    }
    EXPECT_EQ(object->Reserved(1, 2, 3), nullptr);
    object->Release();
  }
  // The range goes past one byte on both sides so that an id cut to its low byte is caught: 273 is
  // 0x111 and -239 also ends in 0x11, but neither may create the class of 0x11.
  for (int id = -300; id <= 600; ++id) {
    // Skips the two slots without a class as well; the loop above has already checked them.
    if (slots.count(id) != 0) continue;
    SCOPED_TRACE(id);
    EXPECT_EQ(CreateAUTONetBuffer(id), nullptr);
  }
}

}  // namespace
}  // namespace decoders
