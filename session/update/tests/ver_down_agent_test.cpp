/*
 * Drives CVerDownAgent end to end against a scripted broker on the loopback address, then checks
 * the messages posted to the owner and the files left on disk. Run connects a new agent, spins the
 * loop until the finish message and returns that message's wParam. Local files get times relative
 * to kListTime, which File puts on each listed entry, so a case can choose how far the disk is
 * from the list.
 */
#include "session/update/ver_down_agent.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/text.h"
#include "session/api/api_config.h"
#include "session/net/tests/net_test_support.h"
#include "testing/peers/brokerserver/login_phase.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

namespace fs = std::filesystem;
namespace lp = tavu_testing::login_phase;
using tavu_testing::DownloadFile;
using zvknet_testing::Bytes;

constexpr uint32_t kListTime = 1700000000;

struct LocalFile {
  const char* name;
  const char* content;
  int64_t secondsFromListTime;
};

struct Expect {
  const char* name;
  const char* content;  // nullptr: must not exist
};

// The content is what travels: with gzip off it is the plain text, so a local file of equal length
// matches the entry's size.
DownloadFile File(uint32_t id, char status, const char* name, const std::string& content,
                  bool gzip = true) {
  DownloadFile file;
  file.id = id;
  file.status = status;
  file.name = name;
  const Bytes raw(content.begin(), content.end());
  file.content = gzip ? lp::Gzip(raw) : raw;
  file.time = kListTime;
  return file;
}

class VerDownAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ApiConfig() = ZvkApiConfig{};
    script_.Attach(server_);
  }
  void TearDown() override {
    // The agent goes first, while the server and its script still exist.
    agent_.reset();
    server_.SetResponder(nullptr);
    ApiConfig() = ZvkApiConfig{};
  }
  // Sets the times explicitly, since the update compares the modification time with the list; an
  // offset of 4 gives 1700000004.
  void Place(const LocalFile& file) {
    const fs::path path = base_.Path() / file.name;
    ASSERT_TRUE(platform::ForceDirectories(path.parent_path()));
    ASSERT_TRUE(platform::WriteFileAtomic(path, file.content));
    const timespec times[2] = {{kListTime + file.secondsFromListTime, 0},
                               {kListTime + file.secondsFromListTime, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  // Runs one update to its finish message; its wParam.
  int Run(const std::vector<DownloadFile>& files, int mode) {
    script_.SetFiles(files);
    // A new agent starts with its failing-run counter at 0, so a failing case ends with 1 and not
    // with the 999 of a repeated failure.
    agent_ = std::make_unique<CVerDownAgent>();
    agent_->Init(window_.Handle(), platform::Utf8ToUtf16(base_.Path().string()));
    // The negative results lie outside the wParam values the agent posts (0, 1 and 999), so a
    // failed connect or an unfinished run cannot pass for a result. The last argument comes back
    // as lParam of a successful finish.
    if (agent_->Connect(u"127.0.0.1", server_.TrPort(), 1) != 1) return -100;
    agent_->StartFileDownload(mode);
    if (!tavu_testing::RunUntil(loop_.Loop(),
                                [&] { return window_.Count(zvkupdate::kMsgDownloadFinished) > 0; }))
      return -200;
    for (const auto& m : window_.Messages())
      if (m.msg == zvkupdate::kMsgDownloadFinished) return static_cast<int>(m.wParam);
    return -300;
  }
  std::string Read(const char* name) {
    std::string bytes;
    if (!platform::ReadFileBytes(base_.Path() / name, bytes)) return "<missing>";
    return bytes;
  }

  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempFolder base_;
  // Must stay below base_: members are built in declaration order and this one reads base_.Path().
  zvknet_testing::NetTestSettings settings_{base_.Path()};
  zvknet_testing::RecordingWindow window_;
  tavu_testing::LoopbackBrokerServer server_;
  tavu_testing::ScriptedBroker script_;
  std::unique_ptr<CVerDownAgent> agent_;
};

TEST_F(VerDownAgentTest, UpdateRunsAsTheListAndTheDiskSay) {
  DownloadFile badDigest = File(2, 'S', "table\\b.tbl", "new-b");
  // Has the length of a SHA-256 in hex, so only the value can cause the mismatch.
  badDigest.digest = std::string(64, 'a');
  DownloadFile badGzip = File(3, 'S', "table\\c.tbl", "x");
  // Starts with the gzip magic bytes, so the unpacker inflates it instead of copying it, but ends
  // after nine bytes. A gzip header alone takes ten, so inflate runs out of input.
  badGzip.content = Bytes{0x1F, 0x8B, 8, 0, 1, 2, 3, 4, 5};
  DownloadFile wrongEnd = File(4, 'S', "table\\d.tbl", "new-d");
  wrongEnd.endMismatch = true;
  DownloadFile wrongHeader = File(5, 'S', "table\\e.tbl", "new-e");
  wrongHeader.headerMismatch = true;
  // Sent raw to keep all 3000 bytes, above the limit of 2000 set below; gzip would shrink the
  // repeated letter far under it.
  DownloadFile huge = File(6, 'S', "table\\f.tbl", std::string(3000, 'f'), false);

  struct Case {
    const char* what;
    std::vector<LocalFile> local;
    std::vector<DownloadFile> list;
    int mode;
    int finish;
    std::vector<Expect> expect;
  };
  // The 'A' rows probe the time rule. Offsets 4 and 46800 count as the same time, while 5 does
  // not, because the comparison is a strict "less than 5" and 5 is also far from 13 hours. Four
  // failing rows put a good file behind the bad one to prove that the queue goes on, and they
  // still expect a finish of 1.
  const std::vector<Case> kCases = {
      {"new file, two new folders",
       {},
       {File(1, 'S', "table\\x\\y\\new.tbl", "fresh")},
       0,
       0,
       {{"table/x/y/new.tbl", "fresh"}}},
      {"changed file, raw data passes",
       {{"table/a.tbl", "old", 0}},
       {File(1, 'S', "table\\a.tbl", "changed", false)},
       0,
       0,
       {{"table/a.tbl", "changed"}}},
      {"'A' with the same size within 5 s is kept",
       {{"table/a.tbl", "old", 4}},
       {File(1, 'A', "table\\a.tbl", "new", false)},
       0,
       0,
       {{"table/a.tbl", "old"}}},
      {"'A' 13 hours away is kept",
       {{"table/a.tbl", "old", 46800}},
       {File(1, 'A', "table\\a.tbl", "new", false)},
       0,
       0,
       {{"table/a.tbl", "old"}}},
      {"'A' 5 s away is fetched",
       {{"table/a.tbl", "xyzzy-old", 5}},
       {File(1, 'A', "table\\a.tbl", "xyzzy-new", false)},
       0,
       0,
       {{"table/a.tbl", "xyzzy-new"}}},
      {"'N' is never fetched",
       {{"table/a.tbl", "old", 900}},
       {File(1, 'N', "table\\a.tbl", "new")},
       0,
       0,
       {{"table/a.tbl", "old"}}},
      {"mode 4 keeps tables only",
       {},
       {File(1, 'S', "table\\t.tbl", "t"), File(2, 'S', "qry\\q.qry", "q")},
       4,
       0,
       {{"table/t.tbl", "t"}, {"qry/q.qry", nullptr}}},
      {"missing qry only in mode 1",
       {},
       {File(2, 'S', "qry\\q.qry", "q")},
       1,
       0,
       {{"qry/q.qry", "q"}}},
      {"missing qry skipped in mode 0",
       {},
       {File(2, 'S', "qry\\q.qry", "q")},
       0,
       0,
       {{"qry/q.qry", nullptr}}},
      {"mode 2 compares only",
       {},
       {File(1, 'S', "table\\t.tbl", "t")},
       2,
       0,
       {{"table/t.tbl", nullptr}}},
      {"digest mismatch keeps the old file",
       {{"table/b.tbl", "old-b", 0}},
       {badDigest, File(9, 'S', "table\\z.tbl", "z")},
       0,
       1,
       {{"table/b.tbl", "old-b"}, {"table/z.tbl", "z"}}},
      {"failed unpack keeps the old file",
       {{"table/c.tbl", "old-c", 0}},
       {badGzip, File(9, 'S', "table\\z.tbl", "z")},
       0,
       1,
       {{"table/c.tbl", "old-c"}, {"table/z.tbl", "z"}}},
      {"mismatching end fails the file, the run goes on",
       {},
       {wrongEnd, File(9, 'S', "table\\z.tbl", "z")},
       0,
       1,
       {{"table/d.tbl", nullptr}, {"table/z.tbl", "z"}}},
      {"mismatching header fails the file, the run goes on",
       {},
       {wrongHeader, File(9, 'S', "table\\z.tbl", "z")},
       0,
       1,
       {{"table/e.tbl", nullptr}, {"table/z.tbl", "z"}}},
      {"a total size over the limit is refused", {}, {huge}, 0, 1, {{"table/f.tbl", nullptr}}},
      {"hostile names are refused",
       {},
       {File(1, 'S', "..\\table\\evil.tbl", "e"), File(2, 'S', "/tmp/table/evil.tbl", "e"),
        File(3, 'S', "C:\\table\\evil.tbl", "e"), File(4, 'S', "table\\\\evil.tbl", "e"),
        File(5, 'S', "table\\.\\evil.tbl", "e"), File(6, 'S', "", "e")},
       0,
       0,
       {{"table/evil.tbl", nullptr}}},
      {"module entries are never fetched",
       {},
       {File(1, 'S', "zvkcore.dll", "binary")},
       0,
       0,
       {{"zvkcore.dll", nullptr}, {"zvkcore.dll.bak", nullptr}}},
  };
  ApiConfig().maxDownloadFileSize = 2000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    tavu_testing::TempFolder fresh;
    // base_ is shared by the cases. A leftover file would change what the next case fetches, and a
    // leftover finish message would end its Run at once.
    fs::remove_all(base_.Path() / "table");
    fs::remove_all(base_.Path() / "qry");
    window_.Messages().clear();
    for (const LocalFile& file : c.local) Place(file);
    EXPECT_EQ(Run(c.list, c.mode), c.finish);
    for (const Expect& e : c.expect) {
      SCOPED_TRACE(e.name);
      if (e.content == nullptr)
        EXPECT_FALSE(fs::exists(base_.Path() / e.name));
      else
        EXPECT_EQ(Read(e.name), e.content);
    }
    EXPECT_EQ(window_.Count(zvkupdate::kMsgNeedToRestart), 0u);
  }
  // The name that starts with ".." would land one folder above the base, where the checks in the
  // loop do not look.
  EXPECT_FALSE(fs::exists(base_.Path().parent_path() / "table" / "evil.tbl"));
}

TEST_F(VerDownAgentTest, ListsAreRecordedAndTimesSet) {
  DownloadFile force = File(2, 'S', "table\\patch.force.tbl", "f");
  EXPECT_EQ(Run({File(1, 'S', "table\\a.tbl", "a"), force, File(3, 'S', "zvkcore.dll", "m")}, 0),
            0);
  const fs::path down = base_.Path() / "dwnlist.tmp";
  EXPECT_EQ(platform::GetPrivateProfileString("DOWN_LIST", "DOWN_COUNT", "", down), "3");
  EXPECT_EQ(platform::GetPrivateProfileString("DOWN_LIST", "DOWN_FILE0", "", down), "table/a.tbl");
  // DOWN_COUNT is a count but the keys start at 0, so three entries end at DOWN_FILE2. The module
  // is recorded although it is not fetched.
  EXPECT_EQ(platform::GetPrivateProfileString("DOWN_LIST", "DOWN_FILE2", "", down), "zvkcore.dll");
  const fs::path bak = base_.Path() / "baklist.tmp";
  EXPECT_EQ(platform::GetPrivateProfileString("FORCE_LIST", "FORCE_FILE0", "", bak),
            "table/patch.force.tbl");
  struct stat info {};
  ASSERT_EQ(::stat((base_.Path() / "table" / "a.tbl").c_str(), &info), 0);
  // The modification time comes from the list and not from the moment of writing; the comparison
  // for 'A' entries uses it.
  EXPECT_EQ(info.st_mtime, kListTime);
  EXPECT_GT(window_.Count(zvkupdate::kMsgDownloadProgress), 0u);
  // A second failing run since the last Stop finishes with 999.
}

TEST_F(VerDownAgentTest, EmptyListFinishesAtOnceAndRestartNamesFollowTheRule) {
  EXPECT_EQ(Run({}, 0), 0);
  // The finish is the last message because an empty list requests no file; the 1 is the
  // finishParam that Run gave to Connect.
  EXPECT_EQ(window_.Messages().back().lParam, 1);
  // One .dll is exempt from the general .dll rule, and an .exe counts only when it is one of the
  // named programs.
  const std::pair<const char*, bool> kNames[] = {
      {"zvkcore.dll", true}, {"qzacodemng.dll", false}, {"autologin.ocx", true},
      {"datlux.exe", true},  {"other.exe", false},      {"table/master.tbl", false}};
  for (const auto& [name, restart] : kNames)
    EXPECT_EQ(zvkupdate::RestartModuleList(name), restart) << name;
}

}  // namespace
