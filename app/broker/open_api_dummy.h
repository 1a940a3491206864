/*
 * Overrides the hooks of TOpenApiCore, most of them with empty bodies, so code holding a core
 * needs no special case when there is no broker. Login and InternalRequestCloseCheItem are the two
 * requests that produce a result; both finish inside the call.
 */
#pragma once
// The core for no broker (OpenApi.Core.Libs.Dummy): a login succeeds at once without any network,
// it is never active, and every query and order does nothing (no callback is called).

#include <string>

#include "app/broker/open_api_core.h"

namespace OpenApi::Core::Libs::Dummy {

class TOpenApiDummy : public TOpenApiCore {
 public:
  TOpenApiDummy(TCreateKey key, TOpenApiServerType openApiServerType);

  std::string ClassName() const override { return "TOpenApiDummy"; }
  void ProcessLoginFail(int errCode, const std::string& errMsg) override;
  void RegisterRealTimeItemSimple(TRealTimeItemDataType type, const std::string& itemCode,
                                  bool regWithOverTime) override;
  // The account number is shown exactly as given, with no broker-specific layout.
  std::string GetAcctNoForDisp(const std::string& acctNo) override { return acctNo; }

 protected:
  void LoadLibs() override {}
  void DetachLibEvents() override {}
  // Activation is refused while deactivation is allowed, so a caller that asks before switching
  // this core off meets no objection.
  bool CanActivate() override { return false; }
  bool CanDeactivate() override { return true; }
  void InternalInitSupports() override {}
  void InternalRequestLogin(const TLoginInfo& loginInfo) override;
  // The event argument is dropped, so a caller must not wait for it before going on. The same
  // holds for the other empty requests that take an event.
  void InternalLoadAccounts(TOpenApiSimpleEvent) override {}
  void InternalVerifyAcctPwd(const TAcctPwdInParams&, TOpenApiVerifyAcctPWdEvent) override {}
  void InternalLoadTradeItems(TOpenApiSimpleEvent) override {}
  void InternalRequestSise(const std::string&, TOpenApiSimpleEvent) override {}
  void InternalRequestMiche(TOpenApiSimpleEvent) override {}
  void InternalRequestJango(TOpenApiSimpleEvent) override {}
  void InternalRequestTodaySummary(TOpenApiSimpleEvent) override {}
  // The caller gets neither an acceptance nor a rejection for the order.
  void InternalRequestOrder(const TOrderParams&, TOpenApiRequestOrderEvent) override {}
  void InternalRegisterRealTimeData(TRealTimeDataType) override {}
  void InternalRegisterRealTimeItem(TRealTimeItemDataType, const std::string&, bool) override {}
  void InternalUnregisterRealTimeItem(TRealTimeItemDataType, const std::string&) override {}
  void InternalRequestUserPLRate(const TUserPLRateReq&, TOpenApiSimpleEvent) override {}
  void InternalClearRequests() override {}
  void InternalRequestDepositInfo(TOpenApiSimpleEvent) override {}
  void InternalRequestChartData(const std::string&, TChartDataType, int, int,
                                TOpenApiChartDataEvent) override {}
  // Unlike the empty requests, this one reports back, by a simple event on the bus; the index is
  // ignored.
  void InternalRequestCloseCheItem(int index) override;
  void InternalRequestItemBuyAvailAmt(const std::string&, int64_t, int64_t,
                                      TOpenApiItemBuyAvailAmtEvent) override {}
  void InternalRequestTodayOrderItems(TOpenApiSimpleEvent) override {}
  THTSLoginInfo GetHTSLoginInfo() override;
  void InternalSetStaleRequestsInterval(int) override {}
};

}  // namespace OpenApi::Core::Libs::Dummy
