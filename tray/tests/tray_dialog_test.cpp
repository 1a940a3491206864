/*
 * Runs the tray dialog over real Unix sockets, with a fake host that records what it is told and a
 * virtual clock that the tests step with Advance. Programs are played by TrayClient, by a bare
 * channel client or by raw sockets, depending on how far a test must stray from the protocol.
 * Since socket traffic is real while timers are virtual, tests wait for a state with RunUntil
 * before they check it or move the clock. Where frames should have no effect, a later frame with a
 * visible effect proves that they were handled.
 */
#include "tray/core/tray_dialog.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/message_windows.h"
#include "platform/modules.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"
#include "tray/protocol/tray_client.h"

namespace tray {
namespace {

using namespace std::chrono_literals;
using tavu_testing::RunUntil;

// CloseTray only counts, so the tray object lives on and a second call would be noticed.
class FakeHost final : public TrayHost {
 public:
  void ShowInfo() override { ++info; }
  void ShowNotice() override { ++notice; }
  void OpenWebPage(const std::string& url) override { pages.push_back(url); }
  void CloseTray() override { ++closed; }
  void Log(std::string_view line) override { log.emplace_back(line); }

  int info = 0, notice = 0, closed = 0;
  std::vector<std::string> pages, log;
};

// A program with API instances, connected to the tray over its own channel connection.
struct Instance {
  // The handlers capture this, so an Instance must stay at its address once made.
  Instance(platform::MessageLoop& loop, const std::filesystem::path& socket)
      : client(loop, {[this](uint64_t h) {
                        pinged.push_back(h);
                        return answer;
                      },
                      [this](uint64_t h) { chosen.push_back(h); },
                      [this] { trayGone = true; }}) {
    client.SetSocketPath(socket);
  }

  TrayClient client;
  std::optional<int64_t> answer = 1;  // null: silent
  std::vector<uint64_t> pinged, chosen;
  bool trayGone = false;
};

class TrayDialogTest : public ::testing::Test {
 protected:
  // The socket lies in the test's own folder, so the tests do not meet a tray that runs for the
  // user.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(tray_.Start(&error, Socket())) << error;
  }

  std::filesystem::path Socket() const { return folder_.Path() / "run" / "QZATray.sock"; }

  // The vector holds pointers, so references returned earlier stay valid when it grows.
  Instance& AddInstance() {
    instances_.push_back(std::make_unique<Instance>(loop_.Loop(), Socket()));
    return *instances_.back();
  }

  // Registers on `instance` and waits until the tray lists it.
  void Register(Instance& instance, const QZAData& data) {
    // Client.Register returns once the frame is sent, which says nothing about its handling; the
    // list growing by one does. The handle is not looked up, because tests register the same
    // handle twice.
    const size_t before = tray_.Instances().size();
    std::string error;
    ASSERT_TRUE(instance.client.Register(data, &error)) << error;
    ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return tray_.Instances().size() == before + 1; }));
  }

  void Unregister(Instance& instance, uint64_t handle) {
    const size_t before = tray_.Instances().size();
    ASSERT_TRUE(instance.client.Unregister(handle));
    // Written as size() + 1, because before - 1 would wrap around for an empty list.
    ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return tray_.Instances().size() + 1 == before; }));
  }

  std::vector<uint64_t> Handles() const {
    std::vector<uint64_t> handles;
    for (const auto& entry : tray_.Instances()) handles.push_back(entry->data.hNotifyWnd);
    return handles;
  }

  // The submenu "접속서버" as (id, text).
  std::vector<std::pair<int, std::string>> ServerItems() const {
    // Built from a fresh menu on each call, so it shows the list as it is now. Without a submenu
    // the result is empty.
    std::vector<std::pair<int, std::string>> items;
    for (const auto& item : tray_.BuildMenu()) {
      if (!item.IsSubmenu()) continue;
      EXPECT_EQ(item.text, "접속서버");
      for (const auto& sub : item.submenu) items.emplace_back(sub.id, sub.text);
    }
    return items;
  }

  // A posted round trip through the channel: everything sent before it has been handled.
  void Settle() { loop_.RunPending(); }

  // The order matters at the end: members are destroyed in reverse, so the instances go before the
  // tray, and both before the loop and the folder they use.
  tavu_testing::TempProgramFolder folder_;
  tavu_testing::VirtualLoop loop_;
  FakeHost host_;
  CQZATrayDlg tray_{loop_.Loop(), host_};
  std::vector<std::unique_ptr<Instance>> instances_;
};

TEST_F(TrayDialogTest, WithoutRegistrationsTheTrayEndsAfterTheFirstCycle) {
  // The first cycle falls due at 30 s: nothing may happen at 29999 ms. The 60 s afterwards cover
  // two more periods, in which the tray must not ask to be closed again.
  loop_.Advance(29999ms);
  EXPECT_EQ(host_.closed, 0);
  loop_.Advance(1ms);
  EXPECT_EQ(host_.closed, 1);
  loop_.Advance(60s);
  EXPECT_EQ(host_.closed, 1);
}

TEST_F(TrayDialogTest, UnregisteringTheFirstOfTwoLeavesOneWithoutPrefix) {
  Instance& a = AddInstance();
  Instance& b = AddInstance();
  Register(a, {101, 1, 1, 0, "Alpha"});
  Register(b, {202, 2, 3, 0, "Beta"});
  // Ids count up from 11044 by position. When Alpha goes, Beta moves from 11045 to 11044 and loses
  // its "[2] ", since the number is shown only beside other instances.
  EXPECT_EQ(ServerItems(), (std::vector<std::pair<int, std::string>>{
                               {11044, "[1] Alpha : 운영서버"}, {11045, "[2] Beta : 모의투자"}}));
  Unregister(a, 101);
  EXPECT_EQ(Handles(), std::vector<uint64_t>{202});
  EXPECT_EQ(ServerItems(), (std::vector<std::pair<int, std::string>>{{11044, "Beta : 모의투자"}}));
  EXPECT_EQ(host_.closed, 0);

  Unregister(b, 202);
  EXPECT_EQ(host_.closed, 1);  // the last one gone ends the tray
}

// The handle is not a unique key: a repeated registration neither replaces nor is refused, and
// unregistering takes the oldest match.
TEST_F(TrayDialogTest, DuplicateHandlesAddEntriesAndOneUnregistrationRemovesTheFirst) {
  Instance& a = AddInstance();
  Register(a, {7, 1, 1, 0, "first"});
  Register(a, {7, 1, 2, 0, "second"});
  Unregister(a, 7);
  ASSERT_EQ(tray_.Instances().size(), 1u);
  EXPECT_EQ(tray_.Instances()[0]->data.title, "second");
}

// The parameter is the way the first instance dies: 0 answers the ping with 0, 1 never answers, 2
// has closed its connection before the cycle. The outcome must be the same for the three.
class DeadInstanceTest : public TrayDialogTest, public ::testing::WithParamInterface<int> {};

TEST_P(DeadInstanceTest, IsDroppedWhileTheOthersArePingedInOrder) {
  Instance& dead = AddInstance();
  Instance& second = AddInstance();
  Instance& third = AddInstance();
  Register(dead, {1, 0, 1, 0, ""});
  Register(second, {2, 0, 2, 0, ""});
  Register(third, {3, 0, 3, 0, ""});
  const int death = GetParam();
  if (death == 0) dead.answer = 0;
  if (death == 1) dead.answer = std::nullopt;
  // Settling lets the tray handle the close before the clock moves, so the cycle meets a
  // connection that is already gone.
  if (death == 2) {
    dead.client.Close();
    Settle();
  }

  loop_.Advance(30s);
  // The cycle has begun at the first instance: an answer of 0 may have let it run to its end
  // while the clock advanced, since the answers come over the sockets as they are read.
  ASSERT_TRUE(tray_.PingCycleRunning() || !dead.pinged.empty() || death == 2);
  // A silent instance holds up the cycle for 5 s. The wait for the ping comes first, so that the
  // time is counted from a ping that has gone out; 4999 ms later the second is still untouched,
  // and the last millisecond lets the cycle go on.
  if (death == 1) {
    ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return dead.pinged.size() == 1; }));
    loop_.Advance(4999ms);
    EXPECT_TRUE(second.pinged.empty());  // still waiting for the first
    loop_.Advance(1ms);
  }
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !tray_.PingCycleRunning(); }));
  EXPECT_EQ(Handles(), (std::vector<uint64_t>{2, 3}));
  // Exactly one ping each: the death of the first neither skips the next one nor pings it twice.
  EXPECT_EQ(second.pinged, std::vector<uint64_t>{2});
  EXPECT_EQ(third.pinged, std::vector<uint64_t>{3});
  // Dropping an instance ends the tray only when none is left.
  EXPECT_EQ(host_.closed, 0);
}

INSTANTIATE_TEST_SUITE_P(AnswersZeroSilentOrClosed, DeadInstanceTest, ::testing::Values(0, 1, 2));

TEST_F(TrayDialogTest, MenuTextsFollowTitlesKindsAndTheDeveloperTool) {
  // A developer tool beside the program.
  const auto datlux = CQZATrayDlg::DatluxPath();
  ASSERT_TRUE(platform::WriteTextFile(datlux, "#!/bin/sh\n"));
  // The start item needs the execute bit as well as the file, which the end of this test checks
  // from both sides.
  chmod(datlux.c_str(), 0755);
  // Builds the menu anew each time, so it sees the file's mode and the registrations of that
  // moment.
  auto hasStartItem = [&] {
    for (const auto& item : tray_.BuildMenu()) {
      if (item.id == ID_TRAY_DATLUX) return true;
    }
    return false;
  };
  EXPECT_TRUE(hasStartItem());

  Instance& a = AddInstance();
  // Five entries for five rules: the developer tool, a kind without a text, the two hidden window
  // titles that are not shown as names, and an instance without a title window.
  Register(a, {1, 1, 3, 1, "Datlux"});
  Register(a, {2, 2, 4, 0, "unknown kind"});
  Register(a, {3, 3, 1, 0, "__QZA_WinMain_"});
  Register(a, {4, 4, 11, 0, "__QZA_WinMain2_"});
  Register(a, {5, 0, 12, 0, ""});
  // Id 11045 is absent: kind 4 gives no item but keeps its position, so an id minus 11044 is still
  // the index in the list. The two hidden titles leave only the kind, without number or name. An
  // empty title is no such case: it keeps "[5] " and the separator, hence the two spaces before
  // the colon.
  EXPECT_EQ(ServerItems(), (std::vector<std::pair<int, std::string>>{
                               {11044, "[1] 쿠오렐증권 오픈 API 닷럭스(Datlux) : 모의투자"},
                               {11046, "운영서버"},
                               {11047, "운영서버(글로벌)"},
                               {11048, "[5]  : 개발서버(글로벌)"}}));
  // The first entry has nDevTool 1, and a developer tool that is registered already is not offered
  // for starting.
  EXPECT_FALSE(hasStartItem());

  const auto menu = tray_.BuildMenu();
  std::vector<std::string> texts;
  for (const auto& item : menu) texts.push_back(item.separator ? "-" : item.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"몰다인 오픈 API 정보", "공지사항", "접속서버", "-",
                                             "공지/자료실", "문의/FAQ"}));
  // Positions 2 and 3, the submenu and the separator, are left out; their ids are not part of what
  // is checked.
  EXPECT_EQ(menu[0].id, 11026);
  EXPECT_EQ(menu[1].id, 11028);
  EXPECT_EQ(menu[4].id, 11030);
  EXPECT_EQ(menu[5].id, 11031);

  // Not executable: no start item either.
  Unregister(a, 1);
  // The developer tool is no longer registered, so from here on the execute bit alone decides.
  chmod(datlux.c_str(), 0644);
  EXPECT_FALSE(hasStartItem());
  chmod(datlux.c_str(), 0755);
  EXPECT_TRUE(hasStartItem());
}

TEST_F(TrayDialogTest, TheTwelfthInstanceCanBeChosen) {
  Instance& a = AddInstance();
  Instance& b = AddInstance();
  // Eleven instances sit on one connection and the twelfth on another, so a choice has to find the
  // right connection as well as the right handle.
  for (uint64_t h = 1; h <= 11; ++h) Register(a, {h, 0, 1, 0, ""});
  Register(b, {12, 0, 1, 0, ""});
  // Offsets count from 0: 11 is the twelfth entry, and 12 is the first number without one.
  tray_.OnCommand(ID_TRAY_INSTANCE_FIRST + 11);
  tray_.OnCommand(ID_TRAY_INSTANCE_FIRST + 12);  // beyond the list: nothing
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return b.chosen.size() == 1; }));
  EXPECT_EQ(b.chosen, std::vector<uint64_t>{12});
  tray_.OnCommand(ID_TRAY_INSTANCE_FIRST);
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return a.chosen.size() == 1; }));
  EXPECT_EQ(a.chosen, std::vector<uint64_t>{1});
  // Still one: neither the command beyond the list nor the choice of the first instance reached b.
  EXPECT_EQ(b.chosen.size(), 1u);
}

TEST_F(TrayDialogTest, CommandsReachTheHostAndPagesComeFromTheSettings) {
  tray_.OnCommand(ID_TRAY_INFO);
  tray_.OnCommand(ID_TRAY_NOTICE);
  tray_.OnCommand(ID_TRAY_NOTICE_PAGE);
  // Written after the tray has started and still obeyed, so the page is looked up when the command
  // comes. The notice page has no setting here and falls back to its default.
  ASSERT_TRUE(platform::WritePrivateProfileString("Pages", "Faq", "https://example.test/faq",
                                                  folder_.Path() / "qzatray.ini"));
  tray_.OnCommand(ID_TRAY_FAQ_PAGE);
  EXPECT_EQ(host_.info, 1);
  EXPECT_EQ(host_.notice, 1);
  EXPECT_EQ(host_.pages, (std::vector<std::string>{std::string(kDefaultNoticePage),
                                                   "https://example.test/faq"}));
}

TEST_F(TrayDialogTest, BadFramesLeaveTheListAsItWas) {
  Instance& owner = AddInstance();
  Register(owner, {1, 1, 1, 0, "kept"});

  bool rawClosed = false;
  // A bare channel client can send frames that TrayClient has no method for. Its closed handler
  // shows whether the tray ended the connection because of them.
  platform::LocalChannelClient raw(loop_.Loop(), {{}, [&] { rawClosed = true; }, {}});
  ASSERT_TRUE(raw.Connect(Socket()));
  struct Case {
    uint32_t dwData;
    std::string data;
  };
  // The short frames lack a single byte: 23 of 24 for a registration, 7 of 8 for a handle. The
  // others are well formed but wrong in sender, number or moment. An accepted registration would
  // add an entry, and an accepted unregistration of 1 would remove the owner's.
  const Case kCases[] = {
      {kCopyRegister, std::string(23, '\1')},      // shorter than the four words
      {kCopyRegister, ""},                         // zero-length
      {kCopyUnregister, std::string(7, '\0')},     // shorter than a handle
      {kCopyUnregister, EncodeHandle(1)},          // not this connection's entry
      {3, EncodeRegistration({9, 9, 1, 0, "x"})},  // unknown dwData
      {kCopyPingAnswer, EncodePingAnswer({1, 0})}, // no ping waits for it
  };
  for (const auto& c : kCases) ASSERT_TRUE(raw.Send(c.dwData, c.data));
  // A frame sent after them that does register shows they were all handled.
  ASSERT_TRUE(raw.Send(kCopyRegister, EncodeRegistration({2, 0, 2, 0, ""})));
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return tray_.Instances().size() == 2; }));
  // Entry 1 is still there although raw asked to unregister it: a connection can remove only what
  // it registered itself.
  EXPECT_EQ(Handles(), (std::vector<uint64_t>{1, 2}));
  // Such frames are dropped without a log line, unlike an oversized one.
  EXPECT_TRUE(host_.log.empty());
  EXPECT_EQ(host_.closed, 0);

  // A 10 000-byte title is cut to 254 characters.
  ASSERT_TRUE(raw.Send(kCopyRegister, EncodeRegistration({3, 3, 1, 0, std::string(10000, 'a')})));
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return tray_.Instances().size() == 3; }));
  // EncodeRegistration has cut the title before sending, so the frame carries 24 + 254 = 278
  // bytes; decoding applies the same limit again and changes nothing.
  EXPECT_EQ(tray_.Instances()[2]->data.title, std::string(254, 'a'));
  EXPECT_FALSE(rawClosed);
}

TEST_F(TrayDialogTest, AnOversizedFrameClosesOnlyItsConnectionWithOneLine) {
  Instance& owner = AddInstance();
  Register(owner, {1, 0, 1, 0, ""});
  // A raw peer: the client refuses to send such a frame itself.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, Socket().c_str());
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // A single write carries three parts: a valid registration of 2, a header that announces too
  // much, and a registration of 3. This checks that frames before the bad header count and that
  // nothing behind it is read as a frame.
  std::string bytes = platform::EncodeLocalFrame(kCopyRegister, EncodeRegistration({2, 0, 1, 0, ""}));
  // One byte above the limit. No body of that size follows, since the announced length alone must
  // lead to the refusal.
  const uint32_t header[2] = {kCopyRegister, platform::kMaxLocalFrameBytes + 1};
  bytes.append(reinterpret_cast<const char*>(header), sizeof header);
  bytes.append(EncodeRegistration({3, 0, 1, 0, ""}));
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return host_.log.size() == 1; }));
  char c;
  // The read blocks until the tray closes its end; 0 means end of stream, where data would give 1.
  EXPECT_EQ(read(fd, &c, 1), 0);
  close(fd);
  EXPECT_EQ(Handles(), (std::vector<uint64_t>{1, 2}));
  // The refusal concerns the connection that sent the frame, not the other programs.
  EXPECT_TRUE(owner.client.IsConnected());
  EXPECT_EQ(host_.closed, 0);
}

TEST_F(TrayDialogTest, ConnectionsOfOtherUsersAreRefused) {
  // The test cannot connect as another user, so the check itself is replaced by one that refuses
  // everybody.
  tray_.Channel().SetPeerCheck([](uid_t) { return false; });
  Instance& stranger = AddInstance();
  // The result is not checked: the socket may connect before the tray looks at the peer, so the
  // refusal shows through the closed handler and the log line.
  stranger.client.Register({1, 0, 1, 0, ""});
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return stranger.trayGone && host_.log.size() == 1; }));
  EXPECT_TRUE(tray_.Instances().empty());
}

TEST_F(TrayDialogTest, PingsAndChoicesGoOnlyOverTheRegisteringConnection) {
  Instance& a = AddInstance();
  Instance& b = AddInstance();
  Register(a, {5, 0, 1, 0, ""});
  Register(b, {5, 0, 1, 0, ""});  // the same handle from another program
  // From here b receives pings but sends nothing back, so the cycle will stop at its entry.
  b.answer = std::nullopt;
  // Offset 1 is the second entry, b's. A tray that went by the handle alone would find a's 5
  // first.
  tray_.OnCommand(ID_TRAY_INSTANCE_FIRST + 1);
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return b.chosen.size() == 1; }));
  EXPECT_TRUE(a.chosen.empty());

  // A forged answer from another connection does not keep a silent instance alive.
  loop_.Advance(30s);
  // The entry of a comes first in the list and answers, after which the cycle waits for b.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return b.pinged.size() == 1; }));
  platform::LocalChannelClient forger(loop_.Loop(), {});
  ASSERT_TRUE(forger.Connect(Socket()));
  // The test does not know the sequence of b's ping, so it tries several low ones. Even a number
  // that matches must not count when it comes over another connection.
  for (uint64_t sequence = 1; sequence <= 4; ++sequence) {
    forger.Send(kCopyPingAnswer, EncodePingAnswer({sequence, 1}));
  }
  // Its registration after the answers shows they have been handled.
  forger.Send(kCopyRegister, EncodeRegistration({6, 0, 1, 0, ""}));
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return tray_.Instances().size() == 3; }));
  // Still running, so none of the forged answers was taken for b's.
  EXPECT_TRUE(tray_.PingCycleRunning());
  loop_.Advance(5s);
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !tray_.PingCycleRunning(); }));
  // One 5 has run out of time and the other stays. The forger answers no pings either, yet its 6
  // is kept: an entry added during a cycle is not pinged in that cycle.
  EXPECT_EQ(Handles(), (std::vector<uint64_t>{5, 6}));
  EXPECT_EQ(a.pinged.size(), 1u);
}

sockaddr_un UnixAddress(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  return address;
}

// A program that speaks the frames itself over a blocking socket.
int RawConnect(const std::filesystem::path& path) {
  // Returns a blocking socket that the caller must close, or -1 when no connection is made.
  // Success means only that the listener's queue has taken the connection, not that the tray has
  // accepted it.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = UnixAddress(path);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A write may take only part of the bytes, hence the loop. It blocks while the socket buffer is
// full, so large amounts need a thread of their own while the test's thread runs the loop that
// reads them.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// True when the tray ended the connection (within the peer wait limit).
bool EndedByTray(int fd) {
  // Polling first bounds the wait: on a connection that the tray keeps open, a bare read would
  // hang. Data instead of an end makes the read return 1 and the result false.
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, static_cast<int>(tavu_testing::kPeerWaitLimit.count())) != 1) return false;
  char c;
  return read(fd, &c, 1) == 0;
}

// A tray that has stopped accepting: its listener's queue is full of connections it never takes.
class StuckTray {
 public:
  // Listens with a backlog of 1 and connects to itself until the queue takes no more. Linux
  // reports a full queue to a non-blocking Unix socket as EAGAIN. The 64 only bounds the loop; if
  // the queue has not filled by then, or connect fails in another way, Full stays false and the
  // test stops there.
  explicit StuckTray(std::filesystem::path path) : path_(std::move(path)) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = UnixAddress(path_);
    bound_ = bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             listen(listener_, 1) == 0;
    for (int i = 0; bound_ && i < 64; ++i) {
      const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        full_ = errno == EAGAIN;
        close(fd);
        break;
      }
      fds_.push_back(fd);
    }
  }
  // Closes the accepted sockets too, so a caller of AcceptAll must not close what it gets.
  ~StuckTray() {
    for (int fd : fds_) close(fd);
    close(listener_);
    unlink(path_.c_str());
  }
  bool Full() const { return bound_ && full_; }
  const std::filesystem::path& Path() const { return path_; }
  // Takes every connection that waits; the queue has room again.
  std::vector<int> AcceptAll() {
    // The watchdog thread may come here as well as the test.
    std::scoped_lock lock(mutex_);
    std::vector<int> taken;
    // The listener is non-blocking, so accept4 fails as soon as the queue is empty and ends the
    // loop. The accepted sockets do not inherit that and are blocking.
    for (int fd; (fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
      taken.push_back(fd);
      fds_.push_back(fd);
    }
    return taken;
  }

 private:
  std::filesystem::path path_;
  int listener_ = -1;
  bool bound_ = false;
  bool full_ = false;
  std::mutex mutex_;  // guards fds_
  std::vector<int> fds_;
};

// The frames a raw tray end read from `fd` until `count` have come (bounded in time).
std::vector<platform::LocalFrame> ReadFrames(int fd, size_t count) {
  // The reader keeps an unfinished frame between calls, so frames split over several reads are put
  // together. The result can be shorter than count, after a timeout, an end of stream or a bad
  // frame, and longer when one chunk held more. The time limit applies to each wait, not to their
  // sum.
  platform::LocalFrameReader reader;
  std::vector<platform::LocalFrame> frames;
  char chunk[4096];
  while (frames.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(tavu_testing::kPeerWaitLimit.count())) != 1) break;
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0 || !reader.Feed(std::string_view(chunk, static_cast<size_t>(n)), frames)) break;
  }
  return frames;
}

TEST_F(TrayDialogTest, RegisteringWithATrayThatDoesNotAcceptNeverBlocksAndEndsInTime) {
  using std::chrono::milliseconds;
  StuckTray stuck(folder_.Path() / "run" / "Stuck.sock");
  ASSERT_TRUE(stuck.Full());
  int gone = 0;
  // The client has no ping or choose handler; only the end of its wait matters here.
  TrayClient client(loop_.Loop(), {{}, {}, [&] { ++gone; }});
  client.SetSocketPath(stuck.Path());

  // A watchdog frees a registration that waits for the tray itself, so that this test ends.
  std::mutex mutex;
  std::condition_variable returned;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    // If Register blocked, the loop could not run either. After 5 s the queue is emptied, which
    // lets the connect through, and the test fails on the time it took instead of hanging.
    if (!returned.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) stuck.AcceptAll();
  });
  // Real time is measured, since the virtual clock stands still during a call that blocks.
  const auto started = std::chrono::steady_clock::now();
  const bool registered = client.Register({1, 0, 3, 0, ""});
  const auto took = std::chrono::steady_clock::now() - started;
  {
    // Set under the mutex, so that the notice cannot fall between the watchdog's check of done and
    // its wait.
    std::scoped_lock lock(mutex);
    done = true;
  }
  returned.notify_one();
  watchdog.join();
  EXPECT_TRUE(registered);
  EXPECT_LT(took, milliseconds(500));

  // It waits on the loop's timer and gives up after the bound, with the closed notice.
  EXPECT_TRUE(client.IsWaiting());
  EXPECT_FALSE(client.IsConnected());
  // 2000 - 100 = 1900 ms: the tries up to here have failed, but the deadline lies ahead. At 2000
  // ms the clock is no longer below it, so the failed try of that moment ends the wait and calls
  // closed once.
  loop_.Advance(milliseconds(TrayClient::kRegisterWaitMs - TrayClient::kConnectRetryMs));
  EXPECT_TRUE(client.IsWaiting());
  EXPECT_EQ(gone, 0);
  loop_.Advance(milliseconds(TrayClient::kConnectRetryMs));
  EXPECT_FALSE(client.IsWaiting());
  EXPECT_FALSE(client.IsConnected());
  EXPECT_EQ(gone, 1);

  // A tray that catches up within the bound gets the waiting registrations, in order.
  ASSERT_TRUE(client.Register({2, 0, 3, 0, ""}));
  // The second registration joins the queue without a connect of its own.
  ASSERT_TRUE(client.Register({3, 0, 1, 0, ""}));
  // The tries of these 500 ms meet a full queue. The next one, at 600 ms, comes after AcceptAll
  // has made room and is well before the 2000 ms bound.
  loop_.Advance(milliseconds(500));
  stuck.AcceptAll();
  loop_.Advance(milliseconds(TrayClient::kConnectRetryMs));
  EXPECT_TRUE(client.IsConnected());
  EXPECT_FALSE(client.IsWaiting());
  // The first AcceptAll took the connections that filled the queue, so this one finds only the
  // client's. More than one would mean that failed tries had left connections behind.
  std::vector<int> accepted = stuck.AcceptAll();
  ASSERT_EQ(accepted.size(), 1u);
  const auto frames = ReadFrames(accepted[0], 2);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(DecodeRegistration(frames[0].data)->hNotifyWnd, 2u);
  EXPECT_EQ(DecodeRegistration(frames[1].data)->hNotifyWnd, 3u);
  // Still the one call from the first round: a wait that ends in delivery does not report closed.
  EXPECT_EQ(gone, 1);
}

TEST_F(TrayDialogTest, OneProgramRegisteringWithoutEndKeepsOnlyItsShare) {
  const int fd = RawConnect(Socket());
  ASSERT_GE(fd, 0);
  // Far above the share of 32, so that a list growing with each frame would show.
  constexpr uint64_t kRegistrations = 200000;
  // Set by the writer thread and read by the test's thread, hence atomic.
  std::atomic<bool> written{false};
  // The writes block whenever the tray falls behind, and the tray reads only while this thread
  // runs the loop, so they need another thread.
  std::thread writer([&] {
    // Encoded once with handle 0; the loop below only replaces the handle, which spares encoding
    // it anew each time.
    std::string frame =
        platform::EncodeLocalFrame(kCopyRegister, EncodeRegistration({0, 1, 1, 0, "Flood"}));
    std::string batch;
    for (uint64_t h = 1; h <= kRegistrations; ++h) {
      std::memcpy(frame.data() + 8, &h, sizeof h);  // hNotifyWnd behind the frame's header
      batch += frame;
      // Batches of about 64 KiB save a system call per frame.
      if (batch.size() >= 64 * 1024) {
        if (!WriteAll(fd, batch)) return;
        batch.clear();
      }
    }
    batch += platform::EncodeLocalFrame(kCopyUnregister, EncodeHandle(1));
    written = WriteAll(fd, batch);
  });
  // The unregistration comes last: once it is handled, so is every registration before it.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] {
    // The size 31 also occurs while the list grows, so it proves nothing alone. The frames of 8 +
    // 24 + 5 = 37 bytes add up to about 7.4 MB, far more than a socket usually buffers; once they
    // are written, the list has long been at 32, and only the last frame brings it to 31.
    return written && tray_.Instances().size() == kMaxInstancesPerConnection - 1;
  }));
  writer.join();
  // Handles 2 to 32 remain: the first to come keep their places, and later ones are refused
  // instead of pushing them out.
  EXPECT_EQ(Handles().front(), 2u);
  EXPECT_EQ(Handles().back(), kMaxInstancesPerConnection);
  // One line for nearly 200000 refusals, so a flood does not fill the log.
  EXPECT_EQ(host_.log, (std::vector<std::string>{
                           "QZATray: refused registrations above 32 instances of one program"}));
  EXPECT_EQ(host_.closed, 0);
  close(fd);
}

TEST_F(TrayDialogTest, AllProgramsTogetherAreBounded) {
  std::vector<int> programs;
  // With 32 per program and 256 in all, p runs from 0 to 8: nine programs send 288 registrations,
  // 32 too many, though none exceeds its own share.
  for (size_t p = 0; p * kMaxInstancesPerConnection <= kMaxInstances; ++p) {
    programs.push_back(RawConnect(Socket()));
    std::string frames;
    for (uint64_t i = 0; i < kMaxInstancesPerConnection; ++i) {
      // Keeps the handles of the programs apart: the third one, p = 2, uses 2001 to 2032.
      const uint64_t h = p * 1000 + i + 1;
      frames += platform::EncodeLocalFrame(kCopyRegister, EncodeRegistration({h, 0, 1, 0, ""}));
    }
    // Can run on this thread: 32 frames of 8 + 24 bytes are 1024 bytes, which the socket buffer
    // takes without the loop having to read.
    ASSERT_TRUE(WriteAll(programs.back(), frames));
  }
  // The first refusal ends this wait; the call after it handles what is still pending, so that a
  // second log line would be seen.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !host_.log.empty(); }));
  loop_.RunPending();
  EXPECT_EQ(tray_.Instances().size(), kMaxInstances);
  EXPECT_EQ(host_.log, (std::vector<std::string>{"QZATray: refused registrations above 256 instances"}));
  for (int fd : programs) close(fd);
}

TEST_F(TrayDialogTest, ConnectionsHeldForNothingAreClosedAndNewProgramsGetIn) {
  Instance& a = AddInstance();
  Register(a, {1, 0, 1, 0, "a"});
  // Every other place of the channel taken by connections that never register.
  std::vector<int> held;
  // Starts at 1 because the connection of a already takes one place.
  for (size_t i = 1; i < platform::kMaxLocalConnections; ++i) {
    held.push_back(RawConnect(Socket()));
    ASSERT_GE(held.back(), 0);
  }
  // A connect returns once the listener's queue holds it: only when the tray has taken them all
  // does the late program meet a full channel (refused at once), not a full queue (it waits).
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] {
    return tray_.Channel().ConnectionCount() == platform::kMaxLocalConnections;
  }));
  Instance& late = AddInstance();
  // The result is not checked, since the connect itself can succeed; the refusal arrives as the
  // closed notice.
  late.client.Register({2, 0, 1, 0, "late"});
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return late.trayGone; }));  // refused at once
  EXPECT_EQ(Handles(), std::vector<uint64_t>{1});

  // After the idle time they are closed; the instance that registered stays.
  loop_.Advance(std::chrono::milliseconds(kIdleConnectionMs - kIdleSweepMs));
  loop_.RunPending();
  for (int fd : held) {
    // A timeout of 0 looks without waiting: no event means neither data nor an end, so the
    // connection is still open one sweep before its time.
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 0), 0);
  }
  loop_.Advance(std::chrono::milliseconds(kIdleSweepMs));  // also the first ping cycle
  for (int fd : held) EXPECT_TRUE(EndedByTray(fd));
  // The ping cycle started by the same step must finish first, so that the check below covers a
  // surviving both the sweep and the ping.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !tray_.PingCycleRunning(); }));
  EXPECT_TRUE(a.client.IsConnected());

  // The same client object is used again: after a refusal it is merely not connected, and Register
  // connects anew. The flag is cleared because it still holds the refusal.
  late.trayGone = false;
  Register(late, {2, 0, 1, 0, "late"});
  EXPECT_EQ(Handles(), (std::vector<uint64_t>{1, 2}));
  for (int fd : held) close(fd);
}

// The stand-in broker library registers its host after a login, as the real one does.
TEST(TrayWithStandInTest, ALoggedInProgramIsListedUntilItEndsItsSession) {
  // Start gets no path below, so the tray uses the default one, which the library has to find as
  // well. Pointing the runtime folder at a temporary one makes both meet there, apart from a tray
  // of the user.
  tavu_testing::TempFolder runtime;
  const char* previous = std::getenv("XDG_RUNTIME_DIR");
  // Copied because the pointer from getenv may no longer hold the old value after setenv.
  const std::string saved = previous ? previous : "";
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  {
    // The block ends the tray and the loop before the variable is put back.
    tavu_testing::VirtualLoop loop;
    FakeHost host;
    CQZATrayDlg tray(loop.Loop(), host);
    std::string error;
    ASSERT_TRUE(tray.Start(&error)) << error;

    auto module = platform::Module::Load(TAVU_QUORELAPI, &error);
    ASSERT_TRUE(module) << error;
    auto* initial = module->Bind<int32_t(const char16_t*, platform::HWND, const char16_t*, int32_t,
                                         int32_t)>("QZA_Initial");
    auto* login = module->Bind<int32_t(platform::HWND, const char16_t*, const char16_t*,
                                       const char16_t*)>("QZA_Login");
    auto* uninitial = module->Bind<int32_t()>("QZA_UnInitial");
    auto* reset = module->Bind<int32_t()>("QZASIM_Reset");
    ASSERT_TRUE(initial && login && uninitial && reset);
    reset();

    // The automation server's hidden window.
    platform::HWND window =
        platform::AllocateHWnd([](platform::WindowMessage&) {}, "STATIC", "__QZA_WinMain_");
    ASSERT_EQ(initial(u"", window, u"", 2024, 1), 1000);
    ASSERT_EQ(login(window, u"demo01", u"demo1234", u""), 1000);
    // The registration travels through the socket, so it may arrive after the login call has
    // returned.
    ASSERT_TRUE(RunUntil(loop.Loop(), [&] { return tray.Instances().size() == 1; }));
    // Refers to the tray's own entry, so it must not be used after the session has ended below.
    const QZAData& data = tray.Instances()[0]->data;
    // The handle is the window's pointer value, which ties the entry to the window given to the
    // library.
    EXPECT_EQ(data.hNotifyWnd, reinterpret_cast<uintptr_t>(window));
    EXPECT_EQ(data.title, "__QZA_WinMain_");
    EXPECT_EQ(data.nServerKind, 3);
    EXPECT_EQ(data.nDevTool, 0);
    // As the only instance it gets no number, and its title is one of those not shown as a name,
    // so only the text for kind 3 is left.
    EXPECT_EQ(InstanceMenuText(data, 0, 1), "모의투자");

    // It answers the pings while its session lasts.
    loop.Advance(30s);
    // An instance that is silent or answers 0 would be dropped by this cycle, so the entry that
    // remains has answered.
    ASSERT_TRUE(RunUntil(loop.Loop(), [&] { return !tray.PingCycleRunning(); }));
    EXPECT_EQ(tray.Instances().size(), 1u);

    ASSERT_EQ(uninitial(), 1000);
    // Ending the session removes the only entry, and that makes the tray ask its host to close
    // without waiting for a ping cycle.
    ASSERT_TRUE(RunUntil(loop.Loop(), [&] { return host.closed == 1; }));
    EXPECT_TRUE(tray.Instances().empty());
    // Released only after the session that was given this window is over.
    platform::DeallocateHWnd(window);
    reset();
  }
  // A variable that was not set is removed again, since an empty value is not the same as none.
  if (previous) {
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace tray
