// The client core against the loopback application server's demo mode and a real mosquitto: any
// user logs in, the generated master and the first lists arrive whole, and ticks, stock changes
// and pushes come over the broker. The demo's data come from its seed.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/mqtt_client.h"
#include "app/client/mqtt_client_base.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/client/tests/client_core_test_support.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/daily_series_lists.h"
#include "app/foundation/data/index_day_charts.h"
#include "app/foundation/data/logic_items.h"
#include "app/foundation/data/login_push_types.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/shared_lists.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_themes.h"
#include "app/foundation/event_bus_ex.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "testing/mosquitto_broker.h"
#include "testing/peers/appserver/demo_lists.h"
#include "testing/peers/appserver/demo_server.h"
#include "testing/run_until.h"

namespace {

using client_core_test::ClientCoreTestBase;
using client_core_test::LoginWindowPart;

class DemoServerTest : public ClientCoreTestBase {
 protected:
  DemoServerTest()
      : account_(TMQTTAccountSettings::Defaults()), broker_(account_.UserName, account_.Password) {}

  void SetUp() override {
    ClientCoreTestBase::SetUp();
    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    tavu_testing::DemoServerOptions options;
    options.MQTTPort = broker_.Port();
    options.MQTTUserName = account_.UserName;
    options.MQTTPassword = account_.Password;
    options.TickIntervalMs = 20;
    options.TicksPerStockChange = 2;
    options.TicksPerPush = 5;
    // The lists dated by the core's clock, so that none lies in its future.
    options.Today = platform::Now();
    demo_ = std::make_unique<tavu_testing::DemoAppServer>(options);
    ASSERT_TRUE(demo_->Start()) << demo_->Error();
    TServerSettings& settings = ServerSettings();
    settings.Host = "127.0.0.1";
    settings.DataWebSocketPort = demo_->DataPort();
    settings.MemberWebSocketPort = demo_->MemberPort();
    settings.MQTTPort = broker_.Port();
    settings.HttpPort = demo_->HttpPort();
  }

  void TearDown() override {
    ExpectNoLineContains(account_.Password);
    ClientCoreTestBase::TearDown();
    demo_.reset();
  }

  template <class Condition>
  bool WaitFor(Condition&& condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return tavu_testing::RunUntil(vloop_.Loop(), std::forward<Condition>(condition), limit);
  }
  // Signs a user in once both links are up; true when the login window closed and the whole
  // master arrived.
  bool LogInAndReceiveTheMaster(LoginWindowPart& login) {
    if (!WaitFor([] { return JOClientCore().IsConnected() && ProtoClient().IsConnected(); })) {
      return false;
    }
    login.PostLogin("demo-user-7");
    return WaitFor([&] {
      return login.Closed && StockItems().Count() == tavu_testing::DemoAppServer::StockCount(1);
    });
  }

  TMQTTAccountSettings account_;
  tavu_testing::MosquittoBroker broker_;
  std::unique_ptr<tavu_testing::DemoAppServer> demo_;
};

TEST_F(DemoServerTest, AnyUserLogsInAndReceivesTheMasterTicksAndPushes) {
  std::set<std::string> ticked;
  OnMessage<TMsgCheDataRemote>([&](const TMsgCheDataRemote& m) { ticked.insert(m.Value().SC); });
  const auto pushes = Count<TMsgPush>();
  TClientCore& core = MakeCore();
  LoginWindowPart login(core);
  ASSERT_TRUE(WaitFor([] { return JOClientCore().IsConnected() && ProtoClient().IsConnected(); }));
  login.PostLogin("demo-user-7");
  ASSERT_TRUE(WaitFor([&] {
    return login.Closed && StockItems().Count() == tavu_testing::DemoAppServer::StockCount(1) &&
           MQTTClient().IsConnected();
  }));
  EXPECT_EQ(core.UserId(), "demo-user-7");

  const TStockItemPtr kospi = StockItems().Find("000010");
  const TStockItemPtr kosdaq = StockItems().Find("200010");
  ASSERT_TRUE(kospi && kosdaq);
  EXPECT_EQ(kospi->StockData().MT, Data::Types::TMarketType::mtKOSPI);
  EXPECT_EQ(kosdaq->StockData().MT, Data::Types::TMarketType::mtKOSDAQ);
  EXPECT_FALSE(kospi->StockName().empty());
  EXPECT_GT(kospi->StockData().SP, 0);

  std::vector<TMsgPush> received;
  OnMessage<TMsgPush>([&](const TMsgPush& m) { received.push_back(m); });
  ASSERT_TRUE(WaitFor([&] { return ticked.size() >= 10 && !received.empty(); }));
  for (const std::string& code : ticked) EXPECT_TRUE(StockItems().Find(code)) << code;
  // A push as the push road carries it: its sender group and time, and the push list keeps it.
  EXPECT_EQ(received.front().Title, "데모 알림");
  EXPECT_FALSE(received.front().GroupName.empty());
  EXPECT_GT(received.front().PushTime, 0);
  // The list's records are at hand while its answer is handled.
  size_t listed = 0;
  std::string newestTitle, newestGroup;
  EventBusEx().Subscribe<Protocols::TRecvPushListResp>(
      this, [&](const TEventBusEx<Protocols::TRecvPushListResp>&) {
        const TJsonObject* answer = JOClientCore().RecvPushListJO();
        if (answer == nullptr || !answer->is_object() || !answer->contains("+")) return;
        const TJsonObject& records = (*answer)["+"];
        listed = records.size();
        if (listed == 0) return;
        newestTitle = records[0].value("pti", "");
        newestGroup = records[0].value("gn", "");
      });
  TEventBusEx<void>::Post(Protocols::TRecvPushListReq{"demo-user-7"});
  const bool answered = WaitFor([&] { return listed > 0; });
  EventBusEx().Unregister(this);
  ASSERT_TRUE(answered);
  EXPECT_EQ(newestTitle, "데모 알림");
  EXPECT_EQ(newestGroup, received.front().GroupName);
  (void)pushes;
}

// The keyword search window's search: the stocks whose names hold every word of the text.
TEST_F(DemoServerTest, TheStockSearchFindsTheStocksWhoseNamesHoldEveryWord) {
  TClientCore& core = MakeCore();
  LoginWindowPart login(core);
  ASSERT_TRUE(LogInAndReceiveTheMaster(login));
  std::map<std::string, std::vector<std::string>> found;
  EventBusEx().Subscribe<Protocols::TSearchStockResp>(
      this, [&](const TEventBusEx<Protocols::TSearchStockResp>& event) {
        found[event.Data().Req.SearchText] = event.Data().StockCodes;
      });
  for (const char* text : {"전자", "전자 솔루션", "없는말"}) {
    JOClientCore().SendSearchStock("demo-user-7", "form1", text);
  }
  const bool answered = WaitFor([&] { return found.size() == 3; });
  EventBusEx().Unregister(this);
  ASSERT_TRUE(answered);
  EXPECT_TRUE(found["없는말"].empty());
  ASSERT_FALSE(found["전자 솔루션"].empty());
  EXPECT_LT(found["전자 솔루션"].size(), found["전자"].size());
  for (const auto& [text, codes] : found) {
    for (const std::string& code : codes) {
      const std::string name = StockItems().StockName(code);
      EXPECT_NE(name.find("전자"), std::string::npos) << code << " " << name;
      if (text == "전자 솔루션") {
        EXPECT_NE(name.find("솔루션"), std::string::npos) << name;
      }
    }
  }
}

TEST(DemoServerPages, EveryWebWindowFindsItsPageSpeakingItsCalls) {
  struct Case {
    const char* path;  // as the windows ask for it
    const char* call;  // what the window calls on the page
  };
  const Case kCases[] = {
      {"/Tavu/treemap.html?chart=crRank&ts=1", "function loadData("},
      {"/Tavu/Chart/real_Jisu_Chart.html", "function processApp2Web("},
      {"/Tavu/Chart/real_index_Chart.html", "function processApp2Web("},
      {"/Tavu/Chart/IndexMChart.html", "function loadItems("},
      {"/Tavu/Chart/IndexSPMChart.html", "function loadItems("},
      {"/TAVU/LiveStream/index.html?202612160905", "function addStreamItems("},
      {"/TAVU/LiveStream/player.html", "<body"},
      {"/TAVU/msg/msg.html?v=1", "window.tavuMsg"},
      {"/TAVU/msg/viewer.html", "showImage"},
      {"/AIProgram/APILogin.html", "<body"},
      // The maker's web site: the login window's page and the pages the program links to.
      {"/", "TAVU"},
      {"/theme/s007/index/company_01.php?dev=oper", "TAVU 모의 서버"},
      {"/theme/s007/index/leave.php", "TAVU 모의 서버"},
      {"/bbs/board.php?bo_table=web_notice&page=", "TAVU 모의 서버"},
      // The company page of any stock of the master.
      {"/TAVU/DataFiles/StockInfo/005930.html?1234", "삼성전자"},
  };
  tavu_testing::DemoAppServer demo({});
  ASSERT_TRUE(demo.Start()) << demo.Error();
  httplib::Client http("127.0.0.1", demo.HttpPort());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const auto reply = http.Get(c.path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find(c.call), std::string::npos);
    EXPECT_EQ(reply->body.find("Not Found"), std::string::npos);
  }
}

// Reads an 8-bit RGBA PNG of one IDAT chunk, as the demo writes its pictures: false for any
// other form.
bool ReadRgbaPng(const std::string& png, uint32_t& width, uint32_t& height,
                 std::string& pixels) {
  const auto word = [&png](size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png[at + i]);
    return value;
  };
  if (png.size() < 8 + 25 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0 || png.compare(24, 2, "\x08\x06") != 0) {
    return false;
  }
  width = word(16);
  height = word(20);
  const size_t idat = png.find("IDAT");
  if (idat == std::string::npos || idat < 4) return false;
  const uint32_t packedSize = word(idat - 4);
  std::string rows(static_cast<size_t>(height) * (1 + 4 * width), '\0');
  uLongf rowsSize = static_cast<uLongf>(rows.size());
  if (idat + 4 + packedSize > png.size() ||
      uncompress(reinterpret_cast<Bytef*>(rows.data()), &rowsSize,
                 reinterpret_cast<const Bytef*>(png.data() + idat + 4), packedSize) != Z_OK ||
      rowsSize != rows.size()) {
    return false;
  }
  pixels.clear();
  for (uint32_t y = 0; y < height; ++y) {
    const size_t row = static_cast<size_t>(y) * (1 + 4 * width);
    if (rows[row] != '\0') return false;  // unfiltered rows only
    pixels.append(rows, row + 1, 4 * static_cast<size_t>(width));
  }
  return true;
}

// Each picture the messenger asks the demo for (its company's, its experts', the defaults it
// falls back to and the market briefing's) is a disc: clear in the corners, solid in the middle.
TEST(DemoServerPages, EveryMessengerIconIsAPicture) {
  tavu_testing::DemoAppServer demo({});
  ASSERT_TRUE(demo.Start()) << demo.Error();
  httplib::Client http("127.0.0.1", demo.HttpPort());
  std::set<std::string> colours;
  for (const char* file : {"cp-CP1.png", "xp-E1.png", "xp-E2.png", "cp.png", "xp.png", "mc.png"}) {
    SCOPED_TRACE(file);
    const std::string path = std::string("/TAVU/msg/icons/") + file;
    const auto head = http.Head(path);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);  // the messenger's check of an icon
    const auto reply = http.Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "image/png");
    uint32_t width = 0, height = 0;
    std::string pixels;
    ASSERT_TRUE(ReadRgbaPng(reply->body, width, height, pixels));
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(height, 32u);
    const auto alpha = [&](uint32_t x, uint32_t y) {
      return static_cast<unsigned char>(pixels[(y * width + x) * 4 + 3]);
    };
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(width - 1, height - 1), 0);
    EXPECT_EQ(alpha(width / 2, height / 2), 255);
    colours.insert(pixels.substr((height / 2 * width + width / 2) * 4, 3));
  }
  EXPECT_EQ(colours.size(), 6u);  // each its own colour
}

TEST(DemoServerData, PushesComeNoMoreThanEveryTenMinutesByDefault) {
  const tavu_testing::DemoServerOptions options;
  EXPECT_GE(static_cast<int64_t>(options.TicksPerPush) * options.TickIntervalMs, 10 * 60 * 1000);
}

// The push list is the member server's record of what it pushed: the pushes that arrived, each
// with its sender and a time the list reads, and no placeholder.
TEST_F(DemoServerTest, ThePushListNamesThePushesThatArrived) {
  std::vector<TMsgPush> pushes;
  OnMessage<TMsgPush>([&](const TMsgPush& m) { pushes.push_back(m); });
  TClientCore& core = MakeCore();
  LoginWindowPart login(core);
  ASSERT_TRUE(WaitFor([] { return JOClientCore().IsConnected() && ProtoClient().IsConnected(); }));
  login.PostLogin("demo-user-7");
  ASSERT_TRUE(WaitFor([&] { return login.Closed && MQTTClient().IsConnected(); }));
  ASSERT_TRUE(WaitFor([&] { return !pushes.empty(); }));
  EXPECT_EQ(pushes[0].GroupName, "전체");
  EXPECT_GT(pushes[0].PushTime, 0);

  // The answer's list lives while its event is delivered.
  TJsonObject list;
  EventBusEx().Subscribe<Protocols::TRecvPushListResp>(
      this, [&](const TEventBusEx<Protocols::TRecvPushListResp>&) {
        const TJsonObject* answer = JOClientCore().RecvPushListJO();
        list = answer != nullptr ? *answer : TJsonObject::object();
      });
  TEventBusEx<void>::Post(Protocols::TRecvPushListReq{"demo-user-7"});
  const bool answered = WaitFor([&] { return !list.is_null(); });
  EventBusEx().Unregister(this);
  ASSERT_TRUE(answered);
  ASSERT_TRUE(list.contains("+") && list["+"].is_array()) << list.dump();
  const TJsonArray& notices = list["+"];
  ASSERT_FALSE(notices.empty());
  // Newest first: the first push that arrived is listed.
  const auto first = std::find_if(notices.begin(), notices.end(), [&](const TJsonObject& n) {
    return n.value("ptx", "") == pushes[0].BodyText;
  });
  ASSERT_NE(first, notices.end()) << notices.dump();
  EXPECT_EQ(first->value("pti", ""), pushes[0].Title);
  EXPECT_EQ(first->value("gn", ""), "전체");
  platform::TDateTime sent = 0;
  ASSERT_TRUE(platform::TryStrToDateTime(first->value("pt", ""), sent)) << first->dump();
  // Sent at the same minute as the push says, in the list's local time.
  EXPECT_NEAR(sent, pushes[0].PushTime, 2.0 / 24 / 60);
  for (const TJsonObject& notice : notices) EXPECT_NE(notice.value("ptx", ""), "본문");
}

// The lists of the first data and of the staged data-item requests, each where the core keeps it.
TEST_F(DemoServerTest, TheFirstListsArriveInTheirCollections) {
  namespace DI = Data::Items;
  namespace DIS = Data::Items::Shared;
  namespace SDI = Shared::Data::Items;
  const std::pair<const char*, TCustomItemsBase*> kLists[] = {
      {"152", &DI::SPLogicItems()},
      {"162", &DI::VPLogicItems()},
      {"212", &DI::CRRankLogicItems()},
      {"216", &DI::VolRankLogicItems()},
      {"192/22", &DI::StockScoreTotalItems()},
      {"192/24", &DI::StockScoreChartItems()},
      {"192/26", &DI::StockScoreSPItems()},
      {"192/28", &DI::StockScoreChangeItems()},
      {"192/30", &DI::TopSPFKItems()},
      {"192/32", &DI::TopSPFItems()},
      {"192/34", &DI::TopSPKItems()},
      {"192/60", &SDI::ExpertItems()},
      {"192/80", &DI::KospiIndexChartItems()},
      {"192/82", &DI::KosdaqIndexChartItems()},
      {"192/90", &DI::CompositeIndexItems()},
      {"192/108", &DI::UpjongItems()},
      {"192/136", &DIS::SearchKeywordHistoryItems()},
      {"192/140", &DIS::TopDeclineStockItems()},
      {"192/150", &DIS::PerfGoldLogicItems()},
      {"192/152", &DIS::PFTurnAroundLogicItems()},
      {"192/154", &DIS::TopBizProfitsItems()},
      {"192/156", &DIS::RealtimeVIItems()},
      {"192/160", &SDI::TopMarketCapItemsAll()},
      {"192/162", &SDI::TopMarketCapItemsKospi()},
      {"192/164", &SDI::TopMarketCapItemsKosdaq()},
      {"192/200", &DIS::TodayCompIndexItems()},
      {"192/202", &DI::KospiStockIndexDataItems()},
      {"192/204", &DI::KosdaqStockIndexDataItems()},
      {"192/226", &SDI::TotalPickUpItems()},
      {"192/228", &SDI::TarvelnItems()},
      {"192/230", &SDI::TarvelnHistoryItems()},
      {"192/232", &SDI::IndexSPMChartItemsKospi()},
      {"192/234", &SDI::IndexSPMChartItemsKosdaq()},
  };
  const auto allArrived = [&] {
    for (const auto& [answer, list] : kLists) {
      if (list->Count() == 0) return false;
    }
    return StockThemesCore().ThemeCount() > 0;
  };
  TClientCore& core = MakeCore();
  LoginWindowPart login(core);
  ASSERT_TRUE(LogInAndReceiveTheMaster(login));
  // The requests go out in the steps of the core's timer, five and the one that stops it.
  constexpr int kRequestSteps = 6;
  for (int step = 0; step < kRequestSteps; ++step) {
    vloop_.Advance(std::chrono::milliseconds(TClientCore::kReqSequenceIntervalMs));
  }
  const bool arrived = WaitFor(allArrived);
  for (const auto& [answer, list] : kLists) EXPECT_GT(list->Count(), 0) << answer;
  EXPECT_GT(StockThemesCore().ThemeCount(), 0) << "202";
  ASSERT_TRUE(arrived);
  // The theme sets the menus open, each with its themes.
  for (const char* themesId : {"theme1", "theme2", "theme3", "theme4"}) {
    const TStockThemesPtr themes = StockThemesCore().Item(themesId);
    ASSERT_NE(themes, nullptr) << themesId;
    EXPECT_FALSE(themes->Name().empty());
  }

  // The lists name the demo's stocks, and the flow list's figures are the master's: a flow column
  // takes its colour from the list and its text from the master.
  DI::SPLogicItems().Iterate([](const DI::TSPLogicItems::ItemPtr& item, bool&) {
    const TStockItemPtr stock = StockItems().Find(item->Data().FStockCode);
    ASSERT_TRUE(stock) << item->Data().FStockCode;
    const Data::Types::TSPData listed = item->Data().FSPData;
    const Data::Types::TSPData master = stock->SPData();
    EXPECT_NE(master.F, 0) << stock->StockCode();
    EXPECT_EQ(std::vector({listed.F, listed.K, listed.M}),
              std::vector({master.F, master.K, master.M}))
        << stock->StockCode();
  });
  // Every stock of the master has its figures: a market cap, scores, valuation ratios and a
  // 52-week range around its price.
  StockItems().Iterate([](const TStockItemPtr& stock) {
    SCOPED_TRACE(stock->StockCode());
    // The day's candle so far, before any tick: the lists draw it.
    EXPECT_TRUE(stock->Candle().IsValid()) << stock->Candle().ToJson();
    EXPECT_GT(stock->MarketCap(), 0u);
    const Data::Types::TStockScoreData scores = stock->StockScoreData();
    EXPECT_GT(scores.TotalScore(), 0);
    EXPECT_LT(scores.TotalScore(), 100);
    EXPECT_GT(stock->StockFinanceData().PER, 0);
    const Data::Types::TNewHighPriceData highs = stock->NewHighPriceData();
    EXPECT_GT(highs.W52, stock->Candle().C);
    EXPECT_LT(highs.W52Low, stock->Candle().C);
    EXPECT_GT(highs.W52DateU, 0u);
  });
  // The market-cap ranking is the master's: its caps are the stocks' shares at about their price.
  SDI::TopMarketCapItemsAll().Iterate([](const SDI::TTopMarketCapItems::ItemPtr& item, bool&) {
    const TStockItemPtr stock = StockItems().Find(item->Data().StockCode);
    ASSERT_TRUE(stock) << item->Data().StockCode;
    const double listed = static_cast<double>(item->Data().MarketCap);
    EXPECT_NEAR(static_cast<double>(stock->MarketCapFull()) / listed, 1.0, 0.1)
        << stock->StockCode();
  });
  // The rise ranking holds risen stocks, the decline ranking fallen ones.
  const auto change = [](const std::string& code) {
    const TStockItemPtr stock = StockItems().Find(code);
    return stock ? stock->Candle().C - stock->StockData().SP : 0;
  };
  DI::CRRankLogicItems().Iterate([&](const DI::TCRRankLogicItems::ItemPtr& item, bool&) {
    EXPECT_GT(change(item->Data().FStockCode), 0) << item->Data().FStockCode;
  });
  DIS::TopDeclineStockItems().Iterate(
      [&](const DIS::TTopDeclineStockItems::ItemPtr& item, bool&) {
        EXPECT_LT(change(item->Data().StockCode), 0) << item->Data().StockCode;
      });
}

// The lists the index windows ask for, keyed as those windows look them up: the markets' own
// indexes by "0001" and "1001", their sectors by the two- and three-digit codes, the chart values
// in hundredths.
TEST_F(DemoServerTest, TheIndexWindowsFindTheirListsUnderTheirKeys) {
  namespace DI = Data::Items;
  namespace DIS = Data::Items::Shared;
  namespace SDI = Shared::Data::Items;
  using Data::Types::TMarketType;
  TClientCore& core = MakeCore();
  LoginWindowPart login(core);
  ASSERT_TRUE(WaitFor([] { return JOClientCore().IsConnected() && ProtoClient().IsConnected(); }));
  login.PostLogin("demo-user-7");
  ASSERT_TRUE(WaitFor([&] { return login.Closed; }));
  constexpr int kKospiSectorChart = 10005;
  for (int dataId : {80, 90, 108, 120, 200, 236, 510, 512, kKospiSectorChart}) {
    ProtoClient().SendReqDataItems(dataId, 0);
  }
  ASSERT_TRUE(WaitFor([] {
    return DI::KospiIndexChartItems().Count() > 0 && DI::CompositeIndexItems().Count() > 0 &&
           DI::UpjongItems().Count() > 0 && DI::DailyJisuSPItems().Count() > 0 &&
           DIS::TodayCompIndexItems().Count() > 0 && SDI::IndexSPSimpleItems().Count() > 0 &&
           SDI::MChartDataItemsKospi().Count() > 0 && SDI::MChartDataItemsKosdaq().Count() > 0 &&
           DI::UpjongChartCore().ChartItems(kKospiSectorChart) != nullptr;
  }));
  for (TMarketType market : {TMarketType::mtKOSPI, TMarketType::mtKOSDAQ}) {
    SCOPED_TRACE(static_cast<int>(market));
    const auto index = DI::TCompositeIndexItems::GetItemByMarketType(market);
    ASSERT_TRUE(index);
    const auto flows = DI::DailyJisuSPItems().GetItemByMarketType(market);
    ASSERT_TRUE(flows);
    EXPECT_TRUE(flows->Data().GetData(index->Data().T).IsValid());
  }
  // Every sector of the list has its quote and its summary of the day under its long code.
  DI::UpjongItems().Iterate([](const DI::TUpjongItems::ItemPtr& item, bool&) {
    const auto& sector = item->Data();
    SCOPED_TRACE(sector.Code);
    EXPECT_EQ(sector.Code.size(), sector.MarketType == TMarketType::mtKOSPI ? 2u : 3u);
    const std::string longCode = ToLongUpCode(sector.Code);
    EXPECT_TRUE(DI::CompositeIndexItems().Item(longCode));
    const auto summary = DIS::TodayCompIndexItems().Item(longCode);
    ASSERT_TRUE(summary);
    EXPECT_TRUE(summary->Data().IsValid());
  });
  EXPECT_EQ(SDI::IndexSPSimpleItems().Count(), 6);
  // The KOSPI near 2600, kept as 260000.
  DI::KospiIndexChartItems().Iterate([](const DI::TCompositeIndexChartItems::ItemPtr& item, bool&) {
    EXPECT_GT(item->Data().Candle.C, 200000);
  });
  EXPECT_GT(DI::UpjongChartCore().ChartItems(kKospiSectorChart)->Count(), 10);
}

TEST(DemoServerData, TheSameSeedGivesTheSameLists) {
  using tavu_testing::DemoDataItemsAnswer;
  using tavu_testing::DemoListAnswer;
  const std::vector<tavu_testing::DemoListStock> stocks = {
      {"000010", 1, 10000}, {"000020", 1, 52000}, {"200010", 2, 3100}, {"200020", 2, 870}};
  constexpr double kToday = 46000;
  for (int request : {150, 160, 200, 210, 215}) {
    SCOPED_TRACE(request);
    const auto first = DemoListAnswer(request, stocks, 7, kToday);
    ASSERT_TRUE(first);
    EXPECT_EQ(first, DemoListAnswer(request, stocks, 7, kToday));
  }
  EXPECT_NE(DemoListAnswer(150, stocks, 7, kToday), DemoListAnswer(150, stocks, 8, kToday));
  EXPECT_FALSE(DemoListAnswer(151, stocks, 7, kToday));
  EXPECT_EQ(DemoDataItemsAnswer(156, stocks, 7, kToday),
            DemoDataItemsAnswer(156, stocks, 7, kToday));
  // A DataId without a generator gets an empty list.
  EXPECT_EQ(DemoDataItemsAnswer(9999, stocks, 7, kToday), "[192,[9999,[]]]");
}

TEST(DemoServerData, TheSameSeedGivesTheSameMaster) {
  using tavu_testing::DemoAppServer;
  constexpr double kToday = 46000;
  const std::string first = DemoAppServer::StockMasterFrame(7, kToday);
  EXPECT_EQ(first, DemoAppServer::StockMasterFrame(7, kToday));
  EXPECT_NE(first, DemoAppServer::StockMasterFrame(8, kToday));
  // Korean names.
  EXPECT_NE(first.find("전자"), std::string::npos);
}

}  // namespace
