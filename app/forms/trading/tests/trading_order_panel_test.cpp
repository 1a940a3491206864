// The order panel on its own over the real Quorel core and the simulated broker: an order from
// the panel's own password line to the broker, the window's switch over the account box, and
// the orders that never leave.

#include "app/forms/trading/trading_order_panel.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/open_api_libs_types.h"
#include "app/broker/open_api_types.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/ui/spin_edit.h"
#include "platform/dialogs.h"
#include "testing/quorel/quorel_core_fixture.h"

namespace {

using OpenApi::Libs::Types::TMarketStatusEx;
using OpenApi::Types::TRealTimeItemDataType;
using Side = TTradingOrderPanel::TTradeSide;

constexpr char kTradedStock[] = "111110";  // the stand-in's 한빛전자

class TradingOrderPanelTest : public quorel_core_test::QuorelCoreFixture {
 protected:
  void SetUp() override {
    QuorelCoreFixture::SetUp();
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    UseManualFills();
    CreateCore();
    ASSERT_TRUE(SignIn());
    core_->SetMarketStatus(TMarketStatusEx::msOpen);
    Run();
    panel_ = std::make_unique<TTradingOrderPanel>(nullptr, disableEvent_);
    panel_->SetOnAcctPwdSubmitted([this] { ++submitted_; });
    panel_->show();
    panel_->UpdateTradeUI();
  }
  void TearDown() override {
    panel_.reset();
    platform::SetDialogs(nullptr);
    EXPECT_FALSE(AnyLogHoldsSecret());
    QuorelCoreFixture::TearDown();
  }
  // The stock's trade item as the broker's execution feed makes it.
  void TradeStock() {
    core_->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, kTradedStock, false);
    Run();
    sim_.PushAuto("11", kTradedStock, "");
    Run();
    panel_->SetStock(kTradedStock, core_->TradeItems()->Find(kTradedStock));
    ASSERT_TRUE(panel_->HasTradeItem());
  }
  QString PwdColour() const {
    return panel_->findChild<QWidget*>("AccPwdPanel")->property("PwdColor").toString();
  }
  static int64_t Value(const TSpTBXSpinEdit* box) { return box->ValueAsInteger(); }

  bool disableEvent_ = false;
  int submitted_ = 0;
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::unique_ptr<TTradingOrderPanel> panel_;
};

TEST_F(TradingOrderPanelTest, AnOrderLeavesThroughThePanelsOwnPasswordLine) {
  TradeStock();
  panel_->BuyInit();
  EXPECT_EQ(Value(panel_->PriceBox(Side::Buy)), core_->TradeItems()->Find(kTradedStock)->CurrPrice());
  EXPECT_EQ(PwdColour(), "#fef395");
  panel_->AcctPwdEdit()->setText(quorel_core_test::kAcctPwd);
  panel_->SubmitAcctPwd();
  Run();
  EXPECT_EQ(submitted_, 1);
  ASSERT_TRUE(core_->Accounts()->IsAcctPwdVerified(quorel_core_test::kAcctNo));
  panel_->ApplySelectedAcct();
  EXPECT_EQ(PwdColour(), "#b8e3fe");
  // A verified account is not sent again.
  panel_->SubmitAcctPwd();
  EXPECT_EQ(submitted_, 1);

  panel_->SetPriceFromScreen(70900);
  panel_->QtyBox(Side::Buy)->SetValueAsInteger(3);
  EXPECT_EQ(Value(panel_->TotalBox(Side::Buy)), 212700);
  panel_->PlaceOrder(Side::Buy);
  EXPECT_EQ(Value(panel_->QtyBox(Side::Buy)), 0);
  Run();
  EXPECT_EQ(Input("100001", "jong_code"), kTradedStock);
  EXPECT_EQ(Input("100001", "order_cnt"), "3");
  EXPECT_EQ(Input("100001", "order_price"), "70900");
  EXPECT_FALSE(panel_->TradeMsgText().empty());
  EXPECT_EQ(panel_->TradeMsgText().find(quorel_core_test::kAcctPwd), std::string::npos);
}

TEST_F(TradingOrderPanelTest, TheWindowsSwitchHoldsTheAccountBoxWhileItFillsItsBoxes) {
  ASSERT_EQ(panel_->AcctNoCombBox()->count(), 2);
  panel_->AcctPwdEdit()->setText("typed");
  disableEvent_ = true;
  panel_->AcctNoCombBox()->setCurrentIndex(1);
  EXPECT_EQ(panel_->AcctPwdEdit()->text(), "typed");  // not applied meanwhile
  disableEvent_ = false;
  panel_->AcctNoCombBox()->setCurrentIndex(0);
  EXPECT_TRUE(panel_->AcctPwdEdit()->text().isEmpty());  // the unverified account, applied
  EXPECT_EQ(PwdColour(), "#fef395");
  // The panel restores the switch after filling the box itself.
  panel_->UpdateTradeUI();
  EXPECT_FALSE(disableEvent_);
}

TEST_F(TradingOrderPanelTest, OrdersThatCannotBeSentNeverReachTheBroker) {
  // No trade item: said in red in the message line.
  panel_->QtyBox(Side::Buy)->SetValueAsInteger(1);
  panel_->PlaceOrder(Side::Buy);
  EXPECT_EQ(panel_->TradeMsgText(), TTradingOrderPanel::kNoTradeItemText);
  EXPECT_EQ(panel_->TradeMsgLabel()->palette().color(QPalette::WindowText),
            QColor(QRgb(TTradingOrderPanel::kErrorColor)));
  panel_->PercentQty(Side::Buy, 100);
  EXPECT_EQ(Value(panel_->QtyBox(Side::Buy)), 0);

  // A trade item without a verified password, then without a quantity: a dialog each.
  TradeStock();
  panel_->QtyBox(Side::Buy)->SetValueAsInteger(1);
  panel_->PlaceOrder(Side::Buy);
  panel_->AcctPwdEdit()->setText(quorel_core_test::kAcctPwd);
  panel_->SubmitAcctPwd();
  Run();
  panel_->QtyBox(Side::Buy)->SetValueAsInteger(0);
  panel_->PlaceOrder(Side::Buy);
  Run();
  std::vector<std::string> texts;
  for (const auto& request : dialogs_->Messages()) texts.push_back(request.text);
  EXPECT_EQ(texts, (std::vector<std::string>{TTradingOrderPanel::kPwdNotEnteredText,
                                             TTradingOrderPanel::kQtyText}));
  EXPECT_TRUE(Input("100001", "jong_code").empty());
}

}  // namespace
