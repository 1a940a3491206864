/*
 * Checks a framed message channel over Unix sockets, from the bytes of a single frame up to a
 * server under load. The first tests feed the frame reader and the folder set-up directly; the
 * others run a server against a LocalChannelClient or a raw socket that can misbehave in ways the
 * client refuses to. Server handlers record what they are told, mostly in the fixture's vectors,
 * and a test drives the loop with RunUntil until the expected entries have arrived. Accepting and
 * reading go on while the loop stands still, which the limit and flood tests rely on.
 */
#include "platform/local_channel.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace platform {
namespace {

TEST(LocalFrameReaderTest, CutsFramesWhateverTheChunks) {
  // With an 8-byte header each, the frames take 12, 8 and 308 bytes, 328 together. Chunks of 1 and
  // 3 split headers, a chunk of 8 first delivers a header without its data, and the full size
  // delivers three frames in one call.
  const std::string stream = EncodeLocalFrame(4, "abcd") + EncodeLocalFrame(7, "") +
                             EncodeLocalFrame(0, std::string(300, 'x'));
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{8}, stream.size()}) {
    SCOPED_TRACE(chunk);
    LocalFrameReader reader;
    std::vector<LocalFrame> frames;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      // substr shortens the last piece by itself: with chunks of 3, the final call gets 1 byte.
      ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(at, chunk), frames));
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].dwData, 4u);
    EXPECT_EQ(frames[0].data, "abcd");
    EXPECT_EQ(frames[1].dwData, 7u);
    EXPECT_TRUE(frames[1].data.empty());
    EXPECT_EQ(frames[2].data.size(), 300u);
    // Nothing may be left over after the last frame, or it would be taken for the start of the
    // next header.
    EXPECT_EQ(reader.Pending(), 0u);
  }
}

TEST(LocalFrameReaderTest, RefusesAnOversizedFrameForGood) {
  LocalFrameReader reader;
  std::vector<LocalFrame> frames;
  std::string header(8, '\0');
  const uint32_t tooLong = kMaxLocalFrameBytes + 1;
  // The length sits in bytes 4 to 7, after dwData, in the machine's own byte order.
  std::memcpy(header.data() + 4, &tooLong, 4);
  EXPECT_TRUE(reader.Feed(EncodeLocalFrame(1, "ok"), frames));
  // The header alone is enough for the refusal; the reader does not wait for the data. Afterwards
  // even a valid frame is refused, because once a length cannot be followed there is no telling
  // where the next frame starts.
  EXPECT_FALSE(reader.Feed(header, frames));
  EXPECT_FALSE(reader.Feed(EncodeLocalFrame(1, "later"), frames));
  EXPECT_EQ(frames.size(), 1u);

  // The limit itself is still allowed. This needs a new reader, as the first one stays in its
  // refused state.
  LocalFrameReader exact;
  frames.clear();
  EXPECT_TRUE(exact.Feed(EncodeLocalFrame(1, std::string(kMaxLocalFrameBytes, 'a')), frames));
  EXPECT_EQ(frames.size(), 1u);
}

TEST(LocalChannelFolderTest, IsMadePrivateAndRefusedWhenNotAFolder) {
  tavu_testing::TempFolder temp;
  const auto folder = temp.Path() / "tavu";
  ASSERT_TRUE(PrepareLocalChannelFolder(folder));
  struct stat info{};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // st_mode also carries the file type, so the mask keeps just the permission bits.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A folder that already exists with wider rights is accepted and narrowed again, not refused.
  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(PrepareLocalChannelFolder(folder));
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const auto link = temp.Path() / "link";
  std::filesystem::create_directory_symlink(folder, link);
  std::string error;
  // The link leads to a folder that has just passed, so it is the link itself that is refused.
  EXPECT_FALSE(PrepareLocalChannelFolder(link, &error));
  EXPECT_FALSE(error.empty());
}

// A peer that speaks the frames itself; connect() blocks as an ordinary program's would.
int RawConnect(const std::filesystem::path& path, int fd = -1) {
  if (fd < 0) fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  // On failure the descriptor is closed even if the caller passed it in, so the caller must not
  // close it again. On success the same number comes back.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when the server ended the connection (within the peer wait limit).
bool EndedByServer(int fd) {
  pollfd p{fd, POLLIN, 0};
  // poll reports a hang-up as well as data, and 0 on a timeout. The read tells the first two
  // apart: 0 bytes means the end of the stream, while a byte that arrived makes the result false.
  if (poll(&p, 1, static_cast<int>(tavu_testing::kPeerWaitLimit.count())) != 1) return false;
  char c;
  return read(fd, &c, 1) == 0;
}

// write may take just part of the bytes, so the rest is sent in further turns. On a blocking
// socket the call waits while the peer does not read, which the flood test depends on.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Servers and clients are locals of the tests, so they are destroyed before the loop and the
// vectors that their handlers refer to.
class LocalChannelTest : public ::testing::Test {
 protected:
  // The tests do not create "run" themselves; the first Listen has to make it.
  std::filesystem::path SocketPath() const { return temp_.Path() / "run" / "Test.sock"; }

  LocalChannelServer::Handlers ServerHandlers() {
    // The handlers are given by position: frame, closed, log line, opened. Swapping the second and
    // the fourth would still compile, since both take a connection.
    return {[this](LocalConnection c, LocalFrame f) {
              server_frames_.push_back(f);
              last_connection_ = c;
            },
            [this](LocalConnection c) { closed_.push_back(c); },
            [this](std::string_view line) {
              log_.emplace_back(line);
              // Pushed together with the line, so that an index means the same entry in log_ and
              // log_times_.
              log_times_.push_back(std::chrono::steady_clock::now());
            },
            [this](LocalConnection c) { opened_.push_back(c); }};
  }

  size_t LogLinesWith(std::string_view text) const {
    size_t n = 0;
    for (const auto& line : log_) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  }

  tavu_testing::TempFolder temp_;
  tavu_testing::VirtualLoop loop_;
  std::vector<LocalFrame> server_frames_;
  std::vector<LocalConnection> closed_;
  std::vector<LocalConnection> opened_;
  std::vector<std::string> log_;
  std::vector<std::chrono::steady_clock::time_point> log_times_;
  LocalConnection last_connection_ = 0;
};

TEST_F(LocalChannelTest, FramesTravelBothWaysAndTheEndIsReported) {
  LocalChannelServer server(loop_.Loop(), ServerHandlers());
  std::string error;
  ASSERT_TRUE(server.Listen(SocketPath(), &error)) << error;

  std::vector<LocalFrame> client_frames;
  bool client_closed = false;
  LocalChannelClient client(loop_.Loop(), {[&](LocalFrame f) { client_frames.push_back(f); },
                                           [&] { client_closed = true; }, {}});
  ASSERT_TRUE(client.Connect(SocketPath(), &error)) << error;
  ASSERT_TRUE(client.Send(0, "hello"));
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return server_frames_.size() == 1; }));
  EXPECT_EQ(server_frames_[0].data, "hello");

  // The reply goes to the connection the frame handler stored, so a frame has to arrive first. The
  // explicit length keeps the leading NUL, which would otherwise make the string empty.
  ASSERT_TRUE(server.Send(last_connection_, 1, std::string("\0\1", 2)));
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return client_frames.size() == 1; }));
  EXPECT_EQ(client_frames[0].dwData, 1u);
  EXPECT_EQ(client_frames[0].data, std::string("\0\1", 2));

  server.Close(last_connection_);
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return client_closed && closed_.size() == 1; }));
  // A closed connection's handle stays harmless to use: IsOpen and Send both answer false.
  EXPECT_FALSE(server.IsOpen(last_connection_));
  EXPECT_FALSE(server.Send(last_connection_, 1, ""));
  EXPECT_TRUE(log_.empty());
}

TEST_F(LocalChannelTest, OtherUsersAreClosedAtOnce) {
  LocalChannelServer server(loop_.Loop(), ServerHandlers());
  // The own user stands for another one: the check sees the peer's real credentials.
  uid_t seen = static_cast<uid_t>(-1);
  server.SetPeerCheck([&seen](uid_t uid) {
    seen = uid;
    return false;
  });
  ASSERT_TRUE(server.Listen(SocketPath()));
  bool client_closed = false;
  LocalChannelClient client(loop_.Loop(), {{}, [&] { client_closed = true; }, {}});
  ASSERT_TRUE(client.Connect(SocketPath()));
  // The result is ignored because the server may already have hung up by the time this is sent.
  client.Send(0, "registration");
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return client_closed && !log_.empty(); }));
  EXPECT_EQ(seen, geteuid());
  EXPECT_TRUE(server_frames_.empty());
  EXPECT_TRUE(closed_.empty());  // never admitted
  EXPECT_EQ(log_.size(), 1u);
}

TEST_F(LocalChannelTest, OversizedFrameClosesTheConnectionWithOneLine) {
  LocalChannelServer server(loop_.Loop(), ServerHandlers());
  ASSERT_TRUE(server.Listen(SocketPath()));
  // A raw peer: the client refuses to send such a frame itself.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, SocketPath().c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // One write carries a valid frame, a header that announces one byte too many and 1000 bytes of
  // data. The valid frame must still be delivered before the connection ends.
  std::string bytes = EncodeLocalFrame(0, "first");
  const uint32_t header[2] = {0, kMaxLocalFrameBytes + 1};
  bytes.append(reinterpret_cast<const char*>(header), sizeof header);
  bytes.append(1000, 'x');
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return closed_.size() == 1; }));
  EXPECT_EQ(server_frames_.size(), 1u);
  EXPECT_EQ(log_.size(), 1u);
  char c;
  EXPECT_EQ(read(fd, &c, 1), 0);  // the server hung up
  close(fd);

  LocalChannelClient client(loop_.Loop(), {});
  ASSERT_TRUE(client.Connect(SocketPath()));
  EXPECT_FALSE(client.Send(0, std::string(kMaxLocalFrameBytes + 1, 'x')));
}

TEST_F(LocalChannelTest, StaleSocketIsReplacedButALiveServerIsNot) {
  {
    LocalChannelServer first(loop_.Loop(), ServerHandlers());
    ASSERT_TRUE(first.Listen(SocketPath()));
    LocalChannelServer second(loop_.Loop(), ServerHandlers());
    std::string error;
    // The refused second server must leave the first one's socket alone. Both are gone at the end
    // of this block.
    EXPECT_FALSE(second.Listen(SocketPath(), &error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
  }
  // A socket file left behind by a program that ended.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, SocketPath().c_str());
  // bind fails if the path exists, so this also proves that the first server removed its socket
  // file. Closing the descriptor does not remove the file, which leaves a path where nobody
  // listens.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  LocalChannelServer third(loop_.Loop(), ServerHandlers());
  std::string error;
  EXPECT_TRUE(third.Listen(SocketPath(), &error)) << error;

  LocalChannelClient nobody(loop_.Loop(), {});
  EXPECT_FALSE(nobody.Connect(temp_.Path() / "run" / "Missing.sock"));
  EXPECT_FALSE(nobody.IsOpen());
}

TEST_F(LocalChannelTest, ConnectionsAboveTheLimitAreClosedAtOnceAndAFreedPlaceIsTakenAgain) {
  LocalChannelServer server(loop_.Loop(), ServerHandlers());
  ASSERT_TRUE(server.Listen(SocketPath()));
  constexpr size_t kExtra = 8;
  std::vector<int> peers;
  // The loop is not run here, so the server has to accept and refuse by itself while the
  // connections come in.
  for (size_t i = 0; i < kMaxLocalConnections + kExtra; ++i) {
    peers.push_back(RawConnect(SocketPath()));
    ASSERT_GE(peers.back(), 0);
  }
  // The server takes them in order: the ones past the limit end at once.
  for (size_t i = kMaxLocalConnections; i < peers.size(); ++i) EXPECT_TRUE(EndedByServer(peers[i]));
  for (size_t i = 0; i < kMaxLocalConnections; ++i) {
    // Being connected does not yet prove admission, since refused peers also connect. One frame
    // from each of the first peers does.
    ASSERT_TRUE(WriteAll(peers[i], EncodeLocalFrame(0, std::to_string(i))));
  }
  ASSERT_TRUE(tavu_testing::RunUntil(
      loop_.Loop(), [&] { return server_frames_.size() == kMaxLocalConnections; }));
  EXPECT_EQ(opened_.size(), kMaxLocalConnections);
  // The text spells out the number, so a change of kMaxLocalConnections must be repeated here.
  EXPECT_EQ(LogLinesWith("refused connections above 64"), 1u);  // one line for the whole run

  close(peers[0]);
  // The place counts as free once the end has been reported; connecting earlier could still meet
  // the limit.
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return closed_.size() == 1; }));
  const int late = RawConnect(SocketPath());
  ASSERT_TRUE(WriteAll(late, EncodeLocalFrame(0, "late")));
  ASSERT_TRUE(tavu_testing::RunUntil(
      loop_.Loop(), [&] { return server_frames_.size() == kMaxLocalConnections + 1; }));
  EXPECT_EQ(server_frames_.back().data, "late");
  close(late);
  for (int fd : peers) close(fd);
}

// Lowers the descriptor limit so that no new descriptor can be made; restored when it goes.
class NoNewDescriptors {
 public:
  NoNewDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    // dup returns the lowest free number, so all numbers below it are taken. With the limit set to
    // it, a new descriptor has no number left: if 0 to 9 are open, dup gives 10 and a limit of 10
    // blocks the next one. Open descriptors keep working.
    const int lowestFree = dup(0);
    close(lowestFree);
    rlimit tight = saved_;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    active_ = setrlimit(RLIMIT_NOFILE, &tight) == 0;
  }
  ~NoNewDescriptors() { Restore(); }
  void Restore() {
    // active_ is cleared afterwards, so the destructor does nothing when a test has already
    // restored the limit.
    if (active_) setrlimit(RLIMIT_NOFILE, &saved_);
    active_ = false;
  }
  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};

TEST_F(LocalChannelTest, AcceptingRestsWhileDescriptorsRunOutAndServesAgainAfterwards) {
  LocalChannelServer server(loop_.Loop(), ServerHandlers());
  ASSERT_TRUE(server.Listen(SocketPath()));
  // Made before the descriptors run out; connecting needs no new one.
  const int waiting = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  NoNewDescriptors shortage;
  ASSERT_TRUE(shortage.Active());
  // connect succeeds although the server cannot accept, because the kernel holds the connection in
  // the listening socket's queue.
  ASSERT_EQ(RawConnect(SocketPath(), waiting), waiting);

  // Every failed accept doubles the rest before the next: 10 + 20 + 40 ms between the first
  // and the fourth line, where a listener that tries again at once spins a core.
  const bool lines = tavu_testing::RunUntil(loop_.Loop(), [&] { return log_.size() >= 4; });
  // Checked with descriptors again: the sanitizers need a pipe for some of their checks.
  shortage.Restore();
  ASSERT_TRUE(lines);
  EXPECT_EQ(LogLinesWith("cannot accept a connection"), log_.size());
  // The nominal 70 ms leave 20 ms of slack, while a constant rest of 10 ms would reach about 30
  // and fail.
  EXPECT_GE(log_times_[3] - log_times_[0], std::chrono::milliseconds(50));
  EXPECT_TRUE(opened_.empty());

  // The peer did not reconnect: the same connection is accepted once descriptors are available.
  ASSERT_TRUE(WriteAll(waiting, EncodeLocalFrame(0, "still here")));
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return server_frames_.size() == 1; }));
  EXPECT_EQ(server_frames_[0].data, "still here");
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(LogLinesWith("accepting connections again"), 1u);
  close(waiting);
}

TEST_F(LocalChannelTest, AFloodWaitsInThePeersSocketWhileTheLoopIsHeld) {
  size_t mostQueued = 0;
  std::vector<std::string> payloads;
  // The handler is written before the server exists, so it reaches it through a pointer that is
  // set right after construction and before Listen.
  LocalChannelServer* serverPtr = nullptr;
  LocalChannelServer server(loop_.Loop(), {[&](LocalConnection, LocalFrame f) {
                                             mostQueued = std::max(mostQueued, serverPtr->QueuedBytes());
                                             payloads.push_back(std::move(f.data));
                                           },
                                           {},
                                           {},
                                           {}});
  serverPtr = &server;
  ASSERT_TRUE(server.Listen(SocketPath()));
  const int fd = RawConnect(SocketPath());
  ASSERT_GE(fd, 0);
  constexpr size_t kPayload = 1000;
  // Four times the bound in payload alone, so the writer cannot finish while the loop stands
  // still.
  const size_t count = 4 * kMaxLocalQueuedBytes / kPayload;
  std::atomic<size_t> written{0};
  // A separate thread is needed because its writes block once the server stops reading, and this
  // thread must go on to run the loop.
  std::thread writer([&] {
    for (size_t i = 0; i < count; ++i) {
      std::string payload = std::to_string(i);
      // The number is padded with dots to the full size, such as "12" and 998 dots. The text
      // before the first dot later gives the number back.
      payload.resize(kPayload, '.');
      if (!WriteAll(fd, EncodeLocalFrame(0, payload))) return;
      ++written;
    }
  });
  // The loop does not run: the server reads up to its bound and then leaves the rest unread.
  const size_t overshoot = 128 * 1024;  // one turn's read and the frames' own cost
  const auto deadline = std::chrono::steady_clock::now() + tavu_testing::kPeerWaitLimit;
  while (server.QueuedBytes() < kMaxLocalQueuedBytes && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_GE(server.QueuedBytes(), kMaxLocalQueuedBytes);
  EXPECT_LT(server.QueuedBytes(), kMaxLocalQueuedBytes + overshoot);
  EXPECT_LT(written.load(), count);

  // Once the loop runs, every frame arrives, in order, and the bound holds all along.
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return payloads.size() == count; }));
  writer.join();
  EXPECT_LT(mostQueued, kMaxLocalQueuedBytes + overshoot);
  // Checks a sample: the frame at position i must carry the number i, which fails if one was lost
  // or overtook another.
  for (size_t i = 0; i < count; i += 997) {
    EXPECT_EQ(payloads[i].substr(0, payloads[i].find('.')), std::to_string(i));
  }
  close(fd);
}

}  // namespace
}  // namespace platform
