/*
 * Checks that an ad core answers changes of the ad list with a TMsgPcAdImagesLoaded message,
 * refreshes on a timer and opens only web links, and that page addresses are built from the server
 * settings. Changes go in through the default message manager; the core posts its answer to the
 * loop, and the fixture's subscription counts it in announced_. Nothing is counted until the loop
 * runs, so tests call RunPending or Advance before checking. The message manager, ad list, web
 * opener and settings are shared by the whole process, which is why tests end with a reset.
 */
#include "app/client/pc_ad_core.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/client/page_urls.h"
#include "app/client/server_settings.h"
#include "app/foundation/data/custom_items.h"
#include "app/foundation/data/server_lists.h"
#include "app/foundation/sys_utils.h"
#include "platform/format.h"
#include "platform/singletons.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using Data::Items::kPcAdDataId;
using Data::Items::PcAdItems;
using Data::Items::TPcAdData;

class PcAdCoreTest : public ::testing::Test {
 protected:
  PcAdCoreTest() {
    subscription_ = platform::TMessageManager::DefaultManager().Subscribe<TMsgPcAdImagesLoaded>(
        [this](const void*, const TMsgPcAdImagesLoaded&) { ++announced_; });
  }
  // The subscription captures this and has to end before the fixture does. It is removed by its id
  // before the general reset.
  ~PcAdCoreTest() override {
    platform::TMessageManager::DefaultManager().Unsubscribe<TMsgPcAdImagesLoaded>(subscription_);
    // An opener set by a test may capture that test's local variables, which are already gone when
    // this destructor runs.
    SetWebOpener({});
    platform::ResetForTesting();
  }

  // Sends a change for the single ad "7". The array holds id, image address and link, in the same
  // order as TPcAdData.
  static void SendChange(int dataId, TItemChangeType changeType) {
    const TJsonArray itemJA = TJsonArray::array({"7", "http://ad/7.png", "http://ad/7"});
    platform::TMessageManager::DefaultManager().SendMessage(
        nullptr, TMsgCustomItemChange(dataId, "7", changeType, itemJA));
  }

  // As a member of the fixture the loop outlives a core created in a test body, so the core never
  // has to work without its loop.
  tavu_testing::VirtualLoop loop_;
  int announced_ = 0;
  platform::TMessageManager::SubscriptionId subscription_;
};

TEST_F(PcAdCoreTest, AddsAndUpdatesOfTheAdListAnnounceARefreshButRemovalsAndOtherListsDoNot) {
  TPcAdCore core;
  struct Case {
    int dataId;
    TItemChangeType changeType;
    int announced;
  };
  // An add and an update of the ad list each give one announcement. A removal gives none, nor does
  // an add to the list whose id is one lower.
  const Case kCases[] = {
      {kPcAdDataId, TItemChangeType::icAdd, 1},
      {kPcAdDataId, TItemChangeType::icUpdate, 1},
      {kPcAdDataId, TItemChangeType::icRemove, 0},
      {kPcAdDataId - 1, TItemChangeType::icAdd, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(c.changeType));
    announced_ = 0;
    SendChange(c.dataId, c.changeType);
    EXPECT_EQ(announced_, 0);  // never inside the call
    loop_.RunPending();
    EXPECT_EQ(announced_, c.announced);
  }

  announced_ = 0;
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCustomItemsLoaded(kPcAdDataId));
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, TMsgCustomItemsLoaded(5100));
  loop_.RunPending();
  // Two loaded messages were sent, but only the one with the ad list's id counts.
  EXPECT_EQ(announced_, 1);
}

TEST_F(PcAdCoreTest, OverlappingRunsEachSendTheirOwnMessage) {
  TPcAdCore core;
  core.Execute();
  core.Execute();
  core.Execute();
  EXPECT_EQ(announced_, 0);
  loop_.RunPending();
  // Runs waiting together are not merged: three calls before the loop runs give three messages.
  EXPECT_EQ(announced_, 3);
}

TEST_F(PcAdCoreTest, ARunPostedBeforeTheCoreWentSendsNothing) {
  // An optional lets the test destroy the core midway, while the run it posted is still waiting in
  // the loop.
  std::optional<TPcAdCore> core(std::in_place);
  core->Execute();
  core.reset();
  loop_.RunPending();
  EXPECT_EQ(announced_, 0);
}

TEST_F(PcAdCoreTest, StartRefreshesAtOnceAndHourlyUntilStopped) {
  TPcAdCore core;
  core.SetActive(true);
  EXPECT_TRUE(core.Active());
  EXPECT_TRUE(core.IsTimerRunning());
  loop_.RunPending();
  EXPECT_EQ(announced_, 1);
  core.Start();  // already active: nothing more
  loop_.RunPending();
  EXPECT_EQ(announced_, 1);

  // Moves exactly one interval on, which adds one refresh to the one made at the start.
  loop_.Advance(std::chrono::milliseconds(TPcAdCore::kRefreshIntervalMs));
  EXPECT_EQ(announced_, 2);

  core.SetActive(false);
  EXPECT_FALSE(core.IsTimerRunning());
  loop_.Advance(2h);
  EXPECT_EQ(announced_, 2);
}

TEST_F(PcAdCoreTest, LinksAndImagesComeFromTheAdListAndOnlyWebLinksOpen) {
  PcAdItems().AddOrUpdate(TPcAdData{"7", "http://ad/7.png", "https://ad.example/7"});
  PcAdItems().AddOrUpdate(TPcAdData{"8", "http://ad/8.png", "file:///etc/passwd"});
  PcAdItems().AddOrUpdate(TPcAdData{"9", "http://ad/9.png", ""});
  std::vector<std::string> opened;
  SetWebOpener([&](std::string_view url) {
    opened.emplace_back(url);
    return true;
  });
  TPcAdCore core;

  EXPECT_EQ(core.GetImgURL("7"), "http://ad/7.png");
  EXPECT_EQ(core.GetLink("7"), "https://ad.example/7");
  // An unknown id gives an empty string, which callers can treat like an ad without a link.
  EXPECT_EQ(core.GetImgURL("404"), "");
  EXPECT_EQ(core.GetLink("404"), "");

  // In turn: an unknown id, an empty link, a file: link and a web link. The last one opens, which
  // shows that the refused ones before it do not block later calls.
  for (const char* id : {"404", "9", "8", "7"}) core.OpenAdUrl(id);
  EXPECT_EQ(opened, std::vector<std::string>{"https://ad.example/7"});
}

TEST(PageUrls, TheLiveStreamAddressChangesByTheMinute) {
  // The virtual clock starts on a full minute. That is why 59 s later the address is still the
  // same, and one second more changes it.
  tavu_testing::VirtualLoop loop;  // Monday 2026-01-05 00:00:00 UTC
  ServerSettings().Host = "app.example";
  ServerSettings().HttpPort = 80;

  const std::string first = LiveStreamPageURL();
  EXPECT_EQ(first.rfind("http://app.example/TAVU/LiveStream/index.html?", 0), 0u);
  // The pattern below is twelve characters long: four for the year and two each for month, day,
  // hour and minute. There mm stands for the month and nn for the minute.
  const std::string stamp = first.substr(first.size() - 12);
  EXPECT_EQ(stamp, platform::FormatDateTime("yyyymmddhhnn", platform::Now()));
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);

  loop.Advance(59s);
  EXPECT_EQ(LiveStreamPageURL(), first);
  loop.Advance(1s);
  EXPECT_NE(LiveStreamPageURL(), first);
  platform::ResetForTesting();
}

TEST(PageUrls, ThePortIsWrittenOnlyWhenItIsNot80) {
  ServerSettings().Host = "app.example";
  // 80 is the default port of HTTP, so leaving it out names the same address.
  ServerSettings().HttpPort = 80;
  EXPECT_EQ(ImageUploadURL(), "http://app.example/TAVU/_imgs_/_upload_/");
  ServerSettings().HttpPort = 8081;
  EXPECT_EQ(ImageUploadURL(), "http://app.example:8081/TAVU/_imgs_/_upload_/");
  // Only the start is compared, because the end of this address changes with the time.
  EXPECT_EQ(LiveStreamPageURL().rfind("http://app.example:8081/TAVU/LiveStream/index.html?", 0), 0u);
  platform::ResetForTesting();
}

}  // namespace
