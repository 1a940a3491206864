/*
 * Checks a bridge that carries events from a producer thread to a client living on a message loop.
 * Queue stores an event, a task posted to the loop later passes the stored events to Deliver, and
 * the hand-over mode decides whether that task is posted at the first event or at EndBurst. The
 * tests count wake-ups and tasks, hold the producer at a byte bound, and end the loop or detach
 * the client while events wait. The test thread runs the loop itself, so the client's list needs
 * no lock.
 */
#include "platform/loop_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/exceptions.h"
#include "platform/message_loop.h"
#include "testing/virtual_loop.h"

namespace platform {
namespace {

struct Client {
  std::vector<std::string> got;
};

// Texts to a client; a text "throw" makes the handler throw.
class TextBridge final : public LoopBridge<Client, std::string> {
 public:
  using LoopBridge::LoopBridge;
  using LoopBridge::EndBurst;
  using LoopBridge::Queue;

 private:
  // Feeds the byte count that SetMaxWaitingBytes limits; without it a long text would weigh no
  // more than its record.
  size_t EventHeapBytes(const std::string& text) const override { return HeapBytes(text); }
  void Deliver(Client& client, std::string& text) override {
    if (text == "throw") throw std::runtime_error("bad text");
    client.got.push_back(std::move(text));
  }
};

class LoopBridgeTest : public ::testing::Test {
 protected:
  LoopBridgeTest() {
    // Runs on whichever thread posts, often the producer's, which is why the counter is atomic.
    vloop_->Loop().SetWakeUp([this] { ++wakeUps_; });
  }
  ~LoopBridgeTest() override {
    // The callback uses wakeUps_, which is destroyed before vloop_ because it is declared later,
    // so it is taken out first. vloop_ is null after the test that ends the loop early.
    if (vloop_) vloop_->Loop().SetWakeUp(nullptr);
  }
  std::shared_ptr<TextBridge> Make(HandOver handOver) {
    return std::make_shared<TextBridge>(&client_, vloop_->Loop().GetTaskRunner(), "Test.Deliver",
                                        handOver);
  }
  // Wake-ups and tasks the producer's events cost, not the set-up's.
  void Settle() {
    vloop_->RunPending();
    wakeUps_ = 0;
  }

  std::unique_ptr<tavu_testing::VirtualLoop> vloop_ = std::make_unique<tavu_testing::VirtualLoop>();
  Client client_;
  std::atomic<int> wakeUps_{0};
};

TEST_F(LoopBridgeTest, ABurstIsOnePostAndOneWakeUpAtItsEnd) {
  auto bridge = Make(HandOver::kAtBurstEnd);
  Settle();
  std::thread producer([&] {
    for (int burst = 0; burst < 2; ++burst) {
      for (int i = 0; i < 64; ++i) bridge->Queue(std::to_string(burst * 64 + i));
      bridge->EndBurst();
      bridge->EndBurst();  // nothing new: no post
    }
  });
  producer.join();
  // The second burst joined the first's task, which had not run yet.
  EXPECT_EQ(wakeUps_, 1);
  // One task delivers all 128 texts, numbered 0 to 63 in the first burst and 64 to 127 in the
  // second.
  EXPECT_EQ(vloop_->Loop().ProcessDue(), 1u);
  ASSERT_EQ(client_.got.size(), 128u);
  EXPECT_EQ(client_.got.front(), "0");
  EXPECT_EQ(client_.got.back(), "127");
  EXPECT_EQ(bridge->WaitingBytes(), 0u);
}

TEST_F(LoopBridgeTest, EventsOfAnUnendedBurstWaitForItsEnd) {
  auto bridge = Make(HandOver::kAtBurstEnd);
  Settle();
  bridge->Queue("a");
  vloop_->RunPending();
  EXPECT_TRUE(client_.got.empty());
  EXPECT_EQ(wakeUps_, 0);
  bridge->EndBurst();
  vloop_->RunPending();
  EXPECT_EQ(client_.got, (std::vector<std::string>{"a"}));
}

TEST_F(LoopBridgeTest, EachEventModePostsAtTheFirstEventIntoAnEmptyQueue) {
  auto bridge = Make(HandOver::kEachEvent);
  Settle();
  // The first event finds the queue empty and posts; the second joins it without another wake-up.
  // After the loop has emptied the queue, "c" has to post again.
  bridge->Queue("a");
  bridge->Queue("b");
  EXPECT_EQ(wakeUps_, 1);
  vloop_->RunPending();
  bridge->Queue("c");
  vloop_->RunPending();
  EXPECT_EQ(client_.got, (std::vector<std::string>{"a", "b", "c"}));
}

// A producer in the middle of a burst that reaches the bound hands over what waits and waits for
// the loop; what waits exceeds the bound by one event at most, and nothing is lost.
TEST_F(LoopBridgeTest, TheBoundHoldsWithinABurst) {
  auto bridge = Make(HandOver::kAtBurstEnd);
  const std::string text(1000, 'x');
  // Room for the heap bytes of eight texts, far fewer than the 100 events, so the producer is held
  // back unless the loop keeps up.
  const size_t bound = 8 * HeapBytes(text);
  bridge->SetMaxWaitingBytes(bound);
  constexpr int kEvents = 100;
  std::atomic<bool> done{false};
  size_t most = 0;
  std::thread producer([&] {
    for (int i = 0; i < kEvents; ++i) bridge->Queue(text);
    bridge->EndBurst();
    done = true;
  });
  // The loop must run while the producer works, since a held producer continues after a delivery.
  // Joining first would wait forever.
  while (!done || client_.got.size() < kEvents) {
    most = std::max(most, bridge->WaitingBytes());
    vloop_->RunPending();
  }
  producer.join();
  EXPECT_EQ(client_.got.size(), static_cast<size_t>(kEvents));
  // One event's record and text past the bound at most.
  EXPECT_LE(most, bound + HeapBytes(text) + 64);
  EXPECT_EQ(bridge->WaitingBytes(), 0u);
}

TEST_F(LoopBridgeTest, AProducerHeldBackIsLetGoWhenTheLoopEnds) {
  auto bridge = Make(HandOver::kAtBurstEnd);
  // Any event exceeds a bound of 1, so a single waiting event is enough to hold the next one.
  bridge->SetMaxWaitingBytes(1);
  std::atomic<int> queued{0};
  std::thread producer([&] {
    for (int i = 0; i < 3; ++i) {
      bridge->Queue("event");
      ++queued;
    }
    bridge->EndBurst();
  });
  // The first event passes, the second waits for a loop that never runs.
  while (queued < 1 || bridge->WaitingBytes() == 0) std::this_thread::yield();
  vloop_->Loop().SetWakeUp(nullptr);
  // Ending the loop releases the waiting producer, so this must come before the join. The three
  // Queue calls then return, but their events are dropped and not delivered.
  vloop_.reset();
  producer.join();
  EXPECT_EQ(queued, 3);
  EXPECT_TRUE(client_.got.empty());
  EXPECT_EQ(bridge->WaitingBytes(), 0u);
  EXPECT_FALSE(bridge->Runner().IsAlive());
}

TEST_F(LoopBridgeTest, AFailingHandlerCostsItsOwnEventOnly) {
  std::vector<std::string> reports;
  SetExceptionHandler([&](std::string_view where, std::string_view what) {
    reports.push_back(std::string(where) + "|" + std::string(what));
  });
  auto bridge = Make(HandOver::kAtBurstEnd);
  bridge->Queue("a");
  bridge->Queue("throw");
  bridge->Queue("b");
  bridge->EndBurst();
  vloop_->RunPending();
  // The handler refers to the local reports, so it has to be removed before the test returns.
  SetExceptionHandler(nullptr);
  EXPECT_EQ(client_.got, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(reports, (std::vector<std::string>{"Test.Deliver|bad text"}));
}

TEST_F(LoopBridgeTest, NothingReachesADetachedClient) {
  auto bridge = Make(HandOver::kEachEvent);
  bridge->Queue("a");
  bool ran = false;
  bridge->PostToClient([&](Client&) { ran = true; });
  // Detach also covers what was handed over earlier: neither "a" nor the posted function may reach
  // the client, although their tasks are still run below.
  bridge->Detach();
  bridge->Queue("b");
  vloop_->RunPending();
  EXPECT_TRUE(client_.got.empty());
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace platform
