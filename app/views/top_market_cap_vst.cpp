/*
 * Fills and orders a ranking grid from the collection that belongs to one market type. The
 * constructor subscribes to that collection's messages: a reload refills the rows, a removal goes
 * by key, and other changes are decoded and merged. Cell text and row order for market cap and
 * rank come from the record here, while the remaining columns are left to the base class.
 */
#include "app/views/top_market_cap_vst.h"

#include "platform/qt/gui_thread_check.h"

namespace {

TRankListConfig TopMarketCapConfig() {
  return {.Name = "TTopMarketCapVST",
          .AutoRefreshSortIntervalMs = 10000,
          .DebugColumns = {{9, 32}},
          .StateHint = true};
}

template <class T>
int CompareWholeNumbers(T a, T b) {
  // Yields 1, 0 or -1 without subtracting the values, whose difference could overflow or be cut
  // when narrowed to int: 5 and 3 give 1 - 0 = 1.
  return (a > b) - (a < b);
}

}  // namespace

TTopMarketCapVST::TTopMarketCapVST(TVirtualStringTree* vst, TTopMarketCapType topMarketCapType)
    : TTopMarketCapVSTBase(vst, TopMarketCapConfig()), FTopMarketCapType(topMarketCapType) {
  // A bit mask by column index: bit 2 stands for column 2.
  FColumnOptions.BoldFlowColumns = 1u << 2;
  FColumnOptions.StateGreyName = true;
  const Shared::Data::Items::TTopMarketCapItems* items =
      Shared::Data::Items::TopMarketCapItemsByType(topMarketCapType);
  // Without a collection the id is -1 and the filter below rejects every message, even one that
  // carries -1.
  const int dataId = items != nullptr ? items->DataId() : -1;
  SubscribeItems([dataId](int id) { return dataId >= 0 && id == dataId; }, [this] { LoadData(); },
                 [this](const TMsgCustomItemChange& message) {
                   if (message.ChangeType == TItemChangeType::icRemove) {
                     Remove(message.ItemId);
                   } else {
                     AddOrUpdate(Decode(message), true);
                   }
                 },
                 false);
  // The subscription stands without a tree; the initial sort needs one.
  if (FVST == nullptr) return;
  FVST->Header().SetSortColumn(kRankColumn);
  FVST->Header().SetSortDirection(TSortDirection::sdAscending);
}

// Called here because this class's members and overrides are gone once the base destructor runs.
TTopMarketCapVST::~TTopMarketCapVST() { Teardown(); }

void TTopMarketCapVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  if (const auto* items = Shared::Data::Items::TopMarketCapItemsByType(FTopMarketCapType))
    LoadData(*items);
}

void TTopMarketCapVST::ClickFocused(bool isManual) {
  if (!FOnClick) return;
  // With no focused row nothing is reported.
  const TRow* row = Row(FocusedNode());
  if (row != nullptr) FOnClick(row->StockItem, isManual);
}

void TTopMarketCapVST::DropCallbacks() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}

void TTopMarketCapVST::CellText(PVirtualNode node, const TRow& row, TColumnIndex column,
                                std::string& cellText, std::string& staticText) const {
  if (column == kMarketCapColumn || column == kRankColumn) {
    staticText.clear();
    cellText = column == kMarketCapColumn
                   ? GetCommaValueText(static_cast<double>(row.Data.MarketCap), 0, false, {},
                                       false, false)
                   : std::to_string(row.Data.No);
    return;
  }
  TTopMarketCapVSTBase::CellText(node, row, column, cellText, staticText);
}

int TTopMarketCapVST::CompareRows(PVirtualNode node1, const TRow& row1, PVirtualNode node2,
                                  const TRow& row2, TColumnIndex column) const {
  // Compared as numbers, not as cell text, where "10" would sort before "9".
  if (column == kMarketCapColumn)
    return CompareWholeNumbers(row1.Data.MarketCap, row2.Data.MarketCap);
  if (column == kRankColumn) return CompareWholeNumbers(row1.Data.No, row2.Data.No);
  return TTopMarketCapVSTBase::CompareRows(node1, row1, node2, row2, column);
}
