/*
 * Shows the local help page in a web view that covers the whole window. The constructor creates
 * the view and starts the load, and resizeEvent keeps the view at the window's size, as no layout
 * does it. A right click builds the page's usual menu, adds the about item and, if it is chosen,
 * leads to ShowAbout.
 */
#include "help/help_dialog.h"

#include <QAction>
#include <QColor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QString>
#include <QWebEngineView>

#include <memory>

#include "platform/qt/small_dialogs.h"
#include "platform/qt/web_view.h"

namespace qzahelp {

namespace {

constexpr const char* kAboutItem = "QZAHelp 정보(&A)...";

QIcon HelpIcon() {
  return platform::qt::PaintedIcon([](QPainter& painter, int size) {
    painter.setBrush(QColor(0x1f, 0x4e, 0x9c));
    painter.drawEllipse(QRectF(0, 0, size, size));
    QFont font = painter.font();
    font.setBold(true);
    // Sizes follow the requested icon size, so the letter keeps its proportion: 24 pixels high in
    // a 32-pixel icon.
    font.setPixelSize(size * 3 / 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, "?");
  });
}

}  // namespace

QUrl HelpPageUrl(const std::filesystem::path& programFolder) {
  return QUrl::fromLocalFile(QString::fromStdString((programFolder / "help" / "index.html").string()));
}

CQZAHelpDlg::CQZAHelpDlg(const std::filesystem::path& programFolder, QWidget* parent)
    : QWidget(parent) {
  setObjectName("CQZAHelpDlg");
  setWindowTitle(QString::fromUtf8("쿠오렐증권 오픈 API 도움말"));
  setWindowIcon(HelpIcon());
  resize(platform::qt::DialogUnitsToPixels(font(), 710, 473));

  // main() checked that the engine can start; this readies it (the sandbox as root).
  platform::qt::PrepareWebEngine();
  // The window is the view's Qt parent and deletes it, so browser_ is a plain pointer.
  browser_ = new QWebEngineView(this);
  browser_->setObjectName("browser");
  browser_->setGeometry(rect());
  // No system menu here: the about item goes into the page's context menu.
  browser_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(browser_, &QWidget::customContextMenuRequested, this, &CQZAHelpDlg::ShowContextMenu);
  browser_->load(HelpPageUrl(programFolder));
}

CQZAHelpDlg::~CQZAHelpDlg() = default;

void CQZAHelpDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  browser_->setGeometry(0, 0, event->size().width(), event->size().height());
}

void CQZAHelpDlg::ShowContextMenu(const QPoint& at) {
  // The caller owns the menu that Qt returns. exec below blocks until the menu closes, so it lives
  // long enough.
  std::unique_ptr<QMenu> menu(browser_->createStandardContextMenu());
  menu->addSeparator();
  QAction* about = menu->addAction(QString::fromUtf8(kAboutItem));
  // Queued, so that the dialog's own event loop does not start inside the menu's signal. The
  // window is the receiver, so the call survives the deletion of menu and action.
  connect(about, &QAction::triggered, this, &CQZAHelpDlg::ShowAbout, Qt::QueuedConnection);
  // The position arrives in the view's coordinates, while exec expects screen coordinates.
  menu->exec(browser_->mapToGlobal(at));
}

void CQZAHelpDlg::ShowAbout() {
  platform::qt::AboutDialog about(QString::fromUtf8("QZAHelp 정보"),
                                  QString::fromUtf8("QZAHelp, 버전 1.0"), windowIcon(), this);
  about.exec();
}

}  // namespace qzahelp
