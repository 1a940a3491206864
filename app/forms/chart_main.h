#pragma once
// The stock chart windows: TChartCore (ChartCore()) keeps a pool of four TChartForm windows,
// chooses the window that shows a stock (the one activated last while any is showing) and
// requests the data of the shown stocks in batches 10 ms after they were chosen. A TChartForm
// shows the maker's chart page in its browser and feeds it the day candles, ticks, new-high
// dates, summary and extra series of its stock (chart_page/chart_page_protocol.h); it has a stock
// box with the recent stocks that all chart windows share through one file.
//
// Closing a chart window only hides it and frees its stock, so the window, its browser and its
// page are reused. A chosen hidden window shows itself when the day candles of its stock arrive.
// UI thread only.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/chart_page/stock_code_mru.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"
#include "platform/message_windows.h"

class QComboBox;
class QLabel;
class QPushButton;
class TChartForm;
class TChartStockPanels;
class TDropDownListForm;
class TStockBoxList;
class TStockListForm;
namespace Data::Types {
struct TNewHighPriceData;
struct TNetCheData;
}  // namespace Data::Types
namespace platform {
class Timer;
}
namespace platform::qt {
class TEdgeBrowser;
}

class TChartCore {
 public:
  static constexpr int kMaxChartFormCount = 4;
  static constexpr int kReqIntervalMs = 10;
  static constexpr char kNoMoreChartText[] = "더 이상 차트를 열 수 없습니다.";

  using TChartFormIter = std::function<void(TChartForm& form)>;

  // Creates the four windows at once, hidden, so that the first ShowForm finds them.
  TChartCore();
  // Frees the windows that are left.
  ~TChartCore();
  TChartCore(const TChartCore&) = delete;
  TChartCore& operator=(const TChartCore&) = delete;

  // Shows the stock in the window activated last while any is showing, else in the first
  // hidden one.
  void ShowForm(const std::string& stockCode, const ChartPage::TChartMarkerData* marker = nullptr);
  // Shows the stock in a window that is not showing; refused with a notice when four are.
  void ShowNewForm(const std::string& stockCode);
  bool IsNewChartFormAvailable() const;
  // Queues the code (not empty) and starts the 10 ms timer.
  void CheckRequests(const std::string& reqStockCode);
  void RemoveForm(TChartForm* form);
  void Iterate(const TChartFormIter& iter) const;
  void CheckCloseStockListForm();
  void CloseForms();
  // The showing window activated last; null when none shows.
  TChartForm* GetLastActivatedChartForm() const;

  int MaxChartFormCount() const { return FMaxChartFormCount; }
  bool IsDestroying() const { return FIsDestroying; }
  // The codes the windows hold, with the time they were last seen.
  const std::map<std::string, platform::TDateTime>& StockCodeDic() const { return FStockCodeDic; }
  std::vector<TChartForm*> Forms() const;

 private:
  int ShowingCount() const;
  void InternalCheckRequests();

  std::vector<QPointer<TChartForm>> FList;
  int FMaxChartFormCount = kMaxChartFormCount;
  bool FIsDestroying = false;
  std::unique_ptr<platform::Timer> FReqTimer;
  std::map<std::string, platform::TDateTime> FStockCodeDic;
  // Codes waiting to be requested, in the order they were queued.
  std::vector<std::pair<std::string, platform::TDateTime>> FReqDic;
};

// Created on first use.
TChartCore& ChartCore();
TChartCore* ExistingChartCore();

class TChartForm final : public QWidget {
 public:
  static constexpr char kFormName[] = "ChartForm";
  static constexpr char kSizePosSuffix[] = "_4";
  // WM_APP + 1: a forced close.
  static constexpr platform::UINT kForceCloseMsg = 32769;
  static constexpr int kWatchStockDataId = 5100;
  static constexpr char kChartSettingsFile[] = "data/ChartUiSettings.json";
  static constexpr char kStockHistoryFile[] = "data/stock_history.data";
  static constexpr int kDeferLoadIntervalMs = 100;
  static constexpr int kApplyStockInfoIntervalMs = 500;
  static constexpr int kUpdateStockItemUIIntervalMs = 250;
  static constexpr int kLoadStockInfoWebIntervalMs = 500;
  static constexpr int kShowStockInfoIntervalMs = 2000;
  static constexpr int kClearDataReloadSpreadMs = 5000;

  explicit TChartForm(int chartId);
  ~TChartForm() override;

  void ShowForm(const std::string& stockCode, bool disableEvent,
                const ChartPage::TChartMarkerData* marker);
  const std::string& StockCode() const { return FStockCode; }
  // Applies the code when it differs or while the window is hidden.
  void SetStockCode(const std::string& stockCode);
  void LoadChart();
  // dayCandlesJA null: only shows the window.
  void UpdateChartJA(const std::string& stockCode, const std::string& stockName,
                     const TJsonArray* dayCandlesJA);
  void CheckRealtimeChartJA(const std::string& stockCode, const std::string& stockName,
                            const TJsonArray& dayCandleJA);
  void SendNewHighPriceData(const std::string& stockCode);
  void SendNewHighPriceData(const std::string& stockCode,
                            const Data::Types::TNewHighPriceData& newHighPriceData);
  void UpdateNewHighPriceDataJO(TJsonObject& baseJO, const std::string& stockCode) const;
  static void UpdateNewHighPriceDataJO(TJsonObject& baseJO,
                                       const Data::Types::TNewHighPriceData& newHighPriceData);
  static void UpdateUiSettingsDataJO(TJsonObject& baseJO, const TJsonArray& uiSettingsDataJA);
  void CheckChartMarketData();
  bool IsRealtimeDataVisible(const std::string& stockCode) const;
  void CheckCloseStockListForm();
  // Fully transparent, then shown.
  void Prepare();
  // Activation: orders the showing windows.
  void FormActivate();

  int ChartId() const { return FChartId; }
  const TStockItemPtr& StockItem() const { return FStockItem; }
  platform::TDateTime LastActivateTime() const { return FLastActivateTime; }
  const std::string& WebChartURL() const { return FWebChartURL; }
  const std::string& ChartJsonText() const { return FChartJsonText; }
  const std::string& ExtChartJsonText() const { return FExtChartJsonText; }
  const ChartPage::TChartMarkerData& ChartMarkerData() const { return FChartMarkerData; }
  bool WebView2Enabled() const { return FWebView2Enabled; }
  bool WebView2PageLoaded() const { return FWebView2PageLoaded; }
  bool ForceClose() const { return FForceClose; }
  platform::HWND Handle() const { return FHandle; }
  platform::qt::TEdgeBrowser* EdgeBrowser() const { return FEdgeBrowser; }
  QComboBox* StockComboBox() const { return FStockComboBox; }
  QPushButton* NewChartFormButton() const { return FNewChartFormButton; }
  TStockListForm* StockListForm() const;
  const std::vector<std::string>& StockCodeMRU() const { return FStockCodeMRU.Codes(); }
  const std::string& ChartSettingsFileName() const { return FChartSettingsFileName; }
  // The header values, the watch star and the side and bottom panels.
  TChartStockPanels* Panels() const { return FPanels; }

  // The page's web message: its "UI" array is saved for the next chart payload.
  void DoWebMessage(const std::string& messageText);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUI();
  void MakeTimers();
  void SubscribeMessages();
  void App2Web(int cmd, const std::string& paramText);
  void App2Web(int cmd, const TJsonObject& paramJO);
  void RunScript(const std::string& script);
  bool IsPageReady() const { return FWebView2Enabled && FWebView2PageLoaded; }
  void InternalSetStockCode(const std::string& stockCode, bool force);
  void ApplyStockInfo();
  void WebChartInit();
  void LoadWebPageWebView2();
  void AddStockCodeMRU(const std::string& stockCode);
  void LoadStockCodeMRU();
  void SaveStockCodeMRU();
  void FillStockComboBox();
  void ShowStockListForm(bool clearFilter);
  TStockListForm& GetStockListForm();
  bool IsStockListFormShowing() const;
  void FreeStockListForm();
  void StockComboBoxChange();
  void StockComboBoxEnter();
  void SearchButtonClick();
  void MoveStockComboCaretToEnd();
  void DoMsgCheDataRemote(const Data::Types::TNetCheData& cheData);
  void DoMsgStockCodeChanged(const void* sender, const std::string& stockCode);
  void DoMsgClearData();
  void DoMsgApplicationActiveChange(bool activated);

  int FChartId = 0;
  std::string FStockCode;
  TStockItemPtr FStockItem;
  platform::TDateTime FLastActivateTime = 0;
  std::string FWebChartURL;
  std::string FChartSettingsFileName;
  std::string FChartJsonText;
  std::string FExtChartJsonText;
  ChartPage::TChartMarkerData FChartMarkerData;
  int FWatchStockDataId = kWatchStockDataId;
  bool FWebView2Enabled = false;
  bool FWebView2PageLoaded = false;
  bool FDisableEvent = false;
  bool FDisableStockCodeMsg = false;
  bool FForceClose = false;
  bool FDestroying = false;
  ChartPage::TStockCodeMRU FStockCodeMRU;
  std::unique_ptr<TStockBoxList> FStockListForm;
  platform::HWND FHandle = nullptr;

  QComboBox* FStockComboBox = nullptr;
  QPushButton* FSearchButton = nullptr;
  QPushButton* FNewChartFormButton = nullptr;
  QLabel* FStockNameLabel = nullptr;
  QLabel* FStockStateLabel = nullptr;
  platform::qt::TEdgeBrowser* FEdgeBrowser = nullptr;
  TChartStockPanels* FPanels = nullptr;  // a child of the window

  std::unique_ptr<platform::Timer> FDeferLoadJATimer;
  std::unique_ptr<platform::Timer> FApplyStockInfoTimer;
  std::unique_ptr<platform::Timer> FUpdateStockItemUITimer;
  std::unique_ptr<platform::Timer> FLoadStockInfoWebTimer;
  std::unique_ptr<platform::Timer> FShowStockInfoTimer;
  platform::TMessageSubscriptions FSubscriptions;
};
