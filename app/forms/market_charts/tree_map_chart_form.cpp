#include "app/forms/market_charts/tree_map_chart_form.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

#include "app/client/client_messages.h"
#include "app/client/page_urls.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/market_charts/market_charts_util.h"
#include "app/forms/market_charts/theme_screen.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/web_view.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

constexpr char kTreeMapTag[] = "트리맵차트";
constexpr char kBlankPage[] = "about:blank";
constexpr int kCoverAnimateIntervalMs = 100;
constexpr int kCoverDotCount = 8;
constexpr int kCoverRadius = 18;
constexpr int kCoverDotRadius = 4;
constexpr int kPopupClosePanelHeight = 28;

bool IsKnownStock(const std::string& code) {
  const TStockItemPtr stock = StockItems().Find(code);
  return stock && !stock->IsPlaceholder();
}

}  // namespace

// ----- TTreeMapCoverPanel -----

TTreeMapCoverPanel::TTreeMapCoverPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("CoverPanel");
  setAttribute(Qt::WA_OpaquePaintEvent);
  FAnimateTimer = market_charts::MakeStoppedTimer(kCoverAnimateIntervalMs, [this] {
    FStep = (FStep + 1) % kCoverDotCount;
    update();
  });
}

TTreeMapCoverPanel::~TTreeMapCoverPanel() = default;

void TTreeMapCoverPanel::StartBusy() {
  TAVU_DCHECK_GUI_THREAD();
  show();
  raise();
  FAnimateTimer->SetEnabled(true);
}

void TTreeMapCoverPanel::StopBusy() {
  TAVU_DCHECK_GUI_THREAD();
  FAnimateTimer->SetEnabled(false);
  hide();
}

bool TTreeMapCoverPanel::Busy() const { return FAnimateTimer->Enabled(); }

void TTreeMapCoverPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QPointF centre = QRectF(rect()).center();
  for (int i = 0; i < kCoverDotCount; ++i) {
    const double angle = 2 * M_PI * i / kCoverDotCount;
    // The dot of the current step is the darkest; the trail fades behind it.
    const int age = (FStep - i + kCoverDotCount) % kCoverDotCount;
    painter.setBrush(QColor(0x66, 0x66, 0x66, 255 - age * 28));
    painter.drawEllipse(centre + QPointF(std::cos(angle), std::sin(angle)) * kCoverRadius,
                        kCoverDotRadius, kCoverDotRadius);
  }
}

// ----- TTreeMapChartForm -----

TTreeMapChartForm::TTreeMapChartForm(QWidget* parent) : QWidget(parent) {
  setObjectName("TreeMapChartForm");
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FEdgeBrowser = new platform::qt::TEdgeBrowser(this);
  FEdgeBrowser->setObjectName("EdgeBrowser");
  layout->addWidget(FEdgeBrowser, 1);

  FPopupClosePanel = new QWidget(this);
  FPopupClosePanel->setObjectName("PopupClosePanel");
  FPopupClosePanel->setFixedHeight(kPopupClosePanelHeight);
  auto* closeLayout = new QHBoxLayout(FPopupClosePanel);
  closeLayout->setContentsMargins(0, 2, 4, 2);
  closeLayout->addStretch(1);
  FPopupCloseButton = new QPushButton(QString::fromUtf8("닫기"), FPopupClosePanel);
  FPopupCloseButton->setObjectName("PopupCloseButton");
  closeLayout->addWidget(FPopupCloseButton);
  FPopupClosePanel->hide();
  connect(FPopupCloseButton, &QPushButton::clicked, this, [this] { PopupCloseButtonClick(); });

  FCoverPanel = new TTreeMapCoverPanel(this);

  FHideCoverTimer = market_charts::MakeStoppedTimer(kHideCoverIntervalMs, [this] {
    FHideCoverTimer->SetEnabled(false);
    FCoverPanel->StopBusy();
  });
  FLoadPageTimer = market_charts::MakeStoppedTimer(kLoadPageIntervalMs, [this] {
    // Waits for the browser; once it exists the page is asked for again.
    if (!FEdgeBrowser->WebViewCreated()) return;
    FLoadPageTimer->SetEnabled(false);
    NavigateTreeMap();
  });
  WebChartInit();
  // Ticks change nothing here: the owner reloads the tree on its own timer.
  market_charts::Subscribe<TMsgCheDataRemote>(FSubscriptions,
                                              [](const void*, const TMsgCheDataRemote&) {});
}

TTreeMapChartForm::~TTreeMapChartForm() {
  market_charts::UnsubscribeAll(FSubscriptions);
  FLoadPageTimer.reset();
  FHideCoverTimer.reset();
  // No page event reaches a form being destroyed.
  FEdgeBrowser->SetOnCreateWebViewCompleted({});
  FEdgeBrowser->SetOnNavigationCompleted({});
  FEdgeBrowser->SetOnWebMessageReceived({});
}

void TTreeMapChartForm::WebChartInit() {
  FEdgeBrowser->SetOnCreateWebViewCompleted([this](bool success) {
    FWebView2Enabled = success;
    if (!success) return;
    setWindowTitle(QString::fromStdString(FParams.ChartId));
    NavigateTreeMap();
  });
  FEdgeBrowser->SetOnNavigationCompleted(
      [this](bool isSuccess, const std::string& uri) { DoNavigationCompleted(isSuccess, uri); });
  FEdgeBrowser->SetOnWebMessageReceived(
      [this](const std::string& text, bool) { DoWebMessage(text); });
}

void TTreeMapChartForm::NavigateTreeMap() {
  FWebView2PageLoaded = false;
  FTreeMapURL = ChartPage::TreeMapURL(ChartHostURL(), FParams.ChartId, platform::Now());
  FEdgeBrowser->Navigate(FTreeMapURL);
}

void TTreeMapChartForm::DoNavigationCompleted(bool isSuccess, const std::string& uri) {
  if (uri.empty() || platform::SameText(uri, kBlankPage) || !isSuccess) {
    FWebView2PageLoaded = false;
    FLoadPageTimer->SetEnabled(true);
    return;
  }
  FWebView2PageLoaded = true;
  FLoadPageTimer->SetEnabled(false);
  LoadChartData();
  FHideCoverTimer->SetEnabled(true);
}

void TTreeMapChartForm::ShowForm(const TTreeMapChartParams& params, TTitleClickEvent titleClick,
                                 TStockClickEvent stockClick) {
  TAVU_DCHECK_GUI_THREAD();
  FParams = params;
  // A showing tree map only comes to the front. One placed in another window is visible with that
  // window before it was first asked to show its page, and goes on to start it.
  if (isVisible() && FWebView2Init) {
    raise();
    return;
  }
  if (!FWebView2Init) {
    FWebView2Init = true;
    FEdgeBrowser->Navigate(kBlankPage);
  }
  FOnTitleClick = std::move(titleClick);
  FOnStockClick = std::move(stockClick);
  FPopupClosePanel->setVisible(FParams.IsPopupMode);
  show();
}

void TTreeMapChartForm::ShowForm(TTreeMapChartType chartType, const std::string& chartId,
                                 TStockClickEvent stockClick, TTitleClickEvent titleClick,
                                 TTreeMapChartCallback callback, int maxCount,
                                 TTreeMapChartGroupType chartGroupType,
                                 const std::string& chartTitle) {
  TAVU_DCHECK_GUI_THREAD();
  TTreeMapChartParams params;
  params.ChartType = chartType;
  params.ChartId = chartId;
  params.ChartTitle = chartTitle;
  params.ChartGroupType = chartGroupType;
  params.MaxCount = maxCount;
  params.Callback = std::move(callback);
  params.IsPopupMode = false;
  ShowForm(params, std::move(titleClick), std::move(stockClick));
}

void TTreeMapChartForm::LoadChartData() {
  TAVU_DCHECK_GUI_THREAD();
  if (!FWebView2Enabled || !FWebView2PageLoaded) return;
  const std::string script = ChartPage::TreeMapLoadScript(FParams, FChartData);
  if (!script.empty()) FEdgeBrowser->ExecuteScript(script);
}

void TTreeMapChartForm::PopupCloseButtonClick() {
  TAVU_DCHECK_GUI_THREAD();
  if (FOnTitleClick) FOnTitleClick(FParams.ChartTitle);
}

void TTreeMapChartForm::DoWebMessage(const std::string& messageText) {
  TAVU_DCHECK_GUI_THREAD();
  using TKind = ChartPage::TTreeMapPageMessage::TKind;
  const ChartPage::TTreeMapPageMessage message = ChartPage::ReadTreeMapPageMessage(messageText);
  switch (message.Kind) {
    case TKind::pmThemeClick:
      market_charts::OpenThemeScreen(message.ThemesId, message.ThemeItemId);
      return;
    case TKind::pmStockClick:
      if (!IsKnownStock(message.StockCode)) {
        market_charts::Log(kTreeMapTag, "트리맵차트|종목없음|%s", {message.StockCode});
        return;
      }
      if (FOnStockClick) {
        FOnStockClick(message.StockCode);
      } else {
        ChartCore().ShowForm(message.StockCode);
      }
      return;
    case TKind::pmTitleClick:
      market_charts::Log(kTreeMapTag, "HeaderClick!|%s", {message.Title});
      if (FOnTitleClick) FOnTitleClick(message.Title);
      return;
    case TKind::pmIgnored:
      if (!message.Problem.empty()) {
        market_charts::Log(kTreeMapTag, "트리맵차트|메시지 무시|%s", {message.Problem});
      }
      return;
  }
}

void TTreeMapChartForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  PlaceOverlays();
  if (!FWebView2PageLoaded) FCoverPanel->StartBusy();
}

void TTreeMapChartForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceOverlays();
}

void TTreeMapChartForm::PlaceOverlays() {
  FCoverPanel->setGeometry(FEdgeBrowser->geometry());
  if (FCoverPanel->isVisible()) FCoverPanel->raise();
  // The close button sits in the top right corner, over the end of the page's title bar, and
  // leaves the title itself in sight.
  const int closeWidth = FPopupClosePanel->sizeHint().width();
  FPopupClosePanel->setGeometry(width() - closeWidth, 0, closeWidth, kPopupClosePanelHeight);
}
