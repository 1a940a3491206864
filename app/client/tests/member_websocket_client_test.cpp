/*
 * Runs the member websocket client against a loopback server and checks both what crosses the wire
 * and which callbacks fire. The fixture turns the client's callbacks into text lines in one event
 * list, which tests wait on by prefix, while frames, handshakes and pings are counted at the
 * server. To show that something was not sent, a test sends a marker frame afterwards and waits
 * until the server holds it. A reconnect takes three steps in this order: see the disconnect,
 * advance the clock by five seconds, then wait in real time for the connection.
 */
#include "app/client/member_websocket_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client/tests/member_test_support.h"
#include "app/foundation/json_util.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"

namespace {

using namespace std::chrono_literals;
using Protocols::TMyWebSocketProtocol;
using tavu_testing::LoopbackAppServer;

// The exact text of a subscribe frame as the server receives it, so a comparison also pins the key
// order and the empty fields. The id is pasted in unescaped and must hold no quote or backslash.
std::string MemberSubscribe(const std::string& id) {
  return R"({"c":12,"s":0,"w":0,"l":0,"t":")" + id + R"(","u":"","g":""})";
}

// A member websocket on a virtual-clock loop against the loopback member listener: network
// events arrive in real time and are waited for; timers move only when the test advances.
class MemberWebSocketTest : public member_test::MemberTest {
 protected:
  // The base runs first, because it resets the platform and hooks the log before the client
  // exists. The callbacks are in place before a test activates the client, so the first connect is
  // already recorded.
  void SetUp() override {
    MemberTest::SetUp();
    client_ = std::make_unique<Protocols::TMyWebSocketClient>(&vloop_.Loop());
    client_->SetServerPort(server_.MemberPort());
    client_->SetURLParameterText("_TAVUAdmin_");
    client_->SetOnConnect([this](const TWSConnection&) { events_.push_back("connect"); });
    client_->SetOnDisconnect([this](const TWSConnection&, int code) {
      events_.push_back("disconnect " + std::to_string(code));
    });
    // Code 500 with the text "after" gives "cmd 500 after". Without a text the blank stays at the
    // end, as in "cmd 502 ".
    client_->SetOnCmd(
        [this](const TWSConnection&, const TJsonObject&, const TMyWebSocketProtocol& p) {
          events_.push_back("cmd " + std::to_string(p.MainCmd) + " " + p.CmdParamText);
        });
    // The tests below expect frames of the codes 12, 14 and 16 to arrive here.
    client_->SetOnCmdChannel([this](const TWSConnection&, const TJsonObject&,
                                    const TMyWebSocketProtocol& p, const std::string& id) {
      events_.push_back("channel " + std::to_string(p.MainCmd) + " " + id);
    });
  }

  // Members are destroyed in reverse order, so without this reset events_ would be gone before
  // client_, whose callbacks write to it.
  void TearDown() override {
    client_.reset();
    MemberTest::TearDown();
  }

  bool Connect() {
    client_->SetActive(true);
    return WaitFor([&] { return client_->IsConnected(); });
  }
  bool WaitDisconnected() {
    return WaitFor([&] { return !client_->IsConnected(); });
  }
  // Waits for at least count events, so a surplus also ends the wait; a test that needs the exact
  // number compares Events() afterwards. The prefix "channel 14" would match "channel 140 X" too.
  bool WaitEvents(std::string_view prefix, size_t count) {
    return WaitFor([&] { return Events(prefix).size() >= count; });
  }
  bool WaitServerFrames(size_t count) {
    return WaitFor([&] { return server_.MemberFrameCount() >= count; });
  }
  // Sends a marker frame and waits for it: what the client sent before it has arrived.
  bool Sync(int marker) {
    // A websocket keeps the order of its messages, which is why one marker vouches for everything
    // sent before it.
    client_->SendCmd(marker, 0, nullptr);
    return WaitFor([&] {
      const auto frames = server_.MemberFrames();
      // Only the last frame is examined, up to and including the comma, so marker 3 is not taken
      // for 30. A frame sent after the marker would hide it and let the wait run out.
      return !frames.empty() &&
             frames.back().rfind("{\"c\":" + std::to_string(marker) + ",", 0) == 0;
    });
  }
  std::vector<std::string> Events(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : events_) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
  void ServerSends(int code, std::string_view text = {}, std::string_view data = {}) {
    server_.SendMemberText(LoopbackAppServer::MemberFrame(code, text, data));
  }

  std::unique_ptr<Protocols::TMyWebSocketClient> client_;
  std::vector<std::string> events_;
};

TEST_F(MemberWebSocketTest, ActivatingTwiceConnectsOnceOnTheMemberPath) {
  client_->SendCmd(101, 0, nullptr);  // not connected: dropped, not kept for later
  client_->SetActive(true);
  client_->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnnected(); }));
  // The marker must be the only frame at the server: had command 101 been kept, it would stand in
  // front of it.
  ASSERT_TRUE(Sync(3));
  EXPECT_EQ(server_.MemberFrames(),
            std::vector<std::string>{R"({"c":3,"s":0,"w":0,"l":0,"t":"","u":"","g":""})"});
  ASSERT_EQ(server_.MemberHandshakeCount(), 1u);
  EXPECT_EQ(server_.MemberHandshakes()[0].Target, "/_TAVUAdmin_");
  EXPECT_EQ(Events("connect").size(), 1u);
  EXPECT_TRUE(client_->WasConnected());

  // Five minutes on the virtual clock must bring one ping. The comparison is for equality, so a
  // count that had already reached 2 would fail as well.
  vloop_.Advance(300s);
  EXPECT_TRUE(WaitFor([&] { return server_.MemberPingCount() == 1; }));
}

// A member peer that reads without answering is given up once a ping goes unanswered, and the
// reconnect timer connects again.
TEST_F(MemberWebSocketTest, APingLeftUnansweredGivesTheConnectionUp) {
  // The test relies on the silence staying with the connection opened under it. It is switched off
  // right after, so that the later reconnect meets a peer that answers.
  server_.SetMemberSilent(true);
  ASSERT_TRUE(Connect());
  server_.SetMemberSilent(false);
  vloop_.Advance(330s);
  // The peer also gets a real second before it counts as silent.
  ASSERT_TRUE(tavu_testing::RunUntil(vloop_.Loop(), [&] {
    // Every check moves the clock another 10 ms, so timers keep coming due while real time passes.
    vloop_.Advance(10ms);
    return !client_->IsConnected();
  }, 15s)) << testing::PrintToString(events_);
  // 1006 is what a websocket reports when the connection ended without a close frame.
  EXPECT_EQ(Events("disconnect"), std::vector<std::string>{"disconnect 1006"});
  vloop_.Advance(5s);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
}

// Frame 12 makes the client subscribe to the id it carries and frame 14 makes it forget the id.
// The callback runs for both copies of frame 12, but only the first may lead to a subscribe frame.
TEST_F(MemberWebSocketTest, ServerSubscriptionsAreSentOnceAndAgainAfterAReconnect) {
  ASSERT_TRUE(Connect());
  ServerSends(12, "X");
  ServerSends(12, "X");
  ASSERT_TRUE(WaitEvents("channel", 2));
  ASSERT_TRUE(Sync(3));
  const std::vector<std::string> frames = server_.MemberFrames();
  EXPECT_EQ(std::count(frames.begin(), frames.end(), MemberSubscribe("X")), 1);
  EXPECT_TRUE(client_->ClientChannel().Exists("X"));
  EXPECT_EQ(Events("channel"), (std::vector<std::string>{"channel 12 X", "channel 12 X"}));

  // Cleared before the drop, so that whatever is found later was sent on the new connection.
  server_.ClearMemberFrames();
  server_.DropMemberConnections();
  ASSERT_TRUE(WaitDisconnected());
  vloop_.Advance(5s);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  ASSERT_TRUE(WaitServerFrames(1));
  EXPECT_EQ(server_.MemberFrames(1), std::vector<std::string>{MemberSubscribe("X")});

  ServerSends(14, "X");
  ASSERT_TRUE(WaitEvents("channel 14", 1));
  EXPECT_FALSE(client_->ClientChannel().Exists("X"));
}

// Frame 500 is the marker here: once it is handled, the two texts before it have been passed over.
// "{not closed" has no closing brace and counts as plain text, while the two texts further down
// end with their closing bracket and are reported.
TEST_F(MemberWebSocketTest, TextThatIsNoJsonIsDroppedWithoutALogLine) {
  ASSERT_TRUE(Connect());
  server_.SendMemberText("hello");
  server_.SendMemberText("{not closed");
  ServerSends(500, "after");
  ASSERT_TRUE(WaitEvents("cmd", 1));
  EXPECT_EQ(Events("cmd"), std::vector<std::string>{"cmd 500 after"});
  EXPECT_TRUE(LogLines().empty());

  // JSON text of the wrong shape is reported, quoted redacted.
  server_.SendMemberText(R"([{"UserPwd":"s3cret"}])");
  server_.SendMemberText(R"({"c":1, oops "UserPwd":"s3cret"})");
  ASSERT_TRUE(WaitFor([&] { return LogLines().size() == 2; }));
  for (const std::string& line : LogLines()) {
    EXPECT_EQ(line.rfind("Exception:[TMyWebSocketClient] DoMessage|Exception=", 0), 0u) << line;
    // The password must be gone even from the second text, which cannot be parsed as JSON.
    EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  }
}

// The array comes from the "+" key of the data. When there is no data, or "+" holds a string, the
// handler is still called, with [].
TEST_F(MemberWebSocketTest, ArrayHandlersGetThePlusArrayOrAnEmptyOne) {
  std::vector<std::string> arrays;
  client_->AddCmdJAProc(
      2141, [&](const TWSConnection&, const TJsonObject&, const TMyWebSocketProtocol&, int cmd,
                const TJsonArray& ja) { arrays.push_back(std::to_string(cmd) + " " + ja.dump()); });
  ASSERT_TRUE(Connect());
  ServerSends(2141);
  ServerSends(2141, "", R"({"+":"rows"})");
  ServerSends(2141, "", R"({"+":[["E1",1]]})");
  ASSERT_TRUE(WaitFor([&] { return arrays.size() == 3; }));
  EXPECT_EQ(arrays, (std::vector<std::string>{"2141 []", "2141 []", R"(2141 [["E1",1]])"}));
  EXPECT_TRUE(Events("cmd").empty());
}

// Code 500 has both kinds of handler, 501 only the array kind and 502 none. Each frame must end in
// exactly one place.
TEST_F(MemberWebSocketTest, CommandHandlersGoBeforeArrayHandlersAndBothBeforeOnCmd) {
  std::vector<std::string> calls;
  client_->AddCmdProc(500, [&](const TWSConnection&, const TJsonObject&,
                               const TMyWebSocketProtocol&) { calls.push_back("proc 500"); });
  const auto arrayHandler = [&](const TWSConnection&, const TJsonObject&,
                                const TMyWebSocketProtocol&, int cmd, const TJsonArray&) {
    calls.push_back("ja " + std::to_string(cmd));
  };
  client_->AddCmdJAProc(500, arrayHandler);
  client_->AddCmdJAProc(501, arrayHandler);
  ASSERT_TRUE(Connect());
  for (int code : {500, 501, 502}) ServerSends(code);
  // 502 is sent last and is the only one to reach OnCmd, so its event shows that the other two
  // have been dispatched.
  ASSERT_TRUE(WaitEvents("cmd", 1));
  EXPECT_EQ(calls, (std::vector<std::string>{"proc 500", "ja 501"}));
  EXPECT_EQ(Events("cmd"), std::vector<std::string>{"cmd 502 "});
}

// The exception has to stay inside the client; the handling of frame 601 shows that the loop and
// the connection outlived it.
TEST_F(MemberWebSocketTest, AThrowingHandlerIsLoggedAndTheNextFrameIsHandled) {
  client_->AddCmdProc(600, [](const TWSConnection&, const TJsonObject&,
                              const TMyWebSocketProtocol&) { throw std::runtime_error("boom"); });
  ASSERT_TRUE(Connect());
  ServerSends(600);
  ServerSends(601, "next");
  ASSERT_TRUE(WaitEvents("cmd", 1));
  EXPECT_EQ(Events("cmd"), std::vector<std::string>{"cmd 601 next"});
  EXPECT_TRUE(Logged("Exception:[TMyWebSocketClient] ProcessCmd|boom"));
}

TEST_F(MemberWebSocketTest, TheFirstRetryComesFiveSecondsAfterADropAndStopsOnceConnected) {
  ASSERT_TRUE(Connect());
  server_.DropMemberConnections();
  ASSERT_TRUE(WaitDisconnected());
  EXPECT_EQ(Events("disconnect"), std::vector<std::string>{"disconnect 1006"});

  // 4999 ms and 1 ms put the clock exactly on 5 s, and the handshake count must change only on the
  // second step.
  vloop_.Advance(4999ms);
  EXPECT_EQ(server_.MemberHandshakeCount(), 1u);
  vloop_.Advance(1ms);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  EXPECT_EQ(server_.MemberHandshakeCount(), 2u);

  // The next tick finds the connection up and stops the timer: a later drop waits its own 5 s.
  vloop_.Advance(5s);
  // Two seconds past a tick, a timer still running would tick 3 s after the coming drop, a newly
  // started one after 5 s. The steps of 3 s and 2 s below tell the two apart.
  vloop_.Advance(2s);
  server_.DropMemberConnections();
  ASSERT_TRUE(WaitDisconnected());
  vloop_.Advance(3s);  // where the old timer would have ticked
  EXPECT_EQ(server_.MemberHandshakeCount(), 2u);
  vloop_.Advance(2s);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  EXPECT_EQ(server_.MemberHandshakeCount(), 3u);
}

// Attempts at 0 s and 5 s are refused and the one at 10 s gets in. Refused attempts do not count
// as handshakes, hence the 1 at the end.
TEST_F(MemberWebSocketTest, ARefusedFirstAttemptIsRetriedEveryFiveSeconds) {
  server_.SetMemberRefuseNew(true);
  std::vector<std::string> errors;
  client_->SetOnError([&](const TWSConnection&, const std::string& e) { errors.push_back(e); });
  client_->SetActive(true);
  ASSERT_TRUE(WaitFor([&] { return errors.size() == 1; }));
  vloop_.Advance(5s);
  ASSERT_TRUE(WaitFor([&] { return errors.size() == 2; }));
  server_.SetMemberRefuseNew(false);
  vloop_.Advance(5s);
  ASSERT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
  EXPECT_EQ(server_.MemberHandshakeCount(), 1u);
}

TEST_F(MemberWebSocketTest, DeactivationStopsTheRetries) {
  ASSERT_TRUE(Connect());
  server_.DropMemberConnections();
  ASSERT_TRUE(WaitDisconnected());  // the retry timer runs now
  client_->SetActive(false);
  vloop_.Advance(30s);
  // This wait is meant to time out: it gives a stray retry 200 ms of real time to reach the
  // server. The 30 s before it would have held six retries.
  EXPECT_FALSE(tavu_testing::RunUntil(
      vloop_.Loop(), [&] { return server_.MemberHandshakeCount() > 1; }, 200ms));
  EXPECT_FALSE(client_->IsConnected());
  EXPECT_FALSE(client_->WasConnected());
}

TEST_F(MemberWebSocketTest, AnOverLongFrameClosesTheConnectionWhichComesBack) {
  ASSERT_TRUE(Connect());
  // One byte more than 64 MB, that is 67108865 blanks.
  server_.SendMemberText(std::string((64u << 20) + 1, ' '));
  // 64 MB cross the loopback first: a wait of its own, still bounded.
  ASSERT_TRUE(tavu_testing::RunUntil(
      vloop_.Loop(), [&] { return !client_->IsConnected(); }, 60s));
  EXPECT_TRUE(Logged("Exception:[TMyWebSocketClient] Error|"));
  vloop_.Advance(5s);
  EXPECT_TRUE(WaitFor([&] { return client_->IsConnected(); }));
}

// The listener throws on purpose, because a failing frame is quoted in the log. One password sits
// in a JSON text that is itself a string in the frame, the other in the data array, and both have
// to be masked.
TEST_F(MemberWebSocketTest, ALoggedFrameCarriesNoPassword) {
  client_->SetOnCmdChannel([](const TWSConnection&, const TJsonObject&, const TMyWebSocketProtocol&,
                              const std::string&) { throw std::runtime_error("listener failed"); });
  ASSERT_TRUE(Connect());
  const std::string loginResp =
      R"({"LoginRequest":{"UserId":"u1","UserPwd":"login-pw-55"},"LoginResult":"lrSuccess","UserId":"u1"})";
  ServerSends(16, loginResp, R"({"+":[{"ui":"u1","up":"acct-pw-66","tp":"010-9876-5432"}]})");
  ASSERT_TRUE(WaitFor([&] { return Logged("DoMessage|Exception=listener failed"); }));

  const std::string content = LogFile("Exception");
  EXPECT_NE(content.find("DoMessage|Exception=listener failed|"), std::string::npos) << content;
  // The phone number is searched by its tail, so a masked form that keeps the leading digits would
  // pass.
  for (const char* secret : {"login-pw-55", "acct-pw-66", "9876-5432"}) {
    EXPECT_EQ(content.find(secret), std::string::npos) << secret << " in " << content;
  }
  // The inner JSON is quoted with backslashes, the data array is not, so the mask has to work on
  // both forms.
  EXPECT_NE(content.find(R"(\"UserPwd\":\"***\")"), std::string::npos) << content;
  EXPECT_NE(content.find(R"("up":"***")"), std::string::npos) << content;
}

// Tiny frames while the loop is held: each waits at its whole cost, so what the client holds
// stays within the bound; every frame arrives once the loop runs again.
TEST_F(MemberWebSocketTest, AFloodOfTinyFramesStaysWithinTheBoundAndNothingIsLost) {
  constexpr size_t kLimit = 64u << 10;
  constexpr size_t kFrames = 20000;
  constexpr size_t kLeastFrameBytes = 64;  // a frame's text record, connection and kind
  // With the slack, at most (65536 + 512) / 64 = 1032 frames may wait, far fewer than the 20000
  // sent.
  constexpr size_t kSlack = 512;
  client_->SetMaxWaitingBytes(kLimit);
  ASSERT_TRUE(Connect());
  size_t handled = 0;
  size_t most = 0;
  client_->SetOnCmd([&](const TWSConnection&, const TJsonObject&, const TMyWebSocketProtocol&) {
    // The frame in hand is counted as handled first, so the difference is the number still waiting
    // behind it.
    ++handled;
    most = std::max<size_t>(most, client_->FramesReceived() - handled);
  });
  for (size_t i = 0; i < kFrames; ++i) server_.SendMemberText(R"({"c":9})");
  // Spins without running the loop, so that frames pile up unhandled. WaitFor would run the loop
  // and drain them.
  const auto spin = [](auto condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::yield();
    }
    return false;
  };
  // The queue must first fill to within 512 bytes of the limit; otherwise the next check could
  // pass merely because little had arrived.
  ASSERT_TRUE(spin([&] { return client_->WaitingBytes() + kSlack >= kLimit; }, 5000ms))
      << client_->WaitingBytes();
  // Running out of time is the good result here. Nothing has been handled yet, so the frames
  // received are also the frames waiting.
  EXPECT_FALSE(spin([&] {
    return client_->FramesReceived() * kLeastFrameBytes > kLimit + kSlack ||
           client_->WaitingBytes() > kLimit + kSlack;
  }, 500ms)) << client_->FramesReceived();

  // The loop runs again and makes room. Reaching 20000 shows that the frames held back were
  // delayed and not dropped.
  ASSERT_TRUE(WaitFor([&] { return handled == kFrames; })) << handled;
  EXPECT_LE(most * kLeastFrameBytes, kLimit + kSlack) << most;
  EXPECT_EQ(client_->WaitingBytes(), 0u);
}

}  // namespace
