// The builders of the engine's request queue: a gate, the request object, the queue.

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "app/hts/accounts.h"
#include "app/hts/dso/account_requests.h"
#include "app/hts/dso/chart_requests.h"
#include "app/hts/dso/market_requests.h"
#include "app/hts/requests.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/message_loop.h"

namespace Hts::Quorel::Requests {

using Accounts::MyAccounts;
using DSO::TRealtimeVIList;

namespace {

// Each kind of request goes under one of these gates: account queries and orders under the first,
// the rest under the second. Some builders test the gate themselves before they hand it to
// Request.
constexpr TRequestGate kAccount = TRequestGate::rgAccount;
constexpr TRequestGate kHours = TRequestGate::rgServiceHours;
// The code the whole-market VI queries ask for.
constexpr const char* kAllViCode = "0000000";

// Read anew at each call, so a change of the default account applies from the next request on;
// requests already built were given the earlier values.
std::string DefaultAccountId() { return MyAccounts().DefaultAccId(); }
std::string DefaultAccountPwd() { return MyAccounts().DefaultAccPwd(); }

}  // namespace

bool TRequests::Request201001(const TJsonObject* AReqJO, TRequestResponseEvent AResponseEvent) {
  // Testing the gate first saves building the request. A closed gate returns false without calling
  // the response event, so a caller that waits for the event has to look at the result too. The
  // other builders that open with this test behave alike.
  if (!IsGateOpen(kAccount)) return false;
  // Asks for the default account and today's date; the two zeros and the empty string are fixed
  // here and out of the caller's reach.
  return Request(std::make_shared<DSO::TRequest201001>(DefaultAccountId(), DefaultAccountPwd(),
                                                       platform::Date(), 0, 0, std::string(),
                                                       AReqJO, std::move(AResponseEvent)),
                 kAccount);
}

bool TRequests::Request201007(const std::string& AAccId, platform::TDateTime ADestDate,
                              const std::string& AQryTp, const std::string& AStockCode) {
  if (!IsGateOpen(kAccount)) return false;
  return Request(std::make_shared<DSO::TRequest201007>(AAccId, ADestDate, AQryTp, AStockCode),
                 kAccount);
}

bool TRequests::Request201007(platform::TDateTime ADestDate, const std::string& AQryTp,
                              const std::string& AStockCode) {
  // Fills in the account and leaves the gate test to the full form. Several account builders below
  // are split in the same way, into a full form and a short one for the default account.
  return Request201007(DefaultAccountId(), ADestDate, AQryTp, AStockCode);
}

bool TRequests::Request202021(const std::string& AAccId, const std::string& AAccPwd,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kAccount)) return false;
  return Request(
      std::make_shared<DSO::TRequest202021>(AAccId, AAccPwd, std::move(AResponseEvent)),
      kAccount);
}

bool TRequests::Request202021(TRequestResponseEvent AResponseEvent) {
  return Request202021(DefaultAccountId(), DefaultAccountPwd(), std::move(AResponseEvent));
}

// Has no form for another account and takes no response event, so the result is all that a caller
// hears from here.
bool TRequests::Request204006() {
  if (!IsGateOpen(kAccount)) return false;
  return Request(std::make_shared<DSO::TRequest204006>(DefaultAccountId(), DefaultAccountPwd()),
                 kAccount);
}

bool TRequests::Request205020(const std::string& AAccId, const std::string& AAccPwd,
                              platform::TDateTime AStartDate, platform::TDateTime AEndDate) {
  if (!IsGateOpen(kAccount)) return false;
  return Request(std::make_shared<DSO::TRequest205020>(AAccId, AAccPwd, AStartDate, AEndDate),
                 kAccount);
}

bool TRequests::Request205020(platform::TDateTime AStartDate, platform::TDateTime AEndDate) {
  // The dates are passed on as given; a start after the end is not caught here.
  return Request205020(DefaultAccountId(), DefaultAccountPwd(), AStartDate, AEndDate);
}

bool TRequests::Request210006(const std::string& AAccId, const std::string& AAccPwd,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kAccount)) return false;
  return Request(
      std::make_shared<DSO::TRequest210006>(AAccId, AAccPwd, std::move(AResponseEvent)),
      kAccount);
}

bool TRequests::Request210006(TRequestResponseEvent AResponseEvent) {
  return Request210006(DefaultAccountId(), DefaultAccountPwd(), std::move(AResponseEvent));
}

bool TRequests::Request210016(const std::string& AAccId, const std::string& AAccPwd,
                              uint8_t AOrderGubun, uint8_t ASearchGubun,
                              const std::string& AStockCode, platform::TDateTime AQDate,
                              const TJsonObject* AReqJO) {
  if (!IsGateOpen(kAccount)) return false;
  return Request(std::make_shared<DSO::TRequest210016>(AAccId, AAccPwd, AOrderGubun, ASearchGubun,
                                                       AStockCode, AQDate, AReqJO),
                 kAccount);
}

bool TRequests::Request210016(platform::TDateTime AQDate, const TJsonObject* AReqJO) {
  return Request210016(DefaultAccountId(), DefaultAccountPwd(), 0, 0, std::string(), AQDate, AReqJO);
}

bool TRequests::Request210016(const TJsonObject* AReqJO) {
  // The forms build on one another: this one adds today's date, the next the default account, two
  // zeros and an empty stock code, and the full one tests the gate and builds the request. A
  // caller that needs other values has to use the full form.
  return Request210016(platform::Date(), AReqJO);
}

bool TRequests::RequestOrder(const std::string& AStockCode, const std::string& AMemeGubun,
                             const std::string& AAccId, const std::string& AAccPwd,
                             Lib::Types::TOrderReqType AOrderReqType, int32_t APrice,
                             int32_t AQty) {
  // Price and quantity are not checked here. A true result means that Request took the order, not
  // that the broker has accepted it.
  if (!IsGateOpen(kAccount)) return false;
  // The request takes account and password before AMemeGubun, while this method takes them after
  // it. All of them are strings, so the compiler does not notice a swap; keep the order in mind
  // when either list changes.
  return Request(std::make_shared<DSO::TRequestOrder>(AStockCode, AAccId, AAccPwd, AMemeGubun,
                                                      AOrderReqType, APrice, AQty),
                 kAccount);
}

bool TRequests::RequestOrder(const std::string& AStockCode, const std::string& AMemeGubun,
                             Lib::Types::TOrderReqType AOrderReqType, int32_t APrice,
                             int32_t AQty) {
  return RequestOrder(AStockCode, AMemeGubun, DefaultAccountId(), DefaultAccountPwd(), AOrderReqType,
                      APrice, AQty);
}

bool TRequests::RequestCancelOrder(const std::string& AStockCode, const std::string& AAccId,
                                   const std::string& AAccPwd, const std::string& AOrgOrderNo) {
  if (!IsGateOpen(kAccount)) return false;
  return Request(
      std::make_shared<DSO::TRequestCancelOrder>(AStockCode, AAccId, AAccPwd, AOrgOrderNo),
      kAccount);
}

bool TRequests::RequestCancelOrder(const std::string& AStockCode,
                                   const std::string& AOrgOrderNo) {
  // The number of strings picks the form: two mean the default account, four an explicit one.
  return RequestCancelOrder(AStockCode, DefaultAccountId(), DefaultAccountPwd(), AOrgOrderNo);
}

bool TRequests::Request901015(const std::string& AHtsid, const std::string& ACode,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kHours)) return false;
  return Request(std::make_shared<DSO::TRequest901015>(AHtsid, ACode, std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request300001(const std::string& AStockCode, const std::string& AOutFlag,
                              const std::string& ATSFlag, TRequestResponseEvent AResponseEvent) {
  // Builders without the early test, as here, hand the gate to Request and pass its result
  // straight back, so the request object is built in any case.
  return Request(std::make_shared<DSO::TRequest300001>(AStockCode, AOutFlag, ATSFlag,
                                                       std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request300001(const std::string& AStockCode,
                              TRequestResponseEvent AResponseEvent) {
  return Request300001(AStockCode, "N", "0", std::move(AResponseEvent));
}

bool TRequests::Request300002(const std::string& AStockCode, const std::string& AOutFlag,
                              const std::string& ATSFlag) {
  return Request(std::make_shared<DSO::TRequest300002>(AStockCode, AOutFlag, ATSFlag), kHours);
}

bool TRequests::Request300008(const std::string& AStockCode,
                              TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest300008>(AStockCode, std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request301004(const std::string& AStockCode, platform::TDateTime ADestDate,
                              int AReadCount, TRequestResponseEvent AResponseEvent) {
  // Neither here nor in the chart builders below is AReadCount checked; zero or a negative count
  // goes through to the request.
  return Request(std::make_shared<DSO::TRequest301004>(AStockCode, ADestDate, AReadCount,
                                                       std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request401001(const std::string& AStockCode, platform::TDateTime AEndDate,
                              int AReadCount, TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest401001>(AStockCode, AEndDate, AReadCount,
                                                       std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request400029(const std::string& AStockCode, platform::TDateTime AEndDate,
                              int AReadCount, TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest400029>(AStockCode, AEndDate, AReadCount,
                                                       std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request711005(const std::string& AStockCode, platform::TDateTime AEndDate,
                              int AReadCount, TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest711005>(AStockCode, AEndDate, AReadCount,
                                                       std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request311003(TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kHours)) return false;
  // The event is copied for the first request and moved into the second; moving it here could
  // leave the Kosdaq request without one. It can therefore fire once for each market, and a caller
  // must not take the first answer for the whole. The result returned is that of the Kosdaq
  // request alone.
  Request311003Kospi(AResponseEvent);
  return Request311003Kosdaq(std::move(AResponseEvent));
}

bool TRequests::Request311003Kospi(TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest311003>(Lib::Types::TStockMarketType::smKospi,
                                                       std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request311003Kosdaq(TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest311003>(Lib::Types::TStockMarketType::smKosdaq,
                                                       std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request312009(const std::string& ABasedate, uint8_t AJanggubun,
                              TRequestResponseEvent AResponseEvent) {
  return Request(
      std::make_shared<DSO::TRequest312009>(ABasedate, AJanggubun, std::move(AResponseEvent)),
      kHours);
}

bool TRequests::Request312009(uint8_t AJanggubun, TRequestResponseEvent AResponseEvent) {
  // Writes today as eight digits, the year first, with month and day padded to two. The full form
  // takes any text as it is, so a caller of it should pass the same shape.
  return Request312009(platform::FormatDateTime("yyyymmdd", platform::Date()), AJanggubun,
                       std::move(AResponseEvent));
}

bool TRequests::Request313001(const std::string& AStockCode,
                              TRequestResponseEvent AResponseEvent) {
  // The real-time side queues this without an event, on a buy signal for a stock whose strength it
  // cannot take from its own data.
  return Request(std::make_shared<DSO::TRequest313001>(AStockCode, std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request309002(const std::string& AJongcodelist,
                              TRequestResponseEvent AResponseEvent) {
  // The codes travel as one string, neither split nor checked here.
  return Request(std::make_shared<DSO::TRequest309002>(AJongcodelist, std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request306107(TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest306107>(std::move(AResponseEvent)), kHours);
}

bool TRequests::Request325001(Lib::Types::TStockMarketType AStockMarketType,
                              TRequestResponseEvent AResponseEvent) {
  return Request(
      std::make_shared<DSO::TRequest325001>(AStockMarketType, std::move(AResponseEvent)), kHours);
}

bool TRequests::Request701001(TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest701001>(std::move(AResponseEvent)), kHours);
}

bool TRequests::Request324021(TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest324021>(0, 0, std::move(AResponseEvent)), kHours);
}

bool TRequests::Request324020(TIndexChartMarketType AMarketType,
                              TRequestResponseEvent AResponseEvent) {
  // The translation of the market type is a static method of the request class, so a new market
  // type has to be handled there and not here.
  return Request(std::make_shared<DSO::TRequest324020>(
                     DSO::TRequest324020::MarketTypeToJang(AMarketType), std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request000002(::Data::Types::TMarketType AJisuMarketType,
                              TRequestResponseEvent AResponseEvent) {
  return Request(
      std::make_shared<DSO::TRequest000002>(AJisuMarketType, std::move(AResponseEvent)), kHours);
}

bool TRequests::Request401004Up(::Data::Types::TMarketType AMarketType, const std::string& AUpCode,
                                platform::TDateTime AEndDate, int AReadCount,
                                TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest401004Up>(AMarketType, AUpCode, AEndDate,
                                                         AReadCount, std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request401004Up(::Data::Types::TMarketType AMarketType, const std::string& AUpCode,
                                int AReadCount, TRequestResponseEvent AResponseEvent) {
  // The end is today without a time of day, that is, midnight at its start. Request402001Up needs
  // a time as well and adds the last moment of the day.
  return Request401004Up(AMarketType, AUpCode, platform::Date(), AReadCount,
                         std::move(AResponseEvent));
}

bool TRequests::Request402001(const std::string& AStockCode, int ATimeunintInt,
                              platform::TDateTime AEndDateTime, int AReadCount,
                              TRequestCandleEvent ACandleEvent,
                              TRequstResponseBeginEvent AResponseBeginEvent,
                              TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest402001>(
                     -1, AStockCode, ATimeunintInt, AEndDateTime, AReadCount,
                     std::move(ACandleEvent), std::move(AResponseBeginEvent),
                     std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request402001Up(::Data::Types::TMarketType AMarketType, const std::string& AUpCode,
                                int ATimeunintInt, platform::TDateTime AEndDateTime,
                                int AReadCount, TRequestCandleEvent ACandleEvent,
                                TRequstResponseBeginEvent AResponseBeginEvent,
                                TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest402001Up>(
                     AMarketType, AUpCode, ATimeunintInt, AEndDateTime, AReadCount,
                     std::move(ACandleEvent), std::move(AResponseBeginEvent),
                     std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request402001Up(::Data::Types::TMarketType AMarketType, const std::string& AUpCode,
                                int ATimeunintInt, int AReadCount,
                                TRequestCandleEvent ACandleEvent,
                                TRequstResponseBeginEvent AResponseBeginEvent,
                                TRequestResponseEvent AResponseEvent) {
  // A TDateTime counts days, with the time as the fraction, so adding the encoded time to today's
  // midnight gives 23:59:59.999 of today. With the bare date the end would lie at 00:00, ahead of
  // today's own candles.
  return Request402001Up(AMarketType, AUpCode, ATimeunintInt,
                         platform::Date() + platform::EncodeTime(23, 59, 59, 999), AReadCount,
                         std::move(ACandleEvent), std::move(AResponseBeginEvent),
                         std::move(AResponseEvent));
}

bool TRequests::Request402001Jisu(::Data::Types::TMarketType AMarketType, int ATimeunintInt,
                                  int AReadCount, TRequestItemEvent AReponseItemEvent,
                                  TRequestResponseEvent AResponseEvent) {
  return Request(std::make_shared<DSO::TRequest402001Jisu>(AMarketType, ATimeunintInt, AReadCount,
                                                           std::move(AReponseItemEvent),
                                                           std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request332008(TRealtimeVIList* AList, int32_t AVi_gubun,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kHours)) return false;
  // AList goes in as a bare pointer and nothing here keeps it alive, so the caller must hold it
  // until the request is done. Request332008All does this by letting its closures own the list.
  return Request(std::make_shared<DSO::TRequest332008>(AList, AVi_gubun, "000000",
                                                       std::move(AResponseEvent)),
                 kHours);
}

bool TRequests::Request332008All(TRequestResponseEvent AResponseEvent) {
  // One chain at a time: a call during a running chain returns false and its event is dropped
  // unused. The flag goes up after both tests, so a closed gate cannot leave it set.
  if (FIsRequest332008Working || !IsGateOpen(kHours)) return false;
  FIsRequest332008Working = true;
  // The requests get just list.get(); the shared pointers captured by the response closures are
  // what keeps the list alive through both steps.
  auto list = std::make_shared<TRealtimeVIList>();
  // Shared because finish is copied into several closures, and the copies have to lead to one
  // event.
  auto callback = std::make_shared<TRequestResponseEvent>(std::move(AResponseEvent));
  // The chain ends once: the flag cleared, the caller told (of the last or the failed step), the
  // list freed with the closures.
  auto finish = [this, callback](TRequest* ARequest) {
    // Cleared before the caller is told, so that the caller's event may itself start the next
    // chain. The guard below keeps an exception thrown by that event out of the request that
    // reported.
    FIsRequest332008Working = false;
    if (*callback) {
      platform::RunGuarded("TRequests.Request332008All", [&] { (*callback)(ARequest); });
    }
  };
  auto second = [this, list, finish](TRequest* AFirst) {
    // After a failed first query the second is not sent; the caller gets the failed request and
    // can tell by IsError.
    if (AFirst->IsError()) {
      finish(AFirst);
      return;
    }
    // With a loop on this thread the second step is posted, so it runs after the first request's
    // response closure has returned; without one it runs at once, nested inside that closure.
    // FWeak ties the step to this object, so that a posted step lapses if the object is gone by
    // then.
    platform::MessageLoop* loop = platform::MessageLoop::Current();
    auto step = FWeak.Bind([this, list, finish] {
      auto request = std::make_shared<DSO::TRequest332008>(
          list.get(), 1, kAllViCode, [list, finish](TRequest* ASecond) { finish(ASecond); });
      // A refusal is turned into a failure of the request, because the chain needs an end on this
      // path too: if finish were not reached, the working flag would stay up and later calls would
      // return false.
      if (!Request(request, kHours)) {
        Fail(request, kErrSendFailed, kErrSendFailedText);
      }
    });
    if (loop) {
      loop->Post(std::move(step));
    } else {
      step();
    }
  };
  auto first = std::make_shared<DSO::TRequest332008>(list.get(), 0, kAllViCode, std::move(second));
  Request(std::move(first));
  return true;
}

}  // namespace Hts::Quorel::Requests
