/*
 * Lets the user pick a stock or a sector from a tree that narrows as text is typed. The owner's
 * box keeps the keyboard focus and passes text and keys to a drop-down list; a click or Enter ends
 * in SelectAndClose, which hands the focused item to the owner's handler and closes the list.
 * Owners hold a list by QPointer and learn of its end through OnMyFormDestroy, so an owner that
 * goes away first clears the callbacks before deleting the list. The modal chooser ends together
 * with its list, while the sector search windows are hidden and reused, one for each market.
 */
#include "app/forms/stock_pickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/forms/form_accessor.h"
#include "app/foundation/ui/ui_utils.h"
#include "app/views/designs/picker_designs.h"
#include "app/views/stock_list_vst.h"
#include "app/views/upjong_list_vst.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace {

using Data::Types::TMarketType;

constexpr int kFilterRowHeight = 26;
// Where the chooser's list opens: 4 pixels left of the box and below it by its height + 8.
constexpr int kSelectListLeftShift = 4;
constexpr int kSelectListDrop = 8;
constexpr char kStockSelectCaption[] = "종목선택";
constexpr char kSearchUpjongCaption[] = "업종검색";
constexpr char kSearchUpjongSuffix[] = " 업종검색";

// Markets other than KOSPI and KOSDAQ give an empty name, so the window title built from it then
// holds the suffix alone.
std::string MarketKoreanText(TMarketType marketType) {
  switch (marketType) {
    case TMarketType::mtKOSPI: return "코스피";
    case TMarketType::mtKOSDAQ: return "코스닥";
    default: return "";
  }
}

std::string PickerText(const QString& text) { return text.toStdString(); }

}  // namespace

// The length is counted in characters, not bytes: two Hangul syllables take six bytes in UTF-8 but
// count as 2 and fail. The text must be trimmed by the caller, since a trailing blank would make a
// six-digit code count as 7. A true result also means that Find() has an item for the same text,
// which DoTextChanged relies on.
bool IsTypedStockCode(const std::string& trimmedText) {
  constexpr int kStockCodeLength = 6;
  return platform::Utf8Length(trimmedText) == kStockCodeLength &&
         StockItems().Find(trimmedText) != nullptr;
}

// ----- TDropDownListForm -----

TDropDownListForm::TDropDownListForm(QWidget* parent)
    : QWidget(parent, parent != nullptr ? Qt::Widget
                                        : Qt::Tool | Qt::FramelessWindowHint |
                                              Qt::WindowStaysOnTopHint |
                                              Qt::WindowDoesNotAcceptFocus) {
  setAttribute(Qt::WA_DeleteOnClose);
  // The list must not take the focus from the box the user is typing in; that is why its keys
  // arrive through the owner (TStockBoxList::KeyDown or the chooser's eventFilter) and not through
  // key events of its own.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  resize(kDefaultWidth, kDefaultHeight);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  FFilterPanel = new QWidget(this);
  FFilterPanel->setObjectName("FilterPanel");
  FFilterPanel->setFixedHeight(kFilterRowHeight);
  auto* filterLayout = new QHBoxLayout(FFilterPanel);
  filterLayout->setContentsMargins(2, 2, 2, 2);
  auto* filterEdit = new QLineEdit(FFilterPanel);
  filterEdit->setObjectName("FilterEdit");
  filterLayout->addWidget(filterEdit);
  layout->addWidget(FFilterPanel);
  FVST = new platform::qt::TVirtualStringTree(this);
  FVST->setObjectName("VST");
  FVST->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(FVST, 1);
  // FilterBy is virtual and leads to the derived Filter(), which ignores the text while the list
  // is hidden.
  connect(filterEdit, &QLineEdit::textChanged, this,
          [this](const QString& text) { FilterBy(PickerText(text)); });

  // The handler holds a QPointer instead of a bare this, so a close request handled after the list
  // is gone finds null and does nothing.
  FHandle = platform::AllocateHWnd(
      [form = QPointer<TDropDownListForm>(this)](platform::WindowMessage& message) {
        if (message.Msg == kCloseRequestMsg && form) form->close();
      },
      "TDropDownListForm");
}

TDropDownListForm::~TDropDownListForm() {
  if (FHandle != nullptr) platform::DeallocateHWnd(FHandle);
}

void TDropDownListForm::PlaceAndShow(const QPoint& pos, bool showFilterUI) {
  FFilterPanel->setVisible(showFilterUI);
  move(pos);
  show();
  raise();
}

void TDropDownListForm::CheckFormClose() { CheckFormClose(QCursor::pos()); }

// The rectangle is taken in screen coordinates, which works for a top-level list and for a child
// alike. A 320 by 320 list at (100, 100) covers 100 to 419 both ways, so a press at x = 419 leaves
// it open and one at x = 420 closes it.
void TDropDownListForm::CheckFormClose(const QPoint& globalPos) {
  TAVU_DCHECK_GUI_THREAD();
  if (!isVisible()) return;
  const QRect screenRect(mapToGlobal(QPoint(0, 0)), size());
  if (!screenRect.contains(globalPos)) close();
}

// ----- TStockListForm -----

TStockListForm::TStockListForm(QWidget* parent) : TDropDownListForm(parent) {
  setObjectName("StockListForm");
  DesignStockListVST(*FVST);
  FStockListVST = std::make_unique<Client::VST::TStockListVST>(FVST);
  FStockListVST->SortVST(true);
  // A single click is already a choice here; the sector search window waits for a double click
  // instead.
  FStockListVST->SetOnClick([this](platform::qt::TBaseVirtualTree*) { SelectAndClose(); });
}

// The owner is told first, because its QPointer is not cleared until the QWidget base is destroyed
// and would still look valid here. The tree is a child widget freed by that same base, so the
// object working on it is released before it.
TStockListForm::~TStockListForm() {
  if (OnMyFormDestroy) OnMyFormDestroy(this);
  FStockListVST.reset();
}

void TStockListForm::ShowForm(const std::string& filterText, const QPoint& pos,
                              bool showFilterUI) {
  TAVU_DCHECK_GUI_THREAD();
  if (IsShowing()) return;
  // Goes straight to the tree's filter, since Filter() would drop the text while the list is still
  // hidden.
  FStockListVST->Filter(filterText);
  PlaceAndShow(pos, showFilterUI);
}

void TStockListForm::Filter(const std::string& filterText) {
  TAVU_DCHECK_GUI_THREAD();
  if (IsShowing()) FStockListVST->Filter(filterText);
}

// The moves do not test IsShowing() as Filter() does; KeyDown and the chooser's eventFilter test
// it before they call.
void TStockListForm::MoveUp() { FStockListVST->MoveUp(); }
void TStockListForm::MoveDown() { FStockListVST->MoveDown(); }
void TStockListForm::MovePageUp() { FStockListVST->MovePageUp(); }
void TStockListForm::MovePageDown() { FStockListVST->MovePageDown(); }
void TStockListForm::MoveHome() { FStockListVST->MoveHome(); }
void TStockListForm::MoveEnd() { FStockListVST->MoveEnd(); }

void TStockListForm::SelectAndClose() {
  TAVU_DCHECK_GUI_THREAD();
  // Copied first: the handler may close the owner, and with it this list.
  const TStockSelectEvent select = OnStockSelect;
  const TStockItemPtr stock = FStockListVST->FocusedStock();
  // The handler may delete this list, for instance through TStockBoxList::Free(). The focused
  // stock is therefore read before the call, and close() runs only if the list still exists
  // afterwards.
  QPointer<TStockListForm> self(this);
  if (select) select(stock);
  if (self) close();
}

// ----- TStockBoxList -----

TStockBoxList::TStockBoxList(TStockListForm::TStockSelectEvent onStockSelect)
    : FOnStockSelect(std::move(onStockSelect)) {}

// The list is created without a parent, so it is a top-level window and its place is given in
// screen coordinates. The reference is good only until the list is destroyed; call Get() again
// instead of keeping it.
TStockListForm& TStockBoxList::Get() {
  TAVU_DCHECK_GUI_THREAD();
  if (!FForm) {
    FForm = new TStockListForm();
    FForm->OnStockSelect = FOnStockSelect;
    FForm->OnMyFormDestroy = [this](TDropDownListForm*) { FForm = nullptr; };
  }
  return *FForm;
}

// The pointer and both callbacks are cleared before the delete, so the list's destructor cannot
// call back into an owner that may itself be in its destructor. Calling it with no list does
// nothing.
void TStockBoxList::Free() {
  TAVU_DCHECK_GUI_THREAD();
  if (!FForm) return;
  TStockListForm* list = FForm.data();
  FForm = nullptr;
  list->OnMyFormDestroy = nullptr;
  list->OnStockSelect = nullptr;
  delete list;
}

bool TStockBoxList::KeyDown(int key, const std::string& boxText,
                            const std::function<void(const std::string& code)>& onCode) {
  // A list that exists but is hidden counts as none, so Enter then resolves the box's text instead
  // of taking a row the user cannot see.
  TStockListForm* list = IsShowing() ? FForm.data() : nullptr;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (list != nullptr) {
        // The choice reaches the owner through the list's OnStockSelect; onCode is not called on
        // this path.
        list->SelectAndClose();
      } else {
        // Text that names no stock gives an empty code and is dropped without a call, though the
        // key still counts as handled.
        const std::string code = StockItems().TryGetStockCode(platform::Trim(boxText));
        if (!code.empty() && onCode) onCode(code);
      }
      return true;
    case Qt::Key_PageUp:
      if (list != nullptr) list->MovePageUp();
      return true;
    case Qt::Key_PageDown:
      if (list != nullptr) list->MovePageDown();
      return true;
    case Qt::Key_End:
      if (list != nullptr) list->MoveEnd();
      return true;
    case Qt::Key_Home:
      if (list != nullptr) list->MoveHome();
      return true;
    case Qt::Key_Up:
      if (list != nullptr) list->MoveUp();
      return true;
    case Qt::Key_Down:
      if (list != nullptr) list->MoveDown();
      return true;
    case Qt::Key_Escape:
      if (list != nullptr) list->close();
      return true;
    default:
      return false;
  }
}

// ----- TUpjongListForm -----

TUpjongListForm::TUpjongListForm(QWidget* parent) : TDropDownListForm(parent) {
  setObjectName("UpjongListForm");
  DesignUpjongListVST(*FVST);
  FUpjongListVST = std::make_unique<Client::VST::TUpjongListVST>(FVST);
  FUpjongListVST->SetOnClick([this](platform::qt::TBaseVirtualTree*) { SelectAndClose(); });
}

// Same order as in TStockListForm: the owner is told, then the tree's helper goes before the tree.
TUpjongListForm::~TUpjongListForm() {
  if (OnMyFormDestroy) OnMyFormDestroy(this);
  FUpjongListVST.reset();
}

void TUpjongListForm::ShowForm(TMarketType marketType, const std::string& filterText,
                               const QPoint& pos, bool showFilterUI) {
  TAVU_DCHECK_GUI_THREAD();
  if (IsShowing()) return;
  // The market's sectors are loaded before the filter is applied, so that the filter works on the
  // rows of this market and not on those of an earlier one.
  FUpjongListVST->LoadData(marketType);
  FUpjongListVST->Filter(filterText);
  PlaceAndShow(pos, showFilterUI);
  setGeometry(QRect(pos, size()));
}

void TUpjongListForm::Filter(const std::string& filterText) {
  TAVU_DCHECK_GUI_THREAD();
  if (IsShowing()) FUpjongListVST->Filter(filterText);
}

void TUpjongListForm::MoveUp() { FUpjongListVST->MoveUp(); }
void TUpjongListForm::MoveDown() { FUpjongListVST->MoveDown(); }

// Follows TStockListForm::SelectAndClose: handler and item are copied first because the handler
// may destroy the list. The item is null when no sector is focused, and the handler has to allow
// for that.
void TUpjongListForm::SelectAndClose() {
  TAVU_DCHECK_GUI_THREAD();
  const TUpjongSelectEvent select = OnUpjongSelect;
  const TUpjongItemPtr item = FUpjongListVST->FocusedUpjong();
  QPointer<TUpjongListForm> self(this);
  if (select) select(item);
  if (self) close();
}

// ----- TStockSelectForm -----

TStockSelectForm::TStockSelectForm()
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("StockSelectForm");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(kStockSelectCaption));
  resize(260, 40);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  FStockComboBox = new QComboBox(this);
  FStockComboBox->setObjectName("StockComboBox");
  FStockComboBox->setEditable(true);
  FStockComboBox->setInsertPolicy(QComboBox::NoInsert);
  // An editable combo box comes with a completer that can fill in text by itself, which would
  // arrive in DoTextChanged as if the user had typed it.
  FStockComboBox->setCompleter(nullptr);
  WatchEditableBox(FStockComboBox, this);
  layout->addWidget(FStockComboBox, 1);
  FSelectButton = new QPushButton(QString::fromUtf8("선택"), this);
  FSelectButton->setObjectName("rkGlassButton1");
  // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
  // one of them.
  FSelectButton->setAutoDefault(false);
  layout->addWidget(FSelectButton);
  auto* closeButton = new QPushButton(QString::fromUtf8("X"), this);
  closeButton->setObjectName("PngSpeedButton1");
  closeButton->setAutoDefault(false);
  layout->addWidget(closeButton);
  SetRoundRegion(this, kCornerSize, kCornerSize);

  connect(FStockComboBox, &QComboBox::editTextChanged, this, [this] { DoTextChanged(); });
  connect(FSelectButton, &QPushButton::clicked, this, [this] {
    if (IsStockListShowing()) FStockListForm->SelectAndClose();
  });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
}

// OnMyFormDestroy would call close() on this dialog while it is being destroyed, so the callbacks
// are cut before the list is deleted.
TStockSelectForm::~TStockSelectForm() {
  if (FStockListForm) {
    FStockListForm->OnMyFormDestroy = nullptr;
    FStockListForm->OnStockSelect = nullptr;
    delete FStockListForm.data();
  }
}

// Mode, code and callback are replaced even when the chooser is already showing, so the next
// choice goes to the latest caller.
void TStockSelectForm::ShowForm(TStockSelectEditsMode editMode, const QPoint& pt,
                                const std::string& stockCode, TStockSelectCallback callback) {
  TAVU_DCHECK_GUI_THREAD();
  FEditMode = editMode;
  FPtOrg = pt;
  FStockCodeOrg = stockCode;
  FCallback = std::move(callback);
  FDisableEvent = true;
  move(pt);
  FDisableEvent = false;
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  // Blocks in a nested event loop until the chooser closes. With WA_DeleteOnClose the dialog is
  // deleted by the time exec() returns, so no member may be touched after this line, and the
  // caller's reference is dead too.
  exec();
}

// Before the list exists its planned height stands in for it: a window 40 pixels high gives 320 +
// 40 = 360.
int TStockSelectForm::FormHeight() const {
  TAVU_DCHECK_GUI_THREAD();
  return (FStockListForm ? FStockListForm->height() : kListHeight) + height();
}

TStockListForm& TStockSelectForm::GetStockListForm() {
  if (!FStockListForm) {
    FStockListForm = new TStockListForm();
    FStockListForm->OnStockSelect = [this](const TStockItemPtr& stock) { ChooseStock(stock); };
    // Whatever destroys the list, be it Escape, a press outside or a close request, also ends the
    // chooser. The pointer is cleared first so that nothing reached from close() uses the dying
    // list.
    FStockListForm->OnMyFormDestroy = [this](TDropDownListForm*) {
      FStockListForm = nullptr;
      close();
    };
  }
  return *FStockListForm;
}

bool TStockSelectForm::IsStockListShowing() const {
  return FStockListForm && FStockListForm->IsShowing();
}

void TStockSelectForm::ShowOrFilterList(const std::string& text) {
  if (IsStockListShowing()) {
    FStockListForm->Filter(text);
    return;
  }
  TStockListForm& list = GetStockListForm();
  list.resize(list.width(), kListHeight);
  // With the box at screen point (100, 200) and 24 pixels high, the list opens at (100 - 4, 200 +
  // 24 + 8) = (96, 232).
  const QPoint boxTopLeft = FStockComboBox->mapToGlobal(QPoint(0, 0));
  list.ShowForm(text,
                boxTopLeft + QPoint(-kSelectListLeftShift, FStockComboBox->height() + kSelectListDrop),
                false);
  list.raise();
}

// The list opens along with the dialog. ShowForm has moved the window by then, and the list's
// place is computed from the box's position on the screen.
void TStockSelectForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ShowOrFilterList("");
}

// A complete known code is chosen at once, without Enter; other text only filters the list. Typing
// a code digit by digit thus filters five times and selects on the sixth, while six characters
// that match no stock remain a filter.
void TStockSelectForm::DoTextChanged() {
  if (FDisableEvent) return;
  const std::string text = platform::Trim(PickerText(FStockComboBox->currentText()));
  if (IsTypedStockCode(text)) {
    if (IsStockListShowing()) FStockListForm->close();
    ChooseStock(StockItems().Find(text));
  } else {
    ShowOrFilterList(text);
  }
  FStockComboBox->hidePopup();
}

void TStockSelectForm::ChooseStock(const TStockItemPtr& stockItem) {
  // Null comes from SelectAndClose when no row is focused. The callback is then skipped, but the
  // list still closes and takes the chooser with it.
  if (stockItem == nullptr) return;
  if (FCallback) FCallback(FEditMode, stockItem);
  close();
}

bool TStockSelectForm::eventFilter(QObject* watched, QEvent* event) {
  if (IsEditableBoxEvent(FStockComboBox, watched)) {
    if (event->type() == QEvent::FocusOut) {
      // Moves the cursor to the end without marking, which drops any selection left in the box.
      FStockComboBox->lineEdit()->end(false);
    } else if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      // Returning true keeps these keys from the combo box, which would otherwise step through its
      // own items on Up and Down. Keys without a case, such as Left, Home or Page Down, go on to
      // normal text editing.
      switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
          if (IsStockListShowing()) FStockListForm->SelectAndClose();
          return true;
        case Qt::Key_Up:
          if (IsStockListShowing()) FStockListForm->MoveUp();
          return true;
        case Qt::Key_Down:
          if (IsStockListShowing()) FStockListForm->MoveDown();
          return true;
        case Qt::Key_Escape:
          if (IsStockListShowing()) FStockListForm->close();
          return true;
        default:
          break;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Sees Escape when the box has not consumed it, for example while a button has the focus.
void TStockSelectForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
  // Freeing the list closes the chooser as well.
  if (IsStockListShowing()) {
    delete FStockListForm.data();
    return;
  }
  close();
}

TStockSelectForm* ExistingStockSelectForm() { return ExistingForm<TStockSelectForm>(); }

TStockSelectForm& StockSelectForm() { return SingleForm<TStockSelectForm>(); }

// ----- TSearchUpjongForm -----

TSearchUpjongForm::TSearchUpjongForm() : QDialog(nullptr) {
  // WA_DeleteOnClose is not set, so done() merely hides the window; its rows and the state of the
  // check box are still there at the next ShowForm.
  setObjectName("SearchUpjongForm");
  setWindowTitle(QString::fromUtf8(kSearchUpjongCaption));
  resize(300, 420);
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(QString::fromUtf8("업종"), this);
  header->setObjectName("HeaderLabel");
  layout->addWidget(header);
  FVST = new platform::qt::TVirtualStringTree(this);
  FVST->setObjectName("UpjongListVST");
  DesignUpjongListVST(*FVST, true);
  layout->addWidget(FVST, 1);
  FUpjongListVST = std::make_unique<Client::VST::TUpjongListVST>(FVST);
  FUpjongListVST->SetOnDblClick([this](const TUpjongItemPtr& item) { SelectAndMaybeClose(item); });
  auto* buttons = new QHBoxLayout();
  FKeepFormCheckBox = new QCheckBox(QString::fromUtf8("화면유지"), this);
  FKeepFormCheckBox->setObjectName("KeepFormCheckBox");
  buttons->addWidget(FKeepFormCheckBox);
  buttons->addStretch(1);
  auto* apply = new QPushButton(QString::fromUtf8("확인"), this);
  apply->setObjectName("ApplyButton");
  buttons->addWidget(apply);
  auto* cancel = new QPushButton(QString::fromUtf8("취소"), this);
  cancel->setObjectName("CancleButton");
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// The tree is a child freed later by the QWidget base, so the object working on it is released
// first.
TSearchUpjongForm::~TSearchUpjongForm() { FUpjongListVST.reset(); }

void TSearchUpjongForm::ShowForm(TMarketType marketType, TUpjongListFormUpjongSelect selectEvent,
                                 QWidget* parentForm) {
  TAVU_DCHECK_GUI_THREAD();
  // While the window is visible it is only brought to the front: the handler, title and place of
  // the earlier call stay, and the new selectEvent is not stored.
  if (isVisible()) {
    raise();
    activateWindow();
  } else {
    FMarketType = marketType;
    FOnUpjongSelect = std::move(selectEvent);
    setWindowTitle(QString::fromStdString(MarketKoreanText(marketType) + kSearchUpjongSuffix));
    if (parentForm != nullptr) {
      const QRect parent = parentForm->frameGeometry();
      // Centres on the parent's frame: a parent at left 100 and 1000 wide with a window 300 wide
      // gives 100 + (1000 - 300) / 2 = 450.
      move(parent.left() + (parent.width() - width()) / 2,
           parent.top() + (parent.height() - height()) / 2);
    }
    show();
  }
  // Runs for a window already showing as well, so each call reloads the sectors; mtNone leaves the
  // present rows alone.
  if (marketType != TMarketType::mtNone) FUpjongListVST->LoadData(marketType);
}

void TSearchUpjongForm::Apply() { SelectAndMaybeClose(FUpjongListVST->FocusedUpjong()); }

// With no sector focused or no handler set, nothing is reported, yet the window still closes
// unless the box is ticked. Ticked, it stays open for several choices in a row.
void TSearchUpjongForm::SelectAndMaybeClose(const TUpjongItemPtr& item) {
  if (FOnUpjongSelect && item) FOnUpjongSelect(item);
  if (!FKeepFormCheckBox->isChecked()) done(QDialog::Accepted);
}

TSearchUpjongFormCore::~TSearchUpjongFormCore() {
  // An entry whose window is already gone holds null, and deleting null does nothing.
  for (auto& [market, form] : FDic) delete form.data();
}

TSearchUpjongForm* TSearchUpjongFormCore::ShowForm(
    TMarketType marketType, TSearchUpjongForm::TUpjongListFormUpjongSelect selectEvent,
    QWidget* parentForm) {
  TAVU_DCHECK_GUI_THREAD();
  // The first call for a market inserts a null entry, which the next line fills; a window
  // destroyed in the meantime is replaced the same way. References into a std::map survive later
  // insertions, so form stays valid if another market is added during the call.
  QPointer<TSearchUpjongForm>& form = FDic[marketType];
  if (!form) form = new TSearchUpjongForm();
  form->ShowForm(marketType, std::move(selectEvent), parentForm);
  return form.data();
}

TSearchUpjongFormCore& SearchUpjongFormCore() {
  return platform::Singleton<TSearchUpjongFormCore>::Instance();
}
