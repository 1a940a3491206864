// The core factory and manager: creation and caching per broker, the registered back ends, the
// current core, the capability flags and the dummy core.

#include "app/broker/open_api_core_factory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/broker/open_api_core_common.h"
#include "app/broker/open_api_core_supports.h"
#include "app/broker/open_api_dummy.h"
#include "app/broker/tests/open_api_core_test_support.h"
#include "platform/exceptions.h"

namespace core_test {
namespace {

using namespace std::chrono_literals;
using OpenApi::Core::Common::TOpenApiCommon;
using OpenApi::Core::Factory::CurrentOpenApiCore;
using OpenApi::Core::Factory::IsOpenApiCoreCreatorRegistered;
using OpenApi::Core::Factory::RegisterOpenApiCoreCreator;
using OpenApi::Core::Factory::TOpenApiCoreFactory;
using OpenApi::Core::Factory::TOpenApiCoreMan;
using OpenApi::Core::Libs::Dummy::TOpenApiDummy;
using OpenApi::Core::Supports::TOpenApiCoreSupports;
using OpenApi::Events::Types::TLoginRespHTS;

// oatNone is left out because its dummy core needs no registered creator.
constexpr TOpenApiType kBrokers[] = {TOpenApiType::oatQuorel, TOpenApiType::oatKiwoom,
                                     TOpenApiType::oatKyobo};

// Registers a test back end for the three brokers and counts what it builds.
class FactoryTest : public CoreFixture {
 protected:
  // The creators count their builds in this fixture, so they hold a pointer to it and must not
  // outlive it.
  FactoryTest() {
    for (TOpenApiType type : kBrokers) {
      RegisterOpenApiCoreCreator(type, [this, type](TOpenApiServerType serverType) {
        ++built[type];
        return TOpenApiCorePtr<>(TOpenApiCore::Create<TFakeCore>(serverType, type));
      });
    }
  }
  // Registering nullptr removes a creator. Without this the registry would keep functions that
  // point to a destroyed fixture.
  ~FactoryTest() override {
    for (TOpenApiType type : kBrokers) RegisterOpenApiCoreCreator(type, nullptr);
  }

  TOpenApiCoreMan& Man() { return TOpenApiCoreMan::Instance(); }

  // Counts builds, not requests; a request answered from the cache leaves its number as it was.
  std::map<TOpenApiType, int> built;
};

TEST_F(FactoryTest, OneCorePerBrokerBuiltOnFirstRequest) {
  // The manager keeps ownership and hands out a plain pointer. A second request for the same
  // broker must return the same address without another build.
  TOpenApiCore* first = Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd), first);
  EXPECT_EQ(built[TOpenApiType::oatQuorel], 1);
  EXPECT_EQ(first->OpenApiType(), TOpenApiType::oatQuorel);
  EXPECT_EQ(first->OpenApiServerType(), TOpenApiServerType::stProd);

  TOpenApiCore* kiwoom = Man().OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stProd);
  EXPECT_NE(kiwoom, first);
  EXPECT_EQ(Man().Count(), 2);
  EXPECT_EQ(Man().Find(TOpenApiType::oatQuorel), first);
  // Find looks into the cache and builds nothing, unlike OpenApiCore.
  EXPECT_EQ(Man().Find(TOpenApiType::oatKyobo), nullptr);
}

// The cache is keyed by broker alone. Asking for the mock server after the production one returns
// the existing core, still set to production, while the shared common record takes over the
// requested server.
TEST_F(FactoryTest, ACachedCoreKeepsItsServerWhileCommonFollowsTheRequest) {
  TOpenApiCore* kiwoom = Man().OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stProd);
  EXPECT_EQ(Man().OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stMock), kiwoom);
  EXPECT_EQ(kiwoom->OpenApiServerType(), TOpenApiServerType::stProd);
  EXPECT_EQ(TOpenApiCommon::Instance().OpenApiType(), TOpenApiType::oatKiwoom);
  EXPECT_EQ(TOpenApiCommon::Instance().OpenApiServerType(), TOpenApiServerType::stMock);
  EXPECT_EQ(TOpenApiCommon::Instance().OpenApiTypeName(), "키움");
  EXPECT_EQ(TOpenApiCommon::Instance().OpenApiServerTypeName(), "모의투자");
  EXPECT_FALSE(TOpenApiCommon::Instance().IsDMASupperted());
  EXPECT_EQ(built[TOpenApiType::oatKiwoom], 1);
}

TEST_F(FactoryTest, TheCurrentCoreIsTheOneLastHandedOut) {
  // Before the first request there is no current core, so callers can meet a null pointer here.
  EXPECT_EQ(CurrentOpenApiCore(), nullptr);
  TOpenApiCore* quorel = Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd);
  EXPECT_EQ(CurrentOpenApiCore(), quorel);
  TOpenApiCore* kyobo = Man().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stProd);
  EXPECT_EQ(CurrentOpenApiCore(), kyobo);
  // Switching brokers keeps the earlier core alive and on the bus.
  EXPECT_TRUE(OpenApi::Events::OpenApiEvents().IsRegistered(quorel));
  // A cached core becomes current again just like a new one, although nothing is built.
  EXPECT_EQ(Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd), quorel);
  EXPECT_EQ(CurrentOpenApiCore(), quorel);
  // Building a core directly does not make it current.
  auto loose =
      TOpenApiCoreFactory::NewOpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stProd);
  // This core belongs to the test and not to the manager, so the count below stays at 2.
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(CurrentOpenApiCore(), quorel);
  EXPECT_EQ(Man().Count(), 2);
}

TEST_F(FactoryTest, FreeingTheOtherCoresLeavesExactlyTheOneAsked) {
  // The dummy core of oatNone is cached like the others and has to go with them, so it is part of
  // the list.
  for (TOpenApiType type : {TOpenApiType::oatNone, TOpenApiType::oatQuorel, TOpenApiType::oatKiwoom,
                            TOpenApiType::oatKyobo}) {
    ASSERT_NE(Man().OpenApiCore(type, TOpenApiServerType::stProd), nullptr);
  }
  TOpenApiCore* quorel = Man().Find(TOpenApiType::oatQuorel);
  TOpenApiCore* kyobo = Man().Find(TOpenApiType::oatKyobo);
  // The last one requested is current, and it is among those about to be freed. That sets up the
  // check that the current pointer is cleared.
  ASSERT_EQ(CurrentOpenApiCore(), kyobo);
  Man().FreeOtherApiCores(TOpenApiType::oatQuorel);
  EXPECT_EQ(Man().Count(), 1);
  EXPECT_EQ(Man().Find(TOpenApiType::oatQuorel), quorel);
  for (TOpenApiType type :
       {TOpenApiType::oatNone, TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo}) {
    EXPECT_EQ(Man().Find(type), nullptr);
  }
  // The current core went with them: nothing points at a freed core.
  EXPECT_EQ(CurrentOpenApiCore(), nullptr);
  // A freed core must also be off the bus, or the next event would be delivered to freed memory.
  EXPECT_FALSE(OpenApi::Events::OpenApiEvents().IsRegistered(kyobo));
  // A freed type is built anew on its next request.
  EXPECT_NE(Man().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stProd), nullptr);
  // Once for the first request and once more after the core was freed.
  EXPECT_EQ(built[TOpenApiType::oatKyobo], 2);
}

TEST_F(FactoryTest, FreeingKeepsTheCurrentCoreWhenItStays) {
  TOpenApiCore* quorel = Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd);
  Man().OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stProd);
  // Requested again only to make it current, since the Kiwoom request in between had taken that
  // place.
  Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd);
  Man().FreeOtherApiCores(TOpenApiType::oatQuorel);
  EXPECT_EQ(CurrentOpenApiCore(), quorel);
}

TEST_F(FactoryTest, ABrokerWithoutItsBackEndGivesNoCoreAndChangesNothing) {
  TOpenApiCore* quorel = Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd);
  // Removes the creator the fixture had registered, so this broker counts as having no back end.
  RegisterOpenApiCoreCreator(TOpenApiType::oatKyobo, nullptr);
  EXPECT_FALSE(IsOpenApiCoreCreatorRegistered(TOpenApiType::oatKyobo));
  EXPECT_TRUE(IsOpenApiCoreCreatorRegistered(TOpenApiType::oatNone));
  // A different server type is requested on purpose: a failed request must leave both broker and
  // server in the common record as they were, and the checks below would show either one changing.
  EXPECT_EQ(Man().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stMock), nullptr);
  EXPECT_EQ(Man().Count(), 1);
  EXPECT_EQ(CurrentOpenApiCore(), quorel);
  EXPECT_EQ(TOpenApiCommon::Instance().OpenApiType(), TOpenApiType::oatQuorel);
  EXPECT_EQ(TOpenApiCommon::Instance().OpenApiServerType(), TOpenApiServerType::stProd);
  EXPECT_EQ(Logged("OpenApiCore", "NewOpenApiCore|생성불가|3|").size(), 1u);
}

// Two ways to fail are covered, a creator that throws and one that returns null. Both give the
// caller a null pointer and a log line and leave nothing in the cache, but only the thrown one
// reaches the exception handler.
TEST_F(FactoryTest, ABackEndThatFailsToBuildIsNotCached) {
  std::vector<std::string> reported;
  // The handler writes to a local vector, so it is taken off again before the test ends.
  platform::SetExceptionHandler(
      [&](std::string_view, std::string_view what) { reported.emplace_back(what); });
  RegisterOpenApiCoreCreator(TOpenApiType::oatKiwoom, [](TOpenApiServerType) -> TOpenApiCorePtr<> {
    throw std::runtime_error("control missing");
  });
  // Replaces the fixture's creator with one that returns an empty pointer without throwing.
  RegisterOpenApiCoreCreator(TOpenApiType::oatKyobo,
                             [](TOpenApiServerType) { return TOpenApiCorePtr<>(); });
  EXPECT_EQ(Man().OpenApiCore(TOpenApiType::oatKiwoom, TOpenApiServerType::stProd), nullptr);
  EXPECT_EQ(Man().OpenApiCore(TOpenApiType::oatKyobo, TOpenApiServerType::stProd), nullptr);
  platform::SetExceptionHandler({});
  EXPECT_EQ(Man().Count(), 0);
  EXPECT_EQ(CurrentOpenApiCore(), nullptr);
  EXPECT_EQ(reported, (std::vector<std::string>{"control missing"}));
  EXPECT_EQ(Logged("OpenApiCore", "NewOpenApiCore|생성실패|").size(), 2u);
}

TEST_F(FactoryTest, TheManagerFreesItsCoresWithTheSingletons) {
  TOpenApiCore* core = Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd);
  // An active core is needed here, because the event checked at the end is the one posted when an
  // active core goes down.
  static_cast<TFakeCore*>(core)->SetActive(true);
  // Created after the activation, so the events of switching on are not in the list.
  SimpleEvents events;
  // Destroys the manager and the cores it owns. The core pointer above is dangling from here on,
  // which is why only the bus and the current pointer are checked.
  platform::FinalizeSingletons();
  EXPECT_EQ(CurrentOpenApiCore(), nullptr);
  EXPECT_EQ(events.IdsAndValues(), (std::vector<std::pair<int, bool>>{{1, false}}));
}

// ----- the dummy core -----

TEST_F(FactoryTest, NoBrokerGivesTheDummyCore) {
  TOpenApiCore* core = Man().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stDev);
  // The cast proves that oatNone gives the built-in dummy and not a core from one of the fixture's
  // creators.
  ASSERT_NE(dynamic_cast<TOpenApiDummy*>(core), nullptr);
  EXPECT_EQ(core->OpenApiType(), TOpenApiType::oatNone);
  EXPECT_EQ(core->OpenApiServerType(), TOpenApiServerType::stDev);
  EXPECT_EQ(core->ClassName(), "TOpenApiDummy");
  EXPECT_FALSE(core->IsLibLoaded());
}

TEST_F(FactoryTest, TheDummyLogsInAtOnceAndIsNeverActive) {
  TOpenApiCore* core = Man().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stProd);
  ItemEventLog<TLoginRespHTS> responses;
  SimpleEvents events;
  int done = 0;
  core->RequestLogin(
      TLoginInfo::Create("guest", "pw", "", TOpenApiServerType::stProd, false, false, false),
      [&](TOpenApiCore*) { ++done; });
  // No time has passed on the loop, so the callback must have run inside RequestLogin itself.
  EXPECT_EQ(done, 1);
  ASSERT_EQ(responses.entries.size(), 1u);
  EXPECT_TRUE(responses.entries[0].data.IsSuccess);
  EXPECT_EQ(core->HTSLoginInfo().UserId, "guest");
  EXPECT_EQ(core->FullUserId(), "guest@system");

  core->SetActive(true);
  // The request to activate does not take effect, so code that waits for an active core will wait
  // forever on the dummy.
  EXPECT_FALSE(core->Active());
  EXPECT_TRUE(events.Ids().empty());  // its account and stock loads never answer either
}

TEST_F(FactoryTest, TheDummyAnswersNothingElse) {
  TOpenApiCore* core = Man().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stProd);
  // With a verified account the password gate lets the requests pass, so the silence below is the
  // dummy's own.
  AddVerifiedAccount(*core);
  int calledBack = 0;
  core->RequestJango([&](TOpenApiCore*) { ++calledBack; });
  core->RequestMiche([&](TOpenApiCore*) { ++calledBack; });
  core->RequestOrderBuy("005930", 1, 1000, TOrderContractType::ctLimit, TMoneyType::mCash,
                        [&](TOpenApiCore*, const TRequestOrderRespParams&) { ++calledBack; });
  core->LoadAccounts([&](TOpenApiCore*) { ++calledBack; });
  core->RequestTodayOrderItems([&](TOpenApiCore*) { ++calledBack; });
  // Gives late answers ample time to arrive before their absence is checked.
  Advance(30s);
  EXPECT_EQ(calledBack, 0);
  EXPECT_EQ(core->GetAcctNoForDisp("1234-56"), "1234-56");

  // It has no closing-execution query: the run ends at its first tick.
  SimpleEvents events;
  // Unlike the requests above, this one runs on a timer of its own. Its first tick ends the run,
  // posts event 74 with false and stops the timer.
  core->RequestCloseCheItems();
  Advance(500ms);
  EXPECT_EQ(events.IdsAndValues(), (std::vector<std::pair<int, bool>>{{74, false}}));
  EXPECT_FALSE(core->IsCloseCheItemsTimerRunning());
}

TEST_F(FactoryTest, TheDummyLeavesTheCapabilityFlagsAsTheyWere) {
  Man().OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd);  // sets them
  // Leaves one flag true and the other false, so whichever value the dummy might write, one of the
  // two checks would notice it.
  TOpenApiCoreSupports::Instance().SetDepositCashQuerySupported(false);
  Man().OpenApiCore(TOpenApiType::oatNone, TOpenApiServerType::stProd);
  EXPECT_TRUE(TOpenApiCoreSupports::Instance().VerifyAcctPwdSupported());
  EXPECT_FALSE(TOpenApiCoreSupports::Instance().DepositCashQuerySupported());
}

TEST(OpenApiCoreSupports, BothFlagsStartFalse) {
  // A local object is used instead of the shared instance, whose flags other tests may have
  // changed.
  TOpenApiCoreSupports supports;
  EXPECT_FALSE(supports.VerifyAcctPwdSupported());
  EXPECT_FALSE(supports.DepositCashQuerySupported());
}

}  // namespace
}  // namespace core_test
