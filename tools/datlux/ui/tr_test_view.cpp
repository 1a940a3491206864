/*
 * Runs one TR by hand: it builds editable input lists and output lists, sends the input cells to
 * the API and shows what comes back. While the summary is built, AddBlockList makes a list and
 * AddFieldColumn then adds columns to it, so a block must come before its fields. OnRequest and
 * OnNext store the API's result in m_nLastReqID, and the data notices count only when they carry
 * that id. The lists, the blocks and the field tables run in parallel by index, with column 0 kept
 * for the row number in each list.
 */
#include "tools/datlux/ui/tr_test_view.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/text.h"
#include "tools/datlux/core/log_line.h"
#include "tools/datlux/core/test_layout.h"
#include "tools/datlux/core/tr_summary.h"
#include "tools/datlux/ui/api.h"
#include "tools/datlux/ui/list_ctrl_ex.h"
#include "tools/datlux/ui/datlux_frame.h"
#include "tools/datlux/ui/output_wnd.h"
#include "tools/datlux/ui/qt_text.h"

namespace datlux {

namespace {

constexpr int kListControlId = 770420;
constexpr int kRowNumberWidth = 30;
constexpr int kFieldColumnWidth = 100;
constexpr int kMaxFieldNameChars = 255;
constexpr size_t kFieldValueBytes = 2048;
// A request or registration result above 1000 is a request id, and anything else is treated as a
// failure code. Unregistering answers exactly 1000 when it succeeds.
constexpr int kSuccess = 1000;
constexpr int kGroupLeft = 10;
constexpr int kGroupTop = 40;
// Only the corner is fixed here; the rectangle the group really gets comes back from
// LayoutTestView.
const LayoutRect kInputGroupAt{kGroupLeft, kGroupTop, 0, 0};

std::u16string TestText(const char* utf8) { return platform::Utf8ToUtf16(utf8); }
std::u16string TestNumber(int64_t value) { return platform::Utf8ToUtf16(std::to_string(value)); }

bool IsDialogKey(const QKeyEvent* key) {
  return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
         key->key() == Qt::Key_Escape;
}

// The header text doubles as the API's field name, so a column title must stay the bare field
// name. A column without a header item gives an empty name.
std::u16string ColumnTitle(const CListCtrlEx* list, int column) {
  const QTableWidgetItem* header = list->horizontalHeaderItem(column);
  return header ? ToU16(header->text().left(kMaxFieldNameChars)) : std::u16string();
}

// The value as the log shows it.
std::u16string Shown(const CQZARuleInfo* field, const std::u16string& name,
                     const std::u16string& value) {
  // A column without a field record is judged by its name alone, with an empty description.
  const std::u16string description = field ? field->m_strDesc : std::u16string();
  return IsSecretField(name, description) ? kMaskedValue : value;
}

const CQZARuleInfo* FieldOf(const std::vector<std::vector<const CQZARuleInfo*>>& fields,
                            size_t list, int column) {
  // Null stands for "no field known": a list or column out of range, and also column 0, whose slot
  // holds a null pointer.
  if (list >= fields.size() || column < 0 || static_cast<size_t>(column) >= fields[list].size()) {
    return nullptr;
  }
  return fields[list][column];
}

}  // namespace

CTRTestView::CTRTestView(std::u16string code, int kind, CDatluxFrame* frame, QWidget* parent)
    : QWidget(parent),
      m_strTRCode(std::move(code)),
      m_nKind(kind),
      m_pFrame(frame),
      m_btnRequest(new QPushButton(Utf8("조회"), this)),
      m_btnNext(new QPushButton(Utf8("다음조회"), this)),
      m_btnAddRow(new QPushButton(Utf8("추가 입력"), this)),
      m_grpInput(new QGroupBox(Utf8(" INPUT "), this)),
      m_grpOutput(new QGroupBox(Utf8(" OUTPUT "), this)),
      m_editInput(new QLineEdit(this)),
      m_notice(std::make_unique<NoticeWindow>(
          [this](platform::WindowMessage& message) { OnMessage(message); })) {
  setObjectName("trTestView");
  setAutoFillBackground(true);
  m_btnRequest->setObjectName("requestButton");
  m_btnNext->setObjectName("nextButton");
  m_btnAddRow->setObjectName("addRowButton");
  m_grpInput->setObjectName("inputGroup");
  m_grpOutput->setObjectName("outputGroup");
  m_editInput->setObjectName("inputEditor");
  m_editInput->hide();
  m_btnRequest->setGeometry(10, 8, 90, 24);
  m_btnNext->setGeometry(105, 8, 90, 24);
  m_btnAddRow->setGeometry(200, 8, 90, 24);
  // The button stays hidden and disabled for a plain query. AddBlockList shows it when a next-flag
  // block turns up, and the first answer enables it.
  m_btnNext->hide();
  m_btnNext->setEnabled(false);
  m_btnAddRow->hide();
  // Real-time TRs reuse the two buttons: the first registers and the second unregisters. The
  // second is visible at once but stays disabled until a registration succeeds.
  if (IsRealTime()) {
    m_btnRequest->setText(Utf8("실시간등록"));
    m_btnNext->setText(Utf8("실시간해지"));
    m_btnNext->show();
  }
  connect(m_btnRequest, &QPushButton::clicked, this, &CTRTestView::OnRequest);
  connect(m_btnNext, &QPushButton::clicked, this, &CTRTestView::OnNext);
  connect(m_btnAddRow, &QPushButton::clicked, this, &CTRTestView::OnAddRow);
}

CTRTestView::~CTRTestView() {
  // A closed view must not stay registered for notices it can no longer take.
  if (IsRealTime() && TheApiDll().IsLoaded()) TheApiDll().UnregistAutoWithWindow(Handle());
  // The lists go first: the input editor outlives their edits.
  qDeleteAll(m_arrInLists);
  // Deleting a child widget also takes it off its parent's child list, so the base destructor does
  // not delete the lists a second time.
  qDeleteAll(m_arrOutLists);
}

platform::HWND CTRTestView::Handle() const { return m_notice->Handle(); }

// Unpacks the window message: WParam carries the request id and, for an error, LParam the code.
// Handled messages answer 0; the others leave Result untouched.
void CTRTestView::OnMessage(platform::WindowMessage& message) {
  switch (message.Msg) {
    case WMU_RECEIVE_ERROR:
      OnReceiveError(static_cast<int64_t>(message.WParam), message.LParam);
      break;
    case WMU_RECEIVE_DATA:
      OnReceiveData(static_cast<int64_t>(message.WParam));
      break;
    case WMU_RECEIVE_REAL_DATA:
      OnReceiveRealData(static_cast<int64_t>(message.WParam));
      break;
    default:
      return;
  }
  message.Result = 0;
}

// Makes the list of one block and leaves it as the current list, to which the following
// AddFieldColumn calls add their columns. A null block changes nothing, so the earlier list stays
// current.
void CTRTestView::AddBlockList(int entryIndex, const CQZABlockInfo* block) {
  if (!block) return;
  auto* list = new CListCtrlEx(this);
  // The name is unique per entry: entry 3 gives "list770423".
  list->setObjectName(QString("list%1").arg(kListControlId + entryIndex));
  list->SetOnBeginEditNotify([this](int, int32_t value) {
    if (m_pFrame) m_pFrame->SelectPropertyEntry(value);
  });
  const bool repeats = block->m_nRepeat == kRepeatVariable || block->m_nRepeat == kRepeatFixed;
  if (block->m_nKind == kBlockOutput || block->m_nKind == kBlockNextFlag) {
    // One slot per output list, null when the block does not repeat, so that the index matches
    // m_arrOutLists and Layout can tell which lists repeat.
    m_arrArrayOutLists.push_back(repeats ? list : nullptr);
    if (repeats) ++m_nArrayOutLists;
    if (block->m_nKind == kBlockNextFlag) {
      m_btnNext->show();
      m_bHasNext = 1;
    }
    m_arrOutLists.push_back(list);
    m_arrOutBlocks.push_back(block);
    // The null pointer fills slot 0, the row-number column. The table's address is good only until
    // the outer vector grows, which is why m_pCurFields is set again with each block.
    m_outFields.emplace_back(1, nullptr);
    m_pCurFields = &m_outFields.back();
  } else {
    // All input lists share the one editor widget, which is why it has to outlive them.
    list->DefaultEditInfo().editor = m_editInput;
    if (repeats) {
      // OnAddRow adds its rows to the list remembered here; without a repeating input block it
      // stays null and the button stays hidden.
      m_pArrayInList = list;
      m_btnAddRow->show();
      m_grpInput->setTitle(Utf8(" INPUT") + QString(31, ' '));
    }
    m_arrInLists.push_back(list);
    m_arrInBlocks.push_back(block);
    m_inFields.emplace_back(1, nullptr);
    m_pCurFields = &m_inFields.back();
  }
  m_pCurList = list;
  m_nNextCol = 1;
  list->InsertColumn(0, {}, Qt::AlignHCenter, kRowNumberWidth);
  list->SetColumnDefaultColors(0);
  list->SetColumnValue(0, entryIndex);
  // A new list starts with one empty row labelled "1", so an input block can be filled in at once.
  list->InsertItem(0, "1");
  list->SetRowRecord(0);
  list->show();
  Layout();
}

// Adds one column to the current list. The field goes to the same index in the field table as the
// column in the list: the first field is column 1 and slot 1. FieldOf relies on this match to mask
// the right values.
void CTRTestView::AddFieldColumn(const CQZARuleInfo* field, int entryIndex) {
  if (!m_pCurList || !field) return;
  m_pCurList->InsertColumn(m_nNextCol, ToQString(field->m_strName), Qt::AlignLeft,
                           kFieldColumnWidth);
  m_pCurList->SetColumnDefaultColors(m_nNextCol);
  m_pCurList->SetColumnValue(m_nNextCol, entryIndex);
  m_pCurFields->push_back(field);
  ++m_nNextCol;
}

std::u16string CTRTestView::Title() const {
  return m_pTRFormat ? m_pTRFormat->m_strTitle : std::u16string();
}

std::u16string CTRTestView::TRText() const { return IsRealTime() ? TestText("실시간") : TestText("조회"); }

// The pane is asked for at each call, and without a frame or pane the line is dropped. Real-time
// views write to their own log, apart from the queries.
void CTRTestView::Log(const std::u16string& text, int kind) {
  COutputWnd* pane = m_pFrame ? m_pFrame->OutputPane() : nullptr;
  if (pane) pane->AddLog(text, kind, IsRealTime() ? kRealTimeLog : kQueryLog);
}

void CTRTestView::LogResultText(int32_t code) {
  Log(u"[" + TestNumber(code) + u"] " + ApiErrorMessage(code), kLogError);
}

// Puts each output list back to the state AddBlockList left it in: no open edit, no old row
// records and one empty row numbered 1.
void CTRTestView::ClearOutputLists() {
  for (CListCtrlEx* list : m_arrOutLists) {
    list->EndEdit(0);
    list->DeleteAllRowRecords();
    list->setRowCount(0);
    list->InsertItem(0, "1");
    list->SetRowRecord(0);
  }
}

// Sends the input cells and starts a query or a real-time registration. Open edits are ended
// before the cells are read, and the outputs are emptied before an answer can fill them.
void CTRTestView::OnRequest() {
  quorelcom::CQuorelAPIDll& dll = TheApiDll();
  for (CListCtrlEx* list : m_arrInLists) list->EndEdit(1);
  ClearOutputLists();
  m_bAppend = 0;
  // Only a request id holds kept data; a failure code names none.
  if (m_nLastReqID > kSuccess && m_bHasNext) dll.ReleaseData(m_nLastReqID);
  Log(FillText("** {}[{}] {} {} ***************",
               {TRText(), m_strTRCode, Title(), IsRealTime() ? TestText("등록") : TestText("요청")}),
      kLogPlain);
  for (size_t i = 0; i < m_arrInBlocks.size(); ++i) {
    const CQZABlockInfo* block = m_arrInBlocks[i];
    CListCtrlEx* list = m_arrInLists[i];
    Log(u"** " + block->m_strName, kLogPlain);
    // Selects the TR and block for the SetFieldString calls below, which pass only a field name, a
    // value and a row.
    dll.SetTRInfo(m_strTRCode, LowerAscii(block->m_strName));
    const int rows = list->rowCount();
    for (int r = 0; r < rows; ++r) {
      if (rows > 1) Log(FillText("** Row Index : [{}]", {TestNumber(r)}), kLogPlain);
      // Starts at 1 because column 0 holds the row number, which is no field.
      for (int c = 1; c < list->columnCount(); ++c) {
        const std::u16string name = ColumnTitle(list, c);
        const std::u16string value = ToU16(list->GetItemText(r, c));
        dll.SetFieldString(name, value, r);
        Log(u"[" + name + u"] : " + Shown(FieldOf(m_inFields, i, c), name, value), kLogPlain);
      }
    }
  }
  int32_t result = 0;
  {
    // RegistAuto and Request take no window themselves, so the view's handle is given through this
    // scope, which ends right after the call.
    ApiWindowScope scope(Handle());
    if (IsRealTime()) {
      // A new registration replaces the view's earlier one.
      dll.UnregistAutoWithWindow(Handle());
      result = dll.RegistAuto(m_strTRCode);
    } else {
      // A TR with a next-flag block passes 0, as OnNext does; the others pass 1. The -1 stands
      // where OnNext passes the previous request id.
      result = dll.Request(m_strTRCode, m_bHasNext ? 0 : 1, -1);
    }
  }
  // Stored even when it is a failure code, so a late answer to an earlier request no longer
  // matches and is dropped.
  m_nLastReqID = result;
  if (result > kSuccess) {
    Log(FillText("** {}[{}] {} {} ***************",
                 {TRText(), m_strTRCode, Title(),
                  IsRealTime() ? TestText("등록되었습니다.") : TestText("요청되었습니다.")}),
        kLogPlain);
    // A query does not enable the button here; it waits for the answer in OnReceiveData.
    if (IsRealTime()) m_btnNext->setEnabled(true);
    return;
  }
  Log(FillText("** {}[{}] {} {} ***************",
               {TRText(), m_strTRCode, Title(),
                IsRealTime() ? TestText("등록이 실패하였습니다.") : TestText("요청이 실패하였습니다.")}),
      kLogPlain);
  LogResultText(result);
}

// For a real-time view this ends the registration; for a query it asks for the following part of
// the last answer.
void CTRTestView::OnNext() {
  quorelcom::CQuorelAPIDll& dll = TheApiDll();
  if (IsRealTime()) {
    const int32_t result = dll.UnregistAutoWithWindow(Handle());
    if (result == kSuccess) {
      Log(FillText("** 실시간[{}] {} 해지 되었습니다. ***************", {m_strTRCode, Title()}),
          kLogPlain);
      m_btnNext->setEnabled(false);
      return;
    }
    Log(FillText("** 실시간[{}] {} 해지 실패하였습니다.***************", {m_strTRCode, Title()}),
        kLogPlain);
    LogResultText(result);
    return;
  }
  // Tells OnReceiveData that the coming answer continues the rows on show. OnRequest sets it back
  // to 0.
  m_bAppend = 1;
  int32_t result = 0;
  {
    ApiWindowScope scope(Handle());
    // The id of the last request links this one to it. The new id then replaces it, so each
    // further step continues from the latest answer.
    result = dll.Request(m_strTRCode, 0, m_nLastReqID);
  }
  m_nLastReqID = result;
  if (result > kSuccess) {
    Log(FillText("** 조회[{}] {} 다음 조회가 요청되었습니다. ***************", {m_strTRCode, Title()}),
        kLogPlain);
    return;
  }
  Log(FillText("** 조회[{}] {} 다음 조회가 실패하였습니다. ***************", {m_strTRCode, Title()}),
      kLogPlain);
  LogResultText(result);
}

void CTRTestView::OnAddRow() {
  if (!m_pArrayInList) return;
  // Rows count from 0 and labels from 1: with one row present, the new row has index 1 and the
  // label "2".
  const int row = m_pArrayInList->rowCount();
  m_pArrayInList->InsertItem(row, QString::number(row + 1));
  m_pArrayInList->SetRowRecord(row);
}

// Answers that do not carry the id of the latest request are ignored.
void CTRTestView::OnReceiveData(int64_t requestId) {
  if (requestId != m_nLastReqID) return;
  if (m_bHasNext) m_btnNext->setEnabled(true);
  Log(FillText("** 조회[{}] {} 응답이 수신되었습니다. ***************", {m_strTRCode, Title()}),
      kLogPlain);
  FillOutputLists(m_bAppend != 0, false);
}

void CTRTestView::OnReceiveRealData(int64_t requestId) {
  if (requestId != m_nLastReqID) return;
  Log(FillText("** 실시간[{}] {} 수신되었습니다. ***************", {m_strTRCode, Title()}),
      kLogPlain);
  // Each notice is written from the start row of a fresh answer instead of being appended, and its
  // values are logged as well because the next notice may replace them in the list.
  FillOutputLists(false, true);
}

void CTRTestView::OnReceiveError(int64_t, int64_t code) {
  bool answered = false;
  const std::u16string text = ApiErrorMessage(static_cast<int32_t>(code), &answered);
  // The text is logged only when the lookup sets the flag.
  if (answered) Log(text, kLogError);
}

// Reads the answer block by block into the lists. A repeating block asks the API for its row
// count; any other block has exactly one row.
void CTRTestView::FillOutputLists(bool appendRows, bool logValues) {
  quorelcom::CQuorelAPIDll& dll = TheApiDll();
  for (size_t i = 0; i < m_arrOutBlocks.size(); ++i) {
    const CQZABlockInfo* block = m_arrOutBlocks[i];
    CListCtrlEx* list = m_arrOutLists[i];
    const std::u16string blockName = LowerAscii(block->m_strName);
    dll.SetTRInfo(m_strTRCode, blockName);
    const bool repeats = block->m_nRepeat == kRepeatVariable || block->m_nRepeat == kRepeatFixed;
    const int rows = repeats ? dll.GetRowCount(m_strTRCode, blockName) : 1;
    const int start = OutputStartRow(appendRows, block->m_nRepeat, list->rowCount());
    for (int r = 0; r < rows; ++r) {
      // r is the row in the answer and k the row in the list. With start 0, one row in hand and
      // three rows received, row 0 is written over and rows 1 and 2 are added with the labels "2"
      // and "3".
      const int k = start + r;
      // Rows in hand are written over; only rows past them are added.
      if (k >= list->rowCount()) {
        list->InsertItem(k, QString::number(k + 1));
        list->SetRowRecord(k);
      }
      for (int c = 1; c < list->columnCount(); ++c) {
        const std::u16string name = ColumnTitle(list, c);
        const std::u16string value = dll.GetFieldString(name, r, kFieldValueBytes);
        list->SetItemText(k, c, ToQString(value));
        if (logValues) {
          Log(FillText("** [{}] {} : {}",
                       {block->m_strName, name, Shown(FieldOf(m_outFields, i, c), name, value)}),
              kLogPlain);
        }
      }
    }
  }
}

// Runs after each added block and each resize, since the number of lists and the size of the view
// both shape the result.
void CTRTestView::Layout() {
  std::vector<bool> repeating;
  for (CListCtrlEx* list : m_arrArrayOutLists) repeating.push_back(list != nullptr);
  const TestViewLayout layout =
      LayoutTestView(width(), height(), kInputGroupAt, static_cast<int>(m_arrInLists.size()), repeating);
  auto place = [](QWidget* widget, const LayoutRect& rect) {
    widget->setGeometry(rect.left, rect.top, rect.width, rect.height);
  };
  place(m_grpInput, layout.inputGroup);
  place(m_grpOutput, layout.outputGroup);
  for (size_t i = 0; i < m_arrInLists.size(); ++i) {
    place(m_arrInLists[i], layout.inputLists[i]);
    // The lists are siblings of the group boxes, not their children, so they must be raised to lie
    // above them.
    m_arrInLists[i]->raise();
  }
  for (size_t i = 0; i < m_arrOutLists.size(); ++i) {
    place(m_arrOutLists[i], layout.outputLists[i]);
    m_arrOutLists[i]->raise();
  }
}

void CTRTestView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Layout();
}

void CTRTestView::keyPressEvent(QKeyEvent* event) {
  // Accepting Enter and Escape stops them here; otherwise Qt would offer the key to the parent
  // widgets, where a dialog would take it as OK or Cancel.
  if (IsDialogKey(event)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace datlux
