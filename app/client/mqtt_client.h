#pragma once
// TMQTTClient: the data account's MQTT client ("MainMQ"), the process-wide MQTTClient(). Every
// channel id of the data server is a topic and every payload a frame as JSON text; the client
// subscribes the topics and per-stock channels its owners ask for, and hands each received frame,
// classified by the data connection's rule, to OnProcessCmd or OnProcessChannelPublish. It only
// subscribes and receives. User-interface thread only, like its base.

#include <functional>
#include <string>
#include <string_view>

#include "app/client/mqtt_client_base.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/json_types.h"

// The program-wide choice of the fast tick channels over the slow ones: false at start, flipped
// by the main window. User-interface thread.
bool FastChannel();
void SetFastChannel(bool value);

class TMQTTClient : public TMQTTClientBase {
 public:
  static constexpr char kName[] = "MainMQ";

  // The topic argument is always empty: handlers take the channel id from the frame. The arrays
  // live only during the call.
  using TProcessCmdEvent =
      std::function<void(const std::string& topic, const std::string& text,
                         const TJsonArray& dataJA, int cmd, const TJsonArray& frameJA)>;
  using TProcessChannelPublishEvent = std::function<void(
      const std::string& topic, const std::string& text, const TJsonArray& dataJA, int dataCmd,
      const std::string& channelId, const TJsonArray& frameJA)>;

  // Named "MainMQ"; the account of MQTTAccountSettings().
  explicit TMQTTClient(platform::MessageLoop* loop = nullptr);

  // Left empty (and the device type at its first value) in this program.
  const std::string& UserId() const { return FUserId; }
  void SetUserId(std::string value) { FUserId = std::move(value); }
  const std::string& DefaultTopic() const { return FDefaultTopic; }
  void SetDefaultTopic(std::string value) { FDefaultTopic = std::move(value); }
  TDeviceType DeviceType() const { return FDeviceType; }
  void SetDeviceType(TDeviceType value) { FDeviceType = value; }

  void SetOnProcessCmd(TProcessCmdEvent handler) { FOnProcessCmd = std::move(handler); }
  void SetOnProcessChannelPublish(TProcessChannelPublishEvent handler) {
    FOnProcessChannelPublish = std::move(handler);
  }

  // When active and connected: Subscribe (not forced) / UnSubscribe of the topic; otherwise
  // nothing is sent or remembered.
  void SendChannelSubscribe(const std::string& channelId);
  void SendChannelUnsubscribe(const std::string& channelId);

  // ----- Per-stock and per-feature channels -----
  void SendChannelSubscribeRealtimeStock(std::string_view stockCode);    // RS|code
  void SendChannelUnSubscribeRealtimeStock(std::string_view stockCode);
  // FC|code with FastChannel, else SC|code.
  void SendChannelSubscribeCheData(std::string_view stockCode);
  void SendChannelSubscribeCheDataFast(std::string_view stockCode);      // FC|code
  void SendChannelUnSubscribeCheDataFast(std::string_view stockCode);
  void SendChannelSubscribeCheDataSlow(std::string_view stockCode);      // SC|code
  void SendChannelSubscribeCheDataFastAll();                             // FC
  void SendChannelSubscribeCheDataSlowAll();                             // SC
  void SendChannelSubscribeCheDataAll();  // FC with FastChannel, else SC
  void SendChannelSubscribeDayMAItemChange(std::string_view stockCode);  // DA|code
  void SendChannelUnSubscribeDayMAItemChange(std::string_view stockCode);
  void SendChannelSubscribeNewHighPriceData(std::string_view stockCode);  // NH|code
  void SendChannelUnSubscribeNewHighPriceData(std::string_view stockCode);
  void SendChannelSubscribePrevDayCandle(std::string_view stockCode);    // PC|code
  void SendChannelUnSubscribePrevDayCandle(std::string_view stockCode);
  void SendChannelSubscribeSPDetail(std::string_view stockCode);         // SP/code
  void SendChannelUnSubscribeSPDetail(std::string_view stockCode);
  void SendChannelSubscribeDailySP(std::string_view stockCode);          // SD/code
  void SendChannelUnSubscribeDailySP(std::string_view stockCode);
  void SendChannelSubscribeExtChart(std::string_view stockCode);         // ECH/code
  void SendChannelUnSubscribeExtChart(std::string_view stockCode);
  void SendChannelSubscribeTimeAlarm();                                  // /time/alarm/
  void SendChannelUnSubscribeTimeAlarm();
  // /sise/fast/ with FastChannel, else /sise/slow/.
  void SendChannelSubscribeRealtimeSise();
  void SendChannelUnSubscribeRealtimeSise();
  void SendChannelSubscribeUserId(std::string_view userId, std::string_view deviceTypeName);

  // ----- The simple realtime mode's aggregated topics: Subscribe directly -----
  void SubscribeSimpleRoot();                // smpl#
  void SubscribeSimpleSise();                // smpl/sise
  void SubscribeSimpleRealtimeStock();       // smpl/rs
  void SubscribeSimpleNewHighPriceData();    // smpl/nh
  void SubscribeSimplePrevDayCandle();       // smpl/pc
  void SubscribeSimpleDayMA();               // smpl/da

 protected:
  // The base handlers, then TMsgPubSubClientConnected (after every acknowledgement, whatever its
  // outcome) or TMsgPubSubClientDisconnected through the default message manager.
  void DoMQTTConnect(int reasonCode, const std::string& reasonName) override;
  void DoMQTTDisconnect(int reasonCode, const std::string& reasonName) override;
  // The base handler, then, while connected, the frame to ProcessProtocolJA.
  void DoMQTTPublish(const std::string& topic, const std::string& text) override;
  // Hands a channel publish or a command frame on; true when it did. Failures are logged.
  virtual bool ProcessProtocolJA(const std::string& text, const TJsonArray& frame);
  const char* ClassName() const override { return "TMQTTClient"; }

 private:
  std::string FUserId;
  std::string FDefaultTopic;
  TDeviceType FDeviceType = TDeviceType::dtPC;
  TProcessCmdEvent FOnProcessCmd;
  TProcessChannelPublishEvent FOnProcessChannelPublish;
};

// The data account's client, created on first use on the calling thread's loop.
TMQTTClient& MQTTClient();
