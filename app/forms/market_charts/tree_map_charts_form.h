#pragma once
// The market board (TTreeMapChartsForm): eight tree maps in a grid of four columns and two rows,
// refreshed every two seconds, meant to run full screen. A tile's title opens the same map
// enlarged as a popup; before the market opens the board shows a countdown over the dimmed grid.
// Boards A and B differ in their first two tiles; each is a single window
// (TreeMapChartsFormA/B), freed when closed. UI thread only.

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/forms/chart_page/tree_map_data.h"
#include "app/forms/chart_page/tree_map_sources.h"
#include "app/forms/market_charts/market_charts_util.h"
#include "app/forms/market_charts/tree_map_chart_form.h"
#include "app/foundation/data/data_types.h"
#include "platform/date_time.h"

class QAction;
class QLabel;
class QPushButton;

class TTreeMapChartsForm final : public QWidget {
 public:
  static constexpr char kFormName[] = "TreeMapChartsForm";
  static constexpr int kAutoChartDataLoadIntervalMs = 2000;
  static constexpr int kCountDownIntervalMs = 1000;
  static constexpr int kFullScreenGuardMs = 1000;
  static constexpr int kPreOpen10MaxSecs = 601;
  static constexpr int kPreOpen05MaxSecs = 301;
  static constexpr double kDimmedOpacity = 0.1;
  static constexpr char kPreOpen10Text[] = "개장 전입니다.";
  static constexpr char kPreOpen05Text[] = "장 시작 준비";

  explicit TTreeMapChartsForm(TTreeMapChartsType type);
  ~TTreeMapChartsForm() override;

  void ShowForm();
  TTreeMapChartsType TreeMapChartsType() const { return FTreeMapChartsType; }
  // "A" or "B": the board's token kind.
  std::string Kind() const;

  void ToggleFullScreen();
  void ForceNormalScreen();
  // A countdown of secs seconds with its message, dated date.
  void ShowCountDown(const std::string& message, unsigned secs, platform::TDateTime date);
  void HideCountDown();
  // The title-click of a tile: opens the popup, or closes it when it shows that title.
  void ShowPopup(const std::string& title);
  void ClosePopup();
  // Every tile and the popup load their trees.
  void LoadAllCharts();

  const std::vector<TTreeMapChartForm*>& Tiles() const { return FFormList; }
  TTreeMapChartForm* PopupChartForm() const { return FPopupChartForm; }
  QWidget* GridPanel() const { return FGridPanel; }
  QWidget* DimPanel() const { return FDimPanel; }
  QWidget* PopupBasePanel() const { return FPopupBasePanel; }
  QWidget* CountDownPanel() const { return FCountDownPanel; }
  QLabel* CountDownDateLabel() const { return FCountDownDateLabel; }
  QLabel* CountDownMsgLabel() const { return FCountDownMsgLabel; }
  QLabel* CountDownTimeLabel() const { return FCountDownTimeLabel; }
  QPushButton* CountDownCloseButton() const { return FCountDownCloseButton; }
  unsigned CountdownSecs() const { return FCountdownSecs; }
  bool IsGridDimmed() const;
  platform::TDateTime LastCheTimeStamp() const { return FLastCheTimeStamp; }
  QAction* Action(const char* name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUI();
  void MakeActions();
  void CreateTiles();
  void SetGridDimmed(bool dimmed);
  void ApplyFullScreen(bool fullScreen);
  void DoMsgMarketTimeType(Data::Types::TMarketTimeType type,
                           const Data::Types::TMarketTimeData& data,
                           platform::TDateTime serverTime);
  void ShowCountDownTime();
  void PlaceOverlays();
  bool IsCursorInPopup() const;

  TTreeMapChartsType FTreeMapChartsType;
  std::vector<TTreeMapChartForm*> FFormList;
  std::map<std::string, TTreeMapChartParams> FChartTitleParamDic;
  QPointer<TTreeMapChartForm> FPopupChartForm;
  unsigned FCountdownSecs = 0;
  platform::TDateTime FLastCheTimeStamp = 0;
  // No toggle has happened yet.
  platform::TDateTime FLastFullScreenTime = -1;
  bool FDisableEvents = false;
  // What the countdown was started for, for its log lines.
  Data::Types::TMarketTimeType FCountDownTimeType = Data::Types::TMarketTimeType::mtUndefined;
  platform::TDateTime FCountDownServerTime = 0;
  Data::Types::TMarketTimeData FCountDownTimeData;

  QWidget* FGridPanel = nullptr;
  // Lies over the grid, under the popup and the countdown: a translucent face of the board's
  // background. An opacity effect on the grid would leave unpainted whatever lies under its
  // opaque tiles, and would not reach web views drawn from textures.
  QWidget* FDimPanel = nullptr;
  QWidget* FPopupBasePanel = nullptr;
  QWidget* FCountDownPanel = nullptr;
  QLabel* FCountDownDateLabel = nullptr;
  QLabel* FCountDownMsgLabel = nullptr;
  QLabel* FCountDownTimeLabel = nullptr;
  QPushButton* FCountDownCloseButton = nullptr;
  std::unique_ptr<platform::Timer> FAutoChartDataLoadTimer;
  std::unique_ptr<platform::Timer> FCountDownTimer;
  market_charts::TSubscriptions FSubscriptions;
};

// The two boards, created on first use.
TTreeMapChartsForm& TreeMapChartsFormA();
TTreeMapChartsForm& TreeMapChartsFormB();
TTreeMapChartsForm* ExistingTreeMapChartsForm(TTreeMapChartsType type);
// "A" or "B" (anything else opens nothing).
void ShowTreeMapChartsForm(const std::string& kind);
