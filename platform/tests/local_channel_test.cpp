#include "platform/local_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace platform {
namespace {

TEST(LocalFrameReaderTest, CutsFramesWhateverTheChunks) {
  const std::string stream = EncodeLocalFrame(4, "abcd") + EncodeLocalFrame(7, "") +
                             EncodeLocalFrame(0, std::string(300, 'x'));
  for (size_t chunk : {size_t{1}, size_t{3}, size_t{8}, stream.size()}) {
    SCOPED_TRACE(chunk);
    LocalFrameReader reader;
    std::vector<LocalFrame> frames;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      ASSERT_TRUE(reader.Feed(std::string_view(stream).substr(at, chunk), frames));
    }
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].dwData, 4u);
    EXPECT_EQ(frames[0].data, "abcd");
    EXPECT_EQ(frames[1].dwData, 7u);
    EXPECT_TRUE(frames[1].data.empty());
    EXPECT_EQ(frames[2].data.size(), 300u);
    EXPECT_EQ(reader.Pending(), 0u);
  }
}

TEST(LocalFrameReaderTest, RefusesAnOversizedFrameForGood) {
  LocalFrameReader reader;
  std::vector<LocalFrame> frames;
  std::string header(8, '\0');
  const uint32_t tooLong = kMaxLocalFrameBytes + 1;
  std::memcpy(header.data() + 4, &tooLong, 4);
  EXPECT_TRUE(reader.Feed(EncodeLocalFrame(1, "ok"), frames));
  EXPECT_FALSE(reader.Feed(header, frames));
  EXPECT_FALSE(reader.Feed(EncodeLocalFrame(1, "later"), frames));
  EXPECT_EQ(frames.size(), 1u);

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
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  chmod(folder.c_str(), 0755);
  ASSERT_TRUE(PrepareLocalChannelFolder(folder));
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  const auto link = temp.Path() / "link";
  std::filesystem::create_directory_symlink(folder, link);
  std::string error;
  EXPECT_FALSE(PrepareLocalChannelFolder(link, &error));
  EXPECT_FALSE(error.empty());
}

class LocalChannelTest : public ::testing::Test {
 protected:
  std::filesystem::path SocketPath() const { return temp_.Path() / "run" / "Test.sock"; }

  LocalChannelServer::Handlers ServerHandlers() {
    return {[this](LocalConnection c, LocalFrame f) {
              server_frames_.push_back(f);
              last_connection_ = c;
            },
            [this](LocalConnection c) { closed_.push_back(c); },
            [this](std::string_view line) { log_.emplace_back(line); }};
  }

  tavu_testing::TempFolder temp_;
  tavu_testing::VirtualLoop loop_;
  std::vector<LocalFrame> server_frames_;
  std::vector<LocalConnection> closed_;
  std::vector<std::string> log_;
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

  ASSERT_TRUE(server.Send(last_connection_, 1, std::string("\0\1", 2)));
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return client_frames.size() == 1; }));
  EXPECT_EQ(client_frames[0].dwData, 1u);
  EXPECT_EQ(client_frames[0].data, std::string("\0\1", 2));

  server.Close(last_connection_);
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] { return client_closed && closed_.size() == 1; }));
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
    EXPECT_FALSE(second.Listen(SocketPath(), &error));
    EXPECT_NE(error.find("in use"), std::string::npos) << error;
  }
  // A socket file left behind by a program that ended.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, SocketPath().c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
  LocalChannelServer third(loop_.Loop(), ServerHandlers());
  std::string error;
  EXPECT_TRUE(third.Listen(SocketPath(), &error)) << error;

  LocalChannelClient nobody(loop_.Loop(), {});
  EXPECT_FALSE(nobody.Connect(temp_.Path() / "run" / "Missing.sock"));
  EXPECT_FALSE(nobody.IsOpen());
}

}  // namespace
}  // namespace platform
