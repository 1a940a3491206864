/*
 * Shows one group of the watch list, FDataId, and turns the user's edits into requests to the
 * member server. Buttons and menu items trigger named actions, whose handlers take a copy of the
 * focused row and send an insert, replace, remove, move, highlight or price request. The handlers
 * leave the local rows alone, except that ReqWatchStockItems empties the list before asking for it
 * again. Choosers and dialogs answer through callbacks that hold a QPointer, because the window
 * may be gone by then. Actions must exist before the UI is built, since menus and buttons look
 * them up by name.
 */
#include "app/forms/chart_tools/watch_stocks_form.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include "app/client/client_dialogs.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/proto_client.h"
#include "app/forms/chart_main.h"
#include "app/forms/chart_tools/tool_form_widgets.h"
#include "app/forms/chart_tools/watch_stock_dialogs.h"
#include "app/forms/form_accessor.h"
#include "app/forms/screens/chart_rotation.h"
#include "app/forms/stock_pickers.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/sys_utils.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "app/views/designs/stock_list_designs.h"
#include "app/views/watch_stock_vst.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/timer.h"

namespace {

using Shared::Data::Items::TWatchStockData;
using Shared::Data::Items::TWatchStockItems;
using Shared::Data::Items::TWatchStockNodeType;

// Only the starting size: the constructor applies the stored size and position after it.
constexpr int kWatchClientWidth = 900;
constexpr int kWatchClientHeight = 600;
// A screen coordinate, not an offset from the tree; see ChooserPoint.
constexpr int kChooserFallbackY = 40;
// The watch columns after the stock-list family's.
constexpr const char* kWatchColumnCaptions[] = {"매수가", "수익률", "점수", "메모"};
constexpr int kWatchColumnWidth = 70;

// Name becomes the action's object name and is the key that Action() searches for, so renaming an
// entry means changing every lookup of it too.
struct TWatchActionInfo {
  const char* Name;
  const char* Caption;
};
constexpr TWatchActionInfo kWatchActions[] = {
    {"acInsertStock", "종목삽입"},
    {"acRemoveStock", "종목삭제"},
    {"acReplaceStock", "종목/빈줄 변경"},
    {"acInsertBlank", "빈줄삽입"},
    {"acHighlighted", "강조표시"},
    {"acInputAVGPrice", "매수가 입력"},
    {"acMoveUp", "이동"},
    {"acMoveDown", "이동"},
    {"acReqWatchStockItems", ""},
    {"acToggleFilteredNodes", "필터 보이기"},
    {"acToggleVSTHeader", ""},
};
// The context menus' order; nullptr is a separator.
constexpr const char* kWatchMenuItems[] = {"acInsertStock", "acRemoveStock",   "acReplaceStock",
                                           "acInsertBlank", nullptr,           "acHighlighted",
                                           nullptr,         "acInputAVGPrice", nullptr,
                                           "acMoveUp",      "acMoveDown"};

// Dereferences stock, so callers have to rule out null first, as both callbacks that use it do.
void LogWatchEdit(const char* kind, const TStockItemPtr& stock) {
  // Debug output only: the log file does not keep the user's watch list.
  MyDebug().DebugOutput("관심종목|%s|%s|%s", {kind, stock->StockName(), stock->StockCode()}, true,
                        false, "관심종목");
}

}  // namespace

// The order matters. BuildUI looks up the actions, the list view and the rotation need the tree
// and header controls that BuildUI creates, and Subscribe comes last so that a message handler
// finds every member in place.
TWatchStocksForm::TWatchStocksForm() : QWidget(nullptr, Qt::Window) {
  setObjectName(kFormName);
  // Closing the window deletes it, so the destructor is also where its size and position get
  // saved.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(kCaption));
  resize(kWatchClientWidth, kWatchClientHeight);
  BuildActions();
  BuildUI();

  // FormCreate
  foundation_ui::LoadFormSizePos(this, kFormName, MySettings().FormsJO());
  DesignStockListColumns(*FVST, TWatchStockVST::kAvgPriceColumn);
  // Add() appends, so the array's order is the order on screen. The columns are complete before
  // TWatchStockVST is built over the tree.
  for (const char* caption : kWatchColumnCaptions) {
    platform::qt::TVirtualTreeColumn& column = FVST->Header().Columns().Add();
    column.SetText(caption);
    column.SetWidth(kWatchColumnWidth);
  }
  FWatchStockVST = std::make_unique<TWatchStockVST>(FVST, FDataId);
  FWatchStockVST->SetOnClick(
      [this](const TStockItemPtr& stockItem, const auto&, bool) { DoFocusedStock(stockItem); });
  FWatchStockVST->LoadData();
  FRotation = chart_tools_detail::MakeListRotation(FListHeader, FVST);
  FVisibleNodeCountDisplayTimer = std::make_unique<platform::Timer>();
  FVisibleNodeCountDisplayTimer->SetInterval(kVisibleNodeCountIntervalMs);
  // The count is polled, as neither of the handlers in Subscribe refreshes it.
  FVisibleNodeCountDisplayTimer->SetOnTimer([this] { UpdateVisibleNodeCount(); });
  FVisibleNodeCountDisplayTimer->SetEnabled(true);
  // Fills the status bar, the count and the action states at once, without waiting for a message,
  // a click or the first timer tick.
  UpdateServerStatus();
  UpdateVisibleNodeCount();
  UpdateEnabled();
  Subscribe();
}

// Takes apart by hand what refers to the child widgets, because Qt deletes those children only
// after this body has run. The rotation goes first, since it works on the tree, the buttons and
// the interval box. Clearing the subscriptions next keeps messages from reaching a half-destroyed
// window.
TWatchStocksForm::~TWatchStocksForm() {
  FRotation.reset();
  FSubscriptions.Clear();
  foundation_ui::SaveFormSizePos(this, kFormName, MySettings().FormsJO());
  MySettings().SaveToFile();
  // An open chooser would otherwise outlive the window, with a callback that no longer has a
  // window to act on.
  if (TStockSelectForm* chooser = ExistingStockSelectForm()) chooser->close();
  FVisibleNodeCountDisplayTimer.reset();
  // Built over FVST, so it is released while the tree still exists.
  FWatchStockVST.reset();
}

void TWatchStocksForm::BuildActions() {
  for (const TWatchActionInfo& info : kWatchActions) {
    auto* action = new QAction(QString::fromUtf8(info.Caption), this);
    action->setObjectName(info.Name);
    addAction(action);
    FActions.push_back(action);
  }
  // Looks up the action and connects it in one go. The name must be in kWatchActions, or the
  // lookup returns null.
  const auto on = [this](const char* name, auto handler) {
    connect(Action(name), &QAction::triggered, this, handler);
  };
  on("acInsertStock", [this] { InsertStock(); });
  on("acRemoveStock", [this] { RemoveStock(); });
  on("acReplaceStock", [this] { ReplaceStock(); });
  on("acInsertBlank", [this] { InsertBlank(); });
  on("acHighlighted", [this] { ToggleHighlighted(); });
  on("acInputAVGPrice", [this] { InputAvgPrice(); });
  on("acMoveUp", [this] { MoveFocused(-1); });
  on("acMoveDown", [this] { MoveFocused(1); });
  on("acReqWatchStockItems", [this] { ReqWatchStockItems(); });
  // FWatchStockVST does not exist yet when this connection is made. The lambda reads the member
  // when the action is triggered, which is after the constructor has created it.
  on("acToggleFilteredNodes", [this] { FWatchStockVST->ToggleShowFilteredNodes(); });
  on("acToggleVSTHeader", [this] {
    FWatchStockVST->ToggleDebugHeaderVisible();
    // QWIDGETSIZE_MAX is Qt's value for no limit, so the window can be widened freely from then
    // on.
    setMaximumWidth(QWIDGETSIZE_MAX);
  });
}

// Builds a menu from the shared actions rather than from copies, so enabling or disabling an
// action shows in every menu that holds it.
QMenu* TWatchStocksForm::BuildPopupMenu(const char* name) {
  auto* menu = new QMenu(this);
  menu->setObjectName(name);
  for (const char* item : kWatchMenuItems) {
    if (item == nullptr) {
      menu->addSeparator();
    } else {
      menu->addAction(Action(item));
    }
  }
  // The focus or the list may have changed since the last refresh, so the states are worked out
  // again just before the menu appears.
  connect(menu, &QMenu::aboutToShow, this, [this] { UpdateEnabled(); });
  return menu;
}

void TWatchStocksForm::BuildUI() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  FHeaderPanel = new QWidget(this);
  FHeaderPanel->setObjectName("RzPanel1");
  // The panel has no click signal of its own; eventFilter turns a mouse release on it into a
  // reload of the list.
  FHeaderPanel->installEventFilter(this);
  auto* header = new QHBoxLayout(FHeaderPanel);
  header->setContentsMargins(6, 3, 6, 3);
  FListHeader = chart_tools_detail::AddListHeaderControls(FHeaderPanel, header);
  header->addStretch(1);
  FSearchBox = new QLineEdit(FHeaderPanel);
  FSearchBox->setObjectName("SearchBox");
  FSearchBox->installEventFilter(this);
  header->addWidget(FSearchBox);
  auto* upButton = new QPushButton(QString::fromUtf8("▲"), FHeaderPanel);
  upButton->setObjectName("scButton1");
  header->addWidget(upButton);
  auto* downButton = new QPushButton(QString::fromUtf8("▼"), FHeaderPanel);
  downButton->setObjectName("scButton2");
  header->addWidget(downButton);
  auto* insertButton = new QPushButton(QString::fromUtf8("종목삽입"), FHeaderPanel);
  insertButton->setObjectName("rkGlassButton1");
  header->addWidget(insertButton);
  layout->addWidget(FHeaderPanel);

  FVST = new platform::qt::TVirtualStringTree(this);
  FVST->setObjectName("VST");
  // With this policy the tree emits customContextMenuRequested instead of handling the menu
  // itself.
  FVST->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(FVST, 1);

  FStatusBar = chart_tools_detail::AddStatusBar(this, layout);

  FVSTPopupMenu = BuildPopupMenu("VSTPopupMenu");
  FSubPopupMenu = BuildPopupMenu("SubPopupMenu");
  // The position arrives in viewport coordinates, while popup() expects screen coordinates.
  connect(FVST, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { FVSTPopupMenu->popup(FVST->viewport()->mapToGlobal(pos)); });
  connect(FVST, &QAbstractItemView::clicked, this, [this] { UpdateEnabled(); });
  // The buttons trigger the actions instead of calling the handlers, so a button and its menu item
  // take the same path.
  connect(upButton, &QPushButton::clicked, Action("acMoveUp"), &QAction::trigger);
  connect(downButton, &QPushButton::clicked, Action("acMoveDown"), &QAction::trigger);
  connect(insertButton, &QPushButton::clicked, Action("acInsertStock"), &QAction::trigger);
  // Filters on every change of the text, including when the box is emptied.
  connect(FSearchBox, &QLineEdit::textChanged, this,
          [this](const QString& text) { FWatchStockVST->Filter(text.toStdString()); });
}

// Both handlers ignore the message's content and read the current state again, so a late or
// repeated message does no harm to what is shown.
void TWatchStocksForm::Subscribe() {
  FSubscriptions.Add<TMsgWebSocketConnected>(
      [this](const void*, const TMsgWebSocketConnected&) { UpdateServerStatus(); });
  FSubscriptions.Add<Shared::Data::Items::TMsgWatchStockAfterMove>(
      [this](const void*, const Shared::Data::Items::TMsgWatchStockAfterMove&) {
        UpdateEnabled();
      });
}

// Linear search by object name. Callers use the result without a null check, so a name has to
// match an entry of kWatchActions exactly.
QAction* TWatchStocksForm::Action(const char* name) const {
  TAVU_DCHECK_GUI_THREAD();
  for (QAction* action : FActions) {
    if (action->objectName() == QLatin1String(name)) return action;
  }
  return nullptr;
}

void TWatchStocksForm::ShowForm() {
  TAVU_DCHECK_GUI_THREAD();
  // A visible window is only brought forward. A hidden one goes through show() and so through
  // showEvent, which requests the list.
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

// Qt also sends this event when a minimised window is restored, so the list is requested again
// then too.
void TWatchStocksForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  ReqWatchStockItems();
}

// Sees just the keys that the focused child has not consumed. Such a key closes an open chooser
// and is then still passed on to the base class.
void TWatchStocksForm::keyPressEvent(QKeyEvent* event) {
  if (TStockSelectForm* chooser = ExistingStockSelectForm(); chooser && chooser->isVisible()) {
    chooser->close();
  }
  QWidget::keyPressEvent(event);
}

bool TWatchStocksForm::eventFilter(QObject* watched, QEvent* event) {
  // The release is not consumed: it triggers the reload and then goes on to the base class like
  // any other event.
  if (watched == FHeaderPanel && event->type() == QEvent::MouseButtonRelease) {
    Action("acReqWatchStockItems")->trigger();
  } else if (watched == FSearchBox && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      // Applies the current text again even if it has not changed. Returning true swallows the
      // key, so neither the edit box nor the window handles Enter.
      FWatchStockVST->Filter(FSearchBox->text().toStdString());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// ----- The list -----

TWatchStockItems* TWatchStocksForm::Items() const {
  // Looked up on each call instead of being kept. The result can be null, and callers allow for
  // that.
  return Shared::Data::Items::WatchStockItemsCore().Items(FDataId);
}

// Returns a copy of the focused row, or null when no row has the focus. Later changes to the list
// do not reach the copy, so its Idx tells where the row was when it was taken.
std::shared_ptr<const TWatchStockData> TWatchStocksForm::FocusedData() const {
  const auto item = FWatchStockVST->FocusedItem();
  if (!item) return nullptr;
  return std::make_shared<const TWatchStockData>(item->Data());
}

std::string TWatchStocksForm::UserId() const { return JOClientCore().UserId(); }

// A missing group is treated like a full one: the message appears and nothing is inserted.
bool TWatchStocksForm::CheckCanInsert() const {
  const TWatchStockItems* items = Items();
  if (items != nullptr && items->CanInsert()) return true;
  client_detail::ShowTimedMessage(kFullText, kMessageMs);
  return false;
}

// New rows go directly below the focused one: focus on index 3 gives 4. Without focus they go to
// the end, so a list of 10 rows gives 10, and without a list the result is 0.
int TWatchStocksForm::InsertIdx() const {
  const auto focused = FocusedData();
  if (focused) return focused->Idx + 1;
  const TWatchStockItems* items = Items();
  return items != nullptr ? items->Count() : 0;
}

// Insert, replace and remove take the same arguments and differ only in the client call. The
// position travels inside the row, so row.Idx must be set correctly by the caller.
void TWatchStocksForm::SendRow(TRowCmd cmd, const TWatchStockData& row) {
  const TJsonArray rowJA = row.ToJA();
  switch (cmd) {
    case TRowCmd::rcInsert:
      JOClientCore().SendWatchStocksInsert(UserId(), FDataId, rowJA);
      return;
    case TRowCmd::rcReplace:
      JOClientCore().SendWatchStocksReplace(UserId(), FDataId, rowJA);
      return;
    case TRowCmd::rcRemove:
      JOClientCore().SendWatchStocksRemove(UserId(), FDataId, rowJA);
      return;
  }
}

QPoint TWatchStocksForm::ChooserPoint(int chooserWidth, int chooserHeight) const {
  TAVU_DCHECK_GUI_THREAD();
  const QPoint origin = FVST->mapToGlobal(QPoint(0, 0));
  const int x = origin.x() + (FVST->width() - chooserWidth) / 2;
  // Centres the chooser over the tree if it fits in height. With the tree at y 200 and 500 high, a
  // chooser 400 high gets 200 + 50 = 250; with the tree only 350 high it gets the fixed 40.
  const int y = FVST->height() >= chooserHeight ? origin.y() + (FVST->height() - chooserHeight) / 2
                                                : kChooserFallbackY;
  return QPoint(x, y);
}

// The insert actions are left out, as they also work without a focused row.
void TWatchStocksForm::UpdateEnabled() {
  TAVU_DCHECK_GUI_THREAD();
  const auto focused = FocusedData();
  const TWatchStockItems* items = Items();
  const bool hasRow = focused != nullptr && items != nullptr && items->Count() > 0;
  for (const char* name :
       {"acReplaceStock", "acRemoveStock", "acHighlighted", "acMoveUp", "acMoveDown"}) {
    Action(name)->setEnabled(hasRow);
  }
  // Blank rows have no purchase price. hasRow is tested first because focused may be null.
  Action("acInputAVGPrice")
      ->setEnabled(hasRow && focused->NodeType == TWatchStockNodeType::ntStock);
}

void TWatchStocksForm::DoFocusedStock(const TStockItemPtr& stockItem) {
  UpdateEnabled();
  // The action states are refreshed above in any case. The chart opens only for a real stock, and
  // not while the list view has its events disabled.
  if (!stockItem || FWatchStockVST->DisableEvents()) return;
  ChartCore().ShowForm(stockItem->StockCode());
}

void TWatchStocksForm::UpdateServerStatus() { chart_tools_detail::ShowServerStatus(FStatusBar); }

void TWatchStocksForm::UpdateVisibleNodeCount() {
  const TWatchStockItems* items = Items();
  const QString text = QString::fromStdString(
      platform::Format("%.0n", static_cast<double>(items != nullptr ? items->StockCount() : 0)));
  // The timer calls this over and over, so the label is touched only when the text differs.
  if (FListHeader.CountLabel->text() != text) FListHeader.CountLabel->setText(text);
}

// ----- The actions -----

void TWatchStocksForm::InsertStock() {
  if (!CheckCanInsert()) return;
  TStockSelectForm& chooser = StockSelectForm();
  // Uses FormHeight() for the height but the widget's own width, and ChooserPoint needs both
  // before the chooser is shown.
  const QPoint pt = ChooserPoint(chooser.width(), chooser.FormHeight());
  chooser.ShowForm(
      TStockSelectEditsMode::smInsert, pt, "",
      [form = QPointer<TWatchStocksForm>(this)](TStockSelectEditsMode, const TStockItemPtr& stock) {
        if (!form || !stock) return;
        const TWatchStockData row =
            TWatchStockData::Create(form->InsertIdx(), stock->StockCode(),
                                    TWatchStockNodeType::ntStock, 0, stock->StockName(), false, "");
        form->SendRow(TRowCmd::rcInsert, row);
        LogWatchEdit("추가", stock);
      });
}

// Sends the request without asking for confirmation, and for blank rows as well as stocks.
void TWatchStocksForm::RemoveStock() {
  const auto focused = FocusedData();
  if (!focused) return;
  SendRow(TRowCmd::rcRemove, *focused);
}

// A row keeps its kind: a blank row gets new text through the dialog, a stock row gets another
// stock through the chooser. Both callbacks capture a copy of the row, so the replacement goes to
// the index it had when the action started, even if the focus moves meanwhile.
void TWatchStocksForm::ReplaceStock() {
  const auto focused = FocusedData();
  if (!focused) {
    client_detail::ShowTimedMessage(kNoRowText, kMessageMs);
    return;
  }
  const TWatchStockData row = *focused;
  if (row.NodeType == TWatchStockNodeType::ntBlank) {
    TWatchStocksBlankSettingsForm::ShowForm(
        this, row.BlankText,
        [form = QPointer<TWatchStocksForm>(this), row](const std::string& text, int result) {
          if (!form || result != kWatchDialogOk) return;
          form->SendRow(TRowCmd::rcReplace,
                        TWatchStockData::Create(row.Idx, "", TWatchStockNodeType::ntBlank, 0, "",
                                                false, text));
        });
    return;
  }
  TStockSelectForm& chooser = StockSelectForm();
  const QPoint pt = ChooserPoint(chooser.width(), chooser.FormHeight());
  chooser.ShowForm(TStockSelectEditsMode::smUpdate, pt, row.StockCode,
                   [form = QPointer<TWatchStocksForm>(this), row](TStockSelectEditsMode,
                                                                  const TStockItemPtr& stock) {
                     // Choosing the stock that is already there sends nothing.
                     if (!form || !stock || stock->StockCode() == row.StockCode) return;
                     // Built from the index and the new stock only; the old row's purchase price
                     // and highlight are not carried over.
                     form->SendRow(TRowCmd::rcReplace,
                                   TWatchStockData::Create(row.Idx, stock->StockCode(),
                                                           TWatchStockNodeType::ntStock, 0,
                                                           stock->StockName(), false, ""));
                     LogWatchEdit("변경", stock);
                   });
}

void TWatchStocksForm::InsertBlank() {
  if (!CheckCanInsert()) return;
  const auto focused = FocusedData();
  // Fixed before the dialog opens, unlike in InsertStock, so the blank row goes to the position
  // that was current when the action started.
  const int idx = InsertIdx();
  // A focused blank row lends its text as the starting value, which makes it quick to repeat a
  // divider.
  TWatchStocksBlankSettingsForm::ShowForm(
      this, focused ? focused->BlankText : std::string(),
      [form = QPointer<TWatchStocksForm>(this), idx](const std::string& text, int result) {
        if (!form || result != kWatchDialogOk) return;
        form->SendRow(
            TRowCmd::rcInsert,
            TWatchStockData::Create(idx, "", TWatchStockNodeType::ntBlank, 0, "", false, text));
      });
}

void TWatchStocksForm::ToggleHighlighted() {
  const auto focused = FocusedData();
  if (!focused) return;
  // Sends the opposite of the state in the copied row, together with both its index and its code.
  JOClientCore().SendWatchStocksHighlighted(UserId(), FDataId, focused->Idx,
                                            !focused->IsHighlighted, focused->StockCode);
}

void TWatchStocksForm::InputAvgPrice() {
  const auto focused = FocusedData();
  // Checked here as well as in UpdateEnabled, because the action states are refreshed only at
  // certain moments and may lag behind the focus.
  if (!focused || focused->NodeType != TWatchStockNodeType::ntStock) return;
  // Index and code both come from the dialog's copy of the row: the server may move or change
  // rows while the dialog is open.
  TWatchStockBuyAvgPriceForm::ShowForm(
      this, *focused,
      [form = QPointer<TWatchStocksForm>(this)](const TWatchStockData& row, int avgPrice) {
        if (!form) return;
        JOClientCore().SendWatchStocksAvgPrice(form->UserId(), form->FDataId, row.Idx, avgPrice,
                                               row.StockCode);
      });
}

void TWatchStocksForm::MoveFocused(int offset) {
  const auto focused = FocusedData();
  const TWatchStockItems* items = Items();
  if (!focused || items == nullptr) return;
  const int target = focused->Idx + offset;
  // Stops at both ends. Index 0 with offset -1 gives -1, and in a list of 10 rows index 9 with
  // offset 1 gives 10, which is above 9; neither sends a request.
  if (target < 0 || target > items->Count() - 1) return;
  JOClientCore().SendWatchStocksMove(UserId(), FDataId, focused->Idx, target);
}

void TWatchStocksForm::ReqWatchStockItems() {
  // Emptied before the request goes out, so that rows from the answer do not land among the old
  // ones. The request is sent even when there is no local list.
  if (TWatchStockItems* items = Items()) items->Clear(false);
  JOClientCore().SendWatchStocksItems(UserId(), FDataId);
}

TWatchStocksForm* ExistingWatchStocksForm() { return ExistingForm<TWatchStocksForm>(); }

TWatchStocksForm& WatchStocksForm() { return SingleForm<TWatchStocksForm>(); }
