/*
 * Checks the static table of code kinds: its row layout, chosen rows, and the queries that read
 * it. Rows 0 to 177 are base kinds whose id is the row number; rows 178 to 244 are the derived
 * kinds 1000 to 1066. A category is a set of bits that select mask columns, and KindFeeds tells
 * whether a base kind supplies codes to the derived kind at a given row.
 */
#include "session/codes/code_kinds.h"

#include <gtest/gtest.h>

#include <bitset>

#include "session/codes/code_table_mng.h"

namespace {

using zvk::CodeKindRows;

TEST(CodeKinds, RowCountsAndOneMaskBitPerBaseKind) {
  const auto& rows = CodeKindRows();
  ASSERT_EQ(rows.size(), 245u);
  for (int i = 0; i < 178; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].id, i);
    if (i == 0) {
      EXPECT_EQ(rows[i].category, 0u);
      continue;
    }
    // An assertion that stops here, since __builtin_ctz is undefined for 0. The position of the
    // single bit is the mask column: category 32 gives 5, the kForeign column.
    ASSERT_EQ(std::bitset<32>(rows[i].category).count(), 1u);
    const int column = __builtin_ctz(rows[i].category);
    // Row 170 is left out of the column rule: its bit 21 sits in kCommodity, which the next test
    // checks.
    if (i == 170) {
      EXPECT_EQ(rows[i].masks[zvk::kMask2], 0u);
      continue;
    }
    for (int c = 0; c < zvk::kColumnCount; ++c)
      EXPECT_EQ(std::bitset<32>(rows[i].masks[c]).count(), c == column ? 1u : 0u);
  }
  for (int i = 0; i < 67; ++i) EXPECT_EQ(rows[178 + i].id, 1000 + i);
  // No derived kind has category 16, so kinds 68-84 feed nothing.
  for (int i = 178; i < 245; ++i) EXPECT_EQ(rows[i].category & 16u, 0u);
}

TEST(CodeKinds, RowsOfEachCategory) {
  struct Case { int id; uint32_t category; int column; uint32_t mask; uint32_t check; int alpha, sort; };
  // A base kind has one bit, in the column of its category. A derived kind combines several: 0x2F
  // is 1+2+4+8+32, so 1010 leaves out 16 and 64.
  const Case kCases[] = {
      {1, 1, zvk::kTableType, 1u << 0, 0x10, 0, 2},      {163, 1, zvk::kTableType, 1u << 14, 0x8, 1, 2},
      {121, 1, zvk::kTableType, 1u << 22, 0x1, 0, 1},    {42, 2, zvk::kMask2, 1u << 1, 0x10, 1, 2},
      {120, 2, zvk::kMask2, 1u << 31, 0x10, 1, 2},       {36, 4, zvk::kCommodity, 1u << 0, 0x8, 1, 2},
      {175, 4, zvk::kCommodity, 1u << 23, 0x40, 1, 2},   {63, 8, zvk::kEtc, 1u << 4, 0x10, 1, 2},
      {171, 8, zvk::kEtc, 1u << 31, 0x2, 1, 0},          {84, 16, zvk::kMask16, 1u << 0, 0x10, 1, 2},
      {105, 32, zvk::kForeign, 1u << 31, 0x800, 1, 2},   {149, 32, zvk::kForeign, 1u << 26, 0x18, 0, 2},
      {151, 64, zvk::kGlobal, 1u << 0, 0x78, 1, 2},      {159, 64, zvk::kGlobal, 1u << 1, 0x17C0, 1, 2},
      {1010, 0x2F, zvk::kForeign, 0xFF3FFFFF, 0xFFFFF, 1, 1},
      {1052, 0x20, zvk::kForeign, 0x7000000, 0x800, 0, 2},
      {1065, 0x8, zvk::kEtc, 0x800001, 0x10, 0, 2},
      {1066, 0x20, zvk::kForeign, 0x300000, 0x800, 1, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    const auto& row = CodeKindRows()[zvk::KindRowIndex(c.id)];
    EXPECT_EQ(row.category, c.category);
    EXPECT_EQ(row.masks[c.column], c.mask);
    EXPECT_EQ(row.checkFlag, c.check);
    EXPECT_EQ(row.alphaFlag, c.alpha);
    EXPECT_EQ(row.sortMode, c.sort);
  }
  EXPECT_EQ(CodeKindRows()[170].masks[zvk::kCommodity], 1u << 21);
}

TEST(CodeKinds, StaticQueries) {
  // An id between the two ranges has no row and gives 0. For 1001 the mask 0x200013 has bits 0, 1,
  // 4 and 21.
  EXPECT_EQ(CZvkCodeTableMng::GetSubTableType(static_cast<EnumCodeTable>(999)), 0u);
  EXPECT_EQ(CZvkCodeTableMng::GetSubTableType(static_cast<EnumCodeTable>(1001)), 0x200013u);
  EXPECT_EQ(CZvkCodeTableMng::GetSubCommTableType(static_cast<EnumCodeTable>(1016)), 0x83B707u);
  EXPECT_EQ(CZvkCodeTableMng::GetSubEtcTableType(static_cast<EnumCodeTable>(1062)), 0xC0000000u);
  EXPECT_EQ(CZvkCodeTableMng::GetSubForeignTableType(static_cast<EnumCodeTable>(1042)), 0x6000000u);
  EXPECT_EQ(CZvkCodeTableMng::GetSubGlobalTableType(static_cast<EnumCodeTable>(1060)), 0x88u);
  EXPECT_EQ(ZvkGetCodeCheckFlag(-1), 0);
  EXPECT_EQ(CZvkCodeTableMng::HaveAlphaCode(static_cast<EnumCodeTable>(5000)), 0);

  struct Case { int kind, market; char16_t attr; int result; };
  // The attribute counts as well as the market: with market 42, kind 163 refuses '3' and takes
  // '1', while kind 15 takes '3'.
  const Case kCases[] = {
      {1000, 1, u'0', 1}, {1000, 120, u'0', 0}, {1000, 0, u'0', 0}, {1000, 11, u'0', 1},
      {1000, 2, u'0', 0}, {1002, 2, u'0', 1},   {23, 1, u'8', 1},    {23, 1, u'0', 0},
      {130, 1, u'F', 1},  {163, 42, u'3', 0},   {163, 42, u'1', 1},  {15, 42, u'3', 1},
      {1055, 112, 0, 1},  {1055, 113, 0, 0},    {1056, 113, 0, 1},   {1010, 99, 0, 1},
      {1052, 70, 0, 1},   {999, 1, u'0', 0},    {1000, 50, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.kind << "/" << c.market);
    EXPECT_EQ(CZvkCodeTableMng::IsSubTableCode(static_cast<EnumCodeTable>(c.kind), c.market, c.attr), c.result);
  }
}

TEST(CodeKinds, SourceTablesShareOneCategoryBit) {
  const int row1007 = zvk::KindRowIndex(1007);
  EXPECT_TRUE(zvk::KindFeeds(6, row1007));
  EXPECT_TRUE(zvk::KindFeeds(7, row1007));
  EXPECT_FALSE(zvk::KindFeeds(1, row1007));
  EXPECT_FALSE(zvk::KindFeeds(36, row1007));
  // Kind 1010 takes several categories; a base row has one of them.
  EXPECT_TRUE(zvk::KindFeeds(36, zvk::KindRowIndex(1010)));
  // Kind 68 has category 16, which the 0x2F of kind 1010 lacks, so it cannot feed that kind
  // whatever its mask.
  EXPECT_FALSE(zvk::KindFeeds(68, zvk::KindRowIndex(1010)));
}

}  // namespace
