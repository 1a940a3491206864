/*
 * Keeps one connection to the member service alive and routes what arrives on it, all on the loop
 * thread. SetActive starts or ends the work, the link's events move FIsConnected, and a repeating
 * timer starts new attempts while FActive holds. Received text passes through DoMessage and
 * ProcessProtocol, which separates the channel codes from the commands that go to registered
 * handlers. The send methods converge on SendText, which drops the text unless IsConnnected. The
 * channel registry outlives a connection, and its change hook turns additions and removals into
 * frames.
 */
#include "app/client/member_websocket_client.h"

#include <chrono>
#include <exception>

#include <nlohmann/json.hpp>

#include "app/client/exception_log.h"
#include "app/client/ws_link.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/thread_check.h"

namespace Protocols {

namespace {

constexpr char kClassName[] = "TMyWebSocketClient";
constexpr char kLogSendText[] = "[%s] SendText|Exception=%s|%s";
constexpr char kLogDoMessage[] = "[%s] DoMessage|Exception=%s|%s";
constexpr char kLogProcessCmd[] = "[%s] ProcessCmd|%s";
constexpr char kLogLinkError[] = "[%s] Error|%s";
using client_detail::kExceptionTag;
constexpr char kNotAnObject[] = "JSON object expected";
constexpr char kUnknownException[] = "unknown exception";

// A message may quote what it read: that part is cut off.
std::string What(const std::exception& e) { return client_detail::WithoutQuotedInput(e.what()); }

// Finds the "+" array inside the decoded frame's data without copying it. {"+":[1,2]} gives [1,2];
// {"+":5}, a missing key or null data gives the shared empty array.
const TJsonArray& PlusArrayOf(const TMyWebSocketProtocol& protocol) {
  // The function returns a reference, so the fallback has to outlive the call; a plain local would
  // leave the handler with a dangling reference.
  static const TJsonArray empty = TJsonArray::array();
  if (protocol.DataJO == nullptr) return empty;
  const auto it = protocol.DataJO->find("+");
  return it != protocol.DataJO->end() && it->is_array() ? *it : empty;
}

}  // namespace

// ----- TClientChannel -----

void TClientChannel::Iterate(const TClientChannelIterate& iter) {
  // Calling an empty std::function would throw, so an unset callback ends here.
  if (!iter) return;
  // The walk uses a copy, so the callback may add or remove ids. An id removed during the walk is
  // still visited, and one added is not. With "a", "b", "c" listed the order is c, b, a.
  const std::vector<std::string> snapshot = List();
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
    bool stop = false;
    iter(*it, stop);
    if (stop) return;
  }
}

// ----- Lifecycle -----

TMyWebSocketClient::TMyWebSocketClient(platform::MessageLoop* loop)
    : WsLinkOwner(loop, "Protocols::TMyWebSocketClient.Deliver", kHeartbeatIntervalMs) {
  // A registry change becomes a frame to the server. While there is no connection the send drops
  // it, and CheckSubscribeChannels makes up for additions after the next connect.
  FClientChannel.SetOnChange(
      [this](const std::string& channelId, TClientChannelChangeAction action) {
        if (action == TClientChannelChangeAction::caAdd) {
          SendChannelSubscribe(channelId);
        } else {
          SendChannelUnsubscribe(channelId);
        }
      });
}

TMyWebSocketClient::~TMyWebSocketClient() {
  // Only this class's part is left here: the deactivation is its own, not an override's.
  TMyWebSocketClient::DoDeactivate();
  // The hook captures this, so it is taken out before the members it uses are destroyed.
  FClientChannel.SetOnChange({});
}

void TMyWebSocketClient::SetActive(bool value) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // Setting the current value again does nothing: a second true neither restarts a running attempt
  // nor clears FWasConnected.
  if (value == FActive) return;
  if (value) {
    DoActivate();
  } else {
    DoDeactivate();
  }
}

void TMyWebSocketClient::DoActivate() {
  if (FActive) return;
  // Has to be set before StartAttempt: if the attempt cannot start, StartReconnectTimer is called
  // from there and refuses to run for an inactive client.
  FActive = true;
  FWasConnected = false;
  StartAttempt();
}

void TMyWebSocketClient::DoDeactivate() {
  if (!FActive) return;
  // Cleared before the link closes, so that the DoDisconnect that follows finds the client
  // inactive and starts no retry. FIsConnected stays as it is until that event.
  FActive = false;
  FWasConnected = false;
  // A retry left running would connect a client that was switched off.
  KillTimer(FReconnectTimer);
  // The disconnect event follows from the network thread.
  CloseLink(kNormalClosure);
}

void TMyWebSocketClient::StartAttempt() {
  // Filled afresh for each attempt, so a host, port or path changed meanwhile is used from the
  // next retry on.
  client_detail::WsLinkSettings settings;
  settings.Host = FServerHost;
  settings.Port = FServerPort;
  settings.Path = FURLParameterText;
  // A failure to start (no thread to be had) is logged; the reconnect timer tries again.
  try {
    StartLinkAttempt(std::move(settings), kConnectTimeoutMs);
  } catch (const std::exception& e) {
    MyDebug().DebugOutput(kLogLinkError, {kClassName, What(e)}, false, true, kExceptionTag);
    StartReconnectTimer();
  }
}

void TMyWebSocketClient::StartReconnectTimer() {
  // A nonzero id means that the timer already ticks. Starting another would overwrite the id, and
  // KillTimer could no longer reach the first one.
  if (!FAutoReconnectEnabled || !FActive || FReconnectTimer != 0) return;
  platform::MessageLoop* loop = Loop();
  if (loop == nullptr) return;
  // The timer repeats until it is killed. An attempt is given 2000 ms, less than the 5000 ms
  // between two ticks.
  FReconnectTimer = loop->StartTimer(std::chrono::milliseconds(kReconnectIntervalMs), [this] { Reconnect(); });
}

void TMyWebSocketClient::Reconnect() {
  // DoConnect leaves the timer running; the first tick after a connect stops it here. If the
  // connection is lost before that tick, the same timer goes on serving the retries, and the next
  // attempt may come sooner than 5 s.
  if (!FActive || FIsConnected) {
    KillTimer(FReconnectTimer);
    return;
  }
  // The previous attempt is given up before the new one starts, so that two attempts do not run
  // side by side.
  AbortLink();
  StartAttempt();
}

// ----- The link's events -----

void TMyWebSocketClient::OnLinkOpened(const TWSConnection& connection) {
  DoHandshake(connection);
  DoConnect(connection);
}

void TMyWebSocketClient::OnLinkAttemptFailed(const TWSConnection& connection,
                                             const std::string& error) {
  // The event comes before the timer: a handler that switches the client off or disables the
  // automatic reconnect is respected by the checks in StartReconnectTimer.
  DoError(connection, error);
  StartReconnectTimer();
}

void TMyWebSocketClient::OnLinkMessage(const TWSConnection& connection, std::string text) {
  DoMessage(connection, text);
}

void TMyWebSocketClient::OnLinkBinaryMessage(const TWSConnection& connection,
                                             const std::string& data) {
  DoBinary(connection, data);
}

void TMyWebSocketClient::OnLinkFailure(const TWSConnection& connection, const std::string& error) {
  // An established connection failed (an over-long frame, a broken socket); its end follows.
  MyDebug().DebugOutput(kLogLinkError, {kClassName, error}, false, true, kExceptionTag);
  // Neither the flags nor the timer are touched here. OnLinkEnded leads to DoDisconnect, which
  // does both.
  DoError(connection, error);
}

void TMyWebSocketClient::OnLinkEnded(const TWSConnection& connection, int code) {
  DoDisconnect(connection, code);
}

void TMyWebSocketClient::OnLinkThreadException(const TWSConnection& connection,
                                               const std::string& message) {
  MyDebug().DebugOutput(kLogLinkError, {kClassName, message}, false, true, kExceptionTag);
  DoException(connection, message);
}

// ----- The library's events -----

void TMyWebSocketClient::DoConnect(const TWSConnection& connection) {
  FIsReconnecting = false;
  // Set before the event, because SendText drops everything until FIsConnected is true and an
  // OnConnect handler may want to send at once.
  FIsConnected = true;
  FWasConnected = true;
  DoOnConnect(connection);
  // Runs after OnConnect, so frames sent by that handler go out ahead of the subscriptions.
  CheckSubscribeChannels();
}

void TMyWebSocketClient::DoDisconnect(const TWSConnection& connection, int code) {
  // The handler runs while FIsConnected is still true, so IsConnected() answers true inside it.
  DoOnDisconnect(connection, code);
  FIsConnected = false;
  StartReconnectTimer();
}

void TMyWebSocketClient::DoBinary(const TWSConnection& connection, const std::string& data) {
  if (FActive) DoOnBinary(connection, data);
}

void TMyWebSocketClient::DoError(const TWSConnection& connection, const std::string& error) {
  DoOnError(connection, error);
}

void TMyWebSocketClient::DoException(const TWSConnection& connection, const std::string& message) {
  DoOnException(connection, message);
}

void TMyWebSocketClient::DoHandshake(const TWSConnection&) {}

void TMyWebSocketClient::DoFragmented(const TWSConnection& connection, const std::string& data,
                                      int opCode, bool continuation) {
  DoOnFragmented(connection, data, opCode, continuation);
}

void TMyWebSocketClient::DoMessage(const TWSConnection& connection, const std::string& text) {
  // A message may still be delivered after deactivation and is dropped then. Text that IsJson
  // rejects is dropped too, without a log entry.
  if (!FActive || !TJsonUtil::IsJson(text)) return;
  try {
    const TJsonObject frame = json_util_detail::ParseOrThrow(text);
    // The codes are members of an object, so an array such as [1,2] cannot be decoded as a frame.
    // The throw lands in the handlers below, which log it and drop the frame.
    if (!frame.is_object()) throw EJsonError(kNotAnObject);
    ProcessProtocol(connection, frame);
  } catch (const std::exception& e) {
    MyDebug().DebugOutput(kLogDoMessage, {kClassName, What(e), RedactedFrameText(text)}, false,
                          true, kExceptionTag);
  } catch (...) {
    MyDebug().DebugOutput(kLogDoMessage, {kClassName, kUnknownException, RedactedFrameText(text)},
                          false, true, kExceptionTag);
  }
}

void TMyWebSocketClient::ProcessProtocol(const TWSConnection& connection,
                                         const TJsonObject& frame) {
  TMyWebSocketProtocol protocol;
  protocol.FromJO(&frame);
  switch (protocol.MainCmd) {
    case MemberCmd::kChannelSubscribe:
    case MemberCmd::kChannelUnsubscribe:
    case MemberCmd::kChannelPublish:
      // These codes bypass ProcessCmd, so a handler registered for them with AddCmdProc is not
      // reached from here. An exception on this path is logged by DoMessage.
      DoCmdChannel(connection, frame, protocol, protocol.CmdParamText);
      return;
    default:
      ProcessCmd(connection, frame, protocol);
  }
}

void TMyWebSocketClient::ProcessCmd(const TWSConnection& connection, const TJsonObject& frame,
                                    const TMyWebSocketProtocol& protocol) {
  try {
    const int cmd = protocol.MainCmd;
    if (const auto proc = FCmdProcDic.find(cmd); proc != FCmdProcDic.end()) {
      // AddCmdProc on the same code from inside the handler would otherwise destroy the function
      // object while it runs.
      const TCmdProc handler = proc->second;  // the call may replace it
      handler(connection, frame, protocol);
    } else if (const auto jaProc = FCmdJAProcDic.find(cmd); jaProc != FCmdJAProcDic.end()) {
      const TCmdJAProc handler = jaProc->second;
      handler(connection, frame, protocol, cmd, PlusArrayOf(protocol));
    } else {
      DoOnCmd(connection, frame, protocol);
    }
  } catch (const std::exception& e) {
    MyDebug().DebugOutput(kLogProcessCmd, {kClassName, What(e)}, false, true, kExceptionTag);
  } catch (...) {
    MyDebug().DebugOutput(kLogProcessCmd, {kClassName, kUnknownException}, false, true,
                          kExceptionTag);
  }
}

void TMyWebSocketClient::DoCmdChannel(const TWSConnection& connection, const TJsonObject& frame,
                                      const TMyWebSocketProtocol& protocol,
                                      const std::string& channelId) {
  if (protocol.MainCmd == MemberCmd::kChannelSubscribe) {
    // A change that the registry reports comes back through the hook as a frame of the same kind
    // to the server. A publish leaves the registry alone.
    FClientChannel.Add(channelId);
  } else if (protocol.MainCmd == MemberCmd::kChannelUnsubscribe) {
    FClientChannel.Remove(channelId);
  }
  // Raised after the registry step, so the handler sees the new set of ids.
  DoOnCmdChannel(connection, frame, protocol, channelId);
}

void TMyWebSocketClient::CheckSubscribeChannels() {
  FClientChannel.Iterate(
      [this](const std::string& channelId, bool&) { SendChannelSubscribe(channelId); });
}

// ----- Raisers -----

void TMyWebSocketClient::DoOnConnect(const TWSConnection& connection) {
  if (FOnConnect) FOnConnect(connection);
}
void TMyWebSocketClient::DoOnBinary(const TWSConnection& connection, const std::string& data) {
  if (FOnBinary) FOnBinary(connection, data);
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
void TMyWebSocketClient::DoOnMessage(const TWSConnection& connection, const std::string& text) {
  if (FOnMessage) FOnMessage(connection, text);
}
void TMyWebSocketClient::DoOnFragmented(const TWSConnection& connection, const std::string& data,
                                        int opCode, bool continuation) {
  if (FOnFragmented) FOnFragmented(connection, data, opCode, continuation);
}
void TMyWebSocketClient::DoOnCmd(const TWSConnection& connection, const TJsonObject& frame,
                                 const TMyWebSocketProtocol& protocol) {
  if (FOnCmd) FOnCmd(connection, frame, protocol);
}
void TMyWebSocketClient::DoOnCmdChannel(const TWSConnection& connection, const TJsonObject& frame,
                                        const TMyWebSocketProtocol& protocol,
                                        const std::string& channelId) {
  if (FOnCmdChannel) FOnCmdChannel(connection, frame, protocol, channelId);
}

// ----- Sending -----

bool TMyWebSocketClient::IsConnnected() const {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // FActive drops as soon as the client is switched off, while FIsConnected waits for the
  // disconnect event; testing both stops sends in between.
  return FActive && FIsConnected && HasLinkConnection();
}

void TMyWebSocketClient::SendText(std::string_view text) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  if (!IsConnnected()) return;
  try {
    SendOnLink(std::string(text));
  } catch (const std::exception& e) {
    // A failed send is only logged; the caller gets no sign of it.
    MyDebug().DebugOutput(kLogSendText, {kClassName, What(e), RedactedFrameText(text)}, false, true,
                          kExceptionTag);
  }
}

void TMyWebSocketClient::SendCmd(TJsonObject* protocolJO) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // Tested before the writes, so a frame that is not sent keeps the caller's "u" and "g".
  if (!IsConnnected() || protocolJO == nullptr) return;
  (*protocolJO)["u"] = FUserId;
  (*protocolJO)["g"] = "";
  // Goes through the virtual SendText, so an override sees command, channel and ping frames as
  // well.
  SendText(TJsonUtil::ToText(*protocolJO));
}

void TMyWebSocketClient::SendCmd(int mainCmd, int subCmd, const TJsonObject* dataJO) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  SendCmd(mainCmd, subCmd, 0, 0, {}, dataJO);
}

void TMyWebSocketClient::SendCmd(int mainCmd, int subCmd, int cmdWParam, int cmdLParam,
                                 std::string_view cmdParamText, const TJsonObject* dataJO) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // Tested here too, so that no frame is built only to be dropped.
  if (!IsConnnected()) return;
  TJsonObject frame = TMyProtocols::Instance().NewCmdJO(mainCmd, subCmd, cmdWParam, cmdLParam,
                                                        cmdParamText, dataJO);
  SendCmd(&frame);
}

void TMyWebSocketClient::SendChannelSubscribe(std::string_view channelId) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  // The id travels as the command's parameter text, the same field from which ProcessProtocol
  // takes it on receipt.
  SendCmd(MemberCmd::kChannelSubscribe, 0, 0, 0, channelId, nullptr);
}

void TMyWebSocketClient::SendChannelUnsubscribe(std::string_view channelId) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  SendCmd(MemberCmd::kChannelUnsubscribe, 0, 0, 0, channelId, nullptr);
}

void TMyWebSocketClient::SendChannelPublish(std::string_view channelId, int subCmd, int cmdWParam,
                                            int cmdLParam, const TJsonObject* dataJO) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  if (!IsConnnected()) return;
  TJsonObject frame =
      TMyProtocols::Instance().NewCmdChannelJO(channelId, subCmd, cmdWParam, cmdLParam, dataJO);
  SendCmd(&frame);
}

void TMyWebSocketClient::SendPing() { SendCmd(MemberCmd::kPing, 0, nullptr); }

// An empty proc does not unregister a code: ProcessCmd still finds the entry, the call throws
// std::bad_function_call, which is logged, and OnCmd is not raised.
void TMyWebSocketClient::AddCmdProc(int cmd, TCmdProc proc) { FCmdProcDic[cmd] = std::move(proc); }

void TMyWebSocketClient::AddCmdJAProc(int cmd, TCmdJAProc proc) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  FCmdJAProcDic[cmd] = std::move(proc);
}

}  // namespace Protocols
