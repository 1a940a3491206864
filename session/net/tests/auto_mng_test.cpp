/*
 * Tests how the AUTO manager keeps its listeners, which registrations it sends and how it takes
 * real-time records apart. Most tests run a controller against a loopback server: registrations
 * travel over the TR channel and are read back from the server, while real-time frames come in
 * through the controller, pass the manager's ParseData into a buffer queue or a latest-value
 * store, and reach the listeners when the loop runs. Time is virtual, so timers fire when a test
 * advances the loop. Two tests need no connection and call the manager directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "session/decoders/auto_net_buffer.h"
#include "session/net/auto_mng.h"
#include "session/net/config.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net/tests/net_test_support.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace tavu_testing {
// GoogleTest finds this by argument-dependent lookup and uses it to print failed comparisons. The
// casts to int matter, since a one-byte kind or id could otherwise print as a character.
void PrintTo(const LoopbackBrokerServer::TRegistration& r, std::ostream* os) {
  *os << "{kind " << int(r.Kind) << ", 0x" << std::hex << int(r.AutoID) << std::dec << ", "
      << r.Count << ", \"" << std::string(r.Codes.begin(), r.Codes.end()) << "\"}";
}
}  // namespace tavu_testing

namespace {

using tavu_testing::RunUntil;
using zvknet_testing::Bytes;
using zvknet_testing::kLoopback;
using zvknet_testing::Text;
using zvknet_testing::LoopbackBrokerServer;
using zvknet_testing::RecordingParser;
using Registration = LoopbackBrokerServer::TRegistration;

// What a listener was handed: the AUTO id, the key and the record body.
struct Delivery {
  int autoId;
  std::string key;
  std::string body;
  bool operator==(const Delivery&) const = default;
};

// Copies the key and body out during the call, so that later expectations do not depend on how
// long the object lives. The body is taken by length and may hold any bytes.
class Listener : public RecordingParser {
 public:
  void ReceiveAUTONotify(CZvkAUTONetBuffer* object) override {
    got.push_back({object->GetAutoType(), object->m_szKeyCode,
                   std::string(reinterpret_cast<const char*>(object->m_pData),
                               static_cast<size_t>(object->m_nLength))});
  }
  std::vector<Delivery> got;
};

// Builds an expected message. Codes are joined without a separator, so {"005930", "000660"}
// becomes Count 2 and Codes "005930000660". In these tests kind 3 registers and kind 4
// deregisters.
Registration Regist(uint8_t kind, uint8_t autoId, const std::vector<std::string>& codes) {
  Registration r;
  r.Kind = kind;
  r.AutoID = autoId;
  r.Count = static_cast<int32_t>(codes.size());
  for (const std::string& code : codes) r.Codes.insert(r.Codes.end(), code.begin(), code.end());
  return r;
}

class AutoMngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<LoopbackBrokerServer>();
    controller_ = std::make_unique<CZvkNetMngCtrlEx>();
    controller_->SetNotifyParser(&api_);
    controller_->SetParser(3, &api_);
    // The manager's constructor takes no controller, so the shared pointer is set before the
    // manager is made; TearDown clears it last.
    CZvkNetMngCtrlEx::m_pNetMngCtrl = controller_.get();
    manager_ = std::make_unique<CZvkAUTOMng>();
  }
  void TearDown() override {
    // Null when a test has already torn everything down itself. Closing comes first, so that the
    // manager is not destroyed while the channels are still open.
    if (controller_) controller_->Close();
    manager_.reset();
    controller_.reset();
    CZvkNetMngCtrlEx::m_pNetMngCtrl = nullptr;
  }

  bool ConnectBoth() {
    // Counting from here lets a test that already holds connect notices still wait for a new one.
    const size_t before = api_.connects.size();
    return controller_->Connect(kLoopback, server_->TrPort(), 1, kLoopback, server_->RealtimePort(),
                                1, 1) == 1 &&
           RunUntil(loop_.Loop(), [&] {
             return api_.connects.size() > before && server_->TrConnectionCount() == 1 &&
                    server_->RealtimeConnectionCount() == 1 && controller_->IsRealtimeConnected();
           });
  }
  // Everything the manager sent before now has reached the server (one channel keeps order).
  std::vector<Registration> SettledRegistrations() {
    const size_t before = server_->PacketCount();
    controller_->SendData(999001, 7, "m", 1);
    EXPECT_TRUE(RunUntil(loop_.Loop(), [&] {
      const auto packets = server_->Packets();
      // Looks at packets after `before`, so the marker of an earlier call cannot end the wait too
      // soon.
      for (size_t i = before; i < packets.size(); ++i)
        if (packets[i].WindowID == 7) return true;
      return false;
    }));
    return server_->Registrations();
  }
  bool WaitDispatchTimer() {
    return zvknet_testing::WaitDispatchTimer(loop_.Loop(), controller_->GetSafeHwnd(),
                                             CZvkNetMngCtrlEx::kTimerDispatch,
                                             CZvkNetMngCtrlEx::kDispatchMs);
  }
  // Sends real-time frames and runs the loop until `done` holds.
  template <class Done>
  bool Stream(const Bytes& frames, Done&& done) {
    server_->SendRealtimeRaw(frames);
    return RunUntil(loop_.Loop(), done);
  }

  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempFolder base_;
  // Built from base_'s path, so base_ must be declared before it.
  zvknet_testing::NetTestSettings settings_{base_.Path()};
  std::unique_ptr<LoopbackBrokerServer> server_;
  RecordingParser api_;
  std::unique_ptr<CZvkNetMngCtrlEx> controller_;
  std::unique_ptr<CZvkAUTOMng> manager_;
  Listener first_;
  Listener second_;
};

using Codes = std::vector<std::u16string>;

TEST_F(AutoMngTest, RegistrationsFollowTheListenersOfEachCode) {
  struct Step {
    bool regist;
    int autoId;
    // An empty list is handed over as a null pointer, the form used for ids without codes.
    Codes codes;
    int parser;  // 0 first_, 1 second_
    int result;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Registration> sent;
  };
  // In the third case 005930 has two listeners after two steps; removing first_ leaves second_, so
  // nothing goes out until second_ leaves as well. Code lengths depend on the id: 0x20 cuts
  // "12345" to "123", 0x11 fills "0059" with zeros to six characters, 0x4C and 0x61 fill with
  // spaces to 12 and 32. A list that stops midway returns 0, yet its message still carries the
  // codes before the stop, with a count of 1 rather than the full list's.
  const Case kCases[] = {
      {"twice for one parser",
       {{true, 0x11, {u"005930"}, 0, 1}, {true, 0x11, {u"005930"}, 0, 1}},
       {Regist(3, 0x11, {"005930"})}},
      {"a second parser sends nothing more",
       {{true, 0x11, {u"005930"}, 0, 1}, {true, 0x11, {u"005930"}, 1, 1}},
       {Regist(3, 0x11, {"005930"})}},
      {"only the last parser's deregistration goes out",
       {{true, 0x11, {u"005930", u"000660"}, 0, 1},
        {true, 0x11, {u"005930"}, 1, 1},
        {false, 0x11, {u"005930"}, 0, 1},
        {false, 0x11, {u"005930"}, 1, 1}},
       {Regist(3, 0x11, {"005930", "000660"}), Regist(4, 0x11, {"005930"})}},
      {"codes are cut and padded to their length",
       {{true, 0x20, {u"12345"}, 0, 1},
        {true, 0x11, {u"0059"}, 0, 1},
        {true, 0x4C, {u"1234567890"}, 0, 1},
        {true, 0x61, {u"ACC1"}, 0, 1}},
       {Regist(3, 0x20, {"123"}), Regist(3, 0x11, {"005900"}), Regist(3, 0x4C, {"1234567890  "}),
        Regist(3, 0x61, {"ACC1" + std::string(28, ' ')})}},
      {"an unknown code midway still deregisters the codes before it",
       {{true, 0x11, {u"000001", u"000002"}, 0, 1},
        {false, 0x11, {u"000001", u"999999", u"000002"}, 0, 0}},
       {Regist(3, 0x11, {"000001", "000002"}), Regist(4, 0x11, {"000001"})}},
      {"a missing code midway still registers the codes before it",
       {{true, 0x11, {u"000001", u"", u"000003"}, 0, 0}},
       {Regist(3, 0x11, {"000001"})}},
      {"code-less ids and unknown ids send nothing",
       {{true, 0x74, {u"ignored"}, 0, 1},
        {true, 0x6D, {}, 1, 1},
        {true, 0x99, {u"1"}, 0, 0},
        {false, 0x99, {u"1"}, 0, 0},
        {false, 0x11, {u"000001"}, 0, 0},
        {false, 0x74, {}, 0, 1},
        {false, 0x74, {}, 0, 0}},
       {}},
  };
  ASSERT_TRUE(ConnectBoth());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server_->ClearPackets();
    // A fresh manager per case keeps listeners of the previous case out of the tables.
    manager_ = std::make_unique<CZvkAUTOMng>();
    // Taken after the manager was replaced, so whatever was sent up to then is left out of the
    // comparison below.
    const size_t before = SettledRegistrations().size();
    for (const Step& step : c.steps) {
      IZvkNetParserEx* parser = step.parser == 0 ? &first_ : &second_;
      const Codes* codes = step.codes.empty() ? nullptr : &step.codes;
      EXPECT_EQ(step.regist ? manager_->RegistAuto(step.autoId, codes, parser)
                            : manager_->UnRegistAuto(step.autoId, codes, parser),
                step.result);
    }
    const auto all = SettledRegistrations();
    EXPECT_EQ(std::vector<Registration>(all.begin() + static_cast<long>(before), all.end()),
              c.sent);
  }
}

// ConnectBoth is not called here, so the tables are checked without any traffic.
TEST_F(AutoMngTest, LocalTablesKeepEachListenerOnceAndDropEmptyCodes) {
  const Codes codes{u"000001", u"000002"};
  EXPECT_EQ(manager_->RegistAuto(0x11, &codes, &first_), 1);  // TR channel down: kept locally
  EXPECT_EQ(manager_->RegistAuto(0x11, &codes, &first_), 1);
  EXPECT_EQ(manager_->RegistAuto(0x11, &codes, &second_), 1);
  EXPECT_EQ(manager_->Listeners(0x11, "000001"),
            (std::vector<IZvkNetParserEx*>{&first_, &second_}));
  // The walk removes first_ from 000002 and stops at the unknown 777777 with 0, so 000001, which
  // comes after it, keeps both listeners.
  const Codes missing{u"000002", u"777777", u"000001"};
  EXPECT_EQ(manager_->UnRegistAuto(0x11, &missing, &first_), 0);
  EXPECT_EQ(manager_->Listeners(0x11, "000002"), std::vector<IZvkNetParserEx*>{&second_});
  EXPECT_EQ(manager_->Listeners(0x11, "000001"),
            (std::vector<IZvkNetParserEx*>{&first_, &second_}));
  // second_ is the last listener of 000002, so the code itself leaves the table and one key
  // remains.
  const Codes last{u"000002"};
  EXPECT_EQ(manager_->UnRegistAuto(0x11, &last, &second_), 1);
  EXPECT_EQ(manager_->Keys(0x11), std::vector<std::string>{"000001"});
  // An id without codes is filed under the fixed key "0000".
  EXPECT_EQ(manager_->RegistAuto(0x7F, nullptr, &first_), 1);
  EXPECT_EQ(manager_->Keys(0x7F), std::vector<std::string>{"0000"});
  EXPECT_EQ(server_->PacketCount(), 0u);
}

TEST_F(AutoMngTest, FramesOfSeveralRecordsReachTheListenersOfTheirCodes) {
  ASSERT_TRUE(ConnectBoth());
  const Codes samsung{u"005930"}, hynix{u"000660"}, one{u"0001"}, two{u"0002"};
  manager_->RegistAuto(0x11, &samsung, &first_);
  // The two listeners take different codes of the same id, which shows whether records are told
  // apart by code.
  manager_->RegistAuto(0x11, &hynix, &second_);
  manager_->RegistAuto(0x1B, &one, &first_);
  manager_->RegistAuto(0x1B, &two, &second_);
  manager_->RegistAuto(0x74, nullptr, &second_);
  using S = LoopbackBrokerServer;
  // Under 0x11 the code decides: "a" goes to first_, "b" to second_, and 123456 has no listener.
  // 0x1B behaves differently: both listeners get code 0009 although they registered 0001 and 0002.
  Bytes frames = S::RealtimeFrameOf({S::RealtimeRecord(0x11, "005930", Text("a")),
                                     S::RealtimeRecord(0x11, "123456", Text("nobody")),
                                     S::RealtimeRecord(0x34, "00001", Text("no class")),
                                     S::RealtimeRecord(0x11, "000660", Text("b"))},
                                    true);
  const Bytes plain = S::RealtimeFrameOf(
      {S::RealtimeRecord(0x1B, "0009", Text("all")), S::RealtimeRecord(0x74, "", Text("n"))});
  // Both frames are handed over as one run of bytes, so the receiver has to find the border
  // between them.
  frames.insert(frames.end(), plain.begin(), plain.end());
  // The 0x74 record comes last and goes to second_, so its third delivery means that first_ has
  // had everything too.
  ASSERT_TRUE(Stream(frames, [&] { return second_.got.size() == 3; }));
  EXPECT_EQ(first_.got, (std::vector<Delivery>{{0x11, "005930", "a"}, {0x1B, "0009", "all"}}));
  EXPECT_EQ(second_.got,
            (std::vector<Delivery>{{0x11, "000660", "b"}, {0x1B, "0009", "all"}, {0x74, "", "n"}}));
  ASSERT_NE(manager_->NewestObject(0x1B), nullptr);
  // The newest object is kept per id, not per code: the last 0x11 record in the frame was 000660.
  EXPECT_STREQ(manager_->NewestObject(0x11)->m_szKeyCode, "000660");
}

TEST_F(AutoMngTest, OnlyTheNewestPriceOfACodeIsDeliveredPerBatch) {
  ASSERT_TRUE(ConnectBoth());
  const Codes codes{u"KR410100", u"KR410200"};
  manager_->RegistAuto(0x42, &codes, &first_);
  using S = LoopbackBrokerServer;
  // "new" replaces "old" under the same code while both wait for the timer. It is delivered ahead
  // of "other" although it arrived last.
  const Bytes frame = S::RealtimeFrameOf({S::RealtimeRecord(0x42, "KR410100", Text("old")),
                                          S::RealtimeRecord(0x42, "KR410200", Text("other")),
                                          S::RealtimeRecord(0x42, "KR410100", Text("new"))});
  server_->SendRealtimeRaw(frame);
  ASSERT_TRUE(WaitDispatchTimer());
  // Prices wait for the dispatch timer, so nothing may arrive before the virtual clock moves.
  EXPECT_TRUE(first_.got.empty());
  loop_.Advance(std::chrono::milliseconds(100));
  EXPECT_EQ(first_.got,
            (std::vector<Delivery>{{0x42, "KR410100", "new"}, {0x42, "KR410200", "other"}}));
}

TEST_F(AutoMngTest, AMalformedRecordEndsTheWalkAfterWhatWasHandedOn) {
  ASSERT_TRUE(ConnectBoth());
  const Codes codes{u"005930"};
  manager_->RegistAuto(0x11, &codes, &first_);
  controller_->SetParser(0, manager_.get());
  using S = LoopbackBrokerServer;
  // The third record carries a different marker, 8, so the walk ends there: "1" and "2" are
  // delivered, "3" and the well-formed "4" are not.
  const Bytes frame = S::RealtimeFrameOf({S::RealtimeRecord(0x11, "005930", Text("1")),
                                          S::RealtimeRecord(0x11, "005930", Text("2")),
                                          S::RealtimeRecord(0x11, "005930", Text("3"), 8),
                                          S::RealtimeRecord(0x11, "005930", Text("4"))});
  ASSERT_TRUE(Stream(frame, [&] { return first_.got.size() >= 2; }));
  // Gives a wrongly queued third or fourth record the chance to show up before the comparison.
  loop_.RunPending();
  EXPECT_EQ(first_.got, (std::vector<Delivery>{{0x11, "005930", "1"}, {0x11, "005930", "2"}}));

  // Prices before the bad record still reach their listener with the next batch.
  const Codes price{u"KR410100"};
  manager_->RegistAuto(0x42, &price, &second_);
  server_->SendRealtimeRaw(S::RealtimeFrameOf({S::RealtimeRecord(0x42, "KR410100", Text("p")),
                                               S::RealtimeRecord(0x42, "KR410100", Text("x"), 8)}));
  ASSERT_TRUE(WaitDispatchTimer());
  loop_.Advance(std::chrono::milliseconds(CZvkNetMngCtrlEx::kDispatchMs));
  EXPECT_EQ(second_.got, (std::vector<Delivery>{{0x42, "KR410100", "p"}}));
}

// The bad-input rules of the record walk, straight through ParseData.
TEST_F(AutoMngTest, RecordWalkStopsAtTheFirstRecordThatDoesNotFit) {
  using S = LoopbackBrokerServer;
  const Bytes good = S::RealtimeRecord(0x11, "005930", Text("body"));
  // A record starts with its length as four little-endian bytes. Overwriting them alone gives a
  // record that is good in every other respect.
  auto withLength = [&](int32_t length) {
    Bytes r = good;
    zvknet::WriteLe32(r.data(), static_cast<uint32_t>(length));
    return r;
  };
  const Bytes longKey = S::RealtimeRecord(0x11, std::string(32, '7'), Text("k"));
  const Bytes longKey61 = S::RealtimeRecord(0x61, std::string(32, '8'), Text("k"));
  struct Case {
    const char* name;
    std::vector<Bytes> records;
    int cutTail;  // bytes taken off the frame's end before the trailer
    intptr_t result;
    // Objects in the queue after the call; those from before a bad record count although the
    // result is then 0.
    int queued;
  };
  // Each bad record follows a good one, so a result of 0 with one queued object shows that the
  // walk stopped there and kept what came earlier. The id without a class is no error: the walk
  // steps over it and still queues the record behind it.
  const Case kCases[] = {
      {"two good records", {good, good}, 0, IZvkNetParserEx::kToQueue, 2},
      {"fewer than 4 bytes left", {good, Bytes{1, 2}}, 0, 0, 1},
      {"length 0", {good, withLength(0)}, 0, 0, 1},
      {"negative length", {good, withLength(-5)}, 0, 0, 1},
      {"wrong marker", {good, S::RealtimeRecord(0x11, "1", {}, 8)}, 0, 0, 1},
      {"header past the end", {good, Bytes(good.begin(), good.begin() + 20)}, 0, 0, 1},
      {"body past the end", {good, withLength(500)}, 0, 0, 1},
      {"id without a class is skipped",
       {S::RealtimeRecord(0x34, "1", {}), good},
       0,
       IZvkNetParserEx::kToQueue,
       1},
      {"oversized keys are cut", {longKey, longKey61}, 0, IZvkNetParserEx::kToQueue, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes frame = S::RealtimeFrameOf(c.records);
    frame.pop_back();  // the walk ends at the frame's end; the trailer is not a record byte
    // A new queue and store per case, so the count below covers this case alone. The store is
    // built on the queue and must be declared after it.
    CZvkNetBufferQueueEx queue;
    ZvkLatestValueStore store(queue);
    ZvkReceiveContext context{&queue, &store, &store};
    EXPECT_EQ(manager_->ParseData(reinterpret_cast<char*>(frame.data()),
                                  static_cast<int>(frame.size()), &context),
              c.result);
    EXPECT_EQ(queue.GetCount(), c.queued);
    if (c.records[0] == longKey) {
      // Both keys were sent with 32 characters; the 0x11 object keeps 12 of them, the 0x61 object
      // all 32. Objects taken from the queue belong to the caller, hence the two Release calls.
      auto* a = static_cast<CZvkAUTONetBuffer*>(queue.RemoveHead());
      auto* b = static_cast<CZvkAUTONetBuffer*>(queue.RemoveHead());
      EXPECT_EQ(std::string(a->m_szKeyCode), std::string(12, '7'));
      EXPECT_EQ(std::string(b->m_szKeyCode), std::string(32, '8'));
      a->Release();
      b->Release();
    }
  }
  CZvkNetBufferQueueEx queue;
  ZvkLatestValueStore store(queue);
  ZvkReceiveContext context{&queue, &store, &store};
  // Frames with these codes are not record frames. Their body is a good record on purpose:
  // ParseData must refuse by the header and queue nothing.
  for (auto [high, low] : {std::pair{0x7FF8, 0}, {0x7FFE, 0x7FFE}, {0x7FEC, 0}}) {
    Bytes frame = S::Frame(static_cast<uint16_t>(high), static_cast<uint16_t>(low), 0, 0, good, 1);
    EXPECT_EQ(manager_->ParseData(reinterpret_cast<char*>(frame.data()),
                                  static_cast<int>(frame.size()), &context),
              IZvkNetParserEx::kNotTaken);
  }
  EXPECT_EQ(queue.GetCount(), 0);
}

TEST_F(AutoMngTest, TheRegistrationAnswerIsEchoedAndEverythingRegisteredAgain) {
  // Registered while the TR channel is down: kept, sent with the next re-registration.
  const Codes codes{u"005930", u"000660"}, future{u"KR410100"};
  EXPECT_EQ(manager_->RegistAuto(0x11, &codes, &first_), 1);
  EXPECT_EQ(manager_->RegistAuto(0x74, nullptr, &first_), 1);
  ASSERT_TRUE(ConnectBoth());
  EXPECT_EQ(manager_->RegistAuto(0x42, &future, &second_), 1);
  // Connecting alone does not send what was registered earlier; just the 0x42 registration made on
  // the open channel has gone out.
  EXPECT_EQ(SettledRegistrations(), std::vector<Registration>{Regist(3, 0x42, {"KR410100"})});

  // The connection is lost; the controller comes back and the server answers the registration.
  server_->CloseConnections();
  // The notice shows that the controller has seen the loss; after that, advancing the virtual
  // clock fires the reconnect without real waiting.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !api_.notices.empty(); }));
  loop_.Advance(std::chrono::milliseconds(CZvkNetMngCtrlEx::kReconnectMs));
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] {
    return api_.connects.size() == 2 && server_->RealtimeConnectionCount() == 1 &&
           controller_->IsRealtimeConnected();
  }));
  const Bytes answerBody = Text("OK");
  server_->SendUserRegistAnswer(answerBody);
  // The manager must send the answer back unchanged, so the expected bytes are the whole frame,
  // header included.
  const Bytes answer = LoopbackBrokerServer::Frame(0x7FF8, 0, 0, 0, answerBody);
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return server_->RealtimeReceived() == answer; }));
  // The first entry is the one sent before the loss. The answer then brings out 0x11, registered
  // while the channel was down, and 0x42 again. 0x74 has no codes and so sends nothing.
  EXPECT_EQ(SettledRegistrations(),
            (std::vector<Registration>{Regist(3, 0x42, {"KR410100"}),
                                       Regist(3, 0x11, {"005930", "000660"}),
                                       Regist(3, 0x42, {"KR410100"})}));
}

TEST_F(AutoMngTest, ObjectsHeldByTheQueueTheStoreAndTheNewestTableGoOnce) {
  ASSERT_TRUE(ConnectBoth());
  const Codes price{u"KR410100"}, stock{u"005930"};
  manager_->RegistAuto(0x42, &price, &first_);
  manager_->RegistAuto(0x11, &stock, &first_);
  using S = LoopbackBrokerServer;
  server_->SendRealtimeRaw(S::RealtimeFrameOf({S::RealtimeRecord(0x42, "KR410100", Text("d"))}));
  ASSERT_TRUE(WaitDispatchTimer());
  loop_.Advance(std::chrono::milliseconds(100));
  // After this delivery the newest table still holds the object, the first of the three holders
  // under test.
  ASSERT_EQ(first_.got.size(), 1u);
  ASSERT_NE(manager_->NewestObject(0x42), nullptr);
  // Pending in the store and the queue, never delivered: the loop does not run any more.
  server_->SendRealtimeRaw(S::RealtimeFrameOf({S::RealtimeRecord(0x42, "KR410100", Text("p")),
                                               S::RealtimeRecord(0x11, "005930", Text("q"))}));
  // Waits in real time, because running the loop would deliver the objects that must stay pending.
  // "q" follows "p" in the frame, so once "q" is in the queue, "p" has already been handed to the
  // store.
  const auto deadline = std::chrono::steady_clock::now() + tavu_testing::kPeerWaitLimit;
  while (controller_->BufferQueue().GetCount() < 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  // One, not two: the price waits in the store and is not in the queue yet.
  ASSERT_EQ(controller_->BufferQueue().GetCount(), 1);
  controller_->Close();
  manager_.reset();
  controller_.reset();  // the sanitizer sees any double release or leak
  // Tearing down must drop the pending objects, not deliver them.
  EXPECT_EQ(first_.got.size(), 1u);
}

}  // namespace
