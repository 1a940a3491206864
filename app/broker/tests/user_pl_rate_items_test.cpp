/*
 * Checks the list of daily records identified by user, account and day: how the key is formed,
 * what a second record of the same day does, and which kind of event an addition posts. PLChange
 * takes no part in the identity.
 */
#include "app/broker/user_pl_rate_items.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/broker/tests/broker_test_support.h"
#include "platform/date_time.h"

namespace {

using namespace Custom::Data::UserPLRateItems;
using broker_test::EventLog;
using broker_test::ItemEventLog;
using broker_test::TOpenApiEventType;
using OpenApi::Events::TOpenApiRemoteUserDataEvent;

// User and account are fixed, so records from this helper differ in identity by date alone.
TPLRateDayItemPtr Day(platform::TDateTime date, int64_t plChange) {
  auto d = std::make_shared<TPLRateDayItem>();
  d->FullUserId = "kim@quorel";
  d->AcctNo = "111-01";
  d->Date = date;
  d->PLChange = plChange;
  return d;
}

// Exposes the key for the test.
class TestPLRateDayItems : public TPLRateDayItems {
 public:
  using TPLRateDayItems::Key;
  using TPLRateDayItems::TPLRateDayItems;
};

TEST(PLRateDayItems, KeyIsUserAccountAndDay) {
  TestPLRateDayItems items(false);
  EXPECT_EQ(items.Key(*Day(platform::EncodeDate(2026, 1, 5), 0)),
            "kim@quorel|111-01|2026-01-05 00:00:00");
  // Date 0 is the zero point of the date type and is formatted like other dates, not left empty.
  EXPECT_EQ(items.Key(*Day(0, 0)), "kim@quorel|111-01|1899-12-30 00:00:00");
}

TEST(PLRateDayItems, ASecondItemOfTheSameDayLeavesTheFirst) {
  TPLRateDayItems items(false);
  const platform::TDateTime day = platform::EncodeDate(2026, 1, 5);
  TPLRateDayItemPtr first = Day(day, 1000);
  EXPECT_EQ(items.Add(first), 0);
  // Add returns the position of the record already held, and the new one with 2000 is dropped, not
  // merged.
  EXPECT_EQ(items.Add(Day(day, 2000)), 0);
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items.Items(0), first);
  EXPECT_EQ(items.Add(Day(day + 1, 3000)), 1);
}

TEST(PLRateDayItems, EventsGoOutAsRemoteUserDataEvents) {
  // Both logs listen from the start, so the silent list and the wrong event type are each caught.
  EventLog<TOpenApiRemoteUserDataEvent<TPLRateDayItem>> remote;
  ItemEventLog<TPLRateDayItem> plain;
  TPLRateDayItems quiet(false);
  quiet.Add(Day(1, 1));
  EXPECT_TRUE(remote.entries.empty());

  TPLRateDayItems loud(true);
  TPLRateDayItemPtr day = Day(1, 1);
  loud.Add(day);
  ASSERT_EQ(remote.entries.size(), 1u);
  EXPECT_EQ(remote.entries[0].type, TOpenApiEventType::etAdd);
  EXPECT_EQ(remote.entries[0].data, day);
  EXPECT_TRUE(plain.entries.empty());
}

}  // namespace
