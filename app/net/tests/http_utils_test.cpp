/*
 * Runs each HTTP call against a loopback server owned by the test and checks both ends: the result
 * and out parameters the caller gets, and the requests the server recorded. A reply is set up
 * before the call, because the call blocks until its answer. Out strings often start as "stale",
 * so an empty one afterwards proves that the call cleared it. Calls that must be refused are
 * checked by the number of recorded requests, which may not grow.
 */
#include "app/net/http_utils.h"

#include "platform/files.h"
#include "testing/peers/loopback_http_server.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>

namespace {

using std::chrono::steady_clock;
using tavu_testing::LoopbackHttpServer;

// The tests hand this text with bare line feeds to ServeDataFile and expect kKoreanTextCrLf back
// from the call, so the two constants must change together.
constexpr char kKoreanText[] = "ID=7\nNAME=홍길동\n";
constexpr char kKoreanTextCrLf[] = "ID=7\r\nNAME=홍길동\r\n";
// An upper bound for calls that must end by a time-out or a refusal; far above what they take.
constexpr auto kBound = std::chrono::seconds(10);

// GoogleTest builds a new fixture for each test, so the server's record of requests starts empty
// and the tests can count on exact numbers.
class HttpUtilsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so a server that did not start is
  // reported once, not as a row of failed transfers.
  void SetUp() override { ASSERT_TRUE(server_.IsRunning()); }

  // An address on 127.0.0.1 where nothing listens: the port of a server that has stopped.
  static std::string DeadUrl() {
    // The optional lets the server end before the function returns; the address has to be taken
    // while it still exists.
    std::optional<LoopbackHttpServer> gone(std::in_place);
    const std::string url = gone->Url("/TAVU/DataFiles/PcAD.ini");
    gone.reset();
    return url;
  }

  LoopbackHttpServer server_;
};

TEST_F(HttpUtilsTest, GetTextDecodesTheBodyAndSendsTheFourHeaders) {
  server_.ServeDataFile("TopStock.ini", kKoreanText);
  std::string text = "stale";
  const THttpResult result = HttpGetText(server_.Url("/TAVU/DataFiles/TopStock.ini?46027.5"),
                                         TTextEncoding::ANSI, "", text, kHttpDefaultTimeout);
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(text, kKoreanTextCrLf);

  // The size is asserted, not just expected, because requests[0] on an empty list would be
  // undefined behaviour.
  const auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.Method, "GET");
  EXPECT_EQ(request.Query, "46027.5");
  EXPECT_EQ(request.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(request.Header("Pragma"), "no-cache");
  EXPECT_EQ(request.Header("Expires"), "0");
  // An empty referer must leave the header out altogether, not send it with an empty value.
  EXPECT_FALSE(request.HasHeader("Referer"));
}

TEST_F(HttpUtilsTest, GetTextFallsBackToCp949WhenTheBodyIsNotInTheAskedEncoding) {
  LoopbackHttpServer::TReply utf8;
  utf8.Body = kKoreanTextCrLf;
  server_.SetReply("/utf8", utf8);
  server_.ServeDataFile("cp949", kKoreanText);  // CP949 bytes are no valid UTF-8

  struct Case {
    const char* path;
    TTextEncoding encoding;
  };
  // The first and third bodies are valid in the encoding asked for; the second holds CP949 bytes
  // asked for as UTF-8 and reaches the same text only through the fallback.
  const Case kCases[] = {{"/utf8", TTextEncoding::UTF8},
                         {"/TAVU/DataFiles/cp949", TTextEncoding::UTF8},
                         {"/TAVU/DataFiles/cp949", TTextEncoding::ANSI}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string text;
    EXPECT_TRUE(HttpGetText(server_.Url(c.path), c.encoding, "http://ref/", text, 2000).IsOk());
    EXPECT_EQ(text, kKoreanTextCrLf);
  }
  EXPECT_EQ(server_.Requests().back().Header("Referer"), "http://ref/");
}

// A 404 counts as an answer: Responded is true while IsOk() is false, and the old text is still
// cleared.
TEST_F(HttpUtilsTest, GetTextOfAnotherStatusIsEmptyButAnswered) {
  server_.FailDataFile("PcAD.ini", 404);
  std::string text = "stale";
  const THttpResult result = HttpGetText(server_.Url("/TAVU/DataFiles/PcAD.ini"),
                                         TTextEncoding::ANSI, "", text, kHttpDefaultTimeout);
  EXPECT_TRUE(result.Responded);
  EXPECT_EQ(result.StatusCode, 404);
  EXPECT_TRUE(text.empty());
}

TEST_F(HttpUtilsTest, GetTextFailsClearlyWhenNoAnswerComes) {
  LoopbackHttpServer::TReply stall;
  stall.Stall = true;
  server_.SetReply("/stall", stall);
  // The stop is requested before the call starts, so the test needs no second thread and covers a
  // token that is already stopped on entry.
  std::stop_source stopped;
  stopped.request_stop();

  struct Case {
    const char* name;
    std::string url;
    int timeoutMs;
    std::stop_token stop;
  };
  // The stopped case keeps the default time-out of 60 seconds, far beyond kBound's 10, so it
  // passes only if the stop itself ends the transfer. The stalled case without a stop has to end
  // by its own 300 ms.
  const Case kCases[] = {
      {"nobody listens", DeadUrl(), kHttpDefaultTimeout, {}},
      {"no data within the time-out", server_.Url("/stall"), 300, {}},
      {"stopped", server_.Url("/stall"), kHttpDefaultTimeout, stopped.get_token()},
      {"not a web address", "file:///etc/hostname", kHttpDefaultTimeout, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string text = "stale";
    const auto start = steady_clock::now();
    const THttpResult result =
        HttpGetText(c.url, TTextEncoding::ANSI, "", text, c.timeoutMs, c.stop);
    EXPECT_LT(steady_clock::now() - start, kBound);
    EXPECT_TRUE(result.Failed());
    EXPECT_FALSE(result.Error.empty());
    EXPECT_TRUE(text.empty());
  }
}

TEST_F(HttpUtilsTest, GetFileTakesTheFileNameOnlyFromOneFilenameTag) {
  struct Case {
    const char* disposition;
    const char* fileName;
  };
  // Quotes stay part of the name. No "filename=" and two of them both give an empty name, so
  // neither a.pdf nor b.pdf is picked in the last case.
  const Case kCases[] = {
      {"attachment; filename=\"report.pdf\"", "\"report.pdf\""},
      {"attachment; filename=a.pdf", "a.pdf"},
      {"attachment", ""},
      {"attachment; filename=a.pdf; filename=b.pdf", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.disposition);
    server_.ServePdf("/doc.pdf", c.disposition);
    std::string content;
    std::string fileName = "stale";
    EXPECT_TRUE(HttpGetFile(server_.Url("/doc.pdf"), &content, fileName, "").IsOk());
    EXPECT_EQ(content, LoopbackHttpServer::SmallPdf());
    EXPECT_EQ(fileName, c.fileName);
  }
}

TEST_F(HttpUtilsTest, GetStreamAndGetFileLeaveNothingOnAFailedStatus) {
  std::string content = "stale";
  std::string fileName = "stale";
  EXPECT_EQ(HttpGetFile(server_.Url("/missing.pdf"), &content, fileName, "").StatusCode, 404);
  EXPECT_TRUE(content.empty());
  EXPECT_TRUE(fileName.empty());

  content = "stale";
  EXPECT_EQ(HttpGetStream(server_.Url("/missing.pdf"), &content, "").StatusCode, 404);
  EXPECT_TRUE(content.empty());

  // Without a buffer nothing is asked.
  EXPECT_TRUE(HttpGetStream(server_.Url("/missing.pdf"), nullptr, "").Failed());
  EXPECT_TRUE(HttpGetFile(server_.Url("/missing.pdf"), nullptr, fileName, "").Failed());
  // The two requests are the 404 answers above; the calls with a null buffer fail without adding a
  // third.
  EXPECT_EQ(server_.Requests().size(), 2u);
}

TEST_F(HttpUtilsTest, UrlExistsOnlyForAStatus200Answer) {
  server_.ServePdf("/doc.pdf", "attachment");
  EXPECT_TRUE(HttpUrlExists(server_.Url("/doc.pdf")));
  EXPECT_FALSE(HttpUrlExists(server_.Url("/missing.png")));
  EXPECT_FALSE(HttpUrlExists(DeadUrl()));
  // The front entry belongs to the first call, the one for /doc.pdf.
  EXPECT_EQ(server_.Requests().front().Method, "HEAD");
}

TEST_F(HttpUtilsTest, PostFileSendsTheBytesWithBasicAuthentication) {
  tavu_testing::TempFolder folder;
  const auto file = folder.Path() / "a.png";
  // The length is given because the bytes hold a zero: 3 for PNG, 1 for the zero and 5 for "bytes"
  // make 9. Without it the string would end after PNG and the test would no longer cover binary
  // content.
  ASSERT_TRUE(platform::WriteTextFile(file, std::string("PNG\0bytes", 9)));
  LoopbackHttpServer::TReply reply;
  reply.Body = R"([["c","e"],"a.png","http://host/a.png"])";
  server_.SetReply("/TAVU/_imgs_/_upload_/", reply);

  std::string response = "stale";
  const THttpResult result =
      HttpPostFile(server_.Url("/TAVU/_imgs_/_upload_/"), {{"req_data", R"(["c","e"])"}}, file,
                   "user", "pw", response);
  EXPECT_TRUE(result.IsOk());
  EXPECT_EQ(response, reply.Body);
  // Looking at the first recorded request shows that the credentials go out at once, without
  // waiting for a 401 challenge.
  const auto request = server_.Requests().at(0);
  EXPECT_EQ(request.Method, "POST");
  EXPECT_EQ(request.Body, std::string("PNG\0bytes", 9));
  EXPECT_EQ(request.Header("req_data"), R"(["c","e"])");
  EXPECT_EQ(request.Header("Authorization"), "Basic dXNlcjpwdw==");  // user:pw
}

TEST_F(HttpUtilsTest, PostFileRefusesWhatCannotBeSentAsIs) {
  tavu_testing::TempFolder folder;
  const auto file = folder.Path() / "a.png";
  ASSERT_TRUE(platform::WriteTextFile(file, "x"));
  std::string response;
  EXPECT_TRUE(HttpPostFile(server_.Url("/up"), {}, folder.Path() / "none.png", "u", "p", response)
                  .Failed());
  // The line break would end the req_data header and turn the rest of the value into a header of
  // its own, so the call must fail before anything is sent.
  EXPECT_TRUE(HttpPostFile(server_.Url("/up"), {{"req_data", "a\r\nX-Injected: 1"}}, file, "u", "p",
                           response)
                  .Failed());
  EXPECT_TRUE(server_.Requests().empty());
}

// Unlike HttpGetText, which leaves its text empty on any status but 200, this call hands back the
// body of a 500 too.
TEST_F(HttpUtilsTest, PostTextKeepsTheAnswerOfAnyStatus) {
  LoopbackHttpServer::TReply reply;
  reply.Status = 500;
  reply.Body = R"({"errorCode":500})";
  server_.SetReply("/svc", reply);
  std::string response = "stale";
  const THttpResult result = HttpPostText(server_.Url("/svc"), "application/json", R"(["a"])",
                                          response, kHttpDefaultTimeout);
  EXPECT_TRUE(result.Responded);
  EXPECT_EQ(result.StatusCode, 500);
  EXPECT_EQ(response, reply.Body);
  const auto request = server_.Requests().at(0);
  EXPECT_EQ(request.Body, R"(["a"])");
  EXPECT_EQ(request.Header("Content-Type"), "application/json");

  EXPECT_TRUE(HttpPostText(server_.Url("/svc"), "a\r\nX: 1", "", response, 100).Failed());
  // Still the one request from above: the content type with a line break was refused before
  // sending.
  EXPECT_EQ(server_.Requests().size(), 1u);
}

TEST_F(HttpUtilsTest, StreamHandsOnTheBodyWithItsHeadAndStopsWhenTheReceiverRefuses) {
  LoopbackHttpServer::TReply reply;
  // 200000 bytes are many times libcurl's usual 16 KB block, so the receiver has to join several
  // blocks to rebuild the body.
  reply.Body = std::string(200000, 's');
  server_.SetReply("/big", reply);
  THttpStreamRequest request;
  request.Url = server_.Url("/big");
  request.Agent = "Agent/1";

  std::string received;
  THttpStreamHead seen;
  const THttpStreamResult whole =
      HttpStream(request, [&](const THttpStreamHead& head, std::string_view block) {
        seen = head;
        received.append(block);
        return true;
      });
  EXPECT_TRUE(whole.IsOk());
  EXPECT_EQ(whole.Head.ContentLength, 200000);
  EXPECT_EQ(seen.StatusCode, 200);
  EXPECT_EQ(seen.ContentLength, 200000);
  EXPECT_EQ(received, reply.Body);
  EXPECT_EQ(server_.Requests().at(0).Header("User-Agent"), "Agent/1");

  // Without an announced length the head must report -1, not 0, which would mean an empty body.
  reply.NoContentLength = true;
  server_.SetReply("/big", reply);
  int blocks = 0;
  const THttpStreamResult refused =
      HttpStream(request, [&](const THttpStreamHead& head, std::string_view) {
        seen = head;
        ++blocks;
        // The refusal makes the whole transfer a failure although an answer had begun to arrive,
        // and a count of 1 shows that no further block follows it.
        return false;
      });
  EXPECT_TRUE(refused.Failed());
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(seen.ContentLength, -1);
}

}  // namespace
