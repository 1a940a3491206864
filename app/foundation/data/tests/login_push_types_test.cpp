/*
 * Checks how the login records, the push records, the chart marker and the topic and sector code
 * helpers turn into JSON or plain text and back. The table tests parse each case into an array,
 * read it into a record and compare what the record writes back, so reader and writer are tested
 * together. Array readers give an empty record for too few elements and raise EJsonConvertError
 * for an element of the wrong kind. Tests whose result depends on the local zone hold a
 * KoreanTimeZone for their whole body, because TZ belongs to the whole process.
 */
#include "app/foundation/data/login_push_types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "platform/date_time.h"

namespace {

using records_test::JA;

// Korean local time (UTC+9, no daylight saving) while a test runs.
class KoreanTimeZone {
 public:
  KoreanTimeZone() {
    // The old value is copied before setenv below can overwrite the text getenv points to. In
    // POSIX zone text the sign counts west of Greenwich, so KST-9 means nine hours ahead of UTC.
    // The tzset call makes the C library take up the new zone.
    if (const char* tz = std::getenv("TZ")) previous_ = tz, hadPrevious_ = true;
    ::setenv("TZ", "KST-9", 1);
    ::tzset();
  }
  // Puts TZ back as it was found, or removes it if it was not set, so that later tests in the same
  // process do not stay in Korean time.
  ~KoreanTimeZone() {
    if (hadPrevious_) {
      ::setenv("TZ", previous_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string previous_;
  // Tells an unset TZ from one set to an empty text, which previous_ alone could not do.
  bool hadPrevious_ = false;
};

TEST(LoginReqWSTest, ReadsFiveOrMoreElementsAndRaisesOnWrongKinds) {
  struct Case {
    const char* ja;
    const char* expected;  // the record written back, or "!" when the reader raises
  };
  const Case kCases[] = {
      {R"(["u","p",true,"g","1.14.11.0",2])", R"(["u","p",true,"g","1.14.11.0",2])"},
      {R"(["u","p",true,"g","v"])", R"(["u","p",true,"g","v",0])"},  // DeviceType stays dtPC
      {R"(["u","p",true,"g","v",1,"extra"])", R"(["u","p",true,"g","v",1])"},
      {R"(["u","p",true,"g"])", R"(["","",false,"","",0])"},          // too short: cleared
      {R"({"LoginId":"u"})", R"(["","",false,"","",0])"},             // no array: cleared
      {R"([12,"p",1,"g","v","2"])", R"(["12","p",true,"g","v",2])"},  // scalars convert
      {R"(["u","p",{},"g","v"])", "!"},
      {R"(["u",["p"],true,"g","v"])", "!"},
      {R"(["u","p",true,"g","v","pc"])", "!"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ja);
    // The fields start out filled, so a cleared record shows as empty values and cannot be
    // mistaken for one left untouched.
    TLoginReqWS req = TLoginReqWS::Create("old", "old", true, "old", "old", 1);
    // Works in both directions: a reader that raises must have "!" as its expectation, and one
    // that wrongly returns writes a record that differs from "!".
    try {
      req.FromJA(JA(c.ja));
      EXPECT_EQ(req.ToJson(), c.expected);
    } catch (const EJsonConvertError&) {
      EXPECT_STREQ("!", c.expected);
    }
  }
}

// The fifth element is optional but must be a scalar: four leave ExtraJson empty, three are too
// few, and a bare object in fifth place raises. Success follows the third element alone, so the
// row with 1 and 2 still succeeds.
TEST(LoginRespWSTest, ReadsFourOrMoreElements) {
  struct Case {
    const char* ja;
    const char* expected;
    bool success;
  };
  const Case kCases[] = {
      {R"(["u","p",1,0,"{\"a\":1}"])", R"(["u","p",1,0,"{\"a\":1}"])", true},
      {R"(["u","p",0,3])", R"(["u","p",0,3,""])", false},  // ExtraJson empty
      {R"(["u","p",0,2,"{}",9])", R"(["u","p",0,2,"{}"])", false},
      {R"(["u","p",1])", R"(["","",0,0,""])", false},
      {R"(["u","p","1","2"])", R"(["u","p",1,2,""])", true},
      {R"(["u","p","ok",0])", "!", false},
      {R"(["u","p",1,0,{"a":1}])", "!", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ja);
    TLoginRespWS resp;
    try {
      resp.FromJA(JA(c.ja));
      EXPECT_EQ(resp.ToJson(), c.expected);
      EXPECT_EQ(resp.IsLoginSuccess(), c.success);
    } catch (const EJsonConvertError&) {
      EXPECT_STREQ("!", c.expected);
    }
  }
}

// The stored text is parsed and written back without spaces, with b still ahead of a. Text that is
// empty, cut off or no object gives an empty result instead of an exception.
TEST(LoginRespWSTest, ExtraJsonTextIsOnlyAnObject) {
  struct Case {
    const char* extra;
    const char* expected;
  };
  const Case kCases[] = {
      {R"({ "b" : 2, "a" : [1, "한"] })", R"({"b":2,"a":[1,"한"]})"},
      {"", ""},
      {"5", ""},
      {"[1,2]", ""},
      {R"({"a":)", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.extra);
    TLoginRespWS resp;
    resp.ExtraJson = c.extra;
    EXPECT_EQ(resp.ExtraJsonText(), c.expected);
  }
}

// Two to four elements are the short form, of which only title and data are taken, so "u" in third
// place leaves UserId empty. From five on the time may be UTC text, local text or a day number;
// 00:30Z plus nine hours is the same 09:30.
TEST(PushDataTest, ReadsTheShortFormOrTheFullForm) {
  KoreanTimeZone kst;
  struct Case {
    const char* ja;
    const char* title;
    const char* userId;
    platform::TDateTime pushTime;
  };
  const platform::TDateTime kNineThirty = 46027 + 9.5 / 24;  // 2026-01-05 09:30 local
  const Case kCases[] = {
      {R"(["t","d"])", "t", "", 0},
      {R"(["t","d","u"])", "t", "", 0},
      {R"(["t","d","u","g"])", "t", "", 0},
      {R"(["t","d","u","g","2026-01-05T00:30:00.000Z"])", "t", "u", kNineThirty},
      {R"(["t","d","u","g","2026-01-05T09:30:00"])", "t", "u", kNineThirty},
      {R"(["t","d","u","g",46027.3958333333333])", "t", "u", kNineThirty},
      {R"(["t","d","u","g","2026-01-05T09:30:00","x"])", "t", "u", kNineThirty},
      {R"(["t"])", "", "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ja);
    TPushData push;
    push.FromJA(JA(c.ja));
    EXPECT_EQ(push.Title, c.title);
    EXPECT_EQ(push.UserId, c.userId);
    // The tolerance of 1e-8 day is a little under one millisecond, enough for the rounding of a
    // day fraction held in a double.
    EXPECT_NEAR(push.PushTime, c.pushTime, 1e-8);
    // The one-element case ends with an empty title and has no data text to compare.
    if (push.Title == "t") {
      EXPECT_EQ(push.DataText, "d");
    }
  }
  TPushData push;
  EXPECT_THROW(push.FromJA(JA(R"(["t","d","u","g","soon"])")), EJsonConvertError);
  EXPECT_THROW(push.FromJA(JA(R"([["t"],"d"])")), EJsonConvertError);
}

// 09:30:00.250 local becomes 00:30:00.250Z, so milliseconds survive the trip. The zone must stay
// the same for both the write and the read back.
TEST(PushDataTest, WritesTheTimeAsUtcAndReadsItBack) {
  KoreanTimeZone kst;
  TPushData push;
  push.Title = "제목";
  push.DataText = "본문";
  push.UserId = "u";
  push.GroupName = "g";
  push.PushTime = platform::EncodeDateTime(2026, 1, 5, 9, 30, 0, 250);
  const TJsonArray ja = push.ToJA();
  EXPECT_EQ(ja.dump(), R"(["제목","본문","u","g","2026-01-05T00:30:00.250Z"])");
  TPushData back;
  back.FromJA(ja);
  EXPECT_EQ(back.Title, push.Title);
  EXPECT_EQ(back.GroupName, push.GroupName);
  EXPECT_NEAR(back.PushTime, push.PushTime, 1e-9);
}

TEST(PushDataTest, TextReadersTestTheKindOfText) {
  TPushData push;
  push.Title = "old";
  push.FromJAText(R"(  ["t","d"]  )");
  EXPECT_EQ(push.Title, "t");
  push.FromJAText(R"({"Title":"t"})");
  EXPECT_EQ(push.Title, "");

  // Members are found by name, so their order is free. The time has no zone mark and counts as
  // local, which gives the same day number in whichever zone the test runs.
  push.FromJOText(R"({"UserId":"u","Title":"t","DataText":"d","GroupName":"g",)"
                  R"("PushTime":"2026-01-05 09:30:00"})");
  EXPECT_EQ(push.UserId, "u");
  EXPECT_EQ(push.GroupName, "g");
  EXPECT_NEAR(push.PushTime, 46027 + 9.5 / 24, 1e-8);
  // In the object form an unreadable time becomes 0 and the title is still read, whereas the array
  // form raises for it.
  push.FromJOText(R"({"Title":"t","PushTime":"어제"})");
  EXPECT_EQ(push.Title, "t");
  EXPECT_EQ(push.PushTime, 0);
  push.FromJOText(R"(["t","d"])");
  EXPECT_EQ(push.Title, "");
}

// The JSON is compared as text, so moving a member in the writer fails here even though the reader
// would still cope.
TEST(PushMsgInfoTest, ObjectFormKeepsItsMemberOrder) {
  const TPushMsgInfo info =
      TPushMsgInfo::Create(TPushMsgType::pmtLiveStream, "제목", "m", "c1", "cn", "e1", "en", true);
  EXPECT_FALSE(info.IsLocalPush());
  const std::string json = info.ToJson(true);
  EXPECT_EQ(json,
            R"({"mt":3,"tt":"제목","ms":"m","ci":"c1","cn":"cn","ei":"e1","en":"en","is":true})");
  TPushMsgInfo back;
  back.FromJson(json);
  EXPECT_EQ(back.ToJson(true), json);
  EXPECT_TRUE(back.IsStartUp());
}

// The record starts filled, which shows that an object empties the members it lacks, while a value
// of the wrong kind raises.
TEST(PushMsgInfoTest, MissingMembersReadAsEmpty) {
  TPushMsgInfo info = TPushMsgInfo::Create(TPushMsgType::pmtCp, "t", "m", "c", "c", "e", "e", true);
  info.FromJson(R"({"mt":2,"tt":"x"})");
  EXPECT_EQ(info.MsgType, TPushMsgType::pmtXp);
  EXPECT_EQ(info.Title, "x");
  EXPECT_EQ(info.Msg, "");
  EXPECT_FALSE(info.IsStartUp());
  EXPECT_TRUE(info.IsLocalPush());
  info.FromJson("[1]");  // no object: nothing happens
  EXPECT_EQ(info.Title, "x");
  EXPECT_THROW(info.FromJson(R"({"mt":[2]})"), EJsonConvertError);
}

TEST(ChartMarkerDataTest, ValidNeedsATimeAndAPositiveValue) {
  EXPECT_TRUE(TChartMarkerData::Create(46027, 1, "a").IsValid());
  EXPECT_FALSE(TChartMarkerData::Create(46027, -1, "a").IsValid());
  EXPECT_FALSE(TChartMarkerData::Create(46027, 0, "a").IsValid());
  EXPECT_FALSE(TChartMarkerData::Create(0, 5, "a").IsValid());
}

// A filter is the topic plus "/#", the MQTT wildcard for everything below it. "7" and "7/" give
// the same filter because the slash is added only when it is lacking.
TEST(TopicsTest, TopicsAndFilters) {
  struct Case {
    std::string actual;
    const char* expected;
  };
  const Case kCases[] = {
      {IncludeTrailingSlash(""), "/"},
      {IncludeTrailingSlash("a/"), "a/"},
      {LiveStreamTopic("12"), "ls/12"},
      {TopPicksTopic("x"), "TPI/x"},
      {KWFilterTopic("7"), "kwfs/7"},
      {KWFilterTopicFilter("7"), "kwfs/7/#"},
      {KWFilterTopicFilter("7/"), "kwfs/7/#"},
      {TDeviceTypeHelper::ToText(TDeviceType::dtPC), "PC"},
      {TDeviceTypeHelper::ToText(TDeviceType::dtAndroid), "android"},
      {TDeviceTypeHelper::ToText(TDeviceType::dtIOS), "ios"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.actual, c.expected);
}

// The length of the short code carries the leading digit: "0001" shortens to "01" and "1001" to
// "001", so two digits lengthen with "00" and three with "1". Other leading digits or lengths give
// an empty text.
TEST(TopicsTest, SectorCodes) {
  struct Case {
    const char* code;
    const char* shortCode;
  };
  const Case kCases[] = {{"0001", "01"}, {"1001", "001"}, {"2001", ""}, {"001", ""}, {"", ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ToShortUpCode(c.code), c.shortCode);
    if (*c.shortCode) {
      EXPECT_EQ(ToLongUpCode(c.shortCode), c.code);
    }
  }
  EXPECT_EQ(ToLongUpCode("1"), "");
  EXPECT_EQ(ToLongUpCode("0001"), "");
}

}  // namespace
