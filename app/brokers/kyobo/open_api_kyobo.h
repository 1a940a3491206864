#pragma once
// The broker core for Kyobo (TOpenApiKyobo, unit OpenApi.Core.Libs.Kyobo): the core's operations
// over the control wrapper (TCustomCommAgent), the request queue (TRequestMan) and the real-time
// manager (TRealDataMan). It turns TR and FID replies into the core's lists and real-time data
// into broker events; an accepted order posts no order event, a fill starts the 1000 ms refresh
// of the balance and the open orders.
//
// User-interface thread only; nothing is locked. The hooks it sets on the wrapper and on the
// real-time manager are cleared when it goes. It never shows a dialog and never logs a password.

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <string>
#include <string_view>

#include "app/broker/broker_dates.h"
#include "app/broker/che_items.h"
#include "app/broker/open_api_core.h"
#include "app/brokers/kyobo/data_common.h"

namespace OpenApi::Libs::Kyobo::Data::Chekyeol {
class TChekyeol;
}

namespace OpenApi::Core::Libs::Kyobo {

using OpenApi::Data::CheItems::TCheType;
using OpenApi::Libs::Kyobo::Data::Common::TChekyeolGb;
using OpenApi::Types::LoanDateFromText;
using OpenApi::Types::TMarketType;

// ----- the values given to and read from the control -----
struct TOrderElements {
  int nJangTimeGb;              // 1 regular, 2 pre-market, 3 post-market, 4 single price
  const char* strBidPriceCode;  // the control's price code
  int nCondType;                // 0 none, 1 IOC, 2 FOK
};
const TOrderElements& OrderElementsOf(TOrderContractType contractType);
// "%d|%s|%d" of the three elements.
std::string OrderElementsKey(int jangTimeGb, std::string_view bidPriceCode, int condType);

// FID 6776 "거래소"/"코스닥", else FID 7499 "1" or "2" an ETF.
TMarketType MarketTypeOf(std::string_view fid6776, std::string_view fid7499);
bool IsPreferredStockOf(std::string_view fid7498);
bool IsIssuesForAdministrationOf(std::string_view fid806);
bool IsSuspendedOf(std::string_view fid804);
// Positions: "01" or "22" credit. Open orders: "01", "11", "03", "09", "33" or "99" credit.
TMoneyType JangoMoneyTypeOf(std::string_view creditCode);
TMoneyType MicheMoneyTypeOf(std::string_view creditTransferCode);
// Today plus HHMMSS of the text (five characters get a leading "0").
inline platform::TDateTime OrderTimeOf(std::string_view text) {
  return OpenApi::Types::TimeFromText(text);
}
// 12345678901 gives 1234-56789-01; a number of 10 characters or fewer stays as it is.
std::string AcctNoForDisp(const std::string& acctNo);
TCheType CheTypeOf(TChekyeolGb gubun);
// An order notice's side: "s", "b", "m", "c" (any case).
TOrderType NoticeOrderTypeOf(std::string_view text);
// An order notice's contract type from its board, price and condition codes.
TOrderContractType NoticeContractTypeOf(std::string_view board, std::string_view priceCode,
                                        std::string_view condCode);

class TOpenApiKyobo : public TOpenApiCore {
 public:
  static constexpr int kLibNotLoadedErrorCode = 13;

  TOpenApiKyobo(TCreateKey key, TOpenApiServerType openApiServerType);
  ~TOpenApiKyobo() override;

  std::string ClassName() const override { return "TOpenApiKyobo"; }

  void RegisterRealTimeItemSimple(TRealTimeItemDataType type, const std::string& itemCode,
                                  bool regWithOverTime) override;
  std::string GetAcctNoForDisp(const std::string& acctNo) override { return AcctNoForDisp(acctNo); }
  // The reverse of the order-element table; ctLimit for a key it lacks.
  TOrderContractType OrderContractTypeOf(int jangTimeGb, std::string_view bidPriceCode,
                                         int condType) const;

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
  // Registrations stay for the life of the process.
  void InternalUnregisterRealTimeItem(TRealTimeItemDataType, const std::string&) override {}
  void InternalRequestUserPLRate(const TUserPLRateReq& req, TOpenApiSimpleEvent done) override;
  void InternalClearRequests() override;
  // The deposit comes with the balance query: the caller is answered at once.
  void InternalRequestDepositInfo(TOpenApiSimpleEvent done) override {
    if (done) done(this);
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
  std::string DefaultAcctNo() const;
  std::string DefaultAcctPwd() const;
  void RequestJangoList(TOpenApiSimpleEvent done);
  void ProcessJangos();
  void ProcessMiches();
  void AddTradeItemFromFids(const nlohmann::ordered_json& fids, const std::string& code);
  void UpdateTradeItemFromQuote(const std::string& itemCode, const nlohmann::ordered_json& fids);
  void UpdateHogaFromQuote(const std::string& itemCode, const nlohmann::ordered_json& fids);

  // Control and real-time events.
  void OnLogInYN(int logInYN);
  void OnConnect();
  void OnDisconnect();
  void OnRealDataEvent(int eventId, const nlohmann::ordered_json& dataJO);
  void OnRealDataChekyeol(const std::string& itemCode,
                          const OpenApi::Libs::Kyobo::Data::Chekyeol::TChekyeol& chekyeol);
  void OnHogaLinesChange(const THogaLinesPtr& hogaLines);
  void OnMarketStatusChanged(TMarketStatusEx marketStatus);
  void OnRealDataOrderRequest(const std::string& acctNo, const std::string& itemCode,
                              const nlohmann::ordered_json& jo);

  std::map<std::string, TOrderContractType> FOrderContractTypeDic;  // OrderElementsKey -> type
};

// Registers the Kyobo core with the core factory (oatKyobo).
void RegisterKyoboCore();

}  // namespace OpenApi::Core::Libs::Kyobo
