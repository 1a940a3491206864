/*
 * Connects the Kiwoom OpenAPI control to the broker-neutral core. LoadLibs hooks the control's
 * callbacks, and each hook lands in a handler that reads numbered fields or JSON text and turns
 * them into holdings, orders, ticks, order books or login results. Queries go out through
 * TRequests, and their replies are merged into the core's lists before the caller's callback runs.
 * The control and the real-time registry are singletons reached from several places here, so their
 * hooks must be detached before this object dies. Accounts, tradable stocks and a verified
 * password come first, because the later steps look up names and the default account.
 */
#include "app/brokers/kiwoom/open_api_kiwoom.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

#include "app/broker/accounts.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_core_supports.h"
#include "app/broker/open_api_events.h"
#include "app/broker/open_api_libs_types.h"
#include "app/brokers/kiwoom/item_codes.h"
#include "app/brokers/kiwoom/kh_lib.h"
#include "app/brokers/kiwoom/kiwoom_log.h"
#include "app/brokers/kiwoom/opcode_api.h"
#include "app/brokers/kiwoom/requests.h"
#include "app/brokers/kiwoom/rt_man.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/ini_file.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Core::Libs::Kiwoom {

namespace KH = ::OpenApi::Libs::KH;
using Events::OpenApiEvents;
using Events::TOpenApiEventType;
using KH::Lib::TKHOpenApiLib;
using KH::Requests::TRequests;
using OpenApi::Data::Accounts::TAccount;
using OpenApi::Data::JangoItems::TJangoItemPtr;
using OpenApi::Data::TodayOrderItems::TTodayOrderItem;
using OpenApi::Data::TodayOrderItems::TTodayOrderItemPtr;
using OpenApi::Data::TradeItems::TTradeItemPtr;
using OpenApi::Libs::Types::HogaMan;

namespace {

constexpr std::string_view kTagKiwoom = "키움";
constexpr std::string_view kTagAccount = "계좌";
constexpr std::string_view kTagRealtime = "실시간";
constexpr std::string_view kTagMarketTime = "장운영시간";
constexpr std::string_view kTagMarketStatus = "장상태";
// A message counts as a wrong-password notice when it contains both fragments, so the text between
// them may vary.
constexpr std::string_view kWrongPwdPart1 = "증권계좌 비밀번호";
constexpr std::string_view kWrongPwdPart2 = "오류";
constexpr const char* kAutoLoginFile = "system/Autologin.dat";

TKHOpenApiLib& Lib() { return TKHOpenApiLib::Instance(); }

// Reads a field as text whatever JSON type the reply used. Integers keep their plain digits, so
// 5930 gives "5930" with no leading zeros restored, and other numbers go through FormatNumber with
// 2. A missing key, null or boolean gives an empty string, which callers treat as "not supplied".
std::string Text(const TJsonObject& jo, const char* key) {
  auto it = jo.find(key);
  if (it == jo.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
  if (it->is_number()) return platform::FormatNumber(it->get<double>(), 2);
  return {};
}

// Reads a field as a whole number. A fractional number is cut toward zero, so 12.9 gives 12 and
// -12.9 gives -12; text is trimmed before parsing. Missing or unreadable values give 0, so a
// caller cannot tell them from a real zero.
int64_t Int(const TJsonObject& jo, const char* key) {
  auto it = jo.find(key);
  if (it == jo.end()) return 0;
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_number()) return static_cast<int64_t>(it->get<double>());
  if (it->is_string()) return platform::StrToInt64Def(platform::Trim(it->get<std::string>()), 0);
  return 0;
}

// Same fallback rule as Int: absent or unreadable gives 0, which also lands in rates and
// percentages.
double Float(const TJsonObject& jo, const char* key) {
  auto it = jo.find(key);
  if (it == jo.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) return platform::StrToFloatDef(platform::Trim(it->get<std::string>()), 0);
  return 0;
}

// Returns the repeated rows of a reply, kept under "+", or a shared empty array so that callers
// can loop without a check. The result is a reference into jo, so it must not be used after the
// request that owns jo is gone.
const TJsonObject& Rows(const TJsonObject& jo) {
  static const TJsonObject kEmpty = TJsonObject::array();
  auto it = jo.find("+");
  return it != jo.end() && it->is_array() ? *it : kEmpty;
}

}  // namespace

// Loads the op codes from the control's folder, then registers the creator. Run this before the
// factory is asked for a Kiwoom core.
void RegisterKiwoomCore() {
  KH::OPCODEAPIDLL::LoadOpCodeApi(TKHOpenApiLib::ControlFolder());
  Factory::RegisterOpenApiCoreCreator(TOpenApiType::oatKiwoom, [](TOpenApiServerType serverType) {
    return TOpenApiCorePtr<>(TOpenApiCore::Create<TOpenApiKiwoom>(serverType));
  });
}

// ----- creation -----

TOpenApiKiwoom::TOpenApiKiwoom(TCreateKey key, TOpenApiServerType openApiServerType)
    : TOpenApiCore(key, TOpenApiType::oatKiwoom, openApiServerType) {
  // The timer starts switched off. Summary requests and changes in the set of holdings arm it, and
  // its handler switches it off again, so one arming gives one deposit query.
  FDelayedD2DepositTimer.SetEnabled(false);
  FDelayedD2DepositTimer.SetInterval(kDelayedD2DepositMs);
  FDelayedD2DepositTimer.SetOnTimer(Guarded([this] { OnDelayedD2DepositTimer(); }));
  FJangoSubscription.Add<OpenApi::Events::TOpenApiEvent<TJangoItem>>(Guarded(
      [this](const OpenApi::Events::TOpenApiEvent<TJangoItem>& e) { OnJangoItemEvent(e); }));
}

// The timer, the subscription and the library hooks all hold a raw this pointer. Each is stopped
// here so that none can call into a destroyed core, and the hooks matter most because the
// singletons can live longer than this object.
TOpenApiKiwoom::~TOpenApiKiwoom() {
  FDelayedD2DepositTimer.SetEnabled(false);
  FJangoSubscription.Clear();
  DetachLibEvents();
}

void TOpenApiKiwoom::InternalInitSupports() {
  // The flags are kept in a shared instance, so they describe the broker for the whole program and
  // not just this core.
  auto& supports = Supports::TOpenApiCoreSupports::Instance();
  supports.SetVerifyAcctPwdSupported(false);
  supports.SetDepositCashQuerySupported(true);
}

// Hooks are assigned before LoadControl so that an event raised during loading already has a
// receiver. Assigning replaces the previous hook, so the last core to run this gets the events. An
// exception at any step ends with the core marked not loaded, and hooks set up to then stay until
// DetachLibEvents.
void TOpenApiKiwoom::LoadLibs() {
  try {
    TKHOpenApiLib& lib = Lib();
    lib.FOnLoginSuccess = Guarded([this] { OnKHLoginSuccess(); });
    lib.FOnLoginFail =
        Guarded([this](int code, const std::string& text) { OnKHLoginFail(code, text); });
    lib.FOnReceiveChejanData =
        Guarded([this](const std::string& gubun, int count, const std::string& fids,
                       const TJsonObject& jo) { OnKHReceiveChejanData(gubun, count, fids, jo); });
    lib.FOnReceiveRealData =
        Guarded([this](const std::string& key, const std::string& type, const std::string& data) {
          OnKHReceiveRealData(key, type, data);
        });
    lib.FOnReceiveMsg =
        Guarded([this](const std::string& scr, const std::string& rq, const std::string& tr,
                       const std::string& msg) { OnKHReceiveMsg(scr, rq, tr, msg); });
    lib.FOnRealtimeChekyeol =
        Guarded([this](const std::string& code) { OnKHRealtimeChekyeol(code); });
    lib.FOnRealtimeHoga = Guarded([this](const std::string& code) { OnKHRealtimeHoga(code); });
    lib.FOnRealtimeMarketStatusText =
        Guarded([this](const std::string& key, const std::string& data) {
          OnKHRealtimeMarketStatusText(key, data);
        });
    lib.FOnIncorrectPassword =
        Guarded([this](const std::string& msg) { OnKHIncorrectPassword(msg); });
    lib.FOnConnected = Guarded([this] { OnKHConnected(); });
    lib.FOnDisconnected = Guarded([this] { OnKHDisconnected(); });
    KH::RTMan::TRTMan::Instance().SetOnNewItemCode(
        Guarded([this](const std::string& code, const std::string& screen) {
          OnRTManNewItemCode(code, screen);
        }));
    // A control that cannot be loaded leaves the core not loaded.
    SetIsLibLoaded(lib.LoadControl());
  } catch (const std::exception& e) {
    KH::Log(platform::Format("TOpenApiKiwoom.LoadLib|%s", std::string(e.what())), "Exception");
    SetIsLibLoaded(false);
  }
}

void TOpenApiKiwoom::DetachLibEvents() {
  platform::RunGuarded("TOpenApiKiwoom.DetachLibEvents", [] {
    // TryInstance is used so that teardown does not create a singleton just to clear it, and a
    // null result means there is nothing to detach.
    if (auto* lib = platform::Singleton<TKHOpenApiLib>::TryInstance()) lib->ClearHooks();
    if (auto* rtMan = platform::Singleton<KH::RTMan::TRTMan>::TryInstance()) {
      rtMan->SetOnNewItemCode(nullptr);
    }
  });
}

// ----- login -----

void TOpenApiKiwoom::InternalRequestLogin(const TLoginInfo& loginInfo) {
  // Stored before the library check, so the login details are kept even when the attempt fails at
  // once.
  SetLoginInfo(loginInfo);
  if (!IsLibLoaded()) {
    // No control: the login window's own text for a broker whose OpenApi is not installed.
    const TLoginResult result{
        false, 13,
        platform::Format("%s증권의 OpenApi가 설치되어 있지 않습니다.",
                         std::string(OpenApi::Types::OpenApiTypeText(OpenApiType())))};
    // The failure takes the same route as a real login result, so listeners need no special case
    // for a control that is not installed.
    DoLoginResult(this, result, GetHTSLoginInfo());
    return;
  }
  // The login window is filled in for the user when the caller asked for it and gave both id and
  // password. If the control's own auto login is switched on, this step is left out and Login runs
  // alone.
  if (loginInfo.IsAutoLoginByUI && !loginInfo.UserId.empty() && !loginInfo.UserPwd.empty() &&
      !KiwoomIsAutoLoginEnabled()) {
    Lib().AutoLoginByUI(loginInfo.UserId, loginInfo.UserPwd, loginInfo.CertPwd, false, false);
  }
  // A negative result means no login callback is to be expected, so the failure is reported from
  // here. Otherwise the outcome arrives later through FOnLoginSuccess or FOnLoginFail.
  const int result = Lib().Login();
  if (result < 0) {
    // CommConnect refused at once: the attempt ends here.
    OnKHLoginFail(result, TKHOpenApiLib::GetErrorText(result));
  }
}

// The user identity is copied from the library into the core first, because the result is then
// sent with the stored copy.
void TOpenApiKiwoom::OnKHLoginSuccess() {
  SetHTSLoginInfo(GetHTSLoginInfo());
  DoLoginResult(this, TLoginResult{true, 0, ""}, HTSLoginInfo());
}

// Reached both from the library's hook and directly from InternalRequestLogin when Login refuses
// at once. The identity is refreshed here too, so a failed attempt does not report the values of
// an earlier one.
void TOpenApiKiwoom::OnKHLoginFail(int errCode, const std::string& errText) {
  SetHTSLoginInfo(GetHTSLoginInfo());
  DoLoginResult(this, TLoginResult{false, errCode, errText}, HTSLoginInfo());
}

// Connection changes are only announced as events; this handler and the next alter no state of the
// core.
void TOpenApiKiwoom::OnKHConnected() {
  OpenApiEvents().Post<TConnOpenApiStatus>(this, TOpenApiEventType::etNone,
                                           TConnOpenApiStatus::oasConnected);
}

void TOpenApiKiwoom::OnKHDisconnected() {
  OpenApiEvents().Post<TConnOpenApiStatus>(this, TOpenApiEventType::etNone,
                                           TConnOpenApiStatus::oasDisconnected);
}

THTSLoginInfo TOpenApiKiwoom::GetHTSLoginInfo() {
  // TryInstance lets this run when the library object was never created, as can happen on the "not
  // installed" login path. The result is then an empty identity.
  const auto* lib = platform::Singleton<TKHOpenApiLib>::TryInstance();
  if (!lib) return {};
  return THTSLoginInfo{lib->LoginInfo().UserId, lib->LoginInfo().UserName};
}

void TOpenApiKiwoom::ProcessLoginSuccess(const THTSLoginInfo& htsLoginInfo) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The base class handles the login first; the server type is settled afterwards and logged last,
  // so the log line names the server the control reports.
  TOpenApiCore::ProcessLoginSuccess(htsLoginInfo);
  UpdateServerType();
  KH::Log(platform::Format("키움|로그인|성공|접속서버=%s",
                           std::string(OpenApi::Types::OpenApiServerTypeText(OpenApiServerType()))),
          kTagKiwoom);
}

void TOpenApiKiwoom::ProcessLoginFail(int errCode, const std::string& errMsg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  TOpenApiCore::ProcessLoginFail(errCode, errMsg);
  UpdateServerType();
  KH::Log(platform::Format("키움|로그인|실패|접속서버=%s|ErrCode=%d|ErrMsg=%s",
                           std::string(OpenApi::Types::OpenApiServerTypeText(OpenApiServerType())),
                           errCode, errMsg),
          kTagKiwoom);
}

// Replaces the server type given at construction with the one the control reports after a login
// attempt.
void TOpenApiKiwoom::UpdateServerType() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  SetOpenApiServerType(IsMockServer() ? TOpenApiServerType::stMock : TOpenApiServerType::stProd);
}

// Without a loaded control the library is not asked and the answer is false, so UpdateServerType
// then records the production server.
bool TOpenApiKiwoom::IsMockServer() { return IsLibLoaded() && Lib().IsMockServer(); }

// Reads the control's own auto-login setting from its ini file. A missing file, section or key
// counts as off, and only the value 1 counts as on.
bool TOpenApiKiwoom::KiwoomIsAutoLoginEnabled() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const std::filesystem::path file = TKHOpenApiLib::ControlFolder() / kAutoLoginFile;
  std::error_code ec;
  // The error_code overload keeps a file system error from throwing, and such an error is treated
  // as "no file".
  if (!std::filesystem::exists(file, ec)) return false;
  return platform::GetPrivateProfileInt("Login", "AutoGB", 0, file) == 1;
}

void TOpenApiKiwoom::KiwoomShowAccountWindow() { KiwoomKOAFunctions("ShowAccountWindow", ""); }

std::string TOpenApiKiwoom::KiwoomKOAFunctions(const std::string& funcName,
                                               const std::string& param) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // An empty string can mean that no control is loaded as well as an empty answer from the
  // function.
  return IsLibLoaded() ? Lib().KOAFunctions(funcName, param) : std::string();
}

void TOpenApiKiwoom::KiwoomCheckHiddenForm() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (IsLibLoaded()) Lib().CheckHiddenForm();
}

// ----- accounts and tradable stocks -----

std::string TOpenApiKiwoom::DefaultAcctNo() const { return Accounts()->DefaultAcctNo(); }

// Rebuilds the account list from the control. The list is emptied first so that accounts of an
// earlier login do not remain, and done runs after EndUpdate so that the caller sees the finished
// list.
void TOpenApiKiwoom::InternalLoadAccounts(TOpenApiSimpleEvent done) {
  const std::shared_ptr<TAccounts>& accounts = Accounts();
  accounts->Clear();
  accounts->BeginUpdate();
  Lib().LoadLoginInfo();
  // The callback holds references to locals, so LoadAccounts has to call it before returning;
  // storing it for later would leave those references dangling.
  Lib().LoadAccounts(
      [&](const std::string& acctNo, const std::string& userName, const std::string& nickName) {
        auto account = std::make_shared<TAccount>();
        account->AcctNo = acctNo;
        account->AcctName = userName;
        account->AcctNickName = nickName;
        account->AcctNoForDisp = GetAcctNoForDisp(acctNo);
        accounts->Add(account);
      });
  accounts->EndUpdate();
  if (done) done(this);
}

// Rebuilds the tradable stocks in the same way as the accounts, again with a callback that must
// run during the call. The order, balance and tick handlers look stocks up here, so until this has
// run they skip stocks they cannot find.
void TOpenApiKiwoom::InternalLoadTradeItems(TOpenApiSimpleEvent done) {
  const std::shared_ptr<TTradeItems>& items = TradeItems();
  items->Clear();
  items->BeginUpdate();
  Lib().LoadStocks([&](const std::string& code, const std::string& name, const std::string& codeStd,
                       const std::string& market) {
    auto item = std::make_shared<TTradeItem>();
    item->SetCode(code);
    item->SetName(name);
    item->SetCodeStd(codeStd);
    item->SetMarketType(MarketTypeFromCodeList(market));
    items->Add(item);
  });
  items->EndUpdate();
  if (done) done(this);
}

// ----- password and balance -----

void TOpenApiKiwoom::InternalVerifyAcctPwd(const TAcctPwdInParams& paramsIn,
                                           TOpenApiVerifyAcctPWdEvent done) {
  // There is no separate password query: the balance is requested and its outcome shows whether
  // the password was accepted. A check therefore also refreshes the holdings. paramsIn is only
  // copied into the result, as the request itself uses DefaultAcctNo(). A null request counts as
  // not verified.
  ProcessInternalRequestJango([this, paramsIn, done = std::move(done)](TRequest* request) {
    TAcctPwdOutParams out;
    out.InParams = paramsIn;
    // Verified only by a clean reply that no wrong-password message preceded.
    const bool refusedByMsg = request && FIncorrectPwdRQNames.count(request->ReqKey()) != 0;
    out.IsVerified = request && request->RespErrorCode().empty() && !refusedByMsg;
    if (done) done(this, out);
  });
}

void TOpenApiKiwoom::InternalRequestJango(TOpenApiSimpleEvent done) {
  // Until the password is verified nothing is sent and done is not called, so a caller must not
  // wait for it in that state.
  if (!IsDefaultAcctPwdVerified()) return;
  ProcessInternalRequestJango([this, done = std::move(done)](TRequest*) {
    if (done) done(this);
  });
}

// Shared by the password check and the normal balance request. It has no verified-password
// condition of its own, because the check has to run before verification can succeed.
void TOpenApiKiwoom::ProcessInternalRequestJango(std::function<void(TRequest*)> done) {
  TRequests::Instance().RequestOPW00018(
      DefaultAcctNo(), "2", Guarded([this, done = std::move(done)](TRequest* request) {
        // The holdings are merged before done runs, so the caller's callback already sees the new
        // list.
        ProcessOPW00018_Jango(request);
        if (done) done(request);
        // The wrong-password mark is erased after done, because the password check reads it there.
        // Erasing earlier would let a refused password pass, while keeping it would refuse a later
        // request with the same key.
        if (request) FIncorrectPwdRQNames.erase(request->ReqKey());
        // Posted after failed replies too; the list then still holds its previous content.
        OpenApiEvents().Post<TJangoItems>(this, TOpenApiEventType::etNone, JangoItems());
      }));
}

// Merges a balance reply into the holdings: known entries are updated in place, new ones added,
// sold-out ones removed, and entries the reply no longer lists are swept at the end. A null or
// failed reply changes nothing, so a passing error does not empty the list.
void TOpenApiKiwoom::ProcessOPW00018_Jango(TRequest* request) {
  if (!request || !request->RespErrorCode().empty()) return;
  // One time stamp serves the whole pass. Rows taken from this reply carry it, which is how the
  // last loop recognises entries that were not refreshed.
  const platform::TDateTime stamp = platform::Now();
  const TJsonObject& jo = request->RespJO();
  const std::shared_ptr<TJangoItems>& list = JangoItems();
  auto& summary = list->Summary;
  summary.AcctNo = DefaultAcctNo();
  summary.TotalEvalAmt = Int(jo, "총평가금액");
  summary.TotalMesuAmt = Int(jo, "총매입금액");
  summary.TotalAssetAmt = Int(jo, "추정예탁자산");
  summary.TotalCreditAmt = Int(jo, "총융자금액");
  summary.PLChange = Int(jo, "총평가손익금액");
  summary.PLRate = Float(jo, "총수익률(%)");
  // This reply is not used for the D+2 deposit. RequestOPW00004 fetches that amount and keeps it
  // in UserValues().
  summary.Dpo_D2 = 0;
  const TJsonObject summaryJO = {{"AcctNo", summary.AcctNo},
                                 {"TotalEvalAmt", summary.TotalEvalAmt},
                                 {"TotalMesuAmt", summary.TotalMesuAmt},
                                 {"TotalAssetAmt", summary.TotalAssetAmt},
                                 {"TotalCreditAmt", summary.TotalCreditAmt},
                                 {"PLChange", summary.PLChange},
                                 {"PLRate", summary.PLRate},
                                 {"Dpo_D2", summary.Dpo_D2}};
  KH::Log(platform::Format("잔고종합|%s", summaryJO.dump()), kTagAccount);

  const TJsonObject& rows = Rows(jo);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TJsonObject& row = rows[i];
    const std::string code = SimpleItemCode(Text(row, "종목코드"));
    // A row without a known stock name is skipped. If the tradable stocks are not loaded yet, no
    // row passes and the closing sweep then drops the older entries, so load the stocks first.
    if (code.empty() || TradeItemName(code).empty()) continue;
    const std::string loanText = Text(row, "대출일");
    // The other two holding paths, ProcessChejanJango and ProcessRealJango, pass over this loan
    // text as well, so all three agree on what belongs in the list.
    if (loanText == kNoLoanDate) continue;
    const TMoneyType moneyType = MoneyTypeFromCreditCode(Text(row, "신용구분"));
    const platform::TDateTime loanDate = LoanDateFromText(loanText);
    // Money type and loan date are part of the key, so one stock bought with cash and also on
    // credit can have separate entries.
    const std::string key = TJangoItems::KeyForJango(code, moneyType, loanDate);
    TJangoItemPtr item = list->Find(key);
    const bool isNew = !item;
    if (isNew) item = std::make_shared<TJangoItem>();
    item->FullUserId = FullUserId();
    item->AcctNo = DefaultAcctNo();
    item->ItemCode = Text(row, "종목코드");
    item->ItemName = Text(row, "종목명");
    item->MesuPrice = Int(row, "매입가");
    // Kiwoom puts a sign on prices to show the direction against the previous close, so -71000
    // means a price of 71000.
    item->CurrPrice = std::llabs(Int(row, "현재가"));
    item->SetTotalQty(Int(row, "보유수량"));
    item->SetMedoQty(Int(row, "매매가능수량"));
    item->MesuAmt = Int(row, "매입금액");
    item->EvalAmt = Int(row, "평가금액");
    // Profit is worked out from price, quantity and cost instead of being read from the reply.
    // With a price of 71000, 10 shares and a cost of 700000 it is 710000 - 700000 = 10000.
    item->PLChange = item->CurrPrice * item->TotalQty() - item->MesuAmt;
    item->PLRate = Float(row, "수익률(%)");
    // The computed rate replaces the broker's figure when there is a cost to divide by: 10000 /
    // 700000 * 100 is about 1.43. The casts matter, since integer division would give 0. With a
    // cost of 0 the broker's figure stays.
    if (item->MesuAmt > 0) {
      item->PLRate = static_cast<double>(item->PLChange) / static_cast<double>(item->MesuAmt) * 100;
    }
    item->WTRate = Float(row, "보유비중(%)");
    item->FeeAmt = Int(row, "수수료합");
    item->TaxAmt = Int(row, "세금");
    item->TaxAndFeeAmt = item->FeeAmt + item->TaxAmt;
    KH::Debug(platform::Format("GetMoneyTypeJango|%s", Text(row, "신용구분")));
    item->MoneyType = moneyType;
    item->LoanDate = loanDate;
    item->LocalTimeStamp = stamp;
    item->SeqNo = static_cast<int>(i);
    // Checked after the fields are filled, so an entry that was held and is now empty leaves the
    // list here under the same key.
    if (item->TotalQty() <= 0) {
      list->Remove(key);
      continue;
    }
    if (isNew) {
      list->Add(item);
      continue;
    }
    UpdateCheItemOfJangoItem(*item);
    list->Updated(item);
  }
  // The loop runs over a copy because Remove changes the list being walked. Entries refreshed in
  // this pass have a stamp equal to stamp and stay; an older stamp means the reply did not confirm
  // the holding.
  for (const TJangoItemPtr& item : std::vector<TJangoItemPtr>(list->List())) {
    if (item->LocalTimeStamp < stamp) list->Remove(item->Key());
  }
}

// ----- open orders and today's orders -----

void TOpenApiKiwoom::InternalRequestMiche(TOpenApiSimpleEvent done) {
  // Same rule as for the balance: without a verified password no request goes out and done stays
  // uncalled.
  if (!IsDefaultAcctPwdVerified()) return;
  ProcessInternalRequestMiche(std::move(done));
}

void TOpenApiKiwoom::ProcessInternalRequestMiche(TOpenApiSimpleEvent done) {
  TRequests::Instance().RequestOPT10075_Miche(
      DefaultAcctNo(), Guarded([this, done = std::move(done)](TRequest* request) {
        // Merge first, then the caller's callback, then the event, in the same order as the
        // balance reply. The event also follows a failed reply, with the list unchanged.
        ProcessOPT10075_Miche(request);
        if (done) done(this);
        OpenApiEvents().Post<TMicheItems>(this, TOpenApiEventType::etNone, MicheItems());
      }));
}

// Merges the open orders with the same stamp-and-sweep method as the holdings, with the order
// number as key.
void TOpenApiKiwoom::ProcessOPT10075_Miche(TRequest* request) {
  if (!request || !request->RespErrorCode().empty()) return;
  const platform::TDateTime stamp = platform::Now();
  const std::shared_ptr<TMicheItems>& list = MicheItems();
  const TJsonObject& rows = Rows(request->RespJO());
  for (size_t i = 0; i < rows.size(); ++i) {
    const TJsonObject& row = rows[i];
    const int orderNo = static_cast<int>(Int(row, "주문번호"));
    // A missing or unreadable order number is read as 0 and the row is dropped here, so such rows
    // cannot share one entry.
    if (orderNo <= 0) continue;
    const std::string orderGubun = Text(row, "주문구분");
    const TOrderType orderType = OrderTypeFromText(orderGubun);
    // Only rows whose text maps to a plain sell or buy are taken. An entry already listed under a
    // skipped row's number gets no new stamp and is swept below.
    if (orderType != TOrderType::otSell && orderType != TOrderType::otBuy) continue;
    TMicheItemPtr item = list->Find(std::to_string(orderNo));
    const bool isNew = !item;
    if (isNew) item = std::make_shared<TMicheItem>();
    const std::string code = Text(row, "종목코드");
    const int64_t micheQty = Int(row, "미체결수량");
    item->SetSeqNo(static_cast<int>(i));
    item->SetLocalTimeStamp(stamp);
    item->FullUserId = FullUserId();
    item->AcctNo = DefaultAcctNo();
    item->SetItemCode(code);
    item->SetItemName(TradeItemName(code));
    item->SetOrderNo(orderNo);
    item->SetOrderType(orderType);
    item->SetOrderPrice(Int(row, "주문가격"));
    item->SetOrderQty(Int(row, "주문수량"));
    item->SetChePrice(Int(row, "체결가"));
    item->SetCheQty(Int(row, "체결량"));
    // Must come before SetMicheQty, since it compares the new open quantity with the stored one.
    // With 10 stored and 7 in the reply the flag is set; with 7 and 7 it is cleared.
    item->SetIsMicheQtyChanged(micheQty != item->MicheQty());
    item->SetMicheQty(micheQty);
    item->SetOrderTime(TimeFromText(Text(row, "시간")));
    item->SetOrderContractType(ContractTypeFromText(Text(row, "매매구분")));
    item->SetMoneyType(MicheMoneyType(orderGubun));
    if (isNew) {
      list->Add(item);
    } else {
      list->Updated(item);
    }
  }
  // Orders missing from the reply, for example because they were filled or cancelled, still have
  // an older stamp and are removed. The copy again protects the loop from Remove.
  for (const TMicheItemPtr& item : std::vector<TMicheItemPtr>(list->List())) {
    if (item->LocalTimeStamp() < stamp) list->Remove(item->Key());
  }
}

// Merges today's orders into the list without a sweep, so entries missing from a reply stay. It
// makes no password check and is also called with no callback after each balance notice for the
// default account.
void TOpenApiKiwoom::InternalRequestTodayOrderItems(TOpenApiSimpleEvent done) {
  TRequests::Instance().RequestOPW00007(
      DefaultAcctNo(), Guarded([this, done = std::move(done)](TRequest* request) {
        const std::shared_ptr<TTodayOrderItems>& list = TodayOrderItems();
        const TJsonObject* rows = nullptr;
        // contains is tested first because operator[] of the JSON library does not report a
        // missing key. rows points into the request and is valid only inside this callback.
        if (request && request->RespErrorCode().empty() && request->RespJO().contains("+")) {
          rows = &request->RespJO()["+"];
        }
        if (rows) {
          // Walks the reply from its last row to its first, so new orders are added in the reverse
          // of the order in which the reply lists them.
          for (auto it = rows->rbegin(); it != rows->rend(); ++it) {
            const TJsonObject& row = *it;
            const std::string orderNoText = Text(row, "주문번호");
            if (orderNoText.empty()) continue;
            // The number is converted and written back as text so that padding zeros do not
            // produce a second key for the same order.
            const std::string key = std::to_string(platform::StrToIntDef(orderNoText, 0));
            TTodayOrderItemPtr item = list->Find(key);
            const bool isNew = !item;
            const int remaining = static_cast<int>(Int(row, "주문잔량"));
            // For a known order, only a change in the remaining quantity counts as news. With 5
            // stored and 5 in the row nothing is touched and no update is raised; with 2 in the
            // row the whole entry is refreshed.
            if (!isNew && remaining == item->non_contract_cnt) continue;
            if (isNew) item = std::make_shared<TTodayOrderItem>();
            item->ItemCode = SimpleItemCode(Text(row, "종목번호"));
            item->ItemName = Text(row, "종목명");
            item->org_order_no = static_cast<int>(Int(row, "원주문"));
            item->order_no = static_cast<int>(Int(row, "주문번호"));
            item->jong_code = Text(row, "종목번호");
            item->meme_gubun = Text(row, "매매구분");
            item->order_gubun = Text(row, "주문구분");
            item->order_cnt = static_cast<int>(Int(row, "주문수량"));
            item->order_price = static_cast<int>(Int(row, "주문단가"));
            item->contract_cnt = static_cast<int>(Int(row, "체결수량"));
            item->contract_price = static_cast<int>(Int(row, "체결단가"));
            item->mod_can_gubun = Text(row, "정정취소");
            item->order_proc_gubun = Text(row, "접수구분");
            item->non_contract_cnt = remaining;
            item->credit_gubun = Text(row, "신용구분");
            item->jong_code_hide = Text(row, "종목번호");
            // OrderType and OrgOrderType are filled by this call from the two text fields, so both
            // texts must be set first.
            OrderTypesFromText(item->order_gubun, item->mod_can_gubun, item->OrderType,
                               item->OrgOrderType);
            item->OrderContractType = ContractTypeFromText(item->meme_gubun);
            item->MoneyType = TodayOrderMoneyType(item->credit_gubun);
            if (isNew) {
              list->Add(item);
            } else {
              list->Updated(item);
            }
          }
          OpenApiEvents().Post<TTodayOrderItems>(this, TOpenApiEventType::etNone, list);
        }
        // Runs after each reply, failed ones included, so that list events do not stay switched
        // off when a query brings nothing.
        list->SetDisableEvent(false);
        if (done) done(this);
      }));
}

// ----- summaries and the D+2 deposit -----

void TOpenApiKiwoom::InternalRequestTodaySummary(TOpenApiSimpleEvent done) {
  // The same day is used as start and end, which limits the profit query to today.
  const platform::TDateTime today = platform::Date();
  TRequests::Instance().RequesttOPT10074(
      DefaultAcctNo(), today, today, Guarded([this, done = std::move(done)](TRequest* request) {
        if (request) {
          const TJsonObject& jo = request->RespJO();
          TodaySummaryItem()->TradeDate = platform::Date();
          auto& summary = TodaySummaryItem()->TradeSummary;
          summary.PLChange = Int(jo, "실현손익");
          summary.PLRate = Float(jo, "수익률_계산");
          summary.FeeAmt = Int(jo, "매매수수료");
          summary.TaxAmt = Int(jo, "매매세금");
          summary.TotalFeeTaxAmt = summary.FeeAmt + summary.TaxAmt;
        }
        if (done) done(this);
      }));
  // Armed when the query is sent, not when it is answered, so the deposit is refreshed even if the
  // summary reply fails. Several armings before the tick still lead to one deposit request.
  FDelayedD2DepositTimer.SetEnabled(true);
}

// Same query as the daily summary but over the caller's period. req is copied into the callback
// because the reply comes later, and it is stored with the result so that readers can tell which
// period the figures cover.
void TOpenApiKiwoom::InternalRequestUserPLRate(const TUserPLRateReq& req,
                                               TOpenApiSimpleEvent done) {
  TRequests::Instance().RequesttOPT10074(
      DefaultAcctNo(), req.BeginDate, req.EndDate,
      Guarded([this, req, done = std::move(done)](TRequest* request) {
        if (request) {
          const TJsonObject& jo = request->RespJO();
          TPLRateSummaryItem& summary = *PLRateSummaryItem();
          summary.ReqParams = req;
          summary.FullUserId = FullUserId();
          summary.AcctNo = DefaultAcctNo();
          summary.PLChange = Int(jo, "실현손익");
          summary.PLRate = Float(jo, "수익률_계산");
          summary.FeeAmt = Int(jo, "매매수수료");
          summary.TaxAmt = Int(jo, "매매세금");
          summary.TotalFeeTaxAmt = summary.FeeAmt + summary.TaxAmt;
        }
        if (done) done(this);
      }));
  FDelayedD2DepositTimer.SetEnabled(true);
}

void TOpenApiKiwoom::RequestOPW00004(TOpenApiSimpleEvent done) {
  TRequests::Instance().RequestOPW00004(
      DefaultAcctNo(), Guarded([this, done = std::move(done)](TRequest* request) {
        if (request) {
          // The new amount is stored before the notifications below, because the deposit info is
          // built from UserValues().
          UserValues().DpoD2 = Int(request->RespJO(), "D+2추정예수금");
          PostSimpleEvent(Events::kSimpleEventBalanceRefreshed, false);
          UpdateUserValues();
          // Create takes two amounts, and both are given the D+2 figure.
          LibData().SetDepositInfo(TDepositInfo::Create(UserValues().DpoD2, UserValues().DpoD2));
          LibData().PostDepositInfoEvent();
        }
        if (done) done(this);
      }));
}

void TOpenApiKiwoom::OnDelayedD2DepositTimer() {
  // Switched off before the request is made, so an arming that happens during the request is kept
  // and gives another tick.
  FDelayedD2DepositTimer.SetEnabled(false);
  InternalRequestDepositInfo(nullptr);
}

// Buying a new stock or selling out of one arms the deposit refresh. Updates of an existing
// holding do not, so ordinary price changes send no deposit queries.
void TOpenApiKiwoom::OnJangoItemEvent(const OpenApi::Events::TOpenApiEvent<TJangoItem>& event) {
  if (event.EventType() == TOpenApiEventType::etAdd ||
      event.EventType() == TOpenApiEventType::etDelete) {
    FDelayedD2DepositTimer.SetEnabled(true);
  }
}

// ----- quote and order book -----

void TOpenApiKiwoom::InternalRequestSise(const std::string& itemCode, TOpenApiSimpleEvent done) {
  // Asks for the quote, copies it into the tradable stock, then asks for the order book. The reply
  // object is not read here; the values come from the TCodeItems entry for the stock.
  TRequests::Instance().RequestOPT10001(
      KiwoomItemCode(itemCode), Guarded([this, itemCode, done = std::move(done)](TRequest*) {
        const TTradeItemPtr item = TradeItems()->Find(itemCode);
        const KH::ItemCodes::TCodeItemPtr codeItem =
            KH::ItemCodes::TCodeItems::Instance().Item(itemCode);
        // If either lookup fails the prices are left alone, but done still runs and the order book
        // is still requested.
        if (item && codeItem) {
          item->SetStdPrice(codeItem->FSP);
          item->SetPrevClosePrice(Lib().GetMasterLastPrice(itemCode));
          item->SetCurrPrice(std::abs(codeItem->FPR));
          item->SetHighPrice(codeItem->FHP);
          item->SetLowPrice(codeItem->FLP);
          item->SetULPrice(codeItem->FUL);
          item->SetDLPrice(codeItem->FLL);
          item->SetOpenPrice(codeItem->FOP);
          item->SetChangeRate(codeItem->FCR);
          item->SetChange(codeItem->FCH);
          item->SetTradeVol(codeItem->FTV);
          item->SetIsCheFromTR(true);
          // Comes after the price setters, so it works from the new values, and before Updated, so
          // that listeners see the finished item.
          item->UpdateCheItem();
          TradeItems()->Updated(item);
        }
        // The caller is told as soon as the quote is in place and does not wait for the order
        // book, which follows as its own request and is published when it arrives.
        if (done) done(this);
        TRequests::Instance().RequestOPT10004(
            itemCode, Guarded([this, itemCode](TRequest*) {
              if (THogaLinesPtr lines = HogaMan().HogaLines(itemCode))
                ProcessRealtimeHogaLines(lines);
            }));
      }));
}

// ----- orders -----

void TOpenApiKiwoom::InternalRequestOrder(const TOrderParams& orderParams,
                                          TOpenApiRequestOrderEvent done) {
  // Turns the broker's reply into the neutral order result; an empty error code means success. A
  // null request returns early, without calling done.
  auto answer = Guarded([this, done = std::move(done)](TRequest* request) {
    if (!request) return;
    TRequestOrderRespParams resp;
    resp.IsSuccess = request->RespErrorCode().empty();
    // Trim removes the joining space when one of the two messages is empty.
    resp.Msg = platform::Trim(request->RespMessage() + " " + request->RespSplmMsg());
    resp.ErrorCodeText = request->RespErrorCode();
    // A reply without an order number gives 0, so look at IsSuccess before using OrderNo.
    resp.OrderNo = static_cast<int>(Int(request->RespJO(), "on"));
    if (done) done(this, resp);
  });
  const std::string hogaGb = HogaGbOf(orderParams.OrderContractType);
  const int kind = KiwoomOrderKind(orderParams.OrderType, orderParams.OrgOrderType);
  const std::string orgOrderNo = std::to_string(orderParams.ModCancelOrderNo);
  // Price and quantity are narrowed to 32 bits for the request, so both must stay within
  // 2147483647.
  const auto price = static_cast<int32_t>(orderParams.OrderPrice);
  const auto qty = static_cast<int32_t>(orderParams.OrderQty);
  // Changing or cancelling goes through the plain order request even for credit orders, with the
  // earlier order named by orgOrderNo. The credit request is kept for new credit buys and sells.
  const bool isModCancel = orderParams.OrderType == TOrderType::otModify ||
                           orderParams.OrderType == TOrderType::otCancel;
  if (orderParams.MoneyType == TMoneyType::mCredit && !isModCancel) {
    TRequests::Instance().RequestOrderCredit(
        DefaultAcctNo(), kind, orderParams.ItemCode, qty, price, hogaGb,
        CreditGbOf(orderParams.OrderType),
        CreditLoanDateOf(orderParams.OrderType, orderParams.LoanDate), orgOrderNo,
        std::move(answer));
    // This return is required: answer has been moved into the credit request and must not be used
    // again below.
    return;
  }
  TRequests::Instance().RequestOrder(DefaultAcctNo(), kind, orderParams.ItemCode, qty, price,
                                     hogaGb, orgOrderNo, std::move(answer));
}

// ----- notices -----

void TOpenApiKiwoom::OnKHReceiveChejanData(const std::string& gubun, int, const std::string&,
                                           const TJsonObject& jo) {
  const std::string acctNo = Text(jo, "9201");
  // Notices without an account number, or for an account other than the default one, are ignored,
  // because the lists hold the default account only.
  if (acctNo.empty() || acctNo != DefaultAcctNo()) return;
  if (gubun == "0") {
    ProcessChejanOrder(jo);
    return;
  }
  // A balance notice means a position changed, so today's orders are read again as well. Values of
  // gubun other than "0" and "1" are ignored.
  if (gubun == "1") {
    ProcessChejanJango(jo);
    StartJangoMicheTimer();
    InternalRequestTodayOrderItems(nullptr);
  }
}

void TOpenApiKiwoom::ProcessChejanOrder(const TJsonObject& jo) {
  const TRTOrderStatus status = OrderStatusFromText(Text(jo, "913"));
  // A confirmation is not passed on as order data, but the timer below is still started and the
  // notice still logged.
  if (status != TRTOrderStatus::rosConfirm) {
    TRTOrderData data;
    data.AcctNo = DefaultAcctNo();
    data.ItemCode = SimpleItemCode(Text(jo, "9001"));
    data.OrderStatus = status;
    data.OrderNo = platform::StrToIntDef(Text(jo, "9203"), 0);
    data.OrgOrderNo = platform::StrToIntDef(Text(jo, "904"), 0);
    const TOrderType side = OrderTypeFromSellBuyCode(Text(jo, "907"));
    const TOrderType modCancel = ModCancelTypeFromText(Text(jo, "905"));
    // A change or cancel takes precedence over the side, which is kept in OrgOrderType. Cancelling
    // a sell order gives otCancel with otSell; a new sell order gives otSell in both.
    data.OrderType =
        modCancel == TOrderType::otModify || modCancel == TOrderType::otCancel ? modCancel : side;
    data.OrgOrderType = side;
    data.OrderContractType = ContractTypeFromText(Text(jo, "906"));
    data.OrderPrice = Int(jo, "901");
    data.OrderQty = Int(jo, "900");
    data.Time = TimeFromText(Text(jo, "908"));
    data.CheNo = platform::StrToIntDef(Text(jo, "909"), 0);
    data.ChePrice = Int(jo, "914");
    data.CheQty = Int(jo, "915");
    data.TimeLocal = platform::Now();
    data.MoneyType = MoneyTypeFromCreditCode(Text(jo, "922"));
    data.LoanDate = LoanDateFromText(Text(jo, "923"));
    ProcessRTOrderData(data);
  }
  StartJangoMicheTimer();
  KH::Log(platform::Format("실시간|ReceiveChejanData|주문|%s", jo.dump()), kTagRealtime);
}

// Applies a pushed balance notice to one holding, so the list is current before the next full
// balance reply. Stocks that are not in the tradable list are not added.
void TOpenApiKiwoom::ProcessChejanJango(const TJsonObject& jo) {
  KH::Log(platform::Format("실시간|ReceiveChejanData|잔고|수신|%s", jo.dump()), kTagRealtime);
  const std::string code = SimpleItemCode(Text(jo, "9001"));
  const TMoneyType moneyType = MoneyTypeFromCreditCode(Text(jo, "917"));
  const std::string loanText = Text(jo, "916");
  const platform::TDateTime loanDate = LoanDateFromText(loanText);
  const std::string key = TJangoItems::KeyForJango(code, moneyType, loanDate);
  if (loanText == kNoLoanDate || code.empty()) return;
  const std::shared_ptr<TJangoItems>& list = JangoItems();
  // A missing quantity is read as 0 and handled as sold out. This comes before the stock lookup,
  // so a holding can be removed even if its stock is unknown.
  if (Int(jo, "930") <= 0) {
    list->Remove(key);
    return;
  }
  const TTradeItemPtr tradeItem = TradeItems()->Find(code);
  if (!tradeItem) return;
  TJangoItemPtr item = list->FindEx(code, moneyType, loanDate);
  const bool isNew = !item;
  if (isNew) item = std::make_shared<TJangoItem>();
  item->FullUserId = FullUserId();
  item->AcctNo = DefaultAcctNo();
  item->ItemName = TradeItemName(code);
  item->StdPrice = tradeItem->StdPrice();
  item->MesuPrice = Int(jo, "931");
  item->CurrPrice = std::llabs(Int(jo, "10"));
  item->SetTotalQty(Int(jo, "930"));
  item->SetMedoQty(Int(jo, "933"));
  item->MesuAmt = Int(jo, "932");
  // The value is computed here from the pushed price and quantity: 71000 times 10 gives 710000.
  item->EvalAmt = item->CurrPrice * item->TotalQty();
  item->PLChange = item->EvalAmt - item->MesuAmt;
  // The broker's own rate is kept only when the cost is 0; otherwise the next step replaces it.
  item->PLRate = Float(jo, "8019");
  if (item->MesuAmt > 0) {
    item->PLRate = static_cast<double>(item->PLChange) / static_cast<double>(item->MesuAmt) * 100;
  }
  // The key fields are set once, when the entry is created. A new entry is added without a
  // portfolio weight, which is worked out for existing entries below or by the next balance reply.
  if (isNew) {
    item->ItemCode = code;
    item->Change = tradeItem->Change();
    item->ChangeRate = tradeItem->ChangeRate();
    item->MoneyType = moneyType;
    item->LoanDate = loanDate;
    list->Add(item);
    return;
  }
  const int64_t totalAssetAmt = list->Summary.TotalAssetAmt;
  // Weight as a percentage of the total assets from the last balance reply: 1500000 out of
  // 10000000 gives 15. Before such a reply the total can be 0, and the test avoids dividing by it.
  item->WTRate = totalAssetAmt > 0
                     ? static_cast<double>(item->EvalAmt) / static_cast<double>(totalAssetAmt) * 100
                     : 0;
  UpdateCheItemOfJangoItem(*item);
  list->Updated(item);
}

void TOpenApiKiwoom::OnKHReceiveRealData(const std::string&, const std::string& realType,
                                         const std::string&) {
  // Other real-time types are ignored here; trades, order book and market status have hooks of
  // their own.
  if (realType == "잔고") ProcessRealJango();
}

// Handles the balance type of real-time data. The notice brings no values along, so the fields are
// read from the control by number while the event is being handled.
void TOpenApiKiwoom::ProcessRealJango() {
  KH::Log("실시간|ReceiveRealData|잔고|수신", kTagKiwoom);
  TKHOpenApiLib& lib = Lib();
  const int64_t totalQty = lib.GetChejanDataL(930);
  const std::string code = SimpleItemCode(lib.GetChejanData(9001));
  const TMoneyType moneyType = MoneyTypeFromCreditCode(lib.GetChejanData(917));
  const std::string loanText = lib.GetChejanData(916);
  const platform::TDateTime loanDate = LoanDateFromText(loanText);
  if (loanText == kNoLoanDate) return;
  const TTradeItemPtr tradeItem = TradeItems()->Find(code);
  if (!tradeItem) return;
  const std::shared_ptr<TJangoItems>& list = JangoItems();
  if (totalQty <= 0) {
    list->Remove(TJangoItems::KeyForJango(code, moneyType, loanDate));
    return;
  }
  TJangoItemPtr item = list->FindCash(code);
  const bool isNew = !item;
  if (isNew) {
    item = std::make_shared<TJangoItem>();
    item->FullUserId = FullUserId();
    item->AcctNo = DefaultAcctNo();
    item->ItemCode = code;
    item->ItemName = TradeItemName(code);
    item->StdPrice = tradeItem->StdPrice();
    item->MoneyType = moneyType;
    item->LoanDate = loanDate;
  }
  const int64_t sellable = lib.GetChejanDataL(933);
  // Compared before the setters below overwrite the old quantities; afterwards the values would
  // always match and the change would go unseen.
  if (totalQty != item->TotalQty() || sellable != item->MedoQty()) item->SetIsChanged(true);
  item->MesuPrice = lib.GetChejanDataL(931);
  item->CurrPrice = std::llabs(lib.GetChejanDataL(10));
  item->SetTotalQty(totalQty);
  item->SetMedoQty(sellable);
  item->MesuAmt = lib.GetChejanDataL(932);
  item->EvalAmt = item->CurrPrice * item->TotalQty();
  item->PLChange = item->EvalAmt - item->MesuAmt;
  item->PLRate = lib.GetChejanDataI(8019);
  if (item->MesuAmt > 0) {
    item->PLRate = static_cast<double>(item->PLChange) / static_cast<double>(item->MesuAmt) * 100;
  }
  item->MoneyType = moneyType;
  item->LoanDate = loanDate;
  if (isNew) {
    list->Add(item);
    return;
  }
  UpdateCheItemOfJangoItem(*item);
  list->Updated(item);
}

// Shows each broker message and watches for the wrong-password text, which arrives separately from
// the reply to the request it concerns.
void TOpenApiKiwoom::OnKHReceiveMsg(const std::string&, const std::string& rqName,
                                    const std::string&, const std::string& msg) {
  Types::TDisplayLog::Create(msg, false, "").Post();
  if (msg.find(kWrongPwdPart1) != std::string::npos &&
      msg.find(kWrongPwdPart2) != std::string::npos) {
    FIsIncorrectPwd = true;
    FIncorrectPwdMsg = msg;
    // The request name is kept so that InternalVerifyAcctPwd can find it when the reply comes; it
    // has to equal that request's ReqKey(). Blank names are not stored, as they identify no
    // request.
    if (!platform::Trim(rqName).empty()) FIncorrectPwdRQNames[platform::Trim(rqName)] = true;
    ProcessIncorrectPassword(msg);
    return;
  }
  // Another message clears the latest wrong-password state but not FIncorrectPwdRQNames. A message
  // that arrives between the refusal and the reply therefore cannot hide the refusal.
  FIsIncorrectPwd = false;
  FIncorrectPwdMsg.clear();
}

void TOpenApiKiwoom::OnKHIncorrectPassword(const std::string& msg) {
  // Second route for a wrong password, through the library's own hook. It records no request name,
  // so it has no influence on the check in InternalVerifyAcctPwd.
  ProcessIncorrectPassword(msg);
}

// ----- real-time data -----

void TOpenApiKiwoom::InternalRegisterRealTimeData(TRealTimeDataType type) {
  // Nothing is sent to the broker here; only the flag is set. The actual registration is done per
  // stock.
  if (!IsRegisteredRealTiemData(type)) SetRealTimeDataRegistered(type, true);
}

void TOpenApiKiwoom::InternalRegisterRealTimeItem(TRealTimeItemDataType type,
                                                  const std::string& itemCode, bool) {
  // For trades the quote is fetched first and the stock is registered when it is done, because
  // OnKHRealtimeChekyeol takes the base price and the price limits from the tradable stock that
  // the quote fills. The order book needs no such preparation.
  if (type == TRealTimeItemDataType::rtiChekyeol) {
    RequestSise(itemCode, Guarded([itemCode](TOpenApiCore*) {
                  KH::RTMan::TRTMan::Instance().Add(itemCode, true);
                }));
    return;
  }
  KH::RTMan::TRTMan::Instance().Add(itemCode, true);
}

void TOpenApiKiwoom::RegisterRealTimeItemSimple(TRealTimeItemDataType type,
                                                const std::string& itemCode, bool) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Registers without asking for a quote first, so the prices of the stock must already be loaded
  // if its ticks are to be complete. Other data types are ignored.
  if (type == TRealTimeItemDataType::rtiChekyeol || type == TRealTimeItemDataType::rtiHoga) {
    KH::RTMan::TRTMan::Instance().Add(itemCode, true);
  }
}

// Last step of a registration: the real-time registry has assigned a screen number to a new stock,
// and the control is now told to send the fields in kRealRegFidList for it.
void TOpenApiKiwoom::OnRTManNewItemCode(const std::string& itemCode, const std::string& screenNo) {
  Lib().SetRealRegItemCode(itemCode, screenNo, kRealRegFidList);
}

void TOpenApiKiwoom::OnKHRealtimeChekyeol(const std::string& itemCode) {
  const TTradeItemPtr tradeItem = TradeItems()->Find(itemCode);
  // The tick lacks the base price, the limits and the earlier close, so without the tradable stock
  // it is dropped.
  if (!tradeItem) return;
  TKHOpenApiLib& lib = Lib();
  TCheItem che;
  che.ItemCode = itemCode;
  che.ItemName = TradeItemName(itemCode);
  che.CurrPrice = std::llabs(lib.GetCommRealDataI(itemCode, 10));
  che.StdPrice = tradeItem->StdPrice();
  che.CheTime = TCheItem::StrToCheTime(lib.GetCommRealData(itemCode, 20));
  // The change keeps its sign, unlike the prices around it, because here the sign is part of the
  // value.
  che.Change = lib.GetCommRealDataI(itemCode, 11);
  che.ChangeRate = lib.GetCommRealDataF(itemCode, 12);
  che.OpenPrice = std::llabs(lib.GetCommRealDataI(itemCode, 16));
  che.HighPrice = std::llabs(lib.GetCommRealDataI(itemCode, 17));
  che.LowPrice = std::llabs(lib.GetCommRealDataI(itemCode, 18));
  che.ULPrice = tradeItem->ULPrice();
  che.DLPrice = tradeItem->DLPrice();
  // The sign shows which side traded and the magnitude how much. For -30 at a price of 71000,
  // CVolume is 30, CVolAmt is 2130000, and the type is taken from the unchanged -30.
  const int64_t signedVolume = lib.GetCommRealDataI(itemCode, 15);
  che.CVolume = std::llabs(signedVolume);
  che.CVolAmt = che.CVolume * che.CurrPrice;
  che.CPRate = lib.GetCommRealDataF(itemCode, 228);
  che.CheType = CheTypeFromSignedVolume(signedVolume);
  che.Volume = std::llabs(lib.GetCommRealDataI(itemCode, 13));
  che.TradeAmt = std::llabs(lib.GetCommRealDataI(itemCode, 14));
  che.DayClosePrice = tradeItem->CloseCheItem().CurrPrice;
  che.LocalTimeStamp = platform::Now();
  ProcessRealtimeCheItem(che);
}

void TOpenApiKiwoom::OnKHRealtimeHoga(const std::string& itemCode) {
  THogaLinesPtr lines = HogaMan().FindHogaLines(itemCode);
  // Updates are accepted only for a stock whose order book is already held; others are dropped.
  if (!lines) return;
  TKHOpenApiLib& lib = Lib();
  lines->Data.ItemCode = itemCode;
  lines->Data.TimeStamp = platform::Now();
  lines->Data.TotalVolSell = lib.GetCommRealDataI(itemCode, 121);
  lines->Data.TotalVolChangeSell = lib.GetCommRealDataI(itemCode, 122);
  lines->Data.TotalVolBuy = lib.GetCommRealDataI(itemCode, 125);
  lines->Data.TotalVolChangeBuy = lib.GetCommRealDataI(itemCode, 126);
  lines->Data.Time = KH::Requests::KHTimeToDateTime(lib.GetCommRealData(itemCode, 21));
  // Each price level has its own field number, counted up from a base. For i = 2 the sell side
  // reads 43, 63 and 83 and the buy side 53, 73 and 93. The bases are 10 apart, so MaxHogaLines()
  // must not exceed 10, or sell prices would run into the buy prices at 51.
  for (int i = 0; i < lines->MaxHogaLines(); ++i) {
    if (auto* sell = lines->SellHogaLine(i)) {
      sell->Update(std::llabs(lib.GetCommRealDataI(itemCode, 41 + i)), 0,
                   lib.GetCommRealDataI(itemCode, 61 + i), lib.GetCommRealDataI(itemCode, 81 + i));
    }
    if (auto* buy = lines->BuyHogaLine(i)) {
      buy->Update(std::llabs(lib.GetCommRealDataI(itemCode, 51 + i)), 0,
                  lib.GetCommRealDataI(itemCode, 71 + i), lib.GetCommRealDataI(itemCode, 91 + i));
    }
  }
  ProcessRealtimeHogaLines(lines);
}

void TOpenApiKiwoom::OnKHRealtimeMarketStatusText(const std::string& realKey, const std::string&) {
  // The code is read from the control and not from the data argument. It is put in lower case so
  // that letter codes match in either case.
  const std::string code = platform::LowerCase(Lib().GetCommRealData(realKey, 215));
  KH::Log(platform::Format("키움|구분|%s", code), kTagMarketTime);
  const TMarketStatusEx status = MarketStatusFromCode(code);
  // Unknown codes and repeats of the current status are not passed on, so listeners hear about
  // real changes only. Both are still logged below.
  if (status != TMarketStatusEx::msNone && status != MarketStatus())
    ProcessServerMarketStatus(status);
  KH::Log(platform::Format("키움|장운영시간|구분=%s|장상태=%s(%d)", code,
                           std::string(OpenApi::Libs::Types::MarketStatusExText(status)),
                           static_cast<int>(status)),
          kTagMarketStatus);
}

// ----- the rest of the contract -----

void TOpenApiKiwoom::InternalClearRequests() { TRequests::Instance().ClearRequests(); }

void TOpenApiKiwoom::InternalRequestCloseCheItem(int) {
  // No query is sent; the completion event is posted straight away so that code waiting for
  // closing prices can go on.
  PostSimpleEvent(Events::kSimpleEventCloseCheItemsDone, false);
}

}  // namespace OpenApi::Core::Libs::Kiwoom
