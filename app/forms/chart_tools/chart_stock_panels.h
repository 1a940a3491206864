#pragma once
// TChartStockPanels: the panels the chart window fills around its page: the header values and
// score cells, the watch star (a member command; the star follows the server's change), the
// company side panel with its five tabs and the company page, and the daily investor-type
// detail at the bottom. The window owns it and tells it its stock. UI thread only.

#include <QLabel>
#include <QObject>
#include <QPointer>

#include <array>
#include <memory>
#include <string>

#include "app/client/page_urls.h"
#include "app/forms/chart_tools/chart_header_values.h"
#include "app/foundation/data/stock_items.h"

class QAction;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QWidget;
namespace Client::VST {
class TCorpPerfSPVST;
class TExecutivesVST;
class TMajorStockHolderVST;
class TSPDetailVST;
class TStockDailySPVST;
}  // namespace Client::VST
namespace StockInfo {
class TStockInfoBrowser;
}
namespace platform::qt {
class TEdgeBrowser;
class TVirtualStringTree;
}  // namespace platform::qt

// A score painted on its band colour, or blank on the dark grey.
class TScoreCellLabel final : public QLabel {
 public:
  static constexpr uint32_t kBlankColor = 0x444444;  // #RRGGBB
  explicit TScoreCellLabel(QWidget* parent);
  void SetCell(const ChartPanels::TScoreCell& cell);
  const ChartPanels::TScoreCell& Cell() const { return FCell; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ChartPanels::TScoreCell FCell;
};

class TChartStockPanels final : public QObject {
 public:
  static constexpr int kStockInfoPanelWidth = 396;
  static constexpr int kStockInfoTabCount = 5;
  static constexpr int kWatchStockDataId = 5100;
  static constexpr int kPortalPageCount = 3;
  static constexpr char kOpenHint[] = "기업정보 닫기";
  static constexpr char kClosedHint[] = "기업정보 펼치기";
  static constexpr char kSPDetailOpenHint[] = "일별 순매수 상세 닫기";
  static constexpr char kSPDetailClosedHint[] = "일별 순매수 상세 펼치기";
  // The toggles' glyphs point where a click moves the panel.
  static constexpr char kOpenGlyph[] = "▶";
  static constexpr char kClosedGlyph[] = "◀";
  static constexpr char kSPDetailOpenGlyph[] = "▼";
  static constexpr char kSPDetailClosedGlyph[] = "▲";

  // Builds into the window's header, side and bottom hosts; the window's name keys "Controls".
  TChartStockPanels(QWidget* window, QWidget* header, QWidget* side, QWidget* bottom);
  ~TChartStockPanels() override;

  // The window's stock; the score cells go blank until the next header refresh.
  void SetStock(const std::string& stockCode, const TStockItemPtr& stockItem);
  void UpdateStockItemUI();
  void UpdateScoreUI(bool reset);
  void UpdateWatchStockUI();
  void WatchStarClick();
  // The blank page, then the company page of the window's stock off the loop.
  void ClearStockInfoWeb();
  void LoadStockInfoWeb();
  // The portal's page of the window's stock in the browser; nothing without a master entry.
  void OpenPortalPage(TPortalPage page);

  // Side panel.
  void ApplyShowStockInfo();
  void ToggleShowStockInfo();
  void SelectStockInfoTab(int index);
  int StockInfoTabIdx() const;
  // Bottom panel.
  void ToggleSPDetailPanel();
  void ApplySPDetailPanel();
  void RefreshSPDetail();
  void SaveSPDetailHeight();
  void SpringSPDetailColumns();

  QLabel* ValueLabel(ChartPanels::THeaderLabel label) const { return FValueLabels[label]; }
  TScoreCellLabel* ScoreLabel(int index) const { return FScoreLabels[index]; }
  QPushButton* WatchStar() const { return FWatchStar; }
  int WatchStarImageIndex() const { return FWatchStarImageIndex; }
  QPushButton* StockInfoButton() const { return FStockInfoButton; }
  QWidget* StockInfoSplitView() const { return FSplitView; }
  QPropertyAnimation* StockInfoAnimation() const { return FSplitAnimation; }
  QLabel* MenuLabel(int tabIndex) const;
  // "acOpenNaverDART", "acOpenNaverNews" and "acOpenNaverDebate", in the buttons' order.
  QAction* PortalAction(int index) const { return FPortalActions[index]; }
  QLabel* StockInfoImage() const { return FSInfoWebImage; }
  QLabel* DefaultImage() const { return FATImage; }
  bool DefaultPictureShown() const;
  // The company page or its picture is still being fetched.
  bool StockInfoLoading() const;
  platform::qt::TEdgeBrowser* StockInfoBrowser() const { return FStockInfoBrowser; }
  const std::string& StockInfoHtml() const;
  QPushButton* SPDetailButton() const { return FSPDetailButton; }
  QWidget* SPDetailBasePanel() const { return FSPDetailBasePanel; }
  QAction* ShowSPDetailUIAction() const { return FShowSPDetailUI; }
  QAction* RefreshSPDetailAction() const { return FRefreshSPDetail; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildHeader(QWidget* header);
  void BuildSide(QWidget* side);
  void BuildBottom(QWidget* bottom);
  void PaintMenuLabels(int chosenTab);
  // Null: the fallback picture.
  void ShowPicture(const QPixmap* picture);

  QWidget* FWindow;
  std::string FStockCode;
  TStockItemPtr FStockItem;
  bool FApplyingStock = false;
  std::array<QLabel*, ChartPanels::hlCount> FValueLabels{};
  std::array<TScoreCellLabel*, 3> FScoreLabels{};
  QPushButton* FWatchStar = nullptr;
  int FWatchStarImageIndex = -1;

  QPushButton* FStockInfoButton = nullptr;
  QWidget* FSplitView = nullptr;
  QPropertyAnimation* FSplitAnimation = nullptr;
  QStackedWidget* FTabs = nullptr;
  std::array<QLabel*, kStockInfoTabCount> FMenuLabels{};
  std::array<QAction*, kPortalPageCount> FPortalActions{};
  QStackedWidget* FPictures = nullptr;
  QLabel* FSInfoWebImage = nullptr;
  QLabel* FATImage = nullptr;
  platform::qt::TEdgeBrowser* FStockInfoBrowser = nullptr;
  std::unique_ptr<StockInfo::TStockInfoBrowser> FStockInfoWeb;
  std::unique_ptr<Client::VST::TCorpPerfSPVST> FCorpPerfSPVST;
  std::unique_ptr<Client::VST::TStockDailySPVST> FStockDailySPVST;
  std::unique_ptr<Client::VST::TMajorStockHolderVST> FMajorStockHolderVST;
  std::unique_ptr<Client::VST::TExecutivesVST> FExecutivesVST;

  QWidget* FSPDetailBasePanel = nullptr;
  QWidget* FSPDetailTitle = nullptr;
  QPushButton* FSPDetailButton = nullptr;
  platform::qt::TVirtualStringTree* FSPDetailTree = nullptr;
  std::unique_ptr<Client::VST::TSPDetailVST> FSPDetailVST;
  int FSPDetailFullHeight = 0;
  QAction* FShowSPDetailUI = nullptr;
  QAction* FRefreshSPDetail = nullptr;
};
