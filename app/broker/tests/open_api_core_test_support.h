/*
 * Lets a test stand between the core's requests and the broker's replies. The overrides that the
 * core calls note their name in `calls` and park the completion, and the test releases it later,
 * so the state before, between and after replies can be checked. Plain completions wait in queues
 * by operation name, while orders and the password check have stores of their own because the test
 * supplies their result. The fixture hooks the log before it makes a core and drops its cores
 * before it unhooks the log, so a core finds both in place for its whole life.
 */
#pragma once
// Test support of the broker core: a back end that records every call of the core's contract and
// keeps the completions until the test answers them, and a fixture with a virtual-clock loop on
// a local weekday morning, a temporary program folder for the log files and a record of the log
// lines.

#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_supports.h"
#include "app/broker/tests/broker_test_support.h"
#include "app/foundation/my_log.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace core_test {

using namespace OpenApi::Core;
using namespace OpenApi::Types;
using broker_test::EventLog;
using broker_test::ItemEventLog;
using OpenApi::Data::Accounts::TAccount;
using OpenApi::Events::TSimpleEventData;
using OpenApi::Events::TSimpleJOEvent;
using OpenApi::Libs::Types::TMarketStatusEx;

// The wall time of a local date and time, whatever the zone.
inline platform::SystemTime Local(int year, int month, int day, int hour, int minute,
                                  int second = 0) {
  tm t{};
  // tm counts years from 1900 and months from 0, so 2026-01-05 is stored as 126, 0 and 5.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // A negative value has mktime work out whether daylight saving applies on that date. The 0 left
  // by tm{} would claim standard time, which is an hour off in summer in zones that change their
  // clocks.
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(mktime(&t));
}

// Monday 2026-01-05 at the given local time.
inline platform::SystemTime Monday(int hour, int minute, int second = 0) {
  return Local(2026, 1, 5, hour, minute, second);
}

// A back end that answers nothing by itself: the completions wait in `pending` under the name of
// the operation until the test calls Answer.
class TFakeCore : public TOpenApiCore {
 public:
  // The server type comes before the API type here, the reverse of the base constructor. Pass
  // libLoads as false to play a library that fails to load.
  TFakeCore(TCreateKey key, TOpenApiServerType serverType,
            TOpenApiType type = TOpenApiType::oatQuorel, bool libLoads = true)
      : TOpenApiCore(key, type, serverType), libLoads_(libLoads) {}

  std::string ClassName() const override { return "TFakeCore"; }

  int Count(std::string_view name) const {
    int n = 0;
    for (const std::string& call : calls) n += call == name ? 1 : 0;
    return n;
  }
  // Runs the oldest waiting completion of the operation; false when none waits.
  bool Answer(const std::string& name) {
    // Looks up with find because operator[] would add an empty queue for a name that was never
    // requested.
    auto it = pending.find(name);
    if (it == pending.end() || it->second.empty()) return false;
    // The completion leaves the queue before it runs. It may call back into the core and start the
    // same operation again, or call Answer itself, and must then find the next one in line and not
    // itself.
    std::function<void()> done = std::move(it->second.front());
    it->second.pop_front();
    done();
    return true;
  }
  // Answers the oldest waiting order. One must be waiting, since there is no check for an empty
  // queue as in Answer. The entry in `orders` stays, so after the first answer the indexes of
  // `orders` and `orderDone` no longer match.
  void AnswerOrder(const TRequestOrderRespParams& resp) {
    auto done = std::move(orderDone.front());
    orderDone.pop_front();
    done(this, resp);
  }
  // Needs an earlier InternalVerifyAcctPwd, which sets both lastPwd and pwdDone. The request goes
  // back inside the answer, so the receiver can tell which account was checked.
  void AnswerPwd(bool verified) {
    TAcctPwdOutParams out;
    out.InParams = lastPwd;
    out.IsVerified = verified;
    pwdDone(this, out);
  }
  // Ends the pending login.
  void FinishLogin(bool success, std::string htsUserId, int errCode = 0, std::string errMsg = {}) {
    // InternalRequestLogin gets no completion to keep, so the result goes in through DoLoginResult
    // of the core instead of through `pending`.
    TLoginResult result{success, errCode, std::move(errMsg)};
    DoLoginResult(this, result, THTSLoginInfo{std::move(htsUserId), ""});
  }

  void RegisterRealTimeItemSimple(TRealTimeItemDataType, const std::string&, bool) override {
    calls.push_back("RegisterRealTimeItemSimple");
  }
  std::string GetAcctNoForDisp(const std::string& acctNo) override { return acctNo; }

  std::vector<std::string> calls;
  // Keyed by the same names as `calls`, with the oldest completion at the front of each queue.
  std::map<std::string, std::deque<std::function<void()>>> pending;
  TLoginInfo lastLogin;
  TAcctPwdInParams lastPwd;
  // A single slot: a second password request replaces the first, and AnswerPwd then answers the
  // later one.
  TOpenApiVerifyAcctPWdEvent pwdDone;
  std::vector<TOrderParams> orders;
  std::deque<TOpenApiRequestOrderEvent> orderDone;
  std::vector<std::tuple<TRealTimeItemDataType, std::string, bool>> registered;
  std::vector<std::pair<TRealTimeItemDataType, std::string>> unregistered;
  std::vector<int> closeCheIndexes;
  std::vector<int> staleIntervals;
  // Read at each CanActivate call, so a test can change it between two attempts on the same core.
  bool canActivate = true;

 protected:
  // The call is recorded even when the load is set to fail, so attempts can be counted in both
  // cases.
  void LoadLibs() override {
    calls.push_back("LoadLibs");
    SetIsLibLoaded(libLoads_);
  }
  void DetachLibEvents() override { calls.push_back("DetachLibEvents"); }
  bool CanActivate() override { return canActivate; }
  bool CanDeactivate() override { return true; }
  // The flag is set on the shared Instance() and not on this core, so it reaches whatever else
  // reads that object.
  void InternalInitSupports() override {
    calls.push_back("InternalInitSupports");
    Supports::TOpenApiCoreSupports::Instance().SetVerifyAcctPwdSupported(true);
  }
  void InternalRequestLogin(const TLoginInfo& loginInfo) override {
    calls.push_back("InternalRequestLogin");
    lastLogin = loginInfo;
  }
  void InternalLoadAccounts(TOpenApiSimpleEvent done) override {
    Keep("InternalLoadAccounts", std::move(done));
  }
  void InternalVerifyAcctPwd(const TAcctPwdInParams& paramsIn,
                             TOpenApiVerifyAcctPWdEvent done) override {
    calls.push_back("InternalVerifyAcctPwd");
    lastPwd = paramsIn;
    pwdDone = std::move(done);
  }
  void InternalLoadTradeItems(TOpenApiSimpleEvent done) override {
    Keep("InternalLoadTradeItems", std::move(done));
  }
  void InternalRequestSise(const std::string&, TOpenApiSimpleEvent done) override {
    Keep("InternalRequestSise", std::move(done));
  }
  void InternalRequestMiche(TOpenApiSimpleEvent done) override {
    Keep("InternalRequestMiche", std::move(done));
  }
  void InternalRequestJango(TOpenApiSimpleEvent done) override {
    Keep("InternalRequestJango", std::move(done));
  }
  void InternalRequestTodaySummary(TOpenApiSimpleEvent done) override {
    Keep("InternalRequestTodaySummary", std::move(done));
  }
  void InternalRequestOrder(const TOrderParams& orderParams,
                            TOpenApiRequestOrderEvent done) override {
    calls.push_back("InternalRequestOrder");
    orders.push_back(orderParams);
    orderDone.push_back(std::move(done));
  }
  void InternalRegisterRealTimeData(TRealTimeDataType) override {
    calls.push_back("InternalRegisterRealTimeData");
  }
  void InternalRegisterRealTimeItem(TRealTimeItemDataType type, const std::string& itemCode,
                                    bool regWithOverTime) override {
    calls.push_back("InternalRegisterRealTimeItem");
    registered.emplace_back(type, itemCode, regWithOverTime);
  }
  void InternalUnregisterRealTimeItem(TRealTimeItemDataType type,
                                      const std::string& itemCode) override {
    calls.push_back("InternalUnregisterRealTimeItem");
    unregistered.emplace_back(type, itemCode);
  }
  void InternalRequestUserPLRate(const TUserPLRateReq&, TOpenApiSimpleEvent done) override {
    Keep("InternalRequestUserPLRate", std::move(done));
  }
  void InternalClearRequests() override { calls.push_back("InternalClearRequests"); }
  void InternalRequestDepositInfo(TOpenApiSimpleEvent done) override {
    Keep("InternalRequestDepositInfo", std::move(done));
  }
  void InternalRequestChartData(const std::string& itemCode, TChartDataType chartDataType,
                                int chartDuration, int reqCount,
                                TOpenApiChartDataEvent done) override {
    calls.push_back("InternalRequestChartData");
    // The list is built when the test answers, from the type, duration and count of this very
    // request. The arguments are captured by value because the call has long returned by then.
    pending["InternalRequestChartData"].push_back([this, done = std::move(done), chartDataType,
                                                   chartDuration, reqCount, itemCode] {
      (void)itemCode;
      done(this, OpenApi::Libs::Types::TChartList::Create(chartDataType, chartDuration, reqCount));
    });
  }
  void InternalRequestCloseCheItem(int index) override {
    calls.push_back("InternalRequestCloseCheItem");
    closeCheIndexes.push_back(index);
  }
  void InternalRequestItemBuyAvailAmt(const std::string& itemCode, int64_t, int64_t,
                                      TOpenApiItemBuyAvailAmtEvent event) override {
    calls.push_back("InternalRequestItemBuyAvailAmt");
    // The two amounts of the request are ignored and the answer is fixed at 1 and 2, different
    // numbers so that a swap shows. The item code is copied, as the reference would not outlast
    // the call.
    pending["InternalRequestItemBuyAvailAmt"].push_back(
        [this, event = std::move(event), itemCode] { event(this, itemCode, 1, 2); });
  }
  void InternalRequestTodayOrderItems(TOpenApiSimpleEvent done) override {
    Keep("InternalRequestTodayOrderItems", std::move(done));
  }
  // Reports the id of the latest login request, not the one given to FinishLogin, so the two can
  // differ in a test.
  THTSLoginInfo GetHTSLoginInfo() override { return {lastLogin.UserId, ""}; }
  void InternalSetStaleRequestsInterval(int interval) override {
    staleIntervals.push_back(interval);
  }

 private:
  // One name serves both `calls` and `pending`, which lets a test use the same string for Count
  // and Answer. The closure holds a plain `this`; it is stored in the core itself, so it goes away
  // with it.
  void Keep(const std::string& name, TOpenApiSimpleEvent done) {
    calls.push_back(name);
    pending[name].push_back([this, done = std::move(done)] { done(this); });
  }

  bool libLoads_;
};

struct LogLine {
  std::string text;
  std::string tag;
};

// A loop on the virtual clock at Monday 10:00 local time (the market is open), log files in a
// temporary program folder, and every log line recorded.
class CoreFixture : public testing::Test {
 protected:
  CoreFixture() : loop_(Monday(10, 0)) {
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      // The handler gets views, so the text is copied to outlive the call.
      logs_.push_back({std::string(message), std::string(tag)});
    });
  }
  // The order matters. The cores go first, while the loop and the log handler still work, so lines
  // they write on the way out are still recorded. The handler captures `this` and must be removed
  // before the members are destroyed. The platform state is reset last, when no core of the
  // fixture is left to use it.
  ~CoreFixture() override {
    cores_.clear();
    core_.reset();
    MyDebug().SetOnLog({});
    platform::ResetForTesting();
  }

  TFakeCore& MakeCore(TOpenApiType type = TOpenApiType::oatQuorel) {
    // The new core is created before the assignment releases the previous one, so both exist for a
    // moment. A reference from an earlier call must not be used after this.
    core_ = TOpenApiCore::Create<TFakeCore>(TOpenApiServerType::stProd, type);
    return *core_;
  }

  // A default account whose password the broker accepted.
  static void AddVerifiedAccount(TOpenApiCore& core, const std::string& acctNo = "1234567890") {
    // Sets the verified flag directly, so no InternalVerifyAcctPwd shows up in `calls`.
    auto account = std::make_shared<TAccount>();
    account->AcctNo = acctNo;
    account->AcctPwd = "0000";
    account->IsVerified = true;
    core.Accounts()->Add(account);
  }
  // Leaves the password and the verified flag at the defaults of TAccount.
  static void AddAccount(TOpenApiCore& core, const std::string& acctNo = "1234567890") {
    auto account = std::make_shared<TAccount>();
    account->AcctNo = acctNo;
    core.Accounts()->Add(account);
  }

  // The log lines under the tag that start with the prefix.
  std::vector<std::string> Logged(std::string_view tag, std::string_view prefix = {}) const {
    std::vector<std::string> lines;
    for (const LogLine& line : logs_) {
      // The tag must match in full. The default empty prefix fits every text, so Logged(tag)
      // returns all lines of that tag.
      if (line.tag == tag && line.text.starts_with(prefix)) lines.push_back(line.text);
    }
    return lines;
  }
  bool AnyLogContains(std::string_view text) const {
    for (const LogLine& line : logs_) {
      if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  void Advance(std::chrono::milliseconds by) { loop_.Advance(by); }

  // Members are built from the top down and destroyed in reverse, so the folder exists before the
  // loop starts and outlives it.
  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop loop_;
  std::vector<LogLine> logs_;
  TOpenApiCorePtr<TFakeCore> core_;
  // For tests that need several cores at once; MakeCore does not fill it, but the destructor
  // clears it.
  std::vector<TOpenApiCorePtr<TFakeCore>> cores_;
};

// The ids of the simple events posted while it lives, in order.
class SimpleEvents {
 public:
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& e : log_.entries) ids.push_back(e.data.EventID);
    return ids;
  }
  std::vector<std::pair<int, bool>> IdsAndValues() const {
    std::vector<std::pair<int, bool>> out;
    for (const auto& e : log_.entries) out.emplace_back(e.data.EventID, e.data.Value);
    return out;
  }
  // Drops what was recorded so far, so that a test can check the events of its next step alone.
  void Clear() { log_.entries.clear(); }

 private:
  EventLog<OpenApi::Events::TOpenApiEvent<TSimpleEventData>> log_;
};

}  // namespace core_test
