/*
 * Shows three account lists as pages of one stack under a row of clickable labels. The constructor
 * makes the labels and bare trees; CreateLists, called afterwards, gives the trees their columns
 * and puts a list object on each, so MicheVST() is null until then. Clicks leave through the
 * handlers the owner has set, and a missing handler means the click does nothing. A tab click does
 * not turn the page itself: it reports the type, and the page changes when ShowTab is called.
 */
#include "app/forms/trading/trade_info_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <tuple>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/forms/trading/trading_widgets.h"
#include "app/views/custom_jango_vst.h"
#include "app/views/custom_miche_vst.h"
#include "app/views/custom_today_trade_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"

namespace {

using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::Factory::CurrentOpenApiCore;
using platform::qt::TVirtualStringTree;
using namespace TavuTradingUi;

constexpr int kTradeInfoHeight = 200;
// Taken off the width before it is split: a width of 400 gives tabs of (400 - 4) / 3 = 132 pixels.
constexpr int kTabBorderWidths = 4;
constexpr int kCancelImageSize = 12;
constexpr unsigned kCancelImageColor = 0xFF4A4A;

// Visible columns: (column index, caption, width).
constexpr TListColumn kMicheColumns[] = {
    {17, "취소", 36},  {0, "주문번호", 60}, {1, "종목명", 90}, {2, "구분", 44},
    {3, "주문가", 64}, {4, "주문량", 52},   {5, "미체결", 52}, {11, "미체결총액", 80},
    {12, "상태", 44},  {8, "주문종류", 60}, {9, "원주문", 56}};
constexpr TListColumn kJangoColumns[] = {
    {0, "종목명", 90}, {1, "평가손익", 70}, {2, "수익률", 56},   {3, "매입가", 64},
    {4, "보유량", 52}, {5, "매도가능", 56}, {7, "매입금액", 76}, {8, "평가금액", 76}};
constexpr TListColumn kTodayTradeColumns[] = {
    {0, "주문번호", 60}, {1, "종목명", 90},    {2, "구분", 56},   {3, "주문단가", 64},
    {4, "주문량", 52},   {5, "체결단가", 64},  {6, "체결량", 52}, {7, "체결량합", 60},
    {8, "미체결", 52},   {10, "주문종류", 60}, {11, "원주문", 56}};

}  // namespace

TTradeInfoPanel::TTradeInfoPanel(QWidget* parent, int width) : QWidget(parent) {
  setObjectName("TradeInfoPanel");
  setMinimumHeight(kTradeInfoHeight);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QHBoxLayout();
  tabs->setSpacing(0);
  const std::tuple<TTradeInfoTabType, const char*, const char*> kTabs[] = {
      {TTradeInfoTabType::tiMiche, "MicheTabPanel", "미체결"},
      {TTradeInfoTabType::tiJango, "JangoTabPanel", "보유잔고"},
      {TTradeInfoTabType::tiTodayTrade, "TodayTradeTabPanel", "거래내역"}};
  for (const auto& [type, name, caption] : kTabs) {
    QLabel* tab = NewLabel(this, name, caption);
    tab->setAlignment(Qt::AlignCenter);
    // A third of the panel's width each.
    tab->setFixedWidth((width - kTabBorderWidths) / 3);
    // QLabel has no clicked signal, so the panel watches the labels' mouse events in eventFilter.
    tab->installEventFilter(this);
    FTabs[type] = tab;
    tabs->addWidget(tab);
  }
  box->addLayout(tabs);
  FPageControl = new QStackedWidget(this);
  FPageControl->setObjectName("TradeInfoPageControl");
  FMicheTree = new TVirtualStringTree(FPageControl);
  FMicheTree->setObjectName("MicheVST");
  FJangoTree = new TVirtualStringTree(FPageControl);
  FJangoTree->setObjectName("JangoVST");
  FTodayTradeTree = new TVirtualStringTree(FPageControl);
  FTodayTradeTree->setObjectName("TodayTradeVST");
  // The order of these three calls fixes the page indexes 0, 1 and 2 that ShowTab uses.
  FPageControl->addWidget(FMicheTree);
  FPageControl->addWidget(FJangoTree);
  FPageControl->addWidget(FTodayTradeTree);
  box->addWidget(FPageControl, 1);
}

// The list objects go first, while their trees still exist; Qt deletes the trees later, as
// children, in the base destructor. The body has to stay in this file, because the header only
// forward-declares the list classes.
TTradeInfoPanel::~TTradeInfoPanel() {
  FJangoVST.reset();
  FMicheVST.reset();
  FTodayTradeVST.reset();
}

void TTradeInfoPanel::StockClicked(const std::string& code) {
  if (FOnStock) FOnStock(code);
}

// For each list the columns are designed before the list object is built on the tree. The handlers
// capture this, which holds because the panel owns the list objects.
void TTradeInfoPanel::CreateLists() {
  TAVU_DCHECK_GUI_THREAD();
  DesignList(*FJangoTree, 17, kJangoColumns);
  FJangoVST = std::make_unique<TCustomJangoVST>(FJangoTree);
  FJangoVST->SetOnItemClick([this](const auto& item) {
    if (item) StockClicked(item->ItemCode);
  });
  // 18 columns are needed to reach index 17, the cancel column, although the table captions only
  // some of them.
  DesignList(*FMicheTree, 18, kMicheColumns);
  FMicheVST = std::make_unique<TCustomMicheVST>(FMicheTree);
  QPixmap cancel(kCancelImageSize, kCancelImageSize);
  // QColor built from a QRgb ignores the alpha bits and is opaque, so the constant needs none.
  cancel.fill(QColor(QRgb(kCancelImageColor)));
  FMicheVST->SetCancelPngImage(cancel);
  FMicheVST->SetOnItemClick([this](const auto& item) {
    if (item) StockClicked(item->ItemCode());
  });
  // Unlike the row clicks, the item is passed on without a null check, which leaves that check to
  // the handler.
  FMicheVST->SetOnCancelClick([this](const auto& item) {
    if (FOnCancel) FOnCancel(item);
  });
  DesignList(*FTodayTradeTree, 12, kTodayTradeColumns);
  FTodayTradeVST = std::make_unique<TCustomTodayTradeVST>(FTodayTradeTree);
  // The columns are fitted to the broker that is current at this moment; without one the design
  // above stays as it is.
  if (TOpenApiCore* core = CurrentOpenApiCore()) FTodayTradeVST->ApplyiColumns(core->OpenApiType());
  FTodayTradeVST->SetOnItemClick([this](const auto& item) {
    if (item) StockClicked(item->ItemCode);
  });
}

// Pages are chosen by a switch and not by casting the type, because the numbers differ: tiJango is
// 0 but its page is 1, and tiMiche is 1 but its page is 0.
void TTradeInfoPanel::ShowTab(TTradeInfoTabType type) {
  TAVU_DCHECK_GUI_THREAD();
  switch (type) {
    case TTradeInfoTabType::tiMiche:
      FPageControl->setCurrentIndex(0);
      break;
    case TTradeInfoTabType::tiJango:
      FPageControl->setCurrentIndex(1);
      break;
    case TTradeInfoTabType::tiTodayTrade:
      FPageControl->setCurrentIndex(2);
      break;
  }
  // Restyling the whole row, not just the new tab, also takes the mark off the old one.
  for (const auto& [tabType, tab] : FTabs) tab->setStyleSheet(TabStyle(tabType == type));
}

// Acts on the release of the button and returns true, so the label does not see that event;
// anything else goes on to QWidget.
bool TTradeInfoPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (const auto& [type, tab] : FTabs) {
      if (watched == tab) {
        if (FOnTabClick) FOnTabClick(type);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
