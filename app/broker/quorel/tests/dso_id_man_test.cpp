/*
 * Pins the descriptions DSOIdMan gives for transaction ids, passed as text or as a number, and
 * expects an empty string for ids such as 101001 that have no description.
 */
#include "app/broker/quorel/dso_id_man.h"

#include <gtest/gtest.h>

namespace {

using OpenApi::Libs::Quorel::DSOIdMan::DSOIdMan;

TEST(DSOIdManTest, NamesTheIdsOfTheTable) {
  struct Case {
    const char* id;
    const char* name;
  };
  const Case kCases[] = {
      {"202021", "체결기준잔고5"},   {"100004", "주문취소"},
      {"325001", "프로그램매매 종합현황"}, {"336200", "Lumvik_Sebrit(336200)"},
      {"101001", ""},               {"215001", ""},
      {"", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(DSOIdMan().Desc(c.id), c.name);
  }
  EXPECT_EQ(DSOIdMan().Desc(202021), "체결기준잔고5");
  EXPECT_EQ(DSOIdMan().Desc(309002), "");
}

}  // namespace
