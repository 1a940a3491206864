#pragma once
// Where the maker's application server listens: one host and the ports of its four services (data
// websocket, MQTT broker, member websocket, HTTP). Read from the "Server" object of the settings
// file, members absent there keeping the defaults, so that tests and the demo point the program
// at loopback peers. Every connection of the program takes its host and port from here.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/foundation/json_types.h"

struct TServerSettings {
  static constexpr const char* kDefaultHost = "localhost";
  static constexpr uint16_t kDefaultDataWebSocketPort = 8080;
  static constexpr uint16_t kDefaultMQTTPort = 8082;
  static constexpr uint16_t kDefaultMemberWebSocketPort = 19020;
  static constexpr uint16_t kDefaultHttpPort = 80;
  // The largest MQTT message taken (as the websocket's frames); the broker's bound is 256 MB.
  static constexpr size_t kDefaultMQTTMaxMessageBytes = size_t{64} << 20;
  static constexpr size_t kMinMQTTMaxMessageBytes = size_t{1} << 10;
  static constexpr size_t kMaxMQTTMaxMessageBytes = 268435455;

  std::string Host = kDefaultHost;
  uint16_t DataWebSocketPort = kDefaultDataWebSocketPort;
  uint16_t MQTTPort = kDefaultMQTTPort;
  uint16_t MemberWebSocketPort = kDefaultMemberWebSocketPort;
  uint16_t HttpPort = kDefaultHttpPort;
  // A larger PUBLISH ends the MQTT connection before it is read.
  size_t MQTTMaxMessageBytes = kDefaultMQTTMaxMessageBytes;
  // Where the chart pages come from, "http://host[:port]"; empty: the web host above.
  std::string ChartHost;
  // The public finance portal whose disclosure, news and discussion pages the chart window links
  // to, "https://host[:port]"; empty: those links open nothing.
  std::string PortalHost;

  // The members "Host", "DataWebSocketPort", "MQTTPort", "MemberWebSocketPort", "HttpPort",
  // "MQTTMaxMessageBytes", "ChartHost" and "PortalHost" of the object; a member that is absent,
  // of another kind or outside its range (a port 1 to 65535, the message limit 1 KB to 256 MB)
  // keeps its default. Anything but an object gives the defaults.
  static TServerSettings FromJO(const TJsonObject& server);
};

// The process-wide server settings: read from MySettings()'s "Server" object on first use.
// Tests assign it before creating the clients. User-interface thread.
TServerSettings& ServerSettings();
