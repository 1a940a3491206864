/*
 * Gives each test a started engine with recording hooks in place before the first login. SetUp
 * extends the base fixture: it starts the engine, sets the two test server addresses and attaches
 * callbacks that append to the vectors below. A test then writes a master file if it needs one,
 * signs in, runs the loop and compares those vectors. TearDown removes the subscriptions before
 * the base fixture takes the rest down.
 */
#pragma once
// The engine against the stand-in library: a program folder with the library in "Quorel/", the
// engine started on a virtual-clock loop, the restart's program start captured, the end of the
// program and the session's messages recorded. Every process-wide object is freed after a test.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/broker/quorel/engine/quorel_api.h"
#include "app/hts/hts_engine.h"
#include "app/hts/hts_settings.h"
#include "app/hts/quorel_lib.h"
#include "app/hts/tests/master_fixture.h"
#include "platform/files.h"
#include "platform/message_manager.h"
#include "testing/quorel/quorel_test_support.h"

namespace hts_test {

namespace Lib = Hts::Quorel::Lib;

// A copy of the login result's fields; the defaulted comparison lets tests compare whole vectors
// of them.
struct LoginMsg {
  bool success, timeout;
  std::string text;
  bool operator==(const LoginMsg&) const = default;
};

class HtsLibFixture : public quorel_test::QuorelFixture {
 protected:
  static constexpr const char* kRealUrl = "real.test";
  static constexpr const char* kSimulUrl = "simul.test";

  void SetUp() override {
    QuorelFixture::SetUp();
    Hts::StartEngine({});
    // Set after the engine has started and before any login, because Login picks one of these
    // addresses.
    Hts::HtsSettings().RealServerUrl = kRealUrl;
    Hts::HtsSettings().SimulServerUrl = kSimulUrl;
    lib_ = &Lib::QuorelLib();
    lib_->SetOnTerminate([this](const std::string& reason) { terminates_.push_back(reason); });
    // Reports success without starting anything, so a restart can be tested by looking at
    // started_.
    Hts::Quorel::QuorelApi().SetProgramStarter(
        [this](const std::filesystem::path& program, const std::vector<std::string>& args,
               std::string*) {
          started_.emplace_back(program, args);
          return true;
        });
    auto& manager = platform::TMessageManager::DefaultManager();
    loginSub_ = manager.Subscribe<Lib::TMsgQuorelLoginResult>(
        [this](const void*, const Lib::TMsgQuorelLoginResult& m) {
          loginMsgs_.push_back({m.IsLoginSuccess, m.IsLoginFailTimeOut, m.LoginFailMsg});
        });
    msgSub_ = manager.Subscribe<Lib::TMsgQuorelMsg>(
        [this](const void*, const Lib::TMsgQuorelMsg& m) { msgs_.push_back(m.Msg); });
  }

  // Leaves lib_ alone, since a test may already have freed the session.
  void TearDown() override {
    auto& manager = platform::TMessageManager::DefaultManager();
    manager.Unsubscribe<Lib::TMsgQuorelLoginResult>(loginSub_);
    manager.Unsubscribe<Lib::TMsgQuorelMsg>(msgSub_);
    QuorelFixture::TearDown();
  }

  // Login only reports whether the attempt was accepted. The outcome arrives while the loop runs,
  // so both have to hold.
  bool SignIn() {
    const bool accepted = lib_->Login("demo01", "demo1234", "cert5678", false, false);
    Run();
    return accepted && lib_->IsLoggedin();
  }

  // Call it before signing in, because the stocks are loaded from this file during the login.
  void WriteMaster(const std::vector<std::string>& lines) {
    ASSERT_TRUE(platform::ForceDirectories(ApiFolder() / "table"));
    ASSERT_TRUE(platform::WriteFileAtomic(ApiFolder() / "table" / "master.tbl",
                                          MasterFileBytes(lines)));
  }

  // Both tag and text must match exactly; AnyLogContains is the looser check.
  bool LoggedWith(std::string_view tag, std::string_view text) const {
    for (const quorel_test::LogLine& line : logs_) {
      if (line.tag == tag && line.text == text) return true;
    }
    return false;
  }

  // Not owned: it points to the process-wide object and dangles once that is freed.
  Lib::TQuorelLib* lib_ = nullptr;
  std::vector<std::string> terminates_;
  std::vector<std::pair<std::filesystem::path, std::vector<std::string>>> started_;
  std::vector<LoginMsg> loginMsgs_;
  std::vector<std::string> msgs_;
  int loginSub_ = 0, msgSub_ = 0;
};

}  // namespace hts_test
