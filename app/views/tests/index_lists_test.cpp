/*
 * Checks three index lists: the daily flows of a sector, the daily money figures of a market and
 * the six-row index summary. Tests fill the shared data collections and then either send the
 * message that announces a load or change, or simply read the tree, depending on how the list
 * takes its data. The two daily lists build rows from the collections and filter by their sector
 * or market, while the summary keeps fixed rows and looks its values up when a cell is asked for.
 * Because the collections are shared by the whole process, the fixture empties them around each
 * test. Candle and flash checks work on grabbed pixels.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTest>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/views/daily_jisu_sp_vst.h"
#include "app/views/designs/data_list_designs.h"
#include "app/views/index_summary_vst.h"
#include "app/views/stock_index_data_vst.h"
#include "app/views/tests/views_test_support.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/qt/virtual_tree.h"
#include "testing/qt_app.h"

namespace {

using Client::VST::TDailyJisuSPVST;
using Client::VST::TIndexSummaryVST;
using Client::VST::TStockIndexDataVST;
using Data::Types::TJisuSPData;
using Data::Types::TMarketType;
using platform::qt::PVirtualNode;
using platform::qt::TVirtualStringTree;
using Shared::Data::Items::TIndexSPSimpleData;
using Shared::Data::Items::TIndexSPSimpleType;
using tavu_testing::PixelIs;
using views_test::Send;

// Gathers one column over the whole tree from top to bottom, so a single comparison checks both
// the texts and the row order.
std::vector<std::string> IndexColumn(TVirtualStringTree& tree, int column) {
  std::vector<std::string> texts;
  for (PVirtualNode node = tree.GetFirst(); node; node = tree.GetNext(node))
    texts.push_back(tree.Text(node, column));
  return texts;
}

// Amounts left out stay 0. The day is a date number, so neighbouring days differ by 1.
TJisuSPData JisuDay(double day, double f, double k = 0, double r = 0, double money = 0) {
  TJisuSPData data;
  data.T = day;
  data.F = f;
  data.K = k;
  data.R = r;
  data.money = money;
  return data;
}

// The day is passed as text because the list also has to cope with days that are not valid dates.
Data::Items::TStockIndexData MarketDay(TMarketType market, const std::string& dateText,
                                       uint32_t inmoney1, double jisu = 0) {
  Data::Items::TStockIndexData data;
  data.MarketType = market;
  data.DateText = dateText;
  data.Inmoney1 = inmoney1;
  data.Jisu = jisu;
  return data;
}

// Clears the collections on both sides of a test, so neither earlier data nor this test's own data
// leaks into another one.
class IndexListsTest : public views_test::ViewsTest {
 protected:
  IndexListsTest() { ClearCollections(); }
  ~IndexListsTest() override { ClearCollections(); }

  static void ClearCollections() {
    Data::Items::UpjongItems().Clear(true);
    Data::Items::DailyJisuSPItems().Clear(true);
    Data::Items::KospiStockIndexDataItems().Clear(true);
    Data::Items::KosdaqStockIndexDataItems().Clear(true);
    Data::Items::CompositeIndexItems().Clear(true);
    Shared::Data::Items::IndexSPSimpleItems().Clear(true);
  }
  // A daily list accepts a sector code only if this collection holds it, so tests call this before
  // SetUpjongCode.
  static void AddSector(const std::string& code) {
    Data::Items::UpjongItems().AddOrUpdate({TMarketType::mtKOSPI, code, "코스피"});
  }
  // Stores the days as one item under the sector code. The tests pass the complete series again
  // when they add a day.
  static void StoreDays(const std::string& code, const std::vector<TJisuSPData>& days) {
    Data::Items::TDailyJisuSPData data;
    data.FUpjongCode = code;
    data.FDataArray = days;
    Data::Items::DailyJisuSPItems().AddOrUpdate(data);
  }
  // A summary item is identified by its type. With start, high and low left at 0 there is no price
  // range for a candle.
  static void Summary(TIndexSPSimpleType type, double jisu, double debi, double rate, int fore,
                      int gigwan, double start = 0, double high = 0, double low = 0) {
    TIndexSPSimpleData data;
    data.DataType = type;
    data.jisu = jisu;
    data.debi = debi;
    data.rate = rate;
    data.fore = fore;
    data.gigwan = gigwan;
    data.start = start;
    data.high = high;
    data.low = low;
    Shared::Data::Items::IndexSPSimpleItems().AddOrUpdate(data);
  }

  TVirtualStringTree tree_;
};

TEST_F(IndexListsTest, DailySectorFlowsKeepTheNewest400ValidDaysNewestFirst) {
  DesignDailyJisuSPVST(tree_);
  TDailyJisuSPVST list(&tree_);
  AddSector("01");
  const double today = platform::Date();
  std::vector<TJisuSPData> days;
  // Builds 450 days, oldest first, from today - 449 to today. The list has to reverse them and
  // keep the newest 400, so today - 399 is the last one shown and today - 400 is dropped.
  for (int i = 449; i >= 0; --i) days.push_back(JisuDay(today - i, 1));
  StoreDays("01", days);

  list.LoadData();
  EXPECT_EQ(tree_.RootNodeCount(), 0u) << "no sector chosen yet";
  list.SetUpjongCode("01");
  EXPECT_EQ(tree_.RootNodeCount(), 0u) << "choosing a sector loads nothing";
  // The load message is what fills the list; choosing the sector merely decides which series is
  // read.
  Send(TMsgCustomItemsLoaded(Data::Items::kDailyJisuSPDataId));
  ASSERT_EQ(tree_.RootNodeCount(), 400u);
  const std::vector<std::string> dates = IndexColumn(tree_, 0);
  EXPECT_EQ(dates.front(), platform::FormatDateTime("mm.dd.", today));
  // The year is shown only for days outside the current year, and whether today - 399 needs it is
  // worked out by the same rule, so the test passes on any day of the year.
  EXPECT_EQ(dates.back(), platform::FormatDateTime(
                              platform::YearOf(today - 399) == platform::YearOf(today)
                                  ? "mm.dd."
                                  : "yyyy.mm.dd.",
                              today - 399));
  EXPECT_FALSE(list.Exists(platform::DateOf(today - 400)));

  // A pushed day of the own sector is added; another sector's is not.
  StoreDays("02", {JisuDay(today + 1, 1)});
  // The day is in the collection, but the message carries the key of another sector, so the list
  // must ignore it.
  Send(TMsgCustomItemChange(120, "02", TItemChangeType::icAdd, TJsonArray::array()));
  EXPECT_FALSE(list.Exists(platform::DateOf(today + 1)));
  days.push_back(JisuDay(today + 1, 1));
  StoreDays("01", days);
  Send(TMsgCustomItemChange(120, "01", TItemChangeType::icUpdate, TJsonArray::array()));
  EXPECT_TRUE(list.Exists(platform::DateOf(today + 1)));
  // Tomorrow can fall in the next year, so a run on 31 December expects the long form.
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), 0), platform::FormatDateTime(
                                                 platform::YearOf(today + 1) == platform::YearOf(today)
                                                     ? "mm.dd."
                                                     : "yyyy.mm.dd.",
                                                 today + 1));

  // An unknown code drops the rows and resets the held code instead of keeping the previous
  // sector.
  list.SetUpjongCode("99");
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  EXPECT_EQ(list.UpjongCode(), "") << "a sector the list of sectors does not hold";
}

TEST_F(IndexListsTest, DailySectorFlowsShowKoreanUnitsAndKeepTheSectorAcrossItsReload) {
  DesignDailyJisuSPVST(tree_);
  TDailyJisuSPVST list(&tree_);
  AddSector("01");
  list.SetUpjongCode("01");
  const double today = platform::Date();
  // A date in the previous year forces the form with the year, and 4 March exists in every year.
  const double lastYear = platform::EncodeDate(platform::YearOf(today) - 1, 3, 4);
  StoreDays("01", {JisuDay(today, -250000, -3, 1234567, 8765432), JisuDay(lastYear, 99, 0, 0, 0),
                   JisuDay(1, 5)});  // no day: never shown
  list.LoadData();
  ASSERT_EQ(tree_.RootNodeCount(), 2u);
  // The sectors' list is read again: the list's sector must outlive the old item.
  Data::Items::UpjongItems().Clear(true);
  // The sector is added again as a new item, so the list must not depend on the one that was just
  // cleared.
  AddSector("01");

  struct Case {
    int column;
    std::string today, lastYear;
  };
  // Amounts are in millions of won. -250,000 / 100 gives -2,500억; 1,234,567 / 100 gives 12,345억,
  // written as 1조2,345억; 8,765,432 / 1,000,000 rounds to 8.8조. A small flow such as 99, less than
  // one 억, gives an empty cell, while the money column still prints 0.0조.
  const Case kCases[] = {
      {0, platform::FormatDateTime("mm.dd.", today),
       platform::FormatDateTime("yyyy.mm.dd.", lastYear)},
      {1, "", ""},
      {2, "-2,500억", ""},
      {3, "", ""},
      {4, "1조2,345억", ""},
      {5, "8.8조", "0.0조"},
  };
  const PVirtualNode first = tree_.GetFirst();
  const PVirtualNode second = tree_.GetNext(first);
  for (const Case& c : kCases) {
    EXPECT_EQ(tree_.Text(first, c.column), c.today) << "column " << c.column;
    EXPECT_EQ(tree_.Text(second, c.column), c.lastYear) << "column " << c.column;
  }
  ASSERT_TRUE(list.UpjongItem());
  EXPECT_EQ(list.UpjongItem()->Data().Code, "01");

  std::vector<double> clicked;
  list.SetOnClick([&](const TJisuSPData& data, bool isManual) {
    // A click that comes from a focus change is reported as not manual.
    EXPECT_FALSE(isManual);
    clicked.push_back(data.T);
  });
  tree_.SetFocusedNode(second);
  ASSERT_EQ(clicked.size(), 1u);
  EXPECT_EQ(clicked[0], lastYear);

  Send(TMsgClearData());
  EXPECT_EQ(tree_.RootNodeCount(), 0u);
  // The clear message removes the rows; ClearEx also forgets the chosen sector.
  list.ClearEx();
  EXPECT_EQ(list.UpjongCode(), "");
  EXPECT_FALSE(list.UpjongItem());
}

TEST_F(IndexListsTest, MarketMoneyFollowsItsOwnMarketNewestFirst) {
  DesignStockIndexDataVST(tree_);
  // Starts without a market to show that neither LoadData nor a load message fills the list until
  // one is set.
  TStockIndexDataVST list(&tree_, TMarketType::mtNone);
  auto& kospi = Data::Items::KospiStockIndexDataItems();
  const double today = platform::Date();
  const std::string todayText = platform::FormatDateTime("yyyy/mm/dd", today);
  const double lastYear = platform::EncodeDate(platform::YearOf(today) - 1, 11, 2);
  kospi.AddOrUpdate(MarketDay(TMarketType::mtKOSPI, todayText, 25000, 2500.5));
  kospi.AddOrUpdate(MarketDay(TMarketType::mtKOSPI, platform::FormatDateTime("yyyy/mm/dd", lastYear),
                              1234, 0));
  // Four KOSPI days are stored and three are shown: this one stays, last and with its text
  // unchanged, while the day with zero deposits is left out.
  kospi.AddOrUpdate(MarketDay(TMarketType::mtKOSPI, "0000/99/99", 10));  // unreadable day
  kospi.AddOrUpdate(MarketDay(TMarketType::mtKOSPI, "1999/01/01", 0));   // no deposits
  Data::Items::KosdaqStockIndexDataItems().AddOrUpdate(
      MarketDay(TMarketType::mtKOSDAQ, todayText, 777));

  list.LoadData();
  Send(TMsgCustomItemsLoaded(Data::Items::kKospiStockIndexDataId));
  EXPECT_EQ(tree_.RootNodeCount(), 0u) << "without a market the list stays empty";

  list.SetMarketType(TMarketType::mtKOSPI);
  // The list now follows KOSPI, so a load message for the other market must not trigger a read
  // even though KOSPI data is waiting.
  Send(TMsgCustomItemsLoaded(Data::Items::kKosdaqStockIndexDataId));
  EXPECT_EQ(tree_.RootNodeCount(), 0u) << "the other market's reload";
  list.LoadData();
  ASSERT_EQ(tree_.RootNodeCount(), 3u);
  EXPECT_EQ(IndexColumn(tree_, 0),
            (std::vector<std::string>{platform::FormatDateTime("mm.dd.", today),
                                      platform::FormatDateTime("yyyy.mm.dd.", lastYear),
                                      "0000/99/99"}));
  // These amounts are in units of 억, and 10,000 of them make one 조: 25,000 becomes 2.5조, 1,234
  // becomes 0.1조 and 10 rounds to 0.0조.
  EXPECT_EQ(IndexColumn(tree_, 1), (std::vector<std::string>{"2.5조", "0.1조", "0.0조"}));
  EXPECT_EQ(IndexColumn(tree_, 2), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(IndexColumn(tree_, 5), (std::vector<std::string>{"2,500.50", "0.00", "0.00"}));

  // Header clicks leave the order alone.
  platform::qt::TVTHeaderHitInfo info;
  info.Column = 0;
  // The handler is called directly, as a click on the date column would do.
  tree_.Events().OnHeaderClick(&tree_.Header(), info);
  EXPECT_EQ(IndexColumn(tree_, 0).back(), "0000/99/99");

  // A pushed new day goes first; a removal by key; the other market's push changes nothing.
  const auto added = kospi.AddOrUpdate(MarketDay(TMarketType::mtKOSPI, "2999/01/01", 5));
  // Messages with id 202 concern the KOSPI collection and 204 the KOSDAQ one. The key joins the
  // market number and the day text, as in "1|2999/01/01".
  Send(TMsgCustomItemChange(202, added->Data().Key(), TItemChangeType::icAdd, TJsonArray::array()));
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), 0), "2999.01.01.");
  Send(TMsgCustomItemChange(202, "1|0000/99/99", TItemChangeType::icRemove, TJsonArray::array()));
  // This names a row that is on show, but under the other market's id, so the row must stay.
  Send(TMsgCustomItemChange(204, "1|2999/01/01", TItemChangeType::icRemove, TJsonArray::array()));
  // Three rows, plus the added day, minus the removed one.
  EXPECT_EQ(tree_.RootNodeCount(), 3u);
  EXPECT_FALSE(list.Exists("1|0000/99/99"));
  EXPECT_TRUE(list.Exists("1|2999/01/01"));
}

TEST_F(IndexListsTest, MarketMoneyShowsTheDateThenTheIndexBeforeTheMoneyColumns) {
  DesignStockIndexDataVST(tree_);
  const auto& columns = tree_.Header().Columns();
  std::vector<int> shown;
  // Goes by position on screen, not by column index. The design moves columns 5 and 6 next to the
  // date, yet they keep their indexes, so code that reads cells by index is not affected.
  for (int position = 0; position < columns.Count(); ++position)
    shown.push_back(columns.ColumnAtPosition(position));
  EXPECT_EQ(shown, (std::vector<int>{0, 5, 6, 1, 2, 3, 4}));
  EXPECT_EQ(tree_.Header().SortColumn(), platform::qt::NoColumn);
}

TEST_F(IndexListsTest, SummaryShowsSixFixedRowsReadWhenPainted) {
  DesignIndexSummaryVST(tree_);
  TIndexSummaryVST list(&tree_);
  // The rows are made with the list, before there is any data, and their cells stay empty until
  // their type has an item.
  ASSERT_EQ(tree_.RootNodeCount(), 6u);
  EXPECT_EQ(IndexColumn(tree_, 0), (std::vector<std::string>(6, ""))) << "no data yet";

  // Stored after the list was built and with no message sent, so the texts below prove that cells
  // are read from the collection on demand.
  Summary(TIndexSPSimpleType::issKospi, 2500.5, -1.5, -0.06, 1234, -560);
  Summary(TIndexSPSimpleType::issKosdaq, 800, 0, 0, 0, 0);
  Summary(TIndexSPSimpleType::issKospiFuture, 330.25, 2.75, 0.84, 260, -140);
  Summary(TIndexSPSimpleType::issEminiNasdaq, 18000, 10, 0.05, 99, 99);
  // The KOSPI composite's current day and its daily flows give the individuals' column.
  const double today = platform::Date();
  // The composite's day carries a time of day, 0.4 of a day, and still has to match the flow
  // stored under the whole day.
  Data::Items::CompositeIndexItems().AddOrUpdate(
      {"0001", 1, 1, 1, 2500.5, 1, today + 0.4, 0, 0, "코스피"});
  // Today's -4,321 becomes -43억 in column 7; yesterday's 777 must not be used.
  StoreDays("01", {JisuDay(today - 1, 0, 0, 777), JisuDay(today, 0, 0, -4321)});

  struct Case {
    const char* name;
    std::vector<std::string> cells;  // columns 0 to 7
  };
  // Flows are divided by 100 and rounded: 1,234 gives +12억, -560 gives -6억 and 260 gives +3억. The
  // arrow replaces the sign of the change, and a change of 0 has neither. The Nasdaq row leaves
  // its flow cells empty although its item holds 99 in both. KOSDAQ prints 0억 for known zero
  // flows, but nothing in column 7, where its day is not stored.
  const Case kCases[] = {
      {"KOSPI", {"코스피지수", "2,500.50", "▼1.50", "-0.06%", "", "+12억", "-6억", "-43억"}},
      {"KOSDAQ without its day", {"코스닥지수", "800.00", "0.00", "0.00%", "", "0억", "0억", ""}},
      {"futures", {"코스피선물", "330.25", "▲2.75", "+0.84%", "", "+3억", "-1억", ""}},
      {"Nasdaq", {"E-Mini나스닥100", "18,000.00", "▲10.00", "+0.05%", "", "", "", ""}},
      {"Shanghai without data", {"", "", "", "", "", "", "", ""}},
      {"dollar-won without data", {"", "", "", "", "", "", "", ""}},
  };
  PVirtualNode node = tree_.GetFirst();
  for (const Case& c : kCases) {
    ASSERT_NE(node, nullptr);
    for (int column = 0; column < 8; ++column)
      EXPECT_EQ(tree_.Text(node, column), c.cells[static_cast<size_t>(column)])
          << c.name << " column " << column;
    node = tree_.GetNext(node);
  }

  std::vector<std::pair<TMarketType, bool>> clicks;
  list.SetOnClick([&](TMarketType market, bool isManual) { clicks.emplace_back(market, isManual); });
  tree_.SetFocusedNode(tree_.GetNext(tree_.GetFirst()));
  // The handler takes the key by reference and sets it to 0 to mark it as used.
  char16_t enter = 13;
  tree_.Events().OnKeyPress(&tree_, enter);
  EXPECT_EQ(enter, 0) << "Enter is swallowed";
  // The first entry comes from the focus change, the second from Enter, which counts as manual.
  EXPECT_EQ(clicks, (std::vector<std::pair<TMarketType, bool>>{{TMarketType::mtKOSDAQ, false},
                                                                {TMarketType::mtKOSDAQ, true}}));
  platform::qt::TVTHeaderHitInfo info;
  info.Column = 1;
  tree_.Events().OnHeaderClick(&tree_.Header(), info);
  // Even a direct sort request must leave the fixed rows where they are.
  tree_.SortTree(1, platform::qt::TSortDirection::sdDescending);
  EXPECT_EQ(tree_.Text(tree_.GetFirst(), 0), "코스피지수") << "rows stay in creation order";
}

TEST_F(IndexListsTest, SummaryDrawsTheDaysCandleInItsCell) {
  DesignIndexSummaryVST(tree_);
  TIndexSummaryVST list(&tree_);
  // KOSPI rises from 100 to 110 within 90 to 120; KOSDAQ's high equals its low.
  Summary(TIndexSPSimpleType::issKospi, 110, 10, 10, 0, 0, 100, 120, 90);
  // High, low and start are all 50, so the range is zero and there is nothing to scale a candle
  // by.
  Summary(TIndexSPSimpleType::issKosdaq, 50, 0, 0, 0, 0, 50, 50, 50);
  tree_.resize(700, 200);
  tree_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  const QImage shot = tree_.viewport()->grab().toImage();
  const PVirtualNode kospi = tree_.GetFirst();
  const platform::TRect cell = tree_.GetDisplayRect(kospi, 4);
  // The candle keeps 2 pixels free at the top and at the bottom.
  const int height = cell.Height() - 4;
  // Pixels per hundredth of a point: the range from 90 to 120 is 3,000 hundredths.
  const double g = static_cast<double>(height) / 3000;
  // The body runs from the close of 110 down to the start of 100. Each lies a third of the range
  // from its end, so with a height of 30 pixels the body starts 10 below the top and ends 10 above
  // the bottom.
  const int bodyTop = cell.Top + 2 + static_cast<int>((12000 - 11000) * g);
  const int bodyBottom = cell.Bottom - 2 - static_cast<int>((10000 - 9000) * g);
  const QColor red(0xFF, 0, 0);
  // The body has a side margin of 10 pixels, and the wick runs down its centre.
  const int middle = cell.Left + 10 + (cell.Width() - 20) / 2;
  // Guards the probes below: in a row too low to show a body they would hit the wrong part.
  ASSERT_LT(bodyTop, bodyBottom);
  EXPECT_TRUE(PixelIs(shot, QPoint(cell.Left + 11, (bodyTop + bodyBottom) / 2), red, "body"));
  EXPECT_TRUE(PixelIs(shot, QPoint(middle, cell.Top + 2), red, "upper wick"));
  EXPECT_FALSE(PixelIs(shot, QPoint(middle + 2, cell.Top + 2), red, "beside the wick"));
  EXPECT_FALSE(PixelIs(shot, QPoint(cell.Left + 5, (bodyTop + bodyBottom) / 2), red, "margin"));
  const platform::TRect flat = tree_.GetDisplayRect(tree_.GetNext(kospi), 4);
  // Counts pixels that differ from the cell's corner. The scan leaves out the edges, so that
  // border lines are not counted as a candle.
  int coloured = 0;
  for (int x = flat.Left + 2; x < flat.Right - 2; ++x) {
    for (int y = flat.Top + 1; y < flat.Bottom - 2; ++y)
      coloured += shot.pixelColor(x, y) != shot.pixelColor(flat.Left + 1, flat.Top + 1);
  }
  EXPECT_EQ(coloured, 0) << "a day without range draws no candle";
}

TEST_F(IndexListsTest, SummaryFlashesAChangedValueForOneSecond) {
  DesignIndexSummaryVST(tree_);
  TIndexSummaryVST list(&tree_);
  Summary(TIndexSPSimpleType::issKospi, 2500, 1, 0.1, 100, 100);
  // Puts the first values two seconds in the past, so a flash they may have caused is over before
  // the second store.
  Advance(std::chrono::milliseconds(2000));
  Summary(TIndexSPSimpleType::issKospi, 2501, 1, 0.1, 100, 100);  // only the index moved
  Advance(std::chrono::milliseconds(10));
  tree_.resize(700, 200);
  tree_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree_));
  const PVirtualNode kospi = tree_.GetFirst();
  const auto background = [&](int column) {
    const platform::TRect cell = tree_.GetDisplayRect(kospi, column);
    // Probes near the lower left corner, away from the text, so that the background is what gets
    // compared.
    return tree_.viewport()->grab().toImage().pixelColor(cell.Left + 3, cell.Bottom - 4);
  };
  const QColor white(255, 255, 255);
  EXPECT_NE(background(1), white) << "the new index flashes";
  EXPECT_EQ(background(2), white) << "the unchanged change does not";
  // Together with the 10 ms above, 1,110 ms have passed since the change, just over the one second
  // a flash lasts.
  Advance(std::chrono::milliseconds(1100));
  tree_.viewport()->repaint();
  EXPECT_EQ(background(1), white) << "a second later";
}

}  // namespace
