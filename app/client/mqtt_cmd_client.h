#pragma once
// TMQTTCmdClient: the MQTT command client of the messenger account ("MessengerMQ"). It receives
// command frames, channel publishes and extended channel publishes (the command connection's
// classification) and publishes frames on a topic, or on its default topic when the sender names
// none. Created and driven by the messenger client. User-interface thread only, like its base.

#include <functional>
#include <string>
#include <string_view>

#include "app/client/mqtt_client_base.h"
#include "app/foundation/json_types.h"

class TMQTTCmdClient : public TMQTTClientBase {
 public:
  static constexpr char kName[] = "MessengerMQ";

  // The topic argument is always empty: handlers take the channel id from the frame. The arrays
  // live only during the call.
  using TMQTTCmdClientJAEvent = std::function<void(const std::string& topic,
                                                   const std::string& text,
                                                   const TJsonArray& frameJA, int cmd,
                                                   const TJsonArray& dataJA)>;
  using TMQTTClientChannelPublishJAEvent = std::function<void(
      const std::string& topic, const std::string& text, const TJsonArray& frameJA,
      const std::string& channelId, int dataCmd, const TJsonArray& dataJA)>;
  using TMQTTClientChannelPublishJAExEvent = std::function<void(
      const std::string& topic, const std::string& text, const TJsonArray& frameJA,
      const std::string& channelId, int dataCmd, const TJsonArray& dataJA, int wParam,
      int lParam, const std::string& paramText)>;
  // After the base handlers, with the acknowledgement's or the disconnect's reason.
  using TMQTTClientConnectEvent =
      std::function<void(TMQTTCmdClient& client, int reasonCode, const std::string& reasonName)>;
  using TMQTTClientDisconnectEvent = TMQTTClientConnectEvent;

  // Named "MessengerMQ"; the account of MQTTAccountSettings().
  explicit TMQTTCmdClient(platform::MessageLoop* loop = nullptr);

  // Appended to the command frames of SendCmd.
  const std::string& UserId() const { return FUserId; }
  void SetUserId(std::string value) { FUserId = std::move(value); }
  // The topic of a send that names none.
  const std::string& DefaultTopic() const { return FDefaultTopic; }
  void SetDefaultTopic(std::string value) { FDefaultTopic = std::move(value); }

  // When connected: the text on the topic, or on DefaultTopic for an empty one.
  void SendCmd(std::string_view text, std::string_view topic = {});
  // The frame's compact text; nothing for a null or null-document frame.
  void SendCmd(const TJsonArray* protocolJA, std::string_view topic = {});
  // The command frame [cmd, data, UserId].
  void SendCmd(int cmd, const TJsonArray* dataJA, std::string_view topic = {});
  // When connected: the extended channel publish frame, on the topic channelId.
  void SendChannelPublishEx(const std::string& channelId, int dataCmd, const TJsonArray* dataJA,
                            int dataWParam, int dataLParam, std::string_view dataParamText);

  void SetOnProcessCmd(TMQTTCmdClientJAEvent handler) { FOnProcessCmd = std::move(handler); }
  void SetOnProcessChannelPublish(TMQTTClientChannelPublishJAEvent handler) {
    FOnProcessChannelPublish = std::move(handler);
  }
  void SetOnChannelPublishEx(TMQTTClientChannelPublishJAExEvent handler) {
    FOnChannelPublishEx = std::move(handler);
  }
  void SetOnClientConnect(TMQTTClientConnectEvent handler) {
    FOnClientConnect = std::move(handler);
  }
  void SetOnClientDisconnect(TMQTTClientDisconnectEvent handler) {
    FOnClientDisconnect = std::move(handler);
  }

 protected:
  void DoMQTTConnect(int reasonCode, const std::string& reasonName) override;
  void DoMQTTDisconnect(int reasonCode, const std::string& reasonName) override;
  // ProcessPublish; the base handler and OnPublish are not used.
  void DoMQTTPublish(const std::string& topic, const std::string& text) override;
  // Parses the text and hands the frame to ProcessProtocolJA; failures are logged.
  virtual void ProcessPublish(const std::string& topic, const std::string& text);
  // Hands a frame to its event; true when it did. Failures are logged.
  virtual bool ProcessProtocolJA(const std::string& text, const TJsonArray& frame);
  const char* ClassName() const override { return "TMQTTCmdClient"; }

 private:
  std::string FUserId;
  std::string FDefaultTopic;
  TMQTTCmdClientJAEvent FOnProcessCmd;
  TMQTTClientChannelPublishJAEvent FOnProcessChannelPublish;
  TMQTTClientChannelPublishJAExEvent FOnChannelPublishEx;
  TMQTTClientConnectEvent FOnClientConnect;
  TMQTTClientDisconnectEvent FOnClientDisconnect;
};
