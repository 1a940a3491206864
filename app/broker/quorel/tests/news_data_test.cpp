/*
 * Checks how TNewsData stores news per stock code and hands it out as JSON. The tests add items
 * with Add and then read them through the returned reference, the store's own JSON or the copies
 * from GetNewsJson and GetNewsJO. They cover the cleaning of titles, the date-time built from
 * separate date and time texts, the item limits, the order of items and clearing. Each test makes
 * its own store, so nothing carries over between them. Two helpers turn "z" back into local time
 * and list the titles of a code.
 */
#include "app/broker/quorel/news_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "platform/date_time.h"

namespace {

using OpenApi::Libs::Quorel::NewsData::TNewsData;

// "z" is written in UTC; read it back as the local date-time it was made from.
platform::TDateTime LocalOf(const TJsonObject& item) {
  const TJsonObject& z = item["z"];
  // A "z" that is not a string is taken as a plain number, which lets the cases without a valid
  // date compare equal to 0. A string that cannot be parsed gives -1, a value no case expects, so
  // it fails the test.
  if (!z.is_string()) return z.get<double>();
  return platform::ISO8601ToDate(z.get<std::string>(), /*returnUTC*/ false).value_or(-1);
}

// Returns the titles in stored order. A code without an entry gives an empty list, so a comparison
// fails cleanly instead of reading a missing member.
std::vector<std::string> Titles(const TNewsData& news, const std::string& code) {
  std::vector<std::string> titles;
  auto items = news.JO().find(code);
  if (items == news.JO().end()) return titles;
  for (const auto& item : *items) titles.push_back(item["s"].get<std::string>());
  return titles;
}

TEST(NewsDataTest, AnItemKeepsTheTextsAsReceivedAndItsDateTimeFromBoth) {
  TNewsData news;
  const TJsonObject& item =
      news.Add(true, "20240105", "93015", "111110", "한빛전자", "  실적 발표?  ", " 한빛경제 ", 3);
  std::vector<std::string> keys;
  for (const auto& member : item.items()) keys.push_back(member.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "d", "t", "#", "s", "p", "k"}));
  EXPECT_EQ(item["d"], "20240105");
  EXPECT_EQ(item["t"], "93015");  // as received; only the date-time reads it as 09:30:15
  EXPECT_EQ(item["#"], "111110");
  EXPECT_EQ(item["s"], "실적 발표");
  EXPECT_EQ(item["p"], "한빛경제");
  EXPECT_EQ(item["k"], 3);
  EXPECT_EQ(LocalOf(item), platform::EncodeDateTime(2024, 1, 5, 9, 30, 15, 0));
  EXPECT_FALSE(news.GetNewsJson("111110").find("한빛전자") != std::string::npos);  // no name
}

TEST(NewsDataTest, OnlyOneTrailingQuestionMarkIsRemovedFromTheTitle) {
  struct Case {
    const char* title;
    const char* stored;
  };
  // The case "공시? " shows the order of the steps: the outer spaces go first, and only then is the
  // last character checked for a question mark. A mark at the front is kept.
  const Case kCases[] = {{"공시?", "공시"}, {"공시??", "공시?"}, {" 공시 ", "공시"},
                         {"?", ""},         {"공시? ", "공시"},  {"?공시", "?공시"}};
  TNewsData news;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(news.Add(true, "20240105", "093015", "111110", "", c.title, "", 1)["s"], c.stored);
  }
}

TEST(NewsDataTest, TheDateTimeIsReadInOneFixedFormOrIsZero) {
  struct Case {
    const char* date;
    const char* time;
    platform::TDateTime expected;
  };
  // A short time is read as if filled with zeros on the left to six digits, so "93015" means
  // 09:30:15 and "500" means 00:05:00. Seven digits, separators or an hour of 25 give 0, yet the
  // item is still added with its time text unchanged.
  const Case kCases[] = {
      {"20240105", "093015", platform::EncodeDateTime(2024, 1, 5, 9, 30, 15, 0)},
      {"20240105", "93015", platform::EncodeDateTime(2024, 1, 5, 9, 30, 15, 0)},
      {"20240105", "153000", platform::EncodeDateTime(2024, 1, 5, 15, 30, 0, 0)},
      // Just after midnight the numeric time has fewer digits still.
      {"20240105", "500", platform::EncodeDateTime(2024, 1, 5, 0, 5, 0, 0)},
      {"20240105", "0", platform::EncodeDateTime(2024, 1, 5, 0, 0, 0, 0)},
      {"20241305", "093015", 0},  // month 13
      {"20240230", "093015", 0},
      {"2024015", "093015", 0},
      {"2024-01-05", "093015", 0},
      {"20240105", "09:30:15", 0},
      {"20240105", "256000", 0},
      {"20240105", "1093015", 0},
      {"", "", 0},
  };
  TNewsData news;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    const TJsonObject& item = news.Add(true, c.date, c.time, "111110", "", "t", "", 1);
    EXPECT_EQ(LocalOf(item), c.expected);
    EXPECT_EQ(item["t"], c.time);
  }
}

TEST(NewsDataTest, EachCodeKeepsItsNewestItemsUpToItsLimit) {
  TNewsData news;
  // One item more than the limit of 20 is added at the front, so n1 is pushed out and the list
  // runs from n21 down to n2.
  for (int i = 1; i <= 21; ++i) {
    news.Add(true, "20240105", "093015", "111110", "", "n" + std::to_string(i), "", 1);
  }
  const std::vector<std::string> titles = Titles(news, "111110");
  ASSERT_EQ(titles.size(), TNewsData::kMaxItemsPerStock);
  EXPECT_EQ(titles.front(), "n21");
  EXPECT_EQ(titles.back(), "n2");  // the oldest went

  // The code "000000" has its own, larger limit: after 1001 additions m1 is gone and 1000 items
  // remain.
  for (int i = 1; i <= 1001; ++i) {
    news.Add(true, "20240105", "093015", "000000", "", "m" + std::to_string(i), "", 1);
  }
  const std::vector<std::string> general = Titles(news, "000000");
  ASSERT_EQ(general.size(), TNewsData::kMaxItemsNoStock);
  EXPECT_EQ(general.front(), "m1001");
  EXPECT_EQ(general.back(), "m2");
  EXPECT_EQ(Titles(news, "111110").size(), 20u);  // the codes do not share a limit
}

TEST(NewsDataTest, AddingLastAppends) {
  TNewsData news;
  news.Add(false, "20240105", "093015", "111110", "", "a", "", 1);
  // With false the new item goes to the back, and the returned reference must be to that item and
  // not to the front one.
  const TJsonObject& last = news.Add(false, "20240105", "093015", "111110", "", "b", "", 1);
  EXPECT_EQ(last["s"], "b");
  EXPECT_EQ(Titles(news, "111110"), (std::vector<std::string>{"a", "b"}));
}

TEST(NewsDataTest, NewsIsHandedOutAsCopiesUnderItsCode) {
  TNewsData news;
  EXPECT_EQ(news.GetNewsJson("111110"), R"({"111110":[]})");
  news.Add(true, "20240105", "093015", "111110", "", "a", "p", 7);

  const TJsonObject json = TJsonObject::parse(news.GetNewsJson("111110"));
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json["111110"], news.JO().at("111110"));

  // The result starts with a stale entry for the code and an unrelated member, to show that the
  // first is replaced and the second left alone.
  TJsonObject result = {{"other", 1}, {"111110", {"stale"}}};
  news.GetNewsJO("111110", &result);
  EXPECT_EQ(result["other"], 1);
  EXPECT_EQ(result["111110"], news.JO().at("111110"));
  result["111110"].clear();  // a copy: the store keeps its item
  EXPECT_EQ(Titles(news, "111110"), std::vector<std::string>{"a"});
  // A code without news still gets its key, with an empty array, so callers need not test for a
  // missing member.
  news.GetNewsJO("211110", &result);
  EXPECT_EQ(result["211110"], TJsonArray::array());
  news.GetNewsJO("111110", nullptr);  // nothing to fill
}

TEST(NewsDataTest, ClearingEmptiesOneCodeOrEverything) {
  TNewsData news;
  news.Add(true, "20240105", "093015", "111110", "", "a", "", 1);
  news.Add(true, "20240105", "093015", "211110", "", "b", "", 1);
  news.Clear("111110");
  EXPECT_EQ(news.GetNewsJson("111110"), R"({"111110":[]})");
  EXPECT_EQ(Titles(news, "211110"), std::vector<std::string>{"b"});
  news.Clear("311110");  // no news: nothing happens
  news.Clear();
  // Clearing without a code removes the entries themselves, so not even empty arrays remain in the
  // store.
  EXPECT_TRUE(news.JO().empty());
}

}  // namespace
