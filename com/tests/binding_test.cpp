#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "com/binding/quorel_api_dll.h"
#include "com/tests/sim_library.h"
#include "com/win_main.h"
#include "platform/files.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using com_testing::FolderOf;
using com_testing::SimLibrary;
using quorelcom::CQuorelAPIDll;
using quorelcom::CWinMain;
using quorelcom::kQuorelCOMTraits;
using quorelcom::kQuorelGlobalCOMTraits;

// Restores the host setting after a test that changes it.
class HostSetting {
 public:
  // The old name is read in the initialiser list, before the body replaces it. The setting lives
  // outside this object, so without the restore it would leak into later cases.
  explicit HostSetting(std::string name) : previous_(quorelcom::KeepLoadedHostName()) {
    quorelcom::SetKeepLoadedHostName(std::move(name));
  }
  ~HostSetting() { quorelcom::SetKeepLoadedHostName(previous_); }

 private:
  std::string previous_;
};

class BindingTest : public ::testing::Test {
 protected:
  tavu_testing::VirtualLoop loop_;
  SimLibrary sim_{TAVU_QUORELAPI};
  SimLibrary sim2_{TAVU_QUORELAPI2};
};

TEST_F(BindingTest, LoadsEachBuildsLibraryFromTheFolder) {
  struct Case {
    const quorelcom::ComTraits& traits;
    SimLibrary& sim;
  };
  const Case cases[] = {{kQuorelCOMTraits, sim_}, {kQuorelGlobalCOMTraits, sim2_}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.traits.apiLibraryFile);
    CQuorelAPIDll dll(c.traits);
    EXPECT_EQ(dll.Initial(u"", nullptr, c.sim.Folder(), 2024, 1), 1000);
    // A second initialising answers at once.
    EXPECT_EQ(dll.Initial(u"", nullptr, c.sim.Folder(), 2024, 1), 1000);
    // Two calls to Initial but one in the library: the second 1000 came from the wrapper's own
    // state.
    EXPECT_EQ(c.sim.CallCount("QZA_Initial"), 1);
    // 13 would mean that no module is loaded; the counter then confirms that the call reached the
    // export.
    EXPECT_NE(dll.GetAccountCount(), 13);
    EXPECT_EQ(c.sim.CallCount("QZA_GetAccountCount"), 1);
    EXPECT_EQ(dll.UnInitial(), 1000);
    // UnInitial does more than forward the call, it also unloads the library.
    EXPECT_FALSE(dll.IsLoaded());
  }
}

TEST_F(BindingTest, AnswersTheLoaderCodes) {
  tavu_testing::TempFolder empty;
  // 1 + 300 = 301 characters, over the limit of 260. The leading slash keeps the path absolute, so
  // this case does not repeat the relative one.
  const std::u16string tooLong = u"/" + std::u16string(300, u'a');
  struct Case {
    const char* what;
    std::u16string folder;
  };
  const Case cases[] = {{"no library", empty.Path().u16string()},
                        {"name over 260 characters", tooLong},
                        {"relative folder", u"standins/quorelapi"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CQuorelAPIDll dll(kQuorelCOMTraits);
    EXPECT_EQ(dll.Initial(u"", nullptr, c.folder, 2024, 1), 11);
    EXPECT_FALSE(dll.IsLoaded());
  }

  // No module: 13 and the getters' defaults.
  CQuorelAPIDll dll(kQuorelCOMTraits);
  // Starts non-empty to prove that GetErrorMessage clears the text even when it answers 13.
  std::u16string text = u"untouched";
  EXPECT_EQ(dll.Login(u"id", u"pw", u"cert"), 13);
  EXPECT_EQ(dll.UnInitial(), 13);
  EXPECT_EQ(dll.ReleaseData(1001), 13);
  EXPECT_EQ(dll.GetErrorMessage(104, &text), 13);
  EXPECT_EQ(text, u"");
  EXPECT_EQ(dll.GetFieldString(u"f", 0), u"");
  EXPECT_EQ(dll.GetFieldLong(u"f", 0), 0);
  EXPECT_EQ(dll.GetTRFieldDouble(u"t", u"b", u"f", 0), 0.0);
  // Attribute getters fall back to 255, unlike the numeric getters above, which fall back to 0.
  EXPECT_EQ(dll.GetFieldAttr(u"f", 0), 255);
  EXPECT_EQ(dll.GetTRFieldAttr(u"t", u"b", u"f", 0), 255);
}

TEST_F(BindingTest, MissingExportAnswers12EachTime) {
  tavu_testing::TempFolder folder;
  // The link gives a library that lacks one export the file name this build looks for.
  std::filesystem::create_symlink(TAVU_QUORELAPI_WITHOUT_EXPORT,
                                  folder.Path() / kQuorelCOMTraits.apiLibraryFile);
  CQuorelAPIDll dll(kQuorelCOMTraits);
  // Loading succeeds all the same: an absent export shows when it is called, not when the library
  // is loaded.
  ASSERT_EQ(dll.Initial(u"", nullptr, folder.Path().u16string(), 2024, 1), 1000);
  EXPECT_EQ(dll.SetTimeout(5000), 12);
  EXPECT_EQ(dll.SetTimeout(5000), 12);
  // The 12 belongs to the one absent function; another export of the same library still answers.
  EXPECT_NE(dll.GetLastError(), 12);
  EXPECT_EQ(dll.UnInitial(), 1000);
}

TEST_F(BindingTest, FailedInitialIsCalledAgain) {
  CQuorelAPIDll dll(kQuorelCOMTraits);
  // The library refuses to initialise on a thread without a message loop.
  int32_t first = 0;
  // A new thread has no message loop. The join also makes first readable here without a race.
  std::thread([&] { first = dll.Initial(u"", nullptr, sim_.Folder(), 2024, 1); }).join();
  EXPECT_NE(first, 1000);
  // Being loaded is not the same as being initialised: the library stays in place after the
  // refusal, ready for the next attempt.
  EXPECT_TRUE(dll.IsLoaded());
  EXPECT_EQ(dll.Initial(u"", nullptr, sim_.Folder(), 2024, 1), 1000);
  // Only a successful Initial is remembered. After a failure the next one goes through to the
  // library, so the count is 2 here, against 1 in LoadsEachBuildsLibraryFromTheFolder.
  EXPECT_EQ(sim_.CallCount("QZA_Initial"), 2);
  dll.UnInitial();
}

TEST_F(BindingTest, ReleaseDataAnswersOneOnceCalled) {
  CQuorelAPIDll dll(kQuorelCOMTraits);
  ASSERT_EQ(dll.Initial(u"", nullptr, sim_.Folder(), 2024, 1), 1000);
  // No request handed out this id, yet the answer is 1: it says that the export was called, not
  // that data was released.
  EXPECT_EQ(dll.ReleaseData(424242), 1);
  EXPECT_EQ(sim_.CallCount("QZA_ReleaseData"), 1);
  dll.UnInitial();
}

TEST_F(BindingTest, KeepLoadedConfigurationAndHostRule) {
  struct Case {
    const char* what;
    const quorelcom::ComTraits& traits;
    std::vector<std::pair<int32_t, int32_t>> config;
    bool hostIsKeeper;
    // Whether UnInitial adds the library to the kept ones, seen as KeptLibraryCount going up by
    // one.
    bool kept;
  };
  const Case cases[] = {
      {"(555, 1)", kQuorelCOMTraits, {{555, 1}}, false, true},
      {"(555, 0) and another key", kQuorelCOMTraits, {{555, 0}, {556, 1}}, false, false},
      {"keeper host", kQuorelCOMTraits, {}, true, true},
      {"global build ignores both", kQuorelGlobalCOMTraits, {{555, 1}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Comparing addresses works because the case holds a reference to the traits object itself,
    // not a copy.
    SimLibrary& sim = &c.traits == &kQuorelCOMTraits ? sim_ : sim2_;
    sim.Reset();
    // The host counts as the keeper when the setting equals its own file name, so the other cases
    // set a different name.
    HostSetting host(c.hostIsKeeper ? quorelcom::HostFileName() : "excel.exe");
    CWinMain window(c.traits);
    ASSERT_TRUE(window.Create());
    ASSERT_EQ(window.Initial(u"", sim.Folder()), 1000);
    for (const auto& [key, value] : c.config) window.SetConfig(key, value);
    // Configuration is passed on to the library whatever the key: the second case has 555 and 556
    // and so expects 2 calls.
    EXPECT_EQ(sim.CallCount("QZA_SetConfig"), static_cast<int32_t>(c.config.size()));
    // Compared as a difference, so libraries kept by earlier cases do not disturb the check.
    const size_t keptBefore = quorelcom::KeptLibraryCount();
    EXPECT_EQ(window.UnInitial(), 1000);
    EXPECT_EQ(sim.CallCount("QZA_UnInitial"), 1);
    // Kept or not, the window's own binding lets go of the library and the library is
    // uninitialised once; the kept count alone tells the cases apart.
    EXPECT_FALSE(window.Dll().IsLoaded());
    EXPECT_EQ(quorelcom::KeptLibraryCount(), keptBefore + (c.kept ? 1 : 0));
  }
}

TEST_F(BindingTest, ReStartStartsTheSyncProgramAndClosesTheWindow) {
  const std::filesystem::path host = platform::ExecutablePath();
  // The sync program takes only absolute paths, whether or not an API folder was given.
  const std::string hostArgument = "/exe=" + host.string() + ";";
  struct Case {
    const char* what;
    bool folderSet;
    bool hostIsKeeper;
    std::filesystem::path program;
    std::vector<std::string> args;
  };
  const std::filesystem::path apiFolder = std::filesystem::path(TAVU_QUORELAPI).parent_path();
  const Case cases[] = {
      {"folder set", true, false, apiFolder / "QZASync", {hostArgument}},
      {"empty folder", false, false, host.parent_path() / "QZASync", {hostArgument}},
      {"keeper host", true, true, apiFolder / "QZASync", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostSetting keeper(c.hostIsKeeper ? quorelcom::HostFileName() : "excel.exe");
    int closes = 0;
    // Plays the host's window and counts the close messages that ReStart causes.
    platform::HWND window = platform::AllocateHWnd([&](platform::WindowMessage& message) {
      if (message.Msg == platform::WM_CLOSE) ++closes;
    });
    CQuorelAPIDll dll(kQuorelCOMTraits);
    // Without a folder the library is taken from the program folder, which is not the stand-in's.
    if (c.folderSet) {
      ASSERT_EQ(dll.Initial(u"", window, FolderOf(TAVU_QUORELAPI), 2024, 1), 1000);
    } else {
      // The result is left unchecked: ReStart has to find the program and close the window
      // whatever this call answered.
      dll.Initial(u"", window, u"", 2024, 1);
    }
    std::filesystem::path program;
    // A marker: the empty list expected for the keeper host can then come only from the launcher
    // having been called.
    std::vector<std::string> args{"unset"};
    // The launcher is passed in, so no program is started; it records what it was given and
    // reports success.
    dll.ReStart([&](const std::filesystem::path& p, const std::vector<std::string>& a) {
      program = p;
      args = a;
      return true;
    });
    EXPECT_EQ(program, c.program);
    EXPECT_EQ(args, c.args);
    // Checked without running the loop, so the message must be delivered before ReStart returns.
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(dll.IsLoaded());
    platform::DeallocateHWnd(window);
  }
}

TEST(NoticeBlockIdTest, ReadsIdsInTheWidthAskedForWithinTheBlock) {
  struct Case {
    const char* what;
    bool wide;
    std::string bytes;  // from byte 12
    std::u16string id;
  };
  const auto utf16 = [](std::u16string_view text) {
    // Takes the raw bytes of the text, two for each UTF-16 unit, in the machine's byte order.
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  };
  // The explicit length 10 (5 digits, the zero, 4 letters) keeps the embedded zero, so the junk
  // after it really is in the block. In the next case BBBB follows 26 letters directly and must
  // not be read.
  const Case cases[] = {
      {"zero-terminated", false, std::string("20100\0junk", 10), u"20100"},
      {"26 bytes without terminator", false, std::string(26, 'A') + "BBBB",
       std::u16string(26, u'A')},
      {"CP949", false, "\xC7\xD1\xBA\xFB", u"한빛"},
      {"UTF-16", true, utf16(u"300001") + std::string(2, '\0'), u"300001"},
      {"UTF-16 Hangul", true, utf16(u"한빛") + std::string(2, '\0'), u"한빛"},
      {"26 characters without terminator", true, utf16(std::u16string(26, u'B')),
       std::u16string(26, u'B')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char block[64] = {};
    // 12 + 52 = 64, the size of the block. The 26 wide characters take exactly 52 bytes, so that
    // id ends with the block and nothing after it may be read.
    std::copy(c.bytes.begin(), c.bytes.begin() + std::min<size_t>(c.bytes.size(), 52), block + 12);
    EXPECT_EQ(quorelcom::NoticeBlockId(block, c.wide), c.id);
  }
  EXPECT_EQ(quorelcom::NoticeBlockId(nullptr, true), u"");
}

}  // namespace
