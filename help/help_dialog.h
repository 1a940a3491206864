#pragma once
// CQZAHelpDlg, the help viewer's one window: a resizable window whose page view fills its client
// area and opens the local help page "help/index.html" of the program folder. The page is shown
// as the engine shows it, its own error page included. GUI thread only; the engine's headers stay
// in help_dialog.cpp.

#include <QUrl>
#include <QWidget>

#include <filesystem>

class QWebEngineView;

namespace qzahelp {

// The Linux form of "file://<folder>\help\index.html".
QUrl HelpPageUrl(const std::filesystem::path& programFolder);

class CQZAHelpDlg final : public QWidget {
 public:
  explicit CQZAHelpDlg(const std::filesystem::path& programFolder, QWidget* parent = nullptr);
  ~CQZAHelpDlg() override;

  QWebEngineView& Browser() { return *browser_; }
  void ShowAbout();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowContextMenu(const QPoint& at);

  QWebEngineView* browser_;
};

}  // namespace qzahelp
