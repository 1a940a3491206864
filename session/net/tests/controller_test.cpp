/*
 * Runs the network controller against a broker server on the loopback interface and checks what
 * reaches the parsers, the server and the dialogs. Calls on the controller go out over real
 * sockets and are read back from the server's packet list. What the server sends comes in on
 * receive threads, is posted to the controller's window, and reaches the recording parsers when
 * the loop runs. Socket traffic takes real time and is waited for with RunUntil, while the
 * controller's timers follow the loop's virtual clock and move with Advance. A test therefore has
 * to see a timer set before it advances the clock.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "session/net/config.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net/security_table.h"
#include "session/net/tests/net_test_support.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using tavu_testing::RunUntil;
using zvknet_testing::Bytes;
using zvknet_testing::kLoopback;
using zvknet_testing::Text;
using zvknet_testing::LengthWord;
using zvknet_testing::LoopbackBrokerServer;
using zvknet_testing::Posted;
using zvknet_testing::RealtimeFrame;
using zvknet_testing::RecordingParser;
using zvknet_testing::RecordingWindow;
using zvknet_testing::TrFrame;

// A port on which nothing listens: connections to it are refused.
uint16_t RefusingPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // The port stays 0 from the zero initialisation, so bind picks a free one and getsockname has to
  // read it back.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t size = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  // The socket was bound but never listened, and it is closed by now, so a connect to this port
  // meets no listener.
  return ntohs(address.sin_port);
}

// A listener that never accepts and whose queue is full: connections to it never come up.
class UnansweringListener {
 public:
  // Fills the queue of a listener that nobody accepts from. The backlog is 0, and three connects
  // are started against it, so that later handshakes find no room.
  UnansweringListener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    ::listen(fd_, 0);
    // getsockname overwrites the address with the port that bind chose. The fillers below connect
    // to this same structure, so it has to be filled in first.
    socklen_t size = sizeof(address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    for (int& filler : fillers_) {
      // Non-blocking, because a connect that finds the queue full would otherwise hold up the
      // constructor.
      filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }
  }
  ~UnansweringListener() {
    // The fillers stay open for the listener's whole life, since they are what keeps its queue
    // full.
    for (int filler : fillers_) ::close(filler);
    ::close(fd_);
  }
  uint16_t Port() const { return port_; }

 private:
  int fd_;
  int fillers_[3];
  uint16_t port_ = 0;
};

// Gives each test a server, a controller and two recording parsers. Parser api_ receives the
// session notices and the replies to window id 3, client_ the replies to window id 5. The parsers
// are handed over as plain pointers, so they must outlive the controller.
class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<LoopbackBrokerServer>();
    controller_ = std::make_unique<CZvkNetMngCtrlEx>();
    controller_->SetNotifyParser(&api_);
    controller_->SetParser(3, &api_);
    controller_->SetParser(5, &client_);
  }
  // The controller goes first, while the server, the parsers and the loop it works with still
  // exist.
  void TearDown() override { controller_.reset(); }

  // Connects both channels and waits until both sides agree. The client can be up before the
  // server has accepted, so the server's counts are checked as well as the connect notice. The
  // counts must be exactly 1 and any old notice counts as the new one, so a test that connects
  // again first clears api_.connects and waits for the old connection to leave the server.
  bool ConnectBoth(int synchronous = 1) {
    return controller_->Connect(kLoopback, server_->TrPort(), 1, kLoopback, server_->RealtimePort(),
                                1, synchronous) == 1 &&
           RunUntil(loop_.Loop(), [&] {
             return !api_.connects.empty() && server_->TrConnectionCount() == 1 &&
                    server_->RealtimeConnectionCount() == 1;
           });
  }
  // The server's packet list runs on across connections, so n counts from the start of the test
  // and not from the latest connect.
  bool WaitPackets(size_t n) {
    return RunUntil(loop_.Loop(), [&] { return server_->PacketCount() >= n; });
  }
  // A reply to window id 5 that shows that everything sent before it was handled.
  bool Marker() {
    // Taken before the send, so that a marker from an earlier call is not mistaken for this one.
    const size_t before = client_.replies.size();
    server_->SendReply(999001, 5, Text("marker"));
    // Six letters and the trailer byte 0x03 make 7 bytes, the 7 subtracted from reply.end() below.
    // The size check before it keeps that subtraction inside the reply.
    const Bytes tail = Text("marker\x03");
    return RunUntil(loop_.Loop(), [&] {
      for (size_t i = before; i < client_.replies.size(); ++i) {
        const Bytes& reply = client_.replies[i];
        if (reply.size() >= tail.size() && std::equal(tail.begin(), tail.end(), reply.end() - 7))
          return true;
      }
      return false;
    });
  }
  // Cuts off the 16-byte header but keeps a trailer byte if the reply still has one. The reply
  // must hold at least 16 bytes.
  static Bytes ReplyBody(const Bytes& reply) { return Bytes(reply.begin() + 16, reply.end()); }

  // Members are destroyed in reverse order, so the loop outlives everything declared below it. The
  // folder precedes the settings because they are built from its path.
  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempFolder base_;
  zvknet_testing::NetTestSettings settings_{base_.Path()};
  std::unique_ptr<LoopbackBrokerServer> server_;
  RecordingParser api_;     // window id 3 and the session notices
  RecordingParser client_;  // window id 5
  std::unique_ptr<CZvkNetMngCtrlEx> controller_;
};

TEST_F(ControllerTest, ConnectsBothChannelsAndTellsWindowThree) {
  ASSERT_TRUE(ConnectBoth());
  EXPECT_EQ(api_.connects, std::vector<int>{1});
  EXPECT_TRUE(controller_->IsTrConnected());
  EXPECT_EQ(platform::GetWindowText(controller_->GetSafeHwnd()), "__ZVKNETMNGCTRL__");
  EXPECT_EQ(platform::GetClassName(controller_->GetSafeHwnd()), "STATIC");
}

TEST_F(ControllerTest, ConnectFailures) {
  // An address of five dotted groups is refused with the same result 0 as a connection that fails.
  EXPECT_EQ(controller_->Connect("127.000.000.001.00001", server_->TrPort(), 1, "", 0, 1, 1), 0);
  EXPECT_EQ(controller_->Connect(kLoopback, RefusingPort(), 1, "", 0, 1, 1), 0);
  UnansweringListener silent;
  // A synchronous connect has to give up by itself here, since the listener neither accepts nor
  // refuses.
  EXPECT_EQ(controller_->Connect(kLoopback, silent.Port(), 1, "", 0, 1, 1), 0);
  EXPECT_EQ(controller_->Connect(kLoopback, server_->TrPort(), 2, "", 0, 1, 1), 0);  // protocol
  // A failed synchronous connect is told by its return value alone; the parser hears nothing.
  EXPECT_TRUE(api_.connects.empty());
}

TEST_F(ControllerTest, AsynchronousConnectNeverBlocksTheLoop) {
  // The wait for the time-out below passes in real time, so it is kept short, yet long enough for
  // the checks that need the connection still pending.
  NetConfig().connectTimeoutMs = 1500;
  UnansweringListener silent;
  // The last argument 0 asks for an asynchronous connect. The result 1 means that it was started,
  // not that it is up.
  ASSERT_EQ(controller_->Connect(kLoopback, silent.Port(), 1, "", 0, 1, 0), 1);
  // The loop runs other work while the connection is still pending.
  bool ran = false;
  loop_.Loop().Post([&] { ran = true; });
  loop_.RunPending();
  EXPECT_TRUE(ran);
  EXPECT_EQ(controller_->RetryCount(), 0);
  // The time-out comes as a failed connect result: counted, and the reconnect timer is set.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return controller_->RetryCount() == 1; }));
  EXPECT_TRUE(api_.connects.empty());

  // An asynchronous connect that comes up reports like a synchronous one.
  ASSERT_EQ(controller_->Connect(kLoopback, server_->TrPort(), 1, "", 0, 1, 0), 1);
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !api_.connects.empty(); }));
  // The successful connect takes the count from the 1 left by the time-out back to 0.
  EXPECT_EQ(controller_->RetryCount(), 0);
  EXPECT_TRUE(controller_->IsTrConnected());
}

TEST_F(ControllerTest, RequestsAreEncryptedByTheTablesWithAFreshKeyPerConnection) {
  CZvkCertyEncyptTable encrypt;
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "table"));
  // The table lists the thousands part of a request code: 760024 splits into 760 and 24 and is
  // encrypted, while 761001 splits into 761 and 1 and goes out plain.
  ASSERT_TRUE(platform::WriteFileAtomic(base_.Path() / "table" / "security.tbl", "760\n"));
  ASSERT_EQ(encrypt.LoadTable(u"table\\security.tbl"), 1);
  controller_->SetSecurityTables(nullptr, &encrypt);
  ASSERT_TRUE(ConnectBoth());

  ASSERT_EQ(controller_->SendRequest(760024, 5, "first", 5), 1);
  ASSERT_EQ(controller_->SendRequest(760024, 5, "second", 6), 1);
  ASSERT_EQ(controller_->SendRequest(761001, 5, "plain", 5), 1);
  ASSERT_EQ(controller_->SendUserRegist(3, "user registration", 17), 1);
  // After the registration the next encrypted request has to carry a key again, although the
  // connection is the same.
  ASSERT_EQ(controller_->SendRequest(760024, 5, "after registration", 18), 1);
  ASSERT_TRUE(WaitPackets(5));
  // Read after all five packets, so this is the key that came with the request after the
  // registration.
  const auto firstKey = server_->SessionKey();
  auto packets = server_->Packets();
  // One row for each packet in sending order. The first encrypted request is hybrid, which means
  // it brings the session key along, and the second relies on that key. Flag 0x40 marks an
  // encrypted body and 0x80 a compressed one; the server undoes both, so the bodies compare as
  // plain text.
  struct Expected {
    uint16_t high, low;
    uint8_t flags;
    bool hybrid;
    const char* body;
  };
  const Expected kExpected[] = {{760, 24, 0x40, true, "first"},
                                {760, 24, 0x40, false, "second"},
                                {761, 1, 0x00, false, "plain"},
                                {0x7FF8, 127, 0x80, false, "user registration"},
                                {760, 24, 0x40, true, "after registration"}};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(packets[i].High, kExpected[i].high);
    EXPECT_EQ(packets[i].Low, kExpected[i].low);
    EXPECT_EQ(packets[i].Flags, kExpected[i].flags);
    EXPECT_EQ(packets[i].Hybrid, kExpected[i].hybrid);
    EXPECT_TRUE(packets[i].Decoded);
    EXPECT_EQ(packets[i].Body, Text(kExpected[i].body));
  }
  EXPECT_EQ(packets[3].WindowID, 3);

  // A new connection starts without a key again.
  controller_->Close();
  // ConnectBoth waits for a non-empty list, so the notice of the first connection would end its
  // wait too early.
  api_.connects.clear();
  // The old connection has to be gone from the server, or it would be counted together with the
  // new one and the count of exactly 1 would not be met.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return server_->TrConnectionCount() == 0; }));
  ASSERT_TRUE(ConnectBoth());
  ASSERT_EQ(controller_->SendRequest(760024, 5, "reconnected", 11), 1);
  ASSERT_TRUE(WaitPackets(7));  // the termination packet, then the request
  packets = server_->Packets();
  // Packets 0 to 4 belong to the first connection. Packet 5 is the termination sent by Close, with
  // four zero bytes as its body, and packet 6 is the request on the new connection.
  EXPECT_EQ(packets[5].High, 0x7FFB);
  EXPECT_EQ(packets[5].Body, Bytes(4, 0));
  EXPECT_TRUE(packets[6].Hybrid);
  EXPECT_EQ(packets[6].Body, Text("reconnected"));
  EXPECT_NE(server_->SessionKey(), firstKey);
}

TEST_F(ControllerTest, ListedServerAddressesAndUnsignableRequestsGoOutAsTheRulesSay) {
  CZvkCertyEncyptTable encrypt;
  CZvkCertyEncyptTable certify;
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "table"));
  ASSERT_TRUE(platform::WriteFileAtomic(base_.Path() / "table" / "security.tbl", "760\n"));
  // Code 760024 gets signing mode 2. Code 760025 has no entry here, so it needs no signature and
  // can be sent.
  ASSERT_TRUE(platform::WriteFileAtomic(base_.Path() / "table" / "certify.tbl", "760024 2\n"));
  ASSERT_EQ(encrypt.LoadTable(u"table\\security.tbl"), 1);
  ASSERT_EQ(certify.LoadTable(u"table\\certify.tbl"), 1);
  certify.SetCertify(1);
  controller_->SetSecurityTables(&certify, &encrypt);
  // A server address on this list receives its requests unencrypted, even for codes in the
  // encryption table. Slot 4 is used, so a match past the first slot has to work too.
  NetConfig().plainAddresses[4] = kLoopback;
  ASSERT_TRUE(ConnectBoth());
  // Signing mode 2 without a signer fails the build: nothing is sent.
  EXPECT_EQ(controller_->SendRequest(760024, 5, "signed", 6), 0);
  // This code falls under 760 in the encryption table, so the flags of 0 checked below can come
  // from nothing but the address list.
  ASSERT_EQ(controller_->SendRequest(760025, 5, "listed", 6), 1);
  ASSERT_TRUE(WaitPackets(1));
  const auto packets = server_->Packets();
  // Exactly one packet shows that the request that could not be signed left nothing on the wire.
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].Flags, 0);
  EXPECT_EQ(packets[0].Body, Text("listed"));
}

TEST_F(ControllerTest, RepliesAreInflatedDecryptedAndRoutedByWindowId) {
  CZvkCertyEncyptTable encrypt;
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "table"));
  ASSERT_TRUE(platform::WriteFileAtomic(base_.Path() / "table" / "security.tbl", "760\n"));
  ASSERT_EQ(encrypt.LoadTable(u"table\\security.tbl"), 1);
  controller_->SetSecurityTables(nullptr, &encrypt);
  ASSERT_TRUE(ConnectBoth());
  ASSERT_EQ(controller_->SendRequest(760024, 5, "key", 3), 1);  // the server learns the key
  ASSERT_TRUE(WaitPackets(1));

  // 3003 bytes in all, with a distinct ending so that a body cut short would show.
  const Bytes body = Text(std::string(3000, 'r') + "end");
  // The four combinations of compression and encryption. Together with the reply to 0x10005 they
  // make the five replies waited for below.
  const uint8_t kFlags[] = {0, LoopbackBrokerServer::kCompress, LoopbackBrokerServer::kEncrypt,
                            LoopbackBrokerServer::kCompress | LoopbackBrokerServer::kEncrypt};
  for (uint8_t flags : kFlags) server_->SendReply(760024, 5, body, flags);
  // 0x10005 has 5 in its low 16 bits, so it goes to the parser of window id 5.
  server_->SendReply(760024, 0x10005, body);  // the low 16 bits select the parser
  server_->SendReply(760024, 77, body);       // nobody registered: dropped
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return client_.replies.size() >= 5; }));
  ASSERT_TRUE(Marker());
  // Five replies and the marker. Since the marker was sent last, a reply to window id 77 that went
  // astray to this parser would have been counted here.
  ASSERT_EQ(client_.replies.size(), 6u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Bytes& reply = client_.replies[i];
    // The fifth reply, index 4, was sent without flags and has no entry in kFlags, hence the i < 4
    // test before each lookup.
    const bool decrypted = i < 4 && (kFlags[i] & LoopbackBrokerServer::kEncrypt);
    // Decryption replaces the body and drops the trailer position; the others keep it.
    const Bytes expectedBody = decrypted ? body : [&] {
      Bytes b = body;
      // An inflated reply ends in a zero byte where an untouched one still has its trailer 0x03.
      b.push_back(i < 4 && (kFlags[i] & LoopbackBrokerServer::kCompress) ? 0 : 0x03);
      return b;
    }();
    EXPECT_EQ(ReplyBody(reply), expectedBody);
    if (!decrypted) {
      // The length word covers the 16-byte header, the body and the trailer byte: 3003 + 17 =
      // 3020. For a compressed reply this is the inflated size, not the size on the wire.
      EXPECT_EQ(zvknet::ReadLe32(reply.data()), body.size() + 17);
    }
  }
  EXPECT_TRUE(api_.replies.empty());
}

TEST_F(ControllerTest, RepliesThatFailToInflateOrDecryptAreDroppedWithALogLine) {
  // The log folder has to be there before the log is switched on.
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "log"));
  controller_->EnableNetLog(true);
  ASSERT_TRUE(ConnectBoth());
  // Forty equal bytes are not a valid compressed stream, so the inflate step fails.
  server_->SendTrRaw(LoopbackBrokerServer::Frame(760, 24, 5, 0x80, Bytes(40, 0x11)));
  // No request has been sent on this connection, so no session key has been exchanged and the
  // encrypted body cannot be decrypted.
  server_->SendTrRaw(LoopbackBrokerServer::Frame(760, 24, 5, 0x40, Bytes(32, 0x22)));
  // A length word that claims more than arrived is clamped to the frame.
  Bytes lying = LoopbackBrokerServer::Frame(760, 24, 5, 0x40, Bytes(17, 0x33));
  server_->SendTrRaw(lying);
  // The marker still arrives, so a bad body costs its own frame and not the connection.
  ASSERT_TRUE(Marker());
  EXPECT_EQ(client_.replies.size(), 1u);
  controller_.reset();  // closes the log
  std::string bytes;
  for (const auto& entry : std::filesystem::directory_iterator(base_.Path() / "log"))
    ASSERT_TRUE(platform::ReadFileBytes(entry.path(), bytes));
  std::string ascii;
  // The log uses two bytes for each character. Taking the bytes at even offsets leaves the ASCII
  // text that the searches below need.
  for (size_t i = 0; i < bytes.size(); i += 2) ascii.push_back(bytes[i]);
  EXPECT_NE(ascii.find("inflate failed, nWindowID = 5"), std::string::npos);
  EXPECT_NE(ascii.find("decrypt failed, nWindowID = 5"), std::string::npos);
  EXPECT_EQ(ascii.find("key"), std::string::npos);  // codes and lengths only
}

TEST_F(ControllerTest, SystemPacketsGiveTheirNotices) {
  // What one system packet should cause: the notices with their two values, whether a reconnect is
  // still allowed afterwards, and whether the packet also goes on to the parser of its window id
  // like an ordinary reply.
  struct Case {
    const char* name;
    uint16_t high, low;
    std::string body;
    std::vector<std::array<int, 3>> notices;
    bool reconnectAllowed;
    bool dispatched;
  };
  // The header takes 16 bytes, so 8 blanks put the text at offset 24. From "D0312" the digits 03
  // become the last value of the notice and 12 the middle one: {33, 12, 3}. A leading K adds
  // notice 21 and forbids reconnecting. The bare "K" makes a frame of 18 bytes, too short for
  // offset 24, and both its numbers are 0.
  const std::string pad(8, ' ');  // a frame of 24 bytes or more reads its body from offset 24
  const Case kCases[] = {
      {"heartbeat", 0x7FFE, 0x7FFE, "", {}, true, false},
      {"0x7FF9", 0x7FF9, 0, "", {}, true, false},
      {"0x7FE8", 0x7FE8, 0, "", {}, true, false},
      {"infinite call", 0x7EEF, 0, "", {{24, 0, 0}}, false, false},
      {"emergency A", 0x7FEA, 0, "", {{23, 0, 0}}, true, false},
      {"emergency B", 0x7FEB, 0, "", {{23, 0, 0}}, true, false},
      {"auto register", 0x7FEC, 0, "", {}, true, false},
      {"auto manager", 0x7FF3, 0, "", {}, true, true},
      {"certificate error", 0x7FFA, 0, "", {{20, 0, 0}}, false, false},
      {"duplicate", 0x7FFC, 0, pad + "D0312", {{33, 12, 3}}, true, false},
      {"over the maximum", 0x7FFC, 0, pad + "K0102", {{33, 2, 1}, {21, 0, 0}}, false, false},
      {"short duplicate", 0x7FFC, 0, "K", {{33, 0, 0}, {21, 0, 0}}, false, false},
      {"forced close", 0x7FFD, 0, "", {{22, 0, 0}}, false, false},
      {"0x7FFF", 0x7FFF, 0, "", {}, true, false},
      {"low half not 0", 0x7FFD, 1, "", {}, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new controller for each case, because a reconnect forbidden by one packet is state that
    // the next case must not inherit. The parsers have to be registered again, as in SetUp.
    controller_ = std::make_unique<CZvkNetMngCtrlEx>();
    controller_->SetNotifyParser(&api_);
    controller_->SetParser(3, &api_);
    controller_->SetParser(5, &client_);
    api_.notices.clear();
    api_.connects.clear();
    client_.replies.clear();
    ASSERT_TRUE(ConnectBoth());
    // Window id 5 sends a dispatched packet to client_, where it is counted along with the marker:
    // 2 replies if dispatched, otherwise 1.
    server_->SendSystemPacket(c.high, c.low, Text(c.body), 5);
    ASSERT_TRUE(Marker());
    EXPECT_EQ(api_.notices, c.notices);
    EXPECT_EQ(controller_->ReconnectAllowed(), c.reconnectAllowed);
    EXPECT_EQ(client_.replies.size(), c.dispatched ? 2u : 1u);
    controller_->Close();
    // The next round's ConnectBoth needs exactly one connection on the server, so this one must be
    // gone first.
    ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return server_->TrConnectionCount() == 0; }));
  }
}

TEST_F(ControllerTest, ForcedCloseThenLossEndsTheSessionWithoutReconnecting) {
  // The TR channel alone, so that its loss follows the packet in the order the server sent them.
  ASSERT_EQ(controller_->Connect(kLoopback, server_->TrPort(), 1, "", 0, 1, 1), 1);
  // The client's side is up before the server has taken the connection: a packet sent before
  // that would go nowhere.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] {
    return !api_.connects.empty() && server_->TrConnectionCount() == 1;
  }));
  server_->SendSystemPacket(0x7FFD, 0);
  server_->CloseConnections();
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return api_.notices.size() >= 2; }));
  // Notice 22 is the forced close and 25 the end of the session. Notice 34, which a loss gives
  // when reconnecting is allowed, must not appear.
  EXPECT_EQ(api_.NoticeCodes(), (std::vector<int>{22, 25}));
  EXPECT_FALSE(controller_->IsReConnecting());
  // Three times the 10 seconds of the reconnect timer, so a timer set by mistake would have fired.
  loop_.Advance(std::chrono::seconds(30));
  EXPECT_EQ(server_->AcceptedCount(), 1u);
}

TEST_F(ControllerTest, LossReconnectsAndThreeFailedStartsEndTheSession) {
  ASSERT_TRUE(ConnectBoth());
  const uint16_t trPort = server_->TrPort();
  server_->CloseConnections();
  // Both channels report the loss: one notice 34, one reconnect timer.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !api_.notices.empty(); }));
  loop_.RunPending();  // the second channel's loss, posted before its thread was joined
  EXPECT_EQ(api_.NoticeCodes(), std::vector<int>{34});
  EXPECT_TRUE(controller_->IsReConnecting());

  // One millisecond short of the 10 seconds, to pin the timer's exact period.
  loop_.Advance(std::chrono::milliseconds(9999));
  EXPECT_EQ(server_->AcceptedCount(), 1u);
  loop_.Advance(std::chrono::milliseconds(1));  // timer 1000 reconnects, asynchronously
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] {
    // The reconnect has to show on both sides: a second connect notice and a second accepted TR
    // connection.
    return api_.connects.size() == 2 && server_->AcceptedCount() == 2;
  }));
  EXPECT_FALSE(controller_->IsReConnecting());
  EXPECT_EQ(trPort, server_->TrPort());

  // Now the server goes: every start is refused.
  server_.reset();
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return api_.notices.size() == 2; }));
  EXPECT_EQ(api_.NoticeCodes(), (std::vector<int>{34, 34}));
  // Each round lets the timer fire once and then waits in real time for the refused connect to be
  // counted. The wait is needed before the next Advance, because the timer is set again only when
  // the failure has come in.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    loop_.Advance(std::chrono::seconds(10));
    ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return controller_->RetryCount() == attempt; }));
  }
  // Failed starts are counted without a notice, so the list still holds the two losses.
  EXPECT_EQ(api_.notices.size(), 2u);
  // The fourth firing finds three failed starts and ends the session with notice 25 instead of
  // trying again.
  loop_.Advance(std::chrono::seconds(10));
  EXPECT_EQ(api_.NoticeCodes(), (std::vector<int>{34, 34, 25}));
  // The flag stays set after giving up, unlike after a forced close, where it was never set.
  EXPECT_TRUE(controller_->IsReConnecting());
}

TEST_F(ControllerTest, OwnCloseGivesNoNoticeAndSendsTheTermination) {
  ASSERT_TRUE(ConnectBoth());
  EXPECT_EQ(controller_->Close(), 1);
  EXPECT_FALSE(controller_->IsTrConnected());
  // The termination packet reaches the server even though Close has already returned.
  ASSERT_TRUE(WaitPackets(1));
  const auto packets = server_->Packets();
  EXPECT_EQ(packets[0].High, 0x7FFB);
  EXPECT_EQ(packets[0].Low, 0);
  EXPECT_EQ(packets[0].WindowID, 0);
  EXPECT_EQ(packets[0].Body, Bytes(4, 0));
  // What the closed channels still posted is dropped.
  loop_.RunPending();
  // Long enough for three periods of the reconnect timer, so the accepted count of 1 below shows
  // that an own close sets none.
  loop_.Advance(std::chrono::seconds(30));
  EXPECT_TRUE(api_.notices.empty());
  // Sending after Close fails by its return value.
  EXPECT_EQ(controller_->SendData(760024, 5, "x", 1), 0);
  EXPECT_EQ(server_->AcceptedCount(), 1u);
}

TEST_F(ControllerTest, DestructionWhileConnectedReleasesWhatIsQueued) {
  ASSERT_TRUE(ConnectBoth());
  for (int i = 0; i < 5; ++i) server_->SendReply(760024, 5, Text("pending"));
  // Queued by the receive thread, never taken off by the window (the loop does not run).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (controller_->BufferQueue().GetCount() < 5 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(controller_->BufferQueue().GetCount(), 5);
  controller_.reset();  // no delivery, no leak
  EXPECT_TRUE(client_.replies.empty());
  // Destroying a connected controller sends the same termination packet as Close.
  ASSERT_TRUE(WaitPackets(1));
  EXPECT_EQ(server_->Packets()[0].High, 0x7FFB);
  // Messages posted for the destroyed window may still be in the loop, and running them must do no
  // harm.
  loop_.RunPending();
}

TEST_F(ControllerTest, SendErrorShowsTheBox) {
  ASSERT_TRUE(ConnectBoth());
  server_.reset();  // the peer goes; sending soon fails with a broken pipe
  // The first sends can still succeed, because the system accepts the bytes before it learns that
  // the peer is gone. Hence up to 50 tries, ending at the first failure.
  int result = 1;
  for (int i = 0; i < 50 && result == 1; ++i) result = controller_->SendData(1, 5, "x", 1);
  EXPECT_EQ(result, 0);
  const auto messages = settings_.Dialogs().Messages();
  // The loop stops at the failing send, so one failure must give exactly one box.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text.rfind("socket send error - code[", 0), 0u);
  EXPECT_NE(messages[0].text.find("size[17]  [* "), std::string::npos);
  EXPECT_EQ(messages[0].text.back(), ']');
}

// A real-time parser that decodes each record into an object of the latest-value store.
class StoreParser : public RecordingParser {
 public:
  // Walks the records of a frame. Byte 14 holds the record count and the records start at offset
  // 16. In a record, byte 0 is its length, byte 5 the type of the object to create, and the 12
  // bytes from offset 6 are the key in the store.
  intptr_t ParseData(char* data, int length, void* context) override {
    auto* receive = static_cast<ZvkReceiveContext*>(context);
    const int records = data[14];
    int at = 16;
    for (int r = 0; r < records; ++r) {
      CZvkAUTONetBuffer* object = CreateAUTONetBuffer(static_cast<uint8_t>(data[at + 5]));
      object->AddRef();
      receive->pStore->Put(std::string(data + at + 6, 12), object);
      // The record's own length leads to the next one, read as unsigned so that lengths above 127
      // do not step backwards.
      at += static_cast<uint8_t>(data[at]);
    }
    (void)length;
    // Tells the caller that the data is in the store, so the frame is not queued and only the
    // delivery timer is asked for.
    return kToStore;
  }
};

TEST_F(ControllerTest, RealtimeFramesReachTheParserAndTheStoreIsBatched) {
  StoreParser realtime;
  controller_->SetParser(0, &realtime);
  ASSERT_TRUE(ConnectBoth());
  // Two frames of one key and one of another, in small segments: one delivery per key, after
  // 100 ms, the newest object of each key.
  Bytes stream;
  // The first two frames share the key that RealtimeFrame writes. The third gets twelve letters B
  // at offset 22, which is the 16-byte header plus 6, and so a key of its own.
  for (uint8_t autoId : {0x42, 0x74, 0x43}) {
    Bytes frame = RealtimeFrame(1, 20, autoId);
    if (autoId == 0x43) std::memset(frame.data() + 16 + 6, 'B', 12);
    stream.insert(stream.end(), frame.begin(), frame.end());
  }
  // Segments of 13 bytes are shorter than the 16-byte header, so no header arrives in one piece.
  server_->SendRealtimeRaw(stream, 13);
  ASSERT_TRUE(
      RunUntil(loop_.Loop(), [&] { return controller_->LatestValueStore().EntryCount() == 2; }));
  ASSERT_TRUE(
      RunUntil(loop_.Loop(), [&] { return controller_->LatestValueStore().TimerArmed() == 1; }));
  // The armed flag can be set before the window has started its timer. If the clock were advanced
  // in between, the 100 ms would pass without a timer to fire.
  ASSERT_TRUE(zvknet_testing::WaitDispatchTimer(loop_.Loop(), controller_->GetSafeHwnd(),
                                                CZvkNetMngCtrlEx::kTimerDispatch,
                                                CZvkNetMngCtrlEx::kDispatchMs));
  EXPECT_TRUE(realtime.autoTypes.empty());
  loop_.Advance(std::chrono::milliseconds(100));
  // 0x74 has replaced 0x42 under the shared key, and 0x43 follows as the second key.
  EXPECT_EQ(realtime.autoTypes, (std::vector<int>{0x74, 0x43}));
  EXPECT_EQ(controller_->LatestValueStore().TimerArmed(), 0);
  // With the store delivered and the flag cleared, a further second must bring nothing more.
  loop_.Advance(std::chrono::seconds(1));
  EXPECT_EQ(realtime.autoTypes.size(), 2u);
}

}  // namespace

namespace {

// Binds to port 0 so that the system picks a free UDP port, reads the number back and releases it
// for the controller to bind.
uint16_t FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t size = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  ::close(fd);
  return ntohs(address.sin_port);
}

TEST_F(ControllerTest, UdpRealtimeChannelComesUpWithTheFirstDatagram) {
  RecordingParser realtime;
  controller_->SetParser(0, &realtime);
  const uint16_t port = FreeUdpPort();
  // The 0 after the real-time port selects UDP where the other tests pass 1 for TCP, and the final
  // 0 makes the connect asynchronous.
  ASSERT_EQ(controller_->Connect(kLoopback, server_->TrPort(), 1, kLoopback, port, 0, 0), 1);
  // The connect notice comes before a datagram has been sent, so it does not depend on real-time
  // traffic.
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !api_.connects.empty(); }));

  const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  // One datagram carries the whole frame, so the parser should see exactly these bytes.
  const Bytes frame = RealtimeFrame(2, 10);
  ASSERT_EQ(
      ::sendto(sender, frame.data(), frame.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)),
      static_cast<ssize_t>(frame.size()));
  ::close(sender);
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return !realtime.Frames().empty(); }));
  EXPECT_EQ(realtime.Frames()[0], frame);
}

}  // namespace
