/*
 * Lists the picked stocks with a copy of each record, so a row can be ranked, drawn and handed to
 * the click callback without going back to the collection. The constructor's subscription feeds
 * both full loads and single changes. Cell text, comparison and painting split at column 8: the
 * base class handles the columns up to there, and this class adds the pick icons and the score.
 * Without a sort column CompareRows uses RankPickUps, which weighs the record together with live
 * figures of the stock.
 */
#include "app/views/total_pickup_vst.h"

#include "platform/qt/gui_thread_check.h"

#include <QPainter>
#include <QPixmap>

namespace {

using Shared::Data::Items::TTotalPickUpData;
using platform::qt::TSortDirection;

TRankListConfig TotalPickUpConfig() {
  return {.Name = "TTotalPickUpVST",
          .AutoRefreshSortIntervalMs = 30000,
          .ShowFilteredLiftsFilter = false,
          .ToggleShowFiltered = false,
          .SetsDestroying = true,
          .FinanceTail = false};
}

// Columns that stand for no logic family give false, which lets PaintRowDrawing use this as its
// only column test.
bool PickOf(const TTotalPickUpData& data, platform::qt::TColumnIndex column) {
  switch (column) {
    case TTotalPickUpVST::kSPColumn: return data.IsSP;
    case TTotalPickUpVST::kChartColumn: return data.IsChart;
    case TTotalPickUpVST::kPerfColumn: return data.IsPerf;
    default: return false;
  }
}

// Negative when a ranks before b: more picks, then the higher total score, foreign and
// institutional net buying and volume.
int RankPickUps(const TTotalPickUpData& a, const TStockItem& x, const TTotalPickUpData& b,
                const TStockItem& y) {
  if (a.MatchCount() != b.MatchCount()) return a.MatchCount() > b.MatchCount() ? -1 : 1;
  // The arguments are swapped, y before x, so that the larger figure yields a negative result and
  // ranks first. Each later figure is consulted only when all before it tie.
  int result =
      rank_list::CompareNumbers(y.StockScoreData().TotalScore(), x.StockScoreData().TotalScore());
  if (result == 0) result = rank_list::CompareNumbers(y.SPData().F, x.SPData().F);
  if (result == 0) result = rank_list::CompareNumbers(y.SPData().K, x.SPData().K);
  if (result == 0) {
    const uint64_t vx = x.Candle().V;
    const uint64_t vy = y.Candle().V;
    // Volumes are unsigned, so subtracting them could wrap around; two comparisons give the sign
    // instead. With vx 500 and vy 300 this is 0 - 1 = -1, and a ranks first.
    result = (vy > vx) - (vy < vx);
  }
  return result;
}

}  // namespace

TTotalPickUpVST::TTotalPickUpVST(TVirtualStringTree* vst)
    : TTotalPickUpVSTBase(vst, TotalPickUpConfig()) {
  FColumnOptions.BoldFlowColumns = (1u << 2) | (1u << 3);
  const int dataId = Shared::Data::Items::TotalPickUpItems().DataId();
  // Loaded and batch notices of every collection; changes of its own only.
  SubscribeItems([](int) { return true; }, [this] { LoadData(); },
                 [this, dataId](const TMsgCustomItemChange& message) {
                   // The subscription accepts the id of every collection, so changes of the others
                   // must be turned away here, before their arrays are decoded as pick records.
                   if (message.DataId != dataId) return;
                   if (message.ChangeType == TItemChangeType::icRemove) {
                     Remove(message.ItemId);
                     return;
                   }
                   AddOrUpdate(Decode(message), true);
                   // Run after the row holds its new record, so the filter judges current data. A
                   // removal returns earlier, as it alters no remaining row.
                   Filter();
                 },
                 true);
}

TTotalPickUpVST::~TTotalPickUpVST() { Teardown(); }

void TTotalPickUpVST::LoadData() { LoadData(Shared::Data::Items::TotalPickUpItems()); }

TTotalPickUpVST::TTotalPickUpData TTotalPickUpVST::FocusedData() const {
  TAVU_DCHECK_GUI_THREAD();
  const TRow* row = Row(FocusedNode());
  return row ? row->Data : TTotalPickUpData();
}

void TTotalPickUpVST::DebugLogs(const std::string& tag) {
  TAVU_DCHECK_GUI_THREAD();
  DebugLogRows(tag, [](const TRow& row, std::string& code, std::string& json) {
    code = row.Data.StockCode;
    json = Shared::Data::Items::TTotalPickUpItems::ItemToJson(row.Data);
    return true;
  });
}

void TTotalPickUpVST::ClickFocused(bool isManual) {
  if (!FOnClick) return;
  const TRow* row = Row(FocusedNode());
  if (row != nullptr) FOnClick(row->StockItem, row->Data, isManual);
}

void TTotalPickUpVST::DropCallbacks() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}

void TTotalPickUpVST::StockChanged(const TStockItemPtr& stock) {
  TRow* row = Row(NodeOf(stock->StockCode()));
  // When the row already holds this very object, its figures are read through the pointer and
  // there is nothing to swap or filter again.
  if (row == nullptr || row->StockItem == stock) return;
  row->StockItem = stock;
  FilterDelayed();
}

void TTotalPickUpVST::CellText(PVirtualNode node, const TRow& row, TColumnIndex column,
                               std::string& cellText, std::string& staticText) const {
  if (column <= 8) {
    TTotalPickUpVSTBase::CellText(node, row, column, cellText, staticText);
    return;
  }
  // Both texts are emptied first, so the pick columns stay blank and show only their icon.
  cellText.clear();
  staticText.clear();
  if (column == kScoreColumn) {
    cellText = GetCommaValueText(row.StockItem->StockScoreData().TotalScore(), 1, false, {}, false,
                                 false);
  }
}

int TTotalPickUpVST::CompareRows(PVirtualNode node1, const TRow& row1, PVirtualNode node2,
                                 const TRow& row2, TColumnIndex column) const {
  if (column == platform::qt::NoColumn) {
    const int rank = RankPickUps(row1.Data, *row1.StockItem, row2.Data, *row2.StockItem);
    // The tree reverses a descending order; the ranking reads best first either way.
    const bool descending =
        FVST != nullptr && FVST->Header().SortDirection() == TSortDirection::sdDescending;
    // Example: the better row has rank -1; under a descending header this returns 1, the tree
    // turns it back to -1, and the row still comes first.
    return descending ? -rank : rank;
  }
  if (column >= kSPColumn && column <= kPerfColumn)
    return int(PickOf(row1.Data, column)) - int(PickOf(row2.Data, column));
  if (column == kScoreColumn) {
    return rank_list::CompareNumbers(row1.StockItem->StockScoreData().StdScore,
                                     row2.StockItem->StockScoreData().StdScore);
  }
  if (column > 8) return 0;
  return TTotalPickUpVSTBase::CompareRows(node1, row1, node2, row2, column);
}

void TTotalPickUpVST::PaintRowText(TCanvas* canvas, PVirtualNode node, const TRow& row,
                                   TColumnIndex column, TVSTTextType textType) {
  if (column == kScoreColumn && textType == TVSTTextType::ttNormal) {
    rank_list::PaintScoreText(canvas);
    return;
  }
  if (column <= 8) TTotalPickUpVSTBase::PaintRowText(canvas, node, row, column, textType);
}

void TTotalPickUpVST::PaintRowBackground(TCanvas* canvas, PVirtualNode node, const TRow& row,
                                         TColumnIndex column, const TRect& cellRect) {
  // The base paints first, since the score box has to lie on top of the row's background.
  TTotalPickUpVSTBase::PaintRowBackground(canvas, node, row, column, cellRect);
  // Every score gets its box, 0 and negative ones too.
  if (column == kScoreColumn)
    rank_list::PaintScoreBox(canvas, cellRect, row.StockItem->StockScoreData().TotalScore());
}

void TTotalPickUpVST::PaintRowDrawing(TCanvas* canvas, PVirtualNode node, const TRow& row,
                                      TColumnIndex column, const TRect& cellRect) {
  if (column == 6) {
    TTotalPickUpVSTBase::PaintRowDrawing(canvas, node, row, column, cellRect);
    return;
  }
  if (canvas == nullptr || FVST == nullptr || !PickOf(row.Data, column)) return;
  if (FVST->Images().empty()) return;
  const QPixmap& icon = FVST->Images().front();
  // Centres the icon: a 16 pixel icon in a cell 40 wide starts (40 - 16) / 2 = 12 pixels from the
  // left edge. An icon larger than the cell gets a negative offset and sticks out on both sides.
  canvas->Painter().drawPixmap(cellRect.Left + (cellRect.Width() - icon.width()) / 2,
                               cellRect.Top + (cellRect.Height() - icon.height()) / 2, icon);
}
