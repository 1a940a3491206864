/*
 * Runs a WebSocket client against a loopback server and checks what reaches the wire, which
 * callbacks fire and what is logged. The fixture's callbacks turn client events into strings in
 * events_, which the tests compare in order. Network progress is obtained by running the loop
 * until a condition holds, while reconnects, timeouts and pings need an explicit Advance of the
 * virtual clock. A typical test therefore waits for a state, advances the clock to just before and
 * then onto a deadline, and waits again for the network result. The shut-down test does without
 * the fixture, because it destroys the loop before the client.
 */
#include "app/client/my_websocket_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/foundation/my_log.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using namespace std::chrono_literals;
using tavu_testing::LoopbackAppServer;

// Gives the exact text of a subscription frame: Subscribe("CS") yields [1,"CS",0,[]]. The id is
// pasted in without JSON escaping, so it must hold no quotes or backslashes.
std::string Subscribe(const std::string& id) { return "[1,\"" + id + "\",0,[]]"; }

// A client on a virtual-clock loop against the loopback server: network events arrive in real
// time and are waited for; timers move only when the test advances the clock.
class WebSocketClientTest : public ::testing::Test {
 protected:
  // The log hook goes in before the client is built, so its lines are captured from construction
  // on. A failed assertion here keeps the test body from running, but TearDown still runs, then
  // with a null client_.
  void SetUp() override {
    ASSERT_TRUE(server_.IsRunning());
    MyDebug().SetOnLog([this](TMyLog*, int, std::string_view message, std::string_view tag) {
      std::scoped_lock lock(log_mutex_);
      // Stored as tag, colon, message in one string, so that Logged can search for a piece that
      // spans the tag and the start of the message.
      log_.push_back(std::string(tag) + ":" + std::string(message));
    });
    client_ = MakeClient();
  }

  // The client goes first, while the members its callbacks write to still exist. The log hook
  // captures this and must be taken out before the fixture dies.
  void TearDown() override {
    client_.reset();
    MyDebug().SetOnLog({});
  }

  // Returns a configured but inactive client; connecting starts with SetActive(true). The
  // callbacks append to events_ without a lock, so they must run on the thread that runs the loop,
  // which is the test's own.
  std::unique_ptr<TMyWebSocketClient> MakeClient() {
    auto client = std::make_unique<TMyWebSocketClient>(&vloop_.Loop());
    client->SetServerPort(server_.Port());
    // This text becomes the request target after a slash; the first test expects "/$TAVU$" in the
    // handshake.
    client->SetURLParameterText("$TAVU$");
    client->SetOnConnect([this](const TWSConnection&) { events_.push_back("connect"); });
    client->SetOnDisconnect([this](const TWSConnection&, int code) {
      events_.push_back("disconnect " + std::to_string(code));
    });
    client->SetOnError([this](const TWSConnection&, const std::string& error) {
      events_.push_back("error " + error);
    });
    client->SetOnCmd([this](const TWSConnection&, const std::string&, const TJsonArray&, int cmd,
                            const TJsonArray& data) {
      // dump() without arguments writes compact JSON, so expected strings have no spaces inside
      // the data, as in "cmd 250 [1,2]".
      events_.push_back("cmd " + std::to_string(cmd) + " " + data.dump());
    });
    client->SetOnCmdChannel([this](const TWSConnection&, const std::string&, const TJsonArray&,
                                   int channelCmd, const std::string& id, int dataCmd,
                                   const TJsonArray&) {
      // The first number tells what happened to the channel. The tests below see 1 for a
      // subscribe, 2 for an unsubscribe and 3 for a publish.
      events_.push_back("channel " + std::to_string(channelCmd) + " " + id + " " +
                        std::to_string(dataCmd));
    });
    client->SetOnCmdChannelPublish([this](const TWSConnection&, const std::string&,
                                          const TJsonArray&, const std::string& id, int dataCmd,
                                          const TJsonArray& data) {
      events_.push_back("publish " + id + " " + std::to_string(dataCmd) + " " + data.dump());
    });
    return client;
  }

  // Runs the loop while it waits, so client callbacks can fire inside this call and change
  // events_. The result is false when the condition was not met, so callers must assert it.
  template <class Condition>
  bool WaitFor(Condition&& condition) {
    return tavu_testing::RunUntil(vloop_.Loop(), std::forward<Condition>(condition));
  }
  bool WaitConnected() {
    return WaitFor([&] { return client_->IsConnected(); });
  }
  bool WaitDisconnected() {
    return WaitFor([&] { return !client_->IsConnected(); });
  }
  // Waits for at least count frames, not exactly count. Frames from before a reconnect are
  // included unless ClearFrames was called, so tests compare the full list afterwards.
  bool WaitServerFrames(size_t count) {
    return WaitFor([&] { return server_.FrameCount() >= count; });
  }
  bool Connect() {
    client_->SetActive(true);
    return WaitConnected();
  }
  // Matches the whole string, so a "cmd" event has to be given with its data; Events below matches
  // by prefix instead.
  size_t Count(const std::string& event) const {
    return std::count(events_.begin(), events_.end(), event);
  }
  bool Logged(std::string_view part) {
    std::scoped_lock lock(log_mutex_);
    for (const std::string& line : log_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  // rfind with position 0 can match only at the start, which makes it a prefix test: "connect"
  // does not pick up "disconnect 1006". The order of arrival is kept.
  std::vector<std::string> Events(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : events_) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

  tavu_testing::TempProgramFolder program_;
  tavu_testing::VirtualLoop vloop_;
  LoopbackAppServer server_;
  std::unique_ptr<TMyWebSocketClient> client_;
  // events_ and log_ are declared after client_ and would be destroyed before it. The reset in
  // TearDown is what keeps callbacks from reaching them once they are gone.
  std::vector<std::string> events_;
  std::mutex log_mutex_;  // guards log_ (the logger calls back on the logging thread)
  std::vector<std::string> log_;
};

TEST_F(WebSocketClientTest, ConnectsOnceAndSubscribesWhatWasRegisteredBefore) {
  client_->SendChannelSubscribe("CS");
  EXPECT_TRUE(client_->ClientChannel().Exists("CS"));
  client_->SetActive(true);
  // Repeating the activation must change nothing: one handshake and one connect event are expected
  // below.
  client_->SetActive(true);
  ASSERT_TRUE(WaitConnected());
  ASSERT_TRUE(WaitServerFrames(1));
  EXPECT_EQ(server_.Frames(), std::vector<std::string>{Subscribe("CS")});
  ASSERT_EQ(server_.HandshakeCount(), 1u);
  EXPECT_EQ(server_.Handshakes()[0].Target, "/$TAVU$");
  EXPECT_EQ(server_.Handshakes()[0].Authorization, "");
  EXPECT_EQ(Count("connect"), 1u);
  EXPECT_TRUE(client_->IsConnnected());
}

TEST_F(WebSocketClientTest, BasicAuthenticationGoesWithTheHandshakeWhenEnabled) {
  client_->SetAuthEnabled(true);
  client_->SetUserId("u1");
  client_->SetUserPwd("pw");
  ASSERT_TRUE(Connect());
  ASSERT_EQ(server_.HandshakeCount(), 1u);
  // Basic authentication sends the user id and password joined by a colon and encoded in Base64,
  // after the scheme name. The test before this one shows the header empty when authentication is
  // not enabled.
  EXPECT_EQ(server_.Handshakes()[0].Authorization, "Basic dTE6cHc=");
}

TEST_F(WebSocketClientTest, WatchdogReconnectsAfterTenSecondsAndSubscribesNewestFirst) {
  ASSERT_TRUE(Connect());
  // Registered in the order A, B, C; after the reconnect they are expected back as C, B, A.
  for (const char* id : {"A", "B", "C"}) client_->SendChannelSubscribe(id);
  ASSERT_TRUE(WaitServerFrames(3));
  server_.CloseConnections(1001);
  ASSERT_TRUE(WaitDisconnected());
  EXPECT_EQ(Count("disconnect 1001"), 1u);
  // Leaves only the frames of the second connection for the comparison below. The handshake
  // counter is not affected and still reads 1 until the reconnect.
  server_.ClearFrames();

  // 9999 ms plus 1 ms makes exactly the 10 s watchdog period. Waiting for the network does not
  // move this clock, so the sum counts from activation.
  vloop_.Advance(9999ms);
  EXPECT_FALSE(client_->IsConnected());
  EXPECT_EQ(server_.HandshakeCount(), 1u);
  vloop_.Advance(1ms);
  ASSERT_TRUE(WaitConnected());
  ASSERT_TRUE(WaitServerFrames(3));
  EXPECT_EQ(server_.Frames(),
            (std::vector<std::string>{Subscribe("C"), Subscribe("B"), Subscribe("A")}));
  EXPECT_EQ(server_.HandshakeCount(), 2u);
}

TEST_F(WebSocketClientTest, ServerDrivenSubscribeAndUnsubscribeChangeWhatIsResubscribed) {
  client_->SendChannelSubscribe("CS");
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(WaitServerFrames(1));
  server_.SendSubscribe("X");
  server_.SendUnsubscribe("CS");
  ASSERT_TRUE(WaitFor([&] { return Events("channel").size() == 2; }));
  // The server's own subscribe and unsubscribe reach the channel callback with a data command of
  // 0, and they also edit the client's channel list, as the next two checks show.
  EXPECT_EQ(Events("channel"), (std::vector<std::string>{"channel 1 X 0", "channel 2 CS 0"}));
  EXPECT_TRUE(client_->ClientChannel().Exists("X"));
  EXPECT_FALSE(client_->ClientChannel().Exists("CS"));

  server_.ClearFrames();
  server_.DropConnections();
  ASSERT_TRUE(WaitDisconnected());
  // WebSocket reserves 1006 for a connection that ended without a close frame. That tells this
  // drop from CloseConnections(1001), where the server's code comes through.
  EXPECT_EQ(Count("disconnect 1006"), 1u);
  vloop_.Advance(10s);
  ASSERT_TRUE(WaitConnected());
  client_->SendCmd(20);  // a marker: everything sent before it has arrived with it
  ASSERT_TRUE(WaitServerFrames(2));
  // The marker is the second frame, right after X. Had CS still been on the list, its subscription
  // would stand before the marker and the comparison would fail.
  EXPECT_EQ(server_.Frames(), (std::vector<std::string>{Subscribe("X"), "[20,[]]"}));
}

TEST_F(WebSocketClientTest, PublishFiresThePublishEventThenTheChannelEvent) {
  ASSERT_TRUE(Connect());
  server_.SendPublish("CS", 22, "[[1]]");
  // The channel event is the later of the pair, so once it is there the publish event must already
  // be recorded. Comparing the last two entries leaves the connect event out.
  ASSERT_TRUE(WaitFor([&] { return Events("channel").size() == 1; }));
  const std::vector<std::string> expected = {"publish CS 22 [[1]]", "channel 3 CS 22"};
  EXPECT_EQ(std::vector<std::string>(events_.end() - 2, events_.end()), expected);
}

TEST_F(WebSocketClientTest, FramesArriveInOrderAndBadOnesAreDroppedWithoutTheirText) {
  ASSERT_TRUE(Connect());
  // Three of the eight texts pass: 20, 23 and 250. The others have a leading space, data that is
  // no array, no JSON at all, a mismatched closing bracket, or an object at the top. The last text
  // is valid, so seeing its event proves that the bad ones before it were already handled.
  for (const char* text : {"[20,[]]", " [21,[]]", R"([22,"x"])", "[23,[1]]", "not json",
                           R"([292,["u1","s3cret",1,0]})", R"({"c":1})", "[250,[1,2]]"}) {
    server_.SendText(text);
  }
  ASSERT_TRUE(WaitFor([&] { return Events("cmd").size() == 3; }));
  EXPECT_EQ(Events("cmd"),
            (std::vector<std::string>{"cmd 20 []", "cmd 23 [1]", "cmd 250 [1,2]"}));
  EXPECT_TRUE(Logged("Exception:TMyWebSocketClient.ProcessProtocol|"));
  EXPECT_TRUE(Logged("Exception:TMyWebSocketClient.ProcessRecvText|"));
  // A JSON parser's error message may quote the input it stopped at, so the log is checked for the
  // content of the frame that fails to parse.
  EXPECT_FALSE(Logged("s3cret"));
}

TEST_F(WebSocketClientTest, AHandlerThatRaisesIsLoggedAndLaterFramesGoOn) {
  int seen = 0;
  client_->SetOnCmd([&](const TWSConnection&, const std::string&, const TJsonArray&, int cmd,
                        const TJsonArray&) {
    ++seen;
    // seen is raised before the throw, so both frames count. Reaching 2 shows that the exception
    // from command 20 did not stop command 21.
    if (cmd == 20) throw std::runtime_error("handler failed");
  });
  ASSERT_TRUE(Connect());
  server_.SendCommand(20);
  server_.SendCommand(21);
  ASSERT_TRUE(WaitFor([&] { return seen == 2; }));
  EXPECT_TRUE(Logged("TMyWebSocketClient.ProcessProtocol|handler failed"));
}

TEST_F(WebSocketClientTest, SendsWhileDownAreDroppedNotBuffered) {
  client_->SendCmd(20);
  client_->SetActive(true);
  client_->SendCmd(21);  // still connecting
  ASSERT_TRUE(WaitConnected());
  client_->SendCmd(22);
  ASSERT_TRUE(WaitServerFrames(1));

  server_.DropConnections();
  ASSERT_TRUE(WaitDisconnected());
  client_->SendCmd(23);
  client_->SendChannelPublish("CS", 22);
  vloop_.Advance(10s);
  ASSERT_TRUE(WaitConnected());
  client_->SendCmd(24);
  ASSERT_TRUE(WaitServerFrames(2));
  // Frames were not cleared, so this list spans both connections. 20 and 21 were sent before the
  // first was up, 23 and the publish while it was down; none of them turns up later.
  EXPECT_EQ(server_.Frames(), (std::vector<std::string>{"[22,[]]", "[24,[]]"}));
}

TEST_F(WebSocketClientTest, AStalledHandshakeTimesOutAndTheWatchdogTriesAgain) {
  server_.SetStallHandshake(true);
  client_->SetActive(true);
  vloop_.Advance(4999ms);
  EXPECT_TRUE(Events("error").empty());
  vloop_.Advance(1ms);
  // The connect timeout falls at 4999 + 1 = 5000 ms and is reported through the error callback.
  EXPECT_EQ(Events("error"), std::vector<std::string>{"error Connect timed out"});

  // Must be lifted before the tick at 10000 ms (4999 + 1 + 5000), or the second attempt would
  // stall like the first.
  server_.SetStallHandshake(false);
  vloop_.Advance(5000ms);  // the watchdog's first tick after activation
  ASSERT_TRUE(WaitConnected());
  EXPECT_EQ(Count("connect"), 1u);
}

TEST_F(WebSocketClientTest, ARefusedConnectionIsRetriedByTheWatchdog) {
  server_.SetRefuseNew(true);
  client_->SetActive(true);
  // The refusal comes from the network in real time, so it is waited for before the clock moves.
  // Only the presence of an error is checked, not its text.
  ASSERT_TRUE(WaitFor([&] { return !Events("error").empty(); }));
  EXPECT_FALSE(client_->IsConnected());
  server_.SetRefuseNew(false);
  vloop_.Advance(10s);
  ASSERT_TRUE(WaitConnected());
}

TEST_F(WebSocketClientTest, HeartbeatPingsEveryFiveMinutesWhileConnected) {
  ASSERT_TRUE(Connect());
  // Stops 1 ms short of the 300000 ms heartbeat period, to show that no ping goes out early.
  vloop_.Advance(299999ms);
  EXPECT_EQ(server_.PingCount(), 0u);
  vloop_.Advance(1ms);
  ASSERT_TRUE(WaitFor([&] { return server_.PingCount() == 1; }));
  vloop_.Advance(300s);
  ASSERT_TRUE(WaitFor([&] { return server_.PingCount() == 2; }));
}

// Two heartbeats due at once ask for a second ping while the first is still being written; it
// follows the first instead of overlapping it.
TEST_F(WebSocketClientTest, HeartbeatsDueTogetherPingOneAfterTheOther) {
  ASSERT_TRUE(Connect());
  // One step covers two periods of 300 s, which makes both heartbeats due within the same call.
  vloop_.Advance(600s);
  ASSERT_TRUE(WaitFor([&] { return server_.PingCount() == 2; }));
  EXPECT_TRUE(client_->IsConnected());
}

TEST_F(WebSocketClientTest, TextsQueuedBeforeDeactivationAreNotProcessed) {
  client_->SetOnCmd([&](const TWSConnection&, const std::string&, const TJsonArray&, int cmd,
                        const TJsonArray&) {
    events_.push_back("cmd " + std::to_string(cmd));
    // Deactivates from inside the handler, while the fifty frames of command 21 may already be
    // waiting. None of them may reach the handler after this.
    if (cmd == 20) client_->SetActive(false);
  });
  ASSERT_TRUE(Connect());
  server_.SendTextRepeated("[20,[]]", 1);
  server_.SendTextRepeated("[21,[]]", 50);
  ASSERT_TRUE(WaitDisconnected());
  EXPECT_EQ(Events("cmd"), std::vector<std::string>{"cmd 20"});
  // 1000 is the WebSocket code for a normal closure: the client ended this connection itself,
  // unlike the 1006 of a dropped one.
  EXPECT_EQ(Count("disconnect 1000"), 1u) << testing::PrintToString(events_);
  // Inactive: no reconnect.
  vloop_.Advance(30s);
  // The 30 s cover three watchdog periods, yet the first handshake remains the only one.
  EXPECT_EQ(server_.HandshakeCount(), 1u);
}

TEST_F(WebSocketClientTest, ADestroyedClientReceivesNothingMore) {
  ASSERT_TRUE(Connect());
  server_.SendTextRepeated("[20,[]]", 2000);
  ASSERT_TRUE(WaitFor([&] { return !Events("cmd").empty(); }));
  client_.reset();  // while frames still arrive and tasks are queued
  // Taken after the destruction, so the check concerns only what the queued tasks and two further
  // watchdog periods might add.
  const size_t seen = events_.size();
  vloop_.RunPending();
  vloop_.Advance(20s);
  EXPECT_EQ(events_.size(), seen);
  ASSERT_TRUE(WaitFor([&] { return server_.OpenConnectionCount() == 0; }));
}

TEST_F(WebSocketClientTest, AWriteThatCannotCompleteDropsTheConnection) {
  ASSERT_TRUE(Connect());
  server_.SetPauseReading(true);
  client_->SendCmd(20);  // the server's pending read still takes this one
  const std::string big(8u << 20, 'x');
  // Eight texts of 8 MiB each, 64 MiB together, are meant to exceed what the socket buffers take
  // while the server does not read, so that a write stays unfinished.
  for (int i = 0; i < 8; ++i) client_->SendText("[\"" + big + "\"]");
  vloop_.Advance(4999ms);
  EXPECT_FALSE(Logged("TMyWebSocketClient.SendText|Write timed out"));
  vloop_.Advance(1ms);
  // The write also gets some real seconds before it counts as stalled.
  ASSERT_TRUE(tavu_testing::RunUntil(vloop_.Loop(), [&] {
    // Giving up needs both virtual and real time, so each poll moves the virtual clock a little
    // while the real one runs, for at most 15 real seconds.
    vloop_.Advance(10ms);
    return !client_->IsConnected();
  }, 15s));
  ASSERT_TRUE(WaitDisconnected());
  EXPECT_EQ(Count("disconnect 1006"), 1u);
  EXPECT_TRUE(Logged("TMyWebSocketClient.SendText|Write timed out"));
}

// A peer that completes the handshake and then reads without ever answering (a hung server, a
// half-open connection) is given up once a ping goes unanswered; the watchdog connects again.
TEST_F(WebSocketClientTest, APingLeftUnansweredGivesTheConnectionUp) {
  server_.SetSilent(true);
  ASSERT_TRUE(Connect());
  // Switched off only once the first connection is up. That connection stays silent, as the ping
  // timeout below shows, while the next one is answered normally.
  server_.SetSilent(false);
  // The first step makes the ping due, the second lets the 30 s for its answer run out.
  vloop_.Advance(300s);
  vloop_.Advance(30s);
  // The peer also gets some real seconds before it counts as silent.
  ASSERT_TRUE(tavu_testing::RunUntil(vloop_.Loop(), [&] {
    vloop_.Advance(10ms);
    return !client_->IsConnected();
  }, 15s));
  EXPECT_EQ(Events("error"), std::vector<std::string>{"error Ping timed out"});
  EXPECT_EQ(Count("disconnect 1006"), 1u);
  // Up to the watchdog's next tick, second by second, each attempt given its real time.
  bool connected = false;
  // The polling above moved the clock by an unknown amount, so the next tick may be up to 10 s
  // away; eleven steps cover that with one to spare. One big jump could also run an attempt into
  // its 5 s connect timeout before the network had real time to answer.
  for (int i = 0; i < 11 && !connected; ++i) {
    vloop_.Advance(1s);
    connected = tavu_testing::RunUntil(vloop_.Loop(), [&] { return client_->IsConnected(); },
                                       200ms);
  }
  ASSERT_TRUE(connected) << testing::PrintToString(events_);
  EXPECT_EQ(Count("connect"), 2u);
}

// A flood while the loop is busy is held back by the network once the bytes waiting reach the
// bound; every frame arrives afterwards, in order.
TEST_F(WebSocketClientTest, AFloodWhileTheLoopIsBusyIsHeldBackAndNothingIsLost) {
  // 256 KiB, while the hundred frames of a little over 16 KiB come to more than six times that, so
  // the bound is sure to be reached.
  constexpr size_t kLimit = 256u << 10;
  constexpr size_t kFrames = 100;
  const std::string filler(16u << 10, 'x');
  client_->SetMaxWaitingBytes(kLimit);
  ASSERT_TRUE(Connect());
  std::vector<std::string> received;
  client_->SetOnCmd([&](const TWSConnection&, const std::string&, const TJsonArray&, int,
                        const TJsonArray& data) { received.push_back(data[0].get<std::string>()); });
  for (size_t i = 0; i < kFrames; ++i) {
    server_.SendText("[20,[\"" + std::to_string(i) + filler + "\"]]");
  }
  // The loop does not run: what is read waits for it, up to the bound and one frame more.
  const auto spin = [](auto condition, std::chrono::milliseconds limit) {
    // Polls on the real clock and leaves the loop alone, so nothing is taken from the waiting
    // frames meanwhile. WaitFor would run the loop and drain them.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::yield();
    }
    return false;
  };
  ASSERT_TRUE(spin([&] { return client_->WaitingBytes() >= kLimit; }, 5000ms));
  // The 16 bytes allow for what surrounds the filler: nine characters of JSON and an index of up
  // to two digits, 11 in all. The ceiling is thus 262144 + 16400 = 278544 bytes.
  const size_t frameBytes = filler.size() + 16;
  EXPECT_FALSE(spin([&] { return client_->WaitingBytes() > kLimit + frameBytes; }, 500ms));

  ASSERT_TRUE(WaitFor([&] { return received.size() == kFrames; }));
  for (size_t i = 0; i < kFrames; ++i) {
    // Cutting the filler's length off the end leaves the index: 16386 characters less 16384 leaves
    // two, such as "42". Comparing it with i proves order as well as completeness.
    ASSERT_EQ(received[i].substr(0, received[i].size() - filler.size()), std::to_string(i));
  }
  EXPECT_TRUE(client_->IsConnected());
  EXPECT_EQ(client_->WaitingBytes(), 0u);
}

// Tiny frames while the loop is held: each waits at its whole cost, also on its second way to
// the loop (DoMessage's post), so what the client holds stays within the bound while the loop is
// held and after it runs again; every frame arrives.
TEST_F(WebSocketClientTest, AFloodOfTinyFramesStaysWithinTheBoundAndNothingIsLost) {
  // Counted by text alone, 7 bytes each, over 9000 frames would fit into these 65536 bytes. At 64
  // bytes or more each, at most (65536 + 512) / 64 = 1032 may wait.
  constexpr size_t kLimit = 64u << 10;
  constexpr size_t kFrames = 30000;
  // What a waiting frame costs at the least: its text's record, its connection and its kind.
  constexpr size_t kLeastFrameBytes = 64;
  constexpr size_t kSlack = 512;
  client_->SetMaxWaitingBytes(kLimit);
  ASSERT_TRUE(Connect());
  size_t handled = 0;
  size_t most = 0;
  client_->SetOnCmd([&](const TWSConnection&, const std::string&, const TJsonArray&, int,
                        const TJsonArray&) {
    ++handled;
    // Frames received but not yet handled are what the client still holds. The highest value is
    // kept, so the bound is also checked while the loop drains and new frames flow in.
    most = std::max<size_t>(most, client_->FramesReceived() - handled);
  });
  server_.SendTextRepeated("[20,[]]", kFrames);
  const auto spin = [](auto condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::yield();
    }
    return false;
  };
  // The loop does not run: the network is held back once the bound is reached.
  ASSERT_TRUE(spin([&] { return client_->WaitingBytes() + kSlack >= kLimit; }, 5000ms))
      << client_->WaitingBytes();
  EXPECT_FALSE(spin([&] {
    // Nothing has been handled yet, so each frame received is still held. The frame count is
    // checked beside WaitingBytes, so that a count of bytes that is too low would show.
    return client_->FramesReceived() * kLeastFrameBytes > kLimit + kSlack ||
           client_->WaitingBytes() > kLimit + kSlack;
  }, 500ms)) << client_->FramesReceived();

  ASSERT_TRUE(WaitFor([&] { return handled == kFrames; })) << handled;
  EXPECT_LE(most * kLeastFrameBytes, kLimit + kSlack) << most;
  EXPECT_TRUE(client_->IsConnected());
  EXPECT_EQ(client_->WaitingBytes(), 0u);
}

}  // namespace

namespace {

// Process-wide clients outlive the loop at shut-down: frames still arriving then are dropped.
TEST(WebSocketClientShutdown, AClientMayOutliveItsLoop) {
  tavu_testing::TempProgramFolder program;
  LoopbackAppServer server;
  // Held by pointer so that the loop can be destroyed while the client lives on.
  auto vloop = std::make_unique<tavu_testing::VirtualLoop>();
  auto client = std::make_unique<TMyWebSocketClient>(&vloop->Loop());
  client->SetServerPort(server.Port());
  client->SetURLParameterText("$TAVU$");
  client->SetActive(true);
  ASSERT_TRUE(tavu_testing::RunUntil(vloop->Loop(), [&] { return client->IsConnected(); }));
  server.SendTextRepeated("[20,[]]", 1000);
  // This order is the point of the test: the loop goes while up to a thousand frames are still
  // under way, and the client is destroyed after it. Getting through both without a crash is the
  // result.
  vloop.reset();
  client.reset();
  SUCCEED();
}

}  // namespace
