// Feeds arbitrary bytes to the engine's reader of the code master file, line by line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/hts/master_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Hts::Quorel::MasterFile::ForEachMasterLine(bytes, [](std::string_view line) {
    const auto record = Hts::Quorel::MasterFile::ParseMasterRecord(line);
    (void)record.IsPresent();
  });
  return 0;
}
