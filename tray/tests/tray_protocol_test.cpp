/*
 * Checks the layout and limits of the channel's messages by encoding values, altering the bytes
 * and decoding them again. A registration is 24 bytes of fixed words followed by its title; data
 * shorter than a message's fixed part is refused, while a handle may have extra bytes behind it.
 */
#include "tray/protocol/tray_protocol.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"

namespace tray {
namespace {

TEST(TrayProtocolTest, RegistrationRoundTripsWithItsTitle) {
  const QZAData sent{0x1122334455667788u, 42, 13, 1, "엑셀 - 주문.xlsx"};
  const std::string bytes = EncodeRegistration(sent);
  EXPECT_EQ(bytes.size(), 24 + sent.title.size());
  EXPECT_EQ(DecodeRegistration(bytes), sent);

  // Without a title window there is no title, whatever follows the words.
  const QZAData untitled{7, 0, 1, 0, "ignored"};
  EXPECT_EQ(EncodeRegistration(untitled).size(), 24u);
  // Zeroing bytes 8 to 15 clears the title window while the title still follows, so the decoder
  // itself has to drop it.
  auto decoded = DecodeRegistration(EncodeRegistration(sent).replace(8, 8, std::string(8, '\0')));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->title.empty());
}

TEST(TrayProtocolTest, ShortDataIsNotRead) {
  const std::string registration = EncodeRegistration({1, 2, 3, 0, "t"});
  EXPECT_FALSE(DecodeRegistration(registration.substr(0, 23)));
  EXPECT_FALSE(DecodeRegistration(""));
  EXPECT_FALSE(DecodeHandle("1234567"));
  EXPECT_EQ(DecodeHandle(EncodeHandle(99) + "extra"), 99u);
  EXPECT_FALSE(DecodePing(EncodePing({1, 2}).substr(0, 15)));
  EXPECT_FALSE(DecodePingAnswer(""));
  const auto answer = DecodePingAnswer(EncodePingAnswer({5, -1}));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->sequence, 5u);
  EXPECT_EQ(answer->result, -1);
}

TEST(TrayProtocolTest, TitlesAreCutAndInvalidBytesReplaced) {
  std::string words = EncodeRegistration({1, 2, 3, 0, ""});
  const auto longTitle = DecodeRegistration(words + std::string(10000, 'a'));
  ASSERT_TRUE(longTitle);
  EXPECT_EQ(longTitle->title, std::string(254, 'a'));

  const auto korean = DecodeRegistration(words + [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "가";
    return s;
  }());
  ASSERT_TRUE(korean);
  // The limit counts characters, not bytes: 254 of these take 762 bytes in UTF-8.
  EXPECT_EQ(platform::Utf8Length(korean->title), 254);

  const auto invalid = DecodeRegistration(words + "ab\xff\xc3");
  ASSERT_TRUE(invalid);
  // The stray 0xff and the unfinished lead byte 0xc3 each become one U+FFFD.
  EXPECT_EQ(invalid->title, "ab\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tray
