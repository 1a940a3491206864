#pragma once
// The engine's DSO requests against the stand-in: a logged-in session inside the service hours,
// per-test reply tables, the inputs a request wrote and its completions.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/hts/accounts.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/requests.h"
#include "app/hts/tests/hts_lib_fixture.h"
#include "platform/clock.h"

namespace hts_test {

namespace Requests = Hts::Quorel::Requests;

class DsoFixture : public HtsLibFixture {
 protected:
  static constexpr const char* kAccount = "201234567801";
  static constexpr const char* kAccountPwd = "0000";

  void SetUp() override {
    HtsLibFixture::SetUp();
    // Monday 10:00, inside the service hours.
    loop_.Clock().SetSystemTime(platform::VirtualClock::DefaultStart() + std::chrono::hours(10));
    ASSERT_TRUE(SignIn());
    auto& accounts = Hts::Quorel::Accounts::MyAccounts();
    ASSERT_EQ(accounts.DefaultAccId(), kAccount);
    accounts.SetDefaultAccPwd(kAccountPwd);
    accounts.SetAccPwdChecked(true);
  }

  // Sets the wall clock to hh:00 of the same day.
  void SetHour(int hour) {
    loop_.Clock().SetSystemTime(platform::VirtualClock::DefaultStart() + std::chrono::hours(hour));
  }

  // Orders stay open until the test fills them.
  void UseManualFills() {
    std::ifstream in(TAVU_QUORELAPI_SCENARIO);
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json scenario = nlohmann::json::parse(text.str());
    scenario["orders"]["fill"] = "manual";
    ASSERT_EQ(sim_.LoadScenario(scenario.dump().c_str()), 1000);
  }

  void Reply(const std::string& dsoId, const nlohmann::json& blocks) {
    ASSERT_EQ(sim_.SetReply(dsoId.c_str(), blocks.dump().c_str()), 1000);
  }
  nlohmann::json In(const std::string& dsoId) { return sim_.Inputs(dsoId)["InBlock1"][0]; }
  // The names of the input fields the request wrote, sorted (the stand-in keeps no order).
  std::vector<std::string> InKeys(const std::string& dsoId) {
    const nlohmann::json in = In(dsoId);
    std::vector<std::string> keys;
    for (const auto& [key, value] : in.items()) keys.push_back(key);
    return keys;
  }

  // Queues the request without a gate and runs the loop until it ended.
  template <typename T>
  std::shared_ptr<T> Send(std::shared_ptr<T> request) {
    Requests::Requests().Request(request);
    Run();
    return request;
  }

  Requests::TRequestResponseEvent Recorder() {
    return [this](Requests::TRequest* r) { done_.push_back(r); };
  }

  std::vector<Requests::TRequest*> done_;
};

}  // namespace hts_test
