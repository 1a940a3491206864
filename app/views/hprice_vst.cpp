/*
 * Builds a two-level tree in which each stock row hangs under the title row of its price type,
 * with nodes looked up by the text key kept in FDic. LoadData rebuilds the tree from both
 * collections, while single changes from the item subscription go through AddOrUpdate and Remove.
 * Filter only flips the hidden flag of existing nodes and recounts them, so a filter change needs
 * no reload. The text, compare and paint overrides deal with title rows and a few columns
 * themselves and leave the rest to TRankListVST.
 */
#include "app/views/hprice_vst.h"

#include <vector>

#include "app/client/proto_client.h"
#include "app/foundation/data/login_push_types.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"

namespace {

using Data::Items::THPricePeriodType;
using Data::Items::THPriceType;
using hprice_list::TNodeType;

constexpr platform::TColor kHPriceTitleLineColor = 0x00A2A2A2;

TRankListConfig HPriceConfig() {
  return {.Name = "THPriceVST",
          .AutoRefreshSortIntervalMs = 10000,
          .DebugColumns = {{9, 9}, {16, 25}, {30, 37}},
          .FilterTimer = false,
          .FilterOnDayMAItemsLoaded = false};
}

// The mark of the period's new-high type and today's distance from that high.
std::string HighStaticText(Data::Types::TCandleValueType type, int close, int high) {
  // A close of 9500 against a high of 10000 gives -500 / 10000 * 100 = -5.0. The cast keeps the
  // division from being done in integers, which would give 0 here, and a high of 0 yields 0
  // instead of dividing by zero.
  const double distance = high > 0 ? (static_cast<double>(close) - high) / high * 100 : 0;
  return platform::Format("%s (%.1n%%)", Data::Types::TCandleValueTypeHelper::ToMark(type),
                          distance);
}

// Turns seconds into days and shifts them to the day count FormatDateTime expects. No time zone
// offset is added, so the day is the UTC one; 0 gives the Unix epoch day and 172800 the day two
// later.
std::string UnixDay(uint32_t unixSeconds) {
  return platform::FormatDateTime(
      "yyyy-mm-dd", static_cast<double>(unixSeconds) / 86400 + platform::kUnixDateDelta);
}

}  // namespace

// The two ids are worked out in the initializer list because RequestItems and IsOwnDataId both
// read them, and the body starts using them at once.
THPriceVST::THPriceVST(TVirtualStringTree* vst, THPricePeriodType periodType)
    : TRankListVST(vst, HPriceConfig()),
      FHPricePeriodType(periodType),
      FDataId(Data::Items::THPriceItemsCore::GetDataId(periodType, THPriceType::htHighest)),
      FNearDataId(Data::Items::THPriceItemsCore::GetDataId(periodType, THPriceType::htHighestNear)) {
  FColumnOptions.BoldFlowColumns = 1u << 2;
  FColumnOptions.FifthRowSeparator = false;
  RequestItems();
  SubscribeItems([this](int dataId) { return IsOwnDataId(dataId); }, [this] { LoadData(); },
                 [this](const TMsgCustomItemChange& message) {
                   // The first callback lets through only the list's own two ids, so an id other
                   // than FDataId must be the near one.
                   const THPriceType type = message.DataId == FDataId ? THPriceType::htHighest
                                                                      : THPriceType::htHighestNear;
                   if (message.ChangeType == TItemChangeType::icRemove) {
                     // Removal by key takes the row under this one title; the same stock's row
                     // under the other title stays.
                     Remove(StockKey(type, message.ItemId));
                   } else {
                     // True lets a stock that newly enters the list be highlighted, whereas
                     // LoadData passes false.
                     AddOrUpdate(type, message.ItemId, true);
                   }
                 },
                 true);
  FSubscriptions.Add<TMsgPubSubClientConnected>(
      [this](const TMsgPubSubClientConnected&) { RequestItems(); });
}

// Teardown is called here and not left to the base destructor, where virtual calls would no longer
// reach this class's overrides.
THPriceVST::~THPriceVST() { Teardown(); }

// Ordinal 1 and code "005930" give "1|005930", and the title of that type is "1|". AddOrUpdate
// refuses empty codes, so a stock key cannot collide with a title key.
std::string THPriceVST::StockKey(THPriceType priceType, const std::string& stockCode) {
  return platform::Format("%d|%s", static_cast<int>(priceType), stockCode);
}

bool THPriceVST::IsOwnDataId(int dataId) const {
  // DataIds travel as one byte.
  if (dataId < 0 || dataId > 255) return false;
  // The range check has already run, so a negative id does not match even if one of the two fields
  // holds the same value.
  return dataId == FDataId || dataId == FNearDataId;
}

void THPriceVST::RequestItems() const {
  for (const int dataId : {FDataId, FNearDataId}) {
    if (dataId > 0) ProtoClient().SendReqDataItems(dataId, nullptr);
  }
}

// Works as an upsert on two levels: the title of the price type is found or created first, then
// the stock row beneath it. Repeating a call for the same type and code refreshes the existing row
// instead of adding a second one.
void THPriceVST::AddOrUpdate(THPriceType priceType, const std::string& stockCode,
                             bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || FVST == nullptr || stockCode.empty()) return;
  // Looked up before any node is created, so that an unknown code cannot leave a title without
  // stocks.
  const TStockItemPtr stock = StockItems().Find(stockCode);
  if (!stock) return;
  const std::string titleName = Data::Items::THPriceTypeHelper::ToText(priceType);
  const std::string titleKey = TitleKey(priceType);
  PVirtualNode title = NodeOf(titleKey);
  const bool titleCreated = title == nullptr;
  if (titleCreated) title = FVST->AddChild(nullptr);
  THPriceRow* titleRow = Row(title);
  if (titleRow == nullptr) return;
  titleRow->NodeType = TNodeType::ntTitle;
  titleRow->HPriceType = priceType;
  titleRow->TitleName = titleName;
  titleRow->Key = titleKey;
  titleRow->StockItem = nullptr;
  titleRow->TimeStamp = ChangeStamp();
  // Depends only on whether the title is new, not on updateHighlightTimeStamp, so a title created
  // during LoadData gets a highlight stamp while its stocks do not.
  titleRow->HighlightTimeStamp = titleCreated ? EffectStamp(kHighlightEffectMs) : 0;
  FDic[titleKey] = title;

  const std::string key = StockKey(priceType, stockCode);
  PVirtualNode node = NodeOf(key);
  const bool created = node == nullptr;
  if (created) node = FVST->AddChild(title);
  THPriceRow* row = Row(node);
  if (row == nullptr) return;
  row->NodeType = TNodeType::ntStock;
  row->TitleName = titleName;
  row->HPriceType = priceType;
  row->Key = key;
  row->StockItem = stock;
  row->TimeStamp = ChangeStamp();
  // An update ends a running highlight.
  row->HighlightTimeStamp =
      created && updateHighlightTimeStamp ? EffectStamp(kHighlightEffectMs) : 0;
  FDic[key] = node;
  // Gives the new row its hidden flag and brings both counts up to date before the tree is shown
  // again.
  Filter();
  FVST->FullExpand(title);
}

// Matches rows by stock item instead of by key, which is why it finds the stock under either
// title. Title rows are left in place even when their last stock goes.
void THPriceVST::Remove(const TStockItemPtr& stockItem) {
  TAVU_DCHECK_GUI_THREAD();
  if (FIsDestroying || FVST == nullptr || !stockItem) return;
  BeginUpdate();
  // Nodes are collected first and deleted afterwards, because stepping on from a node that was
  // just deleted would read a dead node.
  std::vector<PVirtualNode> rows;
  for (PVirtualNode node = FVST->GetLast(); node != nullptr; node = FVST->GetPrevious(node)) {
    const THPriceRow* row = Row(node);
    if (row != nullptr && row->NodeType == TNodeType::ntStock && row->StockItem == stockItem)
      rows.push_back(node);
  }
  for (PVirtualNode node : rows) FVST->DeleteNode(node);
  EndUpdate();
}

void THPriceVST::ClearAll() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  Clear();
  // The map holds bare node pointers, so it has to be emptied along with the tree; a leftover
  // entry would point at a deleted node.
  FDic.clear();
  EndUpdate();
}

void THPriceVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  // ClearAll, Filter and AddOrUpdate open their own update blocks inside this one. The matching
  // EndUpdate stands after the catch so that a failed reload also closes the block.
  BeginUpdate();
  try {
    ClearAll();
    for (const THPriceType type : {THPriceType::htHighest, THPriceType::htHighestNear}) {
      const Data::Items::THPriceItems* items =
          Data::Items::HPriceItemsCore().Items(FHPricePeriodType, type);
      // A missing or empty collection gets no title, since titles are created only by AddOrUpdate.
      if (items == nullptr) continue;
      items->Iterate([this, type](const auto& item, bool&) {
        AddOrUpdate(type, item->Data().StockCode, false);
      });
    }
    Filter();
    SortVST(true);
    FFocusKey = TitleKey(THPriceType::htHighest);
    if (FVST->TotalCount() > 0) {
      // Null when no new-high stock was added; nothing is selected here in that case, even if the
      // near title exists.
      if (const PVirtualNode title = NodeOf(FFocusKey)) {
        platform::RunGuarded("THPriceVST.LoadData", [this, title] {
          FVST->SetSelected(title, true);
          FVST->SetFocusedNode(title);
          FVST->SetTopNode(title);
        });
      }
    }
    FFocusKey.clear();
    RefreshTreeview();
  } catch (...) {
    LogException("THPriceVST.LoadData", "reload failed");
  }
  EndUpdate();
}

// Needs a stock row, because it dereferences StockItem; Filter skips titles before calling it. The
// 260-week list is exempt, as it would otherwise hide its own rows. The price type has to match
// too: a near row counts as a duplicate only if the stock is in the 260-week near collection.
bool THPriceVST::IsDuplicate(const THPriceRow& row) const {
  if (!FFilterDup || FHPricePeriodType == THPricePeriodType::hpW260) return false;
  return Data::Items::HPriceItemsCore().ExistsW260(row.StockItem->StockCode(), row.HPriceType);
}

void THPriceVST::Filter() {
  TAVU_DCHECK_GUI_THREAD();
  if (FVST == nullptr) return;
  BeginUpdate();
  int filtered = 0;
  int normal = 0;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node)) {
    const THPriceRow* row = Row(node);
    if (row == nullptr || !row->StockItem) continue;  // titles are never hidden
    const bool dup = IsDuplicate(*row);
    const bool mismatch =
        !FFilterText.empty() && !rank_list::MatchesFilterText(*row->StockItem, FFilterText);
    // FShowFilteredNodes overrides both reasons for hiding, and the filtered count then becomes 0.
    const bool hide = !FShowFilteredNodes && (mismatch || dup);
    if (FVST->IsFiltered(node) != hide) FVST->SetIsFiltered(node, hide);
    if (hide) ++filtered;
    // Counts non-duplicates whether or not the text filter hides them. With 10 stocks, 3 of them
    // duplicates and 4 of the other 7 not matching the text, filtered is 7 and normal is 7.
    if (!dup) ++normal;
  }
  FFilteredCount = filtered;
  FNormalVisibleCount = normal;
  EndUpdate();
}

// Besides hiding duplicates, the flag switches off the all-periods colour in PaintRowBackground.
void THPriceVST::SetFilterDup(bool value) {
  TAVU_DCHECK_GUI_THREAD();
  if (value == FFilterDup) return;
  FFilterDup = value;
  Filter();
}

void THPriceVST::ClickFocused(bool isManual) {
  if (!FOnClick) return;
  const THPriceRow* row = Row(FocusedNode());
  if (row != nullptr) FOnClick(FHPricePeriodType, row->HPriceType, row->StockItem, isManual);
}

void THPriceVST::DropCallbacks() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}

void THPriceVST::CellText(PVirtualNode node, const THPriceRow& row, TColumnIndex column,
                          std::string& cellText, std::string& staticText) const {
  cellText.clear();
  staticText.clear();
  if (row.NodeType == TNodeType::ntTitle) {
    if (column == 0) cellText = row.TitleName;
    return;
  }
  // Relies on AddOrUpdate, which never stores a stock row without a stock item.
  const TStockItem& stock = *row.StockItem;
  const Data::Types::TNewHighPriceData highs = stock.NewHighPriceData();
  const int close = stock.Candle().C;
  switch (column) {
    case 22:
    case 23:
      // Runs first, because the static text is then replaced with the distance from the high.
      TRankListVST::CellText(node, row, column, cellText, staticText);
      staticText = column == 22 ? HighStaticText(stock.GetW26Type(), close, highs.W26)
                                : HighStaticText(stock.GetW52Type(), close, highs.W52);
      break;
    case 36:
      cellText = GetCommaValueText(highs.W260, 0, false, {}, false, false);
      staticText = HighStaticText(stock.GetW260Type(), close, highs.W260);
      break;
    case 37: cellText = UnixDay(highs.W260DateU); break;
    default:
      // Score columns are tried first; false means the column is not one of them and the base
      // fills it.
      if (!rank_list::ScoreColumnText(stock, column, 1, cellText))
        TRankListVST::CellText(node, row, column, cellText, staticText);
      break;
  }
  // A stock cell never goes back empty, while title cells returned above may.
  if (cellText.empty()) cellText = " ";
}

int THPriceVST::CompareRows(PVirtualNode node1, const THPriceRow& row1, PVirtualNode node2,
                            const THPriceRow& row2, TColumnIndex column) const {
  // ntTitle comes before ntStock in the enum, so a title against a stock gives -1.
  if (row1.NodeType != row2.NodeType)
    return static_cast<int>(row1.NodeType) - static_cast<int>(row2.NodeType);
  if (row1.NodeType == TNodeType::ntTitle) {
    // Swapped for a descending header, so that the tree's reversal keeps "신고가" on top.
    const bool descending =
        FVST != nullptr && FVST->Header().SortDirection() == TSortDirection::sdDescending;
    return descending ? platform::CompareText(row2.TitleName, row1.TitleName)
                      : platform::CompareText(row1.TitleName, row2.TitleName);
  }
  const Data::Types::TNewHighPriceData a = row1.StockItem->NewHighPriceData();
  const Data::Types::TNewHighPriceData b = row2.StockItem->NewHighPriceData();
  // The two comparisons yield 1, 0 or -1: 50000 against 48000 is 1 - 0 = 1. Unlike a subtraction,
  // this cannot overflow or wrap.
  if (column == 36) return (a.W260 > b.W260) - (a.W260 < b.W260);
  if (column == 37) return (a.W260DateU > b.W260DateU) - (a.W260DateU < b.W260DateU);
  int result = 0;
  if (rank_list::ScoreColumnCompare(*row1.StockItem, *row2.StockItem, column, result))
    return result;
  return TRankListVST::CompareRows(node1, row1, node2, row2, column);
}

void THPriceVST::PaintRowText(TCanvas* canvas, PVirtualNode node, const THPriceRow& row,
                              TColumnIndex column, TVSTTextType textType) {
  if (row.NodeType == TNodeType::ntTitle) {
    MyPaintFontBold(canvas);
    return;
  }
  TRankListVST::PaintRowText(canvas, node, row, column, textType);
}

void THPriceVST::PaintRowBackground(TCanvas* canvas, PVirtualNode node, const THPriceRow& row,
                                    TColumnIndex column, const TRect& cellRect) {
  if (row.NodeType == TNodeType::ntTitle) {
    MyPaintBG(canvas, kTitleColor, cellRect);
    DrawCellLine(canvas, {cellRect.Left, cellRect.Top}, {cellRect.Right, cellRect.Top},
                 kHPriceTitleLineColor, TPenStyle::psSolid, 1);
    // Bottom lies just outside the cell, so a cell from 20 to 40 gets its lines at 20 and 39.
    DrawCellLine(canvas, {cellRect.Left, cellRect.Bottom - 1}, {cellRect.Right, cellRect.Bottom - 1},
                 kHPriceTitleLineColor, TPenStyle::psSolid, 1);
    return;
  }
  TRankListVST::PaintRowBackground(canvas, node, row, column, cellRect);
  // The colour below is painted over the base background, so it is left out while the row has a
  // highlight age that it would cover.
  if (column != 0 || FFilterDup || TStockListColumns::HighlightAge(row.HighlightTimeStamp) >= 0)
    return;
  // A stock at a high of all three periods.
  if (Data::Items::HPriceItemsCore().AllExists(row.StockItem->StockCode(), row.HPriceType))
    MyPaintBG(canvas, kAllPeriodsColor, cellRect);
}

void THPriceVST::PaintRowDrawing(TCanvas* canvas, PVirtualNode node, const THPriceRow& row,
                                 TColumnIndex column, const TRect& cellRect) {
  // Title rows have no stock item for the base drawing to work with.
  if (row.NodeType == TNodeType::ntStock)
    TRankListVST::PaintRowDrawing(canvas, node, row, column, cellRect);
}
