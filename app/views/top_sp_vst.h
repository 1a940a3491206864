#pragma once
// TTopSPVST: the top net buying list of foreigners and institutions together, of foreigners or
// of institutions (TopSPFKItems 30, TopSPFItems 32, TopSPKItems 34 by type), one row per stock
// of the collection. The rows hold the stock only; the investor-flow columns show, sort and
// colour the stock master's figures, and the type's own figure is bold and sorted on. A reload
// ends every highlight. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/server_lists.h"
#include "app/views/rank_list_vst.h"

struct TTopSPRow {
  TStockItemPtr StockItem;
  platform::TDateTime TimeStamp = 0;
  platform::TDateTime HighlightTimeStamp = 0;
};

class TTopSPVST : public TRankListVST<TTopSPRow> {
 public:
  using TTopSPType = Data::Types::TTopSPType;
  using TTopSPVSTOnClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TTopSPVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  TTopSPVST(TVirtualStringTree* vst, TTopSPType topSPType);
  ~TTopSPVST() override;

  TTopSPType TopSPType() const { return FTopSPType; }
  // The collection and the DataId of a type.
  static Data::Items::TTopSPItems& ItemsOf(TTopSPType topSPType);
  static int DataIdOf(TTopSPType topSPType);

  void AddOrUpdate(const TStockItemPtr& stockItem, bool updateHighlightTimeStamp);
  // Nothing for a code the stock master does not know.
  void AddOrUpdate(const std::string& stockCode, bool updateHighlightTimeStamp);
  void LoadData();
  // Writes nothing.
  void DebugLogs(const std::string& tag) override {}
  TStockItemPtr FocusedItem() const { return FocusedStock(); }

  const TTopSPVSTOnClick& OnClick() const { return FOnClick; }
  void SetOnClick(TTopSPVSTOnClick value) { FOnClick = std::move(value); }
  const TTopSPVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TTopSPVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  std::string KeyOf(const TTopSPRow& row) const override;
  void ClickFocused(bool isManual) override;
  void DropCallbacks() override;

 private:
  TTopSPType FTopSPType;
  TTopSPVSTOnClick FOnClick;
  TTopSPVSTDblClick FOnDblClick;
};
