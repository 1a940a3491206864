#pragma once
// Names of the per-stock files (day candles, moving averages). Stock codes come from the server,
// so only a code of ASCII letters and digits becomes a file name; any other is refused with a log
// line and never turned into a path. Used by this folder only.

#include <filesystem>
#include <string_view>

namespace stock_code_files {

bool IsFileSafeStockCode(std::string_view stockCode);

// folder / (stockCode + extension); empty for a refused code, which is logged with `where`.
std::filesystem::path StockCodeFile(const std::filesystem::path& folder,
                                    std::string_view stockCode, std::string_view extension,
                                    std::string_view where);

}  // namespace stock_code_files
