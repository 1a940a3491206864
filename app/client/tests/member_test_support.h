#pragma once
// Shared fixture of the member websocket and member-service client tests: the loopback
// application server with its member listener, a loop on the virtual clock (network events
// arrive in real time and are waited for; timers move only when the test advances the clock), a
// fresh program folder and the log lines, both as the logger reports them and as its files hold
// them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/my_log.h"
#include "platform/singletons.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace member_test {

class MemberTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.IsRunning());
    platform::ResetForTesting();
    MyLogEx().SetModuleName("Tavu");
    MyLogEx().Reset();
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      std::scoped_lock lock(log_mutex_);
      log_.push_back(std::string(tag) + ":" + std::string(message));
    });
  }

  void TearDown() override {
    MyDebug().SetOnLog({});
    MyLogEx().Flush();
    platform::ResetForTesting();
  }

  template <class Condition>
  bool WaitFor(Condition&& condition) {
    return tavu_testing::RunUntil(vloop_.Loop(), std::forward<Condition>(condition));
  }

  // "tag:line" for every line logged since SetUp.
  std::vector<std::string> LogLines() {
    std::scoped_lock lock(log_mutex_);
    return log_;
  }
  bool Logged(std::string_view part) {
    for (const std::string& line : LogLines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // The log file of a tag ("" for the untagged one) once everything logged is written.
  std::string LogFile(std::string_view tag) {
    EXPECT_TRUE(MyLogEx().Flush());
    std::ifstream in(program_.Path() / "logs" / ("Tavu.00." + std::string(tag) + ".log"));
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop vloop_;
  tavu_testing::LoopbackAppServer server_;

 private:
  std::mutex log_mutex_;  // guards log_ (the logger calls back on the logging thread)
  std::vector<std::string> log_;
};

}  // namespace member_test
