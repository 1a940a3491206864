#pragma once
// The broker core (TOpenApiCore, unit OpenApi.Core): the one abstraction through which the program
// trades. It signs in to a broker, holds the account's lists (accounts, tradable stocks,
// positions, open orders, today's orders and profit), keeps them fresh with timers, follows the
// market's daily phases on local schedules, sends orders and publishes all of it on the broker
// event bus. Each broker is a subclass that implements the protected Internal* operations.
//
// User-interface thread only; nothing is locked. Balance, open-order and order requests are
// dropped (and logged) unless the default account's password was verified; a dropped request
// calls no callback. A callback that a back end answers after its core is gone does nothing.
//
// Create a core through TOpenApiCore::Create<T>(...) only: it finishes the construction once the
// subclass exists (capability flags, the broker library, the market phase, the schedules, the bus
// registration), and its deleter deactivates and unregisters the core while it is still whole.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "app/broker/accounts.h"
#include "app/broker/custom_types.h"
#include "app/broker/jango_items.h"
#include "app/broker/miche_items.h"
#include "app/broker/open_api_core_records.h"
#include "app/broker/open_api_core_types.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/broker/open_api_types.h"
#include "app/broker/today_order_items.h"
#include "app/broker/today_summary_items.h"
#include "app/broker/trade_items.h"
#include "app/broker/user_pl_rate_items.h"
#include "platform/date_time.h"
#include "platform/thread_check.h"
#include "platform/timer.h"
#include "platform/weak_ptr.h"

class TScheduledEvent;

namespace OpenApi::Core {

using Custom::Data::UserPLRateItems::TPLRateDayItems;
using Custom::Data::UserPLRateItems::TPLRateSummaryItem;
using Custom::Types::TUserPLRateReq;
using Custom::Types::TUserValues;
using OpenApi::Data::Accounts::TAccounts;
using OpenApi::Data::CheItems::TCheItem;
using OpenApi::Data::JangoItems::TJangoItem;
using OpenApi::Data::JangoItems::TJangoItems;
using OpenApi::Data::MicheItems::TMicheItem;
using OpenApi::Data::MicheItems::TMicheItemPtr;
using OpenApi::Data::MicheItems::TMicheItems;
using OpenApi::Data::TodayOrderItems::TTodayOrderItems;
using OpenApi::Data::TodaySummaryItems::TTodaySummaryItem;
using OpenApi::Data::TradeItems::TTradeItem;
using OpenApi::Data::TradeItems::TTradeItems;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Libs::Types::TChartDataType;
using OpenApi::Libs::Types::TDepositInfo;
using OpenApi::Libs::Types::THogaLinesPtr;
using OpenApi::Libs::Types::TMarketStatusEx;
using OpenApi::Libs::Types::TOpenApiLibData;
using OpenApi::Types::TConnOpenApiStatus;
using OpenApi::Types::TExtraLevel;
using OpenApi::Types::TMoneyType;
using OpenApi::Types::TOpenApiServerType;
using OpenApi::Types::TOpenApiType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using OpenApi::Types::TRealTimeDataType;
using OpenApi::Types::TRealTimeItemDataType;
using OpenApi::Types::TReqTRTypes;
using Types::TAcctPwdInParams;
using Types::TAcctPwdOutParams;
using Types::TMarketTimes;
using Types::TOrderParams;
using Types::TRTOrderData;

// Finishes a core's life: BeforeDestruction, then delete.
struct TOpenApiCoreDeleter {
  void operator()(TOpenApiCore* core) const;
};

template <class T = TOpenApiCore>
using TOpenApiCorePtr = std::unique_ptr<T, TOpenApiCoreDeleter>;

class TOpenApiCore {
 protected:
  [[no_unique_address]] platform::ThreadChecker FThreadChecker;  // the user-interface thread
  // Only Create can make one, so every core goes through AfterConstruction.
  class TCreateKey {
    TCreateKey() = default;
    friend class TOpenApiCore;
  };

 public:
  // The day's phase changes by the local clock: one schedule per phase from msOpen to msClose2.
  class TLocalMarketStatusSchedules {
   public:
    using TOnLocalMarketStatus = std::function<void(TMarketStatusEx status)>;

    TLocalMarketStatusSchedules();
    ~TLocalMarketStatusSchedules();
    TLocalMarketStatusSchedules(const TLocalMarketStatusSchedules&) = delete;
    TLocalMarketStatusSchedules& operator=(const TLocalMarketStatusSchedules&) = delete;

    // Replaces every schedule with the five of these times (every day, on the calling thread's
    // loop); none for CloseDayTime.
    void Start(const TMarketTimes& marketTimes);
    void SetOnLocalMarketStatus(TOnLocalMarketStatus handler) {
      FOnLocalMarketStatus = std::move(handler);
    }
    const TMarketTimes& MarketTimes() const { return FMarketTimes; }
    int Count() const { return static_cast<int>(FEvents.size()); }

   private:
    void OnScheduleEvent(TScheduledEvent* sender);

    TMarketTimes FMarketTimes;
    std::map<TMarketStatusEx, std::unique_ptr<TScheduledEvent>> FEvents;
    TOnLocalMarketStatus FOnLocalMarketStatus;
  };

  static constexpr int kDefaultStaleRequestsIntervalMs = 20000;
  static constexpr int kJangoMicheTimerLongMs = 10000;
  static constexpr int kBuyingAmtClearMs = 500;
  static constexpr int kCloseCheItemsMs = 500;

  template <class T, class... Args>
  static TOpenApiCorePtr<T> Create(Args&&... args) {
    TOpenApiCorePtr<T> core(new T(TCreateKey(), std::forward<Args>(args)...));
    core->AfterConstruction();
    return core;
  }

  virtual ~TOpenApiCore();
  TOpenApiCore(const TOpenApiCore&) = delete;
  TOpenApiCore& operator=(const TOpenApiCore&) = delete;

  // The back end's name for logs.
  virtual std::string ClassName() const { return "TOpenApiCore"; }

  // ----- state -----
  int64_t BuyingAmt() const { return FBuyingAmt; }
  TOpenApiType OpenApiType() const { return FOpenApiType; }
  const TLoginInfo& LoginInfo() const { return FLoginInfo; }
  const TLoginResult& LoginResult() const { return FLoginResult; }
  void SetLoginResult(const TLoginResult& value) { FLoginResult = value; }
  const std::shared_ptr<TAccounts>& Accounts() const { return FAccounts; }
  const THTSLoginInfo& HTSLoginInfo() const { return FHTSLoginInfo; }
  void SetHTSLoginInfo(const THTSLoginInfo& value) { FHTSLoginInfo = value; }
  const std::shared_ptr<TTradeItems>& TradeItems() const { return FTradeItems; }
  const std::shared_ptr<TMicheItems>& MicheItems() const { return FMicheItems; }
  const std::shared_ptr<TJangoItems>& JangoItems() const { return FJangoItems; }
  const std::shared_ptr<TTodayOrderItems>& TodayOrderItems() const { return FTodayOrderItems; }
  const std::shared_ptr<TTodaySummaryItem>& TodaySummaryItem() const { return FTodaySummaryItem; }
  const std::shared_ptr<TPLRateSummaryItem>& PLRateSummaryItem() const {
    return FPLRateSummaryItem;
  }
  const std::shared_ptr<TPLRateDayItems>& PLRateDayItems() const { return FPLRateDayItems; }
  bool Active() const { return FActive; }
  void SetActive(bool value);
  TOpenApiServerType OpenApiServerType() const { return FOpenApiServerType; }
  void SetOpenApiServerType(TOpenApiServerType value);
  TMarketStatusEx MarketStatus() const { return FMarketStatus; }
  void SetMarketStatus(TMarketStatusEx value);
  // Posts the current phase again.
  void PostEventMarketStatusEx();
  const TUserValues& UserValues() const { return FUserValues; }
  TUserValues& UserValues() { return FUserValues; }
  platform::TDateTime StartTime() const { return FStartTime; }
  bool IsHTSLoginSuccess() const { return FIsHTSLoginSuccess; }
  void SetIsHTSLoginSuccess(bool value) { FIsHTSLoginSuccess = value; }
  bool UserDisabled() const { return FUserDisabled; }
  void SetUserDisabled(bool value) { FUserDisabled = value; }
  const TMarketTimes& MarketTimes() const { return FMarketTimes; }
  platform::TDateTime LastJangoMicheCheckTime() const { return FLastJangoMicheCheckTime; }
  const TLocalMarketStatusSchedules& LocalMarketStatusSchedules() const {
    return *FLocalMarketStatusSchedules;
  }
  TOpenApiOptions& Options() { return FOptions; }
  const TOpenApiOptions& Options() const { return FOptions; }
  int CloseCheItemsIdx() const { return FCloseCheItemsIdx; }
  int CloseCheItemsDoneCount() const { return FCloseCheItemsDoneCount; }
  TExtraLevel ExtraLevel() const { return FExtraLevel; }
  void SetExtraLevel(TExtraLevel value) { FExtraLevel = value; }
  bool IsCreditOrderEnabled() const { return FIsCreditOrderEnabled; }
  void SetIsCreditOrderEnabled(bool value) { FIsCreditOrderEnabled = value; }
  bool IsJangoLoaded() const { return FIsJangoLoaded; }
  bool IsHTSConnected() const { return FIsHtsConnected; }
  bool IsHTSTRHang() const { return FIsHTSTRAHang; }
  int StaleRequestsInterval() const { return FStaleRequestsInterval; }
  // A new value goes to the back end's request queue.
  void SetStaleRequestsInterval(int value);
  bool IsSuperAdmin() const { return FIsSuperAdmin; }
  void SetIsSuperAdmin(bool value) { FIsSuperAdmin = value; }
  int QuorelLibCompCode() const { return FQuorelLibCompCode; }
  TConnOpenApiStatus ConnStatus() const { return FConnStatus; }
  bool IsLibLoaded() const { return FIsLibLoaded; }
  const TReqTRTypes& ReqTRTypes() const { return FReqTRTypes; }
  void SetReqTRTypes(const TReqTRTypes& value) { FReqTRTypes = value; }
  bool IsTrTradeHistoryEnabled() const { return FIsTrTradeHistoryEnabled; }
  // A change first requests today's orders once, then stores the flag.
  void SetIsTrTradeHistoryEnabled(bool value);
  bool IsTrMicheEnabled() const { return FIsTrMicheEnabled; }
  // A change first requests the open orders once (gated), then stores the flag.
  void SetIsTrMicheEnabled(bool value);

  bool IsDefaultAcctPwdVerified() const;
  bool IsProductServer() const { return FOpenApiServerType == TOpenApiServerType::stProd; }
  TDepositInfo DepositInfo() const;
  TOpenApiLibData& LibData() const;
  // The full id of the login's user id.
  std::string FullUserId() const { return GetFullUserIdEx(FLoginInfo.UserId); }

  // Bookkeeping of the timers and schedules, for the tests of the refresh rules.
  bool IsJangoMicheTimerRunning() const { return FJangoMicheTimer.Running(); }
  bool IsJangoMicheTimerLongRunning() const { return FJangoMicheTimerLong.Running(); }
  bool IsBuyingAmtClearTimerRunning() const { return FBuyingAmtClearTimer.Running(); }
  bool IsCloseCheItemsTimerRunning() const { return FCloseCheItemsTimer.Running(); }

  // ----- operations with a body the back ends may replace -----
  // "YYYYMMDD".
  virtual std::string DateText(platform::TDateTime date) const;
  virtual void SetRealTimeDataRegistered(TRealTimeDataType type, bool value);
  virtual void ProcessLoginSuccess(const THTSLoginInfo& htsLoginInfo);
  virtual void ProcessLoginFail(int errCode, const std::string& errMsg);
  virtual void ProcessAcctPwdVerified(TOpenApiCore* sender, const TAcctPwdOutParams& outParams);
  virtual void InitSupports();
  // Posts a fill; order requests and confirmations are not posted.
  virtual void ProcessRTOrderData(const TRTOrderData& orderData);
  // Stamps the core's phase into the execution, lets it follow the day's close and posts it.
  virtual void ProcessRealtimeCheItem(TCheItem& cheItem);
  virtual void ProcessRealtimeHogaLines(const THogaLinesPtr& hogaLines);
  virtual void ProcessServerMarketStatus(TMarketStatusEx status);
  // The broker refused the account password of a running request.
  virtual void ProcessIncorrectPassword(const std::string& msg);

  // ----- requests -----
  virtual void RequestLogin(const TLoginInfo& loginInfo, TOpenApiSimpleEvent doneEvent);
  virtual void LoadAccounts(TOpenApiSimpleEvent doneEvent);
  virtual void VerifyAcctPwd(const TAcctPwdInParams& paramsIn);
  virtual void LoadTradeItems(TOpenApiSimpleEvent doneEvent);
  virtual void RequestSise(const std::string& itemCode, TOpenApiSimpleEvent doneEvent);
  virtual void RequestMiche(TOpenApiSimpleEvent doneEvent);
  virtual void RequestJango(TOpenApiSimpleEvent doneEvent);
  virtual void RequestTodaySummary(TOpenApiSimpleEvent doneEvent);
  virtual void RequestDepositInfo(TOpenApiSimpleEvent doneEvent);
  virtual void RequestItemBuyAvailAmt(const std::string& itemCode, int64_t cashNeed,
                                      int64_t creditNeed, TOpenApiItemBuyAvailAmtEvent event);
  virtual void RequestChartData(const std::string& itemCode, TChartDataType chartDataType,
                                int chartDuration, int reqCount, TOpenApiChartDataEvent doneEvent);
  virtual void RequestTick(const std::string& itemCode, int tickCount);
  virtual void RequestOrder(const TOrderParams& orderParams, TOpenApiRequestOrderEvent doneEvent);
  virtual void RequestOrderBuy(const std::string& itemCode, int64_t orderQty, int64_t orderPrice,
                               TOrderContractType orderContractType, TMoneyType moneyType,
                               TOpenApiRequestOrderEvent doneEvent);
  virtual void RequestOrderSell(const std::string& itemCode, int64_t orderQty, int64_t orderPrice,
                                TOrderContractType orderContractType, TMoneyType moneyType,
                                platform::TDateTime loanDate, TOpenApiRequestOrderEvent doneEvent);
  virtual void RequestCancelOrder(const TMicheItemPtr& micheItem,
                                  TOpenApiRequestOrderEvent doneEvent);
  // Cancels every open order of the stock (of one side in the second form), each through the
  // gate, then calls doneEvent.
  virtual void RequestCancelOrders(const std::string& itemCode,
                                   TOpenApiRequestOrderEvent orderEvent,
                                   TOpenApiSimpleEvent doneEvent);
  virtual void RequestCancelOrders(const std::string& itemCode, TOrderType orderType,
                                   TOpenApiRequestOrderEvent orderEvent,
                                   TOpenApiSimpleEvent doneEvent);
  // Sends the ordered quantity of the open order.
  virtual void RequestModifyOrder(const TMicheItemPtr& micheItem, int64_t modPrice,
                                  TOrderContractType modOrderContractType,
                                  TOpenApiRequestOrderEvent doneEvent);
  virtual void RequestUserPLRate(const TUserPLRateReq& userPLRateReq,
                                 TOpenApiSimpleEvent doneEvent);
  virtual void RequestTodayOrderItems(TOpenApiSimpleEvent doneEvent);

  // ----- real-time feeds -----
  virtual void RegisterRealTimeItem(TRealTimeItemDataType type, const std::string& itemCode,
                                    bool regWithOverTime);
  virtual void UnregisterRealTimeItem(TRealTimeItemDataType type, const std::string& itemCode);
  virtual bool IsRegisteredRealTiemData(TRealTimeDataType type) const;
  virtual bool IsRegisteredRealTimeItemData(TRealTimeItemDataType type,
                                            const std::string& itemCode) const;
  // Each registered feed: its item code and type.
  virtual void IterateRealtimeItemData(const TOpenApiRealtimeItemDataIterator& iter) const;
  // Starts a feed directly, without the bookkeeping.
  virtual void RegisterRealTimeItemSimple(TRealTimeItemDataType type, const std::string& itemCode,
                                          bool regWithOverTime) = 0;

  // ----- other operations of the back ends -----
  virtual std::string GetAcctNoForDisp(const std::string& acctNo) = 0;
  virtual bool IsETF(const std::string& itemCode) const;
  virtual bool KiwoomIsAutoLoginEnabled() { return false; }
  virtual void KiwoomShowAccountWindow() {}
  virtual std::string KiwoomKOAFunctions(const std::string& funcName, const std::string& param);
  virtual void KiwoomCheckHiddenForm() {}
  virtual void InitForQuorel(int libCompCode);

  // Enables the long refresh and asks for today's profit, the deposit and today's orders, and
  // arms the short refresh (gated).
  void RequestAccountTrs();
  // LoadLibs while the library is not loaded.
  void CheckTryToLoadLibs();
  void ClearRequests();
  // Starts the 500 ms run of closing-execution requests; simple event 74 ends it.
  void RequestCloseCheItems();
  void UpdateUserValues();
  // The back end ends a login attempt here, exactly once.
  void DoLoginResult(TOpenApiCore* sender, const TLoginResult& result,
                     const THTSLoginInfo& htsLoginInfo);
  // Arms the one-shot refresh unless it is armed already.
  void StartJangoMicheTimer();
  void ClearBuyingAmt() { FBuyingAmt = 0; }
  // A sum below zero becomes 0.
  void AddBuyingAmt(int64_t value);

  // ----- queries -----
  // The id itself when it holds "@", else "id@key" of the broker type.
  static std::string GetFullUserIdEx(const std::string& userId, TOpenApiType openApiType);
  std::string GetFullUserIdEx(const std::string& userId) const {
    return GetFullUserIdEx(userId, FOpenApiType);
  }
  static bool IsSuperAdminId(const std::string& userId);
  std::string TradeItemName(const std::string& itemCode) const;
  int TradeItemStdPrice(const std::string& itemCode) const;
  int64_t HogaUnit(int64_t price) const;
  int64_t GetNormalizedPrice(int64_t price, bool alignUpper) const;
  int64_t GetNormalizedPrice(const std::string& itemCode, int64_t price, bool alignUpper) const;
  int64_t GetNormalizedPrice(const TTradeItem* tradeItem, int64_t price, bool alignUpper) const;
  int64_t GetPriceByHogaOffset(int64_t price, int hogaOffset) const;
  int64_t GetPriceByHogaOffset(const std::string& itemCode, int64_t price, int hogaOffset) const;
  int64_t GetPriceByHogaOffset(const TTradeItem* tradeItem, int64_t price, int hogaOffset) const;
  // The cash position's buy amount plus open quantity x price of the stock's open buy orders.
  int64_t GetStockHoldAmt(const std::string& itemCode) const;
  int64_t CashAmtForOrder() const;
  int64_t MaxCashAmtForOrder() const;
  // The position takes its stock's latest execution and is evaluated again.
  void UpdateCheItemOfJangoItem(TJangoItem& jangoItem) const;
  void PostDisplayMainLog(const std::string& text, bool isError, const std::string& errorText);
  void PostSimpleEvent(int eventId, bool value);
  void PostSendUserSettings();

  // ----- handlers on the broker event bus -----
  void OnConnOpenApiStatusEvent(const TOpenApiEvent<TConnOpenApiStatus>& event);
  void OnDepositInfoEvent(const TOpenApiEvent<TDepositInfo>& event);
  void OnJangoItemEvent(const TOpenApiEvent<TJangoItem>& event);
  void OnMicheItemEvent(const TOpenApiEvent<TMicheItem>& event);
  void OnRegRealtimeItemCode(
      const TOpenApiEvent<Events::TLocalEvent<Events::Types::TCoreApiRegRealtimeItemCode>>& event);
  void OnSimpleEvent(const TOpenApiEvent<Events::TSimpleEventData>& event);

 protected:
  TOpenApiCore(TCreateKey key, TOpenApiType openApiType, TOpenApiServerType openApiServerType);

  // ----- the back end's contract -----
  // Bind the broker's library or control and set IsLibLoaded when it is usable.
  virtual void LoadLibs() = 0;
  virtual void DetachLibEvents() = 0;
  virtual bool CanActivate() = 0;
  virtual bool CanDeactivate() = 0;
  // Set the flags of TOpenApiCoreSupports for this broker.
  virtual void InternalInitSupports() = 0;
  // Ends with exactly one DoLoginResult, successful or not.
  virtual void InternalRequestLogin(const TLoginInfo& loginInfo) = 0;
  virtual void InternalLoadAccounts(TOpenApiSimpleEvent done) = 0;
  virtual void InternalVerifyAcctPwd(const TAcctPwdInParams& paramsIn,
                                     TOpenApiVerifyAcctPWdEvent done) = 0;
  virtual void InternalLoadTradeItems(TOpenApiSimpleEvent done) = 0;
  virtual void InternalRequestSise(const std::string& itemCode, TOpenApiSimpleEvent done) = 0;
  // Refill the list for the default account and post it whole, then call done.
  virtual void InternalRequestMiche(TOpenApiSimpleEvent done) = 0;
  virtual void InternalRequestJango(TOpenApiSimpleEvent done) = 0;
  virtual void InternalRequestTodaySummary(TOpenApiSimpleEvent done) = 0;
  // Call done once with the answer.
  virtual void InternalRequestOrder(const TOrderParams& orderParams,
                                    TOpenApiRequestOrderEvent done) = 0;
  virtual void InternalRegisterRealTimeData(TRealTimeDataType type) = 0;
  virtual void InternalRegisterRealTimeItem(TRealTimeItemDataType type, const std::string& itemCode,
                                            bool regWithOverTime) = 0;
  virtual void InternalUnregisterRealTimeItem(TRealTimeItemDataType type,
                                              const std::string& itemCode) = 0;
  virtual void InternalRequestUserPLRate(const TUserPLRateReq& req, TOpenApiSimpleEvent done) = 0;
  virtual void InternalClearRequests() = 0;
  virtual void InternalRequestDepositInfo(TOpenApiSimpleEvent done) = 0;
  virtual void InternalRequestChartData(const std::string& itemCode, TChartDataType chartDataType,
                                        int chartDuration, int reqCount,
                                        TOpenApiChartDataEvent done) = 0;
  // The index counts the calls since RequestCloseCheItems; the back end adds the number answered
  // to CloseCheItemsDoneCount and posts simple event 74 (true) after the last group, or 74 (false)
  // at once when it has no such query.
  virtual void InternalRequestCloseCheItem(int index) = 0;
  virtual void InternalRequestItemBuyAvailAmt(const std::string& itemCode, int64_t cashNeed,
                                              int64_t creditNeed,
                                              TOpenApiItemBuyAvailAmtEvent event) = 0;
  virtual void InternalRequestTodayOrderItems(TOpenApiSimpleEvent done) = 0;
  virtual THTSLoginInfo GetHTSLoginInfo() = 0;
  virtual void InternalSetStaleRequestsInterval(int interval) = 0;

  virtual void DoActivate();
  virtual void DoDeactivate();

  void SetIsLibLoaded(bool value) { FIsLibLoaded = value; }
  void AddCloseCheItemsDoneCount(int count) { FCloseCheItemsDoneCount += count; }
  void SetLoginInfo(const TLoginInfo& value) { FLoginInfo = value; }

  // Wraps a callback handed to the back end so that it does nothing once this core is gone.
  template <class F>
  auto Guarded(F fn) const {
    return FWeak.Bind(std::move(fn));
  }

 private:
  friend struct TOpenApiCoreDeleter;

  void AfterConstruction();
  void BeforeDestruction();
  TMarketStatusEx GetMarketStatusByTime() const;
  void OnLocalMarketStatus(TMarketStatusEx status);
  // The account's refresh, from the short and the long timer.
  void RefreshJangoMiche();
  // True when the default account's password is verified; else logs the dropped request.
  bool PassesAcctPwdGate(std::string_view request, std::string_view tag) const;
  // What was dropped, never with a secret.
  void LogDroppedRequest(std::string_view request, std::string_view tag,
                         std::string_view detail) const;
  void OnJangoLoaded(TOpenApiCore* sender, const TOpenApiSimpleEvent& doneEvent);
  void OnMicheLoaded(TOpenApiCore* sender, const TOpenApiSimpleEvent& doneEvent);
  void OnOrderAnswered(const TOrderParams& orderParams, TOpenApiCore* sender,
                       const TRequestOrderRespParams& resp,
                       const TOpenApiRequestOrderEvent& doneEvent);
  static std::string RealTimeItemKey(TRealTimeItemDataType type, const std::string& itemCode);

  bool FConstructed = false;
  bool FDestroying = false;

  int64_t FBuyingAmt = 0;
  TOpenApiType FOpenApiType;
  TLoginInfo FLoginInfo;
  TLoginResult FLoginResult;
  std::shared_ptr<TAccounts> FAccounts;
  THTSLoginInfo FHTSLoginInfo;
  std::shared_ptr<TTradeItems> FTradeItems;
  std::shared_ptr<TMicheItems> FMicheItems;
  std::shared_ptr<TJangoItems> FJangoItems;
  std::shared_ptr<TTodayOrderItems> FTodayOrderItems;
  std::map<TRealTimeDataType, bool> FRealTimeDic;
  std::map<std::string, bool> FRealTimeItemDic;  // "type ordinal|item code" -> registered
  bool FActive = false;
  TOpenApiServerType FOpenApiServerType;
  TOpenApiCoreLoginResultEvent FLoginResultEvent;
  TMarketStatusEx FMarketStatus = TMarketStatusEx::msNone;
  std::shared_ptr<TTodaySummaryItem> FTodaySummaryItem;
  std::shared_ptr<TPLRateSummaryItem> FPLRateSummaryItem;
  std::shared_ptr<TPLRateDayItems> FPLRateDayItems;
  TUserValues FUserValues;
  platform::TDateTime FStartTime = 0;
  bool FIsHTSLoginSuccess = false;
  bool FUserDisabled = false;
  TMarketTimes FMarketTimes;
  platform::TDateTime FLastJangoMicheCheckTime = 0;
  std::unique_ptr<TLocalMarketStatusSchedules> FLocalMarketStatusSchedules;
  TOpenApiOptions FOptions;
  int FCloseCheItemsIdx = 0;
  int FCloseCheItemsDoneCount = 0;
  TExtraLevel FExtraLevel = TExtraLevel::elNone;
  bool FIsCreditOrderEnabled = false;
  bool FIsJangoLoaded = false;
  bool FIsHtsConnected = false;
  bool FIsHTSTRAHang = false;
  int FStaleRequestsInterval = kDefaultStaleRequestsIntervalMs;
  bool FIsSuperAdmin = false;
  int FQuorelLibCompCode = 0;
  TConnOpenApiStatus FConnStatus = TConnOpenApiStatus::oasDisconnected;
  bool FIsLibLoaded = false;
  TReqTRTypes FReqTRTypes = TReqTRTypes::All();
  bool FIsTrTradeHistoryEnabled = false;
  bool FIsTrMicheEnabled = false;

  // Last, so that they stop before the data they touch go.
  platform::Timer FJangoMicheTimer;      // one-shot refresh
  platform::Timer FJangoMicheTimerLong;  // periodic refresh
  platform::Timer FBuyingAmtClearTimer;  // one-shot, clears FBuyingAmt
  platform::Timer FCloseCheItemsTimer;   // drives the closing-execution requests
  // Ended before any destructor runs, as are the guarded answers below.
  Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};
  // Invalidated before any destructor runs: answers arriving from then on are dropped.
  platform::WeakFactory<TOpenApiCore> FWeak{this};
};

}  // namespace OpenApi::Core
