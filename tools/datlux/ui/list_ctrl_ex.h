#pragma once
// CListCtrlEx: the report list of the test client. Every row, column and cell may carry a record
// with its colours and edit settings; a cell is drawn in the colours of its cell, else its row,
// else its column record, else the list's defaults. A click, or Enter and Tab, places the
// owner's editor over a cell; the text goes back into the cell when the edit ends (the focus
// watch CMsgHook ends it). Qt's own item editing stays off. User-interface thread only; the end
// of an edit takes the list's lock.

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/datlux/ui/msg_hook.h"

namespace datlux {

class CListCtrlEx;

// Colours are 0x00BBGGRR; -1 is unset.
inline constexpr int32_t kNoColor = -1;

// Called when an edit begins (flag 1) and when it ends (the accept flag); the end callback's
// answer replaces the accept flag. The editor may be replaced through its address, the text
// changed in place.
using CellEditCallback = std::function<int(QWidget** editor, int row, int column, QString& text,
                                           int32_t rowValue, CListCtrlEx* list, int flag)>;

struct CellEditInfo {
  CellEditCallback begin;
  CellEditCallback end;
  QPointer<QWidget> editor;  // owned by the caller, who may delete it first
  int readOnly = 0;
  bool Usable() const { return static_cast<bool>(begin) || editor != nullptr; }
};

class CListCtrlEx : public QTableWidget, public CMsgHookList {
 public:
  struct CellInfo {
    CellEditInfo edit;
    int32_t background = kNoColor;
    int32_t text = kNoColor;
    int column = -1;
  };
  struct ItemData {
    virtual ~ItemData() = default;
    CellEditInfo edit;
    std::vector<std::unique_ptr<CellInfo>> cells;
    int32_t background = kNoColor;
    int32_t text = kNoColor;
    int32_t value = 0;
    CellInfo* Cell(int column) const;
  };
  struct ColumnInfo {
    CellEditInfo edit;
    int column = -1;
    int32_t background = kNoColor;
    int32_t text = kNoColor;
    // Sorting stays off: a header click leaves the rows where they are.
    int sortFlags = 0;
    int compareKind = 0;
  };
  struct Colors {
    int32_t background = kNoColor;
    int32_t text = kNoColor;
    bool set = false;
  };

  explicit CListCtrlEx(QWidget* parent = nullptr);
  ~CListCtrlEx() override;

  // A new column at `index` (the header's width and alignment).
  void InsertColumn(int index, const QString& title, Qt::Alignment alignment, int width);
  // A new row at `row` whose first cell reads `text`.
  void InsertItem(int row, const QString& text);
  void SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;

  // Gives the row a record (or resets its value to 0).
  void SetRowRecord(int row);
  ItemData* RowRecord(int row) const;
  // The row that shows the record, -1 when none.
  int FindRow(const ItemData* record) const;
  void DeleteAllRowRecords();
  // Black on white for the column.
  void SetColumnDefaultColors(int column);
  ColumnInfo* ColumnRecord(int column) const;
  void SetColumnValue(int column, int32_t value) { m_mapColumnValues[column] = value; }
  std::optional<int32_t> ColumnValue(int column) const;

  CellEditInfo& DefaultEditInfo() { return m_defaultEdit; }
  void SetDefaultColors(int32_t background, int32_t text);
  // The colours a cell is drawn in.
  Colors CellColors(int row, int column) const;

  // Called with the column and its value when an edit is about to begin in a column that has one.
  void SetOnBeginEditNotify(std::function<void(int column, int32_t value)> notify) {
    m_notifyParent = std::move(notify);
  }

  // 1 when an editor was placed over the cell.
  int BeginEdit(int row, int column);
  void EndEdit(int accept) override;
  bool IsEditing() const { return m_editTarget.has_value(); }
  int EditRow() const { return m_nEditRow; }
  int EditColumn() const { return m_nEditCol; }
  QWidget* Editor() const { return m_hook.Editor(); }
  const CMsgHook& Hook() const { return m_hook; }

  // Asked for a row when Enter or Tab is pressed in an empty list; adds none.
  virtual bool OnAppendRow() { return false; }
  // Enter and Tab typed in the running edit's editor come to the list, which moves on; true when
  // the key was taken.
  bool PreTranslateEditorKey(QKeyEvent* key) override;
  QWidget* HookWindow() override { return this; }

 protected:
  bool event(QEvent* event) override;

 private:
  // The Enter and Tab walk over the cells; false hands the key on.
  bool MoveEdit(bool backwards);
  void PlaceEditor(QWidget* editor, int row, int column);

  std::recursive_mutex m_lock;  // guards the end of an edit
  std::vector<std::unique_ptr<ItemData>> m_rowRecords;
  std::vector<std::unique_ptr<ColumnInfo>> m_columnRecords;
  std::optional<CellEditInfo> m_editTarget;
  CellEditInfo m_defaultEdit;
  int m_nEditRow = -1;
  int m_nEditCol = -1;
  const ItemData* m_pEditRecord = nullptr;  // finds the edit row again after rows moved
  int m_nCursorRow = -1;
  int m_nCursorCol = -1;
  int32_t m_defaultBackground = kNoColor;
  int32_t m_defaultText = kNoColor;
  CMsgHook m_hook;
  std::map<int, int32_t> m_mapColumnValues;
  std::function<void(int, int32_t)> m_notifyParent;
};

// Draws each cell in the colours the list chooses for it.
class CListCtrlExDelegate final : public QStyledItemDelegate {
 public:
  explicit CListCtrlExDelegate(CListCtrlEx* list) : QStyledItemDelegate(list), m_pList(list) {}
  // The style the cell is drawn with (tests read the colours from it).
  QStyleOptionViewItem OptionFor(const QModelIndex& index) const;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  CListCtrlEx* m_pList;
};

QColor FromColorRef(int32_t color);
int32_t ToColorRef(const QColor& color);

}  // namespace datlux
