/*
 * Checks the order book of one stock, the registry that keeps a book per code, and the stored
 * deposit record. A book holds sell and buy lines of a fixed depth and a display list over the
 * same line objects, so a value written through one route is seen through the others. The registry
 * has a lookup that creates books and one that does not, and the tests keep the two apart.
 */
#include "app/broker/open_api_libs_types.h"

#include <chrono>

#include <gtest/gtest.h>

#include "app/broker/tests/broker_test_support.h"
#include "testing/virtual_loop.h"

namespace {

using namespace OpenApi::Libs::Types;
using broker_test::ItemEventLog;
using broker_test::TOpenApiEventType;

TEST(HogaLines, TenLevelBookShowsAsksFarthestFirstThenBidsNearestFirst) {
  THogaLines book("005930", 10);
  ASSERT_EQ(book.DispHogaList().size(), 20u);
  for (int pos = 0; pos < 20; ++pos) {
    SCOPED_TRACE(pos);
    const THogaLine* line = book.DispHogaLine(pos);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->HogaLines(), &book);
    EXPECT_EQ(line->ItemCode(), "005930");
    if (pos < 10) {
      EXPECT_EQ(line->HogaType(), THogaLineType::htSell);
      EXPECT_EQ(line->HogaIndex(), 9 - pos);
      EXPECT_EQ(book.SellHogaLine(9 - pos), line);
    } else {
      EXPECT_EQ(line->HogaType(), THogaLineType::htBuy);
      EXPECT_EQ(line->HogaIndex(), pos - 10);
      EXPECT_EQ(book.BuyHogaLine(pos - 10), line);
    }
  }
  EXPECT_EQ(book.HogaList(THogaLineType::htSell), &book.SellHogaList());
  EXPECT_EQ(book.HogaList(THogaLineType::htBuy), &book.BuyHogaList());
}

TEST(HogaLines, LinesOutsideTheBookAreNothing) {
  THogaLines book("005930", 10);
  // Valid levels are 0 to 9 and valid display positions 0 to 19. Anything outside, or a type with
  // no side, gives null instead of the nearest line, and Update gives null as well.
  EXPECT_EQ(book.HogaLine(THogaLineType::htSell, 10), nullptr);
  EXPECT_EQ(book.HogaLine(THogaLineType::htBuy, -1), nullptr);
  EXPECT_EQ(book.HogaLine(THogaLineType::htNone, 0), nullptr);
  EXPECT_EQ(book.HogaList(THogaLineType::htNone), nullptr);
  EXPECT_EQ(book.DispHogaLine(20), nullptr);
  EXPECT_EQ(book.DispHogaLine(-1), nullptr);
  EXPECT_EQ(book.Update(THogaLineType::htBuy, 10, 1, 2, 3, 4), nullptr);
}

TEST(HogaLines, UpdateTellsWhetherAnyValueChanged) {
  THogaLines book("005930", 10);
  THogaLine* line = book.Update(THogaLineType::htBuy, 0, 70000, -100, 500, 20);
  ASSERT_EQ(line, book.BuyHogaLine(0));
  EXPECT_TRUE(line->IsChanged());
  line->Update(70000, -100, 500, 20);
  // The flag describes the latest Update alone. Repeating the same four values resets it, and a
  // difference in one of them, 20 to 21 below, sets it again.
  EXPECT_FALSE(line->IsChanged());
  EXPECT_EQ(line->Data().Price, 70000);
  EXPECT_EQ(line->Data().VolChange, 20);
  line->Update(70000, -100, 500, 21);
  EXPECT_TRUE(line->IsChanged());

  // Clear zeroes the lines in place: the pointer taken earlier still refers to the book's line,
  // and the changed flag is off.
  book.Clear();
  EXPECT_FALSE(line->IsChanged());
  EXPECT_EQ(line->Data().Vol, 0);
}

TEST(HogaLines, PredictedStateFollowsAuctionAndInterruption) {
  THogaLines book("005930", 5);
  EXPECT_FALSE(book.IsPredictedHoga());
  book.Data.DongsiType = TDongsiType::dtDonsi;
  EXPECT_TRUE(book.IsDongsiHoga());
  EXPECT_TRUE(book.IsPredictedHoga());
  // The auction state is taken back first, so that the interruption alone has to make the book a
  // predicted one.
  book.Data.DongsiType = TDongsiType::dtNone;
  book.Data.VIType = TVIType::vtDynamic;
  EXPECT_TRUE(book.IsVI());
  EXPECT_TRUE(book.IsPredictedHoga());
}

TEST(HogaMan, AnEmptyCodeHasNoBookAndCreatesNone) {
  THogaMan man;
  EXPECT_EQ(man.HogaLines(""), nullptr);
  EXPECT_EQ(man.HogaLine("", THogaLineType::htBuy, 0), nullptr);
  EXPECT_EQ(man.Update("", THogaLineType::htBuy, 0, 1, 1, 1, 1), nullptr);
  EXPECT_EQ(man.Count(), 0);
}

TEST(HogaMan, TheCreatingLookupKeepsOneBookPerCode) {
  THogaMan man;
  THogaLinesPtr book = man.HogaLines("005930");
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->MaxHogaLines(), 10);
  EXPECT_EQ(man.HogaLines("005930"), book);
  // Update finds the book by code and returns the line it wrote, which belongs to the book already
  // handed out.
  EXPECT_EQ(man.Update("005930", THogaLineType::htSell, 2, 71000, 0, 9, 0), book->SellHogaLine(2));
  EXPECT_EQ(book->SellHogaLine(2)->Data().Price, 71000);
  EXPECT_EQ(man.Count(), 1);
}

// The real-time path: an order-book message for a code without a book changes nothing.
TEST(HogaMan, TheFindOnlyLookupNeverCreatesABook) {
  // The depth given here applies to the books the registry creates later; without it they get ten
  // levels.
  THogaMan man(5);
  EXPECT_EQ(man.FindHogaLines("005930"), nullptr);
  EXPECT_EQ(man.FindHogaLines(""), nullptr);
  EXPECT_EQ(man.Count(), 0);

  THogaLinesPtr created = man.HogaLines("005930");
  EXPECT_EQ(man.FindHogaLines("005930"), created);
  EXPECT_EQ(created->MaxHogaLines(), 5);
  EXPECT_EQ(man.FindHogaLines("000660"), nullptr);
  EXPECT_EQ(man.Count(), 1);
}

TEST(HogaMan, TheProcessWideRegistryHasTenLevels) {
  EXPECT_EQ(HogaMan().MaxHogaLines(), 10);
  EXPECT_EQ(&HogaMan(), &HogaMan());
}

TEST(OpenApiLibData, StoringDepositInfoStampsIt) {
  tavu_testing::VirtualLoop loop;
  // Time is virtual here and moves only through Advance, so the stamp can be compared with Now()
  // exactly.
  loop.Advance(std::chrono::hours(9));
  TOpenApiLibData data;
  EXPECT_EQ(data.DepositInfo().CashAmt, 0);
  data.SetDepositInfo(TDepositInfo::Create(1000000, 3000000));
  EXPECT_EQ(data.DepositInfo().CashAmt, 1000000);
  EXPECT_EQ(data.DepositInfo().MaxCashAmt, 3000000);
  EXPECT_DOUBLE_EQ(data.DepositInfo().TimeStamp, platform::Now());
  // The answer depends on the clock: it is false at the very time of the stamp and true one second
  // later, with no new record stored in between.
  EXPECT_FALSE(data.DepositInfo().WasUpdated());
  loop.Advance(std::chrono::seconds(1));
  EXPECT_TRUE(data.DepositInfo().WasUpdated());
}

TEST(OpenApiLibData, PostsTheGivenOrTheStoredRecordAsAnUpdate) {
  TOpenApiLibData data;
  // Stored before the log starts to listen, so the log holds just the two posts below.
  data.SetDepositInfo(TDepositInfo::Create(10, 20));
  ItemEventLog<TDepositInfo> log;
  // Posting a given record does not store it: the next call, without an argument, still sends the
  // stored 10 and 20.
  data.PostDepositInfoEvent(TDepositInfo::Create(30, 40));
  data.PostDepositInfoEvent();
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_EQ(log.Types(), (std::vector<TOpenApiEventType>{TOpenApiEventType::etUpdate,
                                                         TOpenApiEventType::etUpdate}));
  EXPECT_EQ(log.entries[0].data.CashAmt, 30);
  EXPECT_EQ(log.entries[1].data.CashAmt, 10);
  EXPECT_EQ(log.entries[1].data.MaxCashAmt, 20);
}

}  // namespace
