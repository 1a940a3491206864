#pragma once
// Test support of the Quorel core: the stand-in's scenario with passwords of its own (so that a
// log line holding one is found), the core made through the factory as the current core, a record
// of what it posts on the broker bus, and orders placed through it. Shared by the broker's tests
// and by the lists and windows that show the broker's data.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/broker/open_api_core_factory.h"
#include "app/broker/jango_items.h"
#include "app/broker/open_api_events.h"
#include "app/broker/quorel/open_api_quorel.h"
#include "testing/quorel/quorel_test_support.h"

namespace quorel_core_test {

using OpenApi::Core::TLoginInfo;
using OpenApi::Core::TLoginResult;
using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::TRequestOrderRespParams;
using OpenApi::Core::Libs::Quorel::TOpenApiQuorel;
using OpenApi::Core::Types::TAcctPwdInParams;
using OpenApi::Core::Types::TAcctPwdOutParams;
using OpenApi::Core::Types::TRTOrderData;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Events::TSimpleEventData;
using OpenApi::Types::TOpenApiServerType;
using OpenApi::Types::TOpenApiType;

inline constexpr const char* kUserId = "demo01";
inline constexpr const char* kUserPwd = "Upw-4417";
inline constexpr const char* kCertPwd = "Cpw-8826";
inline constexpr const char* kAcctNo = "201234567801";
inline constexpr const char* kAcctPwd = "Apw-5193";

class QuorelCoreFixture : public quorel_test::QuorelFixture {
 protected:
  void TearDown() override {
    OpenApiEvents().Unregister(this);
    QuorelFixture::TearDown();
  }

  // The stand-in's own scenario with this fixture's passwords.
  static nlohmann::json Scenario() {
    std::ifstream in(TAVU_QUORELAPI_SCENARIO);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json scenario = nlohmann::json::parse(text.str());
    scenario["user"]["password"] = kUserPwd;
    scenario["user"]["certPassword"] = kCertPwd;
    scenario["accounts"][0]["password"] = kAcctPwd;
    return scenario;
  }
  void UseScenario(const nlohmann::json& scenario) {
    ASSERT_EQ(sim_.LoadScenario(scenario.dump().c_str()), QZASIM_OK);
  }

  // The core of the factory, which is then the current core; the bus is recorded from here.
  TOpenApiQuorel* CreateCore() {
    OpenApi::Core::Libs::Quorel::RegisterQuorelCore();
    auto& man = OpenApi::Core::Factory::TOpenApiCoreMan::Instance();
    auto* core = dynamic_cast<TOpenApiQuorel*>(
        man.OpenApiCore(TOpenApiType::oatQuorel, TOpenApiServerType::stProd));
    EXPECT_NE(core, nullptr);
    EXPECT_EQ(OpenApi::Core::Factory::CurrentOpenApiCore(), core);
    OpenApiEvents().Subscribe<TOpenApiEvent<TSimpleEventData>>(
        this, [this](const TOpenApiEvent<TSimpleEventData>& e) {
          simpleEvents_.push_back(e.Data().EventID);
        });
    OpenApiEvents().Subscribe<TOpenApiEvent<TRTOrderData>>(
        this, [this](const TOpenApiEvent<TRTOrderData>& e) { fills_.push_back(e.Data()); });
    OpenApiEvents().Subscribe<TOpenApiEvent<TLoginResult>>(
        this, [this](const TOpenApiEvent<TLoginResult>& e) { logins_.push_back(e.Data()); });
    OpenApiEvents().Subscribe<TOpenApiEvent<TAcctPwdOutParams>>(
        this,
        [this](const TOpenApiEvent<TAcctPwdOutParams>& e) { verified_.push_back(e.Data()); });
    core_ = core;
    return core;
  }

  bool SignIn(bool certLogin = false) {
    core_->RequestLogin(TLoginInfo::Create(certLogin ? "" : kUserId, certLogin ? "" : kUserPwd,
                                           kCertPwd, TOpenApiServerType::stProd, false, certLogin,
                                           false),
                        nullptr);
    Run();
    return !logins_.empty() && logins_.back().IsSuccess;
  }

  bool Verify(const char* acctPwd = kAcctPwd) {
    core_->VerifyAcctPwd(TAcctPwdInParams{kAcctNo, acctPwd, false, false});
    Run();
    return core_->IsDefaultAcctPwdVerified();
  }

  // Signed in, the default account verified, open orders part of the refreshes.
  void Ready() {
    CreateCore();
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(Verify());
    core_->SetIsTrMicheEnabled(true);
    Run();
  }

  // Orders stay open until the test fills them.
  void UseManualFills() {
    nlohmann::json scenario = Scenario();
    scenario["orders"]["fill"] = "manual";
    UseScenario(scenario);
  }

  std::optional<TRequestOrderRespParams> Buy(const std::string& code, int64_t qty, int64_t price) {
    std::optional<TRequestOrderRespParams> answer;
    core_->RequestOrderBuy(code, qty, price, OpenApi::Types::TOrderContractType::ctLimit,
                           OpenApi::Types::TMoneyType::mCash,
                           [&](TOpenApiCore* sender, const TRequestOrderRespParams& resp) {
                             EXPECT_EQ(sender, core_);
                             answer = resp;
                           });
    Run();
    return answer;
  }

  // The short refresh that an account notice arms, and its replies.
  void Refresh() {
    Run(250);
    Run();
  }

  int64_t PositionQty(const std::string& code) const {
    auto position = core_->JangoItems()->FindCash(code);
    return position ? position->TotalQty() : 0;
  }

  int Count(int eventId) const {
    return static_cast<int>(std::count(simpleEvents_.begin(), simpleEvents_.end(), eventId));
  }

  // One input of the last request of the DSO id, as text.
  std::string Input(const std::string& dsoId, const std::string& field) const {
    const nlohmann::json inputs = sim_.Inputs(dsoId);
    if (!inputs.contains("InBlock1") || inputs["InBlock1"].empty()) return {};
    const nlohmann::json& row = inputs["InBlock1"][0];
    if (!row.contains(field)) return {};
    return row[field].is_string() ? row[field].get<std::string>() : row[field].dump();
  }

  bool AnyLogHoldsSecret() const {
    for (const quorel_test::LogLine& line : logs_) {
      for (const char* secret : {kUserPwd, kCertPwd, kAcctPwd}) {
        if (line.text.find(secret) != std::string::npos) return true;
      }
    }
    return false;
  }

  TOpenApiQuorel* core_ = nullptr;
  std::vector<int> simpleEvents_;
  std::vector<TRTOrderData> fills_;
  std::vector<TLoginResult> logins_;
  std::vector<TAcctPwdOutParams> verified_;
};

}  // namespace quorel_core_test
