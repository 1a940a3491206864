/*
 * Tests the digest code at two levels: the exported C functions, whose salt comes from the clock,
 * and the core functions, which take the time as an argument and so give results that can be
 * written down as constants. Where the salt is not known beforehand, the expected digits are
 * worked out by ReferenceSha256, a separate route through OpenSSL. DigestText checks the layout of
 * a salted result before its content is compared, and Result frees the block through the library's
 * own function. The last test looks at the built shared library itself, through its symbol table
 * and through dlopen.
 */
#include "digest/tolvane.h"

#include <dlfcn.h>
#include <openssl/evp.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "digest/tolvane_core.h"
#include "testing/elf_symbols.h"

namespace {

using tolvane::kDigestDigits;
using tolvane::kDigestTextLength;
using tolvane::kResultBlockSize;
using tolvane::kSaltLength;
using tolvane::LocalTimeStamp;

// unique_ptr does not call its deleter for a null pointer, so a failed call held in a Result never
// gets here; tolvane_free(nullptr) has its own check in FailuresGiveNull.
struct FreeResult {
  void operator()(char* result) const { tolvane_free(result); }
};
using Result = std::unique_ptr<char, FreeResult>;

// SHA-256 through OpenSSL's one-shot fetch-by-name path, apart from the library's EVP_Digest.
std::string ReferenceSha256(const std::string& data) {
  unsigned char digest[32];
  size_t length = 0;
  EXPECT_NE(EVP_Q_digest(nullptr, "SHA256", nullptr, data.data(), data.size(), digest, &length), 0);
  std::string digits;
  constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < length; ++i) {
    // The high half of the byte comes first: 0xBA gives "BA".
    digits += kHex[digest[i] >> 4];
    digits += kHex[digest[i] & 0x0F];
  }
  return digits;
}

bool IsUpperHex(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
}

// The whole 90-byte block must be zero from `from` on.
void ExpectZeroFrom(const char* block, size_t from) {
  // Runs to the last byte of the block, past the string's end, which a string comparison would not
  // see. For a salted text these are bytes 84 to 89, for a plain digest 64 to 89.
  for (size_t i = from; i < kResultBlockSize; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(block[i], '\0');
  }
}

// Checks the layout of a digest text and returns it.
std::string DigestText(const Result& result) {
  // An ASSERT macro can only be used in a function returning void, so the null case is reported
  // here and then left by hand.
  EXPECT_NE(result, nullptr);
  if (!result) return {};
  const std::string text(result.get());
  EXPECT_EQ(text.size(), kDigestTextLength);
  EXPECT_TRUE(IsUpperHex(text.substr(kSaltLength))) << text;
  ExpectZeroFrom(result.get(), kDigestTextLength);
  return text;
}

TEST(TolvaneTest, ConfirmWithoutStoredTextGivesPlainSha256) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  // The lengths exercise SHA-256's 64-byte blocks. The 448-bit text has 56 bytes, and with at
  // least 9 bytes of padding it no longer fits one block; the million letters run through many
  // blocks.
  const Case kCases[] = {
      {"abc", "abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"empty", "", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "CF5B16A778AF8380036CE59E7B0492370B249B11E8F07A51AFAC45037AFEE9D1"},
      {"million a", std::string(1000000, 'a'),
       "CDC76E5C9914FB9281A1C7E284D73E67F1809A48A497200E046D39CCC7112CD0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result result(tolvane_confirm(c.text.c_str(), nullptr));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(std::string(result.get()), c.expected);
    // Without a salt the digits start at byte 0, so the zeros begin at 64 instead of 84.
    ExpectZeroFrom(result.get(), kDigestDigits);
  }
}

TEST(TolvaneTest, SaltTimeStampPadsHourAndMicrosecondsWithSpaces) {
  struct Case {
    LocalTimeStamp time;
    const char* expected;
  };
  // In the first row hour 9 gives " 9", while minute 7 and second 8 give "07" and "08", and
  // microsecond 0 gives five spaces and a zero. The last row shows that the year is padded with
  // zeros: 999 becomes "0999".
  const Case kCases[] = {
      {{2024, 1, 5, 9, 7, 8, 0}, "20240105 90708     0"},
      {{2024, 1, 5, 0, 0, 0, 1}, "20240105 00000     1"},
      {{2023, 12, 31, 23, 59, 59, 999999}, "20231231235959999999"},
      {{2024, 2, 29, 10, 30, 5, 4200}, "20240229103005  4200"},
      {{999, 7, 4, 12, 0, 0, 123456}, "09990704120000123456"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.expected);
    const std::string stamp = tolvane::SaltTimeStamp(c.time);
    EXPECT_EQ(stamp, c.expected);
    // 4+2+2+2+2+2+6 characters make 20. The stamp only happens to be as long as the salt: the salt
    // is the first 20 digits of the stamp's digest, not the stamp.
    EXPECT_EQ(stamp.size(), kSaltLength);
  }
}

TEST(TolvaneTest, NewDigestSaltsWithTheTimeStampDigest) {
  // Constants from an outside SHA-256 tool over "20240105 90708     0" and the texts below.
  const LocalTimeStamp kTime{2024, 1, 5, 9, 7, 8, 0};
  const char kSalt[] = "AFD145628BC12209EA04";
  // Confirms the salt constant by the reference route first; if it were wrong, the comparisons
  // below would say nothing about NewDigest.
  ASSERT_EQ(ReferenceSha256(tolvane::SaltTimeStamp(kTime)).substr(0, kSaltLength), kSalt);

  const Result secret(tolvane::NewDigest("secret", kTime));
  EXPECT_EQ(DigestText(secret),
            std::string(kSalt) + "A0783A917B76F6FC3F3D4B5BDE626C006C9BFD77FF248A1C028CE36868BB8414");

  // An empty text digests the 20 salt bytes alone.
  const Result empty(tolvane::NewDigest("", kTime));
  EXPECT_EQ(DigestText(empty),
            std::string(kSalt) + "902668E22E8A0661A75C17334E78C42D9EC60E84119C1DD6858A1A7EFFC73008");
}

TEST(TolvaneTest, NewGivesUpperCaseSaltAndDigestOfTextThenSalt) {
  // The last text is six bytes outside ASCII, which checks that the bytes are hashed as they
  // stand.
  for (const std::string text : {"", "p@ss word", "\xEB\xB9\x84\xEB\xB0\x80"}) {
    SCOPED_TRACE(text);
    const Result result(tolvane_new(text.c_str()));
    const std::string digest = DigestText(result);
    const std::string salt = digest.substr(0, kSaltLength);
    EXPECT_TRUE(IsUpperHex(salt)) << salt;
    // The salt depends on the moment of the call, so it is read back from the result. The order
    // matters: text first, then salt.
    EXPECT_EQ(digest.substr(kSaltLength), ReferenceSha256(text + salt));
  }
}

TEST(TolvaneTest, ConfirmWithSaltOfNewGivesTheSameText) {
  const char kPassword[] = "correct horse";
  const Result made(tolvane_new(kPassword));
  const std::string stored = DigestText(made);

  // Stored texts of 20, 84 and 92 characters must give the same answer, since only the first 20
  // are used.
  for (const std::string& salted : {stored.substr(0, kSaltLength), stored, stored + "trailing"}) {
    SCOPED_TRACE(salted.size());
    const Result confirmed(tolvane_confirm(kPassword, salted.c_str()));
    EXPECT_EQ(DigestText(confirmed), stored);
  }

  // One changed letter under the same salt: the first 20 characters still agree and the digits
  // must differ.
  const Result wrong(tolvane_confirm("correct horsf", stored.c_str()));
  EXPECT_NE(DigestText(wrong), stored);
}

TEST(TolvaneTest, ConfirmHashesTheStoredSaltBytesAsGiven) {
  const std::string upper = "ABCDEF0123456789ABCD";
  std::string lower = upper;
  // tolower is undefined for negative values other than EOF, hence the unsigned char parameter.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  const Result fromUpper(tolvane_confirm("secret", upper.c_str()));
  const Result fromLower(tolvane_confirm("secret", lower.c_str()));
  const std::string upperText = DigestText(fromUpper);
  const std::string lowerText = DigestText(fromLower);

  EXPECT_EQ(lowerText.substr(0, kSaltLength), lower);
  // The salt is neither folded to upper case nor decoded from hexadecimal. Normalising it in the
  // core would change both the returned prefix and the digits.
  EXPECT_EQ(lowerText.substr(kSaltLength), ReferenceSha256("secret" + lower));
  EXPECT_NE(lowerText.substr(kSaltLength), upperText.substr(kSaltLength));
}

TEST(TolvaneTest, FailuresGiveNull) {
  const std::string shortSalt(kSaltLength - 1, 'A');
  // 19 characters, one too few. A stored text that is too short fails, whereas a null one asks for
  // the plain digest; a null text fails in both cases.
  EXPECT_EQ(tolvane_confirm("secret", shortSalt.c_str()), nullptr);
  EXPECT_EQ(tolvane_confirm("secret", ""), nullptr);
  EXPECT_EQ(tolvane_confirm(nullptr, "ABCDEF0123456789ABCD"), nullptr);
  EXPECT_EQ(tolvane_confirm(nullptr, nullptr), nullptr);
  EXPECT_EQ(tolvane_new(nullptr), nullptr);
  EXPECT_EQ(tolvane::NewDigest(nullptr, LocalTimeStamp{2024, 1, 5, 9, 7, 8, 0}), nullptr);
  // Has no expectation: the check is that the call returns.
  tolvane_free(nullptr);
}

TEST(TolvaneTest, SharedLibraryExportsOnlyTheThreeFunctions) {
  // The match is exact in both directions, so a new export fails here until it is added to the
  // list, just as a lost one does.
  EXPECT_THAT(tavu_testing::DefinedDynamicSymbols(TOLVANE_LIBRARY_PATH),
              testing::UnorderedElementsAre("tolvane_new", "tolvane_confirm", "tolvane_free"));

  // RTLD_NOW resolves the library's undefined functions at once, so a missing dependency shows up
  // here and not at a first call.
  void* library = dlopen(TOLVANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const char* name : {"tolvane_new", "tolvane_confirm", "tolvane_free"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(dlsym(library, name), nullptr);
  }
  // The core is linked in but must stay hidden.
  EXPECT_EQ(dlsym(library, "_ZN7tolvane13ConfirmDigestEPKcS1_"), nullptr);
  dlclose(library);
}

}  // namespace
