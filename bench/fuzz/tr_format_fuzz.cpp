// Feeds arbitrary bytes to the TR-definition reader as a query and as a real-time file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/datlux/core/tr_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  for (int isAuto : {0, 1}) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!file) return 0;
    datlux::ReadFunctionMap(file, isAuto);
    std::fclose(file);
  }
  return 0;
}
