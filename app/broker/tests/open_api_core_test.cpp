// The broker core's life: construction, the market phases on the local clock, activation, the
// login and account-password flows, the refresh timers and the closing-execution run.

#include "app/broker/open_api_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/broker/tests/open_api_core_test_support.h"

namespace core_test {
namespace {

using namespace std::chrono_literals;
using OpenApi::Events::Types::TLoginRespHTS;
using MS = TMarketStatusEx;

using CoreLifeTest = CoreFixture;

// The recorded calls are compared as a whole list, so both the order of the two back-end steps and
// the absence of any third one are fixed here.
TEST_F(CoreLifeTest, ConstructionFinishesWithTheBackEndsOperations) {
  TFakeCore& core = MakeCore();
  EXPECT_EQ(core.calls, (std::vector<std::string>{"InternalInitSupports", "LoadLibs"}));
  EXPECT_TRUE(core.IsLibLoaded());
  EXPECT_TRUE(Supports::TOpenApiCoreSupports::Instance().VerifyAcctPwdSupported());
  EXPECT_TRUE(OpenApi::Events::OpenApiEvents().IsRegistered(&core));
  EXPECT_EQ(core.StaleRequestsInterval(), 20000);
  EXPECT_TRUE(core.ReqTRTypes() == TReqTRTypes::All());
  EXPECT_TRUE(core.Options().IncludeFee);
  EXPECT_FALSE(core.Options().BlockDealHogaEnabled);
  // One schedule for each phase that the clock can switch to: open, 장후 동시호가, close, close1 and
  // close2. The start of msCloseDay has none, which the trading-day test relies on.
  EXPECT_EQ(core.LocalMarketStatusSchedules().Count(), 5);
  EXPECT_FALSE(core.IsJangoMicheTimerRunning());
  EXPECT_FALSE(core.IsJangoMicheTimerLongRunning());
}

// The phase at creation is worked out from the time of day alone. Pairs such as 8:59 and 9:00, or
// 15:19 and 15:20, pin a boundary to the minute, with the later phase already holding at the
// boundary itself.
TEST_F(CoreLifeTest, StartsInThePhaseOfItsCreationTime) {
  struct Case {
    int hour, minute;
    MS status;
  };
  const Case kCases[] = {
      {0, 0, MS::msBeforeOpen}, {8, 0, MS::msBeforeOpen}, {8, 59, MS::msBeforeOpen},
      {9, 0, MS::msOpen},       {15, 19, MS::msOpen},     {15, 20, MS::msDongsiHoga},
      {15, 35, MS::msClose},    {15, 50, MS::msClose1},   {17, 0, MS::msClose2},
      {18, 0, MS::msCloseDay},  {23, 59, MS::msCloseDay},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute));
    // The clock has to be set before MakeCore, because the starting phase is read during
    // construction; moving the clock afterwards would test the schedules instead.
    loop_.Clock().SetSystemTime(Monday(c.hour, c.minute));
    EXPECT_EQ(MakeCore().MarketStatus(), c.status);
  }
}

// Here the phases come from the schedules rather than from construction. Each step advances the
// fake clock to the next switching time, so 09:00 plus 6 h 20 min lands exactly on 15:20.
TEST_F(CoreLifeTest, ATradingDayOnTheLocalClock) {
  loop_.Clock().SetSystemTime(Monday(8, 0));
  // The log subscribes before the core exists, since the starting phase is posted during
  // construction and would otherwise be missed.
  ItemEventLog<MS> phases;
  TFakeCore& core = MakeCore();
  ASSERT_EQ(core.MarketStatus(), MS::msBeforeOpen);
  ASSERT_EQ(phases.entries.size(), 1u);  // the phase of the creation time
  // Dropping the creation entry leaves only clock-driven changes for the sequence check at the
  // end.
  phases.entries.clear();

  Advance(1h);  // 09:00
  EXPECT_EQ(core.MarketStatus(), MS::msOpen);
  Advance(6h + 20min);  // 15:20
  EXPECT_EQ(core.MarketStatus(), MS::msDongsiHoga);
  Advance(10min);  // 15:30
  EXPECT_EQ(core.MarketStatus(), MS::msClose);
  Advance(10min);  // 15:40
  EXPECT_EQ(core.MarketStatus(), MS::msClose1);
  Advance(20min);  // 16:00
  EXPECT_EQ(core.MarketStatus(), MS::msClose2);
  Advance(2h + 30min);  // 18:30: the day's end has no schedule
  // A core created at 18:30 would start in msCloseDay, but one that has been running since the
  // morning stays in msClose2 until the next opening.
  EXPECT_EQ(core.MarketStatus(), MS::msClose2);
  Advance(14h + 30min);  // Tuesday 09:00
  // The schedules repeat daily. The running core goes from msClose2 straight to msOpen, without
  // passing through msBeforeOpen overnight.
  EXPECT_EQ(core.MarketStatus(), MS::msOpen);

  std::vector<MS> seen;
  for (const auto& e : phases.entries) {
    EXPECT_EQ(e.type, OpenApi::Events::TOpenApiEventType::etUpdate);
    seen.push_back(e.data);
  }
  // Five changes on Monday and the opening on Tuesday make six entries, the same number as the
  // local log lines checked next.
  EXPECT_EQ(seen, (std::vector<MS>{MS::msOpen, MS::msDongsiHoga, MS::msClose, MS::msClose1,
                                   MS::msClose2, MS::msOpen}));
  const std::vector<std::string> local = Logged("장상태", "장상태|로컬|");
  ASSERT_EQ(local.size(), 6u);
  EXPECT_EQ(local[0], "장상태|로컬|장중|2");
  // Index 4 is the fifth change of Monday, the one at 16:00.
  EXPECT_EQ(local[4], "장상태|로컬|시간외 단일가|6");
  // The change line names both the new and the previous phase. This pair occurs once in the
  // period, at 15:30 on Monday.
  EXPECT_EQ(Logged("장상태", ">>>>>장상태변경|현재상태=장 마감|이전상태=장후 동시호가").size(), 1u);
}

// Local, server and repeated phases are compared with the current one, and an event is posted only
// on a difference. An explicit post skips that comparison.
TEST_F(CoreLifeTest, ThePhaseChangesOnlyWhenItDiffers) {
  TFakeCore& core = MakeCore();
  // Subscribed after MakeCore, unlike in the trading-day test, so the event of the creation phase
  // is not in this log.
  ItemEventLog<MS> phases;
  logs_.clear();
  core.SetMarketStatus(core.MarketStatus());
  EXPECT_TRUE(phases.entries.empty());
  EXPECT_TRUE(logs_.empty());

  core.ProcessServerMarketStatus(MS::msDongsiHoga);
  EXPECT_EQ(core.MarketStatus(), MS::msDongsiHoga);
  EXPECT_EQ(Logged("장상태", "장상태|서버|장후 동시호가|3").size(), 1u);
  ASSERT_EQ(phases.entries.size(), 1u);

  // A server report of the same phase is logged but changes nothing.
  core.ProcessServerMarketStatus(MS::msDongsiHoga);
  EXPECT_EQ(phases.entries.size(), 1u);
  EXPECT_EQ(Logged("장상태", "장상태|서버|").size(), 2u);

  // Posting on request repeats the current phase to the subscribers although nothing changed,
  // hence the second entry with the same value.
  core.PostEventMarketStatusEx();
  ASSERT_EQ(phases.entries.size(), 2u);
  EXPECT_EQ(phases.entries[1].data, MS::msDongsiHoga);
}

TEST_F(CoreLifeTest, ActivationPostsAndLogsEachChangeOnce) {
  TFakeCore& core = MakeCore();
  // The login is requested but never finished. The request alone supplies the user id that the
  // start and stop lines print as hong@quorel.
  core.RequestLogin(
      TLoginInfo::Create("hong", "pw", "", TOpenApiServerType::stProd, false, false, false),
      nullptr);
  SimpleEvents events;
  // A non-zero amount is put in first so that the check for 0 below shows that activation resets
  // the sum.
  core.AddBuyingAmt(5000);
  core.SetActive(true);
  core.SetActive(true);
  EXPECT_TRUE(core.Active());
  EXPECT_EQ(core.BuyingAmt(), 0);
  // Two identical calls yield one event: id 1 carries the new active state, and setting the state
  // it already has is ignored.
  EXPECT_EQ(events.IdsAndValues(), (std::vector<std::pair<int, bool>>{{1, true}}));
  ASSERT_EQ(Logged("", "자동매매|시작|UID=hong@quorel|시간=2026-01-05 10:00:00|").size(), 1u);

  core.SetActive(false);
  core.SetActive(false);
  EXPECT_EQ(events.IdsAndValues(), (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
  EXPECT_EQ(Logged("", "자동매매|중지|UID=hong@quorel|").size(), 1u);

  // A back end that refuses activation stays inactive and posts nothing.
  core.canActivate = false;
  // The core is inactive at this point, so the next call is a real attempt at a change and the
  // empty event list is due to the refusal.
  events.Clear();
  core.SetActive(true);
  EXPECT_FALSE(core.Active());
  EXPECT_TRUE(events.Ids().empty());
}

// Destroying an active core posts the same event as SetActive(false). The listener is created
// after activation, so the single entry can only come from the destruction.
TEST_F(CoreLifeTest, AnActiveCoreIsDeactivatedWhileItIsStillWholeWhenItGoes) {
  TFakeCore& core = MakeCore();
  core.SetActive(true);
  SimpleEvents events;
  // This frees the core, and the reference taken above dangles from here on; the checks below read
  // only the event list and the logs.
  core_.reset();
  EXPECT_EQ(events.IdsAndValues(), (std::vector<std::pair<int, bool>>{{1, false}}));
  EXPECT_TRUE(AnyLogContains("OpenApiCore destroying..."));
}

// ----- login -----

class CoreLoginTest : public CoreFixture {
 protected:
  // The core is bound first and the event logs are constructed after it, in member order, so they
  // hold nothing from the core's own construction.
  CoreLoginTest() : core(MakeCore()) {}

  TFakeCore& core;
  ItemEventLog<TLoginRespHTS> responses;
  ItemEventLog<TLoginResult> results;
  SimpleEvents events;
};

// The back end's answer sets off a fixed sequence: the response event, the result event, then the
// caller's callback. The accounts and stocks are requested as well, and their answers arrive
// separately.
TEST_F(CoreLoginTest, ASuccessfulLoginLoadsAccountsAndStocksAndReportsInOrder) {
  std::vector<std::string> order;
  // Both subscriptions are keyed by this fixture, so one Unregister call removes them together.
  OpenApi::Events::OpenApiEvents().Subscribe<TOpenApiEvent<TLoginRespHTS>>(
      this, [&](const auto&) { order.push_back("resp"); });
  OpenApi::Events::OpenApiEvents().Subscribe<TOpenApiEvent<TLoginResult>>(
      this, [&](const auto&) { order.push_back("result"); });
  int done = 0;
  core.RequestLogin(TLoginInfo::Create("hong", "secret", "certpw", TOpenApiServerType::stProd,
                                       false, false, false),
                    [&](TOpenApiCore* sender) {
                      EXPECT_EQ(sender, &core);
                      order.push_back("done");
                      ++done;
                    });
  EXPECT_EQ(core.lastLogin.UserPwd, "secret");
  // The callback waits for the back end's answer; sending the request must not run it.
  EXPECT_EQ(done, 0);

  core.FinishLogin(true, "HONG01");
  // Unregistering comes before the first ASSERT, which could leave the test early, and before
  // order goes out of scope, because the handlers hold a reference to it.
  OpenApi::Events::OpenApiEvents().Unregister(this);
  EXPECT_EQ(order, (std::vector<std::string>{"resp", "result", "done"}));
  // The broker's own id, HONG01, is stored for the session, while the request echoed in the
  // response keeps hong as it was typed.
  EXPECT_EQ(core.HTSLoginInfo().UserId, "HONG01");
  ASSERT_EQ(responses.entries.size(), 1u);
  const TLoginRespHTS& resp = responses.entries[0].data;
  EXPECT_TRUE(resp.IsSuccess);
  EXPECT_EQ(resp.LoginReq.UserId, "hong");
  EXPECT_EQ(resp.LoginReq.UserPwd, "secret");
  EXPECT_EQ(resp.LoginReq.CertPwd, "certpw");
  EXPECT_EQ(resp.LoginReq.OpenApiType, TOpenApiType::oatQuorel);
  EXPECT_TRUE(results.entries.at(0).data.IsSuccess);

  EXPECT_EQ(core.Count("InternalLoadAccounts"), 1);
  EXPECT_EQ(core.Count("InternalLoadTradeItems"), 1);
  EXPECT_TRUE(core.Answer("InternalLoadTradeItems"));
  EXPECT_TRUE(core.Answer("InternalLoadAccounts"));
  // The ids are compared in posting order, so swapping the two answers above may change the
  // expected list.
  EXPECT_EQ(events.Ids(), (std::vector<int>{3, 2}));
  // The passwords go nowhere near a log.
  EXPECT_FALSE(AnyLogContains("secret"));
  EXPECT_FALSE(AnyLogContains("certpw"));
}

// A refusal still posts both events and still runs the callback, so a caller waiting for the end
// of the login is released. Code and text pass through unchanged, and no accounts are requested.
TEST_F(CoreLoginTest, ARefusedLoginCarriesTheBrokersCodeAndText) {
  int done = 0;
  core.RequestLogin(
      TLoginInfo::Create("hong", "pw", "", TOpenApiServerType::stProd, false, false, false),
      [&](TOpenApiCore*) { ++done; });
  core.FinishLogin(false, "", 8003, "비밀번호 오류");
  ASSERT_EQ(responses.entries.size(), 1u);
  EXPECT_FALSE(responses.entries[0].data.IsSuccess);
  EXPECT_EQ(responses.entries[0].data.ErrorCode, 8003);
  EXPECT_EQ(responses.entries[0].data.FailText, "비밀번호 오류");
  EXPECT_FALSE(results.entries.at(0).data.IsSuccess);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(core.Count("InternalLoadAccounts"), 0);
}

// The user id is empty in the request, so the broker's answer is the only source for it. When that
// is empty too, the core turns the reported success into a failure and gives both events the same
// text.
TEST_F(CoreLoginTest, ACertificateLoginWithoutABrokerUserIdFails) {
  core.RequestLogin(
      TLoginInfo::Create("", "", "certpw", TOpenApiServerType::stProd, false, true, false),
      nullptr);
  core.FinishLogin(true, "");
  ASSERT_EQ(responses.entries.size(), 1u);
  EXPECT_FALSE(responses.entries[0].data.IsSuccess);
  EXPECT_EQ(responses.entries[0].data.FailText,
            "인증서 로그인 사용자의 정보를 확인할 수 없습니다.");
  EXPECT_EQ(results.entries.at(0).data.ErrorMsg,
            "인증서 로그인 사용자의 정보를 확인할 수 없습니다.");
  EXPECT_EQ(core.Count("InternalLoadAccounts"), 0);
}

// ----- account password -----

class CorePasswordTest : public CoreFixture {
 protected:
  // Leaves a logged-in core with two accounts and an empty call list, so that the tests can
  // compare complete lists starting with the password check. The accounts are added by hand
  // because the load requests are not answered here.
  void Login(TFakeCore& core) {
    core.RequestLogin(
        TLoginInfo::Create("hong", "pw", "", TOpenApiServerType::stProd, false, false, false),
        nullptr);
    core.FinishLogin(true, "HONG01");
    AddAccount(core, "1111111111");
    AddAccount(core, "2222222222");
    core.calls.clear();
  }
};

TEST_F(CorePasswordTest, AVerifiedPasswordOpensTheAccountsRefreshes) {
  TFakeCore& core = MakeCore();
  Login(core);
  ItemEventLog<TAcctPwdOutParams> answers;
  // The second account is used on purpose: the default account must follow the one that was
  // verified, not the first in the list.
  core.VerifyAcctPwd({"2222222222", "4321", false, false});
  EXPECT_EQ(core.lastPwd.AcctPwd, "4321");
  core.AnswerPwd(true);

  EXPECT_EQ(core.Accounts()->DefaultAcctNo(), "2222222222");
  EXPECT_EQ(core.Accounts()->DefaultAcctPwd(), "4321");
  EXPECT_TRUE(core.IsDefaultAcctPwdVerified());
  // The full id is built from the typed hong, not from the broker's HONG01.
  EXPECT_EQ(core.UserValues().FullUserId, "hong@quorel");
  EXPECT_EQ(core.UserValues().AcctNo, "2222222222");
  EXPECT_TRUE(core.IsJangoMicheTimerLongRunning());
  EXPECT_TRUE(core.IsJangoMicheTimerRunning());
  // The balance request is absent from this list: for this broker it waits for the short refresh,
  // whereas the Kiwoom core sends it immediately.
  EXPECT_EQ(core.calls, (std::vector<std::string>{
                            "InternalVerifyAcctPwd", "InternalRequestTodaySummary",
                            "InternalRequestDepositInfo", "InternalRequestTodayOrderItems"}));
  ASSERT_EQ(answers.entries.size(), 1u);
  EXPECT_TRUE(answers.entries[0].data.IsVerified);
  EXPECT_EQ(Logged("", "계좌확인|아이디=hong@quorel|계좌번호=2222222222").size(), 1u);
  EXPECT_FALSE(AnyLogContains("4321"));
}

TEST_F(CorePasswordTest, ARefusedPasswordIsPostedAndOpensNothing) {
  TFakeCore& core = MakeCore();
  Login(core);
  ItemEventLog<TAcctPwdOutParams> answers;
  core.VerifyAcctPwd({"1111111111", "9999", false, false});
  core.AnswerPwd(false);
  EXPECT_FALSE(core.IsDefaultAcctPwdVerified());
  EXPECT_FALSE(core.IsJangoMicheTimerLongRunning());
  EXPECT_FALSE(core.IsJangoMicheTimerRunning());
  // The check itself is the only call, so a refusal triggers none of the account requests.
  EXPECT_EQ(core.calls, (std::vector<std::string>{"InternalVerifyAcctPwd"}));
  ASSERT_EQ(answers.entries.size(), 1u);
  EXPECT_FALSE(answers.entries[0].data.IsVerified);
}

TEST_F(CorePasswordTest, TheKiwoomCoreAlsoAsksForTheBalanceAtOnce) {
  TFakeCore& core = MakeCore(TOpenApiType::oatKiwoom);
  Login(core);
  core.VerifyAcctPwd({"1111111111", "1", false, false});
  core.AnswerPwd(true);
  // The clock has not moved since the answer, so this request comes from the verification and not
  // from a refresh timer.
  EXPECT_EQ(core.Count("InternalRequestJango"), 1);
}

// Losing the password while trading is on does three things: it posts event 70 with the broker's
// message, switches the core off and clears the stored password, which closes the gate for account
// requests.
TEST_F(CorePasswordTest, AnIncorrectPasswordDuringWorkClearsItAndDeactivates) {
  TFakeCore& core = MakeCore();
  Login(core);
  core.VerifyAcctPwd({"1111111111", "1", false, false});
  core.AnswerPwd(true);
  core.SetActive(true);
  std::vector<std::string> messages;
  OpenApi::Events::OpenApiEvents().Subscribe<TOpenApiEvent<TSimpleJOEvent>>(
      this, [&](const TOpenApiEvent<TSimpleJOEvent>& e) {
        EXPECT_EQ(e.Data().EventID, 70);
        messages.push_back(e.Data().JO->value("msg", ""));
      });
  core.ProcessIncorrectPassword("비밀번호가 틀렸습니다");
  OpenApi::Events::OpenApiEvents().Unregister(this);
  EXPECT_EQ(messages, (std::vector<std::string>{"비밀번호가 틀렸습니다"}));
  EXPECT_FALSE(core.Active());
  EXPECT_FALSE(core.IsDefaultAcctPwdVerified());
  EXPECT_EQ(core.Accounts()->DefaultAcctPwd(), "");

  // The refreshes still tick, and ask for nothing now.
  core.calls.clear();
  // Twenty seconds cover the 250 ms short refresh and two rounds of the 10 s long one.
  Advance(20s);
  EXPECT_TRUE(core.calls.empty());
}

// ----- refresh timers -----

class CoreRefreshTest : public CoreFixture {
 protected:
  // Returns a core whose two refresh timers were started by the verification just now. The clock
  // is not advanced here, so a test's first Advance counts from the moment of arming.
  TFakeCore& VerifiedCore(TOpenApiType type = TOpenApiType::oatQuorel) {
    TFakeCore& core = MakeCore(type);
    AddAccount(core);
    core.VerifyAcctPwd({"1234567890", "1", false, false});
    core.AnswerPwd(true);
    core.calls.clear();
    return core;
  }
};

TEST_F(CoreRefreshTest, TheShortRefreshRunsOnceAfterItsBrokersInterval) {
  struct Case {
    TOpenApiType type;
    int intervalMs;
  };
  const Case kCases[] = {{TOpenApiType::oatQuorel, 250},
                         {TOpenApiType::oatKiwoom, 1000},
                         {TOpenApiType::oatKyobo, 1000},
                         {TOpenApiType::oatNone, 500}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    TFakeCore& core = VerifiedCore(c.type);
    // Stops one millisecond short, at 249 ms for a 250 ms interval, to show that the timer does
    // not fire early.
    Advance(std::chrono::milliseconds(c.intervalMs - 1));
    EXPECT_EQ(core.Count("InternalRequestJango"), 0);
    Advance(1ms);
    EXPECT_EQ(core.calls,
              (std::vector<std::string>{"InternalRequestJango", "InternalRequestDepositInfo"}));
    EXPECT_FALSE(core.IsJangoMicheTimerRunning());
    // The total stays below the 10 s long refresh, at most 1000 + 3000 ms, so a second balance
    // request could only come from the short timer firing again.
    Advance(std::chrono::milliseconds(c.intervalMs * 3));
    EXPECT_EQ(core.Count("InternalRequestJango"), 1);  // one-shot
    core_.reset();
  }
}

TEST_F(CoreRefreshTest, TheRefreshesTakeOpenOrdersAndTodaysOrdersWhenEnabled) {
  TFakeCore& core = VerifiedCore();
  core.SetIsTrMicheEnabled(true);
  core.SetIsTrTradeHistoryEnabled(true);
  // With a verified password, switching an option on may send a request at once; clearing the list
  // leaves only what the timers ask for.
  core.calls.clear();
  Advance(250ms);
  EXPECT_EQ(core.calls,
            (std::vector<std::string>{"InternalRequestJango", "InternalRequestDepositInfo",
                                      "InternalRequestTodayOrderItems", "InternalRequestMiche"}));
  core.calls.clear();
  Advance(10s - 250ms);  // the long refresh, 10 s after the password was verified
  EXPECT_EQ(core.calls,
            (std::vector<std::string>{"InternalRequestJango", "InternalRequestDepositInfo",
                                      "InternalRequestTodayOrderItems", "InternalRequestMiche"}));
  core.calls.clear();
  Advance(10s);
  // The long refresh repeats, unlike the short one, and sends one balance request per round.
  EXPECT_EQ(core.Count("InternalRequestJango"), 1);
  EXPECT_TRUE(core.IsJangoMicheTimerLongRunning());
}

// Starting a timer that is already running has no effect on its deadline: armed at 0 and started
// again at 200 ms, it still fires at 250 ms rather than 450 ms. Repeated starts therefore cannot
// put the refresh off.
TEST_F(CoreRefreshTest, ArmingTheShortRefreshAgainDoesNotMoveItsDeadline) {
  TFakeCore& core = VerifiedCore();
  Advance(200ms);
  core.StartJangoMicheTimer();
  const platform::TDateTime armed = core.LastJangoMicheCheckTime();
  Advance(50ms);
  EXPECT_EQ(core.Count("InternalRequestJango"), 1);
  EXPECT_EQ(core.LastJangoMicheCheckTime(), armed);
  core.StartJangoMicheTimer();  // stopped now: arms again
  EXPECT_GT(core.LastJangoMicheCheckTime(), armed);
  // The second arming took place at 250 ms, so this step reaches its deadline at 500 ms.
  Advance(250ms);
  EXPECT_EQ(core.Count("InternalRequestJango"), 2);
}

TEST_F(CoreRefreshTest, AccountRequestsWithoutAVerifiedPasswordDoNothingAtAll) {
  TFakeCore& core = MakeCore();
  AddAccount(core);
  core.calls.clear();
  core.RequestAccountTrs();
  // The gate comes before the timer start, so without a verified password the long refresh is not
  // even armed.
  EXPECT_FALSE(core.IsJangoMicheTimerLongRunning());
  EXPECT_TRUE(core.calls.empty());
  // Turning the open orders on only changes the flag: its one request meets the gate.
  core.SetIsTrMicheEnabled(true);
  EXPECT_TRUE(core.IsTrMicheEnabled());
  EXPECT_TRUE(core.calls.empty());
  EXPECT_EQ(Logged("계좌", "TFakeCore|RequestMiche|요청무시|").size(), 1u);
}

TEST_F(CoreRefreshTest, TheStaleIntervalReachesTheBackEndOnlyWhenItChanges) {
  TFakeCore& core = MakeCore();
  // The core starts with 20000, so this first call is no change; of the two calls with 30000 only
  // the first is passed on.
  core.SetStaleRequestsInterval(20000);
  core.SetStaleRequestsInterval(30000);
  core.SetStaleRequestsInterval(30000);
  EXPECT_EQ(core.staleIntervals, (std::vector<int>{30000}));
  EXPECT_EQ(core.StaleRequestsInterval(), 30000);
}

// ----- closing executions -----

TEST_F(CoreLifeTest, ClosingExecutionsAreAskedEvery500msUntilTheBackEndIsDone) {
  TFakeCore& core = MakeCore();
  core.RequestCloseCheItems();
  // The first group is not asked for immediately but after a full interval.
  Advance(499ms);
  EXPECT_TRUE(core.closeCheIndexes.empty());
  Advance(1ms);
  Advance(1s);
  // Index 0 is asked for at 500 ms, then 1 and 2 at 1000 and 1500 ms. The stored index is the next
  // one to ask for, hence 3 below.
  EXPECT_EQ(core.closeCheIndexes, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(core.CloseCheItemsIdx(), 3);
  // The core receives this event itself and stops the timer on it, which is how a back end ends
  // the run.
  core.PostSimpleEvent(OpenApi::Events::kSimpleEventCloseCheItemsDone, true);
  EXPECT_FALSE(core.IsCloseCheItemsTimerRunning());
  Advance(2s);
  EXPECT_EQ(core.closeCheIndexes.size(), 3u);

  // A new run starts from the first group again.
  core.RequestCloseCheItems();
  Advance(500ms);
  EXPECT_EQ(core.closeCheIndexes.back(), 0);
}

// ----- lifetime -----

TEST_F(CoreLifeTest, AnAnswerArrivingAfterTheCoreIsGoneDoesNothing) {
  TFakeCore& core = MakeCore();
  // The requests need a verified password; without one they would be ignored and there would be no
  // pending completions to take below.
  AddVerifiedAccount(core);
  std::function<void()> lateJango;
  std::function<void()> lateMiche;
  TOpenApiRequestOrderEvent lateOrder;
  int calledBack = 0;
  core.RequestJango([&](TOpenApiCore*) { ++calledBack; });
  core.RequestMiche([&](TOpenApiCore*) { ++calledBack; });
  core.RequestOrderBuy("005930", 1, 70000, TOrderContractType::ctLimit, TMoneyType::mCash,
                       [&](TOpenApiCore*, const TRequestOrderRespParams&) { ++calledBack; });
  // The completions are taken out while the core still exists, because the lists holding them are
  // destroyed with it.
  lateJango = std::move(core.pending["InternalRequestJango"].front());
  lateMiche = std::move(core.pending["InternalRequestMiche"].front());
  lateOrder = core.orderDone.front();
  // The answers outlive the core, as those of a queue that is freed later would.
  core_.reset();
  // Created after the core is gone, so that events from its destruction are not counted and only
  // the late answers could add any.
  SimpleEvents events;
  // The completions still point at the freed back end for their sender; the core's wrappers
  // must not touch either.
  lateJango();
  lateMiche();
  lateOrder(nullptr, TRequestOrderRespParams{true, 1, "ok", 0, "", "", ""});
  EXPECT_EQ(calledBack, 0);
  EXPECT_TRUE(events.Ids().empty());
}

}  // namespace
}  // namespace core_test
