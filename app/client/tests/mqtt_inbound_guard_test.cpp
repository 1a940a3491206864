/*
 * Feeds hand-built MQTT 5 byte streams to MqttInboundGuard and checks what it lets through. Take
 * adds the bytes that may pass to the caller's string, while Fault, Refused and InPacket show the
 * state the guard carries from call to call. A table of good and broken streams goes through a
 * fresh guard for each way of cutting the stream, and a second test follows one long PUBLISH over
 * several calls.
 */
#include "app/client/mqtt_inbound_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using client_detail::MqttInboundGuard;

// The values are int so that bytes above 0x7F and characters can share a list without narrowing.
// Zero bytes survive because the string is built by appending, not from a C string.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int v : values) bytes += static_cast<char>(v);
  return bytes;
}

const std::string kConnAck = Bytes({0x20, 0x03, 0x00, 0x00, 0x00});

// Whole or byte by byte, a stream passes as it stands up to its first fault, and nothing after.
TEST(MqttInboundGuard, PassesWhatAClientMayReceiveAndStopsAtTheFirstFault) {
  struct Case {
    const char* name;
    std::string stream;
    // Ends on a packet boundary: in the row with the unknown PUBLISH property eight bytes follow
    // the CONNACK, yet 5 pass, so the start of a faulty packet must be held back until its header
    // has been checked.
    size_t passes;      // bytes of the stream that pass
    const char* fault;  // empty: none
  };
  const std::string publish = Bytes({0x30, 0x0A, 0x00, 0x01, 't', 0x05, 0x01, 0x01, 0x23, 0x00,
                                     0x02, 'h'});  // payload format, topic alias 2, payload "h"
  const std::string subAck = Bytes({0x90, 0x04, 0x00, 0x01, 0x00, 0x00});
  // Lengths are base 128, lowest group first: 0x81 0x08 is 1 + 8 * 128 = 1025, one over the limit,
  // and the fault comes although the stream holds no byte of that body.
  const Case kCases[] = {
      {"a good stream", kConnAck + publish + subAck + Bytes({0xD0, 0x00, 0xE0, 0x01, 0x8E}),
       5 + 12 + 6 + 2 + 3, ""},
      {"an old broker's refusal", Bytes({0x20, 0x02, 0x00, 0x01}), 4, ""},
      {"unknown CONNACK property", Bytes({0x20, 0x04, 0x00, 0x00, 0x01, 0x00}), 0,
       "Malformed packet|unknown property 0x00 in CONNACK"},
      {"unknown PUBLISH property", kConnAck + Bytes({0x30, 0x06, 0x00, 0x01, 't', 0x01, 0x00, 'x'}),
       5, "Malformed packet|unknown property 0x00 in PUBLISH"},
      {"a property of another packet", kConnAck + Bytes({0x30, 0x06, 0x00, 0x01, 't', 0x02, 0x24,
                                                         0x01}),
       5, "Malformed packet|property 0x24 not allowed in PUBLISH"},
      {"a repeated property", Bytes({0x20, 0x07, 0x00, 0x00, 0x04, 0x24, 0x01, 0x24, 0x01}), 0,
       "Malformed packet|property 0x24 repeated in CONNACK"},
      {"a cut string property", Bytes({0x20, 0x06, 0x00, 0x00, 0x03, 0x1F, 0x00, 0x09}), 0,
       "Malformed packet|cut property 0x1F"},
      {"PUBLISH before CONNACK", Bytes({0x30, 0x03, 0x00, 0x01, 't'}), 0,
       "Malformed packet|unexpected PUBLISH"},
      {"a packet of the client", kConnAck + Bytes({0x82, 0x00}), 5,
       "Malformed packet|unexpected SUBSCRIBE"},
      {"QoS 3", kConnAck + Bytes({0x36, 0x04, 0x00, 0x01, 't', 0x00}), 5,
       "Malformed packet|bad flags of PUBLISH"},
      {"a five-byte length", kConnAck + Bytes({0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), 5,
       "Malformed packet|bad remaining length"},
      {"a PUBLISH shorter than its topic", kConnAck + Bytes({0x30, 0x03, 0x00, 0x09, 't'}), 5,
       "Malformed packet|cut PUBLISH"},
      {"a PUBLISH over the limit", kConnAck + Bytes({0x30, 0x81, 0x08}), 5,
       "Packet too large|PUBLISH of 1025 bytes over the limit of 1024"},
      {"a large control packet", kConnAck + Bytes({0x90, 0x81, 0x80, 0x04}), 5,
       "Malformed packet|SUBACK of 65537 bytes"},
      {"PINGRESP with a body", kConnAck + Bytes({0xD0, 0x01, 0x00}), 5,
       "Malformed packet|bad PINGRESP"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const bool byteByByte : {false, true}) {
      MqttInboundGuard guard(1024);
      std::string passed;
      if (byteByByte) {
        // Feeding goes on after a fault, so the later bytes must be refused too for the comparison
        // below to hold.
        for (const char byte : c.stream) guard.Take(std::string(1, byte), passed);
      } else {
        guard.Take(c.stream, passed);
      }
      EXPECT_EQ(passed, c.stream.substr(0, c.passes));
      EXPECT_EQ(guard.Fault(), c.fault);
      EXPECT_EQ(guard.Refused(), *c.fault != '\0');
    }
  }
}

// The payload of a PUBLISH passes as it comes, without being kept; the guard knows a packet is
// under way until its last byte.
TEST(MqttInboundGuard, APayloadPassesAsItComesAndThePacketEndsWithItsLastByte) {
  MqttInboundGuard guard(1 << 20);
  std::string passed;
  ASSERT_TRUE(guard.Take(kConnAck, passed));
  EXPECT_FALSE(guard.InPacket());
  // 0x84 0x20 announces 4 + 32 * 128 = 4100 bytes: 4 for the topic and the property length, 4096
  // of payload.
  ASSERT_TRUE(guard.Take(Bytes({0x30, 0x84, 0x20, 0x00, 0x01, 't', 0x00}), passed));
  EXPECT_TRUE(guard.InPacket());
  const std::string part(2048, 'p');
  ASSERT_TRUE(guard.Take(part, passed));
  EXPECT_EQ(passed.size(), 5 + 7 + part.size());
  // Leaves exactly one payload byte to come, so the packet must still count as open.
  ASSERT_TRUE(guard.Take(std::string(4096 - part.size() - 1, 'p'), passed));
  EXPECT_TRUE(guard.InPacket());
  ASSERT_TRUE(guard.Take("p", passed));
  EXPECT_FALSE(guard.InPacket());
  EXPECT_EQ(passed.size(), 5u + 3 + 4100);
}

}  // namespace
