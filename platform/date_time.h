#pragma once
// Date-time values as the system's code knows them: TDateTime counts days since 1899-12-30 in local
// time, its fraction is the time of day. Decoding rounds to the nearest millisecond, as the
// original run-time library does. Wall time comes from DefaultClock(); local time is the process's
// time zone. Pure functions, safe on any thread (the time zone is read through localtime_r/mktime).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/text.h"  // ConvertError

namespace platform {

using TDateTime = double;

// 1970-01-01 00:00 as a TDateTime.
inline constexpr TDateTime kUnixDateDelta = 25569.0;

struct DateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  bool operator==(const DateTimeParts&) const = default;
};

// Encoding. The Try forms answer false for an invalid date (year 1..9999) or time (24:00 and
// above); the plain forms throw ConvertError there, like the original EConvertError.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond);

// Decoding, to the nearest millisecond (23:59:59.9996 is the next day's 00:00:00.000).
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& millisecond);
DateTimeParts DecodeDateTime(TDateTime value);

int DayOfWeek(TDateTime value);     // Sunday = 1 ... Saturday = 7
int DayOfTheWeek(TDateTime value);  // ISO: Monday = 1 ... Sunday = 7
TDateTime DateOf(TDateTime value);  // whole-day part (Trunc)
// -1, 0 or 1 as a's date lies before, on or after b's, whatever their times of day.
int CompareDate(TDateTime a, TDateTime b);
TDateTime TimeOf(TDateTime value);  // fraction (Frac)

// IncDay adds whole days to the number; the others work on whole milliseconds.
TDateTime IncDay(TDateTime value, int64_t days = 1);
TDateTime IncHour(TDateTime value, int64_t hours = 1);
TDateTime IncMinute(TDateTime value, int64_t minutes = 1);
TDateTime IncSecond(TDateTime value, int64_t seconds = 1);
TDateTime IncMilliSecond(TDateTime value, int64_t milliseconds = 1);

// Whole units between two values, never negative (the remainder is dropped).
int64_t MilliSecondsBetween(TDateTime now, TDateTime then);
int64_t SecondsBetween(TDateTime now, TDateTime then);
int64_t MinutesBetween(TDateTime now, TDateTime then);
int DaysBetween(TDateTime now, TDateTime then);
// True when value lies in the calendar day of basis.
bool IsSameDay(TDateTime value, TDateTime basis);

int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);
int HourOf(TDateTime value);
int MinuteOf(TDateTime value);
int SecondOf(TDateTime value);
int SecondOfTheDay(TDateTime value);

// Wall time of the default clock, local (Now, Date, Time) or UTC (NowUTC), to the millisecond.
TDateTime Now();
// Now to the default clock's tick (a few milliseconds), read at a fraction of Now's cost: for
// stamps that need no finer time.
TDateTime CoarseNow();
TDateTime Date();
TDateTime Time();
TDateTime NowUTC();

// Instants and TDateTime values. The local forms apply the process's time zone; the UTC forms
// take the TDateTime as UTC. Milliseconds are cut (not rounded) from an instant.
TDateTime SystemTimeToDateTime(SystemTime instant);
SystemTime DateTimeToSystemTime(TDateTime local);
TDateTime SystemTimeToUTCDateTime(SystemTime instant);
SystemTime UTCDateTimeToSystemTime(TDateTime utc);
TDateTime LocalToUniversal(TDateTime local);
TDateTime UniversalToLocal(TDateTime utc);

// Unix seconds. inputIsUTC = true takes the value as it is (no time-zone shift at all); false
// takes it as local time and shifts it to UTC first. Seconds are cut toward zero.
// returnUTC = true gives the instant as a UTC value; false converts it to local time.
int64_t DateTimeToUnix(TDateTime value, bool inputIsUTC = true);
TDateTime UnixToDateTime(int64_t seconds, bool returnUTC = true);
int64_t DateTimeToUnixMs(TDateTime value, bool inputIsUTC = true);
TDateTime UnixMsToDateTime(int64_t milliseconds, bool returnUTC = true);

// ISO 8601 with milliseconds: "2026-01-05T09:00:00.000Z" when inputIsUTC (the value written as
// it is); otherwise the local value with its offset, "2026-01-05T18:00:00.000+09:00" (a zone at
// offset 0 writes "Z").
std::string DateToISO8601(TDateTime value, bool inputIsUTC = true);
// Reads "YYYY-MM-DD", "YYYYMMDD", either followed by "T" and "hh:nn", "hh:nn:ss" or
// "hh:nn:ss.fff" (any number of fraction digits, rounded to the millisecond; basic forms without
// colons too), then "Z", "+hh:mm", "+hhmm", "+hh" or nothing. A text with a zone gives the UTC
// instant when returnUTC, else that instant in local time; a text without a zone gives the value
// as written either way. False for anything else, out leaves unchanged.
bool TryISO8601ToDate(std::string_view text, TDateTime& out, bool returnUTC = true);
// The same; no value when the text is not ISO 8601 (never throws).
std::optional<TDateTime> ISO8601ToDate(std::string_view text, bool returnUTC = true);

}  // namespace platform
