/*
 * Builds the path of a per-stock file from a folder, a code and an extension once the code has
 * passed a character check, and answers a refused code with a log line and an empty path.
 */
#include "app/foundation/data/stock_code_files.h"

#include <string>

#include "app/foundation/my_log.h"

namespace stock_code_files {

namespace {

bool IsAsciiLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool IsFileSafeStockCode(std::string_view stockCode) {
  if (stockCode.empty()) return false;
  for (const char c : stockCode) {
    if (!IsAsciiLetterOrDigit(c)) return false;
  }
  return true;
}

std::filesystem::path StockCodeFile(const std::filesystem::path& folder,
                                    std::string_view stockCode, std::string_view extension,
                                    std::string_view where) {
  if (!IsFileSafeStockCode(stockCode)) {
    // The code is server data: control characters do not reach the log as they are.
    std::string shown(stockCode);
    for (char& c : shown) {
      // Without the cast, bytes from 0x80 up would be negative where char is signed and would turn
      // into '?', which would spoil UTF-8 text.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    MyDebug().DebugOutput("[%s] 종목코드오류|파일명거부|StockCode=\"%s\"", {where, shown},
                          /*showDebug*/ false, /*logToFile*/ true, "Warning");
    return {};
  }
  // "005930" with ".json" gives folder/005930.json, whereas "../x" was refused above.
  std::string name(stockCode);
  name += extension;
  return folder / name;
}

}  // namespace stock_code_files
