#pragma once
// TPFTurnAroundLogicVST: the turnaround list, the earnings-capture list over the turnaround
// logic's collection (PFTurnAroundLogicItems, DataId 152). GUI thread only.

#include "app/views/perf_gold_logic_vst.h"

using TPFTurnAroundLogicVSTBase =
    TPerfLogicVST<Data::Items::Shared::TPFTurnAroundLogicData,
                  Data::Items::Shared::TPFTurnAroundLogicItems>;

class TPFTurnAroundLogicVST : public TPFTurnAroundLogicVSTBase {
 public:
  using TPFTurnAroundLogicVSTClick = TOnClick;
  using TPFTurnAroundLogicVSTDblClick = TOnDblClick;

  explicit TPFTurnAroundLogicVST(TVirtualStringTree* vst);
  ~TPFTurnAroundLogicVST() override;
};
