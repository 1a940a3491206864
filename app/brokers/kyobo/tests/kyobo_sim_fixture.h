/*
 * Lets a test script the control library that the Kyobo wrapper talks to, and look at the calls
 * the wrapper made. PlaceControl links the library into the program folder, Sim loads it from
 * there and binds its exported functions, and the wrapper under test loads it too.
 * KyoboCommAgentTest does this in order: folder, link, load, reset, then the agent's callbacks.
 * Log-in results come through the message loop, so a test has to run the loop before it looks at
 * them. RowsQuery hands the rows of a reply back to the test.
 */
#pragma once
// The stand-in control placed in the "Kyobo" folder of the test's program folder, its control
// interface bound from the same library, and a fixture whose wrapper loads it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/brokers/kyobo/custom_comm_agent.h"
#include "app/brokers/kyobo/request_custom.h"
#include "app/brokers/kyobo/tests/kyobo_test_support.h"
#include "platform/files.h"
#include "platform/modules.h"

namespace kyobo_testing {

using OpenApi::Libs::Kyobo::CustomCommAgent::TCustomCommAgent;

// The first account of the stand-in's default scenario.
inline constexpr const char* kAccount = "12345678901";

// The stand-in's control interface, bound from the library the wrapper loads.
struct Sim {
  // When the load fails the constructor stops early, with module and all the function pointers
  // still null; `module` is the member to test.
  explicit Sim(const std::filesystem::path& library) : module(platform::Module::Load(library)) {
    if (!module) return;
    Reset = module->Bind<int32_t()>("KYSIM_Reset");
    ScriptLogin = module->Bind<int32_t(const char*)>("KYSIM_ScriptLogin");
    ScriptRequest = module->Bind<int32_t(const char*)>("KYSIM_ScriptRequest");
    PushRecord = module->Bind<int32_t(const char*, int32_t, const char*)>("KYSIM_PushRecord");
    PushRaw = module->Bind<int32_t(const char*, int32_t, const char*, int32_t)>("KYSIM_PushRaw");
    SetConnectState = module->Bind<int32_t(int32_t)>("KYSIM_SetConnectState");
    ShowUpdatePrompt = module->Bind<int32_t()>("KYSIM_ShowUpdatePrompt");
    ShowNotice = module->Bind<int32_t()>("KYSIM_ShowNotice");
    ShowLoginDialog = module->Bind<int32_t()>("KYSIM_ShowLoginDialog");
    IsWindowShown = module->Bind<int32_t(const char*)>("KYSIM_IsWindowShown");
    CallsText = module->Bind<int32_t(char*, int32_t)>("KYSIM_Calls");
  }
  nlohmann::json Calls() const {
    // The first call, with no buffer, returns the length without the final zero. Ten characters of
    // JSON thus need an 11-byte buffer, and the last byte is cut off again before parsing.
    std::string text(static_cast<size_t>(CallsText(nullptr, 0)) + 1, '\0');
    CallsText(text.data(), static_cast<int32_t>(text.size()));
    text.resize(text.size() - 1);
    return nlohmann::json::parse(text);
  }
  std::vector<nlohmann::json> CallsNamed(const std::string& name) const {
    std::vector<nlohmann::json> found;
    // The parsed document is kept in a named local because the loop refers to an array inside it;
    // looping over Calls()["calls"] directly could leave that reference dangling.
    const nlohmann::json calls = Calls();
    for (const auto& call : calls["calls"]) {
      if (call["call"] == name) found.push_back(call);
    }
    return found;
  }

  // The function pointers point into this library, so they are valid only while the module is
  // loaded.
  std::unique_ptr<platform::Module> module;
  int32_t (*Reset)() = nullptr;
  int32_t (*ScriptLogin)(const char*) = nullptr;
  int32_t (*ScriptRequest)(const char*) = nullptr;
  int32_t (*PushRecord)(const char*, int32_t, const char*) = nullptr;
  int32_t (*PushRaw)(const char*, int32_t, const char*, int32_t) = nullptr;
  int32_t (*SetConnectState)(int32_t) = nullptr;
  int32_t (*ShowUpdatePrompt)() = nullptr;
  int32_t (*ShowNotice)() = nullptr;
  int32_t (*ShowLoginDialog)() = nullptr;
  int32_t (*IsWindowShown)(const char*) = nullptr;
  int32_t (*CallsText)(char*, int32_t) = nullptr;
};

// create_symlink throws when the link already exists, so this works once per program folder. Each
// fixture brings its own temporary one.
inline std::filesystem::path PlaceControl() {
  const auto folder = platform::ProgramFolder() / "Kyobo";
  std::filesystem::create_directories(folder);
  const auto library = folder / TCustomCommAgent::kControlLibraryName;
  std::filesystem::create_symlink(TAVU_KYOBO_CONTROL, library);
  return library;
}

// The base class is built first, so the temporary program folder exists by the time the
// initializer of sim_ places the link in it.
class KyoboCommAgentTest : public KyoboTest {
 protected:
  KyoboCommAgentTest() : sim_(PlaceControl()) {
    EXPECT_TRUE(sim_.module);
    sim_.Reset();
    Agent().SetOnReceiveLogInYN([this](int result) { logIns_.push_back(result); });
    Agent().SetOnTerminate([this] { ++terminated_; });
  }

  static TCustomCommAgent& Agent() { return TCustomCommAgent::Instance(); }

  // Login() returning 1 means only that the request was taken; the result arrives when the loop
  // runs. A failed ASSERT here leaves this function but not the test that called it.
  void LogIn() {
    ASSERT_EQ(Agent().Login(), 1);
    loop_.RunPending();
    ASSERT_TRUE(Agent().IsLoggedIn());
  }

  Sim sim_;
  std::vector<int> logIns_;
  int terminated_ = 0;
};

// A FID query with the given key parts and output FIDs that keeps the rows of its reply.
class RowsQuery final : public OpenApi::Libs::Kyobo::Request::Custom::TCustomFIDRequest {
 public:
  using TFidRows = OpenApi::Libs::Kyobo::CustomCommAgent::TFidRows;

  // Key parts are added in the order given. `rows` is a borrowed pointer that is written when the
  // reply comes, so it must outlive the request.
  RowsQuery(const std::string& gid, const std::string& screenNo,
            const std::vector<std::pair<std::string, std::string>>& keyParts,
            std::vector<std::string> fids, TFidRows* rows)
      : TCustomFIDRequest(&OpenApi::Libs::Kyobo::Request::RequestMan(), gid, screenNo, nullptr),
        rows_(rows) {
    for (const auto& [name, value] : keyParts) AddQueryPart(name, value);
    FFIDListArray = std::move(fids);
  }
  // Each reply replaces the rows of the one before, so after several pages the caller sees the
  // last one.
  void ProcessResponse(const std::string&, const TFidRows& rows, const std::string&,
                       const std::string&, const std::string&, const std::string&) override {
    *rows_ = rows;
  }

 private:
  TFidRows* rows_;
};

}  // namespace kyobo_testing
