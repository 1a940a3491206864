#pragma once
// The user's three watch lists (groups 0, 1, 2; DataIds 5100, 5101, 5102) as the member server
// keeps them: ordered rows, at most 100 each, a row a stock or a blank separator. A row's index is
// its key, so every insertion, removal or move renumbers the rows 0, 1, 2, ... and replaces the
// content in one announced batch. The member-service client applies the server's replies here;
// views and windows read the lists and follow their messages. User-interface thread: each list
// locks itself per call, not across a batch; the core's lock guards only its dictionary.

#include "app/foundation/data/custom_items.h"
#include "app/foundation/json_types.h"
#include "platform/message_manager.h"
#include "platform/weak_ptr.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Shared::Data::Items {

inline constexpr int kWatchStockDataIdBase = 5100;
inline constexpr int kWatchStockGroupCount = 3;
inline constexpr int kMaxWatchStockRows = 100;

enum class TWatchStockNodeType { ntStock = 0, ntBlank = 1 };

// One row: [Idx, StockCode, AvgPrice, Memo, IsHighlighted (0 or 1), NodeType, BlankText]; an
// array of fewer than seven elements reads as the empty record.
struct TWatchStockData {
  int Idx = 0;            // the row's position, 0 first
  std::string StockCode;  // empty for a blank row
  int AvgPrice = 0;       // the user's purchase price, 0 when none
  TWatchStockNodeType NodeType = TWatchStockNodeType::ntStock;
  std::string Memo;
  bool IsHighlighted = false;
  std::string BlankText;  // the text of a blank row

  static TWatchStockData Create(int idx, std::string stockCode, TWatchStockNodeType nodeType,
                                int avgPrice, std::string memo, bool isHighlighted,
                                std::string blankText);
  void Clear() { *this = TWatchStockData(); }
  // (currPrice - AvgPrice) / AvgPrice x 100; 0 when either is not positive.
  double GetPercnt(int currPrice) const;

  // The index in decimal.
  std::string Key() const;
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson(bool compact) const;
  // Every field but BlankText.
  bool IsSame(const TWatchStockData& other) const;
};

// Sent by the member-service client after it applied an insertion.
class TMsgWatchStockAfterInsert : public platform::TMessageBase {
 public:
  TMsgWatchStockAfterInsert(int dataId, int idx) : DataId(dataId), Idx(idx) {}
  int DataId;
  int Idx;  // the inserted row's position
};

// Sent by MoveEx once the row is in its new place.
class TMsgWatchStockAfterMove : public platform::TMessageBase {
 public:
  TMsgWatchStockAfterMove(int dataId, int idx) : DataId(dataId), Idx(idx) {}
  int DataId;
  int Idx;  // the moved row's new position
};

class TWatchStockItems final : public TCustomItemsWithMsg<TWatchStockData> {
  using Base = TCustomItemsWithMsg<TWatchStockData>;

 public:
  explicit TWatchStockItems(int dataId);
  ~TWatchStockItems() override;

  static std::string Key(int idx);
  static std::string Key(const TWatchStockData& data) { return Key(data.Idx); }

  // Fewer than 100 rows.
  bool CanInsert() const;
  bool ExistsStockCode(const std::string& stockCode) const;
  // The stock rows (blank rows not counted).
  int StockCount() const { return FStockCount.load(); }
  // An empty stock row of that code at the place after the last row.
  TWatchStockData NewStockData(const std::string& stockCode) const;

  // Inserts data at its Idx (first when negative, appended beyond the last row), the rows from
  // there on move down; nothing at all when the list holds 100 rows.
  void InsertEx(const TWatchStockData& data);
  // A stock row (memo = the stock's name) or a blank row at the target's place, the target moving
  // down; appended when target is null.
  void InsertEx(const ItemPtr& targetItem, const std::string& stockCode,
                const std::string& stockName);
  void InsertBlank(const ItemPtr& targetItem, const std::string& blankText);

  // Stores data as the row of its index, without renumbering (a row of a new index is added).
  void ReplaceEx(const TWatchStockData& data);
  void ReplaceEx(int idx, const std::string& stockCode, const std::string& stockName);
  // Only when targetItem is set and holds another stock code.
  void ReplaceEx(const ItemPtr& targetItem, const std::string& stockCode,
                 const std::string& stockName);

  // Removes the row of data's Idx (nothing else of data is compared) and renumbers.
  void RemoveEx(const TWatchStockData& data);
  // Removes every stock row of that code and renumbers.
  void RemoveAllStock(const std::string& stockCode);

  // Queues the move to the user-interface loop and returns; the work runs on a later turn of the
  // loop, also when called there. The row of sourceIdx ends at targetIdx (a position after its
  // removal: first when negative, last beyond the end) and TMsgWatchStockAfterMove follows; a
  // missing source row does nothing.
  void MoveEx(int sourceIdx, int targetIdx);

  // Orders the list by Idx, or with the comparer (nothing for an empty one).
  void Sort();
  void Sort(const TSortProc& comparer);
  // Sort, then each row in turn is removed and added again with the index of its place.
  void RebuildIdx();
  void RebuildStockCount();

  // The count follows every change, also those made with the announcements off.
  bool FromJA(const TJsonArray& ja) override;
  void Load() override;
  void Clear(bool disableEvent) override;

 private:
  void Move(int sourceIdx, int targetIdx);
  // The batch of every reordering operation: the rows sorted by Idx, edited, renumbered and
  // stored in one announced replacement.
  template <class Edit>
  void ReplaceRows(Edit edit);

  std::atomic<int> FStockCount{0};
  // A queued move of a list that is gone does nothing.
  platform::WeakFactory<TWatchStockItems> FWeak{this};
};

class TWatchStockItemsCore {
 public:
  using TItemsIter = std::function<void(TWatchStockItems* items)>;
  using TIterate = std::function<void(TWatchStockItems& items, bool& stop)>;

  // The three groups, numbers 0..2.
  TWatchStockItemsCore();
  TWatchStockItemsCore(const TWatchStockItemsCore&) = delete;
  TWatchStockItemsCore& operator=(const TWatchStockItemsCore&) = delete;

  // 5100 + no.
  static int GetDataId(int no);
  // The group of that number; null outside 0..2.
  TWatchStockItems* ItemsByNo(int no) const;
  // The group of that DataId; null for another.
  TWatchStockItems* Items(int dataId) const;
  // Calls iter with the group (null for another DataId) while holding the core's lock.
  void Items(int dataId, const TItemsIter& iter) const;
  // Calls iter per group in DataId order until it sets stop, holding the core's lock.
  void Iterate(const TIterate& iter) const;
  // Empties every group with announcements and marks it not yet received.
  void Clear();
  bool ExistsStock(const std::string& stockCode) const;

 private:
  mutable std::recursive_mutex FLock;                     // guards FDic
  std::map<int, std::unique_ptr<TWatchStockItems>> FDic;  // DataId -> group, owned
};

TWatchStockItemsCore& WatchStockItemsCore();

}  // namespace Shared::Data::Items
