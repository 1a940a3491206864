/*
 * Builds the content of one document window and keeps it in step with the property pane.
 * CChildFrame makes the view and calls OnInitialUpdate, which reads the TR from the frame at that
 * moment, so the frame must hold the TR to open before the child window is created. Activating a
 * window later hands its summary entries to the pane, and a choice in the pane comes back through
 * OnPropertyEntry. The sample code is not generated with the view but when its tab is chosen.
 */
#include "tools/datlux/ui/datlux_view.h"

#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "platform/qt/web_view.h"
#include "tools/datlux/ui/datlux_frame.h"
#include "tools/datlux/ui/properties_wnd.h"
#include "tools/datlux/ui/qt_text.h"
#include "tools/datlux/ui/tr_code_view.h"
#include "tools/datlux/ui/tr_info_view.h"
#include "tools/datlux/ui/tr_test_view.h"

namespace datlux {

namespace {

bool IsSwallowedKey(QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

CAPIHelpView::CAPIHelpView(const QString& appFolder, QWidget* parent) : QWidget(parent) {
  // The program checked at its start that the engine can run.
  platform::qt::PrepareWebEngine();
  m_wndBrowser = new QWebEngineView(this);
  setObjectName("helpView");
  m_wndBrowser->setObjectName("helpBrowser");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_wndBrowser);
  m_wndBrowser->installEventFilter(this);
  connect(m_wndBrowser, &QWebEngineView::loadFinished, this, [this] {
    // The page's own widget takes the keys once it exists.
    if (QWidget* page = m_wndBrowser->focusProxy()) page->installEventFilter(this);
  });
  m_wndBrowser->load(HelpPage(appFolder));
}

QUrl CAPIHelpView::HelpPage(const QString& appFolder) {
  return QUrl::fromLocalFile(appFolder + "/help/index.html");
}

void CAPIHelpView::keyPressEvent(QKeyEvent* event) {
  if (IsSwallowedKey(event)) {
    // Accepting the event keeps it from travelling on to the parent widgets.
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool CAPIHelpView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && IsSwallowedKey(event)) return true;
  return QWidget::eventFilter(watched, event);
}

CDatluxView::CDatluxView(CDatluxFrame* frame, QWidget* parent) : QWidget(parent), m_pFrame(frame) {
  setObjectName("datluxView");
}

QString CDatluxView::OnInitialUpdate() {
  m_strTRCode = m_pFrame->OpenTRCode();
  m_nTRKind = m_pFrame->OpenTRKind();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  // On this path the tabs and the three TR views stay null; OnActivateView and OnPropertyEntry
  // test for that and do nothing for a help window.
  if (m_strTRCode.empty() || m_strTRCode == u"help") {
    m_pHelpView = new CAPIHelpView(m_pFrame->AppFolder(), this);
    layout->addWidget(m_pHelpView);
    return Utf8("도움말");
  }
  m_wndTabs = new QTabWidget(this);
  m_wndTabs->setObjectName("trTabs");
  m_wndTabs->setTabPosition(QTabWidget::South);
  m_pTRCodeView = new CTRCodeView(m_strTRCode, m_nTRKind, m_wndTabs);
  m_pTRTestView = new CTRTestView(m_strTRCode, m_nTRKind, m_pFrame, m_wndTabs);
  m_pTRInfoView = new CTRInfoView(m_strTRCode, m_nTRKind, m_pFrame, m_wndTabs);
  m_wndTabs->addTab(m_pTRInfoView, Utf8("패킷정보"));
  m_wndTabs->addTab(m_pTRTestView, Utf8("모의실행"));
  m_wndTabs->addTab(m_pTRCodeView, Utf8("샘플코드"));
  m_wndTabs->setCurrentIndex(0);
  layout->addWidget(m_wndTabs);
  // The summary is handed the test and code views, so it is built after they exist.
  m_pTRInfoView->Build(m_pFrame->FormatHelper(), m_pTRTestView, m_pTRCodeView);
  connect(m_wndTabs, &QTabWidget::currentChanged, this, &CDatluxView::OnTabChanged);
  // With the code ABC the caption is AUTOABC.qry for kind 1 and DSOABC.qry for every other kind.
  return QString(m_nTRKind == 1 ? "AUTO" : "DSO") + ToQString(m_strTRCode) + ".qry";
}

void CDatluxView::OnActivateView() {
  if (!m_wndTabs || m_strTRCode == m_pFrame->ActiveTRCode()) return;
  // The summary view fills the property pane itself when it is made.
  if (m_bFirstActivation) {
    m_bFirstActivation = false;
    return;
  }
  m_pFrame->ActivateTR(m_strTRCode, &m_pTRInfoView->Entries(), m_nTRKind);
  m_pFrame->SelectPropertyEntry(m_pTRInfoView->CurrentEntry());
}

void CDatluxView::OnPropertyEntry(int index) {
  // Only the view whose entries the pane lists follows it.
  CPropertiesWnd* pane = m_pFrame->PropertiesWnd();
  // The address of the list is compared, not its content, so two windows showing the same TR are
  // still told apart.
  if (m_pTRInfoView && pane && pane->Entries() == &m_pTRInfoView->Entries()) {
    m_pTRInfoView->SelectEntry(index);
  }
}

void CDatluxView::OnTabChanged(int tab) {
  // Tabs are numbered in the order of the addTab calls, so 2 is the sample code; changing that
  // order means changing this number. Generate is called at each change to the tab, not just the
  // first.
  if (tab == 2 && m_pTRCodeView) m_pTRCodeView->Generate();
}

CChildFrame::CChildFrame(std::unique_ptr<CDatluxDoc> doc, CDatluxFrame* frame)
    : QMdiSubWindow(nullptr), m_doc(std::move(doc)), m_pView(new CDatluxView(frame, this)) {
  // Closing the window deletes it, and the document and the view go with it; pointers to either
  // must not be kept beyond that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWidget(m_pView);
  setWindowTitle(m_pView->OnInitialUpdate());
}

}  // namespace datlux
