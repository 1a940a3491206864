#pragma once
// CTRCodeView: the sample code of one TR ("샘플코드"): C++ calls, a header of packed structures
// and C# calls, generated once when the tab is first shown and kept in read-only boxes; the copy
// buttons put a box's text on the clipboard. User-interface thread only.

#include <QWidget>
#include <array>
#include <string>

#include "tools/datlux/core/sample_code.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace datlux {

class CTRCodeView final : public QWidget {
 public:
  enum TabIndex : int { kCppTab = 0, kHeaderTab = 1, kCsTab = 2 };

  CTRCodeView(std::u16string code, int kind, QWidget* parent = nullptr);

  void SetTRFormat(const CQZATRFormat* format) { m_pTRFormat = format; }
  // Builds the lines and fills the tabs the first time; later calls do nothing.
  void Generate();
  void ShowTab(int tab);
  void OnCopyUpper();
  void OnCopyLower();

  const SampleCodeLines& Lines() const { return m_lines; }
  QTabWidget* Tabs() const { return m_wndTab; }
  QPlainTextEdit* Box(int id) const;  // 1024, 1025, 1026, 1033 or 1032
  QLabel* UpperLabel() const { return m_lblUpper; }
  QLabel* LowerLabel() const { return m_lblLower; }
  QPushButton* CopyUpperButton() const { return m_btnCopyUpper; }
  QPushButton* CopyLowerButton() const { return m_btnCopyLower; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FillTab(int tab);
  void CopyBox(QPlainTextEdit* box, const char* message);

  std::u16string m_strTRCode;
  int m_nKind;
  const CQZATRFormat* m_pTRFormat = nullptr;
  bool m_bGenerated = false;
  int m_nCurTab = 0;
  bool m_bHeaderShown = false;
  std::array<bool, 3> m_bFilled{};
  SampleCodeLines m_lines;
  QTabWidget* m_wndTab;
  QLabel* m_lblUpper;
  QLabel* m_lblLower;
  QPushButton* m_btnCopyUpper;
  QPushButton* m_btnCopyLower;
  QPushButton* m_btnMakeFile;
  QPlainTextEdit* m_editCppIn;
  QPlainTextEdit* m_editCppOut;
  QPlainTextEdit* m_editHeader;
  QPlainTextEdit* m_editCsIn;
  QPlainTextEdit* m_editCsOut;
};

}  // namespace datlux
