#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/hts/quorel_lib.h"
#include "app/hts/run_params.h"
#include "app/hts/stocks.h"
#include "app/hts/tests/dso_fixture.h"
#include "platform/date_time.h"
#include "platform/singletons.h"

namespace {

namespace Lib = Hts::Quorel::Lib;
using Hts::Quorel::Lib::Types::TMarketStatus;
using Hts::Stocks::Stocks;
using nlohmann::json;

constexpr int kMinuteMs = 60000;

class RealtimeTest : public hts_test::DsoFixture {
 protected:
  // Makes the blocks the feed's current record and delivers it to the registered session.
  void Push(const std::string& autoId, const json& blocks, const std::string& key = "") {
    sim_.PushAuto(autoId.c_str(), key.c_str(), blocks.dump().c_str());
    Run();
  }
  // Both counters are running totals, and Registrations counts refused attempts too. Compare
  // differences, not absolute values.
  int Requests() const { return sim_.Calls("QZA_Request"); }
  int Registrations() const { return sim_.Calls("QZA_RegistAuto"); }
  bool Registered(const std::string& key) const {
    const std::vector<std::string>& list = lib_->AutoList();
    return std::find(list.begin(), list.end(), key) != list.end();
  }
  // Searches the text of the lines whatever their category, and keeps log order, so back() is the
  // latest match. Logged() selects by category instead.
  std::vector<std::string> Lines(std::string_view part) const {
    std::vector<std::string> lines;
    for (const quorel_test::LogLine& line : logs_) {
      if (line.text.find(part) != std::string::npos) lines.push_back(line.text);
    }
    return lines;
  }
  // The parameters live in a singleton, so it has to be freed after the command line is replaced;
  // the next RunParams() call then builds it from the new arguments. With the order reversed, an
  // access in between could bring the old values back.
  void UseExptLogic() {
    Hts::RunParams::SetCommandLine({"EXPT"});
    platform::Singleton<Hts::RunParams::TRunParams>::Free();
    ASSERT_TRUE(Hts::RunParams::RunParams().IsExptLogic());
  }
  // Runs even when the test body stopped at a failed ASSERT, so the EXPT argument does not stay on
  // the command line for the next test.
  void TearDown() override {
    Hts::RunParams::SetCommandLine({});
    DsoFixture::TearDown();
  }
};

// ---- registrations ----------------------------------------------------------------------------

TEST_F(RealtimeTest, ARegisteredKeyIsNotRegisteredTwiceAndARemovedOneIsRegisteredAgain) {
  const int before = Registrations();
  EXPECT_TRUE(lib_->RegisterAuto11("111110"));
  // The second call also returns true although no library call follows: true means the key is
  // registered, not that it was registered just now.
  EXPECT_TRUE(lib_->RegisterAuto11("111110"));
  EXPECT_EQ(Registrations(), before + 1);

  lib_->UnRegisterAuto11("111110");
  EXPECT_FALSE(Registered("11|111110"));
  EXPECT_TRUE(LoggedWith("REALTIME", "UnRegisterAuto|11|111110|주식 실시간 조회가 해지되었습니다. "));
  EXPECT_TRUE(lib_->RegisterAuto11("111110"));
  EXPECT_EQ(Registrations(), before + 2);
  EXPECT_EQ(sim_.AutoIds(), (std::vector<std::string>{"11|111110", "19|0001", "19|1001", "78|"}));

  // A key the library never had is reported with the library's text.
  lib_->UnRegisterAuto12("111110");
  EXPECT_EQ(Lines("UnRegisterAuto|Error:").size(), 1u);
}

TEST_F(RealtimeTest, TheSectorFeedsOfTheLoginAreRemovedAndRegisteredAgain) {
  ASSERT_EQ(sim_.AutoIds(), (std::vector<std::string>{"19|0001", "19|1001", "78|"}));
  // With a code only that sector is removed; without an argument, as below, the remaining 19 keys
  // go and 78| stays.
  lib_->UnRegisterAuto19("1001");
  EXPECT_EQ(sim_.AutoIds(), (std::vector<std::string>{"19|0001", "78|"}));
  lib_->UnRegisterAuto19();
  EXPECT_EQ(sim_.AutoIds(), (std::vector<std::string>{"78|"}));
  EXPECT_FALSE(Registered("19|0001"));

  const int before = Registrations();
  lib_->RegisterAuto19();
  // Both sector keys were gone, so both have to reach the library again: two calls, not one.
  EXPECT_EQ(Registrations(), before + 2);
  EXPECT_EQ(sim_.AutoIds(), (std::vector<std::string>{"19|0001", "19|1001", "78|"}));
}

TEST_F(RealtimeTest, AFailedRegistrationIsRetriedEvery500MsUntilItSucceeds) {
  // The three failures are used up by the direct call and the first two retries. The fourth
  // attempt, 1500 ms after the first, succeeds.
  sim_.FailRegistAuto("12", 3);
  EXPECT_FALSE(lib_->RegisterAuto12("111110"));
  // A false return does not drop the key: it waits in AutoRegDic for the retry and leaves that map
  // once registered.
  ASSERT_EQ(lib_->AutoRegDic().count("12|111110"), 1u);
  const std::vector<std::string> errors = Logged("Error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with(
      "[12] 주식 실시간호가 Auto 등록이 실패하였습니다.(AutoId:12, StockCode:111110, ErrCode:21"));

  // Each 500 ms holds one retry: two more failures, then the key is registered.
  const int first = Registrations();
  Run(500);
  Run(500);
  EXPECT_EQ(Registrations(), first + 2);
  EXPECT_FALSE(Registered("12|111110"));
  Run(500);
  EXPECT_EQ(Registrations(), first + 3);
  EXPECT_TRUE(Registered("12|111110"));
  EXPECT_TRUE(lib_->AutoRegDic().empty());
  EXPECT_EQ(Logged("Error").size(), 3u);  // every failure, with the library's code and text

  // Nothing is left to retry: the library is not called again.
  const int done = Registrations();
  // 2000 ms would hold four retries if the key were still waiting.
  Run(2000);
  EXPECT_EQ(Registrations(), done);
}

TEST_F(RealtimeTest, AllStocksAreRegisteredInListOrder) {
  lib_->RegisterAuto11All();
  lib_->RegisterAuto12All();
  std::vector<std::string> expected;
  Stocks().Iterate([&](Hts::Stocks::TStock& stock) {
    expected.push_back("11|" + stock.StockCode());
  });
  Stocks().Iterate([&](Hts::Stocks::TStock& stock) {
    expected.push_back("12|" + stock.StockCode());
  });
  // Skips the three keys of the login: 19|0001, 19|1001 and 78|. Comparing the rest as a whole
  // proves that the 11 keys come before the 12 keys, each group in list order and without
  // duplicates.
  std::vector<std::string> added(lib_->AutoList().begin() + 3, lib_->AutoList().end());
  EXPECT_EQ(added, expected);
}

// ---- executions -------------------------------------------------------------------------------

TEST_F(RealtimeTest, AnExecutionBecomesACheItemOnlyWithItsPricesAndTime) {
  ASSERT_TRUE(lib_->RegisterAuto11("111110"));
  std::vector<Lib::TCheItem> items;
  // The items are copied, since the reference is only known to be good during the callback.
  lib_->OnCheItem = [&](const Lib::TCheItem& item) { items.push_back(item); };
  // A complete record, from which each case below changes one field. The attribute of nowvol is
  // nested under _attr and decides OT: 66 gives 1, and 83 further down gives 0.
  const json valid = {{"jongcode", "111110"}, {"curjuka", 71100},  {"debi", 600},
                      {"debirate", 0.85},     {"volume", 1523407}, {"startjuka", 70600},
                      {"highjuka", 71300},    {"lowjuka", 70400},  {"time2", "10:16:02"},
                      {"nowvol", 7},          {"chegyulrate", 105.9}, {"money", -5},
                      {"_attr", {{"nowvol", 66}}}};

  struct Case {
    const char* name;
    json patch;
    bool fired;
  };
  const Case cases[] = {
      {"valid", json::object(), true},
      {"no open price", {{"startjuka", 0}}, false},
      {"no low price", {{"lowjuka", 0}}, false},
      {"no time", {{"time2", ""}}, false},
      {"stock outside the list", {{"jongcode", "999990"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    items.clear();
    json row = valid;
    // update replaces only the keys named in the patch, so a case that fires nothing does so
    // because of that one field. The first case, with an empty patch, shows that the unchanged
    // record fires.
    row.update(c.patch);
    Push("11", {{"OutBlock1", row}});
    EXPECT_EQ(items.size(), c.fired ? 1u : 0u);
  }

  // The last case left items empty, so the one item found here comes from this push.
  Push("11", {{"OutBlock1", valid}});
  ASSERT_EQ(items.size(), 1u);
  const Lib::TCheItem& item = items[0];
  EXPECT_EQ(item.SC, "111110");
  EXPECT_EQ(item.SN, "한빛전자");
  EXPECT_EQ(item.CH, 600);
  EXPECT_DOUBLE_EQ(item.CR, 0.85);
  // The record holds a time of day only; the date is filled in from today.
  EXPECT_EQ(platform::FormatDateTime("yyyy-mm-dd hh:nn:ss", item.T),
            platform::FormatDateTime("yyyy-mm-dd", platform::Date()) + " 10:16:02");
  EXPECT_EQ(std::vector<int32_t>({item.O, item.H, item.L, item.C}),
            std::vector<int32_t>({70600, 71300, 70400, 71100}));
  EXPECT_EQ(item.V, 1523407);
  EXPECT_EQ(item.OT, 1);
  EXPECT_NEAR(item.CS, 105.9, 1e-4);
  // A negative money value is neither clamped nor dropped. It wraps into the unsigned range: -5
  // becomes 2^64 - 5, or 18446744073709551611.
  EXPECT_EQ(item.M, static_cast<uint64_t>(int64_t{-5}));

  json bid = valid;
  bid["_attr"]["nowvol"] = 83;
  Push("11", {{"OutBlock1", bid}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].OT, 0);

  // Switched off, the notice is only stamped; the replay takes its code in place of the record's.
  lib_->SetDisableRealtimeChe(true);
  Push("11", {{"OutBlock1", valid}});
  EXPECT_EQ(items.size(), 2u);
  EXPECT_GT(lib_->LastRealtimeChekyeolTime(), 0);
  lib_->SetDisableRealtimeChe(false);
  json other = valid;
  other["jongcode"] = "999990";
  // A code outside the list fires nothing by itself but becomes the current record. The replay
  // then puts 111120 in its place, so the third item can only come from the replay.
  Push("11", {{"OutBlock1", other}});
  lib_->TestAuto11("111120", 132000);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2].SC, "111120");
  EXPECT_EQ(Lines("=========> 실시간 체결 테스트 <===========").size(), 1u);
}

// ---- order books ------------------------------------------------------------------------------

TEST_F(RealtimeTest, AnOrderBookFillsTheStocksLevelsAndTheSelectedStocksJson) {
  ASSERT_TRUE(lib_->RegisterAuto12("111110"));
  // The JSON is kept for the selected stock alone, so the selection has to precede the push.
  lib_->SetSelectedStockCodeForWeb("111110");
  // OutBlock2 is an array with one row per price level, the best level first, each row holding an
  // ask and a bid. The totals in OutBlock3 are the feed's own: 2441 - 1900 gives the difference of
  // 541.
  const json blocks = {
      {"OutBlock1", {{"jongcode", "111110"}, {"vigubun", 1}}},
      {"OutBlock2",
       {{{"medohoka", 71100}, {"medodebi", 5}, {"medovol", 1000}, {"mesuhoka", 71000},
         {"mesudebi", -3}, {"mesuvol", 1200}, {"dongsigubun", 2},
         {"_attr", {{"medohoka", 2}, {"mesuhoka", 5}}}},
        // An empty ask side still leaves the bid side recorded.
        {{"medohoka", 0}, {"medodebi", 7}, {"medovol", 900}, {"mesuhoka", 70900},
         {"mesudebi", 4}, {"mesuvol", 1241}}}},
      {"OutBlock3",
       {{"time", "101602"}, {"medotot", 1900}, {"mesutot", 2441}, {"diffmesumedo", 541},
        {"medodebitot", 5}, {"mesudebitot", 1}, {"expectjuka", 0}, {"expectvol", 0},
        {"expectrate", 0.5}, {"expectdebi", 100}, {"_attr", {{"expectdebi", 2}}}}}};
  Push("12", blocks);

  const auto stock = Stocks().Find("111110");
  const auto& book = stock->Hogas();
  // Flattens a level to price, price sign, volume and volume change. The sign comes from _attr,
  // and the change from medodebi or mesudebi.
  const auto level = [](const Hts::Quorel::Hoga::THoga* hoga) {
    return std::vector<int32_t>{hoga->Value(), hoga->ValueDebi(), hoga->Vol(), hoga->VolChange()};
  };
  // Asks fill their list from index 9 downwards and bids from index 0 upwards, so the first row
  // lands at 9 and 0 and the second at 8 and 1.
  EXPECT_EQ(level(book.MedoList().GetItems(9)), (std::vector<int32_t>{71100, 2, 1000, 5}));
  EXPECT_EQ(level(book.MesuList().GetItems(0)), (std::vector<int32_t>{71000, 5, 1200, -3}));
  // A zero ask price blanks the whole ask level: the 900 and 7 of that row are not taken over. The
  // bid of the same row is kept, with sign 0 because the row has no _attr.
  EXPECT_EQ(level(book.MedoList().GetItems(8)), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(level(book.MesuList().GetItems(1)), (std::vector<int32_t>{70900, 0, 1241, 4}));
  // The totals are those of the recorded levels: the asks give 1000, not the 1900 of medotot,
  // since the empty level is left out. The bids give 1200 + 1241 = 2441.
  EXPECT_EQ(book.MedoList().TotalVol(), 1000);
  EXPECT_EQ(book.MesuList().TotalVol(), 2441);
  EXPECT_EQ(stock->MedoHoga(), 71100);
  EXPECT_EQ(stock->MesuHoga(), 71000);
  EXPECT_GT(stock->LastRealtimeHogaTime(), 0);

  EXPECT_TRUE(lib_->HogaChanged());
  const TJsonObject& jo = lib_->HogaJO();
  EXPECT_EQ(jo["#"], "111110");
  EXPECT_EQ(jo["@"], "한빛전자");
  EXPECT_EQ(jo["vigubun"], 1);
  EXPECT_EQ(jo["mesutot"], 2441);
  EXPECT_EQ(jo["dongsigubun"], 2);
  // An attribute of the record shows up in the JSON as a field with _sign added to its name.
  EXPECT_EQ(jo["expectdebi_sign"], 2);
  EXPECT_EQ(jo["time"], "101602");
  EXPECT_EQ(jo["standardjuka"], stock->StdPrice());
  ASSERT_EQ(jo["+"].size(), 2u);
  // Comparing the dumped text pins the order of the keys as well as the values. The missing
  // attributes appear as 0, and the empty ask has its volume and change zeroed here too.
  EXPECT_EQ(jo["+"][1].dump(),
            R"({"medohoka":0,"medohoka_sign":0,"mesuhoka":70900,"mesuhoka_sign":0,)"
            R"("medovol":0,"mesuvol":1241,"medodebi":0,"mesudebi":4})");
}

TEST_F(RealtimeTest, AnOrderBookFindsItsStockByNameAndSkipsUnknownStocks) {
  ASSERT_TRUE(lib_->RegisterAuto12("111120"));
  // Selects a third stock on purpose, so that the book of 111120 can be checked without touching
  // the JSON.
  lib_->SetSelectedStockCodeForWeb("111130");
  // Builds a book of one level with the bid 100 below the ask, so 132100 gives a bid of 132000.
  const auto book = [](const std::string& code, const std::string& name, int32_t price) {
    return json{{"OutBlock1", {{"jongcode", code}, {"jongname", name}}},
                {"OutBlock2", {{{"medohoka", price}, {"medovol", 10}, {"mesuhoka", price - 100},
                                {"mesuvol", 20}}}},
                {"OutBlock3", {{"time", "101602"}}}};
  };
  // The code is empty here, so the stock can only be found by its name.
  Push("12", book("", "대양반도체", 132100));
  const auto stock = Stocks().Find("111120");
  EXPECT_EQ(stock->MedoHoga(), 132100);
  EXPECT_EQ(stock->MesuHoga(), 132000);
  // Another stock than the selected one leaves the JSON alone.
  EXPECT_FALSE(lib_->HogaChanged());
  EXPECT_TRUE(lib_->HogaJO().empty());

  const int stocks = Stocks().Count();
  // Neither an unknown code nor an unknown name adds a stock to the list, unlike the signals
  // below, which add an unknown code.
  Push("12", book("999990", "", 5000));
  Push("12", book("", "없는종목", 5000));
  EXPECT_EQ(Stocks().Count(), stocks);
  EXPECT_EQ(stock->MedoHoga(), 132100);
}

// ---- order and account notices ----------------------------------------------------------------

TEST_F(RealtimeTest, AnOrderNoticeIsLoggedWithItsKind) {
  ASSERT_TRUE(lib_->RegisterAuto70());
  // Pairs each gubun48 value with the wording it has to produce in the log. The order number rises
  // with each push, from 101 to 105, so the last line can be tied to its own notice.
  const std::pair<const char*, const char*> cases[] = {
      {"4", "매수"}, {"5", "매도(차입체결)"}, {"8", "매도"}, {"9", "매도(대여체결)"},
      {"1", "비체결통보"}};
  int orderNo = 100;
  for (const auto& [kind, text] : cases) {
    Push("70", {{"OutBlock1", {{"ordno", ++orderNo}, {"gubun48", kind}}}});
    EXPECT_EQ(Lines("체결통보가 수신되었습니다.").back(),
              "[주문번호: " + std::to_string(orderNo) + "] " + text + " 체결통보가 수신되었습니다.");
  }
  EXPECT_GT(lib_->LastAuto70Time(), 0);
}

TEST_F(RealtimeTest, AccountNoticesRefreshAtOnceThenOnceASecondLaterAndEndWithTheDeposit) {
  ASSERT_TRUE(lib_->RegisterAuto74());
  const json notice = {{"OutBlock1", {{"custseq", kAccount}}}};
  const int start = Requests();
  Push("74", notice);
  // One refresh of the account consists of four requests, and the first notice triggers it without
  // delay.
  EXPECT_EQ(Requests(), start + 4);
  EXPECT_EQ(In("210006")["acnt_aid"], kAccount);
  Run(500);
  // This notice comes 500 ms after a refresh, so its own refresh is put off by a second, to 1500
  // ms on the test's clock. The two runs below check both sides of that millisecond.
  Push("74", notice);
  EXPECT_EQ(Requests(), start + 4);
  Run(999);
  EXPECT_EQ(Requests(), start + 4);
  Run(1);
  EXPECT_EQ(Requests(), start + 8);
  EXPECT_EQ(Lines("---------> Auto74(실시간계좌) 연속 요청 지연 조회 실시").size(), 1u);

  // The deposit follows 5 s after the last notice, alone.
  Run(3999);
  EXPECT_EQ(Requests(), start + 8);
  Run(1);
  EXPECT_EQ(Requests(), start + 9);
  EXPECT_EQ(In("202021")["acnt_aid"], kAccount);
  EXPECT_EQ(Lines("---------> Auto74(실시간계좌) D+2예수금 때문에 지연 조회 실시").size(), 1u);
  EXPECT_EQ(Lines("실시간계좌를 수신하였습니다.").size(), 2u);
  // The lines on account notices must not carry the account password.
  for (const std::string& line : Lines("실시간계좌")) {
    EXPECT_EQ(line.find(kAccountPwd), std::string::npos);
  }

  // Another account of the user is not the engine's.
  Push("74", {{"OutBlock1", {{"custseq", "201234567802"}}}});
  // Ten seconds exceed both the deferred refresh and the deposit wait, so nothing can still be
  // pending when the count is checked.
  Run(10000);
  EXPECT_EQ(Requests(), start + 9);
  EXPECT_EQ(Lines("실시간계좌를 수신하였습니다.").size(), 2u);
}

TEST_F(RealtimeTest, TheAccountNoticeReplayRunsItsFourNoticesOnTheLoop) {
  // The record is current without a registration of the session.
  Push("74", {{"OutBlock1", {{"custseq", kAccount}}}});
  const int start = Requests();
  lib_->TestAuto74();
  EXPECT_EQ(Requests(), start + 4);  // the first notice at once
  Run(1100);                          // the second at 100 ms, its deferred refresh at 1100 ms
  EXPECT_EQ(Requests(), start + 8);
  Run(1000);                          // the third at 2100 ms: a second after the last refresh
  EXPECT_EQ(Requests(), start + 12);
  Run(1100);                          // the fourth at 2200 ms, deferred to 3200 ms
  EXPECT_EQ(Requests(), start + 16);
  Run(3999);
  EXPECT_EQ(Requests(), start + 16);
  Run(1);                             // the deposit 5 s after the fourth
  // Four refreshes of four requests and a single deposit query make 17. It falls at 7200 ms, 5 s
  // after the fourth notice at 2200 ms; the waits begun by the earlier notices ran out without a
  // query.
  EXPECT_EQ(Requests(), start + 17);
  EXPECT_EQ(Lines("실시간계좌를 수신하였습니다.").size(), 4u);
}

// ---- market operation -------------------------------------------------------------------------

TEST_F(RealtimeTest, MarketNoticesSetTheStatusByTheirMessage) {
  // Holds the arguments of one callback, so that they can be checked after the push.
  struct Fired {
    TMarketStatus status;
    int delta;
    bool server;
    platform::TDateTime base;
  };
  std::vector<Fired> fired;
  lib_->OnMarketStatus = [&](TMarketStatus s, int d, bool server, platform::TDateTime base) {
    fired.push_back({s, d, server, base});
  };
  // The time has five digits because its leading zero is missing; 85000 has to be read as
  // 08:50:00.
  const auto notice = [](int id, const char* type, const std::string& msg) {
    return json{{"OutBlock1", {{"id", id}, {"type", type}, {"msg", msg}, {"date", "20260105"},
                               {"time", "85000"}}}};
  };
  // delta is the number of minutes before the event as a negative number, or 0 when the event
  // itself is announced.
  struct Case {
    std::string msg;
    TMarketStatus status;
    int delta;
  };
  // The line break after the first message and the bracketed text after the last closing countdown
  // do not hinder the match.
  const Case cases[] = {
      {"장운영 >> 정규장 시작 10분전\r\n", TMarketStatus::msPreOpen, -10},
      {"장운영 >> 정규장 시작 5분전", TMarketStatus::msPreOpen, -5},
      {"장운영 >> 정규장 시작 3분전", TMarketStatus::msPreOpen, -3},
      {"장운영 >> 정규장 시작 2분전", TMarketStatus::msPreOpen, -2},
      {"장운영 >> 정규장 시작 1분전", TMarketStatus::msPreOpen, -1},
      {"장운영 >> 정규장 장시작", TMarketStatus::msOpened, 0},
      {"장운영 >> 단일가격 호가접수", TMarketStatus::msSHogaTime, 0},
      {"장운영 >> 정규장 종료 5분전", TMarketStatus::msPreClose, -5},
      {"장운영 >> 정규장 종료 3분전", TMarketStatus::msPreClose, -3},
      {"장운영 >> 정규장 종료 2분전", TMarketStatus::msPreClose, -2},
      {"장운영 >> 정규장 종료 1분전 (동시호가)", TMarketStatus::msPreClose, -1},
      {"장운영 >> 정규장 장종료", TMarketStatus::msClosed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    fired.clear();
    Push("78", notice(6, "100000000000", c.msg));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].status, c.status);
    EXPECT_EQ(fired[0].delta, c.delta);
    EXPECT_TRUE(fired[0].server);
    EXPECT_EQ(lib_->MarketStatus(), c.status);
    EXPECT_EQ(lib_->MarketStatusDelta(), c.delta);
    // Only the countdown to the opening passes on the time of the notice as base; the other
    // statuses pass 0.
    if (c.status == TMarketStatus::msPreOpen) {
      EXPECT_EQ(platform::FormatDateTime("hh:nn:ss", fired[0].base), "08:50:00");
    } else {
      EXPECT_EQ(fired[0].base, 0);
    }
  }
  EXPECT_TRUE(lib_->MarketStatusFromServerReceived());
  EXPECT_EQ(Lines("ProcessAuto78|장운영상태|처리후|신규상태=1|이전상태=0 Date:20260105, "
                  "Time:85000, Id:6, Type:100000000000, Msg:장운영 >> 정규장 시작 10분전")
                .size(),
            1u);

  // A listed notice with another message is only logged; other ids and types not even that.
  fired.clear();
  // Taken as a baseline, since the twelve notices above have logged lines under the same heading.
  const size_t before = Lines("ProcessAuto78|").size();
  Push("78", notice(6, "200000000000", "장운영 >> 시간외 단일가 시작"));
  EXPECT_EQ(Lines("ProcessAuto78|").size(), before + 1);
  EXPECT_EQ(Lines("ProcessAuto78|장운영상태|처리전|신규상태=0|이전상태=5").size(), 1u);
  // These two carry a message that would mean an opened market, so only the id or the type can be
  // what stops them. The status therefore stays closed.
  Push("78", notice(7, "100000000000", "장운영 >> 정규장 장시작"));
  Push("78", notice(6, "300000000000", "장운영 >> 정규장 장시작"));
  EXPECT_EQ(Lines("ProcessAuto78|").size(), before + 1);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(lib_->MarketStatus(), TMarketStatus::msClosed);
}

// ---- signals ----------------------------------------------------------------------------------

TEST_F(RealtimeTest, SignalsLogBuysWithTheStrengthAndSellsOnlyUnderTheExptLogic) {
  ASSERT_TRUE(lib_->RegisterAuto1B());
  // Signals carry the code with six zeros in front, which are cut off: 000000111110 becomes
  // 111110. valuebef holds the price of the signal.
  const auto signal = [&](const std::string& type, int value, int valueBef,
                          const std::string& code = "000000111110") {
    Push("1b", {{"OutBlock1", {{"jongcode", code}, {"type", type}, {"value", value},
                               {"valuebef", valueBef}, {"time", "10:20:30"}}}});
  };
  // Without a known strength the strength is asked for.
  const int start = Requests();
  // The strength is still unknown, so the line shows 0.00 and one request goes out for it. In the
  // logged JSON the code and name appear as # and @, and fields missing from the record appear as
  // empty strings.
  signal("b", 11, 0);
  ASSERT_EQ(Logged("REALTIME").size(), 1u);
  EXPECT_EQ(Logged("REALTIME")[0],
            "실시간매수신호|체결강도조회전|종목코드=111110|종목명=한빛전자|체결강도=0.00|Json="
            R"({"type":"b","value":11,"valuebef":0,"time":"10:20:30","gubun":"","filler":"",)"
            R"("#":"111110","@":"한빛전자","_type":1,"_st":1})");
  EXPECT_EQ(Requests(), start + 1);
  EXPECT_EQ(In("313001")["jongcode"], "111110");

  const auto stock = Stocks().Find("111110");
  // A known strength together with a registered quote feed makes the request needless. The
  // strength is rounded to two decimals in the line: 123.456 is shown as 123.46.
  stock->SetChegyulrate(123.456);
  stock->SetIsSiseRegistered(true);
  signal("D", 0, 70000);
  EXPECT_TRUE(Logged("REALTIME").back().starts_with(
      "실시간매수신호|기존체결강도|종목코드=111110|종목명=한빛전자|체결강도=123.46|Json="));
  // The closing brace is part of the search: for type D the object ends with _type, with no _st
  // after it.
  EXPECT_NE(Logged("REALTIME").back().find(R"("_type":2})"), std::string::npos);
  EXPECT_EQ(Requests(), start + 1);

  // Sells write nothing under the release logic.
  const size_t lines = Logged("REALTIME").size();
  for (const char* type : {"A", "C", "E"}) signal(type, 0, 70000);
  EXPECT_EQ(Logged("REALTIME").size(), lines);

  UseExptLogic();
  // Of these four sells only the first and the third are logged. The C signal with value 11 and
  // the E signal with a price of zero leave no line, hence exactly two more than before.
  signal("A", 0, 70000);
  signal("C", 11, 70000);
  signal("E", 0, 71500);
  signal("E", 0, 0);
  const std::vector<std::string> all = Logged("REALTIME");
  ASSERT_EQ(all.size(), lines + 2);
  EXPECT_EQ(all[lines], "실시간매도|신호종류=0|종목코드=111110|종목명=한빛전자|시간=10:20:30|매도가=70,000");
  EXPECT_EQ(all[lines + 1],
            "실시간매도|신호종류=2|종목코드=111110|종목명=한빛전자|시간=10:20:30|매도가=71,500");

  // A code outside the list is added without a name, and sells of it are not logged.
  signal("A", 0, 5000, "000000999990");
  EXPECT_TRUE(Stocks().Exists("999990"));
  EXPECT_EQ(Logged("REALTIME").size(), lines + 2);
}

TEST_F(RealtimeTest, TheFuturesStrengthAndTheReplaysOfSignals) {
  ASSERT_TRUE(lib_->RegisterAuto1B());
  // A futures code with type 2 is handled apart from the stock signals. The logged results, -60 to
  // -2, 50 to 2 and 75 to 3, fit steps of 25 cut towards zero.
  Push("1b", {{"OutBlock1", {{"jongcode", "F000101P3000"}, {"type", "2"}, {"value", -60}}}});
  EXPECT_TRUE(lib_->KospiFuture60MStrengthRealtimeReceived());
  EXPECT_TRUE(LoggedWith("REALTIME", "선물60분봉강도|값:-60|계산값:-2"));

  lib_->TestAuto1B_Future60();
  EXPECT_TRUE(LoggedWith("REALTIME", "선물60분봉강도|값:75|계산값:3"));
  EXPECT_TRUE(LoggedWith("REALTIME", "선물60분봉강도|값:50|계산값:2"));

  const int start = Requests();
  lib_->TestAuto1B_Kelmit_Buy("111120", 132000);
  EXPECT_EQ(Lines("=========> 켈밋 매수 신호 <===========").size(), 1u);
  const std::string last = Logged("REALTIME").back();
  EXPECT_TRUE(last.starts_with("실시간매수신호|체결강도조회전|종목코드=111120|종목명=대양반도체|"));
  // The replay fills in the given code and price. Type B with value 0 gives _st 0, where type b
  // with value 11 gave 1 in the test above.
  EXPECT_NE(last.find(R"("type":"B","value":0,"valuebef":132000)"), std::string::npos);
  EXPECT_NE(last.find(R"("_type":1,"_st":0})"), std::string::npos);
  EXPECT_EQ(Requests(), start + 1);
  lib_->TestAuto1B_Lumvik_Buy("111130", 198000);
  EXPECT_NE(Logged("REALTIME").back().find(R"("#":"111130","@":"누리포털","_type":2})"),
            std::string::npos);
}

// ---- sector index -----------------------------------------------------------------------------

TEST_F(RealtimeTest, ASectorIndexIsSentWithItsPricesAndAReadableTimeOfToday) {
  std::vector<json> sent;
  lib_->OnCompositeIndexChart = [&](const TJsonObject& jo) {
    // The round trip through text turns the library's JSON type into a plain json value that
    // outlives the callback.
    sent.push_back(json::parse(jo.dump()));
  };
  // The prices have more than two decimals on purpose, to tell cutting from rounding.
  const json valid = {{"upcode", "0001"}, {"time", "101500"}, {"debi2", 12.3456},
                      {"startjisu", 2500.129}, {"highjisu", 2520.5}, {"lowjisu", 2490.019},
                      {"jisu", 2510.999}, {"volume", 123456789}, {"money", 9876543},
                      {"nowvol", 1200}, {"rate", 0.4999}};
  struct Case {
    const char* name;
    json patch;
    bool sent;
  };
  const Case cases[] = {
      {"valid", json::object(), true},
      {"no close", {{"jisu", 0}}, false},
      {"unreadable time", {{"time", "ab:cd"}}, false},
      {"a later day", {{"time", "2099-01-02 10:15:00"}}, false},
  };
  // Shows that the later day can be read as a time, so its case is dropped for the date and not
  // for being unreadable like ab:cd.
  ASSERT_GT(Lib::TQuorelLib::GetIndexChartTime("2099-01-02 10:15:00"), platform::Date() + 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    json row = valid;
    row.update(c.patch);
    Push("19", {{"OutBlock1", row}}, "0001");
    EXPECT_EQ(sent.size(), c.sent ? 1u : 0u);
  }
  Push("19", {{"OutBlock1", valid}}, "0001");
  ASSERT_EQ(sent.size(), 1u);
  const json& jo = sent[0];
  EXPECT_EQ(jo["uc"], "0001");
  EXPECT_EQ(jo["ti"], "101500");
  // A date and time is a number of days with the time as fraction, so 10:15 adds about 0.427 to
  // today.
  EXPECT_DOUBLE_EQ(jo["t"].get<double>(), platform::Date() + platform::EncodeTime(10, 15, 0, 0));
  // Values are cut to two decimals, not rounded: 12.3456 gives 12.34, 2510.999 gives 2510.99 and
  // 0.4999 gives 0.49.
  EXPECT_DOUBLE_EQ(jo["ch"].get<double>(), 12.34);
  EXPECT_DOUBLE_EQ(jo["o"].get<double>(), 2500.12);
  EXPECT_DOUBLE_EQ(jo["l"].get<double>(), 2490.01);
  EXPECT_DOUBLE_EQ(jo["c"].get<double>(), 2510.99);
  EXPECT_EQ(jo["v"], 123456789);
  EXPECT_EQ(jo["nv"], 1200);
  EXPECT_DOUBLE_EQ(jo["cr"].get<double>(), 0.49);
}

// ---- delay watch ------------------------------------------------------------------------------

TEST_F(RealtimeTest, TheDelayWatchWarnsAfterHalfAnHourWithoutDataWhileTheMarketIsOpen) {
  // The watch is about a feed that went quiet: the stand-in's own clock stops.
  ASSERT_EQ(sim_.SetFeedInterval(0), 1000);
  lib_->SetStaleRealtimeCheckEnabled(true);
  Run(40 * kMinuteMs);
  EXPECT_TRUE(Logged("Warning").empty());  // the market is not open

  lib_->SetMarketStatus(TMarketStatus::msOpened);
  ASSERT_TRUE(lib_->RegisterAuto12("111110"));
  // Starts the order book's delay at minute 40. The execution's delay has been running since the
  // login, so the two reach different values.
  Push("12", {{"OutBlock1", {{"jongcode", "111110"}}}, {"OutBlock3", {{"time", "101602"}}}});
  Run(29 * kMinuteMs);
  // Nothing executed since the first registration at the login, 69 minutes ago.
  const std::vector<std::string> early = Logged("Warning");
  ASSERT_FALSE(early.empty());
  for (const std::string& line : early) EXPECT_TRUE(line.starts_with("=======>실시간지연|체결|"));
  // This minute completes the 30 since the order book, and the warning appears at exactly 30. For
  // executions it is 40 + 29 + 1 = 70. Both are written in the same check, executions first.
  Run(kMinuteMs);
  const std::vector<std::string> all = Logged("Warning");
  EXPECT_EQ(all.back(), "=======>실시간지연|호가|지연시간(분)=30");
  EXPECT_EQ(all[all.size() - 2], "=======>실시간지연|체결|지연시간(분)=70");
}

// Nothing arrives for an AUTO id without a handler.
TEST_F(RealtimeTest, NoticesOfUnknownIdsAndUnreadableRecordsAreDropped) {
  ASSERT_TRUE(lib_->RegisterAuto("31", "111110"));
  // Taken after the registration, so that only lines caused by the push would count. The id can be
  // registered, but its notice leaves no trace in the log.
  const size_t lines = logs_.size();
  Push("31", {{"OutBlock1", {{"jongcode", "111110"}}}});
  EXPECT_EQ(logs_.size(), lines);
  EXPECT_EQ(Stocks().Find("111110")->MedoHoga(), 0);

  // Records without their blocks change nothing, and the next whole one is read as usual.
  ASSERT_TRUE(lib_->RegisterAuto12("111110"));
  Push("12", {{"OutBlock1", json::object()}});
  // The first record has an empty OutBlock1 and the second none at all, so neither names a stock
  // whose book could change.
  Push("12", {{"OutBlock2", json::array({json::object()})}});
  EXPECT_EQ(Stocks().Find("111110")->MedoHoga(), 0);
  Push("12", {{"OutBlock1", {{"jongcode", "111110"}}},
              {"OutBlock2", {{{"medohoka", 71100}, {"medovol", 10}}}}});
  EXPECT_EQ(Stocks().Find("111110")->MedoHoga(), 71100);
}

}  // namespace
