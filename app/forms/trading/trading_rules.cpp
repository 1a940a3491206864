/*
 * Turns raw trading values into what an order window shows, and reads screen texts back into
 * numbers, without touching a widget or keeping state. An execution goes through two tables in
 * turn: CheSpectrumPosition maps its volume to a bar position, and CheSpectrumColor maps that
 * position and the side to a colour. The other functions stand alone.
 */
#include "app/forms/trading/trading_rules.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/format.h"
#include "platform/text.h"

namespace TavuTrading {

namespace {

constexpr std::array<const char*, 4> kMarketCapUnits = {"억", "조", "경", "해"};

struct TSpectrumBand {
  int64_t MaxVolume;  // inclusive
  int Top, Lo, Hi;
};
// Must stay ordered by MaxVolume, because the first band that holds the volume wins. The Hi values
// are also the limits in kSpectrumColours, so each volume band has its own colour pair.
constexpr std::array<TSpectrumBand, 5> kSpectrumBands = {{
    {99, 99, 0, 20},
    {999, 999, 20, 60},
    {2999, 2999, 60, 100},
    {4999, 4999, 100, 130},
    {INT64_MAX, 9999, 130, 150},
}};

struct TSpectrumColour {
  int MaxPosition;  // inclusive
  uint32_t Sell, Buy;
};
constexpr std::array<TSpectrumColour, 5> kSpectrumColours = {{
    {20, 0x9AD9EE, 0xFFD4DA},
    {60, 0x4CB2F7, 0xF7AE76},
    {100, 0x2783D0, 0xDD7D33},
    {130, 0x1E649E, 0x8B3F04},
    {150, 0x2A323C, 0x400000},
}};

constexpr std::string_view kQueryDoneTexts[] = {"조회가 완료", "조회완료"};

}  // namespace

std::string MarketCapText(uint64_t marketCap) {
  if (marketCap == 0) return "0";
  std::array<uint64_t, kMarketCapUnits.size()> groups{};
  uint64_t rest = marketCap;
  // Splits from the lowest digits up, so that groups[i] belongs to kMarketCapUnits[i]: 12,345,678
  // gives 5678, then 1234.
  for (size_t i = 0; i < groups.size(); ++i) {
    groups[i] = rest % 10000;
    rest /= 10000;
  }
  // Digits beyond the highest unit stay with it.
  groups.back() += rest * 10000;
  std::string text;
  for (size_t i = groups.size(); i-- > 0;) {
    if (groups[i] > 0) {
      text += platform::GroupThousands(static_cast<int64_t>(groups[i]));
      text += kMarketCapUnits[i];
    }
    text += ' ';
  }
  return platform::Trim(text);
}

int CheSpectrumPosition(int64_t volume, int side) {
  if (volume < 1) return 0;
  if (side != kCheSideSell && side != kCheSideBuy) return 0;
  for (const TSpectrumBand& band : kSpectrumBands) {
    if (volume > band.MaxVolume) continue;
    // The share is volume / Top, counted from zero and not from the band's lower limit: 500 gives
    // about 0.5005 of 40 positions, so 20 + 20 = 40. Volumes 1 to 4 truncate to position 0, which
    // has no colour.
    const double share = 1.0 - static_cast<double>(band.Top - volume) / band.Top;
    return band.Lo + static_cast<int>(share * (band.Hi - band.Lo));
  }
  return 0;
}

std::optional<uint32_t> CheSpectrumColor(int position, int tag) {
  if (position < 1 || (tag != kCheSideSell && tag != kCheSideBuy)) return std::nullopt;
  for (const TSpectrumColour& colour : kSpectrumColours) {
    if (position <= colour.MaxPosition) return tag == kCheSideSell ? colour.Sell : colour.Buy;
  }
  return std::nullopt;
}

int64_t BuyPercentQty(int64_t availAmt, int64_t unitPrice, int percent) {
  if (unitPrice <= 0 || availAmt <= 0) return 0;
  // Multiplying before dividing keeps the fraction: 30% of 1,000,000 is 300,000, which buys 42
  // whole shares at 7,000.
  return availAmt * percent / 100 / unitPrice;
}

int64_t SellPercentQty(int64_t availQty, int percent) {
  if (availQty <= 0) return 0;
  return availQty * percent / 100;
}

std::optional<std::string> TradeMsgText(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (std::string_view done : kQueryDoneTexts) {
    if (text.find(done) != std::string_view::npos) return std::nullopt;
  }
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      // Skips the second half of a "\r\n" pair, which would otherwise add a second blank.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      shown += ' ';
    } else if (text[i] == '\n') {
      shown += ' ';
    } else {
      shown += text[i];
    }
  }
  return shown;
}

std::string TradingCaption(std::string_view layoutName, std::string_view stockName,
                           std::string_view stockCode) {
  if (stockName.empty() || stockCode.empty()) return std::string(layoutName);
  return platform::Format("%s-%s(%s)", layoutName, stockName, stockCode);
}

int64_t PriceOfLabelText(std::string_view text) {
  std::string digits;
  for (char c : platform::Trim(std::string(text))) {
    if (c != ',') digits += c;
  }
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
  // The whole text must parse: "12,500" gives 12500, while trailing letters leave ptr short of end
  // and a number beyond 64 bits sets ec, so both give 0.
  if (ec != std::errc() || ptr != end || digits.empty()) return 0;
  return std::max<int64_t>(value, 0);
}

std::string AcctNoOfBoxText(std::string_view text) {
  std::string acctNo = platform::Trim(std::string(text));
  acctNo.erase(std::remove(acctNo.begin(), acctNo.end(), '-'), acctNo.end());
  return acctNo;
}

}  // namespace TavuTrading
