#pragma once
// What the client core does with the generic data-item commands of each DataId (folder-internal):
// 192 replaces a list, 196 applies one change, 198 adds or updates one item, 195 merges the
// newest value into one item. A route names its collection's operations; a null one means the
// command has no effect on that DataId. User-interface thread.

#include <string>
#include <string_view>

#include "app/foundation/data/frame_value.h"  // values travel by value: folder-internal header
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/json_types.h"

namespace client_detail {

// 196 and 198 read from a frame of the fast parser, for the lists whose records read from it.
// Each does what its TDataItemRoute function does, or nothing and answers false when the item
// does not read, so that the frame can take the document road, which then does what it does with
// it. Null where the records take only the document road.
struct TFrameItemRoute {
  // 196 as Change.
  bool (*Change)(TItemChangeType changeType, Data::Types::TFrameValue itemJA,
                 std::string_view itemId);
  // 198 as Item.
  bool (*Item)(Data::Types::TFrameValue itemJA);
};

struct TDataItemRoute {
  // 192: the list's whole content.
  void (*Items)(int dataId, const TJsonArray& itemsJA);
  // 196: an add-or-update (icAdd, icUpdate) from itemJA or a removal of itemId.
  void (*Change)(int dataId, TItemChangeType changeType, const TJsonArray& itemJA,
                 const std::string& itemId);
  // 198: one item with the frame's ExtraI.
  void (*Item)(int dataId, const TJsonArray& itemJA, int extraI);
  // 195: the newest value of the item of itemId.
  void (*Newest)(int dataId, const std::string& itemId, const TJsonArray& valueJA);
  TFrameItemRoute Frame{};
};

// The route of a DataId; null for one that the core keeps no collection for (those frames go to
// ClientCoreShared()). The new-high lists (110 to 117) and the sector charts (10000 to 20000)
// share one route each; 242 has a route that does nothing.
const TDataItemRoute* FindDataItemRoute(int dataId);

}  // namespace client_detail
