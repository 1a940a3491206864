/*
 * Runs a broker session on behalf of the program and leaves the broker-specific work to Internal*
 * operations. A request checks the calling thread and, for much of the account data, the password
 * gate; the back end's answer then returns through a callback that updates shared lists, posts
 * events and finally calls the caller's doneEvent. Login leads to loading accounts and trade
 * items, and a verified account password starts the account refreshes, which timers then repeat.
 * AfterConstruction has to run after the constructor, and BeforeDestruction before the destructor,
 * because both still need the complete object. Market status comes from the clock, from local
 * schedules and from the server, and they meet in SetMarketStatus.
 */
#include "app/broker/open_api_core.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/broker/open_api_core_supports.h"
#include "app/broker/open_api_json.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "app/foundation/schedulers.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace OpenApi::Core {

using Events::OpenApiEvents;
using Events::TOpenApiEventType;
using Libs::Types::MarketStatusExText;
using Libs::Types::OpenApiLibData;

namespace {

constexpr std::string_view kTagMarketStatus = "장상태";
constexpr std::string_view kTagAccount = "계좌";
constexpr std::string_view kTagOrder = "주문";
constexpr std::string_view kTagConnStatus = "연결상태";

constexpr std::string_view kCertUserUnknownMsg =
    "인증서 로그인 사용자의 정보를 확인할 수 없습니다.";
// The answer of an order refused at the password gate: the caller learns it was not sent.
constexpr char kOrderRefusedNoPwdMsg[] = "계좌 비밀번호가 확인되지 않아 주문을 보내지 않았습니다.";

// Short refresh per broker: the Quorel queue answers fast, the controls are throttled.
constexpr int kJangoMicheQuorelMs = 250;
constexpr int kJangoMicheControlMs = 1000;
constexpr int kJangoMicheOtherMs = 500;

// Members of an order's extra JSON whose names say they hold a secret.
constexpr std::string_view kSecretNameParts[] = {"pwd", "pass"};

void Log(std::string_view text, std::string_view tag = {}) {
  if (tag.empty()) {
    MyDebug().DebugOutput(text, true);
    return;
  }
  MyDebug().DebugOutput(text, false, true, tag);
}

// Drops the date part and gives whole milliseconds since midnight, so times of day compare as
// integers. For example, 15:20:00 becomes (15 * 60 + 20) * 60 * 1000 = 55,200,000. The largest
// result, 86,399,999, fits an int.
int MsOfDay(platform::TDateTime value) {
  int h = 0, n = 0, s = 0, ms = 0;
  platform::DecodeTime(value, h, n, s, ms);
  return ((h * 60 + n) * 60 + s) * 1000 + ms;
}

// The name is lowercased first and matched by substring, so "AcctPwd" and "PASSWORD" both match.
// The match is deliberately broad in effect: a name such as "bypass" is caught too.
bool IsSecretName(std::string_view name) {
  const std::string lower = platform::LowerCase(name);
  for (std::string_view part : kSecretNameParts) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return false;
}

// Changes the tree in place and recurses through arrays and objects, so a secret nested several
// levels down is still found by its member name. Callers pass a copy made for logging, not the
// data that is sent.
void RedactSecrets(TJsonBaseObject& jb) {
  if (jb.is_array()) {
    for (TJsonBaseObject& element : jb) RedactSecrets(element);
    return;
  }
  if (!jb.is_object()) return;
  for (auto it = jb.begin(); it != jb.end(); ++it) {
    if (IsSecretName(it.key()) && !it.value().is_object() && !it.value().is_array()) {
      // get<std::string>() throws on a value that is not a string, so numbers, booleans and nulls
      // are represented by "*" and their real value does not reach the redacting call.
      const std::string shown = it.value().is_string() ? it.value().get<std::string>() : "*";
      it.value() = OpenApi::Json::RedactedSecret(shown);
      continue;
    }
    RedactSecrets(it.value());
  }
}

// The order record as the order log shows it: secrets in the extra JSON are redacted, and an
// extra text that is not JSON is not shown at all (it may be anything).
std::string OrderParamsForLog(const TOrderParams& orderParams) {
  // Works on a JSON copy of the record; the extra text in that copy is replaced below, and
  // orderParams itself stays as it is. An empty extra text needs no treatment.
  TJsonBaseObject jb = orderParams;
  if (!orderParams.ExtraJsonText.empty()) {
    // With the last argument false, the parser returns a discarded value for malformed text
    // instead of throwing, so writing a log line cannot fail an order because of its extra text.
    TJsonBaseObject extra = TJsonBaseObject::parse(orderParams.ExtraJsonText, nullptr, false);
    if (extra.is_discarded()) {
      jb["ExtraJsonText"] = OpenApi::Json::RedactedSecret(orderParams.ExtraJsonText);
    } else {
      RedactSecrets(extra);
      // The extra JSON goes back in as text, so the logged member keeps the string type it has in
      // the record.
      jb["ExtraJsonText"] = TJsonUtil::ToText(extra);
    }
  }
  return TJsonUtil::ToText(jb);
}

bool IsControlBroker(TOpenApiType type) {
  return type == TOpenApiType::oatKiwoom || type == TOpenApiType::oatKyobo;
}

// The interval the short refresh is armed with.
int JangoMicheIntervalMs(TOpenApiType type) {
  if (type == TOpenApiType::oatQuorel) return kJangoMicheQuorelMs;
  return IsControlBroker(type) ? kJangoMicheControlMs : kJangoMicheOtherMs;
}

// The interval it is created with: other brokers keep the timer's default until armed.
int InitialJangoMicheIntervalMs(TOpenApiType type) {
  if (type == TOpenApiType::oatQuorel) return kJangoMicheQuorelMs;
  return IsControlBroker(type) ? kJangoMicheControlMs : platform::Timer::kDefaultIntervalMs;
}

}  // namespace

// ----- TOpenApiCoreDeleter -----

void TOpenApiCoreDeleter::operator()(TOpenApiCore* core) const {
  if (!core) return;
  // BeforeDestruction runs while the object is still complete. From a destructor, virtual calls
  // would no longer reach a derived class, so the shutdown steps that need the back end have to
  // come before the delete.
  platform::RunGuarded("TOpenApiCore.BeforeDestruction", [core] { core->BeforeDestruction(); });
  delete core;
}

// ----- TLocalMarketStatusSchedules -----

TOpenApiCore::TLocalMarketStatusSchedules::TLocalMarketStatusSchedules() = default;
TOpenApiCore::TLocalMarketStatusSchedules::~TLocalMarketStatusSchedules() = default;

// Can be called again with new times: the earlier events are dropped before the new ones are made.
// The table covers the five phases from open to the second close; the before-open and close-day
// states have no scheduled event.
void TOpenApiCore::TLocalMarketStatusSchedules::Start(const TMarketTimes& marketTimes) {
  FMarketTimes = marketTimes;
  FEvents.clear();
  const std::pair<TMarketStatusEx, platform::TDateTime> kPhases[] = {
      {TMarketStatusEx::msOpen, marketTimes.OpenTime},
      {TMarketStatusEx::msDongsiHoga, marketTimes.DongsiHogaTime},
      {TMarketStatusEx::msClose, marketTimes.CloseTime},
      {TMarketStatusEx::msClose1, marketTimes.Close1Time},
      {TMarketStatusEx::msClose2, marketTimes.Close2Time},
  };
  for (const auto& [status, time] : kPhases) {
    int h = 0, n = 0, s = 0, ms = 0;
    platform::DecodeTime(time, h, n, s, ms);
    // The event's name carries the status as a decimal number, which is how OnScheduleEvent later
    // learns what phase has begun. Changing the name format means changing that method too.
    auto event = std::make_unique<TScheduledEvent>(std::to_string(static_cast<int>(status)));
    // The plan lists seconds, minutes and hours in that order, with n holding the minutes. A time
    // of 15:20:00 gives "00 20 15 * * * *".
    event->SetEventPlan(platform::Format("%.2d %.2d %.2d * * * *", s, n, h));
    event->SetOnScheduleEvent([this](TScheduledEvent* sender) { OnScheduleEvent(sender); });
    // The event is started after its plan and handler are set, and then moved into FEvents, which
    // owns it from there on. Entries are keyed by status, so a status has one event.
    event->Start();
    FEvents[status] = std::move(event);
  }
}

void TOpenApiCore::TLocalMarketStatusSchedules::OnScheduleEvent(TScheduledEvent* sender) {
  // Turns the event's name back into the status number. A name that is not a number gives -1 and
  // is ignored, as is an event that fires while no handler is set.
  const int status = platform::StrToIntDef(sender->Name(), -1);
  if (status < 0 || !FOnLocalMarketStatus) return;
  FOnLocalMarketStatus(static_cast<TMarketStatusEx>(status));
}

// ----- construction -----

TOpenApiCore::TOpenApiCore(TCreateKey, TOpenApiType openApiType,
                           TOpenApiServerType openApiServerType)
    : FOpenApiType(openApiType), FOpenApiServerType(openApiServerType) {
  FStartTime = platform::Now();
  // Default session times, from the 9:00 open to 18:00. GetMarketStatusByTime tests its limits
  // from the earliest to the latest, so any other set of times must keep ascending order as well.
  FMarketTimes =
      TMarketTimes::Create(platform::EncodeTime(9, 0, 0, 0), platform::EncodeTime(15, 20, 0, 0),
                           platform::EncodeTime(15, 30, 0, 0), platform::EncodeTime(15, 40, 0, 0),
                           platform::EncodeTime(16, 0, 0, 0), platform::EncodeTime(18, 0, 0, 0));

  FAccounts = std::make_shared<TAccounts>(false);
  FTradeItems = std::make_shared<TTradeItems>(true);
  FMicheItems = std::make_shared<TMicheItems>(true);
  // The open orders value market orders at this core's prices; a list kept by a subscriber
  // after the core is gone values them at 0.
  FMicheItems->SetTradeItemsSource(
      [tradeItems = std::weak_ptr<TTradeItems>(FTradeItems)]() -> const TTradeItems* {
        // The returned raw pointer does not keep the list alive: the temporary shared pointer is
        // gone when the lambda returns. Use the result at once and do not store it.
        return tradeItems.lock().get();
      });
  FJangoItems = std::make_shared<TJangoItems>(true);
  FTodaySummaryItem = std::make_shared<TTodaySummaryItem>();
  FTodayOrderItems = std::make_shared<TTodayOrderItems>(true);

  // The timers are created disabled, so nothing is requested before the password gate has been
  // passed or a caller has asked for it.
  FJangoMicheTimer.SetEnabled(false);
  FJangoMicheTimer.SetInterval(InitialJangoMicheIntervalMs(openApiType));
  // One-shot: the timer switches itself off before refreshing, so a StartJangoMicheTimer call made
  // during or after the refresh can arm it again.
  FJangoMicheTimer.SetOnTimer([this] {
    FJangoMicheTimer.SetEnabled(false);
    RefreshJangoMiche();
  });
  FJangoMicheTimerLong.SetEnabled(false);
  FJangoMicheTimerLong.SetInterval(kJangoMicheTimerLongMs);
  // Unlike the short timer, this one keeps repeating once RequestAccountTrs has enabled it.
  // Without a verified password its ticks do nothing, because RefreshJangoMiche returns early.
  FJangoMicheTimerLong.SetOnTimer([this] { RefreshJangoMiche(); });
  FBuyingAmtClearTimer.SetEnabled(false);
  FBuyingAmtClearTimer.SetInterval(kBuyingAmtClearMs);
  // One-shot: clears the running total of buy orders once, a fixed time after the last open-order
  // answer. OnMicheLoaded arms it and RequestMiche holds it back.
  FBuyingAmtClearTimer.SetOnTimer([this] {
    FBuyingAmtClearTimer.SetEnabled(false);
    ClearBuyingAmt();
  });

  FPLRateSummaryItem = std::make_shared<TPLRateSummaryItem>();
  FPLRateDayItems = std::make_shared<TPLRateDayItems>(false);

  FCloseCheItemsTimer.SetEnabled(false);
  FCloseCheItemsTimer.SetInterval(kCloseCheItemsMs);
  // Each tick requests the item at the current index and moves on by one, which spreads the
  // requests over time. The tick has no end test of its own; the timer stops when OnSimpleEvent
  // receives kSimpleEventCloseCheItemsDone.
  FCloseCheItemsTimer.SetOnTimer([this] {
    InternalRequestCloseCheItem(FCloseCheItemsIdx);
    ++FCloseCheItemsIdx;
  });
  FLocalMarketStatusSchedules = std::make_unique<TLocalMarketStatusSchedules>();
}

// The steps that need the back end's operations, run once the whole object exists.
void TOpenApiCore::AfterConstruction() {
  // The flag makes a second call harmless; otherwise the schedules would be rebuilt and the
  // subscriptions registered twice.
  if (FConstructed) return;
  FConstructed = true;
  InitSupports();
  FOptions = TOpenApiOptions{};
  LoadLibs();
  // Sets the phase from the clock first, because the schedules report only a phase that begins
  // later. A core created at 10:00 would otherwise not learn that the market is already open.
  SetMarketStatus(GetMarketStatusByTime());
  // The handler is set before Start, since OnScheduleEvent discards an event that fires while no
  // handler is present.
  FLocalMarketStatusSchedules->SetOnLocalMarketStatus(
      [this](TMarketStatusEx status) { OnLocalMarketStatus(status); });
  FLocalMarketStatusSchedules->Start(FMarketTimes);
  // Subscribing comes last, so bus events reach this core's handlers after supports, libraries and
  // market status have been set up.
  FOpenApiSubscriptions.Register(
      this, &TOpenApiCore::OnConnOpenApiStatusEvent, &TOpenApiCore::OnDepositInfoEvent,
      &TOpenApiCore::OnJangoItemEvent, &TOpenApiCore::OnMicheItemEvent,
      &TOpenApiCore::OnRegRealtimeItemCode, &TOpenApiCore::OnSimpleEvent);
}

// The steps that still need the back end, run before any destructor.
void TOpenApiCore::BeforeDestruction() {
  // The flag is set before the work starts, so the shutdown runs once even if one of its steps
  // leads back here.
  if (FDestroying) return;
  FDestroying = true;
  FWeak.InvalidateWeakPtrs();  // answers arriving from here on are dropped
  Log("OpenApiCore destroying...");
  // The core leaves the bus before it deactivates, so the events posted by SetActive(false) are
  // not handled by the object being torn down.
  FOpenApiSubscriptions.Clear();
  SetActive(false);
}

// Repeats the invalidation and the unsubscribing, both harmless the second time, so they also hold
// if BeforeDestruction was not run. The timers and schedules are stopped here because their
// callbacks capture this and must not fire while members are being destroyed.
TOpenApiCore::~TOpenApiCore() {
  FWeak.InvalidateWeakPtrs();
  FOpenApiSubscriptions.Clear();
  FCloseCheItemsTimer.SetEnabled(false);
  FJangoMicheTimer.SetEnabled(false);
  FJangoMicheTimerLong.SetEnabled(false);
  FBuyingAmtClearTimer.SetEnabled(false);
  FLocalMarketStatusSchedules.reset();
}

// ----- state -----

void TOpenApiCore::SetActive(bool value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Setting the current value again posts no event and does not reset the balance flag or the
  // buying amount.
  if (value == FActive) return;
  if (value) {
    DoActivate();
  } else {
    DoDeactivate();
  }
}

// CanActivate may refuse, and then nothing changes and no event is posted. SetActive returns
// nothing, so a caller that needs to know the outcome has to read the state afterwards.
void TOpenApiCore::DoActivate() {
  if (FActive || !CanActivate()) return;
  FActive = true;
  // Resetting this flag makes the next balance answer count as the first one, so OnJangoLoaded
  // posts kSimpleEventFirstJangoLoaded once more for the new run.
  FIsJangoLoaded = false;
  ClearBuyingAmt();
  PostSimpleEvent(Events::kSimpleEventActiveChanged, true);
  Log(platform::Format("자동매매|시작|UID=%s|시간=%s|---------------------------", FullUserId(),
                       platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", platform::Now())));
}

// Mirrors DoActivate, including the possible refusal by CanDeactivate. During shutdown a refusal
// leaves the core marked active, but the destruction goes on regardless.
void TOpenApiCore::DoDeactivate() {
  if (!FActive || !CanDeactivate()) return;
  FActive = false;
  FIsJangoLoaded = false;
  ClearBuyingAmt();
  PostSimpleEvent(Events::kSimpleEventActiveChanged, false);
  Log(platform::Format("자동매매|중지|UID=%s|시간=%s|---------------------------", FullUserId(),
                       platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", platform::Now())));
}

void TOpenApiCore::SetOpenApiServerType(TOpenApiServerType value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (value != FOpenApiServerType) FOpenApiServerType = value;
}

// The one setter shared by the clock, the local schedules and the server. A status equal to the
// current one is dropped, so when the schedule and the server report the same phase, subscribers
// see one change. When they disagree, the later report stands.
void TOpenApiCore::SetMarketStatus(TMarketStatusEx value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (value == FMarketStatus) return;
  const TMarketStatusEx old = FMarketStatus;
  FMarketStatus = value;
  OpenApiEvents().Post<TMarketStatusEx>(this, TOpenApiEventType::etUpdate, value);
  Log(platform::Format(">>>>>장상태변경|현재상태=%s|이전상태=%s", MarketStatusExText(value),
                       MarketStatusExText(old)),
      kTagMarketStatus);
}

// Posts the current status again without a change, which SetMarketStatus would not do because it
// ignores an equal value.
void TOpenApiCore::PostEventMarketStatusEx() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  OpenApiEvents().Post<TMarketStatusEx>(this, TOpenApiEventType::etUpdate, FMarketStatus);
}

void TOpenApiCore::SetStaleRequestsInterval(int value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (value == FStaleRequestsInterval) return;
  FStaleRequestsInterval = value;
  InternalSetStaleRequestsInterval(value);
}

// A change in either direction sends one request right away, before the flag flips. The flag
// itself decides whether RefreshJangoMiche includes today's orders in its periodic round; it does
// not block direct requests.
void TOpenApiCore::SetIsTrTradeHistoryEnabled(bool value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (value == FIsTrTradeHistoryEnabled) return;
  RequestTodayOrderItems(nullptr);
  FIsTrTradeHistoryEnabled = value;
}

// Works like the trade history switch, but RequestMiche passes the password gate. Without a
// verified password that request is dropped, while the flag still takes its new value.
void TOpenApiCore::SetIsTrMicheEnabled(bool value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (value == FIsTrMicheEnabled) return;
  RequestMiche(nullptr);
  FIsTrMicheEnabled = value;
}

bool TOpenApiCore::IsDefaultAcctPwdVerified() const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return FAccounts->IsDefaultAcctPwdVerified();
}

TDepositInfo TOpenApiCore::DepositInfo() const { return OpenApiLibData().DepositInfo(); }

TOpenApiLibData& TOpenApiCore::LibData() const { return OpenApiLibData(); }

// ----- market status -----

TMarketStatusEx TOpenApiCore::GetMarketStatusByTime() const {
  // The first limit still ahead of the clock decides, and a limit belongs to the phase it begins.
  // With the default times, 15:25 is past 15:20 but before 15:30 and gives msDongsiHoga, while
  // exactly 15:30:00 gives msClose.
  const int now = MsOfDay(platform::Time());
  if (now < MsOfDay(FMarketTimes.OpenTime)) return TMarketStatusEx::msBeforeOpen;
  if (now < MsOfDay(FMarketTimes.DongsiHogaTime)) return TMarketStatusEx::msOpen;
  if (now < MsOfDay(FMarketTimes.CloseTime)) return TMarketStatusEx::msDongsiHoga;
  if (now < MsOfDay(FMarketTimes.Close1Time)) return TMarketStatusEx::msClose;
  if (now < MsOfDay(FMarketTimes.Close2Time)) return TMarketStatusEx::msClose1;
  if (now < MsOfDay(FMarketTimes.CloseDayTime)) return TMarketStatusEx::msClose2;
  return TMarketStatusEx::msCloseDay;
}

void TOpenApiCore::OnLocalMarketStatus(TMarketStatusEx status) {
  Log(platform::Format("장상태|로컬|%s|%d", MarketStatusExText(status), static_cast<int>(status)),
      kTagMarketStatus);
  SetMarketStatus(status);
}

void TOpenApiCore::ProcessServerMarketStatus(TMarketStatusEx status) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  Log(platform::Format("장상태|서버|%s|%d", MarketStatusExText(status), static_cast<int>(status)),
      kTagMarketStatus);
  SetMarketStatus(status);
}

// ----- core operations -----

std::string TOpenApiCore::DateText(platform::TDateTime date) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return platform::FormatDateTime("yyyymmdd", date);
}

// Records the state and does not contact the back end. A stored false and a missing entry mean the
// same to IsRegisteredRealTiemData.
void TOpenApiCore::SetRealTimeDataRegistered(TRealTimeDataType type, bool value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FRealTimeDic[type] = value;
}

void TOpenApiCore::InitSupports() { InternalInitSupports(); }

bool TOpenApiCore::IsETF(const std::string&) const { return false; }

std::string TOpenApiCore::KiwoomKOAFunctions(const std::string&, const std::string&) { return {}; }

void TOpenApiCore::InitForQuorel(int libCompCode) { FQuorelLibCompCode = libCompCode; }

// Gives a failed or postponed library load another chance; once FIsLibLoaded is set, the call does
// nothing.
void TOpenApiCore::CheckTryToLoadLibs() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!FIsLibLoaded) LoadLibs();
}

void TOpenApiCore::ClearRequests() { InternalClearRequests(); }

// A negative value takes an amount back out. The total stops at zero: with 300,000 held, adding
// -500,000 leaves 0 rather than -200,000, so a correction that comes after a clear cannot turn the
// total negative.
void TOpenApiCore::AddBuyingAmt(int64_t value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FBuyingAmt += value;
  if (FBuyingAmt < 0) FBuyingAmt = 0;
}

// Returns false after logging the dropped request. The callers then simply return, so their
// doneEvent does not run; a caller must not wait for it while the password is unverified.
// RequestOrder handles this case itself and does answer.
bool TOpenApiCore::PassesAcctPwdGate(std::string_view request, std::string_view tag) const {
  if (IsDefaultAcctPwdVerified()) return true;
  LogDroppedRequest(request, tag, {});
  return false;
}

void TOpenApiCore::LogDroppedRequest(std::string_view request, std::string_view tag,
                                     std::string_view detail) const {
  std::string line =
      platform::Format("%s|%s|요청무시|기본계좌 비밀번호 미확인", ClassName(), request);
  if (!detail.empty()) line += platform::Format("|%s", detail);
  Log(line, tag);
}

// ----- login -----

void TOpenApiCore::RequestLogin(const TLoginInfo& loginInfo, TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The login data is kept because the answer arrives later: the result handler needs the
  // certificate flag, and the login response repeats the credentials the attempt was made with.
  FLoginInfo = loginInfo;
  FLoginResultEvent = [this, doneEvent = std::move(doneEvent)](TOpenApiCore* sender,
                                                               const TLoginResult& result,
                                                               const THTSLoginInfo& htsLoginInfo) {
    // A copy, because the outcome may be turned into a failure below. The posted result and the
    // chosen branch then agree with each other.
    TLoginResult final = result;
    // A certificate login does not start from a known user id, so a success without an id from the
    // back end leaves the user unidentified. It is turned into a failure with its own message.
    if (final.IsSuccess && FLoginInfo.CertLoginEnabled && htsLoginInfo.UserId.empty()) {
      final.IsSuccess = false;
      final.ErrorMsg = std::string(kCertUserUnknownMsg);
    }
    if (final.IsSuccess) {
      ProcessLoginSuccess(htsLoginInfo);
    } else {
      ProcessLoginFail(final.ErrorCode, final.ErrorMsg);
    }
    OpenApiEvents().Post<TLoginResult>(this, final);
    // Runs after success and failure alike, once the processing and the posting are done. It
    // receives no result, so the outcome has to be taken from the events.
    if (doneEvent) doneEvent(sender);
  };
  InternalRequestLogin(FLoginInfo);
}

// Entry point for the back end's login answer; without an earlier RequestLogin it does nothing.
// The handler stays stored after it has run, so another result for the same login is processed
// again.
void TOpenApiCore::DoLoginResult(TOpenApiCore* sender, const TLoginResult& result,
                                 const THTSLoginInfo& htsLoginInfo) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!FLoginResultEvent) return;
  // The handler may start the next login, which replaces it.
  const TOpenApiCoreLoginResultEvent handler = FLoginResultEvent;
  handler(sender, result, htsLoginInfo);
}

void TOpenApiCore::ProcessLoginSuccess(const THTSLoginInfo& htsLoginInfo) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Stored before the response is posted and the loads begin, so whatever follows already finds
  // the new user's data.
  FHTSLoginInfo = htsLoginInfo;
  Events::Types::TLoginRespHTS resp;
  resp.LoginReq = {FLoginInfo.UserId, FLoginInfo.UserPwd, FLoginInfo.CertPwd, FOpenApiType};
  resp.IsSuccess = true;
  OpenApiEvents().Post<Events::Types::TLoginRespHTS>(this, std::move(resp));
  // Accounts and trade items load independently, and each posts its own event when done. Nothing
  // here fixes which of the two finishes first, so a subscriber needing both has to wait for both
  // events.
  InternalLoadAccounts(Guarded(
      [this](TOpenApiCore*) { PostSimpleEvent(Events::kSimpleEventAccountsLoaded, true); }));
  InternalLoadTradeItems(Guarded(
      [this](TOpenApiCore*) { PostSimpleEvent(Events::kSimpleEventTradeItemsLoaded, true); }));
}

void TOpenApiCore::ProcessLoginFail(int errCode, const std::string& errMsg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  Events::Types::TLoginRespHTS resp;
  resp.LoginReq = {FLoginInfo.UserId, FLoginInfo.UserPwd, FLoginInfo.CertPwd, FOpenApiType};
  resp.IsSuccess = false;
  resp.ErrorCode = errCode;
  resp.FailText = errMsg;
  OpenApiEvents().Post<Events::Types::TLoginRespHTS>(this, std::move(resp));
}

// ----- account password -----

void TOpenApiCore::VerifyAcctPwd(const TAcctPwdInParams& paramsIn) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  InternalVerifyAcctPwd(paramsIn,
                        Guarded([this](TOpenApiCore* sender, const TAcctPwdOutParams& outParams) {
                          ProcessAcctPwdVerified(sender, outParams);
                        }));
}

void TOpenApiCore::ProcessAcctPwdVerified(TOpenApiCore*, const TAcctPwdOutParams& outParams) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // A reference into outParams, so it stays valid just for this call; the lists below are updated
  // through it.
  const std::string& acctNo = outParams.InParams.AcctNo;
  FAccounts->SetDefaultAcctNo(acctNo);
  // The password state has to be stored before RequestAccountTrs runs, because the gate there asks
  // FAccounts whether the default account is verified. In the reverse order a first verification
  // would have its requests dropped.
  FAccounts->UpdateAcctPwd(acctNo, outParams.InParams.AcctPwd, outParams.IsVerified);
  if (outParams.IsVerified) {
    RequestAccountTrs();
    FUserValues.FullUserId = FullUserId();
    FUserValues.AcctNo = FAccounts->DefaultAcctNo();
  }
  Log(platform::Format("계좌확인|아이디=%s|계좌번호=%s", FullUserId(), FAccounts->DefaultAcctNo()));
  // Posted for a failed check too; subscribers tell the outcomes apart by IsVerified.
  OpenApiEvents().Post<TAcctPwdOutParams>(this, outParams);
}

void TOpenApiCore::ProcessIncorrectPassword(const std::string& msg) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // The verified mark goes first, so requests behind the gate are refused from here on and the
  // refresh timers fall idle. Deactivation and the event follow with that state already in place.
  FAccounts->SetIsDefaultAcctPwdVerified(false);
  SetActive(false);
  TJsonObject jo = TJsonObject::object();
  jo["msg"] = msg;
  OpenApiEvents().PostSimpleJOEvent(this, Events::kSimpleEventIncorrectAcctPwd, &jo);
}

// ----- refreshes -----

void TOpenApiCore::RequestAccountTrs() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!PassesAcctPwdGate("RequestAccountTrs", kTagAccount)) return;
  // The repeating refresh starts with the first request round that passes the gate. Enabling it
  // again in later rounds leaves it running.
  FJangoMicheTimerLong.SetEnabled(true);
  RequestTodaySummary(nullptr);
  RequestDepositInfo(nullptr);
  StartJangoMicheTimer();
  // oatKiwoom asks for the balance immediately. The other types receive it through the short timer
  // armed above, whose RefreshJangoMiche calls RequestJango.
  if (FOpenApiType == TOpenApiType::oatKiwoom) RequestJango(nullptr);
  RequestTodayOrderItems(nullptr);
}

void TOpenApiCore::StartJangoMicheTimer() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // A timer already running keeps its deadline, so a burst of calls ends in one refresh. For
  // oatQuorel, calls at 0, 100 and 200 ms give a single refresh at about 250 ms; re-arming on each
  // call could keep pushing it back.
  if (FJangoMicheTimer.Enabled()) return;
  FLastJangoMicheCheckTime = platform::Now();
  // The interval is set on each arming because the one from construction differs for other
  // brokers, which start with the timer's default and switch to 500 ms here.
  FJangoMicheTimer.SetInterval(JangoMicheIntervalMs(FOpenApiType));
  FJangoMicheTimer.SetEnabled(true);
}

// Shared by the short and the long timer. It tests the password itself instead of letting the
// gates do it, which would write several dropped-request lines on each tick.
void TOpenApiCore::RefreshJangoMiche() {
  if (!IsDefaultAcctPwdVerified()) return;
  RequestJango(nullptr);
  RequestDepositInfo(nullptr);
  if (FIsTrTradeHistoryEnabled) RequestTodayOrderItems(nullptr);
  if (FIsTrMicheEnabled) RequestMiche(nullptr);
}

// Copies the current user, account and total assets into FUserValues and posts the change event
// even when the values are the same as before.
void TOpenApiCore::UpdateUserValues() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FUserValues.FullUserId = FullUserId();
  FUserValues.AcctNo = FAccounts->DefaultAcctNo();
  FUserValues.TotalAssetAmt = FJangoItems->Summary.TotalAssetAmt;
  PostSimpleEvent(Events::kSimpleEventUserValuesChanged, false);
}

void TOpenApiCore::RequestCloseCheItems() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Both counters go back to zero before the timer is enabled, so a new run starts at the first
  // item even if an earlier run stopped halfway.
  FCloseCheItemsIdx = 0;
  FCloseCheItemsDoneCount = 0;
  FCloseCheItemsTimer.SetEnabled(true);
}

// ----- requests -----

void TOpenApiCore::LoadAccounts(TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  InternalLoadAccounts(Guarded([this, doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
    // The event is posted before doneEvent is called, here and in the other loads, so a caller
    // that starts further work in doneEvent does so after the announcement.
    PostSimpleEvent(Events::kSimpleEventAccountsLoaded, true);
    if (doneEvent) doneEvent(sender);
  }));
}

void TOpenApiCore::LoadTradeItems(TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  InternalLoadTradeItems(Guarded([this, doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
    PostSimpleEvent(Events::kSimpleEventTradeItemsLoaded, true);
    if (doneEvent) doneEvent(sender);
  }));
}

void TOpenApiCore::RequestSise(const std::string& itemCode, TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  InternalRequestSise(itemCode, Guarded([doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
                        if (doneEvent) doneEvent(sender);
                      }));
}

void TOpenApiCore::RequestMiche(TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!PassesAcctPwdGate("RequestMiche", kTagAccount)) return;
  // Holds back the pending clear while a new open-order list is on its way. Otherwise the buying
  // amount could drop to zero before the answer that OnMicheLoaded starts the countdown from.
  if (FBuyingAmtClearTimer.Enabled()) FBuyingAmtClearTimer.SetEnabled(false);
  InternalRequestMiche(Guarded([this, doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
    OnMicheLoaded(sender, doneEvent);
  }));
}

void TOpenApiCore::OnMicheLoaded(TOpenApiCore* sender, const TOpenApiSimpleEvent& doneEvent) {
  // Switching off and on again restarts the countdown, so the full interval is measured from this
  // latest answer and not from an earlier one.
  FBuyingAmtClearTimer.SetEnabled(false);
  FBuyingAmtClearTimer.SetEnabled(true);
  PostSimpleEvent(Events::kSimpleEventMicheLoaded, true);
  Log(platform::Format("미체결|%s", FMicheItems->ToJson()), kTagAccount);
  if (doneEvent) doneEvent(sender);
}

void TOpenApiCore::RequestJango(TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!PassesAcctPwdGate("RequestJango", kTagAccount)) return;
  InternalRequestJango(Guarded([this, doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
    OnJangoLoaded(sender, doneEvent);
  }));
}

void TOpenApiCore::OnJangoLoaded(TOpenApiCore* sender, const TOpenApiSimpleEvent& doneEvent) {
  Log(platform::Format("잔고|%s", FJangoItems->ToJson()), kTagAccount);
  // A snapshot: registering a feed may reach a back end that touches the list.
  const std::vector<TJangoItems::ItemPtr> positions = FJangoItems->List();
  for (const TJangoItems::ItemPtr& position : positions) {
    // Each refresh comes through here, but RegisterRealTimeItem ignores keys it already holds, so
    // the back end is asked just for positions that are new.
    RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, position->ItemCode, true);
  }
  PostSimpleEvent(Events::kSimpleEventJangoLoaded, true);
  // For oatKiwoom the DpoD2 user value is not taken from the balance summary; the other types copy
  // it when it differs. This precedes UpdateUserValues, so the event posted there covers the new
  // amount.
  if (FJangoItems->Summary.Dpo_D2 != FUserValues.DpoD2 && FOpenApiType != TOpenApiType::oatKiwoom) {
    FUserValues.DpoD2 = FJangoItems->Summary.Dpo_D2;
  }
  // Lets subscribers tell the first balance after an activation or deactivation from later
  // refreshes, which post just the regular events.
  if (!FIsJangoLoaded) {
    FIsJangoLoaded = true;
    PostSimpleEvent(Events::kSimpleEventFirstJangoLoaded, true);
  }
  UpdateUserValues();
  PostSimpleEvent(Events::kSimpleEventBalanceRefreshed, false);
  // Called last, so the caller finds the feeds registered and the user values updated.
  if (doneEvent) doneEvent(sender);
}

void TOpenApiCore::RequestTodaySummary(TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!PassesAcctPwdGate("RequestTodaySummary", kTagAccount)) return;
  InternalRequestTodaySummary(Guarded([this,
                                       doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
    // A reference into the shared summary item. The user, account and broker type are filled in
    // after the back end has answered, so the posted item carries the identity that is current at
    // that moment.
    Data::TodaySummaryItems::TTodaySummary& summary = FTodaySummaryItem->TradeSummary;
    summary.FullUserId = FullUserId();
    summary.AcctNo = FAccounts->DefaultAcctNo();
    summary.OpenApiType = FOpenApiType;
    OpenApiEvents().Post<TTodaySummaryItem>(this, TOpenApiEventType::etUpdate, FTodaySummaryItem);
    if (doneEvent) doneEvent(sender);
  }));
}

void TOpenApiCore::RequestDepositInfo(TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!PassesAcctPwdGate("RequestDepositInfo", kTagAccount)) return;
  InternalRequestDepositInfo(Guarded([doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
    if (doneEvent) doneEvent(sender);
  }));
}

void TOpenApiCore::RequestItemBuyAvailAmt(const std::string& itemCode, int64_t cashNeed,
                                          int64_t creditNeed, TOpenApiItemBuyAvailAmtEvent event) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!PassesAcctPwdGate("RequestItemBuyAvailAmt", kTagAccount)) return;
  InternalRequestItemBuyAvailAmt(
      itemCode, cashNeed, creditNeed,
      Guarded([event = std::move(event)](TOpenApiCore* sender, const std::string& code,
                                         int64_t cashAvailAmt, int64_t creditAvailAmt) {
        // The caller's event may be empty, and calling an empty std::function throws, which is why
        // the callbacks are tested before use throughout.
        if (event) event(sender, code, cashAvailAmt, creditAvailAmt);
      }));
}

void TOpenApiCore::RequestChartData(const std::string& itemCode, TChartDataType chartDataType,
                                    int chartDuration, int reqCount,
                                    TOpenApiChartDataEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  InternalRequestChartData(
      itemCode, chartDataType, chartDuration, reqCount,
      Guarded([doneEvent = std::move(doneEvent)](TOpenApiCore* sender,
                                                 const Libs::Types::TChartList& chartList) {
        if (doneEvent) doneEvent(sender, chartList);
      }));
}

void TOpenApiCore::RequestTick(const std::string&, int) {}

void TOpenApiCore::RequestUserPLRate(const TUserPLRateReq& userPLRateReq,
                                     TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!PassesAcctPwdGate("RequestUserPLRate", kTagAccount)) return;
  InternalRequestUserPLRate(userPLRateReq,
                            Guarded([doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
                              if (doneEvent) doneEvent(sender);
                            }));
}

void TOpenApiCore::RequestTodayOrderItems(TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  InternalRequestTodayOrderItems(Guarded([doneEvent = std::move(doneEvent)](TOpenApiCore* sender) {
    if (doneEvent) doneEvent(sender);
  }));
}

// ----- orders -----

void TOpenApiCore::RequestOrder(const TOrderParams& orderParams,
                                TOpenApiRequestOrderEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!IsDefaultAcctPwdVerified()) {
    LogDroppedRequest("RequestOrder", kTagOrder,
                      platform::Format("종목=%s|구분=%s|수량=%d", orderParams.ItemCode,
                                       OpenApi::Types::OrderTypeText(orderParams.OrderType),
                                       orderParams.OrderQty));
    // A refused order is still answered, unlike other requests stopped for the password. The
    // answer is given directly, so doneEvent runs before RequestOrder returns, and callers must be
    // ready for that.
    TRequestOrderRespParams refused;
    refused.Msg = kOrderRefusedNoPwdMsg;
    OnOrderAnswered(orderParams, this, refused, doneEvent);
    return;
  }
  // The amount of a buy is added before the order leaves, so it counts while the answer is
  // pending: 10 units at 70,000 add 700,000. Sells, cancels and changes add nothing. A rejected
  // order is not subtracted here; the total goes back to zero through ClearBuyingAmt.
  if (orderParams.OrderType == TOrderType::otBuy) {
    AddBuyingAmt(orderParams.OrderPrice * orderParams.OrderQty);
  }
  InternalRequestOrder(orderParams,
                       Guarded([this, orderParams, doneEvent = std::move(doneEvent)](
                                   TOpenApiCore* sender, const TRequestOrderRespParams& resp) {
                         OnOrderAnswered(orderParams, sender, resp, doneEvent);
                       }));
}

// Common end of sent and refused orders: the user's log, the order log and then the caller. The
// request is written through OrderParamsForLog, and a new log line for orders should go the same
// way to keep secrets redacted.
void TOpenApiCore::OnOrderAnswered(const TOrderParams& orderParams, TOpenApiCore* sender,
                                   const TRequestOrderRespParams& resp,
                                   const TOpenApiRequestOrderEvent& doneEvent) {
  PostDisplayMainLog(resp.Msg, !resp.IsSuccess, resp.ErrorMsg);
  Log(platform::Format("---->주문응답|요청=%s|응답=%s", OrderParamsForLog(orderParams),
                       RecordToJson(resp)),
      kTagOrder);
  if (doneEvent) doneEvent(sender, resp);
}

void TOpenApiCore::RequestOrderBuy(const std::string& itemCode, int64_t orderQty,
                                   int64_t orderPrice, TOrderContractType orderContractType,
                                   TMoneyType moneyType, TOpenApiRequestOrderEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // otNone and the 0 after it take the places where a cancel or change passes the open order's
  // type and number, as a new order refers to none. The 0 after moneyType stands where a sell
  // passes its loan date.
  RequestOrder(
      TOrderParams::Create(itemCode, TradeItemName(itemCode), TOrderType::otBuy, orderContractType,
                           orderPrice, orderQty, TOrderType::otNone, 0, moneyType, 0, "", false),
      std::move(doneEvent));
}

void TOpenApiCore::RequestOrderSell(const std::string& itemCode, int64_t orderQty,
                                    int64_t orderPrice, TOrderContractType orderContractType,
                                    TMoneyType moneyType, platform::TDateTime loanDate,
                                    TOpenApiRequestOrderEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Differs from a buy in the order type and in passing on the loan date. It adds nothing to the
  // buying amount.
  RequestOrder(TOrderParams::Create(itemCode, TradeItemName(itemCode), TOrderType::otSell,
                                    orderContractType, orderPrice, orderQty, TOrderType::otNone, 0,
                                    moneyType, loanDate, "", false),
               std::move(doneEvent));
}

void TOpenApiCore::RequestCancelOrder(const TMicheItemPtr& micheItem,
                                      TOpenApiRequestOrderEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // A null item returns without an answer, so doneEvent does not run. A real item goes through
  // RequestOrder and is therefore answered even when the password is unverified.
  if (!micheItem) return;
  // The cancel is for MicheQty, not the full OrderQty, and carries the open order's own type and
  // number so that the broker can find it.
  RequestOrder(
      TOrderParams::Create(micheItem->ItemCode(), micheItem->ItemName(), TOrderType::otCancel,
                           micheItem->OrderContractType(), micheItem->OrderPrice(),
                           micheItem->MicheQty(), micheItem->OrderType(), micheItem->OrderNo(),
                           micheItem->MoneyType(), 0, "", false),
      std::move(doneEvent));
}

void TOpenApiCore::RequestModifyOrder(const TMicheItemPtr& micheItem, int64_t modPrice,
                                      TOrderContractType modOrderContractType,
                                      TOpenApiRequestOrderEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!micheItem) return;
  // Price and contract type come from the caller, while the item, the money type and the original
  // order's type and number come from the open order.
  RequestOrder(TOrderParams::Create(micheItem->ItemCode(), micheItem->ItemName(),
                                    TOrderType::otModify, modOrderContractType, modPrice,
                                    micheItem->OrderQty(), micheItem->OrderType(),
                                    micheItem->OrderNo(), micheItem->MoneyType(), 0, "", false),
               std::move(doneEvent));
}

void TOpenApiCore::RequestCancelOrders(const std::string& itemCode,
                                       TOpenApiRequestOrderEvent orderEvent,
                                       TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // orderEvent is copied into each request and runs once per matching order. With no match nothing
  // is sent.
  FMicheItems->Iterate([&](auto*, const TMicheItems::ItemPtr& item, bool&, int, int) {
    if (item->ItemCode() == itemCode) RequestCancelOrder(item, orderEvent);
  });
  // Says that the cancels have been handed out, not that they have been answered; the answers
  // reach orderEvent. It also runs when nothing matched.
  if (doneEvent) doneEvent(this);
}

void TOpenApiCore::RequestCancelOrders(const std::string& itemCode, TOrderType orderType,
                                       TOpenApiRequestOrderEvent orderEvent,
                                       TOpenApiSimpleEvent doneEvent) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Both the item code and the order type must match, so the open buys of an item can be cancelled
  // while its sells stay.
  FMicheItems->Iterate([&](auto*, const TMicheItems::ItemPtr& item, bool&, int, int) {
    if (item->ItemCode() == itemCode && item->OrderType() == orderType) {
      RequestCancelOrder(item, orderEvent);
    }
  });
  if (doneEvent) doneEvent(this);
}

// ----- real-time feeds -----

std::string TOpenApiCore::RealTimeItemKey(TRealTimeItemDataType type, const std::string& itemCode) {
  // The type's number and the code, joined by "|": type 2 with code 123456 gives "2|123456".
  // IterateRealtimeItemData splits the key again, so both have to change together, and a code must
  // not contain "|".
  return platform::Format("%d|%s", static_cast<int>(type), itemCode);
}

void TOpenApiCore::RegisterRealTimeItem(TRealTimeItemDataType type, const std::string& itemCode,
                                        bool regWithOverTime) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const std::string key = RealTimeItemKey(type, itemCode);
  // A feed is registered once per type and code. regWithOverTime is not part of the key, so a
  // second call with a different flag changes nothing until the feed has been unregistered.
  if (FRealTimeItemDic.count(key) != 0) return;
  // Marked before the back end is called, so a call for the same feed from inside that operation
  // returns at once instead of recursing.
  FRealTimeItemDic[key] = true;
  InternalRegisterRealTimeItem(type, itemCode, regWithOverTime);
}

// Registrations are not counted: one call ends the feed however many callers asked for it. A feed
// that is not registered is ignored and the back end is not called.
void TOpenApiCore::UnregisterRealTimeItem(TRealTimeItemDataType type, const std::string& itemCode) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (FRealTimeItemDic.erase(RealTimeItemKey(type, itemCode)) == 0) return;
  InternalUnregisterRealTimeItem(type, itemCode);
}

bool TOpenApiCore::IsRegisteredRealTiemData(TRealTimeDataType type) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Looks the type up with find, because operator[] would insert a missing entry and cannot be
  // used in a const method.
  auto it = FRealTimeDic.find(type);
  return it != FRealTimeDic.end() && it->second;
}

bool TOpenApiCore::IsRegisteredRealTimeItemData(TRealTimeItemDataType type,
                                                const std::string& itemCode) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  return FRealTimeItemDic.count(RealTimeItemKey(type, itemCode)) != 0;
}

void TOpenApiCore::IterateRealtimeItemData(const TOpenApiRealtimeItemDataIterator& iter) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!iter) return;
  const std::map<std::string, bool> pairs = FRealTimeItemDic;  // the iterator may register more
  for (const auto& [key, registered] : pairs) {
    if (!registered) continue;
    const std::vector<std::string> parts = platform::SplitString(key, "|");
    if (parts.size() < 2) continue;
    // Rebuilds the pair from the key: "2|123456" calls the iterator with code 123456 and type 2.
    iter(parts[1], static_cast<TRealTimeItemDataType>(platform::StrToIntDef(parts[0], 0)));
  }
}

// ----- broker data from the back ends -----

void TOpenApiCore::ProcessRTOrderData(const TRTOrderData& orderData) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // Passes on order data in the rosChekeyol state and drops the other states, so subscribers to
  // this event need not filter.
  if (orderData.OrderStatus != OpenApi::Types::TRTOrderStatus::rosChekeyol) return;
  OpenApiEvents().Post<TRTOrderData>(this, orderData);
}

// Completes the caller's own object through the reference before posting it: it gets the current
// market status, and its day close price is checked.
void TOpenApiCore::ProcessRealtimeCheItem(TCheItem& cheItem) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  cheItem.SetMarketStatus(FMarketStatus);
  cheItem.CheckUpdateDayClosePrice();
  OpenApiEvents().Post<TCheItem>(this, cheItem);
}

void TOpenApiCore::ProcessRealtimeHogaLines(const THogaLinesPtr& hogaLines) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!hogaLines) return;
  hogaLines->Data.MarketStatus = static_cast<int64_t>(FMarketStatus);
  // The close price comes from the trade item list. For a code not found there, ClosePrice keeps
  // the value it arrived with and the lines are still posted.
  if (Data::TradeItems::TTradeItemPtr item = FTradeItems->Find(hogaLines->ItemCode())) {
    hogaLines->Data.ClosePrice = item->CloseCheItem().CurrPrice;
  }
  OpenApiEvents().Post<Libs::Types::THogaLines>(this, TOpenApiEventType::etUpdate, hogaLines);
}

// ----- events to the program -----

void TOpenApiCore::PostDisplayMainLog(const std::string& text, bool isError,
                                      const std::string& errorText) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  Types::TDisplayLog::Create(text, isError, errorText).Post();
}

void TOpenApiCore::PostSimpleEvent(int eventId, bool value) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  OpenApiEvents().PostSimpleDataEvent(this, eventId, value, 0);
}

void TOpenApiCore::PostSendUserSettings() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  PostSimpleEvent(Events::kSimpleEventSendUserSettings, true);
}

// ----- handlers on the broker event bus -----

void TOpenApiCore::OnConnOpenApiStatusEvent(const TOpenApiEvent<TConnOpenApiStatus>& event) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  FConnStatus = event.Data();
  // Any status other than oasConnected counts as not connected. OnSimpleEvent writes the same
  // flag, so the most recent of the two kinds of event decides.
  FIsHtsConnected = FConnStatus == TConnOpenApiStatus::oasConnected;
  Log(platform::Format("%s|연결상태|OpenApi|%s", ClassName(),
                       OpenApi::Types::ConnOpenApiStatusText(FConnStatus)),
      kTagConnStatus);
}

void TOpenApiCore::OnDepositInfoEvent(const TOpenApiEvent<TDepositInfo>& event) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  Log(platform::Format("주문가능|주문현금=%.0n|최대주문가능=%.0n", event.Data().CashAmt,
                       event.Data().MaxCashAmt),
      kTagOrder);
}

void TOpenApiCore::OnJangoItemEvent(const TOpenApiEvent<TJangoItem>& event) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const Data::JangoItems::TJangoItemPtr& position = event.Data();
  if (!position) return;
  // A new position gets its price feed at once, without waiting for the next balance answer to
  // register it.
  if (event.EventType() == TOpenApiEventType::etAdd) {
    RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, position->ItemCode, true);
    return;
  }
  if (event.EventType() != TOpenApiEventType::etUpdate) return;
  const int64_t totalAssetAmt = FJangoItems->Summary.TotalAssetAmt;
  // Without a positive total there is nothing to divide by, so the position keeps its earlier
  // rate.
  if (totalAssetAmt > 0) {
    // The share of the total in percent: 2,500,000 of 10,000,000 gives 25. Both amounts are
    // integers, so without the casts the division would give 0 for a position smaller than the
    // total.
    position->WTRate =
        static_cast<double>(position->EvalAmt) / static_cast<double>(totalAssetAmt) * 100;
  }
}

void TOpenApiCore::OnMicheItemEvent(const TOpenApiEvent<TMicheItem>& event) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  // New open orders get a price feed; updates and removals do not change the registrations here.
  if (event.EventType() != TOpenApiEventType::etAdd || !event.Data()) return;
  RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, event.Data()->ItemCode(), true);
}

void TOpenApiCore::OnRegRealtimeItemCode(
    const TOpenApiEvent<Events::TLocalEvent<Events::Types::TCoreApiRegRealtimeItemCode>>& event) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const Events::Types::TCoreApiRegRealtimeItemCode& reg = event.Data().Data;
  // Lets other parts of the program turn the rtiChekyeol and rtiHoga feeds of an item on or off
  // together through the bus, without holding this core.
  if (reg.IsRegister) {
    RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, reg.ItemCode, true);
    RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, reg.ItemCode, true);
    return;
  }
  UnregisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, reg.ItemCode);
  UnregisterRealTimeItem(TRealTimeItemDataType::rtiHoga, reg.ItemCode);
}

void TOpenApiCore::OnSimpleEvent(const TOpenApiEvent<Events::TSimpleEventData>& event) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  switch (event.Data().EventID) {
    case Events::kSimpleEventCloseCheItemsDone:
      // This ends the run started by RequestCloseCheItems; until the event arrives, the timer
      // keeps moving to the next index.
      FCloseCheItemsTimer.SetEnabled(false);
      break;
    case Events::kSimpleEventHtsConnected:
      FIsHtsConnected = true;
      break;
    case Events::kSimpleEventHtsDisconnected:
      FIsHtsConnected = false;
      break;
    case Events::kSimpleEventHtsTrHang:
      // Takes its state from the event's value, so one event id both sets and clears it, unlike
      // the connection state with its two ids.
      FIsHTSTRAHang = event.Data().Value;
      break;
    default:
      break;
  }
}

}  // namespace OpenApi::Core
