/*
 * Shows one market's daily records, with FMarketType deciding which shared collection and which
 * message id the list listens to. LoadRows copies the whole collection in, and later change
 * messages add, overwrite or remove single rows by key. Text, colour and order all come from the
 * copy kept in each row. Without a market there is no collection, so loading adds nothing and item
 * changes are ignored.
 */
#include "app/views/stock_index_data_vst.h"

#include "app/client/client_messages.h"
#include "app/foundation/data/custom_items.h"
#include "platform/format.h"
#include "platform/qt/gui_thread_check.h"
#include "platform/text.h"

namespace Client::VST {

TStockIndexDataVST::TStockIndexDataVST(TVirtualStringTree* vst, TMarketType marketType)
    : TKeyedDataVST(vst, "TStockIndexDataVST", false), FMarketType(marketType) {
  // Both timers' work is switched off, so what is on screen changes through messages, loads and
  // user actions.
  SetAutoRefreshEnabled(false);
  SetAutoSortEnabled(false);
  FSubscriptions.Add<TMsgClearData>([this](const TMsgClearData&) { ClearRows(); });
  FSubscriptions.Add<TMsgCustomItemChange>([this](const TMsgCustomItemChange& m) {
    Data::Items::TStockIndexDataItems* items = MarketItems();
    if (items == nullptr || m.DataId != MarketDataId()) return;
    if (m.ChangeType == TItemChangeType::icRemove) {
      // Removal uses the id alone and comes before the lookup below, so it works even if the
      // collection has already dropped the item. It relies on ItemId being the same text as the
      // row key.
      Remove(m.ItemId);
      return;
    }
    if (m.ChangeType != TItemChangeType::icAdd && m.ChangeType != TItemChangeType::icUpdate) return;
    // The item is fetched again by id because the message carries no data here; if it is gone by
    // now, nothing happens. The last false puts a new day at the front.
    if (const TStockIndexDataItemPtr item = items->Item(m.ItemId)) AddOrUpdate(item, false, false);
  });
  FSubscriptions.Add<TMsgCustomItemsLoaded>([this](const TMsgCustomItemsLoaded& m) {
    const bool ownMarket = m.Value() == MarketDataId();
    // Without a market every market's reload empties the list again.
    const bool anyMarket = FMarketType == TMarketType::mtNone &&
                           (m.Value() == Data::Items::kKospiStockIndexDataId ||
                            m.Value() == Data::Items::kKosdaqStockIndexDataId);
    if (ownMarket || anyMarket) LoadData();
  });
}

TStockIndexDataVST::~TStockIndexDataVST() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
  // Runs after the callbacks are cleared and while this class's overrides can still be reached.
  BeginDestroy();
}

// The market is looked up on every call, so after SetMarketType messages for the new market count
// at once, while the old rows stay until the next LoadData.
Data::Items::TStockIndexDataItems* TStockIndexDataVST::MarketItems() const {
  switch (FMarketType) {
    case TMarketType::mtKOSPI:
      return &Data::Items::KospiStockIndexDataItems();
    case TMarketType::mtKOSDAQ:
      return &Data::Items::KosdaqStockIndexDataItems();
    default:
      return nullptr;
  }
}

int TStockIndexDataVST::MarketDataId() const {
  switch (FMarketType) {
    case TMarketType::mtKOSPI:
      return Data::Items::kKospiStockIndexDataId;
    case TMarketType::mtKOSDAQ:
      return Data::Items::kKosdaqStockIndexDataId;
    default:
      // Matches neither market's id, so the comparisons in the subscriptions fail without a
      // market.
      return -1;
  }
}

void TStockIndexDataVST::AddOrUpdate(const TStockIndexData& data, bool isBatch, bool isAddMode) {
  TAVU_DCHECK_GUI_THREAD();
  if (!data.IsValid()) return;
  AddOrUpdateRow(data.Key(), isBatch, isAddMode, [&](TNodeData& row) { row.Data = data; });
}

void TStockIndexDataVST::AddOrUpdate(const TStockIndexDataItemPtr& item, bool isBatch,
                                     bool isAddMode) {
  TAVU_DCHECK_GUI_THREAD();
  if (item) AddOrUpdate(item->Data(), isBatch, isAddMode);
}

void TStockIndexDataVST::LoadRows() {
  const Data::Items::TStockIndexDataItems* items = MarketItems();
  if (items == nullptr) return;
  // Each new day goes in front of the ones before it, so plain insertion reverses the collection's
  // order; the date order itself comes from VSTCompareNodes.
  for (int i = 0; i < items->Count(); ++i) AddOrUpdate(items->Items(i), true, false);
}

void TStockIndexDataVST::VSTHeaderClick(TVTHeader* sender, const TVTHeaderHitInfo& hitInfo) {
  // The qualified call goes straight to TVSTBase and skips any handling in TKeyedDataVST.
  TVSTBase::VSTHeaderClick(sender, hitInfo);
}

void TStockIndexDataVST::VSTCompareNodes(TBaseVirtualTree*, PVirtualNode node1,
                                         PVirtualNode node2, TColumnIndex, int& result) {
  result = 0;
  const TNodeData* row1 = Row(node1);
  const TNodeData* row2 = Row(node2);
  // The operands are swapped to put later dates first: with 2024/01/05 in row1 and 2024/01/10 in
  // row2 the result is positive, so row1 goes below. This is a text comparison, so it follows the
  // calendar only for year-first, zero-padded dates.
  if (row1 != nullptr && row2 != nullptr)
    result = platform::CompareText(row2->Data.DateText, row1->Data.DateText);
}

void TStockIndexDataVST::VSTGetCellText(TBaseVirtualTree*, TVSTGetCellTextEventArgs& e) {
  e.CellText.clear();
  const TNodeData* row = Row(e.Node);
  if (row == nullptr) return;
  const TStockIndexData& data = row->Data;
  const auto trillions = [](uint32_t hundredMillions) {
    // Ten thousand units of a hundred million make one trillion, so 523456 becomes 52.3456 before
    // rounding to one decimal. Dividing by a double keeps the fraction that integer division would
    // drop.
    return GetCommaValueText(hundredMillions / 10000.0, 1, true, "조", false, false);
  };
  switch (e.Column) {
    case 0: {
      TDateTime day = 0;
      const std::string text = platform::StringReplace(data.DateText, "/", "-", true, false);
      // Text that does not parse, or gives day 0 or less, is shown as it was received instead of
      // as a wrong date.
      e.CellText = platform::TryStrToDateTime(text, day) && day > 0 ? MarketDayText(day)
                                                                    : data.DateText;
      break;
    }
    case 1:
      e.CellText = trillions(data.Inmoney1);
      break;
    case 2:
      e.CellText = trillions(data.Inmoney2);
      break;
    case 3:
      e.CellText = trillions(data.Inmoney3);
      break;
    case 4:
      e.CellText = trillions(data.Inmoney4);
      break;
    case 5:
      e.CellText = GetCommaValueText(data.Jisu, 2, false, "", false, false);
      break;
    default:
      break;
  }
}

void TStockIndexDataVST::VSTPaintText(TBaseVirtualTree*, TCanvas* targetCanvas, PVirtualNode node,
                                      TColumnIndex column, TVSTTextType) {
  const TNodeData* row = Row(node);
  // The colour follows Debi, although the cell's text is Jisu.
  if (row != nullptr && column == 5) MyPaintText(targetCanvas, row->Data.Debi);
}

void TStockIndexDataVST::VSTBeforeCellPaint(TBaseVirtualTree*, TCanvas* targetCanvas,
                                            PVirtualNode node, TColumnIndex column,
                                            TVTCellPaintMode cellPaintMode, const TRect& cellRect,
                                            TRect&) {
  // Other paint passes and other columns keep the default background.
  if (cellPaintMode != TVTCellPaintMode::cpmPaint || column != 0 || Row(node) == nullptr) return;
  MyPaintBG(targetCanvas, kDateColor, cellRect);
}

// Clicks and focus changes share one path, so a click that also moves the focus can reach FOnClick
// by both; its receiver should cope with the same row twice.
void TStockIndexDataVST::VSTClick(TBaseVirtualTree*) { ClickFocusedRow(FOnClick); }

void TStockIndexDataVST::VSTFocusChanged(TBaseVirtualTree*, PVirtualNode, TColumnIndex) {
  ClickFocusedRow(FOnClick);
}

}  // namespace Client::VST
