/*
 * Builds the connection settings from one JSON object. FromJO starts from the defaults, and a
 * helper overwrites a field only when its member passes the checks, so a bad value costs that
 * field alone. ServerSettings() has the holder run this once and then returns the same changeable
 * object.
 */
#include "app/client/server_settings.h"

#include <nlohmann/json.hpp>

#include "app/foundation/my_settings.h"
#include "platform/singletons.h"

namespace {

constexpr const char* kServerSection = "Server";

void ReadPort(const TJsonObject& server, const char* key, uint16_t& port) {
  const auto it = server.find(key);
  if (it == server.end() || !it->is_number_integer()) return;
  // Read as 64 bits so that the range test sees the real number; a direct cast to uint16_t would
  // turn 65537 into 1.
  const auto value = it->get<int64_t>();
  if (value < 1 || value > 65535) return;
  port = static_cast<uint16_t>(value);
}

void ReadSize(const TJsonObject& server, const char* key, size_t least, size_t most,
              size_t& size) {
  const auto it = server.find(key);
  if (it == server.end() || !it->is_number_integer()) return;
  const auto value = it->get<int64_t>();
  // Both limits count as valid: for the message size 1024 is taken and 1023 keeps the default.
  if (value < static_cast<int64_t>(least) || value > static_cast<int64_t>(most)) return;
  size = static_cast<size_t>(value);
}

void ReadText(const TJsonObject& server, const char* key, std::string& text) {
  const auto it = server.find(key);
  if (it != server.end() && it->is_string()) text = it->get<std::string>();
}

struct ServerSettingsHolder {
  TServerSettings settings;
  ServerSettingsHolder() {
    const TJsonObject& jo = *MySettings().JO();
    const auto it = jo.find(kServerSection);
    if (it != jo.end()) settings = TServerSettings::FromJO(*it);
  }
};

}  // namespace

TServerSettings TServerSettings::FromJO(const TJsonObject& server) {
  TServerSettings result;
  if (!server.is_object()) return result;
  const auto host = server.find("Host");
  // An empty host keeps the default, whereas ReadText lets an empty text through.
  if (host != server.end() && host->is_string() && !host->get_ref<const std::string&>().empty())
    result.Host = host->get<std::string>();
  ReadPort(server, "DataWebSocketPort", result.DataWebSocketPort);
  ReadPort(server, "MQTTPort", result.MQTTPort);
  ReadPort(server, "MemberWebSocketPort", result.MemberWebSocketPort);
  ReadPort(server, "HttpPort", result.HttpPort);
  ReadSize(server, "MQTTMaxMessageBytes", kMinMQTTMaxMessageBytes, kMaxMQTTMaxMessageBytes,
           result.MQTTMaxMessageBytes);
  ReadText(server, "ChartHost", result.ChartHost);
  ReadText(server, "PortalHost", result.PortalHost);
  return result;
}

TServerSettings& ServerSettings() {
  return platform::Singleton<ServerSettingsHolder>::Instance().settings;
}
