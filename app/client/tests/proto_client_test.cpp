/*
 * Connects a TProtoClient to a loopback server and compares the text frames that arrive there with
 * the expected JSON. One table of sender calls, built by SenderCases, serves two tests: on an open
 * connection each call must give exactly its listed frames, and while the link is inactive,
 * connecting or lost the same calls must leave nothing behind. Both tests then send a marker
 * command, because the absence of a frame cannot be waited for but a later frame can. A last test
 * checks the shared client object and its default address.
 */
#include "app/client/proto_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/sp_items.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "platform/singletons.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using Data::Types::TMarketTimeType;

// Expected payloads that are built from objects get their text here, in the same compact form as
// the literals in the table. Frames are compared as strings, so equal JSON with other spacing
// would still fail.
std::string Text(const TJsonArray& ja) { return TMyProtocols::ToText(ja); }

// The client is inactive after SetUp, so a test decides itself when the connection is opened and
// can also send before that.
class ProtoClientTest : public ::testing::Test {
 protected:
  // The port is known only once the server runs, and it has to be set before SetActive opens the
  // connection. If the assertion fails, the test body is skipped instead of waiting for a server
  // that is not there.
  void SetUp() override {
    ASSERT_TRUE(server_.IsRunning());
    client_ = std::make_unique<TProtoClient>(&vloop_.Loop());
    client_->WSClient().SetServerPort(server_.Port());
    client_->WSClient().SetURLParameterText("$TAVU$");
  }
  void TearDown() override {
    // The client goes first, while the loop whose address it was given still exists and before the
    // singletons are reset.
    client_.reset();
    platform::ResetForTesting();  // the list singletons the senders read
  }

  // Turns the loop until the condition holds; false means that it did not come to hold. Callers
  // assert the result, since the checks after it rely on the state that was waited for.
  template <class Condition>
  bool WaitFor(Condition&& condition) {
    return tavu_testing::RunUntil(vloop_.Loop(), std::forward<Condition>(condition));
  }
  // SetActive only starts the connection. It is up when the loop has run far enough for
  // IsConnected to turn true.
  bool Connect() {
    client_->SetActive(true);
    return WaitFor([&] { return client_->IsConnected(); });
  }

  // Members are destroyed in reverse order, so the folder and the loop are made before the server
  // and the client and go after them.
  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop vloop_;
  tavu_testing::LoopbackAppServer server_;
  std::unique_ptr<TProtoClient> client_;
};

struct SenderCase {
  const char* name;
  std::function<void(TProtoClient&)> send;
  // The frames in the order they must arrive. An empty list means that the call must send nothing,
  // as in "24 none" and "29 unknown".
  std::vector<std::string> frames;
};

// Builds the table and fills the stock and SP lists that some senders read. It can be called
// repeatedly, also after the lists were reset: the statics are built once, the stock is added only
// when absent, and the SP entry is added or updated. Change types appear in the frames as numbers:
// icAdd as 0, icUpdate as 1 and icRemove as 2.
std::vector<SenderCase> SenderCases() {
  using P = TProtoClient;
  // The samples are static because the lambdas run after this function has returned and pass their
  // addresses on. A lambda can also name a static without capturing it.
  static const TJsonArray items = TJsonArray::parse(R"([["005930",1],["000660",2]])");
  static const TJsonArray item = TJsonArray::parse(R"(["005930",1])");
  static const TJsonArray ids = TJsonArray::parse(R"(["A","B"])");
  static Data::Types::TSPData sp = [] {
    Data::Types::TSPData d;
    d.S = "005930";
    d.F = 100;
    return d;
  }();
  static const Data::Types::TNetCheData che =
      Data::Types::TNetCheData::Create("005930", 0, 1, 3, 1, 2, 10, 20);
  // The price in frame 29 comes from the candle and not from SP: the first candle value 46000.5
  // gives [29,["005930",46000.5]], while SP is 100. The fraction shows that the price is not
  // rounded.
  static Data::Types::TStockData stock = [] {
    Data::Types::TStockData d;
    d.S = "005930";
    d.SP = 100;
    Data::Types::TCandle c = Data::Types::TCandle::Create(46000.5, 100, 100, 100, 100, 1, 1);
    d.SetCandle(c);
    return d;
  }();
  // Without a candle there is no price to send, and the frame holds the code alone:
  // [29,["000660"]]. A null pointer differs from this, since it gives no frame.
  static Data::Types::TStockData unpriced = [] {
    Data::Types::TStockData d;
    d.S = "000660";
    return d;
  }();
  // These samples keep their default values. Their expected text comes from their own ToJA, so the
  // cases check the command number and the wrapping around the payload, not the payload's fields.
  static const Data::Types::TFinanceData finance;
  static const Data::Types::TStockFinanceData stockFinance;
  static const Data::Types::TMarketStatusData status;
  static const Data::Types::TMarketTimeData times;
  static const TLoginReqWS login =
      TLoginReqWS::Create("u1", "pw", false, "{G}", "1.14.11.0", 0);
  // Frame 330 carries UTC. Starting from 09:00:00.005 UTC and converting to local time makes the
  // expected text "2026-01-05T09:00:00.005Z" hold in whatever time zone the test runs.
  const platform::TDateTime local =
      platform::UniversalToLocal(platform::EncodeDateTime(2026, 1, 5, 9, 0, 0, 5));

  const std::string spJA = Text(sp.ToJA());
  // The whole-list senders read these lists.
  if (!StockItems().Exists("005930")) {
    const TJsonArray stockJA = TJsonArray::parse(
        R"(["005930","삼성전자",[0,100,100,100,100,1,1],1,100,100,130,70,0,0,0,0,0])");
    StockItems().StockItem("005930", true, &stockJA);
  }
  SPItems().AddOrUpdate(sp);
  // The lists are captured after both entries are in, because the senders read the live lists
  // later. A change to a list between here and the send would make frames 22, 32 or 202 differ
  // from the expectation.
  const TJsonArray master = StockItems().ToJA();
  const TJsonArray spItems = SPItems().ToJA();
  const TJsonArray themes = StockThemesCore().ToJA();
  // A plain frame is [number,payload], with [] when there is nothing to pass. The publish case
  // puts a channel prefix in front: [3,"CP",34,[...]]. A null list is not treated alike
  // everywhere: 22 and 202 send an empty payload, 32 sends nothing. Codes "1", "2" and "3" in "194
  // all" give three frames whose last value is 0, 0 and 1, so the final request is marked.
  return {
      {"20", [](P& c) { c.SendReqStockItems(); }, {"[20,[]]"}},
      {"22", [](P& c) { c.SendStockItems(&StockItems()); }, {"[22," + Text(master) + "]"}},
      {"22 none", [](P& c) { c.SendStockItems(nullptr); }, {"[22,[]]"}},
      {"24", [](P& c) { c.SendStockItemChange(TItemChangeType::icUpdate, "005930", &item); },
       {R"([24,[1,"005930",["005930",1]]])"}},
      {"24 none", [](P& c) { c.SendStockItemChange(TItemChangeType::icAdd, "1", nullptr); }, {}},
      {"26", [](P& c) { c.SendReqStockItemsSimple(); }, {"[26,[]]"}},
      {"29", [](P& c) { c.SendReqStockItemSimple("005930", &stock); },
       {R"([29,["005930",46000.5]])"}},
      {"29 unpriced", [](P& c) { c.SendReqStockItemSimple("000660", &unpriced); },
       {R"([29,["000660"]])"}},
      {"29 unknown", [](P& c) { c.SendReqStockItemSimple("999999", nullptr); }, {}},
      {"30", [](P& c) { c.SendReqSPItems(); }, {"[30,[]]"}},
      {"32", [](P& c) { c.SendSPItems(&SPItems()); }, {"[32," + Text(spItems) + "]"}},
      {"32 none", [](P& c) { c.SendSPItems(nullptr); }, {}},
      {"34", [](P& c) { c.SendSPItemChange(TItemChangeType::icAdd, &sp); },
       {"[34,[0,\"005930\"," + spJA + "]]"}},
      {"34 publish", [](P& c) { c.SendChannelSPItemChange(TItemChangeType::icAdd, &sp); },
       {"[3,\"CP\",34,[0,\"005930\"," + spJA + "]]"}},
      {"40", [](P& c) { c.SendNetCheData(che); }, {"[40," + Text(che.ToJA()) + "]"}},
      {"54", [](P& c) { c.SendReqDayCandles("005930"); }, {R"([54,["005930"]])"}},
      {"56", [](P& c) { c.SendReqDayCandlesMini("005930", 30); }, {R"([56,["005930",30]])"}},
      {"60", [](P& c) { c.SendReqDayMAItems(); }, {"[60,[]]"}},
      {"80", [](P& c) { c.SendReqPredDayCandle("005930"); }, {R"([80,["005930"]])"}},
      {"84", [](P& c) { c.SendReqPrevDayCandles(); }, {"[84,[]]"}},
      {"90", [](P& c) { c.SendFinanceData("005930", finance); },
       {"[90,[\"005930\"," + Text(finance.ToJA()) + "]]"}},
      {"92", [](P& c) { c.SendStockFinanceData("005930", stockFinance); },
       {"[92,[\"005930\"," + Text(stockFinance.ToJA()) + "]]"}},
      {"100", [](P& c) { c.SendReqWhiteCL(); }, {"[100,[]]"}},
      {"110", [](P& c) { c.SendReqBlackList(); }, {"[110,[]]"}},
      {"130", [](P& c) { c.SendStockSPItemUpdate("005930", sp); },
       {"[130,[\"005930\"," + spJA + "]]"}},
      {"150", [](P& c) { c.SendReqSPLogicItems(); }, {"[150,[]]"}},
      {"152", [](P& c) { c.SendSPLogicItems(); }, {"[152,[]]"}},
      {"154", [](P& c) { c.SendSPLogicItemChange("005930", TItemChangeType::icRemove, &item); },
       {R"([154,["005930",2,["005930",1]]])"}},
      {"160", [](P& c) { c.SendReqVPLogicItems(); }, {"[160,[]]"}},
      {"162", [](P& c) { c.SendVPLogicItems(); }, {"[162,[]]"}},
      {"164", [](P& c) { c.SendVPLogicItemChange("005930", TItemChangeType::icAdd, nullptr); },
       {R"([164,["005930",0,[]]])"}},
      {"170", [](P& c) { c.SendReqMarketStatusData(); }, {"[170,[]]"}},
      {"172", [](P& c) { c.SendMarketStatusData(status); }, {"[172," + Text(status.ToJA()) + "]"}},
      {"180", [](P& c) { c.SendClearData(); }, {"[180,[]]"}},
      {"190", [](P& c) { c.SendReqDataItems(120, 30, &ids); }, {R"([190,[120,30,["A","B"]]])"}},
      {"190 no array", [](P& c) { c.SendReqDataItems(242, nullptr); }, {"[190,[242,0]]"}},
      {"190 daily", [](P& c) { c.SendReqDailySPItems(60); }, {"[190,[16,60]]"}},
      {"190 filter", [](P& c) { c.SendCmdKWFilterStockItemsReq(&ids); },
       {R"([190,[242,0,["A","B"]]])"}},
      {"190 filter ids", [](P& c) { c.SendCmdKWFilterStockItemsReq({"A", "B"}); },
       {R"([190,[242,0,["A","B"]]])"}},
      {"192", [](P& c) { c.SendDataItems(10, &items); }, {"[192,[10," + Text(items) + "]]"}},
      {"194", [](P& c) { c.SendReqDataItem(100, "005930", 0); }, {R"([194,[100,"005930",0]])"}},
      {"194 all", [](P& c) { c.SendReqDailySPItemAll({"1", "2", "3"}); },
       {R"([194,[16,"1",0]])", R"([194,[16,"2",0]])", R"([194,[16,"3",1]])"}},
      {"196", [](P& c) { c.SendDataItemChange(136, "", TItemChangeType::icAdd, &item); },
       {R"([196,[136,"",0,["005930",1]]])"}},
      {"200", [](P& c) { c.SendReqStockThemes(); }, {"[200,[]]"}},
      {"202", [](P& c) { c.SendStockThemes(&StockThemesCore()); }, {"[202," + Text(themes) + "]"}},
      {"202 none", [](P& c) { c.SendStockThemes(nullptr); }, {"[202,[]]"}},
      {"210", [](P& c) { c.SendReqCRRankLogicItems(); }, {"[210,[]]"}},
      {"212", [](P& c) { c.SendCRRankLogicItems(); }, {"[212,[]]"}},
      {"214", [](P& c) { c.SendCRRankLogicItemChange("005930", TItemChangeType::icAdd, &item); },
       {R"([214,["005930",0,["005930",1]]])"}},
      {"215", [](P& c) { c.SendReqVolRankLogicItems(); }, {"[215,[]]"}},
      {"216", [](P& c) { c.SendVolRankLogicItems(); }, {"[216,[]]"}},
      {"217", [](P& c) { c.SendVolRankLogicItemChange("005930", TItemChangeType::icAdd, &item); },
       {R"([217,["005930",0,["005930",1]]])"}},
      {"220", [](P& c) { c.SendValueChange("005930", 1, &item); },
       {R"([220,["005930",1,["005930",1]]])"}},
      {"230", [](P& c) { c.SendEchoTest("hi", 2); }, {R"([230,["hi",2]])"}},
      {"260", [](P& c) { c.SendTermiateApp("bye"); }, {R"([260,["bye"]])"}},
      {"270", [](P& c) { c.SendReqStockItemsCompact(); }, {"[270,[]]"}},
      {"280", [](P& c) { c.SendUpdateStockItemStdPrice("005930", 70000); },
       {R"([280,["005930",70000]])"}},
      {"290", [](P& c) { c.SendLoginReq(login); }, {"[290," + Text(login.ToJA()) + "]"}},
      {"330", [local](P& c) { c.SendReqTime(local); }, {R"([330,["2026-01-05T09:00:00.005Z"]])"}},
      {"340", [](P& c) { c.SendReqMarketTimeType(); }, {"[340,[]]"}},
      {"342", [](P& c) { c.SendReqMarketTimeTypeUpdate(TMarketTimeType::mtOpen, times); },
       {"[342,[4," + Text(times.ToJA()) + "]]"}},
      {"354", [](P& c) { c.SendLogout("u1"); }, {R"([354,["u1"]])"}},
      {"raw text", [](P& c) { c.SendProtocol(std::string_view("[999,[]]")); }, {"[999,[]]"}},
      {"raw frame", [](P& c) {
         // The frame lives only inside this lambda while the server reads the text later, so
         // SendProtocol must be done with the pointer when it returns.
         const TJsonArray frame = TMyProtocols::NewCmdJA(998);
         c.SendProtocol(&frame);
       }, {"[998,[]]"}},
      {"raw null", [](P& c) { c.SendProtocol(static_cast<const TJsonArray*>(nullptr)); }, {}},
  };
}

TEST_F(ProtoClientTest, EverySenderProducesItsFrame) {
  ASSERT_TRUE(Connect());
  for (const SenderCase& c : SenderCases()) {
    SCOPED_TRACE(c.name);
    // Drops the frames and the marker of the case before, so that the count below starts from
    // zero.
    server_.ClearFrames();
    c.send(*client_);
    client_->SendCmd(1000);  // a marker behind the case's frames
    // The wait covers the marker too: three frames in "194 all" mean waiting for four, and a
    // silent case waits for one. Using >= lets a surplus frame end the wait as well, and the
    // comparison of the whole list then reports it.
    ASSERT_TRUE(WaitFor([&] { return server_.FrameCount() >= c.frames.size() + 1; }));
    std::vector<std::string> expected = c.frames;
    expected.push_back("[1000,[]]");
    EXPECT_EQ(server_.Frames(), expected);
  }
}

// Walks through the three states without a connection and sends the whole table in each. A sender
// that queued its frame for later would show up in the final comparison, ahead of a marker.
TEST_F(ProtoClientTest, NothingIsSentWhileTheConnectionIsDown) {
  for (const SenderCase& c : SenderCases()) c.send(*client_);  // inactive
  client_->SetActive(true);
  // The loop has not been turned since SetActive, so the connection is still being set up during
  // this pass.
  for (const SenderCase& c : SenderCases()) c.send(*client_);  // connecting
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  client_->SendCmd(1000);
  ASSERT_TRUE(WaitFor([&] { return server_.FrameCount() >= 1; }));

  server_.DropConnections();
  // The client learns of the drop only when the loop runs. Without this wait the next pass could
  // still meet a client that believes it is connected.
  ASSERT_TRUE(WaitFor([&] { return !client_->IsConnected(); }));
  for (const SenderCase& c : SenderCases()) c.send(*client_);  // lost
  // No second SetActive is needed, as the client reconnects by itself. Moving the virtual clock
  // ten seconds gives it the time for that without a real delay.
  vloop_.Advance(10s);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  client_->SendCmd(1001);
  ASSERT_TRUE(WaitFor([&] { return server_.FrameCount() >= 2; }));
  // The frames were not cleared in this test, so the list spans both connections: one marker from
  // before the drop and one from after it.
  EXPECT_EQ(server_.Frames(), (std::vector<std::string>{"[1000,[]]", "[1001,[]]"}));
}

TEST(ProtoClientSingleton, IsOneObjectUntilFinalization) {
  // Declared first, so the loop exists before the shared client is created and is still there when
  // the reset below runs.
  tavu_testing::VirtualLoop vloop;
  TProtoClient& first = ProtoClient();
  EXPECT_EQ(&first, &ProtoClient());
  EXPECT_EQ(first.NetLibType(), TNetLibType::ntWS);
  // The address a client has when nothing configures it; the fixture above replaces the port and
  // the parameter text.
  EXPECT_EQ(first.WSClient().ServerPort(), 8080);
  EXPECT_EQ(first.WSClient().ServerHost(), "127.0.0.1");
  EXPECT_EQ(first.WSClient().URLParameterText(), "/WS");
  platform::ResetForTesting();
}

}  // namespace
