/*
 * Lets the user pick an account, enter its password and place buy or sell orders. The two sides
 * are built by one function and share their handlers, which take the side as an argument. The
 * entry boxes themselves hold the order's state: quantities, totals and the final order are read
 * back from them. SetStock supplies the stock that price steps and orders need, and the account
 * line decides whether an order may go out. Broker replies and posted work come back through weak
 * bindings, and their text ends in the message line.
 */
#include "app/forms/trading/trading_order_panel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_hoga_helper.h"
#include "app/forms/trading/trading_rules.h"
#include "app/forms/trading/trading_widgets.h"
#include "app/foundation/my_log.h"
#include "app/foundation/ui/my_message_dlg.h"
#include "app/foundation/ui/spin_edit.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/text.h"

namespace {

using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::TRequestOrderRespParams;
using OpenApi::Core::Factory::CurrentOpenApiCore;
using OpenApi::Core::Types::TAcctPwdInParams;
using OpenApi::Core::Types::TAcctPwdOutParams;
using OpenApi::Core::Types::TOrderParams;
using OpenApi::Types::TOpenApiType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using OpenApi::Utils::HogaHelper::THogaHelper;
using TSide = TTradingOrderPanel::TTradeSide;
using namespace TavuTradingUi;

constexpr int kOrderSpacing = 2;
// The message line leaves room for its clear button in the trade column.
constexpr int kMsgLineMinWidth = 400;
constexpr int kMsgLineHeight = 22;
// The longest values the order boxes show: a price or a quantity, and an amount.
constexpr char kLongestPriceText[] = "9,999,999";
constexpr char kLongestAmountText[] = "1,000,000,000";

}  // namespace

// disableEvent is kept as a reference to the caller's flag, so it must outlive the panel, and a
// change on either side is seen by both. While it is true, a change in the account box is ignored.
TTradingOrderPanel::TTradingOrderPanel(QWidget* parent, bool& disableEvent)
    : QWidget(parent), FDisableEvent(disableEvent) {
  setObjectName("OrderEntryPanel");
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(kOrderSpacing);
  box->addWidget(BuildAccountLine());
  auto* sides = new QHBoxLayout();
  sides->addWidget(BuildSidePanel(TSide::Buy));
  sides->addWidget(BuildSidePanel(TSide::Sell));
  box->addLayout(sides);
  BuildMessageLine(box);
}

// Cancels posted price-box updates and order replies still under way, which would otherwise run on
// a destroyed panel.
TTradingOrderPanel::~TTradingOrderPanel() { FWeak.InvalidateWeakPtrs(); }

// The controls for both ways of entering a password are created here; ApplyPwdControlsVisible
// later shows those that fit the current broker.
QWidget* TTradingOrderPanel::BuildAccountLine() {
  QWidget* line = NewPanel(this, "AcctPanel");
  auto* grid = new QGridLayout(line);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(QString::fromUtf8("증권사"), line), 0, 0);
  FSecuritiesCompLabel = NewLabel(line, "SecuritiesCompLabel");
  grid->addWidget(FSecuritiesCompLabel, 0, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("이름"), line), 0, 2);
  FUserNameLabel = NewLabel(line, "UserNameLabel");
  grid->addWidget(FUserNameLabel, 0, 3);
  FConnStatusLabel = NewLabel(line, "ConnStatusLabel", "연결 상태");
  grid->addWidget(FConnStatusLabel, 0, 4, 1, 2);

  FAcctNoCombBox = new QComboBox(line);
  FAcctNoCombBox->setObjectName("AcctNoCombBox");
  grid->addWidget(FAcctNoCombBox, 1, 0, 1, 2);
  FAccPwdPanel = NewPanel(line, "AccPwdPanel");
  auto* pwd = new QHBoxLayout(FAccPwdPanel);
  pwd->setContentsMargins(1, 1, 1, 1);
  FAcctPwdEdit = new QLineEdit(FAccPwdPanel);
  FAcctPwdEdit->setObjectName("AcctPwdEdit");
  FAcctPwdEdit->setEchoMode(QLineEdit::Password);
  FAcctPwdEdit->setPlaceholderText(QString::fromUtf8("비밀번호"));
  pwd->addWidget(FAcctPwdEdit);
  grid->addWidget(FAccPwdPanel, 1, 2, 1, 2);
  FAcctPwdInputButton = NewButton(line, "AcctPwdInputButton", "입력");
  grid->addWidget(FAcctPwdInputButton, 1, 4);
  FKiwoomAcctPwdButton = NewButton(line, "KiwoomAcctPwdButton", "비밀번호 입력");
  grid->addWidget(FKiwoomAcctPwdButton, 1, 5);

  // Also fires when code changes the selection, which is why UpdateTradeUI raises FDisableEvent
  // while it refills the box.
  connect(FAcctNoCombBox, &QComboBox::currentIndexChanged, this, [this] {
    if (FDisableEvent) return;
    TOpenApiCore* core = CurrentOpenApiCore();
    if (core == nullptr) return;
    switch (core->OpenApiType()) {
      case TOpenApiType::oatQuorel:
      case TOpenApiType::oatKyobo:
        // For these brokers the account becomes the default only if its password is already
        // verified; otherwise the password box is cleared for typing.
        ApplySelectedAcct();
        break;
      case TOpenApiType::oatKiwoom:
        // Here the default account changes first, whether or not its password is verified, and the
        // password check follows.
        core->Accounts()->SetDefaultAcctNo(GetSelectedAcctNo());
        SubmitAcctPwd();
        break;
      default:
        break;
    }
  });
  connect(FAcctPwdEdit, &QLineEdit::returnPressed, this, [this] { SubmitAcctPwd(); });
  connect(FAcctPwdInputButton, &QPushButton::clicked, this, [this] { SubmitAcctPwd(); });
  // The broker is looked up at the click and not captured, so the button follows a later change of
  // broker.
  connect(FKiwoomAcctPwdButton, &QPushButton::clicked, this, [] {
    if (TOpenApiCore* core = CurrentOpenApiCore()) core->KiwoomShowAccountWindow();
  });
  return line;
}

// Object names are the side's prefix plus a fixed rest, such as "Buy" + "PriceEdit", so widgets of
// the two sides can be told apart by name.
QWidget* TTradingOrderPanel::BuildSidePanel(TSide side) {
  const bool buy = side == TSide::Buy;
  const std::string p = buy ? "Buy" : "Sell";
  const auto name = [&p](const char* rest) { return p + rest; };
  QWidget* panel = NewPanel(this, name("Panel").c_str());
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 2, 2, 2);
  TSidePanel& s = Side(side);
  // The three radio buttons share the side's own panel as parent, which makes them exclude one
  // another without affecting the other side.
  s.Limit = new QRadioButton(QString::fromUtf8("지정가"), panel);
  s.Limit->setObjectName(ToQ(name("LimitRadioButton")));
  s.Market = new QRadioButton(QString::fromUtf8("시장가"), panel);
  s.Market->setObjectName(ToQ(name("MarketRadioButton")));
  s.AfterClose1 = new QRadioButton(QString::fromUtf8("시간외종가"), panel);
  s.AfterClose1->setObjectName(ToQ(name("AfterClose1RadioButton")));
  // Checked before the signals are connected, so building the panel does not trigger
  // OrderKindChanged.
  s.Limit->setChecked(true);
  auto* kinds = new QHBoxLayout();
  for (QRadioButton* radio : {s.Limit, s.Market, s.AfterClose1}) {
    kinds->addWidget(radio);
    connect(radio, &QRadioButton::toggled, this, [this, side](bool checked) {
      // One change of kind toggles two buttons, one off and one on; reacting to the checked one
      // handles it once.
      if (checked) OrderKindChanged(side);
    });
  }
  grid->addLayout(kinds, 0, 0, 1, 4);
  grid->addWidget(new QLabel(QString::fromUtf8(buy ? "주문가능" : "주문가능(주)"), panel), 1, 0);
  s.Avail = NewSpinEdit(panel, name("AvailEdit").c_str());
  s.Avail->setReadOnly(true);
  grid->addWidget(s.Avail, 1, 1, 1, 3);
  grid->addWidget(new QLabel(QString::fromUtf8(buy ? "매수가격(원)" : "매도가격(원)"), panel), 2,
                  0);
  s.Price = NewSpinEdit(panel, name("PriceEdit").c_str());
  grid->addWidget(s.Price, 2, 1);
  s.PriceDown = NewButton(panel, name("PriceDownButton").c_str(), "-");
  s.PriceUp = NewButton(panel, name("PriceUpButton").c_str(), "+");
  grid->addWidget(s.PriceDown, 2, 2);
  grid->addWidget(s.PriceUp, 2, 3);
  grid->addWidget(new QLabel(QString::fromUtf8("주문수량"), panel), 3, 0);
  s.Qty = NewSpinEdit(panel, name("QtyEdit").c_str());
  grid->addWidget(s.Qty, 3, 1);
  QPushButton* qtyDown = NewButton(panel, name("QtyDownButton").c_str(), "-");
  QPushButton* qtyUp = NewButton(panel, name("QtyUpButton").c_str(), "+");
  grid->addWidget(qtyDown, 3, 2);
  grid->addWidget(qtyUp, 3, 3);
  auto* percents = new QHBoxLayout();
  for (int percent : {10, 25, 50, 75, 100}) {
    const std::string buttonName = p + std::to_string(percent) + "PercntButton";
    const std::string caption = std::to_string(percent) + "%";
    QPushButton* button = NewButton(panel, buttonName.c_str(), caption.c_str());
    connect(button, &QPushButton::clicked, this,
            [this, side, percent] { PercentQty(side, percent); });
    percents->addWidget(button);
  }
  grid->addLayout(percents, 4, 0, 1, 4);
  grid->addWidget(new QLabel(QString::fromUtf8("주문총액(원)"), panel), 5, 0);
  s.Total = NewSpinEdit(panel, name("TotalEdit").c_str());
  s.Total->setReadOnly(true);
  grid->addWidget(s.Total, 5, 1, 1, 3);
  for (TSpTBXSpinEdit* box : {s.Price, s.Qty}) FitBoxTo(box, kLongestPriceText);
  for (TSpTBXSpinEdit* box : {s.Avail, s.Total}) FitBoxTo(box, kLongestAmountText);
  // Reaches the buttons made so far, the steps and percents; the reset and order buttons are
  // created after it and keep their own size.
  for (QPushButton* button : panel->findChildren<QPushButton*>()) FitButtonToCaption(button);
  QPushButton* init = NewButton(panel, name("InitButton").c_str(), "초기화");
  QPushButton* order = NewButton(panel, name("OrderButton").c_str(), buy ? "매수" : "매도");
  grid->addWidget(init, 6, 0, 1, 2);
  grid->addWidget(order, 6, 2, 1, 2);

  // The box steps are the panel's own: ticks for the price, one share for the quantity.
  s.Price->SetOnUpClick([this, side](TSpTBXSpinEdit*) { StepPrice(side, 1); });
  s.Price->SetOnDownClick([this, side](TSpTBXSpinEdit*) { StepPrice(side, -1); });
  connect(s.PriceDown, &QPushButton::clicked, this, [this, side] { StepPrice(side, -1); });
  connect(s.PriceUp, &QPushButton::clicked, this, [this, side] { StepPrice(side, 1); });
  connect(qtyDown, &QPushButton::clicked, this, [this, side] { StepQty(side, -1); });
  connect(qtyUp, &QPushButton::clicked, this, [this, side] { StepQty(side, 1); });
  connect(init, &QPushButton::clicked, this,
          [this, side] { side == TSide::Buy ? BuyInit() : SellInit(); });
  connect(order, &QPushButton::clicked, this, [this, side] { PlaceOrder(side); });
  // Price and quantity are the two factors of the total, so the read-only boxes need no
  // connection.
  for (TSpTBXSpinEdit* box : {s.Price, s.Qty}) {
    // The box's own editor: every typed or set value updates the totals.
    if (auto* editor = box->findChild<QLineEdit*>()) {
      connect(editor, &QLineEdit::textChanged, this, [this] { UpdateTotals(); });
    }
  }
  return panel;
}

// The clear button empties the stored text together with the label, so the two do not drift apart.
void TTradingOrderPanel::BuildMessageLine(QBoxLayout* box) {
  auto* msgRow = new QHBoxLayout();
  FTradeMsgLabel = NewLabel(this, "TradeMsgLabel");
  FTradeMsgLabel->setFixedHeight(kMsgLineHeight);
  FTradeMsgLabel->setMinimumWidth(kMsgLineMinWidth);
  msgRow->addWidget(FTradeMsgLabel, 1);
  QPushButton* clear = NewButton(this, "ClearLogButton", "지우기");
  connect(clear, &QPushButton::clicked, this, [this] {
    FTradeMsgText.clear();
    FTradeMsgLabel->clear();
  });
  msgRow->addWidget(clear);
  box->addLayout(msgRow);
}

// Stores the stock and leaves the boxes as they are; BuyInit, SellInit and UpdateSellAvail bring
// them in line with it.
void TTradingOrderPanel::SetStock(const std::string& stockCode,
                                  std::shared_ptr<TTradeItem> tradeItem) {
  TAVU_DCHECK_GUI_THREAD();
  FStockCode = stockCode;
  FTradeItem = std::move(tradeItem);
}

// The number is recovered from the displayed text, so "20123456-78-01" is returned as
// "201234567801", the form used for account lookups.
std::string TTradingOrderPanel::GetSelectedAcctNo() const {
  TAVU_DCHECK_GUI_THREAD();
  return TavuTrading::AcctNoOfBoxText(FAcctNoCombBox->currentText().toStdString());
}

// ----- the account line -----

void TTradingOrderPanel::UpdateTradeUI() {
  // Reloads the account line from the broker, then applies the selected account. Without a broker
  // the line keeps what it shows.
  TAVU_DCHECK_GUI_THREAD();
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) return;
  SetText(FSecuritiesCompLabel, std::string(OpenApi::Types::OpenApiTypeText(core->OpenApiType())));
  const auto& accounts = core->Accounts();
  if (auto account = accounts->DefaultAccount()) SetText(FUserNameLabel, account->AcctName);
  // The old value is restored below instead of false, so a caller that had already switched events
  // off keeps them off.
  const bool disabled = FDisableEvent;
  FDisableEvent = true;
  FAcctNoCombBox->setUpdatesEnabled(false);
  FAcctNoCombBox->clear();
  int selected = -1;
  for (int i = 0; i < accounts->Count(); ++i) {
    const auto account = accounts->Items(i);
    FAcctNoCombBox->addItem(ToQ(account->AcctNoForDisp));
    if (account->AcctNo == accounts->DefaultAcctNo()) selected = i;
  }
  // Falls back to the first account when none matches the default; with no accounts the index
  // stays -1 and nothing is selected.
  if (selected < 0 && FAcctNoCombBox->count() > 0) selected = 0;
  FAcctNoCombBox->setCurrentIndex(selected);
  FAcctNoCombBox->setUpdatesEnabled(true);
  FDisableEvent = disabled;
  // Called directly, because the signal of the new selection was suppressed above.
  ApplySelectedAcct();
  SetBoxValue(FBuy.Avail, core->DepositInfo().CashAmt);
  // With no positions left the sell side is reset; otherwise the entries there are kept.
  if (core->JangoItems()->Count() == 0) SellInit();
}

// A verified account gets its stored password shown, becomes the default and has its data
// requested. For an unverified one the password box is emptied and the broker's default account
// stays unchanged.
void TTradingOrderPanel::ApplySelectedAcct() {
  TAVU_DCHECK_GUI_THREAD();
  const bool disabled = FDisableEvent;
  FDisableEvent = true;
  TOpenApiCore* core = CurrentOpenApiCore();
  const std::string acctNo = GetSelectedAcctNo();
  bool verified = false;
  // The steps build on each other: a broker must exist, then an account be selected and known to
  // it, before its password state is asked for.
  if (core != nullptr && !acctNo.empty() && core->Accounts()->Find(acctNo) &&
      core->Accounts()->IsAcctPwdVerified(acctNo)) {
    verified = true;
    FAcctPwdEdit->setText(ToQ(core->Accounts()->GetAcctPwd(acctNo)));
    if (core->Accounts()->DefaultAcctNo() != acctNo) {
      core->Accounts()->SetDefaultAcctNo(acctNo);
    }
    core->RequestAccountTrs();
  } else {
    FAcctPwdEdit->clear();
  }
  ColorPwdLine(verified);
  FDisableEvent = disabled;
}

void TTradingOrderPanel::ColorPwdLine(bool verified) {
  const unsigned rgb = verified ? kPwdVerifiedColor : kPwdUnverifiedColor;
  for (QWidget* widget : {FAccPwdPanel, static_cast<QWidget*>(FAcctPwdEdit),
                          static_cast<QWidget*>(FKiwoomAcctPwdButton)}) {
    SetWidgetColour(widget, rgb);
  }
  // Records the colour's name on the panel, so the state can be read without parsing a style.
  FAccPwdPanel->setProperty("PwdColor", RgbName(rgb));
}

// Sends the typed password for the selected account to the broker. An account that is already
// verified just gets its colour back, and neither the request nor FOnAcctPwdSubmitted follows. The
// result is shown by ApplyAcctPwdOut, which takes it as an argument.
void TTradingOrderPanel::SubmitAcctPwd() {
  TAVU_DCHECK_GUI_THREAD();
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) return;
  const std::string acctNo = GetSelectedAcctNo();
  if (core->Accounts()->IsAcctPwdVerified(acctNo)) {
    ColorPwdLine(true);
    return;
  }
  TAcctPwdInParams params;
  params.AcctNo = acctNo;
  // Blanks around the password are dropped before it is sent.
  params.AcctPwd = platform::Trim(FAcctPwdEdit->text().toStdString());
  params.ShowCorrectPwdDialog = false;
  params.ShowIncorrectPwdDialog = true;
  core->VerifyAcctPwd(params);
  if (FOnAcctPwdSubmitted) FOnAcctPwdSubmitted();
}

// Success just recolours the line. A failure also opens a message, which names the error count
// when it is positive: 0 gives the general text, 2 the text with the count.
void TTradingOrderPanel::ApplyAcctPwdOut(const TAcctPwdOutParams& out) {
  TAVU_DCHECK_GUI_THREAD();
  ColorPwdLine(out.IsVerified);
  if (out.IsVerified) return;
  const std::string text = out.ErrCount <= 0
                               ? std::string(kPwdMismatchText)
                               : platform::Format(kPwdMismatchCountFormat, out.ErrCount);
  TMyMessageDlg::ShowMessage(text, window(), kInfoCaption);
}

void TTradingOrderPanel::ApplyPwdControlsVisible() {
  TAVU_DCHECK_GUI_THREAD();
  TOpenApiCore* core = CurrentOpenApiCore();
  // No broker counts as oatNone, which hides both the typed-password controls and the Kiwoom
  // button.
  const TOpenApiType type = core != nullptr ? core->OpenApiType() : TOpenApiType::oatNone;
  const bool typed = type == TOpenApiType::oatQuorel || type == TOpenApiType::oatKyobo;
  FAccPwdPanel->setVisible(typed);
  FAcctPwdEdit->setVisible(typed);
  FAcctPwdInputButton->setVisible(typed);
  FKiwoomAcctPwdButton->setVisible(type == TOpenApiType::oatKiwoom);
}

// Gate for PlaceOrder: tells the user when the password is missing. A missing broker counts as not
// verified and gives the same message.
bool TTradingOrderPanel::CheckAcctPwd() {
  TOpenApiCore* core = CurrentOpenApiCore();
  const bool verified = core != nullptr && core->Accounts()->IsAcctPwdVerified(GetSelectedAcctNo());
  if (!verified) TMyMessageDlg::ShowMessage(kPwdNotEnteredText, window(), kInfoCaption);
  ColorPwdLine(verified);
  return verified;
}

void TTradingOrderPanel::SetConnected(bool connected) {
  TAVU_DCHECK_GUI_THREAD();
  FConnStatusLabel->setText(QString::fromUtf8(connected ? TavuTradingUi::kConnectedText
                                                        : TavuTradingUi::kDisconnectedText));
  // The label is a warning and disappears while the connection stands.
  FConnStatusLabel->setVisible(!connected);
}

// ----- order entry -----

int TTradingOrderPanel::OrderContractType(TTradeSide side) const {
  // The radio buttons are the only record of the kind, so it is read from them on every call.
  const TSidePanel& s = Side(side);
  if (s.Limit->isChecked()) return static_cast<int>(TOrderContractType::ctLimit);
  if (s.Market->isChecked()) return static_cast<int>(TOrderContractType::ctMarket);
  if (s.AfterClose1->isChecked()) return static_cast<int>(TOrderContractType::ctAfterClosed1);
  // Keeps the result valid should no button be checked.
  return static_cast<int>(TOrderContractType::ctLimit);
}

bool TTradingOrderPanel::SideTakesPrice(TTradeSide side) const {
  return OpenApi::Types::ContractTypeHasPrice(
      static_cast<TOrderContractType>(OrderContractType(side)));
}

void TTradingOrderPanel::OrderKindChanged(TTradeSide side) {
  TAVU_DCHECK_GUI_THREAD();
  // Deferred to the event loop, so the boxes change after the toggle signal has been handled.
  // ApplyPriceBoxState reads the kind when it runs, so several queued calls end in the same state,
  // and the weak binding drops them if the panel is gone.
  PostToLoop(FWeak.Bind([this, side] { ApplyPriceBoxState(side); }));
}

void TTradingOrderPanel::ApplyPriceBoxState(TTradeSide side) {
  TSidePanel& s = Side(side);
  const bool takesPrice = SideTakesPrice(side);
  for (QWidget* widget : {static_cast<QWidget*>(s.Price), static_cast<QWidget*>(s.PriceDown),
                          static_cast<QWidget*>(s.PriceUp)}) {
    widget->setEnabled(takesPrice);
  }
  // An order kind without a price must not keep an old one, since PlaceOrder and the total read
  // this box. Going back to a limit order leaves the 0 there until a price is typed or set.
  if (!takesPrice) SetBoxValue(s.Price, 0);
  UpdateTotals();
}

// hogaOffset counts price ticks, not won; the helper works out the new price from the stock and
// the price in the box. Nothing happens without a stock or for a kind that takes no price.
void TTradingOrderPanel::StepPrice(TTradeSide side, int hogaOffset) {
  TAVU_DCHECK_GUI_THREAD();
  if (!FTradeItem || !SideTakesPrice(side)) return;
  TSidePanel& s = Side(side);
  const int64_t price =
      THogaHelper::GetPriceByHogaOffset(FTradeItem.get(), BoxValue(s.Price), hogaOffset);
  SetBoxValue(s.Price, price);
  UpdateTotals();
}

void TTradingOrderPanel::StepQty(TTradeSide side, int delta) {
  TAVU_DCHECK_GUI_THREAD();
  TSidePanel& s = Side(side);
  // Stops at zero: 0 with a delta of -1 stays 0. A sale is then capped, so with 20 available a
  // step up from 20 stays 20.
  int64_t qty = std::max<int64_t>(BoxValue(s.Qty) + delta, 0);
  // The buy quantity is bounded by the box alone.
  if (side == TTradeSide::Sell) qty = std::min(qty, BoxValue(s.Avail));
  SetBoxValue(s.Qty, qty);
  UpdateTotals();
}

// Sets the quantity to a share of what is available: stocks for a sale, cash for a purchase. With
// 20 shares, 25% gives 5; with 50,000,000 won at 71,000, 10% gives 70.
void TTradingOrderPanel::PercentQty(TTradeSide side, int percent) {
  TAVU_DCHECK_GUI_THREAD();
  TSidePanel& s = Side(side);
  if (side == TTradeSide::Sell) {
    SetBoxValue(s.Qty, TavuTrading::SellPercentQty(BoxValue(s.Avail), percent));
  } else if (!FTradeItem) {
    SetBoxValue(s.Qty, 0);
  } else {
    // For a kind without a price the box holds 0, for which BuyPercentQty returns 0, so ULPrice is
    // used as the divisor instead.
    const int64_t unitPrice = SideTakesPrice(side) ? BoxValue(s.Price) : FTradeItem->ULPrice();
    SetBoxValue(s.Qty, TavuTrading::BuyPercentQty(BoxValue(s.Avail), unitPrice, percent));
  }
  UpdateTotals();
}

void TTradingOrderPanel::UpdateTotals() {
  for (TSidePanel* s : {&FBuy, &FSell}) {
    // The constructor builds the buy side first, so a side whose boxes do not exist yet has to be
    // skipped.
    if (s->Total == nullptr || s->Price == nullptr || s->Qty == nullptr) continue;
    // A price box at 0, as for a market order, makes the total 0 too.
    SetBoxValue(s->Total, BoxValue(s->Price) * BoxValue(s->Qty));
  }
}

// Back to a limit order at the current price with quantity 0; the available cash is not touched.
void TTradingOrderPanel::BuyInit() {
  TAVU_DCHECK_GUI_THREAD();
  FBuy.Limit->setChecked(true);
  SetBoxValue(FBuy.Price, FTradeItem ? FTradeItem->CurrPrice() : 0);
  SetBoxValue(FBuy.Qty, 0);
  // Called directly as well, because a limit button that was already checked emits no signal. It
  // has to follow setChecked, or it would see the old kind and clear the price just set.
  ApplyPriceBoxState(TTradeSide::Buy);
}

void TTradingOrderPanel::SellInit() {
  TAVU_DCHECK_GUI_THREAD();
  FSell.Limit->setChecked(true);
  SetBoxValue(FSell.Price, FTradeItem ? FTradeItem->CurrPrice() : 0);
  SetBoxValue(FSell.Qty, 0);
  // Unlike the cash on the buy side, the sellable quantity depends on the stock, so it is read
  // again on reset.
  UpdateSellAvail();
  ApplyPriceBoxState(TTradeSide::Sell);
}

void TTradingOrderPanel::UpdateSellAvail() {
  TAVU_DCHECK_GUI_THREAD();
  TOpenApiCore* core = CurrentOpenApiCore();
  // Looked up by the stored code, so it works without a trade item; without a broker it is 0, and
  // StepQty then keeps the sell quantity at 0.
  SetBoxValue(FSell.Avail, core != nullptr ? core->JangoItems()->JangoAvailQty(FStockCode) : 0);
}

void TTradingOrderPanel::SetCashAmount(int64_t amount) {
  TAVU_DCHECK_GUI_THREAD();
  SetBoxValue(FBuy.Avail, amount);
}

void TTradingOrderPanel::FillEmptyPrices(int64_t price) {
  TAVU_DCHECK_GUI_THREAD();
  for (TTradeSide side : {TTradeSide::Buy, TTradeSide::Sell}) {
    TSidePanel& s = Side(side);
    // A price that is already there, typed or set, is kept, and a box disabled by its order kind
    // stays at 0.
    if (s.Price->isEnabled() && BoxValue(s.Price) == 0) SetBoxValue(s.Price, price);
  }
  UpdateTotals();
}

// Replaces the prices on both sides even if something was typed, in contrast to FillEmptyPrices. A
// side whose kind takes no price is left alone.
void TTradingOrderPanel::SetPriceFromScreen(int64_t price) {
  TAVU_DCHECK_GUI_THREAD();
  for (TTradeSide side : {TTradeSide::Buy, TTradeSide::Sell}) {
    if (SideTakesPrice(side)) SetBoxValue(Side(side).Price, price);
  }
  UpdateTotals();
}

// For orders stopped before they reach the broker: the reason goes to the message line as an error
// and, with the stock code, to the log.
void TTradingOrderPanel::RefuseOrder(const char* reason) {
  ShowTradeMsg(reason, true);
  MyDebug().DebugOutput(kOrderNotSentFormat, {FStockCode, reason}, false, true, "주문");
}

// Checks the stock, the password and the quantity in that order, and a failed check ends the call
// with the entries untouched. The order is then built from the boxes and its reply is handled in
// the callback.
void TTradingOrderPanel::PlaceOrder(TTradeSide side) {
  TAVU_DCHECK_GUI_THREAD();
  if (!FTradeItem) {
    RefuseOrder(kNoTradeItemText);
    return;
  }
  if (!CheckAcctPwd()) return;
  TSidePanel& s = Side(side);
  if (BoxValue(s.Qty) <= 0) {
    TMyMessageDlg::ShowMessage(kQtyText, window(), kInfoCaption);
    return;
  }
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) {
    RefuseOrder(kNoBrokerText);
    return;
  }
  TOrderParams params;
  params.ItemCode = FTradeItem->Code();
  params.ItemName = FTradeItem->Name();
  params.OrderType = side == TTradeSide::Buy ? TOrderType::otBuy : TOrderType::otSell;
  params.OrderContractType = static_cast<TOrderContractType>(OrderContractType(side));
  // 0 for a kind without a price, because ApplyPriceBoxState clears the box.
  params.OrderPrice = BoxValue(s.Price);
  params.OrderQty = BoxValue(s.Qty);
  // Emptied after params has its copy and before the request goes out. A second click while the
  // reply is pending then stops at the quantity check, and a quantity restored by the callback is
  // not wiped afterwards.
  SetBoxValue(s.Qty, 0);
  UpdateTotals();
  // The quantity travels in the callback because the box is already 0 when the reply comes. The
  // weak binding drops the reply if the panel has been closed.
  core->RequestOrder(params, FWeak.Bind([this, side, qty = params.OrderQty](
                                          TOpenApiCore*, const TRequestOrderRespParams& resp) {
    if (resp.IsSuccess) {
      ShowTradeMsg(resp.Msg, false);
      return;
    }
    // A refused order keeps what the user entered, unless a new quantity was typed meanwhile.
    TSidePanel& panel = Side(side);
    // 0 means nothing was typed since sending: a refused order for 10 puts 10 back, but a 3
    // entered meanwhile stays.
    if (BoxValue(panel.Qty) == 0) {
      SetBoxValue(panel.Qty, qty);
      UpdateTotals();
    }
    ShowTradeMsg(resp.FinalMsg(), true);
  }));
}

// Puts a message on the line in the colour for errors or normal text. Text that TradeMsgText
// filters out, such as a finished query, leaves the previous message standing.
void TTradingOrderPanel::ShowTradeMsg(const std::string& text, bool isError) {
  TAVU_DCHECK_GUI_THREAD();
  const std::optional<std::string> shown = TavuTrading::TradeMsgText(text);
  if (!shown) return;
  // Holds the whole joined line, not the shortened form the label shows.
  FTradeMsgText = *shown;
  FTradeMsgIsError = isError;
  SetFontRgb(FTradeMsgLabel, isError ? kErrorColor : kNormalColor);
  // Before the first layout a child widget's width can be below its minimum, so the larger of the
  // two is used and an early message is not cut too short.
  const QString full = ToQ(*shown);
  // Elided by characters of the text, never inside one.
  const QString elided = FTradeMsgLabel->fontMetrics().elidedText(
      full, Qt::ElideRight, std::max(FTradeMsgLabel->width(), FTradeMsgLabel->minimumWidth()));
  FTradeMsgLabel->setText(elided);
  // The tooltip carries the full text, so what the label cuts off can still be read.
  FTradeMsgLabel->setToolTip(full);
}
