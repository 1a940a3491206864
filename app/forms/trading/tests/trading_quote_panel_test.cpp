// The quote panel on its own: the prices its labels hand on (and the name label that has none),
// the labels of a master entry and of none, including the name labels it keeps for the window's
// stock rows, the fill-strength bar's reset on the virtual clock, and the execution list's columns.

#include "app/forms/trading/trading_quote_panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QFontMetrics>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/che_items.h"
#include "app/broker/open_api_events.h"
#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"
#include "platform/qt/virtual_tree.h"
#include "platform/singletons.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

// Drives the quote panel inside a shown window, on a virtual clock and with a temporary program
// folder. The fixture builds the panel's labels and lists and records the prices it hands on; the
// tests then feed it stock data, clicks, volumes and an execution event, and read the outcome back
// from widgets found by object name. The function below supplies a master list of one stock, whose
// price of 71,100 occurs once among its values, so a label that reads another field shows up as a
// wrong number.
TJsonArray OneStockMasterJA() {
  const double today = platform::Date() + 0.4;
  TJsonArray ja = TJsonArray::array(
      {"111110", "한빛전자", TJsonArray::array({today, 70500, 71300, 70400, 71100, 1523407, 0}), 1,
       70500, 70500, 91600, 49400, 0, 0, 0, 0, 0});
  ja.push_back(TJsonArray::array({90000, 0, 95000, 0, 50000, 0, 48000, 0}));
  return TJsonArray::array({ja});
}

// The declaration order matters: window_ is destroyed before loop_ and folder_, and TearDown
// resets the platform while all three still exist. The widgets are held by plain pointers and stay
// owned by the Qt tree under window_.
class TradingQuotePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = new TTradingQuotePanel(&window_);
    nameLabel_ = panel_->AddNameLabel(&window_, "StockNameLabel");
    sisePage_ = panel_->BuildSisePage(&window_);
    tradeLabels_ = panel_->BuildTradeLabels(&window_);
    panel_->CreateLists();
    // Appending instead of keeping the last price lets a test tell no call from a call with 0, and
    // notice a double call.
    panel_->SetOnPrice([this](int64_t price) { prices_.push_back(price); });
    window_.show();
  }
  void TearDown() override { platform::ResetForTesting(); }
  QLabel* LabelOf(const char* name) const { return window_.findChild<QLabel*>(name); }

  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop loop_;
  QWidget window_;
  TTradingQuotePanel* panel_ = nullptr;
  QLabel* nameLabel_ = nullptr;
  QWidget* sisePage_ = nullptr;
  QWidget* tradeLabels_ = nullptr;
  std::vector<int64_t> prices_;
};

// An empty list and {0} are different outcomes: the "-" of TradeDLLabel still calls the handler,
// with 0, while a click on the name or volume label must not call it.
TEST_F(TradingQuotePanelTest, PriceLabelsHandTheirPriceOnAndTheNameLabelNone) {
  struct Case {
    const char* label;
    const char* text;
    std::vector<int64_t> handed;
  };
  const Case kCases[] = {{"TradePriceLabel", "71,100", {71100}},
                         {"TradeULLabel", "91,600", {91600}},
                         {"TradeDLLabel", "-", {0}},
                         {"VI1Label", "70,000", {70000}},
                         {"HogaStockName", "한빛전자", {}},
                         // Not a price label: the click stays the label's own.
                         {"TradeVolLabel", "1,523,407", {}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    // The recorder lives for the whole test, so a price from the previous row would otherwise
    // count for this one.
    prices_.clear();
    QLabel* label = LabelOf(c.label);
    ASSERT_NE(label, nullptr);
    label->setText(QString::fromUtf8(c.text));
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(prices_, c.handed);
  }
}

TEST_F(TradingQuotePanelTest, LabelsShowTheMasterEntryAndZerosWithoutOne) {
  ASSERT_TRUE(StockItems().FromJA(OneStockMasterJA()));
  panel_->SetItems(StockItems().Find("111110"), nullptr);
  EXPECT_TRUE(panel_->UpdateStockItemUI());
  // The window's own name label is kept with the panel's.
  for (const char* name : {"StockNameLabel", "HogaStockName"}) {
    EXPECT_EQ(LabelOf(name)->text().toStdString(), "한빛전자") << name;
  }
  EXPECT_EQ(LabelOf("PriceLabel")->text().toStdString(), "71,100");

  // With no stock the update reports false but still rewrites the labels, so the previous stock's
  // name and price do not stay on screen.
  panel_->SetItems(nullptr, nullptr);
  EXPECT_FALSE(panel_->UpdateStockItemUI());
  EXPECT_TRUE(nameLabel_->text().isEmpty());
  EXPECT_EQ(LabelOf("PriceLabel")->text().toStdString(), "0");
  EXPECT_EQ(LabelOf("MarketCapLabel")->text().toStdString(), "0");
}

TEST_F(TradingQuotePanelTest, FillBarMovesOnlyAfterActivationTodayAndResetsAfterHalfASecond) {
  panel_->UpdateCheSpectrum(100, 2);
  EXPECT_EQ(panel_->CheProgressBar()->value(), 0);  // never activated
  // Moves the clock by the minimum gap, so the ignored first call cannot hold back the second one.
  loop_.Advance(std::chrono::milliseconds(TTradingQuotePanel::kCheSpectrumMinGapMs));
  panel_->SetLastActivateTime(platform::Now());
  panel_->UpdateCheSpectrum(100, 2);
  // 24 is also the position the trading rules test expects for a volume of 100.
  EXPECT_EQ(panel_->CheProgressBar()->value(), 24);
  EXPECT_TRUE(panel_->IsCheSpectrumTimerRunning());
  loop_.Advance(std::chrono::milliseconds(TTradingQuotePanel::kCheSpectrumIntervalMs));
  EXPECT_EQ(panel_->CheProgressBar()->value(), 0);
  EXPECT_EQ(panel_->CheSpectrumPosition(), 0);
}

// The execution list: each caption stands over what its column shows, and the time, which has no
// caption, gets the width that shows it whole.
TEST_F(TradingQuotePanelTest, EachExecutionColumnShowsWhatItsCaptionSays) {
  auto* tree = window_.findChild<platform::qt::TVirtualStringTree*>("MiniCheVST");
  ASSERT_NE(tree, nullptr);
  panel_->SetItemCode("111110");
  OpenApi::Data::CheItems::TCheItem che;
  che.ItemCode = "111110";
  che.CurrPrice = 70100;
  che.StdPrice = 69500;
  che.CVolume = 1523;
  che.CheTime = platform::Date() + platform::EncodeTime(10, 16, 2, 0);
  // The row count is checked without advancing the loop, so the panel has to add the row before
  // Post returns. The execution carries the same item code as the panel.
  OpenApi::Events::OpenApiEvents().Post<OpenApi::Data::CheItems::TCheItem>(this, che);
  ASSERT_EQ(tree->RootNodeCount(), 1u);

  std::map<std::string, std::string> byCaption;
  auto& columns = tree->Header().Columns();
  // Stays -1 when no visible column lacks a caption, which the check on timeColumn below turns
  // into a failure instead of a bad index.
  int timeColumn = -1;
  for (int i = 0; i < columns.Count(); ++i) {
    if (!columns[i].Options().Contains(platform::qt::TVTColumnOption::coVisible)) continue;
    if (columns[i].Text().empty()) {
      timeColumn = i;
      continue;
    }
    byCaption[columns[i].Text()] = tree->Text(tree->GetFirst(), i);
  }
  // Comparing whole maps ignores the column order but fails on an extra captioned column, and on
  // 69,500 shown in place of 70,100.
  EXPECT_EQ(byCaption,
            (std::map<std::string, std::string>{{"체결가", "70,100"}, {"체결량", "1,523"}}));
  ASSERT_GE(timeColumn, 0);
  EXPECT_EQ(tree->Text(tree->GetFirst(), timeColumn), "10:16:02");
  // Measured with the tree's own font, so the check holds whatever font the machine uses.
  EXPECT_GE(columns[timeColumn].Width(), QFontMetrics(tree->font()).horizontalAdvance("10:16:02"));
}

}  // namespace
