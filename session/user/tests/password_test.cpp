/*
 * Checks typed passwords against the stored forms: plain text, a crypt result, a salted digest,
 * and a digest laid over a crypt result. The expected digests are built here with the same
 * library, using a fixed salt, and then passed to QueryValidPwd with typed texts that should or
 * should not match.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "digest/tolvane.h"
#include "session/user/tests/user_fixture.h"
#include "session/user/user_info.h"

namespace {

using Password = user_fixture::UserInfoTest;

// A digest text starts with these 20 characters, so tests that change letter case leave that part
// alone: the salt takes part in the hash.
constexpr char16_t kSalt20[] = u"ABCDEFGHIJ0123456789";

// Widens byte by byte, which is right for plain ASCII such as digest text but not for Korean
// bytes.
std::u16string Ascii(const char* s) { return std::u16string(s, s + std::strlen(s)); }

// Reads exactly 20 characters from salt. The library's buffer is copied before it is released with
// tolvane_free.
std::u16string Digest(const char* text, const char16_t* salt) {
  const std::string saltBytes(salt, salt + 20);
  char* d = tolvane_confirm(text, saltBytes.c_str());
  std::u16string out = Ascii(d);
  tolvane_free(d);
  return out;
}

std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
  return s;
}

TEST_F(Password, TypedTextAgainstEveryStoredForm) {
  const std::u16string des = u"abJnggxhB/yWI";  // crypt("password", "ab")
  const std::u16string digest = Digest("password", kSalt20);
  const std::u16string overCrypt = u"ab" + Digest("JnggxhB/yWI", kSalt20);
  ASSERT_EQ(digest.size(), 84u);
  struct Case { std::u16string typed, stored; int match; };
  // The forms differ in length: 13 characters for crypt, 84 for a digest, and 2 + 84 = 86 for the
  // crypt salt followed by a digest of the other 11. A text of 85 fits none of them and is
  // compared as plain text.
  const Case kCases[] = {
      {u"  password\t", u"password", 1},
      {u"password", u"Password", 0},
      {u"password", des, 1},
      {u"password", u"abjNGGXHb/Ywi", 1},  // the server's form ignores letter case
      {u"Password", des, 0},
      {u"password", digest, 1},
      {u"password", digest.substr(0, 20) + Lower(digest.substr(20)), 1},
      {u"passw0rd", digest, 0},
      {u"password", overCrypt, 1},
      {u"passw0rd", overCrypt, 0},
      {u"password", overCrypt.substr(0, 22) + Lower(overCrypt.substr(22)), 1},
      {u"x", std::u16string(85, u'x'), 0},
      {std::u16string(85, u'x'), std::u16string(85, u'x'), 1},
      // Knowing a stored hash is not knowing the password.
      {des, des, 0},
      {digest, digest, 0},
      {overCrypt, overCrypt, 0},
      // An empty stored text (a cleared password) never matches.
      {u"", u"", 0},
      {u"   ", u"", 0},
      {u"password", u"\x7F\x7F" + des.substr(2), 0},  // a salt crypt refuses
      {u"password", u"short_salt" + std::u16string(74, u'0'), 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.typed.begin(), c.typed.end()) + " / " + std::string(c.stored.begin(), c.stored.end()));
    EXPECT_EQ(User().QueryValidPwd(c.typed, c.stored), c.match);
  }
}

TEST_F(Password, KoreanPasswordIsHashedInCodePage949) {
  // "비밀" in code page 949 is BA F1 B9 D0.
  const std::u16string digest = Digest("\xBA\xF1\xB9\xD0", kSalt20);
  // The typed text must be turned into those four bytes before hashing; another encoding of the
  // same two syllables would give another digest.
  EXPECT_EQ(User().QueryValidPwd(u"비밀", digest), 1);
}

}  // namespace
