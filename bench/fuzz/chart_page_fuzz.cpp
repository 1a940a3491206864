// Feeds arbitrary bytes to what the program reads from its chart pages and the data server's
// day candles: the pages' web messages (the tree map's clicks too) and the day points the
// payloads are built from.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/chart_page/tree_map_data.h"
#include "app/foundation/data/data_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TJsonArray array;
  ChartPage::ReadWebMessageArray(text, "UI", array);
  ChartPage::ReadWebMessageArray(text, "UIJISU", array);
  ChartPage::ReadTreeMapPageMessage(text);
  const TJsonArray candles = TJsonArray::parse(text, nullptr, false);
  if (!candles.is_discarded()) {
    const Data::Types::TNewHighPriceData newHigh;
    ChartPage::StockChartJO("005930", "name", candles, newHigh, nullptr).dump();
    ChartPage::IndexChartJO("KOSPI", "name", candles, nullptr).dump();
    ChartPage::StockRealtimeJO("005930", candles).dump();
    ChartPage::IndexRealtimeJO("KOSPI", candles).dump();
  }
  ChartPage::ScriptStringLiteral(text, '\'');
  return 0;
}
