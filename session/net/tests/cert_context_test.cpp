/*
 * Tests the controller's certificate context: choosing a certificate in a scripted dialog,
 * restoring it from a password or a kept session value, signing outgoing requests and the login
 * packet, and reading the MAC address. One certificate store is shared by the whole suite, while
 * each test gets its own controller, tables and dialog. The store folder, dialog and network
 * folder are global settings of the certificate client, so SetUp and the tests set them and
 * TearDown resets them. Signing tests must restore a certificate first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/text.h"
#include "session/net/cert_context.h"
#include "session/net/config.h"
#include "session/net/net_mng_ctrl.h"
#include "session/net/packet.h"
#include "session/net/security_table.h"
#include "session/net/tests/net_test_support.h"
#include "session/net_buffer.h"
#include "standins/certclient/certclient.h"
#include "testing/peers/brokerserver/test_certificates.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace {

using tavu_testing::RunUntil;
using tavu_testing::TestCertificates;
using zvknet_testing::Bytes;
using zvknet_testing::LoopbackBrokerServer;
using zvknet_testing::RecordingParser;
using Answer = certclient::HeadlessCertificateDialog::Answer;

class CertContextTest : public ::testing::Test {
 protected:
  // One store for the suite: key generation is the slow part.
  static void SetUpTestSuite() {
    folder_ = new tavu_testing::TempFolder();
    certificates_ = new TestCertificates(folder_->Path() / "store");
    users_ = new TestCertificates::StandardUsers(certificates_->AddStandardUsers());
  }
  static void TearDownTestSuite() {
    // Deleted in reverse order of creation, since the store lies inside the folder.
    delete users_;
    delete certificates_;
    delete folder_;
  }
  void SetUp() override {
    sk_standin_SetStoreFolder(certificates_->Store().c_str());
    certclient::SetCertificateDialog(&dialog_);
    ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "table"));
    // Each line gives a request number and its signing mode. 760026 is left out on purpose, as the
    // request that must go out unsigned.
    ASSERT_TRUE(
        platform::WriteFileAtomic(base_.Path() / "table" / "certify.tbl", "760024 2\n760025 1\n"));
    ASSERT_EQ(certify_.LoadTable(u"table\\certify.tbl"), 1);
    controller_ = std::make_unique<CZvkNetMngCtrlEx>();
    controller_->SetNotifyParser(&api_);
    controller_->SetParser(3, &api_);
    controller_->SetSecurityTables(&certify_, &encrypt_);
    SetUser(users_->user);
  }
  void TearDown() override {
    // The controller goes first, while the dialog and store are still set. Afterwards the global
    // pointer to dialog_ is cleared, because dialog_ dies with the fixture.
    controller_.reset();
    certclient::SetCertificateDialog(nullptr);
    sk_standin_SetStoreFolder(nullptr);
    sk_standin_SetNetClassFolder(nullptr);
  }

  CZvkCertContext& Context() { return controller_->Certificate(); }
  void SetUser(const TestCertificates::User& user, int code = 1) {
    ZvkCertUser info;
    // The trailing spaces make every later DN comparison prove that padding is ignored.
    info.dn = platform::Utf8ToUtf16(user.subject) + u"   ";
    info.certificateCode = code;
    info.userId = u"qzsuser";
    info.runLevel = "00";
    Context().SetUser(info);
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& m : settings_.Dialogs().Messages()) texts.push_back(m.text);
    return texts;
  }
  std::string LogText() const {
    std::string text;
    std::error_code error;
    // With an error code passed in, a missing log folder gives an empty text instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(base_.Path() / "log", error)) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      std::u16string wide;
      // The log is UTF-16 with the low byte first: bytes 4D D6 become U+D64D. Going through
      // uint8_t keeps bytes above 7F from being sign-extended.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                             static_cast<uint8_t>(bytes[i + 1]) << 8));
      text += platform::Utf16ToUtf8(wide);
    }
    return text;
  }

  static tavu_testing::TempFolder* folder_;
  static TestCertificates* certificates_;
  static TestCertificates::StandardUsers* users_;
  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempFolder base_;
  zvknet_testing::NetTestSettings settings_{base_.Path()};
  certclient::HeadlessCertificateDialog dialog_;
  CZvkCertyEncyptTable certify_;
  CZvkCertyEncyptTable encrypt_;
  RecordingParser api_;
  std::unique_ptr<CZvkNetMngCtrlEx> controller_;
};

tavu_testing::TempFolder* CertContextTest::folder_ = nullptr;
TestCertificates* CertContextTest::certificates_ = nullptr;
TestCertificates::StandardUsers* CertContextTest::users_ = nullptr;

TEST_F(CertContextTest, TheChoiceGivesTheDnOrTheMessageOfItsFailure) {
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    bool emptyStore;
    int result;
    std::string dn;
    std::string message;  // the start of the one message box, or none
    bool identity;
  };
  // An answer holds the cancel flag, the position of the certificate and the password: {false, 1,
  // "other-pass"} picks the other issuer's. That choice succeeds as well, but leaves the identity
  // text empty.
  const Case kCases[] = {
      {"the user's certificate",
       {{false, 0, "right-pass"}},
       false,
       1,
       users_->user.subject,
       "",
       true},
      {"a certificate of another issuer",
       {{false, 1, "other-pass"}},
       false,
       1,
       users_->other.subject,
       "",
       false},
      {"cancelled", {{true, 0, ""}}, false, 0, "", "공인인증 선택을 취소하였습니다.", false},
      {"wrong password",
       {{false, 0, "wrong"}},
       false,
       CZvkCertContext::kSelectWrongPassword,
       "",
       "[",
       false},
      {"no certificate", {}, true, CZvkCertContext::kSelectError, "", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Message boxes add up over the cases, so the earlier ones are cut off before checking.
    const size_t before = Messages().size();
    dialog_ = {};
    dialog_.answers = c.answers;
    tavu_testing::TempFolder empty;
    sk_standin_SetStoreFolder(c.emptyStore ? empty.Path().c_str() : certificates_->Store().c_str());
    // Cleared first, so that finding 1 afterwards proves the call set it, even when the choice was
    // cancelled or failed.
    certify_.SetCertify(0);
    std::u16string dn;
    EXPECT_EQ(Context().InitCertificate(u"service-key", dn), c.result);
    EXPECT_EQ(certify_.GetCertify(), 1);
    EXPECT_EQ(platform::Utf16ToUtf8(dn), c.dn);
    auto messages = Messages();
    messages.erase(messages.begin(), messages.begin() + static_cast<long>(before));
    if (c.result == 1) {
      EXPECT_TRUE(messages.empty());
      EXPECT_EQ(Context().SessionValue().size(), 32u);
      EXPECT_EQ(Context().IdentityText().empty(), !c.identity);
    } else if (c.emptyStore) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_NE(messages[0].find(" [2500]"), std::string::npos);
    } else {
      ASSERT_EQ(messages.size(), 1u);
      // rfind at position 0 tests for a prefix, because the rest of the text may vary.
      EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
    }
  }
}

TEST_F(CertContextTest, RestoreByPasswordOrStoredValueChecksTheUsersDn) {
  ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "log"));
  controller_->EnableNetLog(true);
  // The session values of two choices, as the login controller would have kept them.
  dialog_.answers = {{false, 1, "other-pass"}, {false, 0, "right-pass"}};
  std::u16string dn;
  ASSERT_EQ(Context().InitCertificate(u"k", dn), 1);
  const std::string otherValue = Context().SessionValue();
  ASSERT_EQ(Context().InitCertificate(u"k", dn), 1);
  const std::string userValue = Context().SessionValue();

  const TestCertificates::User* user = &users_->user;
  const TestCertificates::User* expired = &users_->expired;
  struct Case {
    const char* name;
    const TestCertificates::User* user;
    int code;
    std::u16string password;
    int certificateLogin;
    std::string value;
    int result;
  };
  // With certificate login 1 the kept session value is used and the password stays empty. A value
  // from the other certificate opens it, but its DN is not the user's, so it is refused. Code 0
  // succeeds with neither password nor value.
  const Case kCases[] = {
      {"user without certificate", user, 0, u"", 0, "", 1},
      {"password", user, 1, u"right-pass", 0, "", 1},
      {"stored value", user, 1, u"", 1, userValue, 1},
      {"stored value of another user", user, 1, u"", 1, otherValue,
       CZvkCertContext::kNotTheUsersCertificate},
      {"wrong password", user, 1, u"wrong", 0, "", CZvkCertContext::kRestoreWrongPassword},
      {"expired", expired, 1, u"e", 0, "", CZvkCertContext::kRestoreUnusable},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUser(*c.user, c.code);
    Context().SetSessionValue(c.value);
    EXPECT_EQ(Context().RestoreCertificate(u"service-key", c.password, c.certificateLogin),
              c.result);
    // The certify flag follows the user's code, not the outcome: it is 1 even after a wrong
    // password.
    EXPECT_EQ(certify_.GetCertify(), c.code);
  }
  ZvkCertUser nobody = Context().User();
  nobody.dn = u"CN=nobody,C=KR";
  Context().SetUser(nobody);
  EXPECT_EQ(Context().RestoreCertificate(u"k", u"right-pass", 0),
            CZvkCertContext::kRestoreNoCertificate);
  // Unlike a choice, a failed restore reports through its result alone and shows no message box.
  EXPECT_TRUE(Messages().empty());

  const std::string log = LogText();
  // Checked first, since the searches below would also succeed on an empty log.
  EXPECT_NE(log.find("[RestoreCertificate] result = -119"), std::string::npos);
  for (const std::string& secret :
       {std::string("right-pass"), userValue, otherValue, std::string("홍길동")})
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(CertContextTest, MarkedRequestsGoOutSignedInTheirMode) {
  ASSERT_EQ(Context().RestoreCertificate(u"k", u"right-pass", 0), 1);
  LoopbackBrokerServer server;
  ASSERT_EQ(controller_->Connect("127.0.0.1", server.TrPort(), 1, "", 0, 1, 1), 1);
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return server.TrConnectionCount() == 1; }));
  const std::string order = "order body";
  // By the table, 760024 goes out in mode 2, 760025 in mode 1 and 760026 unchanged.
  for (int tr : {760024, 760025, 760026})
    ASSERT_EQ(controller_->SendRequest(tr, 5, order.data(), static_cast<int>(order.size())), 1);
  ASSERT_TRUE(RunUntil(loop_.Loop(), [&] { return server.PacketCount() == 3; }));
  const auto packets = server.Packets();
  Bytes content;
  EXPECT_EQ(packets[0].Flags, zvknet::kFlagSignedMode2);
  EXPECT_TRUE(certificates_->VerifySignedData(packets[0].Body, content));
  EXPECT_EQ(std::string(content.begin(), content.end()), order);
  EXPECT_EQ(packets[1].Flags, zvknet::kFlagSignedMode1);
  // Emptied so that the second check cannot pass on the content left by the first.
  content.clear();
  // A bare signature is checked against a certificate supplied here, while the signed data above
  // needs none passed in.
  EXPECT_TRUE(
      TestCertificates::VerifyBareSignature(packets[1].Body, users_->user.certificate, content));
  EXPECT_EQ(std::string(content.begin(), content.end()), order);
  EXPECT_EQ(packets[2].Flags, 0);
  EXPECT_EQ(std::string(packets[2].Body.begin(), packets[2].Body.end()), order);

  std::vector<uint8_t> out;
  // Mode 3 does not exist for signing, so the call must refuse it.
  EXPECT_FALSE(Context().SignBody(3, packets[2].Body.data(), 3, out));
}

TEST_F(CertContextTest, TheLoginSignatureIsTheSignedUserIdOrN) {
  ASSERT_EQ(Context().RestoreCertificate(u"k", u"right-pass", 0), 1);
  CZvkNetBufferEx packet;
  packet.Allocate(20000);
  // Appends 'Y' and then the signed user id, so the signature starts at the second byte.
  Context().AppendLoginSignature(packet);
  ASSERT_GT(packet.m_nLength, 1);
  EXPECT_EQ(packet.m_pData[0], 'Y');
  Bytes content;
  EXPECT_TRUE(certificates_->VerifySignedData(
      Bytes(packet.m_pData + 1, packet.m_pData + packet.m_nLength), content));
  EXPECT_EQ(std::string(content.begin(), content.end()), "qzsuser");

  // With the flag off the packet gets the single byte 'N', although the restored certificate is
  // still there.
  certify_.SetCertify(0);
  CZvkNetBufferEx unsignedPacket;
  unsignedPacket.Allocate(16);
  Context().AppendLoginSignature(unsignedPacket);
  ASSERT_EQ(unsignedPacket.m_nLength, 1);
  EXPECT_EQ(unsignedPacket.m_pData[0], 'N');
}

TEST_F(CertContextTest, MacAddressInUpperCaseOrEmpty) {
  tavu_testing::TempFolder net;
  std::filesystem::create_directories(net.Path() / "eth0");
  // Follows the layout of the system's network folder, one directory per interface with an address
  // file. The colons and the newline must go, which leaves 12 digits.
  std::ofstream(net.Path() / "eth0" / "address") << "3c:22:fb:01:ab:cd\n";
  sk_standin_SetNetClassFolder(net.Path().c_str());
  std::u16string mac = u"old";
  EXPECT_EQ(Context().GetMacAddress(mac), 1);
  EXPECT_EQ(mac, u"3C22FB01ABCD");
  tavu_testing::TempFolder none;
  sk_standin_SetNetClassFolder(none.Path().c_str());
  // No interface is still a success; the value of the first call must be cleared, not kept.
  EXPECT_EQ(Context().GetMacAddress(mac), 1);
  EXPECT_EQ(mac, u"");
}

}  // namespace
