#pragma once
// TTreeMapChartForm: one tree map embedded in a panel of its owner (the market board, the
// composite-index window). It shows the tree-map page of its chart id and sends it the whole
// tree that the owner's callback fills whenever the owner calls LoadChartData; a busy cover hides
// the page until it has loaded. A click on a stock opens its chart (or calls the owner), a click on
// a theme opens the theme screen, a click on the title calls the owner.
//
// Created, refreshed and freed by its owner. UI thread only.

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/forms/chart_page/tree_map_data.h"
#include "app/forms/market_charts/market_charts_util.h"

class QPushButton;
namespace platform {
class Timer;
}
namespace platform::qt {
class TEdgeBrowser;
}

// A busy indicator painted over the page while it loads.
class TTreeMapCoverPanel final : public QWidget {
 public:
  explicit TTreeMapCoverPanel(QWidget* parent);
  ~TTreeMapCoverPanel() override;
  // Shows the panel over its parent and turns the indicator.
  void StartBusy();
  void StopBusy();
  bool Busy() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int FStep = 0;
  std::unique_ptr<platform::Timer> FAnimateTimer;
};

class TTreeMapChartForm final : public QWidget {
 public:
  using TTitleClickEvent = std::function<void(const std::string& title)>;
  using TStockClickEvent = std::function<void(const std::string& stockCode)>;

  static constexpr int kHideCoverIntervalMs = 400;
  static constexpr int kLoadPageIntervalMs = 250;

  explicit TTreeMapChartForm(QWidget* parent);
  ~TTreeMapChartForm() override;

  // Stores the parameters; a showing form only comes to the front. Otherwise the first
  // navigation starts (once), the events are stored and the form shows.
  void ShowForm(const TTreeMapChartParams& params, TTitleClickEvent titleClick,
                TStockClickEvent stockClick);
  void ShowForm(TTreeMapChartType chartType, const std::string& chartId,
                TStockClickEvent stockClick, TTitleClickEvent titleClick,
                TTreeMapChartCallback callback, int maxCount, TTreeMapChartGroupType chartGroupType,
                const std::string& chartTitle);
  // Builds and sends the tree when the page has loaded.
  void LoadChartData();
  // The owner's title event with the chart's title (the owner closes its popup).
  void PopupCloseButtonClick();

  // A message the page posted.
  void DoWebMessage(const std::string& messageText);

  const TTreeMapChartParams& Params() const { return FParams; }
  const TTreeMapChartData& ChartData() const { return FChartData; }
  bool WebView2Enabled() const { return FWebView2Enabled; }
  bool WebView2PageLoaded() const { return FWebView2PageLoaded; }
  platform::qt::TEdgeBrowser* EdgeBrowser() const { return FEdgeBrowser; }
  TTreeMapCoverPanel* CoverPanel() const { return FCoverPanel; }
  QWidget* PopupClosePanel() const { return FPopupClosePanel; }
  QPushButton* PopupCloseButton() const { return FPopupCloseButton; }
  // The address of the page, made from the chart id when the browser was created.
  const std::string& TreeMapURL() const { return FTreeMapURL; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void WebChartInit();
  void NavigateTreeMap();
  void DoNavigationCompleted(bool isSuccess, const std::string& uri);
  void PlaceOverlays();

  TTreeMapChartParams FParams;
  TTreeMapChartData FChartData;
  bool FWebView2Init = false;
  bool FWebView2Enabled = false;
  bool FWebView2PageLoaded = false;
  TTitleClickEvent FOnTitleClick;
  TStockClickEvent FOnStockClick;
  std::string FTreeMapURL;

  platform::qt::TEdgeBrowser* FEdgeBrowser = nullptr;
  TTreeMapCoverPanel* FCoverPanel = nullptr;
  QWidget* FPopupClosePanel = nullptr;
  QPushButton* FPopupCloseButton = nullptr;
  std::unique_ptr<platform::Timer> FHideCoverTimer;
  std::unique_ptr<platform::Timer> FLoadPageTimer;
  market_charts::TSubscriptions FSubscriptions;
};
