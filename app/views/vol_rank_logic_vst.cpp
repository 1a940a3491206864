/*
 * Ties the shared rank list to the volume rank collection: notices with its DataId reload the list
 * or change one row, and the header starts on column 8, descending.
 */
#include "app/views/vol_rank_logic_vst.h"

TVolRankLogicVST::TVolRankLogicVST(TVirtualStringTree* vst)
    : TRankLogicVST(vst, RankLogicConfig("TVolRankLogicVST")) {
  FColumnOptions.BoldFlowColumns = 1u << 2;
  SubscribeItems([this](int dataId) { return dataId == FDataId; }, [this] { LoadData(); },
                 [this](const TMsgCustomItemChange& message) {
                   if (message.ChangeType == TItemChangeType::icRemove) {
                     Remove(message.ItemId);
                     return;
                   }
                   // The notice supplies only the key; the record shown is the collection's
                   // current one.
                   const TItemPtr item = Data::Items::VolRankLogicItems().Item(message.ItemId);
                   if (!item) return;
                   AddOrUpdate(item, true);
                   Filter();
                 },
                 true);
  // Without a tree the subscriptions above remain, and only the header setup is skipped.
  if (FVST == nullptr) return;
  FVST->Header().SetSortColumn(8);
  FVST->Header().SetSortDirection(TSortDirection::sdDescending);
}

TVolRankLogicVST::~TVolRankLogicVST() { Teardown(); }

void TVolRankLogicVST::LoadData() { TRankLogicVST::LoadData(Data::Items::VolRankLogicItems()); }
