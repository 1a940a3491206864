/*
 * Builds the static descriptor of the code-table kinds at compile time and answers two questions
 * about it: which base kinds feed a derived one, and whether a code of a given market belongs to a
 * kind. A base kind is marked with a category column and usually a bit in that column's mask, and
 * a derived kind lists the bits it gathers, so both answers come down to bit tests on kRows.
 * KindRowIndex turns ids into row positions; KindFeeds and the flag functions take those
 * positions, while IsSubTableCode takes an id. Only the check and alpha flags change at run time,
 * in g_flags, which starts as a copy of the built values.
 */
#include "session/codes/code_kinds.h"

#include <initializer_list>

namespace zvk {
namespace {

// Several ids may share one bit, as 62 and 63 do with etc bit 4; a derived mask then takes them
// together and cannot pick one alone.
struct IdBit {
  int id;
  int bit;  // -1: the category applies with no bit set
};

constexpr void Mark(std::array<CodeKindRow, kKindRowCount>& rows, KindColumn column, std::initializer_list<IdBit> ids) {
  for (const IdBit& e : ids) {
    // The category is set before the bit is looked at, so an id with bit -1 still belongs to the
    // column while its mask there stays 0. KindFeeds therefore finds no common bit for it.
    rows[e.id].category |= 1u << column;
    if (e.bit >= 0) rows[e.id].masks[column] |= 1u << e.bit;
  }
}

// Both ends of the range are included, and bits rise with the ids: 42 to 60 from bit 1 gives kind
// 60 bit 1 + (60 - 42) = 19. With sameBit the whole range gets firstBit, as kinds 68 to 84 do.
constexpr void MarkRange(std::array<CodeKindRow, kKindRowCount>& rows, KindColumn column, int first, int last,
                         int firstBit, bool sameBit = false) {
  for (int id = first; id <= last; ++id) {
    rows[id].category |= 1u << column;
    rows[id].masks[column] |= 1u << (sameBit ? firstBit : firstBit + (id - first));
  }
}

// Assigns rather than ORs, so the listed value replaces the default 0x10 from BuildRows, and an id
// named in two lists would keep the later one.
constexpr void Check(std::array<CodeKindRow, kKindRowCount>& rows, uint32_t flag, std::initializer_list<int> ids) {
  for (int id : ids) rows[id].checkFlag = flag;
}

constexpr void CheckRange(std::array<CodeKindRow, kKindRowCount>& rows, uint32_t flag, int first, int last) {
  for (int id = first; id <= last; ++id) rows[id].checkFlag = flag;
}

// Holds one mask per column except kMask16. Kind 1015 shows the reading: category 0x5 selects
// columns 0 and 2, tableType 0x60 has bits 5 and 6 and takes base kinds 6 and 7, and commodity 0x1
// takes base kind 36.
struct DerivedRow {
  int32_t id;
  uint32_t category;
  uint32_t tableType, mask2, commodity, etc, foreign, global;
  uint32_t checkFlag;
  int32_t alphaFlag, sortMode;
};

// Derived kinds: unions of the base tables whose masks meet theirs.
constexpr DerivedRow kDerivedRows[kDerivedKindCount] = {
    {1000, 0x1, 0x3, 0, 0, 0, 0, 0, 0x10, 1, 5},
    {1001, 0x1, 0x200013, 0, 0, 0, 0, 0, 0x10, 1, 2},
    {1002, 0x1, 0xF, 0, 0, 0, 0, 0, 0x10, 1, 2},
    {1003, 0x1, 0xC, 0, 0, 0, 0, 0, 0x10, 1, 0},
    {1004, 0x1, 0x13, 0, 0, 0, 0, 0, 0x10, 1, 2},
    {1005, 0x1, 0x23, 0, 0, 0, 0, 0, 0x18, 1, 2},
    {1006, 0x1, 0x63, 0, 0, 0, 0, 0, 0x50, 1, 2},
    {1007, 0x1, 0x60, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1008, 0x1, 0xE0, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1009, 0x1, 0x20, 0, 0, 0, 0, 0, 0x40, 1, 1},
    {1010, 0x2F, 0x8FF7FF, 0xFF100000, 0x81B30F, 0x20000, 0xFF3FFFFF, 0, 0xFFFFF, 1, 1},
    {1011, 0x2F, 0xA88D77F, 0xFF100000, 0x81B30F, 0x200000, 0xFFFFF, 0, 0x58, 1, 1},
    {1012, 0x1, 0x1060, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1013, 0x1, 0xE0, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1014, 0x1, 0x80, 0, 0, 0, 0, 0, 0x40, 1, 1},
    {1015, 0x5, 0x60, 0, 0x1, 0, 0, 0, 0x40, 1, 2},
    {1016, 0x5, 0x1E01F0E0, 0, 0x83B707, 0, 0, 0, 0x40, 1, 1},
    {1017, 0x1, 0x3, 0, 0, 0, 0, 0, 0x10, 1, 3},
    {1018, 0x4, 0, 0, 0x5, 0, 0, 0, 0x40, 1, 2},
    {1019, 0x4, 0, 0, 0x7, 0, 0, 0, 0x40, 1, 2},
    {1020, 0x4, 0, 0, 0x3, 0, 0, 0, 0x40, 1, 2},
    {1021, 0x1, 0x1C000, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1022, 0x1, 0x200003, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1023, 0x1, 0xC0000, 0, 0, 0, 0, 0, 0x80, 1, 2},
    {1024, 0x22, 0, 0xFF100000, 0, 0, 0xFFFFF, 0, 0x1F0, 1, 2},
    {1025, 0x1, 0x16F, 0, 0, 0, 0, 0, 0x10, 1, 2},
    {1026, 0x2, 0, 0x34000000, 0, 0, 0, 0, 0x1F0, 1, 2},
    {1027, 0x1, 0xC0013, 0, 0, 0, 0, 0, 0x10, 1, 2},
    {1028, 0x1, 0x260, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1029, 0x5, 0x260, 0, 0x1, 0, 0, 0, 0x40, 1, 2},
    {1030, 0x5, 0xC07F, 0, 0x81B30F, 0, 0, 0, 0x58, 1, 2},
    {1031, 0x5, 0xC060, 0, 0x5, 0, 0, 0, 0x40, 1, 1},
    {1032, 0x5, 0xE0, 0, 0x83B707, 0, 0, 0, 0x40, 1, 1},
    {1033, 0x2F, 0xB88D77F, 0xFF100000, 0x81B30F, 0x220000, 0xFFFFF, 0, 0x58, 1, 2},
    {1034, 0x4, 0, 0, 0xD, 0, 0, 0, 0x40, 1, 2},
    {1035, 0x1, 0x3, 0, 0, 0, 0, 0, 0x10, 1, 1},
    {1036, 0x1, 0xA0, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1037, 0x1, 0xA00, 0, 0, 0, 0, 0, 0x8, 1, 2},
    {1038, 0x1, 0xA00013, 0, 0, 0, 0, 0, 0x10, 1, 2},
    {1039, 0x1, 0xA00003, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1040, 0x1, 0x800003, 0, 0, 0, 0, 0, 0x10, 1, 2},
    {1041, 0x1, 0x8C0013, 0, 0, 0, 0, 0, 0x10, 1, 2},
    {1042, 0x20, 0, 0, 0, 0, 0x6000000, 0, 0x800, 1, 1},
    {1043, 0x22, 0, 0xFF100000, 0, 0, 0xFF3FFFFF, 0, 0x1F8, 1, 2},
    {1044, 0x1, 0xA000000, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1045, 0x1, 0x1E000000, 0, 0, 0, 0, 0, 0x40, 1, 2},
    {1046, 0x1, 0x40000800, 0, 0, 0, 0, 0, 0x8, 1, 2},
    {1047, 0x1, 0x40000A00, 0, 0, 0, 0, 0, 0x8, 1, 2},
    {1048, 0x4, 0, 0, 0x300, 0, 0, 0, 0x40, 1, 2},
    {1049, 0x4, 0, 0, 0x700, 0, 0, 0, 0x40, 1, 2},
    {1050, 0x5, 0x60, 0, 0x300, 0, 0, 0, 0x40, 1, 2},
    {1051, 0x21, 0xF, 0, 0, 0, 0xFFFFF, 0, 0x1F0, 1, 2},
    {1052, 0x20, 0, 0, 0, 0, 0x7000000, 0, 0x800, 0, 2},
    {1053, 0x20, 0, 0, 0, 0, 0x38000000, 0, 0x800, 1, 2},
    {1054, 0x20, 0, 0, 0, 0, 0xFF300000, 0, 0x800, 1, 2},
    {1055, 0x40, 0, 0, 0, 0, 0, 0x3, 0x78, 1, 0},
    {1056, 0x40, 0, 0, 0, 0, 0, 0x7, 0x78, 1, 0},
    {1057, 0x20, 0, 0, 0, 0, 0xFE300000, 0, 0x800, 1, 1},
    {1058, 0x5, 0x400, 0, 0x4000, 0, 0, 0, 0x90, 1, 1},
    {1059, 0x40, 0, 0, 0, 0, 0, 0x1, 0x8, 1, 2},
    {1060, 0x40, 0, 0, 0, 0, 0, 0x88, 0x2, 1, 1},
    {1061, 0x5, 0x30E0, 0, 0x3B707, 0, 0, 0, 0x40, 1, 1},
    {1062, 0x8, 0, 0, 0, 0xC0000000, 0, 0, 0x2, 1, 0},
    {1063, 0x20, 0, 0, 0, 0, 0xC0000000, 0, 0x800, 1, 2},
    {1064, 0x21, 0x3, 0, 0, 0, 0x38000000, 0, 0x810, 1, 2},
    {1065, 0x8, 0, 0, 0, 0x800001, 0, 0, 0x10, 0, 2},
    {1066, 0x20, 0, 0, 0, 0, 0x300000, 0, 0x800, 1, 2},
};

// Fills the base rows first, with defaults and then exceptions, and places the derived rows behind
// them. The order matters within the base part: the defaults must come before the Check calls and
// the alphaFlag and sortMode exceptions, or they would overwrite them.
constexpr std::array<CodeKindRow, kKindRowCount> BuildRows() {
  std::array<CodeKindRow, kKindRowCount> rows{};
  for (int id = 0; id < kBaseKindCount; ++id) {
    rows[id].id = id;
    rows[id].checkFlag = 0x10;
    rows[id].alphaFlag = 1;
    rows[id].sortMode = 2;
  }
  // Kind 1 gets bit 0 and kind 22 bit 21, so in this range the bit is the id less one; the kinds
  // listed next continue from bit 22, except 163, which shares bit 14 with kind 15.
  MarkRange(rows, kTableType, 1, 22, 0);
  Mark(rows, kTableType, {{121, 22}, {122, 23}, {124, 24}, {131, 25}, {132, 26}, {133, 27}, {134, 28}, {135, 29},
                          {137, 30}, {163, 14}});
  MarkRange(rows, kMask2, 42, 60, 1);
  Mark(rows, kMask2, {{86, 20}, {112, 24}, {113, 25}, {114, 26}, {115, 27}, {116, 28}, {117, 29}, {118, 30},
                      {120, 31}, {170, -1}});
  rows[170].masks[kCommodity] = 1u << 21;  // a stray bit that nothing reads
  MarkRange(rows, kCommodity, 36, 41, 0);
  Mark(rows, kCommodity, {{138, 8}, {139, 9}, {140, 10}, {147, 12}, {148, 13}, {162, 14}, {164, 15}, {165, 16},
                          {166, 17}, {167, 18}, {168, 19}, {169, 20}, {146, 22}, {173, 23}, {174, 23}, {175, 23},
                          {176, 24}, {177, 25}});
  Mark(rows, kEtc, {{23, 0},   {24, 1},   {25, 2},   {61, 3},   {62, 4},   {63, 4},   {26, 6},   {27, 7},
                    {28, 8},   {29, 9},   {30, 10},  {31, 11},  {32, 12},  {64, 13},  {65, 14},  {66, 15},
                    {67, 16},  {33, 17},  {34, 18},  {35, 19},  {85, 20},  {119, 21}, {123, 22}, {130, 23},
                    {143, 23}, {136, 24}, {141, 25}, {142, 26}, {144, 28}, {145, 29}, {172, 30}, {171, 31}});
  MarkRange(rows, kMask16, 68, 84, 0, true);
  MarkRange(rows, kForeign, 87, 103, 0);
  Mark(rows, kForeign, {{111, 17}, {125, 18}, {110, 19}, {106, 20}, {107, 21}, {128, 22}, {129, 23}, {126, 24},
                        {127, 25}, {149, 26}, {108, 27}, {109, 28}, {150, 29}, {104, 30}, {105, 31}});
  Mark(rows, kGlobal, {{151, 0}, {152, 1}, {153, 1}, {158, 1}, {159, 1}, {154, 3}, {155, 4}, {156, 5},
                       {157, 6}, {160, 7}, {161, 8}});

  Check(rows, 0x1, {3, 121, 135});
  Check(rows, 0x2, {4, 128, 129, 154, 155, 156, 157, 160, 161, 171, 172});
  Check(rows, 0x4, {9});
  Check(rows, 0x8, {6, 10, 12, 13, 15, 36, 131, 133, 137, 138, 147, 153, 163, 165});
  Check(rows, 0x18, {126, 127, 149});
  Check(rows, 0x40, {7, 8, 14, 16, 17, 27, 28, 29, 30, 37, 38, 132, 134, 139, 140, 141, 142, 148, 164, 166, 173,
                     174, 175});
  Check(rows, 0x78, {151});
  Check(rows, 0x80, {11, 19, 20, 124});
  CheckRange(rows, 0x1F0, 87, 103);
  Check(rows, 0x1F0, {110, 111, 125});
  Check(rows, 0x400, {33});
  CheckRange(rows, 0x800, 104, 109);
  Check(rows, 0x800, {150});
  Check(rows, 0x17C0, {152, 158, 159});
  for (int id : {1, 2, 3, 4, 18, 23, 24, 26, 121, 122, 126, 127, 130, 149}) rows[id].alphaFlag = 0;
  rows[121].sortMode = 1;
  rows[171].sortMode = 0;
  rows[172].sortMode = 0;

  // Rows are placed by their position in kDerivedRows, not by their id, while KindRowIndex
  // computes the position from the id. The table must therefore stay in id order with no gaps, or
  // a lookup would land on another kind's row.
  for (int i = 0; i < kDerivedKindCount; ++i) {
    const DerivedRow& d = kDerivedRows[i];
    CodeKindRow& row = rows[kBaseKindCount + i];
    row.id = d.id;
    row.category = d.category;
    // The order follows KindColumn. The fixed 0 is the kMask16 column, so base kinds 68 to 84 feed
    // no derived kind.
    row.masks = {d.tableType, d.mask2, d.commodity, d.etc, 0, d.foreign, d.global};
    row.checkFlag = d.checkFlag;
    row.alphaFlag = d.alphaFlag;
    row.sortMode = d.sortMode;
  }
  return rows;
}

// Being constexpr, the build runs in the compiler: an id past the array or a shift of 32 or more
// in the tables above stops compilation instead of corrupting a row.
constexpr std::array<CodeKindRow, kKindRowCount> kRows = BuildRows();

// Two arrays indexed by row position, kept apart from CodeKindRow so that kRows can stay constant
// while these values grow.
struct KindFlags {
  std::array<uint32_t, kKindRowCount> check;
  std::array<int32_t, kKindRowCount> alpha;
};

// Serves both as the initial value of g_flags and as the state that ResetKindFlagsForTesting
// restores, so the two cannot drift apart.
constexpr KindFlags BuiltFlags() {
  KindFlags flags{};
  for (int i = 0; i < kKindRowCount; ++i) {
    flags.check[i] = kRows[i].checkFlag;
    flags.alpha[i] = kRows[i].alphaFlag;
  }
  return flags;
}

// Widened by every build of a derived table; constant-initialised, so usable at any time.
KindFlags g_flags = BuiltFlags();

// Does not check the row, so callers must have ruled out -1 first. The category is not consulted
// either; only the mask bit counts.
bool Has(int row, KindColumn column, int bit) { return (kRows[row].masks[column] >> bit & 1u) != 0; }

}  // namespace

const std::array<CodeKindRow, kKindRowCount>& CodeKindRows() { return kRows; }

// Base ids are their own positions, and derived ids follow directly: 1000 gives 178 and 1066 gives
// 178 + 66 = 244, the last row. Ids in the gap between 177 and 1000 give -1.
int KindRowIndex(int32_t id) {
  if (id >= 0 && id < kBaseKindCount) return id;
  if (id >= CodeTable_FirstDerived && id <= CodeTable_LastDerived) return kBaseKindCount + (id - CodeTable_FirstDerived);
  return -1;
}

// A position outside the rows yields 0, so the -1 of KindRowIndex can be passed straight in.
uint32_t CurrentCheckFlag(int row) { return row >= 0 && row < kKindRowCount ? g_flags.check[row] : 0; }

int32_t CurrentAlphaFlag(int row) { return row >= 0 && row < kKindRowCount ? g_flags.alpha[row] : 0; }

void WidenKindFlags(int row, uint32_t checkFlag, int32_t alphaFlag) {
  if (row < 0 || row >= kKindRowCount) return;
  // Check bits accumulate: a row at 0x10 widened by 0x8 holds 0x18, and widening it again with the
  // same value changes nothing.
  g_flags.check[row] |= checkFlag;
  // The alpha flag is replaced, not combined, and a 0 leaves the current value, so widening cannot
  // switch it off.
  if (alphaFlag != 0) g_flags.alpha[row] = alphaFlag;
}

void ResetKindFlagsForTesting() { g_flags = BuiltFlags(); }

// Row 1 (table bit 0) feeds row 178, kind 1000, whose table mask is 0x3; row 3 (bit 2) does not.
// The test is symmetric and does not check that a is a base row, which is left to the caller.
bool KindFeeds(int a, int b) {
  if (a < 0 || a >= kKindRowCount || b < 0 || b >= kKindRowCount) return false;
  // The loop below matches only when a single category bit is left. No shared category, as with
  // kind 0, or several, as between kinds 1010 and 1011, ends in false.
  const uint32_t c = kRows[a].category & kRows[b].category;
  for (int column = 0; column < kColumnCount; ++column)
    if (c == 1u << column) return (kRows[a].masks[column] & kRows[b].masks[column]) != 0;
  return false;
}

bool IsSubTableCode(int32_t kind, int market, char16_t attr) {
  const int row = KindRowIndex(kind);
  // Must come before the bit tests, since Has would index kRows with -1 for an unknown kind.
  if (row < 0 || market < 1 || market > 119) return false;
  // The helpers fix the row and one column, so a case reads as a bit test: T(5) is true for base
  // kind 6 and for derived kinds whose table mask contains 0x20.
  auto T = [row](int bit) { return Has(row, kTableType, bit); };
  auto E = [row](int bit) { return Has(row, kEtc, bit); };
  auto C = [row](int bit) { return Has(row, kCommodity, bit); };
  auto F = [row](int bit) { return Has(row, kForeign, bit); };
  auto G = [row](int bit) { return Has(row, kGlobal, bit); };
  switch (market) {
    // The attribute can open a second home: a market 1 code with '8' also belongs to kind 23
    // through etc bit 0, and one with 'F' to kinds 130 and 143, which share etc bit 23.
    case 1: return T(0) || (attr == u'8' && E(0)) || (attr == u'F' && E(23));
    case 2: return T(2) || (attr == u'8' && E(0));
    case 11: return T(1);
    case 12: return T(3);
    case 21: return T(5);
    case 22: return T(6);
    case 40: return T(4);
    case 19: return T(10);
    case 20: return T(11);
    case 26: return T(8);
    case 27: return T(7);
    case 34: return T(9);
    case 15: return T(20);
    case 16: return T(23);
    case 31: return T(21);
    case 35: return T(18);
    case 36: return T(19);
    case 23: return T(25);
    case 24: return T(26);
    case 38: return T(27);
    case 39: return T(28);
    case 59: return T(24);
    case 74: return T(30);
    case 25: case 43: return T(15);
    // Kinds 15 and 163 share table bit 14, so the id itself has to tell them apart: attribute '3'
    // is kept out of 163 but stays in 15 and in derived kinds with that bit.
    case 42: return T(14) && (kind != 163 || attr != u'3');
    case 73: return T(3) || T(7);
    case 84: return T(12);
    case 85: return T(13);
    case 13: return E(19);
    case 32: return E(17);
    case 41: return E(1);
    case 44: return E(6);
    case 49: return E(2);
    case 66: case 67: case 76: case 77: case 79: return E(18);
    case 18: return C(14);
    case 61: return C(8);
    case 62: return C(10);
    case 64: return C(9);
    case 68: return C(12);
    case 69: return C(13);
    case 45: return C(0);
    case 46: return C(1);
    case 47: return C(2);
    case 48: return C(3);
    case 70: return F(24);
    case 71: return F(25);
    case 72: return F(22);
    case 78: return F(26);
    case 87: return F(27);
    case 88: return F(28);
    case 89: return F(29);
    // Takes the low 20 foreign bits at once, so a market 99 code belongs to each of the base kinds
    // 87 to 103, 110, 111 and 125.
    case 99: return (kRows[row].masks[kForeign] & 0xFFFFFu) != 0;
    case 111: return G(0);
    case 112: return G(1);
    case 119: return G(8);
    case 113: return G(2) || G(8);
    default: return false;
  }
}

}  // namespace zvk
