// The client core's dispatch of command frames and channel publishes, driven directly with frame
// data (the transports' own reading is tested with the transports).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/my_protocols.h"
#include "app/client/server_settings.h"
#include "app/client/tests/client_core_test_support.h"
#include "app/foundation/data/black_white_list.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/day_ma_items.h"
#include "app/foundation/data/frame_text.h"
#include "app/foundation/data/global_data.h"
#include "app/foundation/data/index_day_charts.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/new_high_lists.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/sp_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "app/foundation/json_util.h"
#include "app/foundation/my_settings.h"
#include "platform/files.h"

namespace {

using namespace std::chrono_literals;
using namespace client_core_test;
namespace DI = Data::Items;
namespace DIS = Data::Items::Shared;
namespace SDI = Shared::Data::Items;

// A full stock array: the 13 stock-data values (no trade yet).
std::string FullStock(const std::string& code, const std::string& name, int sp = 1000) {
  // With sp 1000 the candle holds 1000 four times, and the two derived values are 1300 and 700.
  // Both are integer divisions, so an sp that is not a multiple of ten is cut: 1001 gives 1301 and
  // 700.
  const std::string price = std::to_string(sp);
  return "[\"" + code + "\",\"" + name + "\",[0," + price + "," + price + "," + price + "," +
         price + ",1,1],1," + price + "," + price + "," + std::to_string(sp * 13 / 10) + "," +
         std::to_string(sp * 7 / 10) + ",0,0,0,0,0]";
}
// The simple record is the full array as the single element of another array, so a simple master
// of one stock opens with three brackets.
std::string SimpleStock(const std::string& code, const std::string& name, int sp = 1000) {
  return "[" + FullStock(code, name, sp) + "]";
}

// Tests feed frames straight into the core: Cmd delivers one as a command, Pub as a channel
// publish. Which of the two forms a code accepts is part of what is tested, so the helpers are not
// interchangeable.
class ClientCoreDispatchTest : public ClientCoreTestBase {
 protected:
  void SetUp() override {
    ClientCoreTestBase::SetUp();
    // Nothing listens there: an activated transport only tries.
    ServerSettings().Host = "127.0.0.1";
    ServerSettings().DataWebSocketPort = 1;
    ServerSettings().MQTTPort = 1;
    ServerSettings().HttpPort = 1;
    // Comes last, because the server settings must hold the loopback values before the clients are
    // created.
    MakeCore();
  }

  // The master of two stocks, read from a full master (22).
  void LoadMaster() {
    Cmd(22, "[" + FullStock("005930", "삼성전자", 70000) + "," + FullStock("000660", "SK하이닉스") +
                "]");
    // A failed ASSERT leaves LoadMaster but not the test that called it; the test is marked as
    // failed and runs on.
    ASSERT_EQ(StockItems().Count(), 2);
  }
  // Can be null although Exists() is true: a code known only from a tick has no named item yet.
  // Tests that dereference the result load a master first.
  TStockItemPtr Stock(const std::string& code) { return StockItems().Find(code); }
};

// ----- Stock master -----

TEST_F(ClientCoreDispatchTest, StockItemChangeAnnouncesAKnownStockOnly) {
  LoadMaster();
  std::vector<TItemChangeType> changes;
  OnMessage<TMsgStockItemChange>(
      [&](const TMsgStockItemChange& m) { changes.push_back(m.ChangeType); });

  // The leading 0 is the change type, followed by the code and the stock's full array. Later
  // frames in this test use 5, which is no known type, and 2, which removes.
  const std::string change = "[0,\"035720\"," + FullStock("035720", "카카오") + "]";
  Pub(24, change);
  ASSERT_TRUE(Stock("035720"));
  EXPECT_EQ(Stock("035720")->StockName(), "카카오");
  EXPECT_EQ(changes, (std::vector<TItemChangeType>{TItemChangeType::icAdd}));

  changes.clear();
  // The very same frame, still with change type 0, is now announced as an update because the code
  // is already in the master. The announced type thus follows the state of the master and not the
  // number in the frame.
  Cmd(24, change);
  EXPECT_EQ(changes, (std::vector<TItemChangeType>{TItemChangeType::icUpdate}));

  changes.clear();
  // An unknown change type is dropped whole: no announcement goes out, and the name X carried by
  // the frame does not reach the stock.
  Cmd(24, "[5,\"035720\"," + FullStock("035720", "X") + "]");
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(Stock("035720")->StockName(), "카카오");
  // A removal needs no stock data, so an empty array in the third place is enough.
  Cmd(24, "[2,\"035720\",[]]");
  EXPECT_FALSE(StockItems().Exists("035720"));
}

TEST_F(ClientCoreDispatchTest, SimpleStockChangeTakesThePlaceOfATicksPlaceholder) {
  // A tick for a code outside the master creates an entry, so that Exists() is true while the
  // lookup still finds no named stock.
  Pub(40, R"(["123456",[46027.4,500,500,500,500,10,5000]])");
  ASSERT_TRUE(StockItems().Exists("123456"));
  ASSERT_FALSE(Stock("123456"));  // a placeholder until a master names it

  Cmd(28, "[0,\"123456\"," + SimpleStock("123456", "새종목", 500) + "]");
  ASSERT_TRUE(Stock("123456"));
  EXPECT_EQ(Stock("123456")->StockName(), "새종목");
  // The lookup by name must learn the name together with the item; an entry that was merely filled
  // in place without it would fail here.
  EXPECT_EQ(StockItems().StockCode("새종목"), "123456");

  // Counting starts after the add, so the 1 expected below belongs to the renaming alone.
  const auto updates = Count<TMsgStockItemChange>();
  Cmd(28, "[1,\"123456\"," + SimpleStock("123456", "새이름", 500) + "]");
  EXPECT_EQ(Stock("123456")->StockName(), "새이름");
  EXPECT_EQ(*updates, 1);
  Cmd(28, "[2,\"123456\",[]]");
  EXPECT_FALSE(StockItems().Exists("123456"));
}

TEST_F(ClientCoreDispatchTest, SimpleStockMasterIsKeptAsReceivedAndSaved) {
  const std::string master = "[" + SimpleStock("005930", "삼성전자") + "]";
  Cmd(27, master);
  EXPECT_EQ(StockItems().Count(), 1);
  EXPECT_TRUE(Core().IsStockItemsReceived());
  EXPECT_TRUE(Core().IsReqSequenceRunning());
  std::string saved;
  // The saved file is compared as parsed JSON, so its spacing does not matter, only that the
  // content equals the master as it was received and not a rebuilt form of it.
  ASSERT_TRUE(platform::ReadTextFile(program_.Path() / "data/StockItems.JA.Json", saved));
  EXPECT_EQ(Json(saved), Json(master));
  EXPECT_TRUE(platform::FileExists(program_.Path() / "data/StockItems.Temp.Json"));
  EXPECT_TRUE(Logged(":종목마스터(단순)|수신=1|전체=1"));
}

TEST_F(ClientCoreDispatchTest, SimpleStockMasterIsAppliedWhenItsFileCannotBeWritten) {
  // A directory that bears the file's name makes the write fail. The master must still be applied
  // in memory and the request sequence started, with the failure left as a log line.
  ASSERT_TRUE(std::filesystem::create_directories(program_.Path() / "data/StockItems.JA.Json"));
  Cmd(27, "[" + SimpleStock("005930", "삼성전자") + "]");
  EXPECT_EQ(StockItems().Count(), 1);
  EXPECT_TRUE(Core().IsReqSequenceRunning());
  EXPECT_TRUE(Logged("Error:종목마스터(단순)|파일 저장 실패|"));
}

TEST_F(ClientCoreDispatchTest, FullAndCompactMastersReplaceTheMasterAndStartTheRequests) {
  LoadMaster();
  EXPECT_TRUE(Core().IsReqSequenceRunning());
  EXPECT_TRUE(platform::FileExists(program_.Path() / "data/stocks.json"));
  EXPECT_TRUE(Logged(":종목마스터|수신=2|전체=2"));

  // Half a second of the loop's virtual time brings the sequence to step 2. Without this the 0
  // expected after the second master would also fit a sequence that had not moved yet.
  vloop_.Advance(std::chrono::milliseconds(500));
  EXPECT_EQ(Core().ReqSequence(), 2);
  Cmd(272, R"([[["005930"]]])");
  EXPECT_EQ(Core().ReqSequence(), 0);
  // The master had two stocks and the compact one names one, so a count of 1 proves replacement; a
  // merge would leave 2.
  EXPECT_EQ(StockItems().Count(), 1);
  EXPECT_TRUE(Logged(":종목마스터(최소)|수신=1|전체=1"));
}

// ----- Per-stock records -----

TEST_F(ClientCoreDispatchTest, PerStockRecordsChangeOnlyWhatTheyCarry) {
  LoadMaster();
  // Both counters start after the master is loaded, so they count only what the rows below cause.
  const auto scores = Count<TMsgStockScoreChanged>();
  const auto flows = Count<TMsgStockSPItemChanged>();
  // A row sends its frame and then checks the result. The closures refer to the test's own
  // counters, so they may run only inside the test body.
  struct Case {
    const char* name;
    std::function<void()> frame;
    std::function<void()> check;
  };
  // The rows run in order against one master and lean on each other. The repeated score expects
  // the counter still at 1 from the row before it, and the 130 record that is too short expects F
  // still 10. Moving or removing a row can therefore break a later one.
  const Case kCases[] = {
      {"220 of another value id", [&] { Pub(220, R"(["005930",2,[55.5,66.5]])"); },
       [&] { EXPECT_EQ(Stock("005930")->StockScoreData().ChartScore, 0); }},
      {"220 stock score", [&] { Pub(220, R"(["005930",1,[55.5,66.5]])"); },
       [&] {
         // The score row differs from the one before it only in the value id, 1 in place of 2, so
         // the first row's 0 shows that other ids are passed over and not that the values were
         // unreadable.
         EXPECT_EQ(Stock("005930")->StockScoreData().ChartScore, 55.5);
         EXPECT_EQ(*scores, 1);
       }},
      {"220 the same score again", [&] { Pub(220, R"(["005930",1,[55.5,66.5]])"); },
       [&] { EXPECT_EQ(*scores, 1); }},
      {"280 price 0", [&] { Pub(280, R"(["005930",0])"); },
       [&] { EXPECT_EQ(Stock("005930")->StockData().SP, 70000); }},
      {"280 empty code", [&] { Pub(280, R"(["",500])"); },
       [&] { EXPECT_FALSE(Logged("기준가변경:")); }},
      {"280 new price", [&] { Pub(280, R"(["005930",71000])"); },
       [&] {
         // The log line gives the old price as 70,000, which also shows that the earlier frame
         // with price 0 left the base price alone. Prices are written with a thousands separator
         // there.
         EXPECT_EQ(Stock("005930")->StockData().SP, 71000);
         EXPECT_TRUE(Logged("기준가변경:=====>기준가변경|종목명=삼성전자|종목코드=005930|"
                            "신규기준가=71,000|기존기준가=70,000"));
       }},
      {"130 investor flows", [&] { Cmd(130, R"(["005930",["005930",45000,0,10,20,30,40]])"); },
       [&] {
         // F is the fourth element of the inner record, here 10. The code stands twice in the
         // frame, once to find the stock and once inside the record itself.
         EXPECT_EQ(Stock("005930")->SPData().F, 10);
         EXPECT_EQ(*flows, 1);
       }},
      {"130 too short a record", [&] { Cmd(130, R"(["005930",["005930",45000]])"); },
       [&] { EXPECT_EQ(Stock("005930")->SPData().F, 10); }},
      {"82 previous day", [&] { Cmd(82, R"(["000660",[1767225600,10,12,9,11,100,1000],990])"); },
       [&] {
         // The base price is the 990 that follows the candle array, while C is the array's fifth
         // number, 11. Different values in each place make a mix-up of the two visible.
         EXPECT_EQ(Stock("000660")->PrevDayCandle().StdPrice(), 990);
         EXPECT_EQ(Stock("000660")->PrevDayCandle().C, 11);
         EXPECT_TRUE(Logged("전일봉_수신완료:000660|SK하이닉스|날짜="));
       }},
      {"82 for a code the master lacks", [&] { Cmd(82, R"(["999999",[1,1,1,1,1,1]])"); },
       [&] { EXPECT_FALSE(StockItems().Exists("999999")); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.frame();
    c.check();
  }
}

TEST_F(ClientCoreDispatchTest, NewHighPriceDataIsLoggedAlsoWhenUnchanged) {
  LoadMaster();
  const auto updates = Count<TMsgStockItemChange>();
  // Four values for one stock; the first, 72000, is the one that W26 must show afterwards.
  const std::string frame = R"(["005930",[72000,20260102,75000,20251010]])";
  Pub(70, frame);
  EXPECT_EQ(Stock("005930")->NewHighPriceData().W26, 72000);
  EXPECT_EQ(*updates, 1);
  // An identical frame is logged a second time but not announced, so the log count goes to 2 while
  // the update counter stays at 1.
  Pub(70, frame);
  EXPECT_EQ(*updates, 1);
  EXPECT_EQ(LogCount("신고가갱신:삼성전자|005930|[72000,20260102,75000,20251010]"), 2u);
  Pub(70, R"(["999999",[1,2,3,4]])");
  // Counted by the bare prefix, so a line written for the unknown code 999999 would raise the
  // number to 3.
  EXPECT_EQ(LogCount("신고가갱신:"), 2u);
}

TEST_F(ClientCoreDispatchTest, TicksUpdateTheMasterAndReachTheWindows) {
  LoadMaster();
  std::vector<std::string> ticks;
  // Only the codes are kept, which is enough to see both how many ticks were passed on and for
  // which stock.
  OnMessage<TMsgCheDataRemote>([&](const TMsgCheDataRemote& m) { ticks.push_back(m.Value().SC); });
  Pub(40, R"(["005930",[46027.4,70000,71500,69900,71000,1200,85200000]])");
  EXPECT_EQ(Stock("005930")->Candle().C, 71000);
  EXPECT_EQ(ticks, std::vector<std::string>{"005930"});
  // The prices differ from those of the first tick, so a command that was wrongly applied would
  // show as 72000.
  Cmd(40, R"(["005930",[46027.4,70000,72000,69900,72000,1300,90000000]])");
  EXPECT_EQ(Stock("005930")->Candle().C, 71000);  // a tick comes as a publish only
  EXPECT_EQ(ticks.size(), 1u);
}

TEST_F(ClientCoreDispatchTest, ThemeStatisticsAreCalculatedAgainOnlyAfterDataChanged) {
  LoadMaster();
  // Set up before the clock moves, so the pass that follows the master load is counted as the
  // first.
  const auto calculated = Count<TMsgStockThemesCalculated>();
  vloop_.Advance(10s);
  EXPECT_EQ(*calculated, 1);
  vloop_.Advance(60s);  // nothing changed: no pass announces a change, the timer rests
  EXPECT_EQ(*calculated, 1);

  Pub(40, R"(["005930",[46027.4,70000,71500,69900,71000,1200,85200000]])");
  vloop_.Advance(9999ms);  // the rhythm starts again from the change
  EXPECT_EQ(*calculated, 1);
  // Together with the 9999 ms step this pins the pass at ten seconds after the tick, neither
  // sooner nor later.
  vloop_.Advance(1ms);
  EXPECT_EQ(*calculated, 2);
  // One tick pays for one pass; a further minute without data must leave the count at 2.
  vloop_.Advance(60s);
  EXPECT_EQ(*calculated, 2);
}

// ----- Lists -----

TEST_F(ClientCoreDispatchTest, ListCommandsReachTheirCollections) {
  LoadMaster();
  const auto spLoaded = Count<TMsgSPItemsLoaded>();
  std::string dayCandles;
  // The day candle message is flattened to text for a single comparison. The frame carries only
  // the code, so the name 삼성전자 in the expected text must have been looked up in the master.
  OnMessage<TMsgDayCandles>([&](const TMsgDayCandles& m) {
    dayCandles = m.StockCode + "|" + m.StockName + "|" + m.DayCandlesJA.dump();
  });
  struct Case {
    int code;
    bool publish;
    const char* data;
    std::function<bool()> applied;
  };
  // Rows share their lists and run in order, an add usually followed by a removal. The place of
  // the change type differs: 34 sends it before the code, while 154, 164, 214 and 217 send it
  // after. The 214 row uses type 1 on a code that the list lacks and expects the count to go from
  // 1 to 2, so an update of a missing item adds it.
  const Case kCases[] = {
      {32, false, R"([["005930",45000,0,10,20,30,40]])",
       [&] { return SPItems().Count() == 1 && *spLoaded == 1; }},
      {34, true, R"([0,"000660",["000660",45000,0,1,2,3,4]])",
       [] { return SPItems().Count() == 2; }},
      {34, true, R"([2,"000660",[]])", [] { return SPItems().Count() == 1; }},
      {52, false, R"(["005930",[[1767225600,1,2,1,2,10,20]]])",
       [&] { return dayCandles == "005930|삼성전자|[[1767225600,1,2,1,2,10,20]]"; }},
      {152, true, R"([["005930",[],[]]])", [] { return DI::SPLogicItems().Count() == 1; }},
      {154, true, R"(["000660",0,["000660",[],[]]])",
       [] { return DI::SPLogicItems().Count() == 2; }},
      {154, true, R"(["000660",2])", [] { return DI::SPLogicItems().Count() == 1; }},
      {162, false, R"([["005930",[]]])", [] { return DI::VPLogicItems().Count() == 1; }},
      {164, false, R"(["005930",2])", [] { return DI::VPLogicItems().Count() == 0; }},
      {212, false, R"([["005930",1]])", [] { return DI::CRRankLogicItems().Count() == 1; }},
      {214, true, R"(["000660",1,["000660",2]])",
       [] { return DI::CRRankLogicItems().Count() == 2; }},
      {216, false, R"([["005930",1]])", [] { return DI::VolRankLogicItems().Count() == 1; }},
      {217, true, R"(["005930",2])", [] { return DI::VolRankLogicItems().Count() == 0; }},
      {102, false, R"(["005930"])", [] {
         // Only whether the code is found matters; the time is there because the call needs
         // somewhere to put it.
         platform::TDateTime time = 0;
         return WhiteCL().TryGetTime("005930", time);
       }},
      {112, false, R"([["000660","관리",46000,"SK하이닉스"]])",
       [] { return StockItems().IsBlackListed("000660"); }},
      {202, true, "[]", [this] { return Logged("테마:--------> 테마|수신|테마그룹=0"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.data);
    // The flag picks the form in which the row is sent, so the table covers commands and publishes
    // with one loop.
    if (c.publish) {
      Pub(c.code, c.data);
    } else {
      Cmd(c.code, c.data);
    }
    EXPECT_TRUE(c.applied());
  }
  // The same text is expected twice, here without a tag and in the next check under the tag 수급주문.
  EXPECT_TRUE(Logged(":--------> 수급로직|수신|전체=1"));
  EXPECT_TRUE(Logged("수급주문:--------> 수급로직|수신|전체=1"));
  EXPECT_TRUE(Logged("VolRank:======> 거래량 상위 100종목|수신|Count=1"));
}

TEST_F(ClientCoreDispatchTest, DataItemsFollowTheirDataIdTable) {
  LoadMaster();
  // Two message types write into this one list, each with its DataId in front, so that an entry
  // tells which of them arrived.
  std::vector<std::string> received;
  OnMessage<TMsgStockDailySPReceived>(
      [&](const TMsgStockDailySPReceived& m) { received.push_back("16|" + m.Value()); });
  OnMessage<TMsgSPDetailReceived>([&](const TMsgSPDetailReceived& m) {
    received.push_back("100|" + m.Value().StockCode + "|" +
                       std::to_string(m.Value().Arrays.size()));
  });
  struct Case {
    const char* name;
    int code;
    const char* data;
    std::function<bool()> applied;
  };
  // The first number in the data picks the collection. The rows for 22 form a chain: 192 stores
  // two items, change type 2 removes one, and type 7 leaves the remaining one alone. The rows for
  // 512 add 0930 before 0900 and then expect 0900 at index 0, which only sorting by time can give,
  // not the order of arrival.
  const Case kCases[] = {
      {"192 replaces a list", 192, R"([22,[["005930",1],["000660",2]]])",
       [] { return DI::StockScoreTotalItems().Count() == 2; }},
      {"196 removes an item", 196, R"([22,"000660",2,null])",
       [] { return DI::StockScoreTotalItems().Count() == 1; }},
      {"196 of a change type that is none", 196, R"([22,"000660",7,["000660",2]])",
       [] { return DI::StockScoreTotalItems().Count() == 1; }},
      {"192 of 66 changes nothing", 192, R"([66,[["E1","005930"]]])",
       [] { return SDI::StockCompItems().Count() == 0; }},
      {"196 of 100 changes nothing", 196, R"([100,"005930",0,["005930",[]]])",
       [] { return DI::SPDetailItems().Count() == 0; }},
      {"196 of 102 changes nothing", 196, R"([102,"005930",0,["005930",[]]])",
       [] { return DI::ExtChartItems().Count() == 0; }},
      {"198 of 100 adds and tells", 198, R"([100,"005930",[["005930",[[46000,1,2,3]]]],3])",
       [&] {
         // The count is tested first, so that when the item was not stored the expression stops
         // before back(), which must not be called on an empty vector.
         return DI::SPDetailItems().Count() == 1 && received.back() == "100|005930|1" &&
                Logged("상세수급:======> 상세수급|수신|005930|삼성전자|DataCount=1|ExtraI=3");
       }},
      {"198 of 16 adds and tells", 198, R"([16,"005930",["005930",[[46000,1,2,3,4]]],1])",
       [&] {
         // Same order as for 100: the count guards the call of back(). The received text is the
         // bare code, since this message carries no record count.
         return DI::DailySPItems().Count() == 1 && received.back() == "16|005930" &&
                Logged("일별수급_ITEM:======> 일별수급|수신완료|Count=1|ExtraI=1");
       }},
      {"198 of 142 adds", 198, R"([142,"005930",["005930","202412",[]],0])",
       [] { return DIS::ExecutivesItems().Count() == 1; }},
      {"192 of 232 is sorted", 192, R"([232,[["1000",1,2,3],["0900",4,5,6]]])",
       [] { return SDI::IndexSPMChartItemsKospi().Items(0)->Data().Time == "0900"; }},
      {"196 of 512 adds and sorts", 196, R"([512,"0930",0,["0930",850.5]])",
       [] { return SDI::MChartDataItemsKosdaq().Count() == 1; }},
      {"196 of 512 before the others", 196, R"([512,"0900",0,["0900",849.5]])",
       [] { return SDI::MChartDataItemsKosdaq().Items(0)->Data().T == "0900"; }},
      {"192 of a new-high list", 192, R"([110,[["005930"]]])",
       [] { return DI::HPriceItemsCore().Items(110)->Count() == 1; }},
      {"196 of a new-high list", 196, R"([111,"000660",0,["000660"]])",
       [] { return DI::HPriceItemsCore().Items(111)->Count() == 1; }},
      {"192 of a sector creates its chart", 192,
       R"([10005,[[[46000,100,110,90,105,1000,2000]]]])",
       [] {
         // ChartItems returns null for a sector without a chart, as the next row expects, so the
         // pointer is tested before its count. A whole list creates the chart; a single item does
         // not.
         const auto* chart = DI::UpjongChartCore().ChartItems(10005);
         return chart != nullptr && chart->Count() == 1;
       }},
      {"196 of a sector without a chart", 196,
       R"([10006,"x",0,[[46000,100,110,90,105,1000,2000]]])",
       [] { return DI::UpjongChartCore().ChartItems(10006) == nullptr; }},
      {"192 of 242 is ignored", 192, R"([242,[["E1"]]])",
       [this] { return !Logged("범용데이터:"); }},
      {"192 of an unknown DataId", 192, R"([777,[["a"],["b"]]])",
       [this] {
         // Must stay after the row for 242, which expects that no 범용데이터 line exists yet; this row
         // writes the first one. An unknown DataId is logged with an empty name and its number of
         // elements, here 2.
         return Logged(":======> 데이터 수신|DataName=|DataId=777|Data.Count=2|Count=2") &&
                Logged("범용데이터:======> 데이터 수신|DataName=|DataId=777");
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Pub(c.code, c.data);
    EXPECT_TRUE(c.applied());
  }
}

TEST_F(ClientCoreDispatchTest, NewestValuesMergeIntoTheirItems) {
  // No master is loaded in this test: the daily lists take items for codes that the master does
  // not know.
  Cmd(198, R"([16,"005930",["005930",[[46000,1,2,3,4]]],0])");
  // Attached after the list was filled, so only the merges below are counted.
  const auto changes = Count<TMsgCustomItemChange>();
  std::vector<size_t> details;
  OnMessage<TMsgSPDetailReceived>(
      [&](const TMsgSPDetailReceived& m) { details.push_back(m.Value().Arrays.size()); });

  // The value is newer than the stored one, 46001 against 46000, and must therefore come to stand
  // at the front of the item's array.
  Pub(195, R"([16,"005930",[46001,5,6,7,8]])");
  EXPECT_EQ(DI::DailySPItems().Item("005930")->Data().FSPArray.front().T, 46001);
  EXPECT_EQ(*changes, 1);
  Pub(195, R"([16,"999999",[46001,5,6,7,8]])");
  // Neither an unknown code nor DataId 22 takes a newest value, so the counter stays at the 1 of
  // the first merge.
  Pub(195, R"([22,"005930",[1]])");
  EXPECT_EQ(*changes, 1);

  Cmd(198, R"([100,"005930",[["005930",[[46000,1,2,3]]]],0])");
  // The load in the line before has itself sent a message; dropping it leaves only those of the
  // two merges.
  details.clear();
  Cmd(195, R"([100,"005930",[46001,3,4,5]])");
  Cmd(195, R"([100,"005930",[45999,3,4,5]])");  // an older day changes nothing
  // The braces make a vector with one element of value 1, not a size: exactly one message came and
  // it carried one record. The older day, 45999, sent none.
  EXPECT_EQ(details, std::vector<size_t>{1});
  EXPECT_EQ(DI::SPDetailItems().Item("005930")->Data().Arrays.front().T, 46001);
}

TEST_F(ClientCoreDispatchTest, ChangesOfTheResultListsAreLogged) {
  // The item id is made of several parts and ends with a bar, so the log line below shows two bars
  // before ChangeType: one of the id and one that separates the fields.
  Pub(196, R"([150,"005930|0|",0,["005930",0,0]])");
  EXPECT_EQ(DIS::PerfGoldLogicItems().Count(), 1);
  EXPECT_TRUE(Logged("범용데이터:======> 데이터 수신|Item|DataId=150|DataName=실적포착|"
                     "ItemId=005930|0||ChangeType=0|[\"005930\",0,0]"));
  Pub(196, R"([90,"0001",0,["0001",1,2,3,4,5,6,7,"코스피"]])");
  EXPECT_EQ(DI::CompositeIndexItems().Count(), 1);
  EXPECT_TRUE(Logged("업종지수:업종지수|[\"0001\",1,2,3,4,5,6,7,\"코스피\"]"));
  // A removal carries null in place of the item. It empties the list but writes no index line, so
  // the log count below stays at the 1 of the add.
  Pub(196, R"([90,"0001",2,null])");
  EXPECT_EQ(DI::CompositeIndexItems().Count(), 0);
  EXPECT_EQ(LogCount("업종지수:"), 1u);
}

// ----- Clear data -----

TEST_F(ClientCoreDispatchTest, ClearDataEmptiesEveryListedList) {
  LoadMaster();
  // Puts values into the stock itself, investor flows here and a tick two lines on, so that the
  // reset of the master's records can be seen as well as the emptying of the lists.
  Cmd(130, R"(["005930",["005930",45000,0,10,20,30,40]])");
  Cmd(32, R"([["005930",45000,0,10,20,30,40]])");
  Pub(40, R"(["005930",[46027.4,70000,71500,69900,71000,1200,85200000]])");
  struct Filled {
    int dataId;
    const char* items;
    // Bound to the live collection while the table is built, so later counts read the current
    // state. The new-high list 110 is dereferenced there too and must exist before its data
    // arrives.
    TCustomItemsBase& list;
  };
  const Filled kLists[] = {
      {10, R"([["005930",[],[]]])", DI::SPLogicItems()},
      {12, R"([["005930",[]]])", DI::VPLogicItems()},
      {14, R"([["005930",1]])", DI::CRRankLogicItems()},
      {15, R"([["005930",1]])", DI::VolRankLogicItems()},
      {22, R"([["005930",1]])", DI::StockScoreTotalItems()},
      {24, R"([["005930",1]])", DI::StockScoreChartItems()},
      {26, R"([["005930",1]])", DI::StockScoreSPItems()},
      {30, R"([["005930",1]])", DI::TopSPFKItems()},
      {32, R"([["005930",1]])", DI::TopSPFItems()},
      {34, R"([["005930",1]])", DI::TopSPKItems()},
      {110, R"([["005930"]])", *DI::HPriceItemsCore().Items(110)},
      {140, R"([["005930",1]])", DIS::TopDeclineStockItems()},
      {150, R"([["005930",0,0]])", DIS::PerfGoldLogicItems()},
      {152, R"([["005930",0,0]])", DIS::PFTurnAroundLogicItems()},
      {154, R"([["005930",[]]])", DIS::TopBizProfitsItems()},
      {510, R"([["0930",2500.5]])", SDI::MChartDataItemsKospi()},
      {512, R"([["0930",850.5]])", SDI::MChartDataItemsKosdaq()},
  };
  for (const Filled& filled : kLists) {
    // DataIds 10, 12, 14 and 15 are filled by their own commands, 152, 162, 212 and 216; the rest
    // go through the general command 192 with the DataId in front.
    if (filled.dataId == 10 || filled.dataId == 12) {
      Cmd(filled.dataId == 10 ? 152 : 162, filled.items);
    } else if (filled.dataId == 14 || filled.dataId == 15) {
      Cmd(filled.dataId == 14 ? 212 : 216, filled.items);
    } else {
      Cmd(192, "[" + std::to_string(filled.dataId) + "," + filled.items + "]");
    }
    // Without this check a list that was never filled would pass the test for emptiness at the
    // end.
    ASSERT_GT(filled.list.Count(), 0) << filled.dataId;
  }
  // The control: a list filled in the same way that the clearing must leave alone, checked at the
  // end for its one item.
  Cmd(192, R"([28,[["005930",1]]])");
  const auto cleared = Count<TMsgClearData>();

  Cmd(180, "[]");
  EXPECT_EQ(*cleared, 0);  // a publish only
  Pub(180, "[]");
  EXPECT_EQ(*cleared, 1);
  // Run after the publish, since the command form just before it must have had no effect.
  for (const Filled& filled : kLists) EXPECT_EQ(filled.list.Count(), 0) << filled.dataId;
  EXPECT_EQ(SPItems().Count(), 0);
  // The stock stays in the master and only its flow values are reset: F was 10 before.
  EXPECT_EQ(Stock("005930")->SPData().F, 0);
  EXPECT_EQ(Stock("005930")->Candle().C, 70000);  // prices back at the base price
  EXPECT_EQ(DI::StockScoreChangeItems().Count(), 1);  // not among the cleared lists
  EXPECT_TRUE(Logged(":======> 데이터 초기화 수신/실행"));
  EXPECT_TRUE(Logged("초기화:======> 데이터 초기화 수신/실행"));
}

// ----- Login answer, forced logout, terminate -----

TEST_F(ClientCoreDispatchTest, FailedLoginsShowTheirTexts) {
  struct Case {
    const char* data;
    const char* text;
  };
  // The fourth element selects the text. An answer that ends after the password is treated like
  // reason 0 and shows the same general text.
  const Case kCases[] = {
      {R"(["u1","pw",0,0])", "로그인 과정에 문제가 발생하였습니다."},
      {R"(["u1","pw",0,1])", "로그인 계정에 문제가 있습니다."},
      {R"(["u1","pw",0,3])", "버전이 맞지 않습니다."},
      {R"(["u1","pw"])", "로그인 과정에 문제가 발생하였습니다."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.data);
    // Boxes pile up over the rows, so the number before the frame is noted and exactly one more is
    // expected.
    const size_t before = Boxes().size();
    Cmd(292, c.data);
    ASSERT_EQ(Boxes().size(), before + 1);
    EXPECT_EQ(Boxes().back().text, c.text);
    EXPECT_EQ(Boxes().back().buttons, platform::DialogButtons::Ok);
    EXPECT_FALSE(Core().WasLoggedIn());
  }
  // A login answer is taken as a command only; after this publish the number of boxes still equals
  // the number of rows.
  Pub(292, R"(["u1","pw",0,0])");
  EXPECT_EQ(Boxes().size(), std::size(kCases));
}

TEST_F(ClientCoreDispatchTest, AnotherSessionIsEndedOnlyOnTheUsersYes) {
  // The refusal comes first on purpose of the checks below: it expects an empty version and device
  // type 0, values that a forced login in an earlier pass could already have filled in.
  for (const platform::DialogResult answer :
       {platform::DialogResult::No, platform::DialogResult::Yes}) {
    // Queued before the frame, because the question is asked and answered while Cmd is still
    // running.
    dialogs_->QueueMessageAnswer(answer);
    Cmd(292, R"(["u1","server-pw",0,2])");
    const platform::MessageBoxRequest box = Boxes().back();
    EXPECT_EQ(box.text, "이미 접속중입니다. 기존 접속을 끊고 다시 접속하시겠습니까?");
    EXPECT_EQ(box.buttons, platform::DialogButtons::YesNo);
    EXPECT_EQ(box.defaultButton, 0);
    // The request is prepared in both passes, with the password from the server's answer and
    // ForceLogin set; the user's answer decides whether it goes any further.
    const TLoginReqWS& req = Core().LoginReq();
    EXPECT_EQ(req.LoginId, "u1");
    EXPECT_EQ(req.LoginPwd, "server-pw");
    EXPECT_TRUE(req.ForceLogin);
    EXPECT_EQ(req.ClientGuid, Core().ClientGuid());
    // The forced login fills in the version and the device.
    const bool forced = answer == platform::DialogResult::Yes;
    EXPECT_EQ(req.ClientVer, forced ? "1.14.11.0" : "");
    EXPECT_EQ(req.DeviceType, forced ? 1 : 0);
  }
  // The password passes through the request, so the log is searched for it after both answers.
  ExpectNoLineContains("server-pw");
}

TEST_F(ClientCoreDispatchTest, SuccessfulLoginAsksForTheUsersAccount) {
  // The fifth element is JSON packed in a string, which is why its quotes are escaped inside the
  // frame.
  Cmd(292, R"(["u1","server-pw",1,0,"{\"a\": 1}"])");
  EXPECT_TRUE(Core().WasLoggedIn());
  EXPECT_EQ(Core().UserId(), "u1");
  EXPECT_TRUE(Core().LoginResp().IsLoginSuccess());
  // Success must also prepare the request for the account data, under the user id that the answer
  // gave.
  EXPECT_EQ(JOClientCore().SelectUserInfoReq().UserId, "u1");
  EXPECT_TRUE(Boxes().empty());
  // The first part repeats the text as received, with its blank, and the second has none, so the
  // second comes from the parsed value written out again.
  EXPECT_TRUE(Logged(R"(DEBUG2:LoginResp|ExtraJson={"a": 1}|ExtraJsonText={"a":1})"));
  ExpectNoLineContains("server-pw");
}

TEST_F(ClientCoreDispatchTest, KickoutClearsThePasswordsAndAnnouncesTheEnd) {
  MySettings().SetQuorelUserPwd("broker-pw-1");
  MySettings().SetQuorelCertPwd("cert-pw-2");
  // Set to the opposite of what the kickout must leave behind; with true here the later check
  // would prove nothing. The core is made active in the next line for the same reason.
  MySettings().SetAutoSaveUserInfo(false);
  Core().SetActive(true);
  const auto terminates = Count<TMsgTerminateApp>();

  Pub(294, "[]");
  EXPECT_EQ(*terminates, 0);  // a command only
  Cmd(294, "[]");
  // The values in memory are checked first, the saved file further down, because clearing one does
  // not imply the other.
  EXPECT_EQ(MySettings().QuorelUserPwd(), "");
  EXPECT_EQ(MySettings().QuorelCertPwd(), "");
  EXPECT_TRUE(MySettings().AutoSaveUserInfo());
  EXPECT_FALSE(Core().Active());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "다른 디바이스에서 로그인하였습니다.");
  EXPECT_EQ(*terminates, 1);
  EXPECT_FALSE(QuitRequested());  // the window that gets the message ends the program

  std::string file;
  ASSERT_TRUE(platform::ReadTextFile(MySettings().SettingsFileName(), file));
  EXPECT_EQ(file.find("cert-pw-2"), std::string::npos);
  // A second settings object reads the file anew, so its values show what was saved and not what
  // the shared object holds in memory.
  TMySettings reread;
  EXPECT_EQ(reread.QuorelUserPwd(), "");
  EXPECT_TRUE(reread.AutoSaveUserInfo());
  ExpectNoLineContains("broker-pw-1");
}

TEST_F(ClientCoreDispatchTest, TerminateEndsTheProgramAfterItsText) {
  Cmd(260, R"(["bye"])");
  EXPECT_FALSE(QuitRequested());  // a publish only
  // An empty text still ends the program, only without a message box; the log line is written
  // either way.
  Pub(260, R"([""])");
  EXPECT_TRUE(QuitRequested());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Logged("SYSTEM:클라이언트 종료|Msg="));

  // Resets the request left by the first frame, so that the next check speaks for the second frame
  // alone.
  ClearQuit();
  Pub(260, R"(["서버 점검으로 종료합니다."])");
  EXPECT_TRUE(QuitRequested());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, "서버 점검으로 종료합니다.");
  EXPECT_EQ(Boxes()[0].caption, "알림");
  // The box has a limit of 3000 ms, so the ending does not wait for a user without end.
  EXPECT_EQ(Boxes()[0].timeoutMs, 3000);
}

// ----- Notices -----

TEST_F(ClientCoreDispatchTest, PushesAreDeliveredWithTrimmedTexts) {
  std::vector<std::string> pushes;
  // Title, body and group are joined with bars, which makes empty fields visible in the
  // comparison.
  OnMessage<TMsgPush>([&](const TMsgPush& m) {
    pushes.push_back(m.Title + "|" + m.BodyText + "|" + m.GroupName);
  });
  Pub(300, R"([" 제목 ","  본문\r\n","u1","그룹","2026-01-05T01:00:00.000Z"])");
  Pub(300, R"(["제목만"])");
  Cmd(300, R"(["명령","본문"])");
  // The first push loses its outer blanks and line break. The one with a title alone still
  // arrives, but with three empty texts, even the title. The command form adds nothing.
  EXPECT_EQ(pushes, (std::vector<std::string>{"제목|본문|그룹", "||"}));
}

TEST_F(ClientCoreDispatchTest, MarketTimeIsKeptOnlyWhenItReadsWhole) {
  const auto times = Count<TMsgMarketTimeType>();
  // Dropped without a message: a times array with one plain number, a missing times array, and
  // type 99, which is no known type although its three times are well formed.
  const char* kMalformed[] = {
      R"([4,"2026-01-05T00:00:00.000Z",[46027]])",
      R"([4,"2026-01-05T00:00:00.000Z"])",
      R"([99,"2026-01-05T00:00:00.000Z",["2026-01-05T00:00:00.000Z","2026-01-05T00:00:00.000Z","2026-01-05T06:30:00.000Z"]])",
  };
  for (const char* data : kMalformed) {
    SCOPED_TRACE(data);
    Pub(340, data);
  }
  // A text where the array of times belongs raises an exception instead of being dropped, and like
  // the others it must leave the stored type undefined.
  EXPECT_THROW(Pub(340, R"([4,"2026-01-05T00:00:00.000Z","09:00"])"), std::exception);
  EXPECT_EQ(*times, 0);
  EXPECT_EQ(GlobalData().MarketTimeType(), Data::Types::TMarketTimeType::mtUndefined);

  // Starts as undefined, so the check for mtOpen can only succeed when the message was really
  // delivered.
  Data::Types::TMarketTimeType received = Data::Types::TMarketTimeType::mtUndefined;
  OnMessage<TMsgMarketTimeType>([&](const TMsgMarketTimeType& m) { received = m.MarketTimeType; });
  // Type 4 with three readable times is the complete form: it sets the global type, announces it
  // and fills the closing time.
  Cmd(340,
      R"([4,"2026-01-05T00:30:00.000Z",["2026-01-05T00:00:00.000Z","2026-01-05T00:00:00.000Z","2026-01-05T06:30:00.000Z"]])");
  EXPECT_EQ(received, Data::Types::TMarketTimeType::mtOpen);
  EXPECT_EQ(GlobalData().MarketTimeType(), Data::Types::TMarketTimeType::mtOpen);
  EXPECT_GT(GlobalData().MarketTimeData().CloseTime, 0);
  EXPECT_TRUE(Logged("마켓타임:=======> 마켓시간|TimeTypeName="));
}

// ----- Bad input -----

// Every frame shorter than its command's minimum, as each transport form: nothing changes.
TEST_F(ClientCoreDispatchTest, ShortDataArraysChangeNothing) {
  LoadMaster();
  // The whole master is kept as text, so a change to any value that ToJA writes out is found at
  // the end, even one without an announcement.
  const std::string stocksBefore = StockItems().ToJA().dump();
  const auto stockChanges = Count<TMsgStockItemChange>();
  const auto itemChanges = Count<TMsgCustomItemChange>();
  const auto itemsLoaded = Count<TMsgCustomItemsLoaded>();
  const auto dayCandles = Count<TMsgDayCandles>();
  const auto ticks = Count<TMsgCheDataRemote>();
  const auto times = Count<TMsgMarketTimeType>();
  struct Case {
    int code;
    const char* data;
  };
  // Most rows simply stop early, such as 340 without its times. The second row for 64 has enough
  // outer elements but too short an inner record, and 198 lacks the value that follows its item.
  const Case kCases[] = {
      {24, R"([0,"005930"])"},  {28, R"([0,"005930"])"},  {34, R"([0,"005930"])"},
      {40, R"(["005930"])"},    {52, R"(["005930"])"},    {64, R"(["005930",0])"},
      {64, R"(["005930",0,["005930"]])"},                 {70, R"(["005930"])"},
      {82, R"(["005930"])"},    {90, R"(["005930"])"},    {92, R"(["005930"])"},
      {130, R"(["005930"])"},   {154, R"(["005930"])"},   {154, R"(["005930",0])"},
      {164, R"(["005930"])"},   {214, R"(["005930",1])"}, {217, R"(["005930"])"},
      {192, R"([22])"},         {195, R"([16,"005930"])"}, {196, R"([22,"005930",0])"},
      {198, R"([22,"005930",["005930",1]])"},             {220, R"(["005930",1])"},
      {260, "[]"},              {280, R"(["005930"])"},   {331, R"(["2026-01-05T00:00:00Z"])"},
      {332, R"([1,2,3,4])"},    {340, R"([4,"x"])"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.data);
    // Sent in both forms, because some codes listen to only one of them and the row would
    // otherwise test nothing. An exception would fail the test: short data is dropped, not raised.
    Cmd(c.code, c.data);
    Pub(c.code, c.data);
  }
  EXPECT_EQ(StockItems().ToJA().dump(), stocksBefore);
  EXPECT_EQ(*stockChanges, 0);
  EXPECT_EQ(*itemChanges, 0);
  EXPECT_EQ(*itemsLoaded, 0);
  EXPECT_EQ(*dayCandles, 0);
  EXPECT_EQ(*ticks, 0);
  EXPECT_EQ(*times, 0);
  EXPECT_EQ(SPItems().Count(), 0);
  // The terminate frame in the table has no text element at all, unlike the empty text that does
  // end the program.
  EXPECT_FALSE(QuitRequested());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(ClientCoreDispatchTest, ElementsOfTheWrongKindRaiseAndChangeNothing) {
  LoadMaster();
  const std::string stocksBefore = StockItems().ToJA().dump();
  const auto changes = Count<TMsgCustomItemChange>();
  struct Case {
    int code;
    const char* data;
  };
  // These frames are long enough but hold a wrong kind in some place, such as text for an item
  // array, an array for the change type or an object for a record. Length is answered by dropping
  // the frame, kind by an exception.
  const Case kCases[] = {
      {24, R"([0,"005930","not an array"])"}, {24, R"([[0],"005930",[]])"},
      {130, R"(["005930",{"F":1}])"},          {196, R"([22,"005930",0,"item"])"},
      {192, R"([[22],[]])"},                   {198, R"([142,"005930",["005930","",[]],"x"])"},
      {220, R"(["005930",1,7])"},             {70, R"([["005930"],[1,2,3,4]])"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.data);
    // The exception leaves the dispatch, so whoever calls it with data from outside has to catch
    // it, as DocumentRoad does below.
    EXPECT_THROW(Pub(c.code, c.data), std::exception);
  }
  // Raising must come before the first write, or a record would be left half changed.
  EXPECT_EQ(StockItems().ToJA().dump(), stocksBefore);
  EXPECT_EQ(*changes, 0);
}

TEST_F(ClientCoreDispatchTest, UnknownCodesAndTheWrongTransportFormAreIgnored) {
  LoadMaster();
  const auto stockChanges = Count<TMsgStockItemChange>();
  // Code 250 has no handler in either form. The frames after it have known codes but come in the
  // form that the code does not accept: 28 and 272 as publishes, 64 and 220 as commands.
  Cmd(250, "[1,2]");
  Pub(250, "[1,2]");
  Pub(28, "[0,\"035720\"," + SimpleStock("035720", "카카오") + "]");
  Pub(272, R"([[["005930"]]])");
  Cmd(64, R"(["005930",2,["005930",[]]])");
  Cmd(220, R"(["005930",1,[55.5,66.5]])");
  // Handed directly to ProcessCmd, since the data is an object and not the array that the commands
  // expect.
  core_->ProcessCmd(24, Json(R"({"not":"an array"})"));
  // Both wrongly sent master frames would show in this number: 28 would make it 3 and the compact
  // master 1.
  EXPECT_EQ(StockItems().Count(), 2);
  EXPECT_EQ(*stockChanges, 0);
  EXPECT_EQ(Stock("005930")->StockScoreData().ChartScore, 0);
}

}  // namespace

namespace {

// ----- The fast road of the data websocket -----

// The lists of the records that read from the fast parser, as text.
std::string FrameListsText() {
  // Joined in a fixed order, so one string comparison covers the content and the order of the
  // items in seven lists.
  return SDI::TopMarketCapItemsAll().ToJson(true) + SDI::TarvelnItems().ToJson(true) +
         SDI::IndexSPSimpleItems().ToJson(true) + SDI::KWFilterItems().ToJson(true) +
         SDI::MChartDataItemsKospi().ToJson(true) + SDI::ExpertItems().ToJson(true) +
         SDI::TotalPickUpItems().ToJson(true);
}
// Has to name the same lists as FrameListsText; one left out here would carry items from the first
// run into the second and spoil the comparison.
void ClearFrameLists() {
  SDI::TopMarketCapItemsAll().Clear(true);
  SDI::TarvelnItems().Clear(true);
  SDI::IndexSPSimpleItems().Clear(true);
  SDI::KWFilterItems().Clear(true);
  SDI::MChartDataItemsKospi().Clear(true);
  SDI::ExpertItems().Clear(true);
  SDI::TotalPickUpItems().Clear(true);
}

// As the data websocket reads a frame without the fast road; a malformed one is dropped.
void DocumentRoad(TClientCore& core, const std::string& text) {
  // The catch covers parsing, classifying and dispatch alike, so a frame that raises in any of
  // them is dropped and the run goes on.
  try {
    const TJsonArray frame = ParseJsonTextOrThrow(text);
    const TFrameParts parts = ClassifyFrame(frame, TFrameTransport::ftWebSocket);
    if (parts.Kind == TFrameKind::fkCommand) core.ProcessCmd(parts.Cmd, *parts.Data);
    // A channel frame counts only with the publish command; its inner command and channel id are
    // then passed on separately.
    if (parts.Kind == TFrameKind::fkChannel && parts.Cmd == ProtoCmd::kChannelPublish)
      core.ProcessChannelPublish(parts.ChannelId, parts.DataCmd, *parts.Data);
  } catch (const std::exception&) {
  }
}

// The frames run twice. First each is offered to the fast road and, if refused, given to the
// document road; then the lists are cleared and the document road takes them all. The text of the
// lists must agree after every frame, so both the choice of road and its effect are pinned.
TEST_F(ClientCoreDispatchTest, FrameRoadLeavesTheListsAsTheDocumentRoadDoes) {
  struct Case {
    const char* frame;
    bool fast;  // taken by the fast road
  };
  // Refused are, among others, whole lists (192), a DataId without fast reading (22), a DataId
  // sent as text, change type 7, a word where a number belongs, and text after the closing
  // bracket. Numbers in quotes, short records and blanks between elements are taken. One channel
  // name contains an escaped quote followed by ,192: a scan that ended the name there would read
  // the wrong command.
  const Case kCases[] = {
      {R"([196,[160,"005930",0,["005930",100,1]]])", true},
      {R"([196,[160,"005930",1,["005930",200,"2"]]])", true},
      {R"([3,"CD",196,[160,"000660",0,["000660",18446744073709551615,2]]])", true},
      {R"([198,[160,"035720",["035720",5,3],0]])", true},
      {R"([196,[160,"000660",2,null]])", true},
      {R"([196,[160,"005930",2,"text"]])", true},
      {R"([196,[160,"035720",1,["035720","no number",3]]])", false},
      {R"([196,[160,"035720",1,["035720"]]])", true},
      {R"([196,[160,"035720",7,["035720",1,1]]])", false},
      {R"([196,[160,"035720",0,"not an array"]])", false},
      {R"([196,["160","035720",0,["035720",1,1]]])", false},
      {R"([198,[160,"035720",["035720",1,1],"x"]])", false},
      {R"([198,[160,"035720",["035720",{},1],0]])", false},
      {R"([196,[228,"005930",0,["005930","2026-01-05T00:30:00.000Z",100,90,0]]])", true},
      {R"([196,[228,"005930",0,["005930","no date",100,90,0]]])", false},
      {R"([198,[236,"1",[1,2500.5,-3,-0.1,1210,-300,2490,2510,2480,2503],0]])", true},
      {R"([198,[236,"1",[1,2501.5,-3,-0.1,1310,-300,2490,2510,2480,2503],0]])", true},
      {R"([196,[240,"e1|3|",0,["e1",3,"돌파","api"]]])", true},
      // Read into the record the frame before used: none of its values may stay.
      {R"([196,[240,"e1|4|",0,["e1",4,"급등"]]])", true},
      {R"([196,[240,"e1|5|",0,["e2","five","급락","api"]]])", false},
      {R"([196,[240,"e1|6|",0,["e1",6]]])", true},
      {R"([196,[240,"e1|3|",2,["e1",3]]])", true},
      {R"([196,[510,"0931",0,["0931",2501]]])", true},
      {R"([196,[510,"0930",0,["0930",2500,1]]])", true},
      {R"([196,[60,"e1",0,["e1","Kim","","[[\"005930\",1]]",2]]])", true},
      {R"([198,[226,"005930",["005930",2,"true",0,1],0]])", true},
      {R"([196,[22,"005930",0,["005930",1]]])", false},
      {R"([192,[160,[["005930",1,1]]]])", false},
      {R"([196,[160,"005930",0,["005930",100,1]]] x)", false},
      {R"( [ 196 , [160,"005930",0,["005930",300,1]]])", true},
      {R"([3,"C\",192",198,[160,"035720",["035720",6,3],0]])", true},
      {R"([3,"CD",192,[160,[["005930",1,1]]]])", false},
  };
  std::vector<std::string> fastRoad;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.frame);
    // As the websocket's reader hands the text over, with the parser's padding room after it.
    const bool taken = Core().ProcessFrameText(Data::Types::PaddedFrameText(c.frame));
    EXPECT_EQ(taken, c.fast);
    // The document road reads the refused frame from its beginning, so the refusal must not have
    // changed a list; a half applied frame would show in the comparison below.
    if (!taken) DocumentRoad(Core(), c.frame);
    // Kept after each frame and not just at the end, so a difference points at the frame that
    // caused it and cannot be covered up by a later one.
    fastRoad.push_back(FrameListsText());
  }
  // Both runs must start from empty lists, otherwise an add in the second run would meet the item
  // left by the first.
  ClearFrameLists();
  for (size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(kCases[i].frame);
    DocumentRoad(Core(), kCases[i].frame);
    // Index i matches the frame to the text stored after it in the first run, so both loops must
    // go through the table in the same order.
    EXPECT_EQ(FrameListsText(), fastRoad[i]);
  }
}

}  // namespace
