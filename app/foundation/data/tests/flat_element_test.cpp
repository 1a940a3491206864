#include "app/foundation/data/flat_element.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Data::Types::TFlatKind;
using Data::Types::TFlatValue;

struct TRead {
  TFlatKind kind = TFlatKind::Null;
  int64_t integer = 0;
  uint64_t unsigned_ = 0;
  double real = 0;
};

// The one number of the file [[number]] as the reader hands it over.
TRead ReadNumber(const std::string& number) {
  std::string text = "[[" + number + "]]";
  TRead read;
  bool isArray = false;
  std::string error;
  const bool ok = Data::Types::ReadFlatElements(
      text,
      [&read](const TFlatValue& element) {
        const TFlatValue value = element[0];
        read.kind = value.Kind();
        read.integer = value.Integer();
        read.unsigned_ = value.Unsigned();
        read.real = value.Float();
      },
      isArray, error);
  EXPECT_TRUE(ok) << error;
  return read;
}

uint64_t BitsOf(double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

// Every number reads as the exact conversion of its text: a whole number that fits 64 bits as one
// (non-negative ones unsigned), anything else as the nearest double to the last bit, the sign of
// zero included. Short decimals take a quicker road than long ones and exponents.
TEST(FlatElementTest, NumbersReadExactlyAsTheirText) {
  const char* const kWholes[] = {"0", "-0", "7", "-7", "999999999999999999", "-999999999999999999",
                                 "9223372036854775807", "-9223372036854775808",
                                 "18446744073709551615"};
  for (const char* text : kWholes) {
    SCOPED_TRACE(text);
    const TRead read = ReadNumber(text);
    if (text[0] == '-' && std::strcmp(text, "-0") != 0) {
      int64_t expected = 0;
      std::from_chars(text, text + std::strlen(text), expected);
      EXPECT_EQ(read.kind, TFlatKind::Integer);
      EXPECT_EQ(read.integer, expected);
    } else {
      uint64_t expected = 0;
      const char* digits = text[0] == '-' ? text + 1 : text;
      std::from_chars(digits, digits + std::strlen(digits), expected);
      EXPECT_EQ(read.kind, TFlatKind::Unsigned);
      EXPECT_EQ(read.unsigned_, expected);
    }
  }

  const char* const kReals[] = {"18446744073709551616", "0.0", "-0.0", "12.3", "1.1", "0.1",
                                "-500.0", "46373.20686641204", "9007199254740.993",
                                "9007199254740992.0", "9007199254740993.0", "0.30000000000000004",
                                "123456789012345678.5", "0.000000000000000001", "1e3", "-2.5E-3",
                                "1.7976931348623157e308", "4.9e-324"};
  for (const char* text : kReals) {
    SCOPED_TRACE(text);
    double expected = 0;
    std::from_chars(text, text + std::strlen(text), expected);
    const TRead read = ReadNumber(text);
    EXPECT_EQ(read.kind, TFlatKind::Float);
    EXPECT_EQ(BitsOf(read.real), BitsOf(expected));
  }
}

// A text that ends within a UTF-8 sequence is damaged where the sequence begins; the reading stays
// within the text's bytes (the sanitizer tree sees any byte read past them) and gives the text
// back at its length.
TEST(FlatElementTest, TextCutWithinAUtf8SequenceIsDamagedWhereItBegins) {
  const std::string before = R"([["0123456789abcdef"],[")";  // long enough for the heap
  for (const std::string cut : {"\xEA", "\xEA\xB0", "\xF0\x9F\x98", "\xF4"}) {
    SCOPED_TRACE(cut.size());
    std::string text = before + cut;
    text.shrink_to_fit();
    const size_t size = text.size();
    int handed = 0;
    bool isArray = false;
    std::string error;
    EXPECT_FALSE(Data::Types::ReadFlatElements(
        text, [&handed](const TFlatValue&) { ++handed; }, isArray, error));
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(error, "parse error at byte " + std::to_string(before.size()) +
                         ": Invalid encoding in string.");
    EXPECT_EQ(text.size(), size);
  }
}
