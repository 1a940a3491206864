/*
 * Checks the text helpers of the messenger: Base64 in both directions, the web address that
 * belongs to an expert, and the decoding of messages from the web page. Base64 is read strictly,
 * and the page's messages build on that, so whatever is not the Base64 of one JSON object is
 * refused. The address cases change settings shared by the program; their fixture saves these
 * first and puts them back afterwards.
 */
#include "app/client/messenger/messenger_utils.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/singletons.h"
#include "testing/temp_folder.h"

namespace {

TEST(MessengerUtilsTest, Base64RoundTripsKoreanTextAsUtf8) {
  // Lengths of one, two and three bytes cover the endings of Base64 with two, one and no padding
  // signs.
  const std::string texts[] = {"",
                               "a",
                               "ab",
                               "abc",
                               "삼성전자 매수 <b>급등</b>",
                               "{\"cmd\":7,\"sc\":\"005930\",\"t\":\"한글\"}"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string encoded = EncodeBase64Text(text);
    // Some encoders break long lines, which this one must not do.
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(DecodeBase64Text(encoded), text);
  }
  // The UTF-8 bytes of "한글" (ED 95 9C EA B8 80).
  EXPECT_EQ(EncodeBase64Text("한글"), "7ZWc6riA");
}

TEST(MessengerUtilsTest, TextThatIsNotStandardBase64DecodesToEmpty) {
  // In turn: a missing character, a foreign sign, quotes around the text, the URL alphabet with -
  // and _, padding in the wrong places, and a blank in the middle.
  const char* kInvalid[] = {"7ZWc6ri", "7ZWc6ri*", "\"7ZWc6riA\"", "7ZWc-_iA",
                            "ab=c",    "=abc",     "7ZWc 6riA"};
  for (const char* text : kInvalid) {
    SCOPED_TRACE(text);
    EXPECT_EQ(DecodeBase64Text(text), "");
  }
  EXPECT_EQ(DecodeBase64Text("YQ=="), "a");
}

class ExpertChannelUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary folder is a member and so exists before this first access to the settings.
    saved_ = ExpertChannelSettings();
    ExpertChannelSettings() = {"https://video.example/maker", "Partner7",
                               "https://video.example/partner7"};
  }
  void TearDown() override {
    ExpertChannelSettings() = saved_;
    platform::ResetForTesting();
  }

 private:
  tavu_testing::TempProgramFolder folder_;  // the settings file is read from here
  TExpertChannelSettings saved_;
};

TEST_F(ExpertChannelUrlTest, MakerForExpert1AndTestIdsPartnerForItsIdOtherwiseEmpty) {
  const struct {
    const char* expId;
    const char* url;
  } kCases[] = {
      {"expert1", "https://video.example/maker"},
      {"Expert1", "https://video.example/maker"},
      {"EXPERT1", "https://video.example/maker"},
      {"test", "https://video.example/maker"},
      {"test42", "https://video.example/maker"},
      {"Test42", ""},  // the prefix compares with case
      {"partner7", "https://video.example/partner7"},
      {"PARTNER7", "https://video.example/partner7"},
      {"expert10", ""},
      {"", ""},
  };
  // "expert10" stays empty because expert1 has to match as a whole, while "test" matches as the
  // beginning of an id.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expId);
    EXPECT_EQ(ExpertChannelUrl(c.expId), c.url);
  }
}

TEST_F(ExpertChannelUrlTest, SettingsReadTheirMembersAndKeepDefaultsOtherwise) {
  const TExpertChannelSettings defaults;
  EXPECT_FALSE(defaults.MakerChannelUrl.empty());
  EXPECT_FALSE(defaults.PartnerExpId.empty());

  // The partner id is the number 7 and not a text. It falls back to its default without spoiling
  // the two members beside it.
  TExpertChannelSettings read = TExpertChannelSettings::FromJO(TJsonObject::parse(
      R"({"MakerChannelUrl":"https://m","PartnerExpId":7,"PartnerChannelUrl":"https://p"})"));
  EXPECT_EQ(read.MakerChannelUrl, "https://m");
  EXPECT_EQ(read.PartnerExpId, defaults.PartnerExpId);  // no text: default
  EXPECT_EQ(read.PartnerChannelUrl, "https://p");
  read = TExpertChannelSettings::FromJO(TJsonObject::parse("[1]"));
  EXPECT_EQ(read.MakerChannelUrl, defaults.MakerChannelUrl);

  // An empty partner id matches no expert, not the empty id.
  ExpertChannelSettings().PartnerExpId = "";
  EXPECT_EQ(ExpertChannelUrl(""), "");
}

TEST(MessengerUtilsTest, WebMessagesAreBase64OfAJsonObjectAndAnythingElseIsIgnored) {
  const std::string object = R"({"cmd":7,"sc":"005930","img":{"imgURL":"http://x/한.png"}})";
  TJsonObject decoded;
  // White space around the Base64 text is dropped before decoding, although a blank inside it
  // would make the text invalid.
  ASSERT_TRUE(DecodeMsgWebMessage(" \n" + EncodeBase64Text(object) + "\t", decoded));
  EXPECT_EQ(decoded["cmd"], 7);
  EXPECT_EQ(decoded["img"]["imgURL"], "http://x/한.png");

  const std::string kIgnored[] = {
      "",
      object,                                  // not Base64
      "\"" + EncodeBase64Text(object) + "\"",  // a JSON string's form
      EncodeBase64Text("[1,2]"),
      EncodeBase64Text("{\"cmd\":"),  // looks like an object, does not parse
      EncodeBase64Text("{} {}"),
      EncodeBase64Text("\"text\""),
      EncodeBase64Text(std::string("{\"a\":\"\xff\"}")),  // not UTF-8
  };
  for (const std::string& message : kIgnored) {
    SCOPED_TRACE(message);
    // Starts with a member of its own, so a refused message that still wrote something into the
    // target would show.
    TJsonObject untouched = TJsonObject::parse(R"({"kept":true})");
    EXPECT_FALSE(DecodeMsgWebMessage(message, untouched));
    EXPECT_EQ(untouched.dump(), R"({"kept":true})");
  }
}

}  // namespace
