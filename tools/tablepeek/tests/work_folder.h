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

namespace tablepeek_test {

class WorkFolder {
 public:
  WorkFolder()
      : previous_(std::filesystem::current_path()),
        folder_(std::filesystem::path(::testing::TempDir()) /
                ("tablepeek_" + std::to_string(++counter_))),
        dialogs_(std::make_shared<platform::HeadlessDialogs>()) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    platform::SetDialogs(dialogs_);
  }
  ~WorkFolder() {
    platform::SetDialogs(nullptr);
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(folder_ / "_dev", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(folder_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& Path() const { return folder_; }
  platform::HeadlessDialogs& Dialogs() { return *dialogs_; }

  // Writes `bytes` to `relative` below the folder, making its folders.
  void Write(const std::filesystem::path& relative, std::string_view bytes) {
    std::filesystem::create_directories((folder_ / relative).parent_path());
    ASSERT_TRUE(platform::WriteFileAtomic(folder_ / relative, bytes));
  }
  std::string Read(const std::filesystem::path& relative) const {
    std::string bytes;
    platform::ReadFileBytes(folder_ / relative, bytes);
    return bytes;
  }
  bool Exists(const std::filesystem::path& relative) const {
    return std::filesystem::exists(folder_ / relative);
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path previous_;
  std::filesystem::path folder_;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
};

}  // namespace tablepeek_test
