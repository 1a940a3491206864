// Feeds arbitrary bytes to the Kyobo real-time manager: the first byte picks the real type, the
// rest is the record. Every handler is set, so every decoded field is read.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/brokers/kyobo/real_data_man.h"
#include "app/foundation/my_log.h"

namespace {

constexpr int kRealTypes[] = {20, 21, 43, 44, 151, 160, 162, 163, 99};

OpenApi::Libs::Kyobo::RealData::Man::TRealDataMan& Manager() {
  static auto& man = [] () -> OpenApi::Libs::Kyobo::RealData::Man::TRealDataMan& {
    MyLogEx().SetLogDisabled(true);
    auto& m = OpenApi::Libs::Kyobo::RealData::Man::RealDataMan();
    m.SetOnRealDataChekyeol([](const std::string&, const auto&) {});
    m.SetOnHogaLinesChange([](const auto&) {});
    m.SetOnMarketStatusChanged([](auto) {});
    m.SetOnRealDataEvent([](int, const nlohmann::ordered_json& jo) { (void)jo.dump(); });
    m.SetOnRealDataOrderRequest([](const std::string&, const std::string&, const auto&) {});
    return m;
  }();
  return man;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int type = kRealTypes[data[0] % (sizeof kRealTypes / sizeof kRealTypes[0])];
  const std::string_view record(reinterpret_cast<const char*>(data + 1), size - 1);
  Manager().ProcessResponse("005930", type, record);
  return 0;
}
