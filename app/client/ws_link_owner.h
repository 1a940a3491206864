#pragma once
// The part of a websocket client that drives its library link (folder-internal), shared by the
// data and the member websocket clients: the attempt under way and the open connection with their
// ids, the connect time-out, the heartbeat ping and its answer time-out, all on the client's UI
// loop. Events of an
// attempt or connection given up meanwhile are dropped; the rest reach the client's overrides on
// its loop. The destructor cuts the token to the network thread and joins it, so nothing reaches
// a client that is going.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "app/client/ws_connection.h"
#include "app/client/ws_link.h"
#include "platform/message_loop.h"

namespace client_detail {

template <class Owner>
class WsLinkBridge;

class WsLinkOwner {
 public:
  static constexpr char kConnectTimedOut[] = "Connect timed out";
  static constexpr char kPingTimedOut[] = "Ping timed out";
  // A heartbeat ping followed by neither its pong nor any message within this time gives the
  // connection up: a hung peer or a half-open connection looks connected otherwise.
  static constexpr int kPingTimeoutMs = 30000;
  // The peer also gets this much real time: a loop clock that ran ahead (a virtual one) must not
  // outrun the network, also on a loaded machine. The check is made again after it.
  static constexpr int kPingRealWaitMs = 5000;

  WsLinkOwner(const WsLinkOwner&) = delete;
  WsLinkOwner& operator=(const WsLinkOwner&) = delete;

 protected:
  // Binds to `loop`, or to the calling thread's loop; `deliverName` names the delivery in the log
  // line of an override that throws. An open connection is pinged every heartbeatIntervalMs.
  WsLinkOwner(platform::MessageLoop* loop, std::string deliverName, int heartbeatIntervalMs);
  virtual ~WsLinkOwner();

  // The current attempt opened (the heartbeat runs from now on). A ping left unanswered is
  // reported as OnLinkFailure(kPingTimedOut) and the connection aborted; OnLinkEnded follows.
  virtual void OnLinkOpened(const TWSConnection& connection) = 0;
  // The current attempt ended before it opened: refused, failed or timed out.
  virtual void OnLinkAttemptFailed(const TWSConnection& connection, const std::string& error) = 0;
  virtual void OnLinkMessage(const TWSConnection& connection, std::string text) = 0;
  virtual void OnLinkBinaryMessage(const TWSConnection& connection, const std::string& data) = 0;
  // The open connection failed; OnLinkEnded follows.
  virtual void OnLinkFailure(const TWSConnection& connection, const std::string& error) = 0;
  // The open connection ended with the peer's close code (1006 without one).
  virtual void OnLinkEnded(const TWSConnection& connection, int code) = 0;
  // An exception escaped the network thread's work.
  virtual void OnLinkThreadException(const TWSConnection& connection,
                                     const std::string& message) = 0;

  // Drops any other attempt or connection and starts one (a "/" put in front of the path when it
  // lacks one); the attempt fails with kConnectTimedOut after connectTimeoutMs. Raises what the
  // link raises when no network thread can be had.
  void StartLinkAttempt(WsLinkSettings settings, int connectTimeoutMs);
  // Ends the attempt under way; the open connection gets the closing handshake with `code`.
  void CloseLink(uint16_t code);
  // Ends the attempt and the connection at once.
  void AbortLink();
  // One text message on the open connection; dropped without one.
  void SendOnLink(std::string text);

  bool HasLinkAttempt() const { return FAttemptId != 0; }
  bool HasLinkConnection() const { return FConnectionId != 0; }
  uint64_t LinkConnectionId() const { return FConnectionId; }
  WsLink& Link() { return *FLink; }
  TWSConnection ConnectionOf(uint64_t id) const;

  platform::MessageLoop* Loop() const;
  void KillTimer(platform::TimerId& id);
  // Runs fn on the loop after the work queued meanwhile, unless the client is gone by then.
  void PostToOwner(std::function<void()> fn);
  // The same from the loop's thread for received work: until it runs, fn counts against the
  // bound of what waits with `bytes` and its own size.
  void PostCountedToOwner(std::function<void()> fn, size_t bytes);
  // Messages and pongs read from the network so far, those still waiting for the loop included.
  uint64_t FramesReceived() const { return FLink->FramesReceived(); }

  // The bound of the received bytes waiting for the loop, past which the network stops reading.
  void SetMaxWaitingBytes(size_t bytes);
  size_t WaitingBytes() const;

 private:
  using Bridge = WsLinkBridge<WsLinkOwner>;
  friend Bridge;

  void OnConnectTimeout(uint64_t attemptId);
  void OnHeartbeat();
  void StartPingTimer(uint64_t connectionId, int delayMs);
  void OnPingTimeout(uint64_t connectionId);
  // From the bridge.
  void OnLinkConnected(uint64_t id);
  void OnLinkFailed(uint64_t id, const std::string& error);
  void OnLinkText(uint64_t id, std::string text);
  void OnLinkBinary(uint64_t id, const std::string& data);
  void OnLinkError(uint64_t id, const std::string& error);
  void OnLinkClosed(uint64_t id, int code);
  void OnLinkException(const std::string& message);

  const int FHeartbeatIntervalMs;
  std::string FHost;  // of the last attempt
  uint16_t FPort = 0;
  std::shared_ptr<Bridge> FBridge;
  std::unique_ptr<WsLink> FLink;
  uint64_t FAttemptId = 0;     // the attempt under way, 0 when none
  uint64_t FConnectionId = 0;  // the open connection, 0 when none
  platform::TimerId FConnectTimer = 0;
  platform::TimerId FHeartbeatTimer = 0;
  platform::TimerId FPingTimer = 0;
  uint64_t FFramesAtPing = 0;  // the link's FramesReceived when the unanswered ping went
  std::chrono::steady_clock::time_point FPingSentAt;
};

}  // namespace client_detail
