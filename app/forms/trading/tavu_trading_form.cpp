#include "app/forms/trading/tavu_trading_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

#include "app/broker/open_api_core.h"
#include "app/broker/open_api_core_factory.h"
#include "app/broker/open_api_hoga_helper.h"
#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/page_urls.h"
#include "app/client/proto_client.h"
#include "app/client/ui/main_dm.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/chart_tools/stock_info_loader.h"
#include "app/forms/chart_tools/watch_stock_toggle.h"
#include "app/forms/simple_chart/simple_chart_form.h"
#include "app/forms/stock_pickers.h"
#include "app/forms/trading/trading_rules.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/label_texts.h"
#include "app/foundation/ui/my_message_dlg.h"
#include "app/foundation/ui/spin_edit.h"
#include "app/foundation/ui/ui_utils.h"
#include "app/views/che_vst.h"
#include "app/views/corp_perf_sp_vst.h"
#include "app/views/custom_jango_vst.h"
#include "app/views/custom_miche_vst.h"
#include "app/views/custom_today_trade_vst.h"
#include "app/views/designs/data_list_designs.h"
#include "app/views/designs/rank_list_designs.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/designs/trading_list_designs.h"
#include "app/views/executives_vst.h"
#include "app/views/hoga_vst.h"
#include "app/views/major_stock_holder_vst.h"
#include "platform/message_subscriptions.h"
#include "app/views/perf_gold_logic_vst.h"
#include "app/views/sp_logic_vst.h"
#include "app/views/stock_score_vst.h"
#include "app/views/vp_logic_vst.h"
#include "app/views/watch_stock_vst.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

using OpenApi::Core::TOpenApiCore;
using OpenApi::Core::TRequestOrderRespParams;
using OpenApi::Core::Factory::CurrentOpenApiCore;
using OpenApi::Core::Types::TAcctPwdInParams;
using OpenApi::Core::Types::TAcctPwdOutParams;
using OpenApi::Core::Types::TDisplayLog;
using OpenApi::Core::Types::TOrderParams;
using OpenApi::Data::Accounts::TAccount;
using OpenApi::Data::CheItems::TCheItem;
using OpenApi::Data::CheItems::TCheType;
using OpenApi::Data::MicheItems::TMicheItem;
using OpenApi::Data::TradeItems::TTradeItem;
using OpenApi::Events::OpenApiEvents;
using OpenApi::Events::TOpenApiEvent;
using OpenApi::Events::TOpenApiEventType;
using OpenApi::Libs::Types::TDepositInfo;
using OpenApi::Libs::Types::TDongsiType;
using OpenApi::Libs::Types::THogaLines;
using OpenApi::Types::TConnOpenApiStatus;
using OpenApi::Types::TOpenApiType;
using OpenApi::Types::TOrderContractType;
using OpenApi::Types::TOrderType;
using OpenApi::Types::TRealTimeItemDataType;
using OpenApi::Utils::HogaHelper::THogaHelper;
using platform::qt::TVirtualStringTree;
using TSide = TTavuTradingForm::TTradeSide;

constexpr int kHeaderHeight = 36;
constexpr int kSiseTitleHeight = 28;
constexpr int kSiseDetailHeight = 96;
constexpr int kTradingAreaHeight = 720;
constexpr int kHogaColumnWidth = 480;
constexpr int kTradeColumnWidth = 460;
constexpr int kLeftWidth = kHogaColumnWidth + kTradeColumnWidth;
constexpr int kRightWidth = 420;
constexpr int kSimpleExtraHeight = 8;
constexpr int kTradeInfoHeight = 200;
constexpr int kCheTreeHeight = 150;
constexpr int kMsgLineHeight = 22;
constexpr int kTradingStockComboWidth = 150;
constexpr char kInfoCaption[] = "알림";
constexpr char kMRULineBreak = '\n';
constexpr int kInfoBoxWidth = 150;
// The longest values the order boxes show: a price or a quantity, and an amount.
constexpr char kLongestPriceText[] = "9,999,999";
constexpr char kLongestAmountText[] = "1,000,000,000";
// The editor's own margins and caret around its text.
constexpr int kEditorTextMargin = 8;
// The small buttons ("-", "+", "10%") take their caption's width and this, not the style's
// default push-button width, which would squeeze the panel's captions.
constexpr int kSmallButtonPadding = 12;
constexpr int kSmallButtonMinWidth = 22;

// The right-hand tabs in their order: (caption, page, tree).
struct TRightTab {
  const char* Caption;
  const char* Page;
  const char* Tree;
};
constexpr TRightTab kRightTabs[] = {{"관심종목", "WatchStocksTabSheet", "WatchStockVST"},
                                    {"수급포착", "SPTabSheet", "SPLogicVST"},
                                    {"차트포착", "ChartGoldTabSheet", "VPLogicVST"},
                                    {"실적포착", "PerfGoldTabsheet", "PFVST"},
                                    {"종목점수", "StockScoreTabSheet", "StockSocreTotalVST"}};
static_assert(std::size(kRightTabs) == TTavuTradingForm::kRightTabCount);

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

// Visible columns of the account and execution lists: (column index, caption, width).
struct TListColumn {
  int Index;
  const char* Caption;
  int Width;
};
constexpr TListColumn kCheColumns[] = {{0, "체결가", 70}, {1, "", 14}, {2, "체결량", 70}};
constexpr TListColumn kMicheColumns[] = {
    {17, "취소", 36},  {0, "주문번호", 60}, {1, "종목명", 90}, {2, "구분", 44},
    {3, "주문가", 64}, {4, "주문량", 52},   {5, "미체결", 52}, {11, "미체결총액", 80},
    {12, "상태", 44},  {8, "주문종류", 60}, {9, "원주문", 56}};
constexpr TListColumn kJangoColumns[] = {
    {0, "종목명", 90}, {1, "평가손익", 70}, {2, "수익률", 56},   {3, "매입가", 64},
    {4, "보유량", 52}, {5, "매도가능", 56}, {7, "매입금액", 76}, {8, "평가금액", 76}};
constexpr TListColumn kTodayTradeColumns[] = {
    {0, "주문번호", 60}, {1, "종목명", 90},    {2, "구분", 56},   {3, "주문단가", 64},
    {4, "주문량", 52},   {5, "체결단가", 64},  {6, "체결량", 52}, {7, "체결량합", 60},
    {8, "미체결", 52},   {10, "주문종류", 60}, {11, "원주문", 56}};

template <size_t N>
void DesignList(TVirtualStringTree& tree, int columnCount, const TListColumn (&visible)[N]) {
  using platform::qt::TVTColumnOption;
  using platform::qt::TVTHeaderOption;
  auto& columns = tree.Header().Columns();
  columns.Clear();
  for (int i = 0; i < columnCount; ++i) {
    auto& column = columns.Add();
    auto options = column.Options();
    options.Exclude(TVTColumnOption::coVisible);
    column.SetOptions(options);
  }
  int position = 0;
  for (const TListColumn& design : visible) {
    auto& column = columns[design.Index];
    column.SetText(design.Caption);
    column.SetWidth(design.Width);
    auto options = column.Options();
    options.Include(TVTColumnOption::coVisible);
    column.SetOptions(options);
    column.SetPosition(position++);
  }
  tree.Header().SetOptions({TVTHeaderOption::hoVisible});
  tree.SetDefaultNodeHeight(22);
}

QString ToQ(const std::string& text) { return QString::fromStdString(text); }

QString RgbName(unsigned rgb) { return QColor(QRgb(rgb)).name(); }

QLabel* NewLabel(QWidget* parent, const char* name, const char* text = "") {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(name);
  return label;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setObjectName(name);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

TSpTBXSpinEdit* NewSpinEdit(QWidget* parent, const char* name) {
  auto* edit = new TSpTBXSpinEdit(parent);
  edit->setObjectName(name);
  edit->ValueOptions().MinValue = 0;
  edit->ValueOptions().MaxValue = TTavuTradingForm::kMaxBoxValue;
  edit->SetValueAsInteger(0);
  edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return edit;
}

void FitButtonToCaption(QPushButton* button) {
  button->setFixedWidth(std::max(
      kSmallButtonMinWidth, button->fontMetrics().horizontalAdvance(button->text()) +
                                kSmallButtonPadding));
}

// Wide enough for `longest` with the box's frame and step buttons.
void FitBoxTo(QAbstractSpinBox* box, const char* longest) {
  QStyleOptionSpinBox option;
  option.initFrom(box);
  option.frame = box->hasFrame();
  option.buttonSymbols = box->buttonSymbols();
  option.subControls =
      QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
      QStyle::SC_SpinBoxDown;
  const QFontMetrics metrics = box->fontMetrics();
  const QSize text(metrics.horizontalAdvance(QString::fromLatin1(longest)) + kEditorTextMargin,
                   metrics.height());
  box->setMinimumWidth(
      box->style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, box).width());
}

QWidget* NewPanel(QWidget* parent, const char* name) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(name);
  return panel;
}

// The box's value as a 64-bit amount (boxes hold up to 1,000,000,000).
int64_t BoxValue(const TSpTBXSpinEdit* box) {
  return box != nullptr ? static_cast<int64_t>(box->ValueAsInteger()) : 0;
}

void SetBoxValue(TSpTBXSpinEdit* box, int64_t value) {
  if (box == nullptr) return;
  const int64_t clamped = std::clamp<int64_t>(value, 0, TTavuTradingForm::kMaxBoxValue);
  if (BoxValue(box) != clamped) box->SetValueAsInteger(static_cast<int>(clamped));
}

void SetWidgetColour(QWidget* widget, unsigned rgb) {
  if (widget == nullptr) return;
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(QRgb(rgb)));
  palette.setColor(QPalette::Base, QColor(QRgb(rgb)));
  palette.setColor(QPalette::Button, QColor(QRgb(rgb)));
  widget->setAutoFillBackground(true);
  widget->setPalette(palette);
}

void SetFontRgb(QLabel* label, unsigned rgb) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, QColor(QRgb(rgb)));
  label->setPalette(palette);
}

void SetText(QLabel* label, const std::string& text) {
  if (label != nullptr && label->text() != ToQ(text)) label->setText(ToQ(text));
}

// A number label with separators, coloured by comparing value with reference.
void SetCompared(QLabel* label, double value, double reference, int decimals = 0,
                 std::string_view suffix = {}, bool plus = false) {
  SetLabelValue(label, CompareUpDown(value, reference), value, decimals, plus, false, suffix, false,
                true);
}

void SetSigned(QLabel* label, double value, int decimals = 0, std::string_view suffix = {},
               bool plus = false) {
  SetLabelValue(label, ValueUpDown(value), value, decimals, plus, false, suffix, false, true);
}

void SetPlain(QLabel* label, double value, int decimals = 0, std::string_view suffix = {}) {
  SetLabelValue(label, 0, value, decimals, false, false, suffix, false, false);
}

// The change mark in the order column's own colours.
void SetChangeMark(QLabel* label, double change) {
  SetLabelSignedInt(label,
                    change > 0   ? 1
                    : change < 0 ? -1
                                 : 0,
                    QColor(QRgb(TTavuTradingForm::kRiseColor)),
                    QColor(QRgb(TTavuTradingForm::kFallColor)));
  if (change == 0) label->clear();
}

bool IsToday(platform::TDateTime time) { return std::floor(time) == std::floor(platform::Now()); }

void PostToLoop(std::function<void()> task) {
  if (platform::MessageLoop* loop = platform::MessageLoop::Current()) {
    loop->Post(std::move(task));
  } else {
    task();
  }
}

struct TComplexHolder {
  QPointer<TTavuTradingForm> form;
  ~TComplexHolder() { delete form.data(); }
};
struct TSimpleHolder {
  QPointer<TTavuTradingForm> form;
  ~TSimpleHolder() { delete form.data(); }
};

template <class Holder>
TTavuTradingForm* ExistingIn() {
  auto* holder = platform::Singleton<Holder>::TryInstance();
  return holder != nullptr ? holder->form.data() : nullptr;
}

template <class Holder>
TTavuTradingForm& FormIn(TTavuTradingFormType formType) {
  if (TTavuTradingForm* existing = ExistingIn<Holder>()) return *existing;
  // Made before its holder, so that what the window creates first is finalized after it.
  auto* form = new TTavuTradingForm(formType);
  platform::Singleton<Holder>::Instance().form = form;
  return *form;
}

// Whether the layout's window shows the list.
bool ShowsTab(TTavuTradingFormType formType, TTradeInfoTabType tab) {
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
  setObjectName(QString::fromUtf8(kFormName) +
                (formType == TTavuTradingFormType::stSimple ? kSimpleSuffix : ""));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(ToQ(LayoutName()));
  FStockListForm = std::make_unique<TStockBoxList>([this](const TStockItemPtr& stock) {
    if (stock) ChangeStockCode(stock->StockCode(), false);
  });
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
  foundation_ui::LoadFormSizePos(this, objectName().toStdString(), MySettings().FormsJO(),
                                 FTavuTradingFormType == TTavuTradingFormType::stSimple);
  FWatchStockDataId = kWatchStockDataId;
  CreateLists();
  CreateStockLists();
  CreateStockInfoLoader();
  if (FTavuTradingFormType == TTavuTradingFormType::stComplex) CreateSimpleChart();
  UpdateStockItemUI();
  LoadStockCodeMRU();
  FDongsiHogaPanel->setVisible(false);
  FLastCheSpectrumTime = platform::Now();
  UpdateTradeUI();
  BuyInit();
  SellInit();
  ApplySelectedAcct();
  SelectMainTopTab(TMainTopTabType::mtSise);
  SelectRightTab(0);
  SetTradeInfoTabType(TTradeInfoTabType::tiJango);
  ApplyTopRight(false);
  ApplyTopMiddle(false);
  FCheSpectrumTimer = std::make_unique<platform::Timer>();
  FCheSpectrumTimer->SetEnabled(false);
  FCheSpectrumTimer->SetInterval(kCheSpectrumIntervalMs);
  FCheSpectrumTimer->SetOnTimer([this] {
    FCheProgressBar->setValue(0);
    FCheSpectrumPosition = 0;
    PaintCheProgress();
  });
  ApplyPwdControlsVisible();
  SubscribeEvents();
  TavuTradingForms().Register(static_cast<TTavuTradingFormLayout>(FTavuTradingFormType), this);
}

TTavuTradingForm::~TTavuTradingForm() {
  FWeak.InvalidateWeakPtrs();
  FStockCodeSubscription.reset();
  platform::TMessageManager::DefaultManager().Unsubscribe<TMsgAcctNoPwdChanged>(
      FAcctPwdSubscription);
  foundation_ui::SaveFormSizePos(this, objectName().toStdString(), MySettings().FormsJO());
  MySettings().SaveToFile();
  FSubscriptions.reset();
  OpenApiEvents().Unregister(this);
  SaveStockCodeMRU();
  FCheSpectrumTimer.reset();
  FUpdateStockItemUITimer.reset();
  FLoadStockInfoPageTimer.reset();
  FStockInfoLoader.reset();
  FWatchStockVST.reset();
  FSPLogicVST.reset();
  FVPLogicVST.reset();
  FPerfGoldLogicVST.reset();
  FStockScoreVST.reset();
  FCorpPerfSPVST.reset();
  FMajorStockHolderVST.reset();
  FExecutivesVST.reset();
  FHogaVST.reset();
  FCheVST.reset();
  FJangoVST.reset();
  FMicheVST.reset();
  FTodayTradeVST.reset();
  FStockListForm.reset();
  auto& forms = TavuTradingForms();
  const auto layout = static_cast<TTavuTradingFormLayout>(FTavuTradingFormType);
  if (forms.Form(layout) == this) forms.Register(layout, nullptr);
  // The holder's pointer is a QPointer: it forgets the window by itself.
}

std::string TTavuTradingForm::LayoutName() const {
  return FTavuTradingFormType == TTavuTradingFormType::stComplex ? kComplexCaption : kSimpleCaption;
}

QLabel* TTavuTradingForm::Label(const char* name) const {
  const auto it = FLabels.find(name);
  return it != FLabels.end() ? it->second : nullptr;
}

void TTavuTradingForm::BuildUI() {
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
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
  FMainTopPageControl->addWidget(BuildSisePage());
  FMainTopPageControl->addWidget(BuildInfoPage());
  left->addWidget(FMainTopPageControl);

  FTradingPanel = BuildTradingArea();
  left->addWidget(FTradingPanel);
  left->addStretch();
  root->addWidget(FLeftPanel);

  FTopRightPanel = NewPanel(this, "TopRightPanel");
  FTopRightPanel->setFixedWidth(kRightWidth);
  auto* right = new QVBoxLayout(FTopRightPanel);
  right->setContentsMargins(0, 0, 0, 0);
  FChartMainPanel = NewPanel(FTopRightPanel, "ChartMainPanel");
  right->addWidget(FChartMainPanel, 1);
  right->addWidget(BuildRightTabs(FTopRightPanel), 1);
  root->addWidget(FTopRightPanel);
  root->addStretch();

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

QComboBox* TTavuTradingForm::AddStockRow(QWidget* parent, QHBoxLayout* row,
                                         const std::string& prefix) {
  auto* box = new QComboBox(parent);
  box->setObjectName(ToQ(prefix + "StockComboBox"));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setFixedWidth(kTradingStockComboWidth);
  row->addWidget(box);
  QPushButton* search = NewButton(parent, (prefix + "SearchStockCodeButton").c_str(), "검색");
  row->addWidget(search);
  const std::string nameLabel = prefix + "StockNameLabel";
  QLabel* name = NewLabel(parent, nameLabel.c_str());
  FLabels[nameLabel] = name;
  row->addWidget(name);
  QLabel* watch = NewLabel(parent, (prefix + "WatchStockItemImage").c_str());
  watch->setToolTip(QString::fromUtf8(kWatchStockHint));
  watch->installEventFilter(this);
  FWatchStockImages[prefix.empty() ? 0 : 1] = watch;
  row->addWidget(watch);
  connect(search, &QPushButton::clicked, this, [this, box] { SearchStockClick(box); });
  connect(box, &QComboBox::editTextChanged, this, [this, box] { StockBoxChanged(box); });
  connect(box, &QComboBox::activated, this, [this, box](int index) {
    if (!FDisableEvent) ChangeStockCode(box->itemData(index).toString().toStdString(), false);
  });
  box->lineEdit()->installEventFilter(this);
  return box;
}

QWidget* TTavuTradingForm::BuildSisePage() {
  QWidget* page = NewPanel(FMainTopPageControl, "SisePage");
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(6, 4, 6, 4);
  struct TCell {
    const char* Caption;
    const char* Name;
  };
  const TCell kCells[] = {{"", "PriceLabel"},      {"", "CHMarkLabel"},
                          {"", "CHLabel"},         {"", "CRLabel"},
                          {"고가", "HPriceLabel"}, {"저가", "LPriceLabel"},
                          {"거래량", "VolLabel"},  {"시가총액", "MarketCapLabel"},
                          {"외국계", "MSLabel"},   {"당일외인", "FSLabel"},
                          {"유보율", "RRLabel"},   {"부채비율", "DRLabel"},
                          {"자본금", "CapLabel"},  {"시장", "MTLabel"},
                          {"액면가", "FPLabel"},   {"신용잔고율", "CBLabel"}};
  int i = 0;
  for (const TCell& cell : kCells) {
    const int row = i / 4, column = (i % 4) * 2;
    if (*cell.Caption)
      grid->addWidget(new QLabel(QString::fromUtf8(cell.Caption), page), row, column);
    QLabel* label = NewLabel(page, cell.Name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FLabels[cell.Name] = label;
    grid->addWidget(label, row, column + 1);
    ++i;
  }
  return page;
}

QWidget* TTavuTradingForm::BuildTradingArea() {
  QWidget* area = NewPanel(FLeftPanel, "TradingPanel");
  area->setFixedHeight(kTradingAreaHeight);
  auto* row = new QHBoxLayout(area);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  row->addWidget(BuildHogaColumn());
  row->addWidget(BuildTradeColumn());
  return area;
}

QWidget* TTavuTradingForm::BuildHogaColumn() {
  QWidget* column = NewPanel(FTradingPanel, "HogaPanel");
  column->setFixedWidth(kHogaColumnWidth);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(2, 2, 2, 2);
  auto* header = new QHBoxLayout();
  QLabel* hogaName = NewLabel(column, "HogaStockName");
  hogaName->setToolTip(QString::fromUtf8("현재가"));
  FLabels["HogaStockName"] = hogaName;
  header->addWidget(hogaName);
  FConnStatusLabel2 = NewLabel(column, "ConnStatusLabel2");
  header->addWidget(FConnStatusLabel2);
  header->addStretch();
  box->addLayout(header);

  FHogaTree = new TVirtualStringTree(column);
  FHogaTree->setObjectName("HogaVST");
  box->addWidget(FHogaTree, 1);

  FDongsiHogaPanel = NewPanel(column, "DongsiHogaPanel");
  auto* dongsi = new QHBoxLayout(FDongsiHogaPanel);
  dongsi->setContentsMargins(2, 0, 2, 0);
  for (const char* name :
       {"VI0Label", "VI1Label", "VI22Label", "VI2Label", "VI3Label", "VI4Label"}) {
    QLabel* label = NewLabel(FDongsiHogaPanel, name);
    FLabels[name] = label;
    dongsi->addWidget(label);
  }
  Label("VI1Label")->installEventFilter(this);
  box->addWidget(FDongsiHogaPanel);

  FCheProgressBar = new QProgressBar(column);
  FCheProgressBar->setObjectName("CheProgressBar");
  FCheProgressBar->setRange(0, kCheProgressMax);
  FCheProgressBar->setValue(0);
  FCheProgressBar->setTextVisible(false);
  FCheProgressBar->setFixedHeight(12);
  FCheProgressBar->setProperty("Tag", 0);
  box->addWidget(FCheProgressBar);
  FCheTree = new TVirtualStringTree(column);
  FCheTree->setObjectName("MiniCheVST");
  FCheTree->setFixedHeight(kCheTreeHeight);
  box->addWidget(FCheTree);
  return column;
}

QWidget* TTavuTradingForm::BuildTradeColumn() {
  QWidget* column = NewPanel(FTradingPanel, "TradeColumnPanel");
  column->setFixedWidth(kTradeColumnWidth);
  auto* box = new QVBoxLayout(column);
  box->setContentsMargins(2, 2, 2, 2);
  box->setSpacing(2);

  auto* stockRow = new QHBoxLayout();
  FTradeStockComboBox = AddStockRow(column, stockRow, "Trade");
  stockRow->addStretch();
  box->addLayout(stockRow);

  auto* labels = new QGridLayout();
  struct TCell {
    const char* Caption;
    const char* Name;
    bool IsPrice;
  };
  const TCell kCells[] = {
      {"", "TradePriceLabel", true},         {"", "TradePriceChangeSymboLabel", false},
      {"", "TradePriceChangeLabel", false},  {"", "TradePriceChangeRateLabel", false},
      {"거래량", "TradeVolLabel", false},    {"", "TradeVolCRLabel", false},
      {"", "TradeVolumeLabel", false},       {"52주 최고", "TradeW52HLabel", true},
      {"52주 최저", "TradeW52LLabel", true}, {"시가", "TradeOpenLabel", true},
      {"고가", "TradeHighLabel", true},      {"저가", "TradeLowLabel", true},
      {"기준가", "TradeStdLabel", true},     {"상한가", "TradeULLabel", true},
      {"하한가", "TradeDLLabel", true}};
  int i = 0;
  for (const TCell& cell : kCells) {
    const int row = i / 3, col = (i % 3) * 2;
    if (*cell.Caption)
      labels->addWidget(new QLabel(QString::fromUtf8(cell.Caption), column), row, col);
    QLabel* label = NewLabel(column, cell.Name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (cell.IsPrice) label->installEventFilter(this);
    FLabels[cell.Name] = label;
    labels->addWidget(label, row, col + 1);
    ++i;
  }
  Label("HogaStockName")->installEventFilter(this);
  box->addLayout(labels);

  box->addWidget(BuildAccountLine(column));
  auto* sides = new QHBoxLayout();
  sides->addWidget(BuildSidePanel(TSide::Buy, column));
  sides->addWidget(BuildSidePanel(TSide::Sell, column));
  box->addLayout(sides);

  auto* msgRow = new QHBoxLayout();
  FTradeMsgLabel = NewLabel(column, "TradeMsgLabel");
  FTradeMsgLabel->setFixedHeight(kMsgLineHeight);
  FTradeMsgLabel->setMinimumWidth(kTradeColumnWidth - 60);
  msgRow->addWidget(FTradeMsgLabel, 1);
  QPushButton* clear = NewButton(column, "ClearLogButton", "지우기");
  connect(clear, &QPushButton::clicked, this, [this] {
    FTradeMsgText.clear();
    FTradeMsgLabel->clear();
  });
  msgRow->addWidget(clear);
  box->addLayout(msgRow);
  box->addWidget(BuildTradeInfo(column), 1);
  return column;
}

QWidget* TTavuTradingForm::BuildAccountLine(QWidget* parent) {
  QWidget* line = NewPanel(parent, "AcctPanel");
  auto* grid = new QGridLayout(line);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(new QLabel(QString::fromUtf8("증권사"), line), 0, 0);
  QLabel* comp = NewLabel(line, "SecuritiesCompLabel");
  FLabels["SecuritiesCompLabel"] = comp;
  grid->addWidget(comp, 0, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("이름"), line), 0, 2);
  QLabel* user = NewLabel(line, "UserNameLabel");
  FLabels["UserNameLabel"] = user;
  grid->addWidget(user, 0, 3);
  FConnStatusLabel = NewLabel(line, "ConnStatusLabel", "연결 상태");
  grid->addWidget(FConnStatusLabel, 0, 4, 1, 2);

  FAcctNoCombBox = new QComboBox(line);
  FAcctNoCombBox->setObjectName("AcctNoCombBox");
  grid->addWidget(FAcctNoCombBox, 1, 0, 1, 2);
  FAccPwdPanel = NewPanel(line, "AccPwdPanel");
  auto* pwd = new QHBoxLayout(FAccPwdPanel);
  pwd->setContentsMargins(1, 1, 1, 1);
  FAcctPwdEdit = new QLineEdit(FAccPwdPanel);
  FAcctPwdEdit->setObjectName("AcctPwdEdit");
  FAcctPwdEdit->setEchoMode(QLineEdit::Password);
  FAcctPwdEdit->setPlaceholderText(QString::fromUtf8("비밀번호"));
  pwd->addWidget(FAcctPwdEdit);
  grid->addWidget(FAccPwdPanel, 1, 2, 1, 2);
  FAcctPwdInputButton = NewButton(line, "AcctPwdInputButton", "입력");
  grid->addWidget(FAcctPwdInputButton, 1, 4);
  FKiwoomAcctPwdButton = NewButton(line, "KiwoomAcctPwdButton", "비밀번호 입력");
  grid->addWidget(FKiwoomAcctPwdButton, 1, 5);

  connect(FAcctNoCombBox, &QComboBox::currentIndexChanged, this, [this] {
    if (FDisableEvent) return;
    TOpenApiCore* core = CurrentOpenApiCore();
    if (core == nullptr) return;
    switch (core->OpenApiType()) {
      case TOpenApiType::oatQuorel:
      case TOpenApiType::oatKyobo:
        ApplySelectedAcct();
        break;
      case TOpenApiType::oatKiwoom:
        core->Accounts()->SetDefaultAcctNo(GetSelectedAcctNo());
        SubmitAcctPwd();
        break;
      default:
        break;
    }
  });
  connect(FAcctPwdEdit, &QLineEdit::returnPressed, this, [this] { SubmitAcctPwd(); });
  connect(FAcctPwdInputButton, &QPushButton::clicked, this, [this] { SubmitAcctPwd(); });
  connect(FKiwoomAcctPwdButton, &QPushButton::clicked, this, [] {
    if (TOpenApiCore* core = CurrentOpenApiCore()) core->KiwoomShowAccountWindow();
  });
  return line;
}

QWidget* TTavuTradingForm::BuildSidePanel(TSide side, QWidget* parent) {
  const bool buy = side == TSide::Buy;
  const std::string p = buy ? "Buy" : "Sell";
  const auto name = [&p](const char* rest) { return p + rest; };
  QWidget* panel = NewPanel(parent, name("Panel").c_str());
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 2, 2, 2);
  TSidePanel& s = Side(side);
  s.Limit = new QRadioButton(QString::fromUtf8("지정가"), panel);
  s.Limit->setObjectName(ToQ(name("LimitRadioButton")));
  s.Market = new QRadioButton(QString::fromUtf8("시장가"), panel);
  s.Market->setObjectName(ToQ(name("MarketRadioButton")));
  s.AfterClose1 = new QRadioButton(QString::fromUtf8("시간외종가"), panel);
  s.AfterClose1->setObjectName(ToQ(name("AfterClose1RadioButton")));
  s.Limit->setChecked(true);
  auto* kinds = new QHBoxLayout();
  for (QRadioButton* radio : {s.Limit, s.Market, s.AfterClose1}) {
    kinds->addWidget(radio);
    connect(radio, &QRadioButton::toggled, this, [this, side](bool checked) {
      if (checked) OrderKindChanged(side);
    });
  }
  grid->addLayout(kinds, 0, 0, 1, 4);
  grid->addWidget(new QLabel(QString::fromUtf8(buy ? "주문가능" : "주문가능(주)"), panel), 1, 0);
  s.Avail = NewSpinEdit(panel, name("AvailEdit").c_str());
  s.Avail->setReadOnly(true);
  grid->addWidget(s.Avail, 1, 1, 1, 3);
  grid->addWidget(new QLabel(QString::fromUtf8(buy ? "매수가격(원)" : "매도가격(원)"), panel), 2,
                  0);
  s.Price = NewSpinEdit(panel, name("PriceEdit").c_str());
  grid->addWidget(s.Price, 2, 1);
  s.PriceDown = NewButton(panel, name("PriceDownButton").c_str(), "-");
  s.PriceUp = NewButton(panel, name("PriceUpButton").c_str(), "+");
  grid->addWidget(s.PriceDown, 2, 2);
  grid->addWidget(s.PriceUp, 2, 3);
  grid->addWidget(new QLabel(QString::fromUtf8("주문수량"), panel), 3, 0);
  s.Qty = NewSpinEdit(panel, name("QtyEdit").c_str());
  grid->addWidget(s.Qty, 3, 1);
  QPushButton* qtyDown = NewButton(panel, name("QtyDownButton").c_str(), "-");
  QPushButton* qtyUp = NewButton(panel, name("QtyUpButton").c_str(), "+");
  grid->addWidget(qtyDown, 3, 2);
  grid->addWidget(qtyUp, 3, 3);
  auto* percents = new QHBoxLayout();
  for (int percent : {10, 25, 50, 75, 100}) {
    const std::string buttonName = p + std::to_string(percent) + "PercntButton";
    const std::string caption = std::to_string(percent) + "%";
    QPushButton* button = NewButton(panel, buttonName.c_str(), caption.c_str());
    connect(button, &QPushButton::clicked, this,
            [this, side, percent] { PercentQty(side, percent); });
    percents->addWidget(button);
  }
  grid->addLayout(percents, 4, 0, 1, 4);
  grid->addWidget(new QLabel(QString::fromUtf8("주문총액(원)"), panel), 5, 0);
  s.Total = NewSpinEdit(panel, name("TotalEdit").c_str());
  s.Total->setReadOnly(true);
  grid->addWidget(s.Total, 5, 1, 1, 3);
  for (TSpTBXSpinEdit* box : {s.Price, s.Qty}) FitBoxTo(box, kLongestPriceText);
  for (TSpTBXSpinEdit* box : {s.Avail, s.Total}) FitBoxTo(box, kLongestAmountText);
  for (QPushButton* button : panel->findChildren<QPushButton*>()) FitButtonToCaption(button);
  QPushButton* init = NewButton(panel, name("InitButton").c_str(), "초기화");
  QPushButton* order = NewButton(panel, name("OrderButton").c_str(), buy ? "매수" : "매도");
  grid->addWidget(init, 6, 0, 1, 2);
  grid->addWidget(order, 6, 2, 1, 2);

  // The box steps are the window's own: ticks for the price, one share for the quantity.
  s.Price->SetOnUpClick([this, side](TSpTBXSpinEdit*) { StepPrice(side, 1); });
  s.Price->SetOnDownClick([this, side](TSpTBXSpinEdit*) { StepPrice(side, -1); });
  connect(s.PriceDown, &QPushButton::clicked, this, [this, side] { StepPrice(side, -1); });
  connect(s.PriceUp, &QPushButton::clicked, this, [this, side] { StepPrice(side, 1); });
  connect(qtyDown, &QPushButton::clicked, this, [this, side] { StepQty(side, -1); });
  connect(qtyUp, &QPushButton::clicked, this, [this, side] { StepQty(side, 1); });
  connect(init, &QPushButton::clicked, this,
          [this, side] { side == TSide::Buy ? BuyInit() : SellInit(); });
  connect(order, &QPushButton::clicked, this, [this, side] { PlaceOrder(side); });
  for (TSpTBXSpinEdit* box : {s.Price, s.Qty}) {
    // The box's own editor: every typed or set value updates the totals.
    if (auto* editor = box->findChild<QLineEdit*>()) {
      connect(editor, &QLineEdit::textChanged, this, [this] { UpdateTotals(); });
    }
  }
  return panel;
}

QWidget* TTavuTradingForm::BuildTradeInfo(QWidget* parent) {
  FTradeInfoPanel = NewPanel(parent, "TradeInfoPanel");
  FTradeInfoPanel->setMinimumHeight(kTradeInfoHeight);
  auto* box = new QVBoxLayout(FTradeInfoPanel);
  box->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QHBoxLayout();
  tabs->setSpacing(0);
  const std::tuple<TTradeInfoTabType, const char*, const char*> kTabs[] = {
      {TTradeInfoTabType::tiMiche, "MicheTabPanel", "미체결"},
      {TTradeInfoTabType::tiJango, "JangoTabPanel", "보유잔고"},
      {TTradeInfoTabType::tiTodayTrade, "TodayTradeTabPanel", "거래내역"}};
  for (const auto& [type, name, caption] : kTabs) {
    QLabel* tab = NewLabel(FTradeInfoPanel, name, caption);
    tab->setAlignment(Qt::AlignCenter);
    // A third of the panel's width each.
    tab->setFixedWidth((kTradeColumnWidth - 4) / 3);
    tab->installEventFilter(this);
    FTradeInfoTabPanelDic[type] = tab;
    tabs->addWidget(tab);
  }
  box->addLayout(tabs);
  FTradeInfoPageControl = new QStackedWidget(FTradeInfoPanel);
  FTradeInfoPageControl->setObjectName("TradeInfoPageControl");
  FMicheTree = new TVirtualStringTree(FTradeInfoPageControl);
  FMicheTree->setObjectName("MicheVST");
  FJangoTree = new TVirtualStringTree(FTradeInfoPageControl);
  FJangoTree->setObjectName("JangoVST");
  FTodayTradeTree = new TVirtualStringTree(FTradeInfoPageControl);
  FTodayTradeTree->setObjectName("TodayTradeVST");
  FTradeInfoPageControl->addWidget(FMicheTree);
  FTradeInfoPageControl->addWidget(FJangoTree);
  FTradeInfoPageControl->addWidget(FTodayTradeTree);
  box->addWidget(FTradeInfoPageControl, 1);
  return FTradeInfoPanel;
}

void TTavuTradingForm::CreateLists() {
  DesignHogaVST(*FHogaTree);
  FHogaVST = std::make_unique<THogaVST>(FHogaTree, kHogaLines);
  FHogaVST->SetOnHogaClick([this](THogaVST::THogaLine* line) {
    if (line != nullptr && line->Data().Price > 0) SetPriceFromScreen(line->Data().Price);
  });
  DesignList(*FCheTree, 4, kCheColumns);
  FCheVST = std::make_unique<TCheVST>(FCheTree, kCheRows);
  FCheVST->SetOnCheItemClick([this](const TCheItem* item) {
    if (item != nullptr && item->CurrPrice > 0) SetPriceFromScreen(item->CurrPrice);
  });
  DesignList(*FJangoTree, 17, kJangoColumns);
  FJangoVST = std::make_unique<TCustomJangoVST>(FJangoTree);
  FJangoVST->SetOnItemClick([this](const auto& item) {
    if (item) ChangeStockCode(item->ItemCode, false);
  });
  DesignList(*FMicheTree, 18, kMicheColumns);
  FMicheVST = std::make_unique<TCustomMicheVST>(FMicheTree);
  QPixmap cancel(12, 12);
  cancel.fill(QColor(QRgb(kErrorColor)));
  FMicheVST->SetCancelPngImage(cancel);
  FMicheVST->SetOnItemClick([this](const auto& item) {
    if (item) ChangeStockCode(item->ItemCode(), false);
  });
  FMicheVST->SetOnCancelClick([this](const auto& item) { CancelOrder(item); });
  DesignList(*FTodayTradeTree, 12, kTodayTradeColumns);
  FTodayTradeVST = std::make_unique<TCustomTodayTradeVST>(FTodayTradeTree);
  if (TOpenApiCore* core = CurrentOpenApiCore()) FTodayTradeVST->ApplyiColumns(core->OpenApiType());
  FTodayTradeVST->SetOnItemClick([this](const auto& item) {
    if (item) ChangeStockCode(item->ItemCode, false);
  });
}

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
  const int height = FTradingPanel->height() + FHeaderPanel->height() + FSiseTitlePanel->height() +
                     FMainTopPageControl->height() + kSimpleExtraHeight;
  setFixedSize(FLeftPanel->width(), height);
  FStockCodeSubscription = std::make_unique<platform::TMessageSubscriptions>("TTavuTradingForm");
  FStockCodeSubscription->Add<TMsgStockCodeChanged>([this](const TMsgStockCodeChanged& msg) {
    if (FDisableEvent || msg.Value().empty()) return;
    FDisableStockCodeMsg = true;
    ChangeStockCode(msg.Value(), false);
    FDisableStockCodeMsg = false;
  });
}

void TTavuTradingForm::SubscribeEvents() {
  FSubscriptions = std::make_unique<platform::TMessageSubscriptions>("TTavuTradingForm");
  FSubscriptions->Add<TMsgStockItemsReceived>([this](const TMsgStockItemsReceived&) {
    LoadStockCodeMRU();
    ShowLastStockInSimpleChart();
  });
  FSubscriptions->Add<TMsgCustomItemChange>([this](const TMsgCustomItemChange& msg) {
    if (msg.DataId == FWatchStockDataId) UpdateWatchStockUI();
  });
  FSubscriptions->Add<TMsgCheDataRemote>([this](const TMsgCheDataRemote& msg) {
    if (isVisible() && msg.Value().SC == FStockCode) RestartUpdateStockItemUITimer();
  });
  // The other window's submission: apply this window's own account again.
  const auto id = platform::TMessageManager::DefaultManager().Subscribe<TMsgAcctNoPwdChanged>(
      FWeak.Bind([this](const void* sender, const TMsgAcctNoPwdChanged&) {
        if (sender == this) return;
        ApplySelectedAcct();
      }));
  FAcctPwdSubscription = id;

  auto& bus = OpenApiEvents();
  bus.Subscribe<TOpenApiEvent<TTradeItem>>(this, [this](const TOpenApiEvent<TTradeItem>& e) {
    OnTradeItem(static_cast<int>(e.EventType()), e.Data());
  });
  bus.Subscribe<TOpenApiEvent<TCheItem>>(
      this, [this](const TOpenApiEvent<TCheItem>& e) { OnCheItem(e.Data()); });
  bus.Subscribe<TOpenApiEvent<THogaLines>>(this, [this](const TOpenApiEvent<THogaLines>& e) {
    if (e.Data() && !FStockCode.empty() && e.Data()->ItemCode() == FStockCode) {
      UpdateDongsiHoga(*e.Data());
    }
  });
  bus.Subscribe<TOpenApiEvent<TDepositInfo>>(this, [this](const TOpenApiEvent<TDepositInfo>& e) {
    if (isVisible()) SetBoxValue(FBuy.Avail, e.Data().CashAmt);
  });
  bus.Subscribe<TOpenApiEvent<TAccount>>(this, [this](const TOpenApiEvent<TAccount>& e) {
    OnAccount(static_cast<int>(e.EventType()));
  });
  bus.Subscribe<TOpenApiEvent<TAcctPwdOutParams>>(
      this, [this](const TOpenApiEvent<TAcctPwdOutParams>& e) { OnAcctPwdOut(e.Data()); });
  bus.Subscribe<TOpenApiEvent<TConnOpenApiStatus>>(
      this, [this](const TOpenApiEvent<TConnOpenApiStatus>&) { ApplyConnStatus(); });
  bus.Subscribe<TOpenApiEvent<TDisplayLog>>(
      this, [this](const TOpenApiEvent<TDisplayLog>& e) { OnDisplayLog(e.Data()); });
}

// ----- showing and events of the window -----

void TTavuTradingForm::ShowForm() {
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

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
  if (event->spontaneous()) return;
  ApplyConnStatus();
  std::string code = MySettings().LastTavuTradingStockCode();
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple &&
      !MySettings().LastStockCode().empty()) {
    code = MySettings().LastStockCode();
  }
  ChangeStockCode(code, false);
  JOClientCore().SendWatchStocksItems(ClientCore().UserId(), FWatchStockDataId);
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core != nullptr && core->OpenApiType() == TOpenApiType::oatKiwoom) {
    PostToLoop(FWeak.Bind([this] {
      TOpenApiCore* current = CurrentOpenApiCore();
      if (current == nullptr || current->IsDefaultAcctPwdVerified()) return;
      current->KiwoomShowAccountWindow();
      SubmitAcctPwd();
    }));
  }
  ApplyTrSwitches();
  TradingCore().SetActive(true);
}

void TTavuTradingForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    FLastActivateTime = platform::Now();
  }
}

bool TTavuTradingForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    for (QLabel* image : FWatchStockImages) {
      if (watched == image) {
        ToggleWatchStock();
        return true;
      }
    }
    for (QLabel* tab : FTabPanels) {
      if (watched == tab) {
        SelectRightTab(tab->property("tag").toInt());
        return true;
      }
    }
    for (const auto& [type, tab] : FMainTabPanelDic) {
      if (watched == tab) {
        SelectMainTopTab(type);
        return true;
      }
    }
    for (const auto& [type, tab] : FTradeInfoTabPanelDic) {
      if (watched == tab) {
        SetTradeInfoTabType(type);
        return true;
      }
    }
    if (auto* label = qobject_cast<QLabel*>(watched)) {
      PriceFromLabel(label);
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == FFilterStockEdit &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      FilterStockLists(FFilterStockEdit->text().toStdString());
      return true;
    }
    for (QComboBox* box : {FStockComboBox, FTradeStockComboBox}) {
      if (watched == box->lineEdit() && StockBoxKeyDown(box, key->key())) return true;
    }
  }
  if (event->type() == QEvent::FocusOut) {
    for (QComboBox* box : {FStockComboBox, FTradeStockComboBox}) {
      if (watched == box->lineEdit()) box->lineEdit()->end(false);
    }
  }
  return QWidget::eventFilter(watched, event);
}

std::string TTavuTradingForm::GetSelectedAcctNo() const {
  return TavuTrading::AcctNoOfBoxText(FAcctNoCombBox->currentText().toStdString());
}

// ----- the stock -----

void TTavuTradingForm::ChangeStockCode(const std::string& stockCode, bool force) {
  if (FDisableEvent) return;
  if (stockCode == FStockCode && !force) return;
  FStockCode = stockCode;
  FStockItem = StockItems().Find(stockCode);
  RestartUpdateStockItemUITimer();
  if (FStockItem) MoveStockCodeToTop(stockCode);
  FHogaVST->SetItemCode(stockCode);
  FCheVST->SetItemCode(stockCode);
  FCorpPerfSPVST->SetStockCode(stockCode);
  FMajorStockHolderVST->SetStockCode(stockCode);
  FExecutivesVST->SetStockCode(stockCode);
  FLoadStockInfoPageTimer->SetEnabled(false);
  FLoadStockInfoPageTimer->SetEnabled(true);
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
  FTradeItem =
      core != nullptr && core->TradeItems() ? core->TradeItems()->Find(stockCode) : nullptr;
  if (FTradeItem) {
    const TCheItem che = FTradeItem->CheItem();
    UpdateTradeLabels(&che);
  } else {
    ClearTradeLabels();
  }
  BuyInit();
  SellInit();
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple && !FDisableStockCodeMsg) {
    FDisableEvent = true;
    platform::TMessageManager::DefaultManager().SendMessage(this, TMsgStockCodeChanged(stockCode));
    FDisableEvent = false;
  }
}

void TTavuTradingForm::RestartUpdateStockItemUITimer() {
  FUpdateStockItemUITimer->SetEnabled(false);
  FUpdateStockItemUITimer->SetEnabled(true);
}

void TTavuTradingForm::StockBoxChanged(QComboBox* box) {
  if (FDisableEvent) return;
  const std::string text = platform::Trim(box->currentText().toStdString());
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
  if (box->isVisible()) box->setFocus();
}

bool TTavuTradingForm::StockBoxKeyDown(QComboBox* box, int key) {
  const bool showing = FStockListForm->IsShowing();
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (showing) {
        FStockListForm->Form()->SelectAndClose();
      } else {
        const std::string code =
            StockItems().TryGetStockCode(platform::Trim(box->currentText().toStdString()));
        if (!code.empty()) ChangeStockCode(code, true);
      }
      return true;
    case Qt::Key_Up:
      if (showing) FStockListForm->Form()->MoveUp();
      return true;
    case Qt::Key_Down:
      if (showing) FStockListForm->Form()->MoveDown();
      return true;
    case Qt::Key_Escape:
      if (showing) FStockListForm->Form()->close();
      return true;
    default:
      return false;
  }
}

void TTavuTradingForm::SearchStockClick(QComboBox* box) {
  if (FStockListForm->IsShowing()) {
    FStockListForm->Form()->SelectAndClose();
    return;
  }
  (void)box;
  ChangeStockCode(FStockCode, true);
}

void TTavuTradingForm::PutStockOnTop(QComboBox* box, const std::string& code) {
  const std::string name = StockItems().StockName(code);
  if (name.empty()) return;
  const bool disabled = FDisableEvent;
  FDisableEvent = true;
  const int index = box->findData(ToQ(code));
  if (index > 0) {
    box->removeItem(index);
    box->insertItem(0, ToQ(name), ToQ(code));
  } else if (index < 0) {
    while (box->count() >= kMaxMRUCount) box->removeItem(box->count() - 1);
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
  for (std::string line; std::getline(in, line);) lines.push_back(platform::Trim(line));
  const bool disabled = FDisableEvent;
  FDisableEvent = true;
  for (QComboBox* box : {FStockComboBox, FTradeStockComboBox}) {
    box->clear();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (!it->empty()) PutStockOnTop(box, *it);
    }
  }
  FDisableEvent = disabled;
}

// ----- the account line -----

void TTavuTradingForm::UpdateTradeUI() {
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) return;
  SetText(Label("SecuritiesCompLabel"),
          std::string(OpenApi::Types::OpenApiTypeText(core->OpenApiType())));
  const auto& accounts = core->Accounts();
  if (auto account = accounts->DefaultAccount()) SetText(Label("UserNameLabel"), account->AcctName);
  const bool disabled = FDisableEvent;
  FDisableEvent = true;
  FAcctNoCombBox->setUpdatesEnabled(false);
  FAcctNoCombBox->clear();
  int selected = -1;
  for (int i = 0; i < accounts->Count(); ++i) {
    const auto account = accounts->Items(i);
    FAcctNoCombBox->addItem(ToQ(account->AcctNoForDisp));
    if (account->AcctNo == accounts->DefaultAcctNo()) selected = i;
  }
  if (selected < 0 && FAcctNoCombBox->count() > 0) selected = 0;
  FAcctNoCombBox->setCurrentIndex(selected);
  FAcctNoCombBox->setUpdatesEnabled(true);
  FDisableEvent = disabled;
  ApplySelectedAcct();
  SetBoxValue(FBuy.Avail, core->DepositInfo().CashAmt);
  if (core->JangoItems()->Count() == 0) SellInit();
}

void TTavuTradingForm::ApplySelectedAcct() {
  const bool disabled = FDisableEvent;
  FDisableEvent = true;
  TOpenApiCore* core = CurrentOpenApiCore();
  const std::string acctNo = GetSelectedAcctNo();
  bool verified = false;
  if (core != nullptr && !acctNo.empty() && core->Accounts()->Find(acctNo) &&
      core->Accounts()->IsAcctPwdVerified(acctNo)) {
    verified = true;
    FAcctPwdEdit->setText(ToQ(core->Accounts()->GetAcctPwd(acctNo)));
    if (core->Accounts()->DefaultAcctNo() != acctNo) {
      core->Accounts()->SetDefaultAcctNo(acctNo);
    }
    core->RequestAccountTrs();
  } else {
    FAcctPwdEdit->clear();
  }
  ColorPwdLine(verified);
  FDisableEvent = disabled;
}

void TTavuTradingForm::ColorPwdLine(bool verified) {
  const unsigned rgb = verified ? kPwdVerifiedColor : kPwdUnverifiedColor;
  for (QWidget* widget : {FAccPwdPanel, static_cast<QWidget*>(FAcctPwdEdit),
                          static_cast<QWidget*>(FKiwoomAcctPwdButton)}) {
    SetWidgetColour(widget, rgb);
  }
  FAccPwdPanel->setProperty("PwdColor", RgbName(rgb));
}

void TTavuTradingForm::SubmitAcctPwd() {
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) return;
  const std::string acctNo = GetSelectedAcctNo();
  if (core->Accounts()->IsAcctPwdVerified(acctNo)) {
    ColorPwdLine(true);
    return;
  }
  TAcctPwdInParams params;
  params.AcctNo = acctNo;
  params.AcctPwd = platform::Trim(FAcctPwdEdit->text().toStdString());
  params.ShowCorrectPwdDialog = false;
  params.ShowIncorrectPwdDialog = true;
  core->VerifyAcctPwd(params);
  platform::TMessageManager::DefaultManager().SendMessage(this, TMsgAcctNoPwdChanged());
}

void TTavuTradingForm::OnAcctPwdOut(const TAcctPwdOutParams& out) {
  if (!isVisible() || out.InParams.AcctNo != GetSelectedAcctNo()) return;
  ColorPwdLine(out.IsVerified);
  if (out.IsVerified) return;
  const std::string text = out.ErrCount <= 0
                               ? std::string(kPwdMismatchText)
                               : platform::Format(kPwdMismatchCountFormat, out.ErrCount);
  TMyMessageDlg::ShowMessage(text, this, kInfoCaption);
}

void TTavuTradingForm::OnAccount(int eventType) {
  const auto type = static_cast<TOpenApiEventType>(eventType);
  if (!isVisible()) return;
  if (type == TOpenApiEventType::etAdd || type == TOpenApiEventType::etUpdate ||
      type == TOpenApiEventType::etDelete) {
    UpdateTradeUI();
  }
}

void TTavuTradingForm::ApplyPwdControlsVisible() {
  TOpenApiCore* core = CurrentOpenApiCore();
  const TOpenApiType type = core != nullptr ? core->OpenApiType() : TOpenApiType::oatNone;
  const bool typed = type == TOpenApiType::oatQuorel || type == TOpenApiType::oatKyobo;
  FAccPwdPanel->setVisible(typed);
  FAcctPwdEdit->setVisible(typed);
  FAcctPwdInputButton->setVisible(typed);
  FKiwoomAcctPwdButton->setVisible(type == TOpenApiType::oatKiwoom);
}

bool TTavuTradingForm::CheckAcctPwd() {
  TOpenApiCore* core = CurrentOpenApiCore();
  const bool verified = core != nullptr && core->Accounts()->IsAcctPwdVerified(GetSelectedAcctNo());
  if (!verified) TMyMessageDlg::ShowMessage(kPwdNotEnteredText, this, kInfoCaption);
  ColorPwdLine(verified);
  return verified;
}

void TTavuTradingForm::ApplyConnStatus() {
  TOpenApiCore* core = CurrentOpenApiCore();
  const bool connected = core != nullptr && core->ConnStatus() == TConnOpenApiStatus::oasConnected;
  for (QLabel* label : {FConnStatusLabel, FConnStatusLabel2}) {
    label->setText(QString::fromUtf8(connected ? kConnectedText : kDisconnectedText));
    label->setVisible(!connected);
  }
}

// ----- order entry -----

TSpTBXSpinEdit* TTavuTradingForm::PriceBox(TTradeSide side) const { return Side(side).Price; }
TSpTBXSpinEdit* TTavuTradingForm::QtyBox(TTradeSide side) const { return Side(side).Qty; }
TSpTBXSpinEdit* TTavuTradingForm::AvailBox(TTradeSide side) const { return Side(side).Avail; }
TSpTBXSpinEdit* TTavuTradingForm::TotalBox(TTradeSide side) const { return Side(side).Total; }

int TTavuTradingForm::OrderContractType(TTradeSide side) const {
  const TSidePanel& s = Side(side);
  if (s.Limit->isChecked()) return static_cast<int>(TOrderContractType::ctLimit);
  if (s.Market->isChecked()) return static_cast<int>(TOrderContractType::ctMarket);
  if (s.AfterClose1->isChecked()) return static_cast<int>(TOrderContractType::ctAfterClosed1);
  return static_cast<int>(TOrderContractType::ctLimit);
}

bool TTavuTradingForm::SideTakesPrice(TTradeSide side) const {
  return OpenApi::Types::ContractTypeHasPrice(
      static_cast<TOrderContractType>(OrderContractType(side)));
}

void TTavuTradingForm::OrderKindChanged(TTradeSide side) {
  PostToLoop(FWeak.Bind([this, side] { ApplyPriceBoxState(side); }));
}

void TTavuTradingForm::ApplyPriceBoxState(TTradeSide side) {
  TSidePanel& s = Side(side);
  const bool takesPrice = SideTakesPrice(side);
  for (QWidget* widget : {static_cast<QWidget*>(s.Price), static_cast<QWidget*>(s.PriceDown),
                          static_cast<QWidget*>(s.PriceUp)}) {
    widget->setEnabled(takesPrice);
  }
  if (!takesPrice) SetBoxValue(s.Price, 0);
  UpdateTotals();
}

void TTavuTradingForm::StepPrice(TTradeSide side, int hogaOffset) {
  if (!FTradeItem || !SideTakesPrice(side)) return;
  TSidePanel& s = Side(side);
  const int64_t price =
      THogaHelper::GetPriceByHogaOffset(FTradeItem.get(), BoxValue(s.Price), hogaOffset);
  SetBoxValue(s.Price, price);
  UpdateTotals();
}

void TTavuTradingForm::StepQty(TTradeSide side, int delta) {
  TSidePanel& s = Side(side);
  int64_t qty = std::max<int64_t>(BoxValue(s.Qty) + delta, 0);
  // The buy quantity is bounded by the box alone.
  if (side == TTradeSide::Sell) qty = std::min(qty, BoxValue(s.Avail));
  SetBoxValue(s.Qty, qty);
  UpdateTotals();
}

void TTavuTradingForm::PercentQty(TTradeSide side, int percent) {
  TSidePanel& s = Side(side);
  if (side == TTradeSide::Sell) {
    SetBoxValue(s.Qty, TavuTrading::SellPercentQty(BoxValue(s.Avail), percent));
  } else if (!FTradeItem) {
    SetBoxValue(s.Qty, 0);
  } else {
    const int64_t unitPrice = SideTakesPrice(side) ? BoxValue(s.Price) : FTradeItem->ULPrice();
    SetBoxValue(s.Qty, TavuTrading::BuyPercentQty(BoxValue(s.Avail), unitPrice, percent));
  }
  UpdateTotals();
}

void TTavuTradingForm::UpdateTotals() {
  for (TSidePanel* s : {&FBuy, &FSell}) {
    if (s->Total == nullptr || s->Price == nullptr || s->Qty == nullptr) continue;
    SetBoxValue(s->Total, BoxValue(s->Price) * BoxValue(s->Qty));
  }
}

void TTavuTradingForm::BuyInit() {
  FBuy.Limit->setChecked(true);
  SetBoxValue(FBuy.Price, FTradeItem ? FTradeItem->CurrPrice() : 0);
  SetBoxValue(FBuy.Qty, 0);
  ApplyPriceBoxState(TTradeSide::Buy);
}

void TTavuTradingForm::SellInit() {
  FSell.Limit->setChecked(true);
  SetBoxValue(FSell.Price, FTradeItem ? FTradeItem->CurrPrice() : 0);
  SetBoxValue(FSell.Qty, 0);
  TOpenApiCore* core = CurrentOpenApiCore();
  SetBoxValue(FSell.Avail, core != nullptr ? core->JangoItems()->JangoAvailQty(FStockCode) : 0);
  ApplyPriceBoxState(TTradeSide::Sell);
}

void TTavuTradingForm::PriceFromLabel(const QLabel* label) {
  // The order book's name label shows a name, not a price.
  if (label == nullptr || label == Label("HogaStockName")) return;
  SetPriceFromScreen(TavuTrading::PriceOfLabelText(label->text().toStdString()));
}

void TTavuTradingForm::SetPriceFromScreen(int64_t price) {
  for (TTradeSide side : {TTradeSide::Buy, TTradeSide::Sell}) {
    if (SideTakesPrice(side)) SetBoxValue(Side(side).Price, price);
  }
  UpdateTotals();
}

void TTavuTradingForm::RefuseOrder(const char* reason) {
  ShowTradeMsg(reason, true);
  MyDebug().DebugOutput(kOrderNotSentFormat, {FStockCode, reason}, false, true, "주문");
}

void TTavuTradingForm::PlaceOrder(TTradeSide side) {
  if (!FTradeItem) {
    RefuseOrder(kNoTradeItemText);
    return;
  }
  if (!CheckAcctPwd()) return;
  TSidePanel& s = Side(side);
  if (BoxValue(s.Qty) <= 0) {
    TMyMessageDlg::ShowMessage(kQtyText, this, kInfoCaption);
    return;
  }
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) {
    RefuseOrder(kNoBrokerText);
    return;
  }
  TOrderParams params;
  params.ItemCode = FTradeItem->Code();
  params.ItemName = FTradeItem->Name();
  params.OrderType = side == TTradeSide::Buy ? TOrderType::otBuy : TOrderType::otSell;
  params.OrderContractType = static_cast<TOrderContractType>(OrderContractType(side));
  params.OrderPrice = BoxValue(s.Price);
  params.OrderQty = BoxValue(s.Qty);
  SetBoxValue(s.Qty, 0);
  UpdateTotals();
  core->RequestOrder(params, FWeak.Bind([this, side, qty = params.OrderQty](
                                          TOpenApiCore*, const TRequestOrderRespParams& resp) {
    if (resp.IsSuccess) {
      ShowTradeMsg(resp.Msg, false);
      return;
    }
    // A refused order keeps what the user entered, unless a new quantity was typed meanwhile.
    TSidePanel& panel = Side(side);
    if (BoxValue(panel.Qty) == 0) {
      SetBoxValue(panel.Qty, qty);
      UpdateTotals();
    }
    ShowTradeMsg(resp.FinalMsg(), true);
  }));
}

void TTavuTradingForm::ShowTradeMsg(const std::string& text, bool isError) {
  const std::optional<std::string> shown = TavuTrading::TradeMsgText(text);
  if (!shown) return;
  FTradeMsgText = *shown;
  FTradeMsgIsError = isError;
  SetFontRgb(FTradeMsgLabel, isError ? kErrorColor : kNormalColor);
  const QString full = ToQ(*shown);
  // Elided by characters of the text, never inside one.
  const QString elided = FTradeMsgLabel->fontMetrics().elidedText(
      full, Qt::ElideRight, std::max(FTradeMsgLabel->width(), FTradeMsgLabel->minimumWidth()));
  FTradeMsgLabel->setText(elided);
  FTradeMsgLabel->setToolTip(full);
}

void TTavuTradingForm::OnDisplayLog(const TDisplayLog& log) {
  ShowTradeMsg(log.FinalMsg(), log.IsError);
}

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
    if (form->FMicheVST) form->FMicheVST->RepaintNode(micheItem->Key());
    form->ShowTradeMsg(resp.FinalMsg(), true);
  });
}

// ----- labels -----

void TTavuTradingForm::UpdateStockItemUI() {
  const Data::Types::TStockData data =
      FStockItem ? FStockItem->StockData() : Data::Types::TStockData();
  const bool valid = FStockItem && data.SP > 0;
  if (!FTradeItem && valid) {
    const Data::Types::TCandle candle = FStockItem->Candle();
    const double change = data.Change();
    SetLabelValue(Label("PriceLabel"), ValueUpDown(change), candle.C, 0, false, false, "", false,
                  true);
    SetLabelValue(Label("CRLabel"), ValueUpDown(change), data.ChangeRate(), 2, true, false, "%",
                  false, true);
    SetLabelValue(Label("CHLabel"), ValueUpDown(change), change, 0, false, false, "", false, true);
    SetLabelUpDownText(Label("CHMarkLabel"), ValueUpDown(change), UpDownMark(change), false, true,
                       false);
    SetCompared(Label("HPriceLabel"), candle.H, data.SP);
    SetCompared(Label("LPriceLabel"), candle.L, data.SP);
    SetPlain(Label("VolLabel"), static_cast<double>(candle.V));
  }
  if (!valid) {
    for (const char* name : {"PriceLabel", "CRLabel", "CHLabel", "HPriceLabel", "LPriceLabel",
                             "VolLabel", "MSLabel", "FSLabel", "FPLabel"}) {
      SetPlain(Label(name), 0);
    }
    SetText(Label("CHMarkLabel"), "");
    SetText(Label("MarketCapLabel"), "0");
    for (const char* name : {"RRLabel", "DRLabel", "CBLabel"}) SetPlain(Label(name), 0, 2, "%");
    SetPlain(Label("CapLabel"), 0, 0, "억");
    SetText(Label("MTLabel"), "");
    for (const char* name : {"StockNameLabel", "TradeStockNameLabel", "HogaStockName"}) {
      SetText(Label(name), "");
    }
    if (windowTitle() != ToQ(LayoutName())) setWindowTitle(ToQ(LayoutName()));
    return;
  }
  SetText(Label("MarketCapLabel"), TavuTrading::MarketCapText(FStockItem->MarketCap()));
  const Data::Types::TSPData sp = FStockItem->SPData();
  SetSigned(Label("MSLabel"), sp.M);
  SetSigned(Label("FSLabel"), sp.F);
  const Data::Types::TStockFinanceData finance = FStockItem->StockFinanceData();
  SetPlain(Label("RRLabel"), finance.SPLS, 2, "%");
  SetPlain(Label("DRLabel"), finance.DEBT, 2, "%");
  const Data::Types::TStockExtra extra = FStockItem->StockExtra();
  SetPlain(Label("CapLabel"), static_cast<double>(extra.CP), 0, "억");
  SetText(Label("MTLabel"), Data::Types::TMarketTypeHelper::ToKorName(data.MT));
  SetPlain(Label("FPLabel"), extra.FP);
  SetPlain(Label("CBLabel"), extra.CDS, 2, "%");
  const std::string name = FStockItem->StockName();
  for (const char* label : {"StockNameLabel", "TradeStockNameLabel", "HogaStockName"}) {
    SetText(Label(label), name);
  }
  UpdateCaption();
}

void TTavuTradingForm::UpdateCaption() {
  const std::string name = FStockItem ? FStockItem->StockName() : std::string();
  const QString caption = ToQ(TavuTrading::TradingCaption(LayoutName(), name, FStockCode));
  if (windowTitle() != caption) setWindowTitle(caption);
}

void TTavuTradingForm::UpdateTradeLabels(const TCheItem* cheItem) {
  if (!FTradeItem || !FStockItem || cheItem == nullptr) return;
  const TTradeItem& t = *FTradeItem;
  const Data::Types::TStockData data = FStockItem->StockData();
  const Data::Types::TCandle candle = FStockItem->Candle();
  const double change = static_cast<double>(t.Change());
  const double std = static_cast<double>(t.StdPrice());
  SetLabelValue(Label("PriceLabel"), ValueUpDown(change), t.CurrPrice(), 0, false, false, "", false,
                true);
  SetLabelValue(Label("CRLabel"), ValueUpDown(change), t.ChangeRate(), 2, true, false, "%", false,
                true);
  SetLabelValue(Label("CHLabel"), ValueUpDown(change), change, 0, false, false, "", false, true);
  SetLabelUpDownText(Label("CHMarkLabel"), ValueUpDown(data.Change()), UpDownMark(change), false,
                     true, false);
  SetLabelValue(Label("HPriceLabel"), CompareUpDown(candle.H, data.SP), t.HighPrice(), 0, false,
                false, "", false, true);
  SetCompared(Label("LPriceLabel"), t.LowPrice(), std);
  SetPlain(Label("VolLabel"), static_cast<double>(t.TradeVol()));

  SetPlain(
      Label("TradeVolLabel"),
      static_cast<double>(cheItem->IsFromTR ? candle.V : static_cast<uint64_t>(cheItem->Volume)));
  const Data::Types::TNewHighPriceData high = FStockItem->NewHighPriceData();
  SetCompared(Label("TradeW52HLabel"), high.W52, std);
  SetCompared(Label("TradeW52LLabel"), high.W52Low, std);
  const std::pair<const char*, int64_t> kPrices[] = {
      {"TradeOpenLabel", t.OpenPrice()}, {"TradeHighLabel", t.HighPrice()},
      {"TradeLowLabel", t.LowPrice()},   {"TradeStdLabel", t.StdPrice()},
      {"TradeULLabel", t.ULPrice()},     {"TradeDLLabel", t.DLPrice()},
      {"TradePriceLabel", t.CurrPrice()}};
  for (const auto& [name, price] : kPrices)
    SetCompared(Label(name), static_cast<double>(price), std);
  SetSigned(Label("TradePriceChangeLabel"), change);
  SetLabelValue(Label("TradePriceChangeRateLabel"), ValueUpDown(change), t.ChangeRate(), 2, true,
                false, "%", false, true);
  SetText(Label("TradeVolumeLabel"), "");
  SetChangeMark(Label("TradePriceChangeSymboLabel"), change);
  UpdateCheSpectrum(cheItem->CVolume, static_cast<int>(cheItem->CheType));
}

void TTavuTradingForm::ClearTradeLabels() {
  for (const char* name : {"TradeVolLabel", "TradeW52HLabel", "TradeW52LLabel", "TradeOpenLabel",
                           "TradeHighLabel", "TradeLowLabel", "TradeStdLabel", "TradeULLabel",
                           "TradeDLLabel", "TradeVolumeLabel", "TradePriceChangeSymboLabel"}) {
    SetText(Label(name), "");
  }
  SetText(Label("TradeVolCRLabel"), "%");
  SetPlain(Label("TradePriceLabel"), 0);
  SetPlain(Label("TradePriceChangeLabel"), 0);
  SetPlain(Label("TradePriceChangeRateLabel"), 0, 2, "%");
}

void TTavuTradingForm::OnTradeItem(int eventType, const std::shared_ptr<TTradeItem>& item) {
  const auto type = static_cast<TOpenApiEventType>(eventType);
  if (type != TOpenApiEventType::etAdd && type != TOpenApiEventType::etUpdate) return;
  if (!item || FStockCode.empty() || item->Code() != FStockCode) return;
  FTradeItem = item;
  TOpenApiCore* core = CurrentOpenApiCore();
  SetBoxValue(FSell.Avail, core != nullptr ? core->JangoItems()->JangoAvailQty(FStockCode) : 0);
  const TCheItem che = item->CheItem();
  UpdateTradeLabels(&che);
  for (TTradeSide side : {TTradeSide::Buy, TTradeSide::Sell}) {
    TSidePanel& s = Side(side);
    if (s.Price->isEnabled() && BoxValue(s.Price) == 0) SetBoxValue(s.Price, item->CurrPrice());
  }
  UpdateTotals();
}

void TTavuTradingForm::OnCheItem(const TCheItem& item) {
  if (FStockCode.empty() || item.ItemCode != FStockCode) return;
  UpdateTradeLabels(&item);
}

void TTavuTradingForm::UpdateDongsiHoga(const THogaLines& hogaLines) {
  if (!hogaLines.IsDongsiHoga()) {
    FDongsiHogaPanel->setVisible(false);
    return;
  }
  const auto& data = hogaLines.Data;
  SetText(Label("VI0Label"),
          hogaLines.IsVI()
              ? platform::Format("VI(%s)", OpenApi::Libs::Types::VITypeText(hogaLines.VIType()))
              : std::string("예상 체결"));
  const bool dongsi = hogaLines.DongisiType() == TDongsiType::dtDonsi ||
                      hogaLines.DongisiType() == TDongsiType::dtDongsiExt;
  if (FTradeItem && dongsi) {
    SetCompared(Label("VI1Label"), static_cast<double>(data.ExpectPrice),
                static_cast<double>(FTradeItem->StdPrice()));
    SetSigned(Label("VI2Label"), static_cast<double>(data.ExpectChange));
    SetChangeMark(Label("VI22Label"), static_cast<double>(data.ExpectChange));
    SetSigned(Label("VI3Label"), data.ExpectRate, 2, "%");
    SetPlain(Label("VI4Label"), static_cast<double>(data.ExpectVol));
  } else {
    for (const char* name : {"VI1Label", "VI2Label", "VI4Label"}) SetPlain(Label(name), 0);
    SetText(Label("VI22Label"), "");
    SetPlain(Label("VI3Label"), 0, 2, "%");
  }
  FDongsiHogaPanel->setVisible(true);
}

// ----- the fill-strength bar -----

void TTavuTradingForm::UpdateCheSpectrum(int64_t volume, int side) {
  if (!IsToday(FLastActivateTime)) return;
  const platform::TDateTime now = platform::Now();
  if (platform::MilliSecondsBetween(now, FLastCheSpectrumTime) < kCheSpectrumMinGapMs) return;
  int position = 0;
  if (volume >= 1) {
    FLastCheSpectrumTime = now;
    position = TavuTrading::CheSpectrumPosition(volume, side);
  }
  if (position == FCheSpectrumPosition || position < 0) return;
  FCheSpectrumPosition = position;
  FCheProgressBar->setProperty("Tag", side);
  FCheProgressBar->setValue(std::min(position, kCheProgressMax));
  PaintCheProgress();
  if (!FCheSpectrumTimer->Running()) FCheSpectrumTimer->SetEnabled(true);
}

bool TTavuTradingForm::IsCheSpectrumTimerRunning() const {
  return FCheSpectrumTimer && FCheSpectrumTimer->Running();
}

void TTavuTradingForm::PaintCheProgress() {
  const std::optional<uint32_t> rgb =
      TavuTrading::CheSpectrumColor(FCheSpectrumPosition, FCheProgressBar->property("Tag").toInt());
  if (!rgb) {
    FCheProgressBar->setStyleSheet({});
    return;
  }
  FCheProgressBar->setStyleSheet(QString("QProgressBar { border: 0; background: #FFFFFF; } "
                                         "QProgressBar::chunk { background: %1; }")
                                     .arg(RgbName(*rgb)));
}

// ----- company page, stock lists and links -----

QWidget* TTavuTradingForm::BuildInfoPage() {
  QWidget* page = NewPanel(FMainTopPageControl, "InfoTabSheet");
  auto* root = new QHBoxLayout(page);
  root->setContentsMargins(2, 2, 2, 2);
  root->setSpacing(2);
  auto* web = new QGroupBox(QString::fromUtf8("기업정보"), page);
  web->setObjectName("StockInfoBox");
  auto* webLayout = new QVBoxLayout(web);
  webLayout->setContentsMargins(0, 0, 0, 0);
  FStockInfoBrowser = new platform::qt::TEdgeBrowser(web);
  FStockInfoBrowser->setObjectName("EmbeddedWB");
  // The page's own pictures stay hidden: the window shows the company picture beside it.
  FStockInfoBrowser->AddScriptToExecuteOnDocumentCreated(StockInfo::kHideImagesScript);
  FStockInfoBrowser->SetOnNavigationCompleted([this](bool, const std::string&) {
    FStockInfoBrowser->ExecuteScript(StockInfo::kHideImagesScript);
  });
  webLayout->addWidget(FStockInfoBrowser);
  root->addWidget(web, 2);

  QWidget* grid = NewPanel(page, "InfoMainRootPanel");
  auto* boxes = new QGridLayout(grid);
  boxes->setContentsMargins(0, 0, 0, 0);
  boxes->setSpacing(2);
  const auto addBox = [&](const char* caption, int row, int column) {
    auto* box = new QGroupBox(QString::fromUtf8(caption), grid);
    box->setMinimumWidth(kInfoBoxWidth);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    boxes->addWidget(box, row, column);
    return std::pair{box, layout};
  };
  auto [imageBox, imageLayout] = addBox("기업이미지", 0, 0);
  FStockImage = NewLabel(imageBox, "StockImage");
  FStockImage->setAlignment(Qt::AlignCenter);
  FStockImage->setScaledContents(true);
  FStockImage->setVisible(false);
  FATImage = NewLabel(imageBox, "ATImage");
  FATImage->setAlignment(Qt::AlignCenter);
  if (const QPixmap* fallback = MainDM().ImageCollection().Image(0)) FATImage->setPixmap(*fallback);
  imageLayout->addWidget(FStockImage);
  imageLayout->addWidget(FATImage);
  const auto addTree = [&](const char* caption, int row, int column, const char* name) {
    auto [box, layout] = addBox(caption, row, column);
    auto* tree = new TVirtualStringTree(box);
    tree->setObjectName(name);
    layout->addWidget(tree);
    return tree;
  };
  TVirtualStringTree* corpPerf = addTree("기업실적", 0, 1, "CorpPerfVST");
  DesignCorpPerfSPVST(*corpPerf, true);
  FCorpPerfSPVST = std::make_unique<Client::VST::TCorpPerfSPVST>(corpPerf);
  TVirtualStringTree* holders = addTree("주주현황", 1, 0, "MajorStockHoldersVST");
  DesignMajorStockHolderVST(*holders);
  FMajorStockHolderVST = std::make_unique<Client::VST::TMajorStockHolderVST>(holders);
  TVirtualStringTree* executives = addTree("경영진", 1, 1, "ExecutivesVST");
  DesignExecutivesVST(*executives);
  FExecutivesVST = std::make_unique<Client::VST::TExecutivesVST>(executives);
  root->addWidget(grid, 3);
  // The page engine starts with the first company page; until then the control stays blank.
  return page;
}

QWidget* TTavuTradingForm::BuildRightTabs(QWidget* parent) {
  FRightTabPanel = NewPanel(parent, "RightTabPanel");
  auto* layout = new QVBoxLayout(FRightTabPanel);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* tabRow = new QHBoxLayout;
  tabRow->setContentsMargins(4, 0, 4, 0);
  FRightPageControl = new QStackedWidget(FRightTabPanel);
  FRightPageControl->setObjectName("RightPageControl");
  FRightPageControl->setStyleSheet(QStringLiteral("QStackedWidget { background: white; }"));
  for (size_t i = 0; i < std::size(kRightTabs); ++i) {
    QLabel* tab = NewLabel(FRightTabPanel, QString("TabPanel%1").arg(i).toUtf8().constData(),
                           kRightTabs[i].Caption);
    tab->setAlignment(Qt::AlignCenter);
    tab->setProperty("tag", static_cast<int>(i));
    tab->installEventFilter(this);
    FTabPanels.push_back(tab);
    tabRow->addWidget(tab);
    QWidget* sheet = NewPanel(FRightPageControl, kRightTabs[i].Page);
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new TVirtualStringTree(sheet);
    tree->setObjectName(kRightTabs[i].Tree);
    sheetLayout->addWidget(tree);
    FRightPageControl->addWidget(sheet);
  }
  layout->addLayout(tabRow);
  FFilterStockEdit = new QLineEdit(FRightTabPanel);
  FFilterStockEdit->setObjectName("FilterStockEdit");
  FFilterStockEdit->installEventFilter(this);
  connect(FFilterStockEdit, &QLineEdit::textChanged, this,
          [this](const QString& text) { FilterStockLists(text.toStdString()); });
  layout->addWidget(FFilterStockEdit);
  layout->addWidget(FRightPageControl, 1);
  return FRightTabPanel;
}

void TTavuTradingForm::BuildLinkActions(QHBoxLayout* row, QWidget* parent) {
  auto* showChart = new QAction(QString::fromUtf8("차트보기"), this);
  showChart->setObjectName("acShowChart");
  addAction(showChart);
  connect(showChart, &QAction::triggered, this, [this] { ShowChart(); });
  QPushButton* showChartButton = NewButton(parent, "ShowChartButton", "차트보기");
  connect(showChartButton, &QPushButton::clicked, showChart, &QAction::trigger);
  row->addWidget(showChartButton);
  FLinkButtons = NewPanel(parent, "PortalButtonsPanel");
  auto* links = new QHBoxLayout(FLinkButtons);
  links->setContentsMargins(0, 0, 0, 0);
  for (const TPortalLink& link : kPortalLinks) {
    auto* action = new QAction(QString::fromUtf8(link.Caption), this);
    action->setObjectName(link.Action);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, page = link.Page] { OpenPortalPage(page); });
    QPushButton* button = NewButton(FLinkButtons, link.Button, link.Caption);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    links->addWidget(button);
  }
  row->addWidget(FLinkButtons);
}

void TTavuTradingForm::CreateStockLists() {
  const auto tree = [this](size_t tab) {
    return FRightPageControl->findChild<TVirtualStringTree*>(kRightTabs[tab].Tree);
  };
  const auto changeStock = [this](const TStockItemPtr& stock) {
    if (stock) ChangeStockCode(stock->StockCode(), false);
  };
  const auto byItem = [changeStock](const TStockItemPtr& stock, const auto&, bool) {
    changeStock(stock);
  };
  const auto byStock = [changeStock](const TStockItemPtr& stock, bool) { changeStock(stock); };

  TVirtualStringTree* watchTree = tree(0);
  DesignStockListColumns(*watchTree, TWatchStockVST::kAvgPriceColumn);
  FWatchStockVST = std::make_unique<TWatchStockVST>(watchTree, FWatchStockDataId);
  FWatchStockVST->SetOnClick(byItem);
  TVirtualStringTree* spTree = tree(1);
  DesignSPLogicVST(*spTree);
  FSPLogicVST = std::make_unique<TSPLogicVST>(spTree);
  FSPLogicVST->SetOnClick(byItem);
  TVirtualStringTree* vpTree = tree(2);
  DesignVPLogicVST(*vpTree);
  FVPLogicVST = std::make_unique<TVPLogicVST>(vpTree);
  FVPLogicVST->SetOnClick(byItem);
  TVirtualStringTree* pfTree = tree(3);
  DesignPerfGoldLogicVST(*pfTree);
  FPerfGoldLogicVST = std::make_unique<TPerfGoldLogicVST>(pfTree);
  FPerfGoldLogicVST->SetOnClick(byStock);
  TVirtualStringTree* scoreTree = tree(4);
  DesignStockScoreVST(*scoreTree, Data::Types::TStockScoreType::ssTotal);
  FStockScoreVST =
      std::make_unique<TStockScoreVST>(scoreTree, Data::Types::TStockScoreType::ssTotal);
  FStockScoreVST->SetOnClick(byStock);

  FWatchStockVST->LoadData();
  FSPLogicVST->LoadData();
  FVPLogicVST->LoadData();
  FPerfGoldLogicVST->LoadData();
  FStockScoreVST->LoadData();
  FCorpPerfSPVST->LoadData();
  FMajorStockHolderVST->LoadData();
  FExecutivesVST->LoadData();
}

void TTavuTradingForm::CreateStockInfoLoader() {
  FStockInfoLoader =
      std::make_unique<StockInfo::TStockInfoPageLoader>(StockInfo::kOrderWindowPageOptions);
  FStockInfoLoader->SetOnPage([this](const std::string& stockCode, const std::string& pageURL,
                                     const StockInfo::TStockInfoPage& page) {
    if (stockCode != FStockCode) return;
    FStockInfoHtml = page.Html;
    FStockInfoBrowser->NavigateToString(page.Html, pageURL);
  });
  FStockInfoLoader->SetOnPicture(
      [this](const std::string& stockCode, bool loaded, const std::string& bytes) {
        if (stockCode == FStockCode) ShowStockPicture(loaded, bytes);
      });
  FLoadStockInfoPageTimer = std::make_unique<platform::Timer>();
  FLoadStockInfoPageTimer->SetEnabled(false);
  FLoadStockInfoPageTimer->SetInterval(kLoadStockInfoPageIntervalMs);
  FLoadStockInfoPageTimer->SetOnTimer([this] {
    FLoadStockInfoPageTimer->SetEnabled(false);
    LoadStockInfoPage();
  });
}

void TTavuTradingForm::CreateSimpleChart() {
  // The chart fills the panel through a layout of its own making.
  FSimpleChartForm = new TSimpleChartForm(
      FChartMainPanel, [this](TSimpleChartForm&) { FSimpleChartForm = nullptr; },
      ChartHostURL() + ChartPage::kSimpleChartPath);
  FSimpleChartForm->ShowForm();
  ShowLastStockInSimpleChart();
}

void TTavuTradingForm::ShowLastStockInSimpleChart() {
  if (FSimpleChartForm == nullptr) return;
  const std::string last = MySettings().LastTavuTradingStockCode();
  FSimpleChartForm->ChangeStockCode(last.empty() ? kDefaultStockCode : last, false);
}

void TTavuTradingForm::SelectRightTab(int index) {
  if (index < 0 || index >= static_cast<int>(FTabPanels.size())) return;
  const QString chosen =
      QString("QLabel { font-weight: bold; color: %1; border: 0; border-bottom: 2px solid %1; }")
          .arg(RgbName(kRightTabSelectedColor));
  const QString other =
      QString("QLabel { font-weight: bold; color: %1; border: 0; border-bottom: 1px solid %2; }")
          .arg(RgbName(kTabTextColor), RgbName(kTabBorderColor));
  for (size_t i = 0; i < FTabPanels.size(); ++i) {
    FTabPanels[i]->setStyleSheet(static_cast<int>(i) == index ? chosen : other);
  }
  FRightPageControl->setCurrentIndex(index);
}

int TTavuTradingForm::RightTabIndex() const { return FRightPageControl->currentIndex(); }

void TTavuTradingForm::FilterStockLists(const std::string& text) {
  const std::string filter = platform::Trim(text);
  FWatchStockVST->Filter(filter);
  FSPLogicVST->Filter(filter);
  FVPLogicVST->Filter(filter);
  FPerfGoldLogicVST->Filter(filter);
  FStockScoreVST->Filter(filter);
  FCorpPerfSPVST->Filter(filter);
  FMajorStockHolderVST->Filter(filter);
  FExecutivesVST->Filter(filter);
}

void TTavuTradingForm::ToggleWatchStock() {
  WatchStocks::ToggleWatchStock(FWatchStockDataId, FStockCode);
}

void TTavuTradingForm::UpdateWatchStockUI() {
  const TPngImageList& images = MainDM().WatchStockImageList();
  if (images.Count() <= 1) return;
  FWatchStockImageIndex = WatchStocks::IsWatchedStock(FWatchStockDataId, FStockCode) ? 1 : 0;
  for (QLabel* image : FWatchStockImages) {
    if (const QPixmap* pixmap = images.Image(FWatchStockImageIndex)) image->setPixmap(*pixmap);
    image->update();
  }
}

void TTavuTradingForm::LoadStockInfoPage() {
  if (!FStockItem) return;
  FStockInfoLoader->Load(FStockCode, AppServerURL(""));
}

void TTavuTradingForm::ShowStockPicture(bool loaded, const std::string& bytes) {
  QPixmap picture;
  if (loaded && picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()),
                                     static_cast<uint>(bytes.size()))) {
    FStockImage->setPixmap(picture);
    FStockImage->setVisible(true);
    FStockImage->raise();
    FATImage->setVisible(false);
    return;
  }
  FStockImage->setVisible(false);
  if (const QPixmap* fallback = MainDM().ImageCollection().Image(0))
    FStockImage->setPixmap(*fallback);
  FATImage->setVisible(true);
  FATImage->raise();
}

bool TTavuTradingForm::StockPictureShown() const { return !FStockImage->isHidden(); }

bool TTavuTradingForm::StockInfoLoading() const {
  return FLoadStockInfoPageTimer->Enabled() || FStockInfoLoader->Busy();
}

void TTavuTradingForm::ShowChart() {
  if (FStockCode.empty()) return;
  FDisableStockCodeMsg = true;
  ChartCore().ShowForm(FStockCode);
  FDisableStockCodeMsg = false;
}

void TTavuTradingForm::OpenPortalPage(TPortalPage page) {
  if (FStockCode.empty() || !FStockItem) return;
  const std::string url = PortalPageURL(page, FStockCode);
  if (!url.empty()) RunProgram(url);
}

// ----- tabs and panels -----

void TTavuTradingForm::SetTradeInfoTabType(TTradeInfoTabType value) {
  FTradeInfoTabType = value;
  SetTradeInfoPage(value);
  HighlightTabs();
  ApplyTrSwitches();
}

void TTavuTradingForm::SetTradeInfoPage(TTradeInfoTabType type) {
  switch (type) {
    case TTradeInfoTabType::tiMiche:
      FTradeInfoPageControl->setCurrentIndex(0);
      break;
    case TTradeInfoTabType::tiJango:
      FTradeInfoPageControl->setCurrentIndex(1);
      break;
    case TTradeInfoTabType::tiTodayTrade:
      FTradeInfoPageControl->setCurrentIndex(2);
      break;
  }
}

void TTavuTradingForm::ApplyTrSwitches() {
  TOpenApiCore* core = CurrentOpenApiCore();
  if (core == nullptr) return;
  using enum TTavuTradingFormType;
  core->SetIsTrMicheEnabled(ShowsTab(stComplex, TTradeInfoTabType::tiMiche) ||
                            ShowsTab(stSimple, TTradeInfoTabType::tiMiche));
  core->SetIsTrTradeHistoryEnabled(ShowsTab(stComplex, TTradeInfoTabType::tiTodayTrade) ||
                                   ShowsTab(stSimple, TTradeInfoTabType::tiTodayTrade));
}

void TTavuTradingForm::SelectMainTopTab(TMainTopTabType type) {
  FMainTopTabType = type;
  FMainTopPageControl->setCurrentIndex(static_cast<int>(type));
  HighlightTabs();
}

void TTavuTradingForm::HighlightTabs() {
  const auto style = [](bool selected) {
    return selected ? QString(
                          "QLabel { font-weight: bold; color: %1; border: 0; border-bottom: 2px "
                          "solid %1; }")
                          .arg(RgbName(kTabSelectedColor))
                    : QString(
                          "QLabel { font-weight: bold; color: %1; border: 0; border-bottom: 1px "
                          "solid %2; }")
                          .arg(RgbName(kTabTextColor), RgbName(kTabBorderColor));
  };
  for (const auto& [type, tab] : FMainTabPanelDic)
    tab->setStyleSheet(style(type == FMainTopTabType));
  for (const auto& [type, tab] : FTradeInfoTabPanelDic) {
    tab->setStyleSheet(style(type == FTradeInfoTabType));
  }
}

void TTavuTradingForm::ToggleTopMiddle() {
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
  resize(before.width() + dx, before.height() + dy);
}

void TTavuTradingForm::ApplyTopMiddle(bool resize) {
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple) return;
  const QSize before = size();
  if (MySettings().TavuTradingTopMiddleHidden()) {
    FTopMiddleButton->setText(QString::fromUtf8("▼"));
    const int pagesHeight = FMainTopPageControl->height();
    if (pagesHeight > 0) {
      MySettings().SetTavuTradingTopMiddleHeight(pagesHeight);
      MySettings().SaveToFile();
      FMainTopPageControl->setFixedHeight(0);
      if (resize) ResizeFrom(before, 0, -pagesHeight);
    }
    setMaximumHeight(height());
    return;
  }
  setMaximumHeight(QWIDGETSIZE_MAX);
  FTopMiddleButton->setText(QString::fromUtf8("▲"));
  if (FMainTopPageControl->height() > 0) return;
  const int saved = MySettings().TavuTradingTopMiddleHeight();
  const int pagesHeight = saved > 0 ? saved : kSiseDetailHeight;
  FMainTopPageControl->setFixedHeight(pagesHeight);
  if (resize) ResizeFrom(before, 0, pagesHeight);
}

void TTavuTradingForm::ApplyTopRight(bool resize) {
  if (FTavuTradingFormType == TTavuTradingFormType::stSimple) return;
  const QSize before = size();
  if (MySettings().TavuTradingTopRightHidden()) {
    FTopRightButton->setText(QString::fromUtf8("◀"));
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
  const bool wasHidden = FTopRightPanel->isHidden();
  FTopRightPanel->setFixedWidth(saved > 0 ? saved : kRightWidth);
  FTopRightPanel->setVisible(true);
  if (resize && wasHidden && saved > 0) ResizeFrom(before, saved, 0);
}
