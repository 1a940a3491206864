/*
 * Checks how the messenger's records are read from JSON arrays and written back. In these arrays
 * the position tells what a value is, so the length decides how much is read: too short an array
 * clears the record, while some records have a tail that may be missing. Records are filled with
 * old values before reading, so that a field left over from before shows in the result. A value
 * that cannot be converted raises EJsonConvertError, which the tables mark with "!" in place of
 * the expected text.
 */
#include "app/client/messenger/messenger_types.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_util.h"
#include "platform/date_time.h"

namespace {

TJsonArray JA(const char* text) { return TJsonArray::parse(text); }

// A written record is the text of an array and begins with a bracket, so it cannot be mistaken for
// this marker.
constexpr const char* kRaises = "!";

// Reads each array into a record that held other values before and writes it back.
template <class Record>
void ExpectReadsAs(const char* ja, const char* expected, Record record) {
  SCOPED_TRACE(ja);
  try {
    // Both ways of going wrong are caught: a record that reads although "!" is expected fails the
    // first comparison, and an exception where a text is expected fails the one in the handler.
    record.FromJA(JA(ja));
    EXPECT_EQ(record.ToJson(), expected);
  } catch (const EJsonConvertError&) {
    EXPECT_STREQ(kRaises, expected);
  }
}

// The old values differ from those of a cleared record, so a test can tell "cleared" from "left as
// it was".
TMessengerMsgInfo SomeInfo() {
  TMessengerMsgInfo info;
  info.MsgId = 99;
  info.CpId = "old";
  info.ChId = "old";
  info.MsgType = TMessengerMsgType::mtNone;
  info.CpName = "old";
  info.ChName = "old";
  return info;
}

TEST(MessengerTypesTest, TypeTextsAndBriefingTitles) {
  EXPECT_EQ(MessengerMsgTypeText(TMessengerMsgType::mtMarketConditions), "시황");
  EXPECT_EQ(MessengerMsgTypeText(TMessengerMsgType::mtExpert), "전문가");
  EXPECT_EQ(MessengerMsgTypeText(TMessengerMsgType::mtNone), "");
  // 7 is none of the named types; such a number can arrive from outside and must give an empty
  // text.
  EXPECT_EQ(MessengerMsgTypeText(static_cast<TMessengerMsgType>(7)), "");
  EXPECT_EQ(MessengerMsgTypeBriefingTitle(TMessengerMsgType::mtExpert), "전문가 브리핑");
  EXPECT_EQ(MessengerMsgTypeBriefingTitle(TMessengerMsgType::mtMarketConditions), "시황 브리핑");
}

// Day numbers keep the test free of the local time zone: 45000 is 2023-03-15 00:00 local.
TEST(MessengerTypesTest, InfoNeedsFiveElementsAndNamesOnlyFromSeven) {
  struct Case {
    const char* ja;
    const char* expected;  // written back without the time stamp, or "!"
    double timeStamp;
  };
  // With six elements the single name is dropped, since the two names are read together from seven
  // on; an eighth element is ignored. Fewer than five clear the record, and so does an object in
  // place of an array.
  const Case kCases[] = {
      {R"([9007199254740993,45000,"cp","ch",1,"회사","채널"])",
       R"([9007199254740993,"cp","ch",1,"회사","채널"])", 45000},
      {R"([5,45000.5,"cp","ch",0,"회사"])", R"([5,"cp","ch",0,"",""])", 45000.5},
      {R"([5,45000,"cp","ch",2])", R"([5,"cp","ch",2,"",""])", 45000},
      {R"([5,45000,"cp","ch",1,"a","b","extra"])", R"([5,"cp","ch",1,"a","b"])", 45000},
      {R"([5,45000,"cp","ch"])", R"([0,"","",0,"",""])", 0},  // too short: clear
      {R"({"MsgId":5})", R"([0,"","",0,"",""])", 0},
      {R"(["12",45000,7,"ch","1"])", R"([12,"7","ch",1,"",""])", 45000},  // scalars convert
      {R"([[1],45000,"cp","ch",1])", kRaises, 0},
      {R"([5,"yesterday","cp","ch",1])", kRaises, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ja);
    TMessengerMsgInfo info = SomeInfo();
    try {
      info.FromJA(JA(c.ja));
      TJsonArray written = info.ToJA();
      ASSERT_EQ(written.size(), 7u);
      // Takes out the time stamp, which is written as UTC text and so depends on the local zone;
      // it is compared as a number below.
      written.erase(1);
      EXPECT_EQ(TJsonUtil::ToText(written), c.expected);
      EXPECT_DOUBLE_EQ(info.TimeStamp, c.timeStamp);
    } catch (const EJsonConvertError&) {
      EXPECT_STREQ(kRaises, c.expected);
    }
  }
}

TEST(MessengerTypesTest, DateTimesAreWrittenAsUtcWithThreeDigitMillisecondsAndReadBack) {
  TMessengerMsgInfo info;
  info.TimeStamp = platform::EncodeDateTime(2026, 1, 5, 9, 30, 15, 5);
  const TJsonArray ja = info.ToJA();
  const std::string text = ja[1].get<std::string>();
  // The hour depends on the zone the test runs in, so just the length of 24 characters and the end
  // are checked: 15 seconds and 5 milliseconds must give 15.005 and not 15.5.
  EXPECT_EQ(text.size(), std::string("2026-01-05T00:30:15.005Z").size()) << text;
  EXPECT_TRUE(text.ends_with(":15.005Z")) << text;

  TMessengerMsgInfo back;
  back.FromJA(ja);
  // Compares the date and time parts, because a day fraction that went through text may differ in
  // its last bits.
  EXPECT_EQ(platform::DecodeDateTime(back.TimeStamp), platform::DecodeDateTime(info.TimeStamp));

  // A text without leading zeros in the milliseconds, as older writers send, reads too.
  TMessengerMsgInfo older;
  older.FromJA(JA(R"([1,"2026-01-05T00:30:15.5Z","cp","ch",0])"));
  // The digits after the point are a decimal fraction: .5 is half a second, 500 ms, and not 5 ms.
  EXPECT_EQ(platform::DecodeDateTime(platform::LocalToUniversal(older.TimeStamp)).millisecond, 500);
}

TEST(MessengerTypesTest, PdfDataReadsItsOptionalTailByLength) {
  // Two elements are the least a record needs; the file name, the link flag and the last text may
  // be missing from the end. The flag starts as true here, so the rows without one show that it
  // goes back to false.
  const TMessengerMsgPDFData before{"old", "old", "old", true, "old"};
  const struct {
    const char* ja;
    const char* expected;
  } kCases[] = {
      {R"(["u","t","f.pdf",true,"i"])", R"(["u","t","f.pdf",true,"i"])"},
      {R"(["u","t","f.pdf",1])", R"(["u","t","f.pdf",true,""])"},
      {R"(["u","t","f.pdf"])", R"(["u","t","f.pdf",false,""])"},
      {R"(["u","t"])", R"(["u","t","",false,""])"},
      {R"(["u"])", R"(["","","",false,""])"},
      {R"(["u","t","f.pdf","maybe"])", kRaises},
  };
  for (const auto& c : kCases) ExpectReadsAs(c.ja, c.expected, before);
}

TEST(MessengerTypesTest, FixedLengthRecordsStayClearWhenTooShort) {
  // The same record is read twice: first in full, then one element short, which must wipe what the
  // first reading left.
  TMessengerMsgData data{"old", 1, "old", "old"};
  data.FromJA(JA(R"(["t",45000,"i","b"])"));
  EXPECT_EQ(data.Title + data.Icon + data.Body, "tib");
  EXPECT_DOUBLE_EQ(data.Date, 45000);
  data.FromJA(JA(R"(["t",45000,"i"])"));
  EXPECT_EQ(data.Title + data.Icon + data.Body, "");
  EXPECT_DOUBLE_EQ(data.Date, 0);

  // The height comes as the text "480" and is written back as a number.
  ExpectReadsAs(R"(["img","t","d","u","a","r",640,"480"])",
                R"(["img","t","d","u","a","r",640,480])", TMessengerMsgOGTagData{});
  ExpectReadsAs(R"(["img","t","d","u","a","r",640])", R"(["","","","","","",0,0])",
                TMessengerMsgOGTagData{"o", "o", "o", "o", "o", "o", 1, 1});
  ExpectReadsAs(R"(["http://x/1.png"])", R"(["http://x/1.png"])", TMessengerMsgImageData{});
  ExpectReadsAs(R"([])", R"([""])", TMessengerMsgImageData{"old"});
  // 4294967296 is 2^32, the first id that no longer fits into 32 bits.
  ExpectReadsAs(R"(["cp","ch",4294967296])", R"(["cp","ch",4294967296])", TMessengerMsgDeleteReq{});
  ExpectReadsAs(R"(["cp","ch"])", R"(["","",0])", TMessengerMsgDeleteResp{"o", "o", 1});
  ExpectReadsAs(R"(["cp","ch","x"])", kRaises, TMessengerMsgDeleteResp{});
}

TEST(MessengerTypesTest, MessageNeedsFourNestedArraysAndPdfOnlyFromFive) {
  TMessengerMsg full;
  full.InfoData = SomeInfo();
  full.MsgData = {"제목", 45000.5, "icon.png", "<a href=\"http://x\">링크</a> 삼성전자"};
  full.OGTagData = {"og.png", "og", "desc", "http://og", "author", "2026-01-05", 640, 480};
  full.ImageData = {"http://x/1.png"};
  full.PDFData = {"http://x/1.pdf", "보고서", "1.pdf", true, "http://x/1.png"};
  const TJsonArray ja = full.ToJA();
  ASSERT_EQ(ja.size(), 5u);

  TMessengerMsg back;
  back.FromJA(ja);
  EXPECT_EQ(back.ToJson(), full.ToJson());

  TJsonArray withoutPdf = ja;
  withoutPdf.erase(4);
  // Starts from the full message, so a PDF part left over from before would show.
  back = full;
  back.FromJA(withoutPdf);
  EXPECT_EQ(back.PDFData.ToJson(), TMessengerMsgPDFData().ToJson());
  EXPECT_EQ(back.MsgData.Title, "제목");

  TJsonArray onlyThree = withoutPdf;
  onlyThree.erase(3);
  // With three parts the whole message is cleared, the three that are present included.
  back = full;
  back.FromJA(onlyThree);
  EXPECT_EQ(back.ToJson(), TMessengerMsg().ToJson());

  // A nested element that is no array raises; null reads as a clear part.
  TJsonArray withNull = ja;
  withNull[2] = nullptr;
  back.FromJA(withNull);
  EXPECT_EQ(back.OGTagData.ToJson(), TMessengerMsgOGTagData().ToJson());
  TJsonArray withText = ja;
  withText[1] = "msg";
  EXPECT_THROW(back.FromJA(withText), EJsonConvertError);
}

TEST(MessengerTypesTest, FromTextReadsOnlyWhatLooksLikeAnArray) {
  TMessengerMsg msg;
  msg.InfoData = SomeInfo();
  const std::string before = msg.ToJson();
  msg.FromJAText(R"({"a":1})");
  EXPECT_EQ(msg.ToJson(), before);  // left as it was
  msg.FromJAText("   ");
  EXPECT_EQ(msg.ToJson(), before);
  // Starts with a bracket, so it is taken for an array; the failure is then a parse error, not a
  // conversion error.
  EXPECT_THROW(msg.FromJAText("[1,,]"), EJsonError);  // looks like one, does not parse
  // Blanks around the array do no harm. The three empty arrays are too short for their records and
  // leave those parts clear.
  msg.FromJAText(" [[7,45000,\"cp\",\"ch\",1],[],[],[]] ");
  EXPECT_EQ(msg.InfoData.MsgId, 7);
  EXPECT_EQ(msg.InfoData.MsgType, TMessengerMsgType::mtExpert);

  TMessengerMsgInfo info = SomeInfo();
  info.FromJAText("not json");
  EXPECT_EQ(info.MsgId, 99);
  info.FromJAText("[1,45000,\"a\",\"b\",0]");
  EXPECT_EQ(info.CpId, "a");
}

TEST(MessengerTypesTest, UploadRecordsRoundTripAndReadFromText) {
  TMessengerMsgFileUploadResp resp;
  resp.Req = {"cp", "exp", 45000.25, "사진.png"};
  resp.FileName = "사진.png";
  resp.URL = "http://127.0.0.1/TAVU/_imgs_/1.png";
  const std::string text = resp.ToJson();

  TMessengerMsgFileUploadResp back;
  back.FromJA(text);
  EXPECT_EQ(back.ToJson(), text);
  EXPECT_EQ(back.Req.FileName, "사진.png");
  EXPECT_DOUBLE_EQ(back.Req.TimeStamp, 45000.25);

  // This is valid JSON, but a text and not an array, so the record is not touched.
  back.FromJA(std::string("\"not an array\""));
  EXPECT_EQ(back.ToJson(), text);  // left as it was
  // Just the nested request is cleared; the outer record has its three elements and keeps them.
  back.FromJA(R"([["cp"],"f","u"])");
  EXPECT_EQ(back.Req.CpId, "");  // the nested request is too short: clear
  EXPECT_EQ(back.URL, "u");

  TMessengerMsgFileUploadReq req;
  req.FromJA(R"(["cp","ch",45000,"a.gif"])");
  EXPECT_EQ(req.FileName, "a.gif");
  EXPECT_NE(req.ToJson(false).find('\n'), std::string::npos);  // indented
}

TEST(MessengerTypesTest, WritersAppendToAGivenArrayOnly) {
  // The three values go behind the 1 that is already there, which makes four elements.
  TJsonArray target = JA("[1]");
  TMessengerMsgListReq{"cp", "ch", 0}.ToJA(target);
  EXPECT_EQ(target.size(), 4u);
  // Given an object, the writer adds nothing and does not turn it into an array.
  TJsonArray notAnArray = TJsonArray::object();
  TMessengerMsgListReq{"cp", "ch", 0}.ToJA(notAnArray);
  EXPECT_TRUE(notAnArray.empty());
}

}  // namespace
