#pragma once
// Real-time registrations of the control (TRTMan, unit OpenApi.Libs.KH.RTMan): each registered
// stock gets a screen number, one per 100 stocks in order of registration ("1" for the first 100,
// "2" for the next), and each new registration is announced once. Registrations are never removed.
// User-interface thread only.

#include <functional>
#include <map>
#include <string>

namespace OpenApi::Libs::KH::RTMan {

using TRTManNewItemCodeEvent =
    std::function<void(const std::string& itemCode, const std::string& screenNo)>;

class TRTMan {
 public:
  static constexpr int kCodesPerScreen = 100;

  static TRTMan& Instance();

  // False when the code is registered already (and no announcement).
  bool Add(const std::string& itemCode, bool fireEvent);
  bool Exists(const std::string& itemCode) const { return FDic.count(itemCode) != 0; }
  // Empty for a code that is not registered.
  std::string ScreenNo(const std::string& itemCode) const;
  void SetOnNewItemCode(TRTManNewItemCodeEvent handler) { FOnNewItemCode = std::move(handler); }

 private:
  std::map<std::string, std::string> FDic;
  TRTManNewItemCodeEvent FOnNewItemCode;
};

}  // namespace OpenApi::Libs::KH::RTMan
