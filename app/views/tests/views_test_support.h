#pragma once
// Shared set-up of the list-view tests: one QApplication (offscreen), the platform loop on a
// virtual clock driven through the Qt loop driver, a temporary program folder, and the real
// stock master and screening collections fed with server-shaped arrays through their own readers.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/json_types.h"
#include "platform/message_manager.h"
#include "platform/qt/loop_driver.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace views_test {

using namespace std::chrono_literals;

// A stock of the master as the data server sends it (full form).
struct TestStock {
  std::string Code;
  std::string Name;
  int Market = 1;  // 1 KOSPI, 2 KOSDAQ
  int Open = 10000, High = 10500, Low = 9900, Close = 10200;
  int Base = 10000;  // SP; limits are +-30 %
  long long Volume = 1000;
  bool Managed = false;
  double F = 0, K = 0, M = 0;  // the master's investor flows
  int W52High = 12000, W52Low = 8000;
};

TJsonArray StockJA(const TestStock& stock);
// [code, [S, T, FK, F, K, M, R], [filter, exclude, cond-exit, white-list, visible]].
TJsonArray SPLogicJA(const std::string& code, double f, double k, double m, int filterBits = 1);

// The message to every receiver of the default manager, as a collection announces it.
inline void Send(const platform::TMessageBase& message) {
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
}

class ViewsTest : public ::testing::Test {
 protected:
  ViewsTest();
  ~ViewsTest() override;

  // The master replaced by these stocks.
  void LoadStocks(const std::vector<TestStock>& stocks);
  // A pushed change of the investor-flow screening collection.
  void PushSPLogic(const std::string& code, double f, double k, double m, int filterBits = 1);
  void RemoveSPLogic(const std::string& code);
  // One execution of the stock at the new close.
  void Tick(const std::string& code, int close, long long volume);
  void Advance(platform::Duration by) { loop_.Advance(by); }

  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop loop_;
  platform::qt::LoopDriver driver_{loop_.Loop()};
};

}  // namespace views_test
