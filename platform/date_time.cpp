/*
 * Converts between TDateTime, a double of days since 1899-12-30 with the time of day as its
 * fraction, and calendar parts, Unix milliseconds, system time points and ISO 8601 text. The usual
 * path runs through a linear millisecond count: ToLinearMs straightens the sign rule of negative
 * values, integer helpers do the arithmetic, and FromLinearMs puts the rule back. Local time takes
 * its offsets from the C library's zone data, and the two readers of the present keep small
 * per-thread caches of them. Bad input makes the Try functions return false and the Encode
 * functions throw ConvertError.
 */
#include "platform/date_time.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

constexpr int64_t kMsPerSecond = 1000;
constexpr int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr int64_t kMsPerDay = 24 * kMsPerHour;
constexpr int64_t kUnixEpochDay = 25569;  // 1970-01-01 in days since 1899-12-30
// Values beyond about +-8000 years are clamped so that nothing below overflows.
constexpr double kMaxAbsDays = 3'000'000.0;
// This is 2.592e14, far below 2^53 (about 9.0e15), so a clamped count converts to double without
// loss.
constexpr int64_t kMaxAbsMs = static_cast<int64_t>(kMaxAbsDays) * kMsPerDay;

// Rounds toward minus infinity, so an instant before the origin falls in the day that contains it:
// FloorDiv(-1, kMsPerDay) is -1, where plain division gives 0. The divisor must not be zero.
int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// For a positive b the result lies in 0..b-1, also for a negative a: FloorMod(-1, 7) is 6.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

int64_t ClampMs(int64_t ms) { return std::clamp(ms, -kMaxAbsMs, kMaxAbsMs); }

int64_t SaturatingMul(int64_t a, int64_t b) {
  int64_t r = 0;
  // An overflowing product has two nonzero factors, so their signs alone tell which limit applies.
  if (__builtin_mul_overflow(a, b, &r)) return (a < 0) != (b < 0) ? -kMaxAbsMs : kMaxAbsMs;
  return r;
}

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t r = 0;
  // A sum overflows only when both terms have the same sign, so the sign of b is enough.
  if (__builtin_add_overflow(a, b, &r)) return b < 0 ? -kMaxAbsMs : kMaxAbsMs;
  return r;
}

// Milliseconds since 1899-12-30 00:00 on a straight time line. A negative TDateTime counts its
// day backwards but its time of day forwards (-1.25 is 1899-12-29 06:00); the value is rounded to
// the nearest millisecond first, as the original decodes.
int64_t ToLinearMs(TDateTime value) {
  if (std::isnan(value)) return 0;
  // Clamped before the cast, because converting a double outside the int64_t range is undefined;
  // infinities end at the limits. NaN would pass through the clamp, hence the test before it.
  value = std::clamp(value, -kMaxAbsDays, kMaxAbsDays);
  const auto ms = static_cast<int64_t>(std::nearbyint(value * static_cast<double>(kMsPerDay)));
  // For -1.25 ms is -108000000, so day is -1 and time 21600000; the sum -64800000 lies 18 hours
  // before day 0, which is 1899-12-29 06:00.
  const int64_t day = ms / kMsPerDay;  // toward zero
  const int64_t time = (ms < 0 ? -ms : ms) % kMsPerDay;
  return day * kMsPerDay + time;
}

TDateTime FromLinearMs(int64_t linear) {
  linear = ClampMs(linear);
  const int64_t day = FloorDiv(linear, kMsPerDay);
  const int64_t time = FloorMod(linear, kMsPerDay);
  // Reverses ToLinearMs: -64800000 splits into day -1 and time 21600000, and subtracting the time
  // from the negative day gives -108000000, that is -1.25.
  const int64_t signedMs = day >= 0 ? day * kMsPerDay + time : day * kMsPerDay - time;
  return static_cast<double>(signedMs) / static_cast<double>(kMsPerDay);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  y -= m <= 2;
  const int64_t era = FloorDiv(y, 400);
  const int64_t yoe = y - era * 400;
  // Day within the March-based year: five months from March span 153 days, and the integer formula
  // spreads them over 31 and 30. 1 March gives 0 and 1 January gives 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01. For
  // 1970-01-01 era is 4 and doe 135080, so the result is 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = FloorDiv(z, 146097);
  const int64_t doe = z - era * 146097;
  // Takes the leap days out before dividing by 365. The last term matters on the final day of an
  // era: doe 146096 gives 145999 / 365 = 399, while without it the year would come out as 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted in the March-based year before, so they get their calendar
  // year back here.
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  // The month is tested before DaysInMonth uses it as an array index, so the order of these
  // conditions matters.
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month);
}

// Hour 24 and second 60 are refused, so midnight at the end of a day has to be written as 00:00 of
// the next.
bool IsValidTime(int hour, int minute, int second, int ms) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         ms >= 0 && ms < 1000;
}

int64_t LinearDay(int year, int month, int day) {
  return DaysFromCivil(year, month, day) + kUnixEpochDay;
}

// Parts of a linear millisecond count.
DateTimeParts PartsOf(int64_t linear) {
  DateTimeParts p;
  // Floor division keeps a time before day 0 on its own date, and the remainder below then counts
  // forward from that date's midnight.
  CivilFromDays(FloorDiv(linear, kMsPerDay) - kUnixEpochDay, p.year, p.month, p.day);
  int64_t time = FloorMod(linear, kMsPerDay);
  p.hour = static_cast<int>(time / kMsPerHour);
  time %= kMsPerHour;
  p.minute = static_cast<int>(time / kMsPerMinute);
  time %= kMsPerMinute;
  p.second = static_cast<int>(time / kMsPerSecond);
  p.millisecond = static_cast<int>(time % kMsPerSecond);
  return p;
}

int64_t LinearOf(const DateTimeParts& p) {
  return LinearDay(p.year, p.month, p.day) * kMsPerDay + p.hour * kMsPerHour +
         p.minute * kMsPerMinute + p.second * kMsPerSecond + p.millisecond;
}

// Linear milliseconds of a Unix instant in UTC, and back.
int64_t LinearOfUnixMs(int64_t unixMs) {
  return SaturatingAdd(ClampMs(unixMs), kUnixEpochDay * kMsPerDay);
}
int64_t UnixMsOfLinear(int64_t linear) { return linear - kUnixEpochDay * kMsPerDay; }

// Before 1970 the zone's offset of 1970-01-01 applies, whatever the zone's history says: the
// system's own conversions knew only the zone's present rules, and the server sends times of day
// as instants of 1899-12-30 (Seoul's old local mean time would shift them by 32 minutes).
int64_t EpochOffsetMs() {
  const time_t epoch = 0;
  struct tm local {};
  // A failed lookup counts as UTC.
  if (localtime_r(&epoch, &local) == nullptr) return 0;
  return static_cast<int64_t>(local.tm_gmtoff) * kMsPerSecond;
}

// Local wall time of a UTC instant, as linear milliseconds.
int64_t LocalLinearOfUnixMs(int64_t unixMs) {
  unixMs = ClampMs(unixMs);
  // UnixMsOfLocalLinear uses the same fixed offset for this range; the two have to agree or a
  // round trip would shift the time.
  if (unixMs < 0) return LinearOfUnixMs(unixMs + EpochOffsetMs());
  const time_t seconds = static_cast<time_t>(FloorDiv(unixMs, kMsPerSecond));
  struct tm local {};
  if (localtime_r(&seconds, &local) == nullptr) return LinearOfUnixMs(unixMs);
  const int64_t localSeconds = static_cast<int64_t>(seconds) + local.tm_gmtoff;
  // The zone lookup knows whole seconds only, so the milliseconds are split off before it and
  // added again here.
  return LinearOfUnixMs(localSeconds * kMsPerSecond + FloorMod(unixMs, kMsPerSecond));
}

// LocalLinearOfUnixMs for the present, which changes and updates lists many times a second: the
// zone's offset is looked up once a minute (offsets change on whole minutes) and again whenever
// tzset has installed another zone.
int64_t LocalLinearOfNowMs(int64_t unixMs) {
  struct Offset {
    // No clamped instant has this minute, so the first call on each thread looks the offset up.
    int64_t minute = INT64_MIN;
    long gmtoff = 0;
    long zone = 0;
    const char* names[2] = {nullptr, nullptr};
  };
  thread_local Offset cached;
  unixMs = ClampMs(unixMs);
  if (unixMs < 0) return LocalLinearOfUnixMs(unixMs);
  const int64_t minute = unixMs / kMsPerMinute;
  // The tzname entries are compared as pointers, not as text. The cache is per thread and needs no
  // lock.
  if (minute != cached.minute || timezone != cached.zone || tzname[0] != cached.names[0] ||
      tzname[1] != cached.names[1]) {
    const time_t seconds = static_cast<time_t>(unixMs / kMsPerSecond);
    struct tm local {};
    // On failure the cache keeps its former entry, and the uncached conversion decides the result.
    if (localtime_r(&seconds, &local) == nullptr) return LocalLinearOfUnixMs(unixMs);
    cached = Offset{minute, local.tm_gmtoff, timezone, {tzname[0], tzname[1]}};
  }
  return LinearOfUnixMs(unixMs + static_cast<int64_t>(cached.gmtoff) * kMsPerSecond);
}

// UTC instant (Unix milliseconds) of a local wall time given as linear milliseconds. A wall time
// that a clock change skips or repeats is resolved as mktime does.
int64_t UnixMsOfLocalLinear(int64_t linear) {
  // Tries the fixed 1970 offset first; a result below zero is final. With an offset of nine hours,
  // 1970-01-01 08:00 gives -3600000 and returns here, while 10:00 gives 3600000 and goes on to
  // mktime.
  const int64_t beforeEpoch = UnixMsOfLinear(linear) - EpochOffsetMs();
  if (beforeEpoch < 0) return beforeEpoch;
  const DateTimeParts p = PartsOf(linear);
  struct tm local {};
  local.tm_year = p.year - 1900;
  local.tm_mon = p.month - 1;
  local.tm_mday = p.day;
  local.tm_hour = p.hour;
  local.tm_min = p.minute;
  local.tm_sec = p.second;
  // A negative value lets mktime find out whether daylight saving time applies at this wall time.
  local.tm_isdst = -1;
  local.tm_wday = -1;  // mktime sets it on success; -1 is also a valid result
  const time_t seconds = mktime(&local);
  // An untouched weekday means that mktime failed; the wall time is then taken as UTC.
  if (local.tm_wday == -1) return UnixMsOfLinear(linear);
  return static_cast<int64_t>(seconds) * kMsPerSecond + p.millisecond;
}

int64_t UnixMsOfSystemTime(SystemTime instant) {
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(instant.time_since_epoch()).count();
  return FloorDiv(us, 1000);  // cut, as the system clock reports whole milliseconds
}

SystemTime SystemTimeOfUnixMs(int64_t unixMs) {
  return SystemTime(
      std::chrono::duration_cast<SystemTime::duration>(std::chrono::milliseconds(unixMs)));
}

}  // namespace

// Writes out only on success, so a caller's former value survives a refused date. The result is a
// whole number of days, negative before 1899-12-30.
bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (!IsValidDate(year, month, day)) return false;
  out = static_cast<double>(LinearDay(year, month, day));
  return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
  if (!IsValidTime(hour, minute, second, millisecond)) return false;
  const int64_t ms = hour * kMsPerHour + minute * kMsPerMinute + second * kMsPerSecond + millisecond;
  // The fraction lies in 0 up to but not including 1: 06:00 is 21600000 / 86400000 = 0.25.
  out = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime& out) {
  // The parts are joined on the linear scale, as adding the doubles fails for negative days:
  // 1899-12-29 06:00 has date -1 and time 0.25, whose plain sum is -0.75, while -86400000 +
  // 21600000 converts to the right -1.25.
  TDateTime date = 0;
  TDateTime time = 0;
  if (!TryEncodeDate(year, month, day, date) ||
      !TryEncodeTime(hour, minute, second, millisecond, time)) {
    return false;
  }
  // Before 1899-12-30 the time of day counts away from zero, like the day does.
  out = FromLinearMs(static_cast<int64_t>(date) * kMsPerDay + ToLinearMs(time));
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime out = 0;
  if (!TryEncodeDate(year, month, day, out)) throw ConvertError("Invalid argument to date encode");
  return out;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime out = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, out)) {
    throw ConvertError("Invalid argument to time encode");
  }
  return out;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  TDateTime out = 0;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, out)) {
    throw ConvertError("Invalid argument to date encode");
  }
  return out;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const DateTimeParts p = PartsOf(ToLinearMs(value));
  year = p.year;
  month = p.month;
  day = p.day;
}

// Rounding to a millisecond comes before the split, so a value a hair below midnight decodes as
// 00:00:00.000, and DecodeDate then gives the next day to match.
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond) {
  const DateTimeParts p = PartsOf(ToLinearMs(value));
  hour = p.hour;
  minute = p.minute;
  second = p.second;
  millisecond = p.millisecond;
}

DateTimeParts DecodeDateTime(TDateTime value) { return PartsOf(ToLinearMs(value)); }

// Returns 1 for Sunday to 7 for Saturday; day 0 gives 6 + 1 = 7.
int DayOfWeek(TDateTime value) {
  // Day 0 (1899-12-30) was a Saturday.
  return static_cast<int>(FloorMod(FloorDiv(ToLinearMs(value), kMsPerDay) + 6, 7)) + 1;
}

// Returns 1 for Monday to 7 for Sunday. Day 0 gives 6, a Saturday, and 2026-01-05, day 46027,
// gives 46032 mod 7 + 1 = 1.
int DayOfTheWeek(TDateTime value) {
  return static_cast<int>(FloorMod(FloorDiv(ToLinearMs(value), kMsPerDay) + 5, 7)) + 1;
}

// Cuts the double toward zero without rounding to milliseconds first, which suits the sign rule:
// -1.25 belongs to day -1.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }

int CompareDate(TDateTime a, TDateTime b) {
  const TDateTime dayA = DateOf(a);
  const TDateTime dayB = DateOf(b);
  return dayA < dayB ? -1 : (dayA > dayB ? 1 : 0);
}

TDateTime TimeOf(TDateTime value) { return value - std::trunc(value); }

TDateTime IncDay(TDateTime value, int64_t days) { return value + static_cast<double>(days); }

TDateTime IncHour(TDateTime value, int64_t hours) {
  // A count too large for milliseconds saturates instead of wrapping, and IncMilliSecond then
  // limits it to the supported range.
  return IncMilliSecond(value, SaturatingMul(hours, kMsPerHour));
}

TDateTime IncMinute(TDateTime value, int64_t minutes) {
  return IncMilliSecond(value, SaturatingMul(minutes, kMsPerMinute));
}

TDateTime IncSecond(TDateTime value, int64_t seconds) {
  return IncMilliSecond(value, SaturatingMul(seconds, kMsPerSecond));
}

TDateTime IncMilliSecond(TDateTime value, int64_t milliseconds) {
  // Adding on the linear scale keeps steps across day 0 right: -1.25 plus 18 hours is -64800000 +
  // 64800000 = 0, midnight of 1899-12-30.
  return FromLinearMs(SaturatingAdd(ToLinearMs(value), ClampMs(milliseconds)));
}

// The order of the arguments does not matter. The larger units below are cut from this distance,
// so only completed ones count.
int64_t MilliSecondsBetween(TDateTime now, TDateTime then) {
  const int64_t diff = ToLinearMs(now) - ToLinearMs(then);
  return diff < 0 ? -diff : diff;
}

int64_t SecondsBetween(TDateTime now, TDateTime then) {
  return MilliSecondsBetween(now, then) / kMsPerSecond;
}

int64_t MinutesBetween(TDateTime now, TDateTime then) {
  return MilliSecondsBetween(now, then) / kMsPerMinute;
}

// Counts full spans of 24 hours, not changes of date: from 23:00 to 01:00 the next day is 0.
int DaysBetween(TDateTime now, TDateTime then) {
  return static_cast<int>(MilliSecondsBetween(now, then) / kMsPerDay);
}

bool IsSameDay(TDateTime value, TDateTime basis) {
  const double day = std::trunc(basis);
  // The next midnight is excluded: a basis of 2.5 accepts 2.0 up to just below 3.0.
  return value >= day && value < day + 1;
}

int YearOf(TDateTime value) { return DecodeDateTime(value).year; }
int MonthOf(TDateTime value) { return DecodeDateTime(value).month; }
int DayOf(TDateTime value) { return DecodeDateTime(value).day; }
int HourOf(TDateTime value) { return DecodeDateTime(value).hour; }
int MinuteOf(TDateTime value) { return DecodeDateTime(value).minute; }
int SecondOf(TDateTime value) { return DecodeDateTime(value).second; }

int SecondOfTheDay(TDateTime value) {
  const DateTimeParts p = DecodeDateTime(value);
  return (p.hour * 60 + p.minute) * 60 + p.second;
}

// Reads the default clock, so an installed VirtualClock sets the result.
TDateTime Now() { return FromLinearMs(LocalLinearOfNowMs(UnixMsOfSystemTime(SystemNow()))); }

// The tick moves every few milliseconds while lists change many times in between: the value of
// the tick is kept until the tick moves or tzset installs another zone.
TDateTime CoarseNow() {
  struct Last {
    int64_t unixMs = INT64_MIN;
    long zone = 0;
    const char* names[2] = {nullptr, nullptr};
    TDateTime value = 0;
  };
  thread_local Last last;
  const int64_t unixMs = UnixMsOfSystemTime(CoarseSystemNow());
  // Tested for inequality, not for being later, so a wall clock set back also refreshes the value.
  if (unixMs != last.unixMs || timezone != last.zone || tzname[0] != last.names[0] ||
      tzname[1] != last.names[1]) {
    last = Last{unixMs, timezone, {tzname[0], tzname[1]}, FromLinearMs(LocalLinearOfNowMs(unixMs))};
  }
  return last.value;
}

// Date and Time each read the clock anew. Code that needs a matching pair should split a single
// Now, or midnight may fall between the two calls.
TDateTime Date() { return DateOf(Now()); }

TDateTime Time() { return TimeOf(Now()); }

TDateTime NowUTC() { return SystemTimeToUTCDateTime(SystemNow()); }

TDateTime SystemTimeToDateTime(SystemTime instant) {
  return FromLinearMs(LocalLinearOfUnixMs(UnixMsOfSystemTime(instant)));
}

SystemTime DateTimeToSystemTime(TDateTime local) {
  return SystemTimeOfUnixMs(UnixMsOfLocalLinear(ToLinearMs(local)));
}

TDateTime SystemTimeToUTCDateTime(SystemTime instant) {
  return FromLinearMs(LinearOfUnixMs(UnixMsOfSystemTime(instant)));
}

SystemTime UTCDateTimeToSystemTime(TDateTime utc) {
  return SystemTimeOfUnixMs(UnixMsOfLinear(ToLinearMs(utc)));
}

TDateTime LocalToUniversal(TDateTime local) {
  // The wall time becomes a Unix instant by the zone's rules, and that instant is written back as
  // UTC parts.
  return FromLinearMs(LinearOfUnixMs(UnixMsOfLocalLinear(ToLinearMs(local))));
}

TDateTime UniversalToLocal(TDateTime utc) {
  return FromLinearMs(LocalLinearOfUnixMs(UnixMsOfLinear(ToLinearMs(utc))));
}

int64_t DateTimeToUnixMs(TDateTime value, bool inputIsUTC) {
  const int64_t linear = ToLinearMs(value);
  // UTC input needs only a shift of the origin; local input goes through the zone's rules.
  return inputIsUTC ? UnixMsOfLinear(linear) : UnixMsOfLocalLinear(linear);
}

int64_t DateTimeToUnix(TDateTime value, bool inputIsUTC) {
  return DateTimeToUnixMs(value, inputIsUTC) / kMsPerSecond;  // toward zero, as the original
}

TDateTime UnixMsToDateTime(int64_t milliseconds, bool returnUTC) {
  return FromLinearMs(returnUTC ? LinearOfUnixMs(milliseconds) : LocalLinearOfUnixMs(milliseconds));
}

TDateTime UnixToDateTime(int64_t seconds, bool returnUTC) {
  return UnixMsToDateTime(SaturatingMul(seconds, kMsPerSecond), returnUTC);
}

// --- ISO 8601 ---

std::string DateToISO8601(TDateTime value, bool inputIsUTC) {
  const int64_t linear = ToLinearMs(value);
  const DateTimeParts p = PartsOf(linear);
  char text[40];
  // The limit in ToLinearMs keeps the year within five characters, so the buffer has room to
  // spare.
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03d", p.year, p.month, p.day,
                p.hour, p.minute, p.second, p.millisecond);
  std::string out = text;
  // The offset is the wall time minus the same instant in UTC, so it is the one in force at that
  // date: nine hours ahead gives 540 and the suffix +09:00. A local time with offset 0 is written
  // with Z as well.
  const int64_t offsetMinutes =
      inputIsUTC ? 0 : (linear - LinearOfUnixMs(UnixMsOfLocalLinear(linear))) / kMsPerMinute;
  if (offsetMinutes == 0) return out + "Z";
  const int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  std::snprintf(text, sizeof(text), "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+',
                static_cast<int>(magnitude / 60), static_cast<int>(magnitude % 60));
  return out + text;
}

namespace {

// A cursor over the text that moves only past what it accepts, so a failed Take or Number leaves
// the position for another try. It holds a view: the text has to outlive the reader.
class IsoReader {
 public:
  explicit IsoReader(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  bool Peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
  bool PeekDigit() const { return pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; }
  bool Take(char c) {
    if (!Peek(c)) return false;
    ++pos_;
    return true;
  }
  // Does no bounds check; callers peek first.
  char TakeAny() { return text_[pos_++]; }
  // Exactly n digits.
  bool Number(size_t n, int& out) {
    // pos_ never passes the size, so this subtraction cannot wrap around.
    if (text_.size() - pos_ < n) return false;
    int value = 0;
    for (size_t i = 0; i < n; ++i) {
      const char c = text_[pos_ + i];
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    pos_ += n;
    out = value;
    return true;
  }
  // Fraction digits after a "." or ",": milliseconds, rounded; may reach 1000.
  bool Fraction(int& ms) {
    if (!PeekDigit()) return false;
    double scale = 100;
    double value = 0;
    while (PeekDigit()) {
      // Each digit weighs a tenth of the one before, and all digits are consumed: "1235" sums to
      // 123.5 and rounds to 124, while "9996" rounds up to 1000.
      value += (TakeAny() - '0') * scale;
      scale /= 10;
    }
    ms = static_cast<int>(std::lround(value));
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool ReadIsoDate(IsoReader& in, DateTimeParts& p) {
  if (!in.Number(4, p.year)) return false;
  // The first hyphen decides the form: 2026-01-05 and 20260105 pass, while a mix such as 2026-0105
  // is refused.
  const bool extended = in.Take('-');
  if (!in.Number(2, p.month)) return false;
  if (extended && !in.Take('-')) return false;
  if (!in.Number(2, p.day)) return false;
  return IsValidDate(p.year, p.month, p.day);
}

bool ReadIsoTime(IsoReader& in, DateTimeParts& p, int& roundedMs) {
  if (!in.Number(2, p.hour)) return false;
  const bool extended = in.Take(':');
  if (!in.Number(2, p.minute)) return false;
  roundedMs = 0;
  // In the form with colons a second colon announces the seconds; in the compact form a further
  // digit does. A fraction is accepted only after seconds.
  const bool hasSeconds = extended ? in.Take(':') : in.PeekDigit();
  if (hasSeconds) {
    if (!in.Number(2, p.second)) return false;
    if ((in.Take('.') || in.Take(',')) && !in.Fraction(roundedMs)) return false;
  }
  // The milliseconds are left out of the check, since a rounded fraction of 1000 is valid here and
  // carried over later.
  return IsValidTime(p.hour, p.minute, p.second, 0);
}

// Offset of the zone designator in minutes; false when a malformed one follows.
bool ReadIsoZone(IsoReader& in, bool& hasZone, int& offsetMinutes) {
  hasZone = false;
  offsetMinutes = 0;
  // A missing designator is no error; the caller learns of it through hasZone.
  if (in.AtEnd()) return true;
  if (in.Take('Z') || in.Take('z')) {
    hasZone = true;
    return in.AtEnd();
  }
  const bool plus = in.Peek('+');
  if (!plus && !in.Peek('-')) return false;
  in.TakeAny();
  int hours = 0;
  int minutes = 0;
  if (!in.Number(2, hours)) return false;
  if (!in.AtEnd()) {
    // The colon and the minutes are both optional, so +09, +0900 and +09:00 mean the same.
    in.Take(':');
    if (!in.Number(2, minutes)) return false;
  }
  if (!in.AtEnd() || hours > 23 || minutes > 59) return false;
  hasZone = true;
  // The sign covers hours and minutes together: -03:30 gives -210.
  offsetMinutes = (plus ? 1 : -1) * (hours * 60 + minutes);
  return true;
}

}  // namespace

// Leaves out unchanged when it returns false. A zone is read only after a time, so a bare date
// never carries one.
bool TryISO8601ToDate(std::string_view text, TDateTime& out, bool returnUTC) {
  IsoReader in(text);
  DateTimeParts p;
  if (!ReadIsoDate(in, p)) return false;
  int roundedMs = 0;
  bool hasZone = false;
  int offsetMinutes = 0;
  if (in.Take('T')) {
    if (!ReadIsoTime(in, p, roundedMs) || !ReadIsoZone(in, hasZone, offsetMinutes)) return false;
  } else if (!in.AtEnd()) {
    return false;
  }
  // Adding the fraction to the linear count lets 1000 ms carry: 23:59:59.9996 becomes midnight of
  // the next day.
  const int64_t written = LinearOf(p) + roundedMs;
  // Without a designator the written time is returned as it stands, whatever returnUTC says.
  if (!hasZone) {
    out = FromLinearMs(written);
    return true;
  }
  // A zone ahead of UTC has a later wall time, so its offset is subtracted: 09:00+09:00 is 00:00
  // UTC.
  const int64_t utc = written - offsetMinutes * kMsPerMinute;
  out = FromLinearMs(returnUTC ? utc : LocalLinearOfUnixMs(UnixMsOfLinear(utc)));
  return true;
}

std::optional<TDateTime> ISO8601ToDate(std::string_view text, bool returnUTC) {
  TDateTime value = 0;
  if (!TryISO8601ToDate(text, value, returnUTC)) return std::nullopt;
  return value;
}

}  // namespace platform
