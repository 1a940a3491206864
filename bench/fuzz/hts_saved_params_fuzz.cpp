// Feeds arbitrary bytes to the engine's reader of the run parameters' side file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/hts/saved_params.h"
#include "platform/date_time.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // A fixed "now" keeps runs reproducible.
  (void)Hts::RunParams::ReadSavedParamsText(bytes, platform::EncodeDate(2026, 1, 5));
  return 0;
}
