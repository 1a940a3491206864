#pragma once
// TRealtimeVIVST: the current volatility interruptions (RealtimeVIItems, DataId 156), one row per
// stock and VI type holding the collection's own item, so a row shows the item's current values;
// ordered by the trigger-time text. Every live update restarts the row's highlight. A stock that
// leaves the stock master takes its rows with it. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/shared_lists.h"
#include "app/views/rank_list_vst.h"

struct TRealtimeVIRow {
  TCustomItemPtr<Data::Items::Shared::TRealtimeVIData> Item;  // the collection's item
  TStockItemPtr StockItem;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
};

class TRealtimeVIVST : public TRankListVST<TRealtimeVIRow> {
 public:
  using TItemPtr = TCustomItemPtr<Data::Items::Shared::TRealtimeVIData>;
  using TRealtimeVIVSTClick =
      std::function<void(const TStockItemPtr& stockItem, const TItemPtr& item, bool isManual)>;
  using TRealtimeVIVSTDblClick =
      std::function<void(const TStockItemPtr& stockItem, const TItemPtr& item)>;
  static constexpr TColumnIndex kTypeColumn = 9;
  static constexpr TColumnIndex kPriceColumn = 10;
  static constexpr TColumnIndex kRateColumn = 11;
  static constexpr TColumnIndex kDispRateColumn = 12;
  static constexpr TColumnIndex kTimeInColumn = 13;
  static constexpr TColumnIndex kTimeOutColumn = 14;

  explicit TRealtimeVIVST(TVirtualStringTree* vst);
  ~TRealtimeVIVST() override;

  // Nothing for no item or a stock the master does not know.
  void AddOrUpdate(const TItemPtr& item, bool updateHighlightTimeStamp);
  using TRankListVST::Remove;
  void Remove(const TItemPtr& item);
  void LoadData();
  void LoadData(const Data::Items::Shared::TRealtimeVIItems& items);
  // The focused row's item; null without one.
  TItemPtr FocusedItem() const;
  // One line per row, first to last, under tag.
  void DebugLogs(const std::string& tag) override;
  // (VIPrice - SP) / SP * 100 of the stock's base price; 0 without a base price.
  static double VIChangeRate(const Data::Items::Shared::TRealtimeVIData& data,
                             const TStockItem& stock);

  const TRealtimeVIVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TRealtimeVIVSTClick value) { FOnClick = std::move(value); }
  const TRealtimeVIVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TRealtimeVIVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  std::string KeyOf(const TRealtimeVIRow& row) const override;
  bool IsFullRow(const TRealtimeVIRow& row) const override { return row.Item && row.StockItem; }
  void ClickFocused(bool isManual) override;
  void DropCallbacks() override;
  void RemoveStock(const TStockItemPtr& stock) override;
  void CellText(PVirtualNode node, const TRealtimeVIRow& row, TColumnIndex column,
                std::string& cellText, std::string& staticText) const override;
  int CompareRows(PVirtualNode node1, const TRealtimeVIRow& row1, PVirtualNode node2,
                  const TRealtimeVIRow& row2, TColumnIndex column) const override;
  void PaintRowText(TCanvas* canvas, PVirtualNode node, const TRealtimeVIRow& row,
                    TColumnIndex column, TVSTTextType textType) override;

 private:
  TRealtimeVIVSTClick FOnClick;
  TRealtimeVIVSTDblClick FOnDblClick;
};
