// Feeds arbitrary bytes to the Kyobo TR reply readers: the first byte picks the TR, the rest is
// the reply record. Every field of every record read is turned into text.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/brokers/kyobo/kyobo_types.h"

namespace {

constexpr const char* kTrCodes[] = {"SAAA000Q7", "SACA314Q1", "SACA609Q1", "SACA073Q2",
                                    "SACZ118Q1", "SACA001U1", "SACA002U1"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  namespace Types = OpenApi::Libs::Kyobo::Types;
  const char* trCode = kTrCodes[data[0] % (sizeof kTrCodes / sizeof kTrCodes[0])];
  const std::string_view reply(reinterpret_cast<const char*>(data + 1), size - 1);
  const Types::TReplyDef* def = Types::FindReplyDef(trCode);
  if (!def) return 0;
  const Types::TTRReply read = Types::ReadTRReply(*def, reply);
  (void)read.Head.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  for (const auto& record : read.Records) {
    (void)record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  }
  (void)read.Next.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return 0;
}
