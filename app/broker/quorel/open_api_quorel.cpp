/*
 * Connects the broker core to the Quorel session and its request queue. The constructor passes
 * settings on and hooks the queue's stale event, LoadLibs hooks the session's events, and
 * DetachHandlers undoes both. Session events are translated into core records, log lines and
 * posted events, while core requests go the other way. A fill notice takes the longest path: its
 * kind is decoded, today's orders may be asked whether it was on credit, a record is built, and
 * outside the open market a further query supplies the contract type before the core processes it.
 */
#include "app/broker/quorel/open_api_quorel.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/broker/accounts.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_core_supports.h"
#include "app/broker/open_api_events.h"
#include "app/broker/quorel/quorel_lib.h"
#include "app/broker/quorel/quorel_log.h"
#include "app/broker/quorel/requests.h"
#include "app/broker/quorel/requests_dso.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Core::Libs::Quorel {

namespace Lib = ::OpenApi::Libs::Quorel::Lib;
namespace Rq = ::OpenApi::Libs::Quorel::Requests;
using Events::OpenApiEvents;
using Events::TOpenApiEventType;
using Lib::QuorelLib;
using Lib::TQuorelLib;
using Lib::Types::TMarketStatus;
using OpenApi::Data::Accounts::TAccount;
using OpenApi::Data::TradeItems::TTradeItemPtr;
using OpenApi::Types::TConnStaleRequestStatus;
using OpenApi::Types::TMarketType;
using OpenApi::Types::TRTOrderStatus;

namespace {

constexpr std::string_view kTagRealtimeAcct = "쿠오렐_실시간계좌";
constexpr std::string_view kTagDebug = "디버그";

constexpr std::string_view kConnectedText = "HTS 연결이 되었습니다.";
constexpr std::string_view kDisconnectedText = "HTS 연결이 끊어졌습니다.";
constexpr std::string_view kCertUserIdUnknownMsg = "로그인 사용자의 아이디를 확인할 수 없습니다.";
constexpr std::string_view kUserIdMismatchMsg = "로그인 사용자의 아이디가 일치하지 않습니다.";
constexpr std::string_view kLoginRefusedMsg = "로그인 요청이 거부되었습니다.";
// Searched for inside "credit_gubun", so the field may hold more text around it.
constexpr std::string_view kCreditLoanText = "융자";

// Account numbers longer than this are shown in three groups of four.
constexpr size_t kAcctNoPlainMaxLength = 11;


}  // namespace

// ----- mapping tables -----

TNoticeKind NoticeKindOf(char kindChar) {
  using enum TOrderType;
  using enum TMyCheItemType;
  // The letter's case tells the side of the order being changed: 'M' modifies a buy, 'm' a sell.
  // Only '4' and '8' are fills, the one kind DoRealtimeMyChekyeol passes on. Any other character
  // gives the default with mcNone, which later steps ignore.
  switch (kindChar) {
    case '1': return {otBuy, otNone, mcRequest};
    case '2': return {otSell, otNone, mcRequest};
    case '4': return {otBuy, otNone, mcChekyeol};
    case '8': return {otSell, otNone, mcChekyeol};
    case 'C': return {otCancel, otBuy, mcRequest};
    case 'c': return {otCancel, otSell, mcRequest};
    case 'M': return {otModify, otBuy, mcRequest};
    case 'm': return {otModify, otSell, mcRequest};
    default: return {};
  }
}

char NoticeKindChar(const TJsonObject& jo) {
  const TJsonObject* value = Json::Member(jo, "gubun48");
  if (!value) return '\0';
  // The type is tested first because Json::Int also reads numeric texts: the text "4" would come
  // out as code 4 instead of the character '4'. As a number the same notice carries 52, the
  // character's code. The range test keeps the cast within plain ASCII, and 0 means no usable
  // kind.
  if (value->is_number()) {
    const int64_t code = Json::Int(jo, "gubun48");
    return code > 0 && code < 128 ? static_cast<char>(code) : '\0';
  }
  if (value->is_string()) {
    const std::string text = value->get<std::string>();
    return text.empty() ? '\0' : text.front();
  }
  return '\0';
}

TMarketStatusEx CoreMarketStatus(TMarketStatus status) {
  switch (status) {
    case TMarketStatus::msOpened: return TMarketStatusEx::msOpen;
    case TMarketStatus::msSHogaTime: return TMarketStatusEx::msDongsiHoga;
    case TMarketStatus::msClosed: return TMarketStatusEx::msClose;
    case TMarketStatus::msNone: return TMarketStatusEx::msNone;
  }
  // A value that matches none of the cases counts as no status.
  return TMarketStatusEx::msNone;
}

TCheType CheTypeFromSign(std::string_view sign) {
  if (sign == "S") return TCheType::ctBuy;
  if (sign == "B") return TCheType::ctSell;
  return TCheType::ctNone;
}

void RegisterQuorelCore() {
  // Only the creator is stored here; a core is built when the factory calls it with a server type.
  Factory::RegisterOpenApiCoreCreator(TOpenApiType::oatQuorel, [](TOpenApiServerType serverType) {
    return TOpenApiCorePtr<>(TOpenApiCore::Create<TOpenApiQuorel>(serverType));
  });
}

// ----- creation -----

TOpenApiQuorel::TOpenApiQuorel(TCreateKey key, TOpenApiServerType openApiServerType)
    : TOpenApiCore(key, TOpenApiType::oatQuorel, openApiServerType) {
  Rq::TRequests& requests = Rq::Requests();
  requests.SetStaleInterval(StaleRequestsInterval());
  // The queue is a shared singleton, so it holds one stale handler at a time. Because this one
  // captures the core, DetachHandlers has to clear it.
  requests.OnStaleRequests = Guarded([this](bool isStaled) { OnStaleRequests(isStaled); });

  // The broker's built-in constants, as the settings give them.
  TMySettings& settings = MySettings();
  // Handed over during construction, so the session has these values before this core can be asked
  // to log in.
  QuorelLib().SetCertLogin(settings.QuorelCertLoginUserId(), settings.QuorelCertLoginUserPwd(),
                           settings.QuorelCertLoginCertPwd());
  Rq::DSO::SetQuorelAccountTypeCode(settings.QuorelAcntTypeCode());
  // Inside a constructor this virtual call reaches the version of this class; an override in a
  // derived class would not run.
  InitForQuorel(settings.QuorelCompCode());
}

// The handlers capture this, and the session and the queue can live longer than the core.
TOpenApiQuorel::~TOpenApiQuorel() { DetachHandlers(); }

void TOpenApiQuorel::InitForQuorel(int libCompCode) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  TOpenApiCore::InitForQuorel(libCompCode);
  // The base class and the session both get the code, so a later change has to come through this
  // method to keep them equal.
  QuorelLib().InitLibCompCode(libCompCode);
}

void TOpenApiQuorel::InternalInitSupports() {
  Supports::TOpenApiCoreSupports& supports = Supports::TOpenApiCoreSupports::Instance();
  supports.SetVerifyAcctPwdSupported(true);
  supports.SetDepositCashQuerySupported(true);
}

bool TOpenApiQuorel::KonexHogaEnabled() { return true; }

// ----- the session's events -----

void TOpenApiQuorel::LoadLibs() {
  // Each event has a single slot and assignment replaces what was in it, so the session reports to
  // one core at a time. Handlers that capture this are wrapped in Guarded. Every slot filled here
  // needs its line in DetachHandlers.
  TQuorelLib& lib = QuorelLib();
  lib.OnLogin = Guarded([this](bool isLoginSuccess, bool isLoginFailTimeOut,
                               const std::string& loginFailMsg) {
    OnLogin(isLoginSuccess, isLoginFailTimeOut, loginFailMsg);
  });
  // Assigned so that the session stores the news items.
  lib.OnNewsEvent = [](const std::string&, const TJsonObject&) {};
  // Only the new status is used; the second argument is ignored because the core gets a state, not
  // a transition.
  lib.OnMarketStatusChanged = Guarded([this](TMarketStatus newStatus, TMarketStatus) {
    ProcessServerMarketStatus(CoreMarketStatus(newStatus));
  });
  lib.OnRealtimeAcctChanged = Guarded([this](const std::string& acctId, const std::string& gubun) {
    OnRealtimeAcctChanged(acctId, gubun);
  });
  // The event's data is not read. It serves as a trigger for the timer, just as a change of the
  // default account does in OnRealtimeAcctChanged.
  lib.OnRealtimeAcctCheChanged =
      Guarded([this](int, int, const std::string&, const TJsonObject&) { StartJangoMicheTimer(); });
  lib.OnRealtimeChekyeol = Guarded([this](const std::string& itemCode, const TJsonObject& jo) {
    OnRealtimeChekyeol(itemCode, jo);
  });
  // The raw order-book event is accepted and ignored; the core takes the book from
  // OnHogaLinesChange as ready-made lines.
  lib.OnRealtimeHoga = [](const std::string&, const TJsonObject&) {};
  lib.OnHogaLinesChange =
      Guarded([this](const THogaLinesPtr& hogaLines) { ProcessRealtimeHogaLines(hogaLines); });
  lib.OnRealtimeMyChekyeol = Guarded([this](const std::string& itemCode, const TJsonObject& jo) {
    DoRealtimeMyChekyeol(itemCode, jo);
  });
  lib.OnSystemMessage =
      Guarded([this](const std::string& text) { PostDisplayMainLog(text, false, ""); });
  lib.OnErrorMessage =
      Guarded([this](int, const std::string& text) { PostDisplayMainLog("", true, text); });
  lib.OnConnnected = Guarded([this] { OnConnected(); });
  lib.OnDisconnected = Guarded([this] { OnDisconnected(); });
  // The session loads the library itself when it signs in.
  SetIsLibLoaded(true);
}

void TOpenApiQuorel::DetachHandlers() {
  // TryInstance gives null when there is no session, so tearing down a core does not create one
  // merely to clear its handlers. The queue below is treated the same way.
  if (TQuorelLib* lib = platform::Singleton<TQuorelLib>::TryInstance()) {
    lib->OnLogin = nullptr;
    lib->OnNewsEvent = nullptr;
    lib->OnMarketStatusChanged = nullptr;
    lib->OnRealtimeAcctChanged = nullptr;
    lib->OnRealtimeAcctCheChanged = nullptr;
    lib->OnRealtimeChekyeol = nullptr;
    lib->OnRealtimeHoga = nullptr;
    lib->OnHogaLinesChange = nullptr;
    lib->OnRealtimeMyChekyeol = nullptr;
    lib->OnSystemMessage = nullptr;
    lib->OnErrorMessage = nullptr;
    lib->OnConnnected = nullptr;
    lib->OnDisconnected = nullptr;
    lib->OnRestart = nullptr;
  }
  if (Rq::TRequests* requests = platform::Singleton<Rq::TRequests>::TryInstance()) {
    requests->OnStaleRequests = nullptr;
  }
}

void TOpenApiQuorel::DetachLibEvents() {
  platform::RunGuarded("TOpenApiQuorel.DetachLibEvents", [this] {
    // Detaching comes first, so events raised while the library unloads no longer reach this core.
    DetachHandlers();
    if (TQuorelLib* lib = platform::Singleton<TQuorelLib>::TryInstance()) lib->UnloadLib();
  });
}

void TOpenApiQuorel::OnConnected() {
  MyDebug().DebugOutput(kConnectedText, true);
  PostDisplayMainLog(std::string(kConnectedText), false, "");
  PostSimpleEvent(Events::kSimpleEventHtsConnected, false);
  // The connection is announced twice, as a simple event and as a typed status. OnDisconnected
  // mirrors these steps, so a change to one usually belongs in the other.
  OpenApiEvents().Post<TConnOpenApiStatus>(this, TOpenApiEventType::etNone,
                                           TConnOpenApiStatus::oasConnected);
}

void TOpenApiQuorel::OnDisconnected() {
  MyDebug().DebugOutput(kDisconnectedText, true);
  PostDisplayMainLog(std::string(kDisconnectedText), false, "");
  PostSimpleEvent(Events::kSimpleEventHtsDisconnected, false);
  OpenApiEvents().Post<TConnOpenApiStatus>(this, TOpenApiEventType::etNone,
                                           TConnOpenApiStatus::oasDisconnected);
}

void TOpenApiQuorel::OnStaleRequests(bool isStaled) {
  OpenApiEvents().Post<TConnStaleRequestStatus>(
      this, TOpenApiEventType::etNone,
      isStaled ? TConnStaleRequestStatus::srStale : TConnStaleRequestStatus::srNone);
}

// ----- login -----

void TOpenApiQuorel::InternalRequestLogin(const TLoginInfo& loginInfo) {
  // Stored before the session is asked, because OnLogin and GetHTSLoginInfo read the login data
  // back from the core.
  SetLoginInfo(loginInfo);
  const bool accepted =
      QuorelLib().Login(loginInfo.UserId, loginInfo.UserPwd, loginInfo.CertPwd,
                        loginInfo.ServerType == TOpenApiServerType::stMock,
                        loginInfo.CertLoginEnabled);
  if (accepted) return;  // the outcome arrives through OnLogin
  // Refused before it started: the attempt ends here, or the caller would wait for ever.
  TLoginResult result;
  result.ErrorMsg = QuorelLib().LastErrMsg();
  // An attempt refused without a reason still reports a text.
  if (result.ErrorMsg.empty()) result.ErrorMsg = std::string(kLoginRefusedMsg);
  SetHTSLoginInfo(GetHTSLoginInfo());
  DoLoginResult(this, result, HTSLoginInfo());
}

void TOpenApiQuorel::OnLogin(bool isLoginSuccess, bool isLoginFailTimeOut,
                             const std::string& loginFailMsg) {
  TLoginResult result;
  result.IsSuccess = isLoginSuccess;
  // A timeout gives 1, every other outcome 0, success included. Whether the login worked is told
  // by IsSuccess alone.
  result.ErrorCode = isLoginFailTimeOut ? 1 : 0;
  result.ErrorMsg = loginFailMsg;
  if (isLoginSuccess) {
    const std::string& htsUserId = QuorelLib().UserIdByHTS();
    // A success reported by the session can still be turned into a failure here. With a
    // certificate the user id comes from the session, so an empty one leaves the user unknown: the
    // stored id is cleared, and no earlier id stays behind.
    if (LoginInfo().CertLoginEnabled) {
      if (htsUserId.empty()) {
        TLoginInfo loginInfo = LoginInfo();
        loginInfo.UserId.clear();
        SetLoginInfo(loginInfo);
        result.IsSuccess = false;
        result.ErrorMsg = std::string(kCertUserIdUnknownMsg);
      }
    } else if (!htsUserId.empty() && htsUserId != LoginInfo().UserId) {
      result.IsSuccess = false;
      result.ErrorMsg = std::string(kUserIdMismatchMsg);
    }
  }
  // Runs after the checks above, because it reads the login data they may have changed, and before
  // the result goes out, because the result carries this info. Failed logins take the same way.
  SetHTSLoginInfo(GetHTSLoginInfo());
  DoLoginResult(this, result, HTSLoginInfo());
}

THTSLoginInfo TOpenApiQuorel::GetHTSLoginInfo() {
  THTSLoginInfo info;
  // Mirrors the check in OnLogin: the session's id with a certificate, the typed one otherwise.
  info.UserId = LoginInfo().CertLoginEnabled ? QuorelLib().UserIdByHTS() : LoginInfo().UserId;
  return info;
}

void TOpenApiQuorel::ProcessLoginSuccess(const THTSLoginInfo& htsLoginInfo) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  TOpenApiCore::ProcessLoginSuccess(htsLoginInfo);
  Debug("TOpenApiQuorel.ProcessLoginSuccess");
}

void TOpenApiQuorel::ProcessLoginFail(int errCode, const std::string& errMsg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  TOpenApiCore::ProcessLoginFail(errCode, errMsg);
  Debug(platform::Format("TOpenApiQuorel.ProcessLoginFail|%d|%s", errCode, errMsg));
}

// ----- accounts and tradable stocks -----

std::string TOpenApiQuorel::GetAcctNoForDisp(const std::string& acctNo) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // "123456789012" becomes "1234-5678-9012", and characters after the twelfth are not shown. Past
  // this test the text has at least twelve characters, so the three pieces are full.
  if (acctNo.size() <= kAcctNoPlainMaxLength) return acctNo;
  return acctNo.substr(0, 4) + "-" + acctNo.substr(4, 4) + "-" + acctNo.substr(8, 4);
}

void TOpenApiQuorel::InternalLoadAccounts(TOpenApiSimpleEvent done) {
  const std::shared_ptr<TAccounts>& accounts = Accounts();
  accounts->Clear();
  accounts->BeginUpdate();
  // The callback captures by reference and the update is closed right after the call, so the
  // session has to deliver all accounts before LoadAccounts returns.
  QuorelLib().LoadAccounts(
      [&](const std::string& acctNo, const std::string& acctName, const std::string& nickName) {
        auto account = std::make_shared<TAccount>();
        account->AcctNo = acctNo;
        account->AcctName = acctName;
        account->AcctNickName = nickName;
        account->AcctNoForDisp = GetAcctNoForDisp(acctNo);
        accounts->Add(std::move(account));
      });
  accounts->EndUpdate();
  // The core posts "accounts loaded" from here.
  if (done) done(this);
}

void TOpenApiQuorel::InternalVerifyAcctPwd(const TAcctPwdInParams& paramsIn,
                                           TOpenApiVerifyAcctPWdEvent done) {
  const bool verified = QuorelLib().IsValidAccount(paramsIn.AcctNo, paramsIn.AcctPwd);
  // The outcome is recorded for a wrong password too, and before the test of done, so the account
  // list is up to date even when nobody waits for the answer.
  Accounts()->UpdateAcctPwd(paramsIn.AcctNo, paramsIn.AcctPwd, verified);
  if (!done) return;
  TAcctPwdOutParams out;
  out.InParams = paramsIn;
  out.IsVerified = verified;
  done(this, out);
}

void TOpenApiQuorel::InternalLoadTradeItems(TOpenApiSimpleEvent done) {
  const std::shared_ptr<TTradeItems>& tradeItems = TradeItems();
  tradeItems->Clear();
  tradeItems->BeginUpdate();
  // Like LoadAccounts, this relies on the callback running before the call returns.
  QuorelLib().LoadStocks([&](const std::string& code, const std::string& name,
                             const std::string& stdCode, const std::string& marketClass) {
    auto item = std::make_shared<TTradeItem>();
    item->SetCode(code);
    item->SetName(name);
    item->SetCodeStd(stdCode);
    // The class is compared as text, so "1" matches and "01" would not. A stock of any other class
    // is still added, with mtNone.
    TMarketType marketType = TMarketType::mtNone;
    if (marketClass == "1") marketType = TMarketType::mtKospi;
    else if (marketClass == "11") marketType = TMarketType::mtKosdaq;
    else if (marketClass == "16") marketType = TMarketType::mtKonex;
    item->SetMarketType(marketType);
    tradeItems->Add(std::move(item));
  });
  tradeItems->EndUpdate();
  if (done) done(this);
}

bool TOpenApiQuorel::IsETF(const std::string& itemCode) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return QuorelLib().IsETF(itemCode);
}

std::string TOpenApiQuorel::DefaultAcctNo() const { return Accounts()->DefaultAcctNo(); }

std::string TOpenApiQuorel::DefaultAcctPwd() const { return Accounts()->DefaultAcctPwd(); }

// ----- real-time registration -----

void TOpenApiQuorel::InternalRegisterRealTimeData(TRealTimeDataType type) {
  // The flag tested here is set below for market status and news only; the other types rely on the
  // session's own list.
  if (IsRegisteredRealTiemData(type)) return;
  switch (type) {
    case TRealTimeDataType::rtMarketStatus:
    case TRealTimeDataType::rtNews:
      // One feed carries both.
      if (!IsRegisteredRealTiemData(TRealTimeDataType::rtMarketStatus) &&
          !IsRegisteredRealTiemData(TRealTimeDataType::rtNews)) {
        // Reached by the first of the two types: asking for market status and then for news
        // registers the feed once.
        QuorelLib().RegisterAuto78();
      }
      // Set after the test above; set earlier, it would make that test fail and the feed would
      // never be registered.
      SetRealTimeDataRegistered(type, true);
      return;
    // The session's own key list keeps these from being registered twice.
    case TRealTimeDataType::rtJango: QuorelLib().RegisterAuto74(); return;
    case TRealTimeDataType::rtOrder: QuorelLib().RegisterAuto70(); return;
    case TRealTimeDataType::rtNone: return;
  }
}

void TOpenApiQuorel::InternalRegisterRealTimeItem(TRealTimeItemDataType type,
                                                  const std::string& itemCode,
                                                  bool regWithOverTime) {
  if (type == TRealTimeItemDataType::rtiChekyeol) {
    // The feed starts once the quote is known, so that executions apply to a filled item.
    RequestSise(itemCode, Guarded([itemCode, regWithOverTime](TOpenApiCore*) {
                  // Runs when the quote request reports back, after this method has returned,
                  // hence the captures by value.
                  QuorelLib().RegisterAuto11(itemCode);
                  if (regWithOverTime) QuorelLib().RegisterAuto31(itemCode);
                }));
    // Queued at once, without waiting for the quote, and without a callback.
    Rq::Requests().Request300002(itemCode, "N", "0", nullptr);
    return;
  }
  // Every type other than rtiChekyeol arrives here. KONEX stocks leave before the order-book feeds
  // are registered.
  if (TradeItems()->IsKonex(itemCode)) return;
  QuorelLib().RegisterAuto12(itemCode);
  if (regWithOverTime) QuorelLib().RegisterAuto32(itemCode);
}

void TOpenApiQuorel::InternalUnregisterRealTimeItem(TRealTimeItemDataType type,
                                                    const std::string& itemCode) {
  if (type == TRealTimeItemDataType::rtiChekyeol) {
    QuorelLib().UnRegisterAuto11(itemCode);
    // The caller does not say whether overtime was registered, so feed 31 is dropped in any case,
    // as 32 is below.
    QuorelLib().UnRegisterAuto("31", itemCode);
    return;
  }
  QuorelLib().UnRegisterAuto12(itemCode);
  QuorelLib().UnRegisterAuto("32", itemCode);
}

void TOpenApiQuorel::RegisterRealTimeItemSimple(TRealTimeItemDataType type,
                                                const std::string& itemCode,
                                                bool regWithOverTime) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Unlike InternalRegisterRealTimeItem, this registers the feed directly, with no quote requested
  // first.
  if (type == TRealTimeItemDataType::rtiChekyeol) {
    QuorelLib().RegisterAuto11(itemCode);
    if (regWithOverTime) QuorelLib().RegisterAuto31(itemCode);
    return;
  }
  // Stops KONEX stocks only while the switch is off; KonexHogaEnabled returns true, so they go on
  // to registration.
  if (TradeItems()->IsKonex(itemCode) && !KonexHogaEnabled()) return;
  QuorelLib().RegisterAuto12(itemCode);
  if (regWithOverTime) QuorelLib().RegisterAuto32(itemCode);
}

// ----- real-time data -----

void TOpenApiQuorel::OnRealtimeAcctChanged(const std::string& acctId, const std::string& gubun) {
  Log(platform::Format("실시간 잔고 갱신|전체|%s|%s", acctId, gubun), kTagRealtimeAcct);
  // Every account's change is logged above, but only the default account causes an event and
  // starts the timer.
  if (acctId != DefaultAcctNo()) return;
  PostSimpleEvent(Events::kSimpleEventRealtimeAcctMsg, false);
  StartJangoMicheTimer();
  Log(platform::Format("---> 실시간 잔고 갱신|선택|%s|%s", acctId, gubun), kTagRealtimeAcct);
}

void TOpenApiQuorel::OnRealtimeChekyeol(const std::string& itemCode, const TJsonObject& jo) {
  const TTradeItemPtr tradeItem = TradeItems()->Find(itemCode);
  // An execution for a stock outside the loaded list is dropped: the record needs that item's
  // standard and closing prices.
  if (!tradeItem) return;
  TCheItem che;
  che.ItemCode = itemCode;
  che.ItemName = TradeItemName(itemCode);
  // The Json readers give 0 for a field that is missing or does not read, so an incomplete message
  // still produces a record.
  che.CurrPrice = Json::Int(jo, "curjuka");
  che.CheTime = TCheItem::StrToCheTime(Json::Text(jo, "time"));
  che.Change = Json::Int(jo, "debi");
  che.ChangeRate = Json::Float(jo, "debirate");
  // Without a known standard price it is worked back from the change: price 10300 with change 300
  // gives 10000, and 9800 with -200 gives 10000 as well.
  che.StdPrice = tradeItem->StdPrice() > 0 ? tradeItem->StdPrice() : che.CurrPrice - che.Change;
  che.OpenPrice = Json::Int(jo, "startjuka");
  che.HighPrice = Json::Int(jo, "highjuka");
  che.LowPrice = Json::Int(jo, "lowjuka");
  che.ULPrice = Json::Int(jo, "upjuka");
  che.DLPrice = Json::Int(jo, "downjuka");
  che.CVolume = Json::Int(jo, "nowvol");
  che.CVolAmt = Json::Int(jo, "nowmoney");
  che.Volume = Json::Int(jo, "volume");
  che.TradeAmt = Json::Int(jo, "money");
  che.CPRate = Json::Float(jo, "chegyulrate");
  che.CheType = CheTypeFromSign(Json::Text(jo, "nowvol_sign"));
  // The status is the one the core holds at this moment; the message supplies none.
  che.SetMarketStatus(MarketStatus());
  che.DayClosePrice = tradeItem->CloseCheItem().CurrPrice;
  che.LocalTimeStamp = platform::Now();
  che.IsFromTR = false;
  ProcessRealtimeCheItem(che);
}

void TOpenApiQuorel::DoRealtimeMyChekyeol(const std::string& itemCode, const TJsonObject& jo) {
  if (itemCode.empty() || !jo.is_object()) return;
  const TNoticeKind notice = NoticeKindOf(NoticeKindChar(jo));
  if (IsCreditOrderEnabled()) {
    // The notice does not say whether the fill was on credit; today's orders do.
    auto copy = std::make_shared<TJsonObject>(jo);
    // The lambda keeps its own copy of the notice, since the reply comes later and jo belongs to
    // the caller. It captures this unwrapped because Request210016 puts Guarded around the
    // callback it is given.
    Request210016(static_cast<int>(Json::Int(jo, "ordno")), itemCode,
                  [this, copy, notice](TOpenApiCore*, TJsonObject* reply) {
                    // Stays false when the reply has no usable row, so the fill is then processed
                    // as a cash fill and not lost.
                    bool isCredit = false;
                    if (reply) {
                      const TJsonObject* row = Json::Member(*reply, "<<");
                      isCredit = row && row->is_object() &&
                                 Json::Text(*row, "credit_gubun").find(kCreditLoanText) !=
                                     std::string::npos;
                    }
                    // The query goes out for every kind of notice, but only a fill is handed on
                    // once the reply is in.
                    if (notice.Kind == TMyCheItemType::mcChekyeol) {
                      InternalProcessRTOrderData(*copy, notice.OrderType, isCredit, notice.Kind,
                                                 notice.OrgOrderType);
                    }
                  });
    return;
  }
  // Without credit orders there is nothing to ask, so the fill is handled at once, straight from
  // the caller's object.
  if (notice.Kind == TMyCheItemType::mcChekyeol) {
    InternalProcessRTOrderData(jo, notice.OrderType, false, notice.Kind, notice.OrgOrderType);
  }
}

void TOpenApiQuorel::InternalProcessRTOrderData(const TJsonObject& jo, TOrderType orderType,
                                                bool isCredit, TMyCheItemType kind,
                                                TOrderType orgOrderType) {
  // Stops notices whose character was not recognised, which carry mcNone.
  if (kind != TMyCheItemType::mcRequest && kind != TMyCheItemType::mcChekyeol) return;
  TRTOrderData data;
  data.AcctNo = Json::Text(jo, "custseq");
  data.ItemCode = QuorelLib().GetStockCode(Json::Text(jo, "stkcode"));
  data.ItemName = TradeItemName(data.ItemCode);
  data.OrderStatus =
      kind == TMyCheItemType::mcRequest ? TRTOrderStatus::rosRequest : TRTOrderStatus::rosChekeyol;
  data.OrderNo = static_cast<int>(Json::Int(jo, "ordno"));
  data.OrgOrderNo = static_cast<int>(Json::Int(jo, "origno"));
  data.OrderType = orderType;
  data.OrgOrderType = orgOrderType;
  data.OrderPrice = Json::Int(jo, "jumunuv");
  data.OrderQty = Json::Int(jo, "jumunqty");
  // A price of 0 or less means a market order, except for a cancellation: a buy at 0 gives
  // ctMarket, a cancellation at 0 gives ctLimit. A missing price reads as 0 and follows the same
  // rule. Outside the open market this value is provisional.
  data.OrderContractType = orderType != TOrderType::otCancel && data.OrderPrice <= 0
                               ? TOrderContractType::ctMarket
                               : TOrderContractType::ctLimit;
  // Today at the notice's time of day; now when it does not read.
  data.Time = TCheItem::StrToCheTime(Json::Text(jo, "trtime2"));
  data.CheNo = static_cast<int>(Json::Int(jo, "cheno"));
  data.ChePrice = Json::Int(jo, "cheuv");
  data.CheQty = Json::Int(jo, "cheqty");
  data.TimeLocal = platform::Now();
  data.MoneyType = isCredit ? TMoneyType::mCredit : TMoneyType::mCash;
  data.LoanDate = 0;

  // While the market is open the contract type derived from the price is final. A request notice
  // gets its record built but not processed.
  if (MarketStatus() == TMarketStatusEx::msOpen) {
    if (kind == TMyCheItemType::mcChekyeol) ProcessRTOrderData(data);
    return;
  }
  // Outside the regular session the kind of the order comes from today's orders.
  Rq::Requests().Request210016(
      DefaultAcctNo(), DefaultAcctPwd(), platform::Date(), nullptr,
      Guarded([this, pending = data, kind](TRequest* request) {
        // The record waits for this reply; if it fails or has no rows, the record is not
        // processed.
        if (!request || request->IsError()) return;
        // The captured record is read-only inside the lambda, so the contract type is set on a
        // copy.
        TRTOrderData data = pending;
        const TJsonObject* rows = Json::Member(request->RespJO(), "+");
        if (!rows || !rows->is_array()) return;
        for (const TJsonObject& row : *rows) {
          // Rows are matched by order number. The first match settles the contract type and ends
          // the search; without a match nothing is processed.
          if (Json::Int(row, "order_no") != data.OrderNo) continue;
          const std::string memeGubun = Json::Text(row, "meme_gubun");
          data.OrderContractType = ContractTypeFromMemeGubun(memeGubun);
          Log(platform::Format("주문번호=%d|매매구분=%s", data.OrderNo, memeGubun), kTagDebug);
          if (kind == TMyCheItemType::mcChekyeol) ProcessRTOrderData(data);
          return;
        }
      }));
}

// ----- the back end's own queries -----

void TOpenApiQuorel::Request210016(int orderNo, const std::string& itemCode,
                                   TOpenApiSimpleJOEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  Rq::Requests().Request210016(
      DefaultAcctNo(), DefaultAcctPwd(), 0, 0, itemCode, platform::Date(), orderNo, nullptr,
      Guarded([this, doneEvent = std::move(doneEvent)](TRequest* request) {
        // The query has been sent either way; without a callback the reply is simply left unused
        // here.
        if (!doneEvent) return;
        // Gives the callback an object even when there is no request, so it can look up fields
        // without a null test. The pointer refers to this local or to the request's reply, so a
        // callback that needs the data later has to copy it.
        TJsonObject empty = TJsonObject::object();
        doneEvent(this, request ? &request->RespJO() : &empty);
      }));
}

void TOpenApiQuorel::Request201001(TOpenApiSimpleJOEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  Rq::Requests().Request201001(DefaultAcctNo(), DefaultAcctPwd(), nullptr, nullptr);
}

void TOpenApiQuorel::Request201001(const std::string& itemCode, int orderNo,
                                   TOpenApiSimpleJOEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  Rq::Requests().Request201001(DefaultAcctNo(), DefaultAcctPwd(), itemCode, orderNo, nullptr);
}

void TOpenApiQuorel::Request201007(TOpenApiSimpleJOEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Takes the account number without the password, unlike the 201001 queries.
  Rq::Requests().Request201007(DefaultAcctNo(), platform::Date(), "", "", nullptr);
}

// ----- the queue -----

void TOpenApiQuorel::InternalClearRequests() { Rq::Requests().Clear(); }

void TOpenApiQuorel::InternalSetStaleRequestsInterval(int interval) {
  // The constructor gives the queue its first interval; later changes arrive here and affect the
  // same shared queue.
  Rq::Requests().SetStaleInterval(interval);
}

}  // namespace OpenApi::Core::Libs::Quorel
