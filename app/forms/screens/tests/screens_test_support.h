#pragma once
// Support of the screen tests: the forms fixture with the loopback application server's data
// websocket connected to the client core, so that the collections are fed the program's way
// (frames of the server through the core's dispatch), the stock master as the server sends it,
// the chart window the screens open, and a user's click on a row of a tree.

#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/forms/tests/forms_test_app.h"
#include "platform/qt/virtual_tree_types.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"

namespace platform::qt {
class TVirtualStringTree;
}

namespace screens_test {

struct TestStock {
  const char* Code;
  const char* Name;
};

class ScreensTest : public forms_test::FormsTest {
 protected:
  ScreensTest();
  ~ScreensTest() override;

  template <class Condition>
  bool WaitFor(Condition&& condition) {
    return tavu_testing::RunUntil(loop_.Loop(), std::forward<Condition>(condition));
  }
  // The stock master (command 27) of these stocks, waited for.
  void SendMaster(const std::vector<TestStock>& stocks);
  // A whole list (192) of the DataId: its items' arrays as JSON texts; waits until the collection
  // announced the load.
  void SendItems(int dataId, const std::vector<std::string>& itemsJson);
  // One change (196): 0 add, 1 update, 2 remove; waits for its announcement.
  void SendChange(int dataId, const std::string& itemId, int changeType,
                  const std::string& itemJson);
  // Drops the data websocket and waits until the client saw it; Reconnect brings it back.
  void DropDataWebSocket();
  void ReconnectDataWebSocket();

  // The stock of the chart window the screens show their stocks in; empty when none.
  static std::string ChartStock();
  // The chart window's stock becomes `code`, as if the user chose it elsewhere.
  static void SetChartStock(const std::string& code);
  // A user's click on the row (a focus change first, then the click).
  static void ClickRow(platform::qt::TVirtualStringTree& tree, platform::qt::PVirtualNode node);
  // The rows' stock codes in tree order ("" for rows without one), by the column 0 text.
  static std::vector<std::string> Names(platform::qt::TVirtualStringTree& tree);
  static std::string FocusedName(platform::qt::TVirtualStringTree& tree);

  tavu_testing::LoopbackAppServer server_;
};

// A chart-capture item of the stock, visible.
std::string VPItem(const std::string& code);

}  // namespace screens_test
