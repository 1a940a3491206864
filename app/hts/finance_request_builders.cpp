// The queue's builders of the finance and company-data requests, and its two finance chains.

#include <chrono>
#include <exception>
#include <memory>

#include "app/foundation/my_log.h"
#include "app/hts/dso/finance_requests.h"
#include "app/hts/finance_cache.h"
#include "app/hts/requests.h"
#include "platform/exceptions.h"
#include "platform/message_loop.h"

namespace Hts::Quorel::Requests {

namespace {

// Used twice on each builder's path: tested before anything is built, then handed to Request along
// with the request.
constexpr TRequestGate kFinanceGate = TRequestGate::rgServiceHours;
// The pause between the steps of the quarter chain.
constexpr std::chrono::milliseconds kQuarterStepDelay{250};
// The quarter chain's items: sales, operating profit, net profit.
constexpr int32_t kLastQuarterItem = 2;

}  // namespace

// With the gate closed this returns false before a request exists, so AResponseEvent is dropped
// without being called; the other builders here begin the same way.
bool TRequests::Request333003(const std::string& AStk_cd, int32_t AReadcnt,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;
  return Request(
      std::make_shared<DSO::TRequest333003>(AStk_cd, AReadcnt, std::move(AResponseEvent)),
      kFinanceGate);
}

bool TRequests::Request333007(const std::string& AStk_cd, int32_t AReadcnt,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;
  return Request(
      std::make_shared<DSO::TRequest333007>(AStk_cd, AReadcnt, std::move(AResponseEvent)),
      kFinanceGate);
}

bool TRequests::Request333013(const DSO::TGrowthScreenInputs& AInputs,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;
  return Request(std::make_shared<DSO::TRequest333013>(AInputs, std::move(AResponseEvent)),
                 kFinanceGate);
}

bool TRequests::Request334001(std::map<std::string, ::Data::Types::TStockFinanceData>& ATotalDic,
                              uint8_t AGubun, uint8_t AGubun2,
                              const DSO::TFinanceRankNextData& ANextData, int ANextReqId,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;
  return Request(std::make_shared<DSO::TRequest334001>(ATotalDic, 3, AGubun, AGubun2, 0, ANextData,
                                                       ANextReqId, std::move(AResponseEvent)),
                 kFinanceGate);
}

bool TRequests::Request334001Stock(const std::string& AStockCode,
                                   TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;
  return Request(std::make_shared<DSO::TRequest334001Stock>(AStockCode, std::move(AResponseEvent)),
                 kFinanceGate);
}

bool TRequests::Request337012(const std::string& AJongcode, int32_t AItemgbn, int32_t ASetlgbn,
                              int32_t ACondgbn, int32_t AExptgbn,
                              TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;
  return Request(std::make_shared<DSO::TRequest337012>(AJongcode, AItemgbn, ASetlgbn, ACondgbn,
                                                       AExptgbn, std::move(AResponseEvent)),
                 kFinanceGate);
}

bool TRequests::Request337021(const std::string& AJongcode, int32_t ADatagbn, int32_t ASetlgbn,
                              int32_t ACongbn, TRequestResponseEvent AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;
  return Request(std::make_shared<DSO::TRequest337021>(AJongcode, ADatagbn, ASetlgbn, ACongbn,
                                                       std::move(AResponseEvent)),
                 kFinanceGate);
}

bool TRequests::Request333013_AnnualForecast(const std::string& AStockCode,
                                             TResponseStockYearFinance AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;
  DSO::TGrowthScreenInputs inputs;
  // Only the four grid inputs and the stock code are set; the other inputs keep the defaults of
  // TGrowthScreenInputs.
  inputs.grid1 = inputs.grid2 = inputs.grid3 = inputs.grid4 = 1;
  inputs.jongcode = AStockCode;
  // Adapts the typed callback to the general response event. The stock code is captured by value
  // because the caller's string may be gone when the reply arrives, and the cast holds because
  // this lambda is attached only to the TRequest333013 made below.
  auto done = [AStockCode, callback = std::move(AResponseEvent)](TRequest* ARequest) {
    if (callback) callback(AStockCode, static_cast<DSO::TRequest333013*>(ARequest)->ResultArrays());
  };
  return Request(std::make_shared<DSO::TRequest333013>(std::move(inputs), std::move(done)),
                 kFinanceGate);
}

// Sends three requests in turn, for items 0, 1 and 2, and calls back after the last. True means
// that the chain was started, not that the queue has taken a request; a refusal is dealt with
// inside the chain.
bool TRequests::Request337012(const std::string& AStockCode,
                              TResponseStockQuarterFinance AResponseEvent) {
  if (!IsGateOpen(kFinanceGate)) return false;

  // One run of the chain: each step's completion, reply or failure, schedules the next, so the
  // caller is always answered and the stock's cache entry always emptied.
  struct TQuarterChain : std::enable_shared_from_this<TQuarterChain> {
    platform::WeakPtr<TRequests> Queue;  // null once the queue is gone
    std::string StockCode;
    TResponseStockQuarterFinance Callback;

    TQuarterChain(platform::WeakPtr<TRequests> AQueue, std::string AStockCode,
                  TResponseStockQuarterFinance ACallback)
        : Queue(std::move(AQueue)),
          StockCode(std::move(AStockCode)),
          Callback(std::move(ACallback)) {}

    // The captured shared pointer keeps the chain alive while the step waits, since no other owner
    // is held for it.
    void Schedule(int32_t AItem) {
      auto step = [self = shared_from_this(), AItem] {
        // Tested when the step runs, not when it is posted, because the queue can go away during
        // the pause; Send relies on this and uses Queue without a test of its own.
        if (self->Queue) self->Send(AItem);
      };
      // The pause comes before the first item too, so item 0 leaves about 250 ms after the start.
      // Without a current message loop the step runs at once.
      if (platform::MessageLoop* loop = platform::MessageLoop::Current()) {
        loop->PostDelayed(std::move(step), kQuarterStepDelay);
      } else {
        step();
      }
    }

    void Send(int32_t AItem) {
      // Only the item number changes from step to step. The request's callback owns the chain but
      // the chain keeps no request, so the two form no ownership cycle.
      auto request = std::make_shared<DSO::TRequest337012>(
          StockCode, AItem, 0, 0, 1,
          [self = shared_from_this(), AItem](TRequest* ARequest) { self->Done(AItem, ARequest); });
      // A refused request goes through Done like an answered one, so a refusal of item 1 still
      // leads to item 2. The local shared pointer keeps the request valid during that call.
      if (!Queue->Request(request, kFinanceGate)) Done(AItem, request.get());
    }

    void Done(int32_t AItem, TRequest* ARequest) {
      // The outcome of the step is not looked at: 0 leads to 1, 1 to 2, and 2 falls through to the
      // callback, which gets the results of that last request.
      if (AItem < kLastQuarterItem) {
        Schedule(AItem + 1);
        return;
      }
      // An exception from the callback is logged and stops here, so that the clearing below still
      // takes place.
      try {
        if (Callback) {
          Callback(StockCode, static_cast<DSO::TRequest337012*>(ARequest)->ResultArrays());
        }
      } catch (...) {
        MyDebug().DebugOutput("Request337012|Exception=%s",
                              {platform::DescribeException(std::current_exception())}, false, true,
                              "Exception");
      }
      DSO::FinanceDataDetailDicCore().ClearDic(StockCode);
    }
  };

  // Periods left from an earlier use of this stock must not mix with those of the new run.
  DSO::FinanceDataDetailDicCore().ClearDic(AStockCode);
  // The chain has to be made by make_shared because Schedule calls shared_from_this. It gets only
  // a weak pointer to the queue, so a waiting step does not prolong the queue's life.
  std::make_shared<TQuarterChain>(FWeak.GetWeakPtr(), AStockCode, std::move(AResponseEvent))
      ->Schedule(0);
  return true;
}

}  // namespace Hts::Quorel::Requests
