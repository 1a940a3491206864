#pragma once
// The maker's application server for tests, as far as the program's websockets need it: the data
// websocket and the member websocket, each a listener on 127.0.0.1 with a port the system chose,
// started by the constructor and stopped (every connection closed, the thread joined) by the
// destructor. Each accepts the handshake on its own path only, records every frame and ping it
// receives, sends frames on request to its open connections, and can close connections or refuse
// new ones to drive reconnects. Both listeners answer the frames they receive by a table of
// answers per code that tests may replace: the member listener by the member frame's code
// (member_answers.h holds the defaults), the data listener by the command code of a command frame
// (empty until a test sets an answer). One network thread of its own; every operation is safe
// from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavu_testing {

class LoopbackAppServer {
 public:
  // The request paths of the data and the member websocket.
  static constexpr std::string_view kDataPath = "/$TAVU$";
  static constexpr std::string_view kMemberPath = "/_TAVUAdmin_";

  struct THandshakeRecord {
    std::string Target;         // the request path
    std::string Authorization;  // the header's value, empty without one
  };

  // The frames to send back on the connection that sent `requestText` (a member frame of the
  // code the answer is set for); none for an empty list.
  using TMemberAnswer = std::function<std::vector<std::string>(const std::string& requestText)>;
  // The same for a data frame [code, data, ...] of the code the answer is set for.
  using TDataAnswer = TMemberAnswer;

  LoopbackAppServer();
  // On the given ports (0: one the system chooses).
  LoopbackAppServer(uint16_t dataPort, uint16_t memberPort);
  ~LoopbackAppServer();
  LoopbackAppServer(const LoopbackAppServer&) = delete;
  LoopbackAppServer& operator=(const LoopbackAppServer&) = delete;

  // False when no port could be bound.
  bool IsRunning() const { return port_ > 0 && member_port_ > 0; }
  uint16_t Port() const { return port_; }

  // ----- The data websocket: what arrived -----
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

  // ----- The data websocket: sending, to every open connection -----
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

  // Replaces the answer to the command frames of a code; an empty function answers nothing.
  void SetDataAnswer(int code, TDataAnswer answer);

  // ----- The data websocket: driving reconnects -----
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
  // While set, a new connection completes its handshake and then reads every byte without
  // answering anything, pings included: a hung peer, or a connection whose other end is gone.
  void SetSilent(bool silent);

  // ----- The member websocket -----
  uint16_t MemberPort() const { return member_port_; }
  // Replaces the answer of a code; an empty function answers nothing.
  void SetMemberAnswer(int code, TMemberAnswer answer);
  // Every member frame in arrival order, or those of the connection accepted `connection`-th
  // (from 0).
  std::vector<std::string> MemberFrames() const;
  std::vector<std::string> MemberFrames(size_t connection) const;
  size_t MemberFrameCount() const;
  void ClearMemberFrames();
  size_t MemberPingCount() const;
  std::vector<THandshakeRecord> MemberHandshakes() const;
  size_t MemberHandshakeCount() const;
  size_t OpenMemberConnectionCount() const;
  // Server-initiated frames, to every open member connection or to one.
  void SendMemberText(std::string text);
  void SendMemberText(size_t connection, std::string text);
  void CloseMemberConnections(uint16_t code = 1000);
  void DropMemberConnections();
  void SetMemberRefuseNew(bool refuse);
  void SetMemberSilent(bool silent);

  // {"c":code,"s":0,"w":0,"l":0,"t":text,"d":data,"u":"","g":""}; no "d" without data.
  static std::string MemberFrame(int code, std::string_view text = {},
                                 std::string_view dataJson = {});

 private:
  struct State;
  std::shared_ptr<State> state_;
  uint16_t port_ = 0;
  uint16_t member_port_ = 0;
};

}  // namespace tavu_testing
