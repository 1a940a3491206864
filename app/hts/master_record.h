#pragma once
// One line of the broker runtime's code master file ("table/master.tbl", CP949 text): the first
// 120 bytes read as fixed fields by byte offset. Pure functions over outside bytes; any thread.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Hts::Quorel::MasterFile {

struct TMasterData {
  std::string Gubun;
  std::string StockCode;
  std::string StdStockCode;
  std::string StockName;
  int32_t StdPrice = 0;
  int32_t ULPrice = 0;
  int32_t DLPrice = 0;
  int64_t StockTotalCount = 0;
  int32_t MarketType = 0;
  bool IsPriorStock = false;
  int32_t ETPType = 0;
  int32_t StockState = 0;
  bool IsManaged = false;
  bool IsSuspended = false;

  bool IsPresent() const { return !StockCode.empty(); }
};

inline constexpr size_t kMasterRecordBytes = 120;

// Bytes past 120 are ignored and missing ones read as 0; every text is decoded from CP949 (an
// invalid sequence by the platform's one replacement rule) and trimmed; a number that does not
// read is 0.
TMasterData ParseMasterRecord(std::string_view line);

// Calls `AIter` with each non-blank line of the file's bytes, without its line break.
void ForEachMasterLine(std::string_view bytes, const std::function<void(std::string_view)>& AIter);

}  // namespace Hts::Quorel::MasterFile
