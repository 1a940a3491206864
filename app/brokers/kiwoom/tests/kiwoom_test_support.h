#pragma once
// Test support of the Kiwoom back end: a program folder whose "OpenAPI/" holds the stand-in
// control and code library (links to the built ones), the stand-in's control interface bound
// from that same library, a loop on the virtual clock and the captured log lines. Every
// process-wide object is freed at the end of a test.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/brokers/kiwoom/kh_lib.h"
#include "app/brokers/kiwoom/opcode_api.h"
#include "app/foundation/my_log.h"
#include "platform/modules.h"
#include "platform/singletons.h"
#include "standins/khopenapi/kh_sim.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace kiwoom_test {

namespace fs = std::filesystem;

// The stand-in's control functions, bound by name from the library the program loads.
class SimControl {
 public:
  bool Bind(const fs::path& library) {
    std::string error;
    module_ = platform::Module::Load(library, &error);
    if (!module_) {
      ADD_FAILURE() << error;
      return false;
    }
// Each member has the name of its export without the prefix, and its type is taken from the
// declaration in the header, so the signatures cannot drift apart.
#define KHSIM_BIND(name) name = module_->Bind<decltype(::KHSIM_##name)>("KHSIM_" #name)
    KHSIM_BIND(Reset);
    KHSIM_BIND(LoadScenario);
    KHSIM_BIND(SetReply);
    KHSIM_BIND(ScriptLogin);
    KHSIM_BIND(ScriptRequest);
    KHSIM_BIND(ScriptOrder);
    KHSIM_BIND(FillOrder);
    KHSIM_BIND(PushChejan);
    KHSIM_BIND(PushReal);
    KHSIM_BIND(DropConnection);
    KHSIM_BIND(RaiseMsg);
    KHSIM_BIND(ShowUpdatePrompt);
    KHSIM_BIND(SetLoginWindow);
    KHSIM_BIND(GetState);
    KHSIM_BIND(CallCount);
#undef KHSIM_BIND
    return Reset != nullptr;
  }

  nlohmann::json State() const {
    // The first call, without a buffer, only asks for the length. The second needs room for the
    // closing zero as well, which is cut off again before parsing: a text of 10 bytes uses a
    // buffer of 11 and is resized to 10.
    const int size = GetState(nullptr, 0);
    std::string text(static_cast<size_t>(size) + 1, '\0');
    GetState(text.data(), size + 1);
    text.resize(static_cast<size_t>(size));
    return nlohmann::json::parse(text);
  }
  int Calls(const char* exportName) const { return CallCount(exportName); }
  // Returns void because a fatal assertion can only be used in a function without a result.
  void Script(const char* trCode, const nlohmann::json& outcome) const {
    ASSERT_EQ(ScriptRequest(trCode, outcome.dump().c_str()), KHSIM_OK);
  }
  void Reply(const char* trCode, const nlohmann::json& reply) const {
    ASSERT_EQ(SetReply(trCode, reply.dump().c_str()), KHSIM_OK);
  }

  // Null until Bind has run, and usable only while module_ keeps the library loaded.
  decltype(&::KHSIM_Reset) Reset = nullptr;
  decltype(&::KHSIM_LoadScenario) LoadScenario = nullptr;
  decltype(&::KHSIM_SetReply) SetReply = nullptr;
  decltype(&::KHSIM_ScriptLogin) ScriptLogin = nullptr;
  decltype(&::KHSIM_ScriptRequest) ScriptRequest = nullptr;
  decltype(&::KHSIM_ScriptOrder) ScriptOrder = nullptr;
  decltype(&::KHSIM_FillOrder) FillOrder = nullptr;
  decltype(&::KHSIM_PushChejan) PushChejan = nullptr;
  decltype(&::KHSIM_PushReal) PushReal = nullptr;
  decltype(&::KHSIM_DropConnection) DropConnection = nullptr;
  decltype(&::KHSIM_RaiseMsg) RaiseMsg = nullptr;
  decltype(&::KHSIM_ShowUpdatePrompt) ShowUpdatePrompt = nullptr;
  decltype(&::KHSIM_SetLoginWindow) SetLoginWindow = nullptr;
  decltype(&::KHSIM_GetState) GetState = nullptr;
  decltype(&::KHSIM_CallCount) CallCount = nullptr;

 private:
  std::unique_ptr<platform::Module> module_;
};

struct LogLine {
  std::string tag;
  std::string text;
};

inline constexpr const char* kAcctNo = "8012345611";
inline constexpr const char* kUnregisteredAcctNo = "8012345622";

class KiwoomFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    Install(TAVU_KHOPENAPI, "libKHOpenAPI.so");
    Install(TAVU_OPCODEAPI, "libOpCodeAPI.so");
    ASSERT_TRUE(sim_.Bind(ControlFolder() / "libKHOpenAPI.so"));
    // The library's state can outlast a test, so it is cleared before use as well as in TearDown.
    sim_.Reset();
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      logs_.push_back({std::string(tag), std::string(message)});
    });
  }

  void TearDown() override {
    // The hook captures the fixture, so it is removed before anything else is taken down.
    MyDebug().SetOnLog(nullptr);
    platform::ResetForTesting();
    OpenApi::Libs::KH::OPCODEAPIDLL::ResetOpCodeApiForTesting();
    sim_.Reset();
  }

  fs::path ControlFolder() const { return folder_.Path() / "OpenAPI"; }

  void Install(const fs::path& built, const char* name) {
    fs::create_directories(ControlFolder());
    std::error_code ec;
    // A link of that name has to go first, because create_symlink fails on an existing one. The
    // error code lets a missing file pass, so the same call both installs and replaces a library.
    fs::remove(ControlFolder() / name, ec);
    fs::create_symlink(built, ControlFolder() / name);
  }

  // With 0 ms it handles what is already due without moving the clock.
  void Run(int ms = 0) { loop_.Advance(std::chrono::milliseconds(ms)); }

  // The control loaded and signed in.
  void Connect() {
    // Login needs a loaded control, and its outcome arrives only when the loop runs.
    auto& lib = OpenApi::Libs::KH::Lib::TKHOpenApiLib::Instance();
    ASSERT_TRUE(lib.LoadControl());
    lib.Login();
    Run();
    ASSERT_TRUE(sim_.State()["connected"].get<bool>());
  }

  bool AnyLogContains(std::string_view text) const {
    for (const LogLine& line : logs_) {
      if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Members are destroyed in reverse order, so sim_ lets go of the library before the folder that
  // holds its link is removed.
  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempProgramFolder folder_;
  SimControl sim_;
  std::vector<LogLine> logs_;
};

}  // namespace kiwoom_test
