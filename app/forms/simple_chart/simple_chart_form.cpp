/*
 * Keeps one stock's chart payloads and pushes them to a web page as numbered commands. A change of
 * stock sends the requests, and the answers come back as messages through the subscriptions. The
 * update methods turn them into JSON texts that stay in the form, and LoadChart sends those texts
 * once the page is loaded. Showing the form loads the page anew, so the kept texts are what fills
 * it again. New highs and realtime points are not kept as texts and go out only to a loaded page.
 */
#include "app/forms/simple_chart/simple_chart_form.h"

#include <QCloseEvent>
#include <QLayout>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <random>

#include "app/client/client_messages.h"
#include "app/client/proto_client.h"
#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/market_charts/market_charts_util.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "platform/date_time.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/web_view.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

constexpr char kSimpleChartTag[] = "차트";
constexpr char kSimpleExtChartTag[] = "기타차트";
constexpr size_t kSimpleExtChartLogLimit = 255;
constexpr char kSimpleChartBlankPage[] = "about:blank";

}  // namespace

TSimpleChartForm::TSimpleChartForm(QWidget* parent, TFormCloseEvent formCloseEvent,
                                   std::string chartBaseURL)
    : QWidget(parent, parent != nullptr ? Qt::Widget : Qt::Window),
      FFormCloseEvent(std::move(formCloseEvent)),
      FChartBaseURL(std::move(chartBaseURL)) {
  setObjectName("SimpleChartForm");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FChartMainPanel = new QWidget(this);
  FChartMainPanel->setObjectName("ChartMainPanel");
  auto* panelLayout = new QVBoxLayout(FChartMainPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  FEdgeBrowser = new platform::qt::TEdgeBrowser(FChartMainPanel);
  FEdgeBrowser->setObjectName("EdgeBrowser");
  panelLayout->addWidget(FEdgeBrowser);
  layout->addWidget(FChartMainPanel);
  // A parent without a layout gets one without margins, so that the form fills it; an existing
  // layout just takes the form in. The explicit hide keeps the child from appearing together with
  // its parent, so the page isn't loaded before ShowForm.
  if (parent != nullptr) {
    if (parent->layout() == nullptr) {
      auto* fill = new QVBoxLayout(parent);
      fill->setContentsMargins(0, 0, 0, 0);
    }
    parent->layout()->addWidget(this);
    hide();
  }

  // Made before the browser and the subscriptions, because their callbacks can end in LoadChart,
  // which uses the timer without a null check. It starts stopped; UpdateChartJA and LoadChart
  // switch it on, and LoadChart switches it off.
  FDeferLoadJATimer =
      market_charts::MakeStoppedTimer(kDeferLoadIntervalMs, [this] { LoadChart(); });
  // Built once, so every later reload navigates to this same address.
  FWebChartURL = ChartPage::SimpleChartPageURL(FChartBaseURL, platform::Now());
  WebChartInit();
  SubscribeMessages();
}

TSimpleChartForm::~TSimpleChartForm() {
  // The handlers and the timer's callback hold this, so both are ended before the members they use
  // are destroyed.
  market_charts::UnsubscribeAll(FSubscriptions);
  FDeferLoadJATimer.reset();
}

// ----- The browser -----

void TSimpleChartForm::WebChartInit() {
  FEdgeBrowser->show();
  FEdgeBrowser->SetOnCreateWebViewCompleted([this](bool success) {
    FWebView2Enabled = success;
    if (success) FEdgeBrowser->show();
  });
  FEdgeBrowser->SetOnNavigationCompleted([this](bool isSuccess, const std::string& uri) {
    // The blank page that makes the browser is no chart page.
    if (uri.empty() || uri == kSimpleChartBlankPage) return;
    // A failed load leaves the flag false, so the kept texts wait for a later successful one.
    FWebView2PageLoaded = isSuccess;
    if (isSuccess) LoadChart();
  });
  FEdgeBrowser->SetOnWebMessageReceived(
      [this](const std::string& jsonText, bool) { DoWebMessage(jsonText); });
  // Comes last, so that the callbacks are in place before the browser can report anything.
  FEdgeBrowser->CreateWebView();
}

void TSimpleChartForm::LoadWebPageWebView2() {
  FEdgeBrowser->show();
  // Nothing goes to the page that is being replaced; the new one gets the payloads when loaded.
  FWebView2PageLoaded = false;
  FEdgeBrowser->Navigate(FWebChartURL);
}

void TSimpleChartForm::App2Web(int cmd, const std::string& jsonText) {
  // Without a view the command is dropped, not queued. A payload that must survive has to be kept
  // by the caller, as the chart texts are.
  if (!FWebView2Enabled) return;
  FEdgeBrowser->ExecuteScript(ChartPage::App2WebScript(cmd, jsonText));
}

void TSimpleChartForm::App2Web(int cmd, const TJsonObject& payload) {
  App2Web(cmd, payload.dump());
}

void TSimpleChartForm::DoWebMessage(const std::string& messageText) {
  TAVU_DCHECK_GUI_THREAD();
  TJsonArray ui;
  switch (ChartPage::ReadWebMessageArray(messageText, "UI", ui)) {
    case ChartPage::TWebMessageRead::wmRead:
      *MySettings().ChartUIJA() = std::move(ui);
      return;
    case ChartPage::TWebMessageRead::wmTooLarge:
      // Only the size is logged, not the text, which is over the limit here.
      market_charts::Log(kSimpleChartTag, "WebMessage|ignored: %d bytes",
                         {static_cast<int64_t>(messageText.size())});
      return;
    default:
      return;
  }
}

// ----- Stock and requests -----

void TSimpleChartForm::ShowForm() {
  TAVU_DCHECK_GUI_THREAD();
  // isHidden tells the form's own state, not whether it can be seen. Inside a hidden parent a form
  // that was shown counts as not hidden, and its show event, with the page load, comes when the
  // parent appears.
  if (isHidden()) show();
}

void TSimpleChartForm::ChangeStockCode(const std::string& stockCode, bool force) {
  TAVU_DCHECK_GUI_THREAD();
  // With force the same code goes through again: its item is looked up anew and its data requested
  // once more, which is what the reload after cleared data needs.
  if (stockCode == FStockCode && !force) return;
  FStockCode = stockCode;
  FStockItem = StockItems().Find(stockCode);
  // An unknown code is kept all the same. "999999" without such a stock leaves FStockCode at
  // "999999", the item null and nothing requested.
  if (FStockItem) InternalCheckRequest();
}

void TSimpleChartForm::InternalCheckRequest() {
  if (FStockCode.empty()) return;
  ProtoClient().SendReqDayCandles(FStockCode);
  for (const ChartPage::TStockDataItemRequest& request : ChartPage::kStockDataItemRequests) {
    ProtoClient().SendReqDataItem(request.DataId, FStockCode, request.ExtraI);
  }
}

void TSimpleChartForm::Clear() {
  TAVU_DCHECK_GUI_THREAD();
  FStockCode.clear();
  FStockItem.reset();
}

bool TSimpleChartForm::IsValidStockCode() const {
  TAVU_DCHECK_GUI_THREAD();
  // Stricter than having a code: the stock list must also know a name for it.
  return !FStockCode.empty() && !StockItems().StockName(FStockCode).empty();
}

bool TSimpleChartForm::IsRealtimeDataVisible(const std::string& stockCode) const {
  TAVU_DCHECK_GUI_THREAD();
  return isVisible() && stockCode == FStockCode && !FChartJsonText.empty();
}

// ----- Payloads -----

void TSimpleChartForm::LoadChart() {
  TAVU_DCHECK_GUI_THREAD();
  if (!IsPageReady()) {
    // Retries make sense only when a view exists. Without one the texts stay kept, and the
    // navigation callback calls LoadChart after a successful load.
    if (FWebView2Enabled) FDeferLoadJATimer->SetEnabled(true);
    return;
  }
  // Stopped before sending, so that one page load gets the payloads once and not again at every
  // interval.
  FDeferLoadJATimer->SetEnabled(false);
  if (!FChartJsonText.empty()) {
    App2Web(ChartPage::kCmdChart, FChartJsonText);
    const TStockItemPtr item = StockItems().Find(FStockCode);
    // The new highs are read from the stock at this moment, and a stock that is gone sends default
    // values.
    SendNewHighPriceData(FStockCode,
                         item ? item->NewHighPriceData() : Data::Types::TNewHighPriceData());
    App2Web(ChartPage::kCmdStockSummary, ChartPage::StockSummaryJO(FStockCode, FStockItem.get()));
  }
  if (!FExtChartJsonText.empty()) App2Web(ChartPage::kCmdExtChart, FExtChartJsonText);
}

void TSimpleChartForm::UpdateChartJA(const std::string& stockCode, const std::string& stockName,
                                     const TJsonArray& dayCandlesJA) {
  TAVU_DCHECK_GUI_THREAD();
  // An answer that arrives after the user moved on to another stock ends here.
  if (stockCode.empty() || stockCode != FStockCode) return;
  FStockCodeChart = stockCode;
  // Must come before the page check below. Showing a hidden form in a visible parent runs
  // showEvent, which starts a reload and clears FWebView2PageLoaded, so the new text waits for the
  // new page instead of going to the old one.
  ShowForm();
  const TJsonArray* saved = MySettings().ChartUIJA();
  // Without saved settings the page still gets an array, an empty one.
  const TJsonArray ui = saved != nullptr ? *saved : TJsonArray::array();
  const Data::Types::TNewHighPriceData newHigh =
      FStockItem ? FStockItem->NewHighPriceData() : Data::Types::TNewHighPriceData();
  int malformed = 0;
  FChartJsonText =
      ChartPage::StockChartJO(stockCode, stockName, dayCandlesJA, newHigh, &ui, &malformed).dump();
  if (malformed > 0) {
    market_charts::Log(kSimpleChartTag, "%s|%s|skipped %d malformed points",
                       {stockCode, stockName, malformed});
  }
  if (FWebView2PageLoaded) {
    LoadChart();
  } else if (FWebView2Enabled) {
    FDeferLoadJATimer->SetEnabled(true);
  }
}

void TSimpleChartForm::UpdateExtChart(const Data::Items::TExtChartValues& values) {
  TAVU_DCHECK_GUI_THREAD();
  if (FStockCode.empty() || values.StockCode != FStockCode) return;
  const std::string name = FStockItem ? FStockItem->StockName() : std::string();
  // Kept as well as sent, so that LoadChart can repeat it after a reload.
  FExtChartJsonText = ChartPage::StockExtChartJO(FStockCode, name, values).dump();
  App2Web(ChartPage::kCmdExtChart, FExtChartJsonText);
  market_charts::Log(kSimpleExtChartTag, "차트|기타차트|%s|%s|Count=%d|%s",
                     {FStockCode, name, static_cast<int>(values.Arrays.size()),
                      platform::Utf8Copy(values.ToJA().dump(), 1, kSimpleExtChartLogLimit)});
}

void TSimpleChartForm::CheckRealtimeChartJA(const std::string& stockCode,
                                            const TJsonArray& dayCandleJA) {
  TAVU_DCHECK_GUI_THREAD();
  // A point that comes while the page is loading is dropped and not sent later.
  if (stockCode != FStockCode || !IsPageReady()) return;
  const TJsonObject payload = ChartPage::StockRealtimeJO(stockCode, dayCandleJA);
  if (!payload.is_null()) App2Web(ChartPage::kCmdRealtime, payload);
}

void TSimpleChartForm::SendNewHighPriceData(
    const std::string& stockCode, const Data::Types::TNewHighPriceData& newHighPriceData) {
  TAVU_DCHECK_GUI_THREAD();
  // Dropping the values here loses nothing, since LoadChart reads them from the stock item once
  // the page is ready.
  if (!IsPageReady()) return;
  App2Web(ChartPage::kCmdNewHighPrice, ChartPage::NewHighPriceJO(stockCode, newHighPriceData));
}

// ----- Messages -----

void TSimpleChartForm::SubscribeMessages() {
  market_charts::Subscribe<TMsgDayCandles>(
      FSubscriptions, [this](const void*, const TMsgDayCandles& m) {
        if (FStockItem && m.StockCode == FStockCode) {
          UpdateChartJA(m.StockCode, m.StockName, m.DayCandlesJA);
        }
      });
  market_charts::Subscribe<TMsgCheDataRemote>(
      FSubscriptions, [this](const void*, const TMsgCheDataRemote& m) {
        if (FStockCode.empty() || m.Value().SC != FStockCode || !isVisible() || !FStockItem) return;
        // The message only tells which stock moved; the point sent is the last day candle of the
        // form's item.
        CheckRealtimeChartJA(FStockCode, FStockItem->LastDayCandle().ToChartJA());
      });
  market_charts::Subscribe<TMsgNewHighPriceData>(
      FSubscriptions, [this](const void*, const TMsgNewHighPriceData& m) {
        if (!FStockCode.empty() && m.StockCode == FStockCode) {
          SendNewHighPriceData(m.StockCode, m.NewHighPriceData);
        }
      });
  market_charts::Subscribe<TMsgExtChartItemReceived>(
      FSubscriptions, [this](const void*, const TMsgExtChartItemReceived& m) {
        if (isVisible()) UpdateExtChart(m.Value());
      });
  market_charts::Subscribe<TMsgStockItemChange>(
      FSubscriptions, [this](const void*, const TMsgStockItemChange& m) {
        // The item itself is compared, not its code, so the removal of another object with the
        // same code leaves the form alone. The empty code then drops the item and requests
        // nothing.
        if (m.ChangeType == TItemChangeType::icRemove && FStockItem && m.StockItem == FStockItem) {
          ChangeStockCode("", false);
        }
      });
  market_charts::Subscribe<TMsgClearData>(
      FSubscriptions, [this](const void*, const TMsgClearData&) { DoMsgClearData(); });
}

void TSimpleChartForm::DoMsgClearData() {
  if (!IsValidStockCode() || !isVisible()) return;
  // Spread over five seconds so that the open windows do not ask the server all at once.
  static std::mt19937 random(std::random_device{}());
  // Both ends of the distribution are included, hence the minus one: the delay is 0 to 4999 ms.
  const int delayMs = std::uniform_int_distribution<int>(0, kClearDataReloadSpreadMs - 1)(random);
  // The form may be deleted during the delay, and the QPointer is null then. The code is read when
  // the call runs, so a stock chosen meanwhile is the one requested.
  AsyncCallEx(delayMs, [form = QPointer<TSimpleChartForm>(this)] {
    if (form) form->ChangeStockCode(form->FStockCode, true);
  });
}

// ----- Show and close -----

void TSimpleChartForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show comes from the window system, such as restoring a minimized window. The
  // page is still there then and isn't loaded again.
  if (!event->spontaneous()) LoadWebPageWebView2();
}

void TSimpleChartForm::closeEvent(QCloseEvent* event) {
  // Closing hides; the owner decides what follows.
  event->accept();
  QWidget::closeEvent(event);
  // Qt hides the widget only after an accepted close event returns, so the form is still visible
  // when the owner is called.
  if (FFormCloseEvent) FFormCloseEvent(*this);
}
