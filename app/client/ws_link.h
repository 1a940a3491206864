#pragma once
// The websocket library connection under TMyWebSocketClient (folder-internal): plain ws over
// Boost.Beast, one network thread (an Asio io_context) per link, started by the first Connect and
// joined by the destructor. Every network event goes to the sink on that thread; the sink hands
// it on to the user-interface loop. The link keeps no timers: time-outs, heartbeat and reconnects
// belong to the owner, on the platform loop. All operations are safe from any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace client_detail {

struct WsLinkSettings {
  std::string Host;
  uint16_t Port = 0;
  std::string Path;           // the request path, with its leading "/"
  std::string Authorization;  // the header's value; empty: no header
};

// Called on the link's thread; `id` is the connection attempt of Connect.
class WsLinkSink {
 public:
  virtual ~WsLinkSink() = default;
  virtual void OnLinkConnected(uint64_t id) = 0;
  // The attempt ended before the handshake completed.
  virtual void OnLinkFailed(uint64_t id, std::string error) = 0;
  virtual void OnLinkText(uint64_t id, std::string text) = 0;
  virtual void OnLinkBinary(uint64_t id, std::string data) = 0;
  // A failure of an established connection; OnLinkClosed follows.
  virtual void OnLinkError(uint64_t id, std::string error) = 0;
  // An established connection ended: the peer's close code, or 1006 when it ended without one.
  virtual void OnLinkClosed(uint64_t id, int code) = 0;
  // An exception escaped the network thread's work; the thread goes on.
  virtual void OnLinkException(std::string message) = 0;
  // The network thread ran the work that was ready (a read burst) and may wait now: a sink that
  // holds events back hands them over here.
  virtual void OnLinkBurstEnd() {}
};

class WsLink {
 public:
  static constexpr int kAbnormalClosure = 1006;

  explicit WsLink(std::shared_ptr<WsLinkSink> sink);
  // Drops every connection and joins the thread; the sink is not called after it returns.
  ~WsLink();
  WsLink(const WsLink&) = delete;
  WsLink& operator=(const WsLink&) = delete;

  // Drops any other connection and starts a new attempt; returns its id (never 0).
  uint64_t Connect(const WsLinkSettings& settings);
  // One text message on connection `id`; dropped (and counted as done) when that connection is
  // not open.
  void Send(uint64_t id, std::string text);
  void Ping(uint64_t id);
  // The closing handshake with `code`.
  void Close(uint64_t id, uint16_t code);
  // Ends the connection or attempt at once; an open connection reports OnLinkClosed (1006).
  void Abort(uint64_t id);

  // Messages handed to Send, and those written or dropped since; the owner's write time-out
  // compares them.
  uint64_t WritesQueued() const { return writes_queued_.load(std::memory_order_acquire); }
  uint64_t WritesDone() const { return writes_done_->load(std::memory_order_acquire); }
  // Pongs and messages received so far, on any connection: the owner's ping time-out watches
  // that the peer still answers.
  uint64_t FramesReceived() const { return frames_received_->load(std::memory_order_acquire); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::atomic<uint64_t> next_id_{1};
  std::atomic<uint64_t> writes_queued_{0};
  std::shared_ptr<std::atomic<uint64_t>> writes_done_;
  std::shared_ptr<std::atomic<uint64_t>> frames_received_;
};

}  // namespace client_detail
