#pragma once
// The check of the broker's byte stream before the MQTT library reads it (folder-internal). The
// library's parser gives up the whole process on some malformed input (an unknown property
// stops it with an assertion), so it sees only what passed here: every packet a client may
// receive, its fixed header, its properties and its structure checked, a PUBLISH refused by
// its announced length before any of it is kept, and nothing after the first refusal. Plain
// data, no threads: one guard per connection, used by the link's thread alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace client_detail {

class MqttInboundGuard {
 public:
  // A packet other than PUBLISH carries no message: it is kept whole before it is checked.
  static constexpr size_t kMaxControlPacketBytes = size_t{64} << 10;

  // `maxMessageBytes` bounds the remaining length of a PUBLISH (topic, properties, payload).
  explicit MqttInboundGuard(size_t maxMessageBytes) : max_message_bytes_(maxMessageBytes) {}

  // Takes bytes as read from the network and appends to `out` those the library may read.
  // False once the stream is refused; nothing more passes after that (see Fault()).
  bool Take(std::string_view bytes, std::string& out);

  bool Refused() const { return !fault_.empty(); }
  const std::string& Fault() const { return fault_; }
  // The MQTT reason code of the refusal: 0x95 for a message over the limit, else 0x81.
  int FaultReasonCode() const { return fault_code_; }
  // A packet has begun and not yet ended.
  bool InPacket() const { return state_ != State::kFixedHeader || !head_.empty(); }

 private:
  enum class State { kFixedHeader, kHead, kPayload };

  bool Refuse(int reasonCode, std::string fault);
  // The fixed header in head_ is complete: checks the type and the announced length.
  bool StartPacket();
  // Checks the head (of a PUBLISH) or the packet (any other) once it is in head_, and hands it
  // to `out`; true while it is still incomplete.
  bool CheckHead(std::string& out);
  // The length of a PUBLISH's head once enough of it is in head_; 0 while more is needed.
  size_t PublishHeadLength(bool& malformed) const;

  const size_t max_message_bytes_;
  State state_ = State::kFixedHeader;
  bool acknowledged_ = false;  // a CONNACK has passed
  std::string head_;           // the fixed header and what is kept of the packet
  size_t header_bytes_ = 0;    // of the fixed header in head_
  uint8_t type_ = 0;
  uint8_t flags_ = 0;
  size_t remaining_ = 0;       // announced after the fixed header
  size_t payload_left_ = 0;    // of a PUBLISH passing through
  int fault_code_ = 0;
  std::string fault_;
};

}  // namespace client_detail
