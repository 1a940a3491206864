#pragma once
// CMainFrame: the main window after the login. TR trees on the left (query and real-time TRs as
// tabs), the output pane at the bottom, the property pane on the right, one tabbed document per
// TR in the middle. It takes the API's notices over from the login dialog and writes them to the
// output pane, holds the code manager and "code_value.dat" for code-value texts and the
// TR-definition cache over "<program folder>/qry". Closing asks with the exit dialog; the API is
// uninitialised when the window goes. User-interface thread only.

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/message_windows.h"
#include "tools/datlux/core/code_manager.h"
#include "tools/datlux/core/code_values.h"
#include "tools/datlux/core/tr_format.h"
#include "tools/datlux/ui/datlux_frame.h"

class QMdiArea;
class QMenu;

namespace datlux {

class CChildFrame;
class CClassView;
class CFileView;
class COutputWnd;
class CPropertiesWnd;
struct TRINFO_PROP;
class NoticeWindow;

class CMainFrame final : public QMainWindow, public CDatluxFrame {
 public:
  // `appFolder`: the program folder (the code manager, "code_value.dat", "qry" and "help" are
  // there). `serverFlags`: the login's.
  CMainFrame(const QString& appFolder, uint32_t serverFlags, QWidget* parent = nullptr);
  ~CMainFrame() override;

  std::u16string GetCodeValue(int32_t number) const;
  // The property pane lists the TR's summary entries (owned by its summary view).
  void ActivateTR(const std::u16string& code, const std::vector<TRINFO_PROP*>* entries,
                  int kind) override;
  // The property pane shows the entry of that index.
  void SelectPropertyEntry(int index) override;

  // Opens a document for the file: the TR its name gives ("AUTO" or "DSO" and the code), else
  // the help page. Also the path of the menu, drops, the recent list and the command line.
  CChildFrame* OpenDocumentFile(const QString& path);
  // A new document of the TR chosen last in a tree (the help page when none was chosen).
  CChildFrame* OnFileNew();
  // A double click in a tree: that TR becomes the one to open, then its file is opened.
  void OpenTRFromTree(const std::u16string& code, int kind, const QString& file);

  const std::u16string& OpenTRCode() const override { return m_strOpenTRCode; }
  int OpenTRKind() const override { return m_nOpenTRKind; }
  const std::u16string& ActiveTRCode() const override { return m_strActiveTRCode; }
  const QString& AppFolder() const override { return m_strAppFolder; }
  uint32_t ServerFlags() const { return m_nServerFlags; }
  CQZAFormatHelper* FormatHelper() override { return &m_formatHelper; }
  const CodeManager& CodeMng() const { return m_codeMng; }
  platform::HWND NoticeHandle() const;
  const platform::DateTimeParts& StartTime() const { return m_start; }
  int PropertySelection() const { return m_nPropertySelection; }
  QStringList RecentFiles() const;

  COutputWnd* OutputPane() const override { return m_wndOutput; }
  CClassView* ClassView() const { return m_wndClassView; }
  CFileView* FileView() const { return m_wndFileView; }
  QDockWidget* PropertyPane() const;
  CPropertiesWnd* PropertiesWnd() const override { return m_wndProperties; }
  QMdiArea* MdiArea() const { return m_mdiArea; }

  // Shows the exit dialog; the window closes only on OK (the exit dialog's maker can be replaced
  // for tests).
  using ExitConfirm = std::function<bool(const platform::DateTimeParts& start,
                                         const platform::DateTimeParts& end)>;
  void SetExitConfirm(ExitConfirm confirm) { m_exitConfirm = std::move(confirm); }

  void OnSystemMessage(int32_t code);
  void OnReceiveError(int32_t code);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  CChildFrame* CreateDocument(const QString& path);
  // The pane showed an entry: the active document's view hears of it.
  void OnPropertyEntryShown(int index);
  void CreateMenus();
  void UpdateRecentMenu();
  void AddRecentFile(const QString& path);
  void OnFileOpen();
  void OnAppAbout();

  CodeManager m_codeMng;
  std::u16string m_strActiveTRCode;
  QString m_strVersion;
  platform::DateTimeParts m_start;
  platform::DateTimeParts m_end;
  CodeValueTable m_mapCodeValue;
  CQZAFormatHelper m_formatHelper;
  QString m_strAppFolder;
  std::u16string m_strOpenTRCode;
  int m_nOpenTRKind = 0;
  uint32_t m_nServerFlags;
  int m_nPropertySelection = -1;

  QMdiArea* m_mdiArea;
  CFileView* m_wndFileView = nullptr;
  CClassView* m_wndClassView = nullptr;
  COutputWnd* m_wndOutput = nullptr;
  CPropertiesWnd* m_wndProperties = nullptr;
  QMenu* m_recentMenu = nullptr;
  QMenu* m_viewMenu = nullptr;
  ExitConfirm m_exitConfirm;
  std::unique_ptr<NoticeWindow> m_notice;
};

}  // namespace datlux
