// Logic of the Tolvane exports with the clock passed in, so that tests can set the time.
// Keeps no state; results are malloc'ed, zero-filled blocks of kResultBlockSize bytes that the
// caller frees. Nothing here throws: every failure is a null result.
#pragma once

#include <cstddef>
#include <string>

namespace tolvane {

inline constexpr std::size_t kSaltLength = 20;
inline constexpr std::size_t kDigestDigits = 64;
inline constexpr std::size_t kDigestTextLength = kSaltLength + kDigestDigits;  // 84
inline constexpr std::size_t kResultBlockSize = 90;

// Local date and time; month 1-12, hour 0-23, microsecond 0-999999.
struct LocalTimeStamp {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
};

// "%04d%02d%02d%2d%02d%02d%6d": the hour and the microseconds are padded with spaces, not zeros.
std::string SaltTimeStamp(const LocalTimeStamp& time);

// The system clock's local date and time with its microsecond part.
LocalTimeStamp CurrentLocalTime();

// Salt from the time stamp of `now`, then salt and SHA-256(text, salt) digits.
char* NewDigest(const char* text, const LocalTimeStamp& now) noexcept;

// Salt and SHA-256(text, salt) digits with the first kSaltLength characters of `stored` as salt;
// a null `stored` gives the digits of SHA-256(text) alone.
char* ConfirmDigest(const char* text, const char* stored) noexcept;

}  // namespace tolvane
