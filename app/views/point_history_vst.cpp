/*
 * Fills the tree with copies of the point records from one answer and formats them when a cell is
 * drawn. LoadData replaces all rows inside one update; the tree then asks for text and font column
 * by column, and both handlers reach the record through Row.
 */
#include "app/views/point_history_vst.h"

#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/qt/virtual_tree.h"

namespace {

constexpr std::string_view kPointSuffix = " P";

std::string PointText(int64_t value) {
  return TVSTBase::GetCommaValueText(static_cast<double>(value), false, kPointSuffix, false);
}

}  // namespace

TPointHistoryVST::~TPointHistoryVST() {
  FIsDestroying = true;
  // Rows are cleared here, while the tree's callbacks still reach this class. The guard matters
  // because an exception leaving a destructor ends the program.
  platform::RunGuarded("TPointHistoryVST.Destroy", [this] { Clear(); });
}

Protocols::TPointHistoryItemData* TPointHistoryVST::Row(PVirtualNode node) const {
  if (FVST == nullptr || node == nullptr) return nullptr;
  return FVST->GetNodeData<Protocols::TPointHistoryItemData>(node);
}

void TPointHistoryVST::LoadData(const Protocols::TPointHistoryItemsData& itemsData) {
  if (FVST == nullptr) return;
  BeginUpdate();
  FVST->Clear();
  for (const Protocols::TPointHistoryItemData& item : itemsData.Items) {
    // Row gives null when no node was added, and that item is then skipped.
    if (Protocols::TPointHistoryItemData* row = Row(FVST->AddChild(nullptr))) *row = item;
  }
  EndUpdate();
}

void TPointHistoryVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  // Must be the size of the type that Row reads from the node; change both together.
  nodeDataSize = sizeof(Protocols::TPointHistoryItemData);
}

void TPointHistoryVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  const Protocols::TPointHistoryItemData* row = Row(e.Node);
  if (row == nullptr) return;
  switch (e.Column) {
    case kNoColumn:
      e.CellText = GetCommaValueText(row->No, false, "", false);
      break;
    case kOpTypeColumn:
      e.CellText = Protocols::PointOpTypeText(row->OpType);
      break;
    case kReqPointColumn:
      e.CellText = PointText(row->ReqPoint);
      break;
    case kDeltaPointColumn:
      e.CellText = PointText(row->DeltaPoint);
      break;
    case kPointColumn:
      e.CellText = PointText(row->Point);
      break;
    case kOperatorColumn:
      // Operator id and name share one cell: id "a1" with name "Kim" reads "a1(Kim)".
      e.CellText = platform::Format("%s(%s)", row->OpId, row->OpName);
      break;
    case kOpTimeColumn:
      e.CellText = platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", row->OpTime);
      break;
    default:
      e.CellText.clear();
      break;
  }
}

void TPointHistoryVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                    TColumnIndex column, TVSTTextType textType) {
  // Only the normal cell text is coloured; other text types keep the font they came with.
  if (textType != TVSTTextType::ttNormal) return;
  const Protocols::TPointHistoryItemData* row = Row(node);
  if (row == nullptr) return;
  // The raw number is passed, not the cell text, which carries the " P" suffix. The balance column
  // is left out.
  if (column == kReqPointColumn) MyPaintText(targetCanvas, static_cast<double>(row->ReqPoint));
  if (column == kDeltaPointColumn) MyPaintText(targetCanvas, static_cast<double>(row->DeltaPoint));
}
