#pragma once
// The simple chart: the order window's stock chart without header, side panels or stock box. It
// shows the order window's chart page and feeds it like the stock chart window
// (chart_page/chart_page_protocol.h), but requests its stock's data itself and keeps the page's
// settings in the settings object, written with the next save of the settings file.
//
// With a parent it is a borderless child filling the parent; closing only hides it. Payloads wait
// for a loaded page and are retried every 100 ms. UI thread only.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/foundation/data/stock_items.h"
#include "app/foundation/json_types.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

namespace Data::Types {
struct TNewHighPriceData;
}
namespace Data::Items {
struct TExtChartValues;
}
namespace platform {
class Timer;
}
namespace platform::qt {
class TEdgeBrowser;
}

class TSimpleChartForm final : public QWidget {
 public:
  static constexpr int kDeferLoadIntervalMs = 100;
  static constexpr int kClearDataReloadSpreadMs = 5000;

  using TFormCloseEvent = std::function<void(TSimpleChartForm& form)>;

  // chartBaseURL is the page without a query; the command-line page replaces it.
  TSimpleChartForm(QWidget* parent, TFormCloseEvent formCloseEvent, std::string chartBaseURL);
  ~TSimpleChartForm() override;

  // Shows the form when it is hidden (which loads the page).
  void ShowForm();
  // Takes the code when it differs or force is set, and requests its data when it is a stock.
  void ChangeStockCode(const std::string& stockCode, bool force);
  // The day candles of the form's own stock: shows the form and sends the chart when loaded.
  void UpdateChartJA(const std::string& stockCode, const std::string& stockName,
                     const TJsonArray& dayCandlesJA);
  // The extra series of the form's own stock, sent at once.
  void UpdateExtChart(const Data::Items::TExtChartValues& values);
  void CheckRealtimeChartJA(const std::string& stockCode, const TJsonArray& dayCandleJA);
  void SendNewHighPriceData(const std::string& stockCode,
                            const Data::Types::TNewHighPriceData& newHighPriceData);
  void LoadChart();
  void Clear();

  bool IsValidStockCode() const;
  bool IsRealtimeDataVisible(const std::string& stockCode) const;
  bool IsChartDataLoaded() const { return !FStockCode.empty() && FStockCodeChart == FStockCode; }

  const std::string& StockCode() const { return FStockCode; }
  const TStockItemPtr& StockItem() const { return FStockItem; }
  const std::string& WebChartURL() const { return FWebChartURL; }
  const std::string& ChartJsonText() const { return FChartJsonText; }
  const std::string& ExtChartJsonText() const { return FExtChartJsonText; }
  bool WebView2Enabled() const { return FWebView2Enabled; }
  bool WebView2PageLoaded() const { return FWebView2PageLoaded; }
  platform::qt::TEdgeBrowser* EdgeBrowser() const { return FEdgeBrowser; }

  // The page's web message: its "UI" array replaces the settings' chart array in memory.
  void DoWebMessage(const std::string& messageText);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void WebChartInit();
  void SubscribeMessages();
  void InternalCheckRequest();
  void LoadWebPageWebView2();
  void App2Web(int cmd, const std::string& jsonText);
  void App2Web(int cmd, const TJsonObject& payload);
  bool IsPageReady() const { return FWebView2Enabled && FWebView2PageLoaded; }
  void DoMsgClearData();

  TFormCloseEvent FFormCloseEvent;
  std::string FChartBaseURL;
  std::string FWebChartURL;
  std::string FStockCode;
  TStockItemPtr FStockItem;
  std::string FStockCodeChart;
  std::string FChartJsonText;
  std::string FExtChartJsonText;
  bool FWebView2Enabled = false;
  bool FWebView2PageLoaded = false;

  QWidget* FChartMainPanel = nullptr;
  platform::qt::TEdgeBrowser* FEdgeBrowser = nullptr;
  std::unique_ptr<platform::Timer> FDeferLoadJATimer;
  platform::TMessageSubscriptions FSubscriptions;
};
