#pragma once
// What a reading of a stock master text hands over, written out: each stock's values that the
// full form's readers read (the first 21, the records at 2 and 13 to 20 with their values; other
// arrays only as arrays), then the outcome. The master file's reader and the flat reader it
// replaced must write the same transcript for any text; doubles are written by their bits.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "app/foundation/data/flat_element.h"
#include "app/foundation/data/stock_master_file.h"

namespace master_transcript {

template <class Value>
void WriteScalar(const Value& value, std::string& out) {
  using Data::Types::TFlatKind;
  switch (value.Kind()) {
    case TFlatKind::Null: out += 'n'; break;
    case TFlatKind::Boolean: out += value.Boolean() ? 't' : 'f'; break;
    case TFlatKind::Integer: out += 'i' + std::to_string(value.Integer()); break;
    case TFlatKind::Unsigned: out += 'u' + std::to_string(value.Unsigned()); break;
    case TFlatKind::Float: {
      const double real = value.Float();
      uint64_t bits = 0;
      std::memcpy(&bits, &real, sizeof bits);
      out += 'd' + std::to_string(bits);
      break;
    }
    case TFlatKind::String: {
      const std::string_view text = value.Text();
      out += 's' + std::to_string(text.size()) + ':';
      out += text;
      break;
    }
    case TFlatKind::Array: out += 'a'; break;
    case TFlatKind::Object: out += 'o'; break;
  }
  out += ',';
}

template <class Value>
void WriteStock(const Value& stock, std::string& out) {
  constexpr size_t kKeptValues = 21;
  out += '[' + std::to_string(stock.size()) + ':';
  for (size_t i = 0; i < stock.size() && i < kKeptValues; ++i) {
    const Value value = stock[i];
    const bool record = i == 2 || (i >= 13 && i <= 20);
    if (!record || !value.is_array()) {
      WriteScalar(value, out);
      continue;
    }
    out += '[' + std::to_string(value.size()) + ':';
    for (size_t j = 0; j < value.size(); ++j) WriteScalar(value[j], out);
    out += "],";
  }
  out += "]\n";
}

inline void WriteOutcome(bool ok, bool isArray, const std::string& error, std::string& out) {
  out += std::string(ok ? "ok" : "damaged") + (isArray ? " array " : " no array ") + error;
}

// Writes a stock as WriteStock does; a reader's transcript may write more of each stock.
struct TWriteStock {
  template <class Value>
  void operator()(const Value& stock, std::string& out) const {
    WriteStock(stock, out);
  }
};

// The master file's reader.
template <class Write = TWriteStock>
std::string OfMasterReader(const std::string& text, Write write = {}) {
  std::string out;
  const std::function<void(const Data::Types::TMasterValue&)> stock =
      [&](const Data::Types::TMasterValue& value) { write(value, out); };
  const std::function<void(const Data::Types::TFlatValue&)> other =
      [&](const Data::Types::TFlatValue& value) { write(value, out); };
  bool isArray = false;
  std::string error;
  const bool ok = Data::Types::ReadMasterStocks(text, stock, other, {}, isArray, error);
  WriteOutcome(ok, isArray, error, out);
  return out;
}

// The flat reader; the load passes over the top-level values that are no arrays.
template <class Write = TWriteStock>
std::string OfFlatReader(std::string text, Write write = {}) {
  std::string out;
  const std::function<void(const Data::Types::TFlatValue&)> sink =
      [&](const Data::Types::TFlatValue& value) {
        if (value.is_array()) write(value, out);
      };
  bool isArray = false;
  std::string error;
  const bool ok = Data::Types::ReadFlatElements(text, sink, isArray, error);
  WriteOutcome(ok, isArray, error, out);
  return out;
}

}  // namespace master_transcript
