/*
 * Lists stocks ranked by a score, with one class serving several kinds of score list. The type
 * given at construction decides which collection is followed, which score is shown and sorted, and
 * which score column is bold. The collection supplies only stock codes: AddOrUpdate looks up the
 * master's item for each, and cells read the scores from that item. Text, order and painting treat
 * the score columns first and leave the other columns to TRankListVST.
 */
#include "app/views/stock_score_vst.h"

#include "platform/qt/gui_thread_check.h"

namespace {

using Data::Types::TStockScoreType;

// Designated initialisers must follow the order in which TRankListConfig declares its fields;
// fields not named here keep their defaults.
TRankListConfig StockScoreConfig() {
  return {.Name = "TStockScoreVST",
          .AutoRefreshSortIntervalMs = 5000,
          .DebugColumns = {{9, 32}},
          .StateHint = true};
}

std::string ScoreText(double value, bool plusSign = false) {
  return TVSTBase::GetCommaValueText(value, 1, false, {}, plusSign, false);
}

double ChangeRateOf(const TStockItem& stock) { return stock.StockData().ChangeRate(); }

}  // namespace

TStockScoreVST::TStockScoreVST(TVirtualStringTree* vst, TStockScoreType stockScoreType)
    : TRankListVST(vst, StockScoreConfig()), FStockScoreType(stockScoreType) {
  // Replaces the default mask, which has columns 2 and 3 bold, by column 2 alone.
  FColumnOptions.BoldFlowColumns = 1u << 2;
  FColumnOptions.StateGreyName = true;
  const int dataId = ItemsOf(stockScoreType).DataId();
  // The id test keeps out messages of the other score collections. It captures a copy of dataId,
  // because the local is gone by the time a message arrives. A pushed add or update asks for the
  // highlight, unlike the rows of LoadData.
  SubscribeItems([dataId](int id) { return id == dataId; }, [this] { LoadData(); },
                 [this](const TMsgCustomItemChange& message) {
                   if (message.ChangeType == TItemChangeType::icRemove) {
                     Remove(message.ItemId);
                   } else {
                     AddOrUpdate(message.ItemId, true);
                   }
                 },
                 false);
}

// Runs here because a virtual call made from the base destructor would no longer reach this class.
TStockScoreVST::~TStockScoreVST() { Teardown(); }

// Gives a reference to a shared collection that the list does not own. An unknown type falls back
// to the total scores.
Data::Items::TStockScoreListItems& TStockScoreVST::ItemsOf(TStockScoreType stockScoreType) {
  switch (stockScoreType) {
    case TStockScoreType::ssChart: return Data::Items::StockScoreChartItems();
    case TStockScoreType::ssSP: return Data::Items::StockScoreSPItems();
    case TStockScoreType::ssTotalChange: return Data::Items::StockScoreChangeItems();
    case TStockScoreType::ssTotal:
    default: return Data::Items::StockScoreTotalItems();
  }
}

// ssTotalChange has a collection of its own but shows the total score here, just as ssTotal does;
// the change itself is in kChangeColumn.
double TStockScoreVST::ScoreOf(const TStockItem& stock) const {
  TAVU_DCHECK_GUI_THREAD();
  const Data::Types::TStockScoreData scores = stock.StockScoreData();
  switch (FStockScoreType) {
    case TStockScoreType::ssChart: return scores.ChartScore;
    case TStockScoreType::ssSP: return scores.SPScore;
    default: return scores.TotalScore();
  }
}

// Has to give the same code that AddOrUpdate passes to Upsert, so that a row is found again under
// its key.
std::string TStockScoreVST::KeyOf(const TStockScoreRow& row) const {
  return row.StockItem ? row.StockItem->StockCode() : std::string();
}

// The empty callback is enough because a row carries no figures of its own: the scores come from
// the item when a cell is drawn or compared.
void TStockScoreVST::AddOrUpdate(const TStockItemPtr& item, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (!item) return;
  Upsert(item->StockCode(), item, updateHighlightTimeStamp, [](TStockScoreRow&) {});
}

// When Find yields a null item, the overload above ignores it, so such a code adds no row.
void TStockScoreVST::AddOrUpdate(const std::string& stockCode, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  AddOrUpdate(StockItems().Find(stockCode), updateHighlightTimeStamp);
}

void TStockScoreVST::Remove(const TStockItemPtr& item) {
  TAVU_DCHECK_GUI_THREAD();
  if (item) Remove(item->StockCode());
}

// Passes false for the highlight, so a full load does not mark every row as newly arrived.
void TStockScoreVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  Reload([this] {
    ItemsOf(FStockScoreType).Iterate([this](const auto& item, bool&) {
      AddOrUpdate(item->Data().StockCode, false);
    });
  });
}

// Does nothing without a handler or a focused row; isManual is passed through for the handler to
// judge.
void TStockScoreVST::ClickFocused(bool isManual) {
  if (!FOnClick) return;
  const TStockScoreRow* row = Row(FocusedNode());
  if (row != nullptr) FOnClick(row->StockItem, isManual);
}

void TStockScoreVST::DropCallbacks() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}

void TStockScoreVST::CellText(PVirtualNode node, const TStockScoreRow& row, TColumnIndex column,
                              std::string& cellText, std::string& staticText) const {
  // Dereferenced without a test, here and in the compare and paint methods, relying on AddOrUpdate
  // turning null items away.
  const TStockItem& stock = *row.StockItem;
  if (column == kScoreColumn || column == kChangeColumn) {
    staticText.clear();
    cellText = column == kScoreColumn ? ScoreText(ScoreOf(stock))
                                      : ScoreText(stock.StockScoreData().ScoreChange, true);
    return;
  }
  // True means the helper has filled the text of one of its columns; the static text is then
  // emptied, as the base that would set it is skipped.
  if (rank_list::ScoreColumnText(stock, column, 1, cellText)) {
    staticText.clear();
    return;
  }
  TRankListVST::CellText(node, row, column, cellText, staticText);
}

// Equal scores are settled step by step. In an ssSP list, two stocks with the same score and FK of
// 100 and 40 give a positive result, and the change rate is not consulted. The other types go
// straight from the score to the change rate.
int TStockScoreVST::CompareScore(const TStockItem& a, const TStockItem& b) const {
  int result = rank_list::CompareNumbers(ScoreOf(a), ScoreOf(b));
  if (result == 0 && FStockScoreType == TStockScoreType::ssSP) {
    result = rank_list::CompareNumbers(a.SPData().FK(), b.SPData().FK());
    // Equal flows: the higher change rate first in either direction's reading.
    if (result == 0) result = rank_list::CompareNumbers(ChangeRateOf(b), ChangeRateOf(a));
  }
  if (result == 0) result = rank_list::CompareNumbers(ChangeRateOf(a), ChangeRateOf(b));
  return result;
}

int TStockScoreVST::CompareRows(PVirtualNode node1, const TStockScoreRow& row1,
                                PVirtualNode node2, const TStockScoreRow& row2,
                                TColumnIndex column) const {
  const TStockItem& a = *row1.StockItem;
  const TStockItem& b = *row2.StockItem;
  if (column == kScoreColumn) return CompareScore(a, b);
  // Equal changes fall back to the total score and then to the change rate: +2.0 on both sides
  // with totals of 50 and 60 gives a negative result.
  if (column == kChangeColumn) {
    int result =
        rank_list::CompareNumbers(a.StockScoreData().ScoreChange, b.StockScoreData().ScoreChange);
    if (result == 0)
      result =
          rank_list::CompareNumbers(a.StockScoreData().TotalScore(), b.StockScoreData().TotalScore());
    if (result == 0) result = rank_list::CompareNumbers(ChangeRateOf(a), ChangeRateOf(b));
    return result;
  }
  int result = 0;
  // The return value tells whether the helper knows the column; the order itself comes back in
  // result, where 0 is a valid answer.
  if (rank_list::ScoreColumnCompare(a, b, column, result)) return result;
  return TRankListVST::CompareRows(node1, row1, node2, row2, column);
}

void TStockScoreVST::PaintRowText(TCanvas* canvas, PVirtualNode node, const TStockScoreRow& row,
                                  TColumnIndex column, TVSTTextType textType) {
  if (textType == TVSTTextType::ttNormal) {
    const bool total = FStockScoreType == TStockScoreType::ssTotal ||
                       FStockScoreType == TStockScoreType::ssTotalChange;
    switch (column) {
      // Columns 33-35 return even when they are not made bold, so the base does not paint them for
      // normal text. Only the column that matches the list's type stands out; static text goes to
      // the base for every column.
      case 33:
        if (total) MyPaintFontBold(canvas);
        return;
      case 34:
        if (FStockScoreType == TStockScoreType::ssChart) MyPaintFontBold(canvas);
        return;
      case 35:
        if (FStockScoreType == TStockScoreType::ssSP) MyPaintFontBold(canvas);
        return;
      case kScoreColumn: rank_list::PaintScoreText(canvas); return;
      case kChangeColumn:
        MyPaintFontBold(canvas);
        MyPaintText(canvas, row.StockItem->StockScoreData().ScoreChange);
        return;
      default: break;
    }
  }
  TRankListVST::PaintRowText(canvas, node, row, column, textType);
}

void TStockScoreVST::PaintRowBackground(TCanvas* canvas, PVirtualNode node,
                                        const TStockScoreRow& row, TColumnIndex column,
                                        const TRect& cellRect) {
  // The base goes first, so the score box lies on top of the row's background.
  TRankListVST::PaintRowBackground(canvas, node, row, column, cellRect);
  if (column != kScoreColumn) return;
  // A score of 0 or less keeps the row's own background.
  const double score = ScoreOf(*row.StockItem);
  if (score > 0) rank_list::PaintScoreBox(canvas, cellRect, score);
}
