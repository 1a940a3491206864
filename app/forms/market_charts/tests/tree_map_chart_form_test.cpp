// The embeddable tree map on the fixture tree-map page: its first navigation and the busy cover,
// the tree it sends, and what the page's clicks open.
#include "app/forms/market_charts/tree_map_chart_form.h"

#include <gtest/gtest.h>

#include <QRect>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/client/client_messages.h"
#include "app/forms/chart_main.h"
#include "app/forms/market_charts/tests/market_charts_test_support.h"
#include "app/forms/market_charts/theme_screen.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/stock_items.h"
#include "platform/message_manager.h"
#include "platform/qt/web_view.h"

namespace {

using Json = nlohmann::json;
using market_charts_test::PageCalls;

class TreeMapChartFormTest : public forms_test::FormsTest {
 protected:
  TreeMapChartFormTest() {
    EXPECT_TRUE(StockItems().FromJA(market_charts_test::MasterJA()));
    market_charts::SetOpenThemeScreen([this](const std::string& setId, const std::string& name) {
      themes_.push_back(setId + "/" + name);
    });
    owner_.resize(600, 400);
  }
  ~TreeMapChartFormTest() override { market_charts::SetOpenThemeScreen({}); }

  TTreeMapChartParams StockParams() {
    TTreeMapChartParams params;
    params.ChartType = TTreeMapChartType::ctStocks;
    params.ChartId = "crRank";
    params.ChartTitle = "상승률 '상위'";
    params.MaxCount = 14;
    params.Callback = [this](TTreeMapChartData& data, int maxCount) {
      maxCounts_.push_back(maxCount);
      for (const auto& stock : market_charts_test::kStocks) {
        data.AddStockData("상승률 상위", StockItems().Find(stock.Code));
      }
    };
    return params;
  }

  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::ProcessEventsUntil(std::forward<Condition>(condition),
                                            tavu_testing::kPageWaitLimit, &loop_.Loop());
  }

  QWidget owner_;
  std::vector<std::string> themes_;
  std::vector<int> maxCounts_;
};

TEST_F(TreeMapChartFormTest, ItListensToTicksWhileItLives) {
  const auto& manager = platform::TMessageManager::DefaultManager();
  const std::type_index tick(typeid(TMsgCheDataRemote));
  ASSERT_FALSE(manager.HasSubscribers(tick));
  auto* form = new TTreeMapChartForm(&owner_);
  EXPECT_TRUE(manager.HasSubscribers(tick));
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCheDataRemote(Data::Types::TNetCheData{}));
  delete form;
  EXPECT_FALSE(manager.HasSubscribers(tick));
}

TEST_F(TreeMapChartFormTest, TheLoadedPageGetsTheWholeTreeAndTheCoverGoes) {
  market_charts_test::TreeMapPageServer server;
  ASSERT_TRUE(server.IsRunning());
  auto* form = new TTreeMapChartForm(&owner_);
  std::vector<std::string> titles;
  form->ShowForm(StockParams(), [&](const std::string& title) { titles.push_back(title); }, {});
  owner_.show();
  EXPECT_TRUE(form->CoverPanel()->isVisible());
  EXPECT_FALSE(form->PopupClosePanel()->isVisible());

  ASSERT_TRUE(Wait([&] { return form->WebView2PageLoaded(); }));
  EXPECT_NE(form->TreeMapURL().find("/Tavu/treemap.html?chart=crRank&ts="), std::string::npos);
  EXPECT_EQ(form->windowTitle().toStdString(), "crRank");
  Json calls;
  ASSERT_TRUE(Wait([&] {
    calls = PageCalls(*form, &loop_.Loop());
    return calls.is_array() && !calls.empty();
  }));
  const Json& root = calls[0][1][0];
  EXPECT_EQ(root["id"], "crRank");
  EXPECT_EQ(root["name"], "상승률 '상위'");  // the quote reaches the page as it stands
  EXPECT_EQ(root["ct"], 0);
  ASSERT_EQ(root["children"].size(), 3u);
  EXPECT_EQ(root["children"][2]["sc"], "035420");
  EXPECT_EQ(calls[0][2], Json({{"ct", 0}}));
  EXPECT_EQ(maxCounts_, std::vector<int>{14});

  // The cover stays 400 ms after the load.
  EXPECT_TRUE(form->CoverPanel()->isVisible());
  AdvanceMs(399);
  EXPECT_TRUE(form->CoverPanel()->isVisible());
  AdvanceMs(1);
  EXPECT_FALSE(form->CoverPanel()->isVisible());
  EXPECT_FALSE(form->CoverPanel()->Busy());

  // Every load sends the tree again, rebuilt.
  form->LoadChartData();
  ASSERT_TRUE(Wait([&] { return PageCalls(*form, &loop_.Loop()).size() == 2; }));
  EXPECT_EQ(maxCounts_.size(), 2u);

  // The page's own posted string: a title click.
  tavu_testing::RunPageScript(*form->EdgeBrowser(), R"(postClick(2, {"name": "상승률 상위"}); 1)",
                              &loop_.Loop());
  ASSERT_TRUE(Wait([&] { return !titles.empty(); }));
  EXPECT_EQ(titles, std::vector<std::string>{"상승률 상위"});
}

TEST_F(TreeMapChartFormTest, ClicksOpenTheThemeTheStockOrTheOwnersEvent) {
  forms_test::LogRecorder log;
  auto* tile = new TTreeMapChartForm(&owner_);
  std::vector<std::string> titles;
  tile->ShowForm(StockParams(), [&](const std::string& title) { titles.push_back(title); }, {});

  tile->DoWebMessage(R"m({"c":1,"d":{"nt":2,"ct":1,"id":"theme1","tid":"2차전지(소재)"}})m");
  EXPECT_EQ(themes_, std::vector<std::string>{"theme1/2차전지(소재)"});

  // Without a stock event the stock's chart opens.
  tile->DoWebMessage(R"({"c":1,"d":{"nt":2,"ct":0,"sc":"005930"}})");
  ASSERT_NE(ExistingChartCore(), nullptr);
  EXPECT_EQ(ChartCore().Forms()[0]->StockCode(), "005930");

  // With one, the owner gets the stock; an unknown stock reaches nobody.
  auto* popup = new TTreeMapChartForm(&owner_);
  std::vector<std::string> stocks;
  TTreeMapChartParams params = StockParams();
  params.IsPopupMode = true;
  popup->ShowForm(
      params, [&](const std::string& title) { titles.push_back(title); },
      [&](const std::string& code) { stocks.push_back(code); });
  owner_.show();
  popup->resize(800, 500);
  EXPECT_TRUE(popup->PopupClosePanel()->isVisible());
  // In the top right corner, clear of the title at the left.
  const QRect closeArea = popup->PopupClosePanel()->geometry();
  EXPECT_EQ(closeArea.top(), 0);
  EXPECT_EQ(closeArea.right(), popup->width() - 1);
  EXPECT_GT(closeArea.left(), popup->width() / 2);
  popup->DoWebMessage(R"({"c":1,"d":{"nt":2,"ct":3,"sc":"000660"}})");
  popup->DoWebMessage(R"({"c":1,"d":{"nt":2,"ct":0,"sc":"999999"}})");
  EXPECT_EQ(stocks, std::vector<std::string>{"000660"});

  // A malformed message changes nothing and logs one line.
  const size_t lines = log.Lines().size();
  popup->DoWebMessage(R"({"c":2,"d":{"name":7}})");
  EXPECT_EQ(log.Lines().size(), lines + 1);
  EXPECT_TRUE(titles.empty());

  popup->DoWebMessage(R"({"c":2,"d":{"name":"상승률 상위"}})");
  EXPECT_TRUE(log.Contains("트리맵차트", "HeaderClick!|상승률 상위"));
  popup->PopupCloseButton()->click();
  EXPECT_EQ(titles, (std::vector<std::string>{"상승률 상위", "상승률 '상위'"}));
}

}  // namespace
