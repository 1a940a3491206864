#pragma once
// What the Kyobo back end's tests share: a virtual-clock loop, a temporary program folder, the
// log lines written while the fixture lives, and the process-wide objects freed afterwards.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/my_log.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace kyobo_testing {

class KyoboTest : public testing::Test {
 protected:
  KyoboTest() {
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      log_.push_back(std::string(tag) + ":" + std::string(message));
    });
  }
  ~KyoboTest() override {
    platform::ResetForTesting();
    MyDebug().SetOnLog({});
  }

  // The lines that contain `part`.
  std::vector<std::string> LogLines(std::string_view part) const {
    std::vector<std::string> lines;
    for (const auto& line : log_) {
      if (line.find(part) != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
  bool Logged(std::string_view part) const { return !LogLines(part).empty(); }

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop loop_;
  std::vector<std::string> log_;
};

// A zero-filled record of `size` bytes with texts written at their offsets.
class RecordBuilder {
 public:
  explicit RecordBuilder(size_t size, char fill = ' ') : bytes_(size, fill) {}
  RecordBuilder& Put(size_t offset, std::string_view text) {
    for (size_t i = 0; i < text.size() && offset + i < bytes_.size(); ++i) {
      bytes_[offset + i] = text[i];
    }
    return *this;
  }
  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace kyobo_testing
