/*
 * Splits the master file into lines and cuts each into fields by byte position. Cutting comes
 * before decoding because a CP949 character takes one or two bytes, so positions in the decoded
 * text would shift after a Korean name.
 */
#include "app/hts/master_record.h"

#include "platform/text.h"

namespace Hts::Quorel::MasterFile {

namespace {

// The offset must not pass the record's end, or substr throws; ParseMasterRecord's padding to 120
// bytes keeps its offsets inside.
std::string Field(std::string_view record, size_t offset, size_t length) {
  std::string_view bytes = record.substr(offset, length);
  // A missing byte is 0; the text ends there.
  if (const size_t zero = bytes.find('\0'); zero != std::string_view::npos) {
    bytes = bytes.substr(0, zero);
  }
  return platform::Trim(platform::Cp949ToUtf8(bytes));
}

int32_t IntField(std::string_view record, size_t offset, size_t length) {
  return platform::StrToIntDef(Field(record, offset, length), 0);
}

int32_t MarketTypeOf(const std::string& gubun) {
  if (gubun == "01" || gubun == "11") return 1;
  if (gubun == "02" || gubun == "12") return 2;
  return 0;
}

int32_t ETPTypeOf(const std::string& text) {
  if (text == "8") return 1;  // ETF
  if (text == "F") return 2;  // ETN
  return 0;
}

bool IsBlank(std::string_view line) {
  return line.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

TMasterData ParseMasterRecord(std::string_view line) {
  std::string record(line.substr(0, kMasterRecordBytes));
  // A 60-byte line keeps its code and name, while the fields from offset 74 on come out as empty
  // text, 0 or false.
  record.resize(kMasterRecordBytes, '\0');
  TMasterData data;
  data.Gubun = Field(record, 0, 2);
  data.MarketType = MarketTypeOf(data.Gubun);
  data.StockCode = Field(record, 8, 6);
  data.StdStockCode = Field(record, 14, 12);
  data.StockName = Field(record, 26, 30);
  data.ETPType = ETPTypeOf(Field(record, 56, 1));
  // The flag alone is not enough: with "1" at offset 74, code "005935" counts as preferred and
  // "005930" does not.
  data.IsPriorStock = Field(record, 74, 1) == "1" && !data.StockCode.empty() &&
                      data.StockCode.back() != '0';
  data.StdPrice = IntField(record, 80, 8);
  data.ULPrice = IntField(record, 88, 8);
  data.DLPrice = IntField(record, 96, 8);
  // Listed shares can pass 2 147 483 647.
  data.StockTotalCount = platform::StrToInt64Def(Field(record, 104, 10), 0);
  data.IsManaged = Field(record, 115, 1) == "Y";
  data.IsSuspended = Field(record, 116, 1) == "Y";
  data.StockState = IntField(record, 119, 1);
  return data;
}

void ForEachMasterLine(std::string_view bytes,
                       const std::function<void(std::string_view)>& AIter) {
  if (!AIter) return;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    // For a last line without a break, end is npos and substr takes the rest.
    std::string_view line = bytes.substr(0, end);
    // When the break is the last byte, end + 1 equals the size, the rest is empty and the loop
    // stops.
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!IsBlank(line)) AIter(line);
  }
}

}  // namespace Hts::Quorel::MasterFile
