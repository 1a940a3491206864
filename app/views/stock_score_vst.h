#pragma once
// TStockScoreVST: one of the four stock-score lists (total, chart, supply and demand, sharp
// rise), one row per stock that the type's score collection names. The scores shown are the
// stock master's, so they follow the master; column 36 draws the list's score on a box in its
// band colour, column 37 the day's change of the score. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/server_lists.h"
#include "app/views/rank_list_vst.h"

struct TStockScoreRow {
  TStockItemPtr StockItem;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
};

class TStockScoreVST : public TRankListVST<TStockScoreRow> {
 public:
  using TStockScoreType = Data::Types::TStockScoreType;
  using TStockScoreVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TStockScoreVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  static constexpr TColumnIndex kScoreColumn = 36;
  static constexpr TColumnIndex kChangeColumn = 37;

  TStockScoreVST(TVirtualStringTree* vst, TStockScoreType stockScoreType);
  ~TStockScoreVST() override;

  TStockScoreType StockScoreType() const { return FStockScoreType; }
  static Data::Items::TStockScoreListItems& ItemsOf(TStockScoreType stockScoreType);
  // The list's score of a stock: chart, supply and demand, or total.
  double ScoreOf(const TStockItem& stock) const;

  void AddOrUpdate(const TStockItemPtr& item, bool updateHighlightTimeStamp);
  // Nothing for a code the stock master does not know or a stock without a name.
  void AddOrUpdate(const std::string& stockCode, bool updateHighlightTimeStamp);
  using TRankListVST::Remove;
  void Remove(const TStockItemPtr& item);
  void LoadData();
  void UpdateColumnSettings() {}
  TStockItemPtr FocusedItem() const { return FocusedStock(); }

  const TStockScoreVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TStockScoreVSTClick value) { FOnClick = std::move(value); }
  const TStockScoreVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TStockScoreVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  std::string KeyOf(const TStockScoreRow& row) const override;
  void ClickFocused(bool isManual) override;
  void DropCallbacks() override;
  void CellText(PVirtualNode node, const TStockScoreRow& row, TColumnIndex column,
                std::string& cellText, std::string& staticText) const override;
  int CompareRows(PVirtualNode node1, const TStockScoreRow& row1, PVirtualNode node2,
                  const TStockScoreRow& row2, TColumnIndex column) const override;
  void PaintRowText(TCanvas* canvas, PVirtualNode node, const TStockScoreRow& row,
                    TColumnIndex column, TVSTTextType textType) override;
  void PaintRowBackground(TCanvas* canvas, PVirtualNode node, const TStockScoreRow& row,
                          TColumnIndex column, const TRect& cellRect) override;

 private:
  int CompareScore(const TStockItem& a, const TStockItem& b) const;

  TStockScoreType FStockScoreType;
  TStockScoreVSTClick FOnClick;
  TStockScoreVSTDblClick FOnDblClick;
};
