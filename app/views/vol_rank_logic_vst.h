#pragma once
// TVolRankLogicVST: the volume rank, one row per stock of VolRankLogicItems (DataId 15), sorted
// by volume descending and re-sorted every 10 s. A change notice is looked up in the collection
// by its item id, so a notice for a stock the collection no longer holds changes nothing. GUI
// thread only.

#include "app/views/cr_rank_logic_vst.h"

class TVolRankLogicVST : public TRankLogicVST<Data::Items::TVolRankLogicData> {
 public:
  using TVolRankLogicVSTClick = TOnClick;
  using TVolRankLogicVSTDblClick = TOnDblClick;

  explicit TVolRankLogicVST(TVirtualStringTree* vst);
  ~TVolRankLogicVST() override;

  int DataId() const { return FDataId; }
  void LoadData();

 private:
  int FDataId = Data::Items::kVolRankLogicDataId;
};
