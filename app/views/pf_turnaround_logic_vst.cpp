/*
 * Binds the shared logic list to the turnaround collection; its members are instantiated with the
 * earnings-capture list.
 */
#include "app/views/pf_turnaround_logic_vst.h"

TPFTurnAroundLogicVST::TPFTurnAroundLogicVST(TVirtualStringTree* vst)
    : TPFTurnAroundLogicVSTBase(vst, "TPFTurnAroundLogicVST",
                                Data::Items::Shared::PFTurnAroundLogicItems()) {}

TPFTurnAroundLogicVST::~TPFTurnAroundLogicVST() { Teardown(); }
