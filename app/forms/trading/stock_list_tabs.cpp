/*
 * Puts five stock lists behind a row of caption labels, with a filter box that serves them all.
 * The constructor makes the labels, pages and empty trees from kRightTabs; CreateLists then finds
 * the trees by name and sets a view on each, and must run before LoadData or Filter. Clicks in the
 * lists meet in StockClicked, which passes the stock to FOnStock. Typed text goes out through
 * FOnFilter, and the lists change only when Filter is called.
 */
#include "app/forms/trading/stock_list_tabs.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <iterator>

#include "app/forms/trading/trading_widgets.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/perf_gold_logic_vst.h"
#include "app/views/sp_logic_vst.h"
#include "app/views/stock_score_vst.h"
#include "app/views/vp_logic_vst.h"
#include "app/views/watch_stock_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"

namespace {

using platform::qt::TVirtualStringTree;
using namespace TavuTradingUi;

// The tabs in their order: (caption, page, tree).
struct TRightTab {
  // The row number is the tab's index everywhere: in the label's tag, in FTabPanels, as the page
  // number in FRightPageControl and in the tree(0) to tree(4) calls of CreateLists. Moving a row
  // means changing those calls too.
  const char* Caption;
  const char* Page;
  const char* Tree;
};
constexpr TRightTab kRightTabs[] = {{"관심종목", "WatchStocksTabSheet", "WatchStockVST"},
                                    {"수급포착", "SPTabSheet", "SPLogicVST"},
                                    {"차트포착", "ChartGoldTabSheet", "VPLogicVST"},
                                    {"실적포착", "PerfGoldTabsheet", "PFVST"},
                                    {"종목점수", "StockScoreTabSheet", "StockSocreTotalVST"}};
// Stops the build when a row is added or removed without changing kTabCount.
static_assert(std::size(kRightTabs) == TStockListTabs::kTabCount);

}  // namespace

TStockListTabs::TStockListTabs(QWidget* parent, int watchStockDataId)
    : QWidget(parent), FWatchStockDataId(watchStockDataId) {
  setObjectName("RightTabPanel");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(4, 0, 4, 0);
  FRightPageControl = new QStackedWidget(this);
  FRightPageControl->setObjectName("RightPageControl");
  FRightPageControl->setStyleSheet(QStringLiteral("QStackedWidget { background: white; }"));
  for (size_t i = 0; i < std::size(kRightTabs); ++i) {
    QLabel* tab = NewLabel(this, QString("TabPanel%1").arg(i).toUtf8().constData(),
                           kRightTabs[i].Caption);
    tab->setAlignment(Qt::AlignCenter);
    // Read back by eventFilter, which hands it to SelectTab.
    tab->setProperty("tag", static_cast<int>(i));
    // A QLabel has no click signal, so the mouse release is caught in eventFilter.
    tab->installEventFilter(this);
    FTabPanels.push_back(tab);
    tabRow->addWidget(tab);
    QWidget* sheet = NewPanel(FRightPageControl, kRightTabs[i].Page);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new TVirtualStringTree(sheet);
    tree->setObjectName(kRightTabs[i].Tree);
    sheetLayout->addWidget(tree);
    FRightPageControl->addWidget(sheet);
  }
  layout->addLayout(tabRow);
  FFilterStockEdit = new QLineEdit(this);
  FFilterStockEdit->setObjectName("FilterStockEdit");
  FFilterStockEdit->installEventFilter(this);
  // textChanged also comes when code sets the text, so clearing the box from outside sends an
  // empty filter as well.
  connect(FFilterStockEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (FOnFilter) FOnFilter(text.toStdString());
  });
  layout->addWidget(FFilterStockEdit);
  layout->addWidget(FRightPageControl, 1);
}

TStockListTabs::~TStockListTabs() {
  // The views go while their trees still exist; the trees are child widgets and are deleted later,
  // by QWidget's destructor.
  FWatchStockVST.reset();
  FSPLogicVST.reset();
  FVPLogicVST.reset();
  FPerfGoldLogicVST.reset();
  FStockScoreVST.reset();
}

void TStockListTabs::StockClicked(const TStockItemPtr& stock) {
  // A click that yields no stock, or one before a handler is set, is dropped here, so the handler
  // can count on a non-null item.
  if (stock && FOnStock) FOnStock(stock);
}

void TStockListTabs::CreateLists() {
  TAVU_DCHECK_GUI_THREAD();
  const auto tree = [this](size_t tab) {
    // findChild searches the pages below as well and returns null if no tree has the name. The
    // result is dereferenced without a check, which holds because the constructor named the trees
    // from the same table.
    return FRightPageControl->findChild<TVirtualStringTree*>(kRightTabs[tab].Tree);
  };
  // Two shapes of click handler: the first three lists pass an extra argument between the stock
  // and the flag, the last two don't. The generic parameter lets one lambda serve three lists
  // whatever type they pass there.
  const auto byItem = [this](const TStockItemPtr& stock, const auto&, bool) {
    StockClicked(stock);
  };
  const auto byStock = [this](const TStockItemPtr& stock, bool) { StockClicked(stock); };

  TVirtualStringTree* watchTree = tree(0);
  DesignStockListColumns(*watchTree, TWatchStockVST::kAvgPriceColumn);
  FWatchStockVST = std::make_unique<TWatchStockVST>(watchTree, FWatchStockDataId);
  FWatchStockVST->SetOnClick(byItem);
  TVirtualStringTree* spTree = tree(1);
  DesignSPLogicVST(*spTree);
  FSPLogicVST = std::make_unique<TSPLogicVST>(spTree);
  FSPLogicVST->SetOnClick(byItem);
  TVirtualStringTree* vpTree = tree(2);
  DesignVPLogicVST(*vpTree);
  FVPLogicVST = std::make_unique<TVPLogicVST>(vpTree);
  FVPLogicVST->SetOnClick(byItem);
  TVirtualStringTree* pfTree = tree(3);
  DesignPerfGoldLogicVST(*pfTree);
  FPerfGoldLogicVST = std::make_unique<TPerfGoldLogicVST>(pfTree);
  FPerfGoldLogicVST->SetOnClick(byStock);
  TVirtualStringTree* scoreTree = tree(4);
  // The design and the view get the same score type; change both together.
  DesignStockScoreVST(*scoreTree, Data::Types::TStockScoreType::ssTotal);
  FStockScoreVST =
      std::make_unique<TStockScoreVST>(scoreTree, Data::Types::TStockScoreType::ssTotal);
  FStockScoreVST->SetOnClick(byStock);
}

void TStockListTabs::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  FWatchStockVST->LoadData();
  FSPLogicVST->LoadData();
  FVPLogicVST->LoadData();
  FPerfGoldLogicVST->LoadData();
  FStockScoreVST->LoadData();
}

void TStockListTabs::Filter(const std::string& filter) {
  TAVU_DCHECK_GUI_THREAD();
  // All five lists are filtered, not just the one in front, so switching tabs needs no further
  // filtering.
  FWatchStockVST->Filter(filter);
  FSPLogicVST->Filter(filter);
  FVPLogicVST->Filter(filter);
  FPerfGoldLogicVST->Filter(filter);
  FStockScoreVST->Filter(filter);
}

void TStockListTabs::SelectTab(int index) {
  TAVU_DCHECK_GUI_THREAD();
  // Valid indexes are 0 to 4; with -1 or 5 the current tab and its highlight stay as they are.
  if (index < 0 || index >= static_cast<int>(FTabPanels.size())) return;
  for (size_t i = 0; i < FTabPanels.size(); ++i) {
    // Every label is styled again, so the one selected before loses its highlight without being
    // remembered.
    FTabPanels[i]->setStyleSheet(TabStyle(static_cast<int>(i) == index, kSelectedColor));
  }
  FRightPageControl->setCurrentIndex(index);
}

int TStockListTabs::TabIndex() const {
  TAVU_DCHECK_GUI_THREAD();
  return FRightPageControl->currentIndex();
}

bool TStockListTabs::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (QLabel* tab : FTabPanels) {
      if (watched == tab) {
        SelectTab(tab->property("tag").toInt());
        // The release is consumed and doesn't reach the label. The button isn't looked at, so each
        // mouse button selects the tab.
        return true;
      }
    }
  }
  if (event->type() == QEvent::KeyPress && watched == FFilterStockEdit) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Sends the filter again even when the text hasn't changed, where textChanged stays silent.
      // Return and the keypad's Enter are separate keys in Qt, hence both tests.
      if (FOnFilter) FOnFilter(FFilterStockEdit->text().toStdString());
      // Keeps the key from the line edit and from the widgets above it, so Enter does nothing else
      // in the window.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
