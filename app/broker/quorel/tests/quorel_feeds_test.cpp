/*
 * Feeds simulated real-time notices into a signed-in session and checks the objects, order books,
 * log lines and callbacks that come out. SetUp hooks the session's callbacks to vectors and signs
 * in. A test then registers a stock feed if it needs one, queues a payload through sim_, and runs
 * the loop so that the session reads the payload and calls back. The vectors collect what was
 * raised, so tests that loop over cases empty the ones they count. The last two tests skip the
 * simulator's queue and send hand-built notice blocks straight to the session's window, because
 * there the layout of the block is what matters.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/broker/open_api_libs_types.h"
#include "app/broker/quorel/news_data.h"
#include "app/broker/quorel/quorel_lib.h"
#include "platform/date_time.h"
#include "platform/message_windows.h"
#include "testing/quorel/quorel_test_support.h"

namespace {

using OpenApi::Libs::Quorel::Lib::QuorelLib;
using OpenApi::Libs::Quorel::Lib::TMarketStatus;
using OpenApi::Libs::Quorel::Lib::TQuorelLib;
using OpenApi::Libs::Quorel::NewsData::NewsData;
using OpenApi::Libs::Types::HogaMan;
using OpenApi::Libs::Types::TDongsiType;
using OpenApi::Libs::Types::THogaLinesPtr;
using OpenApi::Libs::Types::TVIType;
namespace Lib = OpenApi::Libs::Quorel::Lib;

// Returns the member names in iteration order, so a comparison with a list checks the order as
// well as the set. The expected lists below are not alphabetical and hold only while TJsonObject
// keeps its members in insertion order.
std::vector<std::string> Keys(const TJsonObject& jo) {
  std::vector<std::string> keys;
  for (const auto& member : jo.items()) keys.push_back(member.key());
  return keys;
}

// The arguments of one OnRealtimeAcctCheChanged call. kind is the character code of the notice
// kind, so '4' is held as 52.
struct AcctChe {
  int orderNo, kind;
  std::string text;
  TJsonObject jo;
};

// The arguments of one OnNewsEvent or OnNewsAll call. The item is a copy, so it outlives a
// NewsData().Clear().
struct News {
  std::string code;
  TJsonObject item;
};

// Signs in before each test body, so a test starts with the account-wide feeds registered and has
// to register only the stock feeds it pushes. The callbacks capture this, so they write into the
// fixture of the running test.
class QuorelFeedsTest : public quorel_test::QuorelFixture {
 protected:
  void SetUp() override {
    QuorelFixture::SetUp();
    lib_ = &QuorelLib();
    lib_->InitLibCompCode(221);
    lib_->OnRealtimeChekyeol = [this](const std::string& code, const TJsonObject& jo) {
      chekyeols_.push_back({code, jo});
    };
    // Keeps the handle to the book, not a copy of its contents. A test can therefore compare it
    // with the book it got from HogaMan().
    lib_->OnHogaLinesChange = [this](const THogaLinesPtr& book) { books_.push_back(book); };
    lib_->OnRealtimeAcctCheChanged = [this](int orderNo, int kind, const std::string& text,
                                            const TJsonObject& jo) {
      acctChes_.push_back({orderNo, kind, text, jo});
    };
    lib_->OnRealtimeMyChekyeol = [this](const std::string& code, const TJsonObject& jo) {
      myChekyeols_.push_back({code, jo});
    };
    lib_->OnRealtimeAcctChanged = [this](const std::string& acct, const std::string& gubun) {
      acctChanges_.emplace_back(acct, gubun);
    };
    lib_->OnMarketStatusChanged = [this](TMarketStatus now, TMarketStatus old) {
      phases_.emplace_back(now, old);
    };
    lib_->OnNewsEvent = [this](const std::string& code, const TJsonObject& item) {
      news_.push_back({code, item});
    };
    lib_->OnNewsAll = [this](const std::string& code, const TJsonObject& item) {
      newsAll_.push_back({code, item});
    };
    // A true result means only that the sign-in was accepted. The outcome arrives as a notice, so
    // Run() has to come before IsLoggedin(). A failed ASSERT in SetUp makes gtest skip the test
    // body.
    ASSERT_TRUE(lib_->Login("demo01", "demo1234", "cert5678", false, false));
    Run();
    ASSERT_TRUE(lib_->IsLoggedin());  // 70, 74, 78 and 1b are registered now
  }

  // Queues one payload for a feed and handles it before returning. The result 1 means the feed was
  // registered for this key; the account-wide feeds 70, 74 and 78 use an empty key. A failed
  // ASSERT leaves only this helper, so the calling test goes on to its own checks.
  void Push(const char* autoId, const char* key, const nlohmann::json& blocks) {
    ASSERT_EQ(sim_.PushAuto(autoId, key, blocks.dump().c_str()), 1) << autoId;
    Run();
  }

  // A real-data notice block as the library lays it out: the id text at byte 12.
  void SendBlock(const unsigned char* block) {
    // SendMessage handles the notice before it returns. Callers can check the results without
    // Run(), and the block has to live only for the length of this call.
    platform::SendMessage(lib_->Handle(), Lib::WMU_RECEIVE_REAL_DATA, 0,
                          reinterpret_cast<platform::LPARAM>(block));
  }

  // Adds up what the callbacks recorded, apart from phases_ and newsAll_. Comparing the sum before
  // and after a notice shows whether an id set off a feed other than the expected one.
  size_t EventCount() const {
    return chekyeols_.size() + books_.size() + acctChes_.size() + myChekyeols_.size() +
           acctChanges_.size() + news_.size();
  }

  // Points at the session that QuorelLib() returns; the fixture does not own it.
  TQuorelLib* lib_ = nullptr;
  std::vector<std::pair<std::string, TJsonObject>> chekyeols_, myChekyeols_;
  std::vector<THogaLinesPtr> books_;
  std::vector<AcctChe> acctChes_;
  std::vector<std::pair<std::string, std::string>> acctChanges_;
  // Pairs are (new phase, old phase), in the order of the callback's arguments.
  std::vector<std::pair<TMarketStatus, TMarketStatus>> phases_;
  std::vector<News> news_, newsAll_;
};

// ---- executions ---------------------------------------------------------------------------

TEST_F(QuorelFeedsTest, AnExecutionBecomesAnObjectWithItsValuesAndAttributes) {
  // The registration has to come first: the simulator delivers a stock feed only for a registered
  // id and key, and PushAuto returns 0 otherwise.
  ASSERT_TRUE(lib_->RegisterAuto11("111110"));
  ASSERT_EQ(sim_.PushAuto("11", "111110", ""), 1);  // the scenario's execution of that stock
  Run();
  ASSERT_EQ(chekyeols_.size(), 1u);
  const auto& [code, jo] = chekyeols_[0];
  EXPECT_EQ(code, "111110");
  // The stock code comes first under "#". A field that carries an attribute is followed directly
  // by its "_sign" member, as curjuka is by curjuka_sign, while fields such as debi, time and
  // money have none. This compares names and order together.
  EXPECT_EQ(Keys(jo), (std::vector<std::string>{"#",
                                                "curjuka",
                                                "curjuka_sign",
                                                "startjuka",
                                                "startjuka_sign",
                                                "highjuka",
                                                "highjuka_sign",
                                                "lowjuka",
                                                "lowjuka_sign",
                                                "medohoka",
                                                "medohoka_sign",
                                                "mesuhoka",
                                                "mesuhoka_sign",
                                                "debi",
                                                "debirate",
                                                "time",
                                                "hightime",
                                                "lowtime",
                                                "nowvol",
                                                "nowvol_sign",
                                                "nowmoney",
                                                "jang",
                                                "chegyulrate",
                                                "mesusumvolume",
                                                "medosumvolume",
                                                "upjuka",
                                                "upjuka_sign",
                                                "downjuka",
                                                "downjuka_sign",
                                                "volume",
                                                "money",
                                                "sisegubun",
                                                "updowngubun",
                                                "sisesec",
                                                "siserate",
                                                "updownflag",
                                                "befminvol",
                                                "befmindebi",
                                                "startdebirate",
                                                "highdebirate",
                                                "lowdebirate"}));
  EXPECT_EQ(jo["#"], "111110");
  // Prices and their attributes come out as numbers, while nowvol_sign further down is a
  // one-character string. The same kind of attribute is therefore converted in two ways, depending
  // on the field.
  EXPECT_EQ(jo["curjuka"], 71100);
  EXPECT_EQ(jo["curjuka_sign"], 2);
  EXPECT_EQ(jo["lowjuka_sign"], 5);
  EXPECT_EQ(jo["upjuka_sign"], 1);
  EXPECT_EQ(jo["downjuka_sign"], 4);
  EXPECT_EQ(jo["debirate"], 0.85);
  EXPECT_EQ(jo["time"], "10:16:02");  // from "time2"
  EXPECT_EQ(jo["nowvol"], 7);
  EXPECT_EQ(jo["nowvol_sign"], "+");  // the attribute as a character
  EXPECT_EQ(jo["jang"], "1");
  EXPECT_NEAR(jo["chegyulrate"].get<double>(), 105.9, 1e-4);
  EXPECT_EQ(jo["volume"], 1523407);
  EXPECT_EQ(jo["updownflag"], "2");
  EXPECT_EQ(jo["lowdebirate"], -0.14);
}

// Feed 31 must raise the same callback with the same object shape as feed 11. The payload sends
// just three fields and one attribute, which shows what becomes of the rest: a missing number
// reads as 0. The attribute 'S' travels in the JSON as the integer 83 and comes back as the text
// "S".
TEST_F(QuorelFeedsTest, TheAfterHoursExecutionFeedTakesTheSameRoad) {
  ASSERT_TRUE(lib_->RegisterAuto31("211110"));
  Push(
      "31", "211110",
      {{"OutBlock1",
        {{"jongcode", "211110"}, {"curjuka", 8100}, {"nowvol", 3}, {"_attr", {{"nowvol", 'S'}}}}}});
  ASSERT_EQ(chekyeols_.size(), 1u);
  EXPECT_EQ(chekyeols_[0].first, "211110");
  EXPECT_EQ(chekyeols_[0].second["curjuka"], 8100);
  EXPECT_EQ(chekyeols_[0].second["nowvol_sign"], "S");
  EXPECT_EQ(chekyeols_[0].second["debi"], 0);  // a field the feed did not send
  // This field gets no attribute member at all, rather than one with an empty value.
  EXPECT_FALSE(chekyeols_[0].second.contains("nowmoney_sign"));
}

// ---- order books --------------------------------------------------------------------------

TEST_F(QuorelFeedsTest, AnOrderBookMessageUpdatesTheStocksBook) {
  // The clock is set one second later than the time in the message. TimeStamp must show the
  // clock's 10:16:03 and Time the message's 10:16:02, so a mix-up of the two sources would fail.
  loop_.Clock().SetSystemTime(
      platform::DateTimeToSystemTime(platform::EncodeDateTime(2026, 1, 5, 10, 16, 3, 0)));
  // Asking for the book creates it. This has to happen before the push, because a message for a
  // code without a book is dropped.
  const THogaLinesPtr book = HogaMan().HogaLines("111110");
  ASSERT_TRUE(lib_->RegisterAuto12("111110"));
  ASSERT_EQ(sim_.PushAuto("12", "111110", ""), 1);  // the scenario's ten levels
  Run();
  ASSERT_EQ(books_.size(), 1u);
  // The handler must update the existing book and pass on that same handle, not build a new one.
  EXPECT_EQ(books_[0], book);
  const auto& data = book->Data;
  EXPECT_EQ(data.ItemCode, "111110");
  EXPECT_EQ(data.TimeStamp, platform::EncodeDateTime(2026, 1, 5, 10, 16, 3, 0));
  EXPECT_EQ(data.Time, platform::EncodeTime(10, 16, 2, 0));
  EXPECT_EQ(data.TotalVolSell, 11665);
  EXPECT_EQ(data.TotalVolBuy, 13845);
  // Buy total minus sell total: 13845 - 11665 = 2180. A positive value means more volume waits on
  // the buy side.
  EXPECT_EQ(data.DiffBuySell, 2180);
  EXPECT_EQ(data.VIType, TVIType::vtNone);
  EXPECT_EQ(data.DongsiType, TDongsiType::dtNone);

  // Expected values of one level on both sides. The attr fields are the attributes sent with the
  // prices, and the book shows them as PriceChange.
  struct Line {
    int level;
    int64_t sellPrice, sellAttr, sellVol, buyPrice, buyAttr, buyVol;
  };
  // Checks the first, a middle and the last level, where an index that is off by one would show.
  // Sell prices rise and buy prices fall by 100 a level: 71100 + 5 * 100 = 71600 and 71000 - 9 *
  // 100 = 70100. The volumes fit steps of 37 and 41, and ten such levels add up to 11665 and
  // 13845, the two totals above.
  const Line kLines[] = {{0, 71100, 2, 1000, 71000, 2, 1200},
                         {5, 71600, 2, 1185, 70500, 5, 1405},
                         {9, 72000, 2, 1333, 70100, 5, 1569}};
  for (const Line& l : kLines) {
    SCOPED_TRACE(l.level);
    const auto& sell = book->SellHogaLine(l.level)->Data();
    const auto& buy = book->BuyHogaLine(l.level)->Data();
    EXPECT_EQ(sell.Price, l.sellPrice);
    EXPECT_EQ(sell.PriceChange, l.sellAttr);
    EXPECT_EQ(sell.Vol, l.sellVol);
    EXPECT_EQ(buy.Price, l.buyPrice);
    EXPECT_EQ(buy.PriceChange, l.buyAttr);
    EXPECT_EQ(buy.Vol, l.buyVol);
  }
}

// Feed 32 fills the same book structure and adds the auction values. vigubun 2 becomes vtDynamic
// and dongsigubun 1 becomes dtDonsi. OutBlock2 is a single object here, not an array, and is read
// as level 0. The sell side has price 0, so its volume 500 and change 30 must be stored as 0,
// while the priced buy side keeps 300 and -20.
TEST_F(QuorelFeedsTest, TheAfterHoursBookReadsItsAuctionStateAndSkipsEmptyLevels) {
  const THogaLinesPtr book = HogaMan().HogaLines("211110");
  ASSERT_TRUE(lib_->RegisterAuto32("211110"));
  Push("32", "211110",
       {{"OutBlock1", {{"jongcode", "211110"}, {"vigubun", 2}}},
        {"OutBlock3",
         {{"time", "163005"},
          {"dongsigubun", 1},
          {"expectjuka", 8150},
          {"expectvol", 40},
          {"expectrate", 0.62},
          {"expectdebi", 50},
          {"medototto", 900},
          {"mesutotto", 700}}},
        {"OutBlock2",
         {{"medohoka", 0},
          {"medodebi", 30},
          {"medovol", 500},  // no price: its volumes are 0
          {"mesuhoka", 8100},
          {"mesudebi", -20},
          {"mesuvol", 300}}}});
  ASSERT_EQ(books_.size(), 1u);
  EXPECT_EQ(book->Data.Time, platform::EncodeTime(16, 30, 5, 0));
  EXPECT_EQ(book->Data.VIType, TVIType::vtDynamic);
  EXPECT_EQ(book->Data.DongsiType, TDongsiType::dtDonsi);
  EXPECT_EQ(book->Data.ExpectPrice, 8150);
  EXPECT_EQ(book->Data.ExpectVol, 40);
  EXPECT_NEAR(book->Data.ExpectRate, 0.62, 1e-6);
  EXPECT_EQ(book->Data.ExpectChange, 50);
  EXPECT_EQ(book->Data.OvertimeTotalVolSell, 900);
  EXPECT_EQ(book->Data.OvertimeTotalVolBuy, 700);
  const auto& sell = book->SellHogaLine(0)->Data();
  EXPECT_EQ(sell.Price, 0);
  EXPECT_EQ(sell.Vol, 0);
  EXPECT_EQ(sell.VolChange, 0);
  const auto& buy = book->BuyHogaLine(0)->Data();
  EXPECT_EQ(buy.Price, 8100);
  EXPECT_EQ(buy.Vol, 300);
  EXPECT_EQ(buy.VolChange, -20);
}

// Two spellings are accepted: eight characters with colons, and six bare digits. Anything else in
// the table must give 0: an empty text, missing seconds, hour 25, dots as separators, or just one
// of the two colons.
TEST_F(QuorelFeedsTest, TheQuoteTimeIsReadInOneFixedForm) {
  struct Case {
    const char* text;
    platform::TDateTime time;
  };
  const Case kCases[] = {{"10:16:02", platform::EncodeTime(10, 16, 2, 0)},
                         {"091500", platform::EncodeTime(9, 15, 0, 0)},
                         {"", 0},
                         {"10:16", 0},
                         {"25:00:00", 0},
                         {"10.16.02", 0},
                         {"1016:02", 0}};
  const THogaLinesPtr book = HogaMan().HogaLines("111110");
  ASSERT_TRUE(lib_->RegisterAuto12("111110"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // A value that no case expects. Several cases in a row expect 0, and without this reset they
    // would pass even if the handler wrote nothing.
    book->Data.Time = -1;
    Push("12", "111110",
         {{"OutBlock1", {{"jongcode", "111110"}}}, {"OutBlock3", {{"time", c.text}}}});
    EXPECT_EQ(book->Data.Time, c.time);
  }
}

// PushAuto still returns 1, so the notice does reach the session. It is the handler that must look
// the book up without creating it, unlike HogaMan().HogaLines().
TEST_F(QuorelFeedsTest, ABookMessageForACodeWithoutABookChangesNothing) {
  ASSERT_TRUE(lib_->RegisterAuto12("111110"));
  ASSERT_EQ(sim_.PushAuto("12", "111110", ""), 1);
  Run();
  EXPECT_TRUE(books_.empty());
  EXPECT_EQ(HogaMan().Count(), 0);  // no book was made for it either
}

// Sends 14 rows to a book with ten levels a side; rows 10 to 13 must be ignored without growing
// the lists or writing past them. The last level comes from row 9: sell price 71100 + 100 * 9 =
// 72000 and buy volume 20 + 9 = 29. The display list holds both sides, 10 + 10 = 20.
TEST_F(QuorelFeedsTest, MoreRowsThanTheBookHasLevelsAreNotRead) {
  const THogaLinesPtr book = HogaMan().HogaLines("111110");
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; i < 14; ++i) {
    rows.push_back({{"medohoka", 71100 + 100 * i},
                    {"medovol", 10 + i},
                    {"mesuhoka", 71000 - 100 * i},
                    {"mesuvol", 20 + i}});
  }
  ASSERT_TRUE(lib_->RegisterAuto12("111110"));
  Push("12", "111110", {{"OutBlock1", {{"jongcode", "111110"}}}, {"OutBlock2", rows}});
  ASSERT_EQ(books_.size(), 1u);
  ASSERT_EQ(book->SellHogaList().size(), 10u);
  EXPECT_EQ(book->SellHogaLine(9)->Data().Price, 72000);
  EXPECT_EQ(book->BuyHogaLine(9)->Data().Vol, 29);
  EXPECT_EQ(book->DispHogaList().size(), 20u);
}

// ---- order and fill notices, account changes ------------------------------------------------

TEST_F(QuorelFeedsTest, AnOrderNoticeIsLoggedAndRaisedWithItsKind) {
  struct Case {
    char kind;
    const char* text;
  };
  // Four kinds have a text of their own. The others in the table, '1', 'C' and 'm', share one
  // fallback text but are still raised and logged like the rest.
  const Case kCases[] = {{'4', "매수"},           {'5', "매도(차입체결)"}, {'8', "매도"},
                         {'9', "매도(대여체결)"}, {'1', "비체결통보"},     {'C', "비체결통보"},
                         {'m', "비체결통보"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    // The checks below expect exactly one entry per case, so what the previous case left has to go
    // first.
    acctChes_.clear();
    myChekyeols_.clear();
    logs_.clear();
    Push("70", "",
         {{"OutBlock1",
           {{"jijumno", "001"},
            {"ordno", 123},
            {"origno", 0},
            {"jumunqty", 10},
            {"cheqty", 4},
            {"cheuv", 71100},
            {"custseq", "201234567801"},
            {"gubun48", std::string(1, c.kind)},
            {"stkcode", "111110/한빛전자"},
            {"stkname", "한빛전자"},
            {"trtime2", "10:16:02"}}}});
    ASSERT_EQ(acctChes_.size(), 1u);
    EXPECT_EQ(acctChes_[0].orderNo, 123);
    EXPECT_EQ(acctChes_[0].kind, c.kind);
    EXPECT_EQ(acctChes_[0].text, c.text);
    const TJsonObject& jo = acctChes_[0].jo;
    // The kind is sent as a one-character string and stored as a number: "4" becomes 52.
    EXPECT_EQ(jo["gubun48"], static_cast<int>(c.kind));  // the kind's character code
    ASSERT_EQ(myChekyeols_.size(), 1u);
    // The stock code is the part of stkcode before the slash: "111110/한빛전자" gives "111110".
    EXPECT_EQ(myChekyeols_[0].first, "111110");
    EXPECT_EQ(myChekyeols_[0].second, jo);
    const std::vector<std::string> lines = Logged("쿠오렐");
    ASSERT_EQ(lines.size(), 1u);
    // dump(-1, ' ', false) writes the object on one line and leaves Korean text unescaped, so the
    // log line carries the stock name in readable form.
    EXPECT_EQ(lines[0], "[주문번호: 123] " + std::string(c.text) + " 체결통보가 수신되었습니다.|" +
                            jo.dump(-1, ' ', false));
  }
  // The vectors are emptied at the start of a case, so the entry of the last one is still here.
  // The object has its full set of members even though the payload left out several, such as
  // market, cheno and price.
  EXPECT_EQ(Keys(acctChes_[0].jo),
            (std::vector<std::string>{
                "jijumno",  "market",  "jang",    "ordno",   "cheno",  "origno",  "jumunuv",
                "jumunqty", "corqty",  "cheuv",   "cheqty",  "chesum", "trtime",  "op_id",
                "custseq",  "gubun48", "stkcode", "stkname", "bpip",   "trtime2", "price"}));
  EXPECT_EQ(acctChes_[0].jo["cheqty"], 4);
  EXPECT_EQ(acctChes_[0].jo["stkname"], "한빛전자");
}

TEST_F(QuorelFeedsTest, AnAccountNoticeNamesTheAccountAndItsKind) {
  // Signing in writes lines under the same tag, and the log check below expects a single line.
  logs_.clear();
  Push("74", "", {{"OutBlock1", {{"custseq", "201234567801"}, {"gubun", "1"}}}});
  EXPECT_EQ(acctChanges_,
            (std::vector<std::pair<std::string, std::string>>{{"201234567801", "1"}}));
  EXPECT_EQ(Logged("쿠오렐"),
            std::vector<std::string>{"[계좌번호:201234567801] 실시간계좌를 수신하였습니다."});
}

// ---- market operation -----------------------------------------------------------------------

TEST_F(QuorelFeedsTest, MarketNoticesMoveThePhaseByTheirPhrases) {
  struct Case {
    const char* msg;
    int id;
    const char* type;
    TMarketStatus before, after;
    size_t statusLogs;  // lines under the market-status tag
  };
  // statusLogs is one line for a recognised notice plus one more if the phase changes. Opening
  // from msNone gives 2, the same notice while already msOpened gives 1, and the same text with id
  // 5 gives 0.
  const Case kCases[] = {
      {"정규장 장시작", 6, "100000000000", TMarketStatus::msNone, TMarketStatus::msOpened, 2},
      {"장마감 단일가격 호가접수 시작", 6, "200000000000", TMarketStatus::msOpened,
       TMarketStatus::msSHogaTime, 2},
      {"정규장 장종료", 6, "100000000000", TMarketStatus::msSHogaTime, TMarketStatus::msClosed, 2},
      // No phrase: only logged.
      {"시간외 종가매매 시작", 6, "100000000000", TMarketStatus::msClosed, TMarketStatus::msClosed,
       1},
      // The phase it names is the current one: logged once, no change.
      {"정규장 장시작", 6, "100000000000", TMarketStatus::msOpened, TMarketStatus::msOpened, 1},
      // Not a market notice at all.
      {"정규장 장시작", 5, "100000000000", TMarketStatus::msNone, TMarketStatus::msNone, 0},
      {"정규장 장시작", 6, "300000000000", TMarketStatus::msNone, TMarketStatus::msNone, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.msg + std::string(" ") + c.type);
    // SetMarketStatus raises OnMarketStatusChanged itself when the value changes, so the phase has
    // to be set before phases_ and the logs are emptied.
    lib_->SetMarketStatus(c.before);
    phases_.clear();
    logs_.clear();
    Push("78", "",
         {{"OutBlock1",
           {{"fill1", 0},
            {"id", c.id},
            {"type", c.type},
            {"msg", c.msg},
            {"date", 20260105},
            {"time", 90000},
            {"fill2", ""}}}});
    EXPECT_EQ(lib_->MarketStatus(), c.after);
    EXPECT_EQ(phases_.size(), c.before == c.after ? 0u : 1u);
    EXPECT_EQ(Logged("장상태").size(), c.statusLogs);
    // The payload has fill1 0, and news needs 1, so a market notice must not appear as news too.
    EXPECT_TRUE(news_.empty());
  }
}

// The blanks around msg must be gone from both log lines. The second line appears because the
// phase changes, and it gives the phases as numbers: 1 for msOpened and 0 for msNone. The time
// stays as sent, 90000, without a leading zero.
TEST_F(QuorelFeedsTest, AMarketNoticeIsLoggedWithItsTextTrimmed) {
  lib_->SetMarketStatus(TMarketStatus::msNone);
  ASSERT_EQ(sim_.PushAuto("78", "", R"({"OutBlock1": {"fill1": 0, "id": 6,
      "type": "100000000000", "msg": "  정규장 장시작  ", "date": 20260105, "time": 90000}})"),
            1);
  Run();
  EXPECT_EQ(Logged("장상태"),
            (std::vector<std::string>{
                "쿠오렐|장운영상태|Date:20260105, Time:90000, Id:6, Type:100000000000, "
                "Msg:정규장 장시작",
                "쿠오렐|장운영상태|서버수신후변경|신규상태=1|이전상태=0 Date:20260105, "
                "Time:90000, Id:6, Type:100000000000, Msg:정규장 장시작"}));
  EXPECT_EQ(phases_, (std::vector<std::pair<TMarketStatus, TMarketStatus>>{
                         {TMarketStatus::msOpened, TMarketStatus::msNone}}));
}

// ---- news -----------------------------------------------------------------------------------

TEST_F(QuorelFeedsTest, OnlyNewsOfTheStockNewsKindIsStoredAndRaised) {
  struct Case {
    int fill1;
    const char* type;
    const char* storedUnder;  // null: not stored, nothing raised
  };
  const Case kCases[] = {
      {1, "000000111110", "111110"}, {1, "000000000000", "000000"}, {0, "000000111110", nullptr},
      {2, "000000111110", nullptr},  {1, "KR9999999999", nullptr},  {1, "000001111110", nullptr},
      {1, "00000", nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.fill1) + " " + c.type);
    // The news store is shared by the cases, so an item left from an earlier one would break the
    // checks for emptiness and for index 0.
    NewsData().Clear();
    news_.clear();
    Push("78", "",
         {{"OutBlock1",
           {{"fill1", c.fill1},
            {"id", 6},
            {"type", c.type},
            {"msg", " 한빛전자, 신제품 공개? "},
            {"date", 20260105},
            {"time", 93015},
            {"fill2", " 한빛경제 "}}}});
    if (!c.storedUnder) {
      EXPECT_TRUE(news_.empty());
      EXPECT_TRUE(NewsData().JO().empty());
      continue;
    }
    ASSERT_EQ(news_.size(), 1u);
    EXPECT_EQ(news_[0].code, c.storedUnder);
    const TJsonObject& item = news_[0].item;
    EXPECT_EQ(item["#"], c.storedUnder);
    // More than blanks is stripped: the question mark at the end of the headline goes as well.
    EXPECT_EQ(item["s"], "한빛전자, 신제품 공개");
    EXPECT_EQ(item["p"], "한빛경제");
    EXPECT_EQ(item["d"], "20260105");
    EXPECT_EQ(item["t"], "93015");
    EXPECT_EQ(item["k"], 6);
    // The number 93015 has no leading zero and must still be read as 9:30:15. Member "t" keeps the
    // digits as they were sent.
    EXPECT_EQ(platform::ISO8601ToDate(item["z"].get<std::string>(), false),
              platform::EncodeDateTime(2026, 1, 5, 9, 30, 15, 0));
    // The store keeps a list per code, and the stored item must equal the one that was raised.
    EXPECT_EQ(NewsData().JO().at(c.storedUnder).at(0), item);
  }
  EXPECT_TRUE(newsAll_.empty());  // not enabled
  // These notices carry id 6 like the market notices, but their types do not match, so nothing may
  // be logged as market status. The logs are not emptied in the loop, so this covers the whole
  // table.
  EXPECT_TRUE(Logged("장상태").empty());
}

TEST_F(QuorelFeedsTest, NewsIsStoredOnlyForAListenerAndPassedOnToAllWhenEnabled) {
  const nlohmann::json blocks = {{"OutBlock1",
                                  {{"fill1", 1},
                                   {"id", 2},
                                   {"type", "000000111110"},
                                   {"msg", "공시"},
                                   {"date", 20260105},
                                   {"time", 93015}}}};
  // Without a listener the item must not even be stored.
  lib_->OnNewsEvent = nullptr;
  Push("78", "", blocks);
  EXPECT_TRUE(NewsData().JO().empty());

  // This listener empties the store while the item is still being handed out. The later OnNewsAll
  // call must get an intact item, so the item must not depend on the stored entry.
  lib_->OnNewsEvent = [this](const std::string& code, const TJsonObject& item) {
    news_.push_back({code, item});
    NewsData().Clear();  // the item passed on to the next listener stays intact
  };
  lib_->SetIsNewsAllEnabled(true);
  Push("78", "", blocks);
  ASSERT_EQ(news_.size(), 1u);
  ASSERT_EQ(newsAll_.size(), 1u);
  EXPECT_EQ(newsAll_[0].code, "111110");
  EXPECT_EQ(newsAll_[0].item, news_[0].item);
}

// ---- the id of a notice ---------------------------------------------------------------------

TEST_F(QuorelFeedsTest, TheAutoIdIsReadUpToItsTerminatorAndDispatchedByName) {
  ASSERT_TRUE(lib_->RegisterAuto11("111110"));
  ASSERT_EQ(sim_.PushAuto("11", "111110", ""), 1);  // makes the execution data current
  Run();
  ASSERT_EQ(chekyeols_.size(), 1u);
  std::vector<std::string> ids;
  lib_->OnRealData = [&](const std::string& id) { ids.push_back(id); };

  struct Case {
    std::u16string id;
    size_t executions;
  };
  // "1B", "1b", "13" and the empty id must raise no counted event. The id is passed on with its
  // case unchanged, so "1B" and "1b" stay distinct in the list below.
  const Case kCases[] = {{u"11  ", 1}, {u"11 \t", 1}, {u"1B", 0}, {u"1b", 0}, {u"13", 0}, {u"", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.id));
    chekyeols_.clear();
    const size_t before = EventCount();
    // The block is zeroed, so the bytes after the copied id act as its terminator.
    unsigned char block[64] = {};
    std::memcpy(block + 12, c.id.data(), c.id.size() * sizeof(char16_t));
    SendBlock(block);
    EXPECT_EQ(chekyeols_.size(), c.executions);
    EXPECT_EQ(EventCount(), before + c.executions);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"11", "11", "1B", "1b", "13", ""}));
}

// The id has two limits: its terminator and the 64-byte size of a full block. Both blocks are
// allocated at their exact size, so reading further would leave the allocation.
TEST_F(QuorelFeedsTest, AnIdIsNeverReadPastItsBlock) {
  std::vector<std::string> ids;
  lib_->OnRealData = [&](const std::string& id) { ids.push_back(id); };
  // 26 characters without a terminator fill the block to its end.
  auto full = std::make_unique<unsigned char[]>(64);
  // The id starts at byte 12 and a character takes two bytes, so 12 + 26 * 2 = 64. No room is left
  // for a terminator, and reading must stop after 26 characters.
  for (int i = 0; i < 26; ++i) {
    const char16_t c = u'7';
    std::memcpy(full.get() + 12 + 2 * i, &c, sizeof(c));
  }
  SendBlock(full.get());
  // A block that ends right after its terminator.
  auto shortBlock = std::make_unique<unsigned char[]>(18);
  // 18 bytes hold the 12 leading bytes, the two characters of "74" and a two-byte terminator. The
  // handler must stop at that terminator and not assume a block of 64 bytes.
  std::memset(shortBlock.get(), 0, 18);
  std::memcpy(shortBlock.get() + 12, u"74", 4);
  // Makes an account notice the current data for the short block to find. Its own event is
  // discarded on the next line, but its id stays in ids.
  Push("74", "", {{"OutBlock1", {{"custseq", "201234567801"}, {"gubun", "2"}}}});
  acctChanges_.clear();
  SendBlock(shortBlock.get());
  platform::SendMessage(lib_->Handle(), Lib::WMU_RECEIVE_REAL_DATA, 0, 0);  // no block at all
  // The three ids come from the full block, the pushed notice and the short block. The message
  // without a block adds none.
  ASSERT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[0], std::string(26, '7'));
  EXPECT_EQ(ids[2], "74");
  EXPECT_EQ(acctChanges_.size(), 1u);
  EXPECT_TRUE(chekyeols_.empty());
}

}  // namespace
