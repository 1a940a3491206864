#pragma once
// Text formatting with the rules of the original run-time library (Format, FormatDateTime,
// FormatFloat, FloatToStr), under the fixed Korean settings the program ran with and never the
// user's locale: "." decimals, "," thousands, "-" and ":" separators, Korean day and month names,
// "₩" without decimals for currency. Pure functions; safe on any thread.
//
// Decimal rounding: a double is first taken to its 15-significant-digit decimal text (the
// precision the original uses for doubles), then rounded half away from zero at the digit asked
// for. So Format("%.2f", 2.675) is "2.68" and 0.125 gives "0.13", as users of the original saw.

#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace platform {

// A format text that does not fit its arguments (unknown specifier, %d of a text, too few
// arguments). Thrown by Format only; callers inside a module catch it where the original code
// relied on the raise. It never crosses a library boundary.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument of Format; holds a view of a text, so it lives only for the call.
class FormatArg {
 public:
  enum class Kind { kInt32, kInt64, kUInt32, kUInt64, kDouble, kText, kChar, kPointer };

  FormatArg(int v) : kind_(Kind::kInt32), i_(v) {}
  FormatArg(long v) : kind_(Kind::kInt64), i_(v) {}
  FormatArg(long long v) : kind_(Kind::kInt64), i_(v) {}
  FormatArg(unsigned v) : kind_(Kind::kUInt32), u_(v) {}
  FormatArg(unsigned long v) : kind_(Kind::kUInt64), u_(v) {}
  FormatArg(unsigned long long v) : kind_(Kind::kUInt64), u_(v) {}
  FormatArg(double v) : kind_(Kind::kDouble), d_(v) {}
  FormatArg(char v) : kind_(Kind::kChar), c_(v) {}
  FormatArg(const char* v) : kind_(Kind::kText), text_(v ? v : "") {}
  FormatArg(std::string_view v) : kind_(Kind::kText), text_(v) {}
  FormatArg(const std::string& v) : kind_(Kind::kText), text_(v) {}
  FormatArg(const void* v) : kind_(Kind::kPointer), p_(v) {}
  FormatArg(bool) = delete;  // the original refuses Booleans; catch it at compile time

  Kind kind() const { return kind_; }
  bool IsInteger() const {
    return kind_ == Kind::kInt32 || kind_ == Kind::kInt64 || kind_ == Kind::kUInt32 ||
           kind_ == Kind::kUInt64;
  }
  int64_t AsInt64() const { return i_; }
  uint64_t AsUInt64() const { return u_; }
  double AsDouble() const { return d_; }
  char AsChar() const { return c_; }
  std::string_view AsText() const { return text_; }
  const void* AsPointer() const { return p_; }

 private:
  Kind kind_;
  union {
    int64_t i_;
    uint64_t u_;
    double d_;
    char c_;
    const void* p_;
  };
  std::string_view text_;
};

// Format(fmt, args...): "%" [index ":"] ["-"] [width] ["." precision] type, index, width and
// precision may be "*" (taken from the next argument). Types: d u x (upper-case hexadecimal,
// precision zero-pads), s (precision cuts, widths count characters), e (15 digits), f n m (2, 2
// and 0 decimals by default; n and m group thousands, m is "₩1,235" / "-₩1,235"), g (15
// significant digits), p, %%. Width pads with spaces ("%05d" is space-padded, as the original).
// Integers are taken where a float is asked for; a float or text for %d, a missing argument or an
// unknown type throws FormatError.
std::string FormatArgs(std::string_view fmt, std::span<const FormatArg> args);

template <typename... Args>
std::string Format(std::string_view fmt, const Args&... args) {
  if constexpr (sizeof...(Args) == 0) {
    return FormatArgs(fmt, {});
  } else {
    const FormatArg list[] = {FormatArg(args)...};
    return FormatArgs(fmt, list);
  }
}

// FormatDateTime: c, d dd ddd dddd (Korean short/long day names) ddddd (yyyy-mm-dd) dddddd
// (yyyy'년' m'월' d'일' dddd), m mm (minutes right after h/hh), mmm mmmm ("1월"), yy yyyy, h hh,
// n nn, s ss, z zzz, t (hh:nn), tt (hh:nn:ss), am/pm a/p (12-hour clock, letters as written),
// ampm ("오전"/"오후"), aaa aaaa (day names), "/" (writes "-"), ":" and quoted literals.
// Era specifiers (e, g) are not supported and stay literal.
std::string FormatDateTime(std::string_view format, TDateTime value);

// StrToDateTime under the same fixed settings: a date "yyyy-m-d" (or "m-d" of the current year;
// a year below 100 is of the current century), a time "h:n", "h:n:s" or "h:n:s.z", or a date, one
// or more blanks and a time; blanks around are ignored. False for anything else (also for a
// date or time that does not exist), out left unchanged.
bool TryStrToDateTime(std::string_view text, TDateTime& out);

enum class TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// precision: significant digits (at most 15 carry information; more give zeros); digits: ffFixed,
// ffNumber and ffCurrency decimals, or the minimum exponent digits of ffGeneral and ffExponent.
// A fixed value with more integer digits than precision falls back to ffGeneral.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// ffGeneral with 15 digits: "0.1", "1E20", "1E-5", "123.456"; NaN and infinities "NAN", "INF".
std::string FloatToStr(double value);
// Picture formats: "0" and "#" digit places, "." decimal point, "," thousands, quoted literals,
// up to three sections "positive;negative;zero" (a negative section writes no "-" of its own).
// The exponent forms ("E+00") are not supported. An empty pattern is FloatToStr.
std::string FormatFloat(std::string_view pattern, double value);
// Grouped with the given decimals (half away from zero): FormatNumber(1234.5, 2) is "1,234.50".
std::string FormatNumber(double value, int decimals);

std::string IntToStrImpl(int64_t value);
std::string UIntToStrImpl(uint64_t value);
std::string IntToHexImpl(uint64_t bits, int digits);

template <std::integral Int>
  requires(!std::same_as<Int, bool>)
std::string IntToStr(Int value) {
  if constexpr (std::is_signed_v<Int>) {
    return IntToStrImpl(value);
  } else {
    return UIntToStrImpl(value);
  }
}

// Upper-case hexadecimal, at least digits long; negative values show the two's complement of
// their own width (IntToHex(-1, 1) of an int is "FFFFFFFF").
template <std::integral Int>
  requires(!std::same_as<Int, bool>)
std::string IntToHex(Int value, int digits) {
  return IntToHexImpl(static_cast<std::make_unsigned_t<Int>>(value), digits);
}

// The original's fuzzy comparison: epsilon 0 means max(min(|a|, |b|) * resolution, resolution),
// with resolution 1e-12 for double and 1e-4 for float; equal when |a - b| <= epsilon.
bool SameValue(double a, double b, double epsilon = 0);
bool SameValue(float a, float b, float epsilon = 0);
// |a| <= epsilon, epsilon 0 meaning the resolution above.
bool IsZero(double a, double epsilon = 0);
bool IsZero(float a, float epsilon = 0);

}  // namespace platform
