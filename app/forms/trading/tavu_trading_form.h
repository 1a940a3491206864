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
// The window composes its panels: the quotes (TTradingQuotePanel), the order entry with the
// password line (TTradingOrderPanel), the account lists (TTradeInfoPanel), the company page
// (TStockInfoPane) and the pick lists (TStockListTabs); it keeps the stock boxes, their recent
// list and the layout. The account password goes only to the broker core; it is never logged or
// shown.

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/client/trading_core.h"
#include "app/forms/trading/stock_info_pane.h"
#include "app/forms/trading/stock_list_tabs.h"
#include "app/forms/trading/trade_info_panel.h"
#include "app/forms/trading/trading_order_panel.h"
#include "app/forms/trading/trading_quote_panel.h"
#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/weak_ptr.h"

class QComboBox;
class QHBoxLayout;
class QSize;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class TCustomMicheVST;
namespace platform {
class TMessageSubscriptions;
}
class TSpTBXSpinEdit;
class TSimpleChartForm;
class TStockBoxList;
enum class TPortalPage;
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
namespace platform {
class Timer;
}
namespace platform::qt {
class TEdgeBrowser;
}

enum class TTavuTradingFormType { stComplex = 0, stSimple = 1 };

class TTavuTradingForm final : public QWidget, public ITavuTradingForm {
 public:
  enum class TMainTopTabType { mtSise = 0, mtInfo = 1 };
  using TTradeSide = TTradingOrderPanel::TTradeSide;

  static constexpr char kFormName[] = "TavuTradingForm";
  static constexpr char kSimpleSuffix[] = "_Simple";
  static constexpr char kComplexCaption[] = "타부종합주문";
  static constexpr char kSimpleCaption[] = "타부간편주문";
  static constexpr int kWatchStockDataId = 5100;
  static constexpr int kMaxMRUCount = 20;
  static constexpr int kUpdateStockItemUIIntervalMs = 250;
  static constexpr int kCheSpectrumIntervalMs = TTradingQuotePanel::kCheSpectrumIntervalMs;
  static constexpr int kCheSpectrumMinGapMs = TTradingQuotePanel::kCheSpectrumMinGapMs;
  static constexpr int kHogaLines = TTradingQuotePanel::kHogaLines;
  static constexpr int kCheRows = TTradingQuotePanel::kCheRows;
  static constexpr int kMaxBoxValue = 1000000000;
  static constexpr int kCheProgressMax = TTradingQuotePanel::kCheProgressMax;
  static constexpr int kLoadStockInfoPageIntervalMs = TStockInfoPane::kLoadStockInfoPageIntervalMs;
  static constexpr int kRightTabCount = TStockListTabs::kTabCount;
  static constexpr unsigned kRightTabSelectedColor = TStockListTabs::kSelectedColor;
  static constexpr char kWatchStockHint[] = "관심종목 추가/삭제";
  static constexpr char kDefaultStockCode[] = "005930";
  static constexpr unsigned kErrorColor = TTradingOrderPanel::kErrorColor;
  static constexpr unsigned kNormalColor = TTradingOrderPanel::kNormalColor;
  static constexpr unsigned kPwdVerifiedColor = TTradingOrderPanel::kPwdVerifiedColor;
  static constexpr unsigned kPwdUnverifiedColor = TTradingOrderPanel::kPwdUnverifiedColor;
  static constexpr unsigned kRiseColor = 0xFF4A4A;
  static constexpr unsigned kFallColor = 0x187CFF;
  static constexpr unsigned kTabSelectedColor = 0xC84A31;
  static constexpr unsigned kTabBorderColor = 0xEFEFEF;
  static constexpr unsigned kTabTextColor = 0x666666;
  static constexpr const auto& kPwdNotEnteredText = TTradingOrderPanel::kPwdNotEnteredText;
  static constexpr const auto& kQtyText = TTradingOrderPanel::kQtyText;
  // Orders that cannot be sent are answered in the message line.
  static constexpr const auto& kNoTradeItemText = TTradingOrderPanel::kNoTradeItemText;
  static constexpr const auto& kNoBrokerText = TTradingOrderPanel::kNoBrokerText;
  static constexpr const auto& kOrderNotSentFormat = TTradingOrderPanel::kOrderNotSentFormat;
  static constexpr const auto& kPwdMismatchText = TTradingOrderPanel::kPwdMismatchText;
  static constexpr const auto& kPwdMismatchCountFormat =
      TTradingOrderPanel::kPwdMismatchCountFormat;
  static constexpr char kDisconnectedText[] = "OpenApi 연결이 끊어졌습니다.";
  static constexpr char kConnectedText[] = "연결되었습니다.";
  static constexpr char kCancelAnswerFormat[] = "취소주문|성공여부=%d|주문번호=%d|메시지=%s";

  explicit TTavuTradingForm(TTavuTradingFormType formType);
  ~TTavuTradingForm() override;

  void ShowForm();
  // A code, or a stock name resolved to one; a hidden window stays hidden.
  void ShowForm(const std::string& stockCode);
  std::string GetSelectedAcctNo() const { return FOrderPanel->GetSelectedAcctNo(); }
  void ChangeStockCode(const std::string& stockCode, bool force);

  // ITavuTradingForm
  bool IsShowing() const override { return isVisible(); }
  std::string SelectedAcctNo() const override { return GetSelectedAcctNo(); }
  std::string StockCode() const override { return FStockCode; }

  TTavuTradingFormType TavuTradingFormType() const { return FTavuTradingFormType; }
  TTradeInfoTabType TradeInfoTabType() const { return FTradeInfoTabType; }
  void SetTradeInfoTabType(TTradeInfoTabType value);
  platform::TDateTime LastActivateTime() const { return FQuotePanel->LastActivateTime(); }
  void SetLastActivateTime(platform::TDateTime value) { FQuotePanel->SetLastActivateTime(value); }
  std::string LayoutName() const;

  // The order entry, as its buttons do it: the order panel's.
  void UpdateTradeUI() { FOrderPanel->UpdateTradeUI(); }
  void ApplySelectedAcct() { FOrderPanel->ApplySelectedAcct(); }
  void SubmitAcctPwd() { FOrderPanel->SubmitAcctPwd(); }
  void BuyInit() { FOrderPanel->BuyInit(); }
  void SellInit() { FOrderPanel->SellInit(); }
  void PlaceOrder(TTradeSide side) { FOrderPanel->PlaceOrder(side); }
  void StepPrice(TTradeSide side, int hogaOffset) { FOrderPanel->StepPrice(side, hogaOffset); }
  void StepQty(TTradeSide side, int delta) { FOrderPanel->StepQty(side, delta); }
  void PercentQty(TTradeSide side, int percent) { FOrderPanel->PercentQty(side, percent); }
  // Queues the price box's state after a change of the side's order kind.
  void OrderKindChanged(TTradeSide side) { FOrderPanel->OrderKindChanged(side); }
  // A price read from a label of the screen, written into each side that takes a price.
  void PriceFromLabel(const QLabel* label) { FQuotePanel->PriceFromLabel(label); }
  void SetPriceFromScreen(int64_t price) { FOrderPanel->SetPriceFromScreen(price); }
  void CancelOrder(const std::shared_ptr<OpenApi::Data::MicheItems::TMicheItem>& micheItem);
  void ShowTradeMsg(const std::string& text, bool isError) {
    FOrderPanel->ShowTradeMsg(text, isError);
  }
  void ToggleTopMiddle();
  void ToggleTopRight();
  void SelectMainTopTab(TMainTopTabType type);
  // Feeds the fill-strength bar with an execution.
  void UpdateCheSpectrum(int64_t volume, int side) { FQuotePanel->UpdateCheSpectrum(volume, side); }

  // The stock lists, the company page and the links.
  void SelectRightTab(int index) { FStockListTabs->SelectTab(index); }
  int RightTabIndex() const { return FStockListTabs->TabIndex(); }
  // The trimmed text filters all eight lists.
  void FilterStockLists(const std::string& text);
  // Asks the member server to remove the stock from the first watch list or to add it; the
  // toggle image follows the server's answer.
  void ToggleWatchStock();
  void UpdateWatchStockUI();
  void LoadStockInfoPage() { FStockInfoPane->LoadStockInfoPage(); }
  void ShowChart();
  void OpenPortalPage(TPortalPage page);
  QLineEdit* FilterStockEdit() const { return FStockListTabs->FilterEdit(); }
  int WatchStockImageIndex() const { return FWatchStockImageIndex; }
  platform::qt::TEdgeBrowser* StockInfoBrowser() const {
    return FStockInfoPane->StockInfoBrowser();
  }
  // The text last shown in the company page; empty until a page arrives.
  const std::string& StockInfoHtml() const { return FStockInfoPane->StockInfoHtml(); }
  // The company's own picture is shown (else the fallback picture).
  bool StockPictureShown() const { return FStockInfoPane->StockPictureShown(); }
  bool StockInfoLoading() const { return FStockInfoPane->StockInfoLoading(); }
  TMainTopTabType MainTopTabType() const { return FMainTopTabType; }
  // The embedded chart of the complex layout; null in the simple layout and once it closed.
  TSimpleChartForm* SimpleChartForm() const { return FSimpleChartForm; }

  TSpTBXSpinEdit* PriceBox(TTradeSide side) const { return FOrderPanel->PriceBox(side); }
  TSpTBXSpinEdit* QtyBox(TTradeSide side) const { return FOrderPanel->QtyBox(side); }
  TSpTBXSpinEdit* AvailBox(TTradeSide side) const { return FOrderPanel->AvailBox(side); }
  TSpTBXSpinEdit* TotalBox(TTradeSide side) const { return FOrderPanel->TotalBox(side); }
  QProgressBar* CheProgressBar() const { return FQuotePanel->CheProgressBar(); }
  QComboBox* StockComboBox() const { return FStockComboBox; }
  QComboBox* TradeStockComboBox() const { return FTradeStockComboBox; }
  QComboBox* AcctNoCombBox() const { return FOrderPanel->AcctNoCombBox(); }
  QLineEdit* AcctPwdEdit() const { return FOrderPanel->AcctPwdEdit(); }
  QLabel* TradeMsgLabel() const { return FOrderPanel->TradeMsgLabel(); }
  const std::string& TradeMsgText() const { return FOrderPanel->TradeMsgText(); }
  QWidget* TopRightPanel() const { return FTopRightPanel; }
  TCustomMicheVST* MicheVST() const { return FTradeInfoPanel->MicheVST(); }
  TStockBoxList& StockListForm() const { return *FStockListForm; }
  const TStockItemPtr& StockItem() const { return FStockItem; }
  bool HasTradeItem() const { return FTradeItem != nullptr; }
  bool IsCheSpectrumTimerRunning() const { return FQuotePanel->IsCheSpectrumTimerRunning(); }
  int CheSpectrumPosition() const { return FQuotePanel->CheSpectrumPosition(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using TTradeItem = OpenApi::Data::TradeItems::TTradeItem;

  void BuildUI();
  QWidget* BuildHeader();
  // A stock box with its search button, name label and watch image; names start with prefix.
  QComboBox* AddStockRow(QWidget* parent, QHBoxLayout* row, const std::string& prefix);
  QWidget* BuildTradingArea();
  QWidget* BuildTradeColumn();
  void CreateLists();
  void BuildLinkActions(QHBoxLayout* row, QWidget* parent);
  void CreateStockLists();
  void CreateStockInfoLoader();
  void CreateSimpleChart();
  // The embedded chart takes the last stock of the window ("005930" without one), asked for
  // again while the chart has not received its candles.
  void ShowLastStockInSimpleChart();
  void ApplySimpleLayout();
  void SubscribeEvents();
  void ApplyConnStatus();
  // Hands the stock and its trade item to the panels.
  void ShareStock();

  // The stock boxes.
  void StockBoxChanged(QComboBox* box);
  bool StockBoxKeyDown(QComboBox* box, int key);
  void ShowOrFilterStockList(QComboBox* box);
  void SearchStockClick(QComboBox* box);
  void PutStockOnTop(QComboBox* box, const std::string& code);
  void MoveStockCodeToTop(const std::string& code);
  void LoadStockCodeMRU();
  void SaveStockCodeMRU();

  void UpdateStockItemUI();
  void UpdateCaption();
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

  // Header and quote pages.
  QWidget* FLeftPanel = nullptr;
  QWidget* FHeaderPanel = nullptr;
  QWidget* FSiseTitlePanel = nullptr;
  QStackedWidget* FMainTopPageControl = nullptr;
  QWidget* FTradingPanel = nullptr;
  QWidget* FTopRightPanel = nullptr;
  QStackedWidget* FTopRightPageControl = nullptr;  // the chart, or the company page's grid
  QWidget* FChartMainPanel = nullptr;
  QComboBox* FStockComboBox = nullptr;
  QComboBox* FTradeStockComboBox = nullptr;
  QPushButton* FTopMiddleButton = nullptr;
  QPushButton* FTopRightButton = nullptr;
  std::map<TMainTopTabType, QLabel*> FMainTabPanelDic;
  QLabel* FWatchStockImages[2] = {nullptr, nullptr};
  int FWatchStockImageIndex = -1;
  QWidget* FLinkButtons = nullptr;

  // The panels, children of the window.
  TTradingQuotePanel* FQuotePanel = nullptr;
  TTradingOrderPanel* FOrderPanel = nullptr;
  TTradeInfoPanel* FTradeInfoPanel = nullptr;
  TStockInfoPane* FStockInfoPane = nullptr;
  TStockListTabs* FStockListTabs = nullptr;
  TSimpleChartForm* FSimpleChartForm = nullptr;  // a child of ChartMainPanel

  std::unique_ptr<TStockBoxList> FStockListForm;
  std::unique_ptr<platform::Timer> FUpdateStockItemUITimer;
  // After the state their handlers touch; the panels go later still, with the window's children.
  std::unique_ptr<platform::TMessageSubscriptions> FSubscriptions;
  std::unique_ptr<platform::TMessageSubscriptions> FStockCodeSubscription;
  std::unique_ptr<platform::TMessageSubscriptions> FAcctPwdSubscription;
  OpenApi::Events::TOpenApiEventSubscriptions FOpenApiSubscriptions{this};
  // Invalidated when the window goes, so queued work of a gone window does nothing.
  platform::WeakFactory<TTavuTradingForm> FWeak{this};
};

// The two layouts, created (hidden) on first use.
TTavuTradingForm& TavuTradingFormComplex();
TTavuTradingForm& TavuTradingFormSimple();
TTavuTradingForm* ExistingTavuTradingForm(TTavuTradingFormType formType);
// Shows the layout ("0" complex, "1" simple), as the main window's trading actions do.
void ShowTavuTradingForm(TTavuTradingFormType formType);
