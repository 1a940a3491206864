/*
 * Turns stocks and themes into the JSON tree the tree map page draws, and reads the page's click
 * messages. TreeMapLoadScript clears a TTreeMapChartData, lets the tile's callback fill it through
 * the Add methods, and then builds the tree and the script call from it. The Add methods also
 * track the smallest and largest measure, which the size of a stock leaf needs, so filling must be
 * finished before the tree is built. In the other direction ReadTreeMapPageMessage checks the text
 * step by step and returns either a click with its ids or an ignored message.
 */
#include "app/forms/chart_page/tree_map_data.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/forms/chart_page/chart_page_protocol.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/sys_utils.h"
#include "platform/text.h"

namespace {

// The extremes start crossed, with the minimum above the maximum, so an ordinary first measure
// replaces both. While they are still crossed, fabs(minimum) + maximum is 0, which
// TreeMapStockSize treats as an empty span.
constexpr double kInitialMinValue = 2147483647.0;
constexpr double kInitialMaxValue = -2147483647.0;
// The market moves at most 30 % a day: a stock at -30 % weighs 1 in the fallback.
constexpr double kFallbackOffset = 30;
// The page receives these numbers as "nt" and sends them back in clicks, so both sides must agree
// on them.
constexpr int kLeafNodeType = 2;
constexpr int kGroupNodeType = 1;
constexpr int kRootNodeType = 0;
constexpr char kUpSign[] = "▲";
constexpr char kDownSign[] = "▼";

// Toward zero, held at the 64-bit limits; nothing for a value that is not finite.
std::optional<int64_t> SaturatedTrunc(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  // 2^63 is exact as a double; every double below it truncates into range.
  constexpr double kLimit = 9223372036854775808.0;
  // The limits are tested before the cast because casting a double outside the 64-bit range is
  // undefined in C++.
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(std::trunc(value));
}

int64_t SaturatedIncrement(int64_t value) {
  return value == std::numeric_limits<int64_t>::max() ? value : value + 1;
}

// The ordinal goes to the page as "ct" and is cast back in ReadTreeMapPageMessage, so reordering
// the enum changes the protocol.
int TypeOrdinal(TTreeMapChartType type) { return static_cast<int>(type); }

// The stock's fields every stock-like leaf carries, after "name".
void AddStockFields(TJsonObject& leaf, const Data::Types::TStockData& data, double rate) {
  const int change = data.Change();
  leaf["n"] = data.N;
  leaf["sc"] = data.S;
  leaf["c"] = data.Candle().C;
  leaf["ch"] = change;
  leaf["chs"] = change > 0 ? kUpSign : change < 0 ? kDownSign : "";
  leaf["cr"] = TruncToDigits(rate, 2);
}

// A leaf without "size", as for a missing stock, counts as zero, and an empty array gives true.
bool AllSizesZero(const TJsonArray& leaves) {
  return std::all_of(leaves.begin(), leaves.end(), [](const TJsonObject& leaf) {
    const auto it = leaf.find("size");
    return it == leaf.end() || (it->is_number() && it->get<double>() == 0);
  });
}

}  // namespace

// ----- TTreeMapChartData -----

void TTreeMapChartData::Clear() {
  FDic.clear();
  FMinValue = kInitialMinValue;
  FMaxValue = kInitialMaxValue;
}

// Finds a group by a linear search, which keeps groups in the order they were first added. The Add
// methods use the reference at once; it should not be kept, since adding another group may move
// the stored ones.
TTreeMapChartData::TItems& TTreeMapChartData::Group(const std::string& key) {
  const auto it = std::find_if(FDic.begin(), FDic.end(),
                               [&key](const auto& group) { return group.first == key; });
  if (it != FDic.end()) return it->second;
  return FDic.emplace_back(key, TItems()).second;
}

void TTreeMapChartData::Widen(double measure) {
  FMinValue = std::min(FMinValue, measure);
  FMaxValue = std::max(FMaxValue, measure);
}

void TTreeMapChartData::AddStockData(const std::string& key,
                                     const std::shared_ptr<TStockItem>& stockItem) {
  TTreeMapChartItemData item;
  item.ChartType = TTreeMapChartType::ctStocks;
  item.Id = item.Name = key;
  item.StockItem = stockItem;
  // The measure for stocks is the change rate, while the other item types use a volume or size.
  // Mixing types in one data set therefore mixes the units of the extremes.
  if (stockItem) Widen(stockItem->StockData().ChangeRate());
  Group(key).push_back(std::move(item));
}

void TTreeMapChartData::AddVolumeData(const std::string& key,
                                      const std::shared_ptr<TStockItem>& stockItem) {
  TTreeMapChartItemData item;
  item.ChartType = TTreeMapChartType::ctVolume;
  item.Id = item.Name = key;
  item.StockItem = stockItem;
  if (stockItem) Widen(static_cast<double>(stockItem->Candle().V));
  Group(key).push_back(std::move(item));
}

void TTreeMapChartData::AddMarketCapData(const std::string& key,
                                         const std::shared_ptr<TStockItem>& stockItem,
                                         uint64_t size) {
  TTreeMapChartItemData item;
  item.ChartType = TTreeMapChartType::ctMarketCap;
  item.Id = item.Name = key;
  item.StockItem = stockItem;
  // The rate is stored now and shown later as "value", whereas "cr" is read from the stock when
  // the leaf is built, so the two can differ if the stock changes in between.
  item.Value = stockItem ? stockItem->StockData().ChangeRate() : 0;
  item.Size = size;
  Widen(static_cast<double>(size));
  Group(key).push_back(std::move(item));
}

void TTreeMapChartData::AddThemeData(const std::string& key, const std::string& themeItemId,
                                     int rank, uint64_t size, double value,
                                     const std::string& themeNameForDisp) {
  TTreeMapChartItemData item;
  item.ChartType = TTreeMapChartType::ctTheme;
  item.Id = key;
  // A longer id is cut to the limit, counting from position 1. The cut text is what the page gets
  // as "tid" and returns on a click.
  item.ThemeItemId =
      platform::Utf8Copy(themeItemId, 1, TTreeMapChartItemData::kMaxThemeItemIdLength);
  item.Name = themeNameForDisp;
  item.Value = value;
  item.Size = size;
  item.Rank = rank;
  Widen(static_cast<double>(size));
  Group(key).push_back(std::move(item));
}

void TTreeMapChartData::Iterate(const TIter& iter) const {
  for (const auto& [key, items] : FDic) iter(key, items);
}

int TTreeMapChartData::Count() const {
  size_t count = 0;
  for (const auto& group : FDic) count += group.second.size();
  return static_cast<int>(count);
}

namespace ChartPage {

// Places the rate within the span of all rates, shifted up by fabs(minValue) so that the weakest
// stock keeps a visible area. With extremes -5 and 2, a rate of -5 gives position (10 - 5) * 100 =
// 500 over span 700, cut to 71, and a rate of 2 gives 171.
int64_t TreeMapStockSize(double changeRate, double minValue, double maxValue) {
  const std::optional<int64_t> scaledRate = SaturatedTrunc((changeRate + kFallbackOffset) * 100);
  if (!scaledRate) return 0;
  // The added 1 keeps the size above zero at the bottom: a rate of -30 gives 0 + 1.
  const int64_t fallback = SaturatedIncrement(*scaledRate);
  const std::optional<int64_t> span = SaturatedTrunc((std::fabs(minValue) + maxValue) * 100);
  const std::optional<int64_t> position =
      SaturatedTrunc((std::fabs(minValue) * 2 + changeRate) * 100);
  if (!span || !position) return fallback;
  // Rules out a division by zero and sizes of zero or less, for instance a rate of -10 with a
  // minimum of -5.
  if (*span <= 0 || *position <= 0) return fallback;
  // The division is done in double; in integers 500 / 700 would already be 0 before the factor
  // 100.
  const std::optional<int64_t> size =
      SaturatedTrunc(static_cast<double>(*position) / static_cast<double>(*span) * 100);
  return size ? *size : fallback;
}

TJsonObject TreeMapLeafJO(const TTreeMapChartItemData& item, double minValue, double maxValue) {
  TJsonObject leaf = TJsonObject::object();
  leaf["nt"] = kLeafNodeType;
  // Themes are handled before the stock check below, because a theme item has no stock and would
  // otherwise end as a bare node.
  if (item.ChartType == TTreeMapChartType::ctTheme) {
    leaf["ct"] = TypeOrdinal(item.ChartType);
    leaf["name"] = item.Name;
    leaf["n"] = item.Name;
    leaf["tid"] = item.ThemeItemId;
    leaf["id"] = item.Id;
    leaf["value"] = TruncToDigits(item.Value, 2);
    leaf["size"] = item.Size;
    leaf["rank"] = item.Rank;
    return leaf;
  }
  if (!item.StockItem) return leaf;
  leaf["ct"] = TypeOrdinal(item.ChartType);
  // The fields are taken from one local copy, so price, change and rate in a leaf belong together.
  const Data::Types::TStockData data = item.StockItem->StockData();
  const double rate = data.ChangeRate();
  // Stock leaves carry the stock's own name; the group key stays off the page.
  leaf["name"] = data.N;
  AddStockFields(leaf, data, rate);
  const double shownRate = TruncToDigits(rate, 2);
  switch (item.ChartType) {
    case TTreeMapChartType::ctStocks:
      leaf["value"] = shownRate;
      // Uses the full rate, not the shown one, together with the extremes of the whole data set.
      leaf["size"] = TreeMapStockSize(rate, minValue, maxValue);
      break;
    case TTreeMapChartType::ctVolume:
      leaf["value"] = shownRate;
      leaf["size"] = data.Candle().V;
      break;
    // Market cap items land here and use the value and size stored when they were added.
    default:
      leaf["value"] = TruncToDigits(item.Value, 2);
      leaf["size"] = item.Size;
      break;
  }
  leaf["v"] = data.Candle().V;
  return leaf;
}

// Builds one root whose children depend on the group type: a single tile lists the leaves of all
// groups directly, while a multi tile puts a named node between the root and each group's leaves.
TJsonArray TreeMapTreeJA(const TTreeMapChartParams& params, const TTreeMapChartData& data) {
  TJsonObject root = TJsonObject::object();
  root["id"] = params.ChartId;
  root["name"] = params.ChartTitle;
  root["nt"] = kRootNodeType;
  const bool single = params.ChartGroupType == TTreeMapChartGroupType::gtSingle;
  if (single) root["ct"] = TypeOrdinal(params.ChartType);
  TJsonArray children = TJsonArray::array();
  data.Iterate([&](const std::string& key, const TTreeMapChartData::TItems& items) {
    TJsonArray leaves = TJsonArray::array();
    for (const TTreeMapChartItemData& item : items) {
      leaves.push_back(TreeMapLeafJO(item, data.MinValue(), data.MaxValue()));
    }
    if (single) {
      for (auto& leaf : leaves) children.push_back(std::move(leaf));
      // This leaves only the lambda, so Iterate goes on with the next group.
      return;
    }
    TJsonObject group = TJsonObject::object();
    group["name"] = key;
    group["nt"] = kGroupNodeType;
    // The sizes are checked before the leaves are moved. A group with nothing to draw stays in the
    // tree with its name and an empty list.
    group["children"] = AllSizesZero(leaves) ? TJsonArray::array() : std::move(leaves);
    children.push_back(std::move(group));
  });
  // Runs after all groups are joined, so one leaf with a size keeps the zero leaves beside it.
  if (single && AllSizesZero(children)) children = TJsonArray::array();
  root["children"] = std::move(children);
  return TJsonArray::array({std::move(root)});
}

TJsonObject TreeMapOptionsJO(TTreeMapChartType chartType) {
  TJsonObject options = TJsonObject::object();
  options["ct"] = TypeOrdinal(chartType);
  return options;
}

// Without a callback the result is an empty string and data is left untouched. Otherwise earlier
// content is dropped first, and the new content stays in data for the caller to read.
std::string TreeMapLoadScript(const TTreeMapChartParams& params, TTreeMapChartData& data) {
  if (!params.Callback) return {};
  data.Clear();
  params.Callback(data, params.MaxCount);
  return LoadDataScript(TreeMapTreeJA(params, data), TreeMapOptionsJO(params.ChartType));
}

std::string TreeMapThemeDisplayName(const std::string& themeId) {
  if (themeId.find('(') == std::string::npos || themeId.find(')') == std::string::npos) {
    return themeId;
  }
  std::string shown;
  // The 8 extra bytes hold two inserted breaks; more parentheses only make the string grow.
  shown.reserve(themeId.size() + 8);
  // Going byte by byte is fine for UTF-8 text, since the bytes of a multibyte character never
  // equal '('.
  for (const char ch : themeId) {
    if (ch == '(') shown += "<br>";
    shown += ch;
  }
  return shown;
}

// ----- Messages from the page -----

namespace {

// On failure text keeps its old value, and the caller decides whether that is a problem.
bool ReadText(const TJsonObject& object, const char* key, std::string& text) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return false;
  text = it->get<std::string>();
  return true;
}

// Accepts JSON integers only, so "2" in quotes or 2.0 is refused rather than converted.
bool ReadInt(const TJsonObject& object, const char* key, int& value) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return false;
  value = it->get<int>();
  return true;
}

TTreeMapPageMessage Ignored(std::string problem) {
  TTreeMapPageMessage message;
  message.Problem = std::move(problem);
  return message;
}

}  // namespace

TTreeMapPageMessage ReadTreeMapPageMessage(std::string_view messageText) {
  using TKind = TTreeMapPageMessage::TKind;
  // The length is checked before parsing so that an oversized message costs no parsing work.
  if (messageText.size() > kMaxWebMessageBytes) return Ignored("too large");
  // With exceptions turned off, bad text gives a discarded value, which is neither a string nor an
  // object and ends at the object check below.
  TJsonObject object = TJsonObject::parse(messageText, nullptr, false);
  // A string posted through the object form arrives quoted once more.
  if (object.is_string()) {
    // Just one layer of quoting is removed; if the result is a string again, it is refused as not
    // being an object.
    object = TJsonObject::parse(object.get<std::string>(), nullptr, false);
  }
  if (!object.is_object()) return Ignored("not a JSON object");
  int command = 0;
  if (!ReadInt(object, "c", command)) return Ignored("no \"c\"");
  const auto d = object.find("d");
  if (d == object.end() || !d->is_object()) return Ignored("no \"d\"");

  TTreeMapPageMessage message;
  if (command == 2) {
    if (!ReadText(*d, "name", message.Title)) return Ignored("title without \"name\"");
    message.Kind = TKind::pmTitleClick;
    return message;
  }
  // Command 1 is a click on a node and 2 a click on a title. Other commands return the default
  // message, with no problem text.
  if (command != 1) return message;
  int nodeType = -1;
  int chartType = -1;
  // Clicks on the root or a group, or without a usable "nt", are ordinary and ignored without a
  // problem.
  if (!ReadInt(*d, "nt", nodeType) || nodeType != kLeafNodeType) return message;
  if (!ReadInt(*d, "ct", chartType)) return Ignored("leaf without \"ct\"");
  // A number that matches no chart type fits no case and reaches the last return, which ignores it
  // silently.
  switch (static_cast<TTreeMapChartType>(chartType)) {
    case TTreeMapChartType::ctTheme:
      if (!ReadText(*d, "id", message.ThemesId) || !ReadText(*d, "tid", message.ThemeItemId)) {
        // Ignored builds a new message, so an id already read into this one does not reach the
        // caller.
        return Ignored("theme without \"id\" or \"tid\"");
      }
      message.Kind = TKind::pmThemeClick;
      return message;
    case TTreeMapChartType::ctStocks:
    case TTreeMapChartType::ctVolume:
    case TTreeMapChartType::ctMarketCap:
      if (!ReadText(*d, "sc", message.StockCode)) return Ignored("stock without \"sc\"");
      message.Kind = TKind::pmStockClick;
      return message;
  }
  return message;
}

}  // namespace ChartPage
