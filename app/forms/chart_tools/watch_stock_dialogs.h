#pragma once
// The two small dialogs of the watch-list editor: the blank-row text and the purchase price of a
// row. Both are modal, answer 1 for "확인" and 2 otherwise, and free themselves after they close.
// UI thread only.

#include <QDialog>
#include <QSpinBox>

#include <functional>
#include <string>

#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/watch_stock_items.h"

class QLabel;
class QLineEdit;
class QPushButton;

inline constexpr int kWatchDialogOk = 1;
inline constexpr int kWatchDialogCancel = 2;

class TWatchStocksBlankSettingsForm final : public QDialog {
 public:
  static constexpr int kMaxBlankTextLength = 50;
  using TCallback = std::function<void(const std::string& blankText, int modalResult)>;

  TWatchStocksBlankSettingsForm();

  // Centred on baseWinControl when given; shows blankText trimmed, runs modally and then calls
  // callback with the trimmed text and the result.
  static int ShowForm(QWidget* baseWinControl, const std::string& blankText, TCallback callback);

  QLineEdit* BlankEdit() const { return FBlankEdit; }
  QPushButton* OkButton() const { return FOkButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

 private:
  QLineEdit* FBlankEdit = nullptr;
  QPushButton* FOkButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};

TWatchStocksBlankSettingsForm* ExistingWatchStocksBlankSettingsForm();

// The price box: each arrow step moves by the tick size of the value it starts from.
class TWatchStockPriceBox final : public QSpinBox {
 public:
  explicit TWatchStockPriceBox(QWidget* parent);
  void SetIsKospi(bool value) { FIsKospi = value; }
  QLineEdit* Edit() const { return lineEdit(); }
  void stepBy(int steps) override;

 private:
  bool FIsKospi = true;
};

class TWatchStockBuyAvgPriceForm final : public QDialog {
 public:
  using TWatchStockData = Shared::Data::Items::TWatchStockData;
  // The row is the dialog's copy, as it was when the dialog opened.
  using TCallback = std::function<void(const TWatchStockData& row, int avgPrice)>;
  static constexpr int kMaxPrice = 999999999;

  TWatchStockBuyAvgPriceForm();

  // Shows the row's purchase price, or the stock's current price when it has none; on "확인"
  // callback gets the row and the box's value. Only brought to the front (result 2) when
  // already showing.
  static int ShowForm(QWidget* baseWinControl, const TWatchStockData& data, TCallback callback);

  // The copy of the row the dialog was opened for.
  const TWatchStockData& Data() const { return FData; }
  QLabel* StockNameLabel() const { return FStockNameLabel; }
  TWatchStockPriceBox* PriceBox() const { return FPriceBox; }
  QPushButton* OkButton() const { return FOkButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  TWatchStockData FData;
  TStockItemPtr FStockItem;
  bool FWasActive = false;
  QLabel* FStockNameLabel = nullptr;
  TWatchStockPriceBox* FPriceBox = nullptr;
  QPushButton* FOkButton = nullptr;
  QPushButton* FCancelButton = nullptr;
};

TWatchStockBuyAvgPriceForm* ExistingWatchStockBuyAvgPriceForm();
