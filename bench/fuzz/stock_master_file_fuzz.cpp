// Feeds arbitrary bytes as a stock master file to its reader and to the flat reader it replaced:
// both must hand over the same stocks with the same values, then end the same way, and a stock
// item must read each stock the same from either.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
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

template <class Value>
void WriteStockAndItem(const Value& value, std::string& out) {
  master_transcript::WriteStock(value, out);
  WriteItem(value, out);
}

std::string OfMasterReader(const std::string& text) {
  std::string out;
  const std::function<void(const Data::Types::TMasterValue&)> stock =
      [&out](const Data::Types::TMasterValue& value) { WriteStockAndItem(value, out); };
  const std::function<void(const Data::Types::TFlatValue&)> other =
      [&out](const Data::Types::TFlatValue& value) { WriteStockAndItem(value, out); };
  bool isArray = false;
  std::string error;
  const bool ok = Data::Types::ReadMasterStocks(text, stock, other, {}, isArray, error);
  master_transcript::WriteOutcome(ok, isArray, error, out);
  return out;
}

std::string OfFlatReader(std::string text) {
  std::string out;
  const std::function<void(const Data::Types::TFlatValue&)> sink =
      [&out](const Data::Types::TFlatValue& value) {
        if (value.is_array()) WriteStockAndItem(value, out);
      };
  bool isArray = false;
  std::string error;
  const bool ok = Data::Types::ReadFlatElements(text, sink, isArray, error);
  master_transcript::WriteOutcome(ok, isArray, error, out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (OfMasterReader(text) != OfFlatReader(text)) std::abort();
  return 0;
}
