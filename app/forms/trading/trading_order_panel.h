#pragma once
// TTradingOrderPanel: the order window's order entry: the account line with its password, the
// buy and sell sides (order kind, price, quantity, totals) and the message line. It sends orders
// through the current broker core for the stock and trade item its window gives it. UI thread
// only.
//
// The account password typed here goes only to the broker core; it is never logged or shown.

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/weak_ptr.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TSpTBXSpinEdit;
namespace OpenApi::Core::Types {
struct TAcctPwdOutParams;
}
namespace OpenApi::Data::TradeItems {
class TTradeItem;
}

class TTradingOrderPanel final : public QWidget {
 public:
  enum class TTradeSide { Buy, Sell };
  using TTradeItem = OpenApi::Data::TradeItems::TTradeItem;

  static constexpr unsigned kErrorColor = 0xFF4A4A;
  static constexpr unsigned kNormalColor = 0x444444;
  static constexpr unsigned kPwdVerifiedColor = 0xB8E3FE;
  static constexpr unsigned kPwdUnverifiedColor = 0xFEF395;
  static constexpr char kPwdNotEnteredText[] = "계좌 비밀번호를 입력하십시오.";
  static constexpr char kQtyText[] = "주문 수량을 확인하십시오.";
  // Orders that cannot be sent are answered in the message line.
  static constexpr char kNoTradeItemText[] = "주문할 수 없는 종목입니다.";
  static constexpr char kNoBrokerText[] = "증권사에 연결되어 있지 않아 주문할 수 없습니다.";
  static constexpr char kOrderNotSentFormat[] = "TTavuTradingForm.PlaceOrder|주문안함|%s|%s";
  static constexpr char kPwdMismatchText[] = "계좌 비밀번호가 일치하지 않습니다.";
  static constexpr char kPwdMismatchCountFormat[] =
      "계좌 비밀번호가 일치하지 않습니다(오류 횟수: %d)";

  // disableEvent is the window's switch, set while it fills its own boxes: the account box
  // ignores its changes meanwhile, and sets it while the panel fills the box.
  TTradingOrderPanel(QWidget* parent, bool& disableEvent);
  ~TTradingOrderPanel() override;

  // After a password was sent for verification from this panel.
  void SetOnAcctPwdSubmitted(std::function<void()> handler) {
    FOnAcctPwdSubmitted = std::move(handler);
  }

  // The stock that orders are for, and its trade item (null when the broker does not trade it).
  void SetStock(const std::string& stockCode, std::shared_ptr<TTradeItem> tradeItem);
  bool HasTradeItem() const { return FTradeItem != nullptr; }

  // The account line.
  void UpdateTradeUI();
  void ApplySelectedAcct();
  void SubmitAcctPwd();
  std::string GetSelectedAcctNo() const;
  // The broker's answer to a password of the selected account.
  void ApplyAcctPwdOut(const OpenApi::Core::Types::TAcctPwdOutParams& out);
  void ApplyPwdControlsVisible();
  void SetConnected(bool connected);

  // The order entry, as its buttons do it.
  void BuyInit();
  void SellInit();
  void PlaceOrder(TTradeSide side);
  void StepPrice(TTradeSide side, int hogaOffset);
  void StepQty(TTradeSide side, int delta);
  void PercentQty(TTradeSide side, int percent);
  // Queues the price box's state after a change of the side's order kind.
  void OrderKindChanged(TTradeSide side);
  // A price taken from the screen, written into each side that takes a price.
  void SetPriceFromScreen(int64_t price);
  void SetCashAmount(int64_t amount);
  void UpdateSellAvail();
  // A side that takes a price and shows none gets this one.
  void FillEmptyPrices(int64_t price);
  void ShowTradeMsg(const std::string& text, bool isError);

  TSpTBXSpinEdit* PriceBox(TTradeSide side) const { return Side(side).Price; }
  TSpTBXSpinEdit* QtyBox(TTradeSide side) const { return Side(side).Qty; }
  TSpTBXSpinEdit* AvailBox(TTradeSide side) const { return Side(side).Avail; }
  TSpTBXSpinEdit* TotalBox(TTradeSide side) const { return Side(side).Total; }
  QComboBox* AcctNoCombBox() const { return FAcctNoCombBox; }
  QLineEdit* AcctPwdEdit() const { return FAcctPwdEdit; }
  QLabel* TradeMsgLabel() const { return FTradeMsgLabel; }
  const std::string& TradeMsgText() const { return FTradeMsgText; }

 private:
  struct TSidePanel {
    QRadioButton* Limit = nullptr;
    QRadioButton* Market = nullptr;
    QRadioButton* AfterClose1 = nullptr;
    TSpTBXSpinEdit* Avail = nullptr;
    TSpTBXSpinEdit* Price = nullptr;
    QPushButton* PriceDown = nullptr;
    QPushButton* PriceUp = nullptr;
    TSpTBXSpinEdit* Qty = nullptr;
    TSpTBXSpinEdit* Total = nullptr;
  };

  QWidget* BuildAccountLine();
  QWidget* BuildSidePanel(TTradeSide side);
  void BuildMessageLine(QBoxLayout* box);

  // An order not sent: the reason in the message line and the log.
  void RefuseOrder(const char* reason);
  TSidePanel& Side(TTradeSide side) { return side == TTradeSide::Buy ? FBuy : FSell; }
  const TSidePanel& Side(TTradeSide side) const { return side == TTradeSide::Buy ? FBuy : FSell; }
  int OrderContractType(TTradeSide side) const;
  bool SideTakesPrice(TTradeSide side) const;
  void ApplyPriceBoxState(TTradeSide side);
  void UpdateTotals();
  bool CheckAcctPwd();
  void ColorPwdLine(bool verified);

  bool& FDisableEvent;
  std::string FStockCode;
  std::shared_ptr<TTradeItem> FTradeItem;
  std::string FTradeMsgText;
  bool FTradeMsgIsError = false;
  std::function<void()> FOnAcctPwdSubmitted;

  QComboBox* FAcctNoCombBox = nullptr;
  QWidget* FAccPwdPanel = nullptr;
  QLineEdit* FAcctPwdEdit = nullptr;
  QPushButton* FAcctPwdInputButton = nullptr;
  QPushButton* FKiwoomAcctPwdButton = nullptr;
  QLabel* FSecuritiesCompLabel = nullptr;
  QLabel* FUserNameLabel = nullptr;
  QLabel* FConnStatusLabel = nullptr;
  TSidePanel FBuy;
  TSidePanel FSell;
  QLabel* FTradeMsgLabel = nullptr;
  // Invalidated when the panel goes, so queued work of a gone panel does nothing.
  platform::WeakFactory<TTradingOrderPanel> FWeak{this};
};
