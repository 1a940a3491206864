/*
 * Checks, without any network, the functions that build the update service's requests and read its
 * answers. Reading takes two steps: the answer is first sorted into Result, Error or Malformed,
 * and the fourth output of a result is itself JSON text that a second function reads. The first
 * step rejects a wrong shape, while the second replaces unreadable values by a default.
 */
#include "app/client/update_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using TKind = TCheckUpdate2Answer::TKind;

// The port is written out even when it is 80, the default of HTTP. The call body is a plain JSON
// array, so the arguments are known by position only.
TEST(UpdateService, AddressesAndTheCallBodyFollowTheServiceConvention) {
  EXPECT_EQ(UpdateServiceUrl("127.0.0.1", 8081, "_TAVU", kUpdateTimestampPath),
            "http://127.0.0.1:8081/_TAVU/timestamp");
  EXPECT_EQ(UpdateServiceUrl("update.example", 80, "_TAVU", kCheckUpdate2Path),
            "http://update.example:80/_TAVU/UpdateHttpService.CheckUpdate2");
  EXPECT_EQ(CheckUpdate2Request("TAVU", "1.14.11.0"), R"(["TAVU","1.14.11.0"])");
}

TEST(UpdateService, TheTimeStampIsANumberInText) {
  struct Case {
    const char* body;
    bool ok;
    int64_t value;
  };
  // White space around the number is ignored, so " 42\r\n" gives 42, but a sign or a trailing
  // letter is refused. The 22-digit number exceeds the int64_t maximum of 9223372036854775807 and
  // must fail rather than wrap.
  const Case kCases[] = {
      {"135791357913", true, 135791357913}, {" 42\r\n", true, 42}, {"", false, 0},
      {"-5", false, 0}, {"12a", false, 0}, {"{\"time\":1}", false, 0},
      {"1234567890123456789012", false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.body);
    int64_t value = -1;
    EXPECT_EQ(ReadServerTimestamp(c.body, value), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(UpdateService, AResultAnswerCarriesTheFourOutputs) {
  const TCheckUpdate2Answer answer = ReadCheckUpdate2Answer(
      R"({"result":[true,"http://h/setup.exe","http://h/notice","{\"UpdateFileSize\":5}"],"id":0})");
  ASSERT_EQ(answer.Kind, TKind::Result);
  EXPECT_TRUE(answer.UpdateNeeded);
  EXPECT_EQ(answer.DownUrl, "http://h/setup.exe");
  EXPECT_EQ(answer.NoticeUrl, "http://h/notice");
  // Parsing the outer answer removes one level of escaping, so the inner text comes out with plain
  // quotes, ready to be parsed again.
  EXPECT_EQ(answer.OutJson, R"({"UpdateFileSize":5})");
}

TEST(UpdateService, AnErrorAnswerKeepsCodeAndText) {
  const TCheckUpdate2Answer answer =
      ReadCheckUpdate2Answer(R"({"errorCode":406,"errorText":"Unknown client"})");
  ASSERT_EQ(answer.Kind, TKind::Error);
  EXPECT_EQ(answer.ErrorCode, 406);
  EXPECT_EQ(answer.ErrorText, "Unknown client");
}

TEST(UpdateService, EveryOtherShapeIsMalformed) {
  // The types are strict: the flag must be a boolean, so 1 is refused; the other outputs must be
  // strings, so 0 and {} are refused; and an error code must be a number. A bare array is refused
  // even with four fitting elements.
  const char* const kBodies[] = {
      "", "not json", "[true,\"\",\"\",\"\"]", "{}", R"({"result":null})",
      R"({"result":[false,"",""]})", R"({"result":[1,"","",""]})",
      R"({"result":[false,"","",{}]})", R"({"result":[false,0,"",""]})",
      R"({"errorCode":"x","errorText":"y"})",
  };
  for (const char* body : kBodies) {
    SCOPED_TRACE(body);
    EXPECT_EQ(ReadCheckUpdate2Answer(body).Kind, TKind::Malformed);
  }
  // Longer result arrays are read.
  EXPECT_EQ(ReadCheckUpdate2Answer(R"({"result":[false,"","","{}",7]})").Kind, TKind::Result);
}

TEST(UpdateService, OutJsonSizeIsZeroUnlessANonNegativeInteger) {
  struct Case {
    const char* outJson;
    int64_t size;
  };
  // Nothing is converted: a number in quotes and 2.5 both give 0. 18446744073709551615 is 2^64-1,
  // which fits only an unsigned 64-bit integer; it must give 0 and not turn into -1.
  const Case kCases[] = {
      {R"({"UpdateFileSize":5000000})", 5000000}, {R"({"UpdateFileSize":0})", 0},
      {R"({"UpdateFileSize":-1})", 0},            {R"({"UpdateFileSize":"5000000"})", 0},
      {R"({"UpdateFileSize":2.5})", 0},           {R"({"UpdateFileSize":18446744073709551615})", 0},
      {R"({})", 0},                               {"not an object", 0},
      {R"([1,2])", 0},                            {"", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.outJson);
    EXPECT_EQ(ReadUpdateOutJson(c.outJson).UpdateFileSize, c.size);
  }
}

TEST(UpdateService, ServerTimeIsReadOnlyFromAnIsoText) {
  const TUpdateOutJson out = ReadUpdateOutJson(R"({"ServerTime":"2026-01-05T10:00:30"})");
  // This has to be an ASSERT, since the next line reads the optional's value.
  ASSERT_TRUE(out.ServerTime.has_value());
  EXPECT_DOUBLE_EQ(*out.ServerTime, platform::EncodeDateTime(2026, 1, 5, 10, 0, 30, 0));
  // A bare number is refused too, although the time is held as a number once it has been read.
  for (const char* outJson : {R"({"ServerTime":"yesterday"})", R"({"ServerTime":46027.5})",
                              R"({"UpdateFileSize":1})"}) {
    SCOPED_TRACE(outJson);
    EXPECT_FALSE(ReadUpdateOutJson(outJson).ServerTime.has_value());
  }
}

}  // namespace
