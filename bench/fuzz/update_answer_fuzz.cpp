// Feeds arbitrary bytes to the readers of the update service's answers: the time stamp, the
// CheckUpdate2 answer and the OutJson text it carries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/client/update_service.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int64_t timestamp = 0;
  ReadServerTimestamp(text, timestamp);
  const TCheckUpdate2Answer answer = ReadCheckUpdate2Answer(text);
  ReadUpdateOutJson(answer.OutJson);
  ReadUpdateOutJson(text);
  return 0;
}
