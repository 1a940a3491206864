/*
 * Copies an MQTT 5 byte stream to the output packet by packet, once framing and properties have
 * been checked. Take drives a state machine: fixed header bytes gather in head_ until StartPacket
 * decodes them, CheckHead then examines the body, and the rest of a PUBLISH payload streams
 * through unbuffered. State persists between calls, so packets may be split or joined at any byte.
 * The first packet must be a CONNACK, which opens the way for the other types. Any fault goes
 * through Refuse and is final.
 */
#include "app/client/mqtt_inbound_guard.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <utility>

namespace client_detail {

namespace {

// Packet types a client may receive, and the two it never may.
constexpr uint8_t kConnAck = 2;
constexpr uint8_t kPublish = 3;
constexpr uint8_t kPubAck = 4;
constexpr uint8_t kPubRec = 5;
constexpr uint8_t kPubRel = 6;
constexpr uint8_t kPubComp = 7;
constexpr uint8_t kSubAck = 9;
constexpr uint8_t kUnsubAck = 11;
constexpr uint8_t kPingResp = 13;
constexpr uint8_t kDisconnect = 14;

constexpr int kMalformedPacket = 0x81;
constexpr int kPacketTooLarge = 0x95;
// One byte of type and flags, then at most four bytes of remaining length.
constexpr size_t kMaxFixedHeaderBytes = 5;

const char* TypeName(uint8_t type) {
  // Sixteen names for a four-bit type; the mask keeps the index in range for any argument.
  static constexpr std::array<const char*, 16> kNames = {
      "reserved", "CONNECT",  "CONNACK",     "PUBLISH",  "PUBACK",   "PUBREC",
      "PUBREL",   "PUBCOMP",  "SUBSCRIBE",   "SUBACK",   "UNSUBSCRIBE", "UNSUBACK",
      "PINGREQ",  "PINGRESP", "DISCONNECT",  "AUTH"};
  return kNames[type & 0x0F];
}

// The shape of a property value on the wire, which decides how its length is found. Strings and
// binary data share a two-byte length prefix; a pair is two such strings in a row.
enum class Kind : uint8_t { kNone, kByte, kTwo, kFour, kVarint, kString, kBinary, kPair };

// Where a property may come from the broker; AUTH never does (no enhanced authentication).
constexpr uint16_t Bit(uint8_t type) { return static_cast<uint16_t>(1u << type); }
// Masks hold one bit per packet type: Bit(kPubAck) is 1 << 4 = 0x10, and the four acknowledgements
// together give 0xF0.
constexpr uint16_t kAcks = Bit(kPubAck) | Bit(kPubRec) | Bit(kPubRel) | Bit(kPubComp);
// PINGRESP is absent because it carries no properties; StartPacket admits it separately.
constexpr uint16_t kAllReceived = Bit(kConnAck) | Bit(kPublish) | kAcks | Bit(kSubAck) |
                                  Bit(kUnsubAck) | Bit(kDisconnect);

// A default rule has kind kNone, which marks an identifier as unknown.
struct PropertyRule {
  Kind kind = Kind::kNone;
  uint16_t packets = 0;
  bool repeats = false;
};

// The index is the property identifier, the highest being 42, hence 43 entries. Identifiers not
// assigned here, such as 4, keep the default rule and are refused.
constexpr std::array<PropertyRule, 43> MakeRules() {
  std::array<PropertyRule, 43> r{};
  r[1] = {Kind::kByte, Bit(kPublish), false};     // payload format indicator
  r[2] = {Kind::kFour, Bit(kPublish), false};     // message expiry interval
  r[3] = {Kind::kString, Bit(kPublish), false};   // content type
  r[8] = {Kind::kString, Bit(kPublish), false};   // response topic
  r[9] = {Kind::kBinary, Bit(kPublish), false};   // correlation data
  r[11] = {Kind::kVarint, Bit(kPublish), true};   // subscription identifier
  r[17] = {Kind::kFour, Bit(kConnAck) | Bit(kDisconnect), false};  // session expiry interval
  r[18] = {Kind::kString, Bit(kConnAck), false};  // assigned client identifier
  r[19] = {Kind::kTwo, Bit(kConnAck), false};     // server keep alive
  r[21] = {Kind::kString, Bit(kConnAck), false};  // authentication method
  r[22] = {Kind::kBinary, Bit(kConnAck), false};  // authentication data
  r[26] = {Kind::kString, Bit(kConnAck), false};  // response information
  r[28] = {Kind::kString, Bit(kConnAck) | Bit(kDisconnect), false};  // server reference
  r[31] = {Kind::kString, kAllReceived & ~Bit(kPublish), false};     // reason string
  r[33] = {Kind::kTwo, Bit(kConnAck), false};     // receive maximum
  r[34] = {Kind::kTwo, Bit(kConnAck), false};     // topic alias maximum
  r[35] = {Kind::kTwo, Bit(kPublish), false};     // topic alias
  r[36] = {Kind::kByte, Bit(kConnAck), false};    // maximum QoS
  r[37] = {Kind::kByte, Bit(kConnAck), false};    // retain available
  r[38] = {Kind::kPair, kAllReceived, true};      // user property
  r[39] = {Kind::kFour, Bit(kConnAck), false};    // maximum packet size
  r[40] = {Kind::kByte, Bit(kConnAck), false};    // wildcard subscription available
  r[41] = {Kind::kByte, Bit(kConnAck), false};    // subscription identifiers available
  r[42] = {Kind::kByte, Bit(kConnAck), false};    // shared subscription available
  return r;
}
constexpr std::array<PropertyRule, 43> kRules = MakeRules();

// A variable byte integer at `at`: its length in bytes, 0 while more bytes are needed, -1 when
// it is malformed (more than four bytes).
int ReadVarint(std::string_view data, size_t at, size_t& value) {
  // Seven bits per byte, lowest group first: 0xC1 0x02 gives 65 + 2 * 128 = 321 and returns 2.
  // When the result is 0 or -1, the value is only a partial sum.
  value = 0;
  size_t multiplier = 1;
  for (int i = 0; i < 4; ++i) {
    // Tested before the access, so `at` may lie beyond the end; PublishHeadLength relies on this
    // while the topic is still arriving.
    if (at + i >= data.size()) return 0;
    const auto byte = static_cast<uint8_t>(data[at + i]);
    value += (byte & 0x7Fu) * multiplier;
    if ((byte & 0x80u) == 0) return i + 1;
    multiplier *= 128;
  }
  return -1;
}

// Big-endian: 0x01 0x2C gives 300. The caller must make sure that two bytes exist at `at`.
uint16_t ReadTwo(std::string_view data, size_t at) {
  return static_cast<uint16_t>((static_cast<uint8_t>(data[at]) << 8) |
                               static_cast<uint8_t>(data[at + 1]));
}

std::string Hex(unsigned value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  text += kDigits[(value >> 4) & 0x0F];
  text += kDigits[value & 0x0F];
  return text;
}

// The property block `block` of a packet of `type`; an empty text when it passes.
std::string CheckProperties(std::string_view block, uint8_t type) {
  std::bitset<kRules.size()> seen;
  size_t at = 0;
  while (at < block.size()) {
    const auto id = static_cast<uint8_t>(block[at++]);
    // Identifiers are variable byte integers, but every one there is fits one byte.
    if (id >= kRules.size() || kRules[id].kind == Kind::kNone) {
      return "unknown property " + Hex(id) + " in " + TypeName(type);
    }
    const PropertyRule& rule = kRules[id];
    if ((rule.packets & Bit(type)) == 0) {
      return "property " + Hex(id) + " not allowed in " + TypeName(type);
    }
    if (seen[id] && !rule.repeats) return "property " + Hex(id) + " repeated in " + TypeName(type);
    seen[id] = true;
    // Lengths are compared with what is left after the identifier; `at` never exceeds the block
    // size, so this cannot wrap.
    const size_t left = block.size() - at;
    size_t length = 0;
    switch (rule.kind) {
      case Kind::kByte: length = 1; break;
      case Kind::kTwo: length = 2; break;
      case Kind::kFour: length = 4; break;
      case Kind::kVarint: {
        size_t value = 0;
        const int bytes = ReadVarint(block, at, value);
        // The block is complete here, so a result of 0, more bytes needed, is as much a fault as
        // -1.
        if (bytes <= 0) return "bad integer of property " + Hex(id);
        length = static_cast<size_t>(bytes);
        break;
      }
      case Kind::kString:
      case Kind::kBinary:
        if (left < 2) return "cut property " + Hex(id);
        length = 2 + ReadTwo(block, at);
        break;
      case Kind::kPair: {
        if (left < 2) return "cut property " + Hex(id);
        // For the pair "a" and "bc", name is 2 + 1 = 3, the second prefix is read at offset 3, and
        // length becomes 3 + 2 + 2 = 7. The test in between ensures that the second prefix is
        // present.
        const size_t name = 2 + ReadTwo(block, at);
        if (left < name + 2) return "cut property " + Hex(id);
        length = name + 2 + ReadTwo(block, at + name);
        break;
      }
      case Kind::kNone:
        break;
    }
    // The common bound for every kind, which keeps `at` within the block for the next round.
    if (length > left) return "cut property " + Hex(id);
    at += length;
  }
  return {};
}

// A property length and its block filling `body` from `at` to the end exactly.
std::string CheckPropertiesToEnd(std::string_view body, size_t at, uint8_t type) {
  size_t length = 0;
  const int bytes = ReadVarint(body, at, length);
  if (bytes <= 0) return std::string("bad property length in ") + TypeName(type);
  at += static_cast<size_t>(bytes);
  // ReadVarint succeeded, so `at` is at most body.size() and the subtraction cannot wrap.
  if (length > body.size() - at) return std::string("cut properties in ") + TypeName(type);
  return CheckProperties(body.substr(at, length), type);
}

}  // namespace

// The fault text must not be empty, because Refused() tests only that. The constant false lets
// callers return the result directly.
bool MqttInboundGuard::Refuse(int reasonCode, std::string fault) {
  fault_code_ = reasonCode;
  fault_ = std::move(fault);
  head_.clear();
  head_.shrink_to_fit();
  return false;
}

bool MqttInboundGuard::Take(std::string_view bytes, std::string& out) {
  if (Refused()) return false;
  size_t i = 0;
  while (i < bytes.size()) {
    if (state_ == State::kPayload) {
      // With 10 payload bytes left and 4 at hand, 4 pass and 6 stay due; if more are at hand, the
      // surplus begins the next packet.
      const size_t n = std::min(payload_left_, bytes.size() - i);
      out.append(bytes.substr(i, n));
      i += n;
      payload_left_ -= n;
      if (payload_left_ == 0) state_ = State::kFixedHeader;
      continue;
    }
    if (state_ == State::kFixedHeader) {
      // Taken byte by byte, because the header's end is known only from a length byte without its
      // high bit.
      head_.push_back(bytes[i++]);
      // The first byte is type and flags. Its high bit is part of the type, as in 0x90 for SUBACK,
      // and must not be read as a continuation bit.
      if (head_.size() == 1) continue;
      if ((static_cast<uint8_t>(head_.back()) & 0x80u) != 0) {
        if (head_.size() == kMaxFixedHeaderBytes) {
          return Refuse(kMalformedPacket, "Malformed packet|bad remaining length");
        }
        continue;
      }
      if (!StartPacket()) return false;
      // A packet without a body, such as PINGRESP, is checked now; otherwise it would be held back
      // until further bytes arrived.
      if (remaining_ == 0 && !CheckHead(out)) return false;
      continue;
    }
    // The head: of a PUBLISH up to its payload (and what came with it), else the whole packet.
    const size_t kept = head_.size() - header_bytes_;
    // Never takes more than this packet announced, so bytes of the next one stay for the next
    // round.
    const size_t n = std::min(remaining_ - kept, bytes.size() - i);
    head_.append(bytes.substr(i, n));
    i += n;
    if (!CheckHead(out)) return false;
  }
  // What passed leaves the guard at once; only a head still incomplete is kept.
  return true;
}

bool MqttInboundGuard::StartPacket() {
  // Only the fixed header is in head_ at this point, so its size, 2 to 5, is where the body
  // starts.
  header_bytes_ = head_.size();
  const auto first = static_cast<uint8_t>(head_[0]);
  // A first byte of 0x32 gives type 3 and flags 2, a PUBLISH with QoS 1.
  type_ = first >> 4;
  flags_ = first & 0x0Fu;
  size_t length = 0;
  // The result needs no check: Take calls this only after seeing the last length byte.
  ReadVarint(head_, 1, length);
  remaining_ = length;
  const std::string name = TypeName(type_);
  // Before the acknowledgement only CONNACK is accepted; after it, a second CONNACK is refused.
  const bool allowed = acknowledged_ ? (kAllReceived & ~Bit(kConnAck) & Bit(type_)) != 0 ||
                                           type_ == kPingResp
                                     : type_ == kConnAck;
  if (!allowed) return Refuse(kMalformedPacket, "Malformed packet|unexpected " + name);
  // In a PUBLISH, bits 1 and 2 are the QoS, where 3 is invalid. The protocol fixes the flags at 2
  // for PUBREL and at 0 for the other types.
  const bool flagsOk = type_ == kPublish   ? ((flags_ >> 1) & 3u) != 3u
                       : type_ == kPubRel ? flags_ == 2
                                          : flags_ == 0;
  if (!flagsOk) return Refuse(kMalformedPacket, "Malformed packet|bad flags of " + name);
  if (type_ == kPublish) {
    if (remaining_ > max_message_bytes_) {
      return Refuse(kPacketTooLarge, "Packet too large|PUBLISH of " + std::to_string(remaining_) +
                                         " bytes over the limit of " +
                                         std::to_string(max_message_bytes_));
    }
  } else if (remaining_ > kMaxControlPacketBytes) {
    return Refuse(kMalformedPacket, "Malformed packet|" + name + " of " +
                                        std::to_string(remaining_) + " bytes");
  }
  state_ = State::kHead;
  return true;
}

// The head is topic, packet identifier if the QoS is above 0, property length and properties. For
// topic "a/b" at QoS 1 without properties it is 2 + 3 + 2 + 1 = 8 bytes.
size_t MqttInboundGuard::PublishHeadLength(bool& malformed) const {
  const std::string_view body = std::string_view(head_).substr(header_bytes_);
  malformed = false;
  if (body.size() < 2) return 0;
  size_t at = 2 + ReadTwo(body, 0);
  if (((flags_ >> 1) & 3u) != 0) at += 2;  // the packet identifier
  size_t length = 0;
  const int bytes = ReadVarint(body, at, length);
  // A topic reaching past the announced end is caught here at once, without waiting for its bytes.
  if (bytes < 0 || at > remaining_) {
    malformed = true;
    return 0;
  }
  if (bytes == 0) return 0;
  const size_t head = at + static_cast<size_t>(bytes) + length;
  // The too large value is still returned. The body never exceeds remaining_, so CheckHead finds
  // it shorter than the head and refuses.
  if (head > remaining_) malformed = true;
  return head;
}

bool MqttInboundGuard::CheckHead(std::string& out) {
  const std::string_view body = std::string_view(head_).substr(header_bytes_);
  std::string fault;
  size_t headLength = remaining_;
  if (type_ == kPublish) {
    bool malformed = false;
    headLength = PublishHeadLength(malformed);
    if (headLength == 0 || body.size() < headLength) {
      // More to come, unless the packet has ended.
      if (!malformed && body.size() < remaining_) return true;
      return Refuse(kMalformedPacket, "Malformed packet|cut PUBLISH");
    }
    const size_t topic = ReadTwo(body, 0);
    size_t at = 2 + topic;
    if (((flags_ >> 1) & 3u) != 0) {
      // The body holds the whole head by now, so the identifier can be read. The protocol reserves
      // 0 as invalid.
      if (ReadTwo(body, at) == 0) return Refuse(kMalformedPacket, "Malformed packet|packet id 0");
      at += 2;
    }
    // Cut at the head's end, so that payload bytes that came along are not taken for properties.
    fault = CheckPropertiesToEnd(body.substr(0, headLength), at, type_);
  } else {
    if (body.size() < remaining_) return true;  // more to come
    switch (type_) {
      case kConnAck:
        // Only bit 0 of the first byte, session present, may be set; the second byte is the reason
        // code.
        if (body.size() < 2 || (static_cast<uint8_t>(body[0]) & 0xFEu) != 0) {
          fault = "bad CONNACK";
        } else if (body.size() > 2) {
          // Two bytes alone are the answer of a broker of an older protocol: the library
          // reads that as a refusal.
          fault = CheckPropertiesToEnd(body, 2, type_);
        }
        break;
      case kPubAck:
      case kPubRec:
      case kPubRel:
      case kPubComp:
        // Two bytes are the packet identifier, a third is the reason code, and only a fourth
        // starts a property length. The shorter forms are valid and have nothing more to check.
        if (body.size() < 2) fault = std::string("cut ") + TypeName(type_);
        else if (body.size() > 3) fault = CheckPropertiesToEnd(body, 3, type_);
        break;
      case kSubAck:
      case kUnsubAck: {
        if (body.size() < 3) {
          fault = std::string("cut ") + TypeName(type_);
          break;
        }
        size_t length = 0;
        const int bytes = ReadVarint(body, 2, length);
        // The order matters: with bytes above 0, the two sizes taken off are known to fit in the
        // body.
        if (bytes <= 0 || length > body.size() - 2 - static_cast<size_t>(bytes)) {
          fault = std::string("cut properties in ") + TypeName(type_);
          break;
        }
        // What follows the block, the reason codes, passes without being examined.
        fault = CheckProperties(body.substr(2 + static_cast<size_t>(bytes), length), type_);
        break;
      }
      case kPingResp:
        if (!body.empty()) fault = "bad PINGRESP";
        break;
      case kDisconnect:
        // Both the reason code and the properties may be left out, so 0 or 1 bytes pass as they
        // are.
        if (body.size() > 1) fault = CheckPropertiesToEnd(body, 1, type_);
        break;
      default:
        fault = std::string("unexpected ") + TypeName(type_);
        break;
    }
  }
  if (!fault.empty()) return Refuse(kMalformedPacket, "Malformed packet|" + fault);
  // Set only after the checks, and whatever the reason code in the CONNACK.
  if (type_ == kConnAck) acknowledged_ = true;
  out.append(head_);
  // With 100 bytes announced and 42 in head_, 2 of them header, 40 have passed and 60 remain. For
  // other types this is 0, as they were complete.
  payload_left_ = remaining_ - (head_.size() - header_bytes_);
  head_.clear();
  state_ = payload_left_ > 0 ? State::kPayload : State::kFixedHeader;
  return true;
}

}  // namespace client_detail
