#pragma once
// The summary entries that the summary view owns and the property pane lists.

#include <string>

class QTreeWidgetItem;

namespace datlux {

struct CQZABlockInfo;
struct CQZARuleInfo;
struct CQZATRFormat;

// One entry of the summary: a TR (1), a block (2) or a field (3).
struct TRINFO_PROP {
  std::u16string strText;
  int nKind = 0;
  const CQZATRFormat* pTRFormat = nullptr;
  const CQZABlockInfo* pBlock = nullptr;
  const CQZARuleInfo* pRule = nullptr;
  QTreeWidgetItem* hItem = nullptr;
};

}  // namespace datlux
