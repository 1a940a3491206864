#pragma once
// A program folder for the tool's window tests: the stand-in API library and the code manager
// beside the TR definitions, the tool's loop on a virtual clock, headless dialogs, and the
// control interface of the stand-in broker. The API binding is uninitialised afterwards.

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <filesystem>
#include <memory>

#include "com/tests/sim_library.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "testing/qt_app.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"
#include "tools/datlux/ui/api.h"

namespace datlux_testing {

class DatluxFixture : public ::testing::Test {
 protected:
  DatluxFixture()
      : loop_(platform::DateTimeToSystemTime(platform::EncodeDateTime(2026, 12, 16, 9, 5, 7, 0))) {
    QStandardPaths::setTestModeEnabled(true);
    std::filesystem::create_symlink(DATLUX_QUORELAPI, folder_.Path() / "libQuorelAPI.so");
    std::filesystem::create_symlink(DATLUX_CODEMNG, folder_.Path() / "libQZACodeMng.so");
    std::filesystem::copy(DATLUX_FIXTURES "/qry", folder_.Path() / "qry",
                          std::filesystem::copy_options::recursive);
    // The stand-in as it ships: its own scenario, no API folder.
    sim_ = std::make_unique<com_testing::SimLibrary>(folder_.Path() / "libQuorelAPI.so");
    platform::SetDialogs(dialogs_);
  }
  ~DatluxFixture() override {
    datlux::TheApiDll().UnInitial();
    platform::SetDialogs(nullptr);
  }

  // Runs the Qt loop and the tool's loop until the condition holds (bounded).
  template <class Condition>
  bool RunUntil(Condition&& condition) {
    return tavu_testing::ProcessEventsUntil(std::forward<Condition>(condition),
                                            std::chrono::milliseconds(10000), &loop_.Loop());
  }
  QString Folder() const { return QString::fromStdString(folder_.Path().string()); }
  // Initialises the API for `window` and logs the stand-in's demo user in as the simulation entry
  // does (bounded).
  bool LogIn(platform::HWND window) {
    if (datlux::TheApiDll().Initial(u"", window, u"", datlux::kMessageBase, 1) != 1000) return false;
    datlux::TheApiDll().Login(u"demo01", u"demo1234", u"90817263");
    return RunUntil([&] { return sim_->State().find("\"loggedIn\":true") != std::string::npos; });
  }

  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempProgramFolder folder_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_ = std::make_shared<platform::HeadlessDialogs>();
  std::unique_ptr<com_testing::SimLibrary> sim_;
};

}  // namespace datlux_testing
