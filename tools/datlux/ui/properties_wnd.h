#pragma once
// CPropertiesWnd: the docking pane "속성". A drop-down list of the active TR's summary entries and
// a read-only two-column grid of the chosen entry's properties in four groups ("TR 정보",
// "Block 정보", "Field 정보" with "Field 값" inside it); a group is refilled only when its object
// changes. The entries belong to the summary view. User-interface thread only.

#include <QDockWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace datlux {

struct CQZATRFormat;
struct CQZABlockInfo;
struct CQZARuleInfo;
struct TRINFO_PROP;
struct PropertyText;

class CPropertiesWnd final : public QDockWidget {
 public:
  // `codeValue` gives the code-value text of a number; `onShown` is told the index of every
  // shown entry (the active view's handler).
  CPropertiesWnd(std::function<std::u16string(int32_t)> codeValue,
                 std::function<void(int)> onShown, QWidget* parent = nullptr);

  void SetTR(const std::u16string& code, const std::vector<TRINFO_PROP*>* entries, int kind);
  // Selects the entry of that index in the list and shows it.
  void SelectEntry(int index);
  void ShowEntry(int index);
  void UpdateFonts();

  const std::vector<TRINFO_PROP*>* Entries() const { return m_pEntries; }
  const std::u16string& TRCode() const { return m_strTRCode; }
  QComboBox* EntryList() const { return m_wndObjectCombo; }
  QTreeWidget* Grid() const { return m_wndPropList; }
  QLabel* Description() const { return m_wndDescription; }
  QToolBar* ToolBar() const { return m_wndToolBar; }
  QTreeWidgetItem* Group(int index) const { return m_groups[index]; }
  // How often each group's values were written (tests).
  int FillCount(int group) const { return m_fillCounts[group]; }

  enum GroupIndex : int { kTRGroup = 0, kBlockGroup = 1, kFieldGroup = 2, kValueGroup = 3 };

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void BuildGroups();
  void FillGroup(int group, const std::vector<PropertyText>& properties);
  void ClearValues();
  void ExpandAll();
  void SetAlphabetic(bool alphabetic);

  std::function<std::u16string(int32_t)> m_codeValue;
  std::function<void(int)> m_onShown;
  QComboBox* m_wndObjectCombo;
  QToolBar* m_wndToolBar;
  QTreeWidget* m_wndPropList;
  QLabel* m_wndDescription;
  QAction* m_actionSort = nullptr;
  std::u16string m_strTRCode;
  int m_nKind = 0;
  const std::vector<TRINFO_PROP*>* m_pEntries = nullptr;
  QTreeWidgetItem* m_groups[4] = {};
  int m_fillCounts[4] = {};
  const CQZATRFormat* m_pShownTR = nullptr;
  const CQZABlockInfo* m_pShownBlock = nullptr;
  const CQZARuleInfo* m_pShownRule = nullptr;
};

}  // namespace datlux
