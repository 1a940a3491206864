#pragma once
// Test support of the Quorel back end: a program folder with the stand-in broker library in
// "Quorel/", the stand-in's control interface bound from that same library, a virtual-clock loop,
// and a capture of the log lines. Every process-wide object is freed at the end of a test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "platform/modules.h"
#include "platform/singletons.h"
#include "standins/quorelapi/quorel_sim.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace quorel_test {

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
#define QZASIM_BIND(name) name = module_->Bind<decltype(::QZASIM_##name)>("QZASIM_" #name)
    QZASIM_BIND(Reset);
    QZASIM_BIND(LoadScenario);
    QZASIM_BIND(SetReply);
    QZASIM_BIND(Script);
    QZASIM_BIND(ScriptLogin);
    QZASIM_BIND(FailRegistAuto);
    QZASIM_BIND(PushAuto);
    QZASIM_BIND(PostSystemNotice);
    QZASIM_BIND(PostNotice);
    QZASIM_BIND(FillOrder);
    QZASIM_BIND(SetIdTextForm);
    QZASIM_BIND(SetFeedInterval);
    QZASIM_BIND(GetState);
    QZASIM_BIND(GetInputs);
    QZASIM_BIND(CallCount);
#undef QZASIM_BIND
    return Reset != nullptr;
  }

  nlohmann::json State() const { return nlohmann::json::parse(Text(GetState)); }
  nlohmann::json Inputs(const std::string& dsoId) const {
    const int size = GetInputs(dsoId.c_str(), nullptr, 0);
    std::string text(static_cast<size_t>(size) + 1, '\0');
    GetInputs(dsoId.c_str(), text.data(), size + 1);
    text.resize(static_cast<size_t>(size));
    return nlohmann::json::parse(text);
  }
  int Calls(const char* exportName) const { return CallCount(exportName); }
  // The registered feeds as "AUTO id|key", sorted.
  std::vector<std::string> AutoIds() const {
    std::vector<std::string> ids;
    const nlohmann::json state = State();
    for (const auto& reg : state["registrations"]) {
      ids.push_back(reg["autoId"].get<std::string>() + "|" + reg["key"].get<std::string>());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  decltype(&::QZASIM_Reset) Reset = nullptr;
  decltype(&::QZASIM_LoadScenario) LoadScenario = nullptr;
  decltype(&::QZASIM_SetReply) SetReply = nullptr;
  decltype(&::QZASIM_Script) Script = nullptr;
  decltype(&::QZASIM_ScriptLogin) ScriptLogin = nullptr;
  decltype(&::QZASIM_FailRegistAuto) FailRegistAuto = nullptr;
  decltype(&::QZASIM_PushAuto) PushAuto = nullptr;
  decltype(&::QZASIM_PostSystemNotice) PostSystemNotice = nullptr;
  decltype(&::QZASIM_PostNotice) PostNotice = nullptr;
  decltype(&::QZASIM_FillOrder) FillOrder = nullptr;
  decltype(&::QZASIM_SetIdTextForm) SetIdTextForm = nullptr;
  decltype(&::QZASIM_SetFeedInterval) SetFeedInterval = nullptr;
  decltype(&::QZASIM_GetState) GetState = nullptr;
  decltype(&::QZASIM_GetInputs) GetInputs = nullptr;
  decltype(&::QZASIM_CallCount) CallCount = nullptr;

 private:
  static std::string Text(decltype(&::QZASIM_GetState) get) {
    const int size = get(nullptr, 0);
    std::string text(static_cast<size_t>(size) + 1, '\0');
    get(text.data(), size + 1);
    text.resize(static_cast<size_t>(size));
    return text;
  }

  std::unique_ptr<platform::Module> module_;
};

struct LogLine {
  std::string tag;
  std::string text;
};

// A program folder whose "Quorel/" holds the stand-in (a link to the built library), a loop on the
// virtual clock and the captured log lines.
class QuorelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.Path().empty());
    InstallLibrary(TAVU_QUORELAPI);
    ASSERT_TRUE(sim_.Bind(ApiFolder() / "libQuorelAPI.so"));
    sim_.Reset();
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      logs_.push_back({std::string(tag), std::string(message)});
    });
  }

  void TearDown() override {
    platform::ResetForTesting();  // frees the session, the queue and the binding on this loop
    sim_.Reset();
  }

  fs::path ApiFolder() const { return folder_.Path() / "Quorel"; }

  void InstallLibrary(const fs::path& built) {
    fs::create_directories(ApiFolder());
    std::error_code ec;
    fs::remove(ApiFolder() / "libQuorelAPI.so", ec);
    fs::create_symlink(built, ApiFolder() / "libQuorelAPI.so");
  }

  void Run(int ms = 0) { loop_.Advance(std::chrono::milliseconds(ms)); }

  std::vector<std::string> Logged(std::string_view tag) const {
    std::vector<std::string> lines;
    for (const LogLine& line : logs_) {
      if (line.tag == tag) lines.push_back(line.text);
    }
    return lines;
  }
  bool AnyLogContains(std::string_view text) const {
    for (const LogLine& line : logs_) {
      if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempProgramFolder folder_;
  SimControl sim_;
  std::vector<LogLine> logs_;
};

}  // namespace quorel_test
