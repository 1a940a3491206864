/*
 * Lists the TR files of one folder as a tree of groups and TRs and opens a TR on a double click.
 * The constructor builds the toolbar and tree, connects the double click and then fills the tree
 * through FileTrTree. Each TR item carries its code in a data role, and the click handler builds
 * the file name from that code and the pane's kind. The two pane classes at the end differ only in
 * the kind they pass.
 */
#include "tools/datlux/ui/tr_tree_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "tools/datlux/ui/image_button.h"
#include "tools/datlux/ui/qt_text.h"

namespace datlux {

namespace {

constexpr int kRootImage = 0;
constexpr int kGroupImage = 1;
constexpr int kTrImage = 2;
constexpr int kImageSize = 16;
// The role under which a TR item keeps its code. The root and the groups never get it, which is
// how a click tells them apart.
constexpr int kRecordRole = Qt::UserRole + 1;

QIcon TreeImage(int index) {
  // The strip is loaded on the first call and then shared. A QPixmap needs a running application
  // object, so it must not become a global constant.
  static const QPixmap strip = [] {
    EnsurePictures();
    QPixmap pixmap(":/datlux/tree_images.png");
    // Magenta marks the transparent pixels of the strip.
    if (!pixmap.isNull()) pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
    return pixmap;
  }();
  if (strip.isNull()) return {};
  // Pictures lie side by side, 16 pixels wide: index 2 is cut from x = 32. A strip that failed to
  // load gives an empty icon instead.
  return QIcon(strip.copy(index * kImageSize, 0, kImageSize, kImageSize));
}

}  // namespace

CViewTree::CViewTree(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setColumnCount(1);
}

// The folder text ends in "/" because file names are appended straight to it. The lookup getTRInfo
// serves only the filling below, while openTR is kept for later clicks.
CTRTreePane::CTRTreePane(TrTreeKind kind, const std::filesystem::path& programFolder,
                         uint32_t serverFlags, GetTRInfo getTRInfo, OpenTR openTR,
                         QWidget* parent)
    : QDockWidget(parent),
      m_kind(kind),
      m_nServerFlags(serverFlags),
      m_strTRFolder(QString::fromStdString(
          (programFolder / "qry" / (kind == TrTreeKind::RealTime ? "auto" : "dso")).string() +
          "/")),
      m_openTR(std::move(openTR)),
      m_wndToolBar(new QToolBar(this)),
      m_wndView(new CViewTree(this)) {
  setWindowTitle(kind == TrTreeKind::RealTime ? Utf8("실시간TR(AUTO)") : Utf8("조회TR(DSO)"));
  setObjectName(kind == TrTreeKind::RealTime ? "classView" : "fileView");
  m_wndView->setObjectName(kind == TrTreeKind::RealTime ? "classTree" : "fileTree");
  m_wndToolBar->setObjectName("paneToolBar");
  m_wndToolBar->setIconSize(QSize(kImageSize, kImageSize));
  // The pane's buttons do nothing, as in the tool's own panes.
  m_wndToolBar->addAction(TreeImage(kGroupImage), Utf8("정렬"));
  m_wndToolBar->addAction(TreeImage(kTrImage), Utf8("속성"));

  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(1, 0, 1, 1);
  layout->setSpacing(0);
  layout->addWidget(m_wndToolBar);
  layout->addWidget(m_wndView);
  setWidget(body);
  setFocusProxy(m_wndView);

  connect(m_wndView, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item, int) { OnItemDoubleClicked(item); });
  // Comes last, as it needs the tree widget, the folder, the kind and the server flags to be set.
  FillTree(getTRInfo);
}

void CTRTreePane::FillTree(const GetTRInfo& getTRInfo) {
  auto* root = new QTreeWidgetItem(m_wndView, {Utf8("TR목록")});
  root->setIcon(0, TreeImage(kRootImage));
  QFont bold = root->font(0);
  bold.setBold(true);
  root->setFont(0, bold);
  const std::filesystem::path folder(m_strTRFolder.toStdString());
  for (const TrTreeGroup& group : FileTrTree(folder, m_kind, m_nServerFlags, getTRInfo)) {
    auto* groupItem = new QTreeWidgetItem(root, {ToQString(group.caption)});
    groupItem->setIcon(0, TreeImage(kGroupImage));
    for (const TrTreeItem& tr : group.items) {
      auto* item = new QTreeWidgetItem(groupItem, {ToQString(tr.Text())});
      item->setIcon(0, TreeImage(kTrImage));
      item->setData(0, kRecordRole, ToQString(tr.code));
      // The record points to an item that the tree owns, so it is good only while that item
      // exists. If a code comes twice, the later record replaces the earlier one.
      m_mapItems[tr.code] = TrItemRecord{tr.code, tr.name, item};
    }
  }
  root->setExpanded(true);
}

// Builds the file name from the folder, the prefix of the kind, the code and ".qry": in a query
// pane, code "T1" gives "qry/dso/DSOT1.qry" under the program folder. The root and group items
// carry no code and are passed over.
void CTRTreePane::OnItemDoubleClicked(QTreeWidgetItem* item) {
  if (!item) return;
  const QVariant code = item->data(0, kRecordRole);
  if (!code.isValid() || !m_openTR) return;
  const int kind = m_kind == TrTreeKind::RealTime ? 1 : 0;
  const QString file = m_strTRFolder + (kind == 1 ? "AUTO" : "DSO") + code.toString() + ".qry";
  m_openTR(ToU16(code.toString()), kind, file);
}

// Makes a new menu at each call, owned by the given parent; the caller sees to its deletion.
QMenu* CTRTreePane::CreateContextMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("paneMenu");
  if (m_kind == TrTreeKind::RealTime) {
    QMenu* sort = menu->addMenu(Utf8("정렬"));
    const char* labels[] = {"사전순 정렬(&S)", "형식별 정렬(&T)", "액세스별 정렬(&E)",
                            "형식별 그룹화(&Y)"};
    auto* group = new QActionGroup(menu);
    for (int i = 0; i < 4; ++i) {
      // The sort actions belong to the pane and are made once, so the chosen check mark outlives
      // each menu. The fourth starts checked, and the group, which goes with its menu, allows one
      // at a time.
      if (!m_sortActions[i]) {
        m_sortActions[i] = new QAction(Utf8(labels[i]), this);
        m_sortActions[i]->setCheckable(true);
        m_sortActions[i]->setChecked(i == 3);
      }
      group->addAction(m_sortActions[i]);
      sort->addAction(m_sortActions[i]);
    }
    return menu;
  }
  menu->addAction(Utf8("열기(&O)"));
  menu->addAction(Utf8("연결 프로그램(&W)...."));
  menu->addSeparator();
  menu->addAction(Utf8("컴파일(&C)"));
  menu->addSeparator();
  menu->addAction(Utf8("잘라내기(&T)\tCtrl+X"));
  menu->addAction(Utf8("복사(&C)\tCtrl+C"));
  menu->addAction(Utf8("제거(&R)"));
  menu->addSeparator();
  menu->addAction(Utf8("속성(&P)..."));
  return menu;
}

void CTRTreePane::contextMenuEvent(QContextMenuEvent* event) {
  // itemAt expects viewport coordinates, so the global position is mapped to the viewport and not
  // to the pane.
  const QPoint local = m_wndView->viewport()->mapFromGlobal(event->globalPos());
  if (QTreeWidgetItem* item = m_wndView->itemAt(local)) m_wndView->setCurrentItem(item);
  QMenu* menu = CreateContextMenu(this);
  // popup returns at once while the menu is still open, so the menu has to delete itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// The RealTime kind selects the "auto" folder, the "AUTO" file prefix and the sort menu.
CClassView::CClassView(const std::filesystem::path& programFolder, uint32_t serverFlags,
                       GetTRInfo getTRInfo, OpenTR openTR, QWidget* parent)
    : CTRTreePane(TrTreeKind::RealTime, programFolder, serverFlags, std::move(getTRInfo),
                  std::move(openTR), parent) {}

CFileView::CFileView(const std::filesystem::path& programFolder, uint32_t serverFlags,
                     GetTRInfo getTRInfo, OpenTR openTR, QWidget* parent)
    : CTRTreePane(TrTreeKind::Query, programFolder, serverFlags, std::move(getTRInfo),
                  std::move(openTR), parent) {}

}  // namespace datlux
