#pragma once
// The member websocket's transport: Protocols::TMyWebSocketClient owns one library connection (a
// plain ws link with its own network thread) to the member service, sends JSON-object frames,
// hands every received frame to the handler registered for its code (or to OnCmd) and keeps the
// channel ids that the server subscribes it to, subscribing them again after every connection.
// A lost connection is retried every 5 s by the client's own timer while it is active. It lives
// on the user-interface thread of its loop: every operation, event and timer runs there; the
// network thread only posts to that loop, through a token that the destructor cuts. Sends while
// not connected are dropped. Nothing raised while a frame is handled leaves the transport: it is
// logged (frames redacted) under the tag "Exception".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/client/member_protocols.h"
#include "app/client/my_websocket_client.h"  // the data side's channel registry
#include "app/client/ws_connection.h"
#include "app/client/ws_link_owner.h"
#include "app/foundation/json_types.h"
#include "platform/message_loop.h"

class TJsonUtil;

namespace Protocols {

using ::TWSConnection;
// The unit's JSON operations (GetJO, GetJA, SetJO, GetJsonObject, IsJson) are the foundation's
// (app/foundation/json_util.h).
using TJsonUtil = ::TJsonUtil;

// The registry of the data websocket, except that an exception of Iterate's callback ends the
// walk and reaches the caller.
class TClientChannel : public ::TClientChannel {
 public:
  // From the last id to the first over a snapshot; `stop` ends the walk.
  void Iterate(const TClientChannelIterate& iter);
};

using TMyWebSocketClientCmd =
    std::function<void(const TWSConnection& connection, const TJsonObject& frame,
                       const TMyWebSocketProtocol& protocol)>;
using TMyWebSocketClientCmdChannel =
    std::function<void(const TWSConnection& connection, const TJsonObject& frame,
                       const TMyWebSocketProtocol& protocol, const std::string& channelId)>;

class TMyWebSocketClient : private client_detail::WsLinkOwner {
 public:
  static constexpr uint16_t kDefaultPort = 80;
  static constexpr const char* kDefaultHost = "127.0.0.1";
  static constexpr const char* kDefaultURLParameterText = "test";
  static constexpr int kReconnectIntervalMs = 5000;
  static constexpr int kConnectTimeoutMs = 2000;
  static constexpr int kHeartbeatIntervalMs = 300000;
  static constexpr uint16_t kNormalClosure = 1000;

  // The frame, the decoded frame and everything in them live only during the call.
  using TCmdProc = TMyWebSocketClientCmd;
  // The same with the code and the "+" array of "d" (an empty array when it has none).
  using TCmdJAProc =
      std::function<void(const TWSConnection& connection, const TJsonObject& frame,
                         const TMyWebSocketProtocol& protocol, int cmd, const TJsonArray& dataJA)>;

  // The connection events are those of the data websocket.
  using TOnConnect = ::TMyWebSocketClient::TOnConnect;
  using TOnDisconnect = ::TMyWebSocketClient::TOnDisconnect;
  using TOnError = ::TMyWebSocketClient::TOnError;
  using TOnException = ::TMyWebSocketClient::TOnException;
  using TOnBinary = ::TMyWebSocketClient::TOnBinary;
  using TOnMessage = std::function<void(const TWSConnection& connection, const std::string& text)>;
  // The link hands over whole messages only, so no fragment is ever reported.
  using TOnFragmented = std::function<void(const TWSConnection& connection, const std::string& data,
                                           int opCode, bool continuation)>;

  // Binds to `loop`, or to the calling thread's loop. Inactive and disconnected; nothing connects.
  explicit TMyWebSocketClient(platform::MessageLoop* loop = nullptr);
  virtual ~TMyWebSocketClient();
  TMyWebSocketClient(const TMyWebSocketClient&) = delete;
  TMyWebSocketClient& operator=(const TMyWebSocketClient&) = delete;

  bool Active() const { return FActive; }
  // True starts connecting; false disconnects and stops the retries.
  void SetActive(bool value);

  // Writes the text as one message when IsConnnected; otherwise drops it.
  virtual void SendText(std::string_view text);
  // Sets "u" and "g" in the caller's frame and sends it; nothing for a null frame.
  void SendCmd(TJsonObject* protocolJO);
  void SendCmd(int mainCmd, int subCmd, const TJsonObject* dataJO);
  void SendCmd(int mainCmd, int subCmd, int cmdWParam, int cmdLParam, std::string_view cmdParamText,
               const TJsonObject* dataJO);
  // Codes 12, 14, 16 and 3; the registry is not touched.
  void SendChannelSubscribe(std::string_view channelId);
  void SendChannelUnsubscribe(std::string_view channelId);
  void SendChannelPublish(std::string_view channelId, int subCmd, int cmdWParam, int cmdLParam,
                          const TJsonObject* dataJO);
  void SendPing();

  // The handler of a code, replacing an earlier one. A command handler goes before an array
  // handler of the same code, and both before OnCmd.
  void AddCmdProc(int cmd, TCmdProc proc);
  void AddCmdJAProc(int cmd, TCmdJAProc proc);

  // Active, the library connection exists and reports itself open (spelled with three n).
  bool IsConnnected() const;
  bool IsConnected() const { return FIsConnected; }
  bool IsReconnecting() const { return FIsReconnecting; }
  // A connection existed since the last activation.
  bool WasConnected() const { return FWasConnected; }
  bool AutoReconnectEnabled() const { return FAutoReconnectEnabled; }
  void SetAutoReconnectEnabled(bool value) { FAutoReconnectEnabled = value; }
  TClientChannel& ClientChannel() { return FClientChannel; }

  // The bytes that may wait for a busy loop before the network stops reading
  // (platform::kDefaultMaxWaitingBytes unless set), those waiting now, and the frames read
  // so far.
  using WsLinkOwner::SetMaxWaitingBytes;
  using WsLinkOwner::WaitingBytes;
  using WsLinkOwner::FramesReceived;

  const std::string& ServerHost() const { return FServerHost; }
  void SetServerHost(std::string value) { FServerHost = std::move(value); }
  uint16_t ServerPort() const { return FServerPort; }
  void SetServerPort(uint16_t value) { FServerPort = value; }
  // The request path of the opening handshake; a "/" is put in front when it lacks one.
  const std::string& URLParameterText() const { return FURLParameterText; }
  void SetURLParameterText(std::string value) { FURLParameterText = std::move(value); }
  // Kept for the owners' sake; the heartbeat is the link's ping every 300 s.
  uint32_t HeartBeatInterval() const { return FHeartBeatInterval; }
  void SetHeartBeatInterval(uint32_t value) { FHeartBeatInterval = value; }

  void SetOnConnect(TOnConnect handler) { FOnConnect = std::move(handler); }
  void SetOnDisconnect(TOnDisconnect handler) { FOnDisconnect = std::move(handler); }
  void SetOnError(TOnError handler) { FOnError = std::move(handler); }
  void SetOnException(TOnException handler) { FOnException = std::move(handler); }
  void SetOnBinary(TOnBinary handler) { FOnBinary = std::move(handler); }
  void SetOnMessage(TOnMessage handler) { FOnMessage = std::move(handler); }
  void SetOnFragmented(TOnFragmented handler) { FOnFragmented = std::move(handler); }
  void SetOnCmd(TMyWebSocketClientCmd handler) { FOnCmd = std::move(handler); }
  void SetOnCmdChannel(TMyWebSocketClientCmdChannel handler) { FOnCmdChannel = std::move(handler); }

 protected:
  // The library's events.
  virtual void DoBinary(const TWSConnection& connection, const std::string& data);
  virtual void DoDisconnect(const TWSConnection& connection, int code);
  virtual void DoError(const TWSConnection& connection, const std::string& error);
  virtual void DoException(const TWSConnection& connection, const std::string& message);
  virtual void DoHandshake(const TWSConnection& connection);
  virtual void DoMessage(const TWSConnection& connection, const std::string& text);
  virtual void DoFragmented(const TWSConnection& connection, const std::string& data, int opCode,
                            bool continuation);
  // Each raises its event when a handler is set.
  virtual void DoOnConnect(const TWSConnection& connection);
  virtual void DoOnBinary(const TWSConnection& connection, const std::string& data);
  virtual void DoOnDisconnect(const TWSConnection& connection, int code);
  virtual void DoOnError(const TWSConnection& connection, const std::string& error);
  virtual void DoOnException(const TWSConnection& connection, const std::string& message);
  virtual void DoOnMessage(const TWSConnection& connection, const std::string& text);
  virtual void DoOnFragmented(const TWSConnection& connection, const std::string& data, int opCode,
                              bool continuation);
  virtual void DoOnCmd(const TWSConnection& connection, const TJsonObject& frame,
                       const TMyWebSocketProtocol& protocol);
  virtual void DoOnCmdChannel(const TWSConnection& connection, const TJsonObject& frame,
                              const TMyWebSocketProtocol& protocol, const std::string& channelId);
  // The reconnect timer's tick: a new attempt unless connected; the timer stops once connected
  // (or inactive).
  virtual void Reconnect();
  // Subscribes every registered id again, the last added first.
  virtual void CheckSubscribeChannels();
  // The handler of the frame's code; whatever it raises is logged here.
  virtual void ProcessCmd(const TWSConnection& connection, const TJsonObject& frame,
                          const TMyWebSocketProtocol& protocol);
  // 12 adds the channel id to the registry, 14 removes it; OnCmdChannel for 12, 14 and 16.
  virtual void DoCmdChannel(const TWSConnection& connection, const TJsonObject& frame,
                            const TMyWebSocketProtocol& protocol, const std::string& channelId);
  virtual void ProcessProtocol(const TWSConnection& connection, const TJsonObject& frame);
  virtual void DoActivate();
  virtual void DoDeactivate();

 private:
  void DoConnect(const TWSConnection& connection);
  void StartAttempt();
  void StartReconnectTimer();

  // The link's events, on the loop.
  void OnLinkOpened(const TWSConnection& connection) override;
  void OnLinkAttemptFailed(const TWSConnection& connection, const std::string& error) override;
  void OnLinkMessage(const TWSConnection& connection, std::string text) override;
  void OnLinkBinaryMessage(const TWSConnection& connection, const std::string& data) override;
  void OnLinkFailure(const TWSConnection& connection, const std::string& error) override;
  void OnLinkEnded(const TWSConnection& connection, int code) override;
  void OnLinkThreadException(const TWSConnection& connection, const std::string& message) override;

  bool FActive = false;
  std::string FServerHost = kDefaultHost;
  uint16_t FServerPort = kDefaultPort;
  std::string FURLParameterText = kDefaultURLParameterText;
  uint32_t FHeartBeatInterval = 1;
  const std::string FUserId;  // "u" of every sent frame; nothing sets it
  bool FIsReconnecting = false;
  bool FIsConnected = false;
  bool FAutoReconnectEnabled = true;
  bool FWasConnected = false;
  TClientChannel FClientChannel;
  std::unordered_map<int, TCmdProc> FCmdProcDic;
  std::unordered_map<int, TCmdJAProc> FCmdJAProcDic;

  platform::TimerId FReconnectTimer = 0;

  TOnConnect FOnConnect;
  TOnDisconnect FOnDisconnect;
  TOnError FOnError;
  TOnException FOnException;
  TOnBinary FOnBinary;
  TOnMessage FOnMessage;
  TOnFragmented FOnFragmented;
  TMyWebSocketClientCmd FOnCmd;
  TMyWebSocketClientCmdChannel FOnCmdChannel;
};

}  // namespace Protocols
