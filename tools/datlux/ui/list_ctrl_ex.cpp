/*
 * Edits table cells in place with editor widgets owned elsewhere, and colours cells from records
 * kept per column, row and cell. A click or a walk key leads to BeginEdit, which ends the previous
 * edit, chooses the settings, lays the editor over the cell and registers it with the hook;
 * EndEdit releases it and writes the text back. Both share the edit position, the target settings
 * and the edited row's record. The cursor position outlives the edit, so MoveEdit can continue
 * from the last cell.
 */
#include "tools/datlux/ui/list_ctrl_ex.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>

namespace datlux {

namespace {

// The address of a row's record is stored under this role in the row's first cell, so it moves
// along with the row.
constexpr int kRowRecordRole = Qt::UserRole + 1;
constexpr int kEditorRightGap = 4;
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kBlack = 0;

QString EditorText(QWidget* editor) {
  if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(editor)) return spin->text();
  return editor->property("text").toString();
}

void SetEditorText(QWidget* editor, const QString& text) {
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(text);
  } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // A combo box that is not editable changes only when one of its entries has this text.
    combo->setCurrentText(text);
  } else {
    editor->setProperty("text", text);
  }
}

// Qt reports Shift+Tab as a key of its own, Key_Backtab. Tab with Ctrl held is not a walk key and
// keeps its usual handling.
bool IsWalkKey(const QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backtab:
      return true;
    case Qt::Key_Tab:
      return !(key->modifiers() & Qt::ControlModifier);
    default:
      return false;
  }
}

// Shift reverses Enter too, so Shift+Enter goes back one cell.
bool IsBackwards(const QKeyEvent* key) {
  return key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
}

bool HasColor(int32_t background, int32_t text) { return background != kNoColor || text != kNoColor; }

}  // namespace

// Red is in the lowest byte: 0x0000FF is pure red and 0xFF0000 pure blue.
QColor FromColorRef(int32_t color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int32_t ToColorRef(const QColor& color) {
  return color.red() | (color.green() << 8) | (color.blue() << 16);
}

CListCtrlEx::CellInfo* CListCtrlEx::ItemData::Cell(int column) const {
  for (const auto& cell : cells) {
    if (cell->column == column) return cell.get();
  }
  return nullptr;
}

CListCtrlEx::CListCtrlEx(QWidget* parent) : QTableWidget(parent) {
  setObjectName("listCtrlEx");
  setItemDelegate(new CListCtrlExDelegate(this));
  // Qt's own editing stays off; editors are opened by BeginEdit, either from the click connected
  // below or from MoveEdit.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setShowGrid(true);
  setFrameShape(QFrame::Box);
  verticalHeader()->hide();
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setStretchLastSection(false);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_defaultBackground = ToColorRef(palette().color(QPalette::Base));
  m_defaultText = ToColorRef(palette().color(QPalette::Text));
  connect(this, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { BeginEdit(index.row(), index.column()); });
}

CListCtrlEx::~CListCtrlEx() {
  // An open edit is ended with accept 0 while the records it refers to still exist.
  EndEdit(0);
  // The editors are the owner's: they leave with the list's parent, not with the list.
  std::vector<QPointer<QWidget>> editors{m_defaultEdit.editor};
  for (const auto& column : m_columnRecords) editors.push_back(column->edit.editor);
  for (const auto& row : m_rowRecords) {
    editors.push_back(row->edit.editor);
    for (const auto& cell : row->cells) editors.push_back(cell->edit.editor);
  }
  for (const QPointer<QWidget>& editor : editors) {
    // PlaceEditor makes an editor a child of the viewport, which would delete it along with
    // itself. An editor shared by several records is listed more than once, but after the first
    // move it no longer passes this test.
    if (editor && editor->parent() == viewport()) {
      editor->hide();
      editor->setParent(parentWidget());
    }
  }
}

void CListCtrlEx::InsertColumn(int index, const QString& title, Qt::Alignment alignment, int width) {
  // An index out of range is pulled to the nearest end: -1 inserts in front, and anything above
  // the count appends.
  index = std::clamp(index, 0, columnCount());
  insertColumn(index);
  auto* header = new QTableWidgetItem(title);
  header->setTextAlignment(alignment | Qt::AlignVCenter);
  setHorizontalHeaderItem(index, header);
  setColumnWidth(index, width);
  // Column records follow their columns.
  for (auto& column : m_columnRecords) {
    if (column->column >= index) ++column->column;
  }
}

void CListCtrlEx::InsertItem(int row, const QString& text) {
  row = std::clamp(row, 0, rowCount());
  insertRow(row);
  SetItemText(row, 0, text);
}

void CListCtrlEx::SetItemText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  if (QTableWidgetItem* cell = item(row, column)) {
    cell->setText(text);
    return;
  }
  auto* cell = new QTableWidgetItem(text);
  if (QTableWidgetItem* header = horizontalHeaderItem(column)) {
    // A new cell takes the alignment of its column header; a cell that already exists keeps its
    // own.
    cell->setTextAlignment(Qt::Alignment(header->textAlignment()));
  }
  setItem(row, column, cell);
}

QString CListCtrlEx::GetItemText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

void CListCtrlEx::SetRowRecord(int row) {
  if (row < 0 || row >= rowCount()) return;
  // A second call for the same row keeps the record with its colours and editor settings and
  // resets only the value.
  if (ItemData* record = RowRecord(row)) {
    record->value = 0;
    return;
  }
  if (!item(row, 0)) SetItemText(row, 0, {});
  m_rowRecords.push_back(std::make_unique<ItemData>());
  // The vector holds pointers to the records, so a record's address stays valid when the vector
  // grows.
  item(row, 0)->setData(kRowRecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(m_rowRecords.back().get())));
}

CListCtrlEx::ItemData* CListCtrlEx::RowRecord(int row) const {
  const QTableWidgetItem* cell = item(row, 0);
  if (!cell) return nullptr;
  // A cell without the role data yields 0 here, which is a null record.
  return reinterpret_cast<ItemData*>(cell->data(kRowRecordRole).value<quintptr>());
}

int CListCtrlEx::FindRow(const ItemData* record) const {
  for (int row = 0; record && row < rowCount(); ++row) {
    if (RowRecord(row) == record) return row;
  }
  return -1;
}

void CListCtrlEx::DeleteAllRowRecords() {
  // The edit goes first because it may hold the address of a row record. The cells then lose their
  // addresses before the records are freed, so RowRecord cannot return a dangling pointer.
  EndEdit(0);
  for (int row = 0; row < rowCount(); ++row) {
    if (QTableWidgetItem* cell = item(row, 0)) cell->setData(kRowRecordRole, QVariant());
  }
  m_rowRecords.clear();
}

void CListCtrlEx::SetColumnDefaultColors(int column) {
  if (column < 0 || column >= columnCount()) return;
  ColumnInfo* record = ColumnRecord(column);
  if (!record) {
    m_columnRecords.push_back(std::make_unique<ColumnInfo>());
    record = m_columnRecords.back().get();
    record->column = column;
  }
  // Only the colours are reset; the editor settings of an existing record stay.
  record->background = kWhite;
  record->text = kBlack;
}

CListCtrlEx::ColumnInfo* CListCtrlEx::ColumnRecord(int column) const {
  for (const auto& record : m_columnRecords) {
    if (record->column == column) return record.get();
  }
  return nullptr;
}

std::optional<int32_t> CListCtrlEx::ColumnValue(int column) const {
  auto it = m_mapColumnValues.find(column);
  if (it == m_mapColumnValues.end()) return std::nullopt;
  return it->second;
}

void CListCtrlEx::SetDefaultColors(int32_t background, int32_t text) {
  m_defaultBackground = background;
  m_defaultText = text;
  viewport()->update();
}

// The first level with any colour wins as a whole, cell before row before column, and levels are
// not mixed. A cell that sets only its text colour therefore gets the list's default background,
// even when its row has a background of its own.
CListCtrlEx::Colors CListCtrlEx::CellColors(int row, int column) const {
  int32_t background = kNoColor, text = kNoColor;
  bool found = false;
  const ItemData* rowRecord = RowRecord(row);
  if (const CellInfo* cell = rowRecord ? rowRecord->Cell(column) : nullptr;
      cell && HasColor(cell->background, cell->text)) {
    background = cell->background;
    text = cell->text;
    found = true;
  } else if (rowRecord && HasColor(rowRecord->background, rowRecord->text)) {
    background = rowRecord->background;
    text = rowRecord->text;
    found = true;
  } else if (const ColumnInfo* col = ColumnRecord(column); col && HasColor(col->background, col->text)) {
    background = col->background;
    text = col->text;
    found = true;
  }
  Colors colors;
  colors.background = found && background != kNoColor ? background : m_defaultBackground;
  colors.text = found && text != kNoColor ? text : m_defaultText;
  colors.set = HasColor(colors.background, colors.text);
  return colors;
}

// Returns 1 when an editor was opened and 0 otherwise. The previous edit is ended and accepted in
// either case, even if the new cell turns out to be out of range or read-only.
int CListCtrlEx::BeginEdit(int row, int column) {
  EndEdit(1);
  if (ItemData* record = RowRecord(row)) row = FindRow(record);
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return 0;
  ColumnInfo* columnRecord = ColumnRecord(column);
  ItemData* rowRecord = RowRecord(row);
  CellInfo* cellRecord = rowRecord ? rowRecord->Cell(column) : nullptr;
  // Read-only at any one level blocks the cell, and the parent is not told about it.
  if ((columnRecord && columnRecord->edit.readOnly) || (rowRecord && rowRecord->edit.readOnly) ||
      (cellRecord && cellRecord->edit.readOnly)) {
    return 0;
  }
  // The parent hears of the cell before an editor is looked for, so columns without one, column 0
  // included, still report their value.
  if (m_notifyParent) {
    if (auto value = ColumnValue(column)) m_notifyParent(column, *value);
  }
  if (column == 0) return 0;

  // The narrowest level with usable settings wins and replaces the wider ones completely: if both
  // the column and the row have an editor, the row's is used.
  CellEditInfo settings = m_defaultEdit;
  if (columnRecord && columnRecord->edit.Usable()) settings = columnRecord->edit;
  if (rowRecord && rowRecord->edit.Usable()) settings = rowRecord->edit;
  if (cellRecord && cellRecord->edit.Usable()) settings = cellRecord->edit;
  if (!settings.Usable() || settings.readOnly) return 0;

  m_nEditRow = m_nCursorRow = row;
  m_nEditCol = m_nCursorCol = column;
  // The record identifies the row from here on, as the row number can change while the editor is
  // open.
  m_pEditRecord = rowRecord;
  QString text = GetItemText(row, column);
  const int32_t rowValue = rowRecord ? rowRecord->value : 0;
  if (settings.begin) {
    QWidget* editor = settings.editor;
    // The callback gets the address of the editor pointer and can put another widget there; a null
    // pointer afterwards means no edit. Filling in the text is then also its task, since
    // SetEditorText is skipped.
    settings.begin(&editor, row, column, text, rowValue, this, 1);
    settings.editor = editor;
  }
  if (!settings.editor) return 0;
  clearSelection();
  if (!settings.begin) SetEditorText(settings.editor, text);
  PlaceEditor(settings.editor, row, column);
  // The target is stored before the hook is registered, because EndEdit reads it as soon as the
  // hook reports an editor.
  m_editTarget = settings;
  m_hook.Register(settings.editor, this);
  return 1;
}

void CListCtrlEx::PlaceEditor(QWidget* editor, int row, int column) {
  const QModelIndex index = model()->index(row, column);
  updateGeometries();  // the scroll ranges of columns that changed just now
  scrollTo(index);
  const int clientWidth = viewport()->width();
  QRect cell = visualRect(index);
  QScrollBar* bar = horizontalScrollBar();
  if (cell.right() + 1 > clientWidth) {
    // QRect's right edge is the last pixel inside, hence the + 1. A cell from 250 to 349 in a
    // client width of 300 scrolls by 349 + 1 - 300 = 50; a cell wider than the client area is
    // brought to its left edge instead.
    bar->setValue(bar->value() + (cell.width() > clientWidth ? cell.left() : cell.right() + 1 - clientWidth));
  } else if (cell.left() < 0) {
    bar->setValue(bar->value() + cell.left());
  }
  // Scrolling has moved the cell, so its rectangle is read again. The editor ends at least 4
  // pixels before the right border: in a client width of 300 its last pixel is at most 295.
  cell = visualRect(index);
  if (cell.right() + 1 > clientWidth - kEditorRightGap) cell.setRight(clientWidth - kEditorRightGap - 1);
  if (editor->parent() != viewport()) editor->setParent(viewport());
  editor->setGeometry(cell);
  editor->show();
  editor->raise();
  editor->setFocus(Qt::OtherFocusReason);
}

void CListCtrlEx::EndEdit(int accept) {
  std::scoped_lock lock(m_lock);
  QWidget* editor = m_editTarget ? m_editTarget->editor : nullptr;
  // With no editor registered the call ends here, so callers need not know whether an edit is
  // open.
  if (!m_hook.Unregister()) return;
  // The target is taken out and cleared before the end callback runs, so the callback finds no
  // edit target left in the list.
  CellEditInfo target = std::move(*m_editTarget);
  m_editTarget.reset();
  // A row with a record is searched again and gives -1 if it has been removed; a row without one
  // is taken by its number at the start of the edit.
  const int row = m_pEditRecord ? FindRow(m_pEditRecord) : m_nEditRow;
  const int column = m_nEditCol;
  const bool rowExists = row >= 0 && row < rowCount() && column < columnCount();
  QString text;
  int32_t value = 0;
  if (editor) editor->hide();
  if (rowExists) {
    text = GetItemText(row, column);
    if (const ItemData* record = RowRecord(row)) value = record->value;
  } else {
    accept = 0;
  }
  if (target.end) {
    // The callback takes the place of reading the editor, and its result replaces accept. That is
    // why the write below tests rowExists again: a callback may accept an edit whose row is gone.
    accept = target.end(&editor, row, column, text, value, this, accept);
  } else if (editor) {
    text = EditorText(editor);
  }
  if (accept && rowExists) SetItemText(row, column, text);
  if (rowExists) viewport()->update();
  m_nEditRow = m_nEditCol = -1;
  m_pEditRecord = nullptr;
}

bool CListCtrlEx::PreTranslateEditorKey(QKeyEvent* key) {
  if (!IsWalkKey(key) || !IsEditing()) return false;
  // The key is posted, not handled at once, because walking on hides the very editor that is still
  // processing it.
  QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key->key(), key->modifiers()));
  return true;
}

bool CListCtrlEx::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // This is caught in event() because QWidget::event uses Tab to move the focus before
    // keyPressEvent is reached. When no cell can be opened the key falls through to the table's
    // normal handling.
    if (IsWalkKey(key) && MoveEdit(IsBackwards(key))) {
      event->accept();
      return true;
    }
  }
  return QTableWidget::event(event);
}

bool CListCtrlEx::MoveEdit(bool backwards) {
  if (!backwards && rowCount() == 0 && !OnAppendRow()) return false;
  const int rows = rowCount(), columns = columnCount();
  if (rows < 1 || columns < 1) return false;
  // Cells that BeginEdit refuses are skipped. In a list of 2 rows and 3 columns, a forward step
  // from (0, 2) wraps to (1, 0); column 0 never gets an editor, so the next turn tries (1, 1).
  for (;;) {
    const bool valid = m_nCursorRow >= 0 && m_nCursorRow < rows && m_nCursorCol >= 0 &&
                       m_nCursorCol < columns;
    if (!valid) {
      m_nCursorRow = backwards ? rows - 1 : 0;
      m_nCursorCol = backwards ? columns - 1 : 0;
    } else if (backwards) {
      if (--m_nCursorCol < 0) {
        m_nCursorCol = columns - 1;
        --m_nCursorRow;
      }
    } else if (++m_nCursorCol >= columns) {
      m_nCursorCol = 0;
      ++m_nCursorRow;
    }
    // The cursor is left outside the list, so the next walk starts afresh at the first cell, or at
    // the last one when going backwards.
    if (m_nCursorRow < 0 || m_nCursorRow >= rows) break;
    if (BeginEdit(m_nCursorRow, m_nCursorCol)) return true;
  }
  // A step forward from the last cell leaves the loop without a BeginEdit, so the open edit has to
  // be accepted here.
  if (!backwards && m_nCursorRow >= rows) EndEdit(1);
  return false;
}

// Gives the style option of a cell, its colours included, without painting it.
QStyleOptionViewItem CListCtrlExDelegate::OptionFor(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  option.initFrom(m_pList->viewport());
  initStyleOption(&option, index);
  return option;
}

void CListCtrlExDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
  // The base class fills the option from the model first; the list's colours are set afterwards so
  // that they prevail.
  QStyledItemDelegate::initStyleOption(option, index);
  const CListCtrlEx::Colors colors = m_pList->CellColors(index.row(), index.column());
  if (!colors.set) return;
  if (colors.background != kNoColor) option->backgroundBrush = FromColorRef(colors.background);
  if (colors.text != kNoColor) option->palette.setColor(QPalette::Text, FromColorRef(colors.text));
}

}  // namespace datlux
