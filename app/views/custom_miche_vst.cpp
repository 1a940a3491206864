/*
 * Presents open orders as rows with text, colours, sort order and a clickable cancel image. When a
 * row is added, RowAdded attaches the stock's latest execution to the order, and the price, rate
 * and disparity columns read from it. Order fields come from the item itself. A click in the
 * cancel column goes to FOnCancelClick, which gets the order item; drawing the image and handling
 * the click both depend on kCancelColumn.
 */
#include "app/views/custom_miche_vst.h"

#include <QPainter>

#include "app/broker/trade_items.h"
#include "platform/format.h"
#include "platform/text.h"

namespace {

using OpenApi::Types::TOrderType;

constexpr TVSTBase::TColumnIndex kMicheHighlightColumn = 1;
constexpr uint8_t kMicheRateAlpha = 30;

// The order's price against the stock's latest price, in percent.
double DisparityRate(int64_t orderPrice, int64_t currPrice) {
  // Returns 0 when either price is missing, which also rules out a division by zero. An order at
  // 9,500 against a price of 10,000 gives -500 / 10,000 * 100 = -5 percent. The casts come before
  // the division, as integer division would cut -0.05 to 0.
  if (orderPrice <= 0 || currPrice <= 0) return 0;
  return static_cast<double>(orderPrice - currPrice) / static_cast<double>(currPrice) * 100.0;
}

}  // namespace

TCustomMicheVST::TCustomMicheVST(TVirtualStringTree* vst)
    : TKeyedAccountVST(vst, kMicheHighlightColumn) {
  Start();
}

TCustomMicheVST::~TCustomMicheVST() {
  // The handler is dropped before Stop, so no cancel request can reach its owner during shutdown.
  FOnCancelClick = nullptr;
  Stop();
}

void TCustomMicheVST::RowAdded(TMicheItem& item) {
  OpenApi::Core::TOpenApiCore* core = OpenApi::Core::Factory::CurrentOpenApiCore();
  // Without a core or its trade list the order keeps the execution data it already has, and the
  // row is still added.
  if (core == nullptr || !core->TradeItems()) return;
  item.SetCheItem(core->TradeItems()->GetCheItem(item.ItemCode()));
}

bool TCustomMicheVST::RowColor(const TMicheItem& item, TColor& color) const {
  // Returning false leaves the colour argument untouched; only an order being cancelled gets its
  // own row colour.
  if (!item.IsCanceling()) return false;
  color = kCancelingColor;
  return true;
}

bool TCustomMicheVST::ColumnClicked(const TItemPtr& item, TColumnIndex column) {
  if (column != kCancelColumn) return false;
  // The click counts as handled even when no handler is set, so the result depends on the column
  // alone.
  if (FOnCancelClick) FOnCancelClick(item);
  return true;
}

void TCustomMicheVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TItemPtr item = ItemOf(e.Node);
  if (!item) return;
  const auto& che = item->CheItem();
  switch (e.Column) {
    case 0: e.CellText = std::to_string(item->OrderNo()); break;
    case 1: e.CellText = item->ItemName(); break;
    case 2: e.CellText = OpenApi::Types::OrderTypeText(item->OrderType()); break;
    case 3: e.CellText = NumberText(static_cast<double>(item->OrderPrice()), true); break;
    case 4: e.CellText = NumberText(static_cast<double>(item->OrderQty())); break;
    case 5: e.CellText = NumberText(static_cast<double>(item->MicheQty())); break;
    case 8: e.CellText = OpenApi::Types::OrderContractTypeText(item->OrderContractType()); break;
    case 9: e.CellText = item->OrgOrderNo(); break;
    case 10:
      // An order without a time shows an empty cell, not midnight.
      if (item->OrderTime() > 0) e.CellText = platform::FormatDateTime("hh:nn:ss", item->OrderTime());
      break;
    case 11:
      // The open amount: 10 shares still unfilled at 9,500 show 95,000. An order with a price of 0
      // shows the amount as zero.
      e.CellText = NumberText(static_cast<double>(item->MicheQty() * item->OrderPrice()));
      break;
    case 12:
      // Left empty until an execution has supplied a price, so that a missing price does not
      // appear as 0.
      if (che.CurrPrice > 0) e.CellText = NumberText(static_cast<double>(che.CurrPrice));
      break;
    case 13: e.CellText = PercentText(che.ChangeRate, 2); break;
    case 14: e.CellText = PercentText(DisparityRate(item->OrderPrice(), che.CurrPrice), 2); break;
    case 15: e.CellText = OpenApi::Types::MoneyTypeText(item->MoneyType()); break;
    case 16: e.CellText = item->ElasedTimeText(); break;
    default: break;  // 6, 7 and the cancel column hold no text
  }
}

void TCustomMicheVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                   TColumnIndex column, TVSTTextType) {
  const TItemPtr item = ItemOf(node);
  if (!item || targetCanvas == nullptr) return;
  const auto& che = item->CheItem();
  switch (column) {
    case 2:
      // Passes two separate flags, buy and sell, so an order type that is neither sets none of
      // them.
      MyPaintText(targetCanvas, item->OrderType() == TOrderType::otBuy,
                  item->OrderType() == TOrderType::otSell);
      break;
    case 12:
      if (che.CurrPrice > 0)
        MyPaintText(targetCanvas, static_cast<int>(che.CurrPrice), static_cast<int>(che.StdPrice));
      break;
    case 13:
      // A rate without a price is not real data yet, so it gets no colour.
      if (che.CurrPrice > 0) MyPaintTextAlpha(targetCanvas, che.ChangeRate, kMicheRateAlpha);
      break;
    case 14:
      // No price check is needed here, because DisparityRate already returns 0 when either price
      // is missing.
      MyPaintTextAlpha(targetCanvas, DisparityRate(item->OrderPrice(), che.CurrPrice),
                       kMicheRateAlpha);
      break;
    default: break;
  }
}

void TCustomMicheVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1, PVirtualNode node2,
                                      TColumnIndex column, int& result) {
  // Stays 0 when either order is gone or the column has no case, which leaves such rows equal.
  result = 0;
  const TItemPtr a = ItemOf(node1);
  const TItemPtr b = ItemOf(node2);
  if (!a || !b) return;
  switch (column) {
    case 0: result = CompareValue(a->OrderNo(), b->OrderNo()); break;
    case 1: result = platform::CompareText(a->ItemName(), b->ItemName()); break;
    case 2: result = CompareValue(a->OrderType(), b->OrderType()); break;
    case 3: result = CompareValue(a->OrderPrice(), b->OrderPrice()); break;
    case 4: result = CompareValue(a->OrderQty(), b->OrderQty()); break;
    case 5:
    case 11: result = CompareValue(a->MicheQty(), b->MicheQty()); break;
    case 8: result = CompareValue(a->OrderContractType(), b->OrderContractType()); break;
    case 9: result = platform::CompareText(a->OrgOrderNo(), b->OrgOrderNo()); break;
    case 10: result = CompareValue(a->OrderTime(), b->OrderTime()); break;
    case 12:
      if (a->CheItem().CurrPrice > 0 && b->CheItem().CurrPrice > 0)
        result = CompareValue(a->CheItem().CurrPrice, b->CheItem().CurrPrice);
      break;
    case 15: result = CompareValue(a->MoneyType(), b->MoneyType()); break;
    // Compares seconds instead of the displayed text, whose alphabetical order need not follow the
    // duration.
    case 16: result = CompareValue(a->ElasedSec(), b->ElasedSec()); break;
    default: break;
  }
}

void TCustomMicheVST::VSTAfterCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode,
                                        TColumnIndex column, const TRect& cellRect) {
  // This cell has no text, so without a loaded image it stays blank, though ColumnClicked still
  // responds to it.
  if (column != kCancelColumn || targetCanvas == nullptr || FCancelPngImage.isNull()) return;
  // Centres the image: a 16-pixel image in a 60-pixel cell starts (60 - 16) / 2 = 22 pixels from
  // the left edge. An image larger than the cell gets a negative offset and extends past both
  // sides.
  const int x = cellRect.Left + (cellRect.Width() - FCancelPngImage.width()) / 2;
  const int y = cellRect.Top + (cellRect.Height() - FCancelPngImage.height()) / 2;
  targetCanvas->Painter().drawPixmap(x, y, FCancelPngImage);
}
