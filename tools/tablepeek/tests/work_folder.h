#pragma once
// A fresh working folder for a test: the current directory while the object lives, with scripted
// dialogs installed; the folder goes away afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "testing/temp_folder.h"

namespace tablepeek_test {

class WorkFolder {
 public:
  WorkFolder()
      : previous_(std::filesystem::current_path()),
        dialogs_(std::make_shared<platform::HeadlessDialogs>()) {
    std::filesystem::current_path(Path());
    platform::SetDialogs(dialogs_);
  }
  // The folder itself goes with temp_, once a test that took the rights of its "_dev" has them
  // back.
  ~WorkFolder() {
    platform::SetDialogs(nullptr);
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(Path() / "_dev", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& Path() const { return temp_.Path(); }
  platform::HeadlessDialogs& Dialogs() { return *dialogs_; }

  // Writes `bytes` to `relative` below the folder, making its folders.
  void Write(const std::filesystem::path& relative, std::string_view bytes) {
    std::filesystem::create_directories((Path() / relative).parent_path());
    ASSERT_TRUE(platform::WriteFileAtomic(Path() / relative, bytes));
  }
  std::string Read(const std::filesystem::path& relative) const {
    std::string bytes;
    platform::ReadFileBytes(Path() / relative, bytes);
    return bytes;
  }
  bool Exists(const std::filesystem::path& relative) const {
    return std::filesystem::exists(Path() / relative);
  }

 private:
  std::filesystem::path previous_;
  // Made by mkdtemp: test programs that run side by side never share one.
  tavu_testing::TempFolder temp_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
};

}  // namespace tablepeek_test
