#pragma once
// TTavuTradingForm: the order window, in two process-wide layouts (TavuTradingFormComplex(),
// TavuTradingFormSimple()). The user picks a stock and an account, enters buy and sell orders
// and cancels open ones through the current broker core; the window shows the stock's quotes,
// order book, executions with the fill-strength bar, and the account's positions, open orders
// and today's orders. The complex layout adds the company page with its three data lists, five
// pick lists on tabs with one filter over all eight, a watch-list toggle, the chart action and
// the finance portal's pages of the stock. Closing frees the window and clears its accessor. UI
// thread only.
//
// The account password typed here goes only to the broker core; it is never logged or shown.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/client/trading_core.h"
#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/weak_ptr.h"

class QAction;
class QComboBox;
class QHBoxLayout;
class QSize;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TCheVST;
class TCustomJangoVST;
class TCustomMicheVST;
class TCustomTodayTradeVST;
class THogaVST;
namespace platform {
class TMessageSubscriptions;
}
class TSpTBXSpinEdit;
class TSimpleChartForm;
class TStockBoxList;
class TWatchStockVST;
class TSPLogicVST;
class TVPLogicVST;
class TPerfGoldLogicVST;
class TStockScoreVST;
enum class TPortalPage;
namespace Client::VST {
class TCorpPerfSPVST;
class TMajorStockHolderVST;
class TExecutivesVST;
}  // namespace Client::VST
namespace StockInfo {
class TStockInfoPageLoader;
}
namespace OpenApi::Core::Types {
struct TAcctPwdOutParams;
struct TDisplayLog;
}  // namespace OpenApi::Core::Types
namespace OpenApi::Data::TradeItems {
class TTradeItem;
}
namespace OpenApi::Data::CheItems {
struct TCheItem;
}
namespace OpenApi::Data::MicheItems {
class TMicheItem;
}
namespace OpenApi::Libs::Types {
class THogaLines;
}
namespace platform {
class Timer;
}
namespace platform::qt {
class TEdgeBrowser;
class TVirtualStringTree;
}  // namespace platform::qt

enum class TTavuTradingFormType { stComplex = 0, stSimple = 1 };
enum class TTradeInfoTabType { tiJango = 0, tiMiche = 1, tiTodayTrade = 2 };

class TTavuTradingForm final : public QWidget, public ITavuTradingForm {
 public:
  enum class TMainTopTabType { mtSise = 0, mtInfo = 1 };
  enum class TTradeSide { Buy, Sell };

  static constexpr char kFormName[] = "TavuTradingForm";
  static constexpr char kSimpleSuffix[] = "_Simple";
  static constexpr char kComplexCaption[] = "타부종합주문";
  static constexpr char kSimpleCaption[] = "타부간편주문";
  static constexpr int kWatchStockDataId = 5100;
  static constexpr int kMaxMRUCount = 20;
  static constexpr int kUpdateStockItemUIIntervalMs = 250;
  static constexpr int kCheSpectrumIntervalMs = 500;
  static constexpr int kCheSpectrumMinGapMs = 250;
  static constexpr int kHogaLines = 10;
  static constexpr int kCheRows = 24;
  static constexpr int kMaxBoxValue = 1000000000;
  static constexpr int kCheProgressMax = 150;
  static constexpr int kLoadStockInfoPageIntervalMs = 100;
  static constexpr int kRightTabCount = 5;
  static constexpr unsigned kRightTabSelectedColor = 0x187CFF;
  static constexpr char kWatchStockHint[] = "관심종목 추가/삭제";
  static constexpr char kDefaultStockCode[] = "005930";
  static constexpr unsigned kErrorColor = 0xFF4A4A;
  static constexpr unsigned kNormalColor = 0x444444;
  static constexpr unsigned kPwdVerifiedColor = 0xB8E3FE;
  static constexpr unsigned kPwdUnverifiedColor = 0xFEF395;
  static constexpr unsigned kRiseColor = 0xFF4A4A;
  static constexpr unsigned kFallColor = 0x187CFF;
  static constexpr unsigned kTabSelectedColor = 0xC84A31;
  static constexpr unsigned kTabBorderColor = 0xEFEFEF;
  static constexpr unsigned kTabTextColor = 0x666666;
  static constexpr char kPwdNotEnteredText[] = "계좌 비밀번호를 입력하십시오.";
  static constexpr char kQtyText[] = "주문 수량을 확인하십시오.";
  // Orders that cannot be sent are answered in the message line.
  static constexpr char kNoTradeItemText[] = "주문할 수 없는 종목입니다.";
  static constexpr char kNoBrokerText[] = "증권사에 연결되어 있지 않아 주문할 수 없습니다.";
  static constexpr char kOrderNotSentFormat[] = "TTavuTradingForm.PlaceOrder|주문안함|%s|%s";
  static constexpr char kPwdMismatchText[] = "계좌 비밀번호가 일치하지 않습니다.";
  static constexpr char kPwdMismatchCountFormat[] =
      "계좌 비밀번호가 일치하지 않습니다(오류 횟수: %d)";
  static constexpr char kDisconnectedText[] = "OpenApi 연결이 끊어졌습니다.";
  static constexpr char kConnectedText[] = "연결되었습니다.";
  static constexpr char kCancelAnswerFormat[] = "취소주문|성공여부=%d|주문번호=%d|메시지=%s";

  explicit TTavuTradingForm(TTavuTradingFormType formType);
  ~TTavuTradingForm() override;

  void ShowForm();
  // A code, or a stock name resolved to one; a hidden window stays hidden.
  void ShowForm(const std::string& stockCode);
  std::string GetSelectedAcctNo() const;
  void ChangeStockCode(const std::string& stockCode, bool force);

  // ITavuTradingForm
  bool IsShowing() const override { return isVisible(); }
  std::string SelectedAcctNo() const override { return GetSelectedAcctNo(); }
  std::string StockCode() const override { return FStockCode; }

  TTavuTradingFormType TavuTradingFormType() const { return FTavuTradingFormType; }
  TTradeInfoTabType TradeInfoTabType() const { return FTradeInfoTabType; }
  void SetTradeInfoTabType(TTradeInfoTabType value);
  platform::TDateTime LastActivateTime() const { return FLastActivateTime; }
  void SetLastActivateTime(platform::TDateTime value) { FLastActivateTime = value; }
  std::string LayoutName() const;

  // The order entry, as its buttons do it.
  void UpdateTradeUI();
  void ApplySelectedAcct();
  void SubmitAcctPwd();
  void BuyInit();
  void SellInit();
  void PlaceOrder(TTradeSide side);
  void StepPrice(TTradeSide side, int hogaOffset);
  void StepQty(TTradeSide side, int delta);
  void PercentQty(TTradeSide side, int percent);
  // Queues the price box's state after a change of the side's order kind.
  void OrderKindChanged(TTradeSide side);
  // A price read from a label of the screen, written into each side that takes a price.
  void PriceFromLabel(const QLabel* label);
  void SetPriceFromScreen(int64_t price);
  void CancelOrder(const std::shared_ptr<OpenApi::Data::MicheItems::TMicheItem>& micheItem);
  void ShowTradeMsg(const std::string& text, bool isError);
  void ToggleTopMiddle();
  void ToggleTopRight();
  void SelectMainTopTab(TMainTopTabType type);
  // Feeds the fill-strength bar with an execution.
  void UpdateCheSpectrum(int64_t volume, int side);

  // The stock lists, the company page and the links.
  void SelectRightTab(int index);
  int RightTabIndex() const;
  // The trimmed text filters all eight lists.
  void FilterStockLists(const std::string& text);
  // Asks the member server to remove the stock from the first watch list or to add it; the
  // toggle image follows the server's answer.
  void ToggleWatchStock();
  void UpdateWatchStockUI();
  void LoadStockInfoPage();
  void ShowChart();
  void OpenPortalPage(TPortalPage page);
  QLineEdit* FilterStockEdit() const { return FFilterStockEdit; }
  int WatchStockImageIndex() const { return FWatchStockImageIndex; }
  platform::qt::TEdgeBrowser* StockInfoBrowser() const { return FStockInfoBrowser; }
  // The text last shown in the company page; empty until a page arrives.
  const std::string& StockInfoHtml() const { return FStockInfoHtml; }
  // The company's own picture is shown (else the fallback picture).
  bool StockPictureShown() const;
  bool StockInfoLoading() const;
  TMainTopTabType MainTopTabType() const { return FMainTopTabType; }
  // The embedded chart of the complex layout; null in the simple layout and once it closed.
  TSimpleChartForm* SimpleChartForm() const { return FSimpleChartForm; }

  TSpTBXSpinEdit* PriceBox(TTradeSide side) const;
  TSpTBXSpinEdit* QtyBox(TTradeSide side) const;
  TSpTBXSpinEdit* AvailBox(TTradeSide side) const;
  TSpTBXSpinEdit* TotalBox(TTradeSide side) const;
  QProgressBar* CheProgressBar() const { return FCheProgressBar; }
  QComboBox* StockComboBox() const { return FStockComboBox; }
  QComboBox* TradeStockComboBox() const { return FTradeStockComboBox; }
  QComboBox* AcctNoCombBox() const { return FAcctNoCombBox; }
  QLineEdit* AcctPwdEdit() const { return FAcctPwdEdit; }
  QLabel* TradeMsgLabel() const { return FTradeMsgLabel; }
  const std::string& TradeMsgText() const { return FTradeMsgText; }
  QWidget* TopRightPanel() const { return FTopRightPanel; }
  TCustomMicheVST* MicheVST() const { return FMicheVST.get(); }
  TStockBoxList& StockListForm() const { return *FStockListForm; }
  const TStockItemPtr& StockItem() const { return FStockItem; }
  bool HasTradeItem() const { return FTradeItem != nullptr; }
  bool IsCheSpectrumTimerRunning() const;
  int CheSpectrumPosition() const { return FCheSpectrumPosition; }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using TTradeItem = OpenApi::Data::TradeItems::TTradeItem;

  struct TSidePanel {
    QRadioButton* Limit = nullptr;
    QRadioButton* Market = nullptr;
    QRadioButton* AfterClose1 = nullptr;
    TSpTBXSpinEdit* Avail = nullptr;
    TSpTBXSpinEdit* Price = nullptr;
    QPushButton* PriceDown = nullptr;
    QPushButton* PriceUp = nullptr;
    TSpTBXSpinEdit* Qty = nullptr;
    TSpTBXSpinEdit* Total = nullptr;
  };

  void BuildUI();
  QWidget* BuildHeader();
  // A stock box with its search button, name label and watch image; names start with prefix.
  QComboBox* AddStockRow(QWidget* parent, QHBoxLayout* row, const std::string& prefix);
  QWidget* BuildSisePage();
  QWidget* BuildTradingArea();
  QWidget* BuildHogaColumn();
  QWidget* BuildTradeColumn();
  QWidget* BuildAccountLine(QWidget* parent);
  QWidget* BuildSidePanel(TTradeSide side, QWidget* parent);
  QWidget* BuildTradeInfo(QWidget* parent);
  void CreateLists();
  QWidget* BuildInfoPage();
  QWidget* BuildRightTabs(QWidget* parent);
  void BuildLinkActions(QHBoxLayout* row, QWidget* parent);
  void CreateStockLists();
  void CreateStockInfoLoader();
  void CreateSimpleChart();
  // The embedded chart takes the last stock of the window ("005930" without one).
  void ShowLastStockInSimpleChart();
  void ShowStockPicture(bool loaded, const std::string& bytes);
  void ApplySimpleLayout();
  void SubscribeEvents();

  // An order not sent: the reason in the message line and the log.
  void RefuseOrder(const char* reason);
  TSidePanel& Side(TTradeSide side) { return side == TTradeSide::Buy ? FBuy : FSell; }
  const TSidePanel& Side(TTradeSide side) const { return side == TTradeSide::Buy ? FBuy : FSell; }
  int OrderContractType(TTradeSide side) const;
  bool SideTakesPrice(TTradeSide side) const;
  void ApplyPriceBoxState(TTradeSide side);
  void UpdateTotals();
  bool CheckAcctPwd();
  void ColorPwdLine(bool verified);
  void ApplyPwdControlsVisible();
  void ApplyConnStatus();

  // The stock boxes.
  void StockBoxChanged(QComboBox* box);
  bool StockBoxKeyDown(QComboBox* box, int key);
  void ShowOrFilterStockList(QComboBox* box);
  void SearchStockClick(QComboBox* box);
  void PutStockOnTop(QComboBox* box, const std::string& code);
  void MoveStockCodeToTop(const std::string& code);
  void LoadStockCodeMRU();
  void SaveStockCodeMRU();

  // The labels.
  void UpdateStockItemUI();
  void UpdateTradeLabels(const OpenApi::Data::CheItems::TCheItem* cheItem);
  void ClearTradeLabels();
  void UpdateDongsiHoga(const OpenApi::Libs::Types::THogaLines& hogaLines);
  void UpdateCaption();
  void PaintCheProgress();

  void SetTradeInfoPage(TTradeInfoTabType type);
  void ApplyTrSwitches();
  void HighlightTabs();
  void ResizeFrom(const QSize& before, int dx, int dy);
  void ApplyTopMiddle(bool resize);
  void ApplyTopRight(bool resize);
  void RestartUpdateStockItemUITimer();

  // Broker events.
  void OnTradeItem(int eventType, const std::shared_ptr<TTradeItem>& item);
  void OnCheItem(const OpenApi::Data::CheItems::TCheItem& item);
  void OnAccount(int eventType);
  void OnAcctPwdOut(const OpenApi::Core::Types::TAcctPwdOutParams& out);
  void OnDisplayLog(const OpenApi::Core::Types::TDisplayLog& log);

  TTavuTradingFormType FTavuTradingFormType;
  TTradeInfoTabType FTradeInfoTabType = TTradeInfoTabType::tiJango;
  TMainTopTabType FMainTopTabType = TMainTopTabType::mtSise;
  std::string FStockCode;
  TStockItemPtr FStockItem;
  std::shared_ptr<TTradeItem> FTradeItem;
  bool FDisableEvent = false;
  bool FDisableStockCodeMsg = false;
  int FWatchStockDataId = kWatchStockDataId;
  platform::TDateTime FLastActivateTime = 0;
  platform::TDateTime FLastCheSpectrumTime = 0;
  int FCheSpectrumPosition = 0;
  std::string FTradeMsgText;
  bool FTradeMsgIsError = false;

  // Header and quote pages.
  QWidget* FLeftPanel = nullptr;
  QWidget* FHeaderPanel = nullptr;
  QWidget* FSiseTitlePanel = nullptr;
  QStackedWidget* FMainTopPageControl = nullptr;
  QWidget* FTradingPanel = nullptr;
  QWidget* FTopRightPanel = nullptr;
  QWidget* FChartMainPanel = nullptr;
  QWidget* FRightTabPanel = nullptr;
  QComboBox* FStockComboBox = nullptr;
  QComboBox* FTradeStockComboBox = nullptr;
  QPushButton* FTopMiddleButton = nullptr;
  QPushButton* FTopRightButton = nullptr;
  std::map<TMainTopTabType, QLabel*> FMainTabPanelDic;
  std::map<TTradeInfoTabType, QLabel*> FTradeInfoTabPanelDic;
  std::map<std::string, QLabel*> FLabels;  // by object name
  QLabel* Label(const char* name) const;

  // Order book and executions.
  QWidget* FDongsiHogaPanel = nullptr;
  QProgressBar* FCheProgressBar = nullptr;
  platform::qt::TVirtualStringTree* FHogaTree = nullptr;
  platform::qt::TVirtualStringTree* FCheTree = nullptr;

  // Account line and order entry.
  QComboBox* FAcctNoCombBox = nullptr;
  QWidget* FAccPwdPanel = nullptr;
  QLineEdit* FAcctPwdEdit = nullptr;
  QPushButton* FAcctPwdInputButton = nullptr;
  QPushButton* FKiwoomAcctPwdButton = nullptr;
  QLabel* FConnStatusLabel = nullptr;
  QLabel* FConnStatusLabel2 = nullptr;
  TSidePanel FBuy;
  TSidePanel FSell;
  QLabel* FTradeMsgLabel = nullptr;

  // Account lists.
  QWidget* FTradeInfoPanel = nullptr;
  QStackedWidget* FTradeInfoPageControl = nullptr;
  platform::qt::TVirtualStringTree* FJangoTree = nullptr;
  platform::qt::TVirtualStringTree* FMicheTree = nullptr;
  platform::qt::TVirtualStringTree* FTodayTradeTree = nullptr;

  std::unique_ptr<THogaVST> FHogaVST;
  std::unique_ptr<TCheVST> FCheVST;
  std::unique_ptr<TCustomJangoVST> FJangoVST;
  std::unique_ptr<TCustomMicheVST> FMicheVST;
  std::unique_ptr<TCustomTodayTradeVST> FTodayTradeVST;
  std::unique_ptr<TStockBoxList> FStockListForm;

  // Company page, stock lists and links.
  QLabel* FWatchStockImages[2] = {nullptr, nullptr};
  int FWatchStockImageIndex = -1;
  platform::qt::TEdgeBrowser* FStockInfoBrowser = nullptr;
  std::string FStockInfoHtml;
  QLabel* FStockImage = nullptr;
  QLabel* FATImage = nullptr;
  std::vector<QLabel*> FTabPanels;
  QStackedWidget* FRightPageControl = nullptr;
  QLineEdit* FFilterStockEdit = nullptr;
  QWidget* FLinkButtons = nullptr;
  std::unique_ptr<TWatchStockVST> FWatchStockVST;
  std::unique_ptr<TSPLogicVST> FSPLogicVST;
  std::unique_ptr<TVPLogicVST> FVPLogicVST;
  std::unique_ptr<TPerfGoldLogicVST> FPerfGoldLogicVST;
  std::unique_ptr<TStockScoreVST> FStockScoreVST;
  std::unique_ptr<Client::VST::TCorpPerfSPVST> FCorpPerfSPVST;
  std::unique_ptr<Client::VST::TMajorStockHolderVST> FMajorStockHolderVST;
  std::unique_ptr<Client::VST::TExecutivesVST> FExecutivesVST;
  std::unique_ptr<StockInfo::TStockInfoPageLoader> FStockInfoLoader;
  std::unique_ptr<platform::Timer> FLoadStockInfoPageTimer;
  TSimpleChartForm* FSimpleChartForm = nullptr;  // a child of ChartMainPanel

  std::unique_ptr<platform::Timer> FUpdateStockItemUITimer;
  std::unique_ptr<platform::Timer> FCheSpectrumTimer;
  std::unique_ptr<platform::TMessageSubscriptions> FSubscriptions;
  std::unique_ptr<platform::TMessageSubscriptions> FStockCodeSubscription;
  platform::TMessageManager::SubscriptionId FAcctPwdSubscription = 0;
  // Invalidated when the window goes, so queued work of a gone window does nothing.
  platform::WeakFactory<TTavuTradingForm> FWeak{this};
};

// The two layouts, created (hidden) on first use.
TTavuTradingForm& TavuTradingFormComplex();
TTavuTradingForm& TavuTradingFormSimple();
TTavuTradingForm* ExistingTavuTradingForm(TTavuTradingFormType formType);
// Shows the layout ("0" complex, "1" simple), as the main window's trading actions do.
void ShowTavuTradingForm(TTavuTradingFormType formType);
