/*
 * Shows the volatility interruptions of the shared collection as rows of the rank-list template.
 * Collection messages arrive through the handlers set up in the constructor and end in Upsert,
 * Remove or Reload of the base, which own the row dictionary, highlight and sorting. Each row
 * keeps both the collection's item and the stock, and the cell, compare and paint overrides read
 * from the two. Columns up to 8 go to the base; the later ones are handled here.
 */
#include "app/views/realtime_vi_vst.h"

#include "platform/qt/gui_thread_check.h"

#include <vector>

namespace {

using Data::Items::Shared::TRealtimeVIData;
using Data::Items::Shared::TRealtimeVIItems;

// Fields not named keep their defaults. In particular SetsDestroying stays false, so Teardown
// starts with DropCallbacks.
TRankListConfig RealtimeVIConfig() {
  return {.Name = "TRealtimeVIVST",
          .AutoRefreshSortIntervalMs = 30000,
          .Highlight = TRowHighlight::rhEveryChange,
          .ToggleShowFiltered = false,
          .FinanceTail = false};
}

std::string RateText(double value, bool plusSign) {
  return TVSTBase::GetCommaValueText(value, 2, false, {}, plusSign, false);
}

}  // namespace

// Nothing is loaded here: rows come with the first loaded or change message, or when the owner
// calls LoadData.
TRealtimeVIVST::TRealtimeVIVST(TVirtualStringTree* vst)
    : TRankListVST(vst, RealtimeVIConfig()) {
  const int dataId = Data::Items::Shared::RealtimeVIItems().DataId();
  SubscribeItems([dataId](int id) { return id == dataId; }, [this] { LoadData(); },
                 [this](const TMsgCustomItemChange& message) {
                   if (message.ChangeType == TItemChangeType::icRemove) {
                     // The message's ItemId is used directly as the row key, so it has to equal
                     // what ItemKeyEx builds for the same item.
                     Remove(message.ItemId);
                     return;
                   }
                   const TItemPtr item = Data::Items::Shared::RealtimeVIItems().Item(message.ItemId);
                   if (!item) return;
                   AddOrUpdate(item, true);
                   // Upsert only arms the delayed filter; this call applies the filter text at
                   // once, so a row that does not match is not left showing for the delay.
                   Filter();
                 },
                 true);
  if (FVST == nullptr) return;
  // Only the header is set; the sorting itself happens when Upsert creates a row or Reload ends.
  FVST->Header().SetSortColumn(kTimeInColumn);
  FVST->Header().SetSortDirection(TSortDirection::sdAscending);
}

// Teardown has to run here, because it calls DropCallbacks and the clearing of rows may need
// KeyOf, and both overrides are gone once the base destructor starts.
TRealtimeVIVST::~TRealtimeVIVST() { Teardown(); }

std::string TRealtimeVIVST::KeyOf(const TRealtimeVIRow& row) const {
  return TRealtimeVIItems::ItemKeyEx(row.Item);
}

void TRealtimeVIVST::AddOrUpdate(const TItemPtr& item, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (!item) return;
  // A stock that Find does not know makes Upsert return before it touches any row. Capturing item
  // by reference is enough, since Upsert runs the lambda before it returns.
  Upsert(TRealtimeVIItems::ItemKeyEx(item), StockItems().Find(item->Data().StockCode),
         updateHighlightTimeStamp, [&item](TRealtimeVIRow& row) { row.Item = item; });
}

void TRealtimeVIVST::Remove(const TItemPtr& item) {
  TAVU_DCHECK_GUI_THREAD();
  if (item) Remove(TRealtimeVIItems::ItemKeyEx(item));
}

void TRealtimeVIVST::LoadData() { LoadData(Data::Items::Shared::RealtimeVIItems()); }

void TRealtimeVIVST::LoadData(const TRealtimeVIItems& items) {
  TAVU_DCHECK_GUI_THREAD();
  // Reload first zeroes all row stamps, and each AddOrUpdate sets a new one. A row whose item has
  // left the collection, or whose stock is no longer found, keeps 0 and is deleted.
  Reload([this, &items] {
    items.Iterate([this](const TItemPtr& item, bool&) { AddOrUpdate(item, false); });
  });
}

TRealtimeVIVST::TItemPtr TRealtimeVIVST::FocusedItem() const {
  TAVU_DCHECK_GUI_THREAD();
  const TRealtimeVIRow* row = Row(FocusedNode());
  return row ? row->Item : nullptr;
}

void TRealtimeVIVST::DebugLogs(const std::string& tag) {
  TAVU_DCHECK_GUI_THREAD();
  DebugLogRows(tag, [](const TRealtimeVIRow& row, std::string& code, std::string& json) {
    if (!row.Item) return false;
    code = row.Item->Data().StockCode;
    json = TRealtimeVIItems::ItemToJson(row.Item->Data());
    return true;
  });
}

// With a base price of 10000 and a VIPrice of 11000 the result is 10. The check on base also keeps
// the division from running on zero.
double TRealtimeVIVST::VIChangeRate(const TRealtimeVIData& data, const TStockItem& stock) {
  const double base = stock.StockData().SP;
  if (base <= 0) return 0;
  return (static_cast<double>(data.VIPrice) - base) / base * 100;
}

// VSTClick, and Enter or Space through it, passes true; a node click or focus change passes false,
// so one mouse click may reach the callback more than once.
void TRealtimeVIVST::ClickFocused(bool isManual) {
  if (!FOnClick) return;
  const TRealtimeVIRow* row = Row(FocusedNode());
  if (row != nullptr) FOnClick(row->StockItem, row->Item, isManual);
}

// Runs before the rows are cleared, so a focus change during clearing finds no callback to call.
void TRealtimeVIVST::DropCallbacks() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}

// The base version looks up the stock code as the key, but keys here come from the item, so all
// rows must be scanned. Nodes are collected first because GetNext cannot continue from a deleted
// node.
void TRealtimeVIVST::RemoveStock(const TStockItemPtr& stock) {
  // Rows of both VI types of the stock go, so none reads a stock the master has let go.
  std::vector<PVirtualNode> rows;
  for (PVirtualNode node = FVST->GetFirst(); node != nullptr; node = FVST->GetNext(node)) {
    const TRealtimeVIRow* row = Row(node);
    // The code is compared as well as the pointer, so a row still holding another object for the
    // same stock is found too.
    if (row != nullptr && row->StockItem &&
        (row->StockItem == stock || row->StockItem->StockCode() == stock->StockCode()))
      rows.push_back(node);
  }
  if (rows.empty()) return;
  BeginUpdate();
  for (PVirtualNode node : rows) FVST->DeleteNode(node);
  EndUpdate();
  FilterDelayed();
}

void TRealtimeVIVST::CellText(PVirtualNode node, const TRealtimeVIRow& row, TColumnIndex column,
                              std::string& cellText, std::string& staticText) const {
  if (column <= 8) {
    TRankListVST::CellText(node, row, column, cellText, staticText);
    return;
  }
  cellText.clear();
  staticText.clear();
  // Item and StockItem are both set here, because the tree events pass on only rows that IsFullRow
  // accepts.
  const TRealtimeVIData& data = row.Item->Data();
  switch (column) {
    case kTypeColumn:
      cellText = Data::Items::Shared::TRealtimeVITypeHelper::ToText(data.VIType);
      return;
    case kPriceColumn:
      cellText = GetCommaValueText(static_cast<double>(data.VIPrice), 0, true, {}, false, false);
      return;
    case kRateColumn: cellText = RateText(VIChangeRate(data, *row.StockItem), true); return;
    case kDispRateColumn: cellText = RateText(data.VIDispRate, false); return;
    case kTimeInColumn: cellText = data.TimeInText(); return;
    case kTimeOutColumn: cellText = data.TimeOutText(); return;
    default: return;
  }
}

int TRealtimeVIVST::CompareRows(PVirtualNode node1, const TRealtimeVIRow& row1,
                                PVirtualNode node2, const TRealtimeVIRow& row2,
                                TColumnIndex column) const {
  if (column <= 8) return TRankListVST::CompareRows(node1, row1, node2, row2, column);
  const TRealtimeVIData& a = row1.Item->Data();
  const TRealtimeVIData& b = row2.Item->Data();
  switch (column) {
    case kTypeColumn: return static_cast<int>(a.VIType) - static_cast<int>(b.VIType);
    // Subtracting the two tests gives -1, 0 or 1 without subtracting the prices: 5000 against 4900
    // is 1 - 0 = 1.
    case kPriceColumn: return (a.VIPrice > b.VIPrice) - (a.VIPrice < b.VIPrice);
    case kRateColumn:
      // The rate is not stored in the row but computed from the stock's SP at each comparison, as
      // it is for the cell text.
      return rank_list::CompareNumbers(VIChangeRate(a, *row1.StockItem),
                                       VIChangeRate(b, *row2.StockItem));
    case kDispRateColumn: return rank_list::CompareNumbers(a.VIDispRate, b.VIDispRate);
    case kTimeInColumn: return platform::CompareText(a.TimeInText(), b.TimeInText());
    case kTimeOutColumn: return platform::CompareText(a.TimeOutText(), b.TimeOutText());
    default: return 0;
  }
}

void TRealtimeVIVST::PaintRowText(TCanvas* canvas, PVirtualNode node, const TRealtimeVIRow& row,
                                  TColumnIndex column, TVSTTextType textType) {
  if (column <= 8) {
    TRankListVST::PaintRowText(canvas, node, row, column, textType);
    return;
  }
  if (textType != TVSTTextType::ttNormal) return;
  const TRealtimeVIData& data = row.Item->Data();
  // The type cell is painted from the same number as the kDispRateColumn cell, so the two look
  // alike; price and time cells get no paint call here.
  if (column == kTypeColumn || column == kDispRateColumn) MyPaintText(canvas, data.VIDispRate);
  if (column == kRateColumn) MyPaintText(canvas, VIChangeRate(data, *row.StockItem));
}
