/*
 * Builds and runs the panels around the chart for one stock: the header with values and scores,
 * the folding side panel with its tabs, and the folding bottom panel with its list. SetStock
 * blanks the scores and the company page and hands the code to the lists; UpdateStockItemUI must
 * follow to fill the header and let the scores show again. The fold buttons change MySettings
 * first, and an Apply method then brings the widgets in line with it. Widgets belong to their Qt
 * parents, while the list controllers and the browser helper are owned here.
 */
#include "app/forms/chart_tools/chart_stock_panels.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>

#include "app/client/page_urls.h"
#include "app/client/proto_client.h"
#include "app/client/ui/main_dm.h"
#include "app/forms/chart_tools/stock_info_browser.h"
#include "app/forms/chart_tools/watch_stock_toggle.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/views/corp_perf_sp_vst.h"
#include "app/views/designs/data_list_designs.h"
#include "app/views/executives_vst.h"
#include "app/views/major_stock_holder_vst.h"
#include "app/views/score_band_color.h"
#include "app/views/sp_detail_vst.h"
#include "app/views/stock_daily_sp_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/qt_graphics.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"

namespace {

using ChartPanels::THeaderLabel;
using ChartPanels::TValueSign;

constexpr int kScoreBandAlpha = 80;
constexpr int kSPDetailRequestId = 100;
constexpr int kSplitAnimationMs = 200;
constexpr char kSPDetailTitle[] = "일별 순매수 상세";
constexpr char kWatchStarTag[] = "관심종목";

struct TPortalButton {
  const char* ActionName;
  const char* Caption;
  TPortalPage Page;
};
constexpr TPortalButton kPortalButtons[] = {
    {"acOpenNaverDART", "전자공시", TPortalPage::ppDisclosure},
    {"acOpenNaverNews", "종목뉴스", TPortalPage::ppNews},
    {"acOpenNaverDebate", "종목토론", TPortalPage::ppBoard},
};
// BuildSide stores each action in FPortalActions under its row's index, so a new row needs
// kPortalPageCount raised with it.
static_assert(std::size(kPortalButtons) == TChartStockPanels::kPortalPageCount);

constexpr int kHeaderMargin = 2;
constexpr int kHeaderSpacing = 1;
// Between the header's columns, so that neighbouring values do not run together.
constexpr int kHeaderColumnSpacing = 8;

// Label is the index into FValueLabels and kHeaderLabelNames, so reordering a caption table moves
// the widgets on screen without changing which value they show.
struct TCaption {
  THeaderLabel Label;
  const char* Caption;
};
constexpr TCaption kHeaderCaptions[] = {
    {ChartPanels::hlV11, "시장구분"}, {ChartPanels::hlV1, "현재가"},
    {ChartPanels::hlV2, "대비"},      {ChartPanels::hlV3, "거래량"},
    {ChartPanels::hlV4, "외국계"},    {ChartPanels::hlV5, "당일외인"},
    {ChartPanels::hlV6, "당일기관"},  {ChartPanels::hlV7, "시가총액"},
    {ChartPanels::hlV8, "유보율"},    {ChartPanels::hlV9, "부채비율"},
    {ChartPanels::hlV10, "자본금"},   {ChartPanels::hlV12, "종합점수"},
    {ChartPanels::hlV13, "수급점수"}, {ChartPanels::hlV14, "차트점수"}};
// These labels lie before kFirstScoreLabel in the enum, so the loop in UpdateStockItemUI fills
// this row together with the grid.
constexpr TCaption kSearchRowCaptions[] = {{ChartPanels::hlV20, "PER(배):"},
                                           {ChartPanels::hlV21, "ROE(%):"},
                                           {ChartPanels::hlV22, "공매도(%):"},
                                           {ChartPanels::hlPBR, "PBR(배):"}};

// Tab index -> menu caption; tab 2 has no label.
constexpr const char* kMenuCaptions[] = {"기업정보", "기업실적", nullptr, "주주현황", "경영진"};

QString SignStyle(TValueSign sign) {
  switch (sign) {
    case TValueSign::vsUp:
      return QStringLiteral("color: #FF0000;");
    case TValueSign::vsDown:
      return QStringLiteral("color: #0000FF;");
    default:
      return QStringLiteral("color: #000000;");
  }
}

// The fill keeps six digits: 0x0000FF becomes #0000ff, where an unpadded #ff would not be a colour
// QColor can read.
QString RgbHex(uint32_t rgb) { return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0')); }

platform::qt::TVirtualStringTree* NewTree(QWidget* parent, const char* name) {
  auto* tree = new platform::qt::TVirtualStringTree(parent);
  tree->setObjectName(name);
  return tree;
}

}  // namespace

// ----- TScoreCellLabel -----

TScoreCellLabel::TScoreCellLabel(QWidget* parent) : QLabel(parent) {
  setAlignment(Qt::AlignCenter);
  // Holds the column's width while the cell has no text.
  setMinimumWidth(56);
}

// Leaves early when nothing changed, which saves a repaint on every update. Score is compared
// besides Text because scores of 80.01 and 80.04 both read 80.0, yet the background is computed
// from the score itself.
void TScoreCellLabel::SetCell(const ChartPanels::TScoreCell& cell) {
  TAVU_DCHECK_GUI_THREAD();
  if (cell.Blank == FCell.Blank && cell.Text == FCell.Text && cell.Score == FCell.Score) return;
  FCell = cell;
  setText(FCell.Blank ? QString() : QString::fromStdString(FCell.Text));
  update();
}

void TScoreCellLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The cell is painted entirely here, without QLabel's own painting. The background fills the
  // cell first, and a blank cell ends with it.
  const QColor background =
      FCell.Blank ? QColor(RgbHex(kBlankColor))
                  : platform::qt::ToQColor(ScoreBandColor(kScoreBandAlpha, FCell.Score));
  painter.fillRect(rect(), background);
  if (FCell.Blank) return;
  // A copy is made bold, because changing the widget's own font from inside a paint would ask for
  // another paint.
  QFont bold = font();
  bold.setBold(true);
  painter.setFont(bold);
  painter.setPen(Qt::white);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

// ----- TChartStockPanels -----

TChartStockPanels::TChartStockPanels(QWidget* window, QWidget* header, QWidget* side,
                                     QWidget* bottom)
    : QObject(window), FWindow(window) {
  // The three build steps come first: BuildSide creates the browser widget that the helper below
  // wraps, and the two updates at the end write to labels that BuildHeader makes. The helper's
  // first callback tells whether a code is still that of the shown stock, and the second takes a
  // picture, or null for the default one.
  BuildHeader(header);
  BuildSide(side);
  BuildBottom(bottom);
  FStockInfoWeb = std::make_unique<StockInfo::TStockInfoBrowser>(
      FStockInfoBrowser, StockInfo::kChartPanelPageOptions,
      [this](const std::string& stockCode) { return stockCode == FStockCode; },
      [this](const QPixmap* picture) { ShowPicture(picture); });
  // No stock has been set yet, so both calls leave the header blank.
  UpdateScoreUI(true);
  UpdateStockItemUI();
}

// The browser helper goes first because its callbacks use this object's stock code and picture
// widgets. The controllers follow explicitly, while the other members still exist; the trees they
// were given are left to their Qt parents.
TChartStockPanels::~TChartStockPanels() {
  FStockInfoWeb.reset();
  FCorpPerfSPVST.reset();
  FStockDailySPVST.reset();
  FMajorStockHolderVST.reset();
  FExecutivesVST.reset();
  FSPDetailVST.reset();
}

// Fills FValueLabels under each label's enum value, for the grid and the search row alike.
// UpdateStockItemUI writes through that array without a null test, so each label before the scores
// needs a row in one of the two caption tables.
void TChartStockPanels::BuildHeader(QWidget* header) {
  // The grid of captions and values, then the four valuation values with the star: one line
  // would not hold them all at the window's width.
  auto* layout = new QVBoxLayout(header);
  layout->setContentsMargins(kHeaderMargin, kHeaderMargin, kHeaderMargin, kHeaderMargin);
  layout->setSpacing(kHeaderSpacing);
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(kHeaderColumnSpacing);
  grid->setVerticalSpacing(kHeaderSpacing);
  int column = 0;
  for (const TCaption& caption : kHeaderCaptions) {
    auto* title = new QLabel(QString::fromUtf8(caption.Caption), header);
    title->setAlignment(Qt::AlignCenter);
    grid->addWidget(title, 0, column);
    QLabel* value = nullptr;
    if (caption.Label >= ChartPanels::kFirstScoreLabel) {
      auto* score = new TScoreCellLabel(header);
      // hlV12, hlV13 and hlV14 become 0, 1 and 2, which is the order of THeaderValues::Scores that
      // UpdateScoreUI relies on.
      FScoreLabels[caption.Label - ChartPanels::kFirstScoreLabel] = score;
      value = score;
    } else {
      value = new QLabel(header);
      value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    value->setObjectName(ChartPanels::kHeaderLabelNames[caption.Label]);
    FValueLabels[caption.Label] = value;
    // The column moves on only here, after the caption in row 0 and the value in row 1 have both
    // used it.
    grid->addWidget(value, 1, column++);
  }
  layout->addLayout(grid);
  auto* searchRow = new QHBoxLayout;
  searchRow->setSpacing(kHeaderColumnSpacing);
  for (const TCaption& caption : kSearchRowCaptions) {
    searchRow->addWidget(new QLabel(QString::fromUtf8(caption.Caption), header));
    auto* value = new QLabel(header);
    value->setObjectName(ChartPanels::kHeaderLabelNames[caption.Label]);
    FValueLabels[caption.Label] = value;
    searchRow->addWidget(value);
  }
  searchRow->addStretch(1);
  FWatchStar = new QPushButton(header);
  FWatchStar->setObjectName("WatchStockItemImage");
  FWatchStar->setFlat(true);
  searchRow->addWidget(FWatchStar);
  layout->addLayout(searchRow);
  connect(FWatchStar, &QPushButton::clicked, this, [this] { WatchStarClick(); });
}

// Lays the fold button beside a panel that starts closed, then fills the panel with the menu, the
// portal buttons and the tabs. The saved open state is not applied here; that takes a call of
// ApplyShowStockInfo.
void TChartStockPanels::BuildSide(QWidget* side) {
  side->show();
  auto* layout = new QHBoxLayout(side);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FStockInfoButton = new QPushButton(side);
  FStockInfoButton->setObjectName("StockInfoButton");
  FStockInfoButton->setFixedWidth(20);
  FStockInfoButton->setToolTip(QString::fromUtf8(kClosedHint));
  FStockInfoButton->setText(QString::fromUtf8(kClosedGlyph));
  layout->addWidget(FStockInfoButton);
  connect(FStockInfoButton, &QPushButton::clicked, this, [this] { ToggleShowStockInfo(); });
  // The earlier toggle, kept hidden; it flips the panel like the visible one.
  auto* oldButton = new QPushButton(side);
  oldButton->setObjectName("StockInfoButton_old");
  oldButton->hide();
  connect(oldButton, &QPushButton::clicked, this, [this] { ToggleShowStockInfo(); });

  FSplitView = new QWidget(side);
  FSplitView->setObjectName("StockInfoSplitView");
  // With both limits at 0 the layout gives the panel no room.
  FSplitView->setMaximumWidth(0);
  FSplitView->setMinimumWidth(0);
  layout->addWidget(FSplitView);
  // The animation moves only the maximum width. The handler copies every step into the minimum, so
  // the layout has no choice but to give the panel exactly the animated width.
  FSplitAnimation = new QPropertyAnimation(FSplitView, "maximumWidth", this);
  FSplitAnimation->setDuration(kSplitAnimationMs);
  connect(FSplitAnimation, &QPropertyAnimation::valueChanged, this,
          [this](const QVariant& value) { FSplitView->setMinimumWidth(value.toInt()); });

  auto* splitLayout = new QVBoxLayout(FSplitView);
  splitLayout->setContentsMargins(4, 4, 4, 4);
  auto* menu = new QHBoxLayout;
  for (int tab = 0; tab < kStockInfoTabCount; ++tab) {
    // Tab 2 still has its page and can be selected by index. It gets no entry in FMenuLabels,
    // which is why PaintMenuLabels tests for null.
    if (kMenuCaptions[tab] == nullptr) continue;
    auto* label = new QLabel(QString::fromUtf8(kMenuCaptions[tab]), FSplitView);
    label->setObjectName(QStringLiteral("MenuLabel%1").arg(tab));
    // eventFilter recognises a menu label by this property and reads from it which tab to open.
    label->setProperty("tabIndex", tab);
    label->installEventFilter(this);
    FMenuLabels[tab] = label;
    menu->addWidget(label);
  }
  splitLayout->addLayout(menu);
  auto* portalRow = new QHBoxLayout;
  portalRow->addStretch(1);
  for (size_t i = 0; i < std::size(kPortalButtons); ++i) {
    const TPortalButton& info = kPortalButtons[i];
    auto* action = new QAction(QString::fromUtf8(info.Caption), FWindow);
    action->setObjectName(info.ActionName);
    FWindow->addAction(action);
    connect(action, &QAction::triggered, this, [this, page = info.Page] { OpenPortalPage(page); });
    FPortalActions[i] = action;
    auto* button = new QPushButton(action->text(), FSplitView);
    button->setObjectName(QStringLiteral("PortalButton%1").arg(i));
    // The button goes through the action, so a click and a trigger of the action follow one path
    // to OpenPortalPage.
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    portalRow->addWidget(button);
  }
  splitLayout->addLayout(portalRow);

  FTabs = new QStackedWidget(FSplitView);
  FTabs->setObjectName("StockInfoPageControl");
  // Tab 0: the company picture above the company page.
  auto* infoPage = new QWidget(FTabs);
  auto* infoLayout = new QVBoxLayout(infoPage);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  FPictures = new QStackedWidget(infoPage);
  FSInfoWebImage = new QLabel(FPictures);
  FSInfoWebImage->setObjectName("SInfoWebImage");
  FSInfoWebImage->setAlignment(Qt::AlignCenter);
  FATImage = new QLabel(FPictures);
  FATImage->setObjectName("ATImage");
  FATImage->setAlignment(Qt::AlignCenter);
  // If there is no such image the label merely stays empty; ShowPicture can still switch to it.
  if (const QPixmap* fallback = MainDM().WatchStockImageList().Image(0))
    FATImage->setPixmap(*fallback);
  // The first widget added becomes the current one, so the default picture is shown until
  // ShowPicture gets another.
  FPictures->addWidget(FATImage);
  FPictures->addWidget(FSInfoWebImage);
  infoLayout->addWidget(FPictures);
  FStockInfoBrowser = new platform::qt::TEdgeBrowser(infoPage);
  FStockInfoBrowser->setObjectName("StockInfoWeb");
  StockInfo::TStockInfoBrowser::HidePageImages(*FStockInfoBrowser);
  infoLayout->addWidget(FStockInfoBrowser, 1);
  FTabs->addWidget(infoPage);
  // Tabs 1 to 4: the company data lists.
  auto* corpPerf = NewTree(FTabs, "CorpPerfVST");
  DesignCorpPerfSPVST(*corpPerf);
  FCorpPerfSPVST = std::make_unique<Client::VST::TCorpPerfSPVST>(corpPerf);
  FTabs->addWidget(corpPerf);
  auto* daily = NewTree(FTabs, "StockDailySPVST");
  DesignStockDailySPVST(*daily);
  FStockDailySPVST = std::make_unique<Client::VST::TStockDailySPVST>(daily);
  FTabs->addWidget(daily);
  auto* holders = NewTree(FTabs, "MajorStockHoldersVST");
  DesignMajorStockHolderVST(*holders);
  FMajorStockHolderVST = std::make_unique<Client::VST::TMajorStockHolderVST>(holders);
  FTabs->addWidget(holders);
  auto* executives = NewTree(FTabs, "ExecutivesVST");
  DesignExecutivesVST(*executives);
  FExecutivesVST = std::make_unique<Client::VST::TExecutivesVST>(executives);
  FTabs->addWidget(executives);
  splitLayout->addWidget(FTabs, 1);
  // Connected only after the pages are in place: adding the first page to an empty stack emits
  // currentChanged, and that would overwrite the saved tab with 0 before it is read below. The
  // setCurrentIndex(0) that follows emits nothing, since 0 is already current.
  connect(FTabs, &QStackedWidget::currentChanged, this,
          [](int index) { MySettings().SetStockInfoTabIdx(index); });

  PaintMenuLabels(0);
  FTabs->setCurrentIndex(0);
  const int saved = MySettings().StockInfoTabIdx();
  // A saved index outside the tabs leaves tab 0 chosen.
  if (saved >= 0 && saved < kStockInfoTabCount) SelectStockInfoTab(saved);
}

// Puts the title bar and the list into one base panel, which is the widget that is folded, resized
// and remembered. The saved height and the fold state come last, when all the widgets they touch
// exist.
void TChartStockPanels::BuildBottom(QWidget* bottom) {
  bottom->show();
  auto* layout = new QVBoxLayout(bottom);
  layout->setContentsMargins(0, 0, 0, 0);
  FSPDetailBasePanel = new QWidget(bottom);
  FSPDetailBasePanel->setObjectName("SPDetailBasePanel");
  auto* baseLayout = new QVBoxLayout(FSPDetailBasePanel);
  baseLayout->setContentsMargins(0, 0, 0, 0);
  baseLayout->setSpacing(0);
  FSPDetailTitle = new QWidget(FSPDetailBasePanel);
  FSPDetailTitle->setObjectName("SPDetailTitlePanel");
  FSPDetailTitle->installEventFilter(this);
  auto* titleLayout = new QHBoxLayout(FSPDetailTitle);
  titleLayout->setContentsMargins(4, 2, 4, 2);
  titleLayout->addWidget(new QLabel(QString::fromUtf8(kSPDetailTitle), FSPDetailTitle), 1);
  auto* refresh = new QPushButton(QString::fromUtf8("새로고침"), FSPDetailTitle);
  refresh->setObjectName("RefreshSPDetailButton");
  titleLayout->addWidget(refresh);
  FSPDetailButton = new QPushButton(FSPDetailTitle);
  FSPDetailButton->setObjectName("SPDetailButton");
  titleLayout->addWidget(FSPDetailButton);
  baseLayout->addWidget(FSPDetailTitle);
  FSPDetailTree = NewTree(FSPDetailBasePanel, "SPDetailVST");
  DesignSPDetailVST(*FSPDetailTree);
  FSPDetailVST = std::make_unique<Client::VST::TSPDetailVST>(FSPDetailTree);
  baseLayout->addWidget(FSPDetailTree, 1);
  // Watched for Resize events, from which eventFilter learns the height the user drags the panel
  // to.
  FSPDetailBasePanel->installEventFilter(this);
  layout->addWidget(FSPDetailBasePanel);

  FShowSPDetailUI = new QAction(FWindow);
  FShowSPDetailUI->setObjectName("acShowSPDetailUI");
  FShowSPDetailUI->setShortcut(QKeySequence(QStringLiteral("Ctrl+F10")));
  FWindow->addAction(FShowSPDetailUI);
  FRefreshSPDetail = new QAction(QString::fromUtf8("새로고침"), FWindow);
  FRefreshSPDetail->setObjectName("acRefreshSPDetail");
  FWindow->addAction(FRefreshSPDetail);
  // Hides or shows the whole panel, title included, and leaves the saved open state alone. The
  // fold button keeps the title visible and changes that state.
  connect(FShowSPDetailUI, &QAction::triggered, this,
          [this] { FSPDetailBasePanel->setVisible(!FSPDetailBasePanel->isVisible()); });
  connect(FRefreshSPDetail, &QAction::triggered, this, [this] { RefreshSPDetail(); });
  connect(refresh, &QPushButton::clicked, FRefreshSPDetail, &QAction::trigger);
  connect(FSPDetailButton, &QPushButton::clicked, this, [this] { ToggleSPDetailPanel(); });

  // The height has to be loaded before the state is applied, because the first ApplySPDetailPanel
  // takes the panel's current height as its open height.
  foundation_ui::LoadControlHeight(FWindow, FSPDetailBasePanel, MySettings().ControlsJO());
  ApplySPDetailPanel();
}

// ----- Stock -----

void TChartStockPanels::SetStock(const std::string& stockCode, const TStockItemPtr& stockItem) {
  TAVU_DCHECK_GUI_THREAD();
  // From here on the browser helper's callback answers no for the code of a stock shown before.
  FStockCode = stockCode;
  FStockItem = stockItem;
  // Until UpdateStockItemUI clears this flag, UpdateScoreUI draws blank cells even when it is
  // called without reset. The other header labels are not touched here and keep their texts until
  // that same call.
  FApplyingStock = true;
  UpdateScoreUI(true);
  FCorpPerfSPVST->SetStockCode(stockCode);
  FStockDailySPVST->SetStockCode(stockCode);
  FMajorStockHolderVST->SetStockCode(stockCode);
  FExecutivesVST->SetStockCode(stockCode);
  FSPDetailVST->SetStockCode(stockCode);
  ClearStockInfoWeb();
  UpdateWatchStockUI();
}

// Completes what SetStock began and also serves later refreshes of the same stock. A null stock
// item is allowed and blanks the labels.
void TChartStockPanels::UpdateStockItemUI() {
  TAVU_DCHECK_GUI_THREAD();
  const ChartPanels::THeaderValues header = ChartPanels::BuildHeaderValues(FStockItem.get());
  for (int label = 0; label < ChartPanels::kFirstScoreLabel; ++label) {
    QLabel* target = FValueLabels[label];
    const QString text = QString::fromStdString(header.Values[label].Text);
    // Text and style are set only when they differ, since a style sheet set again makes Qt work
    // out the widget's style anew even if it is the same.
    if (target->text() != text) target->setText(text);
    const QString style = SignStyle(header.Values[label].Sign);
    if (target->styleSheet() != style) target->setStyleSheet(style);
  }
  // Has to be cleared before the call below, which would otherwise still draw blank cells.
  FApplyingStock = false;
  UpdateScoreUI(false);
}

// A default THeaderValues holds cells with Blank set, so a reset and a stock still being applied
// look the same as no stock at all.
void TChartStockPanels::UpdateScoreUI(bool reset) {
  TAVU_DCHECK_GUI_THREAD();
  const ChartPanels::THeaderValues header = reset || FApplyingStock
                                                ? ChartPanels::THeaderValues()
                                                : ChartPanels::BuildHeaderValues(FStockItem.get());
  for (size_t i = 0; i < FScoreLabels.size(); ++i) FScoreLabels[i]->SetCell(header.Scores[i]);
}

void TChartStockPanels::UpdateWatchStockUI() {
  TAVU_DCHECK_GUI_THREAD();
  const TPngImageList& images = MainDM().WatchStockImageList();
  // Image 1 stands for a watched stock and image 0 for one that is not, so with fewer than two
  // images the star is left as it is.
  if (images.Count() <= 1) return;
  const bool exists = WatchStocks::IsWatchedStock(kWatchStockDataId, FStockCode);
  FWatchStarImageIndex = exists ? 1 : 0;
  FWatchStar->setIcon(images.Icon(FWatchStarImageIndex));
  const std::string name = FStockItem ? FStockItem->StockName() : std::string();
  MyDebug().DebugOutput(exists ? "===>%s|%s| Exists" : "===>%s|%s| Not Exists", {FStockCode, name},
                        false, true, kWatchStarTag);
}

// Only asks for the toggle; the star itself changes when UpdateWatchStockUI next runs.
void TChartStockPanels::WatchStarClick() {
  TAVU_DCHECK_GUI_THREAD();
  WatchStocks::ToggleWatchStock(kWatchStockDataId, FStockCode);
}

// ----- The company page -----

void TChartStockPanels::ClearStockInfoWeb() {
  TAVU_DCHECK_GUI_THREAD();
  FStockInfoWeb->Clear();
}

void TChartStockPanels::LoadStockInfoWeb() {
  TAVU_DCHECK_GUI_THREAD();
  // Without a stock item nothing is loaded, and the page stays as it was.
  if (!FStockItem) return;
  FStockInfoWeb->Load(FStockCode);
}

void TChartStockPanels::OpenPortalPage(TPortalPage page) {
  TAVU_DCHECK_GUI_THREAD();
  if (!FStockItem) return;
  const std::string url = PortalPageURL(page, FStockCode);
  // An empty address starts nothing.
  if (!url.empty()) RunProgram(url);
}

// The label takes its own copy of the pixmap, so the pointer is needed only during the call. Null
// switches back to the default picture; the last company picture stays in its hidden label.
void TChartStockPanels::ShowPicture(const QPixmap* picture) {
  if (picture) {
    FSInfoWebImage->setPixmap(*picture);
    FPictures->setCurrentWidget(FSInfoWebImage);
    return;
  }
  FPictures->setCurrentWidget(FATImage);
}

bool TChartStockPanels::DefaultPictureShown() const {
  TAVU_DCHECK_GUI_THREAD();
  return FPictures->currentWidget() == FATImage;
}

bool TChartStockPanels::StockInfoLoading() const { return FStockInfoWeb->Busy(); }

const std::string& TChartStockPanels::StockInfoHtml() const { return FStockInfoWeb->Html(); }

// ----- Side panel -----

void TChartStockPanels::ApplyShowStockInfo() {
  TAVU_DCHECK_GUI_THREAD();
  const bool open = MySettings().ShowStockInfo();
  FStockInfoButton->setToolTip(QString::fromUtf8(open ? kOpenHint : kClosedHint));
  FStockInfoButton->setText(QString::fromUtf8(open ? kOpenGlyph : kClosedGlyph));
  FSplitAnimation->stop();
  // Starts from the width the panel has now, so a second click during the animation turns it round
  // where it stands instead of making it jump to fully open or closed.
  FSplitAnimation->setStartValue(FSplitView->maximumWidth());
  FSplitAnimation->setEndValue(open ? kStockInfoPanelWidth : 0);
  FSplitAnimation->start();
}

// The setting is flipped first because ApplyShowStockInfo reads the wanted state from it. This
// toggle also writes the settings file at once; ToggleSPDetailPanel makes no such call.
void TChartStockPanels::ToggleShowStockInfo() {
  TAVU_DCHECK_GUI_THREAD();
  MySettings().SetShowStockInfo(!MySettings().ShowStockInfo());
  MySettings().SaveToFile();
  ApplyShowStockInfo();
}

// Ignores an index outside the tabs. The new index is stored by the currentChanged handler, so
// choosing the tab that is already open repaints the labels and stores nothing.
void TChartStockPanels::SelectStockInfoTab(int index) {
  TAVU_DCHECK_GUI_THREAD();
  if (index < 0 || index >= kStockInfoTabCount) return;
  PaintMenuLabels(index);
  FTabs->setCurrentIndex(index);
}

int TChartStockPanels::StockInfoTabIdx() const { return FTabs->currentIndex(); }

QLabel* TChartStockPanels::MenuLabel(int tabIndex) const {
  TAVU_DCHECK_GUI_THREAD();
  return tabIndex >= 0 && tabIndex < kStockInfoTabCount ? FMenuLabels[tabIndex] : nullptr;
}

// Goes through all the labels, so the one chosen before loses its highlight. For tab 2, which has
// no label, every label ends up grey.
void TChartStockPanels::PaintMenuLabels(int chosenTab) {
  for (QLabel* label : FMenuLabels) {
    if (label == nullptr) continue;
    const bool chosen = label->property("tabIndex").toInt() == chosenTab;
    label->setStyleSheet(chosen ? QStringLiteral("color: #0D87FF; border: 1px solid #9DCEFF;")
                                : QStringLiteral("color: #737373; border: 1px solid #F4F4F4;"));
  }
}

// ----- Bottom panel -----

void TChartStockPanels::ToggleSPDetailPanel() {
  TAVU_DCHECK_GUI_THREAD();
  // The setting changes before the panel does. When folding, eventFilter then already sees the
  // panel as closed and ignores the resize that the fold itself causes, so the open height
  // survives.
  MySettings().SetSPDetailPanelOpened(!MySettings().SPDetailPanelOpened());
  ApplySPDetailPanel();
}

void TChartStockPanels::ApplySPDetailPanel() {
  TAVU_DCHECK_GUI_THREAD();
  // Taken before the fold below fixes the panel at its title's height, which would otherwise pass
  // for the open height. The floor of 1 keeps 0 free to mean that no height is known yet.
  if (FSPDetailFullHeight == 0) FSPDetailFullHeight = std::max(FSPDetailBasePanel->height(), 1);
  const bool open = MySettings().SPDetailPanelOpened();
  FSPDetailButton->setToolTip(QString::fromUtf8(open ? kSPDetailOpenHint : kSPDetailClosedHint));
  FSPDetailButton->setText(QString::fromUtf8(open ? kSPDetailOpenGlyph : kSPDetailClosedGlyph));
  FSPDetailTree->setVisible(open);
  const int titleHeight = FSPDetailTitle->sizeHint().height();
  if (!open) {
    // A fixed height sets the minimum and the maximum together, so the folded panel cannot be
    // stretched.
    FSPDetailBasePanel->setFixedHeight(titleHeight);
    return;
  }
  // Open, the panel takes its remembered height and follows the splitter above it from there.
  FSPDetailBasePanel->setMinimumHeight(titleHeight);
  // Lifts the limit left by the fold; with the maximum still at the title's height the panel could
  // not grow.
  FSPDetailBasePanel->setMaximumHeight(QWIDGETSIZE_MAX);
  FSPDetailBasePanel->resize(FSPDetailBasePanel->width(), FSPDetailFullHeight);
  QWidget* bottom = FSPDetailBasePanel->parentWidget();
  // Resizing the panel alone would not move the splitter, so its two parts are set as well. Sizes
  // of 600 and 100 with an open height of 250 become 450 and 250. The upper part keeps at least 1
  // when the open height exceeds the total, and a parent that is not a splitter is left alone.
  if (auto* splitter = qobject_cast<QSplitter*>(bottom->parentWidget())) {
    QList<int> sizes = splitter->sizes();
    if (sizes.size() == 2) {
      const int total = sizes[0] + sizes[1];
      sizes[1] = FSPDetailFullHeight;
      sizes[0] = std::max(total - FSPDetailFullHeight, 1);
      splitter->setSizes(sizes);
    }
  }
}

// Sends the request and returns without touching the list. Nothing is sent before a stock has been
// set.
void TChartStockPanels::RefreshSPDetail() {
  TAVU_DCHECK_GUI_THREAD();
  if (FStockCode.empty()) return;
  ProtoClient().SendReqDataItem(kSPDetailRequestId, FStockCode, 0);
}

// The counterpart of the LoadControlHeight call in BuildBottom, with the same window, panel and
// settings object. It then adjusts the list's columns just as a click on the title bar does.
void TChartStockPanels::SaveSPDetailHeight() {
  TAVU_DCHECK_GUI_THREAD();
  foundation_ui::SaveControlHeight(FWindow, FSPDetailBasePanel, MySettings().ControlsJO());
  FSPDetailVST->ExecSpringColumnsFull();
}

void TChartStockPanels::SpringSPDetailColumns() { FSPDetailVST->ExecSpringColumnsFull(); }

// Serves the menu labels, the detail title bar and the base panel, all registered while building.
// It ends in the base class, which does not consume the event, so the widgets still receive it.
bool TChartStockPanels::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    // The cast alone would accept any QLabel; the property confines this branch to the menu
    // labels.
    if (auto* label = qobject_cast<QLabel*>(watched);
        label && label->property("tabIndex").isValid()) {
      SelectStockInfoTab(label->property("tabIndex").toInt());
    } else if (watched == FSPDetailTitle) {
      SpringSPDetailColumns();
    }
  } else if (watched == FSPDetailBasePanel && event->type() == QEvent::Resize &&
             MySettings().SPDetailPanelOpened()) {
    // A drag of the splitter: the new height is the panel's open height from now on.
    FSPDetailFullHeight = std::max(FSPDetailBasePanel->height(), 1);
    // Runs on each resize of the open panel, so the stored height follows a drag step by step.
    SaveSPDetailHeight();
  }
  return QObject::eventFilter(watched, event);
}
