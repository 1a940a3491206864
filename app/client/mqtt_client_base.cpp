/*
 * Runs one MQTT connection from a single message loop. Requests go down to the link under a
 * numeric id, and the link's events come back through a queue, where the id is compared with the
 * current attempt or connection so that late events of a given-up one are dropped. A successful
 * acknowledgement turns the attempt into the connection and sends the remembered topics again.
 * Refusals, errors and lost connections lead to the watchdog, which retries with the settings
 * copied at activation until a connection stands. Two more timers give up a connection whose
 * writes or incoming packet have stopped moving.
 */
#include "app/client/mqtt_client_base.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

#include "app/client/exception_log.h"
#include "app/client/mqtt_link.h"
#include "app/client/server_settings.h"
#include "app/foundation/my_log.h"
#include "app/foundation/sys_utils.h"
#include "platform/loop_bridge.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace {

// The account as the program is built: the maker's broker, its user and password.
constexpr char kDefaultServerHost[] = "127.0.0.1";
constexpr char kDefaultUserName[] = "tavu";
constexpr char kDefaultAccountPassword[] = "tavuMQ82";

constexpr char kLogTag[] = "MQ_EX";
using client_detail::kExceptionTag;
constexpr char kSuccessName[] = "Success";
constexpr char kMqttWriteTimedOut[] = "Write timed out";
constexpr char kMqttPacketStalled[] = "Packet stalled";

// The placeholders are filled in order from the list passed to DebugOutput, so a format and its
// call must change together. The Korean endings of the two Reconnect lines mean "before the stop"
// and "after the start".
constexpr char kLogReconnectBefore[] = "[%s][%s] Reconnect|ServerHost=%s|ServerPort=%d|중지전";
constexpr char kLogReconnectAfter[] = "[%s][%s] Reconnect|ServerHost=%s|ServerPort=%d|시작후";
constexpr char kLogConnect[] =
    "[%s][%s] ======>Connect|Success|ServerHost=%s|ServerPort=%d|ReasonCode=%d|ReasonName=%s";
constexpr char kLogConnectRefused[] =
    "[%s][%s] ======>Connect|Refused|ServerHost=%s|ServerPort=%d|ReasonCode=%d|ReasonName=%s";
constexpr char kLogDisconnect[] =
    "[%s][%s] ======>Disconnect|ServerHost=%s|ServerPort=%d|ReasonCode=%d|ReasonName=%s";
constexpr char kLogDisconnectWatchDog[] =
    "[%s][%s] ======>Disconnect|ServerHost=%s|ServerPort=%d|WatchDogTimer.Enabled";
constexpr char kLogMqttError[] = "[%s][%s]======>Error|ServerHost=%s|ServerPort=%d|Error=%s";
constexpr char kLogMqttException[] = "[%s][%s] ======>Exception|ServerHost=%s|ServerPort=%d|E=%s";
constexpr char kLogWatchDogOff[] = "[%s] WatchDogTimer|Active=False|IsConnected=%d";
constexpr char kLogWatchDogOn[] = "[%s] WatchDogTimer|Active=True|IsConnected=%d";

}  // namespace

// ----- The account -----

TMQTTAccountSettings TMQTTAccountSettings::Defaults() {
  // The values follow the field order of the struct: host, port, user name, password. The three
  // texts have the same type, so a swap would still compile.
  return TMQTTAccountSettings{kDefaultServerHost, TMQTTClientBase::kDefaultPort, kDefaultUserName,
                              kDefaultAccountPassword};
}

// Returns the one shared object by reference. The constructor copies it through ApplyAccount, so a
// change here reaches clients created afterwards, while existing ones keep their copy.
TMQTTAccountSettings& MQTTAccountSettings() {
  static TMQTTAccountSettings settings = TMQTTAccountSettings::Defaults();
  return settings;
}

// ----- The token between the library's threads and the loop -----

namespace client_detail {

// One link event, held by value until the loop handles it. The code is used by kConnAck and
// kClosed and is 0 otherwise; the payload is filled for kMessage, whose topic travels in text.
struct MqttEvent {
  enum Kind { kConnAck, kFailed, kMessage, kClosed, kException } kind;
  uint64_t id;
  int code;
  std::string text;  // reason name, error, message or topic
  std::string payload;
};

}  // namespace client_detail

using client_detail::MqttEvent;

// The link's sink on one side and the client's queue on the other: each OnLink override moves its
// arguments into an event, and Deliver later calls the client method of the same name. The client
// and the link share it, so it has to be detached before the client goes away.
class TMQTTClientBase::Bridge final
    : public client_detail::MqttLinkSink,
      public platform::LoopBridge<TMQTTClientBase, MqttEvent> {
 public:
  Bridge(TMQTTClientBase* client, platform::TaskRunner runner)
      : LoopBridge(client, std::move(runner), "TMQTTClientBase.Deliver",
                   platform::HandOver::kAtBurstEnd) {}

  void OnLinkConnAck(uint64_t id, int reasonCode, std::string reasonName) override {
    Queue({MqttEvent::kConnAck, id, reasonCode, std::move(reasonName), {}});
  }
  void OnLinkFailed(uint64_t id, std::string error) override {
    Queue({MqttEvent::kFailed, id, 0, std::move(error), {}});
  }
  void OnLinkMessage(uint64_t id, std::string topic, std::string payload) override {
    Queue({MqttEvent::kMessage, id, 0, std::move(topic), std::move(payload)});
  }
  void OnLinkClosed(uint64_t id, int reasonCode, std::string reasonName) override {
    Queue({MqttEvent::kClosed, id, reasonCode, std::move(reasonName), {}});
  }
  void OnLinkException(uint64_t id, std::string message) override {
    Queue({MqttEvent::kException, id, 0, std::move(message), {}});
  }
  void OnLinkBurstEnd() override { EndBurst(); }

 private:
  // Both strings count, because a message keeps its topic in one and its body in the other.
  size_t EventHeapBytes(const MqttEvent& event) const override {
    return platform::HeapBytes(event.text) + platform::HeapBytes(event.payload);
  }
  void DeliverFailed(const std::string& deliverName, std::exception_ptr error) override {
    MyDebug().DebugOutput(deliverName + "|" + platform::DescribeException(error), false, true,
                          kExceptionTag);
  }
  // The strings are lent to the client by reference and belong to the event, so a handler that
  // needs them later must copy them.
  void Deliver(TMQTTClientBase& c, MqttEvent& event) override {
    switch (event.kind) {
      case MqttEvent::kConnAck:
        return c.OnLinkConnAck(event.id, event.code, event.text);
      case MqttEvent::kFailed:
        return c.OnLinkFailed(event.id, event.text);
      case MqttEvent::kMessage:
        return c.OnLinkMessage(event.id, event.text, event.payload);
      case MqttEvent::kClosed:
        return c.OnLinkClosed(event.id, event.code, event.text);
      case MqttEvent::kException:
        return c.OnLinkException(event.id, event.text);
    }
  }
};

// ----- TMQTTClientBase -----

TMQTTClientBase::TMQTTClientBase(platform::MessageLoop* loop)
    : FMaxMessageBytes(ServerSettings().MQTTMaxMessageBytes) {
  ApplyAccount(MQTTAccountSettings());
  FBridge = std::make_shared<Bridge>(
      this, platform::TaskRunner::For(loop != nullptr ? loop : platform::MessageLoop::Current()));
}

TMQTTClientBase::~TMQTTClientBase() {
  // The order matters. The timers capture a bare this and are killed first, while FBridge can
  // still name the loop. Detach then cuts the way back to this object before the link is closed,
  // since closing may still produce events.
  FIsDestroying = true;
  KillTimer(FWatchDogTimer);
  KillTimer(FWriteTimer);
  KillTimer(FStallTimer);
  FActive = false;
  FBridge->Detach();
  // Disconnects and joins the library's worker; its last events go nowhere.
  FLink.reset();
}

// The thread checks of construction ask before the bridge is made: no loop yet.
platform::MessageLoop* TMQTTClientBase::Loop() const {
  return FBridge ? FBridge->Runner().LoopWhileAlive() : nullptr;
}

void TMQTTClientBase::SetMaxWaitingBytes(size_t bytes) { FBridge->SetMaxWaitingBytes(bytes); }

size_t TMQTTClientBase::WaitingBytes() const { return FBridge->WaitingBytes(); }

uint64_t TMQTTClientBase::MessagesReceived() const {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  return FLink != nullptr ? FLink->MessagesReceived() : 0;
}

// Takes the id by reference and sets it to 0 even when the loop is already gone, because a
// non-zero id is what WatchWrites, SetWatchDogEnabled and WatchDogEnabled read as "running".
void TMQTTClientBase::KillTimer(platform::TimerId& id) {
  if (id == 0) return;
  if (platform::MessageLoop* loop = Loop()) loop->KillTimer(id);
  id = 0;
}

void TMQTTClientBase::ApplyAccount(const TMQTTAccountSettings& account) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  FServerHost = account.ServerHost;
  FServerPort = account.ServerPort;
  FUserName = account.UserName;
  FPassword = account.Password;
}

bool TMQTTClientBase::IsConnAckSuccess(int reasonCode, std::string_view reasonName) {
  return reasonCode == 0 || platform::SameText(reasonName, kSuccessName);
}

std::string TMQTTClientBase::NewClientId() {
  std::string digits;
  // A GUID text in braces has 38 characters; without braces and hyphens 32 remain, of which the
  // first 23 are kept. The MQTT standard obliges servers to accept ids of 1 to 23 letters and
  // digits.
  for (const char c : NewGuidText()) {
    if (c != '{' && c != '}' && c != '-') digits += c;
  }
  digits.resize(std::min(digits.size(), kClientIdLength));
  return digits;
}

void TMQTTClientBase::SetActive(bool value) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  if (value == FActive) return;
  if (value) {
    Start();
  } else {
    Stop();
  }
}

void TMQTTClientBase::Start() {
  if (FActive) return;
  FActive = true;
  std::scoped_lock lock(FLock);
  // The link is made at the first activation and kept through Stop, so a null FLink means that the
  // client was never activated.
  if (FLink == nullptr) FLink = std::make_unique<client_detail::MqttLink>(FBridge);
  // Connect reads these copies, not the public settings, so a host or account set while active
  // waits for the next Stop and Start. FMaxMessageBytes is not copied and counts from the next
  // attempt.
  FLinkHost = FServerHost;
  FLinkPort = FServerPort;
  FLinkUserName = FUserName;
  FLinkPassword = FPassword;
  Connect();
}

void TMQTTClientBase::Connect() {
  client_detail::MqttLinkSettings settings;
  settings.Host = FLinkHost;
  settings.Port = FLinkPort;
  // Each attempt gets a new id, so the broker sees a retry as a new client and holds no
  // subscriptions for it; DoMQTTConnect has to send them again.
  settings.ClientId = NewClientId();
  settings.UserName = FLinkUserName;
  settings.Password = FLinkPassword;
  settings.ConnectTimeoutMs = kConnectTimeoutMs;
  settings.KeepAliveSec = kKeepAliveSec;
  settings.MaxMessageBytes = FMaxMessageBytes;
  FAttemptId = FLink->Connect(settings);
}

void TMQTTClientBase::Stop() {
  if (!FActive) return;
  // Cleared before the disconnect, because DoMQTTDisconnect arrives later and starts the watchdog
  // if the client still counts as active.
  FActive = false;
  std::scoped_lock lock(FLock);
  DeactivateConnection();
  SetWatchDogEnabled(false);
}

void TMQTTClientBase::DeactivateConnection() {
  if (FLink == nullptr) return;
  if (FAttemptId != 0) FLink->Disconnect(FAttemptId);
  if (FConnectionId != 0) FLink->Disconnect(FConnectionId);
  // A late acknowledgement of the dropped attempt no longer matches and is ignored. FConnectionId
  // stays set on purpose: OnLinkClosed needs it to recognise the close and report the disconnect.
  FAttemptId = 0;
}

void TMQTTClientBase::Reconnect(int delayMs) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  MyDebug().DebugOutput(kLogReconnectBefore, {ClassName(), FName, FServerHost, FServerPort}, false,
                        true, kLogTag);
  if (FActive) Stop();
  FBridge->PostToClient(
      [](TMQTTClientBase& c) {
        // A client that was never activated stays down. One that was stopped before the call is
        // started, since only the link is tested here and not FActive.
        if (c.FLink == nullptr) return;
        c.Start();
        MyDebug().DebugOutput(kLogReconnectAfter,
                              {c.ClassName(), c.FName, c.FServerHost, c.FServerPort}, false, true,
                              kLogTag);
      },
      std::chrono::milliseconds(delayMs));
}

// ----- Requests -----

void TMQTTClientBase::Publish(const std::string& topic, const std::string& text) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  std::scoped_lock lock(FLock);
  if (FIsDestroying || !FIsConnected || topic.empty()) return;
  FLink->Publish(FConnectionId, topic, text);
  // Has to come after FLink->Publish, so that the queued count taken as the target includes this
  // text.
  WatchWrites();
  if (FOnAfterPublish) FOnAfterPublish(*this, topic, text);
}

void TMQTTClientBase::Subscribe(const std::string& topic, bool force) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  std::scoped_lock lock(FLock);
  if (!FIsConnected) return;
  // Entries outlive a disconnect while the broker's subscriptions do not, so after a reconnection
  // a recorded topic needs force to be sent again.
  if (!force && FSubDic.count(topic) != 0) return;
  FSubDic[topic] = platform::Now();
  FLink->Subscribe(FConnectionId, topic);
}

void TMQTTClientBase::UnSubscribe(const std::string& topic) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  std::scoped_lock lock(FLock);
  // The connection is tested first, so while disconnected the erase does not run and the topic
  // stays recorded for the next connection.
  if (!FIsConnected || FSubDic.erase(topic) == 0) return;
  FLink->Unsubscribe(FConnectionId, topic);
}

void TMQTTClientBase::AddChannelRefCount(const std::string& channelId) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  std::scoped_lock lock(FLock);
  // Counted even without a connection; DoMQTTConnect picks the channel up later. With a
  // connection, going from 0 to 1 subscribes, and going from 1 to 2 finds the topic recorded and
  // sends nothing. The nested Subscribe locks FLock again, which is why the mutex is recursive.
  ++FChannelIdRefCountDic[channelId];
  if (FIsConnected) Subscribe(channelId, false);
}

void TMQTTClientBase::RemoveChannelRefCount(const std::string& channelId) {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  std::scoped_lock lock(FLock);
  // From 2 the count falls to 1 and nothing is sent; from 1 it falls to 0 and the channel is
  // dropped. An unknown channel gets an entry that stays at 0, and a topic of that name recorded
  // by a plain Subscribe is dropped as well. Entries at 0 remain in the map.
  int& count = FChannelIdRefCountDic[channelId];
  count = std::max(0, count - 1);
  if (count != 0) return;
  if (FIsConnected) {
    UnSubscribe(channelId);
    return;
  }
  // The last subscriber left while the connection was down: the broker holds nothing of a
  // clean-start session, so forgetting the topic is the whole unsubscribe.
  FSubDic.erase(channelId);
}

bool TMQTTClientBase::IsSubscribed(const std::string& topic) const {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  std::scoped_lock lock(FLock);
  return FSubDic.count(topic) != 0;
}

std::vector<std::string> TMQTTClientBase::SubscribedTopics() const {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  std::scoped_lock lock(FLock);
  std::vector<std::string> topics;
  topics.reserve(FSubDic.size());
  for (const auto& entry : FSubDic) topics.push_back(entry.first);
  return topics;
}

int TMQTTClientBase::ChannelRefCount(const std::string& channelId) const {
  TAVU_DCHECK_LOOP_THREAD(Loop());
  std::scoped_lock lock(FLock);
  // Looked up with find, so that asking about an unknown channel does not add an entry.
  const auto it = FChannelIdRefCountDic.find(channelId);
  return it != FChannelIdRefCountDic.end() ? it->second : 0;
}

// ----- Write time-out -----

void TMQTTClientBase::WatchWrites() {
  // A running timer keeps its older target, so steady publishing cannot push the deadline back.
  // OnWriteTimer starts the next round for whatever was queued meanwhile.
  if (FWriteTimer != 0) return;
  platform::MessageLoop* loop = Loop();
  if (loop == nullptr) return;
  FWriteTarget = FLink->WritesQueued();
  FWriteWatchedAt = std::chrono::steady_clock::now();
  StartWriteTimer(kWriteTimeoutMs);
}

void TMQTTClientBase::StartWriteTimer(int delayMs) {
  FWriteTimer = Loop()->StartTimer(std::chrono::milliseconds(delayMs), [this] { OnWriteTimer(); },
                                   platform::TimerKind::OneShot);
}

void TMQTTClientBase::OnWriteTimer() {
  // The one-shot timer has already fired, so its id is just forgotten; WatchWrites would refuse to
  // start while it is set.
  FWriteTimer = 0;
  if (FLink == nullptr) return;
  // With 3 publishes queued at the start the target is 3. If 3 are done when the timer fires and 5
  // are queued by then, a new round starts with target 5; if only 2 are done, the connection is
  // given up once enough real time has passed.
  if (FLink->WritesDone() < FWriteTarget) {
    // The loop's clock may run ahead of the network (a virtual one does): a publish also gets
    // some real seconds before it counts as stalled.
    if (std::chrono::steady_clock::now() - FWriteWatchedAt <
        std::chrono::milliseconds(kWriteRealWaitMs)) {
      // The target and FWriteWatchedAt are left alone, so the real time adds up over the rounds
      // until it reaches kWriteRealWaitMs.
      return StartWriteTimer(kWriteRealWaitMs);
    }
    DoError(kMqttWriteTimedOut);
    return;
  }
  if (FLink->WritesDone() < FLink->WritesQueued()) WatchWrites();
}

// ----- Stalled packets -----

void TMQTTClientBase::OnStallTimer() {
  // Between packets silence is normal, so the watch is dropped and the next packet starts with a
  // fresh baseline.
  if (FLink == nullptr || FConnectionId == 0 || !FLink->InPacket()) {
    FStallWatched = false;
    return;
  }
  const uint64_t bytes = FLink->BytesReceived();
  const auto now = std::chrono::steady_clock::now();
  // Giving up takes two ticks with the same byte count inside a packet. With 500 bytes at one tick
  // and 500 at the next, 30 seconds later, the packet is stalled; with 700 the new count becomes
  // the baseline.
  if (!FStallWatched || bytes != FStallBytes) {
    FStallWatched = true;
    FStallBytes = bytes;
    FStallSeenAt = now;
    return;
  }
  // The loop's clock may run ahead of the network (a virtual one does): checked again at the
  // next tick.
  if (now - FStallSeenAt < std::chrono::milliseconds(kPacketRealWaitMs)) return;
  FStallWatched = false;
  // Stopped before the error is reported, so the same stall is not reported again; the next
  // successful acknowledgement starts a new timer.
  KillTimer(FStallTimer);
  DoError(kMqttPacketStalled);
}

// ----- Library events -----

void TMQTTClientBase::OnLinkConnAck(uint64_t id, int reasonCode, const std::string& reasonName) {
  if (id != FAttemptId) return;  // an attempt given up meanwhile
  FAttemptId = 0;
  if (reasonCode == 0) {
    // Set before DoMQTTConnect, whose subscriptions are sent under this id.
    FConnectionId = id;
    FStallWatched = false;
    KillTimer(FStallTimer);
    if (platform::MessageLoop* loop = Loop()) {
      FStallTimer = loop->StartTimer(std::chrono::milliseconds(kPacketStallMs),
                                     [this] { OnStallTimer(); });
    }
  }
  DoMQTTConnect(reasonCode, reasonName);
}

void TMQTTClientBase::OnLinkFailed(uint64_t id, const std::string& error) {
  if (id != FAttemptId) return;
  // Cleared first, so that the watchdog start inside DoError finds no attempt left to disconnect.
  FAttemptId = 0;
  DoError(error);
}

void TMQTTClientBase::OnLinkMessage(uint64_t id, const std::string& topic,
                                    const std::string& payload) {
  if (id != FConnectionId) return;
  DoMQTTPublish(topic, payload);
}

void TMQTTClientBase::OnLinkClosed(uint64_t id, int reasonCode, const std::string& reasonName) {
  if (id != FConnectionId) return;
  FConnectionId = 0;
  // Both timers measure this one connection and end with it; the watchdog is separate and may be
  // started by the handler below.
  KillTimer(FWriteTimer);
  KillTimer(FStallTimer);
  DoMQTTDisconnect(reasonCode, reasonName);
}

void TMQTTClientBase::OnLinkException(uint64_t id, const std::string& message) {
  // Id 0 names no attempt or connection, so such an exception is always passed on; one with an
  // outdated id is dropped.
  if (id != 0 && id != FAttemptId && id != FConnectionId) return;
  if (id != 0 && id == FAttemptId) FAttemptId = 0;
  DoException(message);
}

void TMQTTClientBase::DoMQTTConnect(int reasonCode, const std::string& reasonName) {
  std::scoped_lock lock(FLock);
  if (FIsDestroying) return;
  if (!IsConnAckSuccess(reasonCode, reasonName)) {
    // A refusal (a wrong password above all) must be visible in the log.
    MyDebug().DebugOutput(kLogConnectRefused,
                          {ClassName(), FName, FServerHost, FServerPort, reasonCode, reasonName},
                          false, true, kLogTag);
    StartWatchDog();
    return;
  }
  MyDebug().DebugOutput(kLogConnect,
                        {ClassName(), FName, FServerHost, FServerPort, reasonCode, reasonName},
                        false, true, kLogTag);
  // Must be set before the loop below, because Subscribe does nothing while it is false.
  FIsConnected = true;
  // The counts survive the reconnection: a channel that someone still holds is taken again
  // with the table.
  std::vector<std::string> topics = SubscribedTopics();
  // Finds channels counted while disconnected, which have no table entry yet. With A in the table,
  // B counted twice but not recorded, and C at 0, the list becomes A and B.
  for (const auto& [channelId, count] : FChannelIdRefCountDic) {
    if (count > 0 && FSubDic.count(channelId) == 0) topics.push_back(channelId);
  }
  // Walks a copy, since Subscribe writes to FSubDic. It is forced because recorded topics would
  // otherwise be skipped.
  for (const std::string& topic : topics) Subscribe(topic, true);
  if (FOnConnect) FOnConnect(*this);
}

void TMQTTClientBase::DoMQTTDisconnect(int reasonCode, const std::string& reasonName) {
  std::scoped_lock lock(FLock);
  if (FIsDestroying) return;
  MyDebug().DebugOutput(kLogDisconnect,
                        {ClassName(), FName, FServerHost, FServerPort, reasonCode, reasonName},
                        false, true, kLogTag);
  // Cleared before the handler runs, so a publish made from it is dropped. The topic table is left
  // as it is for the next connection.
  FIsConnected = false;
  if (FOnDisconnect) FOnDisconnect(*this);
  // Read after the handler, which may itself have stopped the client; a wanted stop must not lead
  // to a retry.
  if (!FActive) return;
  MyDebug().DebugOutput(kLogDisconnectWatchDog, {ClassName(), FName, FServerHost, FServerPort},
                        false, true, kLogTag);
  SetWatchDogEnabled(true);
}

void TMQTTClientBase::DoMQTTPublish(const std::string& topic, const std::string& text) {
  if (FIsDestroying || !FOnPublish) return;
  try {
    FOnPublish(topic, text);
  } catch (...) {
    // A handler's failure stays with the handler.
  }
}

void TMQTTClientBase::DoError(const std::string& error) {
  try {
    if (FOnError) FOnError(*this, error);
    MyDebug().DebugOutput(kLogMqttError, {ClassName(), FName, FServerHost, FServerPort, error}, false,
                          true, kLogTag);
    StartWatchDog();
  } catch (...) {
  }
}

void TMQTTClientBase::DoException(const std::string& message) {
  try {
    if (FOnException) FOnException(*this, message);
    MyDebug().DebugOutput(kLogMqttException, {ClassName(), FName, FServerHost, FServerPort, message},
                          false, true, {kLogTag, kExceptionTag});
    StartWatchDog();
  } catch (...) {
  }
}

// ----- Watchdog -----

void TMQTTClientBase::StartWatchDog() {
  // The disconnect goes to the end of the queue, after the events that arrived meanwhile.
  FBridge->PostToClient([attempt = FAttemptId, connection = FConnectionId](TMQTTClientBase& c) {
    if (c.FLink == nullptr) return;
    // The ids were taken when the error occurred and are compared again here, so an attempt or
    // connection begun since then is not ended by an older error.
    if (attempt != 0 && attempt == c.FAttemptId) {
      c.FLink->Disconnect(attempt);
      c.FAttemptId = 0;
    }
    // FConnectionId is not cleared here; OnLinkClosed does that when the close is reported.
    if (connection != 0 && connection == c.FConnectionId) c.FLink->Disconnect(connection);
  });
  SetWatchDogEnabled(true);
}

void TMQTTClientBase::SetWatchDogEnabled(bool enabled) {
  if (!enabled) {
    KillTimer(FWatchDogTimer);
    return;
  }
  if (FWatchDogTimer != 0 || FIsDestroying) return;
  if (platform::MessageLoop* loop = Loop()) {
    FWatchDogTimer = loop->StartTimer(std::chrono::milliseconds(kWatchDogIntervalMs), [this] { DoWatchdogTimer(); });
  }
}

void TMQTTClientBase::DoWatchdogTimer() {
  if (FLink != nullptr && !FIsConnected) {
    MyDebug().DebugOutput(kLogWatchDogOff, {FName, FIsConnected ? 1 : 0}, false, true, kLogTag);
    // Gives up an attempt that is still open, so that Connect does not overwrite the id of a live
    // one.
    DeactivateConnection();
    FBridge->PostToClient([](TMQTTClientBase& c) {
      // A client stopped meanwhile stays down.
      if (!c.FActive || c.FLink == nullptr) return;
      c.Connect();
      MyDebug().DebugOutput(kLogWatchDogOn, {c.FName, c.FIsConnected ? 1 : 0}, false, true,
                            kLogTag);
    });
  }
  // Stays on until a connection stands. An attempt begun at a tick times out after 3 seconds and
  // the next tick follows 2 seconds later. If an old connection has not reported its close yet,
  // the timer goes off here and DoMQTTDisconnect starts it again.
  SetWatchDogEnabled(!FIsConnected);
}
