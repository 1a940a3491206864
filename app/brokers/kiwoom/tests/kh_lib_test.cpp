// The control wrapper, the code list, the real-time screens and the code library against the
// stand-in control, on the virtual clock.

#include "app/brokers/kiwoom/kh_lib.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "app/brokers/kiwoom/item_codes.h"
#include "app/brokers/kiwoom/opcode_api.h"
#include "app/brokers/kiwoom/rt_man.h"
#include "app/brokers/kiwoom/tests/kiwoom_test_support.h"
#include "platform/message_windows.h"
#include "standins/universe/demo_universe.h"

namespace {

using nlohmann::json;
using OpenApi::Libs::KH::ItemCodes::TCodeItems;
using OpenApi::Libs::KH::Lib::TKHOpenApiLib;
using OpenApi::Libs::KH::RTMan::TRTMan;

// The handlers that tests put on the shared wrapper capture test locals by reference, so the loop
// must not run once the test body has ended. The fixture's TearDown then frees the wrapper
// together with the handlers.
class KiwoomLibTest : public kiwoom_test::KiwoomFixture {
 protected:
  TKHOpenApiLib& Lib() { return TKHOpenApiLib::Instance(); }
};

TEST_F(KiwoomLibTest, RealDataIsRoutedByRealType) {
  Connect();
  std::vector<std::string> seen;
  int64_t price = 0;
  Lib().FOnRealtimeChekyeol = [&](const std::string& code) {
    // The handler reads field 10 while the event is being handled; the sign in the raw text is
    // dropped, so "+70100" gives 70100.
    seen.push_back("체결:" + code);
    price = Lib().GetCommRealDataI(code, 10);  // "+70100"
  };
  Lib().FOnRealtimeHoga = [&](const std::string& code) { seen.push_back("호가:" + code); };
  Lib().FOnRealtimeMarketStatusText = [&](const std::string& key, const std::string&) {
    seen.push_back("장:" + key);
  };
  // This handler receives the types without a handler of their own, here 잔고 and 주식시세. The exact
  // list checked below also proves that the three types routed above do not arrive here a second
  // time.
  Lib().FOnReceiveRealData = [&](const std::string& key, const std::string& type,
                                 const std::string&) { seen.push_back(type + ":" + key); };
  sim_.PushReal("005930", "주식체결", nullptr);
  sim_.PushReal("005930", "주식호가잔량", nullptr);
  sim_.PushReal("", "장시작시간", nullptr);
  sim_.PushReal("005930", "잔고", "{}");
  sim_.PushReal("005930", "주식시세", "{}");
  EXPECT_TRUE(seen.empty());  // events come later, never inside a call
  Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"체결:005930", "호가:005930", "장:", "잔고:005930",
                                            "주식시세:005930"}));
  EXPECT_EQ(price, 70100);
  // A field number without data reads as 0, not as an error.
  EXPECT_EQ(Lib().GetCommRealDataI("005930", 999), 0);
}

TEST_F(KiwoomLibTest, NoticesCarryTheFieldsOfTheirGubun) {
  Connect();
  std::vector<TJsonObject> notices;
  Lib().FOnReceiveChejanData = [&](const std::string&, int, const std::string&,
                                   const TJsonObject& jo) { notices.push_back(jo); };
  const json fids = {
      {"9201", kiwoom_test::kAcctNo}, {"900", "12"}, {"305", "7"}, {"306", "8"}, {"930", "abc"}};
  // The notices arrive in the order pushed, so index 0 below belongs to gubun 4, index 1 to 0 and
  // index 2 to 1.
  for (const char* gubun : {"4", "0", "1"}) sim_.PushChejan(gubun, fids.dump().c_str());
  Run();
  ASSERT_EQ(notices.size(), 3u);
  // Gubun 4 carries only its own two fields although five were pushed, and they stay strings. In
  // the order notice below, "12" in field 900 becomes the number 12, while the account number
  // stays text.
  EXPECT_EQ(notices[0], TJsonObject::parse(R"({"gb":"4","305":"7","306":"8"})"));
  EXPECT_EQ(notices[1].size(), 33u);  // gb, thirty order FIDs, 305, 306
  EXPECT_EQ(notices[1]["900"], 12);
  EXPECT_EQ(notices[1]["9201"], kiwoom_test::kAcctNo);
  EXPECT_EQ(notices[2]["930"], 0);  // unreadable reads as 0
  // The object keeps insertion order: gb is put in first and field 306, with its "8", last.
  EXPECT_EQ(notices[2].begin().key(), "gb");
  EXPECT_EQ(notices[2].back(), "8");
}

TEST_F(KiwoomLibTest, AFailedConnectionReportsItsTextAndDisconnectsOnlyFor101And106) {
  ASSERT_TRUE(Lib().LoadControl());
  std::vector<std::string> seen;
  Lib().FOnLoginFail = [&](int code, const std::string& text) {
    seen.push_back(std::to_string(code) + ":" + text);
  };
  Lib().FOnDisconnected = [&] { seen.push_back("disconnected"); };
  Lib().FOnLoginSuccess = [&] { seen.push_back("success"); };
  struct Case {
    int code;
    std::vector<std::string> expected;
  };
  // The cases run one after another on the same control. Success comes last, so that the drop
  // after the loop hits a signed-in control.
  const Case kCases[] = {{-101, {"-101:서버접속실패", "disconnected"}},
                         {-100, {"-100:사용자정보교환실패"}},
                         {0, {"success"}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    seen.clear();
    sim_.ScriptLogin(c.code);
    Lib().Login();
    Run();
    EXPECT_EQ(seen, c.expected);
  }
  seen.clear();
  // A drop after sign-in goes through the same FOnLoginFail handler as a failed login, and
  // FOnDisconnected follows it.
  sim_.DropConnection();
  Run();
  EXPECT_EQ(seen, (std::vector<std::string>{"-106:통신연결종료", "disconnected"}));
}

TEST_F(KiwoomLibTest, ConnectionLoadsLoginInfoAccountsAndCodeListsWithoutEmptyCodes) {
  Connect();
  EXPECT_EQ(Lib().LoginInfo().UserId, "kwtrader");
  EXPECT_EQ(Lib().LoginInfo().AccountCnt, 2);
  // The lists end with ";"; the scenario's three stocks and the rest of the demo universe.
  EXPECT_EQ(TCodeItems::Instance().Count(), static_cast<int>(demo_universe::Stocks().size()));
  EXPECT_EQ(TCodeItems::Instance().ItemName("035720"), "카카오");
  EXPECT_EQ(TCodeItems::Instance().Item("035720")->FMarketType,
            OpenApi::Libs::KH::ItemCodes::TMarketType::mtKosdaq);
  std::vector<std::string> accounts, stocks;
  Lib().LoadAccounts([&](const std::string& no, const std::string& name, const std::string&) {
    accounts.push_back(no + "/" + name);
  });
  Lib().LoadStocks([&](const std::string& code, const std::string&, const std::string&,
                       const std::string& market) { stocks.push_back(market + ":" + code); });
  EXPECT_EQ(accounts, (std::vector<std::string>{"8012345611/김모의", "8012345622/김모의"}));
  ASSERT_EQ(stocks.size(), demo_universe::Stocks().size());
  // Each market's list starts with the scenario's own stocks.
  EXPECT_EQ(std::vector<std::string>(stocks.begin(), stocks.begin() + 2),
            (std::vector<std::string>{"0:005930", "0:000660"}));
  // Where the first stock of market 10 stands depends on how many stocks market 0 has, so it is
  // searched for and not indexed.
  EXPECT_NE(std::find(stocks.begin(), stocks.end(), "10:035720"), stocks.end());
  EXPECT_TRUE(Lib().IsMockServer());
}

TEST_F(KiwoomLibTest, CodeItemsKeepTheFirstOfACode) {
  TCodeItems& items = TCodeItems::Instance();
  // Of these three additions one survives: the empty code is dropped and the second 005930 neither
  // adds an entry nor changes the name of the first.
  items.AddItem("", "빈코드", OpenApi::Libs::KH::ItemCodes::TMarketType::mtKospi);
  items.AddItem("005930", "첫째", OpenApi::Libs::KH::ItemCodes::TMarketType::mtKospi);
  items.AddItem("005930", "둘째", OpenApi::Libs::KH::ItemCodes::TMarketType::mtKosdaq);
  EXPECT_EQ(items.Count(), 1);
  EXPECT_EQ(items.ItemName("005930"), "첫째");
  EXPECT_EQ(items.Item("000660"), nullptr);
  EXPECT_NE(items.Item("000660", "새", true), nullptr);
  EXPECT_EQ(items.Count(), 1);  // made, not stored
}

TEST_F(KiwoomLibTest, RealTimeScreensGoOnePer100Codes) {
  std::vector<std::string> announced;
  TRTMan& man = TRTMan::Instance();
  man.SetOnNewItemCode([&](const std::string& code, const std::string& screen) {
    announced.push_back(code + "@" + screen);
  });
  EXPECT_TRUE(man.Add("000000", true));
  EXPECT_FALSE(man.Add("000000", true));
  // The loop adds 100001 to 100100, a hundred codes on top of 000000. That makes 100099 the
  // hundredth code, the last on screen 1, and 100100 opens screen 2. These additions pass false
  // and are not announced.
  for (int i = 1; i < 101; ++i) man.Add(std::to_string(100000 + i), false);
  EXPECT_EQ(man.ScreenNo("000000"), "1");
  EXPECT_EQ(man.ScreenNo("100099"), "1");
  EXPECT_EQ(man.ScreenNo("100100"), "2");  // the 101st
  EXPECT_EQ(man.ScreenNo("999999"), "");
  EXPECT_EQ(announced, (std::vector<std::string>{"000000@1"}));
}

TEST_F(KiwoomLibTest, TheCodeLibraryNeedsAllEightExports) {
  namespace Op = OpenApi::Libs::KH::OPCODEAPIDLL;
  EXPECT_TRUE(Op::LoadOpCodeApi(ControlFolder()));
  EXPECT_TRUE(Op::IsOpCodeApiLoaded());
  // The successful load has to be forgotten first, or the failing loads below would start with a
  // library already in place.
  Op::ResetOpCodeApiForTesting();
  EXPECT_FALSE(Op::LoadOpCodeApi(folder_.Path() / "nowhere"));
  // The incomplete library takes the place of the full one under the same name, so only the absent
  // export can make this load fail.
  Install(TAVU_OPCODEAPI_WITHOUT_EXPORT, "libOpCodeAPI.so");
  EXPECT_FALSE(Op::LoadOpCodeApi(ControlFolder()));
  EXPECT_FALSE(Op::IsOpCodeApiLoaded());
}

TEST_F(KiwoomLibTest, AMissingControlLeavesNothingLoaded) {
  TKHOpenApiLib::SetControlFolder(folder_.Path() / "nowhere");
  const bool loaded = Lib().LoadControl();
  // The folder is a static setting that outlives this test, so it is put back before anything is
  // checked.
  TKHOpenApiLib::SetControlFolder("OpenAPI");
  EXPECT_FALSE(loaded);
  EXPECT_EQ(Lib().Login(), -10);
  EXPECT_EQ(Lib().GetCommData("OPT10001", "", 0, "종목명"), "");
}

TEST_F(KiwoomLibTest, TheUpdatePromptEndsTheProgramThroughTheHook) {
  int terminated = 0;
  Lib().SetTerminateHook([&] { ++terminated; });
  EXPECT_TRUE(Lib().IsUpdateWatcherRunning());
  Run(3000);
  EXPECT_EQ(terminated, 0);
  sim_.ShowUpdatePrompt();
  // The limit is tested from both sides: nothing happens 999 ms after the prompt appears, and the
  // hook runs at 1000 ms. The watcher has stopped by then, so a further 5000 ms brings no second
  // call.
  Run(999);
  EXPECT_EQ(terminated, 0);
  Run(1);
  EXPECT_EQ(terminated, 1);
  EXPECT_FALSE(Lib().IsUpdateWatcherRunning());
  EXPECT_TRUE(AnyLogContains("OpenApi 업데이트 창 감지 후 프로그램 종료"));
  Run(5000);
  EXPECT_EQ(terminated, 1);
}

TEST_F(KiwoomLibTest, TheFillerTypesIntoTheLoginWindowAndPressesItsButton) {
  ASSERT_TRUE(Lib().LoadControl());
  sim_.SetLoginWindow(1);
  int connected = 0;
  Lib().FOnConnected = [&] { ++connected; };
  // The filler starts before Login opens the window, so it has to wait for the window to appear.
  // At 999 ms the window is still open; later the three texts stand in it in the order of the
  // arguments.
  Lib().AutoLoginByUI("kwtrader", "pw-7731", "cert-55", true, false);
  Lib().Login();
  Run(999);
  EXPECT_TRUE(sim_.State()["loginWindowOpen"].get<bool>());
  Run(10000);
  EXPECT_EQ(sim_.State()["loginWindowTexts"], json::array({"kwtrader", "pw-7731", "cert-55"}));
  EXPECT_EQ(connected, 1);
  EXPECT_FALSE(Lib().IsAutoFillRunning());
  EXPECT_FALSE(AnyLogContains("pw-7731"));
  EXPECT_FALSE(AnyLogContains("cert-55"));
}

TEST_F(KiwoomLibTest, TheFillerGivesUpWithoutALoginWindow) {
  ASSERT_TRUE(Lib().LoadControl());
  Lib().AutoLoginByUI("kwtrader", "pw", "", false, false);
  // No Login call is made, so no window opens. The filler still runs at 19000 ms and has stopped
  // at 21000 ms, which places its time limit between the two.
  Run(19000);
  EXPECT_TRUE(Lib().IsAutoFillRunning());
  Run(2000);
  EXPECT_FALSE(Lib().IsAutoFillRunning());
}

}  // namespace
