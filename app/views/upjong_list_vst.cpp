/*
 * Lists the sectors of one market, with code and name supplied to the picker base through CodeOf
 * and NameOf. It subscribes to nothing here: the rows change when LoadData is called again.
 * LoadData rebuilds the rows and the code index FDic together, and both must describe the same
 * nodes. The compare, text and double-click handlers skip a row without an item.
 */
#include "app/views/upjong_list_vst.h"

#include "app/foundation/data/data_types.h"
#include "platform/exceptions.h"
#include "platform/qt/gui_thread_check.h"

namespace Client::VST {

namespace {

using Data::Types::TMarketType;

}  // namespace

TUpjongListVST::TUpjongListVST(TVirtualStringTree* vst) : TPickerVST(vst) {}

TUpjongListVST::~TUpjongListVST() {
  // The flag and the dropped callbacks come before Clear, so that nothing set off by removing rows
  // can reach the owner.
  FIsDestroying = true;
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  // An exception leaving a destructor would end the program, hence the guard. FDic is emptied
  // separately afterwards, so it holds no nodes even if Clear failed midway.
  platform::RunGuarded("TUpjongListVST.Destroy", [this] { Clear(); });
  FDic.clear();
}

void TUpjongListVST::LoadData(TMarketType marketType) {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  try {
    Clear();
    Data::Items::UpjongItems().Iterate([&](const TUpjongItemPtr& item, bool&) {
      if (!item) return;
      const Data::Items::TUpjongData& data = item->Data();
      // Sectors without a name or code are left out, and of several with the same code the first
      // one stays. Because mtNone is refused as well, loading mtNone leaves the list empty.
      if (data.Name.empty() || data.Code.empty() || data.MarketType == TMarketType::mtNone ||
          data.MarketType != marketType || Exists(data.Code))
        return;
      const PVirtualNode node = FVST->AddChild(nullptr);
      TUpjongListNodeData* row = Row(node);
      if (row == nullptr) {
        // A node without row data could not show or identify a sector, so it is taken out again
        // and never enters FDic.
        FVST->DeleteNode(node);
        return;
      }
      row->UpjongItem = item;
      FDic[data.Code] = node;
    });
  } catch (...) {
    // The exception ends here so that EndUpdate below still closes the bracket; sectors added
    // before the failure stay listed.
    LogException("TUpjongListVST.LoadData", platform::DescribeException(std::current_exception()));
  }
  EndUpdate();
}

TUpjongListVST::TUpjongItemPtr TUpjongListVST::FocusedUpjong() const {
  TAVU_DCHECK_GUI_THREAD();
  const TUpjongListNodeData* row = Row(FocusedNode());
  return row ? row->UpjongItem : nullptr;
}

std::string TUpjongListVST::CodeOf(const TUpjongListNodeData& row) const {
  return row.UpjongItem ? row.UpjongItem->Data().Code : std::string();
}

std::string TUpjongListVST::NameOf(const TUpjongListNodeData& row) const {
  return row.UpjongItem ? row.UpjongItem->Data().Name : std::string();
}

void TUpjongListVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                     TColumnIndex column, int& result) {
  result = 0;
  const TUpjongListNodeData* row1 = Row(node1);
  const TUpjongListNodeData* row2 = Row(node2);
  if (row1 == nullptr || row2 == nullptr || !row1->UpjongItem || !row2->UpjongItem) return;
  const Data::Items::TUpjongData& a = row1->UpjongItem->Data();
  const Data::Items::TUpjongData& b = row2->UpjongItem->Data();
  switch (column) {
    case 0:
      // Orders by the enum's value, not by the Korean market name shown in the cell.
      result = static_cast<int>(a.MarketType) - static_cast<int>(b.MarketType);
      break;
    case 1:
      result = platform::CompareText(a.Code, b.Code);
      break;
    case 2:
      result = platform::CompareText(a.Name, b.Name);
      break;
    default:
      break;
  }
}

void TUpjongListVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TUpjongListNodeData* row = Row(e.Node);
  if (row == nullptr || !row->UpjongItem) return;
  const Data::Items::TUpjongData& data = row->UpjongItem->Data();
  switch (e.Column) {
    case 0:
      e.CellText = Data::Types::TMarketTypeHelper::ToKorName(data.MarketType);
      break;
    case 1:
      e.CellText = data.Code;
      break;
    case 2:
      e.CellText = data.Name;
      break;
    default:
      break;
  }
}

void TUpjongListVST::VSTDblClick(TBaseVirtualTree* sender) {
  // The base handler runs first; the callback then gets the focused row's sector.
  TVSTBase::VSTDblClick(sender);
  const TUpjongListNodeData* row = Row(FocusedNode());
  if (FOnDblClick && row != nullptr && row->UpjongItem) FOnDblClick(row->UpjongItem);
}

}  // namespace Client::VST
