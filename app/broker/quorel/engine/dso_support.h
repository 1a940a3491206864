#pragma once
// What the DSO request classes of both engines share in writing their inputs and reading their
// replies, through a binding instance. Header only; no state.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "app/broker/quorel/engine/quorel_api.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/format.h"

namespace OpenApi::Libs::Quorel::Requests::DSO::Support {

inline constexpr const char* kInBlock = "InBlock1";

// The writers of one request's input block, row 0, through a binding instance (the back end's
// unless another is given); results are not checked.
class TInBlock {
 public:
  explicit TInBlock(std::string dsoId, Dll::Api::TQuorelApi& api = Dll::Api::QuorelApi())
      : FApi(api), FDSOId(std::move(dsoId)) {}
  void S(const char* field, const std::string& value) const {
    FApi.SetTRFieldString(FDSOId, kInBlock, field, value);
  }
  void L(const char* field, int32_t value) const {
    FApi.SetTRFieldLong(FDSOId, kInBlock, field, value);
  }
  void B(const char* field, uint8_t value) const {
    FApi.SetTRFieldByte(FDSOId, kInBlock, field, value);
  }

 private:
  Dll::Api::TQuorelApi& FApi;
  std::string FDSOId;
};

// Dates go out as "YYYYMMDD".
inline std::string DateText(platform::TDateTime value) {
  return platform::FormatDateTime("yyyymmdd", value);
}

// The array under `key`, created when missing (or when the key holds something else).
inline TJsonObject& RowArray(TJsonObject& resp, const std::string& key) {
  TJsonObject& node = resp[key];
  if (!node.is_array()) node = TJsonObject::array();
  return node;
}

// The rows of a reply block; a failed count is no rows.
inline int RowCount(Dll::Api::TQuorelApi& api, const std::string& dsoId, const char* block) {
  return std::max(api.GetRowCount(dsoId, block), 0);
}
inline int RowCount(const std::string& dsoId, const char* block) {
  return RowCount(Dll::Api::QuorelApi(), dsoId, block);
}

}  // namespace OpenApi::Libs::Quorel::Requests::DSO::Support
