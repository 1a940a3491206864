#pragma once
// CTRInfoView: the summary of one TR ("패킷정보"): a tree of the TR, its blocks and their fields
// with their types, sizes and descriptions. Building it also makes the property pane's entry
// list, hands the definition to the sample code and builds the test client's lists. The entries
// belong to the view. User-interface thread only.

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "tools/datlux/core/tr_format.h"
#include "tools/datlux/ui/column_tree.h"
#include "tools/datlux/ui/tr_info_prop.h"

namespace datlux {

class CDatluxFrame;
class CPropertiesWnd;
class CTRCodeView;
class CTRTestView;

class CTRInfoView final : public CColumnTreeCtrl {
 public:
  // `frame` may be null: then the definition comes from `helper` and no pane is told.
  CTRInfoView(std::u16string code, int kind, CDatluxFrame* frame, QWidget* parent = nullptr);
  // The pane forgets the entries when it still lists them.
  ~CTRInfoView() override;

  // The summary build; the test view and the sample code (either may be null) are told.
  void Build(CQZAFormatHelper* helper, CTRTestView* testView, CTRCodeView* codeView);

  const std::vector<TRINFO_PROP*>& Entries() const { return m_arrEntries; }
  int CurrentEntry() const { return m_nCurrentEntry; }
  // Selects the entry's tree item without telling the pane again.
  void SelectEntry(int index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TRINFO_PROP* AddEntry(std::u16string text, int kind, const CQZATRFormat* format,
                        const CQZABlockInfo* block, const CQZARuleInfo* rule, QTreeWidgetItem* item);
  void OnSelectionChanged();

  std::u16string m_strTRCode;
  int m_nTRKind;
  CDatluxFrame* m_pFrame;
  QPointer<CPropertiesWnd> m_pPane;
  std::vector<std::unique_ptr<TRINFO_PROP>> m_entries;
  std::vector<TRINFO_PROP*> m_arrEntries;
  int m_nCurrentEntry = 0;
  bool m_bSelecting = false;
};

}  // namespace datlux
