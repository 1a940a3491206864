#pragma once
// The client side of the data websocket: TMyWebSocketClient owns one library connection (a plain
// ws link with its own network thread), sends frames, turns every received text into a command
// or channel event, and keeps TClientChannel, the channel ids it subscribes again after every
// (re)connection. It lives on the user-interface thread of its loop: every operation and every
// event runs there; the network thread only posts to that loop, through a token that the
// destructor cuts, so nothing reaches a destroyed client. Heartbeat, connect, write and ping
// time-outs and the reconnect watchdog are timers of the loop. Sends while not connected are
// dropped; received frames waiting for a busy loop are bounded by holding the network back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/client/ws_connection.h"
#include "app/client/ws_link_owner.h"
#include "app/foundation/json_types.h"
#include "platform/message_loop.h"

enum class TClientChannelChangeAction { caAdd, caRemove };
using TClientChannelChange =
    std::function<void(const std::string& channelId, TClientChannelChangeAction action)>;
using TClientChannelIterate = std::function<void(const std::string& channelId, bool& stop)>;

// The channel ids in the order of adding, with a case-sensitive membership test.
class TClientChannel {
 public:
  // Appends the id when it is not held yet.
  void Add(const std::string& channelId);
  void Remove(const std::string& channelId);
  bool Exists(const std::string& channelId) const { return FDic.count(channelId) != 0; }
  // Removes every id (caRemove for each).
  void Clear();
  int Count() const { return static_cast<int>(FList.size()); }
  const std::vector<std::string>& List() const { return FList; }
  // Visits a snapshot from the last id to the first; an id whose call raises is removed and the
  // walk goes on; `stop` ends it early. Nothing for an empty callback.
  void Iterate(const TClientChannelIterate& iter);

  void SetOnChange(TClientChannelChange handler) { FOnChange = std::move(handler); }

 private:
  void Changed(const std::string& channelId, TClientChannelChangeAction action);

  std::vector<std::string> FList;
  std::unordered_set<std::string> FDic;
  TClientChannelChange FOnChange;
};

class TMyWebSocketClient : private client_detail::WsLinkOwner {
 public:
  static constexpr uint16_t kDefaultPort = 8080;
  static constexpr int kConnectTimeoutMs = 5000;
  static constexpr int kWriteTimeoutMs = 5000;
  static constexpr int kWriteRealWaitMs = 2000;  // the least real time a write is given
  static constexpr int kHeartbeatIntervalMs = 300000;
  static constexpr int kWatchdogIntervalMs = 10000;
  static constexpr uint16_t kNormalClosure = 1000;

  using TOnConnect = std::function<void(const TWSConnection& connection)>;
  using TOnDisconnect = std::function<void(const TWSConnection& connection, int code)>;
  using TOnError = std::function<void(const TWSConnection& connection, const std::string& error)>;
  // The exception's message: exceptions do not cross the network thread.
  using TOnException =
      std::function<void(const TWSConnection& connection, const std::string& message)>;
  using TOnBinary = std::function<void(const TWSConnection& connection, const std::string& data)>;
  // The frame and data arrays live only during the call.
  using TOnCmd = std::function<void(const TWSConnection& connection, const std::string& text,
                                    const TJsonArray& frame, int cmd, const TJsonArray& data)>;
  using TOnCmdChannel = std::function<void(
      const TWSConnection& connection, const std::string& text, const TJsonArray& frame,
      int channelCmd, const std::string& channelId, int dataCmd, const TJsonArray& data)>;
  // Takes a received frame's text before it is parsed into a document; true when it handled the
  // frame whole, which then takes no further road and fires no command event.
  using TOnFrameText =
      std::function<bool(const TWSConnection& connection, const std::string& text)>;
  using TOnCmdChannelPublish = std::function<void(
      const TWSConnection& connection, const std::string& text, const TJsonArray& frame,
      const std::string& channelId, int dataCmd, const TJsonArray& data)>;

  // Binds to `loop`, or to the calling thread's loop. Inactive and disconnected.
  explicit TMyWebSocketClient(platform::MessageLoop* loop = nullptr);
  virtual ~TMyWebSocketClient();
  TMyWebSocketClient(const TMyWebSocketClient&) = delete;
  TMyWebSocketClient& operator=(const TMyWebSocketClient&) = delete;

  bool Active() const { return FActive; }
  // True starts connecting (and the watchdog); false disconnects and stops the retries.
  void SetActive(bool value);

  // Each sends only when IsConnnected; otherwise the frame is dropped without a line.
  void SendText(std::string_view text);
  // Nothing for a null frame (a null document).
  void SendCmd(const TJsonArray& protocolJA);
  void SendCmd(int cmd, const TJsonArray* dataJA = nullptr);
  void SendChannelCmd(int mainCmd, std::string_view channelId, int dataCmd,
                      const TJsonArray* dataJA = nullptr);
  // Records the id in the registry (also while not connected), then sends.
  void SendChannelSubscribe(const std::string& channelId, int dataCmd = 0,
                            const TJsonArray* dataJA = nullptr);
  // Removes the id from the registry, then sends.
  void SendChannelUnsubscribe(const std::string& channelId, int dataCmd = 0,
                              const TJsonArray* dataJA = nullptr);
  void SendChannelPublish(std::string_view channelId, int dataCmd,
                          const TJsonArray* dataJA = nullptr);

  // Active, the library connection exists and IsConnected (spelled with three n).
  bool IsConnnected() const;
  bool IsConnected() const { return FIsConnected; }
  bool IsReconnecting() const { return FIsReconnecting; }
  TClientChannel& ClientChannel() { return FClientChannel; }

  // The received bytes that may wait for a busy loop before the network stops reading
  // (platform::kDefaultMaxWaitingBytes unless set), and those waiting now.
  using WsLinkOwner::SetMaxWaitingBytes;
  using WsLinkOwner::WaitingBytes;
  using WsLinkOwner::FramesReceived;

  const std::string& ServerHost() const { return FServerHost; }
  void SetServerHost(std::string value) { FServerHost = std::move(value); }
  uint16_t ServerPort() const { return FServerPort; }
  void SetServerPort(uint16_t value) { FServerPort = value; }
  // The request path; a "/" is put in front when it lacks one.
  const std::string& URLParameterText() const { return FURLParameterText; }
  void SetURLParameterText(std::string value) { FURLParameterText = std::move(value); }
  // Basic authentication of the handshake, taken at every connect.
  bool AuthEnabled() const { return FAuthEnabled; }
  void SetAuthEnabled(bool value) { FAuthEnabled = value; }
  const std::string& UserId() const { return FUserId; }
  void SetUserId(std::string value) { FUserId = std::move(value); }
  const std::string& UserPwd() const { return FUserPwd; }
  void SetUserPwd(std::string value) { FUserPwd = std::move(value); }

  void SetOnConnect(TOnConnect handler) { FOnConnect = std::move(handler); }
  void SetOnDisconnect(TOnDisconnect handler) { FOnDisconnect = std::move(handler); }
  void SetOnError(TOnError handler) { FOnError = std::move(handler); }
  void SetOnException(TOnException handler) { FOnException = std::move(handler); }
  void SetOnBinary(TOnBinary handler) { FOnBinary = std::move(handler); }
  void SetOnCmd(TOnCmd handler) { FOnCmd = std::move(handler); }
  void SetOnCmdChannel(TOnCmdChannel handler) { FOnCmdChannel = std::move(handler); }
  void SetOnCmdChannelPublish(TOnCmdChannelPublish handler) {
    FOnCmdChannelPublish = std::move(handler);
  }
  void SetOnFrameText(TOnFrameText handler) { FOnFrameText = std::move(handler); }

 protected:
  // The library's events.
  virtual void DoConnect(const TWSConnection& connection);
  virtual void DoDisconnect(const TWSConnection& connection, int code);
  virtual void DoBinary(const TWSConnection& connection, const std::string& data);
  virtual void DoError(const TWSConnection& connection, const std::string& error);
  virtual void DoException(const TWSConnection& connection, const std::string& message);
  virtual void DoMessage(const TWSConnection& connection, std::string text);
  // Each fires its event when a handler is set.
  virtual void DoOnConnect(const TWSConnection& connection);
  virtual void DoOnDisconnect(const TWSConnection& connection, int code);
  virtual void DoOnError(const TWSConnection& connection, const std::string& error);
  virtual void DoOnException(const TWSConnection& connection, const std::string& message);
  virtual void DoOnBinary(const TWSConnection& connection, const std::string& data);
  virtual void DoOnCmd(const TWSConnection& connection, const std::string& text,
                       const TJsonArray& frame, int cmd, const TJsonArray& data);
  virtual void DoOnCmdChannel(const TWSConnection& connection, const std::string& text,
                              const TJsonArray& frame, int channelCmd,
                              const std::string& channelId, int dataCmd, const TJsonArray& data);
  virtual void DoOnCmdChannelPublish(const TWSConnection& connection, const std::string& text,
                                     const TJsonArray& frame, const std::string& channelId,
                                     int dataCmd, const TJsonArray& data);
  // Subscribes every registered id again, the last added first.
  virtual void CheckSubscribeChannels();
  virtual void DoCmd(const TWSConnection& connection, const std::string& text,
                     const TJsonArray& frame, int cmd, const TJsonArray& data);
  virtual void DoCmdChannel(const TWSConnection& connection, const std::string& text,
                            const TJsonArray& frame, int channelCmd, const std::string& channelId,
                            int dataCmd, const TJsonArray& data);
  // Classifies a parsed frame and hands it to DoCmd or DoCmdChannel; raises for a malformed one.
  virtual void ProcessProtocol(const TWSConnection& connection, const std::string& text,
                               const TJsonArray& frame);
  virtual void DoActivate();
  virtual void DoDeactivate();

 private:
  void ProcessRecvText(const TWSConnection& connection, const std::string& text);
  // The frame-text handler's answer; a handler that raises has taken the frame (logged).
  bool TakenAsFrameText(const TWSConnection& connection, const std::string& text);
  void StartAttempt();
  void BeginAttempt();
  void CheckWatchdog();
  void WatchWrites();
  void StartWriteTimer(int delayMs);
  void OnWriteTimer();

  // The link's events, on the loop.
  void OnLinkOpened(const TWSConnection& connection) override;
  void OnLinkAttemptFailed(const TWSConnection& connection, const std::string& error) override;
  void OnLinkMessage(const TWSConnection& connection, std::string text) override;
  void OnLinkBinaryMessage(const TWSConnection& connection, const std::string& data) override;
  void OnLinkFailure(const TWSConnection& connection, const std::string& error) override;
  void OnLinkEnded(const TWSConnection& connection, int code) override;
  void OnLinkThreadException(const TWSConnection& connection, const std::string& message) override;

  bool FActive = false;
  bool FIsConnected = false;
  bool FIsReconnecting = false;
  bool FIsDestroying = false;
  std::string FServerHost = "127.0.0.1";
  uint16_t FServerPort = kDefaultPort;
  std::string FURLParameterText = "/WS";
  bool FAuthEnabled = false;
  std::string FUserId;
  std::string FUserPwd;
  TClientChannel FClientChannel;

  uint64_t FWriteTarget = 0;  // writes that must be done when the write timer fires
  std::chrono::steady_clock::time_point FWriteWatchedAt;  // when FWriteTarget was taken
  platform::TimerId FWatchdogTimer = 0;
  platform::TimerId FWriteTimer = 0;

  TOnConnect FOnConnect;
  TOnDisconnect FOnDisconnect;
  TOnError FOnError;
  TOnException FOnException;
  TOnBinary FOnBinary;
  TOnCmd FOnCmd;
  TOnCmdChannel FOnCmdChannel;
  TOnCmdChannelPublish FOnCmdChannelPublish;
  TOnFrameText FOnFrameText;
};
