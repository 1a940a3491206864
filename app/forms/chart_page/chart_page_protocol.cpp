/*
 * Turns data into the addresses, payloads and script calls a chart page is driven by, and reads
 * back the settings a page sends. Incoming day points pass through one filter, AppendPoint, before
 * the chart and realtime builders put them into a payload, which App2WebScriptJO then wraps in a
 * call. The functions share one piece of state, the command line override in CommandLineURLStore,
 * which has to be set before the stock addresses are asked for. Settings come from a message or a
 * file, and the caller's array is replaced only when the read succeeds.
 */
#include "app/forms/chart_page/chart_page_protocol.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/data_types.h"
#include "app/foundation/data/stock_item.h"
#include "app/foundation/sys_utils.h"
#include "platform/files.h"
#include "platform/format.h"

namespace ChartPage {

namespace {

// In these patterns nn is the minute, since mm is already the month: 2026-12-16 09:05:07 gives
// 20261216090507 here and 0905 with kMinuteStamp.
constexpr char kVersionStamp[] = "yyyymmddhhnnss";
constexpr char kTreeMapStamp[] = "yyyymmddhhnnsszzz";
constexpr char kMinuteStamp[] = "hhnn";
constexpr int kStockPointWidth = 7;
constexpr int kIndexPointWidth = 6;
constexpr int64_t kMarketCapDivisor = 10000000;
constexpr int kSummaryDigits = 2;

// The static is built on first use, so it does not depend on the order in which globals of other
// source files start. An empty string means no override.
std::string& CommandLineURLStore() {
  static std::string url;
  return url;
}

std::string Versioned(std::string_view host, const char* path, platform::TDateTime now) {
  std::string url(host);
  url += path;
  url += "?ver=";
  url += platform::FormatDateTime(kVersionStamp, now);
  return url;
}

// Works byte by byte, so a UTF-8 character of three bytes becomes three %XX groups. c is unsigned
// because its halves index kHex, and a negative char would index outside the table. '/' is 0x2F,
// so it takes kHex[2] and kHex[15] and gives %2F.
std::string PercentEncoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

bool IsNumberArray(const TJsonArray& point, size_t width) {
  if (!point.is_array() || point.size() != width) return false;
  for (const auto& value : point) {
    if (!value.is_number()) return false;
  }
  return true;
}

// A time beyond any chart (about the year 5000) is no time: it would overflow in milliseconds.
bool ReadUnixSeconds(const TJsonArray& value, int64_t& seconds) {
  // The limit times 1000 is 10^14, far below the int64 maximum of about 9.2 * 10^18, so the
  // multiplication in AppendPoint fits for either sign.
  constexpr int64_t kMaxSeconds = 100000000000;
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Must come before the cast: converting a NaN, an infinity or a double outside the int64 range
    // is undefined in C++. The cast then cuts the fraction, so 1700000000.9 becomes 1700000000.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(kMaxSeconds)) return false;
    seconds = static_cast<int64_t>(d);
    return true;
  }
  if (value.is_number_unsigned()) {
    // Compared while still unsigned. Read as int64, 2^64 - 1 would be -1 and pass as a time just
    // before 1970.
    const uint64_t u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(kMaxSeconds)) return false;
    seconds = static_cast<int64_t>(u);
    return true;
  }
  seconds = value.get<int64_t>();
  return seconds <= kMaxSeconds && seconds >= -kMaxSeconds;
}

// today is the clock's date (00:00), read once per payload.
TPointRead AppendPoint(const TJsonArray& point, TJsonArray& points, size_t width, bool todayOnly,
                       platform::TDateTime today) {
  int64_t seconds = 0;
  if (!IsNumberArray(point, width) || !ReadUnixSeconds(point[0], seconds)) {
    return TPointRead::prMalformed;
  }
  // The time of day is cut, so a point stamped 15:30 today equals today and is kept. With
  // todayOnly a point of an earlier day also returns prAfterToday, so that result means "not
  // wanted" rather than strictly "later".
  const platform::TDateTime day = platform::DateOf(platform::UnixToDateTime(seconds));
  if (todayOnly ? day != today : day > today) return TPointRead::prAfterToday;
  points.push_back(point);
  points.back()[0] = seconds * 1000;
  return TPointRead::prOk;
}

// Points dropped for their date do not count as malformed. A source that is not an array gives an
// empty array and a count of zero.
TJsonArray Points(const TJsonArray& source, size_t width, int* malformed) {
  TJsonArray points = TJsonArray::array();
  int bad = 0;
  if (source.is_array()) {
    points.get_ref<TJsonArray::array_t&>().reserve(source.size());
    const platform::TDateTime today = platform::Date();
    for (const auto& point : source) {
      if (AppendPoint(point, points, width, false, today) == TPointRead::prMalformed) ++bad;
    }
  }
  if (malformed != nullptr) *malformed = bad;
  return points;
}

// Widened before the multiplication, which would wrap in 32 bits: 1700000000 gives
// "1700000000000".
std::string MsText(uint32_t unixSeconds) { return std::to_string(int64_t{unixSeconds} * 1000); }

void AppendEscaped(std::string& out, char c) {
  char buffer[8];
  std::snprintf(buffer, sizeof(buffer), "\\u%04x", static_cast<unsigned char>(c));
  out += buffer;
}

}  // namespace

// ----- Page addresses -----

void SetCommandLineChartURL(std::string_view firstArgument) {
  // substr from position 0 is valid for any length, so an empty or shorter argument simply
  // compares unequal and stores the empty string.
  CommandLineURLStore() =
      firstArgument.substr(0, 4) == "http" ? std::string(firstArgument) : std::string();
}

const std::string& CommandLineChartURL() { return CommandLineURLStore(); }

std::string StockChartURL(std::string_view host, platform::TDateTime now) {
  if (!CommandLineChartURL().empty()) return CommandLineChartURL();
  return Versioned(host, kStockChartPath, now);
}

std::string SimpleChartURL(std::string_view host, platform::TDateTime now) {
  // The override is tested inside SimpleChartPageURL; the address built here is dropped when one
  // is set.
  return SimpleChartPageURL(std::string(host) + kSimpleChartPath, now);
}

std::string SimpleChartPageURL(std::string_view pageURL, platform::TDateTime now) {
  if (!CommandLineChartURL().empty()) return CommandLineChartURL();
  return Versioned(pageURL, "", now);
}

std::string IndexChartURL(std::string_view host, platform::TDateTime now) {
  return Versioned(host, kIndexChartPath, now);
}

std::string TreeMapURL(std::string_view host, std::string_view chartId, platform::TDateTime now) {
  return std::string(host) + kTreeMapPath + "?chart=" + PercentEncoded(chartId) +
         "&ts=" + platform::FormatDateTime(kTreeMapStamp, now);
}

std::string IndexMChartURL(std::string_view host, platform::TDateTime now) {
  // Calls within one minute give the same address: 09:05:07 and 09:05:59 both end in ?0905.
  return std::string(host) + kIndexMChartPath + "?" + platform::FormatDateTime(kMinuteStamp, now);
}

std::string IndexSPMChartURL(std::string_view host, int marketIndex, platform::TDateTime now) {
  return std::string(host) + kIndexSPMChartPath + "?mt=" + std::to_string(marketIndex) +
         "&ts=" + platform::FormatDateTime(kMinuteStamp, now);
}

// ----- Points -----

TPointRead AppendStockDayPoint(const TJsonArray& point, TJsonArray& points) {
  return AppendPoint(point, points, kStockPointWidth, false, platform::Date());
}

TPointRead AppendIndexDayPoint(const TJsonArray& point, TJsonArray& points, bool todayOnly) {
  return AppendPoint(point, points, kIndexPointWidth, todayOnly, platform::Date());
}

// ----- Payloads -----

void UpdateNewHighPriceDataJO(TJsonObject& payload, const Data::Types::TNewHighPriceData& data) {
  payload["W26H"] = MsText(data.W26DateU);
  payload["W52H"] = MsText(data.W52DateU);
  payload["W00H"] = "0";
}

TJsonObject NewHighPriceJO(const std::string& stockCode,
                           const Data::Types::TNewHighPriceData& data) {
  TJsonObject payload = TJsonObject::object();
  payload["#"] = stockCode;
  UpdateNewHighPriceDataJO(payload, data);
  return payload;
}

TJsonObject StockChartJO(const std::string& stockCode, const std::string& stockName,
                         const TJsonArray& dayCandlesJA,
                         const Data::Types::TNewHighPriceData& newHigh,
                         const TJsonArray* uiSettings, int* malformed) {
  TJsonObject payload = TJsonObject::object();
  // Keys appear in the JSON in the order they are first assigned, so the order of these statements
  // is part of the format: # @ + W26H W52H W00H UI.
  payload["#"] = stockCode;
  payload["@"] = stockName;
  payload["+"] = Points(dayCandlesJA, kStockPointWidth, malformed);
  UpdateNewHighPriceDataJO(payload, newHigh);
  if (uiSettings != nullptr) payload["UI"] = *uiSettings;
  return payload;
}

TJsonObject IndexChartJO(const std::string& marketName, const std::string& name,
                         const TJsonArray& indexPointsJA, const TJsonArray* uiJisuSettings,
                         int* malformed) {
  TJsonObject payload = TJsonObject::object();
  payload["#"] = marketName;
  payload["@"] = name;
  payload["+"] = Points(indexPointsJA, kIndexPointWidth, malformed);
  if (uiJisuSettings != nullptr) payload["UIJISU"] = *uiJisuSettings;
  return payload;
}

TJsonObject StockRealtimeJO(const std::string& stockCode, const TJsonArray& dayPoint) {
  TJsonArray points = TJsonArray::array();
  // A default JSON value is null, not an empty object, so a caller can test is_null() before
  // sending. A point of an earlier day passes here; only the index version insists on today.
  if (AppendStockDayPoint(dayPoint, points) != TPointRead::prOk) return TJsonObject();
  TJsonObject payload = TJsonObject::object();
  payload["#"] = stockCode;
  // The single point goes in flat, whereas StockChartJO puts a list of points under the same key.
  payload["+"] = std::move(points[0]);
  return payload;
}

TJsonObject IndexRealtimeJO(const std::string& marketName, const TJsonArray& indexPoint) {
  TJsonArray points = TJsonArray::array();
  if (AppendIndexDayPoint(indexPoint, points, true) != TPointRead::prOk) return TJsonObject();
  TJsonObject payload = TJsonObject::object();
  payload["#"] = marketName;
  payload["+"] = std::move(points[0]);
  return payload;
}

TJsonObject StockExtChartJO(const std::string& stockCode, const std::string& stockName,
                            const Data::Items::TExtChartValues& values) {
  TJsonArray points = TJsonArray::array();
  for (auto it = values.Arrays.rbegin(); it != values.Arrays.rend(); ++it) {
    points.push_back(
        TJsonArray::array({int64_t{it->T} * 1000, it->FHoldings, it->SPK, it->SPKAcc}));
  }
  TJsonObject payload = TJsonObject::object();
  payload["#"] = stockCode;
  payload["@"] = stockName;
  payload["+"] = std::move(points);
  return payload;
}

TJsonObject IndexExtChartJO(const std::string& marketName, const std::string& name,
                            const Data::Items::TDailyJisuSPData& data) {
  TJsonArray points = TJsonArray::array();
  for (auto it = data.FDataArray.rbegin(); it != data.FDataArray.rend(); ++it) {
    // DateOf moves each value to midnight of its day. The zeros fill the second and fourth places,
    // so K sits where StockExtChartJO puts SPK.
    points.push_back(TJsonArray::array(
        {platform::DateTimeToUnix(platform::DateOf(it->T)) * 1000, 0, it->K, 0}));
  }
  TJsonObject payload = TJsonObject::object();
  payload["#"] = marketName;
  payload["@"] = name;
  payload["+"] = std::move(points);
  return payload;
}

TJsonArray StockSummaryJA(const TStockItem* stockItem) {
  TJsonArray si = TJsonArray::array();
  if (stockItem == nullptr) {
    for (size_t i = 0; i < kStockSummaryCount; ++i) si.push_back(0);
    return si;
  }
  const Data::Types::TStockFinanceData finance = stockItem->StockFinanceData();
  const Data::Types::TStockExtra extra = stockItem->StockExtra();
  // The entries have no keys, so position is their only meaning: two ratios at 0 and 1, zeros at 2
  // to 5, the market cap at 6, six more values at 7 to 12 and zeros at 13 and 14. The total must
  // stay equal to kStockSummaryCount, which the branch without an item uses.
  si.push_back(TruncToDigits(finance.PER, kSummaryDigits));
  si.push_back(TruncToDigits(finance.ROE, kSummaryDigits));
  for (int i = 0; i < 4; ++i) si.push_back(0);
  // The cast makes this an integer division: 2000000000 / 10000000 gives 200, and any remainder is
  // lost.
  si.push_back(static_cast<int64_t>(stockItem->MarketCap()) / kMarketCapDivisor);
  si.push_back(TruncToDigits(finance.SPLS, kSummaryDigits));
  si.push_back(TruncToDigits(finance.DEBT, kSummaryDigits));
  si.push_back(extra.CP);
  si.push_back(static_cast<int>(stockItem->StockData().MT));
  si.push_back(extra.FP);
  si.push_back(extra.CDS);
  si.push_back(0);
  si.push_back(0);
  return si;
}

TJsonObject StockSummaryJO(const std::string& stockCode, const TStockItem* stockItem) {
  TJsonObject payload = TJsonObject::object();
  payload["#"] = stockCode;
  payload["SI"] = StockSummaryJA(stockItem);
  return payload;
}

// ----- Script texts -----

std::string ScriptStringLiteral(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      // Each continue goes on with the for loop, so an escaped character is not added a second
      // time below. Both kinds of quote are escaped whichever one encloses the text.
      case '\\': out += "\\\\"; continue;
      case '\'': out += "\\'"; continue;
      case '"': out += "\\\""; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    // Plain char may be signed; a byte such as 0xE2 would then be negative and be taken for a
    // control character.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      AppendEscaped(out, c);
    } else if (u == 0xE2 && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // Line and paragraph separators end a string literal in older script engines.
      out += static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      // These two steps and the loop's own ++i pass the three bytes E2 80 A8 or E2 80 A9. Bytes of
      // other multi-byte characters are copied as they are, so Hangul stays UTF-8.
      i += 2;
    } else {
      out += c;
    }
  }
  out += quote;
  return out;
}

std::string App2WebScript(int cmd, std::string_view jsonText) {
  // jsonText becomes script source, so the page's function receives an object, not a string.
  // Nothing is escaped here, so the text must already be complete JSON.
  std::string script = "processApp2Web(";
  script += std::to_string(cmd);
  script += ", ";
  script += jsonText;
  script += ')';
  return script;
}

std::string App2WebScriptJO(int cmd, const TJsonObject& payload) {
  return App2WebScript(cmd, payload.dump());
}

std::string AddMarkerScript(const TChartMarkerData& marker) {
  // IsValid() is not consulted here, so the caller tests the marker first.
  return "aw.addMarker(" + std::to_string(platform::DateTimeToUnix(marker.DT) * 1000) + ", " +
         std::to_string(marker.Value) + ", " + ScriptStringLiteral(marker.Text, '"') + ");";
}

std::string LoadDataScript(const TJsonArray& tree, const TJsonObject& options) {
  // The text is escaped twice, by dump() for JSON and then for the script. The script engine
  // undoes the second layer and leaves the page the exact JSON text to parse.
  return "loadData(" + ScriptStringLiteral(tree.dump(), '\'') + ", " +
         ScriptStringLiteral(options.dump(), '\'') + ");";
}

std::string LoadItemsScript(int series, const TJsonArray* items) {
  return "loadItems(" + std::to_string(series) + ", " +
         (items != nullptr && items->is_array() ? items->dump() : std::string("[]")) + ")";
}

// ----- Messages from the pages -----

TWebMessageRead ReadWebMessageArray(std::string_view messageText, const char* key,
                                    TJsonArray& array) {
  if (messageText.size() > kMaxWebMessageBytes) return TWebMessageRead::wmTooLarge;
  // With the last argument false a parse error does not throw but yields a discarded value, which
  // the check further down turns into wmNotJson. Only one layer of string is unwrapped.
  TJsonObject message = TJsonObject::parse(messageText, nullptr, false);
  if (message.is_string()) {
    message = TJsonObject::parse(message.get<std::string>(), nullptr, false);
  }
  if (message.is_discarded() || !message.is_object()) return TWebMessageRead::wmNotJson;
  const auto it = message.find(key);
  if (it == message.end() || !it->is_array()) return TWebMessageRead::wmNoArray;
  // The only write to array, so on every other result the caller keeps what it had.
  array = std::move(*it);
  return TWebMessageRead::wmRead;
}

bool ReadSettingsArrayFile(const std::filesystem::path& file, TJsonArray& array, bool* malformed) {
  // Cleared first, so a missing or unreadable file leaves it false. It becomes true only for text
  // that was read but is no JSON array, an empty file included.
  if (malformed != nullptr) *malformed = false;
  std::string text;
  if (!platform::FileExists(file) || !platform::ReadTextFile(file, text)) return false;
  TJsonArray read = TJsonArray::parse(text, nullptr, false);
  if (read.is_discarded() || !read.is_array()) {
    if (malformed != nullptr) *malformed = true;
    return false;
  }
  array = std::move(read);
  return true;
}

bool WriteSettingsArrayFile(const std::filesystem::path& file, const TJsonArray& array) {
  if (!platform::ForceDirectories(file.parent_path())) return false;
  return platform::WriteFileAtomic(file, array.dump());
}

}  // namespace ChartPage
