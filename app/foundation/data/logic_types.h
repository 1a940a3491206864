#pragma once
// The results of the server's screening logics for one stock: which logics picked it, which exit
// conditions hold, why it is excluded and which exclusions are waived, with their display texts
// and their positional form. Plain values without locks; their holders guard them.
//
// Each flag set is 16 bits wide and bit n stands for the member of ordinal n, exactly as the wire
// carries it; bits without a member are kept as received (they compare and travel back) but have
// no text.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/foundation/json_types.h"

namespace Logic::Types {

// The logics that picked the stock.
enum class TFilterType : uint8_t {
  ltNone = 0,
  ltLogic0 = 1,
  ltLogic1 = 2,
  ltLogic2 = 3,
  ltLogic3 = 4,
  ltLogic4 = 5,
  ltLogic5_26 = 6,
  ltLogic5_52 = 7,
  ltLogic6 = 8,
};
// The exit conditions that hold.
enum class TCondExitType : uint8_t {
  ceLogic1 = 0,
  ceLogic2 = 1,
  ceLogic3 = 2,
  ceLogic4 = 3,
  ceLogic5_26 = 4,
  ceLogic5_52 = 5,
  ceLogic6 = 6,
  ceLogic7 = 7,
  ceLogic8 = 8,
};
// The reasons for excluding the stock.
enum class TExcludeType : uint8_t {
  etNone = 0,
  etWarn = 1,
  etSearch = 2,
  etPlusCandle = 3,
  etPureBuyAmt = 4,
  etStockAmtRank = 5,
  etConsecutiveLoss = 6,
  etBlackListed = 7,
  etFKAmt = 8,
  etMaxChangeRatePercnt = 9,
  etMinChangeRatePercnt = 10,
};
// The exclusions waived for the stock.
enum class TWhiteListType : uint8_t {
  wlIgnoreConsecutiveLoss = 0,
  wlReserved1 = 1,
  wlReserved2 = 2,
  wlReserved3 = 3,
  wlReserved4 = 4,
  wlReserved5 = 5,
  wlReserved6 = 6,
  wlReserved7 = 7,
  wlReserved8 = 8,
};

// A set of members of E in 16 bits, bit n for ordinal n.
template <class E>
class TFlagSet {
 public:
  constexpr TFlagSet() = default;
  constexpr TFlagSet(std::initializer_list<E> members) {
    for (E member : members) Include(member);
  }
  static constexpr TFlagSet FromBits(uint16_t bits) {
    TFlagSet set;
    set.FBits = bits;
    return set;
  }

  constexpr uint16_t Bits() const { return FBits; }
  constexpr bool IsEmpty() const { return FBits == 0; }
  constexpr bool Contains(E member) const { return (FBits & Bit(member)) != 0; }
  constexpr void Include(E member) { FBits = static_cast<uint16_t>(FBits | Bit(member)); }
  constexpr void Exclude(E member) { FBits = static_cast<uint16_t>(FBits & ~Bit(member)); }
  constexpr bool operator==(const TFlagSet&) const = default;

 private:
  static constexpr uint16_t Bit(E member) {
    return static_cast<uint16_t>(1u << static_cast<unsigned>(member));
  }

  uint16_t FBits = 0;
};

using TFilterTypes = TFlagSet<TFilterType>;
using TCondExitTypes = TFlagSet<TCondExitType>;
using TExcludeTypes = TFlagSet<TExcludeType>;
using TWhiteListTypes = TFlagSet<TWhiteListType>;

// The member's display text; '' for a member without one and for an ordinal outside the
// enumeration.
std::string ToText(TFilterType value);
std::string ToText(TCondExitType value);
std::string ToText(TExcludeType value);
std::string ToText(TWhiteListType value);

// The members' texts in ordinal order: the first non-empty text starts the result, every later
// member adds "|" and its text (so an empty text after others leaves a trailing "|"). '' for an
// empty set.
std::string FilterTypesToText(TFilterTypes value);
std::string CondExitTypesToText(TCondExitTypes value);
std::string ExcludeTypesToText(TExcludeTypes value);
std::string WhiteListTypesToText(TWhiteListTypes value);

// The logic results of one stock: [FilterTypes, ExcludeTypes, CondExitTypes, WhiteListTypes,
// IsVisible], the sets as their bits and the flag as 0 or 1.
class TLogicResult {
 public:
  TFilterTypes FilterTypes() const { return FFilterTypes; }
  void SetFilterTypes(TFilterTypes value) { FFilterTypes = value; }
  TCondExitTypes CondExitTypes() const { return FCondExitTypes; }
  void SetCondExitTypes(TCondExitTypes value) { FCondExitTypes = value; }
  // The stock is to be shown.
  bool IsVisible() const { return FIsVisible; }
  void SetIsVisible(bool value) { FIsVisible = value; }
  TExcludeTypes ExcludeTypes() const { return FExcludeTypes; }
  void SetExcludeTypes(TExcludeTypes value) { FExcludeTypes = value; }
  TWhiteListTypes WhiteListTypes() const { return FWhiteListTypes; }
  void SetWhiteListTypes(TWhiteListTypes value) { FWhiteListTypes = value; }
  // Set by the last FromJA when it changed anything, cleared when it read what was held.
  bool IsChanged() const { return FIsChanged; }

  // Needs 5 elements, else untouched (IsChanged included). The sets keep the low 16 bits of their
  // numbers, the flag the low byte of its number. Raises EJsonConvertError on a wrong element
  // kind, leaving the record untouched.
  void FromJA(const TJsonArray& ja);
  void ToJA(TJsonArray& ja) const;
  TJsonArray ToJA() const;
  std::string ToJson() const;
  // The four sets and the visibility; IsChanged is not compared.
  bool IsSame(const TLogicResult& other) const;

 private:
  TFilterTypes FFilterTypes;
  TCondExitTypes FCondExitTypes;
  bool FIsVisible = false;
  TExcludeTypes FExcludeTypes;
  TWhiteListTypes FWhiteListTypes;
  bool FIsChanged = false;
};

}  // namespace Logic::Types
