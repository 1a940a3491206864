// The TR reply readers over byte fixtures: the fields of each layout, the counted runs and the
// next keys, and replies that are short, miscounted or not numbers where numbers belong.

#include "app/brokers/kyobo/kyobo_types.h"

#include <gtest/gtest.h>

#include <string>

#include "app/brokers/kyobo/tests/kyobo_test_support.h"
#include "platform/text.h"

namespace {

using kyobo_testing::RecordBuilder;
using OpenApi::Libs::Kyobo::Types::FindReplyDef;
using OpenApi::Libs::Kyobo::Types::ReadTRReply;
using OpenApi::Libs::Kyobo::Types::TTRReply;

// An unknown TR code fails the check and gives an empty reply, so the test goes on without
// following a null definition.
TTRReply Read(const char* trCode, const std::string& data) {
  const auto* def = FindReplyDef(trCode);
  EXPECT_NE(def, nullptr) << trCode;
  return def ? ReadTRReply(*def, data) : TTRReply{};
}

// Builds one 618-byte position. The code at 32, the quantity at 181 and the valuation at 451 vary,
// and the other texts are fixed. RecordBuilder fills with spaces by default, so bytes not written
// here read as blank.
std::string Position(const std::string& code, const std::string& qty, const std::string& eval) {
  return RecordBuilder(618)
      .Put(0, "12345678901")
      .Put(32, code)
      .Put(44, platform::Utf8ToCp949("삼성전자"))
      .Put(181, qty)
      .Put(451, eval)
      .Put(487, "  1.43")
      .Put(520, "105.5")
      .Put(556, "00")
      .Put(569, "20261201")
      .Bytes();
}

// Each row writes a text at one offset and names the field that must pick it up, which pins the
// layout: a field that moves by a few bytes no longer gives the expected value.
TEST(KyoboRecords, EachLayoutReadsItsFieldsByOffset) {
  struct Case {
    const char* trCode;
    std::string data;
    const char* field;
    const char* expected;  // the field's JSON
  };
  // The expected value is the JSON dump, which also shows the type. "0000000002" in quotes stays
  // text with its zeros, 4800000 without quotes is an integer read from eighteen digits, and
  // "120000.00" comes back as the real number 120000.0.
  const Case kCases[] = {
      {"SAAA000Q7", "Y0000000002", "verified", R"("Y")"},
      {"SAAA000Q7", "Y0000000002", "errorCount", R"("0000000002")"},
      {"SACA314Q1", RecordBuilder(880).Put(124, "000000000004800000").Bytes(), "n2dy_dprv",
       "4800000"},
      {"SACA314Q1", RecordBuilder(880).Put(412, "4900000").Bytes(), "oder_able_cash_amt",
       "4900000"},
      {"SACA314Q1", RecordBuilder(880).Put(792, platform::Utf8ToCp949("우량")).Bytes(),
       "stck_cstm_mrgn_grd_name", R"("우량")"},
      {"SACZ118Q1", RecordBuilder(163).Put(126, "7.87").Bytes(), "slby_bnrt", "7.87"},
      {"SACZ118Q1", RecordBuilder(163).Put(72, "120000.00").Bytes(), "rlzt_prls_tamt", "120000.0"},
      {"SACA001U1", RecordBuilder(146).Put(0, "00000000000000010001").Bytes(), "oder_no",
       R"("00000000000000010001")"},
      {"SACA001U1", RecordBuilder(146).Put(41, platform::Utf8ToCp949("접수")).Bytes(), "msg1",
       R"("접수")"},
      {"SACA002U1", RecordBuilder(136).Put(0, "0000010002").Put(30, "0").Bytes(), "oder_no",
       R"("0000010002")"},
      {"SACA002U1", RecordBuilder(136).Put(31, "ok").Bytes(), "msg1", R"("ok")"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.trCode) + "." + c.field);
    const TTRReply reply = Read(c.trCode, c.data);
    // Has to come before the lookup below: reply is const, and operator[] on a const JSON object
    // has no defined result for a missing key.
    ASSERT_TRUE(reply.Head.contains(c.field));
    EXPECT_EQ(reply.Head[c.field].dump(), c.expected);
  }
}

// The reply is a 53-byte head, two records of 618 bytes and a 33-byte next key. The next key
// therefore starts at 53 + 2 * 618 = 1289, a place that follows from the count and is not fixed.
TEST(KyoboRecords, PositionsReadTheHeadTheCountedRecordsAndTheNextKey) {
  // The record count is the last five bytes of the head, offsets 48 to 52.
  const std::string head = RecordBuilder(53).Put(0, "12345678901").Put(48, "00002").Bytes();
  const std::string next =
      RecordBuilder(33).Put(0, "1").Put(1, "A000660").Put(13, "00").Put(15, "20261202").Bytes();
  const TTRReply reply = Read(
      "SACA609Q1", head + Position("A005930", "3", "10") + Position("KR7000660001", "0", "0") +
                       next);
  ASSERT_EQ(reply.Records.size(), 2u);
  EXPECT_EQ(reply.Records[0]["itms_code"], "005930");  // the short code
  // Both "A005930" and the twelve-character "KR7000660001" are cut to the six-digit code in
  // records. The next key below keeps "A000660" as it was received.
  EXPECT_EQ(reply.Records[1]["itms_code"], "000660");
  EXPECT_EQ(reply.Records[0]["itms_name"], "삼성전자");
  EXPECT_EQ(reply.Records[0]["cncd_base_crbl_qnty"], 3);
  EXPECT_EQ(reply.Records[0]["vltn_amt"], 10);
  EXPECT_DOUBLE_EQ(reply.Records[0]["unrl_bnrt"].get<double>(), 1.43);
  EXPECT_DOUBLE_EQ(reply.Records[0]["slby_fee"].get<double>(), 105.5);
  EXPECT_EQ(reply.Records[0]["byng_date"], "20261201");
  EXPECT_EQ(reply.Next["itms_code"], "A000660");
  EXPECT_EQ(reply.Next["byng_date"], "20261202");
  // Nothing was written after the date in the next key, so this field is blank and reads as empty
  // text.
  EXPECT_EQ(reply.Next["crbl_srno"], "");
}

// This layout has no head besides the count: five digits, then records of 544 bytes from offset 5,
// then the 42-byte next key.
TEST(KyoboRecords, OrderListsCountFromTheFirstFiveBytes) {
  const std::string order = RecordBuilder(544)
                                .Put(9, "0000000901")
                                .Put(19, "0000000000")
                                .Put(29, "A035720")
                                .Put(141, "2")
                                .Put(233, "000000000000000005")
                                .Put(294, "093015")
                                .Put(466, "x")
                                .Bytes();
  const std::string next = RecordBuilder(42).Put(0, "0000000901").Bytes();
  const TTRReply reply = Read("SACA073Q2", "00001" + order + next);
  ASSERT_EQ(reply.Records.size(), 1u);
  EXPECT_EQ(reply.Records[0]["oder_no"], "901");  // integer text: no leading zeros
  // Ten zeros give "0" and not an empty text, so a zero number can be told from one that could not
  // be read.
  EXPECT_EQ(reply.Records[0]["oror_no"], "0");
  EXPECT_EQ(reply.Records[0]["itms_code"], "035720");
  EXPECT_EQ(reply.Records[0]["ncnt_qnty"], 5);
  EXPECT_EQ(reply.Records[0]["frml_ovtm_dtcd"], "x");
  // The same order number keeps its leading zeros in the next key, unlike the "901" read from the
  // record.
  EXPECT_EQ(reply.Next["oder_no"], "0000000901");
}

// The reader trusts the count only as far as the bytes reach, and an unreadable or negative count
// means no records.
TEST(KyoboRecords, BadRepliesReadWhatExistsAndNeverThrow) {
  const std::string order = RecordBuilder(544).Put(9, "12ab").Put(143, "abc").Bytes();
  struct Case {
    const char* what;
    const char* trCode;
    std::string data;
    size_t records;
  };
  // A count of 9 over two whole records gives 2. A count of 2 over 544 + 100 bytes gives 1, since
  // the second record is incomplete.
  const Case kCases[] = {
      {"a count that is not a number", "SACA073Q2", "abcde" + order, 0},
      {"a count beyond the records present", "SACA073Q2", "00009" + order + order, 2},
      {"a record cut short is not read", "SACA073Q2", "00002" + order + order.substr(0, 100), 1},
      {"a negative count", "SACA073Q2", "-0001" + order, 0},
      {"no data at all", "SACA609Q1", "", 0},
      {"a head only, counting records", "SACA609Q1",
       RecordBuilder(53).Put(48, "99999").Bytes(), 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const TTRReply reply = Read(c.trCode, c.data);
    EXPECT_EQ(reply.Records.size(), c.records);
  }
  // Non-numbers: an integer is 0, an integer text empty; a short reply leaves missing fields
  // empty or 0.
  const TTRReply reply = Read("SACA073Q2", "00001" + order);
  // "12ab" lies in the order number and "abc" in the quantity, so one becomes empty text and the
  // other 0. The record itself still counts, and the reply ends before any next key.
  ASSERT_EQ(reply.Records.size(), 1u);
  EXPECT_EQ(reply.Records[0]["oder_no"], "");
  EXPECT_EQ(reply.Records[0]["oder_qnty"], 0);
  EXPECT_EQ(reply.Next["oder_no"], "");
  // Only 200 bytes exist. The field dprv starts at 196, so four ones are left of it and it reads
  // 1111, while the cash amount at 412 lies wholly outside and reads 0.
  const TTRReply summary = Read("SACA314Q1", std::string(200, '1'));
  EXPECT_EQ(summary.Head["dprv"], 1111);  // four bytes of the field lie in the data
  EXPECT_EQ(summary.Head["oder_able_cash_amt"], 0);
  EXPECT_DOUBLE_EQ(Read("SACZ118Q1", RecordBuilder(163).Put(126, "x.y").Bytes())
                       .Head["slby_bnrt"]
                       .get<double>(),
                   0.0);
}

}  // namespace
