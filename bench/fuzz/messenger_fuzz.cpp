// Feeds arbitrary bytes to the messenger's readers: the records' positional arrays (as parsed
// arrays and as texts), the message store, and the decoder of the messenger page's web messages.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "app/client/messenger/messenger_msg_items_core.h"
#include "app/client/messenger/messenger_types.h"
#include "app/client/messenger/messenger_utils.h"

namespace {

template <class Fn>
void Tolerate(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception&) {
    // Readers refuse wrong element kinds by raising; only crashes and undefined behaviour count.
  }
}

template <class Record>
void ReadAndWrite(const TJsonArray& ja) {
  Tolerate([&] {
    Record record;
    record.FromJA(ja);
    record.ToJson(false);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  TJsonObject object;
  if (DecodeMsgWebMessage(text, object)) object.dump();
  DecodeBase64Text(text);
  Tolerate([&] { TMessengerMsg().FromJAText(text); });
  Tolerate([&] { TMessengerMsgInfo().FromJAText(text); });
  Tolerate([&] { TMessengerMsgFileUploadResp().FromJA(std::string_view(text)); });

  const auto ja = TJsonArray::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!ja.is_array()) return 0;
  ReadAndWrite<TMessengerMsgInfo>(ja);
  ReadAndWrite<TMessengerMsgData>(ja);
  ReadAndWrite<TMessengerMsgOGTagData>(ja);
  ReadAndWrite<TMessengerMsgImageData>(ja);
  ReadAndWrite<TMessengerMsgPDFData>(ja);
  ReadAndWrite<TMessengerMsgListReq>(ja);
  ReadAndWrite<TMessengerMsgDeleteReq>(ja);
  ReadAndWrite<TMessengerMsgDeleteResp>(ja);
  ReadAndWrite<TMessengerMsgFileUploadReq>(ja);
  ReadAndWrite<TMessengerMsgFileUploadResp>(ja);

  // A message list as the server sends it, into a store and out again in both orders.
  TMessengerMsgItemsCore store;
  for (const auto& element : ja) {
    Tolerate([&] {
      TMessengerMsg msg;
      msg.FromJA(element);
      store.AddOrUpdate(msg);
      store.Iterate(msg.InfoData.CpId, msg.InfoData.ChId, false,
                    [](const std::string&, const std::string&, const TMessengerMsg& m, bool&) {
                      m.ToJson();
                    });
      store.GetMsgArray(msg.InfoData.CpId, msg.InfoData.ChId, true);
    });
  }
  return 0;
}
