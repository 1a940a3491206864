/*
 * Gives the ranking-list tests a clean start and short ways to feed data. The list collections are
 * shared between tests, so they are emptied before and after each one. Changes reach a collection
 * either directly through Push or as messages addressed by a data id. The setters for scores,
 * flows and suspension alter a stock that must already be loaded, and fail the test if its code is
 * unknown.
 */
#include "app/views/tests/rank_lists_test_support.h"

#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/new_high_lists.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "platform/message_manager.h"
#include "platform/singletons.h"

namespace rank_lists_test {

namespace {

void ClearCollections() {
  namespace items = Data::Items;
  namespace shared = ::Shared::Data::Items;
  // Pointers to the common base let one loop clear collections of different types. A collection
  // that a new test fills has to be added here, or its items stay for the tests that follow.
  TCustomItemsBase* const kCollections[] = {
      &items::CRRankLogicItems(),        &items::VolRankLogicItems(),
      &items::StockScoreTotalItems(),    &items::StockScoreChartItems(),
      &items::StockScoreSPItems(),       &items::StockScoreChangeItems(),
      &items::TopSPFKItems(),            &items::TopSPFItems(),
      &items::TopSPKItems(),             &items::Shared::PerfGoldLogicItems(),
      &items::Shared::PFTurnAroundLogicItems(), &items::Shared::RealtimeVIItems(),
      &shared::TopMarketCapItemsAll(),   &shared::TopMarketCapItemsKospi(),
      &shared::TopMarketCapItemsKosdaq(), &shared::TotalPickUpItems()};
  for (TCustomItemsBase* collection : kCollections) collection->Clear(true);
  // The new-high lists are held by their core object, so they are reached through Iterate.
  items::HPriceItemsCore().Iterate([](items::THPriceItems& list) { list.Clear(true); });
}

}  // namespace

RankListsTest::RankListsTest() { ClearCollections(); }

RankListsTest::~RankListsTest() {
  // Clearing comes before the reset, while the collections of this test are still in place.
  ClearCollections();
  // The data clients and collections bound to this test's loop go with it.
  platform::ResetForTesting();
}

void RankListsTest::Push(TCustomItemsBase& items, TItemChangeType changeType, const TJsonArray& ja,
                         const std::string& itemId) {
  ASSERT_TRUE(items.ProcessItemChange(changeType, ja, itemId));
}

// Goes through the message manager to whoever listens for this data id, so unlike Push there is no
// result to check.
void RankListsTest::SendChange(int dataId, const std::string& itemId, TItemChangeType changeType,
                               const TJsonArray& ja) {
  platform::TMessageManager::DefaultManager().SendMessage(
      nullptr, TMsgCustomItemChange(dataId, itemId, changeType, ja));
}

void RankListsTest::SendLoaded(int dataId) {
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCustomItemsLoaded(dataId));
}

void RankListsTest::SetScores(const std::string& code, double chart, double sp, double stdScore,
                              double change) {
  const TStockItemPtr stock = StockItems().Find(code);
  ASSERT_TRUE(stock);
  // Starts from a fresh record, so any score field not set here returns to its default.
  Data::Types::TStockScoreData scores;
  scores.ChartScore = chart;
  scores.SPScore = sp;
  scores.StdScore = stdScore;
  scores.ScoreChange = change;
  stock->SetStockScoreData(scores);
}

void RankListsTest::SetFlows(const std::string& code, double f, double k) {
  const TStockItemPtr stock = StockItems().Find(code);
  ASSERT_TRUE(stock);
  // Works on a copy of the stock's current values, so the fields not changed here survive when it
  // is written back.
  Data::Types::TSPData flows = stock->SPData();
  flows.F = f;
  flows.K = k;
  stock->SetSPData(flows);
}

void RankListsTest::SetSuspended(const std::string& code) {
  const TStockItemPtr stock = StockItems().Find(code);
  ASSERT_TRUE(stock);
  Data::Types::TStockData data = stock->StockData();
  data.IH = true;
  stock->SetStockData(data);
}

}  // namespace rank_lists_test
