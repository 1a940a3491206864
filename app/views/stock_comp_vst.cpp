/*
 * Shows the StockCompExItems entries of one FExpId as a two-level tree, with title rows at the
 * root and stock rows below them. LoadData rebuilds it from the collection, while single changes
 * arrive as JSON messages, are decoded by DecodeEntry and go to AddOrUpdate or Remove. FTitleDic
 * and FDic map title and stock ids to nodes, and VSTFreeNode keeps them true when the tree frees a
 * node. The events treat titles themselves and pass stock rows to TStockListColumns or
 * TCallerFilledColumns. Timers and subscriptions capture this, so they must end before the tree is
 * cleared.
 */
#include "app/views/stock_comp_vst.h"

#include <vector>

#include "app/client/client_messages.h"
#include "app/foundation/app_messages.h"
#include "app/views/caller_filled_vst.h"
#include "app/views/header_sort_cycle.h"
#include "platform/exceptions.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"
#include "platform/timer.h"

namespace Client::VST::StockComp {

namespace {

using ::Shared::Data::Items::kStockCompExDataId;
using ::Shared::Data::Items::StockCompExItems;

// Both columns sort by the total score. They lie above 32, the last column that VSTCompareNodes
// compares by its own score.
constexpr TVSTBase::TColumnIndex kTotalScoreColumn = 33;
constexpr TVSTBase::TColumnIndex kScoreColumn = 36;

// Builds a timer that is idle until enabled and then runs once per enabling. The callback lives
// inside the timer, so it holds a plain pointer to it; an owning one would keep the timer alive
// through itself.
std::unique_ptr<platform::Timer> MakeDelayTimer(int intervalMs, std::function<void()> run) {
  auto timer = std::make_unique<platform::Timer>();
  timer->SetEnabled(false);
  timer->SetInterval(intervalMs);
  platform::Timer* raw = timer.get();
  timer->SetOnTimer([raw, run = std::move(run)] {
    // Disabled before the call, so that run can enable the timer again without the request being
    // lost.
    raw->SetEnabled(false);
    run();
  });
  return timer;
}

}  // namespace

TStockCompVST::TStockCompVST(TVirtualStringTree* vst) : TVSTBase(vst) {
  Subscribe();
  SetAutoRefreshSortInterval(kAutoRefreshSortIntervalMs);
  SetAutoRefreshInterval(kAutoRefreshIntervalMs);
  SetAutoRefreshEnabled(true);
  SetAutoSortEnabled(true);
  // The timers are made after Subscribe, which is one reason the code that enables them checks for
  // null; the other is the destructor, which drops them.
  FFilterTimer = MakeDelayTimer(kFilterDelayMs, [this] { Filter(); });
  FReLoadTimer = MakeDelayTimer(kReLoadDelayMs, [this] { LoadData(); });
  ApplyDebugHeaderVisible();
}

TStockCompVST::~TStockCompVST() {
  // Clearing the tree can move the focus and raise click events. The flag and the emptied handlers
  // keep those from reaching a window that may be closing as well. Clear also has to happen while
  // this class's VSTFreeNode can still be called, so that the rows release their stock items.
  FIsDestroying = true;
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  SetAutoRefreshEnabled(false);
  SetAutoSortEnabled(false);
  FFilterTimer.reset();
  FReLoadTimer.reset();
  FSubscriptions.Clear();
  platform::RunGuarded("TStockCompVST.Destroy", [this] { Clear(); });
  FDic.clear();
  FTitleDic.clear();
}

TStockCompExData TStockCompVST::DecodeEntry(const TJsonArray& ja) {
  TStockCompExData data;
  try {
    data.FromJA(ja);
  } catch (...) {
    // FromJA may have filled some fields before it threw; clearing them means callers get an
    // emptied entry and not a half-read one.
    data.Clear();
  }
  return data;
}

void TStockCompVST::Subscribe() {
  FSubscriptions.Add<TMsgStockItemChange>([this](const TMsgStockItemChange& m) {
    // The rows use the stock item: they go with it.
    if (m.ChangeType == TItemChangeType::icRemove && m.StockItem) Remove(m.StockItem);
  });
  FSubscriptions.Add<TMsgDayMAItemsLoaded>([this](const TMsgDayMAItemsLoaded&) { Filter(); });
  FSubscriptions.Add<TMsgClearData>([this](const TMsgClearData&) {
    BeginUpdate();
    FDic.clear();
    FTitleDic.clear();
    Clear();
    EndUpdate();
    // The list is emptied now and filled again after a delay, from whatever the collection holds
    // by then.
    if (FReLoadTimer) FReLoadTimer->SetEnabled(true);
  });
  FSubscriptions.Add<TMsgCustomItemChange>([this](const TMsgCustomItemChange& m) {
    // The message is shared by several collections, so the id is checked before the JSON is
    // decoded under this entry's layout.
    if (m.DataId != kStockCompExDataId) return;
    const TStockCompExData data = DecodeEntry(m.ItemJA);
    // With no FExpId chosen the list stays empty; without the first test, an entry with an empty
    // ExpId would match.
    if (FExpId.empty() || data.ExpId != FExpId) return;
    if (m.ChangeType == TItemChangeType::icRemove) {
      Remove(data);
      return;
    }
    AddOrUpdate(data, true);
  });
  FSubscriptions.Add<TMsgCustomItemsLoaded>([this](const TMsgCustomItemsLoaded& m) {
    if (m.Value() == kStockCompExDataId) LoadData();
  });
}

// ----- Rows -----

TNodeData* TStockCompVST::Row(PVirtualNode node) const {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr || node == nullptr) return nullptr;
  return FVST->GetNodeData<TNodeData>(node);
}

// Returns null for titles as well as for stock rows without a stock, so callers can dereference
// StockItem once the result is not null.
const TNodeData* TStockCompVST::StockRow(PVirtualNode node) const {
  const TNodeData* row = Row(node);
  return row != nullptr && row->NodeType == TNodeType::ntStock && row->StockItem ? row : nullptr;
}

TVSTBase::PVirtualNode TStockCompVST::NodeOfStock(const std::string& stockId) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FDic.find(stockId);
  return it == FDic.end() ? nullptr : it->second;
}

TVSTBase::PVirtualNode TStockCompVST::NodeOfTitle(const std::string& titleId) const {
  TAVU_DCHECK_GUI_THREAD();
  const auto it = FTitleDic.find(titleId);
  return it == FTitleDic.end() ? nullptr : it->second;
}

// The view points into the row without owning the stock, so it is good for the current event only.
// StockItem may be null here; callers check it first.
TStockListRow TStockCompVST::ViewOf(PVirtualNode node, const TNodeData& row) const {
  TStockListRow view;
  view.StockItem = row.StockItem.get();
  view.HighlightTimeStamp = row.HighlightTimeStamp;
  view.Index = node->Index;
  return view;
}

// The ids passed in must equal data.TitleId() and data.StockId(): the lookups use the arguments,
// while the maps are filled under the ids from data. The overload that takes only data meets this
// by itself. The stock is checked before any node is made, so a missing one does not leave an
// empty title behind.
void TStockCompVST::AddOrUpdate(const std::string& titleId, const std::string& stockId,
                                const TStockCompExData& data, const TStockItemPtr& item,
                                bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || !item || FVST == nullptr) return;
  PVirtualNode title = NodeOfTitle(titleId);
  if (title == nullptr) title = FVST->AddChild(nullptr);
  TNodeData* titleRow = Row(title);
  if (titleRow == nullptr) return;
  titleRow->NodeType = TNodeType::ntTitle;
  titleRow->TitleID = titleId;
  // The title takes the data of the entry handled last, so its text and its date for sorting come
  // from that entry.
  titleRow->Data = data;
  FTitleDic[data.TitleId()] = title;

  PVirtualNode node = NodeOfStock(stockId);
  // Only a new stock row is placed under the title; an existing one is updated where it stands.
  if (node == nullptr) node = FVST->AddChild(title);
  TNodeData* row = Row(node);
  if (row == nullptr) return;
  row->NodeType = TNodeType::ntStock;
  row->StockItem = item;
  row->Data = data;
  row->StockID = stockId;
  // Set on updates too: true starts the highlight again on an existing row and false ends it.
  row->HighlightTimeStamp = updateHighlightTimeStamp ? EffectStamp(kHighlightEffectMs) : 0;
  FDic[data.StockId()] = node;
  FilterDelayed();
  SortVST(false);
  // A title the user has collapsed opens again whenever one of its stocks is added or updated.
  FVST->FullExpand(title);
  row->TimeStamp = ChangeStamp();
}

void TStockCompVST::AddOrUpdate(const std::string& titleId, const std::string& stockId,
                                const TStockCompExData& data, const std::string& stockCode,
                                bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  const TStockItemPtr item = StockItems().Find(stockCode);
  // A stock without a name is treated like an unknown one: neither a stock row nor its title is
  // created.
  if (item && !item->StockName().empty())
    AddOrUpdate(titleId, stockId, data, item, updateHighlightTimeStamp);
}

void TStockCompVST::AddOrUpdate(const std::string& titleId, const std::string& stockId,
                                const TStockCompExData& data, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  AddOrUpdate(titleId, stockId, data, data.StockCode, updateHighlightTimeStamp);
}

void TStockCompVST::AddOrUpdate(const TStockCompExData& data, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  AddOrUpdate(data.TitleId(), data.StockId(), data, updateHighlightTimeStamp);
}

// Looks up one row by its stock id. The title stays in the tree, even if this was its last stock.
void TStockCompVST::Remove(const TStockCompExData& data) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || FVST == nullptr) return;
  const PVirtualNode node = NodeOfStock(data.StockId());
  if (node == nullptr) return;
  FDic.erase(data.StockId());
  FVST->DeleteNode(node);
}

// One stock can stand under several titles with different stock ids, so the whole tree is searched
// and not FDic. Rows match by pointer, which means the item must be the same object the rows hold.
void TStockCompVST::Remove(const TStockItemPtr& item) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || !item || FVST == nullptr) return;
  BeginUpdate();
  std::vector<PVirtualNode> doomed;
  for (PVirtualNode node = FVST->GetLast(); node != nullptr; node = FVST->GetPrevious(node)) {
    const TNodeData* row = StockRow(node);
    if (row != nullptr && row->StockItem == item) doomed.push_back(node);
  }
  // Deletion waits until the walk is over, because GetPrevious needs a node that still exists. The
  // FDic entries go through VSTFreeNode.
  for (PVirtualNode node : doomed) FVST->DeleteNode(node);
  EndUpdate();
}

void TStockCompVST::LoadData(const std::string& expId) {
  TAVU_DCHECK_GUI_THREAD();
  FExpId = expId;
  LoadData();
}

// Rebuilds from nothing, so highlights end and the titles are new nodes. An empty FExpId leaves
// the list empty, yet filter, sort and refresh still run and bring the counts up to date.
void TStockCompVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  try {
    Clear();
    FDic.clear();
    FTitleDic.clear();
    if (!FExpId.empty()) {
      StockCompExItems().Iterate([this](const auto& item, bool&) {
        if (item && item->Data().ExpId == FExpId) AddOrUpdate(item->Data(), false);
      });
    }
    Filter();
    SortVST(true);
    RefreshTreeview();
  } catch (...) {
    // Caught here so that EndUpdate below still balances BeginUpdate.
    LogException("TStockCompVST.LoadData", platform::DescribeException(std::current_exception()));
  }
  EndUpdate();
}

// ----- Filter and switches -----

void TStockCompVST::Filter(const std::string& filterText) {
  TAVU_DCHECK_GUI_THREAD();
  FFilterText = platform::UpperCase(filterText);
  Filter();
}

void TStockCompVST::SetFilterText(const std::string& value) {
  TAVU_DCHECK_GUI_THREAD();
  // FFilterText is held in upper case, so an unchanged upper-case value costs no new filter pass.
  if (value != FFilterText) Filter(value);
}

void TStockCompVST::FilterDelayed() {
  TAVU_DCHECK_GUI_THREAD();
  // Repeated requests share one timer, so a burst of row changes does not filter the tree once per
  // row.
  if (FFilterTimer) FFilterTimer->SetEnabled(true);
}

void TStockCompVST::Filter() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  // Title rows are never hidden nor counted.
  TCallerFilledColumns::FilterRows(
      *FVST, FFilterText, FShowFilteredNodes,
      [this](PVirtualNode node) {
        // A null stock tells the helper that the node is not a stock row.
        const TNodeData* row = StockRow(node);
        return row ? row->StockItem.get() : nullptr;
      },
      FFilteredCount, FNormalVisibleCount);
  EndUpdate();
}

void TStockCompVST::ApplyDebugHeaderVisible() {
  for (TColumnIndex column = kFirstDebugColumn; column <= kLastDebugColumn; ++column)
    ChangeColumnVisible(column, FDebugHeaderVisible);
}

void TStockCompVST::ToggleDebugHeaderVisible() {
  TAVU_DCHECK_GUI_THREAD();
  FDebugHeaderVisible = !FDebugHeaderVisible;
  ApplyDebugHeaderVisible();
}

void TStockCompVST::ToggleShowFilteredNodes() {
  TAVU_DCHECK_GUI_THREAD();
  FShowFilteredNodes = !FShowFilteredNodes;
  ChangeColumnVisible(kExcludeFilterColumn, FShowFilteredNodes);
  // FilterRows takes the switch as an argument, so the rows change only when it runs again.
  Filter();
}

// Null both when nothing has the focus and when a title has it.
TStockItemPtr TStockCompVST::FocusedItem() const {
  TAVU_DCHECK_GUI_THREAD();
  const TNodeData* row = StockRow(FocusedNode());
  return row ? row->StockItem : nullptr;
}

// ----- Tree events -----

void TStockCompVST::VSTGetNodeDataSize(TBaseVirtualTree*, int& nodeDataSize) {
  nodeDataSize = static_cast<int>(sizeof(TNodeData));
}

void TStockCompVST::VSTFreeNode(TBaseVirtualTree*, PVirtualNode node) {
  TNodeData* row = Row(node);
  if (row == nullptr) return;
  auto& dic = row->NodeType == TNodeType::ntTitle ? FTitleDic : FDic;
  // The key is a reference into the row, so the row may be reset only after the map lookup. The
  // node comparison leaves the entry alone if the id already belongs to another node.
  const std::string& key = row->NodeType == TNodeType::ntTitle ? row->TitleID : row->StockID;
  const auto it = dic.find(key);
  if (it != dic.end() && it->second == node) dic.erase(it);
  *row = TNodeData();
}

void TStockCompVST::VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) {
  TVSTBase::VSTHeaderClick(sender, hitInfo);
  if (FVST == nullptr) return;
  CycleHeaderSort(FVST->Header(), hitInfo.Column, false);
  SortVST(false);
}

void TStockCompVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                    TColumnIndex column, int& result) {
  result = 0;
  const TNodeData* row1 = Row(node1);
  const TNodeData* row2 = Row(node2);
  if (row1 == nullptr || row2 == nullptr) return;
  // Rows of different kinds are never compared by column: the title yields -1 against a stock and
  // so precedes it in ascending order.
  if (row1->NodeType != row2->NodeType) {
    result = row1->NodeType == TNodeType::ntTitle ? -1 : 1;
    return;
  }
  if (row1->NodeType == TNodeType::ntTitle) {
    // Newest date first under either direction: the tree reverses a descending result.
    result = platform::CompareDate(row2->Data.RegDate, row1->Data.RegDate);
    // Take row1 dated the 5th and row2 the 3rd. The swapped comparison gives -1, so row1 comes
    // first in ascending order; in descending order it becomes 1, the tree turns it back, and row1
    // is again first.
    if (FVST->Header().SortDirection() == TSortDirection::sdDescending) result = -result;
    return;
  }
  if (!row1->StockItem || !row2->StockItem) return;
  if (column == kTotalScoreColumn || column == kScoreColumn) {
    result = TCallerFilledColumns::CompareTotalScores(*row1->StockItem, *row2->StockItem);
  } else if (TCallerFilledColumns::IsScoreColumn(column)) {
    // A score column above 32 other than the two total columns leaves the result at 0, so its rows
    // count as equal.
    if (column <= 32) result = TCallerFilledColumns::Compare(*row1->StockItem, *row2->StockItem, column);
  } else if (column < TCallerFilledColumns::kFirstScoreColumn) {
    result = TStockListColumns::Compare(ViewOf(node1, *row1), ViewOf(node2, *row2), column);
  }
}

void TStockCompVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  // Emptied first, so each early return below yields a blank cell and not text left from before.
  e.CellText.clear();
  const TNodeData* row = Row(e.Node);
  if (row == nullptr) return;
  if (row->NodeType == TNodeType::ntTitle) {
    // The title text appears in column 0 only; the other cells of the row stay blank.
    if (e.Column == 0) e.CellText = row->Data.Title();
    return;
  }
  if (!row->StockItem || e.Column < 0 || e.Column > 32) return;
  if (TCallerFilledColumns::IsScoreColumn(e.Column)) {
    e.CellText = TCallerFilledColumns::CellText(*row->StockItem, e.Column);
    return;
  }
  TStockListColumns::CellText(ViewOf(e.Node, *row), e.Column, e.CellText, e.StaticText);
}

void TStockCompVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                 TColumnIndex column, TVSTTextType textType) {
  const TNodeData* row = Row(node);
  if (row == nullptr) return;
  if (row->NodeType == TNodeType::ntTitle) {
    MyPaintFontBold(targetCanvas);
    return;
  }
  if (!row->StockItem) return;
  // Static text and columns 1 to 5 and 7 share the styling of the other stock lists. Column 0 is
  // handled apart because the name also depends on the row's highlight stamp.
  if (textType == TVSTTextType::ttStatic || (column >= 1 && column <= 5) || column == 7) {
    TStockListColumns::PaintText(targetCanvas, ViewOf(node, *row), column, textType,
                                 FColumnOptions);
  } else if (column == 0) {
    TCallerFilledColumns::PaintNameText(targetCanvas, *row->StockItem, row->HighlightTimeStamp);
  } else if (column == kTotalScoreColumn) {
    MyPaintFontBold(targetCanvas);
  }
}

void TStockCompVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                       TColumnIndex column, TVTCellPaintMode cellPaintMode,
                                       const TRect& cellRect, TRect&) {
  // Only the painting pass may draw; the tree raises the same event to ask for content margins.
  if (cellPaintMode != TVTCellPaintMode::cpmPaint) return;
  const TNodeData* row = Row(node);
  if (row == nullptr) return;
  if (row->NodeType == TNodeType::ntTitle) {
    // The background has to come before the lines, or it would cover them.
    MyPaintBG(targetCanvas, kTitleColor, cellRect);
    DrawCellLine(targetCanvas, {cellRect.Left, cellRect.Top}, {cellRect.Right, cellRect.Top},
                 kTitleLineColor, platform::qt::TPenStyle::psSolid, 1);
    // The bottom edge of a rectangle lies just outside it: for a cell from 0 to 20 the last pixel
    // row is 19, hence the minus 1.
    DrawCellLine(targetCanvas, {cellRect.Left, cellRect.Bottom - 1},
                 {cellRect.Right, cellRect.Bottom - 1}, kTitleLineColor,
                 platform::qt::TPenStyle::psSolid, 1);
    return;
  }
  if (row->StockItem)
    TStockListColumns::BeforeCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect,
                                       FColumnOptions);
}

void TStockCompVST::VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                      TColumnIndex column, const TRect& cellRect) {
  if (const TNodeData* row = StockRow(node))
    TStockListColumns::AfterCellPaint(targetCanvas, ViewOf(node, *row), column, cellRect);
}

void TStockCompVST::VSTGetHint(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column,
                               TVTTooltipLineBreakStyle&, std::string& hintText) {
  if (sender == nullptr) return;
  const std::string text = sender->Text(node, column);
  const TNodeData* row = StockRow(node);
  // A stock row's hint is built from the cell text and the stock; a title or an incomplete row
  // shows its cell text alone.
  hintText = row ? TCallerFilledColumns::Hint(*row->StockItem, column, text) : text;
}

void TStockCompVST::ClickFocused(bool isManual) {
  // All click, focus and key paths pass through this check, so none reaches the handler during
  // destruction. A focused title does get through, with a null stock, and the handler must accept
  // that.
  if (FIsDestroying || !FOnClick || FocusedNode() == nullptr) return;
  FOnClick(FocusedItem(), isManual);
}

void TStockCompVST::VSTClick(TBaseVirtualTree*) { ClickFocused(true); }

void TStockCompVST::VSTNodeClick(TBaseVirtualTree*, const THitInfo&) { ClickFocused(false); }

void TStockCompVST::VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
  ClickFocused(false);
}

void TStockCompVST::VSTKeyPress(TBaseVirtualTree* sender, char16_t& key) {
  // The base class comes first and may use up the key by setting it to 0, in which case no click
  // follows.
  TVSTBase::VSTKeyPress(sender, key);
  if (key != u'\r' && key != u' ') return;
  // Marks Enter or Space as used, so the tree does not act on it as well.
  key = 0;
  VSTClick(sender);
}

}  // namespace Client::VST::StockComp
