/*
 * Builds a company page from an embedded browser and a grid with a picture and three lists, and
 * keeps them all on one stock. The constructor makes the widgets and the list views; CreateLoader
 * adds the page loader and its timer and must run before SetStock or StockInfoLoading. SetStock
 * passes the code to the lists at once and restarts the timer, whose callback loads the page. The
 * loader reports back through two callbacks, one that compares a code with FStockCode and one that
 * shows the picture.
 */
#include "app/forms/trading/stock_info_pane.h"

#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <utility>

#include "app/client/ui/main_dm.h"
#include "app/forms/chart_tools/stock_info_browser.h"
#include "app/forms/trading/trading_widgets.h"
#include "app/views/corp_perf_sp_vst.h"
#include "app/views/designs/data_list_designs.h"
#include "app/views/executives_vst.h"
#include "app/views/major_stock_holder_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"
#include "platform/timer.h"

namespace {

using platform::qt::TVirtualStringTree;
using namespace TavuTradingUi;

// A minimum for each box: two columns and the spacing of 2 keep the grid at least 302 pixels wide.
constexpr int kInfoBoxWidth = 150;

}  // namespace

TStockInfoPane::TStockInfoPane(QWidget* parent, QWidget* gridParent) : QWidget(parent) {
  setObjectName("InfoTabSheet");
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(2, 2, 2, 2);
  root->setSpacing(2);
  auto* web = new QGroupBox(QString::fromUtf8("기업정보"), this);
  web->setObjectName("StockInfoBox");
  auto* webLayout = new QVBoxLayout(web);
  webLayout->setContentsMargins(0, 0, 0, 0);
  FStockInfoBrowser = new platform::qt::TEdgeBrowser(web);
  FStockInfoBrowser->setObjectName("EmbeddedWB");
  StockInfo::TStockInfoBrowser::HidePageImages(*FStockInfoBrowser);
  webLayout->addWidget(FStockInfoBrowser);
  root->addWidget(web, 2);

  // With a gridParent the grid belongs to that widget in Qt's tree and is deleted with it,
  // although the pane keeps the views on its lists.
  QWidget* grid = NewPanel(gridParent != nullptr ? gridParent : this, "InfoMainRootPanel");
  FGrid = grid;
  // Stretch 3 against the browser's 2: of 1000 pixels to share, about 400 go to the page and 600
  // to the grid, as far as the minimum widths allow.
  if (gridParent == nullptr) root->addWidget(grid, 3);
  auto* boxes = new QGridLayout(grid);
  boxes->setContentsMargins(0, 0, 0, 0);
  boxes->setSpacing(2);
  const auto addBox = [&](const char* caption, int row, int column) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), grid);
    box->setMinimumWidth(kInfoBoxWidth);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    boxes->addWidget(box, row, column);
    return std::pair{box, layout};
  };
  auto [imageBox, imageLayout] = addBox("기업이미지", 0, 0);
  FStockImage = NewLabel(imageBox, "StockImage");
  FStockImage->setAlignment(Qt::AlignCenter);
  // The company's picture is stretched to the label's size, while the fallback label keeps its
  // picture at its own size, centred.
  FStockImage->setScaledContents(true);
  FStockImage->setVisible(false);
  FATImage = NewLabel(imageBox, "ATImage");
  FATImage->setAlignment(Qt::AlignCenter);
  if (const QPixmap* fallback = MainDM().ImageCollection().Image(0)) FATImage->setPixmap(*fallback);
  imageLayout->addWidget(FStockImage);
  imageLayout->addWidget(FATImage);
  const auto addTree = [&](const char* caption, int row, int column, const char* name) {
    auto [box, layout] = addBox(caption, row, column);
    auto* tree = new TVirtualStringTree(box);
    tree->setObjectName(name);
    layout->addWidget(tree);
    return tree;
  };
  // The three lists take the same steps: make the tree in its box, set its design, then hand it to
  // the view that the pane owns.
  TVirtualStringTree* corpPerf = addTree("기업실적", 0, 1, "CorpPerfVST");
  DesignCorpPerfSPVST(*corpPerf, true);
  FCorpPerfSPVST = std::make_unique<Client::VST::TCorpPerfSPVST>(corpPerf);
  TVirtualStringTree* holders = addTree("주주현황", 1, 0, "MajorStockHoldersVST");
  DesignMajorStockHolderVST(*holders);
  FMajorStockHolderVST = std::make_unique<Client::VST::TMajorStockHolderVST>(holders);
  TVirtualStringTree* executives = addTree("경영진", 1, 1, "ExecutivesVST");
  DesignExecutivesVST(*executives);
  FExecutivesVST = std::make_unique<Client::VST::TExecutivesVST>(executives);
  // The page engine starts with the first company page; until then the control stays blank.
}

TStockInfoPane::~TStockInfoPane() {
  // The timer and the loader go first, since their callbacks use this pane. All of it happens
  // before QWidget's destructor deletes the child widgets, so trees in the pane's own grid still
  // exist when their views go.
  FLoadStockInfoPageTimer.reset();
  FStockInfoWeb.reset();
  FCorpPerfSPVST.reset();
  FMajorStockHolderVST.reset();
  FExecutivesVST.reset();
}

void TStockInfoPane::CreateLoader() {
  TAVU_DCHECK_GUI_THREAD();
  FStockInfoWeb = std::make_unique<StockInfo::TStockInfoBrowser>(
      FStockInfoBrowser, StockInfo::kOrderWindowPageOptions,
      [this](const std::string& stockCode) { return stockCode == FStockCode; },
      [this](const QPixmap* picture) { ShowStockPicture(picture); });
  FLoadStockInfoPageTimer = std::make_unique<platform::Timer>();
  FLoadStockInfoPageTimer->SetEnabled(false);
  FLoadStockInfoPageTimer->SetInterval(kLoadStockInfoPageIntervalMs);
  FLoadStockInfoPageTimer->SetOnTimer([this] {
    // Makes the timer fire once per stock change instead of every 100 ms.
    FLoadStockInfoPageTimer->SetEnabled(false);
    LoadStockInfoPage();
  });
}

void TStockInfoPane::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  FCorpPerfSPVST->LoadData();
  FMajorStockHolderVST->LoadData();
  FExecutivesVST->LoadData();
}

void TStockInfoPane::SetStock(const std::string& stockCode, TStockItemPtr stockItem) {
  TAVU_DCHECK_GUI_THREAD();
  FStockCode = stockCode;
  FStockItem = std::move(stockItem);
  FCorpPerfSPVST->SetStockCode(stockCode);
  FMajorStockHolderVST->SetStockCode(stockCode);
  FExecutivesVST->SetStockCode(stockCode);
  // Off and on again restarts the pause: with stocks set at 0, 60 and 120 ms, the only load comes
  // at about 220 ms, for the last one.
  FLoadStockInfoPageTimer->SetEnabled(false);
  FLoadStockInfoPageTimer->SetEnabled(true);
}

void TStockInfoPane::Filter(const std::string& filter) {
  TAVU_DCHECK_GUI_THREAD();
  FCorpPerfSPVST->Filter(filter);
  FMajorStockHolderVST->Filter(filter);
  FExecutivesVST->Filter(filter);
}

void TStockInfoPane::LoadStockInfoPage() {
  TAVU_DCHECK_GUI_THREAD();
  // Without a stock item nothing is loaded, although the lists have already taken the new code.
  if (!FStockItem) return;
  FStockInfoWeb->Load(FStockCode);
}

void TStockInfoPane::ShowStockPicture(const QPixmap* picture) {
  if (picture) {
    // The label keeps its own QPixmap, so the pointer is needed only during this call. Exactly one
    // of the two labels is left visible on either path.
    FStockImage->setPixmap(*picture);
    FStockImage->setVisible(true);
    FStockImage->raise();
    FATImage->setVisible(false);
    return;
  }
  FStockImage->setVisible(false);
  if (const QPixmap* fallback = MainDM().ImageCollection().Image(0))
    FStockImage->setPixmap(*fallback);
  FATImage->setVisible(true);
  FATImage->raise();
}

bool TStockInfoPane::StockPictureShown() const {
  TAVU_DCHECK_GUI_THREAD();
  // isHidden() asks about the label itself; isVisible() would also be false whenever the pane or a
  // parent isn't on screen.
  return !FStockImage->isHidden();
}

bool TStockInfoPane::StockInfoLoading() const {
  TAVU_DCHECK_GUI_THREAD();
  // Covers both phases: the pause before the load, then the load itself. The timer callback
  // switches from one to the other in a single call, so code on this thread sees no gap.
  return FLoadStockInfoPageTimer->Enabled() || FStockInfoWeb->Busy();
}

const std::string& TStockInfoPane::StockInfoHtml() const {
  // The function returns a reference, so the empty text needs a lifetime beyond the call.
  static const std::string kNone;
  return FStockInfoWeb ? FStockInfoWeb->Html() : kNone;
}
