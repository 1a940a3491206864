#pragma once
// The tray's main window "QZATray" and its notification-area icon CBTray. The window shows the
// logo and texts, hides to the icon when minimised and opens the menu of the core. Without a
// notification area (the offscreen platform, a desktop without one) the window stays shown and
// opens the same menu, with the about item, as its context menu. GUI thread only.

#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tray/core/tray_dialog.h"

class QLabel;
class QMenu;

namespace tray::ui {

class CInfoDlg;
class CNoticeDlg;
class TrayMainWindow;

inline constexpr const char* kTrayTip = "쿠오렐증권 몰다인 오픈 API";

class CBTray final : public QObject {
 public:
  explicit CBTray(TrayMainWindow& window);
  // Shows the icon in the notification area; false when there is none.
  bool AddIcon();
  void RemoveIcon();
  QSystemTrayIcon& Icon() { return icon_; }

 private:
  void OnActivated(QSystemTrayIcon::ActivationReason reason);

  TrayMainWindow& window_;
  QSystemTrayIcon icon_;
};

class TrayMainWindow final : public QWidget, public TrayHost {
 public:
  // `closed` runs when the tray ends itself (the program then quits).
  TrayMainWindow(platform::MessageLoop& loop, std::function<void()> closed, QWidget* parent = nullptr);
  ~TrayMainWindow() override;

  // Opens the channel and shows the icon, or the window when there is no notification area.
  bool Start(std::string* error = nullptr, const std::filesystem::path& socketPath = {});

  CQZATrayDlg& Core() { return core_; }
  CBTray& Tray() { return *tray_; }
  CInfoDlg& Info() { return *info_; }
  CNoticeDlg& Notice() { return *notice_; }
  bool HasNotificationArea() const { return has_tray_; }
  const std::vector<std::string>& LogLines() const { return log_lines_; }

  // The tray menu built anew from the core's model; with the about item for the context menu.
  std::unique_ptr<QMenu> BuildMenu(bool withAbout);
  void ShowFromTray();
  void ShowAbout();

  // TrayHost
  void ShowInfo() override;
  void ShowNotice() override;
  void OpenWebPage(const std::string& url) override;
  void CloseTray() override;
  void Log(std::string_view line) override;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void HideToTray();

  CQZATrayDlg core_;
  std::function<void()> closed_;
  std::unique_ptr<CBTray> tray_;
  CInfoDlg* info_;
  CNoticeDlg* notice_;
  QLabel* logo_;
  bool has_tray_ = false;
  bool ended_ = false;
  std::vector<std::string> log_lines_;
};

}  // namespace tray::ui
