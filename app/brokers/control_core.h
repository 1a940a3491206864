#pragma once
// What the Kiwoom and Kyobo cores share until their broker controls are bound: the library is
// reported as not loaded, a login fails at once with the login window's own text for a broker
// whose OpenApi is not installed, the closing-execution run ends at once, and every other request
// does nothing (no callback is called). User-interface thread only.

#include <string>

#include "app/broker/open_api_core.h"

namespace OpenApi::Brokers {

using namespace OpenApi::Core;

class TOpenApiControlCore : public TOpenApiCore {
 public:
  // The code the broker binding answers for a library it cannot load.
  static constexpr int kLibNotLoadedErrorCode = 13;

  // "키움증권의 OpenApi가 설치되어 있지 않습니다." for the Kiwoom core.
  std::string LibNotLoadedMsg() const;

  void RegisterRealTimeItemSimple(TRealTimeItemDataType, const std::string&, bool) override {}
  std::string GetAcctNoForDisp(const std::string& acctNo) override { return acctNo; }

 protected:
  TOpenApiControlCore(TCreateKey key, TOpenApiType openApiType,
                      TOpenApiServerType openApiServerType)
      : TOpenApiCore(key, openApiType, openApiServerType) {}

  // No control is bound yet: the library stays not loaded.
  void LoadLibs() override { SetIsLibLoaded(false); }
  void DetachLibEvents() override {}
  bool CanActivate() override { return true; }
  bool CanDeactivate() override { return true; }
  void InternalRequestLogin(const TLoginInfo& loginInfo) override;
  void InternalLoadAccounts(TOpenApiSimpleEvent) override {}
  void InternalVerifyAcctPwd(const TAcctPwdInParams&, TOpenApiVerifyAcctPWdEvent) override {}
  void InternalLoadTradeItems(TOpenApiSimpleEvent) override {}
  void InternalRequestSise(const std::string&, TOpenApiSimpleEvent) override {}
  void InternalRequestMiche(TOpenApiSimpleEvent) override {}
  void InternalRequestJango(TOpenApiSimpleEvent) override {}
  void InternalRequestTodaySummary(TOpenApiSimpleEvent) override {}
  void InternalRequestOrder(const TOrderParams&, TOpenApiRequestOrderEvent) override {}
  void InternalRegisterRealTimeData(TRealTimeDataType) override {}
  void InternalRegisterRealTimeItem(TRealTimeItemDataType, const std::string&, bool) override {}
  void InternalUnregisterRealTimeItem(TRealTimeItemDataType, const std::string&) override {}
  void InternalRequestUserPLRate(const TUserPLRateReq&, TOpenApiSimpleEvent) override {}
  void InternalClearRequests() override {}
  void InternalRequestDepositInfo(TOpenApiSimpleEvent) override {}
  void InternalRequestChartData(const std::string&, TChartDataType, int, int,
                                TOpenApiChartDataEvent) override {}
  // Neither control has the query.
  void InternalRequestCloseCheItem(int index) override;
  void InternalRequestItemBuyAvailAmt(const std::string&, int64_t, int64_t,
                                      TOpenApiItemBuyAvailAmtEvent) override {}
  void InternalRequestTodayOrderItems(TOpenApiSimpleEvent) override {}
  THTSLoginInfo GetHTSLoginInfo() override { return {}; }
  void InternalSetStaleRequestsInterval(int) override {}
};

}  // namespace OpenApi::Brokers
