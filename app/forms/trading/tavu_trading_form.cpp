/*
 * Runs a stock order window in a full and a simple layout, with at most one live window per layout
 * held in its singleton holder. A stock picked in a box, a list, the chart or a message goes
 * through ChangeStockCode, which sets FStockCode, FStockItem and FTradeItem and passes them to the
 * panels. Trade and execution events refresh the panels only when their code matches FStockCode.
 * FDisableEvent mutes the handlers while code changes the boxes or sends a message, and
 * FDisableStockCodeMsg stops a received stock from being sent on. The panels must be built before
 * the lists are created and the broker events subscribed.
 */
#include "app/forms/trading/tavu_trading_form.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <sstream>
#include <string_view>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/page_urls.h"
#include "app/client/proto_client.h"
#include "app/client/ui/main_dm.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/chart_tools/watch_stock_toggle.h"
#include "app/forms/simple_chart/simple_chart_form.h"
#include "app/forms/stock_pickers.h"
#include "app/forms/trading/trading_rules.h"
#include "app/forms/trading/trading_widgets.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/ui_utils.h"
#include "app/views/custom_miche_vst.h"
#include "platform/message_subscriptions.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::TRequestOrderRespParams;
using OpenApi::Core::Factory::CurrentOpenApiCore;
using OpenApi::Core::Types::TAcctPwdOutParams;
using OpenApi::Core::Types::TDisplayLog;
using OpenApi::Data::Accounts::TAccount;
using OpenApi::Data::CheItems::TCheItem;
using OpenApi::Data::MicheItems::TMicheItem;
using OpenApi::Data::TradeItems::TTradeItem;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Events::TOpenApiEventType;
using OpenApi::Libs::Types::TDepositInfo;
using OpenApi::Libs::Types::THogaLines;
using OpenApi::Types::TConnOpenApiStatus;
using OpenApi::Types::TOpenApiType;
using OpenApi::Types::TRealTimeItemDataType;
using namespace TavuTradingUi;

// The panels' own values, as the window's interface names them.
static_assert(TTavuTradingForm::kMaxBoxValue == TavuTradingUi::kMaxBoxValue);
static_assert(TTavuTradingForm::kRiseColor == TavuTradingUi::kRiseColor);
static_assert(TTavuTradingForm::kFallColor == TavuTradingUi::kFallColor);
// Wrapping one side in string_view compares the characters; two plain char pointers would compare
// addresses.
static_assert(std::string_view(TTavuTradingForm::kConnectedText) == TavuTradingUi::kConnectedText);
static_assert(std::string_view(TTavuTradingForm::kDisconnectedText) ==
              TavuTradingUi::kDisconnectedText);
static_assert(TTavuTradingForm::kTabSelectedColor == TavuTradingUi::kTabSelectedColor);
static_assert(TTavuTradingForm::kTabBorderColor == TavuTradingUi::kTabBorderColor);
static_assert(TTavuTradingForm::kTabTextColor == TavuTradingUi::kTabTextColor);

constexpr int kHeaderHeight = 36;
constexpr int kSiseTitleHeight = 28;
constexpr int kSiseDetailHeight = 96;
constexpr int kTradingAreaHeight = 720;
constexpr int kTradeColumnWidth = 460;
// The left side holds the quote column and the trade column next to each other with no spacing, so
// its fixed width is exactly their sum.
constexpr int kLeftWidth = TTradingQuotePanel::kColumnWidth + kTradeColumnWidth;
constexpr int kRightWidth = 420;
// Added to the fixed parts when the simple window's height is set: 720 + 36 + 28 + 96 + 8 = 888
// pixels.
constexpr int kSimpleExtraHeight = 8;
constexpr int kTradingStockComboWidth = 150;
// Separates the codes in the saved recent-stock text. SaveStockCodeMRU writes it and
// LoadStockCodeMRU splits on the same character through getline.
constexpr char kMRULineBreak = '\n';
constexpr int kTradeColumnSpacing = 2;

// The finance portal's pages of the stock: (action, caption, button, page).
struct TPortalLink {
  const char* Action;
  const char* Caption;
  const char* Button;
  TPortalPage Page;
};
constexpr TPortalLink kPortalLinks[] = {
    {"acOpenNaverNews", "종목뉴스", "rkGlassButton3", TPortalPage::ppNews},
    {"acOpenNaverDebate", "종목토론", "rkGlassButton2", TPortalPage::ppBoard},
    {"acOpenNaverDART", "전자공시", "rkGlassButton1", TPortalPage::ppDisclosure}};

// The data items of a shown stock, as (DataId, count): yearly and quarterly company results,
// executives, major holders.
struct TStockDataItemRequest {
  int DataId;
  int Count;
};
constexpr TStockDataItemRequest kStockDataItemRequests[] = {{39, 4}, {40, 5}, {142, 0}, {144, 0}};

// Owns the full window until shutdown. A closed window deletes itself, which empties the QPointer,
// so the delete here then gets null and does nothing. Each layout needs a holder type of its own,
// because the singleton is kept per type.
struct TComplexHolder {
  QPointer<TTavuTradingForm> form;
  ~TComplexHolder() { delete form.data(); }
};
struct TSimpleHolder {
  QPointer<TTavuTradingForm> form;
  ~TSimpleHolder() { delete form.data(); }
};

// Looks without creating: the result is null both when the holder was never made and when its
// window has since been closed.
template <class Holder>
TTavuTradingForm* ExistingIn() {
  auto* holder = platform::Singleton<Holder>::TryInstance();
  return holder != nullptr ? holder->form.data() : nullptr;
}

// Gives the layout's window, building it on first use and again after a close. The reference is
// good only while that window stays open, so callers should not keep it.
template <class Holder>
TTavuTradingForm& FormIn(TTavuTradingFormType formType) {
  if (TTavuTradingForm* existing = ExistingIn<Holder>()) return *existing;
  // Made before its holder, so that what the window creates first is finalized after it.
  auto* form = new TTavuTradingForm(formType);
  // The holder learns of the window only after the constructor has finished. Code run by the
  // constructor that asks ExistingTavuTradingForm for this layout therefore still gets null.
  platform::Singleton<Holder>::Instance().form = form;
  return *form;
}

// Whether the layout's window shows the list.
bool ShowsTab(TTavuTradingFormType formType, TTradeInfoTabType tab) {
  // Goes through the lookup that never builds a window, so asking about a layout that is not open
  // does not open it.
  TTavuTradingForm* form = ExistingTavuTradingForm(formType);
  return form != nullptr && form->isVisible() && form->TradeInfoTabType() == tab;
}

}  // namespace

// ----- accessors -----

TTavuTradingForm& TavuTradingFormComplex() {
  return FormIn<TComplexHolder>(TTavuTradingFormType::stComplex);
}

TTavuTradingForm& TavuTradingFormSimple() {
  return FormIn<TSimpleHolder>(TTavuTradingFormType::stSimple);
}

// Null means the layout has no window now. Use this one for queries, since the two accessors above
// would build a window.
TTavuTradingForm* ExistingTavuTradingForm(TTavuTradingFormType formType) {
  return formType == TTavuTradingFormType::stComplex ? ExistingIn<TComplexHolder>()
                                                     : ExistingIn<TSimpleHolder>();
}

void ShowTavuTradingForm(TTavuTradingFormType formType) {
  (formType == TTavuTradingFormType::stComplex ? TavuTradingFormComplex() : TavuTradingFormSimple())
      .ShowForm();
}

// ----- creation -----

TTavuTradingForm::TTavuTradingForm(TTavuTradingFormType formType)
    : QWidget(nullptr, Qt::Window), FTavuTradingFormType(formType) {
  // The object name is also the key under which size and position are saved, so the suffix keeps
  // the two layouts' entries apart.
  setObjectName(QString::fromUtf8(kFormName) +
                (formType == TTavuTradingFormType::stSimple ? kSimpleSuffix : ""));
  // Closing destroys the window rather than hiding it. State that must survive a close is written
  // in the destructor or kept in the settings.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ToQ(LayoutName()));
  FStockListForm = std::make_unique<TStockBoxList>([this](const TStockItemPtr& stock) {
    if (stock) ChangeStockCode(stock->StockCode(), false);
  });
  // Used as a one-shot: the handler switches the timer off before it updates the labels, so one
  // restart leads to one update.
  FUpdateStockItemUITimer = std::make_unique<platform::Timer>();
  FUpdateStockItemUITimer->SetEnabled(false);
  FUpdateStockItemUITimer->SetInterval(kUpdateStockItemUIIntervalMs);
  FUpdateStockItemUITimer->SetOnTimer([this] {
    FUpdateStockItemUITimer->SetEnabled(false);
    UpdateStockItemUI();
  });
  BuildUI();

  // FormCreate
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple) ApplySimpleLayout();
  // Runs after ApplySimpleLayout, so that the simple window already has its fixed size when the
  // stored placement is applied.
  foundation_ui::LoadFormSizePos(this, objectName().toStdString(), MySettings().FormsJO(),
                                 FTavuTradingFormType == TTavuTradingFormType::stSimple);
  FWatchStockDataId = kWatchStockDataId;
  CreateLists();
  CreateStockLists();
  CreateStockInfoLoader();
  // The simple layout hides the chart panel, so it gets no chart, and FSimpleChartForm has to be
  // checked for null wherever it is used.
  if (FTavuTradingFormType == TTavuTradingFormType::stComplex) CreateSimpleChart();
  UpdateStockItemUI();
  LoadStockCodeMRU();
  FQuotePanel->HideDongsiHoga();
  UpdateTradeUI();
  BuyInit();
  SellInit();
  ApplySelectedAcct();
  SelectMainTopTab(TMainTopTabType::mtSise);
  SelectRightTab(0);
  SetTradeInfoTabType(TTradeInfoTabType::tiJango);
  // With false, the stored hidden state is applied to the panels without the matching change of
  // the window's size; only a click on the toggle buttons asks for that.
  ApplyTopRight(false);
  ApplyTopMiddle(false);
  FOrderPanel->ApplyPwdControlsVisible();
  // Comes late because the handlers reach straight into the order, quote and list panels, which
  // must exist by then.
  SubscribeEvents();
  // The two enums are matched by number through the cast, so their values must stay in step. The
  // destructor does the same when it takes the entry out.
  TavuTradingForms().Register(static_cast<TTavuTradingFormLayout>(FTavuTradingFormType), this);
}

TTavuTradingForm::~TTavuTradingForm() {
  // First of all, so that callbacks still queued in the loop or waiting for a broker answer find
  // no window from here on.
  FWeak.InvalidateWeakPtrs();
  FStockCodeSubscription.reset();
  FAcctPwdSubscription.reset();
  // The size, and the recent stocks further down, are read while the child widgets still exist; Qt
  // deletes them only after this body, in the QWidget destructor.
  foundation_ui::SaveFormSizePos(this, objectName().toStdString(), MySettings().FormsJO());
  MySettings().SaveToFile();
  FSubscriptions.reset();
  FOpenApiSubscriptions.Clear();
  SaveStockCodeMRU();
  FUpdateStockItemUITimer.reset();
  FStockListForm.reset();
  auto& forms = TavuTradingForms();
  const auto layout = static_cast<TTavuTradingFormLayout>(FTavuTradingFormType);
  // Cleared only if the entry is still this window; a newer one may have registered for the layout
  // in the meantime.
  if (forms.Form(layout) == this) forms.Register(layout, nullptr);
  // The holder's pointer is a QPointer: it forgets the window by itself. The panels go with
  // the window's children, their lists and timers with them.
}

std::string TTavuTradingForm::LayoutName() const {
  return FTavuTradingFormType == TTavuTradingFormType::stComplex ? kComplexCaption : kSimpleCaption;
}

void TTavuTradingForm::BuildUI() {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  // The quote panel keeps the stock rows' name labels, so it comes first.
  FQuotePanel = new TTradingQuotePanel(nullptr);
  FQuotePanel->SetOnPrice([this](int64_t price) { SetPriceFromScreen(price); });
  FLeftPanel = NewPanel(this, "LeftPanel");
  FLeftPanel->setFixedWidth(kLeftWidth);
  auto* left = new QVBoxLayout(FLeftPanel);
  left->setContentsMargins(0, 0, 0, 0);
  left->setSpacing(0);
  FHeaderPanel = BuildHeader();
  left->addWidget(FHeaderPanel);

  FSiseTitlePanel = NewPanel(FLeftPanel, "SiseTitlePanel");
  FSiseTitlePanel->setFixedHeight(kSiseTitleHeight);
  auto* tabs = new QHBoxLayout(FSiseTitlePanel);
  tabs->setContentsMargins(4, 0, 4, 0);
  const std::pair<TMainTopTabType, const char*> kTabs[] = {
      {TMainTopTabType::mtSise, "SiseTabPanel"}, {TMainTopTabType::mtInfo, "InfoTabPanel"}};
  // The tabs are plain labels, which have no click signal. The event filter catches the mouse
  // release and finds the tab's type through FMainTabPanelDic.
  for (const auto& [type, name] : kTabs) {
    QLabel* tab =
        NewLabel(FSiseTitlePanel, name, type == TMainTopTabType::mtSise ? "시세" : "정보");
    tab->setAlignment(Qt::AlignCenter);
    tab->installEventFilter(this);
    FMainTabPanelDic[type] = tab;
    tabs->addWidget(tab);
  }
  tabs->addStretch();
  BuildLinkActions(tabs, FSiseTitlePanel);
  left->addWidget(FSiseTitlePanel);

  FMainTopPageControl = new QStackedWidget(FLeftPanel);
  FMainTopPageControl->setObjectName("MainTopPageControl");
  FMainTopPageControl->setFixedHeight(kSiseDetailHeight);
  // Page order matters in both stacks: SelectMainTopTab uses the tab type's number as the page
  // index. The quote page goes in first here and the company page second, and the right-hand stack
  // must follow the same order.
  FMainTopPageControl->addWidget(FQuotePanel->BuildSisePage(FMainTopPageControl));
  left->addWidget(FMainTopPageControl);

  FTradingPanel = BuildTradingArea();
  left->addWidget(FTradingPanel);
  left->addStretch();
  root->addWidget(FLeftPanel);

  FTopRightPanel = NewPanel(this, "TopRightPanel");
  FTopRightPanel->setFixedWidth(kRightWidth);
  auto* right = new QVBoxLayout(FTopRightPanel);
  right->setContentsMargins(0, 0, 0, 0);
  // Each page of the top spans both columns: the quote page its labels and the chart, the
  // company page the company's page and the grid of its picture and lists.
  FTopRightPageControl = new QStackedWidget(FTopRightPanel);
  FTopRightPageControl->setObjectName("TopRightPageControl");
  FChartMainPanel = NewPanel(FTopRightPageControl, "ChartMainPanel");
  FTopRightPageControl->addWidget(FChartMainPanel);
  FStockInfoPane = new TStockInfoPane(FMainTopPageControl, FTopRightPageControl);
  FMainTopPageControl->addWidget(FStockInfoPane);
  FTopRightPageControl->addWidget(FStockInfoPane->Grid());
  right->addWidget(FTopRightPageControl, 1);
  FStockListTabs = new TStockListTabs(FTopRightPanel, FWatchStockDataId);
  FStockListTabs->SetOnStock([this](const TStockItemPtr& stock) {
    ChangeStockCode(stock->StockCode(), false);
  });
  FStockListTabs->SetOnFilter([this](const std::string& text) { FilterStockLists(text); });
  right->addWidget(FStockListTabs, 1);
  root->addWidget(FTopRightPanel);
  root->addStretch();

  // The starting height is the sum of the four stacked parts, 36 + 28 + 96 + 720 = 880 pixels.
  resize(kLeftWidth + kRightWidth,
         kHeaderHeight + kSiseTitleHeight + kSiseDetailHeight + kTradingAreaHeight);
}

QWidget* TTavuTradingForm::BuildHeader() {
  QWidget* panel = NewPanel(FLeftPanel, "HeaderPanel");
  panel->setFixedHeight(kHeaderHeight);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(4, 2, 4, 2);
  FStockComboBox = AddStockRow(panel, row, "");
  row->addStretch();
  FTopMiddleButton = NewButton(panel, "TopMiddleButton", "▲");
  FTopRightButton = NewButton(panel, "TopRightButton", "▶");
  row->addWidget(FTopMiddleButton);
  row->addWidget(FTopRightButton);

  connect(FTopMiddleButton, &QPushButton::clicked, this, [this] { ToggleTopMiddle(); });
  connect(FTopRightButton, &QPushButton::clicked, this, [this] { ToggleTopRight(); });
  return panel;
}

// Builds one stock line: box, search button, name label and watch image. The prefix goes before
// each object name, so "Trade" gives "TradeStockComboBox" while the header passes an empty prefix.
// The quote panel must already exist, since it makes the name label.
QComboBox* TTavuTradingForm::AddStockRow(QWidget* parent, QHBoxLayout* row,
                                         const std::string& prefix) {
  auto* box = new QComboBox(parent);
  box->setObjectName(ToQ(prefix + "StockComboBox"));
  box->setEditable(true);
  // Text typed into the box never becomes an entry by itself. Entries come from PutStockOnTop,
  // which stores the stock's code as item data next to the visible name.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setFixedWidth(kTradingStockComboWidth);
  row->addWidget(box);
  QPushButton* search = NewButton(parent, (prefix + "SearchStockCodeButton").c_str(), "검색");
  row->addWidget(search);
  const std::string nameLabel = prefix + "StockNameLabel";
  QLabel* name = FQuotePanel->AddNameLabel(parent, nameLabel);
  row->addWidget(name);
  QLabel* watch = NewLabel(parent, (prefix + "WatchStockItemImage").c_str());
  watch->setToolTip(QString::fromUtf8(kWatchStockHint));
  watch->installEventFilter(this);
  // Slot 0 is the header's image and slot 1 the trade column's. Both show the same state, and a
  // click on either toggles it.
  FWatchStockImages[prefix.empty() ? 0 : 1] = watch;
  row->addWidget(watch);
  connect(search, &QPushButton::clicked, this, [this, box] { SearchStockClick(box); });
  // This signal also fires when code changes the text, which is why PutStockOnTop and
  // LoadStockCodeMRU raise FDisableEvent around their edits.
  connect(box, &QComboBox::editTextChanged, this, [this, box] { StockBoxChanged(box); });
  connect(box, &QComboBox::activated, this, [this, box](int index) {
    if (!FDisableEvent) ChangeStockCode(box->itemData(index).toString().toStdString(), false);
  });
  WatchEditableBox(box, this);
  return box;
}

QWidget* TTavuTradingForm::BuildTradingArea() {
  QWidget* area = NewPanel(FLeftPanel, "TradingPanel");
  area->setFixedHeight(kTradingAreaHeight);
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The quote panel was made without a parent; adding it to this layout makes the area its parent
  // and so its owner.
  row->addWidget(FQuotePanel);
  row->addWidget(BuildTradeColumn());
  return area;
}

QWidget* TTavuTradingForm::BuildTradeColumn() {
  QWidget* column = NewPanel(FTradingPanel, "TradeColumnPanel");
  column->setFixedWidth(kTradeColumnWidth);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(kTradeColumnSpacing);

  auto* stockRow = new QHBoxLayout();
  FTradeStockComboBox = AddStockRow(column, stockRow, "Trade");
  stockRow->addStretch();
  box->addLayout(stockRow);
  box->addWidget(FQuotePanel->BuildTradeLabels(column));
  FOrderPanel = new TTradingOrderPanel(column, FDisableEvent);
  // The other window's submission applies its own account again; this one's is ignored.
  FOrderPanel->SetOnAcctPwdSubmitted([this] {
    platform::TMessageManager::DefaultManager().SendMessage(this, TMsgAcctNoPwdChanged());
  });
  box->addWidget(FOrderPanel);
  FTradeInfoPanel = new TTradeInfoPanel(column, kTradeColumnWidth);
  FTradeInfoPanel->SetOnStock([this](const std::string& code) { ChangeStockCode(code, false); });
  FTradeInfoPanel->SetOnCancel([this](const auto& item) { CancelOrder(item); });
  FTradeInfoPanel->SetOnTabClick([this](TTradeInfoTabType type) { SetTradeInfoTabType(type); });
  box->addWidget(FTradeInfoPanel, 1);
  return column;
}

void TTavuTradingForm::CreateLists() {
  FQuotePanel->CreateLists();
  FTradeInfoPanel->CreateLists();
}

// Turns the full window into the simple one by hiding the right side, the portal buttons, the
// toggles and the tabs, then fixing the size to what remains. Must run after BuildUI. Only this
// layout subscribes to stock changes announced by others.
void TTavuTradingForm::ApplySimpleLayout() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  FTopRightPanel->setVisible(false);
  FChartMainPanel->setVisible(false);
  FLinkButtons->setVisible(false);
  FTopMiddleButton->setVisible(false);
  FTopRightButton->setVisible(false);
  for (const auto& [type, tab] : FMainTabPanelDic) tab->setVisible(false);
  // The parts were given fixed heights in BuildUI, so height() is already right here although the
  // window has not been shown.
  const int height = FTradingPanel->height() + FHeaderPanel->height() + FSiseTitlePanel->height() +
                     FMainTopPageControl->height() + kSimpleExtraHeight;
  setFixedSize(FLeftPanel->width(), height);
  FStockCodeSubscription = std::make_unique<platform::TMessageSubscriptions>("TTavuTradingForm");
  FStockCodeSubscription->Add<TMsgStockCodeChanged>([this](const TMsgStockCodeChanged& msg) {
    // FDisableEvent is up while this window sends its own stock message, so it does not react to
    // its own announcement.
    if (FDisableEvent || msg.Value().empty()) return;
    // Keeps ChangeStockCode from announcing the stock it has just been told about, which would
    // send the message round in a circle.
    FDisableStockCodeMsg = true;
    ChangeStockCode(msg.Value(), false);
    FDisableStockCodeMsg = false;
  });
}

void TTavuTradingForm::SubscribeEvents() {
  FSubscriptions = std::make_unique<platform::TMessageSubscriptions>("TTavuTradingForm");
  // The recent stocks are read again here because PutStockOnTop skips codes whose name cannot be
  // found, as happens while the stock list has not arrived.
  FSubscriptions->Add<TMsgStockItemsReceived>([this](const TMsgStockItemsReceived&) {
    LoadStockCodeMRU();
    ShowLastStockInSimpleChart();
  });
  FSubscriptions->Add<TMsgCustomItemChange>([this](const TMsgCustomItemChange& msg) {
    if (msg.DataId == FWatchStockDataId) UpdateWatchStockUI();
  });
  FSubscriptions->Add<TMsgCheDataRemote>([this](const TMsgCheDataRemote& msg) {
    // Executions can come in quick bursts. Restarting the timer merges them into one label update
    // instead of repainting for each message.
    if (isVisible() && msg.Value().SC == FStockCode) RestartUpdateStockItemUITimer();
  });
  // The other window's submission: apply this window's own account again.
  // Its handler's exceptions reach the sender.
  FAcctPwdSubscription = std::make_unique<platform::TMessageSubscriptions>();
  FAcctPwdSubscription->Add<TMsgAcctNoPwdChanged>(
      FWeak.Bind([this](const void* sender, const TMsgAcctNoPwdChanged&) {
        // The broadcast reaches its sender too, and the order panel that submitted has no need to
        // apply its account a second time.
        if (sender == this) return;
        ApplySelectedAcct();
      }));

  auto& bus = FOpenApiSubscriptions;
  bus.Add<TOpenApiEvent<TTradeItem>>([this](const TOpenApiEvent<TTradeItem>& e) {
    OnTradeItem(static_cast<int>(e.EventType()), e.Data());
  });
  bus.Add<TOpenApiEvent<TCheItem>>(
      [this](const TOpenApiEvent<TCheItem>& e) { OnCheItem(e.Data()); });
  bus.Add<TOpenApiEvent<THogaLines>>([this](const TOpenApiEvent<THogaLines>& e) {
    // Quotes for other stocks arrive on the same bus, so the code is checked before the quote
    // panel sees them.
    if (e.Data() && !FStockCode.empty() && e.Data()->ItemCode() == FStockCode) {
      FQuotePanel->UpdateDongsiHoga(*e.Data());
    }
  });
  bus.Add<TOpenApiEvent<TDepositInfo>>([this](const TOpenApiEvent<TDepositInfo>& e) {
    if (isVisible()) FOrderPanel->SetCashAmount(e.Data().CashAmt);
  });
  bus.Add<TOpenApiEvent<TAccount>>(
      [this](const TOpenApiEvent<TAccount>& e) { OnAccount(static_cast<int>(e.EventType())); });
  bus.Add<TOpenApiEvent<TAcctPwdOutParams>>(
      [this](const TOpenApiEvent<TAcctPwdOutParams>& e) { OnAcctPwdOut(e.Data()); });
  bus.Add<TOpenApiEvent<TConnOpenApiStatus>>(
      [this](const TOpenApiEvent<TConnOpenApiStatus>&) { ApplyConnStatus(); });
  bus.Add<TOpenApiEvent<TDisplayLog>>(
      [this](const TOpenApiEvent<TDisplayLog>& e) { OnDisplayLog(e.Data()); });
}

// ----- showing and events of the window -----

void TTavuTradingForm::ShowForm() {
  // A window already open is only brought to the front. Showing a hidden one leads to showEvent,
  // which loads the stock and the watch list.
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

// Accepts a code or a name: text that is not a known code is looked up as a name, and nothing
// happens if that finds nothing. A window that is not visible takes the stock but is not shown by
// this call.
void TTavuTradingForm::ShowForm(const std::string& stockCode) {
  std::string code = stockCode;
  if (!StockItems().IsStockCode(code)) code = StockItems().StockCode(stockCode);
  if (code.empty()) return;
  FDisableStockCodeMsg = true;
  ChangeStockCode(code, false);
  FDisableStockCodeMsg = false;
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

void TTavuTradingForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous show events come from the window system, for example on restoring a minimized
  // window. They must not reload the stock or ask for the password again.
  if (event->spontaneous()) return;
  ApplyConnStatus();
  std::string code = MySettings().LastTavuTradingStockCode();
  // The simple window prefers the stock last used in the program at large, and falls back to the
  // order window's own last stock when there is none.
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple &&
      !MySettings().LastStockCode().empty()) {
    code = MySettings().LastStockCode();
  }
  ChangeStockCode(code, false);
  JOClientCore().SendWatchStocksItems(ClientCore().UserId(), FWatchStockDataId);
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core != nullptr && core->OpenApiType() == TOpenApiType::oatKiwoom) {
    // Posted so that showing can finish before the account window opens. The core is fetched again
    // inside because it may have changed or gone by the time the callback runs.
    PostToLoop(FWeak.Bind([this] {
      TOpenApiCore* current = CurrentOpenApiCore();
      if (current == nullptr || current->IsDefaultAcctPwdVerified()) return;
      current->KiwoomShowAccountWindow();
      SubmitAcctPwd();
    }));
  }
  // The constructor's call ran while the window was hidden and so did not count its tab. Now that
  // it is visible, the switches have to be worked out again.
  ApplyTrSwitches();
  TradingCore().SetActive(true);
}

void TTavuTradingForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The event is sent on losing activation as well; only gaining it records the time.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    SetLastActivateTime(platform::Now());
  }
}

bool TTavuTradingForm::eventFilter(QObject* watched, QEvent* event) {
  // Returning true ends the event here. Clicks that hit neither a watch image nor a tab fall
  // through to the base class.
  if (event->type() == QEvent::MouseButtonRelease) {
    for (QLabel* image : FWatchStockImages) {
      if (watched == image) {
        ToggleWatchStock();
        return true;
      }
    }
    for (const auto& [type, tab] : FMainTabPanelDic) {
      if (watched == tab) {
        SelectMainTopTab(type);
        return true;
      }
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    for (QComboBox* box : {FStockComboBox, FTradeStockComboBox}) {
      if (IsEditableBoxEvent(box, watched) && StockBoxKeyDown(box, key->key())) return true;
    }
  }
  if (event->type() == QEvent::FocusOut) {
    for (QComboBox* box : {FStockComboBox, FTradeStockComboBox}) {
      // Moves the cursor to the end and drops the selection when the box loses focus. The event is
      // not consumed, so the line edit still handles it itself.
      if (IsEditableBoxEvent(box, watched)) box->lineEdit()->end(false);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ----- the stock -----

void TTavuTradingForm::ChangeStockCode(const std::string& stockCode, bool force) {
  if (FDisableEvent) return;
  // Force lets the same stock run through again, which repeats its data requests. The Enter key
  // and the search button rely on this.
  if (stockCode == FStockCode && !force) return;
  FStockCode = stockCode;
  // Null for a code the stock list does not know. The window still takes the code, but the recent
  // list, data requests, real-time registration and saved setting below are skipped.
  FStockItem = StockItems().Find(stockCode);
  RestartUpdateStockItemUITimer();
  if (FStockItem) MoveStockCodeToTop(stockCode);
  FQuotePanel->SetItemCode(stockCode);
  FStockInfoPane->SetStock(stockCode, FStockItem);
  if (FStockItem) UpdateWatchStockUI();
  if (FSimpleChartForm != nullptr) FSimpleChartForm->ChangeStockCode(stockCode, false);
  TOpenApiCore* core = CurrentOpenApiCore();
  if (FStockItem) {
    for (const TStockDataItemRequest& request : kStockDataItemRequests) {
      ProtoClient().SendReqDataItem(request.DataId, stockCode, request.Count);
    }
    if (core != nullptr) {
      core->RegisterRealTimeItem(TRealTimeItemDataType::rtiChekyeol, stockCode, false);
      core->RegisterRealTimeItem(TRealTimeItemDataType::rtiHoga, stockCode, false);
    }
  }
  if (FStockItem) {
    MySettings().SetLastTavuTradingStockCode(stockCode);
    SaveStockCodeMRU();
  }
  // Replaced on each change, also with null, so that the previous stock's trade item is never left
  // behind for the new code.
  FTradeItem =
      core != nullptr && core->TradeItems() ? core->TradeItems()->Find(stockCode) : nullptr;
  // The panels need the new stock and trade item before BuyInit and SellInit set up the order
  // fields.
  ShareStock();
  if (FTradeItem) {
    // A local copy, so the pointer handed to the quote panel stays valid for the whole call.
    const TCheItem che = FTradeItem->CheItem();
    FQuotePanel->UpdateTradeLabels(&che);
  } else {
    FQuotePanel->ClearTradeLabels();
  }
  BuyInit();
  SellInit();
  // Only the simple window announces its stock, and not when the change came from such a message
  // or from code that raised FDisableStockCodeMsg.
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple && !FDisableStockCodeMsg) {
    FDisableEvent = true;
    platform::TMessageManager::DefaultManager().SendMessage(this, TMsgStockCodeChanged(stockCode));
    // Plain false is right here: the guard at the top returned if the flag was already set, so
    // there is no earlier true to restore.
    FDisableEvent = false;
  }
}

void TTavuTradingForm::ShareStock() {
  FOrderPanel->SetStock(FStockCode, FTradeItem);
  FQuotePanel->SetItems(FStockItem, FTradeItem);
}

// Off and on again starts the interval over, so several calls in quick succession end in a single
// update after the last one.
void TTavuTradingForm::RestartUpdateStockItemUITimer() {
  FUpdateStockItemUITimer->SetEnabled(false);
  FUpdateStockItemUITimer->SetEnabled(true);
}

void TTavuTradingForm::StockBoxChanged(QComboBox* box) {
  if (FDisableEvent) return;
  const std::string text = platform::Trim(box->currentText().toStdString());
  // The size counts UTF-8 bytes, not characters: two Hangul syllables are also 6 bytes long. The
  // lookup is therefore needed to tell a code from a name. Typing "12345" filters the list, and a
  // sixth digit that completes a known code switches the stock at once.
  if (text.size() == 6 && StockItems().IsStockCode(text)) {
    if (FStockListForm->IsShowing()) FStockListForm->Form()->close();
    ChangeStockCode(text, false);
  } else {
    ShowOrFilterStockList(box);
  }
  box->hidePopup();
}

void TTavuTradingForm::ShowOrFilterStockList(QComboBox* box) {
  const std::string text = box->currentText().toStdString();
  if (FStockListForm->IsShowing()) {
    FStockListForm->Form()->Filter(text);
    return;
  }
  FStockListForm->Get().ShowForm(text, box->mapToGlobal(QPoint(0, box->height())), false);
  // The list opens just under the box, and focus goes back to the box so that typing continues to
  // filter.
  if (box->isVisible()) box->setFocus();
}

bool TTavuTradingForm::StockBoxKeyDown(QComboBox* box, int key) {
  // The list handles the key and may hand back a code, which is applied with force so that
  // confirming the current stock loads it again.
  return FStockListForm->KeyDown(key, box->currentText().toStdString(),
                                 [this](const std::string& code) { ChangeStockCode(code, true); });
}

void TTavuTradingForm::SearchStockClick(QComboBox* box) {
  // With the list open, the button accepts its selected row; otherwise it reloads the current
  // stock. The box argument plays no part in either case.
  if (FStockListForm->IsShowing()) {
    FStockListForm->Form()->SelectAndClose();
    return;
  }
  (void)box;
  ChangeStockCode(FStockCode, true);
}

// Makes the code the first and selected entry without firing the box's handlers. With entries A,
// B, C, asking for C finds index 2, removes it and inserts it in front, giving C, A, B. A code
// already at index 0 is only selected, and one without a known name is ignored.
void TTavuTradingForm::PutStockOnTop(QComboBox* box, const std::string& code) {
  const std::string name = StockItems().StockName(code);
  if (name.empty()) return;
  // The earlier value is restored instead of plain false, because LoadStockCodeMRU calls this with
  // the flag already raised.
  const bool disabled = FDisableEvent;
  FDisableEvent = true;
  const int index = box->findData(ToQ(code));
  if (index > 0) {
    box->removeItem(index);
    box->insertItem(0, ToQ(name), ToQ(code));
  } else if (index < 0) {
    while (box->count() >= kMaxMRUCount) box->removeItem(box->count() - 1);
    // The loop above has dropped the oldest entries, so after this insert the box holds
    // kMaxMRUCount entries at most.
    box->insertItem(0, ToQ(name), ToQ(code));
  }
  box->setCurrentIndex(0);
  FDisableEvent = disabled;
}

void TTavuTradingForm::MoveStockCodeToTop(const std::string& code) {
  PutStockOnTop(FStockComboBox, code);
  PutStockOnTop(FTradeStockComboBox, code);
  SaveStockCodeMRU();
}

// Reads only the header's box, as MoveStockCodeToTop puts each stock into both. The result is one
// code per line, newest first, and the settings file is written only when that text has changed.
void TTavuTradingForm::SaveStockCodeMRU() {
  std::string text;
  for (int i = 0; i < FStockComboBox->count(); ++i) {
    if (i > 0) text += kMRULineBreak;
    text += FStockComboBox->itemData(i).toString().toStdString();
  }
  if (text == MySettings().TavuTradingMRUText()) return;
  MySettings().SetTavuTradingMRUText(text);
  MySettings().SaveToFile();
}

void TTavuTradingForm::LoadStockCodeMRU() {
  const std::string saved = MySettings().TavuTradingMRUText();
  if (saved.empty()) return;
  std::vector<std::string> lines;
  std::istringstream in(saved);
  // Trimming also removes a carriage return left at the end of a line; lines that are blank after
  // it are skipped below.
  for (std::string line; std::getline(in, line);) lines.push_back(platform::Trim(line));
  const bool disabled = FDisableEvent;
  FDisableEvent = true;
  for (QComboBox* box : {FStockComboBox, FTradeStockComboBox}) {
    box->clear();
    // Goes backwards because each insert lands on top. Saved as A, B, C, the codes go in as C, B,
    // A, and A ends up first and selected again.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (!it->empty()) PutStockOnTop(box, *it);
    }
  }
  FDisableEvent = disabled;
}

// ----- the account line: the order panel's -----

void TTavuTradingForm::OnAcctPwdOut(const TAcctPwdOutParams& out) {
  // Password answers for another account, for instance one chosen in the other window, must not
  // touch this window's account line.
  if (!isVisible() || out.InParams.AcctNo != GetSelectedAcctNo()) return;
  FOrderPanel->ApplyAcctPwdOut(out);
}

void TTavuTradingForm::OnAccount(int eventType) {
  const auto type = static_cast<TOpenApiEventType>(eventType);
  if (!isVisible()) return;
  if (type == TOpenApiEventType::etAdd || type == TOpenApiEventType::etUpdate ||
      type == TOpenApiEventType::etDelete) {
    UpdateTradeUI();
  }
}

void TTavuTradingForm::ApplyConnStatus() {
  TOpenApiCore* core = CurrentOpenApiCore();
  // No broker core counts as disconnected, so both panels get a definite state.
  const bool connected = core != nullptr && core->ConnStatus() == TConnOpenApiStatus::oasConnected;
  FOrderPanel->SetConnected(connected);
  FQuotePanel->SetConnected(connected);
}

void TTavuTradingForm::OnDisplayLog(const TDisplayLog& log) {
  ShowTradeMsg(log.FinalMsg(), log.IsError);
}

// Marks the order as being cancelled, switches the window to its stock and sends the request. The
// answer may come after the window has closed, so the callback holds the order by shared pointer
// and the window only by weak pointer.
void TTavuTradingForm::CancelOrder(const std::shared_ptr<TMicheItem>& micheItem) {
  if (!micheItem) return;
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) return;
  micheItem->SetIsCanceling(true);
  ChangeStockCode(micheItem->ItemCode(), false);
  core->RequestCancelOrder(micheItem, [weak = FWeak.GetWeakPtr(), micheItem](
                                          TOpenApiCore*, const TRequestOrderRespParams& resp) {
    MyDebug().DebugOutput(kCancelAnswerFormat,
                          {resp.IsSuccess ? 1 : 0, resp.OrderNo, resp.FinalMsg()}, false, false,
                          "");
    if (resp.IsSuccess) return;
    // A refused cancel leaves the order open: it is no longer being cancelled.
    micheItem->SetIsCanceling(false);
    TTavuTradingForm* form = weak.get();
    if (form == nullptr) return;
    if (TCustomMicheVST* miche = form->MicheVST()) miche->RepaintNode(micheItem->Key());
    form->ShowTradeMsg(resp.FinalMsg(), true);
  });
}

// ----- labels: the quote panel's -----

void TTavuTradingForm::UpdateStockItemUI() {
  // False from the quote panel means the title falls back to the bare layout name, without a
  // stock.
  if (FQuotePanel->UpdateStockItemUI()) {
    UpdateCaption();
    return;
  }
  if (windowTitle() != ToQ(LayoutName())) setWindowTitle(ToQ(LayoutName()));
}

void TTavuTradingForm::UpdateCaption() {
  const std::string name = FStockItem ? FStockItem->StockName() : std::string();
  const QString caption = ToQ(TavuTrading::TradingCaption(LayoutName(), name, FStockCode));
  // Set only when it differs, which spares the window system a title change on each timer update.
  if (windowTitle() != caption) setWindowTitle(caption);
}

void TTavuTradingForm::OnTradeItem(int eventType, const std::shared_ptr<TTradeItem>& item) {
  const auto type = static_cast<TOpenApiEventType>(eventType);
  // Only additions and updates carry on; a deletion leaves the current trade item and labels as
  // they are.
  if (type != TOpenApiEventType::etAdd && type != TOpenApiEventType::etUpdate) return;
  if (!item || FStockCode.empty() || item->Code() != FStockCode) return;
  // The event may bring a different object for the same stock, so the panels are given it before
  // the sell quantity and labels are worked out from it.
  FTradeItem = item;
  ShareStock();
  FOrderPanel->UpdateSellAvail();
  const TCheItem che = item->CheItem();
  FQuotePanel->UpdateTradeLabels(&che);
  FOrderPanel->FillEmptyPrices(item->CurrPrice());
}

void TTavuTradingForm::OnCheItem(const TCheItem& item) {
  if (FStockCode.empty() || item.ItemCode != FStockCode) return;
  FQuotePanel->UpdateTradeLabels(&item);
}

// ----- company page, stock lists and links -----

void TTavuTradingForm::BuildLinkActions(QHBoxLayout* row, QWidget* parent) {
  auto* showChart = new QAction(QString::fromUtf8("차트보기"), this);
  showChart->setObjectName("acShowChart");
  addAction(showChart);
  connect(showChart, &QAction::triggered, this, [this] { ShowChart(); });
  QPushButton* showChartButton = NewButton(parent, "ShowChartButton", "차트보기");
  connect(showChartButton, &QPushButton::clicked, showChart, &QAction::trigger);
  row->addWidget(showChartButton);
  // The portal buttons sit in a panel of their own so that the simple layout can hide them
  // together and still keep the chart button.
  FLinkButtons = NewPanel(parent, "PortalButtonsPanel");
  auto* links = new QHBoxLayout(FLinkButtons);
  links->setContentsMargins(0, 0, 0, 0);
  for (const TPortalLink& link : kPortalLinks) {
    auto* action = new QAction(QString::fromUtf8(link.Caption), this);
    action->setObjectName(link.Action);
    addAction(action);
    // The page is copied into the handler, which runs long after the loop variable is gone.
    connect(action, &QAction::triggered, this, [this, page = link.Page] { OpenPortalPage(page); });
    QPushButton* button = NewButton(FLinkButtons, link.Button, link.Caption);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    links->addWidget(button);
  }
  row->addWidget(FLinkButtons);
}

void TTavuTradingForm::CreateStockLists() {
  FStockListTabs->CreateLists();
  FStockListTabs->LoadData();
  FStockInfoPane->LoadData();
}

void TTavuTradingForm::CreateStockInfoLoader() { FStockInfoPane->CreateLoader(); }

void TTavuTradingForm::CreateSimpleChart() {
  // The chart fills the panel through a layout of its own making.
  FSimpleChartForm = new TSimpleChartForm(
      FChartMainPanel, [this](TSimpleChartForm&) { FSimpleChartForm = nullptr; },
      ChartHostURL() + ChartPage::kSimpleChartPath);
  // The chart form reports its end through the callback passed above, which clears
  // FSimpleChartForm so that later stock changes skip it.
  FSimpleChartForm->ShowForm();
  ShowLastStockInSimpleChart();
}

void TTavuTradingForm::ShowLastStockInSimpleChart() {
  if (FSimpleChartForm == nullptr) return;
  const std::string last = MySettings().LastTavuTradingStockCode();
  // A window made before the data link is up (at the login) asked the server for nothing: while
  // the chart's candles have not come, the stock is asked for again.
  FSimpleChartForm->ChangeStockCode(last.empty() ? kDefaultStockCode : last,
                                    !FSimpleChartForm->IsChartDataLoaded());
}

void TTavuTradingForm::FilterStockLists(const std::string& text) {
  const std::string filter = platform::Trim(text);
  FStockListTabs->Filter(filter);
  FStockInfoPane->Filter(filter);
}

void TTavuTradingForm::ToggleWatchStock() {
  WatchStocks::ToggleWatchStock(FWatchStockDataId, FStockCode);
}

void TTavuTradingForm::UpdateWatchStockUI() {
  const TPngImageList& images = MainDM().WatchStockImageList();
  // Two images are needed, index 0 for not watched and index 1 for watched. With fewer, the labels
  // stay as they are.
  if (images.Count() <= 1) return;
  FWatchStockImageIndex = WatchStocks::IsWatchedStock(FWatchStockDataId, FStockCode) ? 1 : 0;
  for (QLabel* image : FWatchStockImages) {
    if (const QPixmap* pixmap = images.Image(FWatchStockImageIndex)) image->setPixmap(*pixmap);
    image->update();
  }
}

void TTavuTradingForm::ShowChart() {
  if (FStockCode.empty()) return;
  // Opening the chart can lead to a stock change in this window; the flag keeps the simple layout
  // from announcing it again.
  FDisableStockCodeMsg = true;
  ChartCore().ShowForm(FStockCode);
  FDisableStockCodeMsg = false;
}

void TTavuTradingForm::OpenPortalPage(TPortalPage page) {
  // A code alone is not enough: the stock must also be known to the stock list before its page is
  // opened.
  if (FStockCode.empty() || !FStockItem) return;
  const std::string url = PortalPageURL(page, FStockCode);
  if (!url.empty()) RunProgram(url);
}

// ----- tabs and panels -----

void TTavuTradingForm::SetTradeInfoTabType(TTradeInfoTabType value) {
  // Stored before ApplyTrSwitches runs, because ShowsTab reads it back through TradeInfoTabType.
  FTradeInfoTabType = value;
  FTradeInfoPanel->ShowTab(value);
  ApplyTrSwitches();
}

void TTavuTradingForm::ApplyTrSwitches() {
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) return;
  using enum TTavuTradingFormType;
  // Both windows share one broker core, so a switch stays on while either visible window shows the
  // list. Judging by this window alone would cut off the other.
  core->SetIsTrMicheEnabled(ShowsTab(stComplex, TTradeInfoTabType::tiMiche) ||
                            ShowsTab(stSimple, TTradeInfoTabType::tiMiche));
  core->SetIsTrTradeHistoryEnabled(ShowsTab(stComplex, TTradeInfoTabType::tiTodayTrade) ||
                                   ShowsTab(stSimple, TTradeInfoTabType::tiTodayTrade));
}

void TTavuTradingForm::SelectMainTopTab(TMainTopTabType type) {
  FMainTopTabType = type;
  // The type's number is the page index in both stacks, so the left and right pages change
  // together.
  FMainTopPageControl->setCurrentIndex(static_cast<int>(type));
  FTopRightPageControl->setCurrentIndex(static_cast<int>(type));
  HighlightTabs();
}

void TTavuTradingForm::HighlightTabs() {
  for (const auto& [type, tab] : FMainTabPanelDic)
    tab->setStyleSheet(TabStyle(type == FMainTopTabType));
}

void TTavuTradingForm::ToggleTopMiddle() {
  // The setting is flipped first and then read back by ApplyTopMiddle, so the stored state decides
  // what is shown, here and at the next start.
  MySettings().SetTavuTradingTopMiddleHidden(!MySettings().TavuTradingTopMiddleHidden());
  MySettings().SaveToFile();
  ApplyTopMiddle(true);
}

void TTavuTradingForm::ToggleTopRight() {
  MySettings().SetTavuTradingTopRightHidden(!MySettings().TavuTradingTopRightHidden());
  MySettings().SaveToFile();
  ApplyTopRight(true);
}

void TTavuTradingForm::ResizeFrom(const QSize& before, int dx, int dy) {
  // From the size before the panels changed: showing a panel already grows the window to the
  // layout's new minimum, which must not count twice.
  QCoreApplication::sendPostedEvents(FLeftPanel, QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(this, QEvent::LayoutRequest);
  if (layout() != nullptr) layout()->activate();
  // Counts from the size measured before the panels changed: 900 pixels wide with dx -420 gives
  // 480, whatever the layout did in between.
  resize(before.width() + dx, before.height() + dy);
}

void TTavuTradingForm::ApplyTopMiddle(bool resize) {
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple) return;
  const QSize before = size();
  if (MySettings().TavuTradingTopMiddleHidden()) {
    FTopMiddleButton->setText(QString::fromUtf8("▼"));
    // The height is stored only while the pages are open. When they are already collapsed it is 0,
    // and saving that would lose the height to restore.
    const int pagesHeight = FMainTopPageControl->height();
    if (pagesHeight > 0) {
      MySettings().SetTavuTradingTopMiddleHeight(pagesHeight);
      MySettings().SaveToFile();
      FMainTopPageControl->setFixedHeight(0);
      if (resize) ResizeFrom(before, 0, -pagesHeight);
    }
    // Caps the collapsed window at its present height, so it cannot be dragged taller into empty
    // space. Opening the pages lifts the cap first, or the window could not grow.
    setMaximumHeight(height());
    return;
  }
  setMaximumHeight(QWIDGETSIZE_MAX);
  FTopMiddleButton->setText(QString::fromUtf8("▲"));
  if (FMainTopPageControl->height() > 0) return;
  const int saved = MySettings().TavuTradingTopMiddleHeight();
  // Without a stored height the default of 96 is used, and the window grows by the same amount
  // that the pages take.
  const int pagesHeight = saved > 0 ? saved : kSiseDetailHeight;
  FMainTopPageControl->setFixedHeight(pagesHeight);
  if (resize) ResizeFrom(before, 0, pagesHeight);
}

void TTavuTradingForm::ApplyTopRight(bool resize) {
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple) return;
  const QSize before = size();
  if (MySettings().TavuTradingTopRightHidden()) {
    FTopRightButton->setText(QString::fromUtf8("◀"));
    // isHidden tells whether the panel itself was hidden. During construction isVisible would be
    // false for each child, since the window is not on screen yet.
    const int panelWidth = FTopRightPanel->isHidden() ? 0 : FTopRightPanel->width();
    FTopRightPanel->setFixedWidth(0);
    FTopRightPanel->setVisible(false);
    if (resize && panelWidth > 0) {
      MySettings().SetTavuTradingTopRightWidth(panelWidth);
      MySettings().SaveToFile();
      ResizeFrom(before, -panelWidth, 0);
    }
    return;
  }
  FTopRightButton->setText(QString::fromUtf8("▶"));
  const int saved = MySettings().TavuTradingTopRightWidth();
  // Read before setVisible below, so that a panel already open does not widen the window a second
  // time.
  const bool wasHidden = FTopRightPanel->isHidden();
  FTopRightPanel->setFixedWidth(saved > 0 ? saved : kRightWidth);
  FTopRightPanel->setVisible(true);
  if (resize && wasHidden && saved > 0) ResizeFrom(before, saved, 0);
}
