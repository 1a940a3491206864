// The broker layer's tick-size forms: the foundation's grid, and the results kept within a stock's
// day limits, by trade item or by code among the current core's stocks.

#include "app/broker/open_api_hoga_helper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/broker/open_api_core_factory.h"
#include "app/broker/tests/open_api_core_test_support.h"
#include "app/foundation/hoga_helper.h"

namespace core_test {
namespace {

using OpenApi::Data::TradeItems::TTradeItem;
using OpenApi::Utils::HogaHelper::HogaHelper;
using OpenApi::Utils::HogaHelper::THogaHelper;
using Grid = ::Utils::HogaHelper::THogaHelper;

TEST(OpenApiHogaHelper, AppliesTheFoundationsTableAndStepsOverTheWholeRange) {
  // Every price from below 0 to past the top band, and a few offsets each way: the two classes
  // agree everywhere, for either market flag.
  for (int64_t price = -30; price <= 600000; price += (price < 5100 ? 1 : 97)) {
    SCOPED_TRACE(price);
    ASSERT_EQ(THogaHelper::HogaUnit(price), Grid::HogaUnit(price, true));
    ASSERT_EQ(THogaHelper::HogaUnit(price, false), Grid::HogaUnit(price, false));
    ASSERT_EQ(THogaHelper::GetNormalizedPrice(price), Grid::GetNormalizedPrice(price, true));
    ASSERT_EQ(THogaHelper::GetNormalizedPrice(price, true),
              Grid::GetNormalizedPriceUp(price, true));
    ASSERT_EQ(THogaHelper::GetNormalizedPrice(price, false), Grid::GetNormalizedPrice(price, true));
    ASSERT_EQ(THogaHelper::GetNormalizedPriceUp(price, true),
              Grid::GetNormalizedPriceUp(price, false));
    for (int offset : {-3, -1, 0, 1, 4}) {
      ASSERT_EQ(THogaHelper::GetPriceByHogaOffset(price, offset),
                Grid::GetPriceByHogaOffset(price, false, offset));
      ASSERT_EQ(THogaHelper::GetPriceByHogaOffset(price, true, offset),
                Grid::GetPriceByHogaOffset(price, true, offset));
    }
  }
  EXPECT_EQ(&HogaHelper(), &HogaHelper());
}

TEST(OpenApiHogaHelper, ResultsStayWithinTheStocksLimits) {
  TTradeItem item;
  item.SetULPrice(91000);  // upper limit
  item.SetDLPrice(49000);  // lower limit
  struct Case {
    const char* what;
    int64_t price;
    int offset;  // stepping when alignUpper is unused
    bool alignUpper;
    bool stepping;
    int64_t result;
  };
  const Case kCases[] = {
      {"aligned up past the upper limit", 90950, 0, true, false, 91000},
      {"aligned up above the upper limit", 91050, 0, true, false, 91000},
      {"aligned down below the lower limit", 48990, 0, false, false, 49000},
      {"inside the limits", 70050, 0, false, false, 70000},
      {"stepped above", 90900, 3, false, true, 91000},
      {"stepped below", 49100, -5, false, true, 49000},
      {"stepped inside", 70000, 2, false, true, 70200},
      {"on the upper limit", 91000, 0, false, true, 91000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const int64_t result = c.stepping
                               ? THogaHelper::GetPriceByHogaOffset(&item, c.price, c.offset)
                               : THogaHelper::GetNormalizedPrice(&item, c.price, c.alignUpper);
    EXPECT_EQ(result, c.result);
  }
  // Without a trade item nothing is clamped.
  EXPECT_EQ(THogaHelper::GetNormalizedPrice(static_cast<const TTradeItem*>(nullptr), 91050, true),
            91100);
  EXPECT_EQ(THogaHelper::GetPriceByHogaOffset(static_cast<const TTradeItem*>(nullptr), 90900, 3),
            91200);
}

using OpenApiHogaHelperByCode = CoreFixture;

TEST_F(OpenApiHogaHelperByCode, LooksTheStockUpAmongTheCurrentCoresStocks) {
  // No current core: plain results.
  EXPECT_EQ(THogaHelper::GetNormalizedPrice(std::string("005930"), 91050, true), 91100);

  TOpenApiCore* core = OpenApi::Core::Factory::TOpenApiCoreMan::Instance().OpenApiCore(
      TOpenApiType::oatNone, TOpenApiServerType::stProd);
  auto item = std::make_shared<TTradeItem>();
  item->SetCode("005930");
  item->SetULPrice(91000);
  item->SetDLPrice(49000);
  core->TradeItems()->Add(item);

  EXPECT_EQ(THogaHelper::GetNormalizedPrice(std::string("005930"), 91050, true), 91000);
  EXPECT_EQ(THogaHelper::GetPriceByHogaOffset(std::string("005930"), 49100, -5), 49000);
  EXPECT_EQ(THogaHelper::GetNormalizedPrice(std::string("000660"), 91050, true), 91100);
  EXPECT_EQ(THogaHelper::GetPriceByHogaOffset(std::string("000660"), 49100, -5), 48850);
  // The core's own forms take the same way.
  EXPECT_EQ(core->GetNormalizedPrice(std::string("005930"), 91050, true), 91000);
  EXPECT_EQ(core->GetPriceByHogaOffset(item.get(), 90900, 3), 91000);
}

}  // namespace
}  // namespace core_test
