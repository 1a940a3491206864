/*
 * Presents the tray as a notification icon or as a small window and passes menu choices to the
 * core. Start brings up the core first and then picks the icon if there is a notification area, or
 * else the window. Minimising goes back to the icon, a double-click on the icon restores the
 * window, and closing the window ends the program through the closed_ callback. Menus are built
 * afresh from the core's items each time one is opened.
 */
#include "tray/ui/tray_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <cstdio>

#include "platform/files.h"
#include "platform/qt/browser.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/small_dialogs.h"
#include "tray/core/notice_file.h"
#include "tray/ui/tray_dialogs.h"
#include "tray/ui/tray_pictures.h"

namespace tray::ui {

namespace {

constexpr int kLogoTop = 10;
constexpr const char* kAboutItem = "QZATray 정보(&A)...";
constexpr const char* kNoTrayLine = "no notification area: the window stays shown";

QString Q(std::string_view text) { return platform::qt::ToQString(text); }

// Recurses into submenus, which belong to their parent menu. The connections hold core by
// reference, so it must live as long as context can receive events; here core is a member of the
// context window.
void AddMenuItems(QMenu& menu, const std::vector<MenuItem>& items, CQZATrayDlg& core, QObject* context) {
  for (const MenuItem& item : items) {
    if (item.separator) {
      menu.addSeparator();
    } else if (item.IsSubmenu()) {
      QMenu* sub = menu.addMenu(Q(item.text));
      AddMenuItems(*sub, item.submenu, core, context);
    } else {
      QAction* action = menu.addAction(Q(item.text));
      action->setData(item.id);
      // Copied because item refers into a list that may be gone when the queued command runs:
      // BuildMenu passes a temporary.
      const int id = item.id;
      // Queued, so that the command runs after the menu has closed.
      QObject::connect(action, &QAction::triggered, context,
                       [&core, id] { core.OnCommand(id); }, Qt::QueuedConnection);
    }
  }
}

}  // namespace

// ---- CBTray ---------------------------------------------------------------------------------

CBTray::CBTray(TrayMainWindow& window) : window_(window), icon_(TrayIcon()) {
  icon_.setToolTip(QString::fromUtf8(kTrayTip));
  connect(&icon_, &QSystemTrayIcon::activated, this, &CBTray::OnActivated);
}

bool CBTray::AddIcon() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_.show();
  return true;
}

void CBTray::RemoveIcon() { icon_.hide(); }

void CBTray::OnActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick) {
    // The icon stands in for the hidden window, so it goes when the window returns; HideToTray
    // brings it back.
    RemoveIcon();
    window_.ShowFromTray();
    return;
  }
  if (reason == QSystemTrayIcon::Context) {
    window_.activateWindow();
    std::unique_ptr<QMenu> menu = window_.BuildMenu(false);
    // exec returns once the menu has closed, and the menu is then destroyed. A chosen command
    // survives that, as it is queued to the window and not to the menu.
    menu->exec(QCursor::pos());
  }
}

// ---- main window ----------------------------------------------------------------------------

TrayMainWindow::TrayMainWindow(platform::MessageLoop& loop, std::function<void()> closed,
                               QWidget* parent)
    : QWidget(parent), core_(loop, *this), closed_(std::move(closed)) {
  setObjectName("QZATrayDlg");
  setWindowTitle(QString::fromUtf8("QZATray"));
  setWindowIcon(TrayIcon());
  // The size is fixed, so the texts below can be placed by hand. Qt holds back the resize event of
  // a hidden widget until it is shown, so resizeEvent does not run before logo_ exists.
  setFixedSize(platform::qt::DialogUnitsToPixels(font(), 166, 101));

  logo_ = new QLabel(this);
  logo_->setObjectName("logo");
  logo_->setPixmap(TrayLogo());
  logo_->resize(kLogoWidth, kLogoHeight);
  auto* title = new QLabel(QString::fromUtf8("쿠오렐 오픈 API"), this);
  title->setObjectName("titleText");
  title->setAlignment(Qt::AlignCenter);
  // The title starts at 10 + 40 + 8 = 58, and the update text follows from the title's bottom
  // edge.
  title->setGeometry(0, kLogoTop + kLogoHeight + 8, width(), fontMetrics().height() + 2);
  auto* update = new QLabel(QString::fromUtf8("Last Update : 2018.01.04"), this);
  update->setObjectName("updateText");
  update->setAlignment(Qt::AlignCenter);
  update->setGeometry(0, title->geometry().bottom() + 4, width(), fontMetrics().height() + 2);

  tray_ = std::make_unique<CBTray>(*this);
  info_ = new CInfoDlg(this);
  // The notice is read once, here; a file changed later does not show until the program starts
  // again.
  const std::string notice = ReadNoticeText(platform::ProgramFolder() / kNoticeFileName);
  notice_ = new CNoticeDlg(Q(notice), this);
}

// Covers an end without a close event, where closeEvent had no chance to hide the icon.
TrayMainWindow::~TrayMainWindow() { tray_->RemoveIcon(); }

bool TrayMainWindow::Start(std::string* error, const std::filesystem::path& socketPath) {
  // If the core fails to start, neither icon nor window appears and the caller gets the error.
  if (!core_.Start(error, socketPath)) return false;
  has_tray_ = tray_->AddIcon();
  if (has_tray_) {
    HideToTray();
    return true;
  }
  Log(kNoTrayLine);
  show();
  return true;
}

void TrayMainWindow::HideToTray() {
  // After a double-click the icon is hidden and must return before the window goes; when called
  // from Start it is already shown.
  tray_->AddIcon();
  hide();
}

void TrayMainWindow::ShowFromTray() {
  // Also clears the minimised state, which the window still has if it was minimised before being
  // hidden.
  showNormal();
  raise();
  activateWindow();
}

std::unique_ptr<QMenu> TrayMainWindow::BuildMenu(bool withAbout) {
  // The window is the parent, yet the caller owns the menu; deleting it early detaches it from the
  // window, so it is not deleted twice.
  auto menu = std::make_unique<QMenu>(this);
  AddMenuItems(*menu, core_.BuildMenu(), core_, this);
  if (withAbout) {
    menu->addSeparator();
    QAction* about = menu->addAction(QString::fromUtf8(kAboutItem));
    connect(about, &QAction::triggered, this, &TrayMainWindow::ShowAbout, Qt::QueuedConnection);
  }
  return menu;
}

void TrayMainWindow::ShowAbout() {
  platform::qt::AboutDialog about(QString::fromUtf8("QZATray 정보"),
                                  QString::fromUtf8("QZATray, 버전 1.0"), TrayIcon(), this);
  about.exec();
}

void TrayMainWindow::ShowInfo() {
  info_->show();
  info_->raise();
}

void TrayMainWindow::ShowNotice() {
  notice_->show();
  notice_->raise();
}

void TrayMainWindow::OpenWebPage(const std::string& url) {
  if (!platform::qt::OpenInBrowser(url)) Log("page not opened: " + url);
}

// Goes through closeEvent, so the tray ending itself takes the same path as the user closing the
// window.
void TrayMainWindow::CloseTray() { close(); }

void TrayMainWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  tray_->RemoveIcon();
  // Closed by the user or by the tray itself: either way the program ends.
  if (ended_) return;
  // Set before the callback, so that a second close, even one from within it, does not report the
  // end again.
  ended_ = true;
  if (closed_) closed_();
}

void TrayMainWindow::Log(std::string_view line) {
  log_lines_.emplace_back(line);
  // A string_view need not end in a null character, so the length is passed along.
  std::fprintf(stderr, "QZATray: %.*s\n", static_cast<int>(line.size()), line.data());
}

void TrayMainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !has_tray_) return;
  // Minimising goes back to the icon; without a notification area the window would be lost.
  if (isMinimized()) QTimer::singleShot(0, this, [this] { HideToTray(); });
}

void TrayMainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  logo_->move((width() - logo_->width()) / 2, kLogoTop);
}

void TrayMainWindow::contextMenuEvent(QContextMenuEvent* event) {
  // Offers the About item, which the icon's own menu leaves out.
  std::unique_ptr<QMenu> menu = BuildMenu(true);
  menu->exec(event->globalPos());
}

}  // namespace tray::ui
