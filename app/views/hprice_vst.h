#pragma once
// THPriceVST: the new-high list of one period (26, 52 or 260 weeks), a two-level tree: the title
// rows "신고가" (new high) and "임박" (near the high), each with its stocks as children, so a
// stock may be listed under both. The titles keep their order whichever way the list is sorted;
// stocks sort within their title. With FilterDup the 26- and 52-week lists hide the stocks that
// are also five-year highs. The list asks the data server for its two collections when it is
// created and whenever the data MQTT client connects again. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/new_high_lists.h"
#include "app/views/rank_list_vst.h"

namespace hprice_list {
enum class TNodeType { ntTitle, ntStock };
}  // namespace hprice_list

struct THPriceRow {
  using TNodeType = hprice_list::TNodeType;

  TNodeType NodeType = TNodeType::ntStock;
  Data::Items::THPriceType HPriceType = Data::Items::THPriceType::htHighest;
  std::string TitleName;
  std::string Key;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
  TStockItemPtr StockItem;  // null on a title row
};

class THPriceVST : public TRankListVST<THPriceRow> {
 public:
  using THPricePeriodType = Data::Items::THPricePeriodType;
  using THPriceType = Data::Items::THPriceType;
  using TNodeType = hprice_list::TNodeType;
  // The stock item is null when a title row is focused.
  using THPriceVSTClick = std::function<void(THPricePeriodType periodType, THPriceType priceType,
                                             const TStockItemPtr& stockItem, bool isManual)>;
  using THPriceVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;
  static constexpr platform::TColor kTitleColor = 0x0095F3FE;
  static constexpr platform::TColor kAllPeriodsColor = 0x00C4DCF9;

  THPriceVST(TVirtualStringTree* vst, THPricePeriodType periodType);
  ~THPriceVST() override;

  // "%d|%s" of the price type's ordinal and the code; a title's key has no code.
  static std::string StockKey(THPriceType priceType, const std::string& stockCode);
  static std::string TitleKey(THPriceType priceType) { return StockKey(priceType, {}); }

  // Nothing for an empty code or one the stock master does not know (no title row either).
  void AddOrUpdate(THPriceType priceType, const std::string& stockCode,
                   bool updateHighlightTimeStamp);
  using TRankListVST::Remove;
  // Every row of the stock, under both titles.
  void Remove(const TStockItemPtr& stockItem);
  void ClearAll();
  // Rebuilds the tree from both collections and focuses the new-high title.
  void LoadData();
  void Filter() override;
  using TRankListVST::Filter;

  bool FilterDup() const { return FFilterDup; }
  void SetFilterDup(bool value);
  THPricePeriodType HPricePeriodType() const { return FHPricePeriodType; }
  int DataId() const { return FDataId; }
  int NearDataId() const { return FNearDataId; }
  // The focused row's stock; null on a title row or without a focused row.
  TStockItemPtr FocusedItem() const { return FocusedStock(); }

  const THPriceVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(THPriceVSTClick value) { FOnClick = std::move(value); }
  const THPriceVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(THPriceVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  std::string KeyOf(const THPriceRow& row) const override { return row.Key; }
  bool IsFullRow(const THPriceRow&) const override { return true; }
  void ClickFocused(bool isManual) override;
  void DropCallbacks() override;
  void RemoveStock(const TStockItemPtr& stock) override { Remove(stock); }
  void CellText(PVirtualNode node, const THPriceRow& row, TColumnIndex column,
                std::string& cellText, std::string& staticText) const override;
  int CompareRows(PVirtualNode node1, const THPriceRow& row1, PVirtualNode node2,
                  const THPriceRow& row2, TColumnIndex column) const override;
  void PaintRowText(TCanvas* canvas, PVirtualNode node, const THPriceRow& row,
                    TColumnIndex column, TVSTTextType textType) override;
  void PaintRowBackground(TCanvas* canvas, PVirtualNode node, const THPriceRow& row,
                          TColumnIndex column, const TRect& cellRect) override;
  void PaintRowDrawing(TCanvas* canvas, PVirtualNode node, const THPriceRow& row,
                       TColumnIndex column, const TRect& cellRect) override;

 private:
  // Both collections, each DataId that exists.
  void RequestItems() const;
  bool IsOwnDataId(int dataId) const;
  bool IsDuplicate(const THPriceRow& row) const;

  std::string FFocusKey;
  THPricePeriodType FHPricePeriodType;
  bool FFilterDup = false;
  int FDataId;
  int FNearDataId;
  THPriceVSTClick FOnClick;
  THPriceVSTDblClick FOnDblClick;
};
