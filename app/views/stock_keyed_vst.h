#pragma once
// TStockKeyedVST: a keyed data list of one stock of the master (the chart and order windows
// assign StockCode when their stock changes). The setter clears the rows and takes the master's
// item, or leaves the list empty with an empty code for a code the master does not hold; it
// loads nothing. Cells show text only while FStockItem is set. Every such list follows the data
// server's clear (rows and keys go in one update), the day averages (Filter) and the removal of
// its own stock from the master (ClearEx).
//
// GUI thread only.

#include <string>

#include "app/client/client_messages.h"
#include "app/foundation/app_messages.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/views/keyed_data_vst.h"

namespace Client::VST {

template <class TNode, class TKey>
class TStockKeyedVST : public TKeyedDataVST<TNode, TKey> {
  using Base = TKeyedDataVST<TNode, TKey>;

 public:
  TStockKeyedVST(TVSTBase::TVirtualStringTree* vst, const char* where, bool withFilterTimer)
      : Base(vst, where, withFilterTimer) {
    this->FSubscriptions.template Add<TMsgStockItemChange>([this](const TMsgStockItemChange& m) {
      // Only the own stock's removal empties the list.
      if (m.ChangeType != TItemChangeType::icRemove || !m.StockItem) return;
      if (!FStockCode.empty() && m.StockItem->StockCode() == FStockCode) ClearEx();
    });
    this->FSubscriptions.template Add<TMsgDayMAItemsLoaded>(
        [this](const TMsgDayMAItemsLoaded&) { this->Filter(); });
    this->FSubscriptions.template Add<TMsgClearData>(
        [this](const TMsgClearData&) { this->ClearRows(); });
  }

  const std::string& StockCode() const { return FStockCode; }
  void SetStockCode(const std::string& value) {
    if (value == FStockCode) return;
    this->ClearRows();
    FStockCode.clear();
    FStockItem.reset();
    if (!StockItems().Exists(value)) return;
    FStockCode = value;
    FStockItem = StockItems().Find(value);
  }
  const TStockItemPtr& StockItem() const { return FStockItem; }
  // Rows, keys, the code and the stock.
  void ClearEx() {
    this->ClearRows();
    FStockCode.clear();
    FStockItem.reset();
  }

 protected:
  // A pushed change of the own stock's item in the collection of dataId: an add or update hands
  // the collection's item to add (not as a batch), a removal empties the list.
  template <class Items, class Add>
  void FollowItemChanges(int dataId, Items& (*items)(), Add add) {
    this->FSubscriptions.template Add<TMsgCustomItemChange>(
        [this, dataId, items, add](const TMsgCustomItemChange& m) {
          if (m.DataId != dataId || FStockCode.empty() || m.ItemId != FStockCode) return;
          if (m.ChangeType == TItemChangeType::icRemove) {
            ClearEx();
            return;
          }
          add(items().Item(FStockCode));
        });
  }

  std::string FStockCode;
  TStockItemPtr FStockItem;
};

}  // namespace Client::VST
