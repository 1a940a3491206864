/*
 * Keeps a pool of chart windows and feeds each with the data of one stock. The core picks the
 * window for a stock, gathers the codes asked for and sends their server requests together when
 * its timer fires. A window changes stock in InternalSetStockCode, which starts the request and
 * the delayed refresh of its labels and panels; the candles arrive in UpdateChartJA, are kept as
 * JSON text and go to the browser page through LoadChart once the page is loaded. FDisableEvent
 * and FDisableStockCodeMsg keep changes made by the code itself from being handled as the user's
 * or announced again.
 */
#include "app/forms/chart_main.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>

#include "app/client/client_dialogs.h"
#include "app/client/client_messages.h"
#include "app/client/page_urls.h"
#include "app/client/proto_client.h"
#include "app/client/ui/main_dm.h"
#include "app/forms/chart_tools/chart_stock_panels.h"
#include "app/forms/stock_pickers.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/ui_utils.h"
#include "platform/date_time.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/web_view.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

constexpr int kClientWidth = 1200;
constexpr int kClientHeight = 800;
constexpr int kTopPanelHeight = 34;
constexpr int kStockComboWidth = 150;
constexpr int kStockListHeight = 320;
constexpr size_t kExtChartLogLimit = 255;

constexpr char kChartTag[] = "차트";
constexpr char kExtChartTag[] = "기타차트";
constexpr char kSPDetailTag[] = "상세수급";
constexpr char kChartCaptionFormat[] = "%s(%s)";

void LogChart(std::string_view tag, std::string_view format,
              std::initializer_list<platform::FormatArg> args) {
  MyDebug().DebugOutput(format, args, false, true, tag);
}

// Nothing runs until the caller enables the timer. A callback that should run once has to switch
// the timer off itself, as the request timer's does.
std::unique_ptr<platform::Timer> StoppedTimer(int intervalMs, std::function<void()> onTimer) {
  auto timer = std::make_unique<platform::Timer>();
  timer->SetEnabled(false);
  timer->SetInterval(intervalMs);
  timer->SetOnTimer(std::move(onTimer));
  return timer;
}

// A timer that stops itself before it acts.
std::unique_ptr<platform::Timer> OneShotTimer(int intervalMs, std::function<void()> action) {
  auto timer = std::make_unique<platform::Timer>();
  timer->SetEnabled(false);
  timer->SetInterval(intervalMs);
  platform::Timer* self = timer.get();
  timer->SetOnTimer([self, action = std::move(action)] {
    // Switched off before the action, so that an action which enables the timer again is not
    // undone afterwards.
    self->SetEnabled(false);
    if (action) action();
  });
  return timer;
}

// Holding the core by pointer lets the singleton exist while it is empty, and ExistingChartCore
// then answers null instead of building the windows.
struct TChartCoreHolder {
  std::unique_ptr<TChartCore> core;
};

// The recent list's test of a code: one that has no name in the stock list counts as unknown.
bool IsKnownStockName(const std::string& code) { return !StockItems().StockName(code).empty(); }

}  // namespace

// ----- TChartCore -----

TChartCore::TChartCore() {
  FReqTimer = StoppedTimer(kReqIntervalMs, [this] {
    FReqTimer->SetEnabled(false);
    InternalCheckRequests();
  });
  // The whole pool is built here, and later calls only choose among these windows. The core is not
  // registered yet, so a window's constructor must not call ChartCore(): it would find no core and
  // start building a second one.
  for (int chartId = 0; chartId < kMaxChartFormCount; ++chartId) {
    FList.emplace_back(new TChartForm(chartId));
  }
}

TChartCore::~TChartCore() {
  // Each window's destructor calls back into RemoveForm and CheckRequests. The flag makes both
  // return at once; otherwise CheckRequests would use the timer that is already gone.
  FIsDestroying = true;
  FReqTimer.reset();
  // The list is emptied before the windows are deleted, so that Forms() cannot hand out one that
  // is half destroyed. A window deleted earlier has left a null pointer, and deleting null does
  // nothing.
  const auto forms = std::move(FList);
  FList.clear();
  for (const QPointer<TChartForm>& form : forms) delete form.data();
}

std::vector<TChartForm*> TChartCore::Forms() const {
  TAVU_DCHECK_GUI_THREAD();
  std::vector<TChartForm*> forms;
  // A QPointer turns null when its window is deleted elsewhere, so callers get live windows only.
  // The plain pointers returned are meant for use at once, not for keeping.
  for (const QPointer<TChartForm>& form : FList) {
    if (form) forms.push_back(form.data());
  }
  return forms;
}

int TChartCore::ShowingCount() const {
  int count = 0;
  for (TChartForm* form : Forms()) count += form->isVisible() ? 1 : 0;
  return count;
}

TChartForm* TChartCore::GetLastActivatedChartForm() const {
  TAVU_DCHECK_GUI_THREAD();
  std::vector<TChartForm*> forms = Forms();
  // Latest activation first; the stable sort leaves windows with equal times in pool order. The
  // loop below then passes over hidden windows, so the result is the visible window used last, or
  // null when none is visible.
  std::stable_sort(forms.begin(), forms.end(), [](const TChartForm* a, const TChartForm* b) {
    return a->LastActivateTime() > b->LastActivateTime();
  });
  for (TChartForm* form : forms) {
    if (form->isVisible()) return form;
  }
  return nullptr;
}

void TChartCore::ShowForm(const std::string& stockCode, const ChartPage::TChartMarkerData* marker) {
  TAVU_DCHECK_GUI_THREAD();
  TChartForm* chosen = nullptr;
  // A visible window is reused before a hidden one is opened: with windows 0 and 2 visible and 2
  // activated last, window 2 takes the new stock. Only when none is visible does the first hidden
  // one get it.
  if (ShowingCount() > 0) {
    chosen = GetLastActivatedChartForm();
  } else {
    for (TChartForm* form : Forms()) {
      if (!form->isVisible()) {
        chosen = form;
        break;
      }
    }
  }
  if (chosen != nullptr) chosen->ShowForm(stockCode, false, marker);
}

void TChartCore::ShowNewForm(const std::string& stockCode) {
  TAVU_DCHECK_GUI_THREAD();
  if (!IsNewChartFormAvailable()) {
    client_detail::ShowInformation(kNoMoreChartText);
    return;
  }
  for (TChartForm* form : Forms()) {
    if (!form->isVisible()) {
      form->ShowForm(stockCode, false, nullptr);
      return;
    }
  }
}

// Counts visible windows, so closing one frees its place at once.
bool TChartCore::IsNewChartFormAvailable() const { return ShowingCount() < FMaxChartFormCount; }

void TChartCore::CheckRequests(const std::string& reqStockCode) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying) return;
  // A code asked for again only gets a new time, so A, B, A leaves two entries, A and then B. An
  // empty code queues nothing but still starts the timer, which brings the table of shown stocks
  // up to date.
  if (!reqStockCode.empty()) {
    const auto it = std::find_if(FReqDic.begin(), FReqDic.end(),
                                 [&](const auto& entry) { return entry.first == reqStockCode; });
    if (it != FReqDic.end()) {
      it->second = platform::Now();
    } else {
      FReqDic.emplace_back(reqStockCode, platform::Now());
    }
  }
  FReqTimer->SetEnabled(true);
}

void TChartCore::InternalCheckRequests() {
  // Taken out before sending, so that a code queued while the requests go out lands in a fresh
  // list. The clear is needed because a moved-from container is not guaranteed to be empty.
  const auto requests = std::move(FReqDic);
  FReqDic.clear();
  for (const auto& [code, queued] : requests) {
    ProtoClient().SendReqDayCandles(code);
    for (const ChartPage::TStockDataItemRequest& request : ChartPage::kStockDataItemRequests) {
      ProtoClient().SendReqDataItem(request.DataId, code, request.ExtraI);
    }
  }
  // Mark and sweep: every code is set to 0, those still in a window get the current time, and what
  // stayed 0 is erased. With X and Y in the table and only Y left in a window, X goes.
  for (auto& [code, seen] : FStockCodeDic) seen = 0;
  const platform::TDateTime now = platform::Now();
  for (TChartForm* form : Forms()) {
    if (!form->StockCode().empty()) FStockCodeDic[form->StockCode()] = now;
  }
  std::erase_if(FStockCodeDic, [](const auto& entry) { return entry.second == 0; });
}

void TChartCore::RemoveForm(TChartForm* form) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying) return;
  // Entries whose window has already been deleted are swept out along with the given one.
  std::erase_if(FList, [form](const QPointer<TChartForm>& f) { return f.isNull() || f == form; });
}

void TChartCore::Iterate(const TChartFormIter& iter) const {
  TAVU_DCHECK_GUI_THREAD();
  for (TChartForm* form : Forms()) iter(*form);
}

void TChartCore::CheckCloseStockListForm() {
  TAVU_DCHECK_GUI_THREAD();
  for (TChartForm* form : Forms()) {
    if (form->isVisible()) form->CheckCloseStockListForm();
  }
}

void TChartCore::CloseForms() {
  TAVU_DCHECK_GUI_THREAD();
  // The loop runs over the copy that Forms() returns, so a change of FList during a close cannot
  // upset it.
  for (TChartForm* form : Forms()) form->close();
}

TChartCore& ChartCore() {
  if (TChartCore* existing = ExistingChartCore()) return *existing;
  // Made before its holder, so that what the windows create first (the settings) is finalized
  // after them.
  auto core = std::make_unique<TChartCore>();
  TChartCoreHolder& holder = platform::Singleton<TChartCoreHolder>::Instance();
  holder.core = std::move(core);
  return *holder.core;
}

TChartCore* ExistingChartCore() {
  TChartCoreHolder* holder = platform::Singleton<TChartCoreHolder>::TryInstance();
  return holder != nullptr ? holder->core.get() : nullptr;
}

// ----- TChartForm: creation -----

TChartForm::TChartForm(int chartId)
    : QWidget(nullptr, Qt::Window),
      FChartId(chartId),
      FStockCodeMRU(platform::ProgramFolder() / kStockHistoryFile, IsKnownStockName),
      FStockListForm(std::make_unique<TStockBoxList>([this](const TStockItemPtr& stock) {
        if (stock) SetStockCode(stock->StockCode());
      })) {
  setObjectName(kFormName);
  resize(kClientWidth, kClientHeight);
  // Must precede the steps below: LoadStockCodeMRU fills the combo box and WebChartInit drives the
  // browser, and both are created here.
  BuildUI();
  MakeTimers();

  // FormCreate
  foundation_ui::LoadFormSizePos(this, std::string(kFormName) + kSizePosSuffix,
                                 MySettings().FormsJO(), false);
  platform::ForceDirectories(platform::ProgramFolder() / "data");
  FChartSettingsFileName = (platform::ProgramFolder() / kChartSettingsFile).string();
  FWebChartURL = ChartPage::StockChartURL(ChartHostURL(), platform::Now());
  LoadStockCodeMRU();
  WebChartInit();
  FShowStockInfoTimer->SetEnabled(true);
  FApplyStockInfoTimer->SetEnabled(true);
  SubscribeMessages();

  // The handler holds a QPointer, so a message handled after the window has been deleted does
  // nothing.
  FHandle = platform::AllocateHWnd(
      [form = QPointer<TChartForm>(this)](platform::WindowMessage& message) {
        if (message.Msg != kForceCloseMsg || !form) return;
        form->FForceClose = true;
        form->close();
      },
      "TChartForm");
}

TChartForm::~TChartForm() {
  // Keeps InternalSetStockCode from creating a new core on behalf of a window that is going.
  FDestroying = true;
  // The panels' lists sit on trees inside the window: they go before the window's children.
  delete FPanels;
  FPanels = nullptr;
  if (FHandle != nullptr) platform::DeallocateHWnd(FHandle);
  // ExistingChartCore and not ChartCore(), which would build a new pool during shutdown. The
  // window leaves the list first, so that the check started next no longer counts its stock as
  // shown.
  if (TChartCore* core = ExistingChartCore()) {
    core->RemoveForm(this);
    core->CheckRequests("");
  }
  FStockCode.clear();
  FStockItem.reset();
  FSubscriptions.Clear();
  foundation_ui::SaveFormSizePos(this, std::string(kFormName) + kSizePosSuffix,
                                 MySettings().FormsJO());
  FreeStockListForm();
}

void TChartForm::BuildUI() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* top = new QWidget(this);
  top->setObjectName("TopPanel");
  top->setFixedHeight(kTopPanelHeight);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(4, 2, 4, 2);
  FStockComboBox = new QComboBox(top);
  FStockComboBox->setObjectName("StockComboBox");
  FStockComboBox->setEditable(true);
  // Without these two settings Qt would add typed text to the list on Enter and complete it
  // inline. The entries must come from FillStockComboBox alone, because choosing one reads the
  // code stored with it.
  FStockComboBox->setInsertPolicy(QComboBox::NoInsert);
  FStockComboBox->setCompleter(nullptr);
  FStockComboBox->setFixedWidth(kStockComboWidth);
  WatchEditableBox(FStockComboBox, this);
  topLayout->addWidget(FStockComboBox);
  FSearchButton = new QPushButton(top);
  FSearchButton->setObjectName("rkGlassButton1");
  // 34 less 6 gives a square of 28 pixels, which fits the 30 left between the row's top and bottom
  // margins of 2.
  FSearchButton->setFixedSize(kTopPanelHeight - 6, kTopPanelHeight - 6);
  // The magnifier of the main window's stock box, at its 16 pixels.
  FSearchButton->setIcon(MainDM().SearchIcon());
  FSearchButton->setIconSize(QSize(16, 16));
  topLayout->addWidget(FSearchButton);
  FStockNameLabel = new QLabel(top);
  FStockNameLabel->setObjectName("StockNameLabel");
  topLayout->addWidget(FStockNameLabel);
  FStockStateLabel = new QLabel(top);
  FStockStateLabel->setObjectName("StockStateLabel");
  FStockStateLabel->hide();
  topLayout->addWidget(FStockStateLabel);
  topLayout->addStretch(1);
  FNewChartFormButton = new QPushButton(QString::fromUtf8("새창"), top);
  FNewChartFormButton->setObjectName("NewChartFormButton");
  topLayout->addWidget(FNewChartFormButton);
  layout->addWidget(top);
  // The header values and score cells: a row of their own under the search row, two lines of
  // captions and values that the search row's height could not hold.
  auto* header = new QWidget(this);
  header->setObjectName("HeaderPanel");
  layout->addWidget(header);

  auto* middle = new QWidget(this);
  middle->setObjectName("ChartPanel");
  auto* middleLayout = new QHBoxLayout(middle);
  middleLayout->setContentsMargins(0, 0, 0, 0);
  middleLayout->setSpacing(0);
  FEdgeBrowser = new platform::qt::TEdgeBrowser(middle);
  FEdgeBrowser->setObjectName("EdgeBrowser");
  middleLayout->addWidget(FEdgeBrowser, 1);
  // The company side panel.
  auto* side = new QWidget(middle);
  side->setObjectName("StockInfoPanel");
  side->hide();
  middleLayout->addWidget(side);
  // The daily investor-flow panel, under the chart with a splitter between them.
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("SPDetailSplitter");
  splitter->setChildrenCollapsible(false);
  splitter->setHandleWidth(4);
  splitter->addWidget(middle);
  auto* bottom = new QWidget(splitter);
  bottom->setObjectName("BottomPanel");
  bottom->hide();
  splitter->addWidget(bottom);
  // Extra height goes to the chart, while the bottom panel keeps its own when the window grows.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 0);
  layout->addWidget(splitter, 1);
  // The panels get the three empty containers made above, so this has to follow their creation.
  FPanels = new TChartStockPanels(this, header, side, bottom);

  // Qt emits this signal for changes made by code as well, so every place that fills or sets the
  // box raises FDisableEvent around it.
  connect(FStockComboBox, &QComboBox::editTextChanged, this, [this] { StockComboBoxChange(); });
  connect(FStockComboBox, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    // The entry shows the stock's name; its code travels as the item data.
    if (FDisableEvent || index < 0) return;
    SetStockCode(FStockComboBox->itemData(index).toString().toStdString());
  });
  connect(FSearchButton, &QPushButton::clicked, this, [this] { SearchButtonClick(); });
  connect(FNewChartFormButton, &QPushButton::clicked, this,
          [this] { ChartCore().ShowNewForm(FStockCode); });
}

void TChartForm::MakeTimers() {
  // The one timer here that repeats: LoadChart runs on each interval and switches it off once the
  // page is ready.
  FDeferLoadJATimer = StoppedTimer(kDeferLoadIntervalMs, [this] { LoadChart(); });
  FApplyStockInfoTimer = OneShotTimer(kApplyStockInfoIntervalMs, [this] { ApplyStockInfo(); });
  FUpdateStockItemUITimer =
      OneShotTimer(kUpdateStockItemUIIntervalMs, [this] { FPanels->UpdateStockItemUI(); });
  FLoadStockInfoWebTimer =
      OneShotTimer(kLoadStockInfoWebIntervalMs, [this] { FPanels->LoadStockInfoWeb(); });
  // The side panel opens as the settings say once the window has settled.
  FShowStockInfoTimer =
      OneShotTimer(kShowStockInfoIntervalMs, [this] { FPanels->ApplyShowStockInfo(); });
}

void TChartForm::SubscribeMessages() {
  FSubscriptions.Add<TMsgStockItemChange>([this](const void*, const TMsgStockItemChange& m) {
    // Compared by object and not by code, so a message about another item object is ignored.
    if (!FStockItem || m.StockItem != FStockItem) return;
    if (m.ChangeType == TItemChangeType::icUpdate) FPanels->UpdateScoreUI(false);
    // A stock removed from the list leaves the window open but empty, since InternalSetStockCode
    // accepts the empty code.
    if (m.ChangeType == TItemChangeType::icRemove) SetStockCode("");
  });
  FSubscriptions.Add<TMsgStockScoreChanged>([this](const void*, const TMsgStockScoreChanged& m) {
    if (!FStockCode.empty() && m.Value() == FStockCode && isVisible()) {
      FPanels->UpdateScoreUI(false);
    }
  });
  FSubscriptions.Add<TMsgStockFinanceDataChanged>(
      [this](const void*, const TMsgStockFinanceDataChanged& m) {
        if (!FStockCode.empty() && m.Value() == FStockCode) FPanels->UpdateStockItemUI();
      });
  FSubscriptions.Add<TMsgCheDataRemote>(
      [this](const void*, const TMsgCheDataRemote& m) { DoMsgCheDataRemote(m.Value()); });
  FSubscriptions.Add<TMsgNewHighPriceData>([this](const void*, const TMsgNewHighPriceData& m) {
    if (!FStockCode.empty() && m.StockCode == FStockCode) {
      SendNewHighPriceData(m.StockCode, m.NewHighPriceData);
    }
  });
  FSubscriptions.Add<TMsgStockSPItemChanged>([this](const void*, const TMsgStockSPItemChanged& m) {
    // Goes through the one-shot timer instead of straight to the panels, so that a run of changes
    // ends in one refresh.
    if (FStockItem && m.Value() == FStockItem) FUpdateStockItemUITimer->SetEnabled(true);
  });
  FSubscriptions.Add<TMsgExtChartItemReceived>(
      [this](const void*, const TMsgExtChartItemReceived& m) {
        const Data::Items::TExtChartValues& values = m.Value();
        if (FStockCode.empty() || values.StockCode != FStockCode || !isVisible()) return;
        const std::string name = FStockItem ? FStockItem->StockName() : std::string();
        // The text is kept so that LoadChart can send it again when the page has been loaded anew.
        FExtChartJsonText = ChartPage::StockExtChartJO(FStockCode, name, values).dump();
        App2Web(ChartPage::kCmdExtChart, FExtChartJsonText);
        const std::string valuesJson = values.ToJA().dump();
        // The log gets only the start of the values, while the page receives them whole.
        LogChart(kExtChartTag, "차트|기타차트|%s|%s|Count=%d|%s",
                 {FStockCode, name, static_cast<int>(values.Arrays.size()),
                  platform::Utf8Copy(valuesJson, 1, kExtChartLogLimit)});
      });
  FSubscriptions.Add<TMsgSPDetailReceived>([](const void*, const TMsgSPDetailReceived& m) {
    const Data::Items::TSPDetails& details = m.Value();
    LogChart(kSPDetailTag, "%s|%s|%s",
             {details.StockCode, StockItems().StockName(details.StockCode),
              details.ToJA().dump()});
  });
  FSubscriptions.Add<TMsgCustomItemChange>([this](const void*, const TMsgCustomItemChange& m) {
    if (m.DataId == kWatchStockDataId) FPanels->UpdateWatchStockUI();
  });
  // The history is read again because its names come from the stock list, which has just changed.
  FSubscriptions.Add<TMsgStockItemsReceived>(
      [this](const void*, const TMsgStockItemsReceived&) { LoadStockCodeMRU(); });
  FSubscriptions.Add<TMsgStockCodeChanged>(
      [this](const void* sender, const TMsgStockCodeChanged& m) {
        DoMsgStockCodeChanged(sender, m.Value());
      });
  FSubscriptions.Add<TMsgClearData>(
      [this](const void*, const TMsgClearData&) { DoMsgClearData(); });
  FSubscriptions.Add<TMsgApplicationActivated>(
      [this](const void*, const TMsgApplicationActivated&) {
        DoMsgApplicationActiveChange(true);
      });
  FSubscriptions.Add<TMsgApplicationDeactivated>(
      [this](const void*, const TMsgApplicationDeactivated&) {
        DoMsgApplicationActiveChange(false);
      });
}

// ----- The browser -----

void TChartForm::WebChartInit() {
  // The command-line page, when given, is already the address.
  FEdgeBrowser->show();
  // Creation ends later, through this callback. Until it reports success, RunScript drops whatever
  // is sent.
  FEdgeBrowser->SetOnCreateWebViewCompleted([this](bool success) {
    FWebView2Enabled = success;
    if (!success) return;
    FEdgeBrowser->show();
    if (FStockItem) {
      setWindowTitle(QString::fromStdString(
          platform::Format(kChartCaptionFormat, FStockItem->StockName(), FStockCode)));
    }
  });
  FEdgeBrowser->SetOnNavigationCompleted([this](bool isSuccess, const std::string& uri) {
    if (uri.empty()) return;
    FWebView2PageLoaded = isSuccess;
    // Candles that came in before the page finished loading are delivered here.
    if (isSuccess) LoadChart();
  });
  FEdgeBrowser->SetOnWebMessageReceived(
      [this](const std::string& jsonText, bool) { DoWebMessage(jsonText); });
  FEdgeBrowser->CreateWebView();
}

void TChartForm::LoadWebPageWebView2() {
  FEdgeBrowser->show();
  // Nothing goes to the page that is being replaced; the new one gets the payloads when loaded.
  FWebView2PageLoaded = false;
  FEdgeBrowser->Navigate(FWebChartURL);
}

void TChartForm::RunScript(const std::string& script) {
  // A script is dropped here, not queued; what has to survive is kept as JSON text and sent again
  // by LoadChart.
  if (!FWebView2Enabled) return;
  FEdgeBrowser->ExecuteScript(script);
}

void TChartForm::App2Web(int cmd, const std::string& paramText) {
  RunScript(ChartPage::App2WebScript(cmd, paramText));
}

void TChartForm::App2Web(int cmd, const TJsonObject& paramJO) { App2Web(cmd, paramJO.dump()); }

void TChartForm::DoWebMessage(const std::string& messageText) {
  TAVU_DCHECK_GUI_THREAD();
  TJsonArray ui;
  // The page reports its display settings as the array "UI". They go to a file, from which
  // UpdateChartJA reads them back into the next chart payload.
  switch (ChartPage::ReadWebMessageArray(messageText, "UI", ui)) {
    case ChartPage::TWebMessageRead::wmRead:
      if (!ChartPage::WriteSettingsArrayFile(FChartSettingsFileName, ui)) {
        LogChart(kChartTag, "ChartUiSettings|not written|%s", {FChartSettingsFileName});
      }
      return;
    case ChartPage::TWebMessageRead::wmTooLarge:
      // Only the size is logged, which keeps an oversized message out of the log too.
      LogChart(kChartTag, "WebMessage|ignored: %d bytes",
               {static_cast<int64_t>(messageText.size())});
      return;
    default:
      return;
  }
}

// ----- Payloads -----

void TChartForm::LoadChart() {
  TAVU_DCHECK_GUI_THREAD();
  if (!IsPageReady()) {
    // With a browser but no loaded page, the timer tries again. Without a browser no retry is
    // started; the end of a later navigation calls this method anyway.
    if (FWebView2Enabled) FDeferLoadJATimer->SetEnabled(true);
    return;
  }
  FDeferLoadJATimer->SetEnabled(false);
  // The high price, the summary and the marker go out only together with a chart; without candles
  // none of them is sent.
  if (!FChartJsonText.empty()) {
    App2Web(ChartPage::kCmdChart, FChartJsonText);
    SendNewHighPriceData(FStockCode);
    App2Web(ChartPage::kCmdStockSummary, ChartPage::StockSummaryJO(FStockCode, FStockItem.get()));
    CheckChartMarketData();
  }
  if (!FExtChartJsonText.empty()) App2Web(ChartPage::kCmdExtChart, FExtChartJsonText);
}

void TChartForm::UpdateChartJA(const std::string& stockCode, const std::string& stockName,
                               const TJsonArray* dayCandlesJA) {
  TAVU_DCHECK_GUI_THREAD();
  // The answer may come after the user has moved to another stock or closed the window; it is then
  // dropped and does not open the window again.
  if (stockCode != FStockCode) return;
  // Undoes the transparency set by Prepare. This happens even without candles, so a null array
  // still brings the window up.
  setWindowOpacity(1);
  // Showing runs showEvent, which starts loading the page anew. FWebView2PageLoaded is then false
  // further down, and the chart waits for the deferred load.
  if (!isVisible()) show();
  if (dayCandlesJA == nullptr) return;
  TJsonArray ui;
  bool malformedSettings = false;
  const bool hasUi =
      ChartPage::ReadSettingsArrayFile(FChartSettingsFileName, ui, &malformedSettings);
  // Settings that cannot be read do not hold up the chart: it is built without them and the log
  // names the file.
  if (malformedSettings) {
    LogChart(kChartTag, "ChartUiSettings|malformed, left out|%s", {FChartSettingsFileName});
  }
  const Data::Types::TNewHighPriceData newHigh =
      FStockItem ? FStockItem->NewHighPriceData() : Data::Types::TNewHighPriceData();
  int malformed = 0;
  FChartJsonText = ChartPage::StockChartJO(stockCode, stockName, *dayCandlesJA, newHigh,
                                           hasUi ? &ui : nullptr, &malformed)
                       .dump();
  // Bad points are left out one by one and only counted, so a single one does not cost the whole
  // chart.
  if (malformed > 0) {
    LogChart(kChartTag, "%s|%s|skipped %d malformed points", {stockCode, stockName, malformed});
  }
  if (FWebView2Enabled) {
    if (FWebView2PageLoaded) {
      LoadChart();
    } else {
      FDeferLoadJATimer->SetEnabled(true);
    }
  }
  LogChart(kChartTag, "%s|%s|%s", {stockCode, stockName, ""});
}

void TChartForm::CheckRealtimeChartJA(const std::string& stockCode, const std::string&,
                                      const TJsonArray& dayCandleJA) {
  TAVU_DCHECK_GUI_THREAD();
  // A live candle is not kept for later: when the page is not ready, this one is lost and a later
  // tick brings the next state.
  if (stockCode != FStockCode || !IsPageReady()) return;
  const TJsonObject payload = ChartPage::StockRealtimeJO(stockCode, dayCandleJA);
  if (payload.is_null()) return;
  App2Web(ChartPage::kCmdRealtime, payload);
}

void TChartForm::SendNewHighPriceData(const std::string& stockCode) {
  TAVU_DCHECK_GUI_THREAD();
  const TStockItemPtr item = StockItems().Find(stockCode);
  // A code missing from the stock list sends default values instead of nothing.
  SendNewHighPriceData(stockCode,
                       item ? item->NewHighPriceData() : Data::Types::TNewHighPriceData());
}

void TChartForm::SendNewHighPriceData(const std::string& stockCode,
                                      const Data::Types::TNewHighPriceData& newHighPriceData) {
  TAVU_DCHECK_GUI_THREAD();
  if (!IsPageReady()) return;
  App2Web(ChartPage::kCmdNewHighPrice, ChartPage::NewHighPriceJO(stockCode, newHighPriceData));
}

void TChartForm::UpdateNewHighPriceDataJO(TJsonObject& baseJO, const std::string& stockCode) const {
  TAVU_DCHECK_GUI_THREAD();
  const TStockItemPtr item = StockItems().Find(stockCode);
  UpdateNewHighPriceDataJO(baseJO,
                           item ? item->NewHighPriceData() : Data::Types::TNewHighPriceData());
}

void TChartForm::UpdateNewHighPriceDataJO(TJsonObject& baseJO,
                                          const Data::Types::TNewHighPriceData& newHighPriceData) {
  TAVU_DCHECK_GUI_THREAD();
  ChartPage::UpdateNewHighPriceDataJO(baseJO, newHighPriceData);
}

void TChartForm::UpdateUiSettingsDataJO(TJsonObject& baseJO, const TJsonArray& uiSettingsDataJA) {
  baseJO["UI"] = uiSettingsDataJA;
}

void TChartForm::CheckChartMarketData() {
  TAVU_DCHECK_GUI_THREAD();
  // ShowForm clears the marker when it gets none, so this sends only one that belongs to the
  // current call. It is sent again each time the chart is loaded.
  if (FChartMarkerData.IsValid()) RunScript(ChartPage::AddMarkerScript(FChartMarkerData));
}

bool TChartForm::IsRealtimeDataVisible(const std::string& stockCode) const {
  TAVU_DCHECK_GUI_THREAD();
  return isVisible() && stockCode == FStockCode && !FChartJsonText.empty();
}

void TChartForm::DoMsgCheDataRemote(const Data::Types::TNetCheData& cheData) {
  if (FStockCode.empty() || cheData.SC != FStockCode || !isVisible() || !FStockItem) return;
  // Ticks during a running interval add nothing: ten of them refresh the panels once, while the
  // candle is offered to the page on each.
  if (!FUpdateStockItemUITimer->Enabled()) FUpdateStockItemUITimer->SetEnabled(true);
  CheckRealtimeChartJA(FStockCode, FStockItem->StockName(),
                       FStockItem->LastDayCandle().ToChartJA());
}

// ----- Stock -----

void TChartForm::ShowForm(const std::string& stockCode, bool disableEvent,
                          const ChartPage::TChartMarkerData* marker) {
  TAVU_DCHECK_GUI_THREAD();
  std::string code = stockCode;
  // A text that is not a known code goes through the list's StockCode lookup; if that finds
  // nothing either, the window stays as it was.
  if (!StockItems().Exists(code)) code = StockItems().StockCode(stockCode);
  if (code.empty()) return;
  // Settled before the stock changes, so that a marker from an earlier call cannot end up on the
  // new chart.
  if (marker != nullptr) {
    FChartMarkerData = *marker;
  } else {
    FChartMarkerData.Clear();
  }
  // The earlier value is restored, not simply false, so that a call made while messages are
  // already off leaves them off.
  const bool disableBefore = FDisableStockCodeMsg;
  if (disableEvent) FDisableStockCodeMsg = true;
  SetStockCode(code);
  FDisableStockCodeMsg = disableBefore;
  // A hidden window is not shown here; it appears when UpdateChartJA gets the answer to the
  // request.
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

void TChartForm::SetStockCode(const std::string& stockCode) {
  TAVU_DCHECK_GUI_THREAD();
  // The same code on a visible window changes nothing. A hidden window goes on even then, because
  // it needs its data requested again.
  if (stockCode != FStockCode || !isVisible()) InternalSetStockCode(stockCode, false);
}

void TChartForm::InternalSetStockCode(const std::string& stockCode, bool force) {
  if (FDisableEvent) return;
  // The stock already on screen is taken again only with force, and only while the list still
  // knows it. That is how Enter, the search button and the clearing of data reload the chart.
  if (stockCode == FStockCode && isVisible()) {
    if (FStockCode.empty() || !StockItems().Exists(FStockCode) || !force) return;
  }
  const TStockItemPtr item = StockItems().Find(stockCode);
  // An unknown code leaves the current stock in place, but an empty one passes and clears the
  // window.
  if (!item && !stockCode.empty()) return;
  // Callers such as SearchButtonClick pass FStockCode itself by reference, so nothing above this
  // line may clear it.
  FStockCode = stockCode;
  FStockItem = item;
  FPanels->SetStock(FStockCode, FStockItem);
  FApplyStockInfoTimer->SetEnabled(true);
  if (FStockItem) FLoadStockInfoWebTimer->SetEnabled(true);
  // A window that is being destroyed uses a core only if there is one, and never causes a new one
  // to be built.
  if (TChartCore* core = ExistingChartCore()) {
    core->CheckRequests(FStockCode);
  } else if (!FDestroying) {
    ChartCore().CheckRequests(FStockCode);
  }
  MySettings().SetLastStockCode(FStockCode);
  MySettings().SaveToFile();
  if (!FDisableStockCodeMsg && !FStockCode.empty()) {
    // Until SendMessage returns, a stock change that a receiver sets off for this window is turned
    // away, so that the switch cannot start again inside itself.
    FDisableEvent = true;
    platform::TMessageManager::DefaultManager().SendMessage(this, TMsgStockCodeChanged(FStockCode));
    FDisableEvent = false;
  }
}

void TChartForm::ApplyStockInfo() {
  FDisableEvent = true;
  if (FStockItem) {
    const std::string name = FStockItem->StockName();
    FStockNameLabel->setText(QString::fromStdString(name));
    const std::string state = FStockItem->StockStateText();
    FStockStateLabel->setText(QString::fromStdString(state));
    FStockStateLabel->setVisible(!state.empty());
    const QString caption =
        QString::fromStdString(platform::Format(kChartCaptionFormat, name, FStockCode));
    if (windowTitle() != caption) setWindowTitle(caption);
    // Released before the recent list is updated; FillStockComboBox raises the flag itself and
    // puts the old value back.
    FDisableEvent = false;
    AddStockCodeMRU(FStockCode);
    FPanels->UpdateStockItemUI();
    return;
  }
  FStockNameLabel->clear();
  FStockStateLabel->clear();
  FStockStateLabel->hide();
  setWindowTitle(QString());
  FDisableEvent = false;
  FPanels->UpdateStockItemUI();
}

void TChartForm::DoMsgStockCodeChanged(const void* sender, const std::string& stockCode) {
  // A stock chosen elsewhere is followed only by the visible chart window used last; the others
  // keep theirs.
  if (sender == this || FDisableEvent || !isVisible()) return;
  TChartCore* core = ExistingChartCore();
  if (core == nullptr || core->GetLastActivatedChartForm() != this) return;
  // The code came from a message, so it is not announced again; otherwise two windows could keep
  // answering each other.
  FDisableStockCodeMsg = true;
  InternalSetStockCode(stockCode, false);
  FDisableStockCodeMsg = false;
}

void TChartForm::DoMsgClearData() {
  if (!isVisible() || StockItems().StockName(FStockCode).empty()) return;
  static std::mt19937 random(std::random_device{}());
  // Both ends of the distribution are included, hence the minus one: a spread of 3000 would give 0
  // to 2999 ms. The random wait spreads the reloads, so that windows told at the same moment do
  // not all ask at once.
  const int delayMs = std::uniform_int_distribution<int>(0, kClearDataReloadSpreadMs - 1)(random);
  AsyncCallEx(delayMs, [form = QPointer<TChartForm>(this)] {
    // The code is read when the delay ends, so a stock picked meanwhile is the one reloaded. Force
    // is needed because the code equals the one shown.
    if (form) form->InternalSetStockCode(form->FStockCode, true);
  });
}

// ----- Recent stocks and the search box -----

void TChartForm::AddStockCodeMRU(const std::string& stockCode) {
  // An unknown code leaves the box alone; otherwise it is filled again and its first entry becomes
  // current.
  if (FStockCodeMRU.Add(stockCode) == ChartPage::TStockCodeMRU::TAddResult::arUnknown) return;
  FillStockComboBox();
}

void TChartForm::SaveStockCodeMRU() { FStockCodeMRU.Save(); }

void TChartForm::LoadStockCodeMRU() {
  // Each window has its own copy of the one history file, and reading it anew picks up what other
  // windows have saved.
  FStockCodeMRU.Clear();
  FStockCodeMRU.Load();
  FillStockComboBox();
}

void TChartForm::FillStockComboBox() {
  const bool disableBefore = FDisableEvent;
  // Clearing and filling change the edit text, which would otherwise be taken for typing and open
  // the stock list. The old value is put back because a caller may have raised the flag already.
  FDisableEvent = true;
  FStockComboBox->clear();
  for (const std::string& code : FStockCodeMRU.Codes()) {
    FStockComboBox->addItem(QString::fromStdString(StockItems().StockName(code)),
                            QString::fromStdString(code));
  }
  if (!FStockCodeMRU.Codes().empty()) FStockComboBox->setCurrentIndex(0);
  FDisableEvent = disableBefore;
}

TStockListForm* TChartForm::StockListForm() const { return FStockListForm->Form(); }

TStockListForm& TChartForm::GetStockListForm() { return FStockListForm->Get(); }

bool TChartForm::IsStockListFormShowing() const { return FStockListForm->IsShowing(); }

void TChartForm::FreeStockListForm() { FStockListForm->Free(); }

void TChartForm::ShowStockListForm(bool clearFilter) {
  const std::string text =
      clearFilter ? std::string() : platform::Trim(FStockComboBox->currentText().toStdString());
  // An open list is only filtered again, so it does not move or reopen with each key typed.
  if (IsStockListFormShowing()) {
    FStockListForm->Form()->Filter(text);
    return;
  }
  TStockListForm& list = GetStockListForm();
  list.resize(list.width(), kStockListHeight);
  // The point is the lower left corner of the combo box in screen coordinates, so the list opens
  // right below it.
  list.ShowForm(text, FStockComboBox->mapToGlobal(QPoint(0, FStockComboBox->height())), false);
}

void TChartForm::CheckCloseStockListForm() {
  TAVU_DCHECK_GUI_THREAD();
  if (IsStockListFormShowing()) FStockListForm->Form()->CheckFormClose();
}

void TChartForm::StockComboBoxChange() {
  if (FDisableEvent) return;
  const std::string text = platform::Trim(FStockComboBox->currentText().toStdString());
  // A complete code switches the stock at once without Enter; other text only filters the list.
  if (IsTypedStockCode(text)) {
    if (IsStockListFormShowing()) FStockListForm->Form()->close();
    SetStockCode(text);
  } else {
    ShowStockListForm(false);
  }
  // The box's own drop-down is closed so that it does not lie over the stock list.
  FStockComboBox->hidePopup();
}

void TChartForm::StockComboBoxEnter() {
  if (IsStockListFormShowing()) {
    FStockListForm->Form()->SelectAndClose();
    return;
  }
  const std::string code =
      StockItems().TryGetStockCode(platform::Trim(FStockComboBox->currentText().toStdString()));
  // Forced, so that Enter on the stock already shown reloads it; text that matches no stock does
  // nothing.
  if (!code.empty()) InternalSetStockCode(code, true);
}

void TChartForm::SearchButtonClick() {
  if (IsStockListFormShowing()) {
    FStockListForm->Form()->SelectAndClose();
    return;
  }
  // With the list closed the button reloads the current stock. On a visible window without one,
  // InternalSetStockCode returns early.
  InternalSetStockCode(FStockCode, true);
}

// False means that the caret moves without selecting text.
void TChartForm::MoveStockComboCaretToEnd() { FStockComboBox->lineEdit()->end(false); }

void TChartForm::DoMsgApplicationActiveChange(bool activated) {
  if (!activated) MoveStockComboCaretToEnd();
  FreeStockListForm();
  const bool disableBefore = FDisableEvent;
  FDisableEvent = true;
  // Switching to or from the application puts the code back into the box, replacing half-typed
  // text or a name. The flag keeps this from counting as typing.
  FStockComboBox->setEditText(QString::fromStdString(FStockCode));
  FDisableEvent = disableBefore;
}

bool TChartForm::eventFilter(QObject* watched, QEvent* event) {
  if (!IsEditableBoxEvent(FStockComboBox, watched)) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::FocusOut) {
    MoveStockComboCaretToEnd();
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // The keys handled here return true and never reach the combo box. This holds for Up and Down
    // even without an open list, as the box would otherwise step through the recent stocks.
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        StockComboBoxEnter();
        return true;
      case Qt::Key_Up:
        if (IsStockListFormShowing()) FStockListForm->Form()->MoveUp();
        return true;
      case Qt::Key_Down:
        if (IsStockListFormShowing()) FStockListForm->Form()->MoveDown();
        return true;
      case Qt::Key_Escape:
        if (IsStockListFormShowing()) FStockListForm->Form()->close();
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ----- Show, activation, close -----

void TChartForm::Prepare() {
  TAVU_DCHECK_GUI_THREAD();
  // Shown fully transparent, the window runs showEvent and loads its page before the user sees it;
  // UpdateChartJA makes it opaque.
  setWindowOpacity(0);
  show();
}

// This time is what GetLastActivatedChartForm sorts by.
void TChartForm::FormActivate() { FLastActivateTime = platform::Now(); }

void TChartForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  LoadStockCodeMRU();
  // Each showing loads the page again, and the stored chart is sent when that navigation
  // completes.
  LoadWebPageWebView2();
  FPanels->SpringSPDetailColumns();
}

void TChartForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt sends this event on losing activation as well, so only the gain is recorded.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TChartForm::closeEvent(QCloseEvent* event) {
  // Closing hides: the window goes back to the pool without a stock.
  event->accept();
  // With the code cleared, a late answer for the old stock no longer matches in UpdateChartJA and
  // cannot bring the closed window back.
  FStockCode.clear();
  FStockItem.reset();
  FPanels->SetStock(FStockCode, FStockItem);
  FreeStockListForm();
  QWidget::closeEvent(event);
}
