/*
 * Builds server-shaped arrays for stocks and screening entries and feeds them to the shared
 * collections through the readers the collections themselves provide. The fixture empties the two
 * screening collections before and after a test, and afterwards also the stock master and the
 * price highlight interval, since these outlive the fixture. LoadStocks replaces the whole master,
 * and Tick then changes one stock that is already in it.
 */
#include "app/views/tests/views_test_support.h"

#include "app/foundation/data/data_types.h"
#include "app/foundation/data/global_data.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/stock_items.h"
#include "platform/date_time.h"
#include "testing/qt_app.h"

TAVU_QT_TEST_APP();

namespace views_test {

// The reader goes by position, so the order of the pushes matters: 0 code, 1 name, 2 candle, 3 to
// 7 market and prices, 8 to 12 flags, then the nested arrays from 13 on.
TJsonArray StockJA(const TestStock& s) {
  // A day number with a time of day: 0.4 of a day is 09:36.
  const double today = platform::Date() + 0.4;
  // Multiplied before divided, so whole-number arithmetic keeps the limit: 10000 * 13 / 10 =
  // 13000, and 7000 for the lower one.
  const int upper = s.Base * 13 / 10;
  const int lower = s.Base * 7 / 10;
  TJsonArray ja = TJsonArray::array();
  ja.push_back(s.Code);
  ja.push_back(s.Name);
  ja.push_back(
      TJsonArray::array({today, s.Open, s.High, s.Low, s.Close, s.Volume, s.Volume * s.Close}));
  for (int v : {s.Market, s.Base, s.Base, upper, lower}) ja.push_back(v);
  // Flags travel as 1 and 0, not as JSON booleans.
  for (bool flag : {s.Managed, false, false, false, false}) ja.push_back(flag ? 1 : 0);
  ja.push_back(TJsonArray::array(
      {s.W52High, 0, s.W52High, 1735689600, s.W52Low, 0, s.W52Low, 0}));          // 13 new highs
  ja.push_back(TJsonArray::array());                                              // 14 extras
  ja.push_back(TJsonArray::array());                                              // 15 finance
  ja.push_back(TJsonArray::array({s.Code, today, s.F + s.K, s.F, s.K, s.M, 0}));  // 16 flows
  return ja;
}

TJsonArray SPLogicJA(const std::string& code, double f, double k, double m, int filterBits) {
  return TJsonArray::array({code, TJsonArray::array({code, platform::Now(), f + k, f, k, m, 0}),
                            TJsonArray::array({filterBits, 0, 0, 0, 1})});
}

ViewsTest::ViewsTest() {
  Data::Items::SPLogicItems().Clear(true);
  Data::Items::VPLogicItems().Clear(true);
}

// The body runs before the members are destroyed, so the virtual clock still exists while the
// collections announce their clearing.
ViewsTest::~ViewsTest() {
  Data::Items::SPLogicItems().Clear(true);
  Data::Items::VPLogicItems().Clear(true);
  // Reading an empty array replaces the master with no stocks.
  StockItems().FromJA(TJsonArray::array());
  SetPriceHighlightIntervalMs(kDefaultPriceHighlightIntervalMs);
}

void ViewsTest::LoadStocks(const std::vector<TestStock>& stocks) {
  TJsonArray ja = TJsonArray::array();
  for (const TestStock& stock : stocks) ja.push_back(StockJA(stock));
  ASSERT_TRUE(StockItems().FromJA(ja));
}

void ViewsTest::PushSPLogic(const std::string& code, double f, double k, double m, int filterBits) {
  ASSERT_TRUE(Data::Items::SPLogicItems().ProcessItemChange(
      TItemChangeType::icAdd, SPLogicJA(code, f, k, m, filterBits), code));
}

void ViewsTest::RemoveSPLogic(const std::string& code) {
  // The code alone identifies the entry to remove, so the array stays empty.
  ASSERT_TRUE(Data::Items::SPLogicItems().ProcessItemChange(TItemChangeType::icRemove,
                                                            TJsonArray::array(), code));
}

void ViewsTest::Tick(const std::string& code, int close, long long volume) {
  const TStockItemPtr stock = StockItems().Find(code);
  // Stops before the dereference below when the code was never loaded.
  ASSERT_TRUE(stock);
  const Data::Types::TCandle held = stock->Candle();
  // Keeps the day's open and widens high and low if needed: with the default 10500 and 9900 a
  // close of 10300 changes neither, while 10600 would become the new high. The amount is passed on
  // as it was.
  StockItems().UpdateCheData(Data::Types::TNetCheData::Create(
      code, platform::Now(), held.O, std::max(held.H, close), std::min(held.L, close), close,
      static_cast<uint64_t>(volume), held.M));
}

}  // namespace views_test
