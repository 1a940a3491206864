/*
 * Keeps the client's list of stocks, filed by code and by upper-cased name, and replaces it as a
 * whole from JSON arrays or the master file. A replacement marks the named items, reads the
 * elements into them through ApplyElement and ReadInto, sweeps what is still marked, sorts by
 * market cap and sends one message. Ticks come in through UpdateCheData, which files a placeholder
 * for a code not held yet. One reentrant lock guards the list, its lookups and its flags; where an
 * item's lock is needed too, the list's is taken first. Changes are collected under the lock and
 * announced after it.
 */
#include "app/foundation/data/stock_items.h"

#include <zip.h>

#include <algorithm>
#include <exception>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/black_white_list.h"
#include "app/foundation/data/data_messages.h"
#include "app/foundation/data/day_ma_items.h"
#include "app/foundation/data/flat_element.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/positional_ja.h"
#include "app/foundation/data/stock_master_file.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;
namespace pos = Data::Types::positional;

constexpr int kStockCodeLength = 6;
constexpr size_t kFullFormMinCount = 13;  // the stock-data part: code, name, prices, flags


// Counts characters, not bytes, and does not look at what they are: six letters pass as well as
// six digits.
bool IsStockCodeLength(const std::string& code) {
  return platform::Utf8Length(code) == kStockCodeLength;
}

void LogMasterSaveFailure(const std::string& what) {
  const std::string text = platform::Format("[%s] Save|Exception=%s ", "TStockItems", what);
  MyDebug().DebugOutput(text, false, true, "");
  MyDebug().DebugOutput(text, false, true, "Exception");
}

void LogMasterLoadFault(const std::string& text) {
  MyDebug().DebugOutput(text, false, true, "Exception");
}

// Writes the master text, keeping the first backup: the old file becomes the ".backup" only
// when there is none.
void WriteMasterFile(const fs::path& file, const std::string& text) {
  // This failure and the one of the write leave as exceptions: Save turns them into a log entry
  // and false, SaveWebData drops them.
  if (file.empty() || !platform::ForceDirectories(file.parent_path())) {
    throw std::runtime_error("Cannot create the folder of " + file.string());
  }
  if (platform::FileExists(file)) {
    // stocks.json becomes stocks.backup the first time a file is found here. On later saves the
    // rename does nothing and the write below replaces the file, so the backup keeps the text of
    // that first time.
    fs::path backup = file;
    backup.replace_extension(".backup");
    platform::RenameNoReplace(file, backup);  // fails without notice when the backup exists
  }
  if (!platform::WriteFileAtomic(file, text)) {
    const bool folder = platform::FileKindOf(file) == platform::FileKind::Folder;
    throw std::runtime_error("Cannot write " + file.string() +
                             (folder ? ", a folder is in its place" : ""));
  }
}

// A zip archive holding one file, deflated.
bool WriteZip(const fs::path& zipFile, const std::string& entryName, const std::string& bytes) {
  int error = 0;
  // ZIP_TRUNCATE makes libzip disregard what an existing archive holds, so the result has this one
  // entry and no older ones.
  zip_t* archive = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) return false;
  // The last argument 0 leaves the buffer with the caller. libzip reads it when the archive is
  // closed, so bytes must stay alive and unchanged until zip_close has returned.
  zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
  if (source == nullptr) {
    zip_discard(archive);
    return false;
  }
  const zip_int64_t index =
      zip_file_add(archive, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // The archive owns the source once zip_file_add has succeeded; only after its failure is the
    // source still ours to free. The later error paths must not free it again.
    zip_source_free(source);
    zip_discard(archive);
    return false;
  }
  // The archive is written by zip_close. When that fails the handle stays open, so it has to be
  // discarded just as after a failed compression setting.
  if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0 ||
      zip_close(archive) != 0) {
    zip_discard(archive);
    return false;
  }
  return true;
}

}  // namespace

// Subscribes last, so that no message handler runs on this list before the codes of the white list
// have been read.
TStockItems::TStockItems() : FFileName(platform::ProgramFile("data\\stocks.json")) {
  // The name of the process-wide master, whichever instance is made first.
  SetDayMAStockNameForLog([](const std::string& stockCode) {
    // The callback captures nothing of this instance, so it stays valid when the instance is gone;
    // without a master the name is simply empty.
    const TStockItems* items = platform::Singleton<TStockItems>::TryInstance();
    return items ? items->StockName(stockCode) : std::string();
  });
  // A missing, unreadable or differently shaped file leaves the set empty, and the list works
  // without it.
  platform::RunGuarded("TStockItems.Create", [this] {
    const fs::path whiteList = platform::ProgramFile("data\\wcl.json");
    if (!platform::FileExists(whiteList)) return;
    std::string text;
    if (!platform::ReadTextFile(whiteList, text)) return;
    const TJsonArray ja = ParseJsonText(text);
    if (!ja.is_array()) return;
    for (const TJsonArray& element : ja) {
      // Caught per element, so that one entry that is no text does not cost the entries after it.
      try {
        FWhiteConsecutiveLossDic.insert(JsonToText(element));
      } catch (const std::exception&) {
      }
    }
  });
  Subscribe();
}

TStockItems::~TStockItems() {
  // The handlers capture this and walk the lists, so they have to go before the lists are emptied.
  FSubscriptions.Clear();
  std::scoped_lock lock(FLock);
  FDisableEvent = true;
  FNameDic.Clear();
  FDic.Clear();
  FSortedList.clear();
  FList.clear();
}

// The handlers go through IterateItem, so data for an unknown code or a placeholder are dropped
// without notice and no item is created for them.
void TStockItems::Subscribe() {
  FSubscriptions.Add<TMsgNewHighPriceData>([this](const TMsgNewHighPriceData& message) {
    IterateItem(message.StockCode, [&message](const TStockItemPtr& item) {
      item->SetNewHighPriceData(message.NewHighPriceData);
    });
  });
  FSubscriptions.Add<TMsgGoldenCrossDataUpdate>([this](const TMsgGoldenCrossDataUpdate& message) {
    IterateItem(message.StockCode, [&message](const TStockItemPtr& item) {
      item->SetGoldenCrossData(message.GoldenCrossData);
    });
  });
  FSubscriptions.Add<TMsgDeadCrossDataUpdate>([this](const TMsgDeadCrossDataUpdate& message) {
    IterateItem(message.StockCode, [&message](const TStockItemPtr& item) {
      item->SetDeadCrossData(message.DeadCrossData);
    });
  });
}

// ----- Master replacement -----

bool TStockItems::FromJA(const TJsonArray& ja) { return Replace(ja, TForm::kFull); }
// Marking, sweep and announcements are the same for the three forms. The form only decides where
// ApplyElement finds the code and which reader of the item ReadInto calls.
bool TStockItems::FromSimpleJA(const TJsonArray& ja) { return Replace(ja, TForm::kSimple); }
bool TStockItems::FromCompactA(const TJsonArray& ja) { return Replace(ja, TForm::kCompact); }

// Mark and sweep by time stamp: the named items are set to 0, each element read gives its item the
// common stamp, and a named item still at 0 was not in the source. Holding A, B and C and reading
// A, C and D, the list keeps A and C, adds D and removes B. The list's lock is not held between
// the steps, so ticks and lookups go on unless the caller holds it, as Load does.
template <class Source>
bool TStockItems::Replace(const Source& source, TForm form, const char* failureFormat) {
  const platform::TDateTime stamp = platform::Now();
  const std::vector<TStockItemPtr> marked = NamedSnapshot();
  for (const TStockItemPtr& item : marked) item->SetTimeStamp(0);
  try {
    // The sink is generic: the type of the element picks the ApplyElement overload, one for JSON
    // and two for the values streamed from the file.
    source([&](const auto& element) { ApplyElement(element, form, stamp); });
  } catch (const std::exception& e) {
    // The items not reached keep their data: nothing is swept.
    for (const TStockItemPtr& item : marked) {
      // Only the marks still standing are lifted; an item already read has its stamp and its new
      // data. The items get the stamp of this attempt, not the one they had before.
      if (item->TimeStamp() == 0) item->SetTimeStamp(stamp);
    }
    MyDebug().DebugOutput(failureFormat, {e.what()}, false, true, "Exception");
    return false;
  }

  TChanges changes;
  {
    std::scoped_lock lock(FLock);
    std::vector<TStockItemPtr> swept;
    for (const TStockItemPtr& item : FList) {
      // The name and the stamp are judged together under the item's lock. The name test spares
      // placeholders, which were not marked and wait for a master that names them.
      std::scoped_lock itemLock(item->FLock);
      if (!item->FStockData.N.empty() && item->FTimeStamp == 0) swept.push_back(item);
    }
    if (!swept.empty()) {
      // With the set, one pass over each list is enough, where searching for each swept item would
      // cost a pass apiece.
      const std::unordered_set<TStockItemPtr> gone(swept.begin(), swept.end());
      std::erase_if(FList, [&](const TStockItemPtr& item) { return gone.count(item) != 0; });
      std::erase_if(FSortedList, [&](const TStockItemPtr& item) { return gone.count(item) != 0; });
      for (const TStockItemPtr& item : swept) {
        FDic.EraseIf(item->StockCode(), item);
        // FNameKey is the key the item was filed under. The current name may differ from it, since
        // SetStockName changes the name without touching the lookup.
        FNameDic.EraseIf(item->FNameKey, item);
      }
      for (const TStockItemPtr& item : swept) changes.emplace_back(TItemChangeType::icRemove, item);
    }
  }
  Announce(changes);
  // Runs after the sweep, so that ranks and the market's sum are taken over the stocks that
  // remain.
  SortByStockAmtDesc();
  {
    std::scoped_lock lock(FLock);
    FIsChanged = true;
    FIsLoaded = true;
  }
  // Sent last, when the list is swept, ranked and flagged as loaded. FDisableEvent does not hold
  // this message back, so Load sends it too.
  Messages().SendMessage(this, TMsgStockItemsReceived());
  return true;
}

// Anything but an array is refused before the marking, so the list stays as it is. An empty array
// is accepted and sweeps the named stocks.
bool TStockItems::Replace(const TJsonArray& ja, TForm form) {
  if (!ja.is_array()) return false;
  return Replace(
      [&ja](const auto& sink) {
        for (const TJsonArray& element : ja) sink(element);
      },
      form, "TStockItems.FromJA|%s");
}

void TStockItems::ApplyElement(const Data::Types::TMasterValue& element, TForm,
                               platform::TDateTime stamp) {
  ApplyFileElement(element, stamp);
}

void TStockItems::ApplyElement(const Data::Types::TFlatValue& element, TForm,
                               platform::TDateTime stamp) {
  ApplyFileElement(element, stamp);
}

// Shared by the two element types of the file. An element that is too short or has a code of
// another length is passed over without an error; if the stock was held, its mark stays and it is
// swept.
template <class Element>
void TStockItems::ApplyFileElement(const Element& element, platform::TDateTime stamp) {
  if (!element.is_array() || element.size() < kFullFormMinCount) return;
  const std::string code = pos::Text(element, 0);
  if (!IsStockCodeLength(code)) return;
  ReadInto(code, element, TForm::kFull, stamp);
}

// Finds the code first, in the place the form has it, because the item must be looked up or
// created before it can read the element. An element passed over here leaves a held stock marked,
// and so swept.
void TStockItems::ApplyElement(const TJsonArray& element, TForm form, platform::TDateTime stamp) {
  std::string code;
  switch (form) {
    case TForm::kFull:
      // A shorter element would leave a held stock without code and name.
      if (!element.is_array() || element.size() < kFullFormMinCount) return;
      code = pos::Text(element, 0);
      break;
    case TForm::kSimple: {
      if (!element.is_array() || element.empty()) return;
      // A scratch record takes the nested part, so the held item is not touched before the element
      // has passed the checks.
      Data::Types::TStockData scratch;
      scratch.FromSimpleJA(pos::Nested(element, 0));
      // In the simple form an element whose SP is not positive does not count as delivered;
      // neither the full nor the compact form has this test.
      if (scratch.SP <= 0) return;
      code = scratch.S;
      break;
    }
    case TForm::kCompact: {
      if (!element.is_array() || element.empty()) return;
      Data::Types::TStockData scratch;
      scratch.FromCompactJA(pos::Nested(element, 0));
      code = scratch.S;
      break;
    }
  }
  if (!IsStockCodeLength(code)) return;
  ReadInto(code, element, form, stamp);
}

// Reads the element into the held item of the code or into a new one, and announces at most the
// one change that alters what the lookups show. New data for a stock that already had its name are
// not announced singly; the message at the end of Replace covers them.
template <class Element>
TStockItemPtr TStockItems::ReadInto(const std::string& stockCode, const Element& element,
                                    TForm form, platform::TDateTime stamp) {
  const auto read = [&](TStockItem& item) {
    bool ok = false;
    if constexpr (std::is_same_v<Element, TJsonArray>) {
      switch (form) {
        case TForm::kFull: ok = item.FromJA(element); break;
        case TForm::kSimple: ok = item.FromSimpleJA(element); break;
        case TForm::kCompact: ok = item.FromCompactJA(element); break;
      }
      // Set after the read, since FromJA may stamp the item with the current time. Without it an
      // item whose reader sets no stamp would keep its 0 and be swept.
      if (ok) item.SetTimeStamp(stamp);
    } else {
      ok = item.ReadJA(element, &stamp);  // an element of the file is always full
    }
    // Ends the whole replacement: the exception reaches the catch in Replace, which sweeps
    // nothing. Elements applied before this one stay applied.
    if (!ok) throw EJsonConvertError("The element of " + stockCode + " could not be read");
  };

  // At most one change: the addition of a new item or the naming of a placeholder.
  TItemChangeType change = TItemChangeType::icUpdate;
  bool changed = false;
  TStockItemPtr item;
  {
    std::scoped_lock lock(FLock);
    if (const TStockItemPtr* held = FDic.Find(stockCode)) {
      item = *held;
      const bool wasPlaceholder = item->IsPlaceholder();
      read(*item);
      if (wasPlaceholder && !item->IsPlaceholder()) {
        // The stock a tick announced without a name: it now shows in the lookups.
        RegisterNameLocked(item);
        changed = true;
      }
    } else {
      // A new item is read before it is filed, so one whose read fails is never seen in the list.
      item = std::make_shared<TStockItem>(stockCode, this, stamp);
      read(*item);
      AddLocked(item, stockCode);
      change = TItemChangeType::icAdd;
      changed = true;
    }
  }
  // The list's lock taken above is released by now, so this function does not hold it while
  // listeners run.
  if (changed) DoStockItemChange(change, item);
  return item;
}

// ----- Lookups -----

TStockItemPtr TStockItems::FindAny(const std::string& stockCode) const {
  std::scoped_lock lock(FLock);
  const TStockItemPtr* item = FDic.Find(stockCode);
  return item ? *item : nullptr;
}

bool TStockItems::Exists(const std::string& stockCode) const {
  std::scoped_lock lock(FLock);
  return FDic.Contains(stockCode);
}

// Treats a placeholder like a missing stock, while FindAny and Exists see it. The lookups by code
// below build on this, so a stock known only from ticks does not show through them.
TStockItemPtr TStockItems::Find(const std::string& stockCode) const {
  TStockItemPtr item = FindAny(stockCode);
  if (!item || item->IsPlaceholder()) return nullptr;
  return item;
}

// A named stock takes the data, if given, and is returned without an announcement. Without
// autoCreate a missing code and a placeholder both give null, and the data are not read. With it
// the result is never null but may still lack a name, when no data came or they brought none; a
// new item is filed and announced even then.
TStockItemPtr TStockItems::StockItem(const std::string& stockCode, bool autoCreate,
                                     const TJsonArray* dataJA) {
  TChanges changes;
  TStockItemPtr item;
  {
    std::scoped_lock lock(FLock);
    item = FindAny(stockCode);
    if (item && !item->IsPlaceholder()) {
      if (dataJA) item->FromJA(*dataJA);
      return item;
    }
    if (!autoCreate) return nullptr;
    if (item) {
      if (dataJA && item->FromJA(*dataJA) && !item->IsPlaceholder()) {
        RegisterNameLocked(item);
        changes.emplace_back(TItemChangeType::icUpdate, item);
      }
    } else {
      item = std::make_shared<TStockItem>(stockCode, this);
      if (dataJA) item->FromJA(*dataJA);
      AddLocked(item, stockCode);
      changes.emplace_back(TItemChangeType::icAdd, item);
    }
  }
  Announce(changes);
  return item;
}

std::string TStockItems::StockName(const std::string& stockCode) const {
  const TStockItemPtr item = FindAny(stockCode);
  return item ? item->StockName() : std::string();
}

// Ignores case by upper-casing the text, as RegisterNameLocked does when it files the key; the two
// must stay alike or names are no longer found. An unknown name gives an empty text.
std::string TStockItems::StockCode(const std::string& stockName) const {
  std::scoped_lock lock(FLock);
  const TStockItemPtr* item = FNameDic.Find(platform::UpperCase(stockName));
  if (item == nullptr || (*item)->IsPlaceholder()) return {};
  return (*item)->StockCode();
}

// A text that is a held code wins over one that is a name. The code of a placeholder counts too;
// what is neither gives an empty text.
std::string TStockItems::TryGetStockCode(const std::string& text) const {
  return Exists(text) ? text : StockCode(text);
}

void TStockItems::TryGetStockCode(const std::string& text,
                                  const TCallbackTryGetStockCode& callback) const {
  const std::string code = TryGetStockCode(text);
  if (!code.empty() && callback) callback(code);
}

// Only the first six characters are tested, so a text such as "123456 abc" is a code when 123456
// is held.
bool TStockItems::IsStockCode(const std::string& text) const {
  return Exists(platform::Utf8LeftStr(text, kStockCodeLength));
}

// As in the getters that follow, 0 stands for an unknown code and for a placeholder, so a caller
// cannot tell these from a value that really is 0.
int64_t TStockItems::GetC(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->Candle().C : 0;
}

double TStockItems::GetCR(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->ChangeRatePercnt() : 0;
}

uint64_t TStockItems::GetVol(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->Candle().V : 0;
}

platform::TDateTime TStockItems::GetLastTradeTime(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->SPData().T : 0;
}

int TStockItems::GetStockCodeValue(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->StockCodeValue() : 0;
}

uint64_t TStockItems::GetStockMarketCap(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->MarketCap() : 0;
}

double TStockItems::GetStockScoreChange(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->StockScoreData().ScoreChange : 0;
}

double TStockItems::GetStockScoreTotal(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->StockScoreData().TotalScore() : 0;
}

int TStockItems::StockPrice(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->Candle().C : 0;
}

// Minus one marks a stock not found, because 0 is a real rank, that of the largest cap.
int TStockItems::StockAmtTopRankIdx(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  return item ? item->MarketCapTopRankIdx() : -1;
}

// Ranks count from 0: a topCount of 100 takes the ranks 0 to 99. The test against 0 keeps unknown
// stocks out.
bool TStockItems::IsStockAmtInTop(const std::string& stockCode, int topCount) const {
  const int index = StockAmtTopRankIdx(stockCode);
  return index >= 0 && index < topCount;
}

// Asks the black list directly, so the answer does not depend on the stock being held here.
bool TStockItems::IsBlackListed(const std::string& stockCode) const {
  return BlackList().IsBlackListed(stockCode);
}

// Either source is enough: the item's own test or the codes the constructor read. The second also
// answers for a code without an item.
bool TStockItems::IsIgnoreConsecutiveLossStock(const std::string& stockCode) const {
  const TStockItemPtr item = Find(stockCode);
  if (item && item->IsIgnoreConsecutiveLossStock()) return true;
  std::scoped_lock lock(FLock);
  return FWhiteConsecutiveLossDic.count(stockCode) != 0;
}

// ----- Changes -----

bool TStockItems::Add(const TStockItemPtr& stockItem) {
  if (!stockItem) return false;
  const std::string code = stockItem->StockCode();
  {
    std::scoped_lock lock(FLock);
    // A placeholder blocks the addition too. Test and insertion happen under one lock, so two
    // threads cannot file two items for the same code.
    if (FDic.Contains(code)) return false;
    AddLocked(stockItem, code);
  }
  DoStockItemChange(TItemChangeType::icAdd, stockItem);
  return true;
}

void TStockItems::Remove(const std::string& stockCode) {
  TChanges changes;
  {
    std::scoped_lock lock(FLock);
    if (const TStockItemPtr item = FindAny(stockCode)) RemoveLocked(item, changes);
  }
  Announce(changes);
}

void TStockItems::Remove(const TStockItemPtr& stockItem) {
  if (!stockItem) return;
  TChanges changes;
  {
    std::scoped_lock lock(FLock);
    // Compares the pointers, so a caller with an item that has since been replaced by another of
    // the same code does not remove the newer one.
    if (FindAny(stockItem->StockCode()) == stockItem) RemoveLocked(stockItem, changes);
  }
  Announce(changes);
}

void TStockItems::Clear() {
  TChanges changes;
  {
    std::scoped_lock lock(FLock);
    std::vector<TStockItemPtr> removed;
    // The items move out of the list and on into the changes, which keep them alive until each
    // removal has been announced. Other holders keep theirs through their own shared pointers.
    removed.swap(FList);
    FDic.Clear();
    FNameDic.Clear();
    FSortedList.clear();
    FIsChanged = true;
    for (TStockItemPtr& item : removed) {
      changes.emplace_back(TItemChangeType::icRemove, std::move(item));
    }
  }
  Announce(changes);
}

// The new stamp also lifts the mark of a running replacement, so an item updated meanwhile is not
// swept. Whether the item is in the list is not checked.
void TStockItems::Updated(const TStockItemPtr& stockItem) {
  if (!stockItem) return;
  stockItem->SetTimeStamp(platform::Now());
  DoStockItemChange(TItemChangeType::icUpdate, stockItem);
}

void TStockItems::UpdateCheData(const Data::Types::TNetCheData& cheData) {
  if (cheData.SC.empty()) return;
  if (TStockItemPtr item = FindAny(cheData.SC)) {
    if (item->IsPlaceholder()) {
      // Kept current, but not shown until a master names it.
      item->UpdateCheData(cheData);
    } else {
      // Copied before the update: afterwards the item holds the tick's candle, and the comparison
      // would see no change.
      const Data::Types::TCandle held = item->Candle();
      item->UpdateCheData(cheData);
      if (cheData.Candle.IsChanged(held)) {
        Messages().SendMessage(this, TMsgRTCandleChanged(std::move(item)));
      }
    }
  } else {
    // Add looks for the code again under the lock. If another thread has filed it since FindAny,
    // that item stands and this one is dropped.
    auto placeholder = std::make_shared<TStockItem>(cheData.SC, this);
    placeholder->UpdateCheData(cheData);
    Add(placeholder);
  }
  std::scoped_lock lock(FLock);
  // The time of the tick that came last, for placeholders as well; it is not the highest time
  // seen.
  FLastCheTimeStamp = cheData.Candle.T;
}

namespace {

// Whether an item's cap counts in the market's sum: a named stock that is neither ETP nor SPAC.
// The caller holds the item's lock.
bool CountsInMarketCaps(const Data::Types::TStockData& data, const Data::Types::TStockExtra& extra) {
  return !data.N.empty() && extra.ETPType == 0 && !data.IC;
}

}  // namespace

void TStockItems::CalcMarketCaps() {
  // One look at each item, under the list's lock as a replacement reads them.
  std::scoped_lock lock(FLock);
  uint64_t sum = 0;
  for (const TStockItemPtr& item : FList) {
    std::scoped_lock itemLock(item->FLock);
    if (CountsInMarketCaps(item->FStockData, item->FStockExtra)) sum += item->MarketCapLocked();
  }
  FMarketCaps = sum;
}

// Ranks by cap, largest first. With caps 50, 200 and 200 at the places 0, 1 and 2 the pairs sort
// to the places 1, 2, 0, which get the ranks 0, 1 and 2; the stable sort keeps equal caps in their
// former order. Placeholders, ETPs and SPACs are ranked too but left out of the sum. The list's
// lock is held throughout, so the places stay valid between the steps.
void TStockItems::SortByStockAmtDesc() {
  std::scoped_lock lock(FLock);
  // By place in the list, so that the items move once, without copies of their pointers. The
  // sorted list holds the items of FList.
  uint64_t sum = 0;
  std::vector<std::pair<uint64_t, uint32_t>> ranked;
  ranked.reserve(FSortedList.size());
  for (size_t i = 0; i < FSortedList.size(); ++i) {
    const TStockItem& item = *FSortedList[i];
    std::scoped_lock itemLock(item.FLock);
    const uint64_t cap = item.MarketCapLocked();
    if (CountsInMarketCaps(item.FStockData, item.FStockExtra)) sum += cap;
    ranked.emplace_back(cap, static_cast<uint32_t>(i));
  }
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<TStockItemPtr> sorted;
  sorted.reserve(ranked.size());
  // Each place occurs once in ranked, so no pointer is moved twice. FSortedList holds empty
  // pointers from here until the assignment below.
  for (const auto& [cap, place] : ranked) sorted.push_back(std::move(FSortedList[place]));
  FSortedList = std::move(sorted);
  for (size_t i = 0; i < FSortedList.size(); ++i) {
    TStockItem& item = *FSortedList[i];
    std::scoped_lock itemLock(item.FLock);
    item.FMarketCapTopRankIdx = static_cast<int>(i);
  }
  FMarketCaps = sum;
}

// The caller holds the list's lock. An item without a name is found by its code only, until
// RegisterNameLocked is called again once it has one.
void TStockItems::AddLocked(const TStockItemPtr& item, const std::string& stockCode) {
  FList.push_back(item);
  FDic.Insert(stockCode, item);  // each caller has found no item of the code
  RegisterNameLocked(item);
  FSortedList.push_back(item);
  FIsChanged = true;
}

void TStockItems::RemoveLocked(const TStockItemPtr& item, TChanges& changes) {
  const TStockItemPtr keep = item;  // the caller's reference may be a slot of the list
  const auto it = std::find(FList.begin(), FList.end(), keep);
  // An item no longer in the list causes neither a change nor an announcement, so removing it
  // twice does no harm.
  if (it == FList.end()) return;
  FList.erase(it);
  FDic.EraseIf(keep->StockCode(), keep);
  FNameDic.EraseIf(keep->FNameKey, keep);
  std::erase(FSortedList, keep);
  FIsChanged = true;
  changes.emplace_back(TItemChangeType::icRemove, keep);
}

// Files the item under its present name and takes out the key it had before. The item's lock is
// held just to read the name; FNameKey belongs to the list's lock, which the caller holds. Without
// a name nothing changes.
void TStockItems::RegisterNameLocked(const TStockItemPtr& item) {
  std::string key;
  {
    std::scoped_lock itemLock(item->FLock);
    if (item->FStockData.N.empty()) return;
    key = platform::UpperCase(item->FStockData.N);
  }
  // A name is filed only when it is not empty, so an empty key was never filed.
  if (!item->FNameKey.empty()) FNameDic.EraseIf(item->FNameKey, item);
  item->FNameKey = std::move(key);
  FNameDic.Assign(item->FNameKey, item);
}

void TStockItems::Announce(const TChanges& changes) {
  for (const auto& [changeType, item] : changes) DoStockItemChange(changeType, item);
}

// Marks the list as changed even while events are off. The handler is copied under the lock and
// called outside it, so it can be exchanged meanwhile and this function does not hold the lock
// while listeners run. The message goes out before the handler is called.
void TStockItems::DoStockItemChange(TItemChangeType changeType, const TStockItemPtr& item) {
  TStockItemChange handler;
  {
    std::scoped_lock lock(FLock);
    FIsChanged = true;
    if (FDisableEvent) return;
    handler = FOnStockItemChange;
  }
  Messages().SendMessage(this, TMsgStockItemChange(changeType, item));
  if (handler) handler(changeType, item);
}

// ----- Iteration -----

std::vector<TStockItemPtr> TStockItems::Snapshot() const {
  std::scoped_lock lock(FLock);
  return FList;
}

std::vector<TStockItemPtr> TStockItems::NamedSnapshot() const {
  std::vector<TStockItemPtr> snapshot = Snapshot();
  std::erase_if(snapshot, [](const TStockItemPtr& item) { return item->IsPlaceholder(); });
  return snapshot;
}

// Walks a copy of the list without the lock, so the callback may add or remove stocks; it can
// still meet an item removed since the copy was made. An exception ends only the call for that one
// stock.
void TStockItems::Iterate(const TIterStockItem& iter) const {
  if (!iter) return;
  for (const TStockItemPtr& item : Snapshot()) {
    if (item->IsPlaceholder()) continue;
    try {
      iter(item);
    } catch (...) {
    }
  }
}

// Unlike Iterate, lets an exception of the callback through to the caller.
void TStockItems::IterateItem(const std::string& stockCode, const TIterStockItem& iter) const {
  if (!iter) return;
  if (const TStockItemPtr item = Find(stockCode)) iter(item);
}

namespace {

// Index and count refer to the snapshot, in which placeholders take a place without being called:
// for A, a placeholder and B the callback gets 0 and 2 with a count of 3. When a call throws, the
// walk goes on even if the call had set stop.
void WalkOrder(const std::vector<TStockItemPtr>& snapshot,
               const TStockItems::TIterStockItemOrder& iter) {
  const int count = static_cast<int>(snapshot.size());
  for (int i = 0; i < count; ++i) {
    const TStockItemPtr& item = snapshot[static_cast<size_t>(i)];
    if (item->IsPlaceholder()) continue;
    bool stop = false;
    try {
      iter(item, i, stop, count);
    } catch (...) {
      continue;
    }
    if (stop) return;
  }
}

// Each name is read once, before the sort. Read in the comparison, a name changed by another
// thread could make the order inconsistent, which std::stable_sort does not allow. Names compare
// byte by byte, so upper case comes before lower case in Latin text. Placeholders have empty names
// and come first: with two of them the first named stock has index 2.
std::vector<TStockItemPtr> SortedByName(std::vector<TStockItemPtr> snapshot) {
  std::vector<std::pair<std::string, TStockItemPtr>> named;
  named.reserve(snapshot.size());
  for (TStockItemPtr& item : snapshot) named.emplace_back(item->StockName(), std::move(item));
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TStockItemPtr> sorted;
  sorted.reserve(named.size());
  for (auto& entry : named) sorted.push_back(std::move(entry.second));
  return sorted;
}

}  // namespace

void TStockItems::IterateOrder(const TIterStockItemOrder& iter) const {
  if (!iter) return;
  WalkOrder(Snapshot(), iter);
}

void TStockItems::IterateOrderByName(const TIterStockItemOrder& iter) const {
  if (!iter) return;
  WalkOrder(SortedByName(Snapshot()), iter);
}

void TStockItems::IterateOrderByName(const TIterStockItem& iter) const {
  if (!iter) return;
  for (const TStockItemPtr& item : SortedByName(Snapshot())) {
    if (item->IsPlaceholder()) continue;
    try {
      iter(item);
    } catch (...) {
    }
  }
}

// Includes the placeholders, which the Iterate methods leave out.
std::vector<TStockItemPtr> TStockItems::ToArray() const { return Snapshot(); }

// ----- Forms -----

void TStockItems::ToJA(TJsonArray& ja) const {
  if (!pos::ArrayTarget(ja)) return;
  std::scoped_lock lock(FLock);
  for (const TStockItemPtr& item : FList) {
    if (item->IsPlaceholder()) continue;
    // The element is appended first and then filled in place, so a finished array need not be
    // copied in.
    ja.push_back(TJsonArray::array());
    item->ToJA(ja.back());
  }
}

TJsonArray TStockItems::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

void TStockItems::ToSimpleJA(TJsonArray& ja) const {
  if (!pos::ArrayTarget(ja)) return;
  std::scoped_lock lock(FLock);
  for (const TStockItemPtr& item : FList) {
    if (item->IsPlaceholder()) continue;
    ja.push_back(TJsonArray::array());
    item->ToSimpleJA(ja.back());
  }
}

TJsonArray TStockItems::ToSimpleJA() const {
  TJsonArray ja = TJsonArray::array();
  ToSimpleJA(ja);
  return ja;
}

void TStockItems::ToCompactJA(TJsonArray& ja) const {
  if (!pos::ArrayTarget(ja)) return;
  std::scoped_lock lock(FLock);
  for (const TStockItemPtr& item : FList) {
    if (item->IsPlaceholder()) continue;
    // Appended before the item decides whether to write, so a stock that writes nothing leaves an
    // empty element. ApplyElement skips such elements when the form is read back.
    ja.push_back(TJsonArray::array());
    item->ToCompactJA(ja.back());
  }
}

TJsonArray TStockItems::ToCompactA() const {
  TJsonArray ja = TJsonArray::array();
  ToCompactJA(ja);
  return ja;
}

// ----- Files -----

bool TStockItems::Save(const fs::path& fileName) {
  // Held through the writing as well, so a change of the list by another thread waits until the
  // file is done. ToJA takes the same lock again.
  std::scoped_lock lock(FLock);
  try {
    WriteMasterFile(fileName, pos::Compact(ToJA()));
    return true;
  } catch (const std::exception& e) {
    LogMasterSaveFailure(e.what());
    return false;
  }
}

// True means that nothing is left to save: either nothing had changed or the file was written.
// With force the file is written in any case.
bool TStockItems::CheckSave(bool force) {
  std::scoped_lock lock(FLock);
  if (!force && !FIsChanged) return true;
  // Cleared first so that a change made while writing is kept; set again when nothing was
  // written.
  FIsChanged = false;
  if (Save()) return true;
  FIsChanged = true;
  return false;
}

void TStockItems::Load() {
  // Held for the whole load, so other threads see the list either before or after it. Replace and
  // the methods it calls take it again on this thread.
  std::scoped_lock lock(FLock);
  try {
    std::string text;
    std::string cause;
    switch (ReadProgramFile(FFileName, text, cause)) {
      // No file is no fault: nothing is logged and the list stays as it is, unlike the two cases
      // below.
      case TFileRead::Missing:
        return;
      case TFileRead::NotAFile:
        LogMasterLoadFault(platform::Format("TStockItems.Load|%s %s; nothing loaded",
                                      FFileName.string(), cause));
        return;
      case TFileRead::Unreadable:
        LogMasterLoadFault(platform::Format("TStockItems.Load|%s cannot be read (%s); nothing loaded",
                                      FFileName.string(), cause));
        return;
      case TFileRead::Read:
        break;
    }
    // The single additions and removals of a load are not announced; listeners learn of them from
    // the one message at the end of Replace.
    FDisableEvent = true;
    struct Restore {
      bool& flag;
      // Runs when the block is left by an exception too. It is declared after the lock and so
      // destroyed before it, which resets the flag while the lock is still held.
      ~Restore() { flag = false; }
    } restore{FDisableEvent};
    // Each stock is read straight from the file's parse into its item: no document is built,
    // neither of the whole file nor of a stock.
    Replace(
        [this, &text](const auto& sink) {
          bool isArray = false;
          std::string error;
          // Both callbacks feed the same sink; they differ in the element type and so in the
          // ApplyElement overload they reach.
          const std::function<void(const Data::Types::TMasterValue&)> stock =
              [&sink](const Data::Types::TMasterValue& element) { sink(element); };
          const std::function<void(const Data::Types::TFlatValue&)> other =
              [&sink](const Data::Types::TFlatValue& element) { sink(element); };
          // The lookups of a stock are brought into the cache while the rest of it is read.
          const std::function<void(std::string_view)> ahead = [this](std::string_view code) {
            FDic.Prefetch(code);
            DayMAItems().Prefetch(code);
          };
          if (!Data::Types::ReadMasterStocks(text, stock, other, ahead, isArray, error) ||
              !isArray) {
            // Thrown rather than returned, because a source can only report failure to Replace by
            // an exception. Stocks are applied while the text is still being parsed, so those
            // before the fault keep their new data, and the rest are not swept.
            throw EJsonConvertError(error.empty() ? "The file holds no array" : error);
          }
        },
        TForm::kFull, "TStockItems.Load|%s");
  } catch (const std::exception& e) {
    KeepBrokenFile(FFileName, "TStockItems", e.what());
  }
}

void TStockItems::SaveWebData(const fs::path& fileName) {
  try {
    // The text and the zip come from one pass under the lock, so both hold the same state. For
    // stocks.json the archive is stocks.zip beside it, with stocks.json as its entry.
    std::scoped_lock lock(FLock);
    const std::string text = pos::Compact(ToSimpleJA());
    WriteMasterFile(fileName, text);
    fs::path zipFile = fileName;
    zipFile.replace_extension(".zip");
    WriteZip(zipFile, fileName.filename().string(), text);
  } catch (...) {
    // A by-product for the web: nothing depends on it.
  }
}

// ----- Properties -----

int TStockItems::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

int TStockItems::DataVaildCount() const {
  int count = 0;
  for (const TStockItemPtr& item : NamedSnapshot()) {
    if (item->IsDataValid()) ++count;
  }
  return count;
}

// At least half of the items must have a base price. Placeholders count in the total but not among
// the valid ones: of 200 items, 30 of them placeholders, 100 valid ones give 50 percent and pass.
// The test for a count above 0 keeps an empty list from dividing by zero.
bool TStockItems::IsDataValid() const {
  const int count = Count();
  return count > 0 && static_cast<double>(DataVaildCount()) * 100 / count >= 50;
}

fs::path TStockItems::FileName() const {
  std::scoped_lock lock(FLock);
  return FFileName;
}

void TStockItems::SetFileName(const fs::path& fileName) {
  std::scoped_lock lock(FLock);
  FFileName = fileName;
}

bool TStockItems::IsChanged() const {
  std::scoped_lock lock(FLock);
  return FIsChanged;
}

bool TStockItems::DisableEvent() const {
  std::scoped_lock lock(FLock);
  return FDisableEvent;
}

bool TStockItems::IsLoaded() const {
  std::scoped_lock lock(FLock);
  return FIsLoaded;
}

void TStockItems::SetIsLoaded(bool value) {
  std::scoped_lock lock(FLock);
  FIsLoaded = value;
}

uint64_t TStockItems::MarketCaps() const {
  std::scoped_lock lock(FLock);
  return FMarketCaps;
}

void TStockItems::SetMarketCaps(uint64_t value) {
  std::scoped_lock lock(FLock);
  FMarketCaps = value;
}

platform::TDateTime TStockItems::LastCheTimeStamp() const {
  std::scoped_lock lock(FLock);
  return FLastCheTimeStamp;
}

void TStockItems::SetLastCheTimeStamp(platform::TDateTime value) {
  std::scoped_lock lock(FLock);
  FLastCheTimeStamp = value;
}

void TStockItems::SetOnStockItemChange(TStockItemChange handler) {
  std::scoped_lock lock(FLock);
  FOnStockItemChange = std::move(handler);
}

// The process-wide list, the same singleton that the name callback set in the constructor asks.
TStockItems& StockItems() { return platform::Singleton<TStockItems>::Instance(); }
