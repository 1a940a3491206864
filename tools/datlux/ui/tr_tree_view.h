#pragma once
// The two TR panes of the main window: "실시간TR(AUTO)" (CClassView, the files of "qry/auto") and
// "조회TR(DSO)" (CFileView, "qry/dso"), each a tree of market groups and the TRs under them,
// filled once when the pane is made. A double click on a TR opens its document. The toolbars and
// context menus are inert, as the tool has them.

#include <QDockWidget>
#include <QTreeWidget>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "tools/datlux/core/tr_tree.h"

class QToolBar;

namespace datlux {

// Item record of a listed TR.
struct TrItemRecord {
  std::u16string code;
  std::u16string name;
  QTreeWidgetItem* item = nullptr;
};

class CViewTree final : public QTreeWidget {
 public:
  explicit CViewTree(QWidget* parent = nullptr);
};

class CTRTreePane : public QDockWidget {
 public:
  // Opens the document of a TR: its code and kind (0 query, 1 real-time) and the file name.
  using OpenTR = std::function<void(const std::u16string& code, int kind, const QString& file)>;
  using GetTRInfo = std::function<const QZACMTRRecord*(const std::u16string&)>;

  CTRTreePane(TrTreeKind kind, const std::filesystem::path& programFolder, uint32_t serverFlags,
              GetTRInfo getTRInfo, OpenTR openTR, QWidget* parent);

  CViewTree* Tree() const { return m_wndView; }
  const std::map<std::u16string, TrItemRecord>& Records() const { return m_mapItems; }
  // The TR folder text: the program folder followed by "/qry/auto/" or "/qry/dso/".
  const QString& TRFolder() const { return m_strTRFolder; }
  // A double click on the item, as the user makes it.
  void OnItemDoubleClicked(QTreeWidgetItem* item);
  QMenu* CreateContextMenu(QWidget* parent);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FillTree(const GetTRInfo& getTRInfo);

  TrTreeKind m_kind;
  uint32_t m_nServerFlags;
  QString m_strTRFolder;
  OpenTR m_openTR;
  QToolBar* m_wndToolBar;
  CViewTree* m_wndView;
  std::map<std::u16string, TrItemRecord> m_mapItems;
  QAction* m_sortActions[4] = {};
};

class CClassView final : public CTRTreePane {
 public:
  CClassView(const std::filesystem::path& programFolder, uint32_t serverFlags, GetTRInfo getTRInfo,
             OpenTR openTR, QWidget* parent = nullptr);
};

class CFileView final : public CTRTreePane {
 public:
  CFileView(const std::filesystem::path& programFolder, uint32_t serverFlags, GetTRInfo getTRInfo,
            OpenTR openTR, QWidget* parent = nullptr);
};

}  // namespace datlux
