#pragma once
// Test support: the lines the program's logger writes while a LogLines lives, counted by a part
// of their text. The logger calls back on its own thread; Count flushes it first.

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/my_log.h"

namespace foundation_test {

class LogLines {
 public:
  LogLines() {
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view) {
      std::scoped_lock lock(mutex_);
      lines_.emplace_back(message);
    });
  }
  ~LogLines() {
    MyDebug().SetOnLog({});
    MyLogEx().Flush();
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  int Count(std::string_view part) {
    MyLogEx().Flush();
    std::scoped_lock lock(mutex_);
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }

 private:
  std::mutex mutex_;  // guards lines_
  std::vector<std::string> lines_;
};

}  // namespace foundation_test
