#pragma once
// The broker's session server for tests: a TR listener and a real-time listener on 127.0.0.1 with
// ports the system chose, started by the constructor and stopped (connections closed, thread
// joined) by the destructor. It cuts the client's packets by their 16-byte header and records
// each, with its body decrypted (the first encrypted body of a connection, or the first after a
// user registration, is the hybrid form: the session key is unwrapped with the test key pair's
// private key) and inflated. It sends replies, system packets and raw bytes in chosen segment
// sizes, and drops or refuses connections on request. One network thread; every operation is
// safe from any thread.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tavu_testing {

class LoopbackBrokerServer {
 public:
  using Bytes = std::vector<uint8_t>;

  struct TClientPacket {
    uint16_t High = 0;
    uint16_t Low = 0;
    int32_t WindowID = 0;
    uint8_t Flags = 0;
    bool Hybrid = false;  // the body carried a new session key
    bool Decoded = true;  // decryption and inflation succeeded
    Bytes Body;           // decrypted and inflated
    Bytes WireBody;       // as sent
  };

  LoopbackBrokerServer();
  ~LoopbackBrokerServer();
  LoopbackBrokerServer(const LoopbackBrokerServer&) = delete;
  LoopbackBrokerServer& operator=(const LoopbackBrokerServer&) = delete;

  uint16_t TrPort() const;
  uint16_t RealtimePort() const;

  // The public half of the test key pair (Base64 DER RSAPublicKey), for the client's settings.
  static std::string TestPublicKey();
  // Unwraps a hybrid blob (DER SEQUENCE of the wrapped key and the SEED ciphertext) with the
  // test private key: the session key and the plain text. False when any part does not decode.
  static bool UnwrapHybrid(const Bytes& blob, std::array<uint8_t, 16>& key, Bytes& plain);

  // A real-time registration as it arrived (TR 0x7FF3/0): kind 3 or 4, AUTO id, the count and the
  // codes' bytes as they stand.
  struct TRegistration {
    uint8_t Kind = 0;
    uint8_t AutoID = 0;
    int32_t Count = 0;
    Bytes Codes;
    bool operator==(const TRegistration&) const = default;
  };

  // ----- What arrived on the TR channel -----
  std::vector<TClientPacket> Packets() const;
  size_t PacketCount() const;
  void ClearPackets();
  // The session key of the newest TR connection (all 0 before its first hybrid body).
  std::array<uint8_t, 16> SessionKey() const;
  size_t TrConnectionCount() const;        // open now
  size_t RealtimeConnectionCount() const;  // open now
  size_t AcceptedCount() const;            // TR connections accepted so far
  std::vector<TRegistration> Registrations() const;
  // Everything the clients sent on the real-time channel so far.
  Bytes RealtimeReceived() const;

  // ----- Sending on the newest TR connection -----
  // A reply frame: header, body (encrypted with the connection's key when kEncrypt, then
  // compressed when kCompress) and the trailer byte.
  static constexpr uint8_t kCompress = 0x80;
  static constexpr uint8_t kEncrypt = 0x40;
  void SendReply(int32_t trCode, int32_t windowId, const Bytes& body, uint8_t flags = 0);
  // A system packet with halves high and low and the body as given. A window id of 0 would make
  // the client's receive thread take it for a real-time frame.
  void SendSystemPacket(uint16_t high, uint16_t low, const Bytes& body = {}, int32_t windowId = 1);
  // Raw bytes, written in segments of `segmentSize` (0: one write).
  void SendTrRaw(const Bytes& bytes, size_t segmentSize = 0);
  void SendRealtimeRaw(const Bytes& bytes, size_t segmentSize = 0);

  // The answer to the user registration (0x7FF8/0) on window id 0 of the TR channel.
  void SendUserRegistAnswer(const Bytes& body = {});
  // One real-time record: length, marker, AUTO id, the key in its 32-byte area, the body.
  static Bytes RealtimeRecord(uint8_t autoId, const std::string& key, const Bytes& body,
                              uint8_t marker = 9);
  // A real-time frame (window id 0) of the records, its body deflated when `compress`.
  static Bytes RealtimeFrameOf(const std::vector<Bytes>& records, bool compress = false);

  // A server frame: header with halves, window id, flags and record count, the body, the trailer.
  static Bytes Frame(uint16_t high, uint16_t low, int32_t windowId, uint8_t flags,
                     const Bytes& body, uint16_t records = 0, uint8_t trailer = 0x03);

  // ----- Scripted answers -----
  // Called on the server's thread with every packet of a TR connection as it arrives; the packet
  // is recorded, then the frames it returns are written to that connection, in order. Answers
  // come without a round trip through the test, so a client that waits inside a call is served.
  using Responder = std::function<std::vector<Bytes>(const TClientPacket&)>;
  void SetResponder(Responder responder);

  // ----- Driving failures -----
  // Closes every open connection of both listeners.
  void CloseConnections();
  // While set, new connections are closed as soon as they are accepted.
  void SetDropNewConnections(bool drop);

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavu_testing
