/*
 * Checks the parser that finds registered stock names and codes in Korean text and hands each find
 * to a callback that may replace it. The fixture registers four stocks in a new parser for each
 * test. Some tests run text through Bracketed, so that the expected string shows exactly which
 * characters count as the stock and which stay outside as its particle. Others collect the
 * callback's arguments or read what the parser keeps of its last Parse until ClearResult.
 */
#include "app/foundation/data/stock_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Shared::Module::StockParser;
using ::testing::ElementsAre;

class StockParserTest : public ::testing::Test {
 protected:
  StockParserTest() {
    parser_.AddStockData("005930", "삼성전자");
    parser_.AddStockData("000660", "SK하이닉스");
    parser_.AddStockData("373220", "LG 에너지");
    parser_.AddStockData("035420", "NAVER");
  }

  // The text with every find in brackets.
  std::string Bracketed(const std::string& text) {
    std::string out;
    // The callback gets the stock without its particle and in its registered spelling: "naver가"
    // comes out as "[NAVER]가".
    parser_.Parse(text, out,
                  [](const TStockInfoFound&, const std::string& found, std::string& replacement) {
                    replacement = "[" + found + "]";
                  });
    return out;
  }

  TStockParser parser_;
};

TEST_F(StockParserTest, FindsNamesAndCodesWithTheirParticles) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Besides plain finds, the cases fix the borders of a word: a comma or parenthesis ends it, a
  // name may hold a space, and a leading #, + or @ keeps the word from being found.
  const Case kCases[] = {
      {"삼성전자는 오늘", "[삼성전자]는 오늘"},
      {"005930을 샀다", "[005930]을 샀다"},
      {"오늘 SK하이닉스와 삼성전자입니다", "오늘 [SK하이닉스]와 [삼성전자]입니다"},
      {"LG 에너지를 샀다", "[LG 에너지]를 샀다"},
      {"naver가 좋다", "[NAVER]가 좋다"},
      {"삼성전자들", "삼성전자들"},  // no particle of the table
      {"#삼성전자 +삼성전자 @005930 삼성전자", "#삼성전자 +삼성전자 @005930 [삼성전자]"},
      {"(삼성전자) 삼성전자,SK하이닉스", "([삼성전자]) [삼성전자],[SK하이닉스]"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Bracketed(c.text), c.result);
  }
}

TEST_F(StockParserTest, AFindTellsItsWordPositionAndKind) {
  std::vector<TStockInfoFound> seen;
  std::vector<std::string> texts;
  std::string out;
  parser_.Parse("오늘 삼성전자는 005930을", out,
                [&](const TStockInfoFound& found, const std::string& text, std::string&) {
                  seen.push_back(found);
                  texts.push_back(text);
                });
  EXPECT_EQ(out, "오늘 삼성전자는 005930을") << "an unchanged replacement changes nothing";
  ASSERT_EQ(seen.size(), 2u);
  // The callback walks from the last find to the first.
  EXPECT_THAT(texts, ElementsAre("005930", "삼성전자"));
  const TStockInfoFound& name = seen[1];
  // Counted from one: 오, 늘 and the space take 1 to 3, so the word starts at 4.
  EXPECT_EQ(name.Group.Index, 4) << "positions count characters";
  // The group spans the whole word, so the particle 는 makes it five characters, not four.
  EXPECT_EQ(name.Group.Length, 5);
  EXPECT_EQ(name.Word, "삼성전자는");
  EXPECT_FALSE(name.IsStockCode);
  EXPECT_EQ(name.StockCode, "005930");
  EXPECT_TRUE(seen[0].IsStockCode);
  EXPECT_EQ(seen[0].Word, "005930을");

  parser_.Lock();
  ASSERT_EQ(parser_.FoundList().size(), 2u);
  EXPECT_EQ(parser_.FoundList()[0].Group.Index, 4) << "the list is in text order";
  // Both finds carry the code 005930, at 4 and at 10; the dictionary keeps one entry for each
  // code, here the earlier.
  EXPECT_EQ(parser_.FoundCodeDic().at("005930").Group.Index, 4) << "the first occurrence";
  EXPECT_EQ(parser_.LastText(), "오늘 삼성전자는 005930을");
  parser_.Unlock();
}

TEST_F(StockParserTest, LinksAreNeitherSearchedNorChanged) {
  const std::string text =
      "<a href=\"http://x/삼성전자\">삼성전자</a> 삼성전자 <A HREF='y'>\nNAVER</A>";
  EXPECT_EQ(Bracketed(text),
            "<a href=\"http://x/삼성전자\">삼성전자</a> [삼성전자] <A HREF='y'>\nNAVER</A>");
  std::string out;
  // Without a callback nothing is replaced, but the output is still filled.
  parser_.Parse(text, out, nullptr);
  EXPECT_EQ(out, text);
}

TEST_F(StockParserTest, WordsUseAsciiWordCharactersOnly) {
  // "é" is no word character: the name after it is a word of its own.
  EXPECT_EQ(Bracketed("café삼성전자"), "café[삼성전자]");
  EXPECT_EQ(Bracketed("x삼성전자"), "x삼성전자") << "an ASCII letter joins the word";
  // Text that is not UTF-8 is searched for nothing and comes back as it was.
  EXPECT_EQ(Bracketed("삼성전자 \xff\xfe <a>x</a>"), "삼성전자 \xff\xfe <a>x</a>");
}

TEST_F(StockParserTest, AnExistingKeyKeepsItsFirstStock) {
  // 삼성전자 from the constructor is already found with the particle 는, so this stock's full name
  // collides with that key and must not take it over.
  parser_.AddStockData("999999", "삼성전자는");
  std::vector<std::string> codes;
  std::string out;
  parser_.Parse("삼성전자는", out,
                [&](const TStockInfoFound& found, const std::string&, std::string&) {
                  codes.push_back(found.StockCode);
                });
  EXPECT_THAT(codes, ElementsAre("005930"));
}

// Each master registers every stock again: the same stock changes nothing, a renamed one is
// found by its new name and, its old keys kept, by the old one.
TEST_F(StockParserTest, AStockRegisteredAgainOrRenamedIsFoundAsBefore) {
  // Results come in callback order, last find first, which is why the code at the end of the text
  // is expected before the name.
  const auto codesOf = [&](const std::string& text) {
    std::vector<std::string> codes;
    std::string out;
    parser_.Parse(text, out, [&](const TStockInfoFound& found, const std::string&, std::string&) {
      codes.push_back(found.StockCode + (found.IsStockCode ? " code" : " name"));
    });
    return codes;
  };
  parser_.Reserve(4);
  parser_.AddStockData("005930", "삼성전자");
  EXPECT_THAT(codesOf("삼성전자가 005930을"), ElementsAre("005930 code", "005930 name"));
  parser_.AddStockData("123450", "가나다");
  // The same code with a second name: both names and the code must lead to 123450 afterwards.
  parser_.AddStockData("123450", "라마바");
  EXPECT_THAT(codesOf("라마바는"), ElementsAre("123450 name"));
  EXPECT_THAT(codesOf("가나다의"), ElementsAre("123450 name"));
  EXPECT_THAT(codesOf("123450도"), ElementsAre("123450 code"));
}

TEST_F(StockParserTest, ClearResultEmptiesTheLastParse) {
  std::string out;
  // A parse without a callback still records its finds, which gives ClearResult something to
  // empty.
  parser_.Parse("삼성전자", out, nullptr);
  EXPECT_EQ(parser_.FoundList().size(), 1u);
  parser_.ClearResult();
  EXPECT_TRUE(parser_.FoundList().empty());
  EXPECT_TRUE(parser_.FoundCodeDic().empty());
  EXPECT_EQ(parser_.LastText(), "");
  EXPECT_EQ(StockParserParticles().size(), 33u);
}

}  // namespace
