#pragma once
// TLogicItemVST<TData>: the screening lists whose rows hold the collection's own item next to the
// stock (chart capture, change-rate rank, volume rank). Adding, removing, loading, the focused
// item and the click callbacks are written once here; each list gives its collection, messages,
// columns and timers. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/custom_items.h"
#include "app/views/rank_list_vst.h"

template <class TData>
struct TLogicItemRow {
  TCustomItemPtr<TData> Data;  // the collection's item; the collection owns it
  TStockItemPtr StockItem;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
};

template <class TData>
class TLogicItemVST : public TRankListVST<TLogicItemRow<TData>> {
  using Base = TRankListVST<TLogicItemRow<TData>>;

 public:
  using TItemPtr = TCustomItemPtr<TData>;
  using TRow = TLogicItemRow<TData>;
  // isManual: a click, Enter or Space; false when the row was reached by focus or a node click.
  using TOnClick =
      std::function<void(const TStockItemPtr& stockItem, const TItemPtr& item, bool isManual)>;
  using TOnDblClick = std::function<void(const TStockItemPtr& stockItem, const TItemPtr& item)>;

  // Nothing for no item or a stock the master does not know.
  void AddOrUpdate(const TItemPtr& item, bool updateHighlightTimeStamp) {
    if (!item) return;
    Base::Upsert(item->Data().FStockCode, StockItems().Find(item->Data().FStockCode),
                 updateHighlightTimeStamp, [&item](TRow& row) { row.Data = item; });
  }
  using Base::Remove;
  void Remove(const TItemPtr& item) {
    if (item) Remove(item->Data().FStockCode);
  }
  template <class TItems>
  void LoadData(const TItems& items) {
    Base::Reload([this, &items] {
      items.Iterate([this](const TItemPtr& item, bool&) { AddOrUpdate(item, false); });
    });
  }
  // The focused row's item; null without one.
  TItemPtr FocusedItem() const {
    const TRow* row = Base::Row(Base::FocusedNode());
    return row ? row->Data : nullptr;
  }
  const TOnClick& OnClick() const { return FOnClick; }
  void SetOnClick(TOnClick value) { FOnClick = std::move(value); }
  const TOnDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TOnDblClick value) { FOnDblClick = std::move(value); }

 protected:
  using Base::Base;

  std::string KeyOf(const TRow& row) const override {
    return row.Data ? row.Data->Data().FStockCode : std::string();
  }
  bool IsFullRow(const TRow& row) const override { return row.Data && row.StockItem; }
  void ClickFocused(bool isManual) override {
    if (!FOnClick) return;
    const TRow* row = Base::Row(Base::FocusedNode());
    if (row != nullptr) FOnClick(row->StockItem, row->Data, isManual);
  }
  void DropCallbacks() override {
    FOnClick = nullptr;
    FOnDblClick = nullptr;
  }
  // The typed change message of the collection: add or update with highlight and filter at
  // once, or remove; nothing without an item.
  template <class TMsg>
  void ApplyItemChange(const TMsg& message) {
    if (!message.Item) return;
    if (message.ChangeType == TItemChangeType::icRemove) {
      Remove(message.Item);
      return;
    }
    AddOrUpdate(message.Item, true);
    this->Filter();
  }

 private:
  TOnClick FOnClick;
  TOnDblClick FOnDblClick;
};
