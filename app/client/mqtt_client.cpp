/*
 * Turns frames arriving over the MQTT data connection into callbacks, and requests for market data
 * into topic subscriptions. Incoming text is parsed, classified and passed to the channel or the
 * command callback. In the other direction, the feature methods build a channel id and hand it to
 * SendChannelSubscribe or SendChannelUnsubscribe, which act only while the client is active and
 * connected. A process-wide flag chooses between fast and slow channels at the moment of each
 * call.
 */
#include "app/client/mqtt_client.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "app/client/exception_log.h"
#include "app/client/my_protocols.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"

namespace {

// The per-feature topics of the data account.
constexpr char kTopicTimeAlarm[] = "/time/alarm/";
constexpr char kTopicSimpleRoot[] = "smpl#";
constexpr char kTopicSimpleSise[] = "smpl/sise";
constexpr char kTopicSimpleRealtimeStock[] = "smpl/rs";
constexpr char kTopicSimpleNewHighPriceData[] = "smpl/nh";
constexpr char kTopicSimplePrevDayCandle[] = "smpl/pc";
constexpr char kTopicSimpleDayMA[] = "smpl/da";

// Set this before subscribing. It is read anew by each call that depends on it, and changing it
// does not move subscriptions made earlier.
bool gFastChannel = false;

}  // namespace

bool FastChannel() { return gFastChannel; }
void SetFastChannel(bool value) { gFastChannel = value; }

TMQTTClient::TMQTTClient(platform::MessageLoop* loop) : TMQTTClientBase(loop) { SetName(kName); }

void TMQTTClient::DoMQTTConnect(int reasonCode, const std::string& reasonName) {
  // The base class goes first, so its own handling of the connect is finished before listeners
  // hear of it.
  TMQTTClientBase::DoMQTTConnect(reasonCode, reasonName);
  // Tested after the base call so that a client already being destroyed is not passed to listeners
  // as the sender.
  if (IsDestroying()) return;
  platform::TMessageManager::DefaultManager().SendMessage(this, TMsgPubSubClientConnected());
}

void TMQTTClient::DoMQTTDisconnect(int reasonCode, const std::string& reasonName) {
  // Same order as on connecting: the base class finishes its part, then listeners are told unless
  // the client is being destroyed.
  TMQTTClientBase::DoMQTTDisconnect(reasonCode, reasonName);
  if (IsDestroying()) return;
  platform::TMessageManager::DefaultManager().SendMessage(this, TMsgPubSubClientDisconnected());
}

void TMQTTClient::DoMQTTPublish(const std::string& topic, const std::string& text) {
  TMQTTClientBase::DoMQTTPublish(topic, text);
  // Text that does not look like a frame is dropped here without a log entry, so only text that
  // passes this test and then fails to parse is logged as an error.
  if (IsDestroying() || !IsConnected() || !IsFrameText(text)) return;
  TJsonArray frame;
  try {
    frame = ParseJsonTextOrThrow(text);
  } catch (const std::exception& e) {
    // A frame that cannot be parsed is logged and dropped, and the connection carries on with the
    // next one.
    client_detail::LogClientException(ClassName(), "DoMessage|Outer", e.what());
    return;
  }
  ProcessProtocolJA(text, frame);
}

// Returns true for a recognised frame even when no callback is set, so true does not mean that
// anyone handled it. False means an unknown kind or an exception, including one thrown by a
// callback.
bool TMQTTClient::ProcessProtocolJA(const std::string& text, const TJsonArray& frame) {
  // Callbacks get this empty topic instead of the real one, so they have to tell channels apart by
  // ChannelId. Being static, it outlives the call.
  static const std::string kNoTopic;
  try {
    const TFrameParts parts = ClassifyFrame(frame, TFrameTransport::ftDataMQTT);
    switch (parts.Kind) {
      case TFrameKind::fkChannel:
      case TFrameKind::fkChannelEx:
        if (FOnProcessChannelPublish) {
          FOnProcessChannelPublish(kNoTopic, text, *parts.Data, parts.DataCmd, parts.ChannelId,
                                   frame);
        }
        return true;
      case TFrameKind::fkCommand:
        if (FOnProcessCmd) FOnProcessCmd(kNoTopic, text, *parts.Data, parts.Cmd, frame);
        return true;
      case TFrameKind::fkNone:
        return false;
    }
  } catch (const std::exception& e) {
    client_detail::LogClientException(ClassName(), "ProcessProtocolJA", e.what());
  } catch (...) {
    // Catches whatever is not derived from std::exception, so that nothing thrown by a callback
    // escapes into the code that delivers MQTT messages.
    client_detail::LogClientException(ClassName(), "ProcessProtocolJA", "unknown exception");
  }
  return false;
}

// ----- Channels -----

void TMQTTClient::SendChannelSubscribe(const std::string& channelId) {
  // A request made while inactive or disconnected is dropped without notice and not kept here for
  // later. A caller that needs the channel has to ask again after TMsgPubSubClientConnected.
  if (Active() && IsConnected()) Subscribe(channelId, false);
}

void TMQTTClient::SendChannelUnsubscribe(const std::string& channelId) {
  // Dropped in the same way without a connection.
  if (Active() && IsConnected()) UnSubscribe(channelId);
}

void TMQTTClient::SendChannelSubscribeRealtimeStock(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdRealtimeStock(stockCode));
}
void TMQTTClient::SendChannelUnSubscribeRealtimeStock(std::string_view stockCode) {
  SendChannelUnsubscribe(TMyProtocolsEx::ChannelIdRealtimeStock(stockCode));
}

void TMQTTClient::SendChannelSubscribeCheData(std::string_view stockCode) {
  // The flag is read once per call: with it set, the stock's fast channel is subscribed, otherwise
  // its slow one, never both.
  if (FastChannel()) {
    SendChannelSubscribeCheDataFast(stockCode);
  } else {
    SendChannelSubscribeCheDataSlow(stockCode);
  }
}
void TMQTTClient::SendChannelSubscribeCheDataFast(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdFastCheData(stockCode));
}
void TMQTTClient::SendChannelUnSubscribeCheDataFast(std::string_view stockCode) {
  SendChannelUnsubscribe(TMyProtocolsEx::ChannelIdFastCheData(stockCode));
}
void TMQTTClient::SendChannelSubscribeCheDataSlow(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdSlowCheData(stockCode));
}
void TMQTTClient::SendChannelSubscribeCheDataFastAll() {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdFastCheDataAll());
}
void TMQTTClient::SendChannelSubscribeCheDataSlowAll() {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdSlowCheDataAll());
}
void TMQTTClient::SendChannelSubscribeCheDataAll() {
  // Makes the same choice as for a single stock, but with the channel that covers all stocks.
  if (FastChannel()) {
    SendChannelSubscribeCheDataFastAll();
  } else {
    SendChannelSubscribeCheDataSlowAll();
  }
}

void TMQTTClient::SendChannelSubscribeDayMAItemChange(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdDayMA(stockCode));
}
void TMQTTClient::SendChannelUnSubscribeDayMAItemChange(std::string_view stockCode) {
  SendChannelUnsubscribe(TMyProtocolsEx::ChannelIdDayMA(stockCode));
}
void TMQTTClient::SendChannelSubscribeNewHighPriceData(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdNewHighPriceData(stockCode));
}
void TMQTTClient::SendChannelUnSubscribeNewHighPriceData(std::string_view stockCode) {
  SendChannelUnsubscribe(TMyProtocolsEx::ChannelIdNewHighPriceData(stockCode));
}
void TMQTTClient::SendChannelSubscribePrevDayCandle(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdPrevDayCandle(stockCode));
}
void TMQTTClient::SendChannelUnSubscribePrevDayCandle(std::string_view stockCode) {
  SendChannelUnsubscribe(TMyProtocolsEx::ChannelIdPrevDayCandle(stockCode));
}
void TMQTTClient::SendChannelSubscribeSPDetail(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdSPDetail(stockCode));
}
void TMQTTClient::SendChannelUnSubscribeSPDetail(std::string_view stockCode) {
  SendChannelUnsubscribe(TMyProtocolsEx::ChannelIdSPDetail(stockCode));
}
void TMQTTClient::SendChannelSubscribeDailySP(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdDailySP(stockCode));
}
void TMQTTClient::SendChannelUnSubscribeDailySP(std::string_view stockCode) {
  SendChannelUnsubscribe(TMyProtocolsEx::ChannelIdDailySP(stockCode));
}
void TMQTTClient::SendChannelSubscribeExtChart(std::string_view stockCode) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdExtChart(stockCode));
}
void TMQTTClient::SendChannelUnSubscribeExtChart(std::string_view stockCode) {
  SendChannelUnsubscribe(TMyProtocolsEx::ChannelIdExtChart(stockCode));
}

// The time alarm is one fixed topic for everybody, so no stock code goes into it.
void TMQTTClient::SendChannelSubscribeTimeAlarm() { SendChannelSubscribe(kTopicTimeAlarm); }
void TMQTTClient::SendChannelUnSubscribeTimeAlarm() { SendChannelUnsubscribe(kTopicTimeAlarm); }

void TMQTTClient::SendChannelSubscribeRealtimeSise() {
  SendChannelSubscribe(FastChannel() ? TMyProtocolsEx::ChannelIdFastCheData2()
                                     : TMyProtocolsEx::ChannelIdSlowCheData2());
}
void TMQTTClient::SendChannelUnSubscribeRealtimeSise() {
  // Picks the channel by the flag as it is now, so the flag must have the same value as when
  // SendChannelSubscribeRealtimeSise was called for the two to name the same channel.
  SendChannelUnsubscribe(FastChannel() ? TMyProtocolsEx::ChannelIdFastCheData2()
                                       : TMyProtocolsEx::ChannelIdSlowCheData2());
}

void TMQTTClient::SendChannelSubscribeUserId(std::string_view userId,
                                             std::string_view deviceTypeName) {
  SendChannelSubscribe(TMyProtocolsEx::ChannelIdUserId(userId, deviceTypeName));
}

// These six call Subscribe directly and so skip the test for an active, connected client that
// SendChannelSubscribe makes.
void TMQTTClient::SubscribeSimpleRoot() { Subscribe(kTopicSimpleRoot); }
void TMQTTClient::SubscribeSimpleSise() { Subscribe(kTopicSimpleSise); }
void TMQTTClient::SubscribeSimpleRealtimeStock() { Subscribe(kTopicSimpleRealtimeStock); }
void TMQTTClient::SubscribeSimpleNewHighPriceData() { Subscribe(kTopicSimpleNewHighPriceData); }
void TMQTTClient::SubscribeSimplePrevDayCandle() { Subscribe(kTopicSimplePrevDayCandle); }
void TMQTTClient::SubscribeSimpleDayMA() { Subscribe(kTopicSimpleDayMA); }

// Callers share one client, and with it its connection and its callbacks.
TMQTTClient& MQTTClient() { return platform::Singleton<TMQTTClient>::Instance(); }
