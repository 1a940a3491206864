#pragma once
// The caller-filled lists of the rank-logic window: their designed trees and what the window
// hands them, its load procedures, its item-change procedure and its callbacks for the
// operating-margin columns 36-38 ("영업이익", "분기", "영업이익률").

#include "app/foundation/data/shared_lists.h"
#include "app/views/custom_stock_vst.h"
#include "app/views/custom_vst.h"

namespace platform::qt {
class TVirtualStringTree;
}

using TTopBizProfitsVST = Client::VST::Custom::TCustomVST<Data::Items::Shared::TTopBizProfitsData>;

// The family's 36 columns (0 and 2-8 shown).
void DesignTopDeclineVST(platform::qt::TVirtualStringTree& tree);
// The family's 36 columns and 36-38, shown.
void DesignTopBizProfitsVST(platform::qt::TVirtualStringTree& tree);

// Every stock of the top-decline collection.
void TopDeclineLoadProc(Client::VST::CustomStock::TCustomStockVST& list);
// Every item of the top-business-profit collection, without highlight.
void TopBizProfitsLoadProc(TTopBizProfitsVST& list);
// The changed item decoded from the message's array (a record that does not decode is
// ignored): added or updated with highlight, or removed.
void TopBizProfitsItemChangeProc(TTopBizProfitsVST& list, const TMsgCustomItemChange& message);
// Texts, order and colours of columns 36-38.
TTopBizProfitsVST::TVSTEvents TopBizProfitsVSTEvents();
