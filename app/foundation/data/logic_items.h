#pragma once
// The two lists of the server's screening results: the chart-pattern picks (DataId 12) and the
// investor-flow picks (DataId 10), which also carry the stock's investor flows. Both are keyed
// collections (custom_items.h) by stock code that announce every change, whole-list step and load
// through messages of their own (not TMsgCustomItemChange), sent with the list as the sender.
// Process-wide through their accessors; used from the user-interface thread.

#include <span>
#include <string>
#include <utility>

#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/logic_types.h"
#include "app/foundation/data/server_lists.h"  // TServerListInfo
#include "app/foundation/json_types.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"

namespace Data::Items {

using Logic::Types::TLogicResult;

inline constexpr int kSPLogicDataId = 10;
inline constexpr int kVPLogicDataId = 12;

// Both lists, in DataId order, for the routing of whole lists and pushed changes.
std::span<const TServerListInfo> LogicLists();

// ----- Records -----

// A chart-pattern pick: [FStockCode, [TLogicResult form]].
struct TVPLogicData {
  std::string FStockCode;
  TLogicResult FLogicResult;
  platform::TDateTime FDeleteTimeStamp = 0;  // for the list's owners; not in the form
};

// An investor-flow pick: [FStockCode, [TSPData full form], [TLogicResult form]].
struct TSPLogicData {
  std::string FStockCode;
  Data::Types::TSPData FSPData;
  TLogicResult FLogicResult;
  platform::TDateTime FDeleteTimeStamp = 0;  // as above
};

// An array shorter than the form (2 and 3 elements) reads as an empty record, key ''. A nested
// form of the wrong kind raises EJsonConvertError.
struct TVPLogicTraits {
  static std::string Key(const TVPLogicData& data) { return data.FStockCode; }
  static void ToJA(const TVPLogicData& data, TJsonArray& ja);
  static TVPLogicData FromJA(const TJsonArray& ja);
  static bool IsSame(const TVPLogicData& a, const TVPLogicData& b) {
    return a.FStockCode == b.FStockCode && a.FLogicResult.IsSame(b.FLogicResult);
  }
};
struct TSPLogicTraits {
  static std::string Key(const TSPLogicData& data) { return data.FStockCode; }
  static void ToJA(const TSPLogicData& data, TJsonArray& ja);
  static TSPLogicData FromJA(const TJsonArray& ja);
  static bool IsSame(const TSPLogicData& a, const TSPLogicData& b) {
    return a.FStockCode == b.FStockCode && a.FSPData.IsSame(b.FSPData) &&
           a.FLogicResult.IsSame(b.FLogicResult);
  }
};

// ----- Messages -----

// One item changed; Item is the list's own item (for a removal it has just left the list), the
// stock code empty for a null item.
template <class T>
class TMsgLogicItemChange : public platform::TMessageBase {
 public:
  TMsgLogicItemChange(std::string stockCode, TItemChangeType changeType, TCustomItemPtr<T> item)
      : StockCode(std::move(stockCode)), ChangeType(changeType), Item(std::move(item)) {}

  std::string StockCode;
  TItemChangeType ChangeType;
  TCustomItemPtr<T> Item;
};

class TMsgVPLogicItemChange : public TMsgLogicItemChange<TVPLogicData> {
 public:
  using TMsgLogicItemChange::TMsgLogicItemChange;
};
class TMsgVPLogicItemsBeginUpdate : public platform::TMessageBase {};
class TMsgVPLogicItemsEndUpdate : public platform::TMessageBase {};
class TMsgVPLogicItemsLoaded : public platform::TMessageBase {};

class TMsgSPLogicItemChange : public TMsgLogicItemChange<TSPLogicData> {
 public:
  using TMsgLogicItemChange::TMsgLogicItemChange;
};
class TMsgSPLogicItemsBeginUpdate : public platform::TMessageBase {};
class TMsgSPLogicItemsEndUpdate : public platform::TMessageBase {};
class TMsgSPLogicItemsLoaded : public platform::TMessageBase {};

// ----- Lists -----

// The begin and end steps only send their messages (FromJA still replaces the whole list by mark
// and sweep); Load is the collection's, so a load announces what it adds.
class TVPLogicItems final : public TCustomItems<TVPLogicData, TVPLogicTraits> {
 public:
  TVPLogicItems();
  ~TVPLogicItems() override;

  void SendMsgItemChange(TItemChangeType changeType, const ItemPtr& item) override;
  // Sends nothing: the list announces its own items only.
  void SendMsgItemChange(TItemChangeType, const TVPLogicData&) override {}
  void BeginUpadate() override;
  void EndUpdate() override;
  void SendMsgItemsLoaded() override;

 protected:
  void AnnounceChange(TItemChangeType changeType, const ItemPtr& item) override {
    SendMsgItemChange(changeType, item);
  }
};

class TSPLogicItems final : public TCustomItems<TSPLogicData, TSPLogicTraits> {
 public:
  TSPLogicItems();
  ~TSPLogicItems() override;

  void SendMsgItemChange(TItemChangeType changeType, const ItemPtr& item) override;
  void SendMsgItemChange(TItemChangeType, const TSPLogicData&) override {}
  void BeginUpadate() override;
  void EndUpdate() override;
  void SendMsgItemsLoaded() override;

 protected:
  void AnnounceChange(TItemChangeType changeType, const ItemPtr& item) override {
    SendMsgItemChange(changeType, item);
  }
};

// ----- Process-wide lists (user-interface thread) -----
TVPLogicItems& VPLogicItems();
TSPLogicItems& SPLogicItems();

}  // namespace Data::Items
