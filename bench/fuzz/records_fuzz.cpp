// Feeds arbitrary bytes as a data-server array to the record readers and to a keyed collection:
// whole-list replacement, pushed changes and the array round trip.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/login_push_types.h"

namespace {

struct TPushTraits : TCustomItemTraits<TPushData> {
  static std::string Key(const TPushData& data) { return data.Title; }
};

class TPushItems final : public TCustomItemsWithMsg<TPushData, TPushTraits> {
 public:
  TPushItems() : TCustomItemsWithMsg(900, "Fuzz", 50) {}
};

template <class Fn>
void Tolerate(Fn&& fn) {
  try {
    fn();
  } catch (const std::exception&) {
    // Readers refuse wrong element kinds by raising; only crashes and undefined behaviour count.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto ja = TJsonArray::parse(text, nullptr, /*allow_exceptions=*/false);
  Tolerate([&] { TPushMsgInfo().FromJson(text); });
  if (!ja.is_array()) return 0;

  Tolerate([&] { TLoginReqWS().FromJA(ja); });
  Tolerate([&] { TLoginRespWS().FromJA(ja); });
  Tolerate([&] {
    TPushData push;
    push.FromJA(ja);
    push.ToJA();
  });

  TPushItems items;
  items.FromJA(ja);
  for (const auto& element : ja) {
    if (element.is_array()) items.ProcessItemChange(TItemChangeType::icUpdate, element, "x");
  }
  items.ToJA();
  return 0;
}
