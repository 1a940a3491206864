/*
 * Checks the six new-high lists, one for each tested pair of period and price type, and the core
 * object that finds them. Items enter as pushed changes routed by DataId; the tests then question
 * the core across lists by stock code and price type, or watch one list's messages through a
 * recorder. Each test reaches the lists through HPriceItemsCore(), so earlier pushes of a test
 * count in its later questions.
 */
#include "app/foundation/data/new_high_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/data/tests/server_lists_test_support.h"

namespace {

using namespace Data::Items;
using lists_test::ChangeRecorder;
using lists_test::JA;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

using P = THPricePeriodType;
using H = THPriceType;

class NewHighListsTest : public lists_test::ListsTest {
 protected:
  // The code goes into the JSON text unescaped, so it must hold no quote or backslash; A becomes
  // the one-element array ["A"].
  void Push(int dataId, const char* code) {
    HPriceItemsCore().ProcessItemChange(dataId, TItemChangeType::icAdd,
                                        JA((std::string("[\"") + code + "\"]").c_str()), "");
  }
};

TEST_F(NewHighListsTest, TableGivesEachPeriodAndPriceTypeItsList) {
  struct Expected {
    P period;
    H type;
    int dataId;
    const char* name;
  };
  // Rows are compared by position, so the order here is checked as well as the content.
  const Expected kExpected[] = {
      {P::hpW26, H::htHighest, 110, "26주 신고가"},
      {P::hpW26, H::htHighestNear, 111, "26주 신고가 임박"},
      {P::hpW52, H::htHighest, 114, "52주 신고가"},
      {P::hpW52, H::htHighestNear, 115, "52주 신고가 임박"},
      {P::hpW260, H::htHighest, 116, "260주 신고가"},
      {P::hpW260, H::htHighestNear, 117, "260주 신고가 임박"},
  };
  const auto rows = HPriceLists();
  ASSERT_EQ(rows.size(), std::size(kExpected));
  std::vector<int> created;
  HPriceItemsCore().Iterate([&](THPriceItems& items) { created.push_back(items.DataId()); });
  EXPECT_THAT(created, ElementsAre(110, 111, 114, 115, 116, 117));

  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.dataId);
    EXPECT_EQ(rows[i].DataId, e.dataId);
    EXPECT_EQ(rows[i].DataName, e.name);
    EXPECT_EQ(THPriceItemsCore::GetDataId(e.period, e.type), e.dataId);
    EXPECT_EQ(THPriceItemsCore::GetDataName(e.period, e.type), e.name);

    THPriceItems* items = HPriceItemsCore().Items(e.dataId);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(HPriceItemsCore().Items(e.period, e.type), items);
    EXPECT_EQ(items->DataName(), e.name);
    EXPECT_EQ(items->HPricePeriodType(), e.period);
    EXPECT_EQ(items->HPriceType(), e.type);
    EXPECT_EQ(items->MaxItemCount(), kNoItemLimit);
    EXPECT_EQ(items->FileName(), folder_.Path() / ("data/" + std::to_string(e.dataId) + ".json"));
    // The table keeps a relative name with a backslash, while the list itself holds the full path
    // under the test's folder.
    EXPECT_EQ(rows[i].FileName, "data\\" + std::to_string(e.dataId) + ".json");
  }
  // Numbers that name no period or price type give -1 and an empty name, not some other list's.
  EXPECT_EQ(THPriceItemsCore::GetDataId(static_cast<P>(3), H::htHighest), -1);
  EXPECT_EQ(THPriceItemsCore::GetDataName(P::hpW26, static_cast<H>(2)), "");
}

TEST_F(NewHighListsTest, DataIdsWithoutAListAreIgnored) {
  EXPECT_EQ(HPriceItemsCore().Items(112), nullptr);
  EXPECT_EQ(HPriceItemsCore().Items(113), nullptr);
  ChangeRecorder recorder(113);
  Push(113, "005930");
  EXPECT_TRUE(recorder.events.empty());
  int total = 0;
  HPriceItemsCore().Iterate([&](THPriceItems& items) { total += items.Count(); });
  EXPECT_EQ(total, 0);
}

TEST_F(NewHighListsTest, StockInEveryPeriodAndInTheLongestOne) {
  Push(110, "A");  // 26 weeks
  Push(114, "A");  // 52 weeks
  // A is in 110 and 114 but not yet in 116, so one missing period is enough to fail; the push to
  // 116 completes the set.
  EXPECT_FALSE(HPriceItemsCore().AllExists("A", H::htHighest));
  EXPECT_FALSE(HPriceItemsCore().ExistsW260("A"));
  Push(116, "A");
  EXPECT_TRUE(HPriceItemsCore().AllExists("A", H::htHighest));
  EXPECT_FALSE(HPriceItemsCore().AllExists("A", H::htHighestNear));
  EXPECT_TRUE(HPriceItemsCore().ExistsW260("A", H::htHighest));

  Push(117, "B");  // near a 260-week high only
  EXPECT_FALSE(HPriceItemsCore().ExistsW260("B", H::htHighest));
  EXPECT_TRUE(HPriceItemsCore().ExistsW260("B", H::htHighestNear));
  // Without a price type either 260-week list will do: B is in 117 though not in 116.
  EXPECT_TRUE(HPriceItemsCore().ExistsW260("B"));
}

TEST_F(NewHighListsTest, CodesDifferingInCaseAreEqualButSeparateItems) {
  EXPECT_TRUE(THPriceTraits::IsSame({"q500"}, {"Q500"}));
  EXPECT_FALSE(THPriceTraits::IsSame({"Q500"}, {"Q501"}));
  Push(110, "q500");
  Push(110, "Q500");
  // IsSame ignores case, but the list's lookup does not: the second push adds an item instead of
  // replacing the first.
  EXPECT_EQ(HPriceItemsCore().Items(110)->Count(), 2);
}

TEST_F(NewHighListsTest, ClearEmptiesEveryListAndAnnouncesEachRemoval) {
  Push(110, "A");
  Push(117, "B");
  // The recorders start after the pushes, so the additions do not show among their events.
  ChangeRecorder r110(110);
  ChangeRecorder r117(117);
  HPriceItemsCore().Clear();
  EXPECT_THAT(r110.events, ElementsAre("remove:A"));
  EXPECT_THAT(r117.events, ElementsAre("remove:B"));
  // Clearing removes the items only; the list objects stay reachable by DataId.
  for (const auto& row : HPriceLists()) {
    ASSERT_NE(HPriceItemsCore().Items(row.DataId), nullptr);
    EXPECT_EQ(HPriceItemsCore().Items(row.DataId)->Count(), 0);
  }
}

TEST_F(NewHighListsTest, PriceTypeTexts) {
  EXPECT_EQ(THPriceTypeHelper::ToText(H::htHighest), "신고가");
  EXPECT_EQ(THPriceTypeHelper::ToText(H::htHighestNear), "임박");
}

}  // namespace
