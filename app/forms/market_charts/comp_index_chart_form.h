#pragma once
// The composite-index chart window (TCompIndexChartForm2): the daily chart of the KOSPI or KOSDAQ
// index, or of one of its sectors, on the index chart page, with the index value and the counts of
// rising and falling stocks above it, a sector box with the recent sectors, a side panel of the
// sector's daily investor flows and the market's money data, and a tree map of the market's
// largest companies below. TCompIndexChartFormCore keeps at most one window per market; a closed
// window is freed. UI thread only.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>

#include "app/forms/chart_page/stock_code_mru.h"
#include "app/forms/market_charts/market_charts_util.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/json_types.h"

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TCompIndexChartForm2;
class TMsgCustomItemChange;
class TTreeMapChartForm;
class TUpjongListForm;
namespace Client::VST {
class TDailyJisuSPVST;
class TStockIndexDataVST;
}  // namespace Client::VST
namespace Data::Items {
class TCompositeIndexChartItems;
}
namespace platform {
class Timer;
}
namespace platform::qt {
class TEdgeBrowser;
class TVirtualStringTree;
}  // namespace platform::qt

class TCompIndexChartFormCore {
 public:
  TCompIndexChartFormCore() = default;
  ~TCompIndexChartFormCore();
  TCompIndexChartFormCore(const TCompIndexChartFormCore&) = delete;
  TCompIndexChartFormCore& operator=(const TCompIndexChartFormCore&) = delete;

  // Creates the market's window when missing (KOSPI or KOSDAQ only) and shows it.
  TCompIndexChartForm2* ShowForm(Data::Types::TMarketType marketType);
  void RemoveForm(TCompIndexChartForm2* form);
  int Count() const { return static_cast<int>(FDic.size()); }
  TCompIndexChartForm2* Form(Data::Types::TMarketType marketType) const;

 private:
  std::map<Data::Types::TMarketType, QPointer<TCompIndexChartForm2>> FDic;
};

// Created on first use, freed at finalization with its windows.
TCompIndexChartFormCore& CompIndexChartFormCore();

class TCompIndexChartForm2 final : public QWidget {
 public:
  using TUpjongItem = Data::Items::TUpjongData;

  static constexpr char kFormName[] = "CompIndexChartForm2";
  static constexpr char kChartSettingsFile[] = "data/ChartJusiUiSettings.json";
  static constexpr int kMinChartPoints = 11;
  static constexpr int kDeferLoadIntervalMs = 100;
  static constexpr int kAutoChartDataLoadIntervalMs = 2000;
  static constexpr int kDailyFlowsMaxCount = 400;

  TCompIndexChartForm2();
  ~TCompIndexChartForm2() override;

  void ShowForm(Data::Types::TMarketType marketType);
  // Asks for the sector's chart and flows and moves the counted live channel to it.
  void SelectUpjong(const TUpjongItem& item);
  // The settings array under "UIJISU".
  static void UpdateJisuUiSettingsDataJO(TJsonObject& baseJO, const TJsonArray& uiSettingsDataJA);

  // A message the page posted: its "UI" array is kept for the next chart payload.
  void DoWebMessage(const std::string& messageText);

  Data::Types::TMarketType MarketType() const { return FMarketType; }
  const TUpjongItem& ReqUpjongItem() const { return FReqUpjongItem; }
  const TUpjongItem& RespUpjongItem() const { return FRespUpjongItem; }
  const std::string& ChartJsonText() const { return FChartJsonText; }
  const std::string& ExtChartJsonText() const { return FExtChartJsonText; }
  const std::string& LastJisuUpCode() const { return FLastJisuUpCode; }
  const std::vector<std::string>& UpjongCodeMRU() const;
  const std::string& ChartSettingsFileName() const { return FChartSettingsFileName; }
  bool WebView2PageLoaded() const { return FWebView2PageLoaded; }
  bool SidePanelOpen() const;

  platform::qt::TEdgeBrowser* EdgeBrowser() const { return FEdgeBrowser; }
  QComboBox* UpjongComboBox() const { return FUpjongComboBox; }
  QPushButton* SearchButton() const { return FSearchButton; }
  QPushButton* SidePanelButton() const { return FSidePanelButton; }
  QLabel* CompositeIndexValueLabel() const { return FValueLabel; }
  QLabel* CompositeIndexChangeLabel() const { return FChangeLabel; }
  QLabel* CompositeIndexCRLabel() const { return FCRLabel; }
  QWidget* UpDownPanel() const { return FUpDownPanel; }
  QLabel* UpLabel() const { return FUpLabel; }
  QLabel* DownLabel() const { return FDownLabel; }
  QLabel* UpjongNameLabel() const { return FUpjongNameLabel; }
  QLabel* TabLabel(int index) const { return FTabLabels[index]; }
  int TabIndex() const;
  void SelectTab(int index);
  TUpjongListForm* UpjongListForm() const;
  TTreeMapChartForm* ChartForm() const { return FChartForm; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUI();
  void BuildSidePanel(QWidget* parent);
  void WebChartInit();
  void RunScript(const std::string& script);
  void App2Web(int cmd, const std::string& paramText);
  bool IsPageReady() const { return FWebView2Enabled && FWebView2PageLoaded; }
  std::string MarketEngName() const;
  std::string MarketKorName() const;
  std::string MarketUpCode() const;
  // The name the page shows for the answering sector: its name, else the market's.
  std::string RespName() const;
  Data::Items::TCompositeIndexChartItems* ChartItemsOf(const std::string& upCode) const;

  void LoadChart();
  void UpdateChartJA(Data::Items::TCompositeIndexChartItems& items);
  void SendExtChart();
  void SendRealtimePoint(const TJsonArray& itemJA);
  void UpdateHeader();
  void UpdateUpDownCounts();
  void UpdateCaption();
  void FillUpjongComboBox();
  void AddUpjongCodeMRU(const std::string& code);
  bool IsKnownUpjongCode(const std::string& code) const;
  bool SelectUpjongCode(const std::string& code);
  TUpjongListForm& GetUpjongListForm();
  bool IsUpjongListShowing() const;
  void UpjongComboBoxChange();
  void UpjongComboBoxEnter();
  void SearchButtonClick();
  void SidePanelButtonClick();
  void ApplySidePanel(bool open);

  void DoItemChange(const TMsgCustomItemChange& message);
  void DoItemsLoaded(int dataId);

  Data::Types::TMarketType FMarketType = Data::Types::TMarketType::mtNone;
  TUpjongItem FReqUpjongItem;
  TUpjongItem FRespUpjongItem;
  std::string FChartJsonText;
  std::string FExtChartJsonText;
  std::string FLastJisuUpCode;
  std::string FChartSettingsFileName;
  std::unique_ptr<ChartPage::TStockCodeMRU> FUpjongCodeMRU;
  bool FDisableEvent = false;
  bool FWebView2Enabled = false;
  bool FWebView2PageLoaded = false;
  bool FShown = false;

  platform::qt::TEdgeBrowser* FEdgeBrowser = nullptr;
  QComboBox* FUpjongComboBox = nullptr;
  QPushButton* FSearchButton = nullptr;
  QPushButton* FSidePanelButton = nullptr;
  QLabel* FUpjongNameLabel = nullptr;
  QLabel* FValueLabel = nullptr;
  QLabel* FChangeLabel = nullptr;
  QLabel* FCRLabel = nullptr;
  QWidget* FUpDownPanel = nullptr;
  QLabel* FUpLabel = nullptr;
  QLabel* FDownLabel = nullptr;
  QWidget* FSidePanel = nullptr;
  QLabel* FTabLabels[2] = {nullptr, nullptr};
  QStackedWidget* FTabPages = nullptr;
  platform::qt::TVirtualStringTree* FDailyJisuSPTree = nullptr;
  platform::qt::TVirtualStringTree* FStockIndexDataTree = nullptr;
  std::unique_ptr<Client::VST::TDailyJisuSPVST> FDailyJisuSPVST;
  std::unique_ptr<Client::VST::TStockIndexDataVST> FStockIndexDataVST;
  QPointer<TUpjongListForm> FUpjongListForm;
  TTreeMapChartForm* FChartForm = nullptr;  // a child of the window

  std::unique_ptr<platform::Timer> FDeferLoadJATimer;
  std::unique_ptr<platform::Timer> FAutoChartDataLoadTimer;
  market_charts::TSubscriptions FSubscriptions;
};
