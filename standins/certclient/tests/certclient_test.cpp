/*
 * Exercises the certificate client through its exported C functions, against a store of generated
 * certificates on disk. The store is built once for the suite, while each test gets its own
 * scripted dialog, context and result area. A choice or a restore fills the result area,
 * presetting copies that match into the context, and the signing calls then work from the context.
 * The store folder, dialog, log sink and limits are settings of the library rather than of a
 * context, so they are set before each test, and the folders, dialog and sink are put back
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "standins/certclient/certclient.h"
#include "testing/peers/brokerserver/test_certificates.h"
#include "testing/temp_folder.h"

namespace {

using tavu_testing::TestCertificates;
using Bytes = TestCertificates::Bytes;

// The log sink is a plain function pointer without a user argument, so the captured lines have to
// live in a static that the tests can reach.
std::vector<std::string>& LogLines() {
  static std::vector<std::string> lines;
  return lines;
}
// Copies the text, so the library's pointer need not outlive the call.
void KeepLog(const char* line) { LogLines().push_back(line); }

// Static members hold the expensive store shared by the suite; the non-static ones are fresh for
// each test, since gtest builds a new fixture object every time.
class CertClientTest : public ::testing::Test {
 protected:
  // One store for the suite: key generation is the slow part.
  static void SetUpTestSuite() {
    // The store lives inside this folder, so the folder is created first and deleted last.
    folder_ = new tavu_testing::TempFolder();
    certificates_ = new TestCertificates(folder_->Path() / "store");
    users_ = new TestCertificates::StandardUsers(certificates_->AddStandardUsers());
    // The password is irrelevant here: this certificate is expected to be missing from the choice
    // because it carries no policy.
    TestCertificates::Options noPolicy;
    noPolicy.commonName = "정책없음()0000001";
    noPolicy.withPolicy = false;
    certificates_->AddUser("c-no-policy", "x", noPolicy);
    // Unlike the other odd entries, this one does appear in the choice; the mismatch between key
    // and certificate shows only after the password is given.
    TestCertificates::Options wrongKey;
    wrongKey.commonName = "다른키()0000002";
    wrongKey.wrongKey = true;
    wrongKey_ = new TestCertificates::User(certificates_->AddUser("d-wrong-key", "k", wrongKey));
    TestCertificates::Options plainKey;
    plainKey.commonName = "평문키()0000004";
    plainKey.plainKey = true;
    certificates_->AddUser("i-plain-key", "p", plainKey);
    // A store also holds what must be left out.
    const auto store = certificates_->Store();
    // A good key is copied beside the bad certificate, so the certificate alone can be the reason
    // for leaving the folder out.
    std::filesystem::create_directories(store / "f-corrupt");
    std::ofstream(store / "f-corrupt" / "cert.der") << "not a certificate";
    std::filesystem::copy_file(store / "a-user" / "key.p8", store / "f-corrupt" / "key.p8");
    // Both files are good copies; only the key's 0644 mode, readable by group and others, sets
    // this folder apart.
    std::filesystem::create_directories(store / "g-open-key");
    std::filesystem::copy_file(store / "a-user" / "cert.der", store / "g-open-key" / "cert.der");
    std::filesystem::copy_file(store / "a-user" / "key.p8", store / "g-open-key" / "key.p8");
    ::chmod((store / "g-open-key" / "key.p8").c_str(), 0644);
    std::filesystem::create_directories(store / "h-no-key");
    std::filesystem::copy_file(store / "a-user" / "cert.der", store / "h-no-key" / "cert.der");
  }
  static void TearDownTestSuite() {
    delete users_;
    delete wrongKey_;
    delete certificates_;
    delete folder_;
  }
  void SetUp() override {
    // Set again for each test because TearDown returns to the default store.
    sk_standin_SetStoreFolder(certificates_->Store().c_str());
    certclient::SetCertificateDialog(&dialog_);
    certclient::SetLogSink(KeepLog);
    LogLines().clear();
    ASSERT_EQ(sk_if_cert_InitContextApp(&context_, 0, 0), 0);
    // With a limit of 1 the first wrong password ends the choice; the table of choice failures
    // sets its own limits.
    sk_if_SetWrongPasswordLimit(1);
    sk_if_SetPolicyFilter(0x111, "1.2.410.200004.5.1.1.10;");
    // make_unique value-initialises the struct, so every text in it starts out empty.
    area_ = std::make_unique<SK_RESULT_AREA>();
  }
  void TearDown() override {
    // The library does not own the dialog, which is a member of this fixture, so the pointer must
    // be dropped before the fixture is destroyed.
    certclient::SetCertificateDialog(nullptr);
    certclient::SetLogSink(nullptr);
    sk_standin_SetStoreFolder(nullptr);
    sk_standin_SetNetClassFolder(nullptr);
  }

  // Maps a null answer to "(none)", so that a comparison fails readably instead of dereferencing
  // null.
  std::string Choose() {
    const char16_t* answer = SS_SetMatchedContextExt(area_.get(), "", "", "", kSkMatchChoose);
    return answer != nullptr ? platform::Utf16ToUtf8(answer) : "(none)";
  }
  // The DN crosses the interface in code page 949, while the tests write UTF-8. `secret` may be a
  // password or the session value of a key that is already unlocked.
  bool Restore(const std::string& dnUtf8, const std::string& secret) {
    const std::string dn = platform::Utf8ToCp949(dnUtf8);
    return SS_SetMatchedContextExt(area_.get(), dn.c_str(), nullptr, secret.c_str(),
                                   kSkMatchRestore) != nullptr;
  }
  std::string AreaSubject() const { return platform::Cp949ToUtf8(area_->szSubjectDN); }
  std::string LastError() const {
    const char* text = sk_if_GetLastErrorMsg();
    return text != nullptr ? platform::Cp949ToUtf8(text) : "";
  }

  static tavu_testing::TempFolder* folder_;
  static TestCertificates* certificates_;
  static TestCertificates::StandardUsers* users_;
  static TestCertificates::User* wrongKey_;
  certclient::HeadlessCertificateDialog dialog_;
  SK_CERT_CONTEXT context_{};
  std::unique_ptr<SK_RESULT_AREA> area_;
};

tavu_testing::TempFolder* CertClientTest::folder_ = nullptr;
TestCertificates* CertClientTest::certificates_ = nullptr;
TestCertificates::StandardUsers* CertClientTest::users_ = nullptr;
TestCertificates::User* CertClientTest::wrongKey_ = nullptr;

TEST_F(CertClientTest, TheChoiceListsOnlySoundCertificatesOfThePolicy) {
  dialog_.answers = {{false, 0, "right-pass"}};
  EXPECT_EQ(Choose(), "result=ok");
  ASSERT_EQ(dialog_.shown.size(), 1u);
  // The order matters to other tests, which choose by index: 0 is the user, 1 the other user, 2
  // the wrong key and 3 the expired one.
  EXPECT_EQ(dialog_.shown[0],
            (std::vector<std::string>{users_->user.subject, users_->other.subject,
                                      wrongKey_->subject, users_->expired.subject}));
  EXPECT_EQ(users_->user.subject, "CN=홍길동()0012345,OU=QZS,O=CrossCert,C=KR");
  EXPECT_EQ(AreaSubject(), users_->user.subject);
  // 32 characters plus the terminator fill the 33-byte field exactly.
  EXPECT_EQ(std::strlen(area_->szSessionValue), 32u);
  EXPECT_EQ(Bytes(area_->certificate, area_->certificate + area_->nCertificateLength),
            users_->user.certificate);
  // Every left-out folder has its line; no line holds a password.
  std::string log;
  for (const std::string& line : LogLines()) log += line + "\n";
  for (const char* folder : {"f-corrupt", "g-open-key", "h-no-key", "i-plain-key"})
    EXPECT_NE(log.find(folder), std::string::npos) << folder;
  EXPECT_NE(log.find("readable by other users"), std::string::npos);
  EXPECT_NE(log.find("not an encrypted key"), std::string::npos);
  EXPECT_EQ(log.find("right-pass"), std::string::npos);
}

TEST_F(CertClientTest, AHeadlessHostWithoutADialogGetsTheCancelledAnswer) {
  certclient::SetCertificateDialog(nullptr);
  EXPECT_EQ(Choose(), "result=nok");
  EXPECT_EQ(sk_if_GetLastErrorCode(), kSkErrorCancelled);
}

TEST_F(CertClientTest, ChoiceFailuresGiveTheirCodes) {
  struct Case {
    const char* name;
    int limit;
    std::vector<certclient::HeadlessCertificateDialog::Answer> answers;
    std::string answer;
    int code;
    // How many times the dialog must have been shown, which tells a retry from an immediate
    // failure.
    size_t asked;
  };
  const Case kCases[] = {
      {"cancelled", 1, {{true, 0, ""}}, "result=nok", kSkErrorCancelled, 1},
      {"wrong password at the limit",
       1,
       {{false, 0, "wrong"}},
       "result=nok",
       kSkErrorWrongPassword,
       1},
      {"second try within the limit",
       2,
       {{false, 0, "wrong"}, {false, 0, "right-pass"}},
       "result=ok",
       0,
       2},
      {"key of another certificate", 1, {{false, 2, "k"}}, "result=nok", kSkErrorNoCertificate, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Assigning in place clears the answers, position and records of the previous case while the
    // pointer registered in SetUp stays valid.
    dialog_ = {};
    dialog_.answers = c.answers;
    sk_if_SetWrongPasswordLimit(c.limit);
    EXPECT_EQ(Choose(), c.answer);
    // The third case follows one that left 2417, so its expected 0 also shows that a success
    // resets the code.
    EXPECT_EQ(sk_if_GetLastErrorCode(), c.code);
    EXPECT_EQ(dialog_.shown.size(), c.asked);
    if (c.code != 0) {
      EXPECT_FALSE(LastError().empty());
    }
    if (c.asked == 2 && dialog_.errors.size() == 2) {
      EXPECT_FALSE(dialog_.errors[1].empty());
    }
  }
}

TEST_F(CertClientTest, RestoreByPasswordOrSessionValue) {
  dialog_.answers = {{false, 1, "other-pass"}};
  ASSERT_EQ(Choose(), "result=ok");
  // Copied out now, because each case below wipes the area that holds it.
  const std::string otherValue = area_->szSessionValue;
  struct Case {
    const char* name;
    std::string dn;
    std::string secret;
    bool ok;
    int code;
    std::string subject;
  };
  // The first DN has a space after each comma and must still match the subject written without
  // them. The second case passes the user's DN with the other user's session value, and the
  // session value wins.
  const Case kCases[] = {
      {"by password", "CN=홍길동()0012345, OU=QZS, O=CrossCert, C=KR", "right-pass", true, 0,
       users_->user.subject},
      {"by session value, whatever the DN", users_->user.subject, otherValue, true, 0,
       users_->other.subject},
      {"wrong password", users_->user.subject, "wrong", false, kSkErrorWrongPassword, ""},
      {"unknown DN", "CN=nobody,C=KR", "right-pass", false, kSkErrorNoCertificate, ""},
      {"expired", users_->expired.subject, "e", false, kSkErrorUnusable, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    *area_ = {};
    EXPECT_EQ(Restore(c.dn, c.secret), c.ok);
    EXPECT_EQ(sk_if_GetLastErrorCode(), c.code);
    if (c.ok) {
      EXPECT_EQ(AreaSubject(), c.subject);
    }
  }
  // The single showing is the initial choice: no restore, failed or not, may ask the user.
  EXPECT_TRUE(dialog_.shown.size() == 1u);
}

TEST_F(CertClientTest, SignaturesVerifyWithTheCertificate) {
  ASSERT_TRUE(Restore(users_->user.subject, "right-pass"));
  _UString unsignedInput{0, nullptr};
  unsigned char room[8192];
  _UString out{sizeof(room), room};
  EXPECT_NE(sk_if_cert_SignData(&context_, "", &unsignedInput, &out), 0);  // not preset yet
  // Ties the context to the key that the restore unlocked; the signing calls below depend on it.
  ASSERT_EQ(sk_if_cert_preset_context(&context_, area_.get()), 0);

  std::string text = "760024 order body";
  _UString input{static_cast<int>(text.size()), reinterpret_cast<unsigned char*>(text.data())};
  // `out` is reused from the refused call, so this also relies on that failure leaving enough room
  // in its length.
  ASSERT_EQ(sk_if_cert_SignData(&context_, "", &input, &out), 0);
  Bytes content;
  EXPECT_TRUE(certificates_->VerifySignedData(Bytes(room, room + out.length), content));
  EXPECT_EQ(std::string(content.begin(), content.end()), text);

  // The previous call replaced the length with the bytes written, so the full room has to be given
  // again.
  out = {sizeof(room), room};
  ASSERT_EQ(sk_if_cert_SignData_notEncode(&context_, 0, &input, &out, 0), 0);
  // Builds the layout the verifier takes: a four-byte little-endian signature length, the
  // signature, then the text. A 256-byte signature gives 00 01 00 00; two length bytes suffice
  // because the room is 8192.
  Bytes body{static_cast<uint8_t>(out.length), static_cast<uint8_t>(out.length >> 8), 0, 0};
  body.insert(body.end(), room, room + out.length);
  body.insert(body.end(), text.begin(), text.end());
  EXPECT_TRUE(TestCertificates::VerifyBareSignature(body, users_->user.certificate, content));
  // Flips one bit of the text, turning the final "y" into "x", while the signature stays the same,
  // so verification has to fail.
  body.back() ^= 1;
  EXPECT_FALSE(TestCertificates::VerifyBareSignature(body, users_->user.certificate, content));

  unsigned char r[64];
  _UString signature{sizeof(room), room}, random{sizeof(r), r};
  ASSERT_EQ(sk_if_cert_SignDataWithR(&context_, "", &input, &signature, &random), 0);
  EXPECT_EQ(random.length, 20);
  EXPECT_TRUE(certificates_->VerifySignedData(Bytes(room, room + signature.length), content));

  // Eight bytes cannot hold the signed data, so the call must report failure rather than success
  // with a cut-off result.
  unsigned char tiny[8];
  _UString small{sizeof(tiny), tiny};
  EXPECT_NE(sk_if_cert_SignData(&context_, "", &input, &small), 0);

  char identity[64];
  EXPECT_GT(sk_if_CertExtract(area_->certificate, area_->nCertificateLength, kSkItemIdentity,
                              identity, sizeof(identity)),
            0);
  // An item number the client does not know gives -1, not an empty text.
  EXPECT_EQ(sk_if_CertExtract(area_->certificate, area_->nCertificateLength, 1, identity,
                              sizeof(identity)),
            -1);
}

// Interfaces with an all-zero or malformed address are passed over. In the first case lo and eth0
// drop out and wlan0 wins over wlan1, its 3c:22:fb:01:ab:cd coming back in upper case without
// colons.
TEST_F(CertClientTest, MacAddressOfTheFirstRealInterface) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> interfaces;
    int result;
    std::string mac;
  };
  const Case kCases[] = {
      {"first real one",
       {{"lo", "00:00:00:00:00:00"},
        {"eth0", "00:00:00:00:00:00"},
        {"wlan0", "3c:22:fb:01:ab:cd"},
        {"wlan1", "11:22:33:44:55:66"}},
       1,
       "3C22FB01ABCD"},
      {"none", {{"lo", "00:00:00:00:00:00"}, {"dummy", "garbage"}}, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    tavu_testing::TempFolder net;
    for (const auto& [name, address] : c.interfaces) {
      // Mirrors the layout of Linux's /sys/class/net: one folder per interface with an "address"
      // file that ends in a newline.
      std::filesystem::create_directories(net.Path() / name);
      std::ofstream(net.Path() / name / "address") << address << "\n";
    }
    sk_standin_SetNetClassFolder(net.Path().c_str());
    // Zeroed so that the case without a usable interface can be compared with an empty string.
    char buffer[1024] = {};
    EXPECT_EQ(sk_if_GetMacAddress(buffer, sizeof(buffer), 0), c.result);
    EXPECT_EQ(std::string(buffer), c.mac);
  }
}

}  // namespace
