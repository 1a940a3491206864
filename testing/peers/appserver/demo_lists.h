#pragma once
// The lists the demo server answers with: the logic, theme and ranking lists of the first data
// and the data-item lists of the staged requests, each a short list over the demo's stocks in the
// record form the program reads. The same seed and day give the same lists. No state, any thread.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavu_testing {

struct DemoListStock {
  std::string code;
  int market = 1;  // 1 KOSPI, 2 KOSDAQ
  int64_t basePrice = 0;
  int64_t price = 0;  // the price of the moment the list is asked for; 0 is the base price
};

// The frame that answers a list request ([answer code, list]); none for a code without a list.
// `today` is the day as the program's date-time (days since 1899-12-30).
std::optional<std::string> DemoListAnswer(int requestCode, const std::vector<DemoListStock>& stocks,
                                          uint32_t seed, double today);

// The answer to a data-items request of a DataId ([192, [DataId, items]]); an empty list for a
// DataId the demo generates nothing for.
std::string DemoDataItemsAnswer(int dataId, const std::vector<DemoListStock>& stocks,
                                uint32_t seed, double today);

// The answer to a data-item request of one stock ([198, [DataId, code, item, extraI]]): the
// company's yearly (39) and quarterly (40) results, its executives (142) and major holders (144);
// none for another DataId or a code outside `stocks`.
std::optional<std::string> DemoStockItemAnswer(int dataId, const std::string& code, int extraI,
                                               const std::vector<DemoListStock>& stocks,
                                               uint32_t seed, double today);

// What the stock master tells of a stock beside its prices, the records of the master's simple
// form after the stock data: [extras, investor flows, valuation ratios, highs and lows, scores].
// The same for a stock and a day; the flows are those the investor-flow lists give the stock.
nlohmann::json DemoStockFigures(const DemoListStock& stock, bool etf, double today);

// The company page of a stock, UTF-8 HTML that declares its charset.
std::string DemoStockInfoPage(const DemoListStock& stock, const std::string& name, uint32_t seed);

}  // namespace tavu_testing
