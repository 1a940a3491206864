// The Kiwoom and Kyobo cores as the factory builds them, with no broker control installed.

#include "app/brokers/open_api_brokers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_core_supports.h"
#include "app/broker/quorel/open_api_quorel.h"
#include "app/brokers/kiwoom/open_api_kiwoom.h"
#include "app/brokers/kyobo/open_api_kyobo.h"
#include "app/foundation/my_log.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using namespace OpenApi::Core;
using OpenApi::Core::Libs::Kiwoom::TOpenApiKiwoom;
using OpenApi::Core::Libs::Kyobo::TOpenApiKyobo;
using OpenApi::Core::Factory::TOpenApiCoreMan;
using OpenApi::Core::Supports::TOpenApiCoreSupports;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TSimpleEventData;
using OpenApi::Events::Types::TLoginRespHTS;

// Registers the cores for each test and takes them out again, so no test depends on what an
// earlier one left in the process-wide factory.
class BrokerCoresTest : public testing::Test {
 protected:
  BrokerCoresTest() { OpenApi::Brokers::RegisterBrokerCores(); }
  // The creators are removed before the singletons are reset. This body runs before the members
  // are destroyed, so the singletons go while the virtual loop and the program folder still exist.
  ~BrokerCoresTest() override {
    for (TOpenApiType type :
         {TOpenApiType::oatKiwoom, TOpenApiType::oatKyobo, TOpenApiType::oatQuorel}) {
      Factory::RegisterOpenApiCoreCreator(type, nullptr);
    }
    platform::ResetForTesting();
  }

  // Goes through the factory singleton, as the tests are about the cores the factory hands out and
  // not about ones built directly.
  TOpenApiCore* Core(TOpenApiType type,
                     TOpenApiServerType serverType = TOpenApiServerType::stProd) {
    return TOpenApiCoreMan::Instance().OpenApiCore(type, serverType);
  }

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop loop_;
};

TEST_F(BrokerCoresTest, TheFactoryBuildsThemWithTheirServerAndFlags) {
  struct Case {
    TOpenApiType type;
    const char* className;
    bool verifyAcctPwd;
  };
  // Kiwoom stands at both ends on purpose: its second turn shows that the flag Kyobo set to true
  // goes back to false.
  const Case kCases[] = {{TOpenApiType::oatKiwoom, "TOpenApiKiwoom", false},
                         {TOpenApiType::oatKyobo, "TOpenApiKyobo", true},
                         {TOpenApiType::oatKiwoom, "TOpenApiKiwoom", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.className);
    TOpenApiCoreMan::Instance().FreeOtherApiCores(TOpenApiType::oatNone);  // built anew each time
    // The mock server differs from the helper's default, so the check below proves that the server
    // type reaches the core.
    TOpenApiCore* core = Core(c.type, TOpenApiServerType::stMock);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->ClassName(), c.className);
    EXPECT_EQ(core->OpenApiType(), c.type);
    EXPECT_EQ(core->OpenApiServerType(), TOpenApiServerType::stMock);
    // The last core built sets the shared flags.
    EXPECT_EQ(TOpenApiCoreSupports::Instance().VerifyAcctPwdSupported(), c.verifyAcctPwd);
    EXPECT_TRUE(TOpenApiCoreSupports::Instance().DepositCashQuerySupported());
  }
  // ClassName() is only a text, so the casts confirm that the objects really are of the back ends'
  // classes.
  EXPECT_NE(dynamic_cast<TOpenApiKiwoom*>(Core(TOpenApiType::oatKiwoom)), nullptr);
  EXPECT_NE(dynamic_cast<TOpenApiKyobo*>(Core(TOpenApiType::oatKyobo)), nullptr);
  TOpenApiCore* quorel = Core(TOpenApiType::oatQuorel);
  EXPECT_NE(dynamic_cast<Libs::Quorel::TOpenApiQuorel*>(quorel), nullptr);
}

TEST_F(BrokerCoresTest, TheirLibraryIsNotLoadedAndALoginFailsWithTheInstallText) {
  struct Case {
    TOpenApiType type;
    const char* text;
  };
  const Case kCases[] = {{TOpenApiType::oatKiwoom, "키움증권의 OpenApi가 설치되어 있지 않습니다."},
                         {TOpenApiType::oatKyobo, "교보증권의 OpenApi가 설치되어 있지 않습니다."}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    TOpenApiCore* core = Core(c.type);
    EXPECT_FALSE(core->IsLibLoaded());
    core->CheckTryToLoadLibs();  // the login window tries once more
    EXPECT_FALSE(core->IsLibLoaded());

    std::vector<TLoginRespHTS> responses;
    // `this` is the key under which Unregister finds the subscription. It has to be removed within
    // the same pass, because the handler refers to `responses`, which ends with the pass.
    OpenApiEvents().Subscribe<TOpenApiEvent<TLoginRespHTS>>(
        this, [&](const TOpenApiEvent<TLoginRespHTS>& e) { responses.push_back(e.Data()); });
    int done = 0;
    core->RequestLogin(
        TLoginInfo::Create("", "", "", TOpenApiServerType::stProd, false, false, true),
        [&](TOpenApiCore*) { ++done; });
    OpenApiEvents().Unregister(this);
    // The loop has not run since RequestLogin, so the failed login reports back before that call
    // returns, and exactly once.
    EXPECT_EQ(done, 1);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_FALSE(responses[0].IsSuccess);
    EXPECT_EQ(responses[0].ErrorCode, 13);
    EXPECT_EQ(responses[0].FailText, c.text);
    // The login info above names no broker, so the type found here was filled in on the way.
    EXPECT_EQ(responses[0].LoginReq.OpenApiType, c.type);
  }
}

TEST_F(BrokerCoresTest, TheirClosingExecutionRunEndsAtOnce) {
  TOpenApiCore* core = Core(TOpenApiType::oatKyobo);
  std::vector<std::pair<int, bool>> events;
  OpenApiEvents().Subscribe<TOpenApiEvent<TSimpleEventData>>(
      this, [&](const TOpenApiEvent<TSimpleEventData>& e) {
        events.emplace_back(e.Data().EventID, e.Data().Value);
      });
  core->RequestCloseCheItems();
  // Virtual time, so the test does not wait. It gives a timer, had one been started, two seconds
  // in which to send further events.
  loop_.Advance(2s);
  OpenApiEvents().Unregister(this);
  // A single event 74 with the value false, and nothing after it: with no control there is no run
  // to report on.
  EXPECT_EQ(events, (std::vector<std::pair<int, bool>>{{74, false}}));
  EXPECT_FALSE(core->IsCloseCheItemsTimerRunning());
}

}  // namespace
