#pragma once
// TMQTTClientBase: the common MQTT 5 client of the program's two broker accounts ("MainMQ" for
// data, "MessengerMQ" for the messenger). It connects with the account, keeps the table of
// subscribed topics and the subscriber counts per channel id (both outlive reconnections and are
// subscribed again at every connect), publishes texts at QoS 0 without retain, and restarts a lost
// or refused connection with its own 5000 ms watchdog until a connect acknowledgement succeeds.
//
// It lives on the user-interface thread of its loop: every operation, handler and timer runs
// there. The library's threads only post their events to that loop, through a token that the
// destructor cuts, so nothing reaches a destroyed client. The account password is never logged.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/message_loop.h"

namespace client_detail {
class MqttLink;
}

// The broker account of both MQTT connections: a setting of the program. The defaults are the
// maker's broker port 8082, the user name "tavu" and the built-in eight-character password.
struct TMQTTAccountSettings {
  std::string ServerHost;
  uint16_t ServerPort = 0;
  std::string UserName;
  std::string Password;

  static TMQTTAccountSettings Defaults();
};

// The process-wide account setting that new clients take; change it before creating them.
// User-interface thread.
TMQTTAccountSettings& MQTTAccountSettings();

class TMQTTClientBase {
 public:
  static constexpr uint16_t kDefaultPort = 8082;
  static constexpr int kWatchDogIntervalMs = 5000;
  static constexpr int kConnectTimeoutMs = 3000;
  // A publish not written to the connection within this time gives the connection up.
  static constexpr int kWriteTimeoutMs = 10000;
  static constexpr int kWriteRealWaitMs = 2000;  // the least real time a publish is given
  static constexpr int kKeepAliveSec = 300;
  // A packet whose bytes stop coming for this time gives the connection up (the keep-alive
  // would wait for minutes), checked as often; the broker also gets some real seconds.
  static constexpr int kPacketStallMs = 30000;
  static constexpr int kPacketRealWaitMs = 2000;
  static constexpr size_t kClientIdLength = 23;

  using TNotifyEvent = std::function<void(TMQTTClientBase& sender)>;
  using TPublishEvent = std::function<void(const std::string& topic, const std::string& text)>;
  using TErrorEvent = std::function<void(TMQTTClientBase& client, const std::string& error)>;
  // The exception's message: exceptions do not cross the library's threads.
  using TExceptionEvent =
      std::function<void(TMQTTClientBase& client, const std::string& message)>;
  using TAfterPublishEvent = std::function<void(TMQTTClientBase& client, const std::string& topic,
                                                const std::string& text)>;

  // Binds to `loop`, or to the calling thread's loop; takes MQTTAccountSettings(). Inactive,
  // without a library connection.
  explicit TMQTTClientBase(platform::MessageLoop* loop = nullptr);
  virtual ~TMQTTClientBase();
  TMQTTClientBase(const TMQTTClientBase&) = delete;
  TMQTTClientBase& operator=(const TMQTTClientBase&) = delete;

  bool Active() const { return FActive; }
  // True creates the library connection (first time) and connects; false disconnects and stops
  // the watchdog. Nothing when the value does not change.
  void SetActive(bool value);

  const std::string& Name() const { return FName; }
  void SetName(std::string value) { FName = std::move(value); }
  // Connection settings, taken when the client is activated.
  const std::string& ServerHost() const { return FServerHost; }
  void SetServerHost(std::string value) { FServerHost = std::move(value); }
  uint16_t ServerPort() const { return FServerPort; }
  void SetServerPort(uint16_t value) { FServerPort = value; }
  const std::string& UserName() const { return FUserName; }
  void SetUserName(std::string value) { FUserName = std::move(value); }
  const std::string& Password() const { return FPassword; }
  void SetPassword(std::string value) { FPassword = std::move(value); }
  void ApplyAccount(const TMQTTAccountSettings& account);

  // Set by a successful connect acknowledgement, cleared by a disconnect.
  bool IsConnected() const { return FIsConnected; }

  // The largest message taken (the remaining length of its packet): a larger one ends the
  // connection before it is read, and the watchdog connects again. ServerSettings()'s value
  // unless set; taken at the next connect.
  size_t MaxMessageBytes() const { return FMaxMessageBytes; }
  void SetMaxMessageBytes(size_t bytes) { FMaxMessageBytes = bytes; }
  // The bytes of the events waiting for the loop, past which the network stops reading
  // (platform::kDefaultMaxWaitingBytes unless set), those waiting now, and the messages
  // read from the broker so far.
  void SetMaxWaitingBytes(size_t bytes);
  size_t WaitingBytes() const;
  uint64_t MessagesReceived() const;

  // While connected and with a topic: publishes at QoS 0, then OnAfterPublish. Otherwise the
  // text is dropped; nothing is kept for later.
  void Publish(const std::string& topic, const std::string& text);
  // While connected: records the topic with the time and subscribes it, unless it is recorded
  // already and `force` is false. Nothing while not connected.
  void Subscribe(const std::string& topic, bool force = false);
  // While connected and recorded: forgets the topic and unsubscribes it.
  void UnSubscribe(const std::string& topic);
  // Counts a subscriber of the channel; subscribes it while connected.
  void AddChannelRefCount(const std::string& channelId);
  // Uncounts one (not below 0); at 0 the channel is unsubscribed, or, while not connected,
  // forgotten, so that the next connection does not take it again.
  void RemoveChannelRefCount(const std::string& channelId);
  // Stops, then starts again after delayMs on the loop.
  void Reconnect(int delayMs);
  void ReconnectDelayed(int delayMs) { Reconnect(delayMs); }

  // The subscription table and the counts, for those who ask.
  bool IsSubscribed(const std::string& topic) const;
  std::vector<std::string> SubscribedTopics() const;
  int ChannelRefCount(const std::string& channelId) const;
  bool WatchDogEnabled() const { return FWatchDogTimer != 0; }

  // A connect acknowledgement counts as success with reason code 0, or with the reason name
  // "Success" in any letter case.
  static bool IsConnAckSuccess(int reasonCode, std::string_view reasonName);
  // The first 23 of the 32 upper-case hexadecimal digits of a new GUID.
  static std::string NewClientId();

  void SetOnConnect(TNotifyEvent handler) { FOnConnect = std::move(handler); }
  void SetOnDisconnect(TNotifyEvent handler) { FOnDisconnect = std::move(handler); }
  void SetOnPublish(TPublishEvent handler) { FOnPublish = std::move(handler); }
  void SetOnError(TErrorEvent handler) { FOnError = std::move(handler); }
  void SetOnException(TExceptionEvent handler) { FOnException = std::move(handler); }
  void SetOnAfterPublish(TAfterPublishEvent handler) { FOnAfterPublish = std::move(handler); }

 protected:
  // The library's connect acknowledgement, disconnect and message events.
  virtual void DoMQTTConnect(int reasonCode, const std::string& reasonName);
  virtual void DoMQTTDisconnect(int reasonCode, const std::string& reasonName);
  virtual void DoMQTTPublish(const std::string& topic, const std::string& text);
  // The class name in log lines.
  virtual const char* ClassName() const { return "TMQTTClientBase"; }
  bool IsDestroying() const { return FIsDestroying; }

 private:
  class Bridge;

  void Start();
  void Stop();
  void Connect();
  // Ends the attempt or connection there is; a connection reports its disconnect later.
  void DeactivateConnection();
  void StartWatchDog();
  // Enabling a running watchdog does not restart it.
  void SetWatchDogEnabled(bool enabled);
  void DoWatchdogTimer();
  void KillTimer(platform::TimerId& id);
  platform::MessageLoop* Loop() const;
  void DoError(const std::string& error);
  void DoException(const std::string& message);
  void WatchWrites();
  void StartWriteTimer(int delayMs);
  void OnWriteTimer();
  void OnStallTimer();

  // Library events, on the loop.
  void OnLinkConnAck(uint64_t id, int reasonCode, const std::string& reasonName);
  void OnLinkFailed(uint64_t id, const std::string& error);
  void OnLinkMessage(uint64_t id, const std::string& topic, const std::string& payload);
  void OnLinkClosed(uint64_t id, int reasonCode, const std::string& reasonName);
  void OnLinkException(uint64_t id, const std::string& message);

  bool FActive = false;
  bool FIsConnected = false;
  bool FIsDestroying = false;
  std::string FName;
  std::string FServerHost;
  uint16_t FServerPort = kDefaultPort;
  std::string FUserName;
  std::string FPassword;
  size_t FMaxMessageBytes = 0;

  mutable std::recursive_mutex FLock;  // guards FSubDic and FChannelIdRefCountDic
  std::map<std::string, platform::TDateTime> FSubDic;
  std::map<std::string, int> FChannelIdRefCountDic;

  std::shared_ptr<Bridge> FBridge;
  std::unique_ptr<client_detail::MqttLink> FLink;
  // Host, port and account copied at activation; the watchdog connects again with them.
  std::string FLinkHost;
  uint16_t FLinkPort = 0;
  std::string FLinkUserName;
  std::string FLinkPassword;
  uint64_t FAttemptId = 0;     // the attempt under way, 0 when none
  uint64_t FConnectionId = 0;  // the acknowledged connection, 0 when none
  uint64_t FWriteTarget = 0;   // publishes that must be written when the write timer fires
  std::chrono::steady_clock::time_point FWriteWatchedAt;  // when FWriteTarget was taken
  platform::TimerId FWatchDogTimer = 0;
  platform::TimerId FWriteTimer = 0;
  platform::TimerId FStallTimer = 0;  // runs while connected
  bool FStallWatched = false;         // a packet under way was seen at the last tick
  uint64_t FStallBytes = 0;           // the link's BytesReceived then
  std::chrono::steady_clock::time_point FStallSeenAt;

  TNotifyEvent FOnConnect;
  TNotifyEvent FOnDisconnect;
  TPublishEvent FOnPublish;
  TErrorEvent FOnError;
  TExceptionEvent FOnException;
  TAfterPublishEvent FOnAfterPublish;
};
