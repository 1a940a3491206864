#pragma once
// TTopPicksVST: one expert's top picks (TTopPicksExItems, DataId 222), one row per stock,
// numbered in the order of adding; without a sort column the rows follow their numbers. A new
// row takes the largest number in the list plus one, so numbers stay unique after deletions.
// Item changes of other experts, and all while no expert is shown, are ignored. GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/shared_data_items.h"
#include "app/views/caller_filled_vst.h"

namespace Client::VST::TopPicks {

using TTopPicksExData = ::Shared::Data::Items::TTopPicksExData;

struct TNodeData {
  int No = 0;
  TStockItemPtr StockItem;
  platform::TDateTime HighlightTimeStamp = 0;
  platform::TDateTime TimeStamp = 0;
  TTopPicksExData Data;
};

class TTopPicksVST final : public TCallerFilledVST<TNodeData> {
 public:
  using TTopPicksVSTClick = std::function<void(const TStockItemPtr& stockItem, bool isManual)>;
  using TTopPicksVSTDblClick = std::function<void(const TStockItemPtr& stockItem)>;

  static constexpr int kAutoRefreshSortIntervalMs = 5000;
  static constexpr TColumnIndex kLastDebugColumn = 32;
  static constexpr TColumnIndex kTotalScoreColumn = 33;
  static constexpr TColumnIndex kScoreColumn = 36;
  static constexpr TColumnIndex kStopLossColumn = 38;
  static constexpr TColumnIndex kNoColumn = 39;

  explicit TTopPicksVST(TVirtualStringTree* vst);
  ~TTopPicksVST() override;

  // The list's name for the add or update of a pick (so spelled): a new row is numbered and
  // highlighted when asked; an existing row keeps its number and highlight.
  void AddOrUpate(const TTopPicksExData& data, bool updateHighlightTimeStamp);
  using TCallerFilledVST::LoadData;
  // Shows the expert's picks; an empty id empties the list.
  void LoadData(const std::string& expId);
  const std::string& ExpId() const { return FExpId; }
  void UpdateColumnSettings() {}

  const TTopPicksVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TTopPicksVSTClick value) { FOnClick = std::move(value); }
  const TTopPicksVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TTopPicksVSTDblClick value) { FOnDblClick = std::move(value); }

  // The pick a change array holds; an empty record for one too short or of wrong types.
  static TTopPicksExData DecodePick(const TJsonArray& ja);

 protected:
  void RunLoadProc() override;
  void ApplyItemChange(const TMsgCustomItemChange& message) override;
  void ApplyItemRemoval(const TMsgCustomItemChange& message) override;
  void RaiseClick(const TNodeData& row, bool isManual) override;
  void ClearClickEvents() override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;

 private:
  int NextNo() const;

  std::string FExpId;
  TTopPicksVSTClick FOnClick;
  TTopPicksVSTDblClick FOnDblClick;  // stored, never raised
};

}  // namespace Client::VST::TopPicks
