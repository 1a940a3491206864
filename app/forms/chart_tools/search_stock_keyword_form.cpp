/*
 * Runs a window that sends the text typed in a combo box to the server as a stock search and fills
 * a list from the answer, with a list of searched keywords beside it. Searching is asynchronous:
 * Search sends the request with this window's id, and the answer comes back later over the event
 * bus, where every open window receives it and drops those naming another id. Clicking a keyword
 * row takes a shorter path, loading the results kept with that row without a request. The open
 * windows are kept in one shared list, which supplies both the free ids and the count checked
 * against the limit. Window position and history panel width are loaded at construction, then
 * saved after splitter moves and at destruction.
 */
#include "app/forms/chart_tools/search_stock_keyword_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <set>

#include "app/client/client_dialogs.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/proto_client.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_tools/tool_form_widgets.h"
#include "app/forms/screens/chart_rotation.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/ui_utils.h"
#include "app/views/designs/search_designs.h"
#include "app/views/search_keyword_history_vst.h"
#include "app/views/search_stock_vst.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

constexpr int kSearchClientWidth = 1000;
constexpr int kSearchClientHeight = 600;
constexpr int kHistoryPanelWidth = 320;
constexpr char kKeywordSearchHint[] = "띄어쓰기를 하면 \"AND\" 조건 검색 가능\r\nex) 원통형 배터리";
constexpr char kHistoryTitle[] = "실시간 검색 키워드";

// The open windows, in creation order.
std::vector<TSearchStockKeywordForm*>& OpenSearchForms() {
  // Holds plain pointers and owns nothing: the constructor adds a window and the destructor
  // removes it, so hidden windows count too.
  static std::vector<TSearchStockKeywordForm*> forms;
  return forms;
}

// The layout loader's rule: the class's name, then the name with "_1", "_2", ... while taken.
std::string FreeSearchFormName() {
  // The lowest free suffix wins, so gaps are reused: with the plain name and "_2" open, the loop
  // stops at "_1". A reused name also picks up the window position last saved under it.
  std::set<std::string> taken;
  for (const TSearchStockKeywordForm* form : OpenSearchForms()) taken.insert(form->FormId());
  std::string name = TSearchStockKeywordForm::kFormName;
  for (int i = 1; taken.count(name) != 0; ++i) {
    name = std::string(TSearchStockKeywordForm::kFormName) + "_" + std::to_string(i);
  }
  return name;
}

// Each id has its own settings key, so the second window keeps its place under
// "_SearchStockKeywordForm_1".
std::string SizePosName(const std::string& formId) { return "_" + formId; }

}  // namespace

TSearchStockKeywordForm::TSearchStockKeywordForm() : QWidget(nullptr, Qt::Window) {
  FFormId = FreeSearchFormName();
  setObjectName(QString::fromStdString(FFormId));
  // The window deletes itself when closed, so whoever created it must not delete it and should not
  // keep a bare pointer past that point.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(kCaption));
  resize(kSearchClientWidth, kSearchClientHeight);
  OpenSearchForms().push_back(this);
  // Must come before the layout loading and the view objects below, which use the panel and trees
  // created here.
  BuildUI();

  // FormCreate
  foundation_ui::LoadFormSizePos(this, SizePosName(FFormId), MySettings().FormsJO());
  foundation_ui::LoadControlWidth(this, FHistoryPanel, MySettings().ControlsJO());
  DesignSearchStockVST(*FVST);
  DesignSearchKeywordHistoryVST(*FHistoryVST);
  FSearchStockVST = std::make_unique<Client::VST::TSearchStockVST>(FVST);
  // A click without a stock item is ignored; otherwise the stock's code opens the chart.
  FSearchStockVST->SetOnClick([this](const TStockItemPtr& stockItem, bool) {
    if (stockItem) ChartCore().ShowForm(stockItem->StockCode());
  });
  FSearchKeywordHistoryVST = std::make_unique<Client::VST::TSearchKeywordHistoryVST>(FHistoryVST);
  // Shows the clicked keyword in the box and loads its stored results. Nothing is sent, and
  // FLastSearchText keeps the last text really searched.
  FSearchKeywordHistoryVST->SetOnClick(
      [this](const Client::VST::TSearchKeywordHistoryVST::TSearchKeywordHistoryData& data) {
        FSearchComboBox->setEditText(QString::fromStdString(data.Keyword));
        FSearchStockVST->LoadData(data.ResultArrays);
      });
  FSearchKeywordHistoryVST->LoadData();
  FRotation = chart_tools_detail::MakeListRotation(FListHeader, FVST);
  // The ids of other users reach every client; hiding them only keeps the view tidy.
  if (!MySettings().IsAdmin()) {
    FSearchKeywordHistoryVST->ChangeColumnVisible(
        Client::VST::TSearchKeywordHistoryVST::kUserIdColumn, false);
  }
  // The row count is polled on a timer instead of being pushed by the list, so the label can lag a
  // change by about half a second.
  FVisibleNodeCountDisplayTimer = std::make_unique<platform::Timer>();
  FVisibleNodeCountDisplayTimer->SetInterval(kVisibleNodeCountIntervalMs);
  FVisibleNodeCountDisplayTimer->SetOnTimer([this] { UpdateVisibleNodeCount(); });
  FVisibleNodeCountDisplayTimer->SetEnabled(true);
  // Fills the status bar and the count at once, without waiting for a connection message or the
  // first timer tick.
  UpdateServerStatus();
  UpdateVisibleNodeCount();
  Subscribe();
  FDisableEvent = false;
}

// Subscriptions are cleared before the views are reset, so no answer can reach a view that is
// gone. SaveLayout can still measure the history panel here, because Qt deletes child widgets
// later, in the QWidget base destructor.
TSearchStockKeywordForm::~TSearchStockKeywordForm() {
  FRotation.reset();
  std::erase(OpenSearchForms(), this);
  FSubscriptions.Clear();
  FBusSubscriptions.Clear();
  SaveLayout();
  FVisibleNodeCountDisplayTimer.reset();
  FSearchStockVST.reset();
  FSearchKeywordHistoryVST.reset();
}

// Returns the window still hidden, or null after a timed notice when the limit is reached, so
// callers must check the result.
TSearchStockKeywordForm* TSearchStockKeywordForm::NewForm() {
  if (FormCount() >= kMaxFormCount) {
    client_detail::ShowTimedMessage(kTooManyText, kMessageMs);
    return nullptr;
  }
  return new TSearchStockKeywordForm();
}

TSearchStockKeywordForm* TSearchStockKeywordForm::ShowNewForm() {
  TSearchStockKeywordForm* form = NewForm();
  if (form != nullptr) form->ShowForm();
  return form;
}

int TSearchStockKeywordForm::FormCount() { return static_cast<int>(OpenSearchForms().size()); }

void TSearchStockKeywordForm::BuildUI() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* top = new QWidget(this);
  top->setObjectName("TopPanel");
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(6, 3, 6, 3);
  FSearchComboBox = new QComboBox(top);
  FSearchComboBox->setObjectName("SearchComboBox");
  FSearchComboBox->setEditable(true);
  // Stops Qt from adding typed text to the drop-down by itself; MoveSearchTextToTop alone
  // maintains the entries. Clearing the completer below also stops Qt from completing what the
  // user types.
  FSearchComboBox->setInsertPolicy(QComboBox::NoInsert);
  FSearchComboBox->setCompleter(nullptr);
  FSearchComboBox->setToolTip(QString::fromUtf8(kKeywordSearchHint));
  FSearchComboBox->setMinimumWidth(240);
  // Pairs with IsEditableBoxEvent in eventFilter, which is how Enter typed in the box reaches
  // Search.
  WatchEditableBox(FSearchComboBox, this);
  topLayout->addWidget(FSearchComboBox);
  FSearchButton = new QPushButton(QString::fromUtf8("검색"), top);
  FSearchButton->setObjectName("SearchButton");
  topLayout->addWidget(FSearchButton);
  auto* newFormAction = new QAction(QString::fromUtf8("새창"), this);
  newFormAction->setObjectName("acNewForm");
  addAction(newFormAction);
  FNewFormButton = new QPushButton(newFormAction->text(), top);
  FNewFormButton->setObjectName("NewtFormButton");
  topLayout->addWidget(FNewFormButton);
  FListHeader = chart_tools_detail::AddListHeaderControls(top, topLayout);
  topLayout->addStretch(1);
  layout->addWidget(top);

  FMainSplitter = new QSplitter(Qt::Horizontal, this);
  FMainSplitter->setObjectName("MainSplitter");
  FVST = new platform::qt::TVirtualStringTree(FMainSplitter);
  FVST->setObjectName("VST");
  FMainSplitter->addWidget(FVST);
  FHistoryPanel = new QWidget(FMainSplitter);
  FHistoryPanel->setObjectName("HistoryPanel");
  // A starting width only; the constructor may replace it with the saved one.
  FHistoryPanel->resize(kHistoryPanelWidth, FHistoryPanel->height());
  auto* historyLayout = new QVBoxLayout(FHistoryPanel);
  historyLayout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QString::fromUtf8(kHistoryTitle), FHistoryPanel);
  title->setObjectName("HistoryTitleLabel");
  historyLayout->addWidget(title);
  FHistoryVST = new platform::qt::TVirtualStringTree(FHistoryPanel);
  FHistoryVST->setObjectName("SearchKeywordHistoryVST");
  historyLayout->addWidget(FHistoryVST, 1);
  FMainSplitter->addWidget(FHistoryPanel);
  // Extra width goes to the stock list when the window grows, while the history panel keeps its
  // own.
  FMainSplitter->setStretchFactor(0, 1);
  layout->addWidget(FMainSplitter, 1);

  FStatusBar = chart_tools_detail::AddStatusBar(this, layout);

  FToggleUserIdColumnAction = new QAction(this);
  FToggleUserIdColumnAction->setObjectName("acToogleUserIdColumn");
  addAction(FToggleUserIdColumnAction);

  connect(FSearchButton, &QPushButton::clicked, this, [this] { Search(); });
  connect(newFormAction, &QAction::triggered, this, [] { ShowNewForm(); });
  // The button triggers the action, so both share the single slot connected above.
  connect(FNewFormButton, &QPushButton::clicked, newFormAction, &QAction::trigger);
  connect(FToggleUserIdColumnAction, &QAction::triggered, this,
          [this] { FSearchKeywordHistoryVST->ToggleUserIdColumn(); });
  // A choice from the drop-down searches on the next turn, once the box shows it.
  connect(FSearchComboBox, qOverload<int>(&QComboBox::activated), this, [this](int) {
    // The window may be closed before the queued call runs, so it is held by QPointer and checked
    // first. Choosing the text that was searched last does nothing here, whereas Enter or the
    // button repeats the search.
    AsyncCallEx(0, [form = QPointer<TSearchStockKeywordForm>(this)] {
      if (!form) return;
      const std::string text = platform::Trim(form->FSearchComboBox->currentText().toStdString());
      if (text != form->FLastSearchText) form->Search();
    });
  });
  connect(FMainSplitter, &QSplitter::splitterMoved, this, [this] {
    // Saving is queued too, with the same guard against a window closed in the meantime.
    AsyncCallEx(0, [form = QPointer<TSearchStockKeywordForm>(this)] {
      if (!form) return;
      form->SaveLayout();
    });
  });
}

void TSearchStockKeywordForm::Subscribe() {
  FSubscriptions.Add<TMsgWebSocketConnected>(
      [this](const void*, const TMsgWebSocketConnected&) { UpdateServerStatus(); });
  // The bus delivers answers for all windows, so both handlers compare the request's FormId before
  // using anything.
  FBusSubscriptions.Add<Protocols::TSearchStockResp>(
      [this](const TEventBusEx<Protocols::TSearchStockResp>& event) {
        OnSearchStockRespEvent(event.Data());
      });
  FBusSubscriptions.Add<Protocols::TSelectStockDetailsResp>(
      [this](const TEventBusEx<Protocols::TSelectStockDetailsResp>& event) {
        OnSelectStockDetailsRespEvent(event.Data());
      });
}

void TSearchStockKeywordForm::ShowForm() {
  TAVU_DCHECK_GUI_THREAD();
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

bool TSearchStockKeywordForm::eventFilter(QObject* watched, QEvent* event) {
  if (IsEditableBoxEvent(FSearchComboBox, watched) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Covers the main Return key and the keypad Enter. Returning true consumes the key, so the
    // combo box does not handle it as well.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Search();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TSearchStockKeywordForm::Search() {
  TAVU_DCHECK_GUI_THREAD();
  // Blank text is dropped silently, while text that is too short gets a notice; neither changes
  // FLastSearchText or the drop-down.
  const std::string text = platform::Trim(FSearchComboBox->currentText().toStdString());
  if (text.empty()) return;
  // Utf8Length is used instead of size() because one Korean syllable takes three bytes in UTF-8
  // and would pass a minimum of two by byte count.
  if (platform::Utf8Length(text) < kMinSearchTextLength) {
    client_detail::ShowTimedMessage(kTooShortText, kMessageMs);
    return;
  }
  FLastSearchText = text;
  JOClientCore().SendSearchStock(JOClientCore().UserId(), FFormId, text);
  MoveSearchTextToTop(text);
}

// Keeps the drop-down free of duplicates with the newest search first: searching B in A, B, C
// gives B, A, C. Removing an entry can change the text shown, and selecting row 0 puts it back. Qt
// does not emit activated for a selection made in code, so this starts no second search.
void TSearchStockKeywordForm::MoveSearchTextToTop(const std::string& text) {
  const QString item = QString::fromStdString(text);
  const int at = FSearchComboBox->findText(item, Qt::MatchExactly);
  if (at >= 0) FSearchComboBox->removeItem(at);
  FSearchComboBox->insertItem(0, item);
  FSearchComboBox->setCurrentIndex(0);
}

void TSearchStockKeywordForm::OnSearchStockRespEvent(const Protocols::TSearchStockResp& resp) {
  if (resp.Req.FormId != FFormId) return;
  FSearchStockVST->LoadData(resp.StockCodes);
}

// Details are only written to the debug log under their own tag; the lists stay as they are.
void TSearchStockKeywordForm::OnSelectStockDetailsRespEvent(
    const Protocols::TSelectStockDetailsResp& resp) {
  if (resp.Req.FormId != FFormId) return;
  MyDebug().DebugOutput("StockCode=%s|Html=%s|Text=%s", {resp.Req.StockCode, resp.Html, resp.Text},
                        false, true, kDetailsLogTag);
}

void TSearchStockKeywordForm::SaveLayout() {
  foundation_ui::SaveFormSizePos(this, SizePosName(FFormId), MySettings().FormsJO());
  foundation_ui::SaveControlWidth(this, FHistoryPanel, MySettings().ControlsJO());
  MySettings().SaveToFile();
}

void TSearchStockKeywordForm::UpdateServerStatus() {
  chart_tools_detail::ShowServerStatus(FStatusBar);
}

void TSearchStockKeywordForm::UpdateVisibleNodeCount() {
  const QString text =
      QString::fromStdString(platform::Format("%.0n", static_cast<double>(FVST->VisibleCount())));
  // Touches the label only when the text differs, since the timer calls this twice a second.
  if (FListHeader.CountLabel->text() != text) FListHeader.CountLabel->setText(text);
}
