#pragma once
// TClientCoreShared (ClientCoreShared()): where the client core hands the data-item frames of
// DataIds it keeps no collection for. The typed operations do nothing in this program; the array
// forms unpack the data of commands 192, 198 and 196 and call them. Stateless; user-interface
// thread.

#include <string>

#include "app/foundation/data/login_push_types.h"
#include "app/foundation/json_types.h"

class TClientCoreShared {
 public:
  // The typed forms.
  void ProcessDataItems(int dataId, const TJsonArray& dataJA, const std::string& toChannelId,
                        const std::string& fromChannelId);
  void ProcessDataItem(int dataId, const std::string& itemId, const TJsonArray& dataJA, int extraI,
                       const std::string& toChannelId, const std::string& fromChannelId);
  void ProcessDataItemChange(int dataId, const std::string& itemId, TItemChangeType changeType,
                             const TJsonArray& dataJA, const std::string& toChannelId,
                             const std::string& fromChannelId);

  // The whole data array: [DataId, items] (192, also logged), [DataId, ItemId, item, ExtraI]
  // (198), [DataId, ItemId, ChangeType, item] (196). A shorter array does nothing; an element of
  // the wrong kind raises.
  void ProcessDataItems(const TJsonArray& dataJA, const std::string& toChannelId,
                        const std::string& fromChannelId);
  void ProcessDataItem(const TJsonArray& dataJA, const std::string& toChannelId,
                       const std::string& fromChannelId);
  void ProcessDataItemChange(const TJsonArray& dataJA, const std::string& toChannelId,
                             const std::string& fromChannelId);
};

// Created on first use, freed at program end.
TClientCoreShared& ClientCoreShared();
