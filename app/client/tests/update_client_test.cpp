/*
 * Runs complete update checks of a TUpdateClient against an HTTP server on the local machine. A
 * successful first check makes two requests: a GET for a time stamp, then a POST whose JSON answer
 * says whether an update is needed. A test sets up the server's replies before it calls Execute().
 * Afterwards it compares the client's state, the requests the server recorded, and the window
 * calls and log lines that the fixture's callbacks collected.
 */
#include "app/client/update_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/foundation/my_log.h"
#include "platform/message_loop.h"
#include "platform/singletons.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/temp_folder.h"

namespace {

using tavu_testing::LoopbackHttpServer;

// Both paths begin with the service name that the fixture's Execute() passes as its third
// argument, so the two places must change together.
constexpr char kTimestampPath[] = "/_TAVU/timestamp";
constexpr char kCheckPath[] = "/_TAVU/UpdateHttpService.CheckUpdate2";

struct ShownForm {
  std::string productName, downUrl, noticeUrl;
  int64_t updateFileSize;
};

// The client holds a pointer to loop_, so loop_ is declared before it and outlives it. The
// constructor installs the callbacks and a valid time stamp, so a test that says nothing about the
// time stamp gets past the first request.
class UpdateClientTest : public ::testing::Test {
 protected:
  UpdateClientTest() {
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      // Logs() takes the same mutex, so a line delivered on another thread cannot race with a
      // reader. The tag and message are views and are copied into a string of the form
      // "tag|message", which is why an expected error line starts with "Error|".
      std::scoped_lock lock(mutex_);
      logs_.push_back(std::string(tag) + "|" + std::string(message));
    });
    client_.SetShowUpdateForm([this](const std::string& productName, const std::string& downUrl,
                                     const std::string& noticeUrl, int64_t updateFileSize) {
      shown_.push_back({productName, downUrl, noticeUrl, updateFileSize});
    });
    ServeTimestamp("135791357913");
  }
  ~UpdateClientTest() override {
    // The handler captures this fixture and writes to logs_, so it has to go before the members
    // are destroyed.
    MyDebug().SetOnLog({});
    platform::ResetForTesting();
  }

  void ServeTimestamp(const std::string& body, int status = 200) {
    LoopbackHttpServer::TReply reply;
    reply.Status = status;
    reply.Body = body;
    server_.SetReply(kTimestampPath, reply);
  }
  void ServeAnswer(const std::string& body, int status = 200) {
    LoopbackHttpServer::TReply reply;
    reply.Status = status;
    reply.Body = body;
    reply.ContentType = "application/json; charset=UTF-8";
    server_.SetReply(kCheckPath, reply);
  }
  bool Execute() {
    // The fourth argument, with its trailing blank, must reach the update window unchanged. The
    // fifth, without the blank, goes into the request body, so the two cannot be mixed up
    // unnoticed.
    return client_.Execute("127.0.0.1", server_.Port(), "_TAVU", "TAVU ", "TAVU", "1.14.11.0", "*");
  }
  std::vector<std::string> Logs() {
    // Flush before locking: the handler needs the same mutex to deliver a line, so waiting for
    // pending lines with the lock held could block forever.
    MyLogEx().Flush();
    std::scoped_lock lock(mutex_);
    return logs_;
  }
  bool Logged(std::string_view part) {
    for (const std::string& line : Logs()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  tavu_testing::TempProgramFolder program_;
  platform::MessageLoop loop_;
  LoopbackHttpServer server_;
  TUpdateClient client_{&loop_};
  std::vector<ShownForm> shown_;
  std::mutex mutex_;  // guards logs_
  std::vector<std::string> logs_;
};

TEST_F(UpdateClientTest, NoUpdateWithAServerTimeLogsTheTimeDifferences) {
  ServeAnswer(R"({"result":[false,"","","{\"UpdateFileSize\":0,\"ServerTime\":\"2026-01-05T10:00:00\"}"]})");

  EXPECT_TRUE(Execute());

  EXPECT_FALSE(client_.UpdateNeeded());
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(Logged("|로컬시간="));
  // The answered "2026-01-05T10:00:00" is logged with a blank in place of the T and with
  // milliseconds added.
  EXPECT_TRUE(Logged("|서버시간=2026-01-05 10:00:00.000|차이1(초)="));
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Path, kTimestampPath);
  EXPECT_EQ(requests[1].Method, "POST");
  EXPECT_EQ(requests[1].Path, kCheckPath);
  EXPECT_EQ(requests[1].Body, R"(["TAVU","1.14.11.0"])");
  EXPECT_EQ(client_.ServiceContract(), "*");

  // The time stamp is asked once per client.
  EXPECT_TRUE(Execute());
  // Two requests from the first check plus one from the second make three: only the POST is
  // repeated.
  EXPECT_EQ(server_.Requests().size(), 3u);
}

TEST_F(UpdateClientTest, AnUnreadableServerTimeOnlySkipsTheTimeLine) {
  ServeAnswer(R"({"result":[false,"","","{\"ServerTime\":\"soon\"}"]})");
  EXPECT_TRUE(Execute());
  EXPECT_FALSE(Logged("로컬시간="));
}

TEST_F(UpdateClientTest, AnUpdateOpensTheUpdateWindowWithTheAnsweredSize) {
  ServeAnswer(
      R"({"result":[true,"http://h/setup.exe","http://h/notice","{\"UpdateFileSize\":5000000}"]})");

  EXPECT_TRUE(Execute());

  EXPECT_TRUE(client_.UpdateNeeded());
  EXPECT_EQ(client_.DownUrl(), "http://h/setup.exe");
  EXPECT_EQ(client_.NoticeUrl(), "http://h/notice");
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].productName, "TAVU ");
  EXPECT_EQ(shown_[0].downUrl, "http://h/setup.exe");
  EXPECT_EQ(shown_[0].noticeUrl, "http://h/notice");
  EXPECT_EQ(shown_[0].updateFileSize, 5000000);
}

TEST_F(UpdateClientTest, AnOutJsonThatIsNoObjectStillOpensTheWindowWithoutASize) {
  // The fourth output is a string, as the answer's shape demands, so the check succeeds. Only the
  // text inside it cannot be read, and the size falls back to 0.
  ServeAnswer(R"({"result":[true,"http://h/setup.exe","","not json"]})");

  EXPECT_TRUE(Execute());

  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].updateFileSize, 0);
}

TEST_F(UpdateClientTest, AnErrorAnswerFailsWithItsTextLogged) {
  ServeAnswer(R"({"errorCode":500,"errorText":"UpdateHttpService failed"})", 500);

  EXPECT_FALSE(Execute());

  EXPECT_FALSE(client_.UpdateNeeded());
  EXPECT_TRUE(Logged("Error|TUpdateClient.Execute|CheckUpdate2|errorCode=500|errorText=UpdateHttpService failed"));
}

TEST_F(UpdateClientTest, AnswersOfAnotherShapeFailTheCheck) {
  // In order: no JSON at all, an object without a result, three outputs instead of four, and a
  // flag that is the text "true" rather than a boolean.
  const char* const kBodies[] = {
      "<html>busy</html>",
      R"({"id":1})",
      R"({"result":[true,"http://h/setup.exe","http://h/notice"]})",
      R"({"result":["true","http://h/setup.exe","http://h/notice","{}"]})",
  };
  for (const char* body : kBodies) {
    SCOPED_TRACE(body);
    ServeAnswer(body);
    EXPECT_FALSE(Execute());
    EXPECT_FALSE(client_.UpdateNeeded());
    // The last two bodies do carry an address, so an empty DownUrl() shows that nothing is taken
    // over from a rejected answer.
    EXPECT_TRUE(client_.DownUrl().empty());
  }
  // A result under a failing status is no answer either.
  ServeAnswer(R"({"result":[false,"","","{}"]})", 503);
  EXPECT_FALSE(Execute());
  EXPECT_TRUE(shown_.empty());
}

TEST_F(UpdateClientTest, AFailedSynchronisationFailsBeforeTheCall) {
  // This answer would pass, so a failure below can only come from the time stamp.
  ServeAnswer(R"({"result":[false,"","","{}"]})");
  for (const char* body : {"", "not a time", "{\"t\":1}"}) {
    SCOPED_TRACE(body);
    ServeTimestamp(body);
    EXPECT_FALSE(Execute());
  }
  // The body "1" is a readable time stamp; the status 404 alone makes it fail.
  ServeTimestamp("1", 404);
  EXPECT_FALSE(Execute());
  // After four failed checks the server has seen no POST, so a failed time stamp ends the check
  // before the call.
  for (const auto& request : server_.Requests()) EXPECT_EQ(request.Path, kTimestampPath);
  EXPECT_TRUE(Logged("Error|TUpdateClient.Execute|Synchronize|"));

  // Once the server answers, the check goes on.
  ServeTimestamp("42");
  EXPECT_TRUE(Execute());
}

TEST_F(UpdateClientTest, ASilentServerFailsTheCheckWithinTheTimeOut) {
  LoopbackHttpServer::TReply silent;
  silent.Stall = true;
  // The time stamp still gets its normal reply, so the wait happens in the POST.
  server_.SetReply(kCheckPath, silent);
  client_.SetTimeoutMs(300);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(Execute());
  // The limit lies far above the 300 ms time-out, so a slow machine passes while a check that
  // ignores the time-out does not.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(UpdateClientTest, NoServerFailsTheCheck) {
  // Starting a server and destroying it yields a port on which nobody listens any more. The
  // fixture's Execute() cannot be used here because it takes the port of server_, which is still
  // running.
  std::optional<LoopbackHttpServer> gone(std::in_place);
  const int port = gone->Port();
  gone.reset();
  EXPECT_FALSE(client_.Execute("127.0.0.1", port, "_TAVU", "TAVU ", "TAVU", "1.14.11.0", "*"));
}

TEST_F(UpdateClientTest, TheLoopKeepsRunningWhileTheCheckWaits) {
  ServeAnswer(R"({"result":[false,"","","{}"]})");
  bool ran = false;
  // The test never runs the loop itself, so the flag can only be set from inside Execute().
  loop_.Post([&] { ran = true; });
  EXPECT_TRUE(Execute());
  EXPECT_TRUE(ran);
  // A quit asked for by someone else during the wait is kept for the caller's loop.
  loop_.Post([&] { loop_.Quit(); });
  // The quit does not cut the check short: Execute() still returns true.
  EXPECT_TRUE(Execute());
  EXPECT_TRUE(loop_.QuitRequested());
}

}  // namespace
