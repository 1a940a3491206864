/*
 * Feeds byte streams straight into the receive ring, without sockets, and checks how it cuts them
 * into frames. TR frames go to the buffer queue with one window message each. Real-time frames go
 * to the parser, whose result decides whether the frame is queued, the window is told or the
 * delivery timer is asked for. A frame that breaks a rule empties the ring and posts an error
 * message with its code and a detail value. Window messages are recorded when the loop runs, so a
 * test has to run it before it looks at them.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "session/net/net_data_queue.h"
#include "session/net/packet.h"
#include "session/net/tests/net_test_support.h"
#include "testing/virtual_loop.h"

namespace {

using zvknet_testing::Bytes;
using zvknet_testing::LengthWord;
using zvknet_testing::LoopbackBrokerServer;
using zvknet_testing::Posted;
using zvknet_testing::RealtimeFrame;
using zvknet_testing::RecordingParser;
using zvknet_testing::RecordingWindow;
using zvknet_testing::TrFrame;

// Holds what the ring is connected to. Make must come before Feed, and each call starts again with
// an empty ring, while the window's messages, the queue and the store keep their contents.
class CutterTest : public ::testing::Test {
 protected:
  // A ring of `ringSize` bytes (small ones reach the ring's end quickly).
  void Make(int channelKind, int ringSize = CZvkNetDataQueueEx::kRingSize) {
    ring_ = std::make_unique<CZvkNetDataQueueEx>(ringSize);
    ASSERT_TRUE(ring_->Allocate());
    // The ring gets the address of the parser slot, not the parser, so the slot can be changed or
    // emptied from outside.
    ring_->Configure(window_.Handle(), &queue_, &store_, &parser_slot_, channelKind);
  }
  // Hands the bytes over in pieces of `segment` bytes, the last one shorter if need be, then runs
  // the loop so that posted messages are recorded. The segment must not be 0, or the loop would
  // not advance.
  void Feed(const Bytes& bytes, size_t segment) {
    for (size_t at = 0; at < bytes.size(); at += segment)
      ring_->Receive(bytes.data() + at, static_cast<int>(std::min(segment, bytes.size() - at)));
    loop_.RunPending();
  }
  // Empties the queue and copies each frame out. A buffer taken from the queue belongs to the
  // caller, so it is released once copied.
  std::vector<Bytes> TakeQueued() {
    std::vector<Bytes> out;
    while (CZvkNetBufferEx* b = queue_.RemoveHead()) {
      out.emplace_back(b->m_pData, b->m_pData + b->m_nLength);
      EXPECT_EQ(b->m_nKind, 1);
      b->Release();
    }
    return out;
  }
  std::vector<Posted> Errors() {
    std::vector<Posted> out;
    for (const Posted& p : window_.Messages())
      if (p.msg == zvknet::WM_ZVK_FRAME_ERROR) out.push_back(p);
    return out;
  }

  // The ring is declared last and so destroyed first, before the window, queue, store and parser
  // slot it points to. The store needs the queue at construction, which fixes their order.
  tavu_testing::VirtualLoop loop_;
  RecordingWindow window_;
  CZvkNetBufferQueueEx queue_;
  ZvkLatestValueStore store_{queue_};
  RecordingParser parser_;
  std::atomic<IZvkNetParserEx*> parser_slot_{&parser_};
  std::unique_ptr<CZvkNetDataQueueEx> ring_;
};

TEST_F(CutterTest, FramesInRandomSegmentsComeOutWholeAndInOrder) {
  Make(zvknet::kChannelTr, 4096);  // the stream wraps the ring several times
  // The fixed seed gives the same frames and segments on each run, so a failure can be repeated.
  std::mt19937 random(41);
  Bytes stream;
  std::vector<Bytes> expected;
  for (int i = 0; i < 60; ++i) {
    Bytes frame = TrFrame(100 + i, random() % 700, static_cast<uint8_t>('a' + i % 26));
    expected.push_back(frame);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  for (size_t at = 0; at < stream.size();) {
    // Reads of 1 to 900 bytes may hold part of a frame or several. Frames have at most 699 + 17 =
    // 716 bytes, so an unfinished one plus the next read stays well below the ring's 4096.
    const size_t n = std::min<size_t>(1 + random() % 900, stream.size() - at);
    ring_->Receive(stream.data() + at, static_cast<int>(n));
    at += n;
  }
  loop_.RunPending();
  EXPECT_EQ(TakeQueued(), expected);
  // One message for each frame, even when a single read completed several.
  EXPECT_EQ(window_.Count(zvknet::WM_ZVK_RECEIVE), expected.size());
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ring_->UnreadCount(), 0);
}

TEST_F(CutterTest, LengthWordSplitAcrossReadsAndTheRingsEnd) {
  // Frames of 33 bytes in a ring of 100: the fourth frame's length word starts at offset 99.
  Make(zvknet::kChannelTr, 100);
  std::vector<Bytes> frames;
  for (int i = 0; i < 5; ++i) frames.push_back(TrFrame(7, 16, static_cast<uint8_t>('k' + i)));
  for (int i = 0; i < 3; ++i) Feed(frames[i], frames[i].size());
  // Three frames of 33 bytes end at 99, so the next length word takes offset 99 and then 0 to 2.
  EXPECT_EQ(ring_->ReadIndex(), 99);
  // The fourth frame in three reads: one byte of the length word, three more, the rest.
  Feed(Bytes(frames[3].begin(), frames[3].begin() + 1), 1);
  Feed(Bytes(frames[3].begin() + 1, frames[3].begin() + 4), 3);
  // The length word is now complete, but 29 bytes of the frame are missing, so the queue still
  // holds the first three frames.
  EXPECT_EQ(queue_.GetCount(), 3);
  Feed(Bytes(frames[3].begin() + 4, frames[3].end()), 64);
  Feed(frames[4], 2);
  EXPECT_EQ(TakeQueued(), frames);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(CutterTest, LengthRules) {
  // Each case feeds a length word and nothing else. A length at the limit is refused, while one
  // below it waits for the rest. Length 5 waits too, although a frame without a body already has
  // 17 bytes.
  struct Case {
    const char* name;
    int channelKind;
    int32_t length;
    int expectedError;  // 0: waits for more bytes
  };
  const Case kCases[] = {
      {"TR at the limit", zvknet::kChannelTr, 61440, zvknet::kFrameErrorTrSize},
      {"TR below the limit", zvknet::kChannelTr, 61439, 0},
      {"TR length 5", zvknet::kChannelTr, 5, 0},
      {"TR zero", zvknet::kChannelTr, 0, zvknet::kFrameErrorTrSize},
      {"TR negative", zvknet::kChannelTr, -17, zvknet::kFrameErrorTrSize},
      {"real-time at the limit", zvknet::kChannelRealtime, 1024, zvknet::kFrameErrorRealtimeSize},
      {"real-time below the limit", zvknet::kChannelRealtime, 1023, 0},
      {"real-time huge", zvknet::kChannelRealtime, 0x7FFFFFFF, zvknet::kFrameErrorRealtimeSize},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The window keeps its messages across Make, so an error from the previous case would be
    // counted again.
    window_.Messages().clear();
    Make(c.channelKind);
    Feed(LengthWord(c.length), 4);
    Feed(Bytes(0), 1);
    if (c.expectedError == 0) {
      // The four bytes stay in the ring until the rest of the frame arrives.
      EXPECT_EQ(ring_->UnreadCount(), 4);
      EXPECT_TRUE(Errors().empty());
      continue;
    }
    EXPECT_EQ(ring_->UnreadCount(), 0);
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].wParam, static_cast<platform::WPARAM>(c.expectedError));
    // The message carries the length as received, sign included, such as -17.
    EXPECT_EQ(Errors()[0].lParam, c.length);
  }
}

TEST_F(CutterTest, CompleteRealtimeFramesAreNotHeldToTheWaitingLimit) {
  Make(zvknet::kChannelRealtime);
  // A record adds 38 bytes to its data and the frame another 17, so 1945 + 38 + 17 = 2000, well
  // above the limit of 1024 for an unfinished frame.
  const Bytes big = RealtimeFrame(1, 2000 - 38 - 17);
  ASSERT_EQ(big.size(), 2000u);
  // The frame must arrive in a single read. In pieces it would have to wait in the ring and would
  // break the limit.
  Feed(big, big.size());
  ASSERT_EQ(parser_.Frames().size(), 1u);
  EXPECT_EQ(parser_.Frames()[0], big);
  EXPECT_TRUE(Errors().empty());
  // Record count 0: header and trailer only.
  Feed(RealtimeFrame(0, 0), 17);
  ASSERT_EQ(parser_.Frames().size(), 2u);
  EXPECT_EQ(parser_.Frames()[1].size(), 17u);
}

TEST_F(CutterTest, RealtimeFramesNeedTheTrailerAndTrRepliesDoNot) {
  Make(zvknet::kChannelTr);
  Bytes reply = TrFrame(9, 5);
  // A wrong trailer byte on a TR reply is let through, and the reply is queued unchanged.
  reply.back() = 0x7E;
  Bytes bad = RealtimeFrame(1, 4);
  bad.back() = 0x00;
  const Bytes after = TrFrame(10, 3);
  Bytes stream = reply;
  stream.insert(stream.end(), bad.begin(), bad.end());
  stream.insert(stream.end(), after.begin(), after.end());
  // The three frames go in as one read, so the last one is already in the ring when the bad frame
  // is found, and is lost although it is well formed.
  Feed(stream, stream.size());
  // The reply is queued; the bad real-time frame empties the ring with what followed it.
  EXPECT_EQ(TakeQueued(), std::vector<Bytes>{reply});
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].wParam, static_cast<platform::WPARAM>(zvknet::kFrameErrorEtx));
  // For a trailer error the detail value is the length of the bad frame.
  EXPECT_EQ(Errors()[0].lParam, static_cast<platform::LPARAM>(bad.size()));
  EXPECT_TRUE(parser_.Frames().empty());
}

TEST_F(CutterTest, CompressedRealtimeFramesAreInflatedForTheParser) {
  Make(zvknet::kChannelRealtime);
  const Bytes plain = RealtimeFrame(3, 40);
  // The body without the 16-byte header and the trailer byte, since only this part is compressed
  // on the wire.
  const Bytes body(plain.begin() + 16, plain.end() - 1);
  // Starts as the worst-case size for the buffer. compress then writes the real size into it, and
  // the buffer is cut to that.
  uLongf size = compressBound(static_cast<uLong>(body.size()));
  Bytes packed(size);
  ASSERT_EQ(compress(packed.data(), &size, body.data(), static_cast<uLong>(body.size())), Z_OK);
  packed.resize(size);
  const Bytes frame = LoopbackBrokerServer::Frame(0, 0, 0, zvknet::kFlagCompressed, packed, 3);
  Feed(frame, 7);
  ASSERT_EQ(parser_.Frames().size(), 1u);
  const Bytes seen = parser_.Frames()[0];
  ASSERT_EQ(seen.size(), body.size() + 17);
  // The parser sees a frame rebuilt around the inflated body, with the length word and trailer to
  // match, as if it had never been compressed.
  EXPECT_EQ(zvknet::ReadLe32(seen.data()), body.size() + 17);
  EXPECT_EQ(Bytes(seen.begin() + 16, seen.end() - 1), body);
  EXPECT_EQ(seen.back(), zvknet::kEtx);

  // A body that does not inflate is frame error 2.
  Feed(LoopbackBrokerServer::Frame(0, 0, 0, zvknet::kFlagCompressed, Bytes(30, 0x55)), 64);
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].wParam, static_cast<platform::WPARAM>(zvknet::kFrameErrorInflate));
  // Still the one frame from before, so the parser is not called for a body that fails to inflate.
  EXPECT_EQ(parser_.Frames().size(), 1u);
}

TEST_F(CutterTest, ParseResultsDecideWhatIsPosted) {
  // The expected counts for two frames. The ring queues a frame itself only when the parser did
  // not take it. For kToQueue and kToBoth it just posts the receive message and leaves the
  // queueing to the parser, and since this parser merely records, the queue stays empty.
  struct Case {
    intptr_t result;
    size_t queued, receives, arms;
  };
  // Two frames each: the delivery timer is asked for once until the window clears the flag.
  const Case kCases[] = {{IZvkNetParserEx::kNotTaken, 2, 2, 0},
                         {IZvkNetParserEx::kToStore, 0, 0, 1},
                         {IZvkNetParserEx::kToQueue, 0, 2, 0},
                         {IZvkNetParserEx::kToBoth, 0, 2, 1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.result);
    window_.Messages().clear();
    // The flag stays set after a case that armed the timer. Without this reset kToBoth would ask
    // for no timer and its count would be 0 instead of 1.
    store_.TimerArmed() = 0;
    parser_.parseResult = c.result;
    Make(zvknet::kChannelRealtime);
    Bytes two = RealtimeFrame(1, 8);
    const Bytes second = RealtimeFrame(2, 8);
    two.insert(two.end(), second.begin(), second.end());
    Feed(two, two.size());
    EXPECT_EQ(TakeQueued().size(), c.queued);
    EXPECT_EQ(window_.Count(zvknet::WM_ZVK_RECEIVE), c.receives);
    EXPECT_EQ(window_.Count(zvknet::WM_ZVK_ARM_DISPATCH), c.arms);
  }
  // Without a parser real-time frames are dropped.
  window_.Messages().clear();
  // An empty slot means that no parser is registered. The frame is then neither queued nor
  // reported as an error.
  parser_slot_ = nullptr;
  Make(zvknet::kChannelRealtime);
  Feed(RealtimeFrame(1, 8), 100);
  EXPECT_EQ(queue_.GetCount(), 0);
  EXPECT_TRUE(window_.Messages().empty());
}

}  // namespace
