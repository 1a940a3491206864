/*
 * Downloads installers from a local HTTP server into the "_update_" folder under a temporary
 * program folder, and checks which of them count as arrived. A test sets a reply, starts the
 * download and usually runs the message loop until the finished callback has stored its result;
 * then it looks at the download's state and at the files on disk. The last two tests need no
 * server: they check how a file name is taken from an address and how a free name is found.
 */
#include "app/client/update_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/message_loop.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tavu_testing::LoopbackHttpServer;
using tavu_testing::RunUntil;

constexpr int64_t kMB = 1000000;

class UpdateDownloadTest : public ::testing::Test {
 protected:
  UpdateDownloadTest() {
    // finished_ has three states: empty while nothing was reported, then true or false. That lets
    // a test tell a failed download from one that reported nothing.
    download_.SetOnFinished([this](bool success) { finished_ = success; });
  }

  std::string Serve(const std::string& path, LoopbackHttpServer::TReply reply) {
    server_.SetReply(path, std::move(reply));
    return server_.Url(path);
  }
  std::string ServeBytes(const std::string& path, int64_t size) {
    LoopbackHttpServer::TReply reply;
    // Only the length of the body matters to these tests, so it is one repeated letter.
    reply.Body = std::string(static_cast<size_t>(size), 'i');
    reply.ContentType = "application/octet-stream";
    return Serve(path, std::move(reply));
  }
  bool Run(const std::string& url, int64_t updateFileSize) {
    // A result left over from an earlier run would end the wait below at once.
    finished_.reset();
    download_.Start(url, updateFileSize);
    EXPECT_TRUE(RunUntil(loop_, [this] { return finished_.has_value(); }));
    return finished_.value_or(false);
  }
  fs::path UpdateFolder() const { return program_.Path() / "_update_"; }

  platform::MessageLoop loop_;
  LoopbackHttpServer server_;
  tavu_testing::TempProgramFolder program_;
  TUpdateDownload download_{&loop_};
  std::optional<bool> finished_;
};

TEST_F(UpdateDownloadTest, TheSizeRuleDecidesWhetherTheInstallerArrived) {
  struct Case {
    const char* what;
    int64_t updateFileSize;
    int64_t bytes;
    bool success;
  };
  // A positive size must be met exactly: 4999999 bytes fail for 5000000, and 3 MB fail for 1000
  // although that is more. A size of 0 or below counts as unknown, and then the file must be
  // larger than kMinUnsizedBytes: 3000000 bytes pass, while 1000000 and exactly 2 MiB (2097152)
  // fail.
  const Case kCases[] = {
      {"no size, 3 MB", 0, 3 * kMB, true},
      {"no size, 1 MB", 0, 1 * kMB, false},
      {"no size, exactly 2 MiB", 0, TUpdateDownload::kMinUnsizedBytes, false},
      {"negative size, 3 MB", -1, 3 * kMB, true},
      {"size 5000000, 4999999 bytes", 5000000, 4999999, false},
      {"size 5000000, 5000000 bytes", 5000000, 5000000, true},
      {"size 1000, 3 MB", 1000, 3 * kMB, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const bool success = Run(ServeBytes("/files/setup.exe", c.bytes), c.updateFileSize);
    EXPECT_EQ(success, c.success);
    EXPECT_EQ(download_.Success(), c.success);
    // All cases use the same address, so this also shows that a file left by an earlier successful
    // case does not push the next one to another name.
    EXPECT_EQ(download_.FileName(), UpdateFolder() / "setup.exe");
    // Only a whole installer stays.
    EXPECT_EQ(platform::FileExists(download_.FileName()), c.success);
  }
}

TEST_F(UpdateDownloadTest, DownloadsThatCannotFinishFail) {
  // 3 MB would be enough for a download of unknown size, so it is the absent content length that
  // makes this one fail.
  LoopbackHttpServer::TReply unsized;
  unsized.Body = std::string(3 * kMB, 'u');
  unsized.NoContentLength = true;
  LoopbackHttpServer::TReply cut;
  cut.Body = std::string(3 * kMB, 'c');
  cut.CutAfter = kMB;
  EXPECT_FALSE(Run(Serve("/files/unsized.exe", unsized), 0));
  EXPECT_FALSE(Run(Serve("/files/cut.exe", cut), 3 * kMB));
  // Neither download leaves a partial file behind.
  EXPECT_TRUE(fs::is_empty(UpdateFolder()));
}

TEST_F(UpdateDownloadTest, ANameFromTheAddressNeverLeavesTheUpdateFolder) {
  // The server sees the decoded path.
  ServeBytes("/files/../../evil.sh", 3 * kMB);
  // The last segment is judged as it stands in the address, still encoded. It is refused as a
  // name, but the download itself succeeds under the fallback name.
  EXPECT_TRUE(Run(server_.Url("/files/..%2F..%2Fevil.sh"), 0));
  EXPECT_EQ(download_.FileName(), UpdateFolder() / TUpdateDownload::kFallbackFileName);
  // Two levels up from "_update_" is the parent of the program folder, where the name would have
  // led if it had been decoded and used.
  EXPECT_FALSE(fs::exists(program_.Path().parent_path() / "evil.sh"));
}

TEST_F(UpdateDownloadTest, AnUndeletableTargetTakesTheNextFreeName) {
  fs::create_directories(UpdateFolder() / "setup.exe");  // a folder: DeleteFile leaves it
  ASSERT_TRUE(platform::WriteTextFile(UpdateFolder() / "old.exe", "old"));

  EXPECT_TRUE(Run(ServeBytes("/files/setup.exe", 3 * kMB), 0));
  EXPECT_EQ(download_.FileName(), UpdateFolder() / "setup (1).exe");
  EXPECT_TRUE(platform::FileExists(UpdateFolder() / "setup (1).exe"));

  // An old file of the name is replaced.
  EXPECT_TRUE(Run(ServeBytes("/files/old.exe", 3 * kMB), 0));
  EXPECT_EQ(download_.FileName(), UpdateFolder() / "old.exe");
  // The old file held 3 bytes, so a size of 3000000 proves that its content was replaced.
  EXPECT_EQ(fs::file_size(UpdateFolder() / "old.exe"), static_cast<uintmax_t>(3 * kMB));
}

TEST_F(UpdateDownloadTest, AFolderThatCannotBeMadeEndsAtOnce) {
  // A plain file already has the folder's name, so the folder cannot be created.
  ASSERT_TRUE(platform::WriteTextFile(UpdateFolder(), "a file in the way"));
  // Start() is called without Run() because the failure must be reported before Start() returns,
  // with no turn of the loop.
  download_.Start(ServeBytes("/files/setup.exe", 3 * kMB), 0);
  ASSERT_TRUE(finished_.has_value());
  EXPECT_FALSE(*finished_);
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(UpdateDownloadTest, AnAbortedDownloadReportsNothing) {
  LoopbackHttpServer::TReply stall;
  stall.Stall = true;
  download_.Start(Serve("/files/setup.exe", stall), 0);
  // Waiting for the request makes sure that the abort hits a transfer that is under way.
  ASSERT_TRUE(RunUntil(loop_, [this] { return !server_.Requests().empty(); }));
  download_.Abort();
  ASSERT_TRUE(RunUntil(loop_, [this] { return !download_.Running(); }));
  EXPECT_FALSE(finished_.has_value());
  EXPECT_FALSE(download_.Success());
}

TEST(UpdateDownloadNames, TheFileNameIsTheLastSegmentOfThePathWhenItIsSafe) {
  struct Case {
    const char* url;
    const char* name;
  };
  const Case kCases[] = {
      {"http://h/files/setup.exe", "setup.exe"},
      {"https://h:8443/a/b/TAVU_Setup-1.14.12.0.exe?v=2#top", "TAVU_Setup-1.14.12.0.exe"},
      {"http://h/files/", "update.bin"},
      {"http://h", "update.bin"},
      {"http://h?x=/setup.exe", "update.bin"},
      {"http://h/files/..", "update.bin"},
      {"http://h/files/.", "update.bin"},
      {"http://h/files/..%2Fevil.sh", "update.bin"},
      {"http://h/files/a b.exe", "update.bin"},
      {"http://h/files/\xEC\x84\xA4\xEC\xB9\x98.exe", "update.bin"},
      {"http://h/files/a\\..\\b.exe", "update.bin"},
      {"", "update.bin"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(TUpdateDownload::FileNameOfUrl(c.url), c.name);
  }
}

TEST(UpdateDownloadNames, FreeNamesCountUpBeforeTheExtension) {
  tavu_testing::TempFolder folder;
  // Folders occupy names just as files do: with "setup.exe" and "setup (1).exe" taken, the count
  // goes on to 2.
  fs::create_directories(folder.Path() / "setup.exe");
  fs::create_directories(folder.Path() / "setup (1).exe");
  EXPECT_EQ(TUpdateDownload::FreeTarget(folder.Path(), "setup.exe"), folder.Path() / "setup (2).exe");
  fs::create_directories(folder.Path() / "update");
  // Without an extension the number goes to the end of the name.
  EXPECT_EQ(TUpdateDownload::FreeTarget(folder.Path(), "update"), folder.Path() / "update (1)");
  EXPECT_EQ(TUpdateDownload::FreeTarget(folder.Path(), "free.exe"), folder.Path() / "free.exe");
}

}  // namespace
