#pragma once
// What the engine's DSO requests share in writing their inputs and counting their reply rows:
// the Quorel back end's writers over the engine's own binding instance (folder-internal).

#include <string>

#include "app/broker/quorel/requests_dso_support.h"
#include "app/hts/quorel_lib.h"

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

}  // namespace Hts::Quorel::Requests::DSO
