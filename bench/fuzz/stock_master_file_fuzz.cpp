// Feeds arbitrary bytes as a stock master file to its reader and to the flat reader it replaced:
// both must hand over the same stocks with the same values, then end the same way, and a stock
// item must read each stock the same from either.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "app/foundation/data/flat_element.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_master_file.h"
#include "app/foundation/data/tests/master_transcript.h"

namespace {

// The stock as a stock item reads it, written back; the refusal's text when it raises.
template <class Value>
void WriteItem(const Value& value, std::string& out) {
  TStockItem item("000000", nullptr);
  try {
    out += item.FromJA(value) ? "read " : "not read ";
  } catch (const std::exception& e) {
    out += std::string("raised ") + e.what() + ' ';
  }
  out += item.ToJA().dump() + '\n';
}

// The transcripts' stock, then the item's reading of it.
struct TWriteStockAndItem {
  template <class Value>
  void operator()(const Value& value, std::string& out) const {
    master_transcript::WriteStock(value, out);
    WriteItem(value, out);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (master_transcript::OfMasterReader(text, TWriteStockAndItem{}) !=
      master_transcript::OfFlatReader(text, TWriteStockAndItem{})) {
    std::abort();
  }
  return 0;
}
