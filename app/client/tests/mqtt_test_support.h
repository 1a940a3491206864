#pragma once
// Shared fixture of the MQTT client tests: a real broker (mosquitto) for the program's account, a
// loop on the virtual clock (network events arrive in real time and are waited for; the
// watchdog and the time-outs move only when the test advances the clock) and the log lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/client/mqtt_client_base.h"
#include "app/foundation/my_log.h"
#include "testing/mosquitto_broker.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace mqtt_test {

using namespace std::chrono_literals;

class MqttTest : public ::testing::Test {
 protected:
  MqttTest()
      : account_(TMQTTAccountSettings::Defaults()),
        broker_(account_.UserName, account_.Password) {}

  void SetUp() override {
    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      std::scoped_lock lock(log_mutex_);
      log_.push_back(std::string(tag) + ":" + std::string(message));
    });
  }

  void TearDown() override {
    MyDebug().SetOnLog({});
    // No log line may carry the account password.
    std::scoped_lock lock(log_mutex_);
    for (const std::string& line : log_) {
      EXPECT_EQ(line.find(account_.Password), std::string::npos) << line;
    }
  }

  // A client of the broker's account on the test's loop, not yet active.
  template <class Client>
  std::unique_ptr<Client> MakeClient() {
    auto client = std::make_unique<Client>(&vloop_.Loop());
    client->SetServerHost("127.0.0.1");
    client->SetServerPort(broker_.Port());
    return client;
  }

  template <class Condition>
  bool WaitFor(Condition&& condition) {
    return tavu_testing::RunUntil(vloop_.Loop(), std::forward<Condition>(condition));
  }
  // The link's connect time-out runs on the real clock: on a loaded machine an attempt may time
  // out, and the watchdog, on the test's clock, tries again when the clock is moved on. The clock
  // is moved on only after a time-out; any other failure fails the wait as before.
  bool WaitConnected(const TMQTTClientBase& client) {
    constexpr int kAttempts = 3;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const size_t timedOut = LogCount(kConnectTimedOut);
      if (!WaitFor([&] { return client.IsConnected() || LogCount(kConnectTimedOut) > timedOut; })) {
        return false;
      }
      if (client.IsConnected()) return true;
      Advance(std::chrono::milliseconds(TMQTTClientBase::kWatchDogIntervalMs));
    }
    return false;
  }
  bool WaitDisconnected(const TMQTTClientBase& client) {
    return WaitFor([&] { return !client.IsConnected(); });
  }
  void Advance(platform::Duration by) { vloop_.Advance(by); }

  size_t LogCount(std::string_view part) {
    std::scoped_lock lock(log_mutex_);
    return std::count_if(log_.begin(), log_.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    });
  }
  bool WaitLogged(std::string_view part, size_t count = 1) {
    return WaitFor([&] { return LogCount(part) >= count; });
  }

  static constexpr std::string_view kConnectTimedOut = "Connect timed out";

  TMQTTAccountSettings account_;
  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop vloop_;
  tavu_testing::MosquittoBroker broker_;
  std::mutex log_mutex_;  // guards log_ (the logger may call back on its own thread)
  std::vector<std::string> log_;
};

}  // namespace mqtt_test
