/*
 * Checks the SEED calls against known vectors, then padding and refused input, and finally the
 * hybrid message, which the test broker server opens with its private key. The hybrid test first
 * reads the DER bytes by position and then compares the unwrapped key and text with what went in.
 * Together they cover both directions of the cipher, but only the encrypting side of the hybrid
 * form.
 */
#include "standins/issacweb/issacweb.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/peers/brokerserver/broker_server.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reads two digits at a time; an odd last digit is ignored, and std::stoi throws if a pair does
// not start with a hex digit.
Bytes Hex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

const char* C(const Bytes& b) { return reinterpret_cast<const char*>(b.data()); }

TEST(IssacWebTest, SeedMatchesTheReferenceVectors) {
  struct Case {
    const char* key;
    const char* plain;
    const char* cipher;
  };
  // One block under CBC with a zero IV is the block cipher itself.
  const Case kCases[] = {
      {"00000000000000000000000000000000", "000102030405060708090A0B0C0D0E0F",
       "5EBAC6E0054E166819AFF1CC6D346CDB"},
      {"000102030405060708090A0B0C0D0E0F", "00000000000000000000000000000000",
       "C11F22F20140505084483597E4370F43"},
      {"4706480851E61BE85D74BFB3FD956185", "83A2F8A288641FB9A4E9A5CC2F131C7D",
       "EE54D13EBCAE706D226BC3142CD40D4A"},
      {"28DBC3BC49FFD87DCFA509B11D422BE7", "B41E6BE2EBA84A148E2EED84593C5EC7",
       "9B9B7BFCD1813CB95D0B3618F40F5122"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.key);
    const Bytes key = Hex(c.key);
    const Bytes plain = Hex(c.plain);
    Bytes out(64);
    // PKCS#7 adds a whole block to 16 bytes.
    ASSERT_EQ(issacweb_encrypt(reinterpret_cast<char*>(out.data()), C(plain), 16, C(key)), 32);
    // Only the first block is compared with the vector; the second one holds the encrypted
    // padding.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 16), Hex(c.cipher));
    Bytes back(64);
    ASSERT_EQ(issacweb_decrypt(reinterpret_cast<char*>(back.data()), C(out), 32, C(key)), 16);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 16), plain);
  }
}

TEST(IssacWebTest, PaddingAndErrors) {
  const Bytes key(16, 7);
  Bytes out(64);
  // Empty input still produces one block, made up of padding alone.
  EXPECT_EQ(issacweb_encrypt(reinterpret_cast<char*>(out.data()), "", 0, C(key)), 16);
  EXPECT_EQ(issacweb_encrypt(reinterpret_cast<char*>(out.data()), "abc", 3, C(key)), 16);
  Bytes back(64);
  EXPECT_EQ(issacweb_decrypt(reinterpret_cast<char*>(back.data()), C(out), 16, C(key)), 3);
  // A wrong key breaks the padding; a length that is no block multiple is refused.
  const Bytes other(16, 8);
  EXPECT_LT(issacweb_decrypt(reinterpret_cast<char*>(back.data()), C(out), 16, C(other)), 0);
  EXPECT_LT(issacweb_decrypt(reinterpret_cast<char*>(back.data()), C(out), 15, C(key)), 0);
  EXPECT_LT(issacweb_encrypt(nullptr, "abc", 3, C(key)), 0);
  EXPECT_STRNE(errorcode_to_string(ISSACWEB_ERR_CIPHER), errorcode_to_string(ISSACWEB_ERR_RSA));
}

TEST(IssacWebTest, HybridBlobUnwrapsWithThePrivateKey) {
  const std::string publicKey = tavu_testing::LoopbackBrokerServer::TestPublicKey();
  // A 1024-bit RSAPublicKey with the usual exponent 65537 is 140 bytes of DER, which Base64 turns
  // into 47 groups of 4 characters.
  ASSERT_EQ(publicKey.size(), 188u);
  const std::string text = "order body 760024";
  Bytes blob(text.size() + 300);
  char key[16] = {};
  const long n = issacweb_hybrid_encrypt(reinterpret_cast<char*>(blob.data()), text.data(),
                                         static_cast<int>(text.size()), publicKey.c_str(), key);
  ASSERT_GT(n, 0);
  blob.resize(static_cast<size_t>(n));

  // DER: SEQUENCE { INTEGER (128-byte wrapped key), OCTET STRING (SEED of 17 bytes: 32) }.
  EXPECT_EQ(blob[0], 0x30);
  // 0x81 says that one length byte follows, so the header is 3 bytes. With a 129-byte integer the
  // content is 132 + 34 = 166 bytes and the blob 169.
  EXPECT_EQ(blob[1], 0x81);
  EXPECT_EQ(static_cast<size_t>(blob[2]) + 3, blob.size());
  EXPECT_EQ(blob[3], 0x02);
  // The integer has a one-byte length below 128 and the 0x81 form from 128 on.
  const size_t intSize = blob[4] == 0x81 ? blob[5] : blob[4];
  // The size varies with the random key: leading zero bytes are dropped, and a high first bit adds
  // one byte, giving 129 at most.
  EXPECT_GE(intSize, 120u);
  EXPECT_LE(intSize, 129u);
  // The octet string comes last and takes 34 bytes: tag, length and 32 bytes of ciphertext.
  EXPECT_EQ(blob[blob.size() - 34], 0x04);
  EXPECT_EQ(blob[blob.size() - 33], 32);

  std::array<uint8_t, 16> unwrapped{};
  Bytes plain;
  ASSERT_TRUE(tavu_testing::LoopbackBrokerServer::UnwrapHybrid(blob, unwrapped, plain));
  EXPECT_EQ(std::string(plain.begin(), plain.end()), text);
  EXPECT_EQ(0, std::memcmp(unwrapped.data(), key, 16));

  // Every blob carries a fresh key.
  char second[16] = {};
  Bytes again(text.size() + 300);
  ASSERT_GT(issacweb_hybrid_encrypt(reinterpret_cast<char*>(again.data()), text.data(),
                                    static_cast<int>(text.size()), publicKey.c_str(), second),
            0);
  EXPECT_NE(0, std::memcmp(key, second, 16));
  // The nine characters are no valid Base64 length, so decoding gives nothing and the key is
  // refused after the text has already been encrypted.
  EXPECT_LT(issacweb_hybrid_encrypt(reinterpret_cast<char*>(again.data()), text.data(), 3,
                                    "not a key", second),
            0);
}

}  // namespace
