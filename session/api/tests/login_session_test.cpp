/*
 * Runs whole logins of the API manager against the loopback broker and checks both ends: what the
 * server received, and which notices and results the host got. The first group uses simulated
 * servers, where no certificate is needed, and covers reconnection, repeated logins and refused
 * ones. RealServerLoginTest adds a certificate store shared by its tests and scripted replies to
 * the fixed queries. Time is virtual, so a test that needs a reconnect has to advance the loop by
 * the reconnect interval itself.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files.h"
#include "platform/text.h"
#include "session/api/tests/api_test_support.h"
#include "session/codes/code.h"
#include "session/net/auto_mng.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/security_table.h"
#include "session/user/user_info.h"
#include "standins/certclient/certclient.h"
#include "testing/peers/brokerserver/test_certificates.h"

namespace {

using tavu_testing::DownloadFile;
using tavu_testing::LoopbackBrokerServer;
using tavu_testing::TestCertificates;
using zvkapi_testing::ApiFixture;
using zvkapi_testing::Bytes;
namespace lp = tavu_testing::login_phase;

// A file that cannot be opened gives empty bytes, not an error; the later check that codes were
// loaded would then fail.
Bytes FixtureBytes(const char* name) {
  std::ifstream in(std::string(CODES_FIXTURES_DIR) + "/table/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The range must lie inside the body, which is why the tests assert the body's size before they
// cut pieces out of it.
std::string BodyText(const Bytes& body, size_t at, size_t n) {
  return std::string(body.begin() + static_cast<long>(at),
                     body.begin() + static_cast<long>(at + n));
}

// A loopback port that refuses connections (bound, nobody listens) until Listen.
class ShutPort {
 public:
  ShutPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // The port stays 0, so the kernel picks a free one at bind, and getsockname reads back which.
    // Without a listen call, connects to it are refused.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t size = sizeof(address);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~ShutPort() { ::close(fd_); }
  uint16_t Port() const { return port_; }
  // From now on connections come up (the kernel completes them; nobody needs to accept).
  bool Listen() { return ::listen(fd_, 8) == 0; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

class LoginSessionTest : public ApiFixture {
 protected:
  // A login whose reply names `port` for the session's TR channel; waits until the session
  // connect has failed and the host has had the notice of the lost connection.
  void LoginToSessionPort(uint16_t port) {
    // Only the session's TR port is changed. The login itself still goes to the scripted server
    // and succeeds, so the failure falls on the connect in OnFinishDownload.
    tavu_testing::LoginReplyFields reply;
    reply.netPort = port;
    reply.autoPort = server_.RealtimePort();
    script_.SetLoginReply(reply);
    ASSERT_EQ(manager_->QZS_Login(u"user01", u"secret", u"", 4, 0), 2);
    ASSERT_TRUE(Until([&] { return host_.Has(CZvkNetMngCtrlEx::kNoticeReconnecting); }));
    // Notice 31 is the finished download and 34 the lost connection. No login result may have come
    // yet, since the session is still being retried.
    EXPECT_EQ(host_.Codes(), (std::vector<int>{27, 28, 29, 30, 31, 34}));
    EXPECT_TRUE(host_.loginResults.empty());
  }
};

TEST_F(LoginSessionTest, ASessionPortThatRefusesForGoodEndsInTheStoppedLogin) {
  ShutPort shut;
  LoginToSessionPort(shut.Port());
  CZvkNetMngCtrlEx* session = manager_->SessionNetMng();
  ASSERT_NE(session, nullptr);
  // Each interval allows one more attempt. The login result stays owed through all of them, so the
  // host must not hear one yet.
  for (int attempt = 1; attempt <= CZvkNetMngCtrlEx::kMaxRetries; ++attempt) {
    SCOPED_TRACE(attempt);
    loop_.Advance(std::chrono::milliseconds(CZvkNetMngCtrlEx::kReconnectMs));
    ASSERT_TRUE(Until([&] { return session->RetryCount() == attempt; }));
    EXPECT_TRUE(host_.loginResults.empty());
  }
  // One more interval after the last allowed attempt makes the controller give up. Its notice, 25,
  // is the one on which OnSpecialInfo turns the owed result into kLoginStopped.
  loop_.Advance(std::chrono::milliseconds(CZvkNetMngCtrlEx::kReconnectMs));
  ASSERT_TRUE(Until([&] { return !host_.loginResults.empty(); }));
  EXPECT_EQ(host_.loginResults, std::vector<int>{CQZSOpenApiMng::kLoginStopped});
  EXPECT_EQ(host_.Codes(), (std::vector<int>{27, 28, 29, 30, 31, 34, 25}));
}

TEST_F(LoginSessionTest, ASessionPortThatRefusesAtFirstIsTriedAgainAndLogsIn) {
  ShutPort late;
  LoginToSessionPort(late.Port());
  // The next attempt now connects and the registration runs, so the owed result arrives as 0 and
  // no second notice 34 is added.
  ASSERT_TRUE(late.Listen());
  loop_.Advance(std::chrono::milliseconds(CZvkNetMngCtrlEx::kReconnectMs));
  ASSERT_TRUE(Until([&] { return !host_.loginResults.empty(); }));
  EXPECT_EQ(host_.loginResults, std::vector<int>{0});
  EXPECT_EQ(host_.Codes(), (std::vector<int>{27, 28, 29, 30, 31, 34}));
  EXPECT_FALSE(manager_->SessionNetMng()->IsReConnecting());
}

TEST_F(LoginSessionTest, PasswordLoginOnASimulatedServerReachesTheSessionAndReconnects) {
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "table"));
  // Lists 760, the first half of TR code 760100, so that the request further down goes out
  // encrypted.
  ASSERT_TRUE(platform::WriteFileAtomic(base_.Path() / "table" / "security.tbl", "760\n"));
  const Bytes master = FixtureBytes("master.tbl");
  DownloadFile file;
  file.id = 7;
  // The server's name uses a backslash; the file is expected below as master.tbl inside the table
  // folder. The content travels gzipped and must arrive unpacked.
  file.name = "table\\master.tbl";
  file.content = lp::Gzip(master);
  file.time = 1700000000;
  script_.SetFiles({file});
  // Four bytes come before the text, so that "data" stands at offset 20 of the frame that the host
  // receives.
  script_.SetTrReply(760100, Bytes{0, 0, 0, 0, 'd', 'a', 't', 'a'});

  ASSERT_TRUE(LoginSimulated());
  EXPECT_EQ(host_.loginResults, std::vector<int>{0});
  EXPECT_EQ(host_.Codes(), (std::vector<int>{27, 28, 29, 30, 31}));

  // The login request: id padded with NUL bytes, the password scrambled, the version code.
  const auto logins = PacketsOf(0x7FF2, 0);
  ASSERT_FALSE(logins.empty());
  const Bytes& request = logins[0].Body;
  // The offsets below add up to this size: the id at 2 to 9, the password from 10, and the last
  // four characters at 33 to 36.
  ASSERT_EQ(request.size(), 37u);
  EXPECT_EQ(BodyText(request, 2, 8), std::string("user01\0\0", 8));
  EXPECT_EQ(BodyText(request, 10, 6), platform::Utf16ToCp949(manager_->MakeXOR(u"secret")));
  EXPECT_NE(BodyText(request, 10, 6), "secret");
  EXPECT_EQ(BodyText(request, 33, 4), "315N");

  // The update run wrote the table, with the list's time stamp, and the code tables loaded.
  std::string written;
  ASSERT_TRUE(platform::ReadFileBytes(base_.Path() / "table" / "master.tbl", written));
  EXPECT_EQ(Bytes(written.begin(), written.end()), master);
  EXPECT_GT(manager_->QZS_GetCodeCount(201), 0);
  auto* first = static_cast<CZvkCode*>(manager_->QZS_GetCodeInfoByIndex(201, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(manager_->QZS_GetCodeInfo(first->m_szCode, 201), first);
  // Valid indexes end at count minus one, so the count itself must give null, as must a name that
  // no code has.
  EXPECT_EQ(manager_->QZS_GetCodeInfoByIndex(201, manager_->QZS_GetCodeCount(201)), nullptr);
  EXPECT_EQ(manager_->QZS_GetCodeInfoByName(std::u16string(51, u'x'), 201), nullptr);

  // Registration: blank-padded id, channel 'P', first registration, paired MAC text.
  ASSERT_TRUE(Until([&] { return !PacketsOf(0x7FF8, 0x7F).empty(); }));
  const auto registrations = PacketsOf(0x7FF8, 0x7F);
  ASSERT_EQ(registrations.size(), 1u);
  const Bytes& regist = registrations[0].Body;
  // The fixed part takes 100 bytes and is followed by two single characters, which is the least a
  // simulated registration can have.
  ASSERT_GE(regist.size(), 102u);
  EXPECT_EQ(BodyText(regist, 0, 8), "user01  ");
  EXPECT_EQ(regist[13], 'P');
  EXPECT_EQ(regist[48], 'f');
  EXPECT_EQ(BodyText(regist, 50, 3), "315");
  // The MAC text starts at offset 53, so its first colon, after two digits, is at 55.
  EXPECT_EQ(regist[55], ':');
  EXPECT_EQ(regist[100], 'N');
  EXPECT_EQ(regist.back(), 'N');
  EXPECT_FALSE(manager_->HasPasswords());

  // Simulated servers: no pricing queries, fixed flags; TR 760011 follows the result.
  EXPECT_EQ(manager_->FuturePricing(), (std::array<int32_t, 8>{1, 1, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(manager_->MarketAgree(), (std::array<int32_t, 3>{0, 1, 1}));
  EXPECT_TRUE(PacketsOf(865, 21).empty());
  ASSERT_TRUE(Until([&] { return !PacketsOf(760, 11).empty(); }));
  EXPECT_EQ(PacketsOf(760, 11)[0].Body, (Bytes{0, 0, 6, 0, 'u', 's', 'e', 'r', '0', '1'}));

  // A TR request goes out encrypted as security.tbl says; its reply reaches the host.
  CZvkNetBufferEx query;
  query.SetData("query", 5);
  ASSERT_EQ(manager_->QZS_Request(100, 760100, &query), 1);
  ASSERT_TRUE(Until([&] { return !host_.data.empty(); }));
  EXPECT_EQ(host_.data[0].first, 760100);
  EXPECT_EQ(BodyText(host_.data[0].second, 20, 4), "data");
  const auto sent = PacketsOf(760, 100);
  ASSERT_EQ(sent.size(), 1u);
  // The flag shows that the request was encrypted on the way, while the server's record holds the
  // body as plain text again.
  EXPECT_EQ(sent[0].Flags, 0x40);
  EXPECT_EQ(sent[0].Body, zvknet_testing::Text("query"));

  // Real-time registration and a frame through OnReceiveRealData.
  ASSERT_EQ(manager_->QZS_RealRegist(0x11, u"005930;;000660;"), 1);
  // The empty piece between the two separators and the one after the last are dropped.
  EXPECT_EQ(manager_->RealCodes(), (std::vector<std::u16string>{u"005930", u"000660"}));
  ASSERT_TRUE(Until([&] { return !server_.Registrations().empty(); }));
  server_.SendRealtimeRaw(LoopbackBrokerServer::RealtimeFrameOf(
      {LoopbackBrokerServer::RealtimeRecord(0x11, "005930", Bytes(200, '1'))}));
  ASSERT_TRUE(Until([&] { return !host_.realTypes.empty(); }));
  EXPECT_EQ(host_.realTypes[0], 0x11);

  // A lost session connection reconnects and registers again with 'r'.
  server_.CloseConnections();
  ASSERT_TRUE(Until([&] { return host_.Has(34); }));
  // A pass moves the clock by one reconnect interval and then lets the loop work. A wait that runs
  // out is no failure here; the assertion after the loop decides.
  for (int i = 0; i < 3 && host_.loginResults.size() < 2; ++i) {
    loop_.Advance(std::chrono::milliseconds(CZvkNetMngCtrlEx::kReconnectMs));
    Until([&] { return host_.loginResults.size() >= 2; });
  }
  // The second 0 comes from the registration that follows the reconnection, as a session that
  // comes back runs OnSendLoginData again.
  ASSERT_EQ(host_.loginResults, (std::vector<int>{0, 0}));
  ASSERT_TRUE(Until([&] { return PacketsOf(0x7FF8, 0x7F).size() == 2; }));
  const auto again = PacketsOf(0x7FF8, 0x7F);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].Body[48], 'r');

  // A second shutdown must succeed like the first. Afterwards the shared controller pointer is
  // cleared, and a real-time registration returns 0 because its manager is gone.
  EXPECT_EQ(manager_->QZS_Shutdown(), 1);
  EXPECT_EQ(manager_->QZS_Shutdown(), 1);
  EXPECT_EQ(CZvkNetMngCtrlEx::m_pNetMngCtrl, nullptr);
  EXPECT_EQ(manager_->SessionNetMng(), nullptr);
  EXPECT_EQ(manager_->QZS_RealRegist(0x11, u"005930"), 0);
}

TEST_F(LoginSessionTest, RepeatedLoginClosesTheOldSessionFirst) {
  ASSERT_TRUE(LoginSimulated());
  ASSERT_TRUE(Until([&] { return server_.RealtimeConnectionCount() == 1; }));
  ASSERT_EQ(manager_->QZS_Login(u"user01", u"secret", u"", 4, 0), 2);
  // The old controller and real-time manager went before the new login started.
  EXPECT_EQ(CZvkNetMngCtrlEx::m_pNetMngCtrl, nullptr);
  // Checked right after the call, before the loop runs again, so the old session must have been
  // closed inside QZS_Login itself.
  EXPECT_EQ(manager_->AutoMng(), nullptr);
  ASSERT_TRUE(Until([&] { return host_.loginResults.size() == 2; }));
  // The count returns to 1, not 2: the first session's real-time connection has ended and only the
  // new one is open.
  ASSERT_TRUE(Until([&] { return server_.RealtimeConnectionCount() == 1; }));
  EXPECT_EQ(CZvkNetMngCtrlEx::m_pNetMngCtrl, manager_->SessionNetMng());
}

TEST_F(LoginSessionTest, ErrorCharacterShowsItsBoxClosesTheLoginAndTellsTheHost) {
  struct Case {
    char result;
    const char* text;
  };
  const Case kCases[] = {{'C', "SignKorea CA 접속 error"},
                         {'s', "비밀번호 오류횟수 Reset Error"},
                         {'Z', "접속 오류입니다. 잠시후 다시 접속해 주십시오."}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.result);
    // Clears what the previous case recorded; otherwise its login result would satisfy the wait at
    // once.
    host_ = {};
    script_.SetLoginAnswer(lp::ErrorReplyBody(' ', c.result));
    const size_t boxes = settings_.Dialogs().Messages().size();
    ASSERT_EQ(manager_->QZS_Login(u"user01", u"secret", u"", 4, 0), 2);
    ASSERT_TRUE(Until([&] { return !host_.loginResults.empty(); }));
    EXPECT_EQ(host_.loginResults, std::vector<int>{CQZSOpenApiMng::kLoginStopped});
    // The dialog list keeps growing over the cases, so the check is for exactly one box more than
    // before this login.
    ASSERT_EQ(settings_.Dialogs().Messages().size(), boxes + 1);
    EXPECT_EQ(settings_.Dialogs().Messages().back().text, c.text);
    EXPECT_EQ(settings_.Dialogs().Messages().back().caption, "[Message : 1 ]");
    EXPECT_EQ(manager_->LoginNetMng(), nullptr);
    EXPECT_FALSE(manager_->HasPasswords());
  }
}

TEST_F(LoginSessionTest, ServerTextOfARefusedLoginGoesToTheHost) {
  struct Case {
    const char* text;
    bool capsLock;
    int code;
    std::u16string expected;
  };
  // Text that starts with [YYY] goes to the host unchanged as notice 114. Other text becomes 115
  // with two line breaks added, and a Caps Lock hint after them when the key is on.
  const Case kCases[] = {
      {"[YYY]점검 중입니다", false, 114, u"[YYY]점검 중입니다"},
      {"암호가 틀립니다", false, 115, u"암호가 틀립니다\n\n"},
      {"암호가 틀립니다", true, 115,
       u"암호가 틀립니다\n\nCaps Lock(대소문자 변환)키가 켜져 있습니다. 확인하십시오."}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    host_ = {};
    // Replaces the keyboard query for this case; TearDown puts the default settings back.
    ApiConfig().capsLockOn = [&] { return c.capsLock; };
    script_.SetLoginAnswer(lp::ErrorReplyBody(' ', 127, c.text));
    ASSERT_EQ(manager_->QZS_Login(u"user01", u"secret", u"", 4, 0), 2);
    ASSERT_TRUE(Until([&] { return host_.Has(c.code); }));
    EXPECT_EQ(host_.messages.back().text, c.expected);
    EXPECT_EQ(manager_->LoginNetMng(), nullptr);
    // A refusal with server text is told by its notice alone, unlike the error characters, which
    // also bring a login result.
    EXPECT_TRUE(host_.loginResults.empty());
  }
}

// Real servers: the certificate of the test store is restored, the user id signed, the
// confirmation answered; the registration waits for the pricing and agreement replies.
class RealServerLoginTest : public ApiFixture {
 protected:
  // The certificates are made once and shared by the suite's tests. The store lies inside the
  // temporary folder, so the folder is created first and deleted last.
  static void SetUpTestSuite() {
    folder_ = new tavu_testing::TempFolder();
    certificates_ = new TestCertificates(folder_->Path() / "store");
    users_ = new TestCertificates::StandardUsers(certificates_->AddStandardUsers());
  }
  static void TearDownTestSuite() {
    delete users_;
    delete certificates_;
    delete folder_;
  }
  void SetUp() override {
    // The base must run first: it creates the manager and sets a plain login reply, which the
    // reply below replaces with one that names the user's certificate.
    ApiFixture::SetUp();
    sk_standin_SetStoreFolder(certificates_->Store().c_str());
    tavu_testing::LoginReplyFields reply;
    reply.netPort = server_.TrPort();
    reply.autoPort = server_.RealtimePort();
    reply.certDN = users_->user.subject;
    reply.userCert = 1;
    script_.SetLoginReply(reply);
    script_.SetFixedQuery(760024, {"", "111", "101"});
    script_.SetFixedQuery(865021, {"Y", "Y", "N", "Y", "Y", "", "Y", "Y"});
  }
  void TearDown() override {
    // The base destroys the manager before the dialog and the store folder are taken away, so the
    // manager never runs without them.
    ApiFixture::TearDown();
    certclient::SetCertificateDialog(nullptr);
    sk_standin_SetStoreFolder(nullptr);
  }
  certclient::HeadlessCertificateDialog dialog_;
  static tavu_testing::TempFolder* folder_;
  static TestCertificates* certificates_;
  static TestCertificates::StandardUsers* users_;
};
tavu_testing::TempFolder* RealServerLoginTest::folder_ = nullptr;
TestCertificates* RealServerLoginTest::certificates_ = nullptr;
TestCertificates::StandardUsers* RealServerLoginTest::users_ = nullptr;

TEST_F(RealServerLoginTest, PasswordLoginConfirmsTheCertificateAndWaitsForTheFlags) {
  ASSERT_EQ(
      manager_->QZS_Login(u"user01", u"secret", platform::Utf8ToUtf16(users_->user.password), 2, 0),
      2);
  ASSERT_TRUE(Until([&] { return !host_.loginResults.empty(); }));
  EXPECT_EQ(host_.loginResults, std::vector<int>{0});
  EXPECT_EQ(manager_->IsMotu(), 0);
  // The confirmation carried the signature ('d': the issuer is not the one of 'h').
  bool confirmed = false;
  // Other packets share this code, so the kind in the first byte picks out the confirmation; empty
  // bodies are skipped before it is read.
  for (const auto& p : PacketsOf(0x7FF2, 0)) confirmed |= !p.Body.empty() && p.Body[0] == 'd';
  EXPECT_TRUE(confirmed);
  // API mode 0: only 760024 is waited for; its reply set the flags before the result.
  EXPECT_TRUE(PacketsOf(865, 21).empty());
  EXPECT_EQ(manager_->MarketAgree(), (std::array<int32_t, 3>{1, 1, 1}));
  EXPECT_EQ(manager_->QZS_GetForeignStockReal(87), 1);
  // Shows that the wait ended because the reply came, not because its time ran out.
  EXPECT_EQ(manager_->QueryDone()[3], 1);
  EXPECT_FALSE(manager_->HasPasswords());
}

TEST_F(RealServerLoginTest, RegistrationMessageDuringTheWaitRunsAfterTheFirstEnds) {
  ASSERT_EQ(
      manager_->QZS_Login(u"user01", u"secret", platform::Utf8ToUtf16(users_->user.password), 2, 0),
      2);
  ASSERT_TRUE(Until([&] { return host_.loginResults.size() == 1; }));
  // What the server had seen of registrations when each result came.
  std::vector<size_t> seen;
  // Set only after the first login, so its result is not counted. That login already sent one
  // registration, and the numbers below include it.
  host_.onLoginResult = [&] { seen.push_back(PacketsOf(0x7FF8, 0x7F).size()); };
  platform::PostMessage(manager_->GetSafeHwnd(), CQZSOpenApiMng::WM_SEND_LOGIN_DATA);
  platform::PostMessage(manager_->GetSafeHwnd(), CQZSOpenApiMng::WM_SEND_LOGIN_DATA);
  ASSERT_TRUE(Until([&] { return seen.size() == 2; }));
  // Not nested: the second registration went out only after the first one's result.
  EXPECT_EQ(seen, (std::vector<size_t>{2, 3}));
  EXPECT_EQ(PacketsOf(0x7FF8, 0x7F).back().Body[48], 'r');
}

TEST_F(RealServerLoginTest, CertificateLoginChoosesSignsAndRestoresFromTheSessionValue) {
  // One scripted answer for the certificate dialog: not cancelled, the first entry, and the
  // password of that certificate.
  dialog_.answers = {{false, 0, users_->user.password}};
  certclient::SetCertificateDialog(&dialog_);
  // This id selects the certificate login, so the user id and both passwords can stay out of the
  // call.
  ASSERT_EQ(manager_->QZS_Login(u"ZEN_BADGE_MODE", u"", u"", 2, 0), 2);
  EXPECT_EQ(manager_->IsCertLogin(), 1);
  ASSERT_TRUE(Until([&] { return !host_.loginResults.empty(); }));
  EXPECT_EQ(host_.loginResults, std::vector<int>{0});
  // The certificate request: kind 25, the chosen subject, 320 bytes.
  const auto logins = PacketsOf(0x7FF2, 0);
  ASSERT_FALSE(logins.empty());
  ASSERT_EQ(logins[0].Body.size(), 320u);
  EXPECT_EQ(logins[0].Body[0], 25);
  const std::string subject = platform::Utf8ToCp949(users_->user.subject);
  EXPECT_EQ(BodyText(logins[0].Body, 2, subject.size()), subject);
  // Notice 28, which the password logins receive, does not appear in a certificate login.
  EXPECT_EQ(host_.Codes(), (std::vector<int>{27, 29, 30, 31}));
}

TEST_F(RealServerLoginTest, CancelledCertificateChoiceIsReturnedToTheHost) {
  // The first value marks the choice as cancelled, so the index and the password are not used.
  dialog_.answers = {{true, 0, ""}};
  certclient::SetCertificateDialog(&dialog_);
  // The dialog runs inside the call, so the host gets the cancellation as the return value and no
  // loop has to run.
  EXPECT_LE(manager_->QZS_Login(u"ZEN_BADGE_MODE", u"", u"", 2, 0), 0);
  EXPECT_NE(manager_->LoginNetMng(), nullptr);
}

TEST_F(RealServerLoginTest, SigningFailureShowsTheMessageAndTellsTheHost) {
  // No certificate code: nothing is restored, so the user id cannot be signed.
  tavu_testing::LoginReplyFields reply;
  reply.netPort = server_.TrPort();
  reply.autoPort = server_.RealtimePort();
  script_.SetLoginReply(reply);
  ASSERT_EQ(manager_->QZS_Login(u"user01", u"secret", u"pw", 2, 0), 2);
  ASSERT_TRUE(Until([&] { return !host_.loginResults.empty(); }));
  EXPECT_EQ(host_.loginResults, std::vector<int>{CQZSOpenApiMng::kLoginStopped});
  ASSERT_FALSE(settings_.Dialogs().Messages().empty());
  EXPECT_EQ(settings_.Dialogs().Messages().back().caption, "쿠오렐증권 몰다인");
  EXPECT_EQ(manager_->LoginNetMng(), nullptr);
  // A login that could not sign must not send a confirmation at all.
  for (const auto& p : PacketsOf(0x7FF2, 0)) EXPECT_NE(p.Body[0], 'd');
}

TEST_F(RealServerLoginTest, RefusedConfirmationGivesItsNotice) {
  // The server answers the confirmation with status '5', which the host receives as notice 125
  // with its own text.
  script_.SetConfirmStatus('5');
  ASSERT_EQ(
      manager_->QZS_Login(u"user01", u"secret", platform::Utf8ToUtf16(users_->user.password), 2, 0),
      2);
  ASSERT_TRUE(Until([&] { return host_.Has(125); }));
  EXPECT_EQ(host_.messages.back().text, u"기타오류 인증서입니다.");
  EXPECT_EQ(manager_->LoginNetMng(), nullptr);
}

TEST_F(RealServerLoginTest, WrongCertificatePasswordStopsWithTheNegatedCode) {
  ASSERT_EQ(manager_->QZS_Login(u"user01", u"secret", u"wrong", 2, 0), 2);
  // No login result is waited for here; the closed login connection is the sign that the attempt
  // is over.
  ASSERT_TRUE(Until([&] { return manager_->LoginNetMng() == nullptr; }));
  ASSERT_FALSE(host_.messages.empty());
  // Only the sign is checked: certificate errors are negative and are negated for the host, so the
  // notice code must be above zero.
  EXPECT_GT(host_.messages.back().code, 0);
  EXPECT_EQ(host_.messages.back().text, u"공인인증 오류");
}

}  // namespace
