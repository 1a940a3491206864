#include "app/foundation/data/stock_master_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/foundation/data/tests/master_transcript.h"

namespace {

using master_transcript::OfFlatReader;
using master_transcript::OfMasterReader;

// A stock of the full form with `name` and `number` in its values and its records.
std::string Stock(const std::string& code, const std::string& name, const std::string& number) {
  return R"([")" + code + R"(",")" + name + R"(",[)" + number + R"(,1,2,3,4,5,6],)" + number +
         R"(,10000,10000,13000,7000,0,0,0,0,0,[10500,0,10900,0,0,0,0,0,0,0,0,0,0,0,0,0,12000,)" +
         number + R"(],[50000,100,"",5000,0.0,0.0,0.0,0,0],[],[")" + code + R"(",46373.0,500.0,)" +
         R"(1000.0,-500.0,0.0,)" + number + R"(],[20458,10000],[0.0,0.0,12.3,1.1,0.0,0.0,0.0,)" +
         R"(0.0,0.0,0,0.0],[20440,10000],[55.0,60.0,0.0,0.0,0.0,)" + number + "]]";
}

std::string Master(const std::vector<std::string>& stocks) {
  std::string text = "[";
  for (const std::string& stock : stocks) text += (text.size() > 1 ? "," : "") + stock;
  return text + "]";
}

// The master file's reader hands over what the flat reader it replaced hands over: the same
// values of the same stocks, bit for bit, and where a text is damaged, the same stocks before
// the damage and the same error. Each text below either keeps to what the quick reading takes or
// leaves it somewhere, before, within or after a stock.
TEST(StockMasterFileTest, HandsOverWhatTheFlatReaderHandsOver) {
  const std::string plain = Stock("005930", "삼성전자", "46373.571007210645");
  const std::string other = Stock("000660", "SK하이닉스", "-7");
  std::vector<std::string> texts = {
      Master({plain, other}),
      Master({}),
      "[[]]",
      " \r\n\t[ [ \"005930\" , \"A\" , [ 1 , 2 ] ] , 7 ,\t\"x\" , null ]\n ",
      Master({Stock("005930", R"(삼성\u0041\n)", "1"), other}),    // escapes
      Master({plain, R"({"k":[1]})", other}),                      // an object between stocks
      Master({plain, Stock("000660", "N", R"({"k":1})")}),         // an object in a stock
      R"({"005930":1})",
      "7",
      "",
      "   ",
      Master({plain}) + " x",
      Master({plain}) + "]",
      Master({plain}) + ",",
      "[" + plain + ",]",
      "[[1,],2]",
      "[[tru]]",
      "[[nul",
      "[[true,false,null,\"\"]]",
      // Deep arrays in a record and past the quick reading's depth.
      "[[\"005930\",\"N\",[[1,[2,[3,[4,[5,[6,[7]]]]]]],8]]]",
      "[[\"005930\",\"N\",[[[[[[[[[[1]]]]]]]]]]]]",
      std::string(150, '[') + std::string(150, ']'),
      // A record longer than the table keeps, and yearly finance data: read as flat elements.
      Master({Stock("005930", "N", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20")}),
      "[[\"005930\",\"N\",[],1,2,3,4,5,6,7,8,9,10,[],[],[[1,[2]],[3]],[]]]",
      // Texts: Korean, four-byte sequences, a raw 0x7F; then malformed and control bytes.
      Master({Stock("005930", "\xF0\x9F\x98\x80\x7F", "1")}),
      Master({plain, Stock("000660", "\xC0\x80", "1")}),
      Master({plain, Stock("000660", "\xED\xA0\x80", "1")}),
      Master({plain, Stock("000660", "\xF5\x80\x80\x80", "1")}),
      Master({plain, Stock("000660", "\xE0\x9F\x80", "1")}),
      Master({plain, Stock("000660", "a\tb", "1")}),
      Master({plain, Stock("000660", "\xEA\xB0", "1")}),
      // A zero byte ends the text for both.
      Master({plain}) + std::string(1, '\0') + "x",
      "[" + plain + std::string(1, '\0') + "," + other + "]",
  };
  // Numbers: whole ones of 64 bits and past them, short and long decimals, exponents the reader
  // takes and refuses, damaged ones.
  const char* const kNumbers[] = {
      "0", "-0", "7", "-7", "999999999999999999", "-999999999999999999", "9223372036854775807",
      "-9223372036854775808", "18446744073709551615", "18446744073709551616",
      "-9223372036854775809", "0.0", "-0.0", "12.3", "0.1", "-500.0", "10.0", "-10.0", "1.10",
      "99999999999999999.0", "46373.20686641204",
      "9007199254740.993", "9007199254740992.0", "9007199254740993.0", "0.30000000000000004",
      "123456789012345678.5", "0.000000000000000001", "1e3", "-2.5E-3", "1E+2", "0e0",
      "1.7976931348623157e308", "4.9e-324", "1e-400", "2e308", "1e309", "0.1e309",
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
      "01", "1.", ".5", "+1", "-", "1e", "1e+", "--1", "1.2.3", "0x10"};
  for (const char* number : kNumbers) {
    texts.push_back(Master({plain, Stock("000660", "N", number)}));
  }
  // Cut at every byte: the stocks before the cut, then the damage; the first stock with and
  // without a value the quick reading does not take.
  const std::string two = Master({plain, other});
  const std::string escaped = Master({Stock("005930", R"(\u0041)", "1e3"), other});
  for (size_t cut = 0; cut < two.size(); ++cut) texts.push_back(two.substr(0, cut));
  for (size_t cut = 0; cut < escaped.size(); ++cut) texts.push_back(escaped.substr(0, cut));

  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(OfMasterReader(text), OfFlatReader(text));
  }
}

// Each stock's code is told ahead of its values, once, also where the general reader takes over
// from the quick one; a first value that is no text is not told.
TEST(StockMasterFileTest, TellsEachCodeOnceAheadOfItsStock) {
  const struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> events;
  } kCases[] = {
      {"quick", R"([["005930",1],[7,"x"],["000660",[1]]])",
       {"told 005930", "stock 005930", "stock ", "told 000660", "stock 000660"}},
      {"an escape in the second stock", R"([["005930",1],["00\u0036660",2],["035420",3]])",
       {"told 005930", "stock 005930", "told 006660", "stock 006660", "told 035420",
        "stock 035420"}},
      {"an object after the first", R"([["005930",1],{"a":1},["035420",3]])",
       {"told 005930", "stock 005930", "told 035420", "stock 035420"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> events;
    const std::function<void(std::string_view)> ahead = [&](std::string_view code) {
      events.push_back("told " + std::string(code));
    };
    const std::function<void(const Data::Types::TMasterValue&)> stock =
        [&](const Data::Types::TMasterValue& value) {
          events.push_back("stock " + std::string(value[0].Text()));
        };
    bool isArray = false;
    std::string error;
    EXPECT_TRUE(Data::Types::ReadMasterStocks(c.text, stock, {}, ahead, isArray, error)) << error;
    EXPECT_EQ(events, c.events);
  }
}

// A sink that raises ends the reading on either road, and nothing after it is handed over.
TEST(StockMasterFileTest, ASinkThatRaisesEndsTheReading) {
  for (const std::string text : {R"([["1"],["2"],["3"]])", R"([["1"],["\u0032"],["3"]])"}) {
    SCOPED_TRACE(text);
    std::vector<std::string> handed;
    const std::function<void(const Data::Types::TMasterValue&)> stock =
        [&](const Data::Types::TMasterValue& value) {
          handed.emplace_back(value[0].Text());
          if (handed.size() == 2) throw std::runtime_error("refused");
        };
    bool isArray = false;
    std::string error;
    EXPECT_THROW(Data::Types::ReadMasterStocks(text, stock, {}, {}, isArray, error),
                 std::runtime_error);
    EXPECT_EQ(handed, (std::vector<std::string>{"1", "2"}));
  }
}

}  // namespace
