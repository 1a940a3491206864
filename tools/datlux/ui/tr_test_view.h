#pragma once
// CTRTestView: the test client of one TR ("모의실행"). One editable list per input block, one list
// per output block; "조회" (or "실시간등록") sends every input cell to the API and the answers
// that come to this view's own message window fill the output lists. Every step is logged to the
// output pane's "조회TR로그" or "실시간TR로그", secret values masked. User-interface thread only.

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/message_windows.h"
#include "tools/datlux/core/tr_format.h"

class QGroupBox;
class QLineEdit;
class QPushButton;

namespace datlux {

class CListCtrlEx;
class CDatluxFrame;
class NoticeWindow;

class CTRTestView final : public QWidget {
 public:
  // `frame` may be null (nothing is logged, no entry is selected).
  CTRTestView(std::u16string code, int kind, CDatluxFrame* frame, QWidget* parent = nullptr);
  ~CTRTestView() override;

  // While the summary is built: one list per block, one column per field, in file order.
  void AddBlockList(int entryIndex, const CQZABlockInfo* block);
  void AddFieldColumn(const CQZARuleInfo* field, int entryIndex);
  void SetTRFormat(const CQZATRFormat* format) { m_pTRFormat = format; }

  void OnRequest();
  void OnNext();
  void OnAddRow();
  void OnReceiveData(int64_t requestId);
  void OnReceiveRealData(int64_t requestId);
  void OnReceiveError(int64_t requestId, int64_t code);

  platform::HWND Handle() const;
  int LastRequestId() const { return m_nLastReqID; }
  bool HasNext() const { return m_bHasNext != 0; }
  const std::vector<CListCtrlEx*>& InputLists() const { return m_arrInLists; }
  const std::vector<CListCtrlEx*>& OutputLists() const { return m_arrOutLists; }
  QPushButton* RequestButton() const { return m_btnRequest; }
  QPushButton* NextButton() const { return m_btnNext; }
  QPushButton* AddRowButton() const { return m_btnAddRow; }
  QGroupBox* InputGroup() const { return m_grpInput; }
  QGroupBox* OutputGroup() const { return m_grpOutput; }
  QLineEdit* Editor() const { return m_editInput; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnMessage(platform::WindowMessage& message);
  void ClearOutputLists();
  // Fills the output lists from the answer in hand; `logValues` for a real-time notice.
  void FillOutputLists(bool appendRows, bool logValues);
  void Log(const std::u16string& text, int kind);
  void LogResultText(int32_t code);
  std::u16string Title() const;
  std::u16string TRText() const;  // "조회" or "실시간"
  bool IsRealTime() const { return m_nKind == 1; }
  void Layout();

  std::u16string m_strTRCode;
  int m_nKind;
  int m_bAppend = 0;
  int m_bHasNext = 0;
  int m_nLastReqID = -1;
  const CQZATRFormat* m_pTRFormat = nullptr;
  std::vector<const CQZABlockInfo*> m_arrOutBlocks;
  std::vector<const CQZABlockInfo*> m_arrInBlocks;
  std::vector<CListCtrlEx*> m_arrOutLists;
  std::vector<CListCtrlEx*> m_arrInLists;
  CListCtrlEx* m_pArrayInList = nullptr;
  std::vector<CListCtrlEx*> m_arrArrayOutLists;
  int m_nArrayOutLists = 0;
  CListCtrlEx* m_pCurList = nullptr;
  int m_nNextCol = 0;
  // The fields of each list's columns, for masking (index 0 stands for the row number).
  std::vector<std::vector<const CQZARuleInfo*>> m_inFields;
  std::vector<std::vector<const CQZARuleInfo*>> m_outFields;
  std::vector<const CQZARuleInfo*>* m_pCurFields = nullptr;

  CDatluxFrame* m_pFrame;
  QPushButton* m_btnRequest;
  QPushButton* m_btnNext;
  QPushButton* m_btnAddRow;
  QGroupBox* m_grpInput;
  QGroupBox* m_grpOutput;
  QLineEdit* m_editInput;
  std::unique_ptr<NoticeWindow> m_notice;
};

}  // namespace datlux
