/*
 * Designs two ranking trees and fills their list objects from shared collections. Both trees start
 * from the family's columns; the profit tree appends three more, whose text, order and colour come
 * from callbacks keyed by the column constants below. Rows arrive in bulk through the load
 * procedures under their stock code, and singly through the item-change procedure under the
 * message's item id, so the two have to name a stock alike for an update to reach the loaded row.
 */
#include "app/views/designs/rank_logic_designs.h"

#include "app/views/designs/stock_list_designs.h"
#include "platform/qt/virtual_tree.h"
#include "platform/text.h"

namespace {

using Data::Items::Shared::TTopBizProfitsData;
using platform::qt::TColumnIndex;

// These indexes follow from the order in which DesignTopBizProfitsVST appends its captions after
// the family's 0-35; a change in either place needs the other.
constexpr TColumnIndex kBizProfitColumn = 36;
constexpr TColumnIndex kPeriodColumn = 37;
constexpr TColumnIndex kBizProfitPercntColumn = 38;

// Gives 0 when neither value is less than the other, so a NaN counts as equal to whatever it
// meets.
int CompareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

void DesignTopDeclineVST(platform::qt::TVirtualStringTree& tree) { DesignSPLogicVST(tree); }

void DesignTopBizProfitsVST(platform::qt::TVirtualStringTree& tree) {
  DesignSPLogicVST(tree);
  platform::qt::TVirtualTreeColumns& columns = tree.Header().Columns();
  for (const char* caption : {"영업이익", "분기", "영업이익률"}) {
    platform::qt::TVirtualTreeColumn& column = columns.Add();
    column.SetText(caption);
    column.SetWidth(80);
    column.SetAlignment(platform::qt::TAlignment::taRightJustify);
  }
}

void TopDeclineLoadProc(Client::VST::CustomStock::TCustomStockVST& list) {
  Data::Items::Shared::TopDeclineStockItems().Iterate(
      [&list](const auto& item, bool&) {
        if (item) list.AddOrUpdate(item->Data().StockCode, false);
      });
}

void TopBizProfitsLoadProc(TTopBizProfitsVST& list) {
  Data::Items::Shared::TopBizProfitsItems().Iterate([&list](const auto& item, bool&) {
    if (item) list.AddOrUpdate(item->Data().StockCode, item->Data(), false);
  });
}

void TopBizProfitsItemChangeProc(TTopBizProfitsVST& list, const TMsgCustomItemChange& message) {
  // A removal needs the id alone, so it comes before the decoding and works without a usable
  // record in the message.
  if (message.ChangeType == TItemChangeType::icRemove) {
    list.Remove(message.ItemId);
    return;
  }
  TTopBizProfitsData data;
  try {
    data = Data::Items::Shared::TTopBizProfitsItems::ItemFromJA(message.ItemJA);
  } catch (...) {
    // The decoded record is still a local here, so a failed decode leaves the list as it was.
    return;  // not a record of the list
  }
  list.AddOrUpdate(message.ItemId, data, true);
}

TTopBizProfitsVST::TVSTEvents TopBizProfitsVSTEvents() {
  TTopBizProfitsVST::TVSTEvents events;
  events.GetCellTextEvent = [](auto*, platform::qt::TVSTGetCellTextEventArgs& e, auto&,
                               TTopBizProfitsVST::PNodeData data) {
    const auto& detail = data->Data.Detail;
    if (e.Column == kBizProfitColumn)
      e.CellText = TVSTBase::GetCommaValueText(detail.BizProfit, 0, false, "억", false, false);
    if (e.Column == kPeriodColumn) e.CellText = detail.DateTextFull;
    if (e.Column == kBizProfitPercntColumn)
      e.CellText = TVSTBase::GetCommaValueText(detail.BizProfitPercnt, 1, false, "%", false, false);
  };
  events.CompareEvent = [](auto*, auto, auto, TColumnIndex column, int& result, auto&,
                           TTopBizProfitsVST::PNodeData a, TTopBizProfitsVST::PNodeData b) {
    const auto& x = a->Data.Detail;
    const auto& y = b->Data.Detail;
    if (column == kBizProfitColumn) result = CompareNumbers(x.BizProfit, y.BizProfit);
    if (column == kPeriodColumn) result = platform::CompareText(x.DateTextFull, y.DateTextFull);
    if (column == kBizProfitPercntColumn)
      result = CompareNumbers(x.BizProfitPercnt, y.BizProfitPercnt);
  };
  events.PaintText = [](auto*, platform::qt::TCanvas* canvas, auto, TColumnIndex column,
                        platform::qt::TVSTTextType textType, auto&,
                        TTopBizProfitsVST::PNodeData data) {
    // Static text, which the tree draws beside the normal text of a cell, keeps its own colours.
    if (textType != platform::qt::TVSTTextType::ttNormal) return;
    if (column != kBizProfitColumn && column != kBizProfitPercntColumn) return;
    // The margin cell is coloured by the profit amount too, not by its own value, so both cells of
    // a row agree.
    TVSTBase::MyPaintText(canvas, data->Data.Detail.BizProfit, TVSTBase::kRiseColor,
                          TVSTBase::kFallColor);
    if (column == kBizProfitPercntColumn) TVSTBase::MyPaintFontBold(canvas);
  };
  return events;
}
