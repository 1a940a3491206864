/*
 * Runs THTTPGet against a loopback HTTP server, with downloads going into a temporary folder. The
 * fixture routes the getter's callbacks into one Outcome record; a test serves a reply, starts
 * GetFile or GetString, and pumps the message loop until a callback marks the end. Checks then
 * compare that record with the folder's content and with the requests the server saw. Callbacks
 * arrive only while the loop runs, so results are read after WaitForEnd.
 */
#include "app/client/http_get.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/message_loop.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"

namespace {

using tavu_testing::LoopbackHttpServer;
using tavu_testing::RunUntil;

// What a getter reported.
struct Outcome {
  int progressReports = 0;
  // Sizes start at -1 so that a reported 0 can be told from a callback that never came.
  int64_t total = -1;
  int64_t read = -1;
  std::optional<std::filesystem::path> doneFile;
  int64_t doneSize = -1;
  std::optional<std::string> doneString;
  int errors = 0;
  // Progress does not count as an end. An error does, so a wait for success also returns on
  // failure and the test must check which one it got.
  bool Ended() const { return doneFile || doneString || errors > 0; }
};

class HttpGetTest : public ::testing::Test {
 protected:
  HttpGetTest() {
    getter_.SetOnProgress([this](THTTPGet*, int64_t total, int64_t read) {
      ++outcome_.progressReports;
      outcome_.total = total;
      outcome_.read = read;
    });
    getter_.SetOnDoneFile([this](THTTPGet*, const std::filesystem::path& file, int64_t size) {
      outcome_.doneFile = file;
      outcome_.doneSize = size;
    });
    getter_.SetOnDoneString([this](THTTPGet*, const std::string& text) { outcome_.doneString = text; });
    getter_.SetOnError([this](THTTPGet*) { ++outcome_.errors; });
    getter_.SetFileName(target_);
  }

  // Sets the reply and points the getter at it, but starts nothing: options such as a size limit
  // can still be set before GetFile or GetString.
  void Serve(const std::string& path, LoopbackHttpServer::TReply reply) {
    server_.SetReply(path, std::move(reply));
    getter_.SetURL(server_.Url(path));
  }
  // Needs a fresh outcome_. With the result of an earlier download still in it, the condition
  // holds at once and the new download is not waited for.
  bool WaitForEnd() { return RunUntil(loop_, [this] { return outcome_.Ended(); }); }
  // Nothing of the download is left in the folder.
  bool FolderIsEmpty() const { return std::filesystem::is_empty(folder_.Path()); }

  // The order of these members matters. target_ is computed from folder_ and getter_ takes the
  // address of loop_, so both must come later; destruction runs in reverse and removes the getter
  // while the loop, server and folder still exist.
  platform::MessageLoop loop_;
  LoopbackHttpServer server_;
  tavu_testing::TempFolder folder_;
  const std::filesystem::path target_ = folder_.Path() / "setup.exe";
  THTTPGet getter_{&loop_};
  Outcome outcome_;
};

TEST_F(HttpGetTest, AFileArrivesWholeUnderItsNameWithProgressOnTheLoop) {
  LoopbackHttpServer::TReply reply;
  reply.Body = std::string(300000, 'x');
  Serve("/files/setup.exe", reply);

  getter_.GetFile();
  EXPECT_TRUE(getter_.Running());
  EXPECT_EQ(outcome_.progressReports, 0);  // nothing inside the call
  ASSERT_TRUE(WaitForEnd());

  EXPECT_TRUE(getter_.Result());
  EXPECT_FALSE(getter_.Running());
  ASSERT_TRUE(outcome_.doneFile);
  EXPECT_EQ(*outcome_.doneFile, target_);
  EXPECT_EQ(outcome_.doneSize, 300000);
  EXPECT_GE(outcome_.progressReports, 1);
  // Each report overwrites the one before, so these two values show that the last report covered
  // the full 300000 bytes.
  EXPECT_EQ(outcome_.total, 300000);
  EXPECT_EQ(outcome_.read, 300000);
  std::string bytes;
  ASSERT_TRUE(platform::ReadFileBytes(target_, bytes));
  EXPECT_EQ(bytes, reply.Body);
  // The temporary name is gone, and the file is not executable.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()),
                          std::filesystem::directory_iterator()),
            1);
  const auto perms = std::filesystem::status(target_).permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec |
                     std::filesystem::perms::others_exec),
            std::filesystem::perms::none);

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Header("User-Agent"), THTTPGet::kDefaultAgent);
  EXPECT_EQ(requests[0].Header("Pragma"), "no-cache");
}

TEST_F(HttpGetTest, ABrokenOrRefusedDownloadFailsAndLeavesNoFile) {
  struct Case {
    const char* what;
    LoopbackHttpServer::TReply reply;
  };
  LoopbackHttpServer::TReply missing;
  missing.Status = 404;
  missing.Body = "not here";
  LoopbackHttpServer::TReply unsized;
  unsized.Body = std::string(5000, 'u');
  unsized.NoContentLength = true;
  LoopbackHttpServer::TReply cut;
  cut.Body = std::string(100000, 'c');
  // The body stops after 40000 of its 100000 bytes, so this case fails midway, when part of the
  // data has already arrived.
  cut.CutAfter = 40000;
  const Case kCases[] = {{"status 404", missing}, {"no content length", unsized}, {"cut off", cut}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Without this reset the second case would see the first one's error, end its wait at once and
    // then count too many errors.
    outcome_ = Outcome();
    Serve("/files/setup.exe", c.reply);
    getter_.GetFile();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(outcome_.errors, 1);
    EXPECT_FALSE(outcome_.doneFile);
    EXPECT_FALSE(getter_.Result());
    EXPECT_TRUE(FolderIsEmpty());
  }
}

TEST_F(HttpGetTest, ABodyBeyondTheLimitStopsAtTheLimitPlusOneBlock) {
  LoopbackHttpServer::TReply reply;
  reply.Body = std::string(4000000, 'b');
  Serve("/files/setup.exe", reply);
  getter_.SetMaxSize(1000000);

  getter_.GetFile();
  ASSERT_TRUE(WaitForEnd());

  EXPECT_EQ(outcome_.errors, 1);
  // The download is given up only after the limit is passed, but less than 65536 bytes later: read
  // ends between 1000001 and 1065535, far from the 4000000 served.
  EXPECT_GT(outcome_.read, 1000000);
  EXPECT_LT(outcome_.read, 1000000 + 65536);
  EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(HttpGetTest, GetStringKeepsTheAnswerAsText) {
  LoopbackHttpServer::TReply reply;
  reply.Body = "ok=1";
  reply.NoContentLength = true;  // a text needs no length
  Serve("/text", reply);

  getter_.GetString();
  ASSERT_TRUE(WaitForEnd());

  ASSERT_TRUE(outcome_.doneString);
  EXPECT_EQ(*outcome_.doneString, "ok=1");
  EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(HttpGetTest, BinaryDataRefusesAnAnswerWithoutLength) {
  LoopbackHttpServer::TReply reply;
  reply.Body = "ok=1";
  reply.NoContentLength = true;
  Serve("/text", reply);
  // The only difference in setup from the text test above: the same reply without a length is now
  // an error.
  getter_.SetBinaryData(true);

  getter_.GetString();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(outcome_.errors, 1);
}

TEST_F(HttpGetTest, APostQueryGoesAsAFormBody) {
  LoopbackHttpServer::TReply reply;
  reply.Body = "done";
  Serve("/form", reply);
  // Setting a query is what turns the request into a POST; no other call chooses the method.
  getter_.SetPostQuery("a=1&b=2");
  getter_.SetReferer("http://tavu.local/");

  getter_.GetString();
  ASSERT_TRUE(WaitForEnd());

  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Body, "a=1&b=2");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(requests[0].Header("Referer"), "http://tavu.local/");
}

TEST_F(HttpGetTest, OnlyWebAddressesAreFetchedAndFilesOnlyUnderAName) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "", "setup.exe"}) {
    SCOPED_TRACE(url);
    outcome_ = Outcome();
    getter_.SetURL(url);
    getter_.GetFile();
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(outcome_.errors, 1);
  }
  // Nor is a file fetched without a name to go to.
  outcome_ = Outcome();
  // The address that follows is a web address, so the missing name is the only reason left for the
  // error.
  getter_.SetFileName({});
  getter_.SetURL(server_.Url("/files/setup.exe"));
  getter_.GetFile();
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(outcome_.errors, 1);
  // Covers all five attempts: each was turned down before a request reached the server.
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_TRUE(FolderIsEmpty());
}

TEST_F(HttpGetTest, AbortStopsAStalledDownloadAsAFailure) {
  LoopbackHttpServer::TReply reply;
  reply.Stall = true;
  Serve("/files/setup.exe", reply);

  getter_.GetFile();
  // Waits until the server has the request, so that Abort meets a download in progress and not one
  // that has yet to start.
  ASSERT_TRUE(RunUntil(loop_, [this] { return !server_.Requests().empty(); }));
  getter_.GetFile();  // one download at a time: ignored
  getter_.Abort();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForEnd());

  // The stalled reply brings no end of its own, so a quick end shows that Abort caused it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_EQ(outcome_.errors, 1);
  EXPECT_FALSE(getter_.Result());
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(HttpGetTest, AGetterDestroyedDuringADownloadHearsNothingMore) {
  LoopbackHttpServer::TReply reply;
  reply.Stall = true;
  Serve("/files/setup.exe", reply);
  bool called = false;
  {
    // A second getter, local to this block, so that its destructor runs while the reply is still
    // stalled. The flag it writes to lives outside the block.
    THTTPGet getter(&loop_);
    getter.SetURL(server_.Url("/files/setup.exe"));
    getter.SetFileName(target_);
    getter.SetOnError([&](THTTPGet*) { called = true; });
    getter.GetFile();
    ASSERT_TRUE(RunUntil(loop_, [this] { return !server_.Requests().empty(); }));
  }
  // Gives a callback that was queued before the destructor ran its chance to fire; without this
  // call the check below would prove little.
  loop_.ProcessDue();
  EXPECT_FALSE(called);
  EXPECT_TRUE(FolderIsEmpty());
}

}  // namespace
