/*
 * Tests the tables that decide which TR codes are signed or encrypted, and the wrappers around the
 * encryption kit. Table tests write small files under a temporary base folder, load them, and
 * query by code. The wrapper test takes its public key from the shared network configuration and
 * uses the test broker's matching private side to confirm the result.
 */
#include "session/net/security_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files.h"
#include "session/net/config.h"
#include "standins/issacweb/issacweb.h"
#include "testing/peers/brokerserver/broker_server.h"
#include "testing/temp_folder.h"

namespace {

class SecurityTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetConfig().baseFolder = base_.Path();
    ASSERT_TRUE(platform::ForceDirectories(base_.Path() / "table"));
  }
  // The configuration is shared by the process, so it is restored to keep one test's folder or key
  // out of the next.
  void TearDown() override { NetConfig() = DefaultNetConfig(); }
  void WriteTable(const char* name, const std::string& bytes) {
    ASSERT_TRUE(platform::WriteFileAtomic(base_.Path() / "table" / name, bytes));
  }

  tavu_testing::TempFolder base_;
};

TEST_F(SecurityTableTest, CertifyTableGivesTheSigningModeByRunLevel) {
  // Mixes the accepted forms: CR, LF and CRLF all end a line, a leading blank is skipped, and
  // "1xyz" reads as mode 1.
  WriteTable("certify.tbl", "# signed orders\r\n\r\n760024 2\n 12345 1xyz\r\r760025 1");
  CZvkCertyEncyptTable table;
  ASSERT_EQ(table.LoadTable(u"table\\certify.tbl"), 1);
  // The comment and the empty lines give nothing; the last line ends without a line break.
  ASSERT_EQ(table.Entries().size(), 3u);
  struct Case {
    int code;
    const char* runLevel;
    int mode;
  };
  // A listed code gives its mode at run levels "12" and "03", but -1 at "01", "02" and "WA" in
  // either case. 760026 is not listed, so it gives -1 even at "12".
  const Case kCases[] = {{760024, "12", 2},  {760024, "WA", -1}, {760024, "wa", -1},
                         {760024, "01", -1}, {760024, "02", -1}, {12345, "12", 1},
                         {760025, "03", 1},  {760026, "12", -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.code) + " " + c.runLevel);
    EXPECT_EQ(table.IsCertify(c.code, c.runLevel), c.mode);
  }
}

TEST_F(SecurityTableTest, SecurityTableEncryptsByServiceNumber) {
  WriteTable("security.tbl", "760\n999\n760\n" + std::string(300, '7') + "\n");
  CZvkCertyEncyptTable table;
  ASSERT_EQ(table.LoadTable(u"table\\security.tbl"), 1);
  // A repeated key stays twice in the file order; an over-long line is cut, never overrun.
  EXPECT_EQ(table.Entries().size(), 4u);
  // The line of 300 sevens yields a key of its first seven digits.
  EXPECT_EQ(table.Entries()[3]->nKey, 7777777);
  // Codes from 1000 up are looked up by code / 1000: 760024 and 760999 both give 760, which is
  // listed, while 761000 gives 761, which is not.
  EXPECT_EQ(table.IsEncrypt(760024), 1);
  EXPECT_EQ(table.IsEncrypt(760999), 1);
  EXPECT_EQ(table.IsEncrypt(761000), 0);
  EXPECT_EQ(table.IsEncrypt(999), 1);
  EXPECT_EQ(table.IsEncrypt(760), 1);  // below 1000 the code itself is the key
  EXPECT_EQ(table.IsEncrypt(24), 0);
}

TEST_F(SecurityTableTest, TablesComeFromTheBaseFolderAndAMissingOneWarnsOnce) {
  WriteTable("security.tbl", "760\n");
  std::vector<std::string> warnings;
  auto warn = [&](const std::string& line) { warnings.push_back(line); };
  auto encrypt = LoadTrSecurityTable(CZvkCertyEncyptTable::kSecurityFile, warn);
  EXPECT_EQ(encrypt->IsEncrypt(760024), 1);
  EXPECT_TRUE(warnings.empty());
  auto certify = LoadTrSecurityTable(CZvkCertyEncyptTable::kCertifyFile, warn);
  // A missing file still yields a usable, empty table, so callers can query it without a null
  // check.
  EXPECT_TRUE(certify->Entries().empty());
  EXPECT_EQ(certify->IsKeyEmpty(), 1);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("certify.tbl"), std::string::npos);
}

TEST_F(SecurityTableTest, KitWrappersUseTheConfiguredKey) {
  NetConfig().rsaPublicKey = tavu_testing::LoopbackBrokerServer::TestPublicKey();
  char key[16] = {};
  EXPECT_GT(GenerateKey(key), 0);
  EXPECT_NE(std::string(key, 16), std::string(16, '\0'));

  char in[] = "0123456789";
  char out[400] = {};
  char newKey[16] = {};
  const long n = EncryptAndKeyGen(out, in, 10, newKey);
  ASSERT_GT(n, 0);
  std::array<uint8_t, 16> unwrapped{};
  std::vector<uint8_t> plain;
  ASSERT_TRUE(tavu_testing::LoopbackBrokerServer::UnwrapHybrid(std::vector<uint8_t>(out, out + n),
                                                               unwrapped, plain));
  // The broker side recovers the key from the output alone; equality shows that newKey is the very
  // key wrapped for the server.
  EXPECT_EQ(0, std::memcmp(unwrapped.data(), newKey, 16));

  char sealed[64] = {};
  char opened[64] = {};
  // Ten bytes grow to 16 when sealed, and opening reports the original ten, so callers must use
  // the returned lengths and size the output for the growth.
  ASSERT_EQ(ISSEncrypt(sealed, in, 10, newKey), 16);
  ASSERT_EQ(ISSDecrypt(opened, sealed, 16, newKey), 10);
  EXPECT_EQ(std::string(opened, 10), "0123456789");
  EXPECT_STREQ(EncryptErr2Str(ISSACWEB_ERR_PUBLIC_KEY),
               errorcode_to_string(ISSACWEB_ERR_PUBLIC_KEY));
  // The key is read from the configuration at call time: the same GenerateKey call that succeeded
  // above now returns the public key error.
  NetConfig().rsaPublicKey = "AAAA";
  EXPECT_EQ(GenerateKey(key), ISSACWEB_ERR_PUBLIC_KEY);
}

}  // namespace
