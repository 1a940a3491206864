/*
 * Receives the messenger's pushes over MQTT and brings the shared in-memory stores up to date with
 * them. The constructor wires three callbacks of the owned command client: one subscribes to the
 * fixed topics on connecting, the other two route publishes by command code. Plain channel
 * publishes change the message store and are announced through the default message manager, while
 * extended ones only add, update or remove an entry in one of four shared item lists.
 */
#include "app/client/messenger/messenger_mqtt_client.h"

#include <nlohmann/json.hpp>

#include "app/client/member_protocols.h"
#include "app/client/messenger/messenger_messages.h"
#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/mqtt_cmd_client.h"
#include "app/client/server_settings.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/my_log.h"
#include "platform/singletons.h"

namespace Items = Shared::Data::Items;

namespace {

// The list item of an extended publish: added or updated below LParam 2, removed at 2.
template <class TData, class TItems>
void ApplyItemChange(TItems& items, const TJsonArray& dataJA, int lParam) {
  TData data;
  data.FromJA(dataJA);
  // With kRemoveLParam at 2, an lParam of 0 or 1 stores the item and 2 removes it; 3 or more
  // matches neither branch and leaves the list as it was.
  if (lParam < TMessengerMQTTClient::kRemoveLParam) {
    items.AddOrUpdate(data);
  } else if (lParam == TMessengerMQTTClient::kRemoveLParam) {
    items.Remove(data);
  }
}

}  // namespace

TMessengerMQTTClient::TMessengerMQTTClient(platform::MessageLoop* loop)
    : FMQTTClient(std::make_unique<TMQTTCmdClient>(loop)) {
  // The broker of the settings' "Server" object, as the data connection uses; the account (user
  // name and password) stays the MQTT account setting.
  FMQTTClient->SetServerHost(ServerSettings().Host);
  // Host and port are copied once, here, so a later change of the settings does not reach this
  // client by itself.
  FMQTTClient->SetServerPort(ServerSettings().MQTTPort);
  FMQTTClient->SetOnClientConnect(
      [this](TMQTTCmdClient&, int, const std::string&) { DoConnect(); });
  FMQTTClient->SetOnProcessChannelPublish(
      [this](const std::string&, const std::string&, const TJsonArray&,
             const std::string& channelId, int dataCmd, const TJsonArray& dataJA) {
        ProcessChannelPublish(channelId, dataCmd, dataJA);
      });
  FMQTTClient->SetOnChannelPublishEx(
      [this](const std::string&, const std::string&, const TJsonArray&, const std::string&,
             int dataCmd, const TJsonArray& dataJA, int, int lParam, const std::string&) {
        ProcessChannelPublishEx(dataCmd, dataJA, lParam);
      });
}

TMessengerMQTTClient::~TMessengerMQTTClient() = default;

void TMessengerMQTTClient::SetActive(bool value) {
  // Repeating the current value does nothing. FActive records what was asked for, not whether the
  // broker answered; IsConnected tells that.
  if (value == FActive) return;
  FActive = value;
  FMQTTClient->SetActive(value);
}

bool TMessengerMQTTClient::IsConnected() const { return FMQTTClient->IsConnected(); }

// A request made while disconnected is dropped, not queued, and DoConnect renews only the topics
// in kTopics.
void TMessengerMQTTClient::Subscribe(const std::string& topic) {
  if (IsConnected()) FMQTTClient->Subscribe(topic);
}

void TMessengerMQTTClient::Unsubscribe(const std::string& topic) {
  if (IsConnected()) FMQTTClient->UnSubscribe(topic);
}

void TMessengerMQTTClient::DoConnect() {
  // A new connection starts clean: every topic again, forced.
  for (const char* topic : kTopics) FMQTTClient->Subscribe(topic, true);
}

void TMessengerMQTTClient::ProcessChannelPublish(const std::string& channelId, int dataCmd,
                                                 const TJsonArray& dataJA) {
  // This also covers kMsgClearCache, which reads no data: it too takes effect only when the
  // payload is an array.
  if (!dataJA.is_array()) return;
  const auto send = [this](const platform::TMessageBase& message) {
    platform::TMessageManager::DefaultManager().SendMessage(this, message);
  };
  switch (dataCmd) {
    case Protocols::MessengerMQCmd::kMsgAdded: {
      TMessengerMsg msg;
      msg.FromJA(dataJA);
      // The store comes first because the message is delivered synchronously: a listener that
      // reads the store during delivery already finds the new entry.
      MessengerMsgItemsCore().AddOrUpdate(msg);
      send(TMsgMessengerMsgAdded(channelId, msg));
      break;
    }
    case Protocols::MessengerMQCmd::kMsgDeleted: {
      TMessengerMsgDeleteResp resp;
      resp.FromJA(dataJA);
      // Same order as for an added message. The announcement follows whether or not the store held
      // the message.
      MessengerMsgItemsCore().Delete(resp.CpId, resp.ChId, resp.MsgId);
      send(TMsgMessengerMsgDelete(resp));
      MyDebug().DebugOutput("ProcessMsgDeleteResp|" + resp.ToJson(), false, true, "");
      break;
    }
    case Protocols::MessengerMQCmd::kMsgClearCache:
      send(TMsgMessengerClearCache());
      break;
    default:
      break;
  }
}

// Sends no in-process message itself; unknown codes are ignored.
void TMessengerMQTTClient::ProcessChannelPublishEx(int dataCmd, const TJsonArray& dataJA,
                                                   int lParam) {
  if (!dataJA.is_array()) return;
  switch (dataCmd) {
    case Protocols::MessengerMQCmd::kStockCompExItemChange:
      ApplyItemChange<Items::TStockCompExData>(Items::StockCompExItems(), dataJA, lParam);
      break;
    case Protocols::MessengerMQCmd::kTopPicksExItemChange:
      ApplyItemChange<Items::TTopPicksExData>(Items::TopPicksExItems(), dataJA, lParam);
      break;
    case Protocols::MessengerMQCmd::kPushExItemChange:
      ApplyItemChange<Items::TPushExData>(Items::PushExItems(), dataJA, lParam);
      break;
    case Protocols::MessengerMQCmd::kLiveStreamItemChange:
      ApplyItemChange<Items::TLiveStreamData>(Items::LiveStreamItems(), dataJA, lParam);
      break;
    default:
      break;
  }
}

// The constructor reads ServerSettings, so the settings must be loaded before the instance is
// created.
TMessengerMQTTClient& MessengerMQTTClient() {
  return platform::Singleton<TMessengerMQTTClient>::Instance();
}
