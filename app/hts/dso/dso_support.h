#pragma once
// What the engine's DSO requests share in writing their inputs and reading their reply rows:
// the Quorel back end's writers over the engine's own binding instance (folder-internal).

#include <cstdint>
#include <string>

#include "app/broker/quorel/engine/dso_support.h"
#include "app/hts/quorel_lib.h"
#include "platform/text.h"

namespace Hts::Quorel::Requests::DSO {

namespace Support = OpenApi::Libs::Quorel::Requests::DSO::Support;

using Support::DateText;
using Support::RowArray;

inline Support::TInBlock InBlock(const std::string& ADSOId) {
  return Support::TInBlock(ADSOId, Quorel::QuorelApi());
}

// A failed or negative count is no rows.
inline int RowCount(const std::string& ADSOId, const char* ABlock) {
  return Support::RowCount(Quorel::QuorelApi(), ADSOId, ABlock);
}

// "000000" + a six-character code, as the chart requests send it.
inline std::string ChartCode(const std::string& ACode) {
  return ACode.size() == 6 ? "000000" + ACode : ACode;
}

// The number in the market text of a stock; ADefault when it holds none.
inline int32_t JangNumber(const std::string& AStockCode, int32_t ADefault) {
  return platform::StrToIntDef(platform::Trim(Lib::QuorelLib().GetJang(AStockCode)), ADefault);
}

// One row of a reply block of the latest reply of a DSO id.
class TReplyRow {
 public:
  TReplyRow(const std::string& ADSOId, const char* ABlock, int AIndex)
      : FDSOId(ADSOId), FBlock(ABlock), FIndex(AIndex) {}
  std::string S(const char* AField) const {
    return Lib::QuorelLib().GetTRFieldStringEx2(FDSOId, FBlock, AField, FIndex);
  }
  int32_t L(const char* AField) const {
    return Lib::QuorelLib().GetTRFieldLongEx(FDSOId, FBlock, AField, FIndex);
  }
  int64_t L64(const char* AField) const {
    return Lib::QuorelLib().GetTRFieldLong64Ex(FDSOId, FBlock, AField, FIndex);
  }
  double D(const char* AField) const {
    return Lib::QuorelLib().GetTRFieldDoubleEx(FDSOId, FBlock, AField, FIndex);
  }
  double F(const char* AField) const {
    return Lib::QuorelLib().GetTRFieldFloatEx(FDSOId, FBlock, AField, FIndex);
  }
  uint8_t B(const char* AField) const {
    return Lib::QuorelLib().GetTRFieldByteEx(FDSOId, FBlock, AField, FIndex);
  }
  uint8_t Attr(const char* AField) const {
    return Lib::QuorelLib().GetTRFieldAttrEx(FDSOId, FBlock, AField, FIndex);
  }

 private:
  const std::string& FDSOId;
  const char* FBlock;
  int FIndex;
};

}  // namespace Hts::Quorel::Requests::DSO
