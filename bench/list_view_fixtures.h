#pragma once
// The rows both list benchmarks load: a master of stocks with prices around 10 000 and the
// supply/demand capture items of the same stocks (folder-internal).

#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/format.h"

namespace list_view_bench {

inline std::string CodeOf(int i) { return platform::Format("%d", 100000 + i); }

// A stock in the master's full form; every tenth one is named "전자...".
inline TJsonArray StockJA(int i) {
  const double today = platform::Date() + 0.4;
  const int base = 10000 + (i % 50) * 100;
  const int close = base + (i % 13) * 50 - 300;
  const std::string name = (i % 10 == 0 ? "전자" : "종목") + std::to_string(i);
  TJsonArray ja = TJsonArray::array(
      {CodeOf(i), name,
       TJsonArray::array({today, base, close + 200, base - 400, close, 1000 + i, 0}), 1 + i % 2,
       base, base, base * 13 / 10, base * 7 / 10, 0, 0, 0, 0, 0});
  ja.push_back(TJsonArray::array({base + 1000, 0, base + 2000, 0, base - 2000, 0, base - 3000, 0}));
  return ja;
}

// The stock's supply/demand capture item; each variant carries other flows.
inline TJsonArray SPLogicJA(int i, int variant) {
  const double f = (i % 7) * 1000.0 + variant;
  return TJsonArray::array({CodeOf(i), TJsonArray::array({CodeOf(i), 45000.0, f + 10, f, 10, 5, 0}),
                            TJsonArray::array({1, 0, 0, 0, 1})});
}

}  // namespace list_view_bench
