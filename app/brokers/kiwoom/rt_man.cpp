/*
 * Keeps a map from stock code to screen number: Add fills it and can tell the handler, and
 * ScreenNo reads it back.
 */
#include "app/brokers/kiwoom/rt_man.h"

#include "platform/singletons.h"

namespace OpenApi::Libs::KH::RTMan {

TRTMan& TRTMan::Instance() { return platform::Singleton<TRTMan>::Instance(); }

bool TRTMan::Add(const std::string& itemCode, bool fireEvent) {
  if (Exists(itemCode)) return false;
  // Uses the size before the insert: 99 codes held give "1", 100 give "2".
  const std::string screenNo = std::to_string(static_cast<int>(FDic.size()) / kCodesPerScreen + 1);
  FDic[itemCode] = screenNo;
  if (fireEvent && FOnNewItemCode) FOnNewItemCode(itemCode, screenNo);
  return true;
}

std::string TRTMan::ScreenNo(const std::string& itemCode) const {
  auto it = FDic.find(itemCode);
  return it == FDic.end() ? std::string() : it->second;
}

}  // namespace OpenApi::Libs::KH::RTMan
