/*
 * Builds digest texts of a salt followed by the SHA-256 digits of text and salt. NewDigest takes
 * the salt from the digest of a time stamp, ConfirmDigest from the start of a stored text; from
 * there both go through SaltedDigest and ResultBlock, so equal text and salt give equal results.
 * The helpers may throw when a string cannot be allocated, and the two entry points turn that into
 * null.
 */
#include "digest/tolvane_core.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace tolvane {
namespace {

constexpr int kSha256Bytes = 32;
static_assert(kDigestDigits == 2 * kSha256Bytes);
static_assert(kDigestTextLength < kResultBlockSize, "the block keeps a zero terminator");

// Writes the 64 upper-case hexadecimal digits of SHA-256(data) to `digits`.
bool Sha256Digits(std::string_view data, char* digits) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest returns 1 on success. The length test also protects the caller's buffer, which has
  // room for the digits of exactly 32 bytes and no terminator.
  if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1 ||
      length != kSha256Bytes) {
    return false;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned int i = 0; i < length; ++i) {
    digits[2 * i] = kHex[digest[i] >> 4];
    digits[2 * i + 1] = kHex[digest[i] & 0x0F];
  }
  return true;
}

// A zero-filled result block holding `prefix` followed by the digits of SHA-256(data).
char* ResultBlock(std::string_view prefix, std::string_view data) {
  char digits[kDigestDigits];
  // Hashing comes before the allocation, so a failed digest leaves no block to free.
  if (!Sha256Digits(data, digits)) return nullptr;
  // The zeros from calloc end the text: after a 20-character prefix, bytes 84 to 89 stay zero.
  // tolvane_free releases the block with std::free, so it has to come from the malloc family.
  auto* block = static_cast<char*>(std::calloc(kResultBlockSize, 1));
  if (block == nullptr) return nullptr;
  std::copy(prefix.begin(), prefix.end(), block);
  std::memcpy(block + prefix.size(), digits, kDigestDigits);
  return block;
}

// Salt and SHA-256 of the text's bytes followed by the salt's bytes, both hashed as they are.
char* SaltedDigest(const char* text, std::string_view salt) {
  std::string working(text);
  working.append(salt);
  return ResultBlock(salt, working);
}

}  // namespace

std::string SaltTimeStamp(const LocalTimeStamp& time) {
  char stamp[96];  // room for seven ints at their widest
  // 9:07:08 on 5 January 2024 gives "20240105 90708     0". A changed format would give new
  // digests other salts, but stored texts would still confirm, as their salt is read from the
  // text.
  const int length = std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%2d%02d%02d%6d", time.year,
                                   time.month, time.day, time.hour, time.minute, time.second,
                                   time.microsecond);
  return std::string(stamp, length > 0 ? static_cast<std::size_t>(length) : 0);
}

LocalTimeStamp CurrentLocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // tm counts years from 1900 and months from 0, so 124 and 0 stand for January 2024. Dividing
  // nanoseconds by 1000 cuts off the rest: 4200999 gives 4200.
  return LocalTimeStamp{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min,         local.tm_sec,     static_cast<int>(now.tv_nsec / 1000)};
}

char* NewDigest(const char* text, const LocalTimeStamp& now) noexcept {
  if (text == nullptr) return nullptr;
  try {
    char stampDigits[kDigestDigits];
    if (!Sha256Digits(SaltTimeStamp(now), stampDigits)) return nullptr;
    // stampDigits has no terminator, so the view needs its explicit length.
    return SaltedDigest(text, std::string_view(stampDigits, kSaltLength));
  } catch (...) {
    return nullptr;
  }
}

char* ConfirmDigest(const char* text, const char* stored) noexcept {
  if (text == nullptr) return nullptr;
  try {
    if (stored == nullptr) return ResultBlock({}, text);
    // strnlen reads no further than the salt.
    if (strnlen(stored, kSaltLength) < kSaltLength) return nullptr;
    return SaltedDigest(text, std::string_view(stored, kSaltLength));
  } catch (...) {
    return nullptr;
  }
}

}  // namespace tolvane
