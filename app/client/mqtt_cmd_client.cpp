/*
 * Turns text arriving over MQTT into typed events, and outgoing commands into published JSON text.
 * Inbound text goes from DoMQTTPublish to ProcessPublish, which filters and parses it, and then to
 * ProcessProtocolJA, which picks one handler by the kind of frame. On the way out, the overloads
 * that take a command number or a frame narrow down to the SendCmd that takes text, the one place
 * that calls Publish. Exceptions from parsing, frame handlers and Publish end in the log and do
 * not reach the caller.
 */
#include "app/client/mqtt_cmd_client.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "app/client/exception_log.h"
#include "app/client/my_protocols.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"

namespace {

using client_detail::kExceptionTag;

}  // namespace

TMQTTCmdClient::TMQTTCmdClient(platform::MessageLoop* loop) : TMQTTClientBase(loop) {
  SetName(kName);
}

void TMQTTCmdClient::DoMQTTConnect(int reasonCode, const std::string& reasonName) {
  TMQTTClientBase::DoMQTTConnect(reasonCode, reasonName);
  // Checked after the base call, so that no handler gets a reference to a client being torn down.
  // An unset handler is skipped because calling an empty std::function throws.
  if (!IsDestroying() && FOnClientConnect) FOnClientConnect(*this, reasonCode, reasonName);
}

void TMQTTCmdClient::DoMQTTDisconnect(int reasonCode, const std::string& reasonName) {
  TMQTTClientBase::DoMQTTDisconnect(reasonCode, reasonName);
  if (!IsDestroying() && FOnClientDisconnect) FOnClientDisconnect(*this, reasonCode, reasonName);
}

void TMQTTCmdClient::DoMQTTPublish(const std::string& topic, const std::string& text) {
  if (IsDestroying()) return;
  ProcessPublish(topic, text);
}

void TMQTTCmdClient::ProcessPublish(const std::string& topic, const std::string& text) {
  // Text that fails this test is dropped without a log entry; text that passes it but does not
  // parse is logged.
  if (!IsFrameText(text)) return;
  TJsonArray frame;
  try {
    frame = ParseJsonTextOrThrow(text);
  } catch (const std::exception& e) {
    client_detail::LogClientException(ClassName(), "ProcessPublish|Outer", e.what());
    return;
  }
  // Kept apart from the parsing so that the log tells "Outer" from "Cmd". ProcessProtocolJA
  // catches its own exceptions, so this one matters for an override that throws.
  try {
    ProcessProtocolJA(text, frame);
  } catch (const std::exception& e) {
    client_detail::LogClientException(ClassName(), "ProcessPublish|Cmd", e.what());
  }
}

bool TMQTTCmdClient::ProcessProtocolJA(const std::string& text, const TJsonArray& frame) {
  static const std::string kNoTopic;
  try {
    const TFrameParts parts = ClassifyFrame(frame, TFrameTransport::ftMQTTCommand);
    switch (parts.Kind) {
      case TFrameKind::fkChannel:
        // A recognised frame yields true even when no handler is set for it; only the call is
        // skipped.
        if (FOnProcessChannelPublish) {
          FOnProcessChannelPublish(kNoTopic, text, frame, parts.ChannelId, parts.DataCmd,
                                   *parts.Data);
        }
        return true;
      case TFrameKind::fkChannelEx:
        if (FOnChannelPublishEx) {
          FOnChannelPublishEx(kNoTopic, text, frame, parts.ChannelId, parts.DataCmd, *parts.Data,
                              parts.WParam, parts.LParam, parts.ParamText);
        }
        return true;
      case TFrameKind::fkCommand:
        if (FOnProcessCmd) FOnProcessCmd(kNoTopic, text, frame, parts.Cmd, *parts.Data);
        return true;
      case TFrameKind::fkNone:
        return false;
    }
  } catch (const std::exception& e) {
    client_detail::LogClientException(ClassName(), "ProcessProtocolJA", e.what());
  } catch (...) {
    client_detail::LogClientException(ClassName(), "ProcessProtocolJA", "unknown exception");
  }
  // Reached after a logged exception, so a handler that throws halfway gives the same false as a
  // frame of no known kind.
  return false;
}

// ----- Sending -----

void TMQTTCmdClient::SendCmd(std::string_view text, std::string_view topic) {
  if (!IsConnected()) return;
  const std::string target(topic.empty() ? std::string_view(FDefaultTopic) : topic);
  try {
    Publish(target, std::string(text));
  } catch (const std::exception& e) {
    MyDebug().DebugOutput("TMQTTCmdClient.SendCmd|Topic=%s|Text=%s", {target, text}, false, true,
                          kExceptionTag);
  }
}

void TMQTTCmdClient::SendCmd(const TJsonArray* protocolJA, std::string_view topic) {
  if (!IsConnected() || protocolJA == nullptr || protocolJA->is_null()) return;
  // A temporary made by ToText lives until the end of this full expression, so the view stays
  // valid during the call.
  SendCmd(std::string_view(TMyProtocols::ToText(*protocolJA)), topic);
}

void TMQTTCmdClient::SendCmd(int cmd, const TJsonArray* dataJA, std::string_view topic) {
  // FUserId is read at each send, so a later SetUserId affects only later frames.
  const TJsonArray frame = TMyProtocolsJA::NewCmdJA(cmd, dataJA, FUserId);
  SendCmd(&frame, topic);
}

void TMQTTCmdClient::SendChannelPublishEx(const std::string& channelId, int dataCmd,
                                          const TJsonArray* dataJA, int dataWParam,
                                          int dataLParam, std::string_view dataParamText) {
  if (!IsConnected()) return;
  const TJsonArray frame = TMyProtocolsJA::NewCmdChannelPublishJAEx(
      channelId, dataCmd, dataJA, dataWParam, dataLParam, dataParamText);
  // An empty channelId would fall back to the default topic in the text overload.
  SendCmd(&frame, channelId);
}
