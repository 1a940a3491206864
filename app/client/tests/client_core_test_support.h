#pragma once
// Shared fixture of the client core tests: a loop on the virtual clock (starting at a local time
// the test chooses), a fresh program folder, headless dialogs that record every box, the log lines
// as the logger reports them, and recorders of in-process messages. Every process-wide object is
// freed before and after each test.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/broker/open_api_types.h"
#include "app/client/client_core.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_log.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace client_core_test {

// The generator's seed of every test core.
inline constexpr uint32_t kSeed = 24;

inline platform::SystemTime LocalTime(int year, int month, int day, int hour, int minute,
                                      int second) {
  return platform::DateTimeToSystemTime(
      platform::EncodeDateTime(year, month, day, hour, minute, second, 0));
}

inline TJsonArray Json(std::string_view text) { return TJsonArray::parse(text); }

class ClientCoreTestBase : public ::testing::Test {
 protected:
  explicit ClientCoreTestBase(platform::SystemTime start = LocalTime(2026, 1, 5, 10, 0, 0))
      : vloop_(start) {}

  void SetUp() override {
    platform::ResetForTesting();
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      std::scoped_lock lock(log_mutex_);
      log_.push_back(std::string(tag) + ":" + std::string(message));
    });
  }

  void TearDown() override {
    core_.reset();
    for (const auto& [type, id] : subscriptions_) {
      platform::TMessageManager::DefaultManager().Unsubscribe(type, id);
    }
    subscriptions_.clear();
    MyDebug().SetOnLog({});
    platform::SetDialogs(nullptr);
    platform::ResetForTesting();
  }

  TClientCore& MakeCore() {
    core_ = std::make_unique<TClientCore>(&vloop_.Loop(), kSeed);
    return *core_;
  }
  TClientCore& Core() { return *core_; }

  void Cmd(int cmd, std::string_view dataJson) { core_->ProcessCmd(cmd, Json(dataJson)); }
  void Pub(int dataCmd, std::string_view dataJson) {
    core_->ProcessChannelPublish("", dataCmd, Json(dataJson));
  }

  // Calls `record` with every message M sent from now on, until the test ends.
  template <class M, class Fn>
  void OnMessage(Fn&& record) {
    const auto id = platform::TMessageManager::DefaultManager().Subscribe<M>(
        [record = std::forward<Fn>(record)](const void*, const M& message) { record(message); });
    subscriptions_.emplace_back(typeid(M), id);
  }
  // How many messages M were sent from now on.
  template <class M>
  std::shared_ptr<int> Count() {
    auto count = std::make_shared<int>(0);
    OnMessage<M>([count](const M&) { ++*count; });
    return count;
  }

  // "tag:line" for every line logged since SetUp.
  std::vector<std::string> LogLines() {
    std::scoped_lock lock(log_mutex_);
    return log_;
  }
  size_t LogCount(std::string_view part) {
    size_t count = 0;
    for (const std::string& line : LogLines()) count += line.find(part) != std::string::npos;
    return count;
  }
  bool Logged(std::string_view part) { return LogCount(part) > 0; }
  void ExpectNoLineContains(std::string_view secret) {
    for (const std::string& line : LogLines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }

  std::vector<platform::MessageBoxRequest> Boxes() const { return dialogs_->Messages(); }
  bool QuitRequested() const { return vloop_.Loop().QuitRequested(); }
  // Clears the loop's quit request, as a loop that ran to its end does.
  void ClearQuit() {
    if (vloop_.Loop().QuitRequested()) vloop_.Loop().Run();
  }

  tavu_testing::TempProgramFolder program_;
  mutable tavu_testing::VirtualLoop vloop_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::unique_ptr<TClientCore> core_;

 private:
  std::vector<std::pair<std::type_index, platform::TMessageManager::SubscriptionId>>
      subscriptions_;
  std::mutex log_mutex_;  // guards log_ (the logger may call back on its own thread)
  std::vector<std::string> log_;
};

// The login window's part of the login road: it activates the member client and the core,
// posts the member login, sends the data-server login on the member's success and begins the
// session on the first account answer that the data-server login asked for.
class LoginWindowPart {
 public:
  explicit LoginWindowPart(TClientCore& core) : core_(core) {
    EventBusEx().Subscribe<Protocols::TLoginResp>(
        this, [this](const TEventBusEx<Protocols::TLoginResp>& event) {
          const Protocols::TLoginResp& resp = event.Data();
          if (resp.IsLoginSuccess()) core_.SendLoginReq(resp.UserId, resp.LoginRequest.UserPwd, false);
        });
    EventBusEx().Subscribe<Protocols::TSelectUserInfoResp>(
        this, [this](const TEventBusEx<Protocols::TSelectUserInfoResp>& event) {
          if (Closed || !core_.WasLoggedIn() || !event.Data().IsSelectUserInfoSuccess()) return;
          Closed = true;
          core_.BeginUserSession();
        });
    JOClientCore().SetActive(true);
    core_.SetActive(true);
  }
  ~LoginWindowPart() { EventBusEx().Unregister(this); }
  LoginWindowPart(const LoginWindowPart&) = delete;
  LoginWindowPart& operator=(const LoginWindowPart&) = delete;

  void PostLogin(const std::string& userId) {
    TEventBusEx<>::Post(this, Protocols::TLoginReq::Create(userId, "None", false,
                                                            OpenApi::Types::TOpenApiType::oatQuorel));
  }

  bool Closed = false;

 private:
  TClientCore& core_;
};

}  // namespace client_core_test
