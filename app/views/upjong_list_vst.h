#pragma once
// TUpjongListVST: the sectors of one market (UpjongItems) for the sector completion list and the
// sector picker dialog, filtered as the user types. Empty until the window loads a market; rows
// share the collection's items, so a reload of the collection leaves them valid. GUI thread only.

#include <functional>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/views/picker_vst.h"

namespace Client::VST {

struct TUpjongListNodeData {
  TCustomItemPtr<Data::Items::TUpjongData> UpjongItem;
};

class TUpjongListVST final : public TPickerVST<TUpjongListNodeData> {
 public:
  using TUpjongItemPtr = TCustomItemPtr<Data::Items::TUpjongData>;
  using TUpjongVSTDblClick = std::function<void(const TUpjongItemPtr& item)>;

  explicit TUpjongListVST(TVirtualStringTree* vst);
  ~TUpjongListVST() override;

  // Clears and adds the named sectors of the market, inside one tree update.
  void LoadData(Data::Types::TMarketType marketType);
  // The focused row's sector; null when no row is focused.
  TUpjongItemPtr FocusedUpjong() const;
  const TUpjongVSTDblClick& OnDblClick() const { return FOnDblClick; }
  void SetOnDblClick(TUpjongVSTDblClick value) { FOnDblClick = std::move(value); }

 protected:
  std::string CodeOf(const TUpjongListNodeData& row) const override;
  std::string NameOf(const TUpjongListNodeData& row) const override;
  void VSTCompareNodes(TBaseVirtualTree* sender, PVirtualNode node1, PVirtualNode node2,
                       TColumnIndex column, int& result) override;
  void VSTGetCellText(TBaseVirtualTree* sender, TVSTGetCellTextEventArgs& e) override;
  void VSTDblClick(TBaseVirtualTree* sender) override;

 private:
  TUpjongVSTDblClick FOnDblClick;
};

}  // namespace Client::VST
