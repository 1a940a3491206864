#include "app/foundation/hoga_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using Utils::HogaHelper::THogaHelper;

// Both markets share the table: every case runs for KOSPI and for KOSDAQ.
constexpr bool kMarkets[] = {true, false};

TEST(HogaHelper, TickOfEveryBandAndItsEdges) {
  struct Case {
    int64_t price;
    int64_t tick;
  };
  const Case kCases[] = {
      {-1000, 0},    {-1, 0},       {0, 1},        {1, 1},         {1999, 1},       {2000, 5},
      {4999, 5},     {5000, 10},    {19999, 10},   {20000, 50},    {49999, 50},     {50000, 100},
      {199999, 100}, {200000, 500}, {499999, 500}, {500000, 1000}, {3000000, 1000},
  };
  for (bool isKospi : kMarkets) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::to_string(c.price) + (isKospi ? " kospi" : " kosdaq"));
      EXPECT_EQ(THogaHelper::HogaUnit(c.price, isKospi), c.tick);
    }
  }
}

TEST(HogaHelper, AligningWithTheGrid) {
  struct Case {
    int64_t price;
    int64_t down;
    int64_t up;
  };
  const Case kCases[] = {
      {0, 0, 0},
      {1999, 1999, 1999},
      {2001, 2000, 2005},
      {2004, 2000, 2005},
      {2005, 2005, 2005},
      {4999, 4995, 5000},  // up to the next band's first price
      {19999, 19990, 20000},
      {20001, 20000, 20050},
      {123456, 123400, 123500},
      {499999, 499500, 500000},
      {500001, 500000, 501000},
      {-7, -7, -7},  // no tick: unchanged
  };
  for (bool isKospi : kMarkets) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::to_string(c.price) + (isKospi ? " kospi" : " kosdaq"));
      EXPECT_EQ(THogaHelper::GetNormalizedPrice(c.price, isKospi), c.down);
      EXPECT_EQ(THogaHelper::GetNormalizedPriceUp(c.price, isKospi), c.up);
    }
  }
}

TEST(HogaHelper, SteppingTakesTheTickOfThePriceBeforeEachStep) {
  struct Case {
    int64_t price;
    int offset;
    int64_t result;
  };
  const Case kCases[] = {
      {2000, 0, 2000},      {2000, -1, 1995},  // the tick of 2000, across the band edge
      {2000, 2, 2010},      {1999, 1, 2000},     {1998, 3, 2005},  // 1999, 2000, then a tick of 5
      {5000, -1, 4990},     {4990, 1, 4995},  // not back to 5000: the tick of 4990 is 5
      {50000, -2, 49850},                     // 100, then the 50 of 49900
      {500000, -1, 499000}, {499500, 1, 500000}, {2001, 1, 2006},  // no alignment first
      {1, -3, -1},  // down to 0, then one step below, where no tick moves it
      {-5, 10, -5},         {-5, -10, -5},
  };
  for (bool isKospi : kMarkets) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::to_string(c.price) + " by " + std::to_string(c.offset) +
                   (isKospi ? " kospi" : " kosdaq"));
      EXPECT_EQ(THogaHelper::GetPriceByHogaOffset(c.price, isKospi, c.offset), c.result);
    }
  }
}

TEST(HogaHelper, StepsUpAndDownOverEveryBandMeetAgainOnTheGrid) {
  // From each band's first price, ten ticks up and ten down stay on the grid all the way.
  for (int64_t price : {0, 2000, 5000, 20000, 50000, 200000, 500000}) {
    SCOPED_TRACE(price);
    for (int offset = -10; offset <= 10; ++offset) {
      const int64_t moved = THogaHelper::GetPriceByHogaOffset(price, true, offset);
      if (moved < 0) continue;
      EXPECT_EQ(THogaHelper::GetNormalizedPrice(moved, true), moved) << offset;
    }
  }
}

}  // namespace
