/*
 * Exercises the shared record types and the lists that hold them: the positional JSON arrays they
 * read and write, their keys, which differences count as a change, and the lookups and derived
 * values built on them. Data enters as JSON text parsed by JA, either straight into a record or
 * into a list through FromJA and ProcessItemChange, and is checked through the written form, the
 * held record and the messages ListMessages collects. Tests that load rows build their own list
 * object, so no rows pass between tests; the process-wide lists are asked only for their identity
 * and data id. Where a list is loaded first, ListMessages is attached after the load, so its
 * events come from the changes under test.
 */
#include "app/foundation/data/shared_data_items.h"

#include "app/foundation/data/json_convert.h"
#include "app/foundation/data/tests/member_lists_test_support.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "platform/date_time.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Shared::Data::Items;
using member_lists_test::ListMessages;
using records_test::JA;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The record read from `in` writes `out` (the writers' full form) and has the key `key`; an array
// one element shorter than the record's minimum reads as the empty record.
template <class Record>
void ExpectForm(const char* in, const char* out, const std::string& key, const char* tooShort) {
  // One test calls this helper for many record types, so the input text is added to each failure
  // to show which row broke.
  SCOPED_TRACE(in);
  Record record;
  record.FromJA(JA(in));
  // JSON values are compared, not their text, and a whole number equals the same value written as
  // a float. A row may therefore expect 46027.0 where the record writes 46027, or the reverse.
  EXPECT_EQ(record.ToJA(), JA(out));
  EXPECT_EQ(record.Key(), key);
  // Reading the written form into a fresh record proves that defaults filled in on the first pass
  // are stable: a second pass must neither add nor lose an element.
  Record again;
  again.FromJA(record.ToJA());
  EXPECT_EQ(again.ToJA(), JA(out)) << "the written form reads back as itself";
  Record shortRecord;
  shortRecord.FromJA(JA(tooShort));
  // The comparison is with a default-constructed record, so a reader that filled the first few
  // fields before noticing the missing ones would fail here.
  EXPECT_EQ(shortRecord.ToJA(), Record().ToJA()) << "too short: " << tooShort;
}

// Each row gives the array read, the array written, the key and an array that is too short.
// Together they fix the minimum length of each type and the elements that are optional, so adding
// a field to a record means extending the written form here while the old, shorter input must
// still be read.
TEST(SharedDataItemsTest, EveryRecordHasItsPositionalFormAndKey) {
  records_test::LocalTimeZone kst;
  ExpectForm<TExpertData>(R"(["e1","Kim","http://v","[[\"005930\",70000]]",3])",
                          R"(["e1","Kim","http://v","[[\"005930\",70000]]",3])", "e1",
                          R"(["e1","Kim","http://v"])");
  // Four elements are the minimum for this type: the missing fifth is written as 0, while the
  // three-element array of the row above reads as empty.
  ExpectForm<TExpertData>(R"(["e1","Kim","",""])", R"(["e1","Kim","","",0])", "e1", "[]");
  ExpectForm<TStockCompData>(R"(["e1","Kim","[[\"T\",\"005930\",\"0105\"]]"])",
                             R"(["e1","Kim","[[\"T\",\"005930\",\"0105\"]]",0])", "e1",
                             R"(["e1","Kim"])");
  // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value, so the reader has to
  // accept the full unsigned range.
  ExpectForm<TTopMarketCapData>(R"(["005930",18446744073709551615,1])",
                                R"(["005930",18446744073709551615,1])", "005930",
                                R"(["005930",1])");
  // The home page is optional and written as an empty text. The key ends with a separator after
  // the last part, and callers that build such keys by hand must keep it.
  ExpectForm<TCPExpertData>(R"(["cp","ex","이름","회사","icon"])",
                            R"(["cp","ex","이름","회사","icon",""])", "cp|ex|",
                            R"(["cp","ex","이름","회사"])");
  ExpectForm<TCompanyData>(R"(["cp","회사","icon"])", R"(["cp","회사","icon"])", "cp",
                           R"(["cp","회사"])");
  ExpectForm<TExpertExData>(R"(["ex","이름","icon","cp","회사","home"])",
                            R"(["ex","이름","icon","cp","회사","home"])", "ex", R"(["ex","x"])");
  // With four elements the company id is dropped although it was sent, whereas the six-element row
  // above keeps it together with the company name and home page.
  ExpectForm<TExpertExData>(R"(["ex","이름","icon","cp"])", R"(["ex","이름","icon","","",""])",
                            "ex", R"(["ex","x"])");
  // Day number 46027 is 5 January 2026, and the key carries it as date text, not as the number.
  ExpectForm<TStockCompExData>(R"(["e1",46027,"005930","삼성전자",5])",
                               R"(["e1",46027.0,"005930","삼성전자",5])", "e1|2026-01-05|005930",
                               R"(["e1",46027,"005930","삼성전자"])");
  // The price may arrive as numeric text and is written as a number. 9007199254740993 is 2^53 + 1,
  // which a double can't hold: an integer field filled by way of a double would end up as
  // 9007199254740992 and fail the comparison.
  ExpectForm<TTopPicksExData>(R"(["e1","005930","삼성전자","65000",9007199254740993])",
                              R"(["e1","005930","삼성전자",65000,9007199254740993])", "e1|005930",
                              R"(["e1","005930","삼성전자",65000])");
  ExpectForm<TPushExData>(R"([46027.5,"g1","그룹","제목","본문",7])",
                          R"([46027.5,"g1","그룹","제목","본문",7])", "7",
                          R"([46027.5,"g1","그룹","제목","본문"])");
  // Both true and the text "1" are converted to the number 1, so the written form holds plain
  // numbers whatever kind the sender used.
  ExpectForm<TTotalPickUpData>(R"(["005930",2,true,0,"1"])", R"(["005930",2,1,0,1])", "005930",
                               R"(["005930",2,1,0])");
  ExpectForm<TTarvelnData>(
      R"(["005930","2026-01-05T00:30:00.000Z",100,90,"2026-01-05T01:00:00.000Z"])",
      R"(["005930","2026-01-05T00:30:00.000Z",100,90,"2026-01-05T01:00:00.000Z"])", "005930",
      R"(["005930","2026-01-05T00:30:00.000Z",100,90])");
  // The time is not part of this key, so two entries that differ only in time share one key.
  ExpectForm<TTarvelnHistroyData>(R"(["005930",1,"2026-01-05T00:30:00.000Z",100,90])",
                                  R"(["005930",1,"2026-01-05T00:30:00.000Z",100,90])", "005930|1|",
                                  R"(["005930",1,"2026-01-05T00:30:00.000Z",100])");
  // Only the time and the first three flows are required; the remaining flows are filled with
  // zeros. The flow chart test relies on this when it asks for a series that was not sent.
  ExpectForm<TIndexSPMChartData>(R"(["09:30",1,-2,3])", R"(["09:30",1,-2,3,0,0,0,0,0,0,0,0,0,0])",
                                 "09:30", R"(["09:30",1,-2])");
  ExpectForm<TIndexSPSimpleData>(R"([1,2500.5,-3.25,-0.13,1200,-300,2490,2510,2480,2503.75])",
                                 R"([1,2500.5,-3.25,-0.13,1200,-300,2490.0,2510.0,2480.0,2503.75])",
                                 "1", R"([1,2500.5,-3.25,-0.13,1200,-300,2490,2510,2480])");
  ExpectForm<TKWFilterData>(R"(["e1",12,"돌파"])", R"(["e1",12,"돌파",""])", "e1|12|",
                            R"(["e1",12])");
  ExpectForm<TLiveStreamData>(R"([42,"e1","http://v","제목","01-05",1])",
                              R"([42,"e1","http://v","제목","01-05",1,""])", "42",
                              R"([42,"e1","http://v","제목","01-05"])");
  ExpectForm<TMChartData>(R"(["0930",2500.5])", R"(["0930",2500.5])", "0930", R"(["0930"])");
}

// A wrong kind of value and a short array are handled differently. The record reader throws for
// the first, and the list turns that into a false result and stores nothing; the second is no
// error and yields an empty record.
TEST(SharedDataItemsTest, ReadersRefuseTextsWhereNumbersBelong) {
  TTopPicksExData picks;
  EXPECT_THROW(picks.FromJA(JA(R"(["e1","005930","x","no price",1])")), EJsonConvertError);
  TTopPicksExItems list;
  EXPECT_FALSE(list.ProcessItemChange(TItemChangeType::icAdd,
                                      JA(R"(["e1","005930","x","no price",1])"), ""));
  EXPECT_EQ(list.Count(), 0);
  // A short array is an empty record, stored under the empty record's key.
  EXPECT_TRUE(list.ProcessItemChange(TItemChangeType::icAdd, JA(R"(["e1"])"), ""));
  // The key is the expert id and the stock code joined by a bar, so two empty parts leave just
  // "|".
  EXPECT_TRUE(list.Exists("|"));
}

// The setter keeps the raw text and the parsed picks in step: a text that is not a JSON array
// changes neither of them.
TEST(SharedDataItemsTest, PickTextsAreTakenOnlyAsChangedJsonArrays) {
  TExpertData expert = TExpertData::Create("e1", "Kim", "", R"([["005930",70000],["000660"]])");
  ASSERT_EQ(expert.TopPicks().size(), 2u);
  EXPECT_EQ(expert.TopPicks()[0].StockCode, "005930");
  EXPECT_EQ(expert.TopPicks()[0].LossCutPrice, 70000);
  EXPECT_EQ(expert.TopPicks()[1].StockCode, "") << "a short pick reads empty";

  // The four texts cover an empty text, valid JSON that is an object, an array that does not parse
  // and text that is no JSON. Each starts from its own copy, so one accepted text could not hide
  // behind the next.
  for (const char* refused : {"", "{\"a\":1}", "[not json", "plain"}) {
    SCOPED_TRACE(refused);
    TExpertData copy = expert;
    copy.SetTopPicksJson(refused);
    EXPECT_EQ(copy.TopPicksJson(), expert.TopPicksJson());
    EXPECT_EQ(copy.TopPicks().size(), 2u);
  }

  TStockCompData comp;
  comp.SetStockCompJson(R"([["제목","005930","2026-01-05"]])");
  ASSERT_EQ(comp.StockComp().size(), 1u);
  EXPECT_EQ(comp.StockComp()[0].Title, "제목");
  EXPECT_EQ(comp.StockComp()[0].StockCode, "005930");
  EXPECT_EQ(comp.StockComp()[0].Date, "2026-01-05");

  // The pick texts compare ignoring letter case.
  TExpertData upper = TExpertData::Create("e1", "Kim", "", R"([["A5",1]])");
  TExpertData lower = TExpertData::Create("e1", "Kim", "", R"([["a5",1]])");
  EXPECT_TRUE(upper.IsSame(lower));
}

// Announcing and storing are separate decisions. An update whose compared fields are equal still
// replaces the held record but sends no message, so listeners can't rely on messages to follow the
// uncompared fields.
TEST(SharedDataItemsTest, OnlyComparedFieldsAnnounceAnUpdateButEveryFieldIsStored) {
  TTopMarketCapItems caps(TTopMarketCapType::tmcKospi);
  EXPECT_EQ(caps.DataId(), kTopMarketCapKospiDataId);
  caps.FromJA(JA(R"([["005930",100,1]])"));
  ListMessages capMessages(caps);
  // The order number goes from 1 to 2 with the market cap still 100, which stays silent; the next
  // update moves the cap from 100 to 200 and is announced.
  caps.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["005930",100,2])"), "005930");
  EXPECT_THAT(capMessages.events, IsEmpty()) << "No alone is no change";
  EXPECT_EQ(caps.Item("005930")->Data().No, 2);
  caps.ProcessItemChange(TItemChangeType::icUpdate, JA(R"(["005930",200,2])"), "005930");
  EXPECT_THAT(capMessages.events, ElementsAre("update:005930"));

  TCPExpertItems experts;
  experts.FromJA(JA(R"([["cp","ex","이름","회사","old.png","home"]])"));
  ListMessages expertMessages(experts);
  // The item id is passed empty, yet the right record is updated, because its key is built from
  // the ids inside the array.
  experts.ProcessItemChange(TItemChangeType::icUpdate,
                            JA(R"(["cp","ex","이름","회사","new.png","home"])"), "");
  EXPECT_THAT(expertMessages.events, IsEmpty());
  EXPECT_EQ(experts.ItemEx("cp", "ex")->Data().IconLink, "new.png");
}

// Lookups that find nothing return an empty text, an empty record or a null list pointer, so
// callers have to test the result instead of expecting an exception.
TEST(SharedDataItemsTest, CompanyAndExpertLookups) {
  TCPExpertItems experts;
  experts.FromJA(JA(R"([["cp","e1","김","회사","i1","home1"],["cp","e2","이","회사","i2"],
                         ["","","무명","","i3"]])"));
  const TCPExpertData data = experts.GetCPExpertData("cp", "e1");
  EXPECT_EQ(data.ExpName, "김");
  EXPECT_EQ(data.IconLink, "i1");
  EXPECT_EQ(data.ExpHomeUrl, "") << "the copy leaves out the home page";
  EXPECT_EQ(experts.GetCPExpertData("cp", "zz").ExpId, "");
  EXPECT_EQ(experts.IdByName("이"), "e2");
  EXPECT_EQ(experts.IdByName("무명"), "") << "an invalid record gives no id";

  TCompanyItems companies;
  companies.FromJA(JA(R"([["c1","가","i"],["c2","나","i"],["c3","나","i"]])"));
  EXPECT_EQ(companies.NameById("c2"), "나");
  // Two companies bear this name, c2 and c3, and the first one in list order is returned.
  EXPECT_EQ(companies.IdByName("나"), "c2");
  EXPECT_EQ(companies.IdByName("다"), "");

  TKWFilterItems filters;
  filters.FromJA(JA(R"([["e1",3,"돌파"],["e1",5,"눌림"]])"));
  // Without a filter number the first filter of the expert is taken, here number 3; with number 5
  // the match is exact.
  EXPECT_EQ(filters.FilterName("e1"), "돌파");
  EXPECT_EQ(filters.FilterName("e1", 5), "눌림");
  EXPECT_EQ(filters.FilterName("e2", 5), "");

  // Addresses are compared, so the lookup must hand out the process-wide list itself and not a
  // copy.
  EXPECT_EQ(TopMarketCapItemsByDataId(kTopMarketCapAllDataId), &TopMarketCapItemsAll());
  EXPECT_EQ(TopMarketCapItemsByDataId(161), nullptr);
  EXPECT_EQ(TopMarketCapItemsByType(TTopMarketCapType::tmcKosdaq)->DataId(), 164);
  EXPECT_EQ(TMChartDataItems::GetMChartDataItems(512), &MChartDataItemsKosdaq());
  EXPECT_EQ(TMChartDataItems::GetMChartDataItems(511), nullptr);
}

TEST(SharedDataItemsTest, PushInfoPrefersTheExpert) {
  struct Case {
    const char* cpId;
    const char* expId;
    TPushIdType type;
    const char* id;
    bool result;
  };
  const Case kCases[] = {{"cp", "", TPushIdType::ptCpId, "cp", true},
                         {"cp", "ex", TPushIdType::ptExpId, "ex", true},
                         {"", "ex", TPushIdType::ptExpId, "ex", true},
                         {"", "", TPushIdType::ptNone, "", false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.cpId) + "/" + c.expId);
    TCPExpertData data;
    data.CpId = c.cpId;
    data.ExpId = c.expId;
    // Both outputs start with values that are wrong for the last row, which shows that they are
    // reset to ptNone and an empty id even when the function returns false.
    TPushIdType type = TPushIdType::ptCpId;
    std::string id = "stale";
    EXPECT_EQ(TPushExItems::GetPushInfo(data, type, id), c.result);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(id, c.id);
  }
}

// In the object form the date is text and the index may arrive as text too: "12" is read as 12 and
// written back as a number.
TEST(SharedDataItemsTest, CompositionObjectFormAndTitles) {
  records_test::LocalTimeZone kst;
  TStockCompExData data;
  data.FromJO(TJsonObject::parse(R"({"ti":"e1","md":"2026-01-05","sc":"005930","sn":"삼성전자",
                                     "ix":"12"})"));
  EXPECT_EQ(data.RegDate, platform::EncodeDate(2026, 1, 5));
  EXPECT_EQ(data.Idx, 12);
  EXPECT_EQ(data.TitleId(), "e1|2026-01-05");
  EXPECT_EQ(data.StockId(), "e1|2026-01-05|005930");
  EXPECT_EQ(data.Title(), "01월05일 월요일");
  EXPECT_EQ(data.ToJO(), TJsonObject::parse(R"({"ti":"e1","md":"2026-01-05","sc":"005930",
                                                "sn":"삼성전자","ix":12})"));

  // Month and day without a leading zero and blanks around the date are accepted.
  for (const char* text : {"2026-1-5", " 2026-01-05 "}) {
    EXPECT_EQ(TStockCompExData::ParseDate(text), platform::EncodeDate(2026, 1, 5)) << text;
  }
  // A date that can't be read gives 0 instead of an exception. That covers impossible days such as
  // 30 February, other separators, no separators and trailing characters.
  for (const char* text : {"", "2026-02-30", "20260105", "2026/01/05", "2026-01-05x", "x-1-1"}) {
    EXPECT_EQ(TStockCompExData::ParseDate(text), 0) << text;
  }
  EXPECT_EQ(TStockCompExData::Create("e1", std::string_view("bad"), "005930", "", 0).RegDate, 0);
}

// The object form normalises the time to hour and minute: 93000, as text or number, gains its
// leading zero and loses the seconds, giving "0930". A time that already has four digits is kept.
TEST(SharedDataItemsTest, OneMinutePointsReadOnlyExactlyTwoElementsAndFourDigitTimes) {
  struct Case {
    const char* jo;
    const char* t;
    double c;
  };
  const Case kCases[] = {{R"({"t":"93000","c":2500.5})", "0930", 2500.5},
                         {R"({"t":"093000","c":"2500.5"})", "0930", 2500.5},
                         {R"({"t":93000,"c":1})", "0930", 1},
                         {R"({"t":"0930"})", "0930", 0},
                         {R"({"c":1})", "", 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.jo);
    TMChartData point;
    point.FromJO(TJsonObject::parse(c.jo));
    EXPECT_EQ(point.T, c.t);
    EXPECT_EQ(point.C, c.c);
  }
  // The length must be exactly two, so unlike the other records an array with an extra element is
  // refused as well.
  for (const char* ja : {R"(["0930"])", R"(["0930",1,2])", "[]"}) {
    SCOPED_TRACE(ja);
    TMChartData point;
    point.FromJA(JA(ja));
    EXPECT_FALSE(point.IsValid());
    EXPECT_EQ(point.T, "");
  }

  TMChartDataItems list(kMChartKospiDataId, "코스피 1분봉");
  EXPECT_EQ(list.LastTimeText(), "");
  list.FromJA(JA(R"([["0931",2501],["0930",2500],["0932",0]])"));
  // The last point is the last one in list order, not the latest by time, so callers need SortEx
  // first when rows arrive unordered.
  EXPECT_EQ(list.LastData().T, "0932");
  EXPECT_EQ(list.LastTimeText(), "") << "the last point has no index value";
  list.SortEx();
  EXPECT_EQ(list.ToChartJA(), JA(R"([["0930",2500.0],["0931",2501.0],["0932",0.0]])"));
}

TEST(SharedDataItemsTest, FlowChartPicksOneSeriesAndSortsByTime) {
  TIndexSPMChartItems list(kIndexSPMChartKospiDataId, "k", TIndexChartMarketType::imKOSPI);
  list.FromJA(JA(R"([["09:31",4,5,6],["09:30",1,2,3]])"));
  // The flag is remembered rather than assumed, since the check is only that sorting leaves it as
  // the load left it.
  const bool changedBefore = list.IsChanged();
  ListMessages messages(list);
  list.SortEx();
  EXPECT_THAT(messages.events, IsEmpty()) << "sorting announces nothing";
  EXPECT_EQ(list.IsChanged(), changedBefore);
  // Each series type selects one column: for 09:30 the flows are 1, 2 and 3, and isAnt takes the 2
  // while isGigwan takes the 3. The colon is removed from the time, and rows come out in time
  // order because of the SortEx above.
  EXPECT_EQ(list.ToChartJA(TIndexSPMChartType::isAnt), JA(R"([["0930",2],["0931",5]])"));
  EXPECT_EQ(list.ToChartJA(TIndexSPMChartType::isGigwan), JA(R"([["0930",3],["0931",6]])"));
  EXPECT_EQ(list.ToChartJA(TIndexSPMChartType::isBank), JA(R"([["0930",0],["0931",0]])"));
  EXPECT_EQ(TIndexSPMChartItems::GetItems(TIndexChartMarketType::imKOSDAQ)->DataId(), 234);
  EXPECT_EQ(TIndexSPMChartItems::GetItems(static_cast<TIndexChartMarketType>(2)), nullptr);
}

// Each update time tells whether the latest update moved that value: it holds the current time if
// so and 0 if not. Index, change and rate are compared with a small tolerance, the flows after
// rounding to hundreds.
TEST(SharedDataItemsTest, IndexSummaryStampsExactlyTheValuesThatChanged) {
  records_test::LocalClock clock;
  TIndexSPSimpleItems list;
  const char* kFirst = R"([1,2500,-3,-0.1,1210,-300,2490,2510,2480,2503])";
  list.ProcessItemChange(TItemChangeType::icAdd, JA(kFirst), "1");
  // Moving the clock on makes the expected stamp differ from the time of the first add, so a stamp
  // left over from that add would not pass.
  clock.AdvanceMs(1000);
  const platform::TDateTime now = platform::Now();

  struct Case {
    const char* name;
    const char* ja;
    bool jisu, debi, rate, fore, gigwan;
  };
  // Flows are rounded to the nearest hundred before comparing. From 1210 to 1240 both give 1200,
  // and from -300 to -260 both give -300, so nothing is stamped; 1260 gives 1300 and -360 gives
  // -400, so both are.
  const Case kCases[] = {
      {"only jisu", R"([1,2501,-3,-0.1,1210,-300,2490,2510,2480,2503])", true, false, false, false,
       false},
      {"a tiny move is none", R"([1,2500.000000000001,-3,-0.1,1210,-300,2490,2510,2480,2503])",
       false, false, false, false, false},
      {"flow within its hundred", R"([1,2500,-3,-0.1,1240,-260,2490,2510,2480,2503])", false, false,
       false, false, false},
      {"flow into the next hundred", R"([1,2500,-3,-0.1,1260,-360,2490,2510,2480,2503])", false,
       false, false, true, true},
      {"change and rate", R"([1,2500,-4,-0.2,1210,-300,2490,2510,2480,2503])", false, true, true,
       false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Going back to the start may itself stamp values, for example the index after the first case.
    // The next update must clear those stamps to 0 again, so this step also proves that they are
    // not carried over.
    list.ProcessItemChange(TItemChangeType::icUpdate, JA(kFirst), "1");  // back to the start
    list.ProcessItemChange(TItemChangeType::icUpdate, JA(c.ja), "1");
    const TIndexSPSimpleData& held = list.Item("1")->Data();
    EXPECT_EQ(held.UpdateTimeJisu, c.jisu ? now : 0);
    EXPECT_EQ(held.UpdateTimeDebi, c.debi ? now : 0);
    EXPECT_EQ(held.UpdateTimeRate, c.rate ? now : 0);
    EXPECT_EQ(held.UpdateTimeFore, c.fore ? now : 0);
    EXPECT_EQ(held.UpdateTimeGigwan, c.gigwan ? now : 0);
  }
  EXPECT_EQ(TIndexSPSimpleTypeHelper::ToText(TIndexSPSimpleType::issUSD_KRW), "원/달러 환율");
  EXPECT_TRUE(TIndexSPSimpleTypeHelper::HasInvestorFlow(TIndexSPSimpleType::issKospiFuture));
  EXPECT_FALSE(TIndexSPSimpleTypeHelper::HasInvestorFlow(TIndexSPSimpleType::issSSEC));
}

// The sequence follows the highest id held, 7 here, whatever the row order. The array with id -1
// is rewritten in place to id 8 with its missing last element filled in, so the caller can pass on
// exactly what was stored.
TEST(SharedDataItemsTest, NewBroadcastGetsTheNextIdAndTheCallersArrayCarriesIt) {
  TLiveStreamItems list;
  list.FromJA(JA(R"([[7,"e1","u","t","d",0],[3,"e2","u","t","d",1]])"));
  EXPECT_EQ(list.StreamIdSeq(), 7);
  ListMessages messages(list);
  TJsonArray ja = JA(R"([-1,"e1","u2","새 방송","d",0])");
  EXPECT_TRUE(list.ProcessItemChangeEx(TItemChangeType::icAdd, ja, ""));
  EXPECT_EQ(ja, JA(R"([8,"e1","u2","새 방송","d",0,""])"));
  EXPECT_THAT(messages.events, ElementsAre("add:8"));
  EXPECT_EQ(messages.lastJA, ja);
  // Id 8 was used up by the add, so the next one handed out is 9.
  EXPECT_EQ(list.NewStreamId(), 9);

  // A removal goes through as sent.
  TJsonArray removal = JA("[]");
  EXPECT_TRUE(list.ProcessItemChangeEx(TItemChangeType::icRemove, removal, "3"));
  EXPECT_FALSE(list.Exists("3"));
}

// The expert id inside the array is checked against the allowed ids before anything is stored:
// "e9" is refused without a message, while "e2" goes through as a normal add.
TEST(SharedDataItemsTest, LimitedBroadcastChangeNeedsAListedExpert) {
  TLiveStreamItems list;
  ListMessages messages(list);
  EXPECT_FALSE(list.ProcessItemChangeLimited(TItemChangeType::icAdd,
                                             JA(R"([5,"e9","u","t","d",0])"), "", {"e1", "e2"}));
  EXPECT_THAT(messages.events, IsEmpty());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(list.ProcessItemChangeLimited(TItemChangeType::icAdd, JA(R"([5,"e2","u","t","d",0])"),
                                            "", {"e1", "e2"}));
  EXPECT_THAT(messages.events, ElementsAre("add:5"));

  list.FromJA(JA(R"([[5,"e2","u","t","d",0],[6,"e1","u","t","d",0],[9,"e2","u","t","d",1]])"));
  std::vector<int> ids;
  int calls = 0;
  // The callback runs once with all the matching items, not once per item, and it also runs with
  // an empty vector when the expert has none. That is why two calls are counted in the end.
  list.IterExp("e2", [&](const std::vector<TLiveStreamItems::ItemPtr>& items) {
    ++calls;
    for (const auto& item : items) ids.push_back(item->Data().StreamId);
  });
  EXPECT_THAT(ids, ElementsAre(5, 9));
  list.IterExp("nobody", [&](const std::vector<TLiveStreamItems::ItemPtr>& items) {
    ++calls;
    EXPECT_THAT(items, IsEmpty());
  });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(list.StreamIdSeq(), 9);
}

// The ratio is the percentage change from the record's first price: (11000 - 10000) / 10000 * 100
// = 10. A zero price would mean a division by zero, so it gives 0, as does an unknown stock code.
TEST(SharedDataItemsTest, SignalRatiosGuardAZeroPrice) {
  TTarvelnItems list;
  list.FromJA(JA(R"([["005930",46027.4,10000,9000,0],["000660",46027.4,0,0,0]])"));
  EXPECT_DOUBLE_EQ(list.GetSignalCR("005930", 11000), 10);
  EXPECT_EQ(list.GetSignalCR("000660", 11000), 0);
  EXPECT_EQ(list.GetSignalCR("999999", 11000), 0);
}

}  // namespace
