/*
 * Requests index or sector data for one market, turns the loaded series into JSON and hands it to
 * a chart page in a web view. SelectUpjong records what was asked for in FReqUpjongItem;
 * DoItemsLoaded copies it to FRespUpjongItem when the series arrives, and live changes are passed
 * on while the two codes agree. Payload text is kept in the form, so it can wait for the page and
 * be sent when the page finishes loading. The core maps each market to its window through a
 * QPointer, and a window takes itself out of that map in its destructor.
 */
#include "app/forms/market_charts/comp_index_chart_form.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "app/client/client_messages.h"
#include "app/client/mqtt_client.h"
#include "app/client/page_urls.h"
#include "app/client/pc_ad_core.h"
#include "app/client/proto_client.h"
#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/forms/chart_page/tree_map_sources.h"
#include "app/forms/market_charts/tree_map_chart_form.h"
#include "app/forms/stock_pickers.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/index_day_charts.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/label_texts.h"
#include "app/foundation/ui/ui_utils.h"
#include "app/views/daily_jisu_sp_vst.h"
#include "app/views/designs/data_list_designs.h"
#include "app/views/stock_index_data_vst.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/message_loop.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/qt/web_view.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

using Data::Types::TMarketType;
namespace CompIndexItems = Data::Items;

constexpr int kCompIndexWidth = 1200;
constexpr int kCompIndexHeight = 860;
// The panel's height until ShowForm loads a saved one; closeEvent saves it.
constexpr int kCompIndexTreeMapHeight = 260;
constexpr int kCompIndexSidePanelWidth = 300;
constexpr int kCompIndexComboWidth = 160;
constexpr int kCompIndexListHeight = 320;
constexpr int kCompIndexTreeMapCount = 14;
constexpr char kCompIndexChartTag[] = "차트";
constexpr char kCompIndexFlowsTab[] = "매매동향";
constexpr char kCompIndexMoneyTab[] = "증시내용";
constexpr char kCompIndexCloseHint[] = "매매동향 닫기";
constexpr char kCompIndexOpenHint[] = "매매동향 펼치기";
constexpr char kCompIndexChosenColor[] = "#0D87FF";
constexpr char kCompIndexOtherColor[] = "#666666";
constexpr char kCompIndexOtherFrame[] = "#F4F4F4";

std::string CompIndexDataFile(std::string_view name) {
  return (platform::ProgramFolder() / name).string();
}

// A sector's four-character code: "00" before a KOSPI code, "1" before a KOSDAQ one.
std::string SectorLongCode(const std::string& code, TMarketType marketType) {
  // An empty code stays empty instead of turning into a bare prefix. The index codes follow the
  // same rule: "01" in KOSPI gives "0001", "001" in KOSDAQ gives "1001".
  if (code.empty()) return {};
  return (marketType == TMarketType::mtKOSDAQ ? "1" : "00") + code;
}

// Reverses SectorLongCode and gives an empty string for a code of the other market or of another
// length. With KOSPI, "0013" gives "13", but "1013" fails the prefix test and gives "". Callers
// compare the result with a non-empty sector code, so a foreign code matches nothing.
std::string SectorShortCode(const std::string& longCode, TMarketType marketType) {
  const std::string prefix = marketType == TMarketType::mtKOSDAQ ? "1" : "00";
  if (longCode.size() != 4 || longCode.compare(0, prefix.size(), prefix) != 0) return {};
  return longCode.substr(prefix.size());
}

std::string SignColorStyle(double value) {
  foundation_ui::TRgb colour;
  foundation_ui::UpDownColor(ValueUpDown(value), colour);
  return platform::Format("color: rgb(%d,%d,%d);", colour.r, colour.g, colour.b);
}

void SetTabLabelStyle(QLabel* label, bool chosen) {
  label->setStyleSheet(QString::fromStdString(platform::Format(
      "QLabel { color: %s; border: 1px solid %s; padding: 4px; }",
      chosen ? kCompIndexChosenColor : kCompIndexOtherColor,
      chosen ? kCompIndexChosenColor : kCompIndexOtherFrame)));
}

}  // namespace

// ----- TCompIndexChartFormCore -----

TCompIndexChartFormCore::~TCompIndexChartFormCore() {
  // Each form's destructor calls RemoveForm, which may erase from FDic. Moving the map out first
  // keeps that from invalidating the iterator of this loop.
  const auto forms = std::move(FDic);
  for (const auto& [market, form] : forms) delete form.data();
}

TCompIndexChartForm2* TCompIndexChartFormCore::ShowForm(TMarketType marketType) {
  TAVU_DCHECK_GUI_THREAD();
  if (marketType != TMarketType::mtKOSPI && marketType != TMarketType::mtKOSDAQ) return nullptr;
  // The entry can be new or hold a pointer that went null with its window; both cases lead to a
  // new window under the same key.
  QPointer<TCompIndexChartForm2>& form = FDic[marketType];
  if (!form) form = new TCompIndexChartForm2();
  form->ShowForm(marketType);
  return form;
}

// Runs from the body of the form's destructor, before the QWidget part is torn down, so the
// QPointer still compares equal to the form. It only drops the entry and deletes nothing.
void TCompIndexChartFormCore::RemoveForm(TCompIndexChartForm2* form) {
  TAVU_DCHECK_GUI_THREAD();
  for (auto it = FDic.begin(); it != FDic.end(); ++it) {
    if (it->second == form || it->second.isNull()) {
      FDic.erase(it);
      return;
    }
  }
}

// Looks up with find, not operator[], so that asking for a market adds no entry and Count stays
// unchanged.
TCompIndexChartForm2* TCompIndexChartFormCore::Form(TMarketType marketType) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FDic.find(marketType);
  return it == FDic.end() ? nullptr : it->second.data();
}

TCompIndexChartFormCore& CompIndexChartFormCore() {
  return platform::Singleton<TCompIndexChartFormCore>::Instance();
}

// ----- TCompIndexChartForm2 -----

TCompIndexChartForm2::TCompIndexChartForm2() : QWidget(nullptr, Qt::Window) {
  setObjectName(kFormName);
  // Closing frees the window, which is why the core holds QPointers and why callbacks that may
  // outlast the window need a guarded pointer.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("지수 차트"));
  resize(kCompIndexWidth, kCompIndexHeight);
  std::error_code error;
  // The chart settings and the recent-sector files are kept in this folder. The error_code
  // overload reports a failure without throwing, so the window still opens when the folder can't
  // be made.
  std::filesystem::create_directories(CompIndexDataFile("data"), error);
  FChartSettingsFileName = CompIndexDataFile(kChartSettingsFile);
  BuildUI();
  // Polls for the page while a payload waits. UpdateChartJA starts it when the page isn't ready,
  // and LoadChart stops it on its first line, so a waiting payload isn't sent again on every tick.
  FDeferLoadJATimer = market_charts::MakeStoppedTimer(kDeferLoadIntervalMs, [this] {
    if (IsPageReady()) LoadChart();
  });
  // Refreshes the tree map every two seconds. It is created stopped and started by ShowForm, after
  // the tree map has been told what to show.
  FAutoChartDataLoadTimer = market_charts::MakeStoppedTimer(
      kAutoChartDataLoadIntervalMs, [this] { FChartForm->LoadChartData(); });
  market_charts::Subscribe<TMsgCustomItemChange>(
      FSubscriptions, [this](const void*, const TMsgCustomItemChange& m) { DoItemChange(m); });
  market_charts::Subscribe<TMsgCustomItemsLoaded>(
      FSubscriptions,
      [this](const void*, const TMsgCustomItemsLoaded& m) { DoItemsLoaded(m.Value()); });
}

TCompIndexChartForm2::~TCompIndexChartForm2() {
  // Subscriptions and timers hold callbacks that capture this, so they are silenced before
  // anything they use is taken apart.
  market_charts::UnsubscribeAll(FSubscriptions);
  FAutoChartDataLoadTimer->SetEnabled(false);
  FDeferLoadJATimer->SetEnabled(false);
  // The counted sector channel goes back with the window, so reopening does not raise it.
  if (TMQTTClient* mqtt = platform::Singleton<TMQTTClient>::TryInstance();
      mqtt != nullptr && !FLastJisuUpCode.empty()) {
    mqtt->RemoveChannelRefCount(FLastJisuUpCode);
  }
  // TryInstance may give null, as when the core is already gone, and this destructor must then do
  // without it.
  if (auto* core = platform::Singleton<TCompIndexChartFormCore>::TryInstance()) {
    core->RemoveForm(this);
  }
  // The browser is a child widget and is deleted by the QWidget destructor, after this class's
  // members are gone. Clearing the handlers keeps a late event from reaching them.
  FEdgeBrowser->SetOnNavigationCompleted({});
  FEdgeBrowser->SetOnWebMessageReceived({});
  // The list's select handler captures this as well, so the list is deleted here and not left to
  // the parent's cleanup. The QPointer is null if the list has already been freed.
  if (FUpjongListForm) delete FUpjongListForm.data();
  // These two work on tree widgets that are children of the window, so they are released while the
  // trees still exist.
  FDailyJisuSPVST.reset();
  FStockIndexDataVST.reset();
}

void TCompIndexChartForm2::BuildUI() {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* main = new QWidget(this);
  auto* mainLayout = new QVBoxLayout(main);
  mainLayout->setContentsMargins(0, 0, 0, 0);

  auto* top = new QWidget(main);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(4, 2, 4, 2);
  FUpjongComboBox = new QComboBox(top);
  FUpjongComboBox->setObjectName("UpjongComboBox");
  FUpjongComboBox->setEditable(true);
  // Typed text is a search, not a new entry. Without NoInsert, Enter could add the raw text to the
  // recent sectors, without the code that FillUpjongComboBox stores as item data.
  FUpjongComboBox->setInsertPolicy(QComboBox::NoInsert);
  FUpjongComboBox->setFixedWidth(kCompIndexComboWidth);
  WatchEditableBox(FUpjongComboBox, this);
  FSearchButton = new QPushButton(QString::fromUtf8("검색"), top);
  FSearchButton->setObjectName("SearchButton");
  FUpjongNameLabel = new QLabel(top);
  FUpjongNameLabel->setObjectName("UpjongNameLabel");
  FUpjongNameLabel->hide();
  FValueLabel = new QLabel(top);
  FValueLabel->setObjectName("CompositeIndexValueLabel");
  FChangeLabel = new QLabel(top);
  FChangeLabel->setObjectName("CompositeIndexChangeLabel");
  FCRLabel = new QLabel(top);
  FCRLabel->setObjectName("CompositeIndexCRLabel");
  FUpDownPanel = new QWidget(top);
  FUpDownPanel->setObjectName("UpDownPanel");
  auto* upDownLayout = new QHBoxLayout(FUpDownPanel);
  upDownLayout->setContentsMargins(0, 0, 0, 0);
  FUpLabel = new QLabel(FUpDownPanel);
  FUpLabel->setObjectName("UpLabel");
  // The rising and falling labels have fixed colours, taken from the signs 1 and -1, so
  // UpdateUpDownCounts only has to set their text.
  FUpLabel->setStyleSheet(QString::fromStdString(SignColorStyle(1)));
  FDownLabel = new QLabel(FUpDownPanel);
  FDownLabel->setObjectName("DownLabel");
  FDownLabel->setStyleSheet(QString::fromStdString(SignColorStyle(-1)));
  upDownLayout->addWidget(FUpLabel);
  upDownLayout->addWidget(FDownLabel);
  FUpDownPanel->hide();
  FSidePanelButton = new QPushButton(top);
  FSidePanelButton->setObjectName("SidePanelButton");
  for (QWidget* widget : std::initializer_list<QWidget*>{
           FUpjongComboBox, FSearchButton, FUpjongNameLabel, FValueLabel, FChangeLabel, FCRLabel,
           FUpDownPanel}) {
    topLayout->addWidget(widget);
  }
  topLayout->addStretch(1);
  topLayout->addWidget(FSidePanelButton);
  mainLayout->addWidget(top);

  FEdgeBrowser = new platform::qt::TEdgeBrowser(main);
  FEdgeBrowser->setObjectName("EdgeBrowser");
  mainLayout->addWidget(FEdgeBrowser, 1);
  auto* chartFormPanel = new QWidget(main);
  chartFormPanel->setObjectName("ChartFormPanel");
  chartFormPanel->setFixedHeight(kCompIndexTreeMapHeight);
  auto* chartFormLayout = new QVBoxLayout(chartFormPanel);
  chartFormLayout->setContentsMargins(0, 0, 0, 0);
  FChartForm = new TTreeMapChartForm(chartFormPanel);
  chartFormLayout->addWidget(FChartForm);
  mainLayout->addWidget(chartFormPanel);
  layout->addWidget(main, 1);

  FSidePanel = new QWidget(this);
  FSidePanel->setObjectName("SidePanel");
  FSidePanel->setFixedWidth(kCompIndexSidePanelWidth);
  BuildSidePanel(FSidePanel);
  layout->addWidget(FSidePanel);

  connect(FUpjongComboBox, &QComboBox::editTextChanged, this, [this] { UpjongComboBoxChange(); });
  // activated fires for a user's choice, not for a change of index made in code. The item data
  // holds the bare code, while the visible text also has the name.
  connect(FUpjongComboBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    if (FDisableEvent || index < 0) return;
    SelectUpjongCode(FUpjongComboBox->itemData(index).toString().toStdString());
  });
  connect(FSearchButton, &QPushButton::clicked, this, [this] { SearchButtonClick(); });
  connect(FSidePanelButton, &QPushButton::clicked, this, [this] { SidePanelButtonClick(); });
  WebChartInit();
}

void TCompIndexChartForm2::BuildSidePanel(QWidget* parent) {
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* tabs = new QWidget(parent);
  auto* tabsLayout = new QHBoxLayout(tabs);
  tabsLayout->setContentsMargins(0, 0, 0, 0);
  const char* texts[] = {kCompIndexFlowsTab, kCompIndexMoneyTab};
  for (int i = 0; i < 2; ++i) {
    FTabLabels[i] = new QLabel(QString::fromUtf8(texts[i]), tabs);
    FTabLabels[i]->setObjectName(i == 0 ? "TabLabel1" : "TabLabel2");
    FTabLabels[i]->setAlignment(Qt::AlignCenter);
    // A QLabel has no clicked signal, so presses on the two tabs are caught in eventFilter.
    FTabLabels[i]->installEventFilter(this);
    tabsLayout->addWidget(FTabLabels[i]);
  }
  layout->addWidget(tabs);
  FTabPages = new QStackedWidget(parent);
  FDailyJisuSPTree = new platform::qt::TVirtualStringTree(FTabPages);
  FDailyJisuSPTree->setObjectName("DailyJisuSPVST");
  FStockIndexDataTree = new platform::qt::TVirtualStringTree(FTabPages);
  FStockIndexDataTree->setObjectName("StockIndexDataVST");
  DesignDailyJisuSPVST(*FDailyJisuSPTree);
  DesignStockIndexDataVST(*FStockIndexDataTree);
  FTabPages->addWidget(FDailyJisuSPTree);
  FTabPages->addWidget(FStockIndexDataTree);
  layout->addWidget(FTabPages, 1);
  // The views need their trees, which are built and designed above. The second starts with mtNone
  // because the market is unknown until ShowForm, which sets it and only then loads that view.
  FDailyJisuSPVST = std::make_unique<Client::VST::TDailyJisuSPVST>(FDailyJisuSPTree);
  FStockIndexDataVST =
      std::make_unique<Client::VST::TStockIndexDataVST>(FStockIndexDataTree, TMarketType::mtNone);
  FDailyJisuSPVST->LoadData();
  // Needs both labels and the page stack, so it comes last; it also gives the labels their first
  // style.
  SelectTab(0);
}

int TCompIndexChartForm2::TabIndex() const { return FTabPages->currentIndex(); }

void TCompIndexChartForm2::SelectTab(int index) {
  TAVU_DCHECK_GUI_THREAD();
  FTabPages->setCurrentIndex(index);
  for (int i = 0; i < 2; ++i) SetTabLabelStyle(FTabLabels[i], i == index);
}

// Uses isHidden, which tells whether the panel itself was hidden. isVisible would also be false
// whenever the window around it isn't on screen.
bool TCompIndexChartForm2::SidePanelOpen() const { return !FSidePanel->isHidden(); }

void TCompIndexChartForm2::WebChartInit() {
  FEdgeBrowser->SetOnCreateWebViewCompleted([this](bool success) { FWebView2Enabled = success; });
  // A successful load sends the kept payload, so a page that loads again gets its chart back
  // without a new request. A failed load clears the flag, and IsPageReady then holds payloads
  // back.
  FEdgeBrowser->SetOnNavigationCompleted([this](bool isSuccess, const std::string& uri) {
    // A completion without an address is ignored and leaves the loaded flag as it was.
    if (uri.empty()) return;
    FWebView2PageLoaded = isSuccess;
    if (isSuccess) LoadChart();
  });
  FEdgeBrowser->SetOnWebMessageReceived(
      [this](const std::string& text, bool) { DoWebMessage(text); });
  FEdgeBrowser->CreateWebView();
}

// Scripts are dropped, not queued, until the web view exists. The text kept in FChartJsonText is
// what lets LoadChart send the chart later.
void TCompIndexChartForm2::RunScript(const std::string& script) {
  if (!FWebView2Enabled) return;
  FEdgeBrowser->ExecuteScript(script);
}

void TCompIndexChartForm2::App2Web(int cmd, const std::string& paramText) {
  RunScript(ChartPage::App2WebScript(cmd, paramText));
}

std::string TCompIndexChartForm2::MarketEngName() const {
  return Data::Types::TMarketTypeHelper::ToEngName(FMarketType);
}
std::string TCompIndexChartForm2::MarketKorName() const {
  return Data::Types::TMarketTypeHelper::ToKorName(FMarketType);
}
// The code that stands for the whole market index. ShowForm selects it first, and ChartItemsOf and
// SelectUpjong treat it apart from the sectors.
std::string TCompIndexChartForm2::MarketUpCode() const {
  return FMarketType == TMarketType::mtKOSDAQ ? "001" : "01";
}

std::string TCompIndexChartForm2::RespName() const {
  const std::string name = platform::Trim(FRespUpjongItem.Name);
  return name.empty() ? MarketKorName() : name;
}

const std::vector<std::string>& TCompIndexChartForm2::UpjongCodeMRU() const {
  TAVU_DCHECK_GUI_THREAD();
  // A static empty list lets this return a reference even before ShowForm has created the
  // recent-sector store.
  static const std::vector<std::string> kNone;
  return FUpjongCodeMRU ? FUpjongCodeMRU->Codes() : kNone;
}

// The two index codes have lists of their own; any other code is looked up by the data id of the
// sector in this window's market. The result can be null, and callers must check it.
CompIndexItems::TCompositeIndexChartItems* TCompIndexChartForm2::ChartItemsOf(
    const std::string& upCode) const {
  if (upCode == "01") return &CompIndexItems::KospiIndexChartItems();
  if (upCode == "001") return &CompIndexItems::KosdaqIndexChartItems();
  return CompIndexItems::UpjongChartCore().ChartItems(
      CompIndexItems::TUpjongChartCore::GetDataId(upCode, FMarketType));
}

// ----- Showing -----

void TCompIndexChartForm2::ShowForm(TMarketType marketType) {
  TAVU_DCHECK_GUI_THREAD();
  // A visible window is only brought forward, so the sector chosen in it and its size are left
  // alone.
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  // Must be set before the steps below: the saved position's name, the index code, the caption and
  // IsKnownUpjongCode all depend on it.
  FMarketType = marketType;
  const std::string sizePosName = MarketEngName() + "_ChartForm";
  foundation_ui::LoadFormSizePos(this, sizePosName, MySettings().FormsJO());
  TUpjongItem own;
  own.MarketType = marketType;
  own.Code = MarketUpCode();
  own.Name = CompIndexItems::UpjongItems().UpjongName(own.Code);
  SelectUpjong(own);
  const bool kosdaq = marketType == TMarketType::mtKOSDAQ;
  // Each market has its own history file. The predicate ties codes to this market, so a KOSDAQ
  // code such as "001" is not known in a KOSPI window, where codes have two characters.
  FUpjongCodeMRU = std::make_unique<ChartPage::TStockCodeMRU>(
      CompIndexDataFile(kosdaq ? "data/KosdaqUpjong_history.data" : "data/KospiUpjong_history.data"),
      [this](const std::string& code) { return IsKnownUpjongCode(code); });
  FUpjongCodeMRU->Load();
  MQTTClient().Subscribe(TopPicksTopic(kosdaq ? "1001" : "0001"));
  foundation_ui::LoadControlHeight(this, FChartForm->parentWidget(), MySettings().ControlsJO());
  UpdateCaption();
  if (CompIndexItems::TCompositeIndexChartItems* items = ChartItemsOf(FReqUpjongItem.Code);
      items != nullptr && items->Count() > 0) {
    // The series is already in memory, so the chart is drawn without waiting for the answer.
    // Marking the sector as answered comes first, because the payload takes its name from
    // FRespUpjongItem and DoItemChange needs the two codes to agree.
    FRespUpjongItem = FReqUpjongItem;
    UpdateChartJA(*items);
  }
  UpdateHeader();
  FillUpjongComboBox();
  UpdateUpDownCounts();
  show();
  // Applies the stored choice for this market without writing it back, unlike
  // SidePanelButtonClick.
  ApplySidePanel(kosdaq ? MySettings().ShowKOSDAQStockInfo() : MySettings().ShowKOSPIStockInfo());
  FStockIndexDataVST->SetMarketType(marketType);
  FStockIndexDataVST->LoadData();
  // Page navigation and the tree map start once in a window's life; showing the same window again
  // must not reload them.
  if (!FShown) {
    FShown = true;
    FEdgeBrowser->Navigate(ChartPage::IndexChartURL(ChartHostURL(), platform::Now()));
    FChartForm->ShowForm(
        ChartPage::MarketCapTile(kosdaq),
        [](const std::string& title) {
          market_charts::Log("트리맵차트", "트리맵차트|헤더클릭|ID=%s", {title});
        },
        {});
    FChartForm->LoadChartData();
    FAutoChartDataLoadTimer->SetEnabled(true);
  }
}

void TCompIndexChartForm2::SelectUpjong(const TUpjongItem& item) {
  TAVU_DCHECK_GUI_THREAD();
  // Set before the requests go out, because DoItemsLoaded accepts an answer only when its code
  // matches this item. A newer choice thereby makes answers to the earlier one stale.
  FReqUpjongItem = item;
  const int dataId = item.Code == "01" || item.Code == "001"
                         ? (item.Code == "01" ? CompIndexItems::kKospiIndexChartDataId
                                              : CompIndexItems::kKosdaqIndexChartDataId)
                         : CompIndexItems::TUpjongChartCore::GetDataId(item.Code, item.MarketType);
  // Without a positive data id nothing is requested, and the counted channel stays where it was.
  if (dataId <= 0) return;
  ProtoClient().SendReqDataItems(dataId, 0);
  ProtoClient().SendReqDataItems(CompIndexItems::kDailyJisuSPDataId, kDailyFlowsMaxCount);
  FDailyJisuSPVST->SetUpjongCode(item.Code);
  FDailyJisuSPVST->LoadData();
  UpdateUpDownCounts();
  // The old channel is given up before the new one is counted, so this window holds one count at a
  // time. Going from "01" to "05" in KOSPI releases "0001" and adds "0005"; choosing the same
  // sector again ends with the same single count.
  if (!FLastJisuUpCode.empty()) MQTTClient().RemoveChannelRefCount(FLastJisuUpCode);
  FLastJisuUpCode = SectorLongCode(item.Code, item.MarketType);
  MQTTClient().AddChannelRefCount(FLastJisuUpCode);
}

void TCompIndexChartForm2::UpdateCaption() {
  setWindowTitle(QString::fromStdString(MarketKorName() + " 차트"));
}

// ----- Payloads -----

void TCompIndexChartForm2::UpdateJisuUiSettingsDataJO(TJsonObject& baseJO,
                                                      const TJsonArray& uiSettingsDataJA) {
  baseJO["UIJISU"] = uiSettingsDataJA;
}

void TCompIndexChartForm2::UpdateChartJA(CompIndexItems::TCompositeIndexChartItems& items) {
  setWindowOpacity(1);
  if (!isVisible()) show();
  const TJsonArray points = items.ToChartJA();
  // Too short a series leaves the previous payload and chart in place: 10 points stop here, 11 go
  // on.
  if (points.size() < static_cast<size_t>(kMinChartPoints)) return;
  TJsonArray ui;
  bool malformedSettings = false;
  // The page's saved settings are read again for each payload, so an array stored by DoWebMessage
  // takes effect with the next one. Malformed settings are logged and left out, and the chart is
  // still sent.
  const bool hasUi =
      ChartPage::ReadSettingsArrayFile(FChartSettingsFileName, ui, &malformedSettings);
  if (malformedSettings) {
    market_charts::Log(kCompIndexChartTag, "ChartJisuUiSettings|malformed, left out|%s",
                       {FChartSettingsFileName});
  }
  // The name comes from FRespUpjongItem, so callers must set that before calling.
  FChartJsonText =
      ChartPage::IndexChartJO(MarketEngName(), RespName(), points, hasUi ? &ui : nullptr).dump();
  if (IsPageReady()) {
    LoadChart();
  } else {
    FDeferLoadJATimer->SetEnabled(true);
  }
  market_charts::Log(kCompIndexChartTag, "%s|%s|%s",
                     {MarketEngName(), MarketEngName(), FChartJsonText});
}

void TCompIndexChartForm2::LoadChart() {
  // Stops the polling whichever caller got here first: the timer, the page's load event or
  // UpdateChartJA.
  FDeferLoadJATimer->SetEnabled(false);
  if (FChartJsonText.empty()) return;
  App2Web(ChartPage::kCmdChart, FChartJsonText);
  // The flows follow the chart each time, since a page that has just loaded has neither.
  SendExtChart();
}

void TCompIndexChartForm2::SendExtChart() {
  const auto item = CompIndexItems::DailyJisuSPItems().Item(FReqUpjongItem.Code);
  // The flows are requested apart from the chart and may arrive later. In that case DoItemChange
  // calls this again when the sector's item is added or updated.
  if (!item) return;
  FExtChartJsonText =
      ChartPage::IndexExtChartJO(MarketEngName(), RespName(), item->Data()).dump();
  // The text is rebuilt even when the page isn't ready, but it isn't queued; the next LoadChart
  // builds it afresh from the list.
  if (IsPageReady()) App2Web(ChartPage::kCmdExtChart, FExtChartJsonText);
}

void TCompIndexChartForm2::SendRealtimePoint(const TJsonArray& itemJA) {
  // Live points aren't kept for later, unlike the chart payload.
  if (!IsPageReady()) return;
  TJsonArray point = TJsonArray::array();
  try {
    CompIndexItems::TCompositeIndexChartItems::ToItemChartItemJA(
        CompIndexItems::TCompositeIndexChartTraits::FromJA(itemJA), point);
  } catch (const std::exception&) {
    // A change whose JSON can't be converted costs only this one point; the exception must not
    // escape into the message dispatch.
    return;
  }
  // The converter appends to the array, so an empty one means it produced no point, and point[0]
  // would not exist.
  if (point.empty()) return;
  const TJsonObject payload = ChartPage::IndexRealtimeJO(MarketEngName(), point[0]);
  if (payload.is_null()) return;
  App2Web(ChartPage::kCmdRealtime, payload.dump());
}

void TCompIndexChartForm2::DoWebMessage(const std::string& messageText) {
  TAVU_DCHECK_GUI_THREAD();
  TJsonArray ui;
  switch (ChartPage::ReadWebMessageArray(messageText, "UI", ui)) {
    case ChartPage::TWebMessageRead::wmRead:
      // A failed write is only logged. The chart on screen isn't redrawn, because the array came
      // from the page itself.
      if (!ChartPage::WriteSettingsArrayFile(FChartSettingsFileName, ui)) {
        market_charts::Log(kCompIndexChartTag, "ChartJisuUiSettings|not written|%s",
                           {FChartSettingsFileName});
      }
      return;
    case ChartPage::TWebMessageRead::wmTooLarge:
      market_charts::Log(kCompIndexChartTag, "WebMessage|ignored: %d bytes",
                         {static_cast<int64_t>(messageText.size())});
      return;
    default:
      return;
  }
}

// ----- Header -----

void TCompIndexChartForm2::UpdateHeader() {
  const auto item = CompIndexItems::CompositeIndexItems().Item(SectorLongCode(FReqUpjongItem.Code, FMarketType));
  // With no item yet the labels keep their text; DoItemChange calls this again when the item
  // arrives.
  if (!item) return;
  const CompIndexItems::TCompositeIndexData& data = item->Data();
  // One style, chosen by the sign of data.CH, serves all three labels, so they can't differ in
  // colour.
  const QString style = QString::fromStdString(SignColorStyle(data.CH));
  FValueLabel->setText(QString::fromStdString(platform::Format("%.2f", data.C)));
  // The mark carries the sign, so the number is printed without it: -3.5 gives the mark and
  // "3.50". The next label keeps its sign and adds a plus above zero: 0.5 gives "+0.50%", -0.5
  // gives "-0.50%" and 0 gives "0.00%".
  FChangeLabel->setText(QString::fromStdString(
      UpDownMark(data.CH) + platform::Format("%.2f", data.CH < 0 ? -data.CH : data.CH)));
  FCRLabel->setText(QString::fromStdString(
      platform::Format(data.CR > 0 ? "+%.2f%%" : "%.2f%%", data.CR)));
  for (QLabel* label : {FValueLabel, FChangeLabel, FCRLabel}) label->setStyleSheet(style);
}

void TCompIndexChartForm2::UpdateUpDownCounts() {
  const auto item = CompIndexItems::Shared::TodayCompIndexItems().Item(
      SectorLongCode(FReqUpjongItem.Code, FMarketType));
  if (!item || !item->Data().IsValid()) {
    // Hides the panel when counts are missing or invalid, so that the previous sector's numbers
    // don't stay beside a new one.
    FUpDownPanel->hide();
    return;
  }
  const auto& data = item->Data();
  FUpLabel->setText(QString::fromStdString(platform::Format(
      "상승 %.0n(↑ %.0n)", static_cast<double>(data.cntup), static_cast<double>(data.cnthigh))));
  FDownLabel->setText(QString::fromStdString(
      platform::Format("하락 %.0n(↓ %.0n)", static_cast<double>(data.cntdown),
                       static_cast<double>(data.cntlow))));
  FUpDownPanel->show();
}

// ----- Item changes and loads -----

void TCompIndexChartForm2::DoItemChange(const TMsgCustomItemChange& message) {
  // Between a request and its answer the page still shows the old sector. If "05" is chosen while
  // "01" is drawn, its live points would land on the wrong chart, so changes are ignored until
  // DoItemsLoaded makes the codes equal.
  if (FReqUpjongItem.Code.empty() || FReqUpjongItem.Code != FRespUpjongItem.Code) return;
  const std::string& code = FReqUpjongItem.Code;
  const bool addOrUpdate = message.ChangeType == TItemChangeType::icAdd ||
                           message.ChangeType == TItemChangeType::icUpdate;
  const int dataId = message.DataId;
  if (dataId == CompIndexItems::kKospiIndexChartDataId || dataId == CompIndexItems::kKosdaqIndexChartDataId) {
    const bool kospi = dataId == CompIndexItems::kKospiIndexChartDataId;
    if (addOrUpdate && code == (kospi ? "01" : "001")) SendRealtimePoint(message.ItemJA);
    return;
  }
  // Sector series use a range of data ids whose end is exclusive. The id is turned back into a
  // sector code and compared, so changes to other sectors stop here.
  if (dataId >= CompIndexItems::kKospiSectorDataIdBase && dataId < CompIndexItems::kSectorDataIdEnd) {
    if (CompIndexItems::TUpjongChartCore::GetUpCode(dataId) == code && ChartItemsOf(code) != nullptr) {
      SendRealtimePoint(message.ItemJA);
    }
    return;
  }
  switch (dataId) {
    case CompIndexItems::kCompositeIndexDataId:
      // Items of this list carry the long code. In a KOSPI window "0001" becomes "01" and can
      // match, while "1001" becomes empty and can't.
      if (addOrUpdate && SectorShortCode(message.ItemId, FMarketType) == code) UpdateHeader();
      return;
    case CompIndexItems::kDailyJisuSPDataId:
      // This list uses the short code as its item id, so it is compared directly.
      if (addOrUpdate && IsPageReady() && message.ItemId == code) SendExtChart();
      return;
    case CompIndexItems::Shared::kTodayCompIndexDataId:
      if (SectorShortCode(message.ItemId, FMarketType) == code) UpdateUpDownCounts();
      return;
    default:
      return;
  }
}

void TCompIndexChartForm2::DoItemsLoaded(int dataId) {
  std::string code;
  if (dataId == CompIndexItems::kKospiIndexChartDataId) {
    code = "01";
  } else if (dataId == CompIndexItems::kKosdaqIndexChartDataId) {
    code = "001";
  } else {
    code = CompIndexItems::TUpjongChartCore::GetUpCode(dataId);
  }
  // Every list's load message comes through here. The test drops those that give no sector code,
  // and late answers for a sector that is no longer the requested one.
  if (code.empty() || code != FReqUpjongItem.Code) return;
  CompIndexItems::TCompositeIndexChartItems* items = ChartItemsOf(code);
  if (items == nullptr) return;
  // Must come before UpdateChartJA, which names the chart after this item. From here on
  // DoItemChange lets live changes through.
  FRespUpjongItem = FReqUpjongItem;
  UpdateChartJA(*items);
  UpdateCaption();
  UpdateHeader();
  FUpjongNameLabel->setText(QString::fromStdString(platform::Trim(FReqUpjongItem.Name)));
  FUpjongNameLabel->show();
  // A sector joins the recent ones when its series has loaded, not when it is chosen, so a request
  // without an answer leaves no trace there.
  AddUpjongCodeMRU(code);
}

// ----- Sector box -----

bool TCompIndexChartForm2::IsKnownUpjongCode(const std::string& code) const {
  // Checking the length first turns away half-typed text cheaply: "00" is not yet a KOSDAQ code,
  // "001" may be. The market is compared as well.
  const size_t length = FMarketType == TMarketType::mtKOSDAQ ? 3 : 2;
  if (code.size() != length) return false;
  const auto item = CompIndexItems::UpjongItems().Item(code);
  return item && item->Data().MarketType == FMarketType;
}

bool TCompIndexChartForm2::SelectUpjongCode(const std::string& code) {
  if (!IsKnownUpjongCode(code)) return false;
  // The item can be dereferenced because IsKnownUpjongCode has just found it in the same list.
  SelectUpjong(CompIndexItems::UpjongItems().Item(code)->Data());
  return true;
}

void TCompIndexChartForm2::AddUpjongCodeMRU(const std::string& code) {
  if (!FUpjongCodeMRU) return;
  FUpjongCodeMRU->Add(code);
  FillUpjongComboBox();
}

void TCompIndexChartForm2::FillUpjongComboBox() {
  // Clearing, adding and setting the text all can emit editTextChanged. Without the flag
  // UpjongComboBoxChange would take them for typing and select a sector or open the list.
  FDisableEvent = true;
  FUpjongComboBox->clear();
  for (const std::string& code : UpjongCodeMRU()) {
    const std::string name = CompIndexItems::UpjongItems().UpjongName(code);
    FUpjongComboBox->addItem(QString::fromStdString(code + " " + name),
                             QString::fromStdString(code));
  }
  // Puts the requested code back in the box, since clear() also empties the edit text.
  FUpjongComboBox->setEditText(QString::fromStdString(FReqUpjongItem.Code));
  FDisableEvent = false;
}

TUpjongListForm& TCompIndexChartForm2::GetUpjongListForm() {
  // Created on first need and then reused. If the list has been deleted, the QPointer is null and
  // a new one is made.
  if (!FUpjongListForm) {
    FUpjongListForm = new TUpjongListForm(this);
    FUpjongListForm->OnUpjongSelect = [this](const TUpjongListForm::TUpjongItemPtr& item) {
      if (item) SelectUpjong(item->Data());
    };
  }
  return *FUpjongListForm;
}

bool TCompIndexChartForm2::IsUpjongListShowing() const {
  return FUpjongListForm && FUpjongListForm->IsShowing();
}

void TCompIndexChartForm2::UpjongComboBoxChange() {
  if (FDisableEvent) return;
  const std::string text = platform::Trim(FUpjongComboBox->currentText().toStdString());
  // A complete code is selected as soon as its last character is typed, without Enter. In a KOSPI
  // window "0" opens or filters the list, and a following "5" selects "05" if that sector exists.
  if (IsKnownUpjongCode(text)) {
    if (IsUpjongListShowing()) FUpjongListForm->close();
    SelectUpjongCode(text);
    return;
  }
  if (IsUpjongListShowing()) {
    FUpjongListForm->Filter(text);
    return;
  }
  // Places the list at the box's lower left corner in screen coordinates, because it is shown at a
  // global position.
  const QPoint pos = FUpjongComboBox->mapToGlobal(QPoint(0, FUpjongComboBox->height()));
  GetUpjongListForm().ShowForm(FMarketType, text, pos, false);
  FUpjongListForm->resize(FUpjongComboBox->width() * 2, kCompIndexListHeight);
}

void TCompIndexChartForm2::UpjongComboBoxEnter() {
  // With the list open, Enter takes the list's choice over the typed text. Otherwise the text must
  // be a full code, and SelectUpjongCode ignores anything else.
  if (IsUpjongListShowing()) {
    FUpjongListForm->SelectAndClose();
    return;
  }
  SelectUpjongCode(platform::Trim(FUpjongComboBox->currentText().toStdString()));
}

void TCompIndexChartForm2::SearchButtonClick() {
  SearchUpjongFormCore().ShowForm(
      FMarketType,
      [self = QPointer<TCompIndexChartForm2>(this)](const TUpjongListForm::TUpjongItemPtr& item) {
        if (self && item) self->SelectUpjong(item->Data());
      },
      this);
}

// ----- Side panel -----

void TCompIndexChartForm2::SidePanelButtonClick() {
  // Flips the stored setting of this window's market, not the panel's current state, and saves it
  // at once, so the next window of that market opens the same way.
  const bool open = FMarketType == TMarketType::mtKOSDAQ ? !MySettings().ShowKOSDAQStockInfo()
                                                         : !MySettings().ShowKOSPIStockInfo();
  if (FMarketType == TMarketType::mtKOSDAQ) {
    MySettings().SetShowKOSDAQStockInfo(open);
  } else {
    MySettings().SetShowKOSPIStockInfo(open);
  }
  MySettings().SaveToFile();
  ApplySidePanel(open);
  if (open) PcAdCore().Execute();
}

void TCompIndexChartForm2::ApplySidePanel(bool open) {
  FSidePanel->setVisible(open);
  FSidePanelButton->setText(QString::fromUtf8(open ? "▶" : "◀"));
  FSidePanelButton->setToolTip(QString::fromUtf8(open ? kCompIndexCloseHint : kCompIndexOpenHint));
}

// ----- Events -----

bool TCompIndexChartForm2::eventFilter(QObject* watched, QEvent* event) {
  // A press on a tab is consumed here; other presses go on to the base class.
  if (event->type() == QEvent::MouseButtonPress) {
    for (int i = 0; i < 2; ++i) {
      if (watched == FTabLabels[i]) {
        SelectTab(i);
        return true;
      }
    }
  }
  if (IsEditableBoxEvent(FUpjongComboBox, watched) && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        UpjongComboBoxEnter();
        return true;
      // The arrows and Escape are consumed even when no list is showing, so the combo box doesn't
      // handle them itself and step through the recent sectors.
      case Qt::Key_Up:
        if (IsUpjongListShowing()) FUpjongListForm->MoveUp();
        return true;
      case Qt::Key_Down:
        if (IsUpjongListShowing()) FUpjongListForm->MoveDown();
        return true;
      case Qt::Key_Escape:
        if (IsUpjongListShowing()) FUpjongListForm->close();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TCompIndexChartForm2::closeEvent(QCloseEvent* event) {
  FAutoChartDataLoadTimer->SetEnabled(false);
  // A window that never went through ShowForm has no market, and so no name to save its position
  // under.
  if (FMarketType != TMarketType::mtNone) {
    foundation_ui::SaveFormSizePos(this, MarketEngName() + "_ChartForm", MySettings().FormsJO());
    foundation_ui::SaveControlHeight(this, FChartForm->parentWidget(), MySettings().ControlsJO());
    MySettings().SaveToFile();
  }
  // Called last: the size and panel height are saved while the window is still whole, before the
  // accepted close leads to its deletion.
  QWidget::closeEvent(event);
}

TUpjongListForm* TCompIndexChartForm2::UpjongListForm() const { return FUpjongListForm.data(); }
