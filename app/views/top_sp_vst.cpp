/*
 * Shows one of three net buying collections, chosen by a type fixed at construction. The type
 * decides the collection, the DataId whose notices are followed, and the column that is bold and
 * sorted on. Notices and reloads both come down to a stock code, which is looked up in the stock
 * master and then inserted or refreshed by Upsert. The stock code is the row key throughout, so
 * removal can go by the notice's item id.
 */
#include "app/views/top_sp_vst.h"

#include "platform/qt/gui_thread_check.h"

namespace {

using Data::Types::TTopSPType;

// The column of the type's own figure: sorted on at creation and bold.
int TypeColumn(TTopSPType topSPType) {
  switch (topSPType) {
    case TTopSPType::tsF: return 3;
    case TTopSPType::tsK: return 4;
    case TTopSPType::tsFK:
    default: return 1;
  }
}

TRankListConfig TopSPConfig() {
  return {.Name = "TTopSPVST",
          .AutoRefreshSortIntervalMs = 30000,
          .DebugColumns = {{9, 35}},
          .ShowFilteredLiftsFilter = false,
          .SetsDestroying = true,
          .FinanceTail = false};
}

}  // namespace

TTopSPVST::TTopSPVST(TVirtualStringTree* vst, TTopSPType topSPType)
    : TRankListVST(vst, TopSPConfig()), FTopSPType(topSPType) {
  // One bit per column: tsF gives bits 2 and 3, a mask of 12, while tsFK gives bits 1 and 2, a
  // mask of 6.
  FColumnOptions.BoldFlowColumns = (1u << 2) | (1u << TypeColumn(topSPType));
  const int dataId = DataIdOf(topSPType);
  SubscribeItems([dataId](int id) { return id == dataId; }, [this] { LoadData(); },
                 [this](const TMsgCustomItemChange& message) {
                   if (message.ItemId.empty()) return;
                   if (message.ChangeType == TItemChangeType::icRemove) {
                     Remove(message.ItemId);
                   } else {
                     AddOrUpdate(message.ItemId, true);
                   }
                 },
                 true);
  if (FVST != nullptr) FVST->Header().SetSortColumn(TypeColumn(topSPType));
}

TTopSPVST::~TTopSPVST() { Teardown(); }

Data::Items::TTopSPItems& TTopSPVST::ItemsOf(TTopSPType topSPType) {
  switch (topSPType) {
    case TTopSPType::tsF: return Data::Items::TopSPFItems();
    case TTopSPType::tsK: return Data::Items::TopSPKItems();
    case TTopSPType::tsFK:
    default: return Data::Items::TopSPFKItems();
  }
}

// Asks the collection itself, so the id subscribed to and the collection loaded cannot drift
// apart.
int TTopSPVST::DataIdOf(TTopSPType topSPType) { return ItemsOf(topSPType).DataId(); }

std::string TTopSPVST::KeyOf(const TTopSPRow& row) const {
  return row.StockItem ? row.StockItem->StockCode() : std::string();
}

void TTopSPVST::AddOrUpdate(const TStockItemPtr& stockItem, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  if (!stockItem) return;
  // The key passed here must equal what KeyOf returns for the row. The filler does nothing because
  // a row keeps no record beside its stock.
  Upsert(stockItem->StockCode(), stockItem, updateHighlightTimeStamp, [](TTopSPRow&) {});
}

void TTopSPVST::AddOrUpdate(const std::string& stockCode, bool updateHighlightTimeStamp) {
  TAVU_DCHECK_GUI_THREAD();
  // A failed lookup arrives as a null item, which the other overload drops.
  AddOrUpdate(StockItems().Find(stockCode), updateHighlightTimeStamp);
}

void TTopSPVST::LoadData() {
  TAVU_DCHECK_GUI_THREAD();
  // Added with highlight; the sweep ends every highlight, so a reload shows none.
  Reload([this] {
    ItemsOf(FTopSPType).Iterate([this](const auto& item, bool&) {
      AddOrUpdate(item->Data().StockCode, true);
    });
  });
}

void TTopSPVST::ClickFocused(bool isManual) {
  if (!FOnClick) return;
  const TTopSPRow* row = Row(FocusedNode());
  if (row != nullptr) FOnClick(row->StockItem, isManual);
}

void TTopSPVST::DropCallbacks() {
  FOnClick = nullptr;
  FOnDblClick = nullptr;
}
