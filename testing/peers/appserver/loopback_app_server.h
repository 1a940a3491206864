#pragma once
// The maker's application server for tests, as far as the program's data websocket needs it: a
// websocket server on 127.0.0.1 with a port the system chose, started by the constructor and
// stopped (every connection closed, its thread joined) by the destructor. It accepts the
// handshake on the data path only, records every frame and ping it receives, sends frames on
// request to every open connection, and can close connections or refuse new ones to drive
// reconnects. One network thread of its own; every operation is safe from any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavu_testing {

class LoopbackAppServer {
 public:
  // The request path of the data websocket.
  static constexpr std::string_view kDataPath = "/$TAVU$";

  struct THandshakeRecord {
    std::string Target;         // the request path
    std::string Authorization;  // the header's value, empty without one
  };

  LoopbackAppServer();
  ~LoopbackAppServer();
  LoopbackAppServer(const LoopbackAppServer&) = delete;
  LoopbackAppServer& operator=(const LoopbackAppServer&) = delete;

  // False when no port could be bound.
  bool IsRunning() const { return port_ > 0; }
  uint16_t Port() const { return port_; }

  // ----- What arrived -----
  // Text frames of every connection in arrival order.
  std::vector<std::string> Frames() const;
  size_t FrameCount() const;
  void ClearFrames();
  size_t BinaryFrameCount() const;
  size_t PingCount() const;
  // Handshakes accepted on the data path so far, in order.
  std::vector<THandshakeRecord> Handshakes() const;
  size_t HandshakeCount() const;
  // Connections whose handshake completed and that are still open.
  size_t OpenConnectionCount() const;

  // ----- Sending, to every open connection -----
  void SendText(std::string text);
  // [cmd,data]; data is JSON text, "[]" when empty.
  void SendCommand(int cmd, std::string_view dataJson = {});
  // [3,channelId,dataCmd,data]
  void SendPublish(std::string_view channelId, int dataCmd, std::string_view dataJson = {});
  // [1,channelId,0,[]] and [2,channelId,0,[]]
  void SendSubscribe(std::string_view channelId);
  void SendUnsubscribe(std::string_view channelId);
  // The same text as `count` frames in one burst (one hand-over to the server's thread).
  void SendTextRepeated(std::string text, size_t count);

  // ----- Driving reconnects -----
  // Sends a close frame with `code` on every open connection.
  void CloseConnections(uint16_t code = 1000);
  // Drops every connection without a close frame.
  void DropConnections();
  // While set, a new connection is closed before its handshake is answered.
  void SetRefuseNew(bool refuse);
  // While set, a new connection is accepted but its handshake never answered.
  void SetStallHandshake(bool stall);
  // While set, the open connections stop reading, so the client's writes back up.
  void SetPauseReading(bool pause);

 private:
  struct State;
  std::shared_ptr<State> state_;
  uint16_t port_ = 0;
};

}  // namespace tavu_testing
