#pragma once
// TTradeInfoPanel: the order window's account lists on tabs: open orders (with their cancel
// icons), positions and today's orders. A row click hands its stock on, a cancel icon its order;
// a tab click asks the window to show that list, which also switches the broker's requests.
// UI thread only.

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QLabel;
class QStackedWidget;
class TCustomJangoVST;
class TCustomMicheVST;
class TCustomTodayTradeVST;
namespace OpenApi::Data::MicheItems {
class TMicheItem;
}
namespace platform::qt {
class TVirtualStringTree;
}

enum class TTradeInfoTabType { tiJango = 0, tiMiche = 1, tiTodayTrade = 2 };

class TTradeInfoPanel final : public QWidget {
 public:
  using TMicheItemPtr = std::shared_ptr<OpenApi::Data::MicheItems::TMicheItem>;

  // width is the trade column's: each tab takes a third of it.
  TTradeInfoPanel(QWidget* parent, int width);
  ~TTradeInfoPanel() override;

  void SetOnStock(std::function<void(const std::string& code)> handler) {
    FOnStock = std::move(handler);
  }
  void SetOnCancel(std::function<void(const TMicheItemPtr&)> handler) {
    FOnCancel = std::move(handler);
  }
  void SetOnTabClick(std::function<void(TTradeInfoTabType)> handler) {
    FOnTabClick = std::move(handler);
  }

  void CreateLists();
  // Shows the type's list and marks its tab.
  void ShowTab(TTradeInfoTabType type);
  TCustomMicheVST* MicheVST() const { return FMicheVST.get(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StockClicked(const std::string& code);

  std::function<void(const std::string&)> FOnStock;
  std::function<void(const TMicheItemPtr&)> FOnCancel;
  std::function<void(TTradeInfoTabType)> FOnTabClick;
  std::map<TTradeInfoTabType, QLabel*> FTabs;
  QStackedWidget* FPageControl = nullptr;
  platform::qt::TVirtualStringTree* FJangoTree = nullptr;
  platform::qt::TVirtualStringTree* FMicheTree = nullptr;
  platform::qt::TVirtualStringTree* FTodayTradeTree = nullptr;
  std::unique_ptr<TCustomJangoVST> FJangoVST;
  std::unique_ptr<TCustomMicheVST> FMicheVST;
  std::unique_ptr<TCustomTodayTradeVST> FTodayTradeVST;
};
