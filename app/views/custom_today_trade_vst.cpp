/*
 * Shows orders as table rows, turning an order item into cell text, a buy or sell colour and a
 * sort result by column number. The keyed base maps a node to its item; the three tree handlers
 * here fetch it through ItemOf and stop when there is none. The column numbers in the handlers
 * have to stay in step with each other and with kSumContractColumn.
 */
#include "app/views/custom_today_trade_vst.h"

#include "platform/text.h"

namespace {

constexpr TVSTBase::TColumnIndex kTodayTradeHighlightColumn = 1;

using OpenApi::Types::TOrderType;

bool IsModifyOrCancel(TOrderType type) {
  return type == TOrderType::otModify || type == TOrderType::otCancel;
}

// The side that colours the order: the original order's for a modify or cancel.
TOrderType SideOf(const OpenApi::Data::TodayOrderItems::TTodayOrderItem& item) {
  // A cancel of a buy order yields otBuy, so it is painted like the buy it cancels.
  return IsModifyOrCancel(item.OrderType) ? item.OrgOrderType : item.OrderType;
}

}  // namespace

TCustomTodayTradeVST::TCustomTodayTradeVST(TVirtualStringTree* vst)
    : TKeyedAccountVST(vst, kTodayTradeHighlightColumn) {
  if (FVST != nullptr) {
    FVST->Header().SetSortColumn(0);
    FVST->Header().SetSortDirection(TSortDirection::sdDescending);
  }
  // Start comes after the sort settings and from this constructor, not the base one, where a
  // virtual call would not yet reach overrides of this class such as Items.
  Start();
}

// Stop runs while the overrides here still exist; after this destructor virtual calls reach the
// base only.
TCustomTodayTradeVST::~TCustomTodayTradeVST() { Stop(); }

void TCustomTodayTradeVST::ApplyiColumns(OpenApi::Types::TOpenApiType openApiType) {
  // Other types leave the column as it is, and nothing in this method shows it again once hidden.
  if (openApiType == OpenApi::Types::TOpenApiType::oatKiwoom)
    ChangeColumnVisible(kSumContractColumn, false);
}

void TCustomTodayTradeVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TItemPtr item = ItemOf(e.Node);
  if (!item) return;
  switch (e.Column) {
    case 0: e.CellText = std::to_string(item->order_no); break;
    case 1: e.CellText = item->ItemName; break;
    case 2:
      // A modify or cancel reads as the original side followed by the action, joined without a
      // space.
      e.CellText = IsModifyOrCancel(item->OrderType)
                       ? std::string(OpenApi::Types::OrderTypeText(item->OrgOrderType)) +
                             std::string(OpenApi::Types::OrderTypeText(item->OrderType))
                       : std::string(OpenApi::Types::OrderTypeText(item->OrderType));
      break;
    case 3: e.CellText = NumberText(item->order_price, true); break;
    case 4: e.CellText = NumberText(item->order_cnt); break;
    case 5: e.CellText = NumberText(item->contract_price); break;
    case 6: e.CellText = NumberText(item->contract_cnt); break;
    case kSumContractColumn: e.CellText = NumberText(item->sum_contract_cnt); break;
    case 8: e.CellText = NumberText(item->non_contract_cnt); break;
    case 9: e.CellText = item->order_proc_gubun; break;
    case 10: e.CellText = OpenApi::Types::OrderContractTypeText(item->OrderContractType); break;
    case 11: e.CellText = item->OrgOrderNoText(); break;
    default: break;
  }
}

void TCustomTodayTradeVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas,
                                        PVirtualNode node, TColumnIndex column, TVSTTextType) {
  const TItemPtr item = ItemOf(node);
  if (!item || targetCanvas == nullptr || column != 2) return;
  const TOrderType side = SideOf(*item);
  MyPaintText(targetCanvas, side == TOrderType::otBuy, side == TOrderType::otSell);
}

void TCustomTodayTradeVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1,
                                           PVirtualNode node2, TColumnIndex column, int& result) {
  result = 0;
  const TItemPtr a = ItemOf(node1);
  const TItemPtr b = ItemOf(node2);
  if (!a || !b) return;
  switch (column) {
    // Compared as numbers, so 9 sorts before 10, which a comparison of the cell texts would
    // reverse.
    case 0: result = CompareValue(a->order_no, b->order_no); break;
    case 1: result = platform::CompareText(a->ItemName, b->ItemName); break;
    // Uses the order's own type, not SideOf: a cancel of a buy sorts with the cancels although it
    // is painted as a buy.
    case 2: result = CompareValue(a->OrderType, b->OrderType); break;
    case 3: result = CompareValue(a->order_price, b->order_price); break;
    case 4: result = CompareValue(a->order_cnt, b->order_cnt); break;
    case 5: result = CompareValue(a->contract_price, b->contract_price); break;
    case 6: result = CompareValue(a->contract_cnt, b->contract_cnt); break;
    case 7: result = CompareValue(a->sum_contract_cnt, b->sum_contract_cnt); break;
    case 8: result = CompareValue(a->non_contract_cnt, b->non_contract_cnt); break;
    case 9: result = platform::CompareText(a->trade_gubun, b->trade_gubun); break;
    case 10: result = CompareValue(a->OrgOrderType, b->OrgOrderType); break;
    case 11: result = CompareValue(a->org_order_no, b->org_order_no); break;
    default: break;
  }
}
