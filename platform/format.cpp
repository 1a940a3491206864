/*
 * Turns numbers, dates and argument lists into text, and reads date and time texts back, with
 * settings fixed as constants. Finite doubles pass through one decimal form: ToDecimal cuts the
 * value to 15 significant digits, RoundTo rounds those digits in decimal, and the writers for
 * general, exponent, fixed and picture output read them by position. The printf-like formatter and
 * the date formatter are short-lived objects that walk a format text with a cursor and append to
 * their own output string. Picture formats take two walks over the same section, one to count
 * digit places and one to write. Nothing is kept between calls.
 */
#include "platform/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/text.h"

namespace platform {
namespace {

// The fixed settings of the program (the Korean defaults it ran with). Texts shown to users.
constexpr std::string_view kShortDayNames[] = {"일", "월", "화", "수", "목", "금", "토"};
// Sunday comes first in both day tables, because they are indexed with the day of the week minus
// one.
constexpr std::string_view kLongDayNames[] = {"일요일", "월요일", "화요일", "수요일",
                                              "목요일", "금요일", "토요일"};
constexpr std::string_view kMonthNames[] = {"1월", "2월", "3월", "4월",  "5월",  "6월",
                                            "7월", "8월", "9월", "10월", "11월", "12월"};
constexpr std::string_view kTimeAMString = "오전";
constexpr std::string_view kTimePMString = "오후";
constexpr std::string_view kShortDateFormat = "yyyy-mm-dd";
constexpr std::string_view kLongDateFormat = "yyyy'년' m'월' d'일' dddd";
constexpr std::string_view kShortTimeFormat = "hh:nn";
constexpr std::string_view kLongTimeFormat = "hh:nn:ss";
constexpr char kDateSeparator = '-';
constexpr char kTimeSeparator = ':';
constexpr char kDecimalSeparator = '.';
constexpr char kThousandSeparator = ',';
constexpr std::string_view kCurrencyString = "₩";
constexpr int kCurrencyDecimals = 0;

// Digits a double carries in the original's conversions, and the most any format may ask for.
constexpr int kDoubleDigits = 15;
constexpr int kMaxPrecision = 18;
// Serves both as the relative tolerance and as its floor in SameValue, and as the whole tolerance
// in IsZero.
constexpr double kDoubleResolution = 1e-12;  // 1E-15 * FuzzFactor 1000
constexpr float kSingleResolution = 1e-4f;   // 1E-7 * FuzzFactor 1000

// A finite double as decimal digits: value = 0.d1d2d3... * 10^exponent.
struct Decimal {
  // Set for -0.0 too, so writers test IsZero() before they print a minus.
  bool negative = false;
  std::string digits;  // no trailing zeros; empty for zero
  // Counts the digits before the decimal point when positive: 123.45 is "12345" with exponent 3,
  // and 0.05 is "5" with exponent -1.
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }
  // Digit at a 0-based position from the first significant one; '0' outside.
  char DigitAt(int index) const {
    // Writers rely on the '0' outside the range to fill places on both sides, so they need no
    // bounds checks of their own.
    return index >= 0 && index < static_cast<int>(digits.size()) ? digits[index] : '0';
  }
};

void StripTrailingZeros(Decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  // Zero has one form, no digits and exponent 0, so loops that run up to the exponent write
  // nothing for it.
  if (d.digits.empty()) d.exponent = 0;
}

// Has to_chars print the value in scientific form and takes that text apart: 123.45 prints as
// "1.23450000000000e+02", which gives the digits "12345" and exponent 3. The value must be finite,
// as "inf" and "nan" have no exponent part to find; the callers sort those out first.
Decimal ToDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value);
  value = std::fabs(value);
  if (value == 0) return d;
  // The longest text is 21 characters: 15 digits, the point, and an exponent such as "e-308".
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::scientific, kDoubleDigits - 1);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t e = text.find('e');
  d.digits += text[0];
  if (e > 2) d.digits.append(text.substr(2, e - 2));
  int exponent = 0;
  const std::string_view expText = text.substr(e + 1);
  const bool negativeExp = expText[0] == '-';
  // from_chars does not accept a leading '+', so the sign is skipped here and applied by hand.
  std::from_chars(expText.data() + 1, expText.data() + expText.size(), exponent);
  // Scientific form has one digit before the point and Decimal has none, hence the 1 added.
  d.exponent = (negativeExp ? -exponent : exponent) + 1;
  StripTrailingZeros(d);
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
void RoundTo(Decimal& d, int keep) {
  // Fewer digits than asked for means there is nothing to round. This also covers zero, whose
  // digits are empty.
  if (keep >= static_cast<int>(d.digits.size())) return;
  // The rounding place lies above the first digit's neighbour, so the result is zero: 0.004 to one
  // decimal has exponent -2 and keep -1.
  if (keep < 0) {
    d.digits.clear();
    StripTrailingZeros(d);
    return;
  }
  // With keep 0 the first digit alone decides. 0.6 to no decimals drops its "6", and the carry
  // below makes it 1.
  const bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    // The carry runs left through the nines. If it leaves the front, a new leading 1 moves the
    // point: 9.996 to three digits goes from "999" to "1000" with exponent 2, which is 10.
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i < 0) {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    } else {
      ++d.digits[i];
    }
  }
  StripTrailingZeros(d);
}

// For values that are not finite; the sign of a NaN is not shown.
std::string SpecialValueText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// A minus is written whenever the exponent is negative, a plus on request. 5 with forceSign and
// three digits gives "E+005"; longer exponents are not cut.
std::string ExponentText(int exponent, bool forceSign, int minDigits) {
  std::string out = "E";
  if (exponent < 0) {
    out += '-';
  } else if (forceSign) {
    out += '+';
  }
  std::string digits = std::to_string(exponent < 0 ? -exponent : exponent);
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
  return out + digits;
}

// Integer part of a rounded decimal, grouped when asked, "0" for none.
std::string IntegerDigits(const Decimal& d, bool group) {
  std::string digits;
  // An exponent of 0 or less gives no digits here, and an exponent beyond the stored digits is
  // filled with zeros.
  for (int i = 0; i < d.exponent; ++i) digits += d.DigitAt(i);
  if (digits.empty()) digits = "0";
  if (!group) return digits;
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A separator goes before a digit when a multiple of three digits is left, that one included:
    // in "1234" three are left at index 1, giving "1,234".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += kThousandSeparator;
    out += digits[i];
  }
  return out;
}

// Picks plain or exponent notation after rounding, since a carry can change the exponent. Zero
// returns early, which also drops the sign of -0.0.
std::string General(Decimal d, int precision, int expDigits) {
  RoundTo(d, precision);
  if (d.IsZero()) return "0";
  std::string out = d.negative ? "-" : "";
  // With precision 15, 0.0001 (exponent -3) stays plain and 0.00001 (exponent -4) becomes "1E-5".
  // At the upper end, 123456 with precision 3 becomes "1.23E5".
  if (d.exponent > precision || d.exponent < -3) {
    out += d.digits[0];
    if (d.digits.size() > 1) {
      out += kDecimalSeparator;
      out.append(d.digits, 1);
    }
    return out + ExponentText(d.exponent - 1, false, expDigits);
  }
  out += IntegerDigits(d, false);
  const int fractionBegin = std::max(d.exponent, 0);
  if (fractionBegin < static_cast<int>(d.digits.size())) {
    out += kDecimalSeparator;
    // Zeros between the point and the first significant digit: 0.05 has exponent -1 and gets one.
    out.append(static_cast<size_t>(-std::min(d.exponent, 0)), '0');
    out.append(d.digits, fractionBegin);
  }
  return out;
}

// Writes exactly `precision` digits, zeros included, unlike General, which stops at the last
// significant one. 1.5 with precision 3 and expDigits 3 gives "1.50E+000".
std::string Exponent(Decimal d, int precision, int expDigits) {
  RoundTo(d, precision);
  std::string out = d.negative && !d.IsZero() ? "-" : "";
  out += d.DigitAt(0);
  if (precision > 1) {
    out += kDecimalSeparator;
    for (int i = 1; i < precision; ++i) out += d.DigitAt(i);
  }
  // Zero has exponent 0 in Decimal, so taking 1 off would show it as E-1.
  return out + ExponentText(d.IsZero() ? 0 : d.exponent - 1, true, expDigits);
}

}  // namespace

// General and exponent formats return from the switch; the three fixed formats share the code
// below it and differ in grouping and the currency sign.
std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (!std::isfinite(value)) return SpecialValueText(value);
  precision = std::clamp(precision, 1, kMaxPrecision);
  Decimal d = ToDecimal(value);
  switch (format) {
    case TFloatFormat::ffGeneral:
      return General(d, precision, std::clamp(digits, 0, 4));
    case TFloatFormat::ffExponent:
      return Exponent(d, precision, std::clamp(digits, 0, 4));
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency:
      break;
  }
  digits = std::clamp(digits, 0, kMaxPrecision);
  // The integer digits plus the decimals are kept, but no more than precision: 1234.567 with two
  // decimals keeps 4 + 2 digits and becomes 1234.57.
  RoundTo(d, std::min(precision, d.exponent + digits));
  // Tested after rounding because a carry can add an integer digit: 999.6 with precision 3 and no
  // decimals becomes 1000, which has four. General then starts from the value itself, not from the
  // digits already rounded.
  if (d.exponent > precision) return General(ToDecimal(value), precision, 0);
  std::string number = IntegerDigits(d, format != TFloatFormat::ffFixed);
  if (digits > 0) {
    number += kDecimalSeparator;
    // Starting at the exponent also covers small values: for 0.05 index -1 gives '0' and index 0
    // gives '5'.
    for (int i = 0; i < digits; ++i) number += d.DigitAt(d.exponent + i);
  }
  const bool minus = d.negative && !d.IsZero();  // nothing shows "-0.00"
  if (format == TFloatFormat::ffCurrency) {
    // The minus goes before the currency sign, not between it and the number.
    return std::string(minus ? "-" : "") + std::string(kCurrencyString) + number;
  }
  return minus ? "-" + number : number;
}

std::string FloatToStr(double value) {
  // Minimum exponent digits of 0 leave the exponent unpadded, as in "1E20".
  return FloatToStrF(value, TFloatFormat::ffGeneral, kDoubleDigits, 0);
}

// --- Format ---

namespace {

// Being [[noreturn]], it lets Convert and FloatOf end in this call without a return value.
[[noreturn]] void ThrowInvalid(std::string_view fmt) {
  throw FormatError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

[[noreturn]] void ThrowNoArgument(std::string_view fmt) {
  throw FormatError("No argument for format '" + std::string(fmt) + "'");
}

// A precision of -1, meaning none was given, leaves the digits as they are, as does one shorter
// than the text.
std::string ZeroPadded(std::string digits, int precision) {
  if (precision > static_cast<int>(digits.size())) {
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
  }
  return digits;
}

std::string HexDigits(uint64_t bits) {
  // 64 bits need at most 16 hexadecimal digits.
  char buffer[20];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), bits, 16);
  std::string out(buffer, result.ptr);
  for (auto& c : out) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  return out;
}

// Widths and precisions beyond this are taken as this (a guard against "%999999999d").
constexpr int kMaxWidth = 1 << 20;

// Formats one text in a single pass. Run copies plain characters and hands over to Specifier after
// a '%'; Specifier reads the options, fetches the argument and pads what Convert returns. The
// format and the arguments are views, so both must outlive the object.
class Formatter {
 public:
  Formatter(std::string_view fmt, std::span<const FormatArg> args) : fmt_(fmt), args_(args) {}

  std::string Run() {
    while (pos_ < fmt_.size()) {
      const char c = fmt_[pos_++];
      if (c != '%') {
        out_ += c;
        continue;
      }
      // "%%" is handled before Specifier, so it uses up no argument.
      if (pos_ < fmt_.size() && fmt_[pos_] == '%') {
        out_ += '%';
        ++pos_;
        continue;
      }
      Specifier();
    }
    // Moves the output away, so Run is meant to be called once per object.
    return std::move(out_);
  }

 private:
  const FormatArg& NextArg() {
    if (next_ >= args_.size()) ThrowNoArgument(fmt_);
    return args_[next_++];
  }

  // Digits or "*" (the next argument, an integer); false when neither is there.
  bool Number(int& value) {
    if (pos_ < fmt_.size() && fmt_[pos_] == '*') {
      ++pos_;
      const FormatArg& arg = NextArg();
      if (!arg.IsInteger()) ThrowInvalid(fmt_);
      // The value sits in a union, so unsigned kinds must be read through AsUInt64 and signed ones
      // through AsInt64.
      const bool isUnsigned =
          arg.kind() == FormatArg::Kind::kUInt32 || arg.kind() == FormatArg::Kind::kUInt64;
      // A negative "*" becomes -1. As a precision that means "not given", as a width it pads
      // nothing, and as an index Specifier raises it to 0.
      value = isUnsigned ? static_cast<int>(std::min<uint64_t>(arg.AsUInt64(), kMaxWidth))
                         : static_cast<int>(std::clamp<int64_t>(arg.AsInt64(), -1, kMaxWidth));
      return true;
    }
    if (pos_ >= fmt_.size() || fmt_[pos_] < '0' || fmt_[pos_] > '9') return false;
    int64_t number = 0;
    while (pos_ < fmt_.size() && fmt_[pos_] >= '0' && fmt_[pos_] <= '9') {
      // Capping after each digit keeps a long run of digits from overflowing.
      number = std::min<int64_t>(number * 10 + (fmt_[pos_++] - '0'), kMaxWidth);
    }
    value = static_cast<int>(number);
    return true;
  }

  // Reads the parts in their fixed order. The first number may be an index or a width, and the
  // character after it decides: in "%1:5d" the 1 is an index and the 5 the width.
  void Specifier() {
    int number = 0;
    bool haveWidth = Number(number);
    if (haveWidth && pos_ < fmt_.size() && fmt_[pos_] == ':') {
      ++pos_;
      // Indexes count from 0, and later specifiers go on from here: "%1:d %d" shows the second
      // argument and then the third.
      next_ = static_cast<size_t>(std::max(number, 0));
      haveWidth = false;
    }
    bool left = false;
    // A '-' after a width is not accepted here; it is then read as the type, which Convert
    // refuses.
    if (!haveWidth && pos_ < fmt_.size() && fmt_[pos_] == '-') {
      left = true;
      ++pos_;
    }
    int width = haveWidth ? number : 0;
    if (!haveWidth && Number(number)) width = number;
    int precision = -1;
    if (pos_ < fmt_.size() && fmt_[pos_] == '.') {
      ++pos_;
      // A point without a number means precision 0, so "%.f" shows no decimals.
      if (!Number(precision)) precision = 0;
    }
    // The text ended in the middle of a specifier, for example "50%".
    if (pos_ >= fmt_.size()) ThrowInvalid(fmt_);
    const char type = fmt_[pos_++];
    // The value is fetched last, so "%*.*f" takes width, precision and value in that order.
    const std::string text = Convert(type, NextArg(), precision);
    // Measured in characters rather than bytes, so that Korean text lines up.
    const int length = Utf8Length(text);
    if (width <= length) {
      out_ += text;
      return;
    }
    const std::string padding(static_cast<size_t>(width - length), ' ');
    out_ += left ? text + padding : padding + text;
  }

  // A precision of -1 means none was given, and each type then uses its own default. A kind of
  // argument that does not suit the type throws.
  std::string Convert(char type, const FormatArg& arg, int precision) {
    using Kind = FormatArg::Kind;
    switch (type) {
      case 'd':
      case 'D': {
        if (!arg.IsInteger()) ThrowInvalid(fmt_);
        const bool isUnsigned = arg.kind() == Kind::kUInt32 || arg.kind() == Kind::kUInt64;
        const bool negative = !isUnsigned && arg.AsInt64() < 0;
        // Negating in unsigned arithmetic also works for the smallest int64_t, whose positive
        // value does not fit the signed type.
        const uint64_t magnitude = isUnsigned ? arg.AsUInt64()
                                   : negative ? uint64_t(0) - static_cast<uint64_t>(arg.AsInt64())
                                              : static_cast<uint64_t>(arg.AsInt64());
        // The padding is done before the sign is added, so -5 with "%.3d" gives "-005".
        const std::string digits = ZeroPadded(std::to_string(magnitude), precision);
        return negative ? "-" + digits : digits;
      }
      case 'u':
      case 'U':
        if (!arg.IsInteger()) ThrowInvalid(fmt_);
        // Shows the bits of a negative number: -1 of an int is 4294967295.
        return ZeroPadded(std::to_string(Bits(arg)), precision);
      case 'x':
      case 'X':
        if (!arg.IsInteger()) ThrowInvalid(fmt_);
        return ZeroPadded(HexDigits(Bits(arg)), precision);
      case 'e':
      case 'E':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffExponent,
                           precision < 0 ? kDoubleDigits : precision, 3);
      case 'g':
      case 'G':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffGeneral,
                           precision < 0 ? kDoubleDigits : precision, 3);
      case 'f':
      case 'F':
        // Asking for 18 digits keeps numbers of up to 18 integer digits in fixed notation; longer
        // ones take FloatToStrF's general form, so 1e20 shows as "1E20". The same holds for n and
        // m.
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffFixed, kMaxPrecision,
                           precision < 0 ? 2 : precision);
      case 'n':
      case 'N':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffNumber, kMaxPrecision,
                           precision < 0 ? 2 : precision);
      case 'm':
      case 'M':
        return FloatToStrF(FloatOf(arg), TFloatFormat::ffCurrency, kMaxPrecision,
                           precision < 0 ? kCurrencyDecimals : precision);
      case 's':
      case 'S': {
        // A single character ignores the precision.
        if (arg.kind() == Kind::kChar) return std::string(1, arg.AsChar());
        if (arg.kind() != Kind::kText) ThrowInvalid(fmt_);
        if (precision < 0) return std::string(arg.AsText());
        // The cut is made by characters, so it does not split a multi-byte one.
        return Utf8Copy(arg.AsText(), 1, precision);
      }
      case 'p':
      case 'P': {
        if (arg.kind() != Kind::kPointer) ThrowInvalid(fmt_);
        // Padded to the full width of a pointer, 16 digits on a 64-bit platform.
        return ZeroPadded(HexDigits(reinterpret_cast<uintptr_t>(arg.AsPointer())),
                          static_cast<int>(sizeof(void*) * 2));
      }
      default:
        ThrowInvalid(fmt_);
    }
  }

  // The bits of an integer argument in its own width: -1 of an int is FFFFFFFF.
  static uint64_t Bits(const FormatArg& arg) {
    switch (arg.kind()) {
      case FormatArg::Kind::kInt32:
        // The argument is stored widened to 64 bits; the cast drops the sign extension, which
        // would otherwise give 16 F's for -1.
        return static_cast<uint32_t>(arg.AsInt64());
      case FormatArg::Kind::kInt64:
        return static_cast<uint64_t>(arg.AsInt64());
      default:
        return arg.AsUInt64();
    }
  }

  // Floating specifiers also take integers (a count shown with "%.0n").
  double FloatOf(const FormatArg& arg) const {
    switch (arg.kind()) {
      case FormatArg::Kind::kDouble:
        return arg.AsDouble();
      case FormatArg::Kind::kInt32:
      case FormatArg::Kind::kInt64:
        // Integers of more than 15 digits lose their last ones on this way, as ToDecimal keeps 15.
        return static_cast<double>(arg.AsInt64());
      case FormatArg::Kind::kUInt32:
      case FormatArg::Kind::kUInt64:
        return static_cast<double>(arg.AsUInt64());
      default:
        ThrowInvalid(fmt_);
    }
  }

  std::string_view fmt_;
  std::span<const FormatArg> args_;
  // The next character of fmt_ to read.
  size_t pos_ = 0;
  // The next argument to hand out; an index in a specifier moves it.
  size_t next_ = 0;
  std::string out_;
};

}  // namespace

std::string FormatArgs(std::string_view fmt, std::span<const FormatArg> args) {
  // Surplus arguments are ignored, as nothing compares their count with what the format used.
  return Formatter(fmt, args).Run();
}

// --- FormatDateTime ---

namespace {

bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view prefix) {
  // pos must not be past the end of text, or the unsigned subtraction would wrap.
  return text.size() - pos >= prefix.size() && SameText(text.substr(pos, prefix.size()), prefix);
}

// The same three markers that switch the clock in AmPm; the two lists must stay in step, or an
// hour and its marker would disagree.
bool IsAmPmAt(std::string_view f, size_t pos) {
  return StartsWithNoCase(f, pos, "am/pm") || StartsWithNoCase(f, pos, "a/p") ||
         StartsWithNoCase(f, pos, "ampm");
}

// Writes one date and time by a format text. The value is decoded once in the constructor; Append
// walks the format and calls itself for the letters that stand for a whole preset format. The
// clock mode and the output are shared by those nested calls.
class DateTimeFormatter {
 public:
  explicit DateTimeFormatter(TDateTime value)
      : parts_(DecodeDateTime(value)), dayOfWeek_(DayOfWeek(value)) {}

  std::string Run(std::string_view format) {
    Append(format, 0);
    return std::move(out_);
  }

 private:
  // `digits` is a minimum: 7 with 2 gives "07", and longer numbers are not cut.
  void Number(int value, int digits) { out_ += ZeroPadded(std::to_string(value), digits); }

  // Nested formats (c, ddddd, t, ...) go at most two levels deep, as in the original.
  void Append(std::string_view f, int level) {
    // The preset formats contain no nested letters, so today the depth stops at 1; the limit
    // matters if one of them is changed to refer to another.
    if (level >= 2) return;
    char lastToken = ' ';
    size_t i = 0;
    while (i < f.size()) {
      const char starter = f[i++];
      if (static_cast<unsigned char>(starter) >= 0x80) {
        out_ += starter;  // bytes of a UTF-8 character are literal
        continue;
      }
      // Length of the run of this very character (case counts, as in the original).
      const auto count = [&] {
        // i has already moved past the starter. The call also moves i to the end of the run, so a
        // case must call it once, and before it looks at what follows.
        const size_t begin = i - 1;
        while (i < f.size() && f[i] == starter) ++i;
        return static_cast<int>(i - begin);
      };
      char token = starter >= 'a' && starter <= 'z' ? static_cast<char>(starter - 32) : starter;
      if (token >= 'A' && token <= 'Z') {
        // Separators and quoted texts leave lastToken alone, which is why the ':' in "hh:mm" does
        // no harm. The token stored next is 'N', so a further "mm" is the month again.
        if (token == 'M' && lastToken == 'H') token = 'N';  // "hh:mm" means minutes
        lastToken = token;
      }
      switch (token) {
        case 'Y':
          if (count() <= 2) {
            // One or two letters give two digits, 2005 as "05"; three or more give four.
            Number(parts_.year % 100, 2);
          } else {
            Number(parts_.year, 4);
          }
          break;
        case 'M': {
          const int n = count();
          if (n <= 2) {
            Number(parts_.month, n);
          } else {
            out_ += kMonthNames[parts_.month - 1];  // short and long names are the same
          }
          break;
        }
        case 'D': {
          const int n = count();
          if (n <= 2) {
            Number(parts_.day, n);
          } else if (n == 3) {
            out_ += kShortDayNames[dayOfWeek_ - 1];
          } else if (n == 4) {
            out_ += kLongDayNames[dayOfWeek_ - 1];
          } else {
            // Five letters stand for the short date, six or more for the long one.
            Append(n == 5 ? kShortDateFormat : kLongDateFormat, level + 1);
          }
          break;
        }
        case 'H': {
          const int n = std::min(count(), 2);
          // The marker usually comes after the hour, so the format is searched ahead before the
          // hour is written.
          if (AmPmFollows(f, i)) use12HourClock_ = true;
          int hour = parts_.hour;
          if (use12HourClock_) {
            // On the 12-hour clock midnight shows as 12, and 13 as 1.
            if (hour == 0) {
              hour = 12;
            } else if (hour > 12) {
              hour -= 12;
            }
          }
          Number(hour, n);
          break;
        }
        case 'N':
          Number(parts_.minute, std::min(count(), 2));
          break;
        case 'S':
          Number(parts_.second, std::min(count(), 2));
          break;
        case 'Z':
          Number(parts_.millisecond, std::min(count(), 3));
          break;
        case 'T':
          Append(count() == 1 ? kShortTimeFormat : kLongTimeFormat, level + 1);
          break;
        case 'A':
          // The markers mix different letters, so no run is counted; AmPm gets the position of the
          // "a" itself and returns where to go on.
          i = AmPm(f, i - 1);
          break;
        case 'C':
          // Called for its effect on i: a run such as "cc" counts as one "c".
          count();
          Append(kShortDateFormat, level + 1);
          // A value at exactly midnight shows the date alone.
          if (parts_.hour != 0 || parts_.minute != 0 || parts_.second != 0 ||
              parts_.millisecond != 0) {
            out_ += ' ';
            Append(kLongTimeFormat, level + 1);
          }
          break;
        case '/':
          out_ += kDateSeparator;
          break;
        case ':':
          out_ += kTimeSeparator;
          break;
        case '\'':
        case '"': {
          // Only the same kind of quote closes a literal, so one kind can stand inside the other.
          // Without a closing quote the rest of the format is literal.
          const size_t end = f.find(starter, i);
          out_ += f.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
          i = end == std::string_view::npos ? f.size() : end + 1;
          break;
        }
        default:
          out_ += starter;
          break;
      }
    }
  }

  // After an hour: an am/pm marker before the next hour switches to the 12-hour clock.
  static bool AmPmFollows(std::string_view f, size_t i) {
    bool quoted = false;
    for (; i < f.size(); ++i) {
      const char c = f[i];
      if (c == '\'' || c == '"') {
        quoted = !quoted;
      } else if (!quoted && (c == 'a' || c == 'A')) {
        return IsAmPmAt(f, i);
      } else if (c == 'h' || c == 'H') {
        // A later hour makes its own search, so a marker behind it is not counted for this one.
        return false;
      }
    }
    return false;
  }

  // An "a" at pos: am/pm (letters as written), a/p, ampm (Korean), aaaa/aaa (day names) or the
  // letter itself. Answers where the format goes on.
  size_t AmPm(std::string_view f, size_t pos) {
    // Noon counts as pm and midnight as am.
    const bool pm = parts_.hour >= 12;
    if (StartsWithNoCase(f, pos, "am/pm")) {
      // The letters are cut out of the format itself, "pm" starting three characters in, so
      // "AM/PM" writes "PM".
      out_ += f.substr(pm ? pos + 3 : pos, 2);
      use12HourClock_ = true;
      return pos + 5;
    }
    if (StartsWithNoCase(f, pos, "a/p")) {
      out_ += f[pm ? pos + 2 : pos];
      use12HourClock_ = true;
      return pos + 3;
    }
    if (StartsWithNoCase(f, pos, "ampm")) {
      out_ += pm ? kTimePMString : kTimeAMString;
      use12HourClock_ = true;
      return pos + 4;
    }
    // Must be tested before "aaa", which would match the start of it.
    if (StartsWithNoCase(f, pos, "aaaa")) {
      out_ += kLongDayNames[dayOfWeek_ - 1];
      return pos + 4;
    }
    if (StartsWithNoCase(f, pos, "aaa")) {
      out_ += kShortDayNames[dayOfWeek_ - 1];
      return pos + 3;
    }
    out_ += f[pos];
    return pos + 1;
  }

  const DateTimeParts parts_;
  // 1 is Sunday; take 1 off to index the day tables.
  const int dayOfWeek_;
  bool use12HourClock_ = false;  // once an am/pm marker is met, for the rest of the text
  std::string out_;
};

}  // namespace

std::string FormatDateTime(std::string_view format, TDateTime value) {
  return DateTimeFormatter(value).Run(format);
}

namespace {

// Up to `maxParts` unsigned numbers separated by `separator`; false for an empty part, a
// non-digit or too many parts.
bool SplitNumbers(std::string_view text, char separator, size_t maxParts,
                  std::vector<int>& parts) {
  parts.clear();
  size_t begin = 0;
  while (true) {
    // Without a further separator the part runs to the end of the text.
    const size_t end = std::min(text.find(separator, begin), text.size());
    const std::string_view part = text.substr(begin, end - begin);
    int value = 0;
    // Nine digits fit an int, so the conversion cannot overflow. The test for an empty part
    // refuses an empty text, doubled separators and one at either end.
    if (part.empty() || part.size() > 9) return false;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    // A part such as "12a" converts but stops early, so the end position is checked too.
    if (ec != std::errc() || ptr != part.data() + part.size()) return false;
    parts.push_back(value);
    if (parts.size() > maxParts) return false;
    if (end == text.size()) return true;
    begin = end + 1;
  }
}

bool ScanDatePart(std::string_view text, TDateTime& out) {
  std::vector<int> parts;
  if (!SplitNumbers(text, kDateSeparator, 3, parts) || parts.size() < 2) return false;
  int year = YearOf(Date());
  if (parts.size() == 3) {
    year = parts[0];
    // The written length of the year decides: in "24-3-5" the first separator is at 2, so the
    // current century is added.
    if (text.find(kDateSeparator) <= 2) year += YearOf(Date()) / 100 * 100;
    // With the year gone, month and day are at 0 and 1 in both forms.
    parts.erase(parts.begin());
  }
  return TryEncodeDate(year, parts[0], parts[1], out);
}

bool ScanTimePart(std::string_view text, TDateTime& out) {
  int millisecond = 0;
  // The fraction is split off first, so that the rest holds hours, minutes and seconds alone.
  const size_t dot = text.find(kDecimalSeparator);
  if (dot != std::string_view::npos) {
    std::vector<int> fraction;
    if (!SplitNumbers(text.substr(dot + 1), kDecimalSeparator, 1, fraction)) return false;
    // Taken as a plain count of milliseconds, not as a decimal fraction: "12:30:15.5" is 5
    // milliseconds past the second.
    millisecond = fraction[0];
    text = text.substr(0, dot);
  }
  std::vector<int> parts;
  if (!SplitNumbers(text, kTimeSeparator, 3, parts) || parts.size() < 2) return false;
  // A fraction needs seconds before it, so "12:30.5" is refused.
  if (dot != std::string_view::npos && parts.size() < 3) return false;
  return TryEncodeTime(parts[0], parts[1], parts.size() == 3 ? parts[2] : 0, millisecond, out);
}

}  // namespace

bool TryStrToDateTime(std::string_view text, TDateTime& out) {
  // Holds the trimmed text that the views below point into.
  const std::string kept = Trim(text);
  const std::string_view trimmed = kept;
  const size_t blank = trimmed.find(' ');
  TDateTime date = 0;
  TDateTime time = 0;
  if (blank == std::string_view::npos) {
    // Without a blank, a ':' tells a time from a date.
    const bool isTime = trimmed.find(kTimeSeparator) != std::string_view::npos;
    if (!(isTime ? ScanTimePart(trimmed, time) : ScanDatePart(trimmed, date))) return false;
  } else {
    if (!ScanDatePart(trimmed.substr(0, blank), date)) return false;
    // Trimming again drops the remaining blanks between date and time.
    if (!ScanTimePart(Trim(trimmed.substr(blank)), time)) return false;
  }
  // The part that was not given stays 0. out is written here, after both scans have succeeded, so
  // a failure leaves it alone.
  out = date + time;
  return true;
}

// --- FormatFloat ---

namespace {

// Splits a picture at ";" outside quotes; at most three sections.
std::vector<std::string_view> PictureSections(std::string_view pattern) {
  std::vector<std::string_view> sections;
  size_t begin = 0;
  char quote = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      // After two splits a further ";" stays in the third section and is written as a plain
      // character.
      quote = c;
    } else if (c == ';' && sections.size() < 2) {
      sections.push_back(pattern.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  // Pushed even when empty, so the caller can rely on sections[0].
  sections.push_back(pattern.substr(begin));
  return sections;
}

// What a section asks for, counted before anything is written. "#,##0.0#" gives 4 integer places
// with at least 1 digit, 2 fraction places with at least 1, and grouping.
struct Picture {
  int integerPlaces = 0;  // "0" and "#" before the decimal point
  int minInteger = 0;     // from the first "0" before the point
  int fractionPlaces = 0;
  int minFraction = 0;  // up to the last "0" after the point
  bool grouping = false;
};

// Calls visit(char, index) for every character of a section outside quotes and literal(text) for
// quoted texts.
template <typename Visit, typename Literal>
void WalkSection(std::string_view section, Visit visit, Literal literal) {
  // ScanPicture and RenderPicture both walk through here, so they agree on which characters are
  // quoted; a "0" inside quotes is no digit place for either.
  for (size_t i = 0; i < section.size(); ++i) {
    const char c = section[i];
    if (c != '\'' && c != '"') {
      visit(c);
      continue;
    }
    const size_t end = section.find(c, i + 1);
    literal(section.substr(i + 1, end == std::string_view::npos ? std::string_view::npos
                                                                : end - i - 1));
    if (end == std::string_view::npos) break;
    i = end;
  }
}

Picture ScanPicture(std::string_view section) {
  Picture p;
  bool afterPoint = false;
  int firstZero = -1;
  WalkSection(
      section,
      [&](char c) {
        if (c == '0' || c == '#') {
          if (afterPoint) {
            ++p.fractionPlaces;
            if (c == '0') p.minFraction = p.fractionPlaces;
          } else {
            // Remembers how many places came before the first "0". From there on digits are
            // required, so "0##" needs three.
            if (c == '0' && firstZero < 0) firstZero = p.integerPlaces;
            ++p.integerPlaces;
          }
        } else if (c == '.') {
          afterPoint = true;
        } else if (c == ',') {
          // Where the comma stands does not matter; separators are placed by threes.
          p.grouping = true;
        }
      },
      [](std::string_view) {});
  if (firstZero >= 0) p.minInteger = p.integerPlaces - firstZero;
  return p;
}

// Expects d already rounded to p.fractionPlaces and p scanned from this same section; digits past
// the places would be dropped, not rounded. The sign is left to FormatFloat.
std::string RenderPicture(std::string_view section, const Picture& p, const Decimal& d) {
  std::string integer;
  // A value below 1 has no integer digits here, so 0.5 with "#.##" gives ".5".
  for (int i = 0; i < d.exponent; ++i) integer += d.DigitAt(i);
  if (static_cast<int>(integer.size()) < p.minInteger) {
    integer.insert(0, static_cast<size_t>(p.minInteger) - integer.size(), '0');
  }
  std::string fraction;
  for (int i = 0; i < p.fractionPlaces; ++i) fraction += d.DigitAt(d.exponent + i);
  // Drops zeros in optional places: 1.5 with "0.0#" starts as "50" and ends as "5".
  while (static_cast<int>(fraction.size()) > p.minFraction && fraction.back() == '0') {
    fraction.pop_back();
  }

  std::string out;
  const int integerCount = static_cast<int>(integer.size());
  // Writes integer digits [from, to) with separators by their place.
  const auto writeInteger = [&](int from, int to) {
    for (int k = from; k < to; ++k) {
      out += integer[k];
      const int place = integerCount - k;
      // The separator follows a digit that has a multiple of three digits after it, so grouping
      // stays right when literals split the number.
      if (p.grouping && place > 1 && (place - 1) % 3 == 0) out += kThousandSeparator;
    }
  };
  int integerSeen = 0;
  int fractionSeen = 0;
  bool afterPoint = false;
  WalkSection(
      section,
      [&](char c) {
        if (c == '0' || c == '#') {
          if (afterPoint) {
            if (fractionSeen < static_cast<int>(fraction.size())) out += fraction[fractionSeen];
            ++fractionSeen;
            return;
          }
          // Places are matched to digits from the right. 12345 with "0-00" has three places: the
          // first writes "123", the other two "4" and "5", giving "123-45".
          const int place = p.integerPlaces - integerSeen++;  // 1 is the units place
          const int index = integerCount - place;
          if (integerSeen == 1) {
            writeInteger(0, std::max(index + 1, 0));  // digits beyond the places go first
          } else if (index >= 0) {
            writeInteger(index, index + 1);
          }
        } else if (c == '.') {
          if (afterPoint) return;
          // A picture such as ".00" has no integer place to trigger the digits, so they are
          // written at the point: 12.5 gives "12.50".
          if (p.integerPlaces == 0) writeInteger(0, integerCount);
          afterPoint = true;
          // No point is left hanging: 3 with "0.##" gives "3".
          if (!fraction.empty()) out += kDecimalSeparator;
        } else if (c != ',') {
          out += c;
        }
      },
      [&](std::string_view text) { out += text; });
  return out;
}

}  // namespace

std::string FormatFloat(std::string_view pattern, double value) {
  if (pattern.empty() || !std::isfinite(value)) return FloatToStr(value);
  const std::vector<std::string_view> sections = PictureSections(pattern);
  // An empty section counts as absent, so "0.00;;" uses the first one throughout.
  const auto hasSection = [&](size_t k) { return sections.size() > k && !sections[k].empty(); };
  std::string_view section = sections[0];
  bool minus = value < 0;
  if (minus && hasSection(1)) {
    section = sections[1];
    minus = false;  // the negative section writes its own sign
  }
  // Also true for -0.0, which is not below zero and so has no minus.
  if (value == 0 && hasSection(2)) section = sections[2];
  Picture picture = ScanPicture(section);
  Decimal d = ToDecimal(value);
  // Keeps the integer digits plus the places after the point: 1234.567 with "0.00" keeps 4 + 2.
  RoundTo(d, d.exponent + picture.fractionPlaces);
  if (d.IsZero() && value != 0) {
    // Rounded to zero: shown as zero, without a sign.
    section = hasSection(2) ? sections[2] : sections[0];
    // The chosen section can have other places than the one scanned before, so it must be scanned
    // again. -0.004 with "0.00;(0.00)" ends up as "0.00".
    picture = ScanPicture(section);
    minus = false;
  }
  const std::string text = RenderPicture(section, picture, d);
  return minus ? "-" + text : text;
}

std::string FormatNumber(double value, int decimals) {
  // Decimals outside 0 to 18 are brought into that range, and numbers of more than 18 integer
  // digits come out in general form.
  return FloatToStrF(value, TFloatFormat::ffNumber, 18, decimals);
}

// --- Integers and comparisons ---

std::string IntToStrImpl(int64_t value) { return std::to_string(value); }

std::string UIntToStrImpl(uint64_t value) { return std::to_string(value); }

// digits is a minimum; longer numbers are not cut.
std::string IntToHexImpl(uint64_t bits, int digits) { return ZeroPadded(HexDigits(bits), digits); }

bool SameValue(double a, double b, double epsilon) {
  if (epsilon == 0) {
    // The smaller magnitude sets the scale: around 1000000 the tolerance is 1e-6, and at 1 or
    // below it is the floor of 1e-12.
    epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * kDoubleResolution, kDoubleResolution);
  }
  // A NaN on either side makes both comparisons false, so it equals nothing, itself included.
  return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}

bool SameValue(float a, float b, float epsilon) {
  if (epsilon == 0) {
    // Much wider than for double: around 100 the tolerance is 0.01.
    epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * kSingleResolution, kSingleResolution);
  }
  return a > b ? (a - b) <= epsilon : (b - a) <= epsilon;
}

bool IsZero(double a, double epsilon) {
  // There is no second value to scale by, so the default tolerance is absolute.
  return std::fabs(a) <= (epsilon == 0 ? kDoubleResolution : epsilon);
}

bool IsZero(float a, float epsilon) {
  return std::fabs(a) <= (epsilon == 0 ? kSingleResolution : epsilon);
}

}  // namespace platform
