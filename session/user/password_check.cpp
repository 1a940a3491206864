// Checking a typed password against the stored text the server handed over: the plain password,
// a DES crypt text (13 characters), a salted digest (84) or a digest over the crypt text (86).
// A hashed stored text only matches by hashing: knowing the stored text itself is not enough.
#include <crypt.h>

#include <memory>
#include <string>
#include <string_view>

#include "digest/tolvane.h"
#include "platform/text.h"
#include "session/codes/wide_field.h"
#include "session/user/user_info.h"

namespace {

constexpr std::size_t kCryptChars = 13;
constexpr std::size_t kCryptSaltChars = 2;
constexpr std::size_t kDigestChars = 84;
constexpr std::size_t kCryptDigestChars = 86;

struct DigestDeleter {
  void operator()(char* p) const { tolvane_free(p); }
};
using DigestText = std::unique_ptr<char, DigestDeleter>;

bool IsHashedLength(std::size_t n) { return n == kCryptChars || n == kDigestChars || n == kCryptDigestChars; }

// The traditional DES crypt text; empty when the salt is refused (a result starting with '*').
std::string DesCrypt(const std::string& text, std::string_view salt) {
  auto data = std::make_unique<crypt_data>();
  const std::string saltText(salt);
  const char* result = crypt_r(text.c_str(), saltText.c_str(), data.get());
  if (result == nullptr || result[0] == '*') return {};
  return result;
}

bool SameAsciiText(std::string_view a, std::string_view b) { return platform::SameText(a, b); }

bool DigestMatches(const std::string& text, std::string_view stored) {
  const std::string storedText(stored);
  DigestText digest(tolvane_confirm(text.c_str(), storedText.c_str()));
  if (!digest) return false;
  return SameAsciiText(digest.get(), stored);
}

}  // namespace

int CZvkUserInfo::QueryValidPwd(const std::u16string& typed, const std::u16string& stored) const {
  const std::u16string typedText = zvk::TrimWide(typed);
  const std::u16string storedText = zvk::TrimWide(stored);
  if (storedText.empty()) return 0;
  if (!IsHashedLength(storedText.size())) return typedText == storedText ? 1 : 0;

  // The server's hashes are made over the code page 949 bytes of the password.
  const std::string typedBytes = platform::Utf16ToCp949(typedText);
  const std::string storedBytes = platform::Utf16ToCp949(storedText);
  switch (storedText.size()) {
    case kCryptChars: {
      const std::string crypted = DesCrypt(typedBytes, std::string_view(storedBytes).substr(0, kCryptSaltChars));
      return !crypted.empty() && SameAsciiText(crypted, storedBytes) ? 1 : 0;
    }
    case kDigestChars:
      return DigestMatches(typedBytes, storedBytes) ? 1 : 0;
    case kCryptDigestChars: {
      const std::string crypted = DesCrypt(typedBytes, std::string_view(storedBytes).substr(0, kCryptSaltChars));
      if (crypted.size() != kCryptChars) return 0;
      return DigestMatches(crypted.substr(kCryptSaltChars), std::string_view(storedBytes).substr(kCryptSaltChars))
                 ? 1
                 : 0;
    }
    default:
      return 0;
  }
}
