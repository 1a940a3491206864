/*
 * Runs the main window: tabbed documents in the middle, with the tree, output and property panes
 * docked around them. A TR chosen in a tree or named by a file is kept in two members while
 * CreateDocument builds the child window. The active view and the property pane talk through this
 * frame, which passes selections both ways. API notices reach the notice window and end as lines
 * in the output pane. Window layout and recent files are kept in QSettings between runs.
 */
#include "tools/datlux/ui/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QVBoxLayout>

#include "tools/datlux/core/log_line.h"
#include "tools/datlux/ui/api.h"
#include "tools/datlux/ui/datlux_view.h"
#include "tools/datlux/ui/logout_dlg.h"
#include "tools/datlux/ui/output_wnd.h"
#include "tools/datlux/ui/properties_wnd.h"
#include "tools/datlux/ui/qt_text.h"
#include "tools/datlux/ui/tr_tree_view.h"

namespace datlux {

namespace {

constexpr int kMaxRecentFiles = 4;
constexpr const char* kRecentKey = "RecentFiles";
constexpr const char* kGeometryKey = "MainFrame/Geometry";
constexpr const char* kStateKey = "MainFrame/State";

platform::DateTimeParts LocalNow() { return platform::DecodeDateTime(platform::Now()); }

// Blocks until the user answers; true means leave.
bool ShowLogoutDialog(QWidget* parent, const platform::DateTimeParts& start,
                      const platform::DateTimeParts& end) {
  CLogoutDlg dialog(start, end, parent);
  return dialog.exec() == QDialog::Accepted;
}

// The TR a file name gives: "AUTO" or "DSO" followed by the code.
bool TRFromFileName(const QString& path, std::u16string& code, int& kind) {
  // Only the last suffix is dropped, and the match is case-sensitive. "AUTO12.qry" gives code "12"
  // and kind 1, "DSO34.qry" gives "34" and kind 0; "AUTO.qry" has no code left and gives false.
  const QString stem = QFileInfo(path).completeBaseName();
  if (stem.startsWith("AUTO") && stem.size() > 4) {
    kind = 1;
    code = ToU16(stem.mid(4));
    return true;
  }
  if (stem.startsWith("DSO") && stem.size() > 3) {
    kind = 0;
    code = ToU16(stem.mid(3));
    return true;
  }
  return false;
}

}  // namespace

CMainFrame::CMainFrame(const QString& appFolder, uint32_t serverFlags, QWidget* parent)
    : QMainWindow(parent),
      m_strVersion(QString::fromUtf8(DATLUX_FILE_VERSION)),
      m_strAppFolder(appFolder),
      m_nServerFlags(serverFlags),
      m_mdiArea(new QMdiArea(this)),
      m_exitConfirm([this](const platform::DateTimeParts& start, const platform::DateTimeParts& end) {
        // The default question on exit; closeEvent calls it through m_exitConfirm.
        return ShowLogoutDialog(this, start, end);
      }),
      m_notice(std::make_unique<NoticeWindow>([this](platform::WindowMessage& message) {
        if (message.Msg == WMU_RECEIVE_SYSTEM_MESSAGE) {
          // The two messages differ: a system message has its code in WParam, an error in LParam.
          OnSystemMessage(static_cast<int32_t>(message.WParam));
        } else if (message.Msg == WMU_RECEIVE_ERROR) {
          OnReceiveError(static_cast<int32_t>(message.LParam));
        }
      })) {
  setObjectName("mainFrame");
  quorelcom::CQuorelAPIDll& dll = TheApiDll();
  // The login dialog gave the library its own notice window; from here on this frame's window is
  // named instead.
  if (dll.IsLoaded()) {
    dll.SetHWnd(m_notice->Handle());
    dll.SetWindow(m_notice->Handle());
  }

  const std::filesystem::path folder(appFolder.toStdString());
  m_formatHelper.SetFolder(platform::Utf8ToUtf16((folder / "qry").string()));
  m_codeMng.Load(folder);
  m_mapCodeValue.Load(folder / "code_value.dat");

  m_mdiArea->setObjectName("mdiArea");
  m_mdiArea->setViewMode(QMdiArea::TabbedView);
  m_mdiArea->setTabsClosable(true);
  m_mdiArea->setDocumentMode(true);
  setCentralWidget(m_mdiArea);
  // Must come before the panes are made, as their show and hide actions go into m_viewMenu.
  CreateMenus();
  statusBar()->setObjectName("statusBar");

  auto getTRInfo = [this](const std::u16string& code) { return m_codeMng.GetTRInfo(code); };
  auto openTR = [this](const std::u16string& code, int kind, const QString& file) {
    OpenTRFromTree(code, kind, file);
  };
  m_wndClassView = new CClassView(folder, m_nServerFlags, getTRInfo, openTR, this);
  m_wndFileView = new CFileView(folder, m_nServerFlags, getTRInfo, openTR, this);
  addDockWidget(Qt::LeftDockWidgetArea, m_wndFileView);
  tabifyDockWidget(m_wndFileView, m_wndClassView);
  // tabifyDockWidget lays the class view over the file view, so the file view is raised to the
  // front again.
  m_wndFileView->raise();
  m_wndOutput = new COutputWnd(this);
  addDockWidget(Qt::BottomDockWidgetArea, m_wndOutput);
  m_wndProperties = new CPropertiesWnd([this](int32_t number) { return GetCodeValue(number); },
                                       [this](int index) { OnPropertyEntryShown(index); }, this);
  addDockWidget(Qt::RightDockWidgetArea, m_wndProperties);
  // The casts give the list one common pointer type, which the loop needs.
  for (QDockWidget* pane : {static_cast<QDockWidget*>(m_wndFileView),
                            static_cast<QDockWidget*>(m_wndClassView),
                            static_cast<QDockWidget*>(m_wndOutput),
                            static_cast<QDockWidget*>(m_wndProperties)}) {
    m_viewMenu->addAction(pane->toggleViewAction());
  }

  setWindowTitle(Utf8("쿠오렐증권 오픈 API 닷럭스(Datlux) - Ver ") + m_strVersion);
  setAcceptDrops(true);
  QSettings settings;
  // Restored only once all panes are docked, because restoreState can place only widgets that
  // exist. On a first run the values are empty and the layout built above stays.
  restoreGeometry(settings.value(kGeometryKey).toByteArray());
  restoreState(settings.value(kStateKey).toByteArray());
  m_start = LocalNow();
}

// The body runs before the members are destroyed, so the notice window still exists while the
// library shuts down.
CMainFrame::~CMainFrame() { TheApiDll().UnInitial(); }

platform::HWND CMainFrame::NoticeHandle() const { return m_notice->Handle(); }

void CMainFrame::CreateMenus() {
  QMenu* file = menuBar()->addMenu(Utf8("파일(&F)"));
  file->addAction(Utf8("새로 만들기(&N)"), QKeySequence::New, this, [this] { OnFileNew(); });
  file->addAction(Utf8("열기(&O)..."), QKeySequence::Open, this, &CMainFrame::OnFileOpen);
  m_recentMenu = file->addMenu(Utf8("최근 파일"));
  file->addSeparator();
  // Goes through close(), so closeEvent asks here as well.
  file->addAction(Utf8("끝내기(&X)"), this, &QWidget::close);
  m_viewMenu = menuBar()->addMenu(Utf8("보기(&V)"));
  QMenu* help = menuBar()->addMenu(Utf8("도움말(&H)"));
  help->addAction(Utf8("Datlux 정보(&A)..."), this, &CMainFrame::OnAppAbout);
  m_viewMenu->setObjectName("viewMenu");
  // Comes after m_recentMenu is made, since it fills that menu.
  UpdateRecentMenu();
}

// The cut to four also holds when the stored list is longer.
QStringList CMainFrame::RecentFiles() const {
  return QSettings().value(kRecentKey).toStringList().mid(0, kMaxRecentFiles);
}

void CMainFrame::AddRecentFile(const QString& path) {
  QStringList files = RecentFiles();
  // Removing the path first moves a known file to the front instead of listing it twice: A, B, C,
  // D with C opened becomes C, A, B, D, while a new E gives E, A, B, C. Paths are compared as
  // exact text.
  files.removeAll(path);
  files.prepend(path);
  QSettings().setValue(kRecentKey, files.mid(0, kMaxRecentFiles));
  UpdateRecentMenu();
}

void CMainFrame::UpdateRecentMenu() {
  m_recentMenu->clear();
  int number = 1;
  for (const QString& path : RecentFiles()) {
    // The number becomes the shortcut key, 1 to 4. The file name is filled in last, so a percent
    // sign in it is not taken for a placeholder. The path is captured by copy because the list is
    // gone when the entry is clicked.
    m_recentMenu->addAction(QString("&%1 %2").arg(number++).arg(QFileInfo(path).fileName()), this,
                            [this, path] { OpenDocumentFile(path); });
  }
  m_recentMenu->setEnabled(!m_recentMenu->isEmpty());
}

void CMainFrame::OnFileOpen() {
  const QString path = QFileDialog::getOpenFileName(this, {}, m_strAppFolder + "/qry",
                                                    Utf8("Datlux Files (*.qry)"));
  // A cancelled dialog returns an empty path.
  if (!path.isEmpty()) OpenDocumentFile(path);
}

void CMainFrame::OnAppAbout() {
  QDialog about(this);
  about.setObjectName("aboutDialog");
  about.setWindowTitle(Utf8("Datlux 정보"));
  auto* layout = new QVBoxLayout(&about);
  layout->addWidget(new QLabel(Utf8("Datlux, 버전 1.0"), &about));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
  connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
  layout->addWidget(buttons);
  about.exec();
}

CChildFrame* CMainFrame::CreateDocument(const QString& path) {
  auto* child = new CChildFrame(std::make_unique<CDatluxDoc>(path), this);
  // Connected before the child is added and shown, so its first activation is seen too. The signal
  // reaches each child, which reacts only to itself; with the child as context, the connection
  // ends when it is deleted.
  connect(m_mdiArea, &QMdiArea::subWindowActivated, child, [child](QMdiSubWindow* active) {
    if (active == child) child->View()->OnActivateView();
  });
  m_mdiArea->addSubWindow(child);
  child->showMaximized();
  return child;
}

// An empty path makes a new document, with the TR last chosen in a tree still in the members.
CChildFrame* CMainFrame::OnFileNew() { return CreateDocument({}); }

CChildFrame* CMainFrame::OpenDocumentFile(const QString& path) {
  // The document shows the TR its file names; the tree's choice stays for the next new one.
  const std::u16string chosenCode = m_strOpenTRCode;
  const int chosenKind = m_nOpenTRKind;
  std::u16string code;
  int kind = 0;
  // A file that names no TR opens with an empty code and kind 0, not with the tree's choice.
  if (!TRFromFileName(path, code, kind)) code.clear();
  // CreateDocument takes no TR argument, so the members carry it for the length of the call. With
  // "12" chosen in the tree, opening "AUTO34.qry" sets them to "34" and 1, then puts "12" and its
  // kind back.
  m_strOpenTRCode = code;
  m_nOpenTRKind = kind;
  CChildFrame* child = CreateDocument(path);
  m_strOpenTRCode = chosenCode;
  m_nOpenTRKind = chosenKind;
  AddRecentFile(path);
  return child;
}

void CMainFrame::OpenTRFromTree(const std::u16string& code, int kind, const QString& file) {
  // Set before the open, which saves and restores these values; they therefore remain the choice
  // for the next new document.
  m_strOpenTRCode = code;
  m_nOpenTRKind = kind;
  OpenDocumentFile(file);
}

std::u16string CMainFrame::GetCodeValue(int32_t number) const {
  return m_mapCodeValue.Lookup(number, [this](int32_t n) { return m_codeMng.GetCodeValue(n); });
}

QDockWidget* CMainFrame::PropertyPane() const { return m_wndProperties; }

void CMainFrame::ActivateTR(const std::u16string& code, const std::vector<TRINFO_PROP*>* entries,
                            int kind) {
  m_strActiveTRCode = code;
  // The old index counted into the previous TR's entries, so no entry is selected until
  // SelectPropertyEntry sets one.
  m_nPropertySelection = -1;
  m_wndProperties->SetTR(code, entries, kind);
}

void CMainFrame::SelectPropertyEntry(int index) {
  m_nPropertySelection = index;
  m_wndProperties->SelectEntry(index);
}

void CMainFrame::OnPropertyEntryShown(int index) {
  // The cast gives null when no document is open, and the pane's selection is then dropped.
  auto* child = dynamic_cast<CChildFrame*>(m_mdiArea->activeSubWindow());
  if (child && child->View()) child->View()->OnPropertyEntry(index);
}

void CMainFrame::OnSystemMessage(int32_t code) {
  bool answered = false;
  const std::u16string text = ApiErrorMessage(code, &answered);
  // Codes the API cannot describe are not logged. The pane is checked because the notice window
  // exists before it does.
  if (answered && m_wndOutput) m_wndOutput->AddLog(text, kLogSystemNotice, kMessageList);
}

void CMainFrame::OnReceiveError(int32_t code) {
  bool answered = false;
  const std::u16string text = ApiErrorMessage(code, &answered);
  if (answered && m_wndOutput) m_wndOutput->AddLog(text, kLogError, kMessageList);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  m_end = LocalNow();
  // The end time is taken before the question, so the dialog shows when the exit was asked for. A
  // refusal keeps the window open, and so does an empty m_exitConfirm; the layout is saved only
  // once leaving is settled.
  if (!m_exitConfirm || !m_exitConfirm(m_start, m_end)) {
    event->ignore();
    return;
  }
  QSettings settings;
  settings.setValue(kGeometryKey, saveGeometry());
  settings.setValue(kStateKey, saveState());
  event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
  // Without this acceptance Qt would not deliver the drop. Any URL passes here; dropEvent picks
  // out the local files.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    // Each local file opens its own document and enters the recent list; web addresses are
    // skipped.
    if (url.isLocalFile()) OpenDocumentFile(url.toLocalFile());
  }
  event->acceptProposedAction();
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A font change can arrive while the constructor is still running, before the output pane is
  // made.
  if (event->type() == QEvent::FontChange && m_wndOutput) m_wndOutput->UpdateFonts();
}

}  // namespace datlux
