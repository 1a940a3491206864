/*
 * Holds each stock's moving-average series next to the trading days and closes they belong to, and
 * derives from them the latest crossing of the 5 and 20 period averages. Data comes in as nested
 * positional JSON arrays: the list picks or creates the stock's item, the item takes days and
 * closes, and each series takes its values; ToJA builds the same nesting for the files. The list
 * and the items each have their own lock, taken again by nested calls, so these locks must be
 * reentrant. Crossings need days, closes and both averages of equal length, so CalcCrossData
 * belongs after the data is filled in.
 */
#include "app/foundation/data/day_ma_items.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/data_messages.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/data/stock_code_files.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"

namespace {

namespace fs = std::filesystem;
namespace pos = Data::Types::positional;

constexpr int kShortPeriod = 5;
constexpr int kLongPeriod = 20;
// Newest averages per series that the saves write; days and closes are written in full. An item of
// more than five days read back from such a file has series shorter than its day list, so the
// lookups that compare lengths answer nothing until full series are supplied.
constexpr int kSaveLimitCount = 5;


// An element that must be an array; raises like the original's "as array" cast.
const TJsonArray& ArrayAt(const TJsonArray& ja, size_t index) {
  // at() itself raises for an index past the end, so a caller's handler covers a missing element
  // as well as one of the wrong type. The returned reference points into ja and lives no longer
  // than it.
  const TJsonArray& element = ja.at(index);
  if (!element.is_array()) {
    throw EJsonConvertError("Invalid JSON cast of " + std::string(element.type_name()) +
                            " to array");
  }
  return element;
}

// The last `count` elements of an array.
size_t FirstOfNewest(size_t size, size_t count) { return size > count ? size - count : 0; }

// Atomic because the function may be installed while another thread is logging. Until then it is
// null and log lines carry an empty name.
std::atomic<TDayMAStockNameFn> gStockNameForLog{nullptr};

// The stock name for a log line, without creating the stock master.
std::string StockNameForLog(const std::string& stockCode) {
  // Loaded once into a local, so that the null test and the call use the same pointer even when it
  // is replaced in between.
  const TDayMAStockNameFn name = gStockNameForLog.load();
  return name ? name(stockCode) : std::string();
}

}  // namespace

void SetDayMAStockNameForLog(TDayMAStockNameFn fn) { gStockNameForLog.store(fn); }

// ----- TMAItem -----

TMAItem::TMAItem(int period) : FPeriod(period), FTimeStamp(platform::Now()) {}

// Change detection looks only at the number of values and the newest one: going from {10, 11, 12}
// to {10, 11, 13} sets the flag, while a difference in older values alone does not. A flag already
// set stays set. The equal-size test comes first, which makes FRA.back() valid whenever value is
// not empty.
void TMAItem::SetRA(std::vector<double> value) {
  if (!FIsChanged) {
    if (value.size() != FRA.size()) {
      FIsChanged = true;
    } else if (!value.empty() && value.back() != FRA.back()) {
      FIsChanged = true;
    }
  }
  FRA = std::move(value);
}

// An index outside the series gives 0, which a caller cannot tell from a stored 0; check Count()
// first where that matters.
double TMAItem::Value(int index) const {
  if (index < 0 || index >= Count()) return 0;
  return FRA[static_cast<size_t>(index)];
}

// Reads [period, [values]]. The old values go first, so an array that is too short or raises
// midway does not leave them in place. The period in the array replaces the one given at
// construction, and the changed flag is not touched.
void TMAItem::FromJA(const TJsonArray& ja) {
  FRA.clear();
  if (pos::Count(ja) < 2) return;
  FPeriod = pos::Int(ja, 0);
  const TJsonArray& values = ArrayAt(ja, 1);
  // Start index that keeps the newest values, which stand at the end: with 8 values and a limit of
  // 5 reading starts at index 3, with 4 values at 0.
  const size_t first = FirstOfNewest(values.size(), kMaxMAValueCount);
  FRA.reserve(values.size() - first);
  for (size_t i = first; i < values.size(); ++i) FRA.push_back(pos::Float(values, i));
}

// Appends one element [period, [values]] to ja. A limitCount of 0 or less writes every value,
// otherwise only the newest ones.
void TMAItem::ToJA(TJsonArray& ja, int limitCount) const {
  if (!pos::ArrayTarget(ja)) return;
  TJsonArray values = TJsonArray::array();
  const size_t first =
      limitCount > 0 ? FirstOfNewest(FRA.size(), static_cast<size_t>(limitCount)) : 0;
  for (size_t i = first; i < FRA.size(); ++i) values.push_back(FRA[i]);
  TJsonArray element = TJsonArray::array();
  element.push_back(FPeriod);
  element.push_back(std::move(values));
  ja.push_back(std::move(element));
}

// The result is an outer array around the one element, such as [[5, [...]]]. FromJA expects the
// inner element, not this whole array.
TJsonArray TMAItem::ToJA(int limitCount) const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja, limitCount);
  return ja;
}

// ----- TDayMAItem -----

TDayMAItem::TDayMAItem(std::string stockCode, TDayMAItems* owner)
    : FOwner(owner), FStockCode(std::move(stockCode)) {}

// The code becomes part of the path, so one that fails the check gives an empty path; callers must
// test for it.
fs::path TDayMAItem::FileName() const {
  if (!stock_code_files::IsFileSafeStockCode(FStockCode)) return {};
  return platform::ProgramFile("_dayma\\" + FStockCode + ".json");
}

// Called by other methods that already hold FLock. The returned pointer keeps the series alive,
// but the lock no longer covers its values once this returns.
TDayMAItem::TMAItemPtr TDayMAItem::Find(int period) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(period);
  return it == FDic.end() ? nullptr : it->second;
}

// Expects that no series of this period is held: a second one would take over the map entry while
// the first stayed in FList and was still written by ToJA.
void TDayMAItem::Add(TMAItemPtr maItem) {
  if (!maItem) return;
  std::scoped_lock lock(FLock);
  // The map takes its copy before the pointer is moved into the list; in the other order it would
  // store null.
  FDic[maItem->Period()] = maItem;
  FList.push_back(std::move(maItem));
}

void TDayMAItem::AddOrUpdate(int period, std::vector<double> ra) {
  std::scoped_lock lock(FLock);
  if (const TMAItemPtr series = Find(period)) {
    series->SetRA(std::move(ra));
    if (series->IsChanged()) FIsChanged = true;
    return;
  }
  auto series = std::make_shared<TMAItem>(period);
  series->SetRA(std::move(ra));
  Add(std::move(series));
}

// A new series is filed under the period found in the array, because FromJA replaces the given one
// before Add reads it. On a conversion error a new series is dropped, while a held one may already
// have lost its old values.
bool TDayMAItem::AddOrUpdate(int period, const TJsonArray& ja) {
  std::scoped_lock lock(FLock);
  try {
    if (const TMAItemPtr series = Find(period)) {
      series->FromJA(ja);
      if (series->IsChanged()) FIsChanged = true;
      return true;
    }
    auto series = std::make_shared<TMAItem>(period);
    series->FromJA(ja);
    Add(std::move(series));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Days and closes change under one hold of the lock, so FindCross and IsValid cannot meet new days
// beside old closes. Their lengths are not compared here.
void TDayMAItem::Update(std::vector<uint32_t> ta, std::vector<double> ca) {
  std::scoped_lock lock(FLock);
  FTA = std::move(ta);
  FCA = std::move(ca);
}

std::vector<uint32_t> TDayMAItem::TA() const {
  std::scoped_lock lock(FLock);
  return FTA;
}

std::vector<double> TDayMAItem::CA() const {
  std::scoped_lock lock(FLock);
  return FCA;
}

int TDayMAItem::TALen() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FTA.size());
}

int TDayMAItem::CALen() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FCA.size());
}

// Valid means at least one day and exactly one close per day; the average series play no part.
bool TDayMAItem::IsValid() const {
  std::scoped_lock lock(FLock);
  return !FTA.empty() && FTA.size() == FCA.size();
}

bool TDayMAItem::IsChanged() const {
  std::scoped_lock lock(FLock);
  return FIsChanged;
}

// Here and in the two methods below, 0 stands for a period that is not held.
double TDayMAItem::GetLastMA(int period) const {
  std::scoped_lock lock(FLock);
  const TMAItemPtr series = Find(period);
  return series ? series->LastValue() : 0;
}

double TDayMAItem::GetPrevMA(int period) const {
  std::scoped_lock lock(FLock);
  const TMAItemPtr series = Find(period);
  return series ? series->PrevValue() : 0;
}

double TDayMAItem::GetPrePrevMA(int period) const {
  std::scoped_lock lock(FLock);
  const TMAItemPtr series = Find(period);
  return series ? series->PrePrevValue() : 0;
}

// lastIndex counts back from the newest day: with 20 days, 0 reads position 19 and 2 reads
// position 17. One position serves both arrays, so a series of another length gives an empty
// result instead of a value paired with the wrong day.
TMAValue TDayMAItem::GetLastMA(int period, int lastIndex) const {
  std::scoped_lock lock(FLock);
  const int dayCount = static_cast<int>(FTA.size());
  if (lastIndex < 0 || lastIndex >= dayCount) return {};
  const TMAItemPtr series = Find(period);
  if (!series || series->Count() != dayCount) return {};
  TMAValue value;
  value.T = FTA[static_cast<size_t>(dayCount - lastIndex - 1)];
  value.Value = series->Value(series->Count() - lastIndex - 1);
  return value;
}

// Reads [days, closes, series], the part that ToJA puts after the stock code. True means only that
// nothing raised: an array of two or fewer elements changes nothing, and empty or unequal day and
// close lists leave both cleared. Callers that need usable data ask IsValid afterwards.
bool TDayMAItem::FromJA(const TJsonArray& ja, std::string* error) {
  std::scoped_lock lock(FLock);
  if (pos::Count(ja) <= 2) return true;
  try {
    FTA.clear();
    FCA.clear();
    const TJsonArray& days = ArrayAt(ja, 0);
    const TJsonArray& closes = ArrayAt(ja, 1);
    const TJsonArray& series = ArrayAt(ja, 2);
    if (days.size() != closes.size() || days.empty()) return true;

    const size_t first = FirstOfNewest(days.size(), kMaxMADayCount);
    // Built in locals so that an element that raises midway leaves both members empty, not of
    // different lengths.
    std::vector<uint32_t> ta;
    std::vector<double> ca;
    for (size_t i = first; i < days.size(); ++i) ta.push_back(pos::DayU(days, i));
    for (size_t i = first; i < closes.size(); ++i) ca.push_back(pos::Int(closes, i));
    FTA = std::move(ta);
    FCA = std::move(ca);

    // Malformed elements are skipped. A held series is refilled in place, so pointers handed out
    // by Find see the new values, and held periods that the array does not mention stay as they
    // were.
    for (const TJsonArray& element : series) {
      if (!element.is_array() || element.size() <= 1) continue;
      const int period = pos::Int(element, 0);
      TMAItemPtr target = Find(period);
      if (!target) {
        target = std::make_shared<TMAItem>(period);
        Add(target);
      }
      target->FromJA(element);
    }
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

// Appends [code, [days, closes, [[period, values], ...]]]. limitCount shortens only the average
// values, never the days or closes.
void TDayMAItem::ToJA(TJsonArray& ja, int limitCount) const {
  if (!pos::ArrayTarget(ja)) return;
  std::scoped_lock lock(FLock);
  TJsonArray days = TJsonArray::array();
  for (const uint32_t day : FTA) days.push_back(static_cast<int64_t>(day));
  TJsonArray closes = TJsonArray::array();
  for (const double close : FCA) closes.push_back(close);
  TJsonArray series = TJsonArray::array();
  for (const TMAItemPtr& item : FList) item->ToJA(series, limitCount);

  TJsonArray data = TJsonArray::array();
  data.push_back(std::move(days));
  data.push_back(std::move(closes));
  data.push_back(std::move(series));
  TJsonArray element = TJsonArray::array();
  element.push_back(FStockCode);
  element.push_back(std::move(data));
  ja.push_back(std::move(element));
}

TJsonArray TDayMAItem::ToJA(int limitCount) const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja, limitCount);
  return ja;
}

std::string TDayMAItem::ToJson(bool compact) const {
  return TJsonUtil::ToText(ToJA(0), /*pretty*/ !compact);
}

// The file holds [[code, data]], the form that TDayMAItems::FromJA reads for a whole list. An
// empty path ends the save before anything is written.
bool TDayMAItem::Save() const {
  const fs::path file = stock_code_files::StockCodeFile(platform::ProgramFile("_dayma\\"),
                                                        FStockCode, ".json", "TDayMAItem.Save");
  if (file.empty()) return false;
  const TJsonArray ja = ToJA(kSaveLimitCount);
  return TJsonUtil::SaveToFile(&ja, file, /*compact*/ true);
}

void TDayMAItem::SetOnItemUpdate(TDayMAItemUpdate handler) {
  std::scoped_lock lock(FLock);
  FOnItemUpdate = std::move(handler);
}

// The flag is cleared and the handler copied under the lock, but the handler runs after its
// release. A change made meanwhile sets the flag again and is reported by the next call.
void TDayMAItem::CheckItemUpdateEvent() {
  TDayMAItemUpdate handler;
  {
    std::scoped_lock lock(FLock);
    if (!FIsChanged) return;
    FIsChanged = false;
    handler = FOnItemUpdate;
  }
  if (!handler) return;
  // weak_from_this gives null for an item that no shared_ptr owns or that is being destroyed; the
  // handler is then not called.
  if (const std::shared_ptr<TDayMAItem> self = weak_from_this().lock()) handler(self);
}

Data::Types::TGoldenCrossData TDayMAItem::GoldenCrossData() const {
  std::scoped_lock lock(FLock);
  return FGoldenCrossData;
}

Data::Types::TDeadCrossData TDayMAItem::DeadCrossData() const {
  std::scoped_lock lock(FLock);
  return FDeadCrossData;
}

// The caller holds FLock. Day 0 and price 0 mean that no crossing was found.
void TDayMAItem::FindCross(bool golden, uint32_t& day, int& price) const {
  day = 0;
  price = 0;
  const TMAItemPtr a5 = Find(kShortPeriod);
  const TMAItemPtr a20 = Find(kLongPeriod);
  if (!a5 || !a20) return;
  // Index c must mean the same day in all four arrays, so any difference in length ends the
  // search.
  const int count = a5->Count();
  if (count == 0 || count != a20->Count() || count != static_cast<int>(FTA.size()) ||
      count != static_cast<int>(FCA.size())) {
    return;
  }
  // Runs from the newest day back, so the latest crossing wins. With short averages {9, 10, 12}
  // and long ones {10, 10.5, 11}, c = 2 is a golden cross: 10.5 > 10 the day before, then 12 > 11.
  // Both comparisons are strict, so averages that are equal on one of the two days do not count:
  // {9, 10, 11} against {10, 10, 10} gives no crossing.
  for (int c = count - 1; c >= 1; --c) {
    const bool crossed = golden ? (a20->Value(c - 1) > a5->Value(c - 1) &&
                                   a5->Value(c) > a20->Value(c))
                                : (a5->Value(c - 1) > a20->Value(c - 1) &&
                                   a20->Value(c) > a5->Value(c));
    if (!crossed) continue;
    day = FTA[static_cast<size_t>(c)];
    // The fraction of the close is cut off, not rounded: 10250.7 becomes 10250.
    price = static_cast<int>(std::trunc(FCA[static_cast<size_t>(c)]));
    return;
  }
}

// Sends a message only when the day or price differs from the stored result, which includes a
// crossing that is no longer found and falls back to 0.
void TDayMAItem::CalcGoldenCrossData() {
  try {
    bool changed = false;
    Data::Types::TGoldenCrossData data;
    {
      std::scoped_lock lock(FLock);
      FindCross(/*golden*/ true, data.MA5x20DateU, data.MA5x20C);
      changed = data.MA5x20DateU != FGoldenCrossData.MA5x20DateU ||
                data.MA5x20C != FGoldenCrossData.MA5x20C;
      FGoldenCrossData = data;
    }
    // Sent after the lock is released and from the local copy. The result is stored by then, so a
    // receiver that asks GoldenCrossData gets at least this update.
    if (changed) Messages().SendMessage(this, TMsgGoldenCrossDataUpdate(FStockCode, data));
  } catch (const std::exception& e) {
    MyDebug().DebugOutput(
        "[TDayMAItem.CalcGoldenCrossData] Exception|StockCode=%s|StockName=%s|Exception=%s",
        {FStockCode, StockNameForLog(FStockCode), e.what()}, false, true,
        {"Exception_Data_DayMA", "Exception"});
  }
}

// Same steps as for the golden cross with the two averages swapped, kept in a separate result, so
// an item can hold one of each.
void TDayMAItem::CalcDeadCrossData() {
  try {
    bool changed = false;
    Data::Types::TDeadCrossData data;
    {
      std::scoped_lock lock(FLock);
      FindCross(/*golden*/ false, data.MA5x20DateU, data.MA5x20C);
      changed = data.MA5x20DateU != FDeadCrossData.MA5x20DateU ||
                data.MA5x20C != FDeadCrossData.MA5x20C;
      FDeadCrossData = data;
    }
    if (changed) Messages().SendMessage(this, TMsgDeadCrossDataUpdate(FStockCode, data));
  } catch (const std::exception& e) {
    MyDebug().DebugOutput(
        "[TDayMAItem.CalcDeadCrossData] Exception|StockCode=%s|StockName=%s|Exception=%s",
        {FStockCode, StockNameForLog(FStockCode), e.what()}, false, true,
        {"Exception_Data_DayMA", "Exception"});
  }
}

// ----- TDayMAItems -----

TDayMAItems::TDayMAItems() : FFileName(platform::ProgramFile("data\\dayma.json")) {}

// Each removal still sends its icRemove message, while the list's members are intact. The guard
// matters because an exception that leaves a destructor ends the program.
TDayMAItems::~TDayMAItems() {
  platform::RunGuarded("TDayMAItems.Destroy", [this] {
    std::scoped_lock lock(FLock);
    while (!FList.empty()) RemoveLocked(FList.back());
  });
}

TDayMAItems::TDayMAItemPtr TDayMAItems::Find(const std::string& stockCode) const {
  std::scoped_lock lock(FLock);
  // Points into the map's own slot, which is valid only under the lock; the shared pointer is
  // copied out before release.
  const TDayMAItemPtr* item = FDic.Find(stockCode);
  return item ? *item : nullptr;
}

// Warms the cache for a Find expected soon and changes nothing. Two addresses are fetched because
// the owner counts and the start of the item can fall into different cache lines.
void TDayMAItems::Prefetch(std::string_view stockCode) const {
  std::scoped_lock lock(FLock);
  if (const TDayMAItemPtr* held = FDic.Find(stockCode)) {
    // A copy of the pointer counts its owners, which make_shared keeps just before the item.
    const char* const item = reinterpret_cast<const char*>(held->get());
    __builtin_prefetch(item - sizeof(void*));
    __builtin_prefetch(item);
  }
}

// Lookup and creation share one hold of the lock, so two threads asking for the same new code get
// the same item.
TDayMAItems::TDayMAItemPtr TDayMAItems::Item(const std::string& stockCode) {
  std::scoped_lock lock(FLock);
  if (const TDayMAItemPtr* held = FDic.Find(stockCode)) return *held;
  auto item = std::make_shared<TDayMAItem>(stockCode, this);
  // The item may outlive the list (a stock item holds it): the closure keeps only the sender.
  const void* sender = this;
  // Set before AddLocked, so receivers of the icAdd message already get an item that reports its
  // updates.
  item->SetOnItemUpdate([sender](const TDayMAItemPtr& updated) {
    Messages().SendMessage(sender, TMsgDayMAItemChange(TItemChangeType::icUpdate, updated));
  });
  AddLocked(item);
  return item;
}

bool TDayMAItems::Add(const TDayMAItemPtr& item) {
  if (!item) return false;
  std::scoped_lock lock(FLock);
  if (FDic.Contains(item->StockCode())) return false;
  AddLocked(item);
  return true;
}

// Compares the pointer, not just the code: a different item of the same code leaves the held one
// in place.
void TDayMAItems::Remove(const TDayMAItemPtr& item) {
  if (!item) return;
  std::scoped_lock lock(FLock);
  const TDayMAItemPtr* held = FDic.Find(item->StockCode());
  if (held == nullptr || *held != item) return;
  RemoveLocked(item);
}

void TDayMAItems::Remove(const std::string& stockCode) {
  std::scoped_lock lock(FLock);
  const TDayMAItemPtr* held = FDic.Find(stockCode);
  if (held == nullptr) return;
  RemoveLocked(*held);
}

// The caller has checked that the code is free and holds FLock, also while the message is sent.
// List and map are both updated first, so a receiver that looks the item up finds it.
void TDayMAItems::AddLocked(const TDayMAItemPtr& item) {
  FList.push_back(item);
  FDic.Assign(item->StockCode(), item);
  SendItemChange(TItemChangeType::icAdd, item);
}

void TDayMAItems::RemoveLocked(const TDayMAItemPtr& item) {
  const TDayMAItemPtr keep = item;  // the caller's reference may be the list's own slot
  const auto it = std::find(FList.begin(), FList.end(), keep);
  if (it == FList.end()) return;
  FList.erase(it);
  FDic.EraseIf(keep->StockCode(), keep);
  SendItemChange(TItemChangeType::icRemove, keep);
}

void TDayMAItems::SendItemChange(TItemChangeType changeType, const TDayMAItemPtr& item) {
  Messages().SendMessage(this, TMsgDayMAItemChange(changeType, item));
}

// Copies the pointers, so callers can work without the list's lock; an item removed meanwhile
// stays alive and is still visited.
std::vector<TDayMAItems::TDayMAItemPtr> TDayMAItems::Snapshot() const {
  std::scoped_lock lock(FLock);
  return FList;
}

void TDayMAItems::Iterate(const TIter& iter) const {
  if (!iter) return;
  for (const TDayMAItemPtr& item : Snapshot()) {
    // Caught per item, so one failing callback does not cost the remaining items their turn.
    try {
      iter(item);
    } catch (...) {
    }
  }
}

void TDayMAItems::IterateItem(const std::string& stockCode, const TIter& iter) const {
  if (!iter) return;
  const TDayMAItemPtr item = Find(stockCode);
  if (!item) return;
  try {
    iter(item);
  } catch (...) {
  }
}

// Each element is [code, data]. The first one that raises ends the run with false, but items taken
// in before it stay, and neither the loaded flag nor the loaded message follows. A new item joins
// the list only when IsValid; otherwise it is just logged.
bool TDayMAItems::FromJA(const TJsonArray& ja) {
  if (!ja.is_array()) return false;
  try {
    for (size_t i = 0; i < ja.size(); ++i) {
      const TJsonArray& element = ArrayAt(ja, i);
      if (element.size() <= 1) continue;
      const std::string stockCode = pos::Text(element, 0);
      const TJsonArray& data = pos::Nested(element, 1);
      std::string error;
      if (TDayMAItemPtr item = Find(stockCode)) {
        // The item reports a bad array by its return value; raising its text again brings it to
        // the single handler below.
        if (!item->FromJA(data, &error)) throw EJsonConvertError(error);
        SendItemChange(TItemChangeType::icUpdate, item);
        continue;
      }
      auto item = std::make_shared<TDayMAItem>(stockCode, this);
      if (!item->FromJA(data, &error)) throw EJsonConvertError(error);
      if (item->IsValid()) {
        Add(item);
        continue;
      }
      MyDebug().DebugOutput("[%s] 이평데이터|이상|FromJA|Item=%s",
                            {"TDayMAItems", item->ToJson(/*compact*/ true)}, false, true,
                            {"", "Warning", "TDayMAItems"});
    }
  } catch (const std::exception& e) {
    MyDebug().DebugOutput("TDayMAItems.FromJA|%s", {e.what()}, false, true, "Exception");
    return false;
  }
  {
    // Set before the message, so receivers see IsLoaded as true. Load still holds the reentrant
    // lock around both.
    std::scoped_lock lock(FLock);
    FIsLoaded = true;
  }
  Messages().SendMessage(this, TMsgDayMAItemsLoaded());
  return true;
}

// ja is the data part alone, without the code. Unlike the list form, a new item is added without
// asking IsValid, so an array of two or fewer elements adds an empty one.
bool TDayMAItems::FromJA(const std::string& stockCode, const TJsonArray& ja) {
  if (TDayMAItemPtr item = Find(stockCode)) {
    if (!item->FromJA(ja)) return false;
    SendItemChange(TItemChangeType::icUpdate, item);
    return true;
  }
  auto item = std::make_shared<TDayMAItem>(stockCode, this);
  if (!item->FromJA(ja)) return false;
  Add(item);
  return true;
}

void TDayMAItems::ToJA(TJsonArray& ja, int limitCount) const {
  if (!pos::ArrayTarget(ja)) return;
  const std::vector<TDayMAItemPtr> snapshot = Snapshot();
  // Writes the item added last first, so reading the file into an empty list gives the reverse
  // order.
  for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) (*it)->ToJA(ja, limitCount);
}

TJsonArray TDayMAItems::ToJA(int limitCount) const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja, limitCount);
  return ja;
}

// An empty fileName means FFileName. The lock is held until the file is written, so other users of
// the list wait that long.
bool TDayMAItems::Save(int limitCount, const fs::path& fileName) {
  std::scoped_lock lock(FLock);
  const fs::path file = fileName.empty() ? FFileName : fileName;
  if (file.empty() || !platform::ForceDirectories(file.parent_path())) return false;
  MyDebug().DebugOutput("이평 저장 시작", false, true, "일봉_이평");
  const TJsonArray ja = ToJA(limitCount);
  if (!TJsonUtil::SaveToFile(&ja, file, /*compact*/ true)) return false;
  MyDebug().DebugOutput("이평 저장 완료", false, true, "일봉_이평");
  return true;
}

bool TDayMAItems::CheckSave(bool force) {
  std::scoped_lock lock(FLock);
  // Having nothing to save counts as success.
  if (!force && !FIsChanged) return true;
  // Cleared first so that a change made while writing is kept; set again when nothing was
  // written.
  FIsChanged = false;
  if (Save(kSaveLimitCount)) return true;
  FIsChanged = true;
  return false;
}

// A missing file is no error: the list stays as it is and IsLoaded is not set.
void TDayMAItems::Load() {
  std::scoped_lock lock(FLock);
  try {
    if (!platform::FileExists(FFileName)) return;
    std::string text;
    if (!platform::ReadTextFile(FFileName, text)) throw EJsonConvertError("Cannot read the file");
    const TJsonArray ja = ParseJsonText(text);
    // ParseJsonText marks bad text by a discarded value, so it is turned into an exception here to
    // reach the handler.
    if (ja.is_discarded()) throw EJsonConvertError("Invalid JSON text");
    if (!ja.is_array()) throw EJsonConvertError("The file holds no array");
    // FromJA catches and logs its own conversion errors, so those do not reach the handler below.
    FromJA(ja);
    // Writes what is now held to a second file beside the source, dayma.json giving dayma.loaded;
    // the source stays untouched.
    fs::path loaded = FFileName;
    loaded.replace_extension(".loaded");
    Save(kSaveLimitCount, loaded);
  } catch (const std::exception& e) {
    KeepBrokenFile(FFileName, "TDayMAItems", e.what());
  }
}

// Works on a snapshot without holding the list's lock, so receivers of the cross messages do not
// run under it.
void TDayMAItems::CalcCrossData() {
  Iterate([](const TDayMAItemPtr& item) {
    item->CalcGoldenCrossData();
    item->CalcDeadCrossData();
  });
}

bool TDayMAItems::IsChanged() const {
  std::scoped_lock lock(FLock);
  return FIsChanged;
}

// Adding, removing and reading items leave this flag alone, so a caller that wants CheckSave to
// write sets it here or passes force.
void TDayMAItems::SetIsChanged(bool value) {
  std::scoped_lock lock(FLock);
  FIsChanged = value;
}

bool TDayMAItems::IsLoaded() const {
  std::scoped_lock lock(FLock);
  return FIsLoaded;
}

int TDayMAItems::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

TDayMAItems& DayMAItems() { return platform::Singleton<TDayMAItems>::Instance(); }
