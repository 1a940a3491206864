#pragma once
// Shared pieces of the record tests: JSON literals, table checks of the array readers, Korean local
// time, a virtual wall clock set to a local date-time.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "app/foundation/data/json_convert.h"
#include "app/foundation/json_types.h"
#include "platform/clock.h"
#include "platform/date_time.h"
#include "testing/virtual_loop.h"

namespace records_test {

inline TJsonArray JA(const char* text) { return TJsonArray::parse(text); }

// The expected text of a case whose reader raises EJsonConvertError.
inline constexpr const char* kRaises = "!";

struct ReadCase {
  const char* input;
  const char* expected;  // the record written back, or kRaises
};

// Reads each case's array into a copy of `seed` and compares what `write` gives back.
template <class Record, class Read, class Write>
void CheckReads(const Record& seed, const ReadCase* cases, size_t count, Read read, Write write) {
  for (size_t i = 0; i < count; ++i) {
    const ReadCase& c = cases[i];
    SCOPED_TRACE(c.input);
    Record record = seed;
    try {
      read(record, JA(c.input));
      EXPECT_EQ(write(record), c.expected);
    } catch (const EJsonConvertError&) {
      EXPECT_STREQ(kRaises, c.expected);
    }
  }
}

template <class Record, size_t N>
void CheckReads(const Record& seed, const ReadCase (&cases)[N]) {
  CheckReads(
      seed, cases, N, [](Record& r, const TJsonArray& ja) { r.FromJA(ja); },
      [](const Record& r) { return r.ToJson(); });
}

// A local time zone while a test runs (Korean time, UTC+9 without daylight saving, by default).
class LocalTimeZone {
 public:
  explicit LocalTimeZone(const char* zone = "KST-9") {
    if (const char* tz = std::getenv("TZ")) previous_ = tz, hadPrevious_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~LocalTimeZone() {
    if (hadPrevious_) {
      ::setenv("TZ", previous_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  LocalTimeZone(const LocalTimeZone&) = delete;
  LocalTimeZone& operator=(const LocalTimeZone&) = delete;

 private:
  std::string previous_;
  bool hadPrevious_ = false;
};

// Korean time and a virtual default clock that starts at 2026-01-05 10:00:00.000 local.
class LocalClock {
 public:
  LocalClock()
      : loop_(platform::DateTimeToSystemTime(platform::EncodeDateTime(2026, 1, 5, 10, 0, 0, 0))) {}

  // Sets the wall time to a local date-time.
  void SetLocal(platform::TDateTime local) {
    loop_.Clock().SetSystemTime(platform::DateTimeToSystemTime(local));
  }
  void SetLocal(int hour, int minute, int second, int millisecond) {
    SetLocal(platform::EncodeDateTime(2026, 1, 5, hour, minute, second, millisecond));
  }
  void AdvanceMs(int64_t ms) { loop_.Advance(std::chrono::milliseconds(ms)); }

 private:
  LocalTimeZone zone_;  // before the loop: its start is read in local time
  tavu_testing::VirtualLoop loop_;
};

}  // namespace records_test
