/*
 * Turns each news notice into a small JSON item and files it in one JSON object that maps a stock
 * code to an array of items. Add cleans the texts through the local helpers, makes room in the
 * code's array and then inserts. The Get methods hand out copies of that same object's arrays, so
 * callers may change what they receive. The Clear methods empty the store whole or for one code.
 */
#include "app/broker/quorel/news_data.h"

#include "app/foundation/json_util.h"
#include "platform/date_time.h"
#include "platform/singletons.h"
#include "platform/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>

namespace OpenApi::Libs::Quorel::NewsData {

namespace {

constexpr size_t kDateLength = 8;  // YYYYMMDD
constexpr size_t kTimeLength = 6;  // HHMMSS

bool IsDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Does no checking: the text must be all digits and reach past pos, which TryReadDateTime has made
// sure of. Month of "20240305" (pos 4, count 2): 0, then 0 * 10 + 3 = 3.
int Number(std::string_view text, size_t pos, size_t count) {
  int value = 0;
  for (char c : text.substr(pos, count)) value = value * 10 + (c - '0');
  return value;
}

// The feed sends its time as a number, so a morning time loses its leading zeros ("93015").
std::string SixDigitTime(const std::string& timeText) {
  // "93015" has five digits and becomes "093015"; "0" becomes "000000". The size test also keeps
  // the subtraction below from wrapping round. Other texts pass unchanged and TryReadDateTime then
  // refuses them.
  if (!IsDigits(timeText) || timeText.size() > kTimeLength) return timeText;
  return std::string(kTimeLength - timeText.size(), '0') + timeText;
}

// One fixed reading, whatever the user's locale: "YYYYMMDD" and "HHMMSS".
bool TryReadDateTime(const std::string& dateText, const std::string& timeText,
                     platform::TDateTime& out) {
  if (dateText.size() != kDateLength || !IsDigits(dateText)) return false;
  if (timeText.size() != kTimeLength || !IsDigits(timeText)) return false;
  return platform::TryEncodeDateTime(Number(dateText, 0, 4), Number(dateText, 4, 2),
                                     Number(dateText, 6, 2), Number(timeText, 0, 2),
                                     Number(timeText, 2, 2), Number(timeText, 4, 2), 0, out);
}

std::string Title(const std::string& title) {
  std::string text = platform::Trim(title);
  if (!text.empty() && text.back() == '?') text.pop_back();
  return text;
}

size_t Limit(const std::string& stockCode) {
  return stockCode == TNewsData::kNoStockCode ? TNewsData::kMaxItemsNoStock
                                              : TNewsData::kMaxItemsPerStock;
}

}  // namespace

TNewsData& NewsData() { return platform::Singleton<TNewsData>::Instance(); }

TNewsData::TNewsData() : FJO(std::make_unique<TJsonObject>(TJsonObject::object())) {}

TNewsData::~TNewsData() = default;

const TJsonObject& TNewsData::Add(bool AAddFirst, const std::string& ADateText,
                                  const std::string& ATimeText, const std::string& AStockCode,
                                  const std::string& /*AStockName*/, const std::string& ATitle,
                                  const std::string& APressName, uint16_t AShKind) {
  TJsonObject item = TJsonObject::object();
  platform::TDateTime when = 0;
  if (TryReadDateTime(ADateText, SixDigitTime(ATimeText), when)) {
    item["z"] = platform::DateToISO8601(platform::LocalToUniversal(when), /*inputIsUTC*/ true);
  } else {
    // A number here, a text above: readers of "z" have to test its type.
    item["z"] = 0;
  }
  item["d"] = ADateText;
  // The time as received, so "93015" stays five digits here although "z" was read from the padded
  // form.
  item["t"] = ATimeText;
  item["#"] = AStockCode;
  item["s"] = Title(ATitle);
  item["p"] = platform::Trim(APressName);
  item["k"] = AShKind;

  // The index operator adds a null entry for a new code; the next line turns it into an array.
  TJsonObject& items = (*FJO)[AStockCode];
  if (!items.is_array()) items = TJsonArray::array();
  // Room is made before the insertion, so the new item is never the one dropped: 20 stored items
  // shrink to 19, then grow back to 20.
  const size_t limit = Limit(AStockCode);
  while (!items.empty() && items.size() >= limit) items.erase(items.size() - 1);
  if (AAddFirst) {
    items.insert(items.begin(), std::move(item));
    return items.front();
  }
  items.push_back(std::move(item));
  return items.back();
}

std::string TNewsData::GetNewsJson(const std::string& AStockCode) const {
  TJsonObject result = TJsonObject::object();
  result[AStockCode] = TJsonArray::array();
  GetNewsJO(AStockCode, &result);
  return TJsonUtil::ToText(result);
}

void TNewsData::GetNewsJO(const std::string& AStockCode, TJsonObject* AResultJO) const {
  if (!AResultJO) return;
  // A target that is no object is replaced whole; an object keeps its other keys.
  if (!AResultJO->is_object()) *AResultJO = TJsonObject::object();
  auto stored = FJO->find(AStockCode);
  if (stored == FJO->end() || !stored->is_array()) {
    (*AResultJO)[AStockCode] = TJsonArray::array();
    return;
  }
  (*AResultJO)[AStockCode] = *stored;
}

void TNewsData::Clear() { *FJO = TJsonObject::object(); }

void TNewsData::Clear(const std::string& AStockCode) {
  auto stored = FJO->find(AStockCode);
  // The code stays as a key with an empty array, and an unknown code is not added. The overload
  // without arguments drops the keys too.
  if (stored != FJO->end()) *stored = TJsonArray::array();
}

}  // namespace OpenApi::Libs::Quorel::NewsData
