/*
 * Reads execution times, derives display texts and prices from an execution, and defines its JSON
 * form. StrToCheTime brings a text into a form with colons, TryReadTime splits it with the two
 * Scan helpers, which share one position that moves forward only, and the platform checks the
 * ranges. The other methods work on the fields of a single item.
 */
#include "app/broker/che_items.h"

#include <cctype>
#include <string>

#include "app/broker/open_api_json.h"
#include "platform/format.h"

namespace OpenApi::Data::CheItems {

// Values are written by name, not by number. A text that matches no name reads back as the first
// pair, ctNone.
NLOHMANN_JSON_SERIALIZE_ENUM(TCheType, {{TCheType::ctNone, "ctNone"},
                                        {TCheType::ctSell, "ctSell"},
                                        {TCheType::ctBuy, "ctBuy"}})

namespace {

// Reads the digits at pos and leaves pos behind them. Without a digit it fails, so an empty part
// such as the minute in "9:" is refused; value is set on success only.
bool ScanNumber(std::string_view s, size_t& pos, int& value) {
  const size_t start = pos;
  int result = 0;
  while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
    // Stopping at the fifth digit also keeps result at 9999 or below, so the int cannot overflow.
    if (pos - start >= 4) return false;  // no part of a time has more digits
    result = result * 10 + (s[pos] - '0');
    ++pos;
  }
  if (pos == start) return false;
  value = result;
  return true;
}

void ScanBlanks(std::string_view s, size_t& pos) {
  while (pos < s.size() && s[pos] == ' ') ++pos;
}

// A time of day as the program's format settings read it: "h[:n[:s[.z]]]" with ":" between the
// parts, blanks around; false for anything else or a time that does not exist.
bool TryReadTime(std::string_view s, TDateTime& out) {
  size_t pos = 0;
  // Parts that the text leaves out stay 0: "9:30" is 09:30:00.000.
  int hour = 0, minute = 0, second = 0, msec = 0;
  ScanBlanks(s, pos);
  if (!ScanNumber(s, pos, hour)) return false;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    if (!ScanNumber(s, pos, minute)) return false;
    if (pos < s.size() && s[pos] == ':') {
      ++pos;
      if (!ScanNumber(s, pos, second)) return false;
      if (pos < s.size() && s[pos] == '.') {
        ++pos;
        if (!ScanNumber(s, pos, msec)) return false;
      }
    }
  }
  ScanBlanks(s, pos);
  // The whole text must be used up, so "09:30x" fails although its start is a valid time.
  if (pos != s.size()) return false;
  return platform::TryEncodeTime(hour, minute, second, msec, out);
}

// The two bounds are compared as numbers, so the enumerators from msBeforeOpen to msClose1 must
// stay consecutive in meaning: a phase placed between them follows the price too.
constexpr int kFirstClosePriceFollowingStatus = static_cast<int>(TMarketStatusEx::msBeforeOpen);
constexpr int kLastClosePriceFollowingStatus = static_cast<int>(TMarketStatusEx::msClose1);

}  // namespace

std::string TCheItem::CheTimeText() const { return platform::FormatDateTime("hh:nn:ss", CheTime); }

std::string_view TCheItem::CheTypeName() const {
  switch (CheType) {
    case TCheType::ctSell:
      return "매도";
    case TCheType::ctBuy:
      return "매수";
    default:
      return "";
  }
}

double TCheItem::GetPercntRelativeHighPrice() const {
  if (HighPrice <= 0) return 0;
  // A high of 10000 and a price of 9500 give 5. The casts come before the division, which would
  // otherwise cut the fraction to 0.
  return static_cast<double>(HighPrice - CurrPrice) / static_cast<double>(HighPrice) * 100;
}

void TCheItem::CheckUpdateDayClosePrice() {
  if (MarketStatus < kFirstClosePriceFollowingStatus ||
      MarketStatus > kLastClosePriceFollowingStatus) {
    return;
  }
  DayClosePrice = static_cast<int>(CurrPrice);
}

TDateTime TCheItem::StrToCheTime(std::string_view text) {
  std::string timeText(text);
  if (timeText.size() == 5) timeText.insert(0, "0");
  if (timeText.size() == 6) {
    timeText = timeText.substr(0, 2) + ":" + timeText.substr(2, 2) + ":" + timeText.substr(4, 2);
  }
  TDateTime time = 0;
  // A text such as "9:30:15" arrives here unchanged, because only lengths five and six are
  // rewritten.
  if (!TryReadTime(timeText, time)) time = platform::Time();
  return platform::Date() + time;
}

OPENAPI_JSON_DEFINE(TCheItem, ItemCode, ItemName, CurrPrice, StdPrice, CheTime, Change, ChangeRate,
                    OpenPrice, HighPrice, LowPrice, ULPrice, DLPrice, CVolume, CVolAmt, CPRate,
                    CheType, Volume, TradeAmt, MarketStatus, DayClosePrice, LocalTimeStamp,
                    IsFromTR)
OPENAPI_JSON_DEFINE(TCloseCheItem, ItemCode, CurrPrice, Change, ChangeRate)

}  // namespace OpenApi::Data::CheItems
