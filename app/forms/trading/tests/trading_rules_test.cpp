/*
 * Checks the trading rules as plain functions, with no window, broker or state kept between tests.
 * Most tests walk a table of inputs and expected results, chosen at the edges where a rule
 * changes, and SCOPED_TRACE names the row that failed.
 */
#include "app/forms/trading/trading_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace TavuTrading;

// Digits are split into fours from the right: 12345678 gives 1234 and 5678. Leading zeros of a
// group are dropped, and a zero group at the end leaves neither unit nor blank, as 10000 shows.
TEST(TradingRulesTest, MarketCapIsGroupedByFourDigitsWithKoreanUnits) {
  struct Case {
    uint64_t cap;
    const char* text;
  };
  const Case kCases[] = {
      {0, "0"},
      {12345678, "1,234조 5,678억"},
      {5678, "5,678억"},
      {10000, "1조"},
      // A zero group between two written groups leaves two blanks.
      {100000001, "1경  1억"},
      {1234000056780000ULL, "1,234해  5,678조"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.cap);
    EXPECT_EQ(MarketCapText(c.cap), c.text);
  }
}

// A zero or negative volume, or side 0, gives 0. Neighbours such as 99 and 100, or 999 and 1000,
// lie on both sides of a band edge, where the position jumps.
TEST(TradingRulesTest, FillStrengthPositionFollowsTheVolumeBands) {
  struct Case {
    int64_t volume;
    int side;
    int position;
  };
  const Case kCases[] = {
      {0, kCheSideBuy, 0},      {-5, kCheSideSell, 0},    {100, 0, 0},
      {1, kCheSideBuy, 0},      {99, kCheSideSell, 20},   {100, kCheSideBuy, 24},
      {999, kCheSideBuy, 60},   {1000, kCheSideSell, 73}, {2999, kCheSideSell, 100},
      {4999, kCheSideBuy, 130}, {9999, kCheSideBuy, 150}, {20000, kCheSideBuy, 170},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.volume);
    EXPECT_EQ(CheSpectrumPosition(c.volume, c.side), c.position);
  }
}

// No colour comes back for position 0, for positions past 150 or for tag 0. The pairs 60 and 61,
// and 130 and 131, pin the band edges.
TEST(TradingRulesTest, FillStrengthColourByPositionAndSide) {
  struct Case {
    int position;
    int tag;
    std::optional<uint32_t> rgb;
  };
  const Case kCases[] = {
      {0, kCheSideBuy, std::nullopt},   {1, kCheSideSell, 0x9AD9EE},  {20, kCheSideBuy, 0xFFD4DA},
      {24, kCheSideBuy, 0xF7AE76},      {60, kCheSideSell, 0x4CB2F7}, {61, kCheSideBuy, 0xDD7D33},
      {130, kCheSideSell, 0x1E649E},    {150, kCheSideBuy, 0x400000}, {131, kCheSideSell, 0x2A323C},
      {151, kCheSideBuy, std::nullopt}, {50, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(CheSpectrumColor(c.position, c.tag), c.rgb);
  }
}

// Fractions are cut, not rounded: 50,000,000 / 71,000 is 704.2 and gives 704, and half of 3 gives
// 1. One thousand million times 100 would overflow 32 bits.
TEST(TradingRulesTest, PercentQuantitiesAreWholeSharesAndSixtyFourBit) {
  EXPECT_EQ(BuyPercentQty(50000000, 71000, 100), 704);
  EXPECT_EQ(BuyPercentQty(50000000, 71000, 10), 70);
  EXPECT_EQ(BuyPercentQty(50000000, 0, 50), 0);  // no price: nothing to divide by
  EXPECT_EQ(BuyPercentQty(1000000000, 1, 100), 1000000000);
  EXPECT_EQ(SellPercentQty(20, 25), 5);
  EXPECT_EQ(SellPercentQty(3, 50), 1);
  EXPECT_EQ(SellPercentQty(0, 100), 0);
}

// A dropped message is nullopt, not empty text. "\r\n" becomes one blank, while "\n\n" becomes two
// and is still a message.
TEST(TradingRulesTest, MessageLineDropsQueryNoticesAndJoinsLines) {
  EXPECT_EQ(TradeMsgText(""), std::nullopt);
  EXPECT_EQ(TradeMsgText("잔고 조회가 완료되었습니다."), std::nullopt);
  EXPECT_EQ(TradeMsgText("[00000] 조회완료"), std::nullopt);
  EXPECT_EQ(TradeMsgText("주문이\r\n접수\r되었습니다\n."), "주문이 접수 되었습니다 .");
  EXPECT_EQ(TradeMsgText("\n\n"), "  ");
}

// Text that is not a plain whole number, including a negative or a decimal, reads as price 0 and
// not as an error.
TEST(TradingRulesTest, CaptionAndScreenNumbers) {
  EXPECT_EQ(TradingCaption("타부종합주문", "한빛전자", "111110"), "타부종합주문-한빛전자(111110)");
  EXPECT_EQ(TradingCaption("타부간편주문", "", "111110"), "타부간편주문");
  struct Case {
    const char* text;
    int64_t price;
  };
  const Case kCases[] = {{"71,100", 71100}, {" 900 ", 900}, {"한빛전자", 0},
                         {"", 0},           {"-1,200", 0},  {"12.5", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PriceOfLabelText(c.text), c.price);
  }
  EXPECT_EQ(AcctNoOfBoxText(" 20123456-78-01 "), "201234567801");
}

}  // namespace
