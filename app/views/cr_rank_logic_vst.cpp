/*
 * Connects the change-rate rank list to its data messages: one loads the whole list, one applies a
 * single item's change, and a begin/end pair brackets a group of changes. The constructor then
 * sets the initial sort order.
 */
#include "app/views/cr_rank_logic_vst.h"

TRankListConfig RankLogicConfig(const char* name) {
  return {.Name = name,
          .AutoRefreshSortIntervalMs = 10000,
          .DebugColumns = {{9, 35}},
          .StateHint = true};
}

TCRRankLogicVST::TCRRankLogicVST(TVirtualStringTree* vst)
    : TRankLogicVST(vst, RankLogicConfig("TCRRankLogicVST")) {
  FColumnOptions.BoldFlowColumns = 1u << 2;
  FSubscriptions.Add<Data::Items::TMsgCRRankLogicItemsLoaded>(
      [this](const Data::Items::TMsgCRRankLogicItemsLoaded&) {
        LoadData(Data::Items::CRRankLogicItems());
      });
  FSubscriptions.Add<Data::Items::TMsgCRRankLogicItemChange>(
      [this](const Data::Items::TMsgCRRankLogicItemChange& message) { ApplyItemChange(message); });
  FSubscriptions.Add<Data::Items::TMsgCRRankLogicItemsBeginUpdate>(
      [this](const Data::Items::TMsgCRRankLogicItemsBeginUpdate&) {
        // The begin and end handlers test the same pointer, so their calls stay balanced.
        if (FVST != nullptr) BeginUpdate();
      });
  FSubscriptions.Add<Data::Items::TMsgCRRankLogicItemsEndUpdate>(
      [this](const Data::Items::TMsgCRRankLogicItemsEndUpdate&) {
        if (FVST != nullptr) EndUpdate();
      });
  // The subscriptions above are made even without a tree; the header settings below need one.
  if (FVST == nullptr) return;
  FVST->Header().SetSortColumn(5);
  FVST->Header().SetSortDirection(TSortDirection::sdDescending);
}

TCRRankLogicVST::~TCRRankLogicVST() { Teardown(); }
