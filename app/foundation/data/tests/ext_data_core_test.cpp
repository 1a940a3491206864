#include "app/foundation/data/ext_data_core.h"

#include "app/foundation/data/server_lists.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/tests/records_test_support.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Shared::Data::Items::ExpertItems;
using Shared::Data::Items::StockCompItems;
using tavu_testing::LoopbackHttpServer;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Far above what a refused connection or a stopped fetch takes.
constexpr auto kBound = std::chrono::seconds(20);

// Section 1 lists more codes than prices; section 2 is empty between two blank lines.
constexpr char kTopStock[] =
    "ID=e1\nNAME=김전문\nExpertsCodes=A1\nJCode=005930,000660\nLossPrice=70000,abc\n"
    "\n"
    "ID=e2\nNAME=이전문\nJCode=005930,000660\nLossPrice=70000\n"
    "\n\n\n"
    "ID=e3\nNAME=박전문\nJCode=\"035420\"\nLossPrice= 1 \n";

// The last expert's lines end in a blank line.
constexpr char kStockComp[] =
    "ID=e1\nNAME=김전문\nExpertsCodes=A1\nTitle=반도체\nDate=2026-01-05\n"
    "JCode=005930, 000660\n"
    "\n"
    "ID=e2\nNAME=이전문\nExpertsCodes=B2\nTitle=인터넷\nJCode=035420\n"
    "\n";

constexpr char kPcAd[] =
    "ID=ad1\nIMAGE=http://img/1.png\nLINK=http://go/1\n"
    "\n"
    "ID=ad2\nIMAGE=http://img/2.png\nLINK=http://go/2\n";

std::string PicksOf(const std::string& id) {
  const auto item = ExpertItems().Item(id);
  return item ? item->Data().TopPicksJson() : "absent";
}

std::string CompOf(const std::string& id) {
  const auto item = StockCompItems().Item(id);
  return item ? item->Data().StockCompJson() : "absent";
}

class ExtDataCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetForTesting();
    ASSERT_TRUE(server_.IsRunning());
    core_.emplace();
    core_->SetServer("127.0.0.1", server_.Port());
  }
  void TearDown() override {
    core_.reset();
    platform::ResetForTesting();
  }

  bool Request(TExtDataType type) {
    return core_->Request(
        type,
        [this](TExtDataType done) {
          events_.push_back("done:" + TExtDataCore::FileName(done));
          loop_.Loop().Quit();
        },
        [this](TExtDataType failed, const std::string& error) {
          events_.push_back("failed:" + TExtDataCore::FileName(failed));
          error_ = error;
          loop_.Loop().Quit();
        });
  }

  // Runs the loop until an event quits it; a watchdog ends a run that would hang.
  void RunUntilQuit() {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock lock(mutex);
      if (!finished.wait_for(lock, kBound, [&] { return done; })) {
        hung_ = true;
        loop_.Loop().Quit();
      }
    });
    loop_.Loop().Run();
    {
      std::scoped_lock lock(mutex);
      done = true;
    }
    finished.notify_all();
    watchdog.join();
    ASSERT_FALSE(hung_);
  }

  tavu_testing::TempProgramFolder folder_;
  records_test::LocalTimeZone kst_;
  LoopbackHttpServer server_;
  tavu_testing::VirtualLoop loop_;
  std::optional<TExtDataCore> core_;
  std::vector<std::string> events_;
  std::string error_;
  bool hung_ = false;
};

TEST_F(ExtDataCoreTest, TheThreeReadFilesFillTheirLists) {
  server_.ServeDataFile("TopStock.ini", kTopStock);
  server_.ServeDataFile("StockComp.ini", kStockComp);
  server_.ServeDataFile("PcAD.ini", kPcAd);
  for (TExtDataType type :
       {TExtDataType::dtTopPicks, TExtDataType::dtStockComp, TExtDataType::dtPcAds}) {
    ASSERT_TRUE(Request(type));
    EXPECT_THAT(events_, IsEmpty()) << "the result arrives on a later turn of the loop";
    RunUntilQuit();
    events_.clear();
  }

  EXPECT_EQ(ExpertItems().Count(), 2);
  EXPECT_EQ(PicksOf("e1"), R"([["005930",70000],["000660",0]])");
  EXPECT_EQ(PicksOf("e2"), "absent") << "two codes and one price";
  EXPECT_EQ(PicksOf("e3"), R"([["035420",1]])");
  EXPECT_EQ(ExpertItems().Item("e1")->Data().FExpertCode, "A1");
  EXPECT_EQ(ExpertItems().Item("e3")->Data().FIdx, 3) << "empty sections count";

  EXPECT_EQ(CompOf("e1"), R"([["반도체","005930","2026-01-05"],["반도체","000660","2026-01-05"]])");
  EXPECT_EQ(CompOf("e2"), R"([["인터넷","035420","2026-01-05"]])")
      << "the last group is written although the text ends in a blank line";
  EXPECT_EQ(StockCompItems().Item("e2")->Data().FExpertCode, "B2");
  EXPECT_EQ(StockCompItems().Item("e2")->Data().FIdx, 1);

  auto& ads = ::Data::Items::PcAdItems();
  ASSERT_EQ(ads.Count(), 2);
  EXPECT_EQ(ads.Item("ad2")->Data().ImageURL, "http://img/2.png");
  EXPECT_EQ(ads.Item("ad2")->Data().Link, "http://go/2");

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Path, "/TAVU/DataFiles/TopStock.ini");
  EXPECT_EQ(requests[0].Query, platform::FloatToStr(platform::Now()));
}

TEST_F(ExtDataCoreTest, EachRequestStampsItsTypeOnTheLoop) {
  server_.ServeDataFile("MobileMenu.ini", "A=1\n");
  EXPECT_TRUE(core_->IsFirstTime(TExtDataType::dtMainMenu));
  EXPECT_EQ(core_->ElpasedSec(TExtDataType::dtMainMenu), 2147483647);
  ASSERT_TRUE(Request(TExtDataType::dtMainMenu));
  EXPECT_TRUE(core_->IsFirstTime(TExtDataType::dtMainMenu));
  RunUntilQuit();
  EXPECT_THAT(events_, ElementsAre("done:MobileMenu.ini"));
  EXPECT_FALSE(core_->IsFirstTime(TExtDataType::dtMainMenu));
  loop_.Advance(std::chrono::milliseconds(5500));
  EXPECT_EQ(core_->ElpasedSec(TExtDataType::dtMainMenu), 5);
  EXPECT_TRUE(core_->IsFirstTime(TExtDataType::dtTheme1));
}

TEST_F(ExtDataCoreTest, AnErrorStatusStillCompletesWithNothingRead) {
  server_.FailDataFile("PcAD.ini", 404);
  ASSERT_TRUE(Request(TExtDataType::dtPcAds));
  RunUntilQuit();
  EXPECT_THAT(events_, ElementsAre("done:PcAD.ini"));
  EXPECT_EQ(::Data::Items::PcAdItems().Count(), 0);
  EXPECT_FALSE(core_->IsFirstTime(TExtDataType::dtPcAds));
}

TEST_F(ExtDataCoreTest, AServerThatIsNotThereFailsClearly) {
  int deadPort = 0;
  {
    LoopbackHttpServer gone;
    deadPort = gone.Port();
  }
  core_->SetServer("127.0.0.1", deadPort);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(Request(TExtDataType::dtPcAds));
  RunUntilQuit();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kBound);
  EXPECT_THAT(events_, ElementsAre("failed:PcAD.ini"));
  EXPECT_FALSE(error_.empty());
  EXPECT_TRUE(core_->IsFirstTime(TExtDataType::dtPcAds)) << "no time is stored";
}

TEST_F(ExtDataCoreTest, ARequestNeedsTheCallersLoop) {
  // A core of a thread that runs no loop, made, asked and freed there as the thread rule says.
  bool started = true;
  std::thread withoutLoop([&] {
    TExtDataCore core;
    core.SetServer("127.0.0.1", server_.Port());
    started = core.Request(TExtDataType::dtPcAds, {}, {});
  });
  withoutLoop.join();
  EXPECT_FALSE(started);
  EXPECT_THAT(server_.Requests(), IsEmpty());
}

TEST_F(ExtDataCoreTest, ACoreThatGoesStopsItsFetchAndDropsTheResult) {
  LoopbackHttpServer::TReply stall;
  stall.Stall = true;
  server_.SetReply(LoopbackHttpServer::DataFilePath("StockScore.ini"), stall);
  ASSERT_TRUE(Request(TExtDataType::dtStockScore));
  const auto start = std::chrono::steady_clock::now();
  core_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kBound);
  loop_.RunPending();
  EXPECT_THAT(events_, IsEmpty());
}

// The readers themselves, without the server.
class ExtDataTextTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetForTesting(); }
  void TearDown() override { platform::ResetForTesting(); }
  tavu_testing::TempProgramFolder folder_;
  TExtDataCore core_;
};

TEST_F(ExtDataTextTest, StockCompositionGroupsDoNotDependOnTheLastLine) {
  const std::string withoutTrailingBlank =
      "ID=e1\r\nNAME=김\r\nExpertsCodes=A\r\nTitle=T1\r\nJCode=1\r\n\r\n"
      "ID=e2\r\nNAME=이\r\nExpertsCodes=B\r\nJCode=2";
  for (const std::string& text : {withoutTrailingBlank, withoutTrailingBlank + "\r\n\r\n",
                                  withoutTrailingBlank + "\r\n \r\n\r\n"}) {
    SCOPED_TRACE(text.size());
    platform::ResetForTesting();
    core_.ParseText(TExtDataType::dtStockComp, text);
    EXPECT_EQ(StockCompItems().Count(), 2);
    EXPECT_EQ(CompOf("e1"), R"([["T1","1",""]])");
    EXPECT_EQ(CompOf("e2"), R"([["","2",""]])") << "a blank line clears the title";
  }
}

TEST_F(ExtDataTextTest, OnlyTheTopPicksCompositionsAndAdvertisementsAreRead) {
  const std::string section = "ID=x\r\nNAME=y\r\nJCode=1\r\nLossPrice=2\r\nIMAGE=i\r\nLINK=l";
  for (TExtDataType type : {TExtDataType::dtMainMenu, TExtDataType::dtMobileAds,
                            TExtDataType::dtStockScore, TExtDataType::dtTheme4}) {
    core_.ParseText(type, section);
  }
  EXPECT_EQ(ExpertItems().Count(), 0);
  EXPECT_EQ(StockCompItems().Count(), 0);
  EXPECT_EQ(::Data::Items::PcAdItems().Count(), 0);
  core_.ParseText(TExtDataType::dtTopPicks, "");
  EXPECT_EQ(ExpertItems().Count(), 0);
}

}  // namespace
