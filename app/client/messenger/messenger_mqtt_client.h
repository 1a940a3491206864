#pragma once
// The messenger's MQTT client (TMessengerMQTTClient, MessengerMQTTClient()) on the account
// "MessengerMQ": after every connect it subscribes the messenger's five topics; pushed messages
// and deletions go into the message store and are announced, a cache-clear push is announced,
// and item changes of four expert content lists are applied to their collections. User-interface
// thread only, like the MQTT client it owns.

#include <memory>
#include <string>

#include "app/foundation/json_types.h"
#include "platform/message_loop.h"

class TMQTTCmdClient;

class TMessengerMQTTClient {
 public:
  // Subscribed at QoS 0 after every connect, in this order.
  static constexpr const char* kTopics[] = {"/msg/root/#", "/scx/", "/tpx/", "/psx/", "ls/#"};
  // LParam of an extended publish: below it adds or updates, at it removes.
  static constexpr int kRemoveLParam = 2;

  // The MQTT client binds to `loop` (or the calling thread's loop). Inactive.
  explicit TMessengerMQTTClient(platform::MessageLoop* loop = nullptr);
  ~TMessengerMQTTClient();
  TMessengerMQTTClient(const TMessengerMQTTClient&) = delete;
  TMessengerMQTTClient& operator=(const TMessengerMQTTClient&) = delete;

  bool Active() const { return FActive; }
  void SetActive(bool value);
  bool IsConnected() const;
  TMQTTCmdClient& MQTTClient() { return *FMQTTClient; }

  // Only while connected.
  void Subscribe(const std::string& topic);
  void Unsubscribe(const std::string& topic);

 private:
  void DoConnect();
  void ProcessChannelPublish(const std::string& channelId, int dataCmd, const TJsonArray& dataJA);
  void ProcessChannelPublishEx(int dataCmd, const TJsonArray& dataJA, int lParam);

  bool FActive = false;
  std::unique_ptr<TMQTTCmdClient> FMQTTClient;
};

// Created on first use, freed at program end.
TMessengerMQTTClient& MessengerMQTTClient();
