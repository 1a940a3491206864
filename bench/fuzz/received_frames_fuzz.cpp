// Feeds arbitrary bytes as a received data frame, the way the data websocket and both MQTT
// clients take one: the frame check, the parse with its depth limit, the classification of each
// transport, and the clients' command and channel handlers with the data arrays they hand on.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "app/client/mqtt_client.h"
#include "app/client/mqtt_cmd_client.h"
#include "app/client/my_protocols.h"
#include "app/client/my_websocket_client.h"
#include "app/foundation/json_util.h"
#include "platform/message_loop.h"

namespace {

// What a handler may do with the data it is handed: walk it and write it again.
void TouchData(const TJsonArray& data) { TJsonUtil::ToText(data); }

class FuzzWebSocketClient final : public TMyWebSocketClient {
 public:
  using TMyWebSocketClient::TMyWebSocketClient;
  void Receive(const std::string& text, const TJsonArray& frame) {
    ProcessProtocol(TWSConnection{1, "127.0.0.1", 1}, text, frame);
  }
};

class FuzzMqttClient final : public TMQTTClient {
 public:
  using TMQTTClient::TMQTTClient;
  bool Receive(const std::string& text, const TJsonArray& frame) {
    return ProcessProtocolJA(text, frame);
  }
};

class FuzzMqttCmdClient final : public TMQTTCmdClient {
 public:
  using TMQTTCmdClient::TMQTTCmdClient;
  bool Receive(const std::string& text, const TJsonArray& frame) {
    return ProcessProtocolJA(text, frame);
  }
};

struct Clients {
  platform::MessageLoop loop;
  FuzzWebSocketClient ws{&loop};
  FuzzMqttClient mqtt{&loop};
  FuzzMqttCmdClient cmd{&loop};

  Clients() {
    ws.SetOnCmd([](const TWSConnection&, const std::string&, const TJsonArray&, int,
                   const TJsonArray& data) { TouchData(data); });
    ws.SetOnCmdChannelPublish([](const TWSConnection&, const std::string&, const TJsonArray&,
                                 const std::string&, int, const TJsonArray& data) {
      TouchData(data);
    });
    mqtt.SetOnProcessCmd([](const std::string&, const std::string&, const TJsonArray& data, int,
                            const TJsonArray&) { TouchData(data); });
    cmd.SetOnChannelPublishEx([](const std::string&, const std::string&, const TJsonArray&,
                                 const std::string&, int, const TJsonArray& data, int, int,
                                 const std::string&) { TouchData(data); });
  }
};

Clients& TheClients() {
  static Clients* clients = new Clients();  // lives for the whole run
  return *clients;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!IsFrameText(text)) return 0;
  TJsonArray frame;
  try {
    frame = ParseJsonTextOrThrow(text);
  } catch (const std::exception&) {
    return 0;  // dropped and logged by the clients
  }
  for (const TFrameTransport transport :
       {TFrameTransport::ftWebSocket, TFrameTransport::ftDataMQTT,
        TFrameTransport::ftMQTTCommand}) {
    try {
      const TFrameParts parts = ClassifyFrame(frame, transport);
      if (parts.Data != nullptr) TouchData(*parts.Data);
    } catch (const std::exception&) {
      // A malformed frame raises by contract; only crashes count.
    }
  }
  Clients& clients = TheClients();
  try {
    clients.ws.Receive(text, frame);
  } catch (const std::exception&) {
  }
  clients.mqtt.Receive(text, frame);
  clients.cmd.Receive(text, frame);
  // Subscriptions the frames asked for stay registered; a run keeps their number bounded.
  if (clients.ws.ClientChannel().Count() > 1000) clients.ws.ClientChannel().Clear();
  return 0;
}
