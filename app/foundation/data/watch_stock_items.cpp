/*
 * Keeps watch-list rows keyed by their own index, which means that a change of order rewrites the
 * list. InsertEx, RemoveEx and RemoveAllStock each pass an edit to ReplaceRows, which copies the
 * rows out, sorts, edits and renumbers them, and stores them back as one update. Move is built
 * from a removal and an insertion, while ReplaceEx bypasses the renumbering and touches a single
 * key. The stock count is recomputed from the rows by the change callback and after bulk loads and
 * clears. TWatchStockItemsCore owns the lists and finds them by DataId.
 */
#include "app/foundation/data/watch_stock_items.h"

#include "app/foundation/data/positional_ja.h"
#include "app/foundation/json_util.h"
#include "app/foundation/sys_utils.h"
#include "platform/format.h"
#include "platform/singletons.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace Shared::Data::Items {

using namespace ::Data::Types::positional;

namespace {

// The number of elements ToJA writes and the least FromJA accepts; a longer array is read too, its
// extra elements ignored. A new field has to change all three together.
constexpr size_t kWatchStockArrayCount = 7;

TWatchStockData StockRow(int idx, const std::string& stockCode, const std::string& stockName) {
  return TWatchStockData::Create(idx, stockCode, TWatchStockNodeType::ntStock, 0, stockName, false,
                                 "");
}

// Clears the owner's batch flag at the end of an operation, whatever happens.
class TBatchScope {
 public:
  explicit TBatchScope(TCustomItemsBase& items) : items_(items) { items_.SetIsBatch(true); }
  ~TBatchScope() { items_.SetIsBatch(false); }
  TBatchScope(const TBatchScope&) = delete;
  TBatchScope& operator=(const TBatchScope&) = delete;

 private:
  TCustomItemsBase& items_;
};

}  // namespace

// ----- TWatchStockData -----

TWatchStockData TWatchStockData::Create(int idx, std::string stockCode,
                                        TWatchStockNodeType nodeType, int avgPrice,
                                        std::string memo, bool isHighlighted,
                                        std::string blankText) {
  TWatchStockData data;
  data.Idx = idx;
  data.StockCode = std::move(stockCode);
  data.NodeType = nodeType;
  data.AvgPrice = avgPrice;
  data.Memo = std::move(memo);
  data.IsHighlighted = isHighlighted;
  data.BlankText = std::move(blankText);
  return data;
}

double TWatchStockData::GetPercnt(int currPrice) const {
  // Keeps a zero AvgPrice out of the division below.
  if (AvgPrice <= 0 || currPrice <= 0) return 0;
  // The cast comes before the division, which would otherwise drop the fraction: bought at 10000
  // and now 10500 gives 500 / 10000 x 100 = 5, where integer division would give 0.
  return static_cast<double>(currPrice - AvgPrice) / AvgPrice * 100;
}

std::string TWatchStockData::Key() const { return TWatchStockItems::Key(Idx); }

void TWatchStockData::FromJA(const TJsonArray& ja) {
  // Runs before the length check, so a short array leaves an empty record and not the previous
  // row.
  Clear();
  if (Count(ja) < kWatchStockArrayCount) return;
  Idx = Int(ja, 0);
  StockCode = Text(ja, 1);
  AvgPrice = Int(ja, 2);
  Memo = Text(ja, 3);
  IsHighlighted = Bool(ja, 4);
  NodeType = static_cast<TWatchStockNodeType>(Int(ja, 5));
  BlankText = Text(ja, 6);
}

void TWatchStockData::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  ja.push_back(Idx);
  ja.push_back(StockCode);
  ja.push_back(AvgPrice);
  ja.push_back(Memo);
  ja.push_back(BoolToInt(IsHighlighted));
  ja.push_back(static_cast<int>(NodeType));
  ja.push_back(BlankText);
}

TJsonArray TWatchStockData::ToJA() const {
  // Made explicitly as an array, because a default-constructed JSON value is null.
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TWatchStockData::ToJson(bool compact) const {
  return TJsonUtil::ToText(ToJA(), !compact);
}

bool TWatchStockData::IsSame(const TWatchStockData& other) const {
  return Idx == other.Idx && StockCode == other.StockCode && AvgPrice == other.AvgPrice &&
         Memo == other.Memo && IsHighlighted == other.IsHighlighted && NodeType == other.NodeType;
}

// ----- TWatchStockItems -----

TWatchStockItems::TWatchStockItems(int dataId)
    : Base(dataId, "TWatchStockItems", kMaxWatchStockRows, [this](TItemChangeType, const ItemPtr&) {
        if (!IsDestroying()) RebuildStockCount();
      }) {}

// The callback counts rows of this list: the last removals run while it still exists.
TWatchStockItems::~TWatchStockItems() { DestroyItems(); }

std::string TWatchStockItems::Key(int idx) { return platform::Format("%d", idx); }

bool TWatchStockItems::CanInsert() const {
  std::scoped_lock lock(FLock);
  return Count() < kMaxWatchStockRows;
}

bool TWatchStockItems::ExistsStockCode(const std::string& stockCode) const {
  for (const ItemPtr& item : ToArray()) {
    const TWatchStockData& row = item->Data();
    // The type test keeps an empty stockCode from matching blank rows, whose code is empty as
    // well.
    if (row.NodeType == TWatchStockNodeType::ntStock && row.StockCode == stockCode) return true;
  }
  return false;
}

TWatchStockData TWatchStockItems::NewStockData(const std::string& stockCode) const {
  TWatchStockData data;
  data.NodeType = TWatchStockNodeType::ntStock;
  data.StockCode = stockCode;
  // Rows are numbered from 0, so the count is the next free index: with rows 0, 1 and 2 the new
  // row gets 3.
  data.Idx = Count();
  return data;
}

// The edit receives a sorted copy that still carries the old indexes, and may leave gaps or
// duplicates in them. Removing B from A0, B1, C2 leaves A0, C2, which is then stored as A0, C1.
template <class Edit>
void TWatchStockItems::ReplaceRows(Edit edit) {
  TBatchScope batch(*this);
  std::vector<TWatchStockData> rows;
  for (const ItemPtr& item : ToArray()) rows.push_back(item->Data());
  // InsertEx uses Idx as an offset into this vector, which is right only when the rows are in
  // index order.
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const TWatchStockData& a, const TWatchStockData& b) { return a.Idx < b.Idx; });
  edit(rows);
  // Has to happen before storing, since the key is made from Idx: after an insertion at 1 two rows
  // carry index 1, and they would share one key.
  for (size_t i = 0; i < rows.size(); ++i) rows[i].Idx = static_cast<int>(i);
  BeginUpadate();
  for (const TWatchStockData& row : rows) AddOrUpdate(row);
  EndUpdate();
}

void TWatchStockItems::InsertEx(const TWatchStockData& data) {
  if (Count() >= kMaxWatchStockRows) return;
  ReplaceRows([&data](std::vector<TWatchStockData>& rows) {
    // The negative case must be tested first: cast to size_t, -1 becomes a huge number and the row
    // would be appended instead of put in front.
    if (data.Idx < 0) {
      rows.insert(rows.begin(), data);
    } else if (static_cast<size_t>(data.Idx) < rows.size()) {
      rows.insert(rows.begin() + data.Idx, data);
    } else {
      rows.push_back(data);
    }
  });
}

void TWatchStockItems::InsertEx(const ItemPtr& targetItem, const std::string& stockCode,
                                const std::string& stockName) {
  // Without a target the count serves as the index, which leads InsertEx to its append branch.
  const int idx = targetItem ? targetItem->Data().Idx : Count();
  InsertEx(StockRow(idx, stockCode, stockName));
}

void TWatchStockItems::InsertBlank(const ItemPtr& targetItem, const std::string& blankText) {
  const int idx = targetItem ? targetItem->Data().Idx : Count();
  InsertEx(TWatchStockData::Create(idx, "", TWatchStockNodeType::ntBlank, 0, "", false, blankText));
}

void TWatchStockItems::ReplaceEx(const TWatchStockData& data) {
  Remove(Key(data.Idx));
  AddOrUpdate(data);
}

void TWatchStockItems::ReplaceEx(int idx, const std::string& stockCode,
                                 const std::string& stockName) {
  // The row is built from scratch, so the old row's AvgPrice and highlight are not carried over.
  ReplaceEx(StockRow(idx, stockCode, stockName));
}

void TWatchStockItems::ReplaceEx(const ItemPtr& targetItem, const std::string& stockCode,
                                 const std::string& stockName) {
  // Choosing the stock that is already there returns early, which preserves its AvgPrice, Memo and
  // highlight.
  if (!targetItem || targetItem->Data().StockCode == stockCode) return;
  ReplaceEx(targetItem->Data().Idx, stockCode, stockName);
}

void TWatchStockItems::RemoveEx(const TWatchStockData& data) {
  const int idx = data.Idx;
  ReplaceRows([idx](std::vector<TWatchStockData>& rows) {
    // Compares the old indexes, as ReplaceRows renumbers only after the edit.
    std::erase_if(rows, [idx](const TWatchStockData& row) { return row.Idx == idx; });
  });
}

// The list is rewritten even when no row has that code.
void TWatchStockItems::RemoveAllStock(const std::string& stockCode) {
  ReplaceRows([&stockCode](std::vector<TWatchStockData>& rows) {
    std::erase_if(rows, [&stockCode](const TWatchStockData& row) {
      return row.NodeType == TWatchStockNodeType::ntStock && row.StockCode == stockCode;
    });
  });
}

void TWatchStockItems::MoveEx(int sourceIdx, int targetIdx) {
  // Both indexes are captured as numbers, so sourceIdx means whichever row holds that index when
  // the queued call runs, not when it was queued.
  AsyncCallEx(0, FWeak.Bind([this, sourceIdx, targetIdx] { Move(sourceIdx, targetIdx); }));
}

void TWatchStockItems::Move(int sourceIdx, int targetIdx) {
  const ItemPtr item = Item(Key(sourceIdx));
  if (!item) return;
  SetIsBatch(true);
  TWatchStockData row = item->Data();
  // Removing first makes targetIdx a position in the shortened list: moving 0 to 2 in A, B, C, D
  // leaves B, C, D and then gives B, C, A, D. It also frees a place, so InsertEx does not refuse
  // the row when the list was full.
  RemoveEx(row);
  row.Idx = targetIdx;
  InsertEx(row);
  const TMsgWatchStockAfterMove message(DataId(), targetIdx);
  platform::TMessageManager::DefaultManager().SendMessage(Sender(), message);
}

void TWatchStockItems::Sort() {
  Sort([](const ItemPtr& a, const ItemPtr& b) {
    const int x = a->Data().Idx;
    const int y = b->Data().Idx;
    // Compares instead of subtracting, as a difference of two ints can overflow.
    return x < y ? -1 : (x > y ? 1 : 0);
  });
}

void TWatchStockItems::Sort(const TSortProc& comparer) {
  if (!comparer) return;
  SortList(comparer);
}

void TWatchStockItems::RebuildIdx() {
  // In ascending order a row's new place is never above its old index, so it cannot take the key
  // of a row still to come: 0, 2, 5 become 0, 1, 2. This relies on indexes that are distinct and
  // not negative.
  Sort();
  int place = 0;
  for (const ItemPtr& item : ToArray()) {
    TWatchStockData row = item->Data();
    Remove(item);
    row.Idx = place++;
    AddOrUpdate(row);
  }
}

void TWatchStockItems::RebuildStockCount() {
  int count = 0;
  for (const ItemPtr& item : ToArray()) {
    if (item->Data().NodeType == TWatchStockNodeType::ntStock) ++count;
  }
  // Counted in a local and stored once, so StockCount never returns a partial count.
  FStockCount.store(count);
}

bool TWatchStockItems::FromJA(const TJsonArray& ja) {
  const bool ok = Base::FromJA(ja);
  // Done whatever ok says, so the count matches the rows the base call left behind.
  RebuildStockCount();
  return ok;
}

void TWatchStockItems::Load() {
  Base::Load();
  RebuildStockCount();
}

void TWatchStockItems::Clear(bool disableEvent) {
  Base::Clear(disableEvent);
  RebuildStockCount();
}

// ----- TWatchStockItemsCore -----

TWatchStockItemsCore::TWatchStockItemsCore() {
  std::scoped_lock lock(FLock);
  for (int no = 0; no < kWatchStockGroupCount; ++no) {
    const int dataId = GetDataId(no);
    // The dictionary is filled only here and no entry is removed later, so pointers returned by
    // Items stay valid as long as the core exists.
    FDic.emplace(dataId, std::make_unique<TWatchStockItems>(dataId));
  }
}

int TWatchStockItemsCore::GetDataId(int no) { return kWatchStockDataIdBase + no; }

TWatchStockItems* TWatchStockItemsCore::ItemsByNo(int no) const {
  if (no < 0 || no >= kWatchStockGroupCount) return nullptr;
  return Items(GetDataId(no));
}

TWatchStockItems* TWatchStockItemsCore::Items(int dataId) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(dataId);
  return it == FDic.end() ? nullptr : it->second.get();
}

void TWatchStockItemsCore::Items(int dataId, const TItemsIter& iter) const {
  if (!iter) return;
  std::scoped_lock lock(FLock);
  // Items locks FLock again on the same thread, which works only because the mutex is recursive.
  iter(Items(dataId));
}

void TWatchStockItemsCore::Iterate(const TIterate& iter) const {
  if (!iter) return;
  std::scoped_lock lock(FLock);
  for (const auto& [dataId, items] : FDic) {
    // Starts as false for each group, so a callback needs to set it only to end the loop.
    bool stop = false;
    iter(*items, stop);
    if (stop) return;
  }
}

void TWatchStockItemsCore::Clear() {
  Iterate([](TWatchStockItems& items, bool&) {
    items.Clear(false);
    items.SetIsFirstTime(true);
  });
}

bool TWatchStockItemsCore::ExistsStock(const std::string& stockCode) const {
  bool exists = false;
  Iterate([&](TWatchStockItems& items, bool& stop) {
    exists = items.ExistsStockCode(stockCode);
    // Stopping at the first hit also protects the result, since the next group would overwrite
    // exists.
    stop = exists;
  });
  return exists;
}

TWatchStockItemsCore& WatchStockItemsCore() {
  return platform::Singleton<TWatchStockItemsCore>::Instance();
}

}  // namespace Shared::Data::Items
