/*
 * Drives one websocket link from the client's UI loop, with one id for the attempt under way and
 * one for the open connection. StartLinkAttempt stores the id that the link returns,
 * OnLinkConnected moves it to FConnectionId and starts the heartbeat, and OnLinkClosed clears it.
 * Network events come in through the bridge, and those tied to an id that is no longer current
 * stop here instead of reaching the client's overrides.
 */
#include "app/client/ws_link_owner.h"

#include <chrono>

#include "app/client/ws_link_bridge.h"

namespace client_detail {

namespace {

std::chrono::milliseconds Ms(int ms) { return std::chrono::milliseconds(ms); }

}  // namespace

WsLinkOwner::WsLinkOwner(platform::MessageLoop* loop, std::string deliverName,
                         int heartbeatIntervalMs)
    : FHeartbeatIntervalMs(heartbeatIntervalMs) {
  // The bridge comes first because the link takes it as its sink.
  FBridge = std::make_shared<Bridge>(
      this, platform::TaskRunner::For(loop != nullptr ? loop : platform::MessageLoop::Current()),
      std::move(deliverName));
  FLink = std::make_unique<WsLink>(FBridge);
}

WsLinkOwner::~WsLinkOwner() {
  KillTimer(FConnectTimer);
  KillTimer(FHeartbeatTimer);
  KillTimer(FPingTimer);
  // Detached before the link goes, so that what the network thread still reports while it is being
  // joined finds no owner to call.
  FBridge->Detach();
  FLink.reset();  // joins the network thread
}

platform::MessageLoop* WsLinkOwner::Loop() const { return FBridge->Runner().LoopWhileAlive(); }

void WsLinkOwner::KillTimer(platform::TimerId& id) {
  if (id == 0) return;
  if (platform::MessageLoop* loop = Loop()) loop->KillTimer(id);
  id = 0;
}

void WsLinkOwner::PostToOwner(std::function<void()> fn) {
  FBridge->PostToClient([fn = std::move(fn)](WsLinkOwner&) { fn(); });
}

void WsLinkOwner::PostCountedToOwner(std::function<void()> fn, size_t bytes) {
  FBridge->PostCountedToClient([fn = std::move(fn)](WsLinkOwner&) { fn(); }, bytes);
}

void WsLinkOwner::SetMaxWaitingBytes(size_t bytes) { FBridge->SetMaxWaitingBytes(bytes); }

size_t WsLinkOwner::WaitingBytes() const { return FBridge->WaitingBytes(); }

TWSConnection WsLinkOwner::ConnectionOf(uint64_t id) const {
  return TWSConnection{id, FHost, FPort};
}

void WsLinkOwner::StartLinkAttempt(WsLinkSettings settings, int connectTimeoutMs) {
  if (settings.Path.empty() || settings.Path.front() != '/') settings.Path.insert(0, "/");
  FHost = settings.Host;
  FPort = settings.Port;
  const uint64_t id = FLink->Connect(settings);
  // Kept for comparison: a result or time-out that carries another id belongs to an attempt
  // already given up.
  FAttemptId = id;
  KillTimer(FConnectTimer);
  if (platform::MessageLoop* loop = Loop()) {
    FConnectTimer = loop->StartTimer(
        Ms(connectTimeoutMs), [this, id] { OnConnectTimeout(id); }, platform::TimerKind::OneShot);
  }
}

void WsLinkOwner::CloseLink(uint16_t code) {
  KillTimer(FConnectTimer);
  KillTimer(FPingTimer);
  if (FAttemptId != 0) {
    FLink->Abort(FAttemptId);
    // With the id cleared, a failure report of this attempt that is still queued is dropped by
    // OnLinkFailed.
    FAttemptId = 0;
  }
  // The end of the connection follows from the network thread.
  if (FConnectionId != 0) FLink->Close(FConnectionId, code);
}

void WsLinkOwner::AbortLink() {
  KillTimer(FConnectTimer);
  KillTimer(FPingTimer);
  if (FAttemptId != 0) FLink->Abort(FAttemptId);
  if (FConnectionId != 0) FLink->Abort(FConnectionId);
  // FConnectionId stays set on purpose: OnLinkClosed must still match it to stop the heartbeat and
  // call OnLinkEnded.
  FAttemptId = 0;
}

void WsLinkOwner::SendOnLink(std::string text) {
  if (FConnectionId != 0) FLink->Send(FConnectionId, std::move(text));
}

void WsLinkOwner::OnConnectTimeout(uint64_t attemptId) {
  // The one-shot timer has fired, so its id is forgotten before anything can try to kill it.
  FConnectTimer = 0;
  if (attemptId != FAttemptId) return;
  FLink->Abort(attemptId);
  FAttemptId = 0;
  OnLinkAttemptFailed(ConnectionOf(attemptId), kConnectTimedOut);
}

void WsLinkOwner::OnLinkConnected(uint64_t id) {
  if (id != FAttemptId) return;  // an attempt given up meanwhile
  FAttemptId = 0;
  KillTimer(FConnectTimer);
  FConnectionId = id;
  if (platform::MessageLoop* loop = Loop()) {
    KillTimer(FHeartbeatTimer);
    FHeartbeatTimer = loop->StartTimer(Ms(FHeartbeatIntervalMs), [this] { OnHeartbeat(); });
  }
  OnLinkOpened(ConnectionOf(id));
}

void WsLinkOwner::OnHeartbeat() {
  if (FConnectionId == 0) return;
  FLink->Ping(FConnectionId);
  // A ping already waiting for its answer keeps its own deadline.
  if (FPingTimer != 0) return;
  FFramesAtPing = FLink->FramesReceived();
  FPingSentAt = std::chrono::steady_clock::now();
  StartPingTimer(FConnectionId, kPingTimeoutMs);
}

void WsLinkOwner::StartPingTimer(uint64_t connectionId, int delayMs) {
  platform::MessageLoop* loop = Loop();
  if (loop == nullptr) return;
  FPingTimer = loop->StartTimer(
      Ms(delayMs), [this, connectionId] { OnPingTimeout(connectionId); },
      platform::TimerKind::OneShot);
}

void WsLinkOwner::OnPingTimeout(uint64_t connectionId) {
  FPingTimer = 0;
  // One frame of whatever sort since the ping proves that the peer answers: with 12 counted at the
  // ping and 13 now, the connection stays, and the next heartbeat starts a new wait.
  if (connectionId != FConnectionId || FLink->FramesReceived() != FFramesAtPing) return;
  // If the loop's clock fired after only 200 ms of real time, that is below 5000, so the check is
  // put off by another kPingRealWaitMs.
  if (std::chrono::steady_clock::now() - FPingSentAt < Ms(kPingRealWaitMs)) {
    return StartPingTimer(connectionId, kPingRealWaitMs);
  }
  // Given up like a write that cannot complete: the end follows from the network thread, and
  // the client's reconnect rule connects again.
  AbortLink();
  OnLinkFailure(ConnectionOf(connectionId), kPingTimedOut);
}

void WsLinkOwner::OnLinkFailed(uint64_t id, const std::string& error) {
  if (id != FAttemptId) return;
  FAttemptId = 0;
  KillTimer(FConnectTimer);
  OnLinkAttemptFailed(ConnectionOf(id), error);
}

void WsLinkOwner::OnLinkText(uint64_t id, std::string text) {
  if (id != FConnectionId) return;
  OnLinkMessage(ConnectionOf(id), std::move(text));
}

void WsLinkOwner::OnLinkBinary(uint64_t id, const std::string& data) {
  if (id != FConnectionId) return;
  OnLinkBinaryMessage(ConnectionOf(id), data);
}

void WsLinkOwner::OnLinkError(uint64_t id, const std::string& error) {
  if (id != FConnectionId) return;
  OnLinkFailure(ConnectionOf(id), error);
}

void WsLinkOwner::OnLinkClosed(uint64_t id, int code) {
  if (id != FConnectionId) return;
  // Cleared before the override runs, so that a client reconnecting from OnLinkEnded already sees
  // no open connection.
  FConnectionId = 0;
  KillTimer(FHeartbeatTimer);
  KillTimer(FPingTimer);
  OnLinkEnded(ConnectionOf(id), code);
}

void WsLinkOwner::OnLinkException(const std::string& message) {
  // Without an open connection the id passed on is 0, with the host and port of the last attempt.
  OnLinkThreadException(ConnectionOf(FConnectionId), message);
}

}  // namespace client_detail
