/*
 * Connects the real client core to a loopback server, so that a screen test changes the stock
 * master and the custom lists through server frames. The constructor waits for the connection,
 * which the sending methods rely on. Each of them then builds a frame as JSON text, sends it and
 * runs the loop until the client shows the effect. The static helpers work on the chart windows
 * and on tree rows and need no frames.
 */
#include "app/forms/screens/tests/screens_test_support.h"

#include <QTest>

#include "app/client/client_core.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/chart_main.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/stock_items.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"

namespace screens_test {
namespace {

using namespace std::chrono_literals;

// Code and name go into the JSON text unescaped, so neither may contain a quote or a backslash.
std::string FullStock(const TestStock& stock) {
  return std::string("[\"") + stock.Code + "\",\"" + stock.Name +
         "\",[0,1000,1000,1000,1000,1,1],1,1000,1000,1300,700,0,0,0,0,0]";
}

// Counts the announcements of one message type while it lives.
template <class M>
class Announcements {
 public:
  // The handler holds this, so the object must stay where it was built until the destructor has
  // unsubscribed it.
  Announcements() {
    id_ = platform::TMessageManager::DefaultManager().Subscribe<M>(
        [this](const void*, const M&) { ++count_; });
  }
  ~Announcements() { platform::TMessageManager::DefaultManager().Unsubscribe(typeid(M), id_); }
  int Count() const { return count_; }

 private:
  platform::TMessageManager::SubscriptionId id_{};
  int count_ = 0;
};

}  // namespace

ScreensTest::ScreensTest() {
  EXPECT_TRUE(server_.IsRunning());
  TServerSettings& settings = ServerSettings();
  // The address has to be in the settings before the core is activated.
  settings.Host = "127.0.0.1";
  settings.DataWebSocketPort = server_.Port();
  ClientCore().SetActive(true);
  EXPECT_TRUE(WaitFor([] { return ProtoClient().IsConnected(); }));
}

// The body runs before the members are destroyed, so the core is inactive before server_ goes
// away.
ScreensTest::~ScreensTest() { ClientCore().SetActive(false); }

void ScreensTest::SendMaster(const std::vector<TestStock>& stocks) {
  std::string master = "[";
  for (const TestStock& stock : stocks) {
    if (master.size() > 1) master += ',';
    master += "[" + FullStock(stock) + "]";
  }
  master += "]";
  server_.SendCommand(27, master);
  // The count alone would already hold when two stocks replace two others, so the last code is
  // looked up too. An empty master has no last code and is waited for by its count of zero.
  ASSERT_TRUE(WaitFor([&] {
    return StockItems().Count() == static_cast<int>(stocks.size()) &&
           (stocks.empty() || StockItems().Find(stocks.back().Code) != nullptr);
  }));
}

void ScreensTest::SendItems(int dataId, const std::vector<std::string>& itemsJson) {
  std::string items = "[";
  for (const std::string& item : itemsJson) {
    if (items.size() > 1) items += ',';
    items += item;
  }
  items += "]";
  // Subscribed before the frame leaves, so that the announcement can't be missed and earlier loads
  // aren't counted.
  Announcements<TMsgCustomItemsLoaded> loaded;
  server_.SendCommand(192, "[" + std::to_string(dataId) + "," + items + "]");
  ASSERT_TRUE(WaitFor([&] { return loaded.Count() > 0; })) << dataId;
}

void ScreensTest::SendChange(int dataId, const std::string& itemId, int changeType,
                             const std::string& itemJson) {
  Announcements<TMsgCustomItemChange> changed;
  server_.SendCommand(196, "[" + std::to_string(dataId) + ",\"" + itemId + "\"," +
                               std::to_string(changeType) + "," + itemJson + "]");
  ASSERT_TRUE(WaitFor([&] { return changed.Count() > 0; })) << dataId;
}

void ScreensTest::DropDataWebSocket() {
  // Refusing comes first, or the client could connect again before the wait has seen it
  // disconnected.
  server_.SetRefuseNew(true);
  server_.DropConnections();
  ASSERT_TRUE(WaitFor([] { return !ProtoClient().IsConnected(); }));
}

void ScreensTest::ReconnectDataWebSocket() {
  server_.SetRefuseNew(false);
  // At most ten rounds, each moving the loop 10 s ahead and then waiting up to 1000 ms for the
  // connection.
  for (int i = 0; i < 10 && !ProtoClient().IsConnected(); ++i) {
    loop_.Advance(10s);
    tavu_testing::RunUntil(
        loop_.Loop(), [] { return ProtoClient().IsConnected(); }, 1000ms);
  }
  ASSERT_TRUE(ProtoClient().IsConnected());
}

std::string ScreensTest::ChartStock() {
  if (TChartForm* form = ChartCore().GetLastActivatedChartForm()) return form->StockCode();
  const std::vector<TChartForm*> forms = ChartCore().Forms();
  return forms.empty() ? std::string() : forms.front()->StockCode();
}

void ScreensTest::SetChartStock(const std::string& code) { ChartCore().ShowForm(code); }

void ScreensTest::ClickRow(platform::qt::TVirtualStringTree& tree,
                           platform::qt::PVirtualNode node) {
  const platform::TRect cell = tree.GetDisplayRect(node, 0);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(cell.Left + 5, cell.Top + 5));
}

std::vector<std::string> ScreensTest::Names(platform::qt::TVirtualStringTree& tree) {
  std::vector<std::string> names;
  for (auto node = tree.GetFirst(); node != nullptr; node = tree.GetNext(node))
    names.push_back(tree.Text(node, 0));
  return names;
}

std::string ScreensTest::FocusedName(platform::qt::TVirtualStringTree& tree) {
  const auto node = tree.FocusedNode();
  // No focused row and a focused row without text both give an empty string.
  return node == nullptr ? std::string() : tree.Text(node, 0);
}

// "005930" gives ["005930",[1,0,0,0,1]], ready for SendItems or SendChange.
std::string VPItem(const std::string& code) { return "[\"" + code + "\",[1,0,0,0,1]]"; }

}  // namespace screens_test
