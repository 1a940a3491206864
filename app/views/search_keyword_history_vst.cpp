/*
 * Mirrors a shared collection in a tree: the constructor loads the rows, and two message
 * subscriptions then reload them whole or add and remove single ones. A row and its entry in the
 * key map come and go together, so a key finds its node and a repeated key is turned away. A row
 * keeps a pointer to the collection's item, and the text, compare and paint handlers read the
 * record through it. The highlight and the flash are worked out at each paint from stored time
 * stamps.
 */
#include "app/views/search_keyword_history_vst.h"

#include "app/foundation/data/global_data.h"
#include "app/foundation/my_settings.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"

namespace Client::VST {

namespace {

using Data::Items::Shared::kSearchKeywordHistoryDataId;
using Data::Items::Shared::SearchKeywordHistoryItems;

// Compares instead of subtracting, because times and averages can differ by less than 1 and a
// difference cut to int would call them equal.
int CompareHistoryNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

// The load comes before Subscribe, so the entries already in the collection arrive unmarked and
// just the changes delivered afterwards count as live.
TSearchKeywordHistoryVST::TSearchKeywordHistoryVST(TVirtualStringTree* vst) : TVSTBase(vst) {
  SetAutoRefreshInterval(kAutoRefreshIntervalMs);
  SetAutoRefreshEnabled(true);
  LoadData();
  Subscribe();
}

// The order matters: the flag stops AddItem and clicks, then the callback and the subscriptions
// go, so that no message touches rows being cleared. FDic is emptied last because VSTFreeNode
// still looks keys up in it while nodes are freed.
TSearchKeywordHistoryVST::~TSearchKeywordHistoryVST() {
  FIsDestroying = true;
  FOnClick = nullptr;
  FSubscriptions.Clear();
  platform::RunGuarded("TSearchKeywordHistoryVST.Destroy", [this] { Clear(); });
  FDic.clear();
}

void TSearchKeywordHistoryVST::Subscribe() {
  FSubscriptions.Add<TMsgCustomItemsLoaded>([this](const TMsgCustomItemsLoaded& m) {
    if (m.Value() == kSearchKeywordHistoryDataId) LoadData();
  });
  FSubscriptions.Add<TMsgCustomItemChange>([this](const TMsgCustomItemChange& m) {
    if (m.DataId != kSearchKeywordHistoryDataId) return;
    if (m.ChangeType == TItemChangeType::icRemove) {
      Remove(m.ItemId);
      return;
    }
    // Any change other than a removal comes here. AddItem skips a key that is already shown, so an
    // update of a listed entry keeps its row, place and highlight, while an entry left out for
    // having no results can still get its row once it has some.
    AddItem(SearchKeywordHistoryItems().Item(m.ItemId), true);
  });
}

// ----- Rows -----

TSearchKeywordHistoryNodeData* TSearchKeywordHistoryVST::Row(PVirtualNode node) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return nullptr;
  return FVST->GetNodeData<TSearchKeywordHistoryNodeData>(node);
}

// Null for no node, no row data or a row without an item, so the handlers need a single test. The
// pointer leads into the record of the row's item, so do not keep it beyond the row.
const TSearchKeywordHistoryVST::TSearchKeywordHistoryData* TSearchKeywordHistoryVST::DataOf(
    PVirtualNode node) const {
  const TSearchKeywordHistoryNodeData* row = Row(node);
  return row != nullptr && row->Item ? &row->Item->Data() : nullptr;
}

TVSTBase::PVirtualNode TSearchKeywordHistoryVST::NodeOf(const std::string& key) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FDic.find(key);
  return it == FDic.end() ? nullptr : it->second;
}

void TSearchKeywordHistoryVST::AddItem(const TItemPtr& item, bool isLive) {
  if (FIsDestroying || FVST == nullptr || !item || item->Data().ResultCount <= 0) return;
  // This key has to equal the ItemId of the change messages, since Remove looks the row up by that
  // id.
  const std::string key = Data::Items::Shared::TSearchKeywordHistoryItems::ItemKey(item);
  if (key.empty() || FDic.count(key) != 0) return;
  const PVirtualNode node =
      FVST->InsertNode(FVST->RootNode(), platform::qt::TVTNodeAttachMode::amAddChildFirst);
  TSearchKeywordHistoryNodeData* row = Row(node);
  if (row == nullptr) {
    // A node without row data could show nothing and would be missing from FDic, so it is taken
    // out again.
    if (node != nullptr) FVST->DeleteNode(node);
    return;
  }
  row->Item = item;
  row->Key = key;
  // A stamp of 0 means no highlight; the paint handler tests for a value above 0.
  row->HighlightTimeStamp = isLive ? EffectStamp(kHighlightMs) : 0;
  FDic[key] = node;
}

// A key without a row, such as that of an entry without results, is ignored. The map entry goes
// first, so VSTFreeNode no longer finds it and just resets the row.
void TSearchKeywordHistoryVST::Remove(const std::string& key) {
  const PVirtualNode node = NodeOf(key);
  if (node == nullptr || FVST == nullptr) return;
  FDic.erase(key);
  FVST->DeleteNode(node);
}

// A failure is logged and not passed on, so EndUpdate still pairs with BeginUpdate; the rows added
// before it stay.
void TSearchKeywordHistoryVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  try {
    Clear();
    // A key left behind here would make AddItem take its entry for a duplicate and drop it from
    // the reloaded list.
    FDic.clear();
    SearchKeywordHistoryItems().Iterate([this](const TItemPtr& item, bool&) { AddItem(item, false); });
  } catch (...) {
    LogException("TSearchKeywordHistoryVST.LoadData",
                 platform::DescribeException(std::current_exception()));
  }
  EndUpdate();
}

TSearchKeywordHistoryVST::TSearchKeywordHistoryData TSearchKeywordHistoryVST::FocusedData() const {
  TAVU_DCHECK_GUI_THREAD();
  const TSearchKeywordHistoryData* data = DataOf(FocusedNode());
  return data != nullptr ? *data : TSearchKeywordHistoryData();
}

void TSearchKeywordHistoryVST::Filter(const std::string& filterText) {
  TAVU_DCHECK_GUI_THREAD();
  FFilterText = platform::UpperCase(filterText);
}

void TSearchKeywordHistoryVST::SetFilterText(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  // The new text is compared with the upper-case copy, so setting "abc" twice runs Filter both
  // times, each time storing "ABC".
  if (value != FFilterText) Filter(value);
}

void TSearchKeywordHistoryVST::ToggleUserIdColumn() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || !MySettings().IsAdmin()) return;
  TVirtualTreeColumns& columns = FVST->Header().Columns();
  // A header with three columns or fewer has no user column to switch.
  if (kUserIdColumn >= columns.Count()) return;
  const bool visible =
      columns[kUserIdColumn].Options().Contains(platform::qt::TVTColumnOption::coVisible);
  ChangeColumnVisible(kUserIdColumn, !visible);
}

// ----- Tree events -----

void TSearchKeywordHistoryVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  nodeDataSize = static_cast<int>(sizeof(TSearchKeywordHistoryNodeData));
}

// Resetting the row lets go of its share in the collection's item.
void TSearchKeywordHistoryVST::VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) {
  TSearchKeywordHistoryNodeData* row = Row(node);
  if (row == nullptr) return;
  const auto it = FDic.find(row->Key);
  // The entry is erased just when it still names this node, so freeing an old node cannot drop a
  // newer row with the same key.
  if (it != FDic.end() && it->second == node) FDic.erase(it);
  *row = TSearchKeywordHistoryNodeData();
}

void TSearchKeywordHistoryVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TSearchKeywordHistoryData* data = DataOf(e.Node);
  if (data == nullptr) return;
  switch (e.Column) {
    // In this Delphi-style format nn stands for the minutes.
    case 0: e.CellText = platform::FormatDateTime("hh:nn:ss", data->TimeStamp); break;
    case 1: e.CellText = data->Keyword; break;
    case 2: e.CellText = GetCommaValueText(data->ResultCount, 0, false, "", false, false); break;
    case 3: e.CellText = data->UserId; break;
    case 4: e.CellText = GetCommaValueText(data->TopAvg(), 2, false, "", true, false); break;
    default: break;
  }
}

void TSearchKeywordHistoryVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1,
                                               PVirtualNode node2, TColumnIndex column,
                                               int& result) {
  // Stays 0, which means equal, when either row has no record.
  result = 0;
  const TSearchKeywordHistoryData* a = DataOf(node1);
  const TSearchKeywordHistoryData* b = DataOf(node2);
  if (a == nullptr || b == nullptr) return;
  switch (column) {
    case 0: result = CompareHistoryNumbers(a->TimeStamp, b->TimeStamp); break;
    case 1: result = platform::CompareText(a->Keyword, b->Keyword); break;
    case 2: result = CompareHistoryNumbers(a->ResultCount, b->ResultCount); break;
    case 3: result = platform::CompareText(a->UserId, b->UserId); break;
    case 4: result = CompareHistoryNumbers(a->TopAvg(), b->TopAvg()); break;
    default: break;  // no sort column: the rows keep their order
  }
}

void TSearchKeywordHistoryVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                                  PVirtualNode node, TColumnIndex column,
                                                  TVTCellPaintMode cellPaintMode,
                                                  const TRect& cellRect, TRect&) {
  // The tree can also raise this event to measure a cell's content margin, and nothing may be
  // drawn then.
  if (cellPaintMode != TVTCellPaintMode::cpmPaint) return;
  const TSearchKeywordHistoryNodeData* row = Row(node);
  if (row == nullptr || !row->Item) return;
  if (column == 1 && row->HighlightTimeStamp > 0) {
    const int elapsed = ElapsedMs(row->HighlightTimeStamp);
    // The stamp is not reset after the ten seconds; this test alone ends the highlight.
    if (elapsed <= kHighlightMs) {
      // The whole cell: PaintCellBG keeps 2 pixels inside the rectangle it is given.
      PaintCellBG(targetCanvas, InflatedRect(cellRect, 2, 2),
                  static_cast<uint8_t>(CalcRemainPercent(elapsed, kHighlightMs, 100)),
                  kHighlightColor);
    }
  }
  // This stamp belongs to the record and not to the row, so a row that came with a load can flash
  // too; 0 is ruled out before the elapsed time is taken.
  const TDateTime topAvgTime = row->Item->Data().TopAvgTimeStamp();
  if (column == 4 && topAvgTime > 0 && ElapsedMs(topAvgTime) <= PriceHighlightIntervalMs())
    PaintCellBG(targetCanvas, cellRect, 100, kTopAvgFlashColor);
}

void TSearchKeywordHistoryVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas,
                                            PVirtualNode node, TColumnIndex column,
                                            TVSTTextType textType) {
  if (column != 4 || textType != TVSTTextType::ttNormal) return;
  const TSearchKeywordHistoryData* data = DataOf(node);
  if (data == nullptr) return;
  MyPaintFontBold(targetCanvas);
  // Passes the average itself, not the formatted cell text.
  MyPaintText(targetCanvas, data->TopAvg());
}

void TSearchKeywordHistoryVST::VSTNodeClick(TBaseVirtualTree*, const THitInfo&) {
  if (FIsDestroying || !FOnClick) return;
  // The entry comes from the focused row, not from the hit position, which is ignored.
  const TSearchKeywordHistoryData* data = DataOf(FocusedNode());
  if (data != nullptr) FOnClick(*data);
}

}  // namespace Client::VST
