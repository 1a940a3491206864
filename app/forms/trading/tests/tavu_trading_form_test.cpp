// The order window over the real Quorel core and the simulated broker: the order road from the
// password to the position, the checks before an order, the order entry, cancelling, the stock
// boxes, the labels, the fill-strength bar and the account tabs; the data server's requests at
// the loopback application server.

#include "app/forms/trading/tavu_trading_form.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/broker/open_api_libs_types.h"
#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/stock_pickers.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/spin_edit.h"
#include "app/views/custom_miche_vst.h"
#include "app/views/stock_list_vst.h"
#include "platform/dialogs.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/qt_app.h"
#include "testing/quorel/quorel_core_fixture.h"
#include "testing/run_until.h"

// Runs the order window on a client core and a simulated broker, so a test can compare what the
// widgets show with what the broker received. The fixture signs in and opens the market; a test
// then shows a window, picks a stock, submits the account password and fills in the order boxes.
// Work is carried on by the event loop, so a test runs the loop before it reads the broker's
// inputs and refreshes before it reads the account lists. Each layout has one shared window:
// asking again returns the same one until it is deleted, which is how tests reopen it.
TAVU_QT_TEST_APP();

namespace {

using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEventType;
using OpenApi::Libs::Types::TDongsiType;
using OpenApi::Libs::Types::THogaLines;
using OpenApi::Libs::Types::TMarketStatusEx;
using Side = TTavuTradingForm::TTradeSide;

constexpr char kStock[] = "111110";  // the stand-in's 한빛전자: 71,100, limits 49,400 to 91,600
constexpr char kHeldStock[] = "111120";         // 20 shares held
constexpr char kAcctDisp[] = "2012-3456-7801";  // as the broker shows it

// The stand-in's stocks and twenty more for the recent-stock lists.
TJsonArray MasterJA() {
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  // The factors 1.3 and 0.7 are plain integer products: 70500 gives 91650 and 49350. The tests
  // expect 91,600 and 49,400, the broker's own limits, which arrive with the execution that
  // ReadyForm pushes. A test that needs the exact limits therefore has to start from ReadyForm.
  const auto add = [&](const std::string& code, const std::string& name, int sp, int c) {
    TJsonArray ja = TJsonArray::array(
        {code, name, TJsonArray::array({today, sp, c + 200, sp - 100, c, 1523407, 0}), 1, sp, sp,
         sp * 13 / 10, sp * 7 / 10, 0, 0, 0, 0, 0});
    // The 95000 here is what the label test later reads as "95,000" in TradeW52HLabel.
    ja.push_back(TJsonArray::array({90000, 0, 95000, 0, 50000, 0, 48000, 0}));
    master.push_back(std::move(ja));
  };
  add("111110", "한빛전자", 70500, 71100);
  add("111120", "대양반도체", 132000, 132000);
  add("111130", "누리화학", 50000, 50000);
  // Codes 200010 to 200030 with the names 종목0 to 종목20: 21 stocks, one more than the stock boxes
  // keep, so the recent-stock test can push one out. The shared start of the names also lets a
  // typed 종목 open the list with enough rows to page through.
  for (int i = 0; i < 21; ++i)
    add("2000" + std::to_string(10 + i), "종목" + std::to_string(i), 1000, 1000);
  return master;
}

// Reads the palette's WindowText role, the one a QLabel draws its text with.
QColor TextColour(const QLabel* label) { return label->palette().color(QPalette::WindowText); }

class TradingFormTest : public quorel_core_test::QuorelCoreFixture {
 protected:
  // The dialogs are replaced first, so that a message box is recorded instead of waiting for a
  // user, and the master is filled before the core signs in. Manual fills are chosen before the
  // core is created: an order then stays open until a test calls FillOrder, which the open-order
  // and cancel tests depend on.
  void SetUp() override {
    QuorelCoreFixture::SetUp();
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    ASSERT_TRUE(StockItems().FromJA(MasterJA()));
    UseManualFills();
    CreateCore();
    ASSERT_TRUE(SignIn());
    core_->SetMarketStatus(TMarketStatusEx::msOpen);
    Run();
  }
  // The windows are deleted while the core they work with still exists, since the base class tears
  // down last. Deleting a null pointer does nothing, so a layout the test never opened needs no
  // check. The search of the logs for the password comes after the windows are gone, so it also
  // covers what they log while closing.
  void TearDown() override {
    for (auto type : {TTavuTradingFormType::stComplex, TTavuTradingFormType::stSimple}) {
      delete ExistingTavuTradingForm(type);
    }
    platform::SetDialogs(nullptr);
    EXPECT_FALSE(AnyLogHoldsSecret());
    QuorelCoreFixture::TearDown();
  }

  // The complex layout shown on the stock, its password submitted.
  TTavuTradingForm& ReadyForm() {
    // The order matters: the stock is chosen and its execution pushed before the password goes
    // out, and the closing Refresh comes after the password is verified. Tests that start here can
    // rely on the price 71,100, the day's limits, the cash in the buy side's box and the holdings
    // being filled in.
    TTavuTradingForm& form = TavuTradingFormComplex();
    form.show();
    Run();
    form.ChangeStockCode(kStock, false);
    Run();
    sim_.PushAuto("11", kStock, "");  // the stock's execution: prices and limits
    Run();
    form.AcctPwdEdit()->setText(quorel_core_test::kAcctPwd);
    form.SubmitAcctPwd();
    Run();
    Refresh();
    return form;
  }
  // Oldest first, so back() is the latest message.
  std::vector<std::string> DialogTexts() const {
    std::vector<std::string> texts;
    for (const auto& request : dialogs_->Messages()) texts.push_back(request.text);
    return texts;
  }
  // The one-shot label refresh after a stock change.
  void AdvanceLabels() { Run(TTavuTradingForm::kUpdateStockItemUIIntervalMs); }
  static int64_t Value(const TSpTBXSpinEdit* box) { return box->ValueAsInteger(); }
  // Builds the object name from its parts, for example Buy + Limit + RadioButton. A name that does
  // not exist gives a null pointer, as findChild does.
  static QRadioButton* Kind(TTavuTradingForm& form, Side side, const char* kind) {
    const std::string name = std::string(side == Side::Buy ? "Buy" : "Sell") + kind + "RadioButton";
    return form.findChild<QRadioButton*>(QString::fromStdString(name));
  }
  static QLabel* LabelOf(TTavuTradingForm& form, const char* name) {
    return form.findChild<QLabel*>(name);
  }
  static platform::qt::TVirtualStringTree* Tree(TTavuTradingForm& form, const char* name) {
    return form.findChild<platform::qt::TVirtualStringTree*>(name);
  }
  // The code is kept as item data because the visible text of an entry is the stock's name.
  static std::vector<std::string> BoxCodes(const QComboBox* box) {
    std::vector<std::string> codes;
    for (int i = 0; i < box->count(); ++i)
      codes.push_back(box->itemData(i).toString().toStdString());
    return codes;
  }

  // Shared with the platform layer, so a test can still read the recorded messages through this
  // pointer.
  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
};

TEST_F(TradingFormTest, LimitBuyTravelsToTheBrokerAndComesBackAsAnOpenOrderThenAPosition) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  Run();
  // The simulated broker has two accounts; the first is selected without any action. The box shows
  // the number with dashes, while GetSelectedAcctNo returns the form used in requests.
  ASSERT_EQ(form.AcctNoCombBox()->count(), 2);
  EXPECT_EQ(form.AcctNoCombBox()->currentText().toStdString(), kAcctDisp);
  EXPECT_EQ(form.GetSelectedAcctNo(), quorel_core_test::kAcctNo);
  EXPECT_EQ(form.AcctPwdEdit()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(form.findChild<QWidget*>("AccPwdPanel")->property("PwdColor").toString(), "#fef395");

  // No Run between the stock change and the password here: both are handed in at once and worked
  // off together by the Run below.
  form.ChangeStockCode(kStock, false);
  form.AcctPwdEdit()->setText(quorel_core_test::kAcctPwd);
  form.SubmitAcctPwd();
  Run();
  ASSERT_TRUE(core_->Accounts()->IsAcctPwdVerified(quorel_core_test::kAcctNo));
  EXPECT_EQ(form.findChild<QWidget*>("AccPwdPanel")->property("PwdColor").toString(), "#b8e3fe");
  // Selecting the open-order tab also switches the broker's open-order query on, as the
  // account-tab test checks. Without it the Refresh calls below would have no reason to fill
  // MicheVST.
  form.SetTradeInfoTabType(TTradeInfoTabType::tiMiche);
  Refresh();

  ASSERT_TRUE(form.HasTradeItem());
  // The current price after the reset.
  EXPECT_EQ(Value(form.PriceBox(Side::Buy)), core_->TradeItems()->Find(kStock)->CurrPrice());
  // A price taken from the screen, then a quantity.
  form.SetPriceFromScreen(71000);
  // The total follows the quantity at once, without a turn of the loop: 10 x 71000 = 710000.
  form.QtyBox(Side::Buy)->SetValueAsInteger(10);
  EXPECT_EQ(Value(form.TotalBox(Side::Buy)), 710000);
  form.PlaceOrder(Side::Buy);
  // Checked before the loop runs: the quantity is emptied as the order is placed, not when the
  // broker answers.
  EXPECT_EQ(Value(form.QtyBox(Side::Buy)), 0);
  Run();
  // Input reads back one field of the request the broker received. In these tests a buy arrives as
  // 100001, a sell as 100002 and a cancel as 100004.
  EXPECT_EQ(Input("100001", "jong_code"), kStock);
  EXPECT_EQ(Input("100001", "meme_gubun"), "01");  // a buy
  EXPECT_EQ(Input("100001", "order_cnt"), "10");
  EXPECT_EQ(Input("100001", "order_price"), "71000");
  EXPECT_FALSE(form.TradeMsgText().empty());
  EXPECT_EQ(TextColour(form.TradeMsgLabel()), QColor(0x44, 0x44, 0x44));

  Refresh();
  auto* miche = Tree(form, "MicheVST");
  ASSERT_EQ(miche->RootNodeCount(), 1u);
  // The simulated broker numbers orders upwards from 10001, so the cancel test's second order is
  // 10002.
  EXPECT_EQ(miche->Text(miche->GetFirst(), 0), "10001");
  // Fills all 10 shares, so nothing is left open: the order's row must disappear and the 10 shares
  // must turn up as a position. A partial fill would leave the row in place.
  ASSERT_EQ(sim_.FillOrder(10001, 10, 0), QZASIM_OK);
  Run();
  Refresh();
  EXPECT_EQ(miche->RootNodeCount(), 0u);
  EXPECT_EQ(PositionQty(kStock), 10);
  form.SetTradeInfoTabType(TTradeInfoTabType::tiJango);
  auto* jango = Tree(form, "JangoVST");
  bool listed = false;
  // The account holds another stock from the start, so the row is searched for by name and not
  // expected at a fixed place.
  for (auto node = jango->GetFirst(); node; node = jango->GetNext(node)) {
    listed = listed || jango->Text(node, 0) == "한빛전자";
  }
  EXPECT_TRUE(listed);
  // The password stays in its box and in no text of the window.
  EXPECT_EQ(form.TradeMsgText().find(quorel_core_test::kAcctPwd), std::string::npos);
}

TEST_F(TradingFormTest, RefusedOrderShowsTheBrokersTextInRedAndKeepsTheEntry) {
  TTavuTradingForm& form = ReadyForm();
  Kind(form, Side::Sell, "Limit")->setChecked(true);
  form.SetPriceFromScreen(132000);
  form.ChangeStockCode(kHeldStock, false);
  Run();
  // A stock change puts the current price into the box, so the price meant for the order is set
  // after it. 131000 also differs from the stock's 132000, which makes an unwanted reset visible
  // below.
  form.SetPriceFromScreen(131000);
  form.QtyBox(Side::Sell)->SetValueAsInteger(3);
  // The reply is a raw string, so \r\n reaches the JSON parser as an escape and becomes a real
  // line break. The message line has room for one line and must show it as a single space.
  sim_.Script("100002", R"({"result": "error", "message": "주문 거부\r\n잔고 부족"})");  // a sell
  form.PlaceOrder(Side::Sell);
  Run();
  EXPECT_NE(form.TradeMsgText().find("주문 거부 잔고 부족"), std::string::npos)
      << form.TradeMsgText();
  EXPECT_EQ(TextColour(form.TradeMsgLabel()), QColor(0xFF, 0x4A, 0x4A));
  EXPECT_EQ(Value(form.PriceBox(Side::Sell)), 131000);
  EXPECT_TRUE(Kind(form, Side::Sell, "Limit")->isChecked());
  // The limit-buy test sees this box at 0 right after PlaceOrder. After a refusal it has to read 3
  // again, so the user can correct the order without typing it anew.
  EXPECT_EQ(Value(form.QtyBox(Side::Sell)), 3);
  EXPECT_EQ(PositionQty(kHeldStock), 20);
}

TEST_F(TradingFormTest, AnOrderForAStockTheBrokerDoesNotTradeIsAnsweredInTheMessageLine) {
  TTavuTradingForm& form = ReadyForm();
  // In the master, unknown to the broker (and outside the demo universe its code lists add).
  form.ChangeStockCode("200015", false);
  Run();
  // A quantity is entered so that the order gets past the quantity check and is stopped by the
  // unknown stock alone.
  form.QtyBox(Side::Buy)->SetValueAsInteger(5);
  form.PlaceOrder(Side::Buy);
  // The answer is there without a turn of the loop, because the order is turned down in the window
  // and never reaches the broker. It goes to the message line, not to a dialog, and the quantity
  // stays.
  EXPECT_EQ(form.TradeMsgText(), TTavuTradingForm::kNoTradeItemText);
  EXPECT_EQ(TextColour(form.TradeMsgLabel()), QColor(0xFF, 0x4A, 0x4A));
  EXPECT_EQ(Value(form.QtyBox(Side::Buy)), 5);
  EXPECT_TRUE(AnyLogContains("TTavuTradingForm.PlaceOrder|주문안함|200015|"));
  // A whole second passes on the clock before the broker's inputs are read, so an order sent late
  // would be noticed too.
  Run(1000);
  EXPECT_TRUE(sim_.Inputs("100001").empty());
}

TEST_F(TradingFormTest, NoOrderLeavesWithoutAVerifiedPasswordOrAQuantity) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  form.ChangeStockCode(kStock, false);
  Run();
  // A valid quantity, so that only the missing password can stop the order.
  form.QtyBox(Side::Buy)->SetValueAsInteger(5);
  form.PlaceOrder(Side::Buy);
  EXPECT_EQ(DialogTexts(), std::vector<std::string>{TTavuTradingForm::kPwdNotEnteredText});
  EXPECT_EQ(Value(form.QtyBox(Side::Buy)), 5);  // kept

  form.AcctPwdEdit()->setText(quorel_core_test::kAcctPwd);
  form.SubmitAcctPwd();
  Run();
  // Market and AfterClose1 have no price, so running through them shows that the quantity is
  // checked whatever the kind, and on both sides.
  for (Side side : {Side::Buy, Side::Sell}) {
    for (const char* kind : {"Limit", "Market", "AfterClose1"}) {
      SCOPED_TRACE(kind);
      Kind(form, side, kind)->setChecked(true);
      // The price box is adjusted to the new kind on the next turn of the loop, so the loop runs
      // before the order is tried.
      Run();
      form.QtyBox(side)->SetValueAsInteger(0);
      form.PlaceOrder(side);
      EXPECT_EQ(DialogTexts().back(), TTavuTradingForm::kQtyText);
    }
  }
  // One dialog for the missing password and 2 sides x 3 kinds = 6 for the quantity. An exact count
  // shows that no attempt raised a second message.
  EXPECT_EQ(DialogTexts().size(), 7u);
  Run(1000);
  EXPECT_TRUE(sim_.Inputs("100001").empty());
}

TEST_F(TradingFormTest, WrongPasswordIsSaidAndKeepsTheLineUnverified) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  Run();
  form.AcctPwdEdit()->setText("wrong-1");
  form.SubmitAcctPwd();
  Run();
  ASSERT_FALSE(DialogTexts().empty());
  // rfind with position 0 can only match at the start, so this checks that the message begins with
  // the text and leaves open what follows it.
  EXPECT_EQ(DialogTexts().back().rfind(TTavuTradingForm::kPwdMismatchText, 0), 0u)
      << DialogTexts().back();
  EXPECT_EQ(form.findChild<QWidget*>("AccPwdPanel")->property("PwdColor").toString(), "#fef395");
  EXPECT_FALSE(core_->Accounts()->IsAcctPwdVerified(quorel_core_test::kAcctNo));
  // A verified password is only coloured when submitted again, not sent.
  form.AcctPwdEdit()->setText(quorel_core_test::kAcctPwd);
  form.SubmitAcctPwd();
  Run();
  ASSERT_TRUE(core_->Accounts()->IsAcctPwdVerified(quorel_core_test::kAcctNo));
  // The count is taken after the good password went through, so that the second submit can be
  // shown to add no dialog.
  const size_t dialogs = DialogTexts().size();
  form.SubmitAcctPwd();
  Run();
  EXPECT_EQ(DialogTexts().size(), dialogs);
  EXPECT_EQ(form.findChild<QWidget*>("AccPwdPanel")->property("PwdColor").toString(), "#b8e3fe");
}

TEST_F(TradingFormTest, HiddenQuotePagesShrinkTheWindowAndComeBackWithTheirHeight) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  Run();
  auto* pages = form.findChild<QStackedWidget*>("MainTopPageControl");
  const int height = form.height();
  // Both heights are taken after the first Run, when the layout has been applied; they are the
  // values that the second toggle must bring back exactly.
  const int pagesHeight = pages->height();
  ASSERT_GT(pagesHeight, 0);
  form.ToggleTopMiddle();
  EXPECT_EQ(pages->height(), 0);
  EXPECT_EQ(form.height(), height - pagesHeight);
  // While the pages are hidden the window's maximum is its own height, so it cannot be dragged
  // taller into the empty space.
  EXPECT_EQ(form.maximumHeight(), form.height());
  // The height of the pages is stored in the settings, because the widget itself is at 0 while
  // hidden and could not tell how tall it was.
  EXPECT_EQ(MySettings().TavuTradingTopMiddleHeight(), pagesHeight);
  form.ToggleTopMiddle();
  EXPECT_EQ(pages->height(), pagesHeight);
  EXPECT_EQ(form.height(), height);
}

// The order panels show every caption whole and their boxes hold their longest values.
TEST_F(TradingFormTest, OrderPanelsShowWholeCaptionsAndTheirLongestValues) {
  // Widths mean something only once the window is shown and laid out, so show and Run come before
  // any measuring.
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  Run();
  for (const char* panelName : {"BuyPanel", "SellPanel"}) {
    auto* panel = form.findChild<QWidget*>(panelName);
    ASSERT_NE(panel, nullptr) << panelName;
    // minimumSizeHint is what a label needs for its whole text, so a narrower label would cut its
    // caption. The buttons below are measured by the width of their text instead.
    for (const QLabel* label : panel->findChildren<QLabel*>()) {
      EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
    }
    for (const QAbstractButton* button : panel->findChildren<QAbstractButton*>()) {
      EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
          << button->text().toStdString();
    }
  }
  struct Case {
    const char* box;
    int value;
  };
  const Case kCases[] = {{"BuyPriceEdit", 146000},    {"SellPriceEdit", 146000},
                         {"BuyPriceEdit", 9999999},   {"SellQtyEdit", 9999999},
                         {"BuyAvailEdit", 1000000000}, {"SellTotalEdit", 1000000000}};
  // The text is measured in the box's own editor after the value is set, so the width tested is
  // that of the text as the box formats it. The comparison is strict and adds 3 pixels, so a text
  // that just fits still fails.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.box) + " " + std::to_string(c.value));
    auto* box = form.findChild<TSpTBXSpinEdit*>(c.box);
    ASSERT_NE(box, nullptr);
    box->SetValueAsInteger(c.value);
    const auto* editor = box->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_GT(editor->width(), editor->fontMetrics().horizontalAdvance(editor->text()) + 3)
        << editor->text().toStdString() << " in " << editor->width();
  }
}

TEST_F(TradingFormTest, OrderEntryFollowsTheKindTicksPercentsAndTotals) {
  TTavuTradingForm& form = ReadyForm();
  // Kinds without a price empty and disable the price box on the next turn of the loop.
  for (const char* kind : {"Market", "AfterClose1"}) {
    SCOPED_TRACE(kind);
    // Puts the side back to its starting state. The second kind needs this: the first has emptied
    // the price, and the next check expects 71100 again.
    form.BuyInit();
    Kind(form, Side::Buy, kind)->setChecked(true);
    EXPECT_EQ(Value(form.PriceBox(Side::Buy)), 71100);
    Run();
    EXPECT_EQ(Value(form.PriceBox(Side::Buy)), 0);
    EXPECT_FALSE(form.PriceBox(Side::Buy)->isEnabled());
    EXPECT_FALSE(form.findChild<QWidget*>("BuyPriceUpButton")->isEnabled());
    form.SetPriceFromScreen(70000);  // not written into a side without a price
    EXPECT_EQ(Value(form.PriceBox(Side::Buy)), 0);
  }
  // AfterClose1 is still selected from the last round of the loop, so this order has a quantity
  // but no price and must go out with the price 0.
  form.QtyBox(Side::Buy)->SetValueAsInteger(2);
  form.PlaceOrder(Side::Buy);
  Run();
  EXPECT_EQ(Input("100001", "order_price"), "0");
  EXPECT_EQ(Input("100001", "order_cnt"), "2");

  // Ticks, clamped to the day's limits.
  form.BuyInit();
  Run();
  struct Step {
    int64_t from;
    int offset;
    int64_t to;
  };
  // Around 71100 one step is 100 won, so +1 gives 71200 and -1 gives 71000. The other two rows
  // start on the day's limits, where a step outwards must leave the price as it is.
  const Step kSteps[] = {
      {71100, 1, 71200}, {71100, -1, 71000}, {91600, 1, 91600}, {49400, -1, 49400}};
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.from);
    form.PriceBox(Side::Buy)->SetValueAsInteger(static_cast<int>(s.from));
    form.StepPrice(Side::Buy, s.offset);
    EXPECT_EQ(Value(form.PriceBox(Side::Buy)), s.to);
  }

  // Percents: the buy price, or the upper limit for a market buy; the sell side by its holding.
  const int64_t cash = Value(form.AvailBox(Side::Buy));
  ASSERT_GT(cash, 0);
  // The quantity is the share of the cash divided by the price, rounded down. With 10,000,000 in
  // cash, 50% is 5,000,000, which at 71000 buys 70 shares for a total of 4,970,000.
  form.PriceBox(Side::Buy)->SetValueAsInteger(71000);
  form.PercentQty(Side::Buy, 50);
  EXPECT_EQ(Value(form.QtyBox(Side::Buy)), cash * 50 / 100 / 71000);
  EXPECT_EQ(Value(form.TotalBox(Side::Buy)), Value(form.QtyBox(Side::Buy)) * 71000);
  // A market buy has no price of its own, so the quantity is reckoned at the upper limit 91600,
  // the most a share can cost today. 10,000,000 in cash would give 109 shares, where 71000 would
  // give 140. The total stays 0 for want of a price.
  Kind(form, Side::Buy, "Market")->setChecked(true);
  Run();
  form.PercentQty(Side::Buy, 100);
  EXPECT_EQ(Value(form.QtyBox(Side::Buy)), cash / 91600);
  EXPECT_EQ(Value(form.TotalBox(Side::Buy)), 0);

  // The sell side counts from the holding instead of the cash: 20 shares are held, so 25% is 5,
  // and stepping up from 20 stays at 20.
  form.ChangeStockCode(kHeldStock, false);
  Run();
  EXPECT_EQ(Value(form.AvailBox(Side::Sell)), 20);
  form.PercentQty(Side::Sell, 25);
  EXPECT_EQ(Value(form.QtyBox(Side::Sell)), 5);
  form.QtyBox(Side::Sell)->SetValueAsInteger(20);
  form.StepQty(Side::Sell, 1);
  EXPECT_EQ(Value(form.QtyBox(Side::Sell)), 20);  // not above what can be sold
  // A step down from 0 must stay at 0; a negative quantity is never offered.
  form.QtyBox(Side::Buy)->SetValueAsInteger(0);
  form.StepQty(Side::Buy, -1);
  EXPECT_EQ(Value(form.QtyBox(Side::Buy)), 0);
  form.QtyBox(Side::Buy)->SetValueAsInteger(5000000);
  form.StepQty(Side::Buy, 1);  // a buy has no cap but the box's
  EXPECT_EQ(Value(form.QtyBox(Side::Buy)), 5000001);
}

TEST_F(TradingFormTest, CancelIconCancelsTheOrderAndARefusalClearsTheMarkWithItsText) {
  TTavuTradingForm& form = ReadyForm();
  form.SetTradeInfoTabType(TTradeInfoTabType::tiMiche);
  // These orders go to the broker without the window's boxes and take the numbers 10001 and 10002.
  // The account tab was set beforehand, so the Refresh lists both.
  ASSERT_TRUE(Buy(kStock, 10, 70000).has_value());
  ASSERT_TRUE(Buy(kStock, 4, 69000).has_value());
  Refresh();
  auto* tree = Tree(form, "MicheVST");
  ASSERT_EQ(tree->RootNodeCount(), 2u);
  // Moves the window to another stock, so that the click on the cancel icon has a visible change
  // of stock to make.
  form.ChangeStockCode(kHeldStock, false);
  // Finds a row by the order number in column 0, so the test does not depend on how the list is
  // sorted. If the order is not listed the result is an empty node.
  const auto nodeOf = [&](const char* orderNo) {
    for (auto node = tree->GetFirst(); node; node = tree->GetNext(node)) {
      if (tree->Text(node, 0) == orderNo) return node;
    }
    return decltype(tree->GetFirst())();
  };

  // The tree's click event is raised directly with the cancel column, which spares the test from
  // working out where the icon is drawn.
  tree->Events().OnNodeClick(tree, {nodeOf("10001"), {}, TCustomMicheVST::kCancelColumn});
  EXPECT_EQ(form.StockCode(), kStock);  // the order's stock became the window's
  Run();
  EXPECT_EQ(Input("100004", "org_order_no"), "10001");
  Refresh();
  ASSERT_EQ(tree->RootNodeCount(), 1u);

  sim_.Script("100004", R"({"result": "error", "message": "취소 불가"})");
  // Puts an older text in the line first, so the refusal found below cannot be left over from
  // before.
  form.ShowTradeMsg("이전 메시지", false);
  // The item is held here so that its mark can be followed: set by the click at once, and cleared
  // when the broker refuses, so that the order can be cancelled again.
  const auto open = core_->MicheItems()->Find("10002");
  tree->Events().OnNodeClick(tree, {nodeOf("10002"), {}, TCustomMicheVST::kCancelColumn});
  EXPECT_TRUE(open->IsCanceling());
  Run();
  EXPECT_FALSE(open->IsCanceling());
  EXPECT_NE(form.TradeMsgText().find("취소 불가"), std::string::npos) << form.TradeMsgText();
  EXPECT_EQ(TextColour(form.TradeMsgLabel()), QColor(0xFF, 0x4A, 0x4A));
}

TEST_F(TradingFormTest, BrokerTextsReachTheLineWithoutQueryNoticesAndNeverCut) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  // Post delivers to the window before it returns, so the line can be read without running the
  // loop. The line break arrives as a single space.
  OpenApi::Core::Types::TDisplayLog::Create("주문\r\n접수", false, "").Post();
  EXPECT_EQ(form.TradeMsgText(), "주문 접수");
  // A notice that a query has finished is dropped, so the text before it stays in the line.
  OpenApi::Core::Types::TDisplayLog::Create("잔고 조회완료", false, "").Post();
  EXPECT_EQ(form.TradeMsgText(), "주문 접수");
  // The code is appended after a space, and the true marks an error, which is what turns the line
  // red.
  OpenApi::Core::Types::TDisplayLog::Create("오류", true, "[8001]").Post();
  EXPECT_EQ(form.TradeMsgText(), "오류 [8001]");
  EXPECT_EQ(TextColour(form.TradeMsgLabel()), QColor(0xFF, 0x4A, 0x4A));
  // A long text is elided by whole characters.
  std::string longText;
  // The character takes three bytes in UTF-8, so a cut by bytes could fall inside it, which a text
  // of plain letters would not show.
  for (int i = 0; i < 200; ++i) longText += "가";
  form.ShowTradeMsg(longText, false);
  const QString shown = form.TradeMsgLabel()->text();
  EXPECT_LT(shown.size(), 200);
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  // With the closing ellipsis chopped off, no byte may be left other than the three that make up
  // 가. A character cut in half would come back as a replacement character, whose bytes are found
  // here.
  EXPECT_TRUE(shown.chopped(1).toStdString().find_first_not_of("\xea\xb0\x80") ==
              std::string::npos);
}

TEST_F(TradingFormTest, ShowAndStockChangeReachTheApplicationServerAndTheBroker) {
  tavu_testing::LoopbackAppServer server;
  ASSERT_TRUE(server.IsRunning());
  // Host and both ports are stored before the clients are activated, since that is when they start
  // to connect. The data and the member connection are separate, so the test waits for both.
  ServerSettings().Host = "127.0.0.1";
  ServerSettings().DataWebSocketPort = server.Port();
  ServerSettings().MemberWebSocketPort = server.MemberPort();
  ClientCore().SetActive(true);
  JOClientCore().SetActive(true);
  ASSERT_TRUE(tavu_testing::RunUntil(
      loop_.Loop(), [] { return ProtoClient().IsConnected() && JOClientCore().IsConnected(); }));
  // Drops what was sent while connecting, so that only the frames caused by showing the window are
  // searched.
  server.ClearFrames();

  // Showing asks the member server for the first watch list.
  TavuTradingFormComplex().show();
  // Parses without exceptions: a frame that is not valid JSON gives a discarded value, which is no
  // object and is skipped. The frame must carry the command 2001 and contain 5100 somewhere.
  const auto watchListRequested = [&server] {
    for (const std::string& frame : server.MemberFrames()) {
      const auto parsed = nlohmann::json::parse(frame, nullptr, false);
      if (parsed.is_object() && parsed.value("c", 0) == 2001 &&
          frame.find("5100") != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(tavu_testing::RunUntil(loop_.Loop(), watchListRequested));
  server.ClearFrames();

  TTavuTradingForm& form = TavuTradingFormComplex();
  form.ChangeStockCode(kHeldStock, false);
  // The embedded chart asks for its own items first, then the window for its company lists.
  const std::vector<std::string> expected = {
      R"([194,[16,"111120",20]])", R"([194,[39,"111120",4]])",  R"([194,[40,"111120",5]])",
      R"([194,[100,"111120",0]])", R"([194,[102,"111120",0]])", R"([194,[142,"111120",0]])",
      R"([194,[144,"111120",0]])", R"([194,[39,"111120",4]])",  R"([194,[40,"111120",5]])",
      R"([194,[142,"111120",0]])", R"([194,[144,"111120",0]])"};
  // Keeps only the frames that start with [194, so other traffic does not upset the comparison.
  // Parsing and dumping again writes each in the same compact form as the expected strings,
  // whatever spacing was sent.
  const auto requests = [&server] {
    std::vector<std::string> frames;
    for (const std::string& frame : server.Frames()) {
      if (frame.rfind("[194,", 0) == 0) frames.push_back(nlohmann::json::parse(frame).dump());
    }
    return frames;
  };
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(),
                                     [&] { return requests().size() >= expected.size(); }));
  // Compares the order as well as the content. Items such as 39 and 142 appear twice on purpose,
  // once for the chart and once for the window.
  EXPECT_EQ(requests(), expected);
  // Each entry joins a feed number and a stock code, so this shows that both live feeds of the new
  // stock were registered with the broker.
  const std::vector<std::string> feeds = sim_.AutoIds();
  EXPECT_NE(std::find(feeds.begin(), feeds.end(), "11|111120"), feeds.end());
  EXPECT_NE(std::find(feeds.begin(), feeds.end(), "12|111120"), feeds.end());
  EXPECT_EQ(MySettings().LastTavuTradingStockCode(), kHeldStock);

  // An unknown code: no request, the window's stock without a master entry.
  server.ClearFrames();
  form.ChangeStockCode("999990", false);
  Run();
  EXPECT_TRUE(requests().empty());
  // Both clients are switched off before the test ends, because the server is a local of this test
  // and is gone before TearDown runs.
  JOClientCore().SetActive(false);
  ClientCore().SetActive(false);
}

TEST_F(TradingFormTest, SimpleLayoutAnnouncesItsStockAndFollowsOthersWithoutEcho) {
  TTavuTradingForm& simple = TavuTradingFormSimple();
  EXPECT_EQ(simple.objectName().toStdString(), "TavuTradingForm_Simple");
  // The window is not shown in this test, so isVisible would be false anyway. isVisibleTo asks
  // whether the panel would appear if the window did.
  EXPECT_FALSE(simple.TopRightPanel()->isVisibleTo(&simple));
  std::vector<std::string> announced;
  auto& manager = platform::TMessageManager::DefaultManager();
  const auto id = manager.Subscribe<TMsgStockCodeChanged>(
      [&](const void*, const TMsgStockCodeChanged& m) { announced.push_back(m.Value()); });
  simple.ChangeStockCode(kStock, false);
  EXPECT_EQ(announced, std::vector<std::string>{kStock});

  announced.clear();
  // Sent as another window would send it. The simple layout takes over the stock but must not
  // announce it again, or two windows following each other would never stop.
  manager.SendMessage(nullptr, TMsgStockCodeChanged(kHeldStock));
  EXPECT_EQ(simple.StockCode(), kHeldStock);
  EXPECT_EQ(announced, std::vector<std::string>{kHeldStock});  // only the one sent here

  // The complex layout neither follows nor announces.
  TTavuTradingForm& complex = TavuTradingFormComplex();
  announced.clear();
  // If the complex layout announced its own change, 111130 would stand in the list before the
  // message sent below.
  complex.ChangeStockCode("111130", false);
  manager.SendMessage(nullptr, TMsgStockCodeChanged(kStock));
  EXPECT_EQ(announced, std::vector<std::string>{kStock});
  EXPECT_EQ(complex.StockCode(), "111130");
  // The handler writes to a local vector by reference, so it has to go before that vector does;
  // the windows are still there until TearDown.
  manager.Unsubscribe<TMsgStockCodeChanged>(id);
}

TEST_F(TradingFormTest, StockBoxesKeepTwentyRecentStocksAndRestoreThem) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  std::vector<std::string> shown;
  for (int i = 0; i < 21; ++i) {
    shown.push_back("2000" + std::to_string(10 + i));
    form.ChangeStockCode(shown.back(), false);
  }
  // Newest first: 200030 down to 200011. The very first stock, 200010, is the one that drops out.
  std::vector<std::string> expected(shown.rbegin(), shown.rbegin() + 20);
  EXPECT_EQ(BoxCodes(form.StockComboBox()), expected);
  EXPECT_EQ(BoxCodes(form.TradeStockComboBox()), expected);
  EXPECT_EQ(form.StockComboBox()->currentText().toStdString(), "종목20");

  // Shown again: moved to the top, not listed twice.
  form.ChangeStockCode("200015", false);
  EXPECT_EQ(BoxCodes(form.StockComboBox()).front(), "200015");
  EXPECT_EQ(BoxCodes(form.StockComboBox()).size(), 20u);
  // This order, with 200015 at the top, is what the new window must bring back, so the lists
  // cannot merely be rebuilt from the master.
  const std::vector<std::string> saved = BoxCodes(form.StockComboBox());

  // Deleting the window makes the next call create a new one, which has to read the lists from
  // where the old one saved them.
  delete &form;
  TTavuTradingForm& reopened = TavuTradingFormComplex();
  EXPECT_EQ(BoxCodes(reopened.StockComboBox()), saved);
  EXPECT_EQ(BoxCodes(reopened.TradeStockComboBox()), saved);
  // Typing a six-digit code that is not known opens the list instead of changing the stock.
  reopened.show();
  // Setting the text stands for typing. The difference between the two codes is only whether the
  // master knows them: an unknown one opens the list, a known one is taken over at once and closes
  // it.
  reopened.StockComboBox()->setEditText("999990");
  EXPECT_TRUE(reopened.StockListForm().IsShowing());
  EXPECT_NE(reopened.StockCode(), "999990");
  reopened.StockComboBox()->setEditText(kStock);
  EXPECT_EQ(reopened.StockCode(), kStock);
  EXPECT_FALSE(reopened.StockListForm().IsShowing());

  // Restored once the master arrives.
  reopened.StockComboBox()->clear();
  // Stands for the master arriving after the window was opened; the emptied box must be filled
  // again from the saved codes.
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgStockItemsReceived());
  EXPECT_EQ(BoxCodes(reopened.StockComboBox()).size(), 20u);
}

TEST_F(TradingFormTest, BothStockBoxesMoveTheListByPagesAndToItsEndsAsTheMainWindowsBoxDoes) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  Run();
  for (QComboBox* box : {form.StockComboBox(), form.TradeStockComboBox()}) {
    SCOPED_TRACE(box->objectName().toStdString());
    // Matches the 21 added stocks by the start of their names, which opens the list with enough
    // rows for a page move to differ from standing still.
    box->setEditText(QString::fromUtf8("종목"));
    ASSERT_TRUE(form.StockListForm().IsShowing());
    TStockListForm& list = *form.StockListForm().Form();
    // Gives an empty string when no row has the focus, so a missing focus shows up as a difference
    // instead of a crash.
    const auto focused = [&list] {
      const TStockItemPtr stock = list.StockListVST().FocusedStock();
      return stock ? stock->StockCode() : std::string();
    };
    // Each key against the list's own move from the same start, as the main window's box.
    struct Case {
      Qt::Key key;
      void (TStockListForm::*start)();
      void (TStockListForm::*move)();
    };
    // The list's moves are key strokes posted to its tree, delivered before each look.
    const Case kCases[] = {{Qt::Key_End, &TStockListForm::MoveHome, &TStockListForm::MoveEnd},
                           {Qt::Key_Home, &TStockListForm::MoveEnd, &TStockListForm::MoveHome},
                           {Qt::Key_PageDown, &TStockListForm::MoveHome,
                            &TStockListForm::MovePageDown},
                           {Qt::Key_PageUp, &TStockListForm::MoveEnd, &TStockListForm::MovePageUp}};
    // Each case goes through the same path twice: from the start position by the list's own move,
    // which yields the expected row, then from the start again by a key pressed in the box.
    for (const Case& c : kCases) {
      SCOPED_TRACE(c.key);
      (list.*c.start)();
      QCoreApplication::sendPostedEvents();
      const std::string before = focused();
      (list.*c.move)();
      QCoreApplication::sendPostedEvents();
      const std::string expected = focused();
      // If the list's own move left the focus where it was, the comparison further down would hold
      // even for a key that does nothing.
      ASSERT_NE(expected, before);
      (list.*c.start)();
      QCoreApplication::sendPostedEvents();
      // Home and End would normally move the caret in the box's own text. It must stay, because
      // the box hands these keys on to the list.
      const int caret = box->lineEdit()->cursorPosition();
      QTest::keyClick(box, c.key);  // the box keeps the focus
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(focused(), expected);
      EXPECT_EQ(box->lineEdit()->cursorPosition(), caret);  // the box's text caret stays
      EXPECT_EQ(box->currentText().toStdString(), "종목");
    }
    // Closed and gone, as the window's loop would have it, before the next box opens its own.
    list.close();
    // Closing only queues the form for deletion. This call carries the deletion out without
    // entering the loop, after which the reference list must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(form.StockListForm().Form(), nullptr);
  }
}

TEST_F(TradingFormTest, LabelsShowTheStockAndZerosWithoutAMasterEntry) {
  TTavuTradingForm& form = ReadyForm();
  // The labels are refreshed once, some time after the stock change, so without this wait they
  // would still show the old state.
  AdvanceLabels();
  EXPECT_EQ(LabelOf(form, "StockNameLabel")->text().toStdString(), "한빛전자");
  EXPECT_EQ(form.windowTitle().toStdString(), "타부종합주문-한빛전자(111110)");
  EXPECT_EQ(LabelOf(form, "MTLabel")->text().toStdString(), "코스피");
  EXPECT_EQ(LabelOf(form, "TradePriceLabel")->text().toStdString(), "71,100");
  EXPECT_EQ(LabelOf(form, "TradeULLabel")->text().toStdString(), "91,600");
  EXPECT_EQ(TextColour(LabelOf(form, "TradeULLabel")), QColor(255, 0, 0));
  EXPECT_EQ(TextColour(LabelOf(form, "TradeDLLabel")), QColor(0, 0, 255));
  EXPECT_EQ(LabelOf(form, "TradeW52HLabel")->text().toStdString(), "95,000");

  // A price label's click writes its price; the order book's name label writes nothing.
  form.SetPriceFromScreen(0);
  // The label's text "91,600" is turned into the number 91600. The price was set to 0 beforehand,
  // so the value can only come from the label.
  form.PriceFromLabel(LabelOf(form, "TradeULLabel"));
  EXPECT_EQ(Value(form.PriceBox(Side::Buy)), 91600);
  form.PriceFromLabel(LabelOf(form, "HogaStockName"));
  EXPECT_EQ(Value(form.PriceBox(Side::Buy)), 91600);

  // A code the master does not know: numbers fall back to 0, the name becomes empty and the title
  // loses its stock part. TradeVolCRLabel keeps just the percent sign, unlike RRLabel with its
  // 0.00%.
  form.ChangeStockCode("999990", false);
  AdvanceLabels();
  for (const char* name : {"PriceLabel", "CHLabel", "VolLabel", "MSLabel", "FSLabel"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LabelOf(form, name)->text().toStdString(), "0");
  }
  EXPECT_EQ(LabelOf(form, "MarketCapLabel")->text().toStdString(), "0");
  EXPECT_EQ(LabelOf(form, "RRLabel")->text().toStdString(), "0.00%");
  EXPECT_EQ(LabelOf(form, "CapLabel")->text().toStdString(), "0억");
  EXPECT_EQ(LabelOf(form, "StockNameLabel")->text().toStdString(), "");
  EXPECT_EQ(LabelOf(form, "TradeVolCRLabel")->text().toStdString(), "%");
  EXPECT_EQ(form.windowTitle().toStdString(), "타부종합주문");
}

TEST_F(TradingFormTest, ExpectedValuesShowOnlyDuringAnAuction) {
  TTavuTradingForm& form = ReadyForm();
  auto* panel = form.findChild<QWidget*>("DongsiHogaPanel");
  EXPECT_FALSE(panel->isVisibleTo(&form));
  // Builds an order book with fixed expected values and posts it as a broker update. Only the
  // stock and the auction type vary, so the panel's appearance depends on those two alone.
  const auto post = [](const std::string& code, TDongsiType type) {
    auto book = std::make_shared<THogaLines>(code, 10);
    book->Data.DongsiType = type;
    book->Data.ExpectPrice = 71500;
    book->Data.ExpectChange = 1000;
    book->Data.ExpectRate = 1.42;
    book->Data.ExpectVol = 3000;
    OpenApiEvents().Post<THogaLines>(nullptr, TOpenApiEventType::etUpdate, book);
  };
  post(kStock, TDongsiType::dtDonsi);
  EXPECT_TRUE(panel->isVisibleTo(&form));
  EXPECT_EQ(LabelOf(form, "VI0Label")->text().toStdString(), "예상 체결");
  EXPECT_EQ(LabelOf(form, "VI1Label")->text().toStdString(), "71,500");
  EXPECT_EQ(LabelOf(form, "VI3Label")->text().toStdString(), "1.42%");
  // This book says that no auction is running, but for a stock the window does not show, so the
  // panel must stay.
  post(kHeldStock, TDongsiType::dtNone);  // another stock's book
  EXPECT_TRUE(panel->isVisibleTo(&form));
  post(kStock, TDongsiType::dtNone);
  EXPECT_FALSE(panel->isVisibleTo(&form));

  // An auction of a stock the broker does not trade (not in the demo universe either): zeros.
  form.ChangeStockCode("200015", false);
  post("200015", TDongsiType::dtDonsi);
  // The panel appears because the book reports an auction, yet the posted 71500 and 1.42% are not
  // shown: without a broker entry for the stock the labels read zero.
  EXPECT_TRUE(panel->isVisibleTo(&form));
  EXPECT_EQ(LabelOf(form, "VI1Label")->text().toStdString(), "0");
  EXPECT_EQ(LabelOf(form, "VI3Label")->text().toStdString(), "0.00%");
}

TEST_F(TradingFormTest, FillStrengthBarMovesAtMostEveryQuarterSecondOnlyAfterActivationToday) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  // More than a quarter of a second passes first, so the limit on how often the bar moves cannot
  // be what holds the first update back.
  Run(300);
  // Times count in days, so minus 1 is this time yesterday.
  form.SetLastActivateTime(platform::Now() - 1);  // yesterday
  form.UpdateCheSpectrum(100, 2);
  EXPECT_EQ(form.CheProgressBar()->value(), 0);  // not activated today

  form.SetLastActivateTime(platform::Now());
  form.UpdateCheSpectrum(100, 2);
  EXPECT_EQ(form.CheProgressBar()->value(), 24);
  EXPECT_TRUE(form.IsCheSpectrumTimerRunning());
  // The bar is also checked as drawn: a point 3 pixels from the left at half height lies in the
  // filled part when the value is 24.
  const QImage shot = form.CheProgressBar()->grab().toImage();
  EXPECT_TRUE(
      tavu_testing::PixelIs(shot, QPoint(3, shot.height() / 2), QColor(0xF7, 0xAE, 0x76), "bar"));

  Run(100);
  // Only 100 of the 250 ms have passed, so this update is dropped, not stored: the value later
  // goes to 0 and not to that of 5000.
  form.UpdateCheSpectrum(5000, 1);
  EXPECT_EQ(form.CheProgressBar()->value(), 24);  // 100 ms later: not moved
  // 100 + 400 ms makes 500 ms since the accepted update, just when the reset is due. The quarter
  // second is over by then as well, so the next update moves the bar at once.
  Run(400);
  EXPECT_EQ(form.CheProgressBar()->value(), 0);  // the 500 ms reset
  form.UpdateCheSpectrum(5000, 1);
  EXPECT_EQ(form.CheProgressBar()->value(), 140);
}

TEST_F(TradingFormTest, AccountTabsSetTheBrokerSwitchesForBothWindows) {
  TTavuTradingForm& complex = TavuTradingFormComplex();
  TTavuTradingForm& simple = TavuTradingFormSimple();
  complex.show();
  simple.show();
  Run();
  // One tab per window: the complex layout needs the open orders and the simple one today's
  // trades. Both switches are on together, so a window does not turn off what the other one shows.
  complex.SetTradeInfoTabType(TTradeInfoTabType::tiMiche);
  simple.SetTradeInfoTabType(TTradeInfoTabType::tiTodayTrade);
  EXPECT_TRUE(core_->IsTrMicheEnabled());
  EXPECT_TRUE(core_->IsTrTradeHistoryEnabled());
  EXPECT_EQ(complex.findChild<QStackedWidget*>("TradeInfoPageControl")->currentIndex(), 0);
  EXPECT_EQ(simple.findChild<QStackedWidget*>("TradeInfoPageControl")->currentIndex(), 2);
  // The complex layout leaves the open orders and nobody else shows them, so that query goes off.
  // Today's trades stay on for the simple layout.
  complex.SetTradeInfoTabType(TTradeInfoTabType::tiJango);
  EXPECT_FALSE(core_->IsTrMicheEnabled());
  EXPECT_TRUE(core_->IsTrTradeHistoryEnabled());
  simple.hide();
  // The tab is already selected; setting it again has the switches worked out anew, and the hidden
  // simple layout no longer counts.
  complex.SetTradeInfoTabType(TTradeInfoTabType::tiJango);
  EXPECT_FALSE(core_->IsTrTradeHistoryEnabled());
  EXPECT_EQ(complex.findChild<QStackedWidget*>("TradeInfoPageControl")->currentIndex(), 1);
}

TEST_F(TradingFormTest, HiddenRightPanelComesBackHiddenAndThenWithItsWidth) {
  TTavuTradingForm& form = TavuTradingFormComplex();
  form.show();
  Run();
  const int width = form.width();
  // Taken after the first Run, when the layout has given the panel its real width. It is the
  // amount by which the window must shrink and later grow.
  const int panelWidth = form.TopRightPanel()->width();
  ASSERT_GT(panelWidth, 0);
  form.ToggleTopRight();
  EXPECT_FALSE(form.TopRightPanel()->isVisible());
  EXPECT_EQ(form.width(), width - panelWidth);
  // Both the hidden state and the width are saved: the first makes the reopened window start
  // without the panel, the second tells it how wide the panel was.
  EXPECT_TRUE(MySettings().TavuTradingTopRightHidden());
  EXPECT_EQ(MySettings().TavuTradingTopRightWidth(), panelWidth);

  delete &form;
  TTavuTradingForm& reopened = TavuTradingFormComplex();
  reopened.show();
  Run();
  EXPECT_FALSE(reopened.TopRightPanel()->isVisible());
  // Measured anew, because what counts is the growth from this width: the window must become wider
  // by exactly the panel's saved width.
  const int hiddenWidth = reopened.width();
  reopened.ToggleTopRight();
  EXPECT_TRUE(reopened.TopRightPanel()->isVisible());
  EXPECT_EQ(reopened.TopRightPanel()->width(), panelWidth);
  EXPECT_EQ(reopened.width(), hiddenWidth + panelWidth);
}

}  // namespace
