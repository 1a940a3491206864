/*
 * Checks the table of process-wide shared lists and the record rules behind them: positional
 * forms, keys, equality, the item limit and the parsing of times. Lists are reached through their
 * accessor functions and changed with ProcessItemChange, while ChangeRecorder notes the messages
 * sent for one data id; record rules are tested directly on the data types and their traits. The
 * fixture resets the process-wide objects around each test and supplies the virtual clock and the
 * temporary program folder, so a test that touches a list has to use it.
 */
#include "app/foundation/data/shared_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/tests/server_lists_test_support.h"
#include "platform/date_time.h"

namespace {

using namespace Data::Items;
using namespace Data::Items::Shared;
using lists_test::ChangeRecorder;
using lists_test::JA;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Adds nothing to the common fixture except a suite name of its own for these tests.
class SharedListsTest : public lists_test::ListsTest {};

// The table row and the list it leads to are checked against the same expected values, so a list
// constructed with another id, name or limit than its row states is caught. The order of the rows
// counts too.
TEST_F(SharedListsTest, TableNamesEveryListWithItsDataIdNameAndFile) {
  struct Expected {
    int dataId;
    const char* name;
    int max;
  };
  const Expected kExpected[] = {
      {136, "종목 키워드 검색 내역", 100},    {140, "하락률 상위 100 종목", kNoItemLimit},
      {142, "재무종합 경영진", kNoItemLimit}, {144, "재무종합 대주주현황", kNoItemLimit},
      {150, "실적포착", kNoItemLimit},        {152, "실적포착-턴어라운드", kNoItemLimit},
      {154, "TOP100-영업이익", kNoItemLimit}, {156, "실시간 VI", kNoItemLimit},
      {200, "당일 지수 정보", kNoItemLimit},
  };
  const auto rows = SharedLists();
  // A fatal check is needed here, because the loop uses one index for both tables and would read
  // past the end of the shorter one.
  ASSERT_EQ(rows.size(), std::size(kExpected));
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.dataId);
    EXPECT_EQ(rows[i].DataId, e.dataId);
    EXPECT_EQ(rows[i].DataName, e.name);
    EXPECT_EQ(rows[i].MaxItemCount, e.max);
    TCustomItemsBase& list = rows[i].Items();
    EXPECT_EQ(list.DataId(), e.dataId);
    EXPECT_EQ(list.DataName(), e.name);
    EXPECT_EQ(list.MaxItemCount(), e.max);
    EXPECT_EQ(list.FileName(), folder_.Path() / ("data/" + std::to_string(e.dataId) + ".json"));
  }
}

// Each form goes through the real list, which covers reading, the key in the message and writing
// in one pass.
TEST_F(SharedListsTest, PositionalFormsReadKeyAndWriteBack) {
  struct Case {
    // The accessors return different list types, so each one is wrapped in a lambda that gives the
    // common base; the list is fetched only when its case runs.
    TCustomItemsBase& (*list)();
    const char* in;
    const char* key;
    const char* out;
  };
  // The output is compared as text, so 1000.0 and 1000 are different here. In the profit case the
  // sent ratio 0 is written as 10.0, which is 100 out of 1000 in percent. Detail elements that are
  // too short or null become empty slots and keep their position, while null in place of the whole
  // detail array gives an empty one. The last case has one element too few, so an empty record is
  // stored under an empty key.
  const Case kCases[] = {
      {[]() -> TCustomItemsBase& { return TopDeclineStockItems(); }, R"(["005930"])", "005930",
       R"(["005930"])"},
      // The logic index is read back; the key leaves it out.
      {[]() -> TCustomItemsBase& { return PerfGoldLogicItems(); }, R"(["005930",1,7])", "005930|1|",
       R"(["005930",1,7])"},
      {[]() -> TCustomItemsBase& { return PerfGoldLogicItems(); }, R"(["005930",1])", "|0|",
       R"(["",0,0])"},
      {[]() -> TCustomItemsBase& { return PFTurnAroundLogicItems(); }, R"(["000660","0",3])",
       "000660|0|", R"(["000660",0,3])"},
      {[]() -> TCustomItemsBase& { return TopBizProfitsItems(); },
       R"(["005930",[0,"2025/09",1000,100,50,0,0,0]])", "005930",
       R"(["005930",[0,"2025/09",1000.0,100.0,50.0,10.0,0.0,0]])"},
      // Short detail elements leave empty slots; counts through the 32-bit conversion.
      {[]() -> TCustomItemsBase& { return ExecutivesItems(); },
       R"(["005930","202512",[["대표이사","홍길동",1200,"경력"],["이사"],null]])", "005930",
       R"(["005930","202512",[["대표이사","홍길동",1200,"경력"],["","",0,""],["","",0,""]]])"},
      {[]() -> TCustomItemsBase& { return ExecutivesItems(); }, R"(["005930","202512",null])",
       "005930", R"(["005930","202512",[]])"},
      {[]() -> TCustomItemsBase& { return MajorStockHolderItems(); },
       R"(["005930","202512",[["국민연금","","기관",5000,7.25,0,0],[1,2,3,4,5,6]]])", "005930",
       R"(["005930","202512",[["국민연금","","기관",5000,7.25,0,0.0],["","","",0,0.0,0,0.0]]])"},
      {[]() -> TCustomItemsBase& { return RealtimeVIItems(); },
       R"(["005930",1,71000,10.02,71100,6500,10.1,64500,"09:01:02","09:03:02"])", "005930|1|",
       R"(["005930",1,71000,10.02,71100,6500,10.1,64500,"09:01:02","09:03:02"])"},
      {[]() -> TCustomItemsBase& { return TodayCompIndexItems(); },
       R"(["0001","KOSPI",2500.5,10.5,0.42,500000,99.5,400,3,50,300,1,900,-120,80])", "0001",
       R"(["0001","KOSPI",2500.5,10.5,0.42,500000.0,99.5,400,3,50,300,1,900,-120,80])"},
      {[]() -> TCustomItemsBase& { return TodayCompIndexItems(); },
       R"(["0001","KOSPI",1,2,3,4,5,6,7,8,9,10,11,12])", "",
       R"(["","",0.0,0.0,0.0,0.0,0.0,0,0,0,0,0,0,0,0])"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    TCustomItemsBase& list = c.list();
    // Several cases use the same list, so it is emptied first, and the recorder is created
    // afterwards so that it sees only the add. The id passed to that add is ignored, since the key
    // comes from the record.
    list.Clear(true);
    ChangeRecorder recorder(list.DataId());
    ASSERT_TRUE(list.ProcessItemChange(TItemChangeType::icAdd, JA(c.in), "ignored"));
    EXPECT_THAT(recorder.events, ElementsAre(std::string("add:") + c.key));
    EXPECT_EQ(list.ToJA().dump(), std::string("[") + c.out + "]");
  }
}

// Null and short details are tolerated, but an object in place of the detail array, or a number in
// place of a detail, raises an exception. The list turns it into a false result and stays empty.
TEST_F(SharedListsTest, DetailElementOfAnotherKindRaises) {
  EXPECT_THROW(TExecutivesTraits::FromJA(JA(R"(["A","B",{"x":1}])")), EJsonConvertError);
  EXPECT_THROW(TExecutivesTraits::FromJA(JA(R"(["A","B",[5]])")), EJsonConvertError);
  EXPECT_FALSE(
      ExecutivesItems().ProcessItemChange(TItemChangeType::icAdd, JA(R"(["A","B",[5]])"), ""));
  EXPECT_EQ(ExecutivesItems().Count(), 0);
}

// The time is written in UTC and the key uses local time: 09:30:15.250 in Korea becomes
// 00:30:15.250Z, nine hours earlier. The key drops the milliseconds, so two searches by one user
// for one word within a second share a key.
TEST_F(SharedListsTest, KeywordSearchRoundTripsItsTimeAndCodes) {
  TSearchKeywordHistoryData data;
  data.TimeStamp = platform::EncodeDateTime(2026, 1, 5, 9, 30, 15, 250);
  data.Keyword = "반도체";
  data.ResultCount = 2;
  data.UserId = "kim";
  data.ResultArrays = {"005930", "000660"};
  TJsonArray ja = TJsonArray::array();
  TSearchKeywordHistoryTraits::ToJA(data, ja);
  EXPECT_EQ(ja.dump(), R"(["2026-01-05T00:30:15.250Z","반도체",2,"kim",["005930","000660"]])");
  EXPECT_EQ(TSearchKeywordHistoryTraits::Key(data), "2026-01-05 09:30:15|반도체|kim");

  const auto back = TSearchKeywordHistoryTraits::FromJA(ja);
  EXPECT_EQ(back.TimeStamp, data.TimeStamp);
  EXPECT_THAT(back.ResultArrays, ElementsAre("005930", "000660"));
  EXPECT_TRUE(TSearchKeywordHistoryTraits::IsSame(back, data));

  data.ResultArrays.clear();
  ja = TJsonArray::array();
  TSearchKeywordHistoryTraits::ToJA(data, ja);
  EXPECT_EQ(ja[4].dump(), "[]");
  // A null in place of the codes must read as no codes, just as the empty array does.
  ja[4] = nullptr;
  EXPECT_THAT(TSearchKeywordHistoryTraits::FromJA(ja).ResultArrays, IsEmpty());
}

TEST_F(SharedListsTest, The101stKeywordSearchRemovesTheFirst) {
  TSearchKeywordHistoryItems& list = SearchKeywordHistoryItems();
  // The entries share time and user, so the keyword alone keeps the keys apart; 46027.5 is noon on
  // 5 January 2026.
  for (int i = 0; i < 100; ++i) {
    list.ProcessItemChange(TItemChangeType::icAdd,
                           JA(("[46027.5,\"k" + std::to_string(i) + "\",0,\"u\",[]]").c_str()), "");
  }
  // The recorder starts after the list is full, leaving just the two messages of the extra entry.
  // The add is announced before the removal of the oldest entry, so a listener briefly knows of
  // 101 entries.
  ChangeRecorder recorder(kSearchKeywordHistoryDataId);
  list.ProcessItemChange(TItemChangeType::icAdd, JA(R"([46027.5,"new",0,"u",[]])"), "");
  EXPECT_EQ(list.Count(), 100);
  EXPECT_THAT(recorder.events,
              ElementsAre("add:2026-01-05 12:00:00|new|u", "remove:2026-01-05 12:00:00|k0|u"));
}

// The value is cut to two decimals toward zero, not rounded: 1.239 becomes 1.23 and -0.019 becomes
// -0.01. The comparison uses the cut value, so 1.231 counts as unchanged.
TEST_F(SharedListsTest, TopAverageIsCutAndStampedOnlyWhenItChanges) {
  TSearchKeywordHistoryData data;
  data.SetTopAvg(1.239);
  EXPECT_DOUBLE_EQ(data.TopAvg(), 1.23);
  const double stamp = data.TopAvgTimeStamp();
  EXPECT_GT(stamp, 0);
  // Without this step a wrongly renewed stamp could equal the old one and go unnoticed.
  clock_.AdvanceMs(1000);
  data.SetTopAvg(1.231);  // the same after the cut
  EXPECT_EQ(data.TopAvgTimeStamp(), stamp);
  data.SetTopAvg(-0.019);
  EXPECT_DOUBLE_EQ(data.TopAvg(), -0.01);
  EXPECT_GT(data.TopAvgTimeStamp(), stamp);
}

// Only the career text after its first 63 characters enters the compare text, so a text of exactly
// 63 adds nothing after the last bar.
TEST_F(SharedListsTest, OfficerCompareTextCountsCareerCharactersFromThe64th) {
  TExecutivesDetail detail{"대표", "홍길동", 1500, std::string(63, 'x')};
  EXPECT_EQ(detail.CompareText(), "대표|홍길동|1500|");
  EXPECT_EQ(detail.Key(), "대표|홍길동|");
  // Korean characters count as one each: the 64th character is the first "나".
  detail.carr = "";
  // Each of these characters takes three bytes in UTF-8, so counting bytes would start the
  // remainder far too early. The trailing blank is dropped from the result.
  for (int i = 0; i < 63; ++i) detail.carr += "가";
  detail.carr += "나다 ";
  EXPECT_EQ(detail.CompareText(), "대표|홍길동|1500|나다");
}

// The officers' compare texts are joined with a bar in list order, so swapping two officers makes
// the records differ although their contents match.
TEST_F(SharedListsTest, OfficersInAnotherOrderAreNotTheSame) {
  const TExecutivesDetail a{"대표", "갑", 1, ""};
  const TExecutivesDetail b{"이사", "을", 2, ""};
  const TExecutivesData first{"005930", "202512", {a, b}};
  const TExecutivesData second{"005930", "202512", {b, a}};
  EXPECT_EQ(first.CompareDetailsText(), "대표|갑|1||이사|을|2|");
  EXPECT_FALSE(TExecutivesTraits::IsSame(first, second));
  EXPECT_TRUE(TExecutivesTraits::IsSame(first, first));
  EXPECT_EQ(TExecutivesData::CompareDetailsText({}), "");
}

// The names are separated by bars but the figures are not: 5000, 7.26, 10 and 0.50 form
// "50007.26100.50". The shares are rounded to two decimals, so 7.256 gives 7.26.
TEST_F(SharedListsTest, ShareholderCompareTextRunsTheFiguresTogether) {
  const TMajorStockHolderDetail detail{"국민연금", "본인", "기관", 5000, 7.256, 10, 0.5};
  EXPECT_EQ(detail.CompareText(), "국민연금|본인|기관|50007.26100.50");
}

TEST_F(SharedListsTest, IndexSummaryComparesWholeFiguresAsSingles) {
  struct Case {
    int fore1, fore2;
    bool same;
  };
  // The tolerance grows with the size of the figures: a step of 1 disappears at 50000 but counts
  // at 500 and at 0.
  const Case kCases[] = {{50000, 50001, true}, {500, 501, false}, {0, 0, true}, {0, 1, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fore1);
    TTodayCompIndexData a;
    a.Upcode = "0001";
    a.fore = c.fore1;
    TTodayCompIndexData b = a;
    b.fore = c.fore2;
    EXPECT_EQ(a.IsSame(b), c.same);
    EXPECT_EQ(a.IsChanged(b), !c.same);
  }
  TTodayCompIndexData a;
  a.jisu = 2500;
  TTodayCompIndexData b = a;
  b.jisu = 2500.0000001;  // beyond the double tolerance
  EXPECT_FALSE(a.IsSame(b));
}

TEST_F(SharedListsTest, IndexSummaryValidity) {
  TTodayCompIndexData data;
  data.Upcode = "0001";
  data.jisu = 1;
  data.volume = 1;
  EXPECT_TRUE(data.IsValid());
  // A code and an index value are not enough; without any volume the record is invalid.
  data.volume = 0;
  EXPECT_FALSE(data.IsValid());
}

TEST_F(SharedListsTest, InterruptionTimesUseTheFixedTimeRule) {
  struct Case {
    const char* text;
    int hour, minute, second, millisecond;  // -1: no time
  };
  // Minutes are required and seconds optional, and blanks around the text are allowed. The digits
  // after the dot are a count of milliseconds, so ".5" means 5 ms and not half a second.
  const Case kCases[] = {
      {"09:01:02", 9, 1, 2, 0},   {"9:05", 9, 5, 0, 0},      {" 15:30:00 ", 15, 30, 0, 0},
      {"09:01:02.5", 9, 1, 2, 5}, {"24:00:00", -1, 0, 0, 0}, {"09:60:00", -1, 0, 0, 0},
      {"090102", -1, 0, 0, 0},    {"abc", -1, 0, 0, 0},      {"", -1, 0, 0, 0},
      {"9:1:2:3", -1, 0, 0, 0},   {"09:01 PM", -1, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    TRealtimeVIData data;
    // 99 is a marker no parsed time can equal, since times are fractions of a day. A text that
    // can't be parsed must replace it with 0, while the empty text equals the stored one and
    // leaves it alone.
    data.TimeIn = 99;
    data.SetTimeInText(c.text);
    data.SetTimeOutText(c.text);
    const double expected =
        c.hour < 0 ? 0 : platform::EncodeTime(c.hour, c.minute, c.second, c.millisecond);
    if (std::string(c.text).empty()) {
      EXPECT_EQ(data.TimeIn, 99) << "the stored text did not change";
    } else {
      EXPECT_DOUBLE_EQ(data.TimeIn, expected);
      EXPECT_DOUBLE_EQ(data.TimeOut, expected);
      EXPECT_EQ(data.TimeInText(), c.text);
    }
  }
}

// The setter parses only when the text differs from the stored one, so a TimeIn set directly
// survives a repeat of the same text. A new text that is no time is still kept as text, with the
// time set to 0.
TEST_F(SharedListsTest, SameInterruptionTimeTextIsParsedOnce) {
  TRealtimeVIData data;
  data.SetTimeInText("09:01:02");
  data.TimeIn = 5;
  data.SetTimeInText("09:01:02");
  EXPECT_EQ(data.TimeIn, 5);
  data.SetTimeInText("not a time");
  EXPECT_EQ(data.TimeIn, 0);
  EXPECT_EQ(data.TimeInText(), "not a time");
}

// Keys built from separate parts must match those the records build for themselves, including the
// trailing bar; an empty item pointer gives an empty key instead of failing.
TEST_F(SharedListsTest, InterruptionKeysAndTexts) {
  EXPECT_EQ(TRealtimeVIItems::ItemKeyEx("005930", TRealtimeVIType::rviDynamic), "005930|1|");
  EXPECT_EQ(TRealtimeVIItems::ItemKeyEx(TRealtimeVIItems::ItemPtr()), "");
  EXPECT_EQ(TPerfGoldLogicItems::Key("005930", TPerfGoldLogicDataType::pgYear), "005930|1|");
  EXPECT_EQ(TRealtimeVITypeHelper::ToText(TRealtimeVIType::rviStatic), "정적");
  EXPECT_EQ(TRealtimeVITypeHelper::ToText(TRealtimeVIType::rviDynamic), "동적");
  EXPECT_EQ(TPerfGoldLogicDataTypeHelper::ToText(TPerfGoldLogicDataType::pgQuarter), "분기");
  EXPECT_EQ(TPFTurnAroundLogicDataTypeHelper::ToText(TPFTurnAroundLogicDataType::taYear), "연간");
  const auto data = TPerfGoldLogicData::Create("A", TPerfGoldLogicDataType::pgYear, 7);
  EXPECT_EQ(data.LogicIdx, 7);
}

TEST_F(SharedListsTest, InterruptionEqualityIgnoresPricesAndTimes) {
  TRealtimeVIItems& list = RealtimeVIItems();
  ChangeRecorder recorder(kRealtimeVIDataId);
  list.ProcessItemChange(TItemChangeType::icAdd,
                         JA(R"(["A",0,100,1.5,101,1,1.0,100,"09:00:00",""])"), "");
  // An add for a key already held is treated as an update. Here only the fifth to seventh figures
  // and the end time differ, which equality ignores, so no message follows.
  list.ProcessItemChange(TItemChangeType::icAdd,
                         JA(R"(["A",0,100,1.5,105,5,5.0,100,"09:00:00","09:02:00"])"), "");
  // The third element moves from 100 to 110 and does count, which makes this the one update
  // announced.
  list.ProcessItemChange(TItemChangeType::icAdd,
                         JA(R"(["A",0,110,1.5,105,5,5.0,100,"09:00:00","09:02:00"])"), "");
  EXPECT_THAT(recorder.events, ElementsAre("add:A|0|", "update:A|0|"));
  EXPECT_DOUBLE_EQ(list.Item("A|0|")->Data().TimeOut, platform::EncodeTime(9, 2, 0, 0));
}

}  // namespace
