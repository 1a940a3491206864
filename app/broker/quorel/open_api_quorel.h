#pragma once
// The broker core for Quorel (TOpenApiQuorel, unit OpenApi.Core.Libs.Quorel): the core's
// operations over the Quorel session (QuorelLib()) and the DSO request queue (Requests()). It
// keeps no state of its own: the lists are the core's, the connection and the requests are the
// session's and the queue's. It turns the session's events and the queue's replies into the core's
// records, lists and broker events.
//
// User-interface thread only; nothing is locked. The handlers it attaches to the session and the
// queue are detached when it goes; a reply that arrives after that is dropped. Passwords (user,
// certificate, account) go to the session and the queue only, never into a log line.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/broker/che_items.h"
#include "app/broker/open_api_core.h"
#include "app/broker/quorel/json_fields.h"
#include "app/broker/quorel/engine/quorel_lib_types.h"
#include "app/foundation/json_types.h"

namespace OpenApi::Libs::Quorel::Requests {
class TRequest;
}

namespace OpenApi::Core::Libs::Quorel {

using OpenApi::Data::CheItems::TCheType;
using Types::TMyCheItemType;

// What the kind character of an order or fill notice ("gubun48") says.
struct TNoticeKind {
  TOrderType OrderType = TOrderType::otNone;
  TOrderType OrgOrderType = TOrderType::otNone;
  TMyCheItemType Kind = TMyCheItemType::mcNone;
};

// ----- the back end's mapping tables -----
TNoticeKind NoticeKindOf(char kindChar);
// The kind character of a notice object: "gubun48" as the character's code, or as a text.
char NoticeKindChar(const TJsonObject& jo);
TMarketStatusEx CoreMarketStatus(::OpenApi::Libs::Quorel::Lib::Types::TMarketStatus status);
// "S" a buy execution, "B" a sell execution (the broker's own convention), else none.
TCheType CheTypeFromSign(std::string_view sign);
// The contract type of a "meme_gubun" text (letter case ignored); ctLimit for anything else.
TOrderContractType ContractTypeFromMemeGubun(std::string_view memeGubun);
// The order kind code sent with an order; "01" for a type without one.
std::string OrderKindCode(TOrderContractType contractType);
// From an "order_gubun" text: modify, cancel, sell, buy, in this order of precedence.
TOrderType OrderTypeFromOrderGubun(std::string_view orderGubun);
// Order type and the side it refers to, from "order_gubun" and "mod_can_gubun".
void OrderTypesFromGubun(std::string_view orderGubun, std::string_view modCanGubun,
                         TOrderType& orderType, TOrderType& orgOrderType);
TMoneyType MoneyTypeFromCreditGubun(std::string_view creditGubun);
TMoneyType MoneyTypeFromMGubun(std::string_view mGubun);
// "YYYYMMDD" other than "00000000" as a date; 0 otherwise.
platform::TDateTime LoanDateFromText(std::string_view loanDate);
// The number after the first "}}" of a colour-tagged text; 0 without "}}".
int NumberAfterColorTag(std::string_view text);

// Readers of the queue's reply objects.
namespace Json = OpenApi::Libs::Quorel::Json;

class TOpenApiQuorel : public TOpenApiCore {
 public:
  // Closing executions are asked for this many trade items at a time.
  static constexpr int kCloseCheBatchSize = 18;

  TOpenApiQuorel(TCreateKey key, TOpenApiServerType openApiServerType);
  ~TOpenApiQuorel() override;

  std::string ClassName() const override { return "TOpenApiQuorel"; }

  void ProcessLoginSuccess(const THTSLoginInfo& htsLoginInfo) override;
  void ProcessLoginFail(int errCode, const std::string& errMsg) override;
  void RegisterRealTimeItemSimple(TRealTimeItemDataType type, const std::string& itemCode,
                                  bool regWithOverTime) override;
  // Longer than 11 characters: "1234-5678-9012" of the first twelve.
  std::string GetAcctNoForDisp(const std::string& acctNo) override;
  bool IsETF(const std::string& itemCode) const override;
  void InitForQuorel(int libCompCode) override;

  // Today's orders of the default account for one order and stock; doneEvent gets the reply.
  void Request210016(int orderNo, const std::string& itemCode, TOpenApiSimpleJOEvent doneEvent);
  // Queued without a callback: doneEvent is not called.
  void Request201001(TOpenApiSimpleJOEvent doneEvent);
  void Request201001(const std::string& itemCode, int orderNo, TOpenApiSimpleJOEvent doneEvent);
  void Request201007(TOpenApiSimpleJOEvent doneEvent);

  // The program's KONEX order-book switch: on from the start.
  static bool KonexHogaEnabled();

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
  void InternalUnregisterRealTimeItem(TRealTimeItemDataType type,
                                      const std::string& itemCode) override;
  void InternalRequestUserPLRate(const TUserPLRateReq& req, TOpenApiSimpleEvent done) override;
  void InternalClearRequests() override;
  void InternalRequestDepositInfo(TOpenApiSimpleEvent done) override;
  void InternalRequestChartData(const std::string& itemCode, TChartDataType chartDataType,
                                int chartDuration, int reqCount,
                                TOpenApiChartDataEvent done) override;
  void InternalRequestCloseCheItem(int index) override;
  void InternalRequestItemBuyAvailAmt(const std::string& itemCode, int64_t cashNeed,
                                      int64_t creditNeed,
                                      TOpenApiItemBuyAvailAmtEvent event) override;
  void InternalRequestTodayOrderItems(TOpenApiSimpleEvent done) override;
  THTSLoginInfo GetHTSLoginInfo() override;
  void InternalSetStaleRequestsInterval(int interval) override;

 private:
  using TRequest = ::OpenApi::Libs::Quorel::Requests::TRequest;

  // Session events.
  void OnLogin(bool isLoginSuccess, bool isLoginFailTimeOut, const std::string& loginFailMsg);
  void OnConnected();
  void OnDisconnected();
  void OnStaleRequests(bool isStaled);
  void OnRealtimeAcctChanged(const std::string& acctId, const std::string& gubun);
  void OnRealtimeChekyeol(const std::string& itemCode, const TJsonObject& jo);
  void DoRealtimeMyChekyeol(const std::string& itemCode, const TJsonObject& jo);
  void InternalProcessRTOrderData(const TJsonObject& jo, TOrderType orderType, bool isCredit,
                                  TMyCheItemType kind, TOrderType orgOrderType);
  // Clears every handler this core attached; the session stays loaded.
  void DetachHandlers();

  // Replies of the account queries and orders.
  void OnSiseReply(const std::string& itemCode, TRequest* request);
  void OnMicheReply(TRequest* request);
  void OnJangoReply(TRequest* request);
  void OnTodayOrderItemsReply(TRequest* request);
  void OnCloseCheItemsReply(TRequest* request, bool isLastBatch);
  void StopCloseCheItemsTimer();

  std::string DefaultAcctNo() const;
  std::string DefaultAcctPwd() const;
};

// Registers the Quorel core with the core factory (oatQuorel). The program calls it once at
// start-up, before the login window asks for a core.
void RegisterQuorelCore();

}  // namespace OpenApi::Core::Libs::Quorel
