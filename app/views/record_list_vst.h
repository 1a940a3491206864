#pragma once
// TRecordListVST<TData>: the lists whose rows keep a copy of the collection's record next to the
// stock, keyed by the record's stock code (earnings capture, turnaround, top market cap, total
// pick-ups). A later add or update of the same stock replaces the copy. Change notices carry the
// record as an array that lives only while the notice is delivered, so it is decoded at once;
// an array that does not read as the record decodes to an empty one, which adds no row. GUI
// thread only.

#include <functional>
#include <string>

#include "app/foundation/data/custom_items.h"
#include "app/views/rank_list_vst.h"

template <class TData>
struct TRecordRow {
  TData Data;  // the list's own copy
  TStockItemPtr StockItem;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
};

template <class TData, class TItems>
class TRecordListVST : public TRankListVST<TRecordRow<TData>> {
  using Base = TRankListVST<TRecordRow<TData>>;

 public:
  using TRow = TRecordRow<TData>;
  using TItemPtr = TCustomItemPtr<TData>;

  // Nothing for a record whose stock the master does not know (an empty code included).
  void AddOrUpdate(const TData& data, bool updateHighlightTimeStamp) {
    if (data.StockCode.empty()) return;
    Base::Upsert(data.StockCode, StockItems().Find(data.StockCode), updateHighlightTimeStamp,
                 [&data](TRow& row) { row.Data = data; });
  }
  void AddOrUpdate(const TItemPtr& item, bool updateHighlightTimeStamp) {
    if (item) AddOrUpdate(item->Data(), updateHighlightTimeStamp);
  }
  using Base::Remove;
  void Remove(const TItemPtr& item) {
    if (item) Remove(item->Data().StockCode);
  }
  void LoadData(const TItems& items) {
    Base::Reload([this, &items] {
      items.Iterate([this](const TItemPtr& item, bool&) { AddOrUpdate(item, false); });
    });
  }
  TStockItemPtr FocusedItem() const { return Base::FocusedStock(); }

 protected:
  using Base::Base;

  std::string KeyOf(const TRow& row) const override { return row.Data.StockCode; }
  // The record of a change notice; empty when the array does not read as one.
  static TData Decode(const TMsgCustomItemChange& message) {
    try {
      return TItems::ItemFromJA(message.ItemJA.Get());
    } catch (...) {
      return TData{};
    }
  }
};
