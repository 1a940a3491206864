#pragma once
// What the program says to its chart pages and reads back from them, without any window: the
// page addresses, the payload objects of the commands run through processApp2Web, the other
// script calls (the marker, the tree map, the minute series) and the web messages that carry the
// pages' own settings. Payloads are ordered JSON objects, so keys keep the order the pages read.
//
// Day points arrive as [T, O, H, L, C, V, M] with T in Unix seconds; every point dated after today
// is dropped before T becomes milliseconds. Script texts quote every text they embed, so no name,
// marker or tree text can end the call.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/foundation/json_types.h"
#include "platform/date_time.h"

class TStockItem;
namespace Data::Types {
struct TNewHighPriceData;
}
namespace Data::Items {
struct TExtChartValues;
struct TDailyJisuSPData;
}  // namespace Data::Items

namespace ChartPage {

// Command numbers of processApp2Web.
constexpr int kCmdNewHighPrice = 228;
constexpr int kCmdChart = 232;
constexpr int kCmdRealtime = 234;
constexpr int kCmdExtChart = 236;
constexpr int kCmdStockSummary = 260;

// The pages send their settings over plain HTTP: anything larger is not stored.
constexpr size_t kMaxWebMessageBytes = 1024 * 1024;

constexpr size_t kStockSummaryCount = 15;

// The data items a stock chart asks for after the day candles, in this order: daily investor
// flows, yearly and quarterly company results, investor-flow detail, extra chart values,
// executives and major shareholders.
struct TStockDataItemRequest {
  int DataId;
  int ExtraI;
};
constexpr TStockDataItemRequest kStockDataItemRequests[] = {
    {16, 20}, {39, 4}, {40, 5}, {100, 0}, {102, 0}, {142, 0}, {144, 0}};

// ----- Page addresses -----

// The pages' paths on the chart host.
constexpr char kStockChartPath[] = "/Tavu/Chart/real_index_Chart.html";
constexpr char kSimpleChartPath[] = "/Tavu/Chart/real_index_Chart_tavu.html";
constexpr char kIndexChartPath[] = "/Tavu/Chart/real_Jisu_Chart.html";
constexpr char kTreeMapPath[] = "/Tavu/treemap.html";
constexpr char kIndexMChartPath[] = "/Tavu/Chart/IndexMChart.html";
constexpr char kIndexSPMChartPath[] = "/Tavu/Chart/IndexSPMChart.html";

// The program's first argument when it starts with "http" (case-sensitive) replaces the stock
// chart and simple chart pages as it stands; any other argument clears the override.
void SetCommandLineChartURL(std::string_view firstArgument);
const std::string& CommandLineChartURL();

// host is "http://host[:port]"; now is local time.
std::string StockChartURL(std::string_view host, platform::TDateTime now);
std::string SimpleChartURL(std::string_view host, platform::TDateTime now);
// The simple chart's page given by its owner (an address without a query): the override, else
// pageURL + "?ver=" + the time stamp.
std::string SimpleChartPageURL(std::string_view pageURL, platform::TDateTime now);
std::string IndexChartURL(std::string_view host, platform::TDateTime now);
std::string TreeMapURL(std::string_view host, std::string_view chartId, platform::TDateTime now);
std::string IndexMChartURL(std::string_view host, platform::TDateTime now);
// marketIndex 0 is KOSPI, 1 KOSDAQ.
std::string IndexSPMChartURL(std::string_view host, int marketIndex, platform::TDateTime now);

// ----- Points -----

enum class TPointRead { prOk, prAfterToday, prMalformed };

// A stock day point [T, O, H, L, C, V, M] (T in Unix seconds) appended with T in milliseconds;
// nothing appended unless prOk. A point that is not an array of seven numbers is malformed.
TPointRead AppendStockDayPoint(const TJsonArray& point, TJsonArray& points);
// An index day point [T, O, H, L, C, V] (T in Unix seconds) the same way; todayOnly drops every
// point not dated today (the live point of an index).
TPointRead AppendIndexDayPoint(const TJsonArray& point, TJsonArray& points, bool todayOnly);

// ----- Payloads -----

// "W26H", "W52H" (milliseconds as text) and "W00H" ("0").
void UpdateNewHighPriceDataJO(TJsonObject& payload, const Data::Types::TNewHighPriceData& data);
// 228: "#" and the three new-high keys.
TJsonObject NewHighPriceJO(const std::string& stockCode,
                           const Data::Types::TNewHighPriceData& data);

// 232 of a stock. uiSettings (the page's saved array) goes under "UI" when given. malformed, when
// given, receives the number of points skipped as malformed.
TJsonObject StockChartJO(const std::string& stockCode, const std::string& stockName,
                         const TJsonArray& dayCandlesJA,
                         const Data::Types::TNewHighPriceData& newHigh,
                         const TJsonArray* uiSettings, int* malformed = nullptr);
// 232 of an index: "#" "KOSPI"/"KOSDAQ", "@" the sector's or market's name, "+" the points, then
// "UIJISU" when given.
TJsonObject IndexChartJO(const std::string& marketName, const std::string& name,
                         const TJsonArray& indexPointsJA, const TJsonArray* uiJisuSettings,
                         int* malformed = nullptr);

// 234: "#" and the one point itself; null when the point is malformed or dated after today.
TJsonObject StockRealtimeJO(const std::string& stockCode, const TJsonArray& dayPoint);
// 234 of an index: sent only for a point of today.
TJsonObject IndexRealtimeJO(const std::string& marketName, const TJsonArray& indexPoint);

// 236 of a stock: [T in ms, FHoldings, SPK, SPKAcc] from the last value to the first.
TJsonObject StockExtChartJO(const std::string& stockCode, const std::string& stockName,
                            const Data::Items::TExtChartValues& values);
// 236 of an index: [T in ms, 0, K, 0] from the last day to the first.
TJsonObject IndexExtChartJO(const std::string& marketName, const std::string& name,
                            const Data::Items::TDailyJisuSPData& data);

// The 15 numbers of "SI"; all zero without an item.
TJsonArray StockSummaryJA(const TStockItem* stockItem);
// 260: "#" and "SI".
TJsonObject StockSummaryJO(const std::string& stockCode, const TStockItem* stockItem);

// ----- Script texts -----

// text as a script string literal in the given quotes: backslash, both quotes, control
// characters, U+2028 and U+2029 escaped, so the script receives exactly text.
std::string ScriptStringLiteral(std::string_view text, char quote);

// "processApp2Web(cmd, json)": the compact JSON inserted unquoted.
std::string App2WebScript(int cmd, std::string_view jsonText);
std::string App2WebScriptJO(int cmd, const TJsonObject& payload);

// A point to mark on the stock chart; valid when DT > 0 and Value > 0.
struct TChartMarkerData {
  platform::TDateTime DT = 0;
  int64_t Value = 0;
  std::string Text;

  bool IsValid() const { return DT > 0 && Value > 0; }
  void Clear() { *this = TChartMarkerData(); }
};
// "aw.addMarker(T, Value, "Text");" with T the date-time taken as UTC, in milliseconds.
std::string AddMarkerScript(const TChartMarkerData& marker);

// "loadData('tree', 'options');" with the compact JSON texts as string literals.
std::string LoadDataScript(const TJsonArray& tree, const TJsonObject& options);
// "loadItems(n, items)"; "loadItems(n, [])" for no items.
std::string LoadItemsScript(int series, const TJsonArray* items);

// ----- Messages from the pages -----

enum class TWebMessageRead { wmRead, wmNotJson, wmNoArray, wmTooLarge };

// The array under key of a web message holding a JSON object (or a string holding one).
TWebMessageRead ReadWebMessageArray(std::string_view messageText, const char* key,
                                    TJsonArray& array);

// The saved settings array of a page file; false when the file is missing or is not an array
// (malformed also set then).
bool ReadSettingsArrayFile(const std::filesystem::path& file, TJsonArray& array,
                           bool* malformed = nullptr);
// The array compact, written whole (temporary file, then rename).
bool WriteSettingsArrayFile(const std::filesystem::path& file, const TJsonArray& array);

}  // namespace ChartPage
