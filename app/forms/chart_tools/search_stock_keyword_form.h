#pragma once
// TSearchStockKeywordForm: up to five windows that search stocks by keywords at the member
// server and list the stocks found, beside the live list of keywords users searched. Each window
// is told apart by its component name (FFormId), which its requests carry and its answers must
// name. The focused stock opens in the chart window. UI thread only.

#include <QWidget>

#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "app/forms/chart_tools/tool_form_widgets.h"
#include "app/foundation/event_bus_ex.h"
#include "platform/message_manager.h"
#include "platform/message_subscriptions.h"

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QStatusBar;
class TChartRotation;
class TSpTBXSpinEdit;
namespace Client::VST {
class TSearchKeywordHistoryVST;
class TSearchStockVST;
}  // namespace Client::VST
namespace Protocols {
struct TSearchStockResp;
struct TSelectStockDetailsResp;
}  // namespace Protocols
namespace platform {
class Timer;
}
namespace platform::qt {
class TVirtualStringTree;
}

class TSearchStockKeywordForm final : public QWidget {
 public:
  static constexpr char kFormName[] = "SearchStockKeywordForm";
  static constexpr char kCaption[] = "종목 키워드 검색";
  static constexpr int kMaxFormCount = 5;
  static constexpr int kMinSearchTextLength = 2;
  static constexpr int kMessageMs = 2000;
  static constexpr int kVisibleNodeCountIntervalMs = 500;
  static constexpr char kTooManyText[] = "최대 생성 개수를 초과하였습니다.";
  static constexpr char kTooShortText[] = "검색어가 너무 짧습니다.";
  static constexpr char kDetailsLogTag[] = "종목상세조회";

  // Named by the first free name of "SearchStockKeywordForm", "..._1", "..._2", ...
  TSearchStockKeywordForm();
  ~TSearchStockKeywordForm() override;

  // A new window while fewer than five are open; otherwise a notice and null.
  static TSearchStockKeywordForm* NewForm();
  static TSearchStockKeywordForm* ShowNewForm();
  static int FormCount();

  void ShowForm();
  // The search of steps Enter, the search button and a closed drop-down share.
  void Search();

  const std::string& FormId() const { return FFormId; }
  const std::string& LastSearchText() const { return FLastSearchText; }
  QComboBox* SearchComboBox() const { return FSearchComboBox; }
  QPushButton* SearchButton() const { return FSearchButton; }
  QLabel* VisibleNodeCountLabel() const { return FListHeader.CountLabel; }
  QStatusBar* StatusBar() const { return FStatusBar; }
  QWidget* HistoryPanel() const { return FHistoryPanel; }
  QSplitter* MainSplitter() const { return FMainSplitter; }
  QPushButton* StartChartButton() const { return FListHeader.StartButton; }
  QPushButton* StopChartButton() const { return FListHeader.StopButton; }
  TSpTBXSpinEdit* IntervalBox() const { return FListHeader.IntervalBox; }
  TChartRotation& Rotation() const { return *FRotation; }
  QAction* ToggleUserIdColumnAction() const { return FToggleUserIdColumnAction; }
  platform::qt::TVirtualStringTree* VST() const { return FVST; }
  platform::qt::TVirtualStringTree* HistoryVST() const { return FHistoryVST; }
  Client::VST::TSearchStockVST& SearchStockVST() const { return *FSearchStockVST; }
  Client::VST::TSearchKeywordHistoryVST& SearchKeywordHistoryVST() const {
    return *FSearchKeywordHistoryVST;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildUI();
  void Subscribe();
  void OnSearchStockRespEvent(const Protocols::TSearchStockResp& resp);
  void OnSelectStockDetailsRespEvent(const Protocols::TSelectStockDetailsResp& resp);
  void MoveSearchTextToTop(const std::string& text);
  void SaveLayout();
  void UpdateServerStatus();
  void UpdateVisibleNodeCount();

  std::string FFormId;
  std::string FLastSearchText;
  bool FDisableEvent = true;
  platform::qt::TVirtualStringTree* FVST = nullptr;
  platform::qt::TVirtualStringTree* FHistoryVST = nullptr;
  std::unique_ptr<Client::VST::TSearchStockVST> FSearchStockVST;
  std::unique_ptr<Client::VST::TSearchKeywordHistoryVST> FSearchKeywordHistoryVST;
  QComboBox* FSearchComboBox = nullptr;
  QPushButton* FSearchButton = nullptr;
  QPushButton* FNewFormButton = nullptr;
  chart_tools_detail::TListHeaderControls FListHeader;
  QStatusBar* FStatusBar = nullptr;
  QWidget* FHistoryPanel = nullptr;
  QSplitter* FMainSplitter = nullptr;
  QAction* FToggleUserIdColumnAction = nullptr;
  std::unique_ptr<platform::Timer> FVisibleNodeCountDisplayTimer;
  std::unique_ptr<TChartRotation> FRotation;
  platform::TMessageSubscriptions FSubscriptions;
  TEventBusSubscriptions FBusSubscriptions{this};
};
