/*
 * Keeps a websocket link up while active and routes what it carries. SetActive starts an attempt
 * and a watchdog, which starts another when neither an attempt nor a connection exists. Link
 * events enter through the OnLink methods; a text goes from DoMessage back onto the loop, then
 * through ProcessRecvText and ProcessProtocol to DoCmd or DoCmdChannel and the handlers. Sends end
 * in SendText, which arms a timer that aborts the link when queued writes stall. FClientChannel
 * ties both directions together: sends and received frames change it, and DoConnect replays it to
 * the server.
 */
#include "app/client/my_websocket_client.h"

#include <chrono>
#include <exception>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/client/exception_log.h"
#include "app/client/my_protocols.h"
#include "app/foundation/json_util.h"
#include "app/client/ws_link.h"
#include "app/foundation/my_log.h"
#include "platform/loop_bridge.h"
#include "platform/thread_check.h"

namespace {

// Log lines of the connection, as the system writes them.
constexpr char kLogConnected[] = "=======> 소켓 연결";
constexpr char kLogDisconnected[] = "=======> 소켓 연결 해제|Code=%d";
constexpr char kLogError[] = "=======> 소켓 에러|Error=%s";
constexpr char kLogException[] = "=======> 소켓 에러|Exception=%s";

constexpr char kWriteTimedOut[] = "Write timed out";

constexpr char kClassName[] = "TMyWebSocketClient";

void LogException(std::string_view where, std::string_view what) {
  client_detail::LogClientException(kClassName, where, what);
}

// Packs three bytes into 24 bits and emits them as four 6-bit letters, padding a short tail with
// "=". Example: "a:" is 0x61 0x3A, so v is 0x613A00, the groups are 24, 19 and 40, and the result
// is "YTo=". Empty input gives an empty string.
std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The uint8_t casts matter where char is signed: a byte above 127 would otherwise widen to a
    // negative number and set the bits of its neighbours.
    const uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i < bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace

// ----- TClientChannel -----

void TClientChannel::Add(const std::string& channelId) {
  // The set decides whether the id is new, so the list never gets a duplicate and a repeated Add
  // raises no change event.
  if (!FDic.insert(channelId).second) return;
  FList.push_back(channelId);
  Changed(channelId, TClientChannelChangeAction::caAdd);
}

void TClientChannel::Remove(const std::string& channelId) {
  // An id that is not held ends here, without a change event. Set and list must change together,
  // since Exists reads one and Count and List read the other.
  if (FDic.erase(channelId) == 0) return;
  std::erase(FList, channelId);
  Changed(channelId, TClientChannelChangeAction::caRemove);
}

void TClientChannel::Clear() {
  while (!FList.empty()) Remove(FList.back());
}

void TClientChannel::Iterate(const TClientChannelIterate& iter) {
  if (!iter) return;
  // The callback may add or remove ids, which would invalidate iterators into FList. The copy also
  // means that an id removed during the walk is still visited, and one added during it is not.
  const std::vector<std::string> snapshot = FList;
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    bool stop = false;
    try {
      iter(*it, stop);
    } catch (...) {
      // The reference points into the snapshot, so it stays valid while Remove erases the id from
      // FList.
      Remove(*it);
    }
    // Checked after the catch as well, so a callback that sets stop and then raises still ends the
    // walk.
    if (stop) return;
  }
}

void TClientChannel::Changed(const std::string& channelId, TClientChannelChangeAction action) {
  if (FOnChange) FOnChange(channelId, action);
}

// ----- TMyWebSocketClient -----

TMyWebSocketClient::TMyWebSocketClient(platform::MessageLoop* loop)
    : WsLinkOwner(loop, "TMyWebSocketClient.Deliver", kHeartbeatIntervalMs) {
  FClientChannel.SetOnChange([](const std::string&, TClientChannelChangeAction) {});
}

TMyWebSocketClient::~TMyWebSocketClient() {
  FIsDestroying = true;
  // Only this class's part is left here: the deactivation is its own, not an override's.
  TMyWebSocketClient::DoDeactivate();
  // DoDeactivate leaves this timer to OnLinkEnded, and it does nothing at all when already
  // inactive. The timer's callback captures this, so it must not outlive the object.
  KillTimer(FWriteTimer);
}

void TMyWebSocketClient::SetActive(bool value) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  if (value == FActive) return;
  if (value) {
    DoActivate();
  } else {
    DoDeactivate();
  }
}

void TMyWebSocketClient::DoActivate() {
  if (FActive) return;
  FActive = true;
  platform::MessageLoop* loop = Loop();
  if (loop == nullptr) return;
  // The watchdog starts before the first attempt, so an attempt that fails to start is already
  // covered by a retry.
  FWatchdogTimer = loop->StartTimer(std::chrono::milliseconds(kWatchdogIntervalMs), [this] { CheckWatchdog(); });
  StartAttempt();
}

void TMyWebSocketClient::StartAttempt() {
  // A failure to start (no thread to be had) is logged; the watchdog tries again.
  try {
    BeginAttempt();
  } catch (const std::exception& e) {
    LogException("Connect", e.what());
  }
}

void TMyWebSocketClient::DoDeactivate() {
  if (!FActive) return;
  // Cleared before the link closes: texts and binaries still queued are then dropped by their
  // FActive checks, and sends are refused. DoDisconnect has no such check, so the disconnect event
  // still gets through.
  FActive = false;
  KillTimer(FWatchdogTimer);
  // The disconnect event follows from the network thread.
  CloseLink(kNormalClosure);
}

// The settings are read afresh for each attempt, so a changed host, port, path or login takes
// effect at the next connect and leaves a running link alone.
void TMyWebSocketClient::BeginAttempt() {
  client_detail::WsLinkSettings settings;
  settings.Host = FServerHost;
  settings.Port = FServerPort;
  settings.Path = FURLParameterText;
  if (FAuthEnabled) settings.Authorization = "Basic " + Base64(FUserId + ":" + FUserPwd);
  StartLinkAttempt(std::move(settings), kConnectTimeoutMs);
}

// Retries happen only on the watchdog's ticks. With 10000 ms between ticks, an attempt begun at 10
// s that times out at 15 s is followed by the next one at 20 s.
void TMyWebSocketClient::CheckWatchdog() {
  if (!FActive || HasLinkAttempt() || HasLinkConnection()) return;
  StartAttempt();
}

void TMyWebSocketClient::OnLinkOpened(const TWSConnection& connection) { DoConnect(connection); }

void TMyWebSocketClient::OnLinkAttemptFailed(const TWSConnection& connection,
                                             const std::string& error) {
  DoError(connection, error);
}

void TMyWebSocketClient::OnLinkMessage(const TWSConnection& connection, std::string text) {
  DoMessage(connection, std::move(text));
}

void TMyWebSocketClient::OnLinkBinaryMessage(const TWSConnection& connection,
                                             const std::string& data) {
  DoBinary(connection, data);
}

void TMyWebSocketClient::OnLinkFailure(const TWSConnection& connection, const std::string& error) {
  DoError(connection, error);
}

void TMyWebSocketClient::OnLinkEnded(const TWSConnection& connection, int code) {
  // Stopped before the event goes out, because the timer's target counts writes of the link that
  // has just ended.
  KillTimer(FWriteTimer);
  DoDisconnect(connection, code);
}

void TMyWebSocketClient::OnLinkThreadException(const TWSConnection& connection,
                                               const std::string& message) {
  DoException(connection, message);
}

void TMyWebSocketClient::DoConnect(const TWSConnection& connection) {
  FIsReconnecting = false;
  // Set before the handler and the replay run, since SendText drops everything while this flag is
  // false.
  FIsConnected = true;
  MyDebug().DebugOutput(kLogConnected, false, true, "");
  DoOnConnect(connection);
  // Runs after the connect handler, so channels the handler registers are part of the replay too.
  CheckSubscribeChannels();
}

void TMyWebSocketClient::DoDisconnect(const TWSConnection& connection, int code) {
  FIsConnected = false;
  MyDebug().DebugOutput(kLogDisconnected, {code}, false, true, "");
  DoOnDisconnect(connection, code);
}

void TMyWebSocketClient::DoBinary(const TWSConnection& connection, const std::string& data) {
  // Binary data is delivered at once, while a text is queued again by DoMessage, so a binary frame
  // can reach its handler ahead of a text received just before it.
  if (FActive) DoOnBinary(connection, data);
}

void TMyWebSocketClient::DoError(const TWSConnection& connection, const std::string& error) {
  MyDebug().DebugOutput(kLogError, {error}, false, true, "");
  DoOnError(connection, error);
}

void TMyWebSocketClient::DoException(const TWSConnection& connection, const std::string& message) {
  MyDebug().DebugOutput(kLogException, {message}, false, true, "");
  DoOnException(connection, message);
}

void TMyWebSocketClient::DoMessage(const TWSConnection& connection, std::string text) {
  if (!FActive) return;
  // Once more to the end of the queue, after the events queued meanwhile; it waits there
  // within the bound of what the network may queue.
  const size_t bytes = sizeof(std::function<void()>) + sizeof(connection) +
                       platform::HeapBytes(connection.Host) + platform::HeapBytes(text);
  // The byte count is taken beforehand because the capture moves text away. The connection is
  // captured by copy, as the reference need not outlive this call.
  PostCountedToOwner([this, connection, text = std::move(text)] {
    // The client may have been deactivated while the text waited in the queue.
    if (FActive) ProcessRecvText(connection, text);
  }, bytes);
}

void TMyWebSocketClient::ProcessRecvText(const TWSConnection& connection, const std::string& text) {
  if (!FActive || connection.Id == 0) return;
  if (!IsFrameText(text)) return;
  // Asked before parsing, so a frame the handler takes costs no JSON document.
  if (TakenAsFrameText(connection, text)) return;
  TJsonArray frame;
  try {
    frame = ParseJsonTextOrThrow(text);
  } catch (const std::exception& e) {
    LogException("ProcessRecvText", e.what());
    // A text that does not parse is logged and dropped; the connection stays open.
    return;
  }
  // The event handlers run inside this block too, so an exception from one of them is logged here
  // and costs only the current frame.
  try {
    ProcessProtocol(connection, text, frame);
  } catch (const std::exception& e) {
    LogException("ProcessProtocol", e.what());
  } catch (...) {
    LogException("ProcessProtocol", "unknown exception");
  }
}

bool TMyWebSocketClient::TakenAsFrameText(const TWSConnection& connection,
                                          const std::string& text) {
  if (!FOnFrameText) return false;
  try {
    return FOnFrameText(connection, text);
  } catch (const std::exception& e) {
    LogException("ProcessProtocol", e.what());
  } catch (...) {
    LogException("ProcessProtocol", "unknown exception");
  }
  // Reached only after an exception. The handler may have acted on part of the frame, and
  // answering false would process it a second time.
  return true;
}

void TMyWebSocketClient::ProcessProtocol(const TWSConnection& connection, const std::string& text,
                                         const TJsonArray& frame) {
  const TFrameParts parts = ClassifyFrame(frame, TFrameTransport::ftWebSocket);
  // Data is dereferenced only for the command and channel kinds; a frame of kind fkNone is dropped
  // silently.
  switch (parts.Kind) {
    case TFrameKind::fkCommand:
      DoCmd(connection, text, frame, parts.Cmd, *parts.Data);
      break;
    case TFrameKind::fkChannel:
    case TFrameKind::fkChannelEx:
      DoCmdChannel(connection, text, frame, parts.Cmd, parts.ChannelId, parts.DataCmd, *parts.Data);
      break;
    case TFrameKind::fkNone:
      break;
  }
}

void TMyWebSocketClient::DoCmd(const TWSConnection& connection, const std::string& text,
                               const TJsonArray& frame, int cmd, const TJsonArray& data) {
  DoOnCmd(connection, text, frame, cmd, data);
}

void TMyWebSocketClient::DoCmdChannel(const TWSConnection& connection, const std::string& text,
                                      const TJsonArray& frame, int channelCmd,
                                      const std::string& channelId, int dataCmd,
                                      const TJsonArray& data) {
  // The registry is updated before any event fires, so handlers see the new state. The server's
  // answer to our own subscribe changes nothing, as SendChannelSubscribe has already added the id;
  // an unsubscribe from the server keeps the id out of the next replay.
  switch (channelCmd) {
    case ProtoCmd::kChannelSubscribe:
      FClientChannel.Add(channelId);
      break;
    case ProtoCmd::kChannelUnsubscribe:
      FClientChannel.Remove(channelId);
      break;
    case ProtoCmd::kChannelPublish:
      // A publish fires two events: this one first, then the general channel event below.
      DoOnCmdChannelPublish(connection, text, frame, channelId, dataCmd, data);
      break;
    default:
      break;
  }
  DoOnCmdChannel(connection, text, frame, channelCmd, channelId, dataCmd, data);
}

void TMyWebSocketClient::CheckSubscribeChannels() {
  FClientChannel.Iterate([this](const std::string& channelId, bool&) {
    // The Add inside this call does nothing for an id already held. Only ids are stored, so the
    // replay sends dataCmd 0 and no data, whatever the first subscribe carried.
    SendChannelSubscribe(channelId, 0, nullptr);
  });
}

void TMyWebSocketClient::DoOnConnect(const TWSConnection& connection) {
  // Calling an empty std::function throws std::bad_function_call, hence the test here and in the
  // methods that follow.
  if (FOnConnect) FOnConnect(connection);
}

void TMyWebSocketClient::DoOnDisconnect(const TWSConnection& connection, int code) {
  if (FOnDisconnect) FOnDisconnect(connection, code);
}

void TMyWebSocketClient::DoOnError(const TWSConnection& connection, const std::string& error) {
  if (FOnError) FOnError(connection, error);
}

void TMyWebSocketClient::DoOnException(const TWSConnection& connection,
                                       const std::string& message) {
  if (FOnException) FOnException(connection, message);
}

void TMyWebSocketClient::DoOnBinary(const TWSConnection& connection, const std::string& data) {
  if (FOnBinary) FOnBinary(connection, data);
}

void TMyWebSocketClient::DoOnCmd(const TWSConnection& connection, const std::string& text,
                                 const TJsonArray& frame, int cmd, const TJsonArray& data) {
  if (FOnCmd) FOnCmd(connection, text, frame, cmd, data);
}

void TMyWebSocketClient::DoOnCmdChannel(const TWSConnection& connection, const std::string& text,
                                        const TJsonArray& frame, int channelCmd,
                                        const std::string& channelId, int dataCmd,
                                        const TJsonArray& data) {
  if (FOnCmdChannel) FOnCmdChannel(connection, text, frame, channelCmd, channelId, dataCmd, data);
}

void TMyWebSocketClient::DoOnCmdChannelPublish(const TWSConnection& connection,
                                               const std::string& text, const TJsonArray& frame,
                                               const std::string& channelId, int dataCmd,
                                               const TJsonArray& data) {
  if (FOnCmdChannelPublish) FOnCmdChannelPublish(connection, text, frame, channelId, dataCmd, data);
}

// ----- Sending -----

bool TMyWebSocketClient::IsConnnected() const {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // FActive falls as soon as deactivation begins, whereas FIsConnected waits for the disconnect
  // event; testing both refuses sends in between.
  return FActive && FIsConnected && HasLinkConnection();
}

void TMyWebSocketClient::SendText(std::string_view text) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  if (!IsConnnected()) return;
  try {
    SendOnLink(std::string(text));
    // Must follow the send, so that the target read from WritesQueued can include this write.
    WatchWrites();
  } catch (const std::exception& e) {
    LogException("SendText", e.what());
  }
}

// One timer watches a whole batch. Example: the first send sets the target to 1 and four more
// return early; if one write is done when the timer fires, the target is met and a new watch
// starts with target 5. A write queued just after a watch began can therefore wait almost two
// periods before it counts as stalled.
void TMyWebSocketClient::WatchWrites() {
  if (FWriteTimer != 0) return;
  platform::MessageLoop* loop = Loop();
  if (loop == nullptr) return;
  FWriteTarget = Link().WritesQueued();
  FWriteWatchedAt = std::chrono::steady_clock::now();
  StartWriteTimer(kWriteTimeoutMs);
}

void TMyWebSocketClient::StartWriteTimer(int delayMs) {
  FWriteTimer = Loop()->StartTimer(std::chrono::milliseconds(delayMs), [this] { OnWriteTimer(); },
                                   platform::TimerKind::OneShot);
}

void TMyWebSocketClient::OnWriteTimer() {
  // The one-shot timer is spent; with the old id left in place, WatchWrites would return early and
  // later writes would go unwatched.
  FWriteTimer = 0;
  if (Link().WritesDone() < FWriteTarget) {
    // The loop's clock may run ahead of the network (a virtual one does): a write also gets
    // some real seconds before it counts as stalled.
    if (std::chrono::steady_clock::now() - FWriteWatchedAt <
        std::chrono::milliseconds(kWriteRealWaitMs)) {
      // FWriteWatchedAt is kept, so real time adds up over the rounds. If the loop's 5000 ms pass
      // in 100 real ms, the timer is set again for 2000 ms, and so on until 2000 real ms have gone
      // by.
      return StartWriteTimer(kWriteRealWaitMs);
    }
    // A write has waited longer than the time-out: the connection is given up; the watchdog
    // connects again.
    LogException("SendText", kWriteTimedOut);
    AbortLink();
    return;
  }
  // Writes queued after the target was taken are still open, so they get a watch of their own.
  if (Link().WritesDone() < Link().WritesQueued()) WatchWrites();
}

void TMyWebSocketClient::SendCmd(const TJsonArray& protocolJA) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  if (!IsConnnected() || protocolJA.is_null()) return;
  SendText(TMyProtocols::ToText(protocolJA));
}

void TMyWebSocketClient::SendCmd(int cmd, const TJsonArray* dataJA) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // SendText tests this again; testing here avoids building a frame that would be dropped.
  if (!IsConnnected()) return;
  SendCmd(TMyProtocols::NewCmdJA(cmd, dataJA));
}

void TMyWebSocketClient::SendChannelCmd(int mainCmd, std::string_view channelId, int dataCmd,
                                        const TJsonArray* dataJA) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  if (!IsConnnected()) return;
  SendCmd(TMyProtocols::NewCmdChannelJA(mainCmd, channelId, dataCmd, dataJA));
}

void TMyWebSocketClient::SendChannelSubscribe(const std::string& channelId, int dataCmd,
                                              const TJsonArray* dataJA) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // Recorded before the connection test, so a subscribe made offline is sent by the replay after
  // the next connect, though without its dataCmd and data.
  FClientChannel.Add(channelId);
  if (!IsConnnected()) return;
  SendCmd(TMyProtocols::NewCmdChannelSubscribeJA(channelId, dataCmd, dataJA));
}

void TMyWebSocketClient::SendChannelUnsubscribe(const std::string& channelId, int dataCmd,
                                                const TJsonArray* dataJA) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // Removed even while offline, otherwise the next connect would subscribe the channel again.
  FClientChannel.Remove(channelId);
  if (!IsConnnected()) return;
  SendCmd(TMyProtocols::NewCmdChannelUnsubscribeJA(channelId, dataCmd, dataJA));
}

// The registry is neither consulted nor changed, so publishing needs no prior subscribe here, and
// a publish made offline is not sent later.
void TMyWebSocketClient::SendChannelPublish(std::string_view channelId, int dataCmd,
                                            const TJsonArray* dataJA) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  if (!IsConnnected()) return;
  SendCmd(TMyProtocols::NewCmdChannelPublishJA(channelId, dataCmd, dataJA));
}
