#pragma once
// The order window's rules that need no window: the market capitalisation in Korean units, the
// fill-strength bar's position and colours, the percent quantities, the message line's texts,
// the caption and the numbers read from the screen. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace TavuTrading {

// The sides of an execution as the bar's tag holds them.
inline constexpr int kCheSideSell = 1;
inline constexpr int kCheSideBuy = 2;

// The capitalisation (units of 100 million won) in groups of four digits with "억", "조", "경",
// "해": 12,345,678 is "1,234조 5,678억"; 0 is "0".
std::string MarketCapText(uint64_t marketCap);

// The bar position of an execution of `volume` shares on `side`; 0 for a volume below 1 or
// another side. Volumes of 10,000 and more give positions above 150.
int CheSpectrumPosition(int64_t volume, int side);

// The bar colour (0xRRGGBB) of a position and tag; nothing when the bar keeps its own colour.
std::optional<uint32_t> CheSpectrumColor(int position, int tag);

// The buy quantity of a percent button: the available amount's share divided by the unit price
// (the buy price when the kind takes one, else the upper limit price); 0 without a price.
int64_t BuyPercentQty(int64_t availAmt, int64_t unitPrice, int percent);
// The sell quantity of a percent button.
int64_t SellPercentQty(int64_t availQty, int percent);

// What the message line shows of a broker text: nothing for an empty text or a completed
// query's notice; line breaks become single blanks.
std::optional<std::string> TradeMsgText(std::string_view text);

// "타부종합주문-이름(코드)", or the layout's name alone without a name or a code.
std::string TradingCaption(std::string_view layoutName, std::string_view stockName,
                           std::string_view stockCode);

// A price label's number without ","; 0 for a text that is not a number and for a negative one.
int64_t PriceOfLabelText(std::string_view text);

// An account box's text as an account number: trimmed, every "-" removed.
std::string AcctNoOfBoxText(std::string_view text);

}  // namespace TavuTrading
