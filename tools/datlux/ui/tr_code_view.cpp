/*
 * Keeps the sample code as lists of lines and shows it in five read-only boxes, of which the
 * current tab decides the visible ones. The format has to be set before the first generation,
 * which happens once and counts as done even without a format. Generation extends the opening
 * lines, copies each list into its box and shows the C++ tab. Every tab change then goes through
 * one method that records the tab, and the copy buttons rely on that record to pick their box.
 */
#include "tools/datlux/ui/tr_code_view.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "platform/dialogs.h"
#include "tools/datlux/ui/qt_text.h"

namespace datlux {

namespace {

constexpr int kMargin = 10;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 22;
constexpr int kLabelHeight = 18;
// Height between the upper and the lower box, where the lower label and its copy button sit.
constexpr int kLowerGap = 45;

// The parent owns the box. Wrapping is off so that a long code line stays on one line, and
// read-only stops the user's edits but not insertions made by the program.
QPlainTextEdit* MakeBox(const char* name, QWidget* parent) {
  auto* box = new QPlainTextEdit(parent);
  box->setObjectName(name);
  box->setReadOnly(true);
  box->setLineWrapMode(QPlainTextEdit::NoWrap);
  box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  box->setFont(QApplication::font());
  return box;
}

void AppendLines(QPlainTextEdit* box, const std::vector<std::u16string>& lines) {
  QString text;
  for (const std::u16string& line : lines) text += ToQString(line) + '\n';
  // Insertion happens at the cursor, which a click or a selection may have moved, so it is put at
  // the end first.
  box->moveCursor(QTextCursor::End);
  box->insertPlainText(text);
}

}  // namespace

// m_lines begins with the opening lines and is extended later. The first ShowTab only arranges the
// widgets, because nothing has been generated yet.
CTRCodeView::CTRCodeView(std::u16string code, int kind, QWidget* parent)
    : QWidget(parent),
      m_strTRCode(std::move(code)),
      m_nKind(kind),
      m_lines(SampleCodeOpening()),
      m_wndTab(new QTabWidget(this)),
      m_lblUpper(new QLabel(Utf8("[입력코드]"), this)),
      m_lblLower(new QLabel(Utf8("[출력코드]"), this)),
      m_btnCopyUpper(new QPushButton(Utf8("복사"), this)),
      m_btnCopyLower(new QPushButton(Utf8("복사"), this)),
      m_btnMakeFile(new QPushButton(Utf8("파일생성"), this)),
      m_editCppIn(MakeBox("box1024", this)),
      m_editCppOut(MakeBox("box1025", this)),
      m_editHeader(MakeBox("box1026", this)),
      m_editCsIn(MakeBox("box1033", this)),
      m_editCsOut(MakeBox("box1032", this)) {
  setObjectName("trCodeView");
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  m_wndTab->setObjectName("codeTabs");
  m_wndTab->setDocumentMode(true);
  for (const char* caption : {"C++ 코드", "Header", "C#  코드"}) {
    // The pages stay empty. The boxes are children of this view, and the tab widget serves only as
    // a strip cut to the height of its bar.
    m_wndTab->addTab(new QWidget(m_wndTab), Utf8(caption));
  }
  m_wndTab->setFixedHeight(m_wndTab->tabBar()->sizeHint().height());
  m_lblUpper->setObjectName("label1002");
  m_lblLower->setObjectName("label1003");
  m_btnCopyUpper->setObjectName("copy1022");
  m_btnCopyLower->setObjectName("copy1023");
  m_btnMakeFile->setObjectName("makeFile1027");
  m_btnMakeFile->hide();
  // Connected after the tabs are added, since adding the first one already emits currentChanged.
  connect(m_wndTab, &QTabWidget::currentChanged, this, &CTRCodeView::ShowTab);
  connect(m_btnCopyUpper, &QPushButton::clicked, this, &CTRCodeView::OnCopyUpper);
  connect(m_btnCopyLower, &QPushButton::clicked, this, &CTRCodeView::OnCopyLower);
  ShowTab(kCppTab);
}

QPlainTextEdit* CTRCodeView::Box(int id) const {
  switch (id) {
    case 1024: return m_editCppIn;
    case 1025: return m_editCppOut;
    case 1026: return m_editHeader;
    case 1033: return m_editCsIn;
    case 1032: return m_editCsOut;
    default: return nullptr;
  }
}

void CTRCodeView::Generate() {
  if (m_bGenerated) return;
  // Set before ShowTab runs below, which checks this flag.
  m_bGenerated = true;
  if (!m_pTRFormat) return;
  AppendSampleCode(m_lines, *m_pTRFormat, m_strTRCode, m_nKind);
  FillTab(kCsTab);
  FillTab(kHeaderTab);
  FillTab(kCppTab);
  // Keeps the index change from calling ShowTab through the signal. The direct call is needed
  // anyway, because no signal comes when the C++ tab is already current.
  const QSignalBlocker blocker(m_wndTab);
  m_wndTab->setCurrentIndex(kCppTab);
  ShowTab(kCppTab);
}

void CTRCodeView::FillTab(int tab) {
  // Guards the three flags against an index such as -1 or 3, and keeps a filled tab from receiving
  // its lines twice.
  if (tab < 0 || tab > kCsTab || m_bFilled[tab]) return;
  m_bFilled[tab] = true;
  switch (tab) {
    case kCppTab:
      AppendLines(m_editCppIn, m_lines.cppInput);
      AppendLines(m_editCppOut, m_lines.cppOutput);
      break;
    case kHeaderTab:
      AppendLines(m_editHeader, m_lines.header);
      break;
    default:
      AppendLines(m_editCsIn, m_lines.csInput);
      AppendLines(m_editCsOut, m_lines.csOutput);
      break;
  }
}

void CTRCodeView::ShowTab(int tab) {
  m_nCurTab = tab;
  m_bHeaderShown = tab == kHeaderTab;
  // Only a generated view has lines to show.
  if (m_bGenerated && m_pTRFormat) FillTab(tab);
  m_btnCopyUpper->setFocus();
  m_editCppIn->setVisible(tab == kCppTab);
  m_editCppOut->setVisible(tab == kCppTab);
  m_editHeader->setVisible(tab == kHeaderTab);
  m_editCsIn->setVisible(tab == kCsTab);
  m_editCsOut->setVisible(tab == kCsTab);
  m_lblUpper->setText(Utf8(m_bHeaderShown ? "[Header]" : "[입력코드]"));
  // The header tab has a single box, so the lower label and button would refer to nothing.
  m_lblLower->setVisible(!m_bHeaderShown);
  m_btnCopyLower->setVisible(!m_bHeaderShown);
}

void CTRCodeView::CopyBox(QPlainTextEdit* box, const char* message) {
  box->selectAll();
  // The clipboard gets the box's whole text. The selection only shows the user what was copied.
  QApplication::clipboard()->setText(box->toPlainText());
  platform::MessageBoxRequest request;
  request.text = message;
  request.caption = "Datlux";
  platform::Dialogs().ShowMessage(request);
}

void CTRCodeView::OnCopyUpper() {
  if (m_bHeaderShown) {
    CopyBox(m_editHeader, "사용하시는 개발툴에 붙여넣기(Ctrl + v)하시면\nstruct가 복사됩니다.");
    return;
  }
  CopyBox(m_nCurTab == kCsTab ? m_editCsIn : m_editCppIn,
          "사용하시는 개발툴에 붙여넣기(Ctrl + v)하시면\n입력코드가 복사됩니다.");
}

void CTRCodeView::OnCopyLower() {
  // The button is hidden on the header tab, which leaves C# or C++ as the choice.
  CopyBox(m_nCurTab == kCsTab ? m_editCsOut : m_editCppOut,
          "사용하시는 개발툴에 붙여넣기(Ctrl + v)하시면\n출력코드가 복사됩니다.");
}

void CTRCodeView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int cx = width(), cy = height();
  const int strip = m_wndTab->height();
  m_wndTab->setGeometry(0, 0, cx, strip);
  // With a strip of 24 and a height of 600, t is 24+18+11+10 = 63, b is (600-63-40)/2 = 248 and
  // each box is 238 high. The lower box starts at 63+238+45 = 346 and ends at 584.
  const int t = strip + kLabelHeight + kButtonHeight / 2 + kMargin;
  const int b = (cy - t - 40) / 2;
  const int boxWidth = cx - 2 * kMargin;
  const int boxHeight = b - 10;
  m_lblUpper->setGeometry(kMargin, t - kLabelHeight - 4, 200, kLabelHeight);
  m_btnCopyUpper->setGeometry(cx - kMargin - kButtonWidth, t - kButtonHeight - 2, kButtonWidth,
                              kButtonHeight);
  for (QPlainTextEdit* upper : {m_editCppIn, m_editCsIn}) upper->setGeometry(kMargin, t, boxWidth, boxHeight);
  const int lowerTop = t + boxHeight + kLowerGap;
  for (QPlainTextEdit* lower : {m_editCppOut, m_editCsOut}) {
    lower->setGeometry(kMargin, lowerTop, boxWidth, boxHeight);
  }
  m_lblLower->setGeometry(kMargin, lowerTop - kLabelHeight - 4, 200, kLabelHeight);
  m_btnCopyLower->setGeometry(cx - kMargin - kButtonWidth, lowerTop - kButtonHeight - 2,
                              kButtonWidth, kButtonHeight);
  // 2b+25 equals two box heights plus the gap, 2(b-10)+45. The header box therefore ends level
  // with the lower box, at 584 in the example above.
  m_editHeader->setGeometry(kMargin, t, boxWidth, 2 * b + 25);
}

}  // namespace datlux
