/*
 * Encrypts and decrypts with SEED-CBC through OpenSSL and builds a hybrid message: a random key
 * encrypts the data, and an RSA public key encrypts that random key. Both plain calls and the
 * hybrid call go through Seed, which returns a length or a negative code. The hybrid call then
 * passes the key to WrapKey, which pads it by hand and runs raw RSA, and packs the two results as
 * DER. The one thing shared between calls is the provider object, created on first use.
 */
#include "standins/issacweb/issacweb.h"

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kKeySize = 16;
constexpr int kModulusSize = 128;
constexpr int kSeedSize = 20;  // SHA-1 digest size
// The first byte of the RSA input stays 0, which keeps its value below the 128-byte modulus. That
// leaves 127 bytes for the seed and the data block, and 107 for the data block.
constexpr int kEncodedSize = kModulusSize - 1;
constexpr int kDataBlockSize = kEncodedSize - kSeedSize;

// The fixed seed of the key wrapping: part of the format the server decodes, so it stays.
constexpr std::array<uint8_t, kSeedSize> kWrapSeed = {0x5A, 0x76, 0x6B, 0x53, 0x45, 0x43, 0x53,
                                                      0x2D, 0x53, 0x65, 0x65, 0x64, 0x2D, 0x32,
                                                      0x30, 0x30, 0x34, 0x2D, 0x4B, 0x52};

// SEED lives in the legacy provider; both providers are loaded once for the process and let go
// at its end.
class SeedProvider {
 public:
  // Members are initialised in the order they are declared, so both providers are loaded before
  // the cipher is fetched. The default provider is loaded by name because OpenSSL stops loading it
  // automatically once another provider is loaded explicitly, and SHA-1 and RSA are needed from
  // it.
  SeedProvider()
      : legacy_(OSSL_PROVIDER_load(nullptr, "legacy")),
        default_(OSSL_PROVIDER_load(nullptr, "default")),
        cipher_(EVP_CIPHER_fetch(nullptr, "SEED-CBC", nullptr)) {}
  // The cipher belongs to the legacy provider, so it is released before that provider is unloaded.
  ~SeedProvider() {
    EVP_CIPHER_free(cipher_);
    if (default_ != nullptr) OSSL_PROVIDER_unload(default_);
    if (legacy_ != nullptr) OSSL_PROVIDER_unload(legacy_);
  }
  SeedProvider(const SeedProvider&) = delete;
  SeedProvider& operator=(const SeedProvider&) = delete;
  EVP_CIPHER* Cipher() const { return cipher_; }

 private:
  OSSL_PROVIDER* legacy_;
  OSSL_PROVIDER* default_;
  EVP_CIPHER* cipher_;
};

EVP_CIPHER* SeedCbc() {
  // A failed fetch is kept too: if the legacy provider cannot be loaded, later calls get the same
  // null and Seed reports ISSACWEB_ERR_UNAVAILABLE.
  static const SeedProvider provider;  // thread-safe initialisation
  return provider.Cipher();
}

// Returns the number of bytes written or a negative code. Encrypting rounds up to the next full
// block: 0 bytes give 16, 3 give 16, 16 give 32 and 17 give 32.
long Seed(bool encrypt, char* out, const char* in, int length, const char* key) {
  if (out == nullptr || key == nullptr || length < 0 || (length > 0 && in == nullptr))
    return ISSACWEB_ERR_ARGUMENT;
  // Padded ciphertext has at least one block and is a multiple of 16, so other lengths are refused
  // before OpenSSL is called.
  if (!encrypt && (length == 0 || length % 16 != 0)) return ISSACWEB_ERR_CIPHER;
  EVP_CIPHER* cipher = SeedCbc();
  if (cipher == nullptr) return ISSACWEB_ERR_UNAVAILABLE;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  const unsigned char iv[16] = {};
  if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher, reinterpret_cast<const unsigned char*>(key), iv,
                                 encrypt ? 1 : 0, nullptr) != 1)
    return ISSACWEB_ERR_CIPHER;
  int written = 0;
  int last = 0;
  auto* o = reinterpret_cast<unsigned char*>(out);
  // Update handles the full blocks and Final the padding, so Final must write behind what Update
  // wrote. For 17 bytes of input each writes 16. When decrypting, Update holds back the last block
  // until Final has checked its padding, which is where a wrong key normally shows.
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(in),
                       length) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1)
    return ISSACWEB_ERR_CIPHER;
  return written + last;
}

bool Sha1(const uint8_t* data, size_t n, uint8_t* digest) {
  unsigned int size = 0;
  return EVP_Digest(data, n, digest, &size, EVP_sha1(), nullptr) == 1 && size == kSeedSize;
}

// The kit's shortened MGF1: ceil(n/20) - 1 SHA-1 blocks, the rest of the mask left 0.
std::vector<uint8_t> ShortMask(const uint8_t* seed, size_t seedSize, size_t n) {
  std::vector<uint8_t> mask(n, 0);
  // For n = 107 this is 126 / 20 - 1 = 5 blocks, so 100 bytes are filled and the last 7 stay 0. n
  // must be at least 1, because the subtraction is unsigned.
  const size_t blocks = (n + kSeedSize - 1) / kSeedSize - 1;
  std::vector<uint8_t> input(seed, seed + seedSize);
  input.resize(seedSize + 4);
  for (uint32_t counter = 0; counter < blocks; ++counter) {
    // The counter follows the seed as four bytes, highest first. Only these bytes change between
    // rounds, so the buffer is reused.
    input[seedSize] = static_cast<uint8_t>(counter >> 24);
    input[seedSize + 1] = static_cast<uint8_t>(counter >> 16);
    input[seedSize + 2] = static_cast<uint8_t>(counter >> 8);
    input[seedSize + 3] = static_cast<uint8_t>(counter);
    uint8_t digest[kSeedSize];
    // An empty vector means failure; WrapKey detects it by the size.
    if (!Sha1(input.data(), input.size(), digest)) return {};
    std::memcpy(mask.data() + counter * kSeedSize, digest, kSeedSize);
  }
  return mask;
}

std::vector<uint8_t> DecodeBase64(const std::string& text) {
  std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return {};
  size_t size = static_cast<size_t>(n);
  // EVP_DecodeBlock counts the padding characters as zero bytes.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) --size;
  out.resize(size);
  return out;
}

// Lengths below 128 take one byte; longer ones take a count byte and then the length, highest byte
// first: 127 gives 7F, 200 gives 81 C8 and 300 gives 82 01 2C.
void AppendDerLength(std::vector<uint8_t>& out, size_t n) {
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
    return;
  }
  uint8_t bytes[4];
  int count = 0;
  // Collects the lowest byte first, which is why the bytes are appended from the end.
  for (size_t v = n; v > 0; v >>= 8) bytes[count++] = static_cast<uint8_t>(v);
  out.push_back(static_cast<uint8_t>(0x80 | count));
  while (count > 0) out.push_back(bytes[--count]);
}

void AppendDer(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& content) {
  out.push_back(tag);
  AppendDerLength(out, content.size());
  out.insert(out.end(), content.begin(), content.end());
}

// The wrapped key as a DER INTEGER's content: unsigned, minimal, a leading 0 before a high bit.
std::vector<uint8_t> UnsignedInteger(const uint8_t* bytes, size_t n) {
  // The loop stops at the last byte, so a value of all zeros still gives one 0. n must be at least
  // 1. For example, 00 00 9A becomes 00 9A: two zeros are dropped and one is put back to keep the
  // number positive.
  size_t start = 0;
  while (start + 1 < n && bytes[start] == 0) ++start;
  std::vector<uint8_t> content;
  if (bytes[start] & 0x80) content.push_back(0);
  content.reserve(n - start + 1);
  for (size_t i = start; i < n; ++i) content.push_back(bytes[i]);
  return content;
}

long WrapKey(const uint8_t* key, const char* publicKey, std::vector<uint8_t>& wrapped) {
  const std::vector<uint8_t> der = DecodeBase64(publicKey);
  // d2i_PublicKey moves the pointer it is given, so it gets a copy and der keeps its own.
  const unsigned char* p = der.data();
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      der.empty() ? nullptr
                  : d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size())),
      EVP_PKEY_free);
  // The layout below is fixed at 128 bytes, so only keys with a 1024-bit modulus are accepted.
  if (!pkey || EVP_PKEY_get_size(pkey.get()) != kModulusSize) return ISSACWEB_ERR_PUBLIC_KEY;

  // EM = seed || DB, DB = SHA-1("") || 0...0 || 0x01 || key; the seed mask is empty.
  std::array<uint8_t, kModulusSize> message{};
  uint8_t* seed = message.data() + 1;
  uint8_t* block = seed + kSeedSize;
  std::memcpy(seed, kWrapSeed.data(), kSeedSize);
  if (!Sha1(nullptr, 0, block)) return ISSACWEB_ERR_RSA;
  // In the 107-byte block the hash takes bytes 0 to 19, zeros follow up to 89, the 0x01 marker is
  // at 90 and the key fills 91 to 106.
  block[kDataBlockSize - kKeySize - 1] = 0x01;
  std::memcpy(block + kDataBlockSize - kKeySize, key, kKeySize);
  const std::vector<uint8_t> mask = ShortMask(seed, kSeedSize, kDataBlockSize);
  if (mask.size() != kDataBlockSize) return ISSACWEB_ERR_RSA;
  for (int i = 0; i < kDataBlockSize; ++i) block[i] ^= mask[i];

  std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
      EVP_PKEY_CTX_new_from_pkey(nullptr, pkey.get(), nullptr), EVP_PKEY_CTX_free);
  // OpenSSL reads the room in wrapped from size and writes the real length back.
  size_t size = kModulusSize;
  wrapped.assign(kModulusSize, 0);
  if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
      EVP_PKEY_encrypt(ctx.get(), wrapped.data(), &size, message.data(), message.size()) != 1 ||
      size != kModulusSize)
    return ISSACWEB_ERR_RSA;
  return 0;
}

}  // namespace

extern "C" {

long issacweb_encrypt(char* out, const char* in, int length, const char* key) {
  return Seed(true, out, in, length, key);
}

long issacweb_decrypt(char* out, const char* in, int length, const char* key) {
  return Seed(false, out, in, length, key);
}

long issacweb_hybrid_encrypt(char* out, const char* in, int length, const char* publicKey,
                             char* keyOut) {
  if (out == nullptr || publicKey == nullptr || keyOut == nullptr || length < 0 ||
      (length > 0 && in == nullptr))
    return ISSACWEB_ERR_ARGUMENT;
  uint8_t key[kKeySize];
  if (RAND_bytes(key, kKeySize) != 1) return ISSACWEB_ERR_RANDOM;
  // Padding adds at most 16 bytes; the resize below cuts the buffer to the real length, since the
  // DER length is taken from its size.
  std::vector<uint8_t> cipherText(static_cast<size_t>(length) + 16);
  const long n = Seed(true, reinterpret_cast<char*>(cipherText.data()), in, length,
                      reinterpret_cast<const char*>(key));
  if (n < 0) return n;
  cipherText.resize(static_cast<size_t>(n));
  std::vector<uint8_t> wrapped;
  if (const long error = WrapKey(key, publicKey, wrapped); error < 0) return error;

  std::vector<uint8_t> fields;
  AppendDer(fields, 0x02, UnsignedInteger(wrapped.data(), wrapped.size()));
  AppendDer(fields, 0x04, cipherText);
  std::vector<uint8_t> sequence;
  AppendDer(sequence, 0x30, fields);
  // out and keyOut are written only here, after each step has succeeded, so an error return leaves
  // both as they were.
  std::memcpy(out, sequence.data(), sequence.size());
  std::memcpy(keyOut, key, kKeySize);
  OPENSSL_cleanse(key, kKeySize);
  return static_cast<long>(sequence.size());
}

const char* errorcode_to_string(long code) {
  switch (code) {
    case ISSACWEB_ERR_ARGUMENT:
      return "invalid argument";
    case ISSACWEB_ERR_UNAVAILABLE:
      return "cipher not available";
    case ISSACWEB_ERR_CIPHER:
      return "cipher operation failed";
    case ISSACWEB_ERR_PUBLIC_KEY:
      return "invalid public key";
    case ISSACWEB_ERR_RSA:
      return "public-key operation failed";
    case ISSACWEB_ERR_RANDOM:
      return "random generator failed";
    default:
      // The functions return lengths on success, so zero and positive values count as no error.
      return code >= 0 ? "no error" : "unknown error";
  }
}

}  // extern "C"
