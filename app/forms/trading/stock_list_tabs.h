#pragma once
// TStockListTabs: the order window's five pick lists on tabs (watch list, supply, chart, results
// and score picks) with the filter line above them. A row click hands its stock on; the filter
// line's text goes to the window, which filters these lists and its company page's together.
// UI thread only.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/foundation/data/stock_items.h"

class QLabel;
class QLineEdit;
class QStackedWidget;
class TWatchStockVST;
class TSPLogicVST;
class TVPLogicVST;
class TPerfGoldLogicVST;
class TStockScoreVST;

class TStockListTabs final : public QWidget {
 public:
  static constexpr int kTabCount = 5;
  static constexpr unsigned kSelectedColor = 0x187CFF;

  TStockListTabs(QWidget* parent, int watchStockDataId);
  ~TStockListTabs() override;

  void SetOnStock(std::function<void(const TStockItemPtr&)> handler) {
    FOnStock = std::move(handler);
  }
  // The filter line's text as typed, and again on Enter.
  void SetOnFilter(std::function<void(const std::string&)> handler) {
    FOnFilter = std::move(handler);
  }

  void CreateLists();
  void LoadData();
  void Filter(const std::string& filter);
  void SelectTab(int index);
  int TabIndex() const;
  QLineEdit* FilterEdit() const { return FFilterStockEdit; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StockClicked(const TStockItemPtr& stock);

  int FWatchStockDataId;
  std::function<void(const TStockItemPtr&)> FOnStock;
  std::function<void(const std::string&)> FOnFilter;
  std::vector<QLabel*> FTabPanels;
  QStackedWidget* FRightPageControl = nullptr;
  QLineEdit* FFilterStockEdit = nullptr;
  std::unique_ptr<TWatchStockVST> FWatchStockVST;
  std::unique_ptr<TSPLogicVST> FSPLogicVST;
  std::unique_ptr<TVPLogicVST> FVPLogicVST;
  std::unique_ptr<TPerfGoldLogicVST> FPerfGoldLogicVST;
  std::unique_ptr<TStockScoreVST> FStockScoreVST;
};
