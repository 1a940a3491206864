/*
 * Declares the window that shows watch-list rows in a virtual tree, with a header, a search box,
 * popup menus and a status bar around it. Actions and key presses lead to the private row
 * commands, which work from the focused row; SendRow takes a row together with the kind of change
 * wanted. Incoming messages are held as subscriptions, and a timer serves the visible-row count.
 * The public accessors lend out parts that the window keeps.
 */
#pragma once
// TWatchStocksForm (WatchStocksForm()): the editor of the user's first watch list, group 5100.
// Every edit is a member command; the window never changes the list itself, the server's
// answers do and the list view follows them. The focused row opens its stock's chart. UI thread
// only.

#include <QWidget>

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/watch_stock_items.h"
#include "app/forms/chart_tools/tool_form_widgets.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class TChartRotation;
class TSpTBXSpinEdit;
class TWatchStockVST;
namespace platform {
class Timer;
}
namespace platform::qt {
class TVirtualStringTree;
}

class TWatchStocksForm final : public QWidget {
 public:
  using TWatchStockData = Shared::Data::Items::TWatchStockData;

  static constexpr char kFormName[] = "WatchStocksForm";
  static constexpr char kCaption[] = "관심종목";
  static constexpr int kDataId = 5100;
  static constexpr int kVisibleNodeCountIntervalMs = 500;
  static constexpr char kFullText[] = "최대 관심종목 갯수를 초과하였습니다. ";
  static constexpr char kNoRowText[] = "변경할 종목/빈줄을 선택하십시오.";
  static constexpr int kMessageMs = 2000;

  TWatchStocksForm();
  // Has to be defined where TWatchStockVST, TChartRotation and platform::Timer are complete types,
  // because the unique_ptr members delete them and this header only forward-declares them.
  ~TWatchStocksForm() override;

  void ShowForm();

  int DataId() const { return FDataId; }
  // Dereferences the unique_ptr without a test, so the object must already be set; the reference
  // is good only while the window lives.
  TWatchStockVST& WatchStockVST() const { return *FWatchStockVST; }
  platform::qt::TVirtualStringTree* VST() const { return FVST; }
  QAction* Action(const char* name) const;
  QLabel* VisibleNodeCountLabel() const { return FListHeader.CountLabel; }
  QStatusBar* StatusBar() const { return FStatusBar; }
  QWidget* HeaderPanel() const { return FHeaderPanel; }
  QPushButton* StartChartButton() const { return FListHeader.StartButton; }
  QPushButton* StopChartButton() const { return FListHeader.StopButton; }
  TSpTBXSpinEdit* IntervalBox() const { return FListHeader.IntervalBox; }
  TChartRotation& Rotation() const { return *FRotation; }

  // Where the stock chooser goes for a chooser of that size (screen coordinates).
  QPoint ChooserPoint(int chooserWidth, int chooserHeight) const;
  void UpdateEnabled();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUI();
  void BuildActions();
  QMenu* BuildPopupMenu(const char* name);
  void Subscribe();
  Shared::Data::Items::TWatchStockItems* Items() const;
  // Callers can read the row but not change it through this pointer, and holding it keeps the row
  // alive even if the list drops it meanwhile.
  std::shared_ptr<const TWatchStockData> FocusedData() const;
  std::string UserId() const;
  bool CheckCanInsert() const;
  int InsertIdx() const;
  enum class TRowCmd { rcInsert, rcReplace, rcRemove };
  void SendRow(TRowCmd cmd, const TWatchStockData& row);

  void InsertStock();
  void RemoveStock();
  void ReplaceStock();
  void InsertBlank();
  void ToggleHighlighted();
  void InputAvgPrice();
  void MoveFocused(int offset);
  void ReqWatchStockItems();
  void UpdateServerStatus();
  void UpdateVisibleNodeCount();
  void DoFocusedStock(const TStockItemPtr& stockItem);

  int FDataId = kDataId;
  platform::qt::TVirtualStringTree* FVST = nullptr;
  // Destroyed before the QWidget base deletes its child widgets, so its destructor can still reach
  // a tree that is a child of this window.
  std::unique_ptr<TWatchStockVST> FWatchStockVST;
  QWidget* FHeaderPanel = nullptr;
  chart_tools_detail::TListHeaderControls FListHeader;
  QLineEdit* FSearchBox = nullptr;
  QStatusBar* FStatusBar = nullptr;
  QMenu* FVSTPopupMenu = nullptr;
  QMenu* FSubPopupMenu = nullptr;
  std::vector<QAction*> FActions;
  std::unique_ptr<platform::Timer> FVisibleNodeCountDisplayTimer;
  std::unique_ptr<TChartRotation> FRotation;
  // As the last member it is destroyed first, ahead of the rotation, the timer and the row view. A
  // member added below it would be gone before the subscriptions are.
  platform::TMessageSubscriptions FSubscriptions;
};

TWatchStocksForm* ExistingWatchStocksForm();
TWatchStocksForm& WatchStocksForm();
