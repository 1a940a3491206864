// Feeds arbitrary bytes to the local channel's frame reader in chunks and decodes every frame as
// the tray reads the instances' messages.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/local_channel.h"
#include "tray/protocol/tray_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte picks the chunk size, as reads split the stream anywhere.
  const size_t chunk = 1 + static_cast<uint8_t>(bytes[0]);
  platform::LocalFrameReader reader;
  std::vector<platform::LocalFrame> frames;
  for (size_t at = 1; at < size; at += chunk) {
    if (!reader.Feed(bytes.substr(at, chunk), frames)) break;
  }
  for (const auto& frame : frames) {
    tray::DecodeRegistration(frame.data);
    tray::DecodeHandle(frame.data);
    tray::DecodePingAnswer(frame.data);
    tray::DecodePing(frame.data);
  }
  return 0;
}
