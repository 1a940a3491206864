/*
 * Implements the frame that a pick-list screen is built on: top bar with search, count and chart
 * rotation, the trees with or without tabs, the status bar, shortcuts and saved window size. A
 * screen adds its trees, replaces the placeholder entries with SetList and calls Finish, which
 * starts the count timer and the connection messages; Destroy undoes this once. Searches, counts,
 * sorts and debug toggles go through the callables stored per list, and an empty callable is
 * skipped. Work on the current list goes through ActiveIndex, so it follows the selected tab.
 */
#include "app/forms/screens/pick_list_frame.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <random>

#include "app/client/client_messages.h"
#include "app/client/proto_client.h"
#include "app/client/ui/main_dm.h"
#include "app/forms/base_form.h"
#include "app/forms/chart_main.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/foundation/ui/spin_edit.h"
#include "platform/message_manager.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace {

constexpr char kSearchHint[] = "종목 검색";
constexpr char kCountCaption[] = "종목수:";
// Pictures of MultiMediaImageList.
constexpr int kPlayImage = 0;
constexpr int kStopImage = 1;

// An empty Shortcut means no key. It must not be null, because AddAction reads its first
// character.
struct TActionInfo {
  const char* Name;
  const char* Caption;
  const char* Shortcut;
};

// Every screen gets these actions, whether or not it handles them. One without a handler does
// nothing when triggered.
constexpr TActionInfo kActionInfos[] = {
    {TPickListFrame::kAcRefresh, "새로고침", ""},
    {TPickListFrame::kAcTest, "acTest", "Ctrl+F1"},
    {TPickListFrame::kAcToggleVSTHeader, "acToggleVSTHeader", "Ctrl+F2"},
    {TPickListFrame::kAcToggleFilterPanel, "필터 옵션 토글", "Ctrl+F3"},
    {TPickListFrame::kAcToggleFilteredNodes, "필터 보이기", "Ctrl+F10"},
    {TPickListFrame::kAcSaveDebug, "", "Ctrl+F12"},
};

}  // namespace

TPickListFrame::TPickListFrame(QWidget& form, const TPickListMember& member)
    : QObject(&form),
      FForm(form),
      FMember(member),
      FCountTimer(std::make_unique<platform::Timer>()),
      FSubscriptions(member.WindowClass) {
  // The object name also becomes part of SizeKey, so changing it later would separate the saved
  // size from the loaded one.
  FForm.setObjectName(member.FormName);
  FForm.setWindowTitle(QString::fromUtf8(member.Caption));
  // Closing deletes the form, which brings its destructor and so Destroy into play.
  FForm.setAttribute(Qt::WA_DeleteOnClose);
  // Replaces the whole flag set; no minimize button is asked for.
  FForm.setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                       Qt::WindowCloseButtonHint);
  FForm.setPalette([&] {
    QPalette palette = FForm.palette();
    palette.setColor(QPalette::Window, QColor(249, 250, 250));
    return palette;
  }());
  FForm.resize(member.ClientWidth, member.ClientHeight);
  // The special value caps the window at the width it has just been given, so this must follow the
  // resize: a ClientWidth of 600 gives a maximum of 600. Another positive value is the cap itself,
  // and zero sets none.
  if (member.MaxWidth == TPickListMember::kOwnWidthCap) {
    FForm.setMaximumWidth(FForm.width());
  } else if (member.MaxWidth > 0) {
    FForm.setMaximumWidth(member.MaxWidth);
  }

  FLayout = new QVBoxLayout(&FForm);
  FLayout->setContentsMargins(0, 0, 0, 0);
  FLayout->setSpacing(0);
  // The top bar has to be built before the rotation below, which takes its interval edit and its
  // two buttons.
  BuildTopBar();
  BuildStatusBar();
  BuildActions();

  // The rotation gets a function instead of a tree, so it asks for the active list's tree each
  // time and follows tab changes. Without a list it receives null.
  FRotation = std::make_unique<TChartRotation>(
      [this]() -> platform::qt::TVirtualStringTree* {
        const TPickList* list = ActiveList();
        return list != nullptr ? list->Tree : nullptr;
      },
      FIntervalEdit, FStartButton, FStopButton, member.RotationEnd, member.MaxIntervalSec());
  // Forgetting the last opened node lets the next automatic click open a chart even when it lands
  // on the same row again.
  FRotation->SetOnFocusCleared([this] { FLastOpenedNode = nullptr; });
  connect(FStartButton, &QToolButton::clicked, this, [this] { FRotation->Start(); });
  connect(FStopButton, &QToolButton::clicked, this, [this] { FRotation->Stop(); });

  // Stays off until Finish, since the screen has not supplied its lists yet.
  FCountTimer->SetEnabled(false);
  FCountTimer->SetInterval(member.CountTimerMs);
  FCountTimer->SetOnTimer([this] { UpdateCount(); });
  FForm.installEventFilter(this);
}

// Usually a second call, which FDestroyed turns into a no-op. The screen calls Destroy from its
// own destructor because the frame is deleted as a child, when the form's members are already
// gone.
TPickListFrame::~TPickListFrame() { Destroy(); }

void TPickListFrame::BuildTopBar() {
  FTopBar = new QWidget(&FForm);
  FTopBar->setObjectName("RzPanel1");
  FTopBar->setFixedHeight(kTopBarHeight);
  auto* bar = new QHBoxLayout(FTopBar);
  bar->setContentsMargins(2, 2, 2, 2);
  FSearchBox = new QLineEdit(FTopBar);
  FSearchBox->setObjectName("SearchBox");
  FSearchBox->setPlaceholderText(QString::fromUtf8(kSearchHint));
  FSearchBox->setFixedWidth(kSearchBoxWidth);
  FSearchBox->setClearButtonEnabled(true);
  bar->addWidget(FSearchBox);
  FCountCaptionLabel = new QLabel(QString::fromUtf8(kCountCaption), FTopBar);
  FCountCaptionLabel->setObjectName("RzLabel3");
  bar->addWidget(FCountCaptionLabel);
  FCountLabel = new QLabel("0", FTopBar);
  FCountLabel->setObjectName("VisibleNodeCountLabel");
  FCountLabel->setVisible(FMember.CountLabelVisible);
  bar->addWidget(FCountLabel);
  FVSTCountLabel = new QLabel("0", FTopBar);
  FVSTCountLabel->setObjectName("VSTCountLabel");
  FVSTCountLabel->setVisible(false);
  bar->addWidget(FVSTCountLabel);
  // The stretch and the rotation panel must remain the last two items: THPriceForm inserts its
  // check box at count() - 2.
  bar->addStretch(1);

  auto* rotation = new QWidget(FTopBar);
  rotation->setObjectName("RzPanel7");
  auto* rotationLayout = new QHBoxLayout(rotation);
  rotationLayout->setContentsMargins(0, 0, 0, 0);
  FIntervalEdit = new TSpTBXSpinEdit(rotation);
  FIntervalEdit->setObjectName("IntervalEdit");
  TSpinValueOptions& options = FIntervalEdit->ValueOptions();
  options.ValueType = TSpinValueType::Integer;
  options.Increment = 1;
  // The edit has the same limits as the rotation, which gets MaxIntervalSec in the constructor.
  // The range is set before the initial value.
  options.MinValue = TChartRotation::kMinIntervalSec;
  options.MaxValue = FMember.MaxIntervalSec();
  FIntervalEdit->SetValueAsInteger(kInitialIntervalSec);
  rotationLayout->addWidget(FIntervalEdit);
  FStartButton = new QToolButton(rotation);
  FStartButton->setObjectName("StartChartButton");
  FStartButton->setIcon(MainDM().MultiMediaImageList().Icon(kPlayImage));
  rotationLayout->addWidget(FStartButton);
  FStopButton = new QToolButton(rotation);
  FStopButton->setObjectName("StopChartButton");
  FStopButton->setIcon(MainDM().MultiMediaImageList().Icon(kStopImage));
  FStopButton->setEnabled(false);
  rotationLayout->addWidget(FStopButton);
  bar->addWidget(rotation);
  FLayout->addWidget(FTopBar);
  // Lets eventFilter see presses on the bar, which re-sort a list.
  FTopBar->installEventFilter(this);

  // The filter follows each change of the text; Return applies the same text once more.
  connect(FSearchBox, &QLineEdit::textChanged, this, [this] { ApplySearch(); });
  connect(FSearchBox, &QLineEdit::returnPressed, this, [this] { ApplySearch(); });
}

void TPickListFrame::BuildStatusBar() {
  FStatusBar = new QWidget(&FForm);
  FStatusBar->setObjectName("StatusBar");
  FStatusLayout = new QHBoxLayout(FStatusBar);
  FStatusLayout->setContentsMargins(0, 1, 0, 1);
  FStatusLayout->setSpacing(0);
  // With no widths given there is still one panel, so FStatusPanels is never empty and front() in
  // the status text methods is valid. Widths {100, 200} give StatusPanel0 and StatusPanel1 with
  // those maximum widths.
  const size_t count = FMember.StatusPanels.empty() ? 1 : FMember.StatusPanels.size();
  for (size_t i = 0; i < count; ++i) {
    auto* panel = new QLabel(FStatusBar);
    panel->setObjectName(QString("StatusPanel%1").arg(i));
    if (!FMember.StatusPanels.empty()) {
      // A panel has its width while the bar has room; it never widens the window.
      panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
      panel->setMaximumWidth(FMember.StatusPanels[i]);
    }
    FStatusLayout->addWidget(panel);
    FStatusPanels.push_back(panel);
  }
  // The note goes to the second panel, because the first one carries the connection text. With a
  // single panel it is not shown.
  if (FStatusPanels.size() > 1 && FMember.StatusNote != nullptr)
    FStatusPanels[1]->setText(QString::fromUtf8(FMember.StatusNote));
  FStatusBar->installEventFilter(this);
  // Added at the bottom once the lists are in (Finish).
}

void TPickListFrame::BuildActions() {
  for (const TActionInfo& info : kActionInfos) {
    QAction* action = AddAction(info.Name, info.Caption, info.Shortcut);
    // The handler is looked up by name at trigger time, not now: the screens register theirs after
    // this constructor, and a later SetActionHandler takes effect without reconnecting. An empty
    // function is skipped.
    const std::string name = info.Name;
    connect(action, &QAction::triggered, this, [this, name] {
      const auto it = FHandlers.find(name);
      if (it != FHandlers.end() && it->second) it->second();
    });
    FActions[name] = action;
  }
}

platform::qt::TVirtualStringTree* TPickListFrame::AddTree(const char* treeName,
                                                          const char* tabCaption) {
  TAVU_DCHECK_GUI_THREAD();
  QWidget* parent = &FForm;
  // A caption puts the tree on a tab, and the tab widget is made with the first one; without a
  // caption the tree goes straight into the window. In both cases the new entry's position in
  // FLists is the index for SetList.
  if (tabCaption != nullptr) {
    if (FPageControl == nullptr) {
      FPageControl = new QTabWidget(&FForm);
      FPageControl->setObjectName("PageControl");
      FLayout->addWidget(FPageControl, 1);
      connect(FPageControl, &QTabWidget::currentChanged, this,
              [this](int index) { TabChanged(index); });
    }
    auto* sheet = new QWidget(FPageControl);
    sheet->setObjectName(QString("%1TabSheet").arg(treeName));
    auto* sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new platform::qt::TVirtualStringTree(sheet);
    tree->setObjectName(treeName);
    sheetLayout->addWidget(tree);
    // The first tab stays active while the others are added.
    const QSignalBlocker blocker(FPageControl);
    // Unblocked, the first addTab would emit currentChanged and run TabChanged before this tree
    // has its entry in FLists.
    FPageControl->addTab(sheet, QString::fromUtf8(tabCaption));
    FPageControl->setCurrentIndex(0);
    // A placeholder with just the tree. Its callables stay empty until SetList, which is why their
    // users test them before calling.
    FLists.push_back(TPickList{tree, {}, {}, {}, {}, {}});
    return tree;
  }
  auto* tree = new platform::qt::TVirtualStringTree(parent);
  tree->setObjectName(treeName);
  FLayout->addWidget(tree, 1);
  FLists.push_back(TPickList{tree, {}, {}, {}, {}, {}});
  return tree;
}

void TPickListFrame::SetList(int index, TPickList list) {
  TAVU_DCHECK_GUI_THREAD();
  // An unknown index is ignored. Otherwise the whole entry is replaced, keeping the earlier tree
  // if the new one has none, so the rotation still finds it.
  if (index < 0 || index >= ListCount()) return;
  if (list.Tree == nullptr) list.Tree = FLists[static_cast<size_t>(index)].Tree;
  FLists[static_cast<size_t>(index)] = std::move(list);
}

void TPickListFrame::Finish() {
  TAVU_DCHECK_GUI_THREAD();
  // Runs once; a second call would add the subscriptions twice.
  if (FFinished) return;
  FFinished = true;
  // Added now so that it ends up below the trees, which joined the same layout after the
  // constructor.
  FLayout->addWidget(FStatusBar);
  foundation_ui::LoadFormSizePos(&FForm, SizeKey(), MySettings().FormsJO());
  // The messages report changes only from the subscription onward, so the first status text is set
  // directly.
  ApplyConnectionRule(ProtoClient().IsConnected());
  UpdateCount();
  SubscribeConnection();
  FCountTimer->SetEnabled(true);
}

void TPickListFrame::Destroy() {
  TAVU_DCHECK_GUI_THREAD();
  if (FDestroyed) return;
  FDestroyed = true;
  // Everything that could call back into the screen is stopped first: rotation, timer, then
  // messages. The screen's list views are released soon after this returns.
  FRotation->Stop();
  FCountTimer->SetEnabled(false);
  FSubscriptions.Clear();
  // A frame that never reached Finish has not loaded a size, so it must not write one over the
  // stored value.
  if (!FFinished) return;
  foundation_ui::SaveFormSizePos(&FForm, SizeKey(), MySettings().FormsJO());
  MySettings().SaveToFile();
}

std::string TPickListFrame::SizeKey() const {
  TAVU_DCHECK_GUI_THREAD();
  // Loading and saving both use this key, so the object name and suffix must stay the same in
  // between.
  return FForm.objectName().toStdString() + FMember.SizeKeySuffix;
}

void TPickListFrame::SubscribeConnection() {
  FSubscriptions.Add<TMsgWebSocketConnected>(
      [this](const TMsgWebSocketConnected& message) { ConnectionChanged(message.Value()); });
  // The crC rule also listens to the pub/sub client; the other rules are content with the web
  // socket message.
  if (FMember.Rule != TConnectionRule::crC) return;
  FSubscriptions.Add<TMsgPubSubClientConnected>(
      [this](const TMsgPubSubClientConnected&) { ConnectionChanged(true); });
  FSubscriptions.Add<TMsgPubSubClientDisconnected>(
      [this](const TMsgPubSubClientDisconnected&) { ConnectionChanged(false); });
}

void TPickListFrame::ConnectionChanged(bool value) {
  // Under crC the value is ignored, since the text is worked out afresh by ServerStatusText.
  if (FMember.Rule == TConnectionRule::crC) {
    SetStatusText(TBaseForm::ServerStatusText());
    return;
  }
  ApplyConnectionRule(value);
}

void TPickListFrame::ApplyConnectionRule(bool messageValue) {
  // crB believes the message, while the others ask the client at this moment. If the message says
  // false but the client reports connected, crB shows the disconnected text and the others the
  // connected one.
  const bool connected =
      FMember.Rule == TConnectionRule::crB ? messageValue : ProtoClient().IsConnected();
  SetStatusText(connected ? kConnectedText : kDisconnectedText);
}

void TPickListFrame::SetStatusText(const std::string& text) {
  TAVU_DCHECK_GUI_THREAD();
  FStatusPanels.front()->setText(QString::fromStdString(text));
}

std::string TPickListFrame::StatusText() const {
  TAVU_DCHECK_GUI_THREAD();
  return FStatusPanels.front()->text().toStdString();
}

QLabel* TPickListFrame::StatusPanel(int index) const {
  TAVU_DCHECK_GUI_THREAD();
  if (index < 0 || index >= static_cast<int>(FStatusPanels.size())) return nullptr;
  return FStatusPanels[static_cast<size_t>(index)];
}

int TPickListFrame::ActiveIndex() const {
  TAVU_DCHECK_GUI_THREAD();
  // A tab widget without pages reports -1, which List turns into null.
  return FPageControl != nullptr ? FPageControl->currentIndex() : 0;
}

const TPickList* TPickListFrame::ActiveList() const { return List(ActiveIndex()); }

const TPickList* TPickListFrame::List(int index) const {
  TAVU_DCHECK_GUI_THREAD();
  if (index < 0 || index >= ListCount()) return nullptr;
  // Points into FLists, so it must not be kept across an AddTree, which can move the entries.
  return &FLists[static_cast<size_t>(index)];
}

void TPickListFrame::UpdateCount() {
  TAVU_DCHECK_GUI_THREAD();
  const TPickList* list = ActiveList();
  // A list without a Count leaves the previous number standing.
  if (list == nullptr || !list->Count) return;
  FCountLabel->setText(QString::fromStdString(platform::GroupThousands(list->Count())));
}

void TPickListFrame::ApplySearch() {
  TAVU_DCHECK_GUI_THREAD();
  const std::string text = FSearchBox->text().toStdString();
  // With this scope the inactive tabs keep their old filter; TabChanged applies the text when one
  // of them becomes active.
  if (FMember.Search == TSearchScope::ssActiveList) {
    const TPickList* list = ActiveList();
    if (list != nullptr && list->Filter) list->Filter(text);
    return;
  }
  for (const TPickList& list : FLists) {
    if (list.Filter) list.Filter(text);
  }
}

void TPickListFrame::TabChanged(int index) {
  // The search runs before the count, so a Count taken from visible rows already reflects the
  // filter. The screen's own callback comes last and finds the frame up to date.
  if (FMember.TabChangeStopsRotation) FRotation->Stop();
  if (FMember.Search == TSearchScope::ssActiveList) ApplySearch();
  UpdateCount();
  if (FOnTabChanged) FOnTabChanged(index);
}

void TPickListFrame::RowClick(const std::shared_ptr<TStockItem>& stockItem, bool isManual) {
  TAVU_DCHECK_GUI_THREAD();
  if (!stockItem) return;
  // A manual click stops the rotation and opens no chart from here; automatic ones go on below.
  if (isManual) {
    FRotation->Stop();
    return;
  }
  const TPickList* list = ActiveList();
  const platform::qt::TVirtualStringTree* tree = list != nullptr ? list->Tree : nullptr;
  const void* node = tree != nullptr ? tree->FocusedNode() : nullptr;
  // A repeated automatic click on the same row of the same tree doesn't open the chart again. The
  // tree is compared as well, so a change of tab counts as a new row. With no focused node nothing
  // can be compared, and the chart is opened.
  if (node != nullptr && node == FLastOpenedNode && tree == FLastOpenedTree) return;
  FLastOpenedTree = tree;
  FLastOpenedNode = node;
  ChartCore().ShowForm(stockItem->StockCode());
}

void TPickListFrame::SetActionHandler(const char* actionName, std::function<void()> handler) {
  TAVU_DCHECK_GUI_THREAD();
  FHandlers[actionName] = std::move(handler);
}

QAction* TPickListFrame::AddAction(const char* name, const char* caption, const char* shortcut) {
  TAVU_DCHECK_GUI_THREAD();
  auto* action = new QAction(QString::fromUtf8(caption), &FForm);
  action->setObjectName(name);
  if (shortcut[0] != '\0') action->setShortcut(QKeySequence(QString(shortcut)));
  // The action is added to the form itself, so its shortcut works throughout the window without
  // any menu or button holding it.
  action->setShortcutContext(Qt::WindowShortcut);
  FForm.addAction(action);
  return action;
}

QMenu* TPickListFrame::AddExpandCollapseMenu(platform::qt::TVirtualStringTree* tree,
                                             std::function<void()> expandAll,
                                             std::function<void()> collapseAll) {
  TAVU_DCHECK_GUI_THREAD();
  // These two are wired directly and not entered in FActions, so Action() doesn't find them.
  QAction* expand = AddAction("acExpandAll", "전체 펼치기", "");
  connect(expand, &QAction::triggered, this, std::move(expandAll));
  QAction* collapse = AddAction("acCollapseAll", "전체 접기", "");
  connect(collapse, &QAction::triggered, this, std::move(collapseAll));
  auto* menu = new QMenu(&FForm);
  menu->setObjectName("VSTPopupMenu");
  menu->addAction(expand);
  menu->addAction(collapse);
  // Makes the tree emit a signal instead of handling the menu itself. The position arrives in the
  // tree's coordinates, while popup needs screen coordinates.
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree, &QWidget::customContextMenuRequested, menu,
          [menu, tree](const QPoint& pos) { menu->popup(tree->mapToGlobal(pos)); });
  return menu;
}

platform::qt::TVirtualStringTree* TPickListFrame::Design(
    platform::qt::TVirtualStringTree* tree,
    const std::function<void(platform::qt::TVirtualStringTree& tree)>& design) {
  // The design function may set its own object name, so the name from AddTree is put back. The
  // function is called before this returns and may hold references to the caller's locals.
  const QString name = tree->objectName();
  design(*tree);
  tree->setObjectName(name);
  return tree;
}

QAction* TPickListFrame::Action(const char* actionName) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FActions.find(actionName);
  return it == FActions.end() ? nullptr : it->second;
}

void TPickListFrame::TestTick() {
  TAVU_DCHECK_GUI_THREAD();
  // Injecting a tick changes what every list shows: an administrator's tool only.
  if (!MySettings().IsAdmin()) return;
  const TStockItemPtr stock = StockItems().Find(kTestStockCode);
  if (!stock) return;
  // Static, so the generator is seeded once and successive ticks continue one sequence. The
  // distribution includes both 0 and kTestMaxVolume.
  static std::mt19937 engine{std::random_device{}()};
  std::uniform_int_distribution<int> volume(0, kTestMaxVolume);
  Data::Types::TNetCheData cheData;
  cheData.SC = stock->StockCode();
  // Starts from a copy of the stock's current candle, so V is the one value in it that the test
  // tick replaces.
  cheData.Candle = stock->Candle();
  cheData.Candle.V = static_cast<uint64_t>(volume(engine));
  stock->UpdateCheData(cheData);
}

void TPickListFrame::ToggleDebugHeader(int listIndex) {
  TAVU_DCHECK_GUI_THREAD();
  const TPickList* list = List(listIndex);
  // The width cap is lifted even if the index has no list or the list has no toggle.
  if (list != nullptr && list->ToggleDebugHeader) list->ToggleDebugHeader();
  LiftWidthCap();
}

void TPickListFrame::ToggleDebugHeaderAll() {
  TAVU_DCHECK_GUI_THREAD();
  for (const TPickList& list : FLists) {
    if (list.ToggleDebugHeader) list.ToggleDebugHeader();
  }
  LiftWidthCap();
}

void TPickListFrame::ToggleFilteredNodesAll() {
  TAVU_DCHECK_GUI_THREAD();
  for (const TPickList& list : FLists) {
    if (list.ToggleFilteredNodes) list.ToggleFilteredNodes();
  }
}

void TPickListFrame::LiftWidthCap() {
  TAVU_DCHECK_GUI_THREAD();
  // The cap is not put back: switching the debug header off again also passes through here.
  // QWIDGETSIZE_MAX is Qt's value for no maximum.
  FWidthCapLifted = true;
  FForm.setMaximumWidth(QWIDGETSIZE_MAX);
}

bool TPickListFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &FForm) {
    // Finish has already subscribed this screen, so its own text is refreshed by the same message.
    if (event->type() == QEvent::Show && FMember.Group == TPickListGroup::pgB) {
      // Every screen refreshes its connection text when a group B screen shows.
      platform::TMessageManager::DefaultManager().SendMessage(
          nullptr, TMsgWebSocketConnected(ProtoClient().IsConnected()));
    } else if (event->type() == QEvent::Close) {
      // The rotation ends at the close event, before the form is deleted; Destroy stops it again.
      FRotation->Stop();
    }
  } else if (watched == FTopBar && event->type() == QEvent::MouseButtonPress) {
    // An index outside the lists, such as -1, gives null here, so the press has no effect.
    const TPickList* list = List(FMember.ResortList);
    if (list != nullptr && list->Sort) list->Sort();
  } else if (watched == FStatusBar && event->type() == QEvent::Resize) {
    if (FOnStatusBarResized) FOnStatusBarResized();
  }
  // The branches above only observe; the events go on to their widgets.
  return QObject::eventFilter(watched, event);
}
