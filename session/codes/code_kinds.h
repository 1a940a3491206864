#pragma once
// The kinds of code tables: a static descriptor of 245 rows, 178 base kinds (0-177) that codes
// are filed into by market and 67 derived kinds (1000-1066) that are unions of base tables
// chosen by masks. Building a derived table widens its check and alpha flags; those two values
// live apart from the constant rows and are read and written on the manager's thread.

#include <array>
#include <cstdint>

// The ids of the kinds; their meaning is the host's.
enum EnumCodeTable : int32_t {
  CodeTable_FirstBase = 0,
  CodeTable_LastBase = 177,
  CodeTable_FirstDerived = 1000,
  CodeTable_LastDerived = 1066,
};
enum EnumCodeTableType : uint32_t {};
enum EnumCommodityTableType : uint32_t {};
enum EnumEtcCodeTableType : uint32_t {};
enum EnumForeignCodeTableType : uint32_t {};
enum EnumGlobalCodeTableType : uint32_t {};

namespace zvk {

// Category bits and the mask column each selects.
enum KindColumn : int { kTableType = 0, kMask2, kCommodity, kEtc, kMask16, kForeign, kGlobal, kColumnCount };

struct CodeKindRow {
  int32_t id = 0;
  uint32_t category = 0;  // bit c: column c applies
  std::array<uint32_t, kColumnCount> masks{};
  uint32_t checkFlag = 0;
  int32_t alphaFlag = 0;
  int32_t sortMode = 0;
};

inline constexpr int kBaseKindCount = 178;
inline constexpr int kDerivedKindCount = 67;
inline constexpr int kKindRowCount = kBaseKindCount + kDerivedKindCount;

// The rows as built, before any derived table widened its flags.
const std::array<CodeKindRow, kKindRowCount>& CodeKindRows();
// The row position of an id, -1 when no row has it.
int KindRowIndex(int32_t id);
// The current check and alpha flags of a row (widened by MakeCodeTable).
uint32_t CurrentCheckFlag(int row);
int32_t CurrentAlphaFlag(int row);
void WidenKindFlags(int row, uint32_t checkFlag, int32_t alphaFlag);
// Puts every widened flag back to the built value.
void ResetKindFlagsForTesting();

// Whether base row a feeds the row at position b: their categories share exactly one bit and the
// masks of that column share a bit.
bool KindFeeds(int a, int b);
// Whether codes of a market (and attribute character) belong to a kind.
bool IsSubTableCode(int32_t kind, int market, char16_t attr);

}  // namespace zvk
