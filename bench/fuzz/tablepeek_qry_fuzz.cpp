// Feeds arbitrary bytes to Tablepeek's reader as the text of one TR-definition file and writes
// the document as the tool saves it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/tablepeek/core/qry_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Tablepeek::Types::TQryType;
  TQryType kind = TQryType::qryNone;
  try {
    const TJsonObject document = Tablepeek::Parser::TQryParser::ParseText(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.qry", kind);
    (void)document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  } catch (const Tablepeek::Types::ETablepeekError&) {
    // A file the tool refuses: the run would end with this error.
  }
  return 0;
}
