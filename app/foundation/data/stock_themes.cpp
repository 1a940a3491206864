/*
 * Keeps a tree of stock themes: the core holds groups, a group holds themes, and a theme holds
 * items that each stand for one stock. The tree is filled from the saved JSON file, from INI files
 * or from a JSON object, and written back as nested JSON arrays. Refreshing works by time stamps:
 * entries are marked with 0, those found in the source are stamped anew, and entries still at 0
 * are removed. Changes travel upwards through UpdateChanged to a flag that CheckSave reads.
 * ExecuteCalc runs downwards and stores averages, ranks and totals, so it has to run again after
 * prices or the tree change.
 */
#include "app/foundation/data/stock_themes.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/data_messages.h"
#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_log.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "platform/text.h"
#include "platform/thread_check.h"

namespace {

namespace fs = std::filesystem;

// Trunc of the run-time library, without undefined behaviour: NaN is 0 and values beyond the
// 64-bit range are clamped.
int64_t Trunc(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = 9223372036854775807.0;
  // As a double, kLimit rounds up to 2 to the power of 63, the first value that does not fit, so
  // >= is needed here; casting such a value would be undefined.
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// Reading elements of the forms: a wrong kind or a missing element raises.
std::string TextAt(const TJsonArray& ja, size_t index) { return JsonToText(ja.at(index)); }
int IntAt(const TJsonArray& ja, size_t index) { return JsonToInt(ja.at(index)); }

// The nested list at index: null reads as no list, anything else that is no array raises.
const TJsonArray* ListAt(const TJsonArray& ja, size_t index) {
  const TJsonArray& element = ja.at(index);
  if (element.is_null()) return nullptr;
  if (!element.is_array()) {
    throw EJsonConvertError(std::string("Invalid JSON cast of ") + element.type_name() +
                            " to array");
  }
  return &element;
}

void RequireArray(const TJsonArray& ja) {
  if (!ja.is_array()) {
    throw EJsonConvertError(std::string("Invalid JSON cast of ") + ja.type_name() + " to array");
  }
}

std::string Compact(const TJsonBaseObject& value) { return TJsonUtil::ToText(value); }

void LogDebug2(std::string_view format, TMyDebug::Args args) {
  MyDebug().DebugOutput(format, args, false, true, "DEBUG2");
}

// ----- Theme files -----

// The lines of a theme file: UTF-8 after a byte-order mark, CP949 otherwise; CR, LF and CR LF end
// a line.
std::vector<std::string> ReadLines(const fs::path& fileName) {
  std::string bytes;
  if (!platform::ReadFileBytes(fileName, bytes)) throw std::runtime_error("Cannot read the file");
  std::string text;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
    text = bytes.substr(3);
  } else {
    text = platform::Cp949ToUtf8(bytes);
  }
  // Blank lines are kept as empty entries because they end a section for FromOrgIniFile: a, CR LF,
  // CR LF, b gives "a", "" and "b". A line end at the very end of the text adds no entry.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF has to count as one line end; taken as two it would put an empty line after every line
    // and so clear the title before its JCode is read.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

// The stock codes of a "JCode" value, split at "," as written (not trimmed); like the original
// split, a trailing "," adds no empty code, and an empty value has none.
std::vector<std::string> SplitCodes(const std::string& value) {
  std::vector<std::string> codes = platform::SplitString(value, ",");
  // Only one empty code is dropped: "005930,000660," gives two codes.
  if (!codes.empty() && codes.back().empty()) codes.pop_back();
  return codes;
}

// The theme of the id in the group (added when missing, else stamped), then the item of the
// code in it (the same).
void RefreshItem(const TStockThemesPtr& group, const std::string& themeId,
                 const std::string& stockCode) {
  // Stamping lifts the 0 mark set by MarkAll, which keeps the entry through SweepMarked. The theme
  // is stamped for every code, so a theme named in the source survives even when all its old items
  // go.
  const platform::TDateTime now = platform::Now();
  TStockThemePtr theme = group->Item(themeId);
  if (theme) {
    theme->SetTimeStamp(now);
  } else {
    theme = std::make_shared<TStockTheme>(group, themeId);
    group->Add(theme);
  }
  if (const TStockThemeItemPtr item = theme->Item(stockCode)) {
    item->SetTimeStamp(now);
    return;
  }
  theme->Add(std::make_shared<TStockThemeItem>(theme, stockCode));
}

struct TIniSource {
  const char* themesId;
  const char* themesName;
  const char* fileName;
};
constexpr TIniSource kIniSources[] = {
    {"theme1", "실적테마", "data\\theme_1.ini"},
    {"theme2", "장기테마", "data\\theme_2.ini"},
    {"theme3", "단기테마", "data\\theme_3.ini"},
    {"theme4", "업종상위", "data\\theme_4.ini"},
};

}  // namespace

// ----- TStockThemesType -----

std::string TStockThemesTypeHelper::ToText(TStockThemesType value) {
  switch (value) {
    case TStockThemesType::stNone:
      return "";
    case TStockThemesType::stTheme:
      return "테마";
    case TStockThemesType::stBC:
      return "업종";
    case TStockThemesType::stBio:
      return "바이오";
  }
  // Reached by values outside the enumeration, which can arise because the type is cast from a
  // JSON number without a range check.
  return "";
}

// ----- TStockThemeItem -----

TStockThemeItem::TStockThemeItem(const TStockThemePtr& theme, const std::string& stockCode)
    : FTheme(theme), FTimeStamp(platform::Now()) {
  SetStockCode(stockCode);
}

void TStockThemeItem::SetStockCode(const std::string& value) {
  // An unchanged code returns before the lookup, so a stock that StockItems gains later is not
  // linked by setting the same code again.
  if (value == FStockCode) return;
  FStockCode = value;
  FStockItem = value.empty() ? nullptr : StockItems().Find(value);
}

std::string TStockThemeItem::Id() const {
  const TStockThemePtr theme = Theme();
  const TStockThemesPtr themes = theme ? theme->Themes() : nullptr;
  if (!themes) return FStockCode;
  return platform::Format("%s|%s|%s", themes->Id(), theme->Id(), FStockCode);
}

TStockThemesPtr TStockThemeItem::Themes() const {
  const TStockThemePtr theme = Theme();
  return theme ? theme->Themes() : nullptr;
}

TStockThemesCore* TStockThemeItem::ThemesCore() const {
  const TStockThemesPtr themes = Themes();
  return themes ? themes->ThemesCore() : nullptr;
}

// An item without a stock still counts in the average of its theme, with a rate of 0.
double TStockThemeItem::ChangeRatePercnt() const {
  return FStockItem ? FStockItem->ChangeRatePercnt() : 0;
}

uint64_t TStockThemeItem::MarketCaps() const { return FStockItem ? FStockItem->MarketCap() : 0; }

uint64_t TStockThemeItem::Volume() const { return FStockItem ? FStockItem->Candle().V : 0; }

// Expects an array whose first element is the code. Null returns true and a wrong kind returns
// false, both without a new stamp, so a marked item stays marked; an empty array keeps the code
// but stamps the item.
bool TStockThemeItem::FromJA(const TJsonArray& ja) {
  if (ja.is_null()) return true;
  try {
    RequireArray(ja);
    if (!ja.empty()) SetStockCode(TextAt(ja, 0));
  } catch (...) {
    return false;
  }
  FTimeStamp = platform::Now();
  return true;
}

void TStockThemeItem::ToJA(TJsonArray& ja) const {
  if (ja.is_null()) ja = TJsonArray::array();
  if (!ja.is_array()) return;
  ja.push_back(FStockCode);
}

TJsonArray TStockThemeItem::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TStockThemeItem::ToJson() const { return Compact(ToJA()); }

void TStockThemeItem::UpdateChanged() {
  FTimeStamp = platform::Now();
  if (const TStockThemePtr theme = Theme()) theme->UpdateChanged();
}

// ----- TStockTheme -----

TStockTheme::TStockTheme(const TStockThemesPtr& themes, const std::string& id)
    : FId(id), FTimeStamp(platform::Now()), FThemes(themes) {}

TStockThemesCore* TStockTheme::ThemesCore() const {
  std::scoped_lock lock(FLock);
  const TStockThemesPtr themes = Themes();
  return themes ? themes->ThemesCore() : nullptr;
}

std::string TStockTheme::ThemesId() const {
  const TStockThemesPtr themes = Themes();
  return themes ? themes->Id() : std::string();
}

std::string TStockTheme::NameWithRank() const {
  std::scoped_lock lock(FLock);
  return platform::Format("%d등 %s", FRank, FId);
}

// Holds the product at the largest 64-bit value instead of letting it wrap around: 184,467,440,737
// is the largest input that is still multiplied.
uint64_t TStockTheme::MarketCapsForVST() const {
  constexpr uint64_t kHundredMillion = 100000000;
  const uint64_t caps = MarketCaps();
  if (caps > std::numeric_limits<uint64_t>::max() / kHundredMillion) {
    return std::numeric_limits<uint64_t>::max();
  }
  return caps * kHundredMillion;
}

// Weighs the theme by the position of its rate in the group's range, counted in hundredths. With a
// minimum of -2 and a maximum of 3 the span is 500; a rate of -2 gives (4 - 2) * 100 = 200 and so
// 40, a rate of 3 gives 700 and so 140. Adding the low bound twice keeps the weakest theme above 0
// when its rate is negative. The bounds come from the group's last ExecuteCalc.
uint64_t TStockTheme::ChangeRatePercntForTreemap() const {
  // The market moves at most 30 % a day: a theme at -30 % weighs 1 in the fallback.
  constexpr double kFallbackOffset = 30;
  const double rate = ChangeRatePercnt();
  if (const TStockThemesPtr themes = Themes()) {
    const double low = std::fabs(themes->MinChangeRatePercnt());
    const double high = themes->MaxChangeRatePercnt();
    const int64_t span = Trunc((low + high) * 100);
    const int64_t position = Trunc((low * 2 + rate) * 100);
    // A span of 0 would divide by zero; it occurs after a calculation without themes, whose bounds
    // 2147483647 and -2147483647 cancel out. The fallback then gives 3001 for a rate of 0.
    if (span > 0) {
      return static_cast<uint64_t>(
          Trunc(static_cast<double>(position) / static_cast<double>(span) * 100));
    }
  }
  return static_cast<uint64_t>(Trunc((rate + kFallbackOffset) * 100) + 1);
}

int TStockTheme::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

// Returns false for null and for a code already present, which keeps its first item. The
// dictionary decides before the list grows, so the list gets no duplicate code.
bool TStockTheme::Add(const TStockThemeItemPtr& item) {
  if (!item) return false;
  {
    std::scoped_lock lock(FLock);
    if (!FDic.emplace(item->StockCode(), item).second) return false;
    FList.push_back(item);
  }
  UpdateChanged();
  return true;
}

void TStockTheme::Remove(const TStockThemeItemPtr& item) {
  if (!item) return;
  std::scoped_lock lock(FLock);
  RemoveLocked(item);
}

void TStockTheme::Remove(const std::string& stockCode) {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  if (it == FDic.end()) return;
  RemoveLocked(it->second);
}

void TStockTheme::RemoveLocked(const TStockThemeItemPtr& item) {
  const auto it = std::find(FList.begin(), FList.end(), item);
  if (it == FList.end()) return;
  const TStockThemeItemPtr keep = item;  // the caller's reference may be the dictionary's slot
  FList.erase(it);
  const auto dicIt = FDic.find(keep->StockCode());
  if (dicIt != FDic.end() && dicIt->second == keep) FDic.erase(dicIt);
  UpdateChanged();
}

TStockThemeItemPtr TStockTheme::Item(const std::string& stockCode) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(stockCode);
  return it == FDic.end() ? nullptr : it->second;
}

void TStockTheme::Clear() {
  std::scoped_lock lock(FLock);
  const bool hadItems = !FList.empty();
  FList.clear();
  FDic.clear();
  FRank = 0;
  FChangeRatePercnt = 0;
  FMarketCaps = 0;
  FVolumeAvg = 0;
  if (hadItems) UpdateChanged();
}

// Walks a copy of the list without holding the lock, so the callback may add or remove items; it
// still gets those removed during the walk.
void TStockTheme::Iterate(const TIterator& iter) const {
  if (!iter) return;
  for (const TStockThemeItemPtr& item : Snapshot()) {
    try {
      iter(item);
    } catch (...) {
      // The walk goes on.
    }
  }
}

// Takes plain averages, not weighted by market value: rates of 3 and 1 and an item without a stock
// give 4 / 3 = 1.33. The items are read before the lock is taken, and an empty theme gets zeros
// instead of a division by 0. Market caps are summed, not averaged.
void TStockTheme::ExecuteCalc() {
  const std::vector<TStockThemeItemPtr> items = Snapshot();
  double rates = 0;
  uint64_t volumes = 0;
  uint64_t marketCaps = 0;
  for (const TStockThemeItemPtr& item : items) {
    rates += item->ChangeRatePercnt();
    volumes += item->Volume();
    marketCaps += item->MarketCaps();
  }
  const size_t count = items.size();
  std::scoped_lock lock(FLock);
  if (count > 0) {
    FChangeRatePercnt = rates / static_cast<double>(count);
    FVolumeAvg = static_cast<double>(volumes) / static_cast<double>(count);
  } else {
    FChangeRatePercnt = 0;
    FVolumeAvg = 0;
  }
  FMarketCaps = marketCaps;
}

bool TStockTheme::FromJA(const TJsonArray& ja) {
  try {
    ReadJA(ja);
    return true;
  } catch (...) {
    return false;
  }
}

// Reads [id, [[code], ...]] and makes the theme match it: all items are marked with 0, listed ones
// are stamped by their FromJA, new ones are added and the rest are removed. An array of fewer than
// two elements therefore empties the theme and keeps its id. Errors are raised, so that the read
// of the whole group stops too; FromJA turns them into false.
void TStockTheme::ReadJA(const TJsonArray& ja) {
  if (ja.is_null()) return;
  RequireArray(ja);
  // Held over the whole read, while Item and Add lock again, so FLock has to be reentrant.
  std::scoped_lock lock(FLock);
  for (const TStockThemeItemPtr& item : FList) item->SetTimeStamp(0);
  if (ja.size() > 1) {
    FId = TextAt(ja, 0);
    LogDebug2("===>테마|Id=%s|%s", {FId, Compact(ja[1])});
    if (const TJsonArray* items = ListAt(ja, 1)) {
      for (const TJsonArray& element : *items) {
        if (element.is_null()) continue;
        RequireArray(element);
        if (element.empty()) continue;
        const std::string stockCode = TextAt(element, 0);
        // A known item is reused, so pointers held elsewhere stay current; a code listed twice
        // finds the item the first one added.
        TStockThemeItemPtr item = Item(stockCode);
        const bool isNew = !item;
        // shared_from_this needs a theme that is already owned by a shared_ptr.
        if (isNew) item = std::make_shared<TStockThemeItem>(shared_from_this(), stockCode);
        if (!item->FromJA(element))
          throw EJsonConvertError("Invalid theme item " + Compact(element));
        // Added only after it was read, so a broken element leaves no half-read item behind.
        if (isNew) Add(item);
      }
    }
  }
  std::vector<TStockThemeItemPtr> marked;
  for (const TStockThemeItemPtr& item : FList) {
    if (item->TimeStamp() == 0) marked.push_back(item);
  }
  for (const TStockThemeItemPtr& item : marked) RemoveLocked(item);
  // The fresh stamp also tells the group's own ReadJA that this theme was found.
  FTimeStamp = platform::Now();
}

void TStockTheme::ToJA(TJsonArray& ja) const {
  if (ja.is_null()) ja = TJsonArray::array();
  if (!ja.is_array()) return;
  std::scoped_lock lock(FLock);
  // Each item fills its own nested array, so the result looks like ["반도체", [["005930"],
  // ["000660"]]].
  TJsonArray items = TJsonArray::array();
  for (const TStockThemeItemPtr& item : FList) item->ToJA(items.emplace_back(TJsonArray::array()));
  ja.push_back(FId);
  ja.push_back(std::move(items));
}

TJsonArray TStockTheme::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TStockTheme::ToJson() const { return Compact(ToJA()); }

void TStockTheme::UpdateChanged() {
  FTimeStamp = platform::Now();
  if (const TStockThemesPtr themes = Themes()) themes->UpdateChanged();
}

// ----- TStockThemes -----

TStockThemes::TStockThemes(TStockThemesCore* themesCore, const std::string& id,
                           const std::string& name, TStockThemesType themesType)
    : FId(id),
      FName(name),
      FThemesType(themesType),
      FTimeStamp(platform::Now()),
      FThemesCore(themesCore) {}

int TStockThemes::Count() const {
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

bool TStockThemes::Add(const TStockThemePtr& theme) {
  if (!theme) return false;
  {
    std::scoped_lock lock(FLock);
    if (!FDic.emplace(theme->Id(), theme).second) return false;
    FList.push_back(theme);
  }
  UpdateChanged();
  return true;
}

void TStockThemes::Remove(const TStockThemePtr& theme) {
  if (!theme) return;
  std::scoped_lock lock(FLock);
  RemoveLocked(theme);
}

void TStockThemes::RemoveLocked(const TStockThemePtr& theme) {
  const auto it = std::find(FList.begin(), FList.end(), theme);
  if (it == FList.end()) return;
  const TStockThemePtr keep = theme;
  FList.erase(it);
  // Searched by pointer, not by id: ReadJA can give the theme another id after it was added, while
  // the key stays the old one.
  for (auto dicIt = FDic.begin(); dicIt != FDic.end(); ++dicIt) {
    if (dicIt->second == keep) {
      FDic.erase(dicIt);
      break;
    }
  }
  UpdateChanged();
}

TStockThemePtr TStockThemes::Item(const std::string& themeId) const {
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(themeId);
  return it == FDic.end() ? nullptr : it->second;
}

void TStockThemes::Clear() {
  std::scoped_lock lock(FLock);
  const bool hadThemes = !FList.empty();
  FList.clear();
  FDic.clear();
  if (hadThemes) UpdateChanged();
}

void TStockThemes::Iterate(const TIterator& iter) const {
  if (!iter) return;
  for (const TStockThemePtr& theme : Snapshot()) {
    try {
      iter(theme);
    } catch (...) {
      // The walk goes on.
    }
  }
}

void TStockThemes::Iterate(const TIteratorEx& iter) const { Iterate(iter, TIterSort()); }

// A negative result of sortProc puts a before b; without sortProc the list order stays. Sorting a
// copy leaves the group's own order and the ranks alone. The callback gets a 0-based position and
// runs without the lock.
void TStockThemes::Iterate(const TIteratorEx& iter, const TIterSort& sortProc) const {
  if (!iter) return;
  std::vector<TStockThemePtr> snapshot;
  {
    std::scoped_lock lock(FLock);
    snapshot = FList;
    // A merge sort stays inside the array even when sortProc is no strict order.
    if (sortProc) {
      std::stable_sort(
          snapshot.begin(), snapshot.end(),
          [&](const TStockThemePtr& a, const TStockThemePtr& b) { return sortProc(a, b) < 0; });
    }
  }
  for (size_t i = 0; i < snapshot.size(); ++i) {
    bool stop = false;
    try {
      iter(snapshot[i], static_cast<int>(i), stop);
    } catch (...) {
      continue;
    }
    if (stop) return;
  }
}

// The themes compute their own figures first, then the group is sorted by them, then ranks are
// given from 1 for the highest rate. The order matters, since sorting reads the rates and ranking
// reads the sorted list. The total adds up the themes, so a stock in two themes counts twice.
void TStockThemes::ExecuteCalc() {
  constexpr double kNoLow = 2147483647.0;
  double low = kNoLow;
  double high = -kNoLow;
  for (const TStockThemePtr& theme : Snapshot()) {
    theme->ExecuteCalc();
    const double rate = theme->ChangeRatePercnt();
    low = std::min(low, rate);
    high = std::max(high, rate);
  }
  SortList();
  uint64_t total = 0;
  int rank = 0;
  // A second copy is needed, as the first was taken before the sort.
  for (const TStockThemePtr& theme : Snapshot()) {
    theme->SetRank(++rank);
    total += theme->MarketCaps();
  }
  std::scoped_lock lock(FLock);
  FMarketCaps = total;
  FMinChangeRatePercnt = low;
  FMaxChangeRatePercnt = high;
}

void TStockThemes::SortList() {
  struct Key {
    TStockThemePtr theme;
    double rate;
    std::string id;
  };
  std::scoped_lock lock(FLock);
  std::vector<Key> keys;
  // Rate and id are read once per theme, so the comparisons cannot see them change halfway through
  // the sort.
  keys.reserve(FList.size());
  for (const TStockThemePtr& theme : FList)
    keys.push_back({theme, theme->ChangeRatePercnt(), theme->Id()});
  // Equal within the tolerance is no strict order: a merge sort stays inside the array.
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (!platform::SameValue(a.rate, b.rate)) return a.rate > b.rate;
    return platform::CompareText(a.id, b.id) < 0;
  });
  for (size_t i = 0; i < keys.size(); ++i) FList[i] = std::move(keys[i].theme);
}

bool TStockThemes::FromJA(const TJsonArray& ja) {
  try {
    ReadJA(ja);
    return true;
  } catch (...) {
    return false;
  }
}

// Works like TStockTheme::ReadJA one level up, for [id, name, type, themes, market caps]. Fewer
// than four elements remove all themes; null in place of the list does the same after id, name and
// type were taken over. The market caps may be missing.
void TStockThemes::ReadJA(const TJsonArray& ja) {
  if (ja.is_null()) return;
  RequireArray(ja);
  std::scoped_lock lock(FLock);
  for (const TStockThemePtr& theme : FList) theme->SetTimeStamp(0);
  if (ja.size() > 3) {
    FId = TextAt(ja, 0);
    FName = TextAt(ja, 1);
    FThemesType = static_cast<TStockThemesType>(IntAt(ja, 2));
    LogDebug2("테마|Id=%s|Name=%s|%s", {FId, FName, Compact(ja[3])});
    if (const TJsonArray* themes = ListAt(ja, 3)) {
      for (const TJsonArray& element : *themes) {
        if (element.is_null()) continue;
        const std::string themeId = TextAt(element, 0);
        TStockThemePtr theme = Item(themeId);
        const bool isNew = !theme;
        if (isNew) theme = std::make_shared<TStockTheme>(shared_from_this(), themeId);
        // ReadJA and not FromJA, as an error in one theme has to reach the caller of the group.
        theme->ReadJA(element);
        if (isNew) Add(theme);
      }
    }
    if (ja.size() > 4) FMarketCaps = JsonToUInt64(ja[4]);
  }
  std::vector<TStockThemePtr> marked;
  for (const TStockThemePtr& theme : FList) {
    if (theme->TimeStamp() == 0) marked.push_back(theme);
  }
  for (const TStockThemePtr& theme : marked) RemoveLocked(theme);
  FTimeStamp = platform::Now();
}

void TStockThemes::ToJA(TJsonArray& ja) const {
  if (ja.is_null()) ja = TJsonArray::array();
  if (!ja.is_array()) return;
  std::scoped_lock lock(FLock);
  TJsonArray themes = TJsonArray::array();
  for (const TStockThemePtr& theme : FList) theme->ToJA(themes.emplace_back(TJsonArray::array()));
  ja.push_back(FId);
  ja.push_back(FName);
  ja.push_back(static_cast<int>(FThemesType));
  ja.push_back(std::move(themes));
  ja.push_back(FMarketCaps);
}

TJsonArray TStockThemes::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TStockThemes::ToJson() const { return Compact(ToJA()); }

// Takes no lock, so a theme can call it while holding its own. Reading and writing lock downwards,
// from core to group to theme; a lock taken here would go the other way and could deadlock.
void TStockThemes::UpdateChanged() {
  FTimeStamp = platform::Now();
  if (TStockThemesCore* core = FThemesCore) core->UpdateChanged();
}

// ----- TStockThemesCore -----

TStockThemesCore::TStockThemesCore() : FFileName(platform::ProgramFile("data\\stock_themes.json")) {
  // The handler captures this, so the destructor clears the subscription before anything else.
  FStockItemSubscription.Add<TMsgStockItemChange>(
      [this](const TMsgStockItemChange& message) { DoMsgStockItemChange(message); });
}

TStockThemesCore::~TStockThemesCore() {
  FStockItemSubscription.Clear();
  std::scoped_lock lock(FLock);
  // Groups are shared and may outlive the core, so detaching keeps them from calling into a
  // destroyed one.
  for (const TStockThemesPtr& themes : FList) themes->DetachCore();
  FDic.clear();
  FList.clear();
}

int TStockThemesCore::Count() const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  return static_cast<int>(FList.size());
}

bool TStockThemesCore::Add(const TStockThemesPtr& themes) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!themes) return false;
  {
    std::scoped_lock lock(FLock);
    if (!FDic.emplace(themes->Id(), themes).second) return false;
    FList.push_back(themes);
  }
  UpdateChanged();
  return true;
}

void TStockThemesCore::Remove(const TStockThemesPtr& themes) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!themes) return;
  std::scoped_lock lock(FLock);
  RemoveLocked(themes);
}

void TStockThemesCore::RemoveLocked(const TStockThemesPtr& themes) {
  const auto it = std::find(FList.begin(), FList.end(), themes);
  if (it == FList.end()) return;
  const TStockThemesPtr keep = themes;
  FList.erase(it);
  for (auto dicIt = FDic.begin(); dicIt != FDic.end(); ++dicIt) {
    if (dicIt->second == keep) {
      FDic.erase(dicIt);
      break;
    }
  }
  // A group that left the core no longer reports to it.
  keep->DetachCore();
  UpdateChanged();
}

TStockThemesPtr TStockThemesCore::Item(const std::string& themesId) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  const auto it = FDic.find(themesId);
  return it == FDic.end() ? nullptr : it->second;
}

void TStockThemesCore::Clear() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  const bool hadGroups = !FList.empty();
  for (const TStockThemesPtr& themes : FList) themes->DetachCore();
  FList.clear();
  FDic.clear();
  if (hadGroups) UpdateChanged();
}

void TStockThemesCore::Iterate(const TIterator& iter) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (!iter) return;
  for (const TStockThemesPtr& themes : Snapshot()) {
    try {
      iter(themes);
    } catch (...) {
      // The walk goes on.
    }
  }
}

// The groups are all finished before the message goes out, so a receiver can compare figures
// across them.
void TStockThemesCore::ExecuteCalc() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  for (const TStockThemesPtr& themes : Snapshot()) themes->ExecuteCalc();
  Messages().SendMessage(this, TMsgStockThemesCalculated());
}

// Counts entries, not distinct stocks: a stock in three themes adds 3 to FThemeStockCount.
void TStockThemesCore::CalcStats() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  int themeCount = 0;
  int stockCount = 0;
  const std::vector<TStockThemesPtr> groups = Snapshot();
  for (const TStockThemesPtr& themes : groups) {
    for (const TStockThemePtr& theme : themes->Snapshot()) {
      ++themeCount;
      stockCount += theme->Count();
    }
  }
  FThemeGroupCount = static_cast<int>(groups.size());
  FThemeCount = themeCount;
  FThemeStockCount = stockCount;
}

std::string TStockThemesCore::StockThemesName(const std::string& themesId) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  const TStockThemesPtr themes = Item(themesId);
  return themes ? themes->Name() : std::string();
}

// Replaces the whole tree by an array of groups. Null is accepted as nothing to do and sends no
// messages. The order counts: check the kind, announce the clear while the old tree still stands,
// clear, read, calculate, count, and announce the load last, so that its receivers find ranks and
// counts in place.
bool TStockThemesCore::FromJA(const TJsonArray& ja) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (ja.is_null()) return true;
  std::scoped_lock lock(FLock);
  try {
    RequireArray(ja);
    Messages().SendMessage(this, TMsgStockThemesClear());
    Clear();
    for (const TJsonArray& element : ja) {
      if (element.is_null()) continue;
      const std::string id = TextAt(element, 0);
      const std::string name = TextAt(element, 1);
      const auto themesType = static_cast<TStockThemesType>(IntAt(element, 2));
      TStockThemesPtr themes = Item(id);
      const bool isNew = !themes;
      if (isNew) themes = std::make_shared<TStockThemes>(this, id, name, themesType);
      themes->ReadJA(element);
      if (isNew) Add(themes);
    }
  } catch (const std::exception& e) {
    MyDebug().DebugOutput("TStockThemesCore.FromJA|%s", {e.what()}, false, true, "Exception");
    return false;
  } catch (...) {
    return false;
  }
  std::vector<TStockThemesPtr> marked;
  for (const TStockThemesPtr& themes : FList) {
    if (themes->TimeStamp() == 0) marked.push_back(themes);
  }
  for (const TStockThemesPtr& themes : marked) RemoveLocked(themes);
  ExecuteCalc();
  CalcStats();
  Messages().SendMessage(this, TMsgStockThemesLoaded());
  return true;
}

void TStockThemesCore::ToJA(TJsonArray& ja) const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  if (ja.is_null()) ja = TJsonArray::array();
  if (!ja.is_array()) return;
  std::scoped_lock lock(FLock);
  for (const TStockThemesPtr& themes : FList) themes->ToJA(ja.emplace_back(TJsonArray::array()));
}

TJsonArray TStockThemesCore::ToJA() const {
  TAVU_DCHECK_THREAD(FThreadChecker);
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TStockThemesCore::ToJson() const { return Compact(ToJA()); }

void TStockThemesCore::UpdateChanged() { FIsChanged = true; }

// When a stock is removed, its items leave the themes, which also marks the tree for saving;
// themes left empty stay. Other change types are ignored, as items ask the stock for its figures
// when needed.
void TStockThemesCore::DoMsgStockItemChange(const TMsgStockItemChange& message) {
  if (message.ChangeType != TItemChangeType::icRemove || !message.StockItem) return;
  const std::string stockCode = message.StockItem->StockCode();
  for (const TStockThemesPtr& themes : Snapshot()) {
    for (const TStockThemePtr& theme : themes->Snapshot()) theme->Remove(stockCode);
  }
}

// ----- Local sources -----

void TStockThemesCore::MarkAll() {
  for (const TStockThemesPtr& themes : Snapshot()) {
    themes->SetTimeStamp(0);
    for (const TStockThemePtr& theme : themes->Snapshot()) {
      theme->SetTimeStamp(0);
      for (const TStockThemeItemPtr& item : theme->Snapshot()) item->SetTimeStamp(0);
    }
  }
}

// Top down: removing a child stamps its owner, so the owners' marks are read before their
// children go.
void TStockThemesCore::SweepMarked() {
  // Snapshots allow removing while walking. A group or theme that goes takes its children along,
  // so they are not visited. A stamped theme whose three items are stamped, 0 and stamped loses
  // just the second.
  for (const TStockThemesPtr& themes : Snapshot()) {
    if (themes->TimeStamp() == 0) {
      Remove(themes);
      continue;
    }
    for (const TStockThemePtr& theme : themes->Snapshot()) {
      if (theme->TimeStamp() == 0) {
        themes->Remove(theme);
        continue;
      }
      for (const TStockThemeItemPtr& item : theme->Snapshot()) {
        if (item->TimeStamp() == 0) theme->Remove(item);
      }
    }
  }
}

TStockThemesPtr TStockThemesCore::RefreshGroup(const std::string& themesId,
                                               const std::string& themesName,
                                               TStockThemesType themesType) {
  if (TStockThemesPtr themes = Item(themesId)) {
    themes->SetTimeStamp(platform::Now());
    // Compared before SetName overwrites the old name; a rename has to reach the file too.
    if (themes->Name() != themesName) FIsChanged = true;
    themes->SetName(themesName);
    themes->SetThemesType(themesType);
    return themes;
  }
  auto themes = std::make_shared<TStockThemes>(this, themesId, themesName, themesType);
  Add(themes);
  return themes;
}

// Makes the tree match the INI files and saves it. A file that is missing or cannot be read leaves
// its group at 0, so SweepMarked removes that group, and likewise groups that came from another
// source. Neither ExecuteCalc nor CalcStats runs here, so fresh figures are left to the caller.
void TStockThemesCore::FromOrgIniFiles() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  FIsChanged = false;
  MarkAll();
  for (const TIniSource& source : kIniSources) {
    FromOrgIniFile(source.themesId, source.themesName, TStockThemesType::stTheme,
                   platform::ProgramFile(source.fileName));
  }
  SweepMarked();
  CheckSave(true);
  MyDebug().DebugOutput(ToJson(), false, true, "테마_INI");
}

// Adds and stamps but removes nothing by itself. A Title line names the theme for the JCode lines
// after it: Title=반도체 and then JCode=005930,000660 give the theme 반도체 with two items. The file is
// read before RefreshGroup, so a failed read does not stamp the group.
void TStockThemesCore::FromOrgIniFile(const std::string& themesId, const std::string& themesName,
                                      TStockThemesType themesType, const fs::path& fileName) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  if (fileName.empty() || !platform::FileExists(fileName)) return;
  std::vector<std::string> lines;
  try {
    lines = ReadLines(fileName);
  } catch (...) {
    return;
  }
  const TStockThemesPtr themes = RefreshGroup(themesId, themesName, themesType);
  std::string title;
  for (const std::string& rawLine : lines) {
    const std::string line = platform::Trim(rawLine);
    if (line.empty()) {
      // A blank line ends the section, so its title cannot carry over into the next one.
      title.clear();
      continue;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;  // no key
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (platform::SameText(key, "Title")) {
      title = value;
    } else if (platform::SameText(key, "JCode")) {
      for (const std::string& stockCode : SplitCodes(value)) RefreshItem(themes, title, stockCode);
    }
  }
}

// Reads an object of groups by id, in which n is the name, t the type and + maps a theme id to a
// list of stock names. An error returns before the sweep, so nothing is removed; entries refreshed
// up to then stay.
bool TStockThemesCore::FromOrgJO(const TJsonObject& jo) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  try {
    if (!jo.is_object()) throw EJsonConvertError("The themes are no JSON object");
    MarkAll();
    for (const auto& [themesId, groupJO] : jo.items()) {
      if (!groupJO.is_object()) throw EJsonConvertError("The group " + themesId + " is no object");
      const std::string themesName = JsonToText(groupJO.at("n"));
      const auto themesType = static_cast<TStockThemesType>(JsonToInt(groupJO.at("t")));
      const TStockThemesPtr themes = RefreshGroup(themesId, themesName, themesType);
      const TJsonObject& themesJO = groupJO.at("+");
      if (!themesJO.is_object())
        throw EJsonConvertError("The themes of " + themesId + " are no object");
      for (const auto& [themeId, namesJA] : themesJO.items()) {
        RequireArray(namesJA);
        for (const TJsonBaseObject& nameJV : namesJA) {
          const std::string stockName = JsonToText(nameJV);
          // The source gives names while items are kept by code. A theme with no known name is
          // neither created nor stamped, so the sweep drops an old one.
          const std::string stockCode = StockItems().StockCode(stockName);
          if (stockCode.empty()) {
            MyDebug().DebugOutput("ThemesId=%s|ThemesName=%s|ThemeSubName=%s|StockName=%s",
                                  {themesId, themesName, themeId, stockName}, false, true,
                                  "테마_오류");
            continue;
          }
          RefreshItem(themes, themeId, stockCode);
        }
      }
    }
  } catch (const std::exception& e) {
    MyDebug().DebugOutput("TStockThemesCore.FromOrgJO|%s", {e.what()}, false, true, "Exception");
    return false;
  }
  SweepMarked();
  // Unlike in FromJA, the loaded message goes out before the figures are computed. A receiver that
  // needs ranks or totals has to wait for TMsgStockThemesCalculated.
  Messages().SendMessage(this, TMsgStockThemesLoaded());
  ExecuteCalc();
  CalcStats();
  MyDebug().DebugOutput(ToJson(), false, true, "테마");
  return true;
}

void TStockThemesCore::Load() {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  try {
    if (!platform::FileExists(FFileName)) return;
    std::string text;
    if (!platform::ReadTextFile(FFileName, text)) return;
    // The text is parsed before FromJA is entered, so an exception from the parser reaches the
    // handlers below with the tree still unchanged.
    FromJA(ParseJsonTextOrThrow(text));
  } catch (const std::exception& e) {
    // A damaged file leaves the tree as it was.
    KeepBrokenFile(FFileName, "TStockThemesCore", e.what());
  } catch (...) {
    KeepBrokenFile(FFileName, "TStockThemesCore", "unknown exception");
  }
}

// Returns true also when there is nothing to save. The failures handled here are logged and
// returned as false rather than raised.
bool TStockThemesCore::CheckSave(bool force) {
  TAVU_DCHECK_THREAD(FThreadChecker);
  std::scoped_lock lock(FLock);
  if (!force && !FIsChanged) return true;
  const auto logFailure = [](const std::string& message) {
    MyDebug().DebugOutput("[%s] Save|Exception=%s ", {"TStockThemesCore", message}, false, true,
                          {"", "Exception"});
  };
  try {
    if (!platform::ForceDirectories(FFileName.parent_path())) {
      logFailure("Cannot create the folder " + FFileName.parent_path().string());
      return false;
    }
    if (!platform::WriteFileAtomic(FFileName, ToJson())) {
      logFailure("Cannot write " + FFileName.string());
      return false;
    }
  } catch (const std::exception& e) {
    logFailure(e.what());
    return false;
  }
  // Cleared only after a successful write, so changes that did not reach the file still count as
  // unsaved.
  FIsChanged = false;
  return true;
}

TStockThemesCore& StockThemesCore() { return platform::Singleton<TStockThemesCore>::Instance(); }
