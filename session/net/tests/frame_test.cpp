/*
 * Checks the byte layout of outgoing headers and the bounds kept by the network buffer. The packet
 * tests compare fields at fixed offsets, read back in little-endian order. The buffer tests write,
 * rewind and read through one shared cursor, replace a frame's body, and extract reply texts from
 * hand-built frames whose sizes fall on or near the limits.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "session/net/packet.h"
#include "session/net_buffer.h"

namespace {

TEST(PacketFrameTest, TrCodesSplitIntoHalves) {
  struct Case {
    int32_t code;
    uint16_t high, low;
  };
  // Plain codes split at 1000: 760024 / 1000 is 760, remainder 24. The 0x7FF codes split at the
  // 16-bit boundary instead, since 0x7FF8007F / 1000 would be 2146959, too large for a uint16_t
  // half.
  const Case kCases[] = {{760024, 760, 24},       {0x7FF8007F, 0x7FF8, 127}, {999, 0, 999},
                         {0x7FFB0000, 0x7FFB, 0}, {0x7FF30000, 0x7FF3, 0},   {1000, 1, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const zvknet::TrHalves halves = zvknet::SplitTrCode(c.code);
    EXPECT_EQ(halves.high, c.high);
    EXPECT_EQ(halves.low, c.low);
  }
}

TEST(PacketFrameTest, HeaderOfAnEmptyBodyIsSixteenBytes) {
  uint8_t header[16];
  // The 0xEE fill exposes unwritten bytes: the zeros expected at 12, 14 and 15 can only come from
  // WriteHeader.
  std::memset(header, 0xEE, sizeof(header));
  zvknet::WriteHeader(header, 760024, 0x12345, zvknet::kFlagEncrypted, 0);
  // The size field counts the header itself, so an empty body gives 16 and not 0.
  EXPECT_EQ(zvknet::ReadLe32(header), 16u);
  EXPECT_EQ(zvknet::ReadLe16(header + 4), 760);
  EXPECT_EQ(zvknet::ReadLe16(header + 6), 24);
  EXPECT_EQ(zvknet::ReadLe32(header + 8), 0x12345u);
  EXPECT_EQ(header[12], 0);
  EXPECT_EQ(header[13], zvknet::kFlagEncrypted);
  EXPECT_EQ(zvknet::ReadLe16(header + 14), 0);
}

TEST(NetBufferWriteTest, WritersStopAtTheCapacity) {
  CZvkNetBufferEx buffer;
  buffer.Allocate(6);
  EXPECT_EQ(buffer.m_nCapacity, 6);
  EXPECT_EQ(buffer.m_nLength, 0);
  EXPECT_EQ(buffer.m_pData[0], 0);
  EXPECT_EQ(buffer.m_pData[1], 0);
  buffer.WriteLong(0x01020304);
  buffer.WriteBytes("abc", 3);  // does not fit: nothing changes
  // 4 + 3 = 7 exceeds 6, and a write is all or nothing: not even the two bytes that had room are
  // stored.
  EXPECT_EQ(buffer.m_nCursor, 4);
  EXPECT_EQ(buffer.m_nLength, 4);
  buffer.WriteByte(0xAA);
  buffer.WriteByte(0xBB);
  buffer.WriteByte(0xCC);  // full
  EXPECT_EQ(buffer.m_nLength, 6);
  // Reads and writes share the cursor, so it must be rewound before reading back.
  buffer.m_nCursor = 0;
  EXPECT_EQ(buffer.ReadLong(), 0x01020304);
  EXPECT_EQ(buffer.ReadByte(), 0xAA);
  EXPECT_EQ(buffer.ReadByte(), 0xBB);
  EXPECT_EQ(buffer.ReadByte(), 0);
  // Allocate keeps the cursor where it was.
  buffer.Allocate(32);
  EXPECT_EQ(buffer.m_nCursor, 6);
  EXPECT_EQ(buffer.m_nLength, 0);
}

TEST(NetBufferWriteTest, SetBodyReplacesWhatFollowsTheHeader) {
  uint8_t frame[20];
  for (int i = 0; i < 20; ++i) frame[i] = static_cast<uint8_t>(i);
  CZvkNetBufferEx buffer;
  buffer.SetData(frame, sizeof(frame));
  buffer.SetBody("0123456789", 10);  // grows to 26
  ASSERT_EQ(buffer.m_nLength, 26);
  EXPECT_GE(buffer.m_nCapacity, 26);
  // Byte 15 ends the header and must survive the reallocation.
  EXPECT_EQ(buffer.m_pData[15], 15);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.m_pData) + 16, 10), "0123456789");
  buffer.SetBody("ab", 2);  // shrinks the length only
  EXPECT_EQ(buffer.m_nLength, 18);

  CZvkNetBufferEx empty;
  empty.SetBody("xyz", 3);  // without data: as SetData
  EXPECT_EQ(empty.m_nLength, 3);
  EXPECT_EQ(empty.m_pData[0], 'x');
}

TEST(NetBufferWriteTest, ReplyTextsAreClampedToTheFrame) {
  struct Case {
    const char* name;
    std::string frame;
    int first;
    std::u16string firstText;
    int second;
    std::u16string secondText;
  };
  // The tail starts at offset 18, so tail[0] and tail[1] are the two flags. Tails with embedded
  // zeros need an explicit size, or the string would end at the first zero.
  auto frame = [](std::string tail) { return std::string(18, '\0') + tail; };
  const Case kCases[] = {
      {"too short for either flag", std::string(18, '\0'), 0, u"", 0, u""},
      {"flag 18 without a length", frame("\x01"), 1, u"", 0, u""},
      {"flag 18 and its text", frame(std::string("\x01\x00\x00\x03\x00", 5) + "abc"), 1, u"abc", 0,
       u""},
      // A length of 0x1000 with three bytes behind it reads those three bytes only.
      {"length beyond the frame", frame(std::string("\x01\x00\x00\x00\x10", 5) + "abc"), 1, u"abc",
       0, u""},
      {"flag 19 and its text", frame(std::string("\x00\x01\x00\x00\x02\x00", 6) + "OK"), 0, u"", 1,
       u"OK"},
      {"Korean text", frame(std::string("\x01\x00\x00\x04\x00", 5) + "\xC1\xA4\xBB\xF3"), 1,
       u"정상", 0, u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CZvkNetBufferEx buffer;
    buffer.SetData(c.frame.data(), static_cast<int32_t>(c.frame.size()));
    // The preset separates the results: 0 must leave it alone, while 1 must replace it, even with
    // an empty text when the length word is absent.
    std::u16string first = u"untouched", second = u"untouched";
    EXPECT_EQ(buffer.GetReplyMessage(first), c.first);
    EXPECT_EQ(buffer.GetReplyMessage2(second), c.second);
    EXPECT_EQ(first, c.first ? c.firstText : u"untouched");
    EXPECT_EQ(second, c.second ? c.secondText : u"untouched");
  }
}

}  // namespace
