#pragma once
// The content of a tree map without any window: the groups of items an owner fills
// (TTreeMapChartData), the tile's parameters, the tree sent with loadData (one leaf per item,
// stock sizes from the change rate between the data's lowest and highest measure) and the
// messages the tree-map page posts back (a node or the title clicked).
//
// Built anew on every load; nothing here keeps a stock beyond the data's lifetime. UI thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/json_types.h"

class TStockItem;

enum class TTreeMapChartType { ctStocks = 0, ctTheme = 1, ctVolume = 2, ctMarketCap = 3 };
enum class TTreeMapChartGroupType { gtSingle, gtMulti };

struct TTreeMapChartItemData {
  // A theme's id as the data server names it is never longer.
  static constexpr size_t kMaxThemeItemIdLength = 128;

  TTreeMapChartType ChartType = TTreeMapChartType::ctStocks;
  std::string Id;
  std::string Name;
  double Value = 0;
  uint64_t Size = 0;
  int Rank = 0;
  std::shared_ptr<TStockItem> StockItem;  // stock items
  std::string ThemeItemId;                // theme items
};

class TTreeMapChartData;
using TTreeMapChartCallback = std::function<void(TTreeMapChartData& data, int maxCount)>;

struct TTreeMapChartParams {
  TTreeMapChartType ChartType = TTreeMapChartType::ctStocks;
  std::string ChartId;
  std::string ChartTitle;
  TTreeMapChartGroupType ChartGroupType = TTreeMapChartGroupType::gtSingle;
  int MaxCount = 0;
  TTreeMapChartCallback Callback;
  bool IsPopupMode = false;
};

class TTreeMapChartData {
 public:
  using TItems = std::vector<TTreeMapChartItemData>;
  using TIter = std::function<void(const std::string& key, const TItems& items)>;

  TTreeMapChartData() { Clear(); }

  void Clear();
  // The stock's change rate widens the minimum and maximum.
  void AddStockData(const std::string& key, const std::shared_ptr<TStockItem>& stockItem);
  // The stock's volume widens them.
  void AddVolumeData(const std::string& key, const std::shared_ptr<TStockItem>& stockItem);
  // size widens them.
  void AddMarketCapData(const std::string& key, const std::shared_ptr<TStockItem>& stockItem,
                        uint64_t size);
  void AddThemeData(const std::string& key, const std::string& themeItemId, int rank, uint64_t size,
                    double value, const std::string& themeNameForDisp);
  // Every group in the order its key was first added.
  void Iterate(const TIter& iter) const;

  double MinValue() const { return FMinValue; }
  double MaxValue() const { return FMaxValue; }
  int Count() const;

 private:
  TItems& Group(const std::string& key);
  void Widen(double measure);

  std::vector<std::pair<std::string, TItems>> FDic;
  double FMinValue = 0;
  double FMaxValue = 0;
};

namespace ChartPage {

// The weight of a stock leaf: its change rate r placed between the data's minimum and maximum,
// or (r + 30) * 100 + 1 when the span is empty. Whatever is not finite gives the fallback when
// that is finite, else 0; every truncation saturates at the 64-bit limits.
int64_t TreeMapStockSize(double changeRate, double minValue, double maxValue);

// One leaf; a stock item without its stock gives {"nt": 2} only.
TJsonObject TreeMapLeafJO(const TTreeMapChartItemData& item, double minValue, double maxValue);
// The array holding the root node of the tile's tree; leaves (or groups) whose sizes are all 0
// are left out.
TJsonArray TreeMapTreeJA(const TTreeMapChartParams& params, const TTreeMapChartData& data);
// {"ct": the chart type}.
TJsonObject TreeMapOptionsJO(TTreeMapChartType chartType);

// Fills the data through the tile's callback and gives the whole loadData script; empty when
// the tile has no callback.
std::string TreeMapLoadScript(const TTreeMapChartParams& params, TTreeMapChartData& data);

// "(" of a theme shown on two lines in a tile when the name holds both "(" and ")".
std::string TreeMapThemeDisplayName(const std::string& themeId);

// What the tree-map page said.
struct TTreeMapPageMessage {
  enum class TKind { pmIgnored, pmThemeClick, pmStockClick, pmTitleClick };
  TKind Kind = TKind::pmIgnored;
  std::string ThemesId;     // the theme's group id
  std::string ThemeItemId;  // the theme's id
  std::string StockCode;
  std::string Title;
  // Why the message was ignored (for one log line); empty for a message of no interest.
  std::string Problem;
};

// The page posts a string holding a JSON object {"c": 1 or 2, "d": {...}}; both the string and
// the object form are read. Anything malformed is pmIgnored.
TTreeMapPageMessage ReadTreeMapPageMessage(std::string_view messageText);

}  // namespace ChartPage
