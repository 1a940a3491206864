#pragma once
// The broker core for Kiwoom (TOpenApiKiwoom, unit OpenApi.Core.Libs.Kiwoom): the core's
// operations over the control wrapper (TKHOpenApiLib), the TR request queue (TRequests), the
// code list and the real-time screens. It turns TR replies, order and balance notices, real-time
// data and the control's messages into the core's lists and broker events.
//
// User-interface thread only; nothing is locked. The hooks it sets on the wrapper and on the
// real-time screens are cleared when it goes, so no control event reaches a freed core. The
// control keeps the account passwords itself; none passes through here.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "app/broker/open_api_core.h"
#include "app/brokers/kiwoom/conversions.h"
#include "app/foundation/json_types.h"
#include "platform/timer.h"

namespace OpenApi::Libs::KH::Requests {
class TRequest;
}

namespace OpenApi::Core::Libs::Kiwoom {

class TOpenApiKiwoom : public TOpenApiCore {
 public:
  static constexpr int kDelayedD2DepositMs = 2000;

  TOpenApiKiwoom(TCreateKey key, TOpenApiServerType openApiServerType);
  ~TOpenApiKiwoom() override;

  std::string ClassName() const override { return "TOpenApiKiwoom"; }

  void ProcessLoginSuccess(const THTSLoginInfo& htsLoginInfo) override;
  void ProcessLoginFail(int errCode, const std::string& errMsg) override;
  void RegisterRealTimeItemSimple(TRealTimeItemDataType type, const std::string& itemCode,
                                  bool regWithOverTime) override;
  std::string GetAcctNoForDisp(const std::string& acctNo) override { return AcctNoForDisp(acctNo); }
  bool KiwoomIsAutoLoginEnabled() override;
  void KiwoomShowAccountWindow() override;
  std::string KiwoomKOAFunctions(const std::string& funcName, const std::string& param) override;
  void KiwoomCheckHiddenForm() override;

  void UpdateServerType();
  bool IsMockServer();
  bool IsIncorrectPwd() const { return FIsIncorrectPwd; }
  bool IsDelayedD2DepositTimerRunning() const { return FDelayedD2DepositTimer.Running(); }

 protected:
  void LoadLibs() override;
  void DetachLibEvents() override;
  bool CanActivate() override { return true; }
  bool CanDeactivate() override { return true; }
  void InternalInitSupports() override;
  void InternalRequestLogin(const TLoginInfo& loginInfo) override;
  void InternalLoadAccounts(TOpenApiSimpleEvent done) override;
  void InternalVerifyAcctPwd(const TAcctPwdInParams& paramsIn,
                             TOpenApiVerifyAcctPWdEvent done) override;
  void InternalLoadTradeItems(TOpenApiSimpleEvent done) override;
  void InternalRequestSise(const std::string& itemCode, TOpenApiSimpleEvent done) override;
  void InternalRequestMiche(TOpenApiSimpleEvent done) override;
  void InternalRequestJango(TOpenApiSimpleEvent done) override;
  void InternalRequestTodaySummary(TOpenApiSimpleEvent done) override;
  void InternalRequestOrder(const TOrderParams& orderParams,
                            TOpenApiRequestOrderEvent done) override;
  void InternalRegisterRealTimeData(TRealTimeDataType type) override;
  void InternalRegisterRealTimeItem(TRealTimeItemDataType type, const std::string& itemCode,
                                    bool regWithOverTime) override;
  void InternalUnregisterRealTimeItem(TRealTimeItemDataType, const std::string&) override {}
  void InternalRequestUserPLRate(const TUserPLRateReq& req, TOpenApiSimpleEvent done) override;
  void InternalClearRequests() override;
  void InternalRequestDepositInfo(TOpenApiSimpleEvent done) override {
    RequestOPW00004(std::move(done));
  }
  // No chart or one-stock buying-power query here: the caller hears at once that none is known.
  void InternalRequestChartData(const std::string&, TChartDataType chartDataType,
                                int chartDuration, int, TOpenApiChartDataEvent done) override {
    if (done) done(this, ::OpenApi::Libs::Types::TChartList::Create(chartDataType, chartDuration, 0));
  }
  void InternalRequestCloseCheItem(int index) override;
  void InternalRequestItemBuyAvailAmt(const std::string& itemCode, int64_t, int64_t,
                                      TOpenApiItemBuyAvailAmtEvent event) override {
    if (event) event(this, itemCode, 0, 0);
  }
  void InternalRequestTodayOrderItems(TOpenApiSimpleEvent done) override;
  THTSLoginInfo GetHTSLoginInfo() override;
  void InternalSetStaleRequestsInterval(int) override {}

 private:
  using TRequest = ::OpenApi::Libs::KH::Requests::TRequest;

  std::string DefaultAcctNo() const;
  void ProcessInternalRequestJango(std::function<void(TRequest* request)> done);
  void ProcessOPW00018_Jango(TRequest* request);
  void ProcessInternalRequestMiche(TOpenApiSimpleEvent done);
  void ProcessOPT10075_Miche(TRequest* request);
  void RequestOPW00004(TOpenApiSimpleEvent done);
  void OnDelayedD2DepositTimer();
  void OnJangoItemEvent(const OpenApi::Events::TOpenApiEvent<TJangoItem>& event);

  // Control events.
  void OnKHLoginSuccess();
  void OnKHLoginFail(int errCode, const std::string& errText);
  void OnKHConnected();
  void OnKHDisconnected();
  void OnKHReceiveChejanData(const std::string& gubun, int itemCnt, const std::string& fidList,
                             const TJsonObject& jo);
  void ProcessChejanOrder(const TJsonObject& jo);
  void ProcessChejanJango(const TJsonObject& jo);
  void OnKHReceiveRealData(const std::string& realKey, const std::string& realType,
                           const std::string& realData);
  void ProcessRealJango();
  void OnKHReceiveMsg(const std::string& scrNo, const std::string& rqName,
                      const std::string& trCode, const std::string& msg);
  void OnKHRealtimeChekyeol(const std::string& itemCode);
  void OnKHRealtimeHoga(const std::string& itemCode);
  void OnKHRealtimeMarketStatusText(const std::string& realKey, const std::string& realData);
  void OnKHIncorrectPassword(const std::string& msg);
  void OnRTManNewItemCode(const std::string& itemCode, const std::string& screenNo);

  platform::Timer FDelayedD2DepositTimer;
  bool FIsIncorrectPwd = false;
  std::string FIncorrectPwdMsg;
  // Request names whose reply was preceded by a wrong-password message.
  std::map<std::string, bool> FIncorrectPwdRQNames;
  // The balance events that restart the deposit timer, under the timer's own subscriber key.
  OpenApi::Events::TOpenApiEventSubscriptions FJangoSubscription{&FDelayedD2DepositTimer};
};

// Registers the Kiwoom core with the core factory (oatKiwoom) and binds the code library once.
void RegisterKiwoomCore();

}  // namespace OpenApi::Core::Libs::Kiwoom
