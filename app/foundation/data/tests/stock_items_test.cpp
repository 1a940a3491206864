/*
 * Checks how a stock list is filled from the positional master forms, updated by ticks and by
 * messages, looked up, ranked, and written to and read back from disk. Most tests hand a generated
 * master to a reader, then compare the list with the messages caught by the fixture's recorders
 * and the lines logged under "Exception". The recorders listen on the process-wide message
 * manager, so they count the messages of each list alive in a test; clear them before a step whose
 * messages are checked on their own. A tick for an unknown code leaves an unnamed placeholder,
 * which a later master turns into a proper stock.
 */
#include "app/foundation/data/stock_items.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/foundation/app_messages.h"
#include "app/foundation/data/tests/stock_master_test_support.h"
#include "platform/files.h"

namespace {

using namespace stock_master_test;

// gtest builds a fresh fixture for each test, so the counts start at zero. The recorders are
// members of this class and are destroyed before the base destructor resets the platform objects,
// so they unsubscribe while the message manager is still there.
class StockItemsTest : public StockMasterTest {
 protected:
  // Keeps the order of the entries. Tests rely on it for the order of announcements and for which
  // stocks are read before a damaged one.
  static TJsonArray Master(const std::vector<StockSpec>& entries) {
    TJsonArray ja = TJsonArray::array();
    for (const StockSpec& stock : entries) ja.push_back(FullElement(stock));
    return ja;
  }
  // Flattens the recorded changes to "type:code" in sending order, so one comparison checks kind,
  // stock and order. In the expectations below 0 is an addition, 1 an update of a held item and 2
  // a removal; "2:000660" means that 000660 left.
  std::vector<std::string> Changes() const {
    std::vector<std::string> texts;
    for (const TMsgStockItemChange& m : changes_.Messages()) {
      texts.push_back(std::to_string(static_cast<int>(m.ChangeType)) + ":" +
                      m.StockItem->StockCode());
    }
    return texts;
  }

  Recorder<TMsgStockItemChange> changes_;
  Recorder<TMsgStockItemsReceived> received_;
  Recorder<TMsgRTCandleChanged> candles_;
};

// A close that differs from the base price shows which of the two a result was taken from.
const StockSpec kSamsung{"005930", "삼성전자", 50000, 55000, 5969782};
// The close of 0 means no trade yet, so the market cap has to fall back to the base price: 100,000
// won times 728,002 thousand shares is 728,002 in units of 100 million won.
const StockSpec kHynix{"000660", "SK하이닉스", 100000, 0, 728002};
const StockSpec kNaver{"035420", "Naver", 200000, 210000, 164049};

// ----- Master replacement -----

TEST_F(StockItemsTest, MasterReplacementAddsRemovesAndKeepsItems) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung, kHynix})));
  EXPECT_EQ(Changes(), (std::vector<std::string>{"0:005930", "0:000660"}));
  EXPECT_EQ(received_.Count(), 1u);
  EXPECT_TRUE(items.IsLoaded());
  // Held across the second master to show that a stock present in both keeps its object.
  const TStockItemPtr samsung = items.Find("005930");
  ASSERT_TRUE(samsung);
  EXPECT_EQ(samsung->StockName(), "삼성전자");

  changes_.Clear();
  ASSERT_TRUE(items.FromJA(Master({kSamsung, kNaver})));
  // Additions are announced while the elements are read, removals afterwards. 005930 is in both
  // masters with the same values and gives no message.
  EXPECT_EQ(Changes(), (std::vector<std::string>{"0:035420", "2:000660"}));
  EXPECT_EQ(received_.Count(), 2u);
  EXPECT_EQ(items.Find("005930"), samsung);  // the views' references stay good
  EXPECT_FALSE(items.Exists("000660"));
  EXPECT_EQ(items.Count(), 2);
}

// Runs the three readers over the same two stocks through pointers to member functions, so each
// form is held to the same rule on code length.
TEST_F(StockItemsTest, EveryFormReadsItsElementsAndSkipsShortCodes) {
  struct Case {
    const char* name;
    TJsonArray (*element)(const StockSpec&);
    bool (TStockItems::*read)(const TJsonArray&);
    bool keepsName;
  };
  const Case kCases[] = {
      {"full", FullElement, &TStockItems::FromJA, true},
      {"simple", SimpleElement, &TStockItems::FromSimpleJA, true},
      {"compact", CompactElement, &TStockItems::FromCompactA, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TStockItems items;
    TJsonArray ja = TJsonArray::array();
    ja.push_back(c.element(kSamsung));
    // The base price of 1000 matters: the simple form also drops elements without one, and the
    // five-digit code has to be the only reason for the skip.
    ja.push_back(c.element(StockSpec{"12345", "다섯자리", 1000}));
    // A skipped element is no failure, so the reader still returns true.
    ASSERT_TRUE((items.*c.read)(ja));
    EXPECT_EQ(items.Count(), 1);
    EXPECT_TRUE(items.Exists("005930"));
    EXPECT_FALSE(items.Exists("12345"));
    // The compact form carries the code only.
    EXPECT_EQ(items.StockName("005930"), c.keepsName ? "삼성전자" : "");
  }
}

TEST_F(StockItemsTest, SimpleFormSkipsElementsWithoutBasePrice) {
  TStockItems items;
  TJsonArray ja = TJsonArray::array();
  ja.push_back(SimpleElement(kSamsung));
  // Differs from an accepted element only in its base price of 0; the code has six digits and the
  // name is set.
  ja.push_back(SimpleElement(StockSpec{"000660", "SK하이닉스", 0}));
  ASSERT_TRUE(items.FromSimpleJA(ja));
  EXPECT_TRUE(items.Exists("005930"));
  EXPECT_FALSE(items.Exists("000660"));
  // The share count sits in the second record of the simple element, so this shows that the record
  // is read along with the stock data.
  EXPECT_EQ(items.Find("005930")->StockExtra().CS, kSamsung.cs);
}

TEST_F(StockItemsTest, WritersGiveEachFormOfTheNamedItems) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung, StockSpec{"069500", "KODEX 200", 30000, 0, 1, 0,
                                                        /*etf*/ true}})));
  items.UpdateCheData(Tick("999999", 100, 1));  // a placeholder is never written

  const TJsonArray full = items.ToJA();
  ASSERT_EQ(full.size(), 2u);
  // The master given above has 15 values per stock, 13 plain ones and two records. The writer
  // still gives 21, and index 15, the first record not supplied, comes out as an empty array.
  EXPECT_EQ(full[0].size(), 21u);
  EXPECT_EQ(full[0][15], TJsonArray::array());
  EXPECT_EQ(items.ToSimpleJA()[0].size(), 6u);
  // The compact form: [code] for a normal stock, an empty array for the ETF.
  EXPECT_EQ(items.ToCompactA().dump(), R"([[["005930"]],[]])");

  // Reads the written simple form into a second list, so writer and reader have to agree on the
  // positions. The ETF takes part here, unlike in the compact form.
  TStockItems copy;
  ASSERT_TRUE(copy.FromSimpleJA(items.ToSimpleJA()));
  EXPECT_EQ(copy.StockName("069500"), "KODEX 200");
  EXPECT_EQ(copy.Find("005930")->StockData().SP, 50000);
}

TEST_F(StockItemsTest, ElementThatCannotBeReadStopsTheReplacementWithoutSweeping) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung, kHynix})));
  // Naver goes first so that one good element is applied before the broken one is reached.
  TJsonArray ja = Master({kNaver});
  TJsonArray broken = FullElement(kSamsung);
  // Index 13 is the new-high record, the first one after the 13 plain values. A text in its place
  // makes the element unreadable, which ends the reading, whereas a short code merely skips an
  // element.
  broken[13] = "not an array";
  ja.push_back(broken);
  EXPECT_FALSE(items.FromJA(ja));
  EXPECT_TRUE(items.Exists("000660"));  // not swept
  EXPECT_TRUE(items.Exists("035420"));  // applied before the failure
  // The one message is from the first master; a replacement that fails does not announce itself as
  // received.
  EXPECT_EQ(received_.Count(), 1u);
  EXPECT_EQ(Logs("Exception").size(), 1u);
}

// ----- Lookups -----

TEST_F(StockItemsTest, LookupsByCodeAndName) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung, kNaver})));
  // The name is held as "Naver", so both spellings show that letter case is ignored.
  EXPECT_EQ(items.StockCode("NAVER"), "035420");
  EXPECT_EQ(items.StockCode("naver"), "035420");
  EXPECT_EQ(items.StockCode("없는종목"), "");
  // Takes either a code or a name and gives the code for both.
  EXPECT_EQ(items.TryGetStockCode("005930"), "005930");
  EXPECT_EQ(items.TryGetStockCode("삼성전자"), "005930");
  std::vector<std::string> found;
  // The callback runs only on a hit: the unknown name leaves the vector empty, and the one entry
  // comes from the second call.
  items.TryGetStockCode("없는종목", [&](const std::string& code) { found.push_back(code); });
  items.TryGetStockCode("Naver", [&](const std::string& code) { found.push_back(code); });
  EXPECT_EQ(found, std::vector<std::string>{"035420"});
  // Text after the six digits is accepted, while five digits alone are not.
  EXPECT_TRUE(items.IsStockCode("005930 삼성전자"));
  EXPECT_FALSE(items.IsStockCode("00593"));
  EXPECT_EQ(items.GetC("005930"), 55000);
  EXPECT_EQ(items.GetC("123456"), 0);
  // Ranks start at 0 for the largest, so an unknown code needs a value outside that range.
  EXPECT_EQ(items.StockAmtTopRankIdx("123456"), -1);
}

TEST_F(StockItemsTest, MarketCapRankingAndSum) {
  TStockItems items;
  const StockSpec etp{"252670", "인버스", 2000, 2000, 999999999, /*etpType*/ 1};
  const StockSpec spac{"440000", "스팩", 2000, 2000, 10000, 0, false, /*spac*/ true};
  // The master is not in order of market cap, so the ranks below cannot come from the order of
  // reading. The last stock is worth 200 (2,000 won times 10,000 thousand shares) and ranks at the
  // bottom.
  ASSERT_TRUE(items.FromJA(Master({kHynix, kNaver, kSamsung, etp, spac})));
  // Market caps in 100 million won: Samsung 3,283,380; Hynix 728,002 at the base price;
  // Naver 344,502; the ETP tops them all.
  EXPECT_EQ(items.StockAmtTopRankIdx("252670"), 0);
  EXPECT_EQ(items.StockAmtTopRankIdx("005930"), 1);
  EXPECT_EQ(items.StockAmtTopRankIdx("000660"), 2);
  EXPECT_EQ(items.StockAmtTopRankIdx("035420"), 3);
  EXPECT_EQ(items.StockAmtTopRankIdx("440000"), 4);
  // "In the top n" means a rank below n: rank 1 is within the top 2, rank 2 is not.
  EXPECT_TRUE(items.IsStockAmtInTop("005930", 2));
  EXPECT_FALSE(items.IsStockAmtInTop("000660", 2));
  EXPECT_TRUE(items.Find("005930")->IsStockAmtTopRank(2));
  // The sum leaves out the ETP and the SPAC although both are ranked: 3,283,380 + 728,002 +
  // 344,502 = 4,355,884.
  const uint64_t expected = items.GetStockMarketCap("005930") +
                            items.GetStockMarketCap("000660") +
                            items.GetStockMarketCap("035420");
  EXPECT_EQ(items.GetStockMarketCap("000660"), 728002u);
  EXPECT_EQ(items.MarketCaps(), expected);
}

TEST_F(StockItemsTest, DataIsValidWhenHalfOfTheItemsHaveABasePrice) {
  struct Case {
    int valid, invalid;
    bool expected;
  };
  // Exactly half is enough: 1 of 2 passes and 1 of 3 does not. An empty list counts as not valid.
  const Case kCases[] = {{0, 0, false}, {1, 1, true}, {1, 2, false}, {2, 1, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.valid) + "/" + std::to_string(c.invalid));
    TStockItems items;
    // Starts at 100000 so that each generated code has six digits and differs from the others.
    int code = 100000;
    for (int i = 0; i < c.valid + c.invalid; ++i) {
      auto item = std::make_shared<TStockItem>(std::to_string(code++), &items);
      Data::Types::TStockData data = item->StockData();
      data.N = "종목";
      // The first c.valid items get a price and the rest 0; the name is the same for all, so the
      // price alone decides.
      data.SP = i < c.valid ? 1000 : 0;
      item->SetStockData(data);
      items.Add(item);
    }
    EXPECT_EQ(items.IsDataValid(), c.expected);
  }
}

// ----- Ticks -----

TEST_F(StockItemsTest, TickOfANamedStockAnnouncesAChangedCandleOnly) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung})));
  items.UpdateCheData(Tick("005930", 55100, 200, Today(10, 1)));
  // Still one message after both the master and the tick: filling the list announces no candle,
  // and the move from 55,000 to 55,100 does.
  ASSERT_EQ(candles_.Count(), 1u);
  EXPECT_EQ(candles_.Messages()[0].Value()->StockCode(), "005930");
  EXPECT_EQ(items.GetC("005930"), 55100);
  EXPECT_EQ(items.LastCheTimeStamp(), Today(10, 1));
  EXPECT_EQ(items.Find("005930")->DayCandles().Count(), 1);

  // Price and volume repeat and only the time moves on, so no candle message is sent, but the time
  // of the last tick still advances.
  items.UpdateCheData(Tick("005930", 55100, 200, Today(10, 2)));  // the same candle
  EXPECT_EQ(candles_.Count(), 1u);
  EXPECT_EQ(items.LastCheTimeStamp(), Today(10, 2));

  // A tick without a code is dropped before it can touch the time of the last tick.
  items.UpdateCheData(Tick("", 1, 1));
  EXPECT_EQ(items.LastCheTimeStamp(), Today(10, 2));
}

TEST_F(StockItemsTest, TickOfAnUnknownCodeAddsAPlaceholderThatLookupsSkip) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung})));
  changes_.Clear();
  // The code is unknown and a tick brings no name, so the list adds an unnamed item and announces
  // it as an addition.
  items.UpdateCheData(Tick("000660", 120000, 10));
  EXPECT_EQ(Changes(), std::vector<std::string>{"0:000660"});
  // Exists, Count and ToArray include the placeholder, while Find, StockItem, Iterate and ToJA
  // pass over it. Code that checks Exists first must therefore still test the pointer that Find
  // returns.
  EXPECT_TRUE(items.Exists("000660"));
  EXPECT_FALSE(items.Find("000660"));
  EXPECT_FALSE(items.StockItem("000660"));
  EXPECT_EQ(items.StockName("000660"), "");
  EXPECT_EQ(items.Count(), 2);
  EXPECT_EQ(items.ToArray().size(), 2u);
  int iterated = 0;
  items.Iterate([&](const TStockItemPtr&) { ++iterated; });
  EXPECT_EQ(iterated, 1);
  EXPECT_EQ(items.ToJA().size(), 1u);
  EXPECT_EQ(candles_.Count(), 0u);
}

TEST_F(StockItemsTest, LaterTickAndMasterReachThePlaceholder) {
  TStockItems items;
  items.UpdateCheData(Tick("000660", 120000, 10));
  // Find would give null here, so the placeholder is taken from ToArray.
  const TStockItemPtr placeholder = items.ToArray().at(0);
  items.UpdateCheData(Tick("000660", 121000, 20, Today(10, 5)));
  EXPECT_EQ(items.Count(), 1);
  EXPECT_EQ(placeholder->Candle().C, 121000);
  EXPECT_EQ(placeholder->Candle().V, 20u);
  EXPECT_EQ(candles_.Count(), 0u);  // not shown yet

  changes_.Clear();
  // The master fills the placeholder in place: the count stays 1, the pointer is the same, and the
  // message is an update (1) because the addition was announced with the first tick.
  ASSERT_TRUE(items.FromJA(Master({kHynix})));
  EXPECT_EQ(items.Count(), 1);
  EXPECT_EQ(items.Find("000660"), placeholder);
  EXPECT_EQ(placeholder->StockName(), "SK하이닉스");
  // The name lookup has to learn the name that arrives with the master, since the item was added
  // without one.
  EXPECT_EQ(items.StockCode("sk하이닉스"), "000660");
  EXPECT_EQ(Changes(), std::vector<std::string>{"1:000660"});
  // The ticks at 10:00 and 10:05 fall on the same day and share one day candle.
  EXPECT_EQ(placeholder->DayCandles().Count(), 1);

  // Now that the item has a name, a changed candle is announced, unlike after the two earlier
  // ticks.
  items.UpdateCheData(Tick("000660", 122000, 30, Today(10, 6)));
  EXPECT_EQ(candles_.Count(), 1u);
}

TEST_F(StockItemsTest, SimpleAndCompactMastersReachThePlaceholderToo) {
  struct Case {
    const char* name;
    TJsonArray (*element)(const StockSpec&);
    bool (TStockItems::*read)(const TJsonArray&);
  };
  const Case kCases[] = {{"simple", SimpleElement, &TStockItems::FromSimpleJA},
                         {"compact", CompactElement, &TStockItems::FromCompactA}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TStockItems items;
    items.UpdateCheData(Tick("000660", 120000, 10));
    TJsonArray ja = TJsonArray::array();
    ja.push_back(c.element(kHynix));
    ASSERT_TRUE((items.*c.read)(ja));
    // A second item for the same code would make this 2.
    EXPECT_EQ(items.Count(), 1);
  }
}

TEST_F(StockItemsTest, ShortFullElementLeavesAHeldStockNamed) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung, kHynix})));
  const TStockItemPtr samsung = items.Find("005930");
  TJsonArray ja = Master({kHynix});
  TJsonArray shortElement = TJsonArray::array();
  // Twelve values are one short of the 13 plain ones, so the element is skipped as a whole and
  // nothing of it is written into the held stock.
  for (int i = 0; i < 12; ++i) shortElement.push_back(FullElement(kSamsung)[i]);
  ja.push_back(shortElement);
  changes_.Clear();
  ASSERT_TRUE(items.FromJA(ja));
  // Skipped like any element the master does not bring: the stock leaves whole.
  EXPECT_EQ(samsung->StockName(), "삼성전자");
  // The shared pointer keeps the item readable after the list has let go of it.
  EXPECT_EQ(samsung->StockCode(), "005930");
  EXPECT_EQ(Changes(), std::vector<std::string>{"2:005930"});
}

// ----- Received messages -----

TEST_F(StockItemsTest, NewHighAndCrossMessagesReachTheNamedItem) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung})));
  // Adds a placeholder as the second item, the one read through at(1) below.
  items.UpdateCheData(Tick("000660", 1, 1));
  Data::Types::TNewHighPriceData table;
  table.W52 = 60000;
  Data::Types::TGoldenCrossData golden{DayU(2026, 1, 2), 54000};
  Data::Types::TDeadCrossData dead{DayU(2025, 12, 1), 51000};
  // The list is not called directly: it has to pick these messages up from the default manager by
  // itself.
  auto& manager = platform::TMessageManager::DefaultManager();
  manager.SendMessage(nullptr, TMsgNewHighPriceData("005930", table));
  manager.SendMessage(nullptr, TMsgGoldenCrossDataUpdate("005930", golden));
  manager.SendMessage(nullptr, TMsgDeadCrossDataUpdate("005930", dead));
  manager.SendMessage(nullptr, TMsgNewHighPriceData("000660", table));  // a placeholder
  manager.SendMessage(nullptr, TMsgNewHighPriceData("123456", table));  // unknown
  const TStockItemPtr samsung = items.Find("005930");
  EXPECT_EQ(samsung->NewHighPriceData().W52, 60000);
  EXPECT_EQ(samsung->GoldenCrossData().MA5x20C, 54000);
  EXPECT_EQ(samsung->DeadCrossData().MA5x20DateU, DayU(2025, 12, 1));
  // The message for the placeholder carried 60,000 as well, so the 0 shows that it was not
  // applied.
  EXPECT_EQ(items.ToArray().at(1)->NewHighPriceData().W52, 0);
  EXPECT_EQ(changes_.Count(), 2u);  // the two additions only
}

// ----- Iterations -----

TEST_F(StockItemsTest, OrderedIterationsStopAndSkipRaisingCallbacks) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung, kNaver, kHynix})));
  std::vector<std::string> visited;
  items.IterateOrder([&](const TStockItemPtr& item, int index, bool& stop, int count) {
    visited.push_back(std::to_string(index) + "/" + std::to_string(count) + ":" +
                      item->StockCode());
    // Thrown after the visit is recorded. The exception stays inside the iteration, which goes on
    // with index 1; the stop set there keeps index 2 from being visited.
    if (index == 0) throw std::runtime_error("skipped");
    stop = index == 1;
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"0/3:005930", "1/3:035420"}));

  std::vector<std::string> names;
  items.IterateOrderByName([&](const TStockItemPtr& item) { names.push_back(item->StockName()); });
  // Latin names sort before Hangul ones, an order that differs from the master's.
  EXPECT_EQ(names, (std::vector<std::string>{"Naver", "SK하이닉스", "삼성전자"}));
}

// ----- Files -----

TEST_F(StockItemsTest, SaveKeepsTheFirstBackupAndLoadReadsSilently) {
  const auto file = platform::ProgramFile("data\\stocks.json");
  const auto backup = platform::ProgramFile("data\\stocks.backup");
  {
    TStockItems items;
    ASSERT_TRUE(items.FromJA(Master({kSamsung})));
    ASSERT_TRUE(items.Save());
    // There was no file before the first save, so there was nothing to back up.
    EXPECT_FALSE(platform::FileExists(backup));
    const std::string first = ReadFile(file);
    ASSERT_TRUE(items.FromJA(Master({kSamsung, kHynix})));
    ASSERT_TRUE(items.Save());
    // The second save finds the first file and keeps its text as the backup before writing the new
    // one.
    EXPECT_EQ(ReadFile(backup), first);
    ASSERT_TRUE(items.FromJA(Master({kSamsung, kHynix, kNaver})));
    ASSERT_TRUE(items.Save());
    EXPECT_EQ(ReadFile(backup), first);  // the first backup stays
    EXPECT_EQ(ReadFile(file), items.ToJA().dump());
  }
  changes_.Clear();
  received_.Clear();
  TStockItems loaded;
  loaded.Load();
  EXPECT_EQ(loaded.Count(), 3);
  EXPECT_EQ(loaded.StockName("035420"), "Naver");
  // Loading three stocks sends no message per stock, just the single one for the whole list, and
  // events are enabled again afterwards.
  EXPECT_EQ(changes_.Count(), 0u);
  EXPECT_EQ(received_.Count(), 1u);
  EXPECT_FALSE(loaded.DisableEvent());
}

TEST_F(StockItemsTest, DamagedFileIsLoggedAndSweepsNothing) {
  {
    TStockItems items;
    ASSERT_TRUE(items.FromJA(Master({kSamsung, kHynix})));
    ASSERT_TRUE(items.Save());
  }
  const std::string whole = ReadFile(platform::ProgramFile("data\\stocks.json"));
  // Cutting five bytes off the end damages the last stock and leaves 005930 in front of it whole.
  WriteFile("data\\stocks.json", whole.substr(0, whole.size() - 5));
  TStockItems items;
  // Naver is not in the file, so it would vanish if the failed load still removed the stocks it
  // had not seen.
  ASSERT_TRUE(items.FromJA(Master({kNaver})));
  received_.Clear();
  items.Load();
  EXPECT_TRUE(items.Exists("005930"));  // read before the damage
  EXPECT_TRUE(items.Exists("035420"));  // not swept
  EXPECT_EQ(received_.Count(), 0u);
  ASSERT_EQ(Logs("Exception").size(), 1u);
  // rfind with position 0 tests for a prefix.
  EXPECT_EQ(Logs("Exception")[0].rfind("TStockItems.Load|", 0), 0u);

  // Valid JSON, but an object where an array is needed: logged as well, and the held stocks stay.
  WriteFile("data\\stocks.json", R"({"005930": 1})");
  items.Load();
  EXPECT_EQ(Logs("Exception").size(), 2u);
  EXPECT_TRUE(items.Exists("035420"));
}

TEST_F(StockItemsTest, FolderInTheFilesPlaceIsLogged) {
  // Creates a folder under the very name of the data file, so it can be neither read nor replaced.
  ASSERT_TRUE(platform::ForceDirectories(platform::ProgramFile("data\\stocks.json")));
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kNaver})));
  items.Load();
  EXPECT_TRUE(items.Exists("035420"));
  ASSERT_EQ(Logs("Exception").size(), 1u);
  EXPECT_NE(Logs("Exception")[0].find("stocks.json is a folder; nothing loaded"), std::string::npos);
  EXPECT_FALSE(items.Save());
  ASSERT_EQ(Logs("Exception").size(), 2u);
  EXPECT_NE(Logs("Exception")[1].find("a folder is in its place"), std::string::npos);
}

// The file is streamed without a document; what it reads, and where it stops, must be what the
// same text gives as a document.
TEST_F(StockItemsTest, LoadReadsTheFileAsTheDocumentOfItsText) {
  // The eight records at positions 13 to 20. The texts below put the 13 plain values in front,
  // which makes 21 as in the written full form, and the last bracket here closes the stock.
  const std::string tail =
      R"([55000,20458,56000,20459],[1,2,"x"],[],["005930",45000,1,2,3,4],[20458,50000],)"
      R"([1,2,3,4,5,6,7,8,9,10,11],[20440,1],[1,2]])";
  // Puts escapes in the name and mixes texts, fractions, booleans and null into positions that
  // hold plain values.
  const std::string odd =
      R"(["005930","삼성\u0041\n",[45000,"50000",49000,50000.0,55000,1000,"2000"],1,"50000",)"
      R"(50000,55000.9,-35000,true,"false",0,"1",null,)" + tail;
  // Numbers at the edge: the largest unsigned 64-bit value and exponents, including 1e300, which
  // fits no integer type.
  const std::string wide =
      R"(["000660","SK",[45000,1,2,3,4,18446744073709551615,1e3],2,1,2,1e300,4,0,0,0,0,0,)" + tail;
  const struct Case {
    const char* name;
    std::string text;
  } kCases[] = {
      {"whole", Master({kSamsung, kHynix}).dump()},
      {"texts, floats and nulls in numbers", "[" + odd + "]"},
      {"unsigned range and exponents", "[" + wide + "]"},
      {"a short element is skipped", R"([["005930","A",[],1,2,3,4,5,6,7,8,9],)" + wide + "]"},
      {"an object for a record stops the load",
       "[" + wide + R"(,["035420","N",[],1,2,3,4,5,6,7,8,9,0,[],{"a":[1]}]])"},
      {"an object for the code stops the load", R"([[{"a":1},"N",[],1,2,3,4,5,6,7,8,9,0]])"},
      {"scalars and objects between stocks", "[1,\"x\",{\"k\":[2]},null," + wide + "]"},
      {"stocks on both sides of escapes",
       "[" + FullElement(kSamsung).dump() + "," + odd + "," + FullElement(kHynix).dump() + "]"},
      {"spaces and line breaks between values", Master({kSamsung, kNaver}).dump(1)},
      {"an array for the code stops the load",
       "[" + FullElement(kNaver).dump() + R"(,[[1],"N",[],1,2,3,4,5,6,7,8,9,0]])"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TStockItems fromDocument;
    // The expected result is whatever the document reader makes of the text, so a change in how
    // values are converted has to reach both readers.
    const bool documentOk = fromDocument.FromJA(TJsonArray::parse(c.text));
    // Taken after the document was read, so its own error line, if there is one, is the last
    // counted: index logged - 1. The log grows over all cases, hence the relative counts.
    const size_t logged = Logs("Exception").size();
    WriteFile("data\\stocks.json", c.text);
    TStockItems fromFile;
    fromFile.Load();
    // Holds for the failing cases too: both readers must keep the same stocks from before the
    // stop.
    EXPECT_EQ(fromFile.ToJA().dump(), fromDocument.ToJA().dump());
    EXPECT_EQ(fromFile.IsLoaded(), documentOk);
    ASSERT_EQ(Logs("Exception").size(), documentOk ? logged : logged + 1);
    if (!documentOk) {
      // Both references are taken after the load, because a further log line could move the
      // strings of the vector.
      const std::string& document = Logs("Exception")[logged - 1];
      const std::string& file = Logs("Exception").back();
      // The part before the first bar is left out because it tells the two callers apart; the
      // error after it must be the same.
      EXPECT_EQ(file.substr(file.find('|')), document.substr(document.find('|')));
    }
  }
}

// A file nested far deeper than any master is damaged, not a crash.
TEST_F(StockItemsTest, LoadOfADeeplyNestedFileIsLogged) {
  // The brackets balance, so depth alone makes this text fail. The second text below is never
  // closed either.
  WriteFile("data\\stocks.json", std::string(200000, '[') + std::string(200000, ']'));
  TStockItems items;
  // Nested past the depth limit, the file does not parse: logged, never a crash.
  items.Load();
  EXPECT_EQ(items.Count(), 0);
  EXPECT_EQ(Logs("Exception").size(), 1u);
  WriteFile("data\\stocks.json", std::string(200000, '['));
  items.Load();
  EXPECT_EQ(Logs("Exception").size(), 2u);
}

TEST_F(StockItemsTest, CheckSaveKeepsTheChangedFlagWhenNothingWasWritten) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung})));
  // Puts a file where the folder "blocked" would have to be, so the save below cannot create its
  // path.
  BlockFolder("blocked");
  items.SetFileName(platform::ProgramFile("blocked\\stocks.json"));
  EXPECT_FALSE(items.CheckSave(false));
  // The flag has to survive a failed save; otherwise the next CheckSave would find nothing to do
  // and the change would be lost.
  EXPECT_TRUE(items.IsChanged());
  ASSERT_FALSE(Logs("Exception").empty());
  EXPECT_NE(Logs("Exception").back().find("[TStockItems] Save|Exception="), std::string::npos);

  items.SetFileName(platform::ProgramFile("data\\stocks.json"));
  // The same list saves once the path can be written, and the flag is cleared then.
  EXPECT_TRUE(items.CheckSave(false));
  EXPECT_FALSE(items.IsChanged());
  EXPECT_TRUE(platform::FileExists(items.FileName()));
}

TEST_F(StockItemsTest, WhiteListExemptsConsecutiveLossStocks) {
  // Written before the list is created, so it is in place whenever the list reads it.
  WriteFile("data\\wcl.json", R"(["000660"])");
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung, kHynix})));
  EXPECT_TRUE(items.IsIgnoreConsecutiveLossStock("000660"));
  EXPECT_FALSE(items.IsIgnoreConsecutiveLossStock("005930"));
}

TEST_F(StockItemsTest, WebDataHoldsTheSimpleFormsAndTheirZip) {
  TStockItems items;
  ASSERT_TRUE(items.FromJA(Master({kSamsung})));
  const auto file = platform::ProgramFile("web\\stocks_web.json");
  items.SaveWebData(file);
  EXPECT_EQ(ReadFile(file), items.ToSimpleJA().dump());
  // The zip is written next to the JSON file under the same base name. "PK" is how a zip archive
  // begins; its content is not unpacked here.
  std::string zip;
  ASSERT_TRUE(platform::ReadFileBytes(platform::ProgramFile("web\\stocks_web.zip"), zip));
  EXPECT_EQ(zip.substr(0, 2), "PK");
}

}  // namespace
