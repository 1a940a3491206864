// Feeds arbitrary bytes as a frame of the data server: the text check, the parse with its depth
// limit, the classification of all three transports, the command and channel handlers of the
// data websocket and both MQTT clients, and the client core's dispatch of the command or channel
// publish that the data websocket and the data MQTT connection read from it, on a core with an
// empty master; and the data websocket's fast road (ProcessFrameText), which must take only what
// the fast parser reads and otherwise leave the frame to the document road.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/mqtt_client.h"
#include "app/client/mqtt_cmd_client.h"
#include "app/client/my_protocols.h"
#include "app/client/my_websocket_client.h"
#include "app/foundation/json_util.h"
#include "app/foundation/data/frame_text.h"
#include "app/foundation/data/stock_items.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_loop.h"

namespace {

// Answers every box as Enter does and keeps nothing, so that a long run does not grow.
class SilentDialogs final : public platform::IDialogs {
 public:
  platform::DialogResult ShowMessage(const platform::MessageBoxRequest& request) override {
    return platform::DefaultResult(request.buttons, request.defaultButton);
  }
  int Choose(const std::string&, const std::string&, const std::vector<std::string>&,
             int defaultIndex) override {
    return defaultIndex;
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return true; }
};

// The clients' own handlers, reached as the network thread's frames reach them.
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
  void Receive(const std::string& text, const TJsonArray& frame) { ProcessProtocolJA(text, frame); }
};

class FuzzMqttCmdClient final : public TMQTTCmdClient {
 public:
  using TMQTTCmdClient::TMQTTCmdClient;
  void Receive(const std::string& text, const TJsonArray& frame) { ProcessProtocolJA(text, frame); }
};

// What a handler may do with the data it is handed: walk it and write it again.
void TouchData(const TJsonArray& data) { TJsonUtil::ToText(data); }

// The core lives for the whole run; its transports are never activated and its loop never runs,
// so no timer fires and nothing reaches the network.
struct Harness {
  Harness() {
    char folder[] = "/tmp/data_frames_fuzz.XXXXXX";
    if (mkdtemp(folder) != nullptr) platform::SetProgramFolder(folder);
    platform::SetDialogs(std::make_shared<SilentDialogs>());
    core = std::make_unique<TClientCore>(&loop, 0);
    ws.SetOnCmdChannelPublish([](const TWSConnection&, const std::string&, const TJsonArray&,
                                 const std::string&, int, const TJsonArray& data) {
      TouchData(data);
    });
    cmd.SetOnChannelPublishEx([](const std::string&, const std::string&, const TJsonArray&,
                                 const std::string&, int, const TJsonArray& data, int, int,
                                 const std::string&) { TouchData(data); });
  }

  platform::MessageLoop loop;
  std::unique_ptr<TClientCore> core;
  FuzzWebSocketClient ws{&loop};
  FuzzMqttClient mqtt{&loop};
  FuzzMqttCmdClient cmd{&loop};
};

template <class Fn>
void Tolerate(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception&) {
    // The transports log and drop a frame whose elements are of the wrong kind; only crashes
    // and undefined behaviour count.
  }
}

void Dispatch(TClientCore& core, const TJsonArray& frame, TFrameTransport transport) {
  Tolerate([&] {
    const TFrameParts parts = ClassifyFrame(frame, transport);
    switch (parts.Kind) {
      case TFrameKind::fkCommand:
        core.ProcessCmd(parts.Cmd, *parts.Data);
        break;
      case TFrameKind::fkChannel:
      case TFrameKind::fkChannelEx:
        if (parts.Cmd == ProtoCmd::kChannelPublish)
          core.ProcessChannelPublish(parts.ChannelId, parts.DataCmd, *parts.Data);
        break;
      case TFrameKind::fkNone:
        break;
    }
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Harness harness;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!IsFrameText(text)) return 0;
  // As the websocket's reader hands the text over, with the fast parser's padding room after it.
  const std::string paddedText = Data::Types::PaddedFrameText(text);
  Tolerate([&] { harness.core->ProcessFrameText(paddedText); });
  // As the clients parse: a document nested too deep is dropped like one that does not parse.
  const TJsonArray frame = ParseJsonText(text);
  if (!frame.is_array()) return 0;
  const std::string frameText(text);
  Tolerate([&] { harness.ws.Receive(frameText, frame); });
  harness.mqtt.Receive(frameText, frame);
  harness.cmd.Receive(frameText, frame);
  // The subscriptions that frames ask for stay registered; a long run keeps their number bounded.
  if (harness.ws.ClientChannel().Count() > 1000) harness.ws.ClientChannel().Clear();

  Tolerate([&] { ClassifyFrame(frame, TFrameTransport::ftMQTTCommand); });
  Dispatch(*harness.core, frame, TFrameTransport::ftWebSocket);
  Dispatch(*harness.core, frame, TFrameTransport::ftDataMQTT);
  StockItems().Clear();
  return 0;
}
