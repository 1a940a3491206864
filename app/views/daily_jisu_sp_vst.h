#pragma once
// TDailyJisuSPVST: a sector's (or composite index's) daily net buying of foreigners,
// institutions and individuals and its traded value (DailyJisuSPItems, DataId 120), one row per
// day, newest first, at most the 400 newest days. The index chart window picks the sector
// (UpjongCode); the list follows the pushed changes of that sector's series and its reloads.
// GUI thread only.

#include <functional>
#include <string>

#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/server_lists.h"
#include "app/views/keyed_data_vst.h"

namespace Client::VST {

using TDailyJisuSPNodeData = TDataNode<Data::Types::TJisuSPData>;

class TDailyJisuSPVST final : public TKeyedDataVST<TDailyJisuSPNodeData, platform::TDateTime> {
 public:
  using TJisuSPData = Data::Types::TJisuSPData;
  using TDailyJisuSPItemPtr = TCustomItemPtr<Data::Items::TDailyJisuSPData>;
  using TUpjongItemPtr = TCustomItemPtr<Data::Items::TUpjongData>;
  using TDailyJisuSPVSTClick = std::function<void(const TJisuSPData& data, bool isManual)>;
  using TDailyJisuSPVSTDblClick = std::function<void(const TJisuSPData& data)>;

  static constexpr int kMaxDayCount = 400;
  static constexpr TColor kDateColor = 0x00F2F2F2;

  explicit TDailyJisuSPVST(TVirtualStringTree* vst);
  ~TDailyJisuSPVST() override;

  // A new code empties the list and takes the sector's item when UpjongItems holds it (else the
  // code stays empty); it loads nothing.
  const std::string& UpjongCode() const { return FUpjongCode; }
  void SetUpjongCode(const std::string& value);
  const TUpjongItemPtr& UpjongItem() const { return FUpjongItem; }

  // Keyed by the day of T; an entry with T <= 1 is ignored. A new day goes to the end when
  // isAddMode, else first.
  void AddOrUpdate(const TJisuSPData& data, bool isBatch, bool isAddMode);
  // The item's 400 newest days; nothing for null.
  void AddOrUpdate(const TDailyJisuSPItemPtr& item, bool isBatch);
  void Remove(TDateTime date);
  void Remove(const TJisuSPData& data) { Remove(data.T); }
  // Rows, keys and the sector.
  void ClearEx();

  const TDailyJisuSPVSTClick& OnClick() const { return FOnClick; }
  void SetOnClick(TDailyJisuSPVSTClick value) { FOnClick = std::move(value); }
  const TDailyJisuSPVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TDailyJisuSPVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  void LoadRows() override;
  TDateTime KeyOf(const TNodeData& row) const override { return platform::DateOf(row.Data.T); }
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTPaintText(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                    TColumnIndex column, TVSTTextType textType) override;
  void VSTBeforeCellPaint(TBaseVirtualTree* sender, TCanvas* targetCanvas, PVirtualNode node,
                          TColumnIndex column, TVTCellPaintMode cellPaintMode,
                          const TRect& cellRect, TRect& contentRect) override;
  void VSTClick(TBaseVirtualTree* sender) override;
  void VSTFocusChanged(TBaseVirtualTree* sender, PVirtualNode node, TColumnIndex column) override;

 private:
  std::string FUpjongCode;
  // Shared with UpjongItems: a reload of the sectors frees its own copy, not this one.
  TUpjongItemPtr FUpjongItem;
  TDailyJisuSPVSTClick FOnClick;
  TDailyJisuSPVSTDblClick FOnDblClick;  // kept for the window; the list never raises it
};

}  // namespace Client::VST
