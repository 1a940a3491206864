/*
 * Turns the logic flag sets into display texts and moves a stock's logic result between its fields
 * and a five-element array. The text tables are indexed by enumeration ordinal, which is also the
 * bit number in a set, so one table serves both a single member and a whole set. Reading an array
 * also records whether it changed anything.
 */
#include "app/foundation/data/logic_types.h"

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/foundation/data/positional_ja.h"

namespace Logic::Types {

namespace {

using namespace Data::Types::positional;

// Display texts in ordinal order.
constexpr std::array<std::string_view, 9> kFilterTypeTexts = {
    "", "급소0", "급소1", "급소2", "급소3", "급소4", "급소5_26", "급소5_52", "급소6"};
// This enumeration has no "none" member, so its texts start at ordinal 0: "급소1" is bit 0 here but
// bit 2 in the filter table.
constexpr std::array<std::string_view, 9> kCondExitTypeTexts = {
    "급소1", "급소2", "급소3", "급소4", "급소5_26", "급소5_52", "급소6", "급소7", "급소8"};
constexpr std::array<std::string_view, 11> kExcludeTypeTexts = {
    "",         "상태",       "검색",     "양봉",      "순매수",  "시총",
    "연속적자", "블랙리스트", "외기수급", "등락률<10", "등락률>0"};
// Only the first member has a text; the reserved ones are empty but keep their places so that the
// table covers their ordinals.
constexpr std::array<std::string_view, 9> kWhiteListTypeTexts = {"연속적자", "", "", "", "",
                                                                 "",         "", "", ""};

template <size_t N>
std::string TextOf(const std::array<std::string_view, N>& texts, unsigned ordinal) {
  // The bound matters because an enumeration value can be cast from a number that has no member.
  return ordinal < N ? std::string(texts[ordinal]) : std::string();
}

// Only the members of the enumeration have texts; other bits are skipped.
template <size_t N>
std::string SetToText(const std::array<std::string_view, N>& texts, uint16_t bits) {
  std::string result;
  for (unsigned ordinal = 0; ordinal < N; ++ordinal) {
    if ((bits & (1u << ordinal)) == 0) continue;
    // Testing the result rather than the ordinal lets a leading empty text vanish: filter bits
    // 0x0003 give "급소0", not "|급소0". Bits 0x0006 give "급소0|급소1", and white-list bits 0x0003 give
    // "연속적자|".
    if (result.empty()) {
      result = texts[ordinal];
    } else {
      result += '|';
      result += texts[ordinal];
    }
  }
  return result;
}

template <class Set>
Set SetFromInt(int32_t value) {
  // Going through uint32_t makes the cut well defined for negative numbers too: -1 becomes 0xFFFF,
  // and 65537 becomes 0x0001.
  return Set::FromBits(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
}

constexpr size_t kLogicResultElements = 5;

}  // namespace

std::string ToText(TFilterType value) {
  return TextOf(kFilterTypeTexts, static_cast<unsigned>(value));
}
std::string ToText(TCondExitType value) {
  return TextOf(kCondExitTypeTexts, static_cast<unsigned>(value));
}
std::string ToText(TExcludeType value) {
  return TextOf(kExcludeTypeTexts, static_cast<unsigned>(value));
}
std::string ToText(TWhiteListType value) {
  return TextOf(kWhiteListTypeTexts, static_cast<unsigned>(value));
}

std::string FilterTypesToText(TFilterTypes value) {
  return SetToText(kFilterTypeTexts, value.Bits());
}
std::string CondExitTypesToText(TCondExitTypes value) {
  return SetToText(kCondExitTypeTexts, value.Bits());
}
std::string ExcludeTypesToText(TExcludeTypes value) {
  return SetToText(kExcludeTypeTexts, value.Bits());
}
std::string WhiteListTypesToText(TWhiteListTypes value) {
  return SetToText(kWhiteListTypeTexts, value.Bits());
}

void TLogicResult::FromJA(const TJsonArray& ja) {
  if (Count(ja) < kLogicResultElements) return;
  // Every element is read before anything is stored, so a wrong kind changes nothing.
  const auto filterTypes = SetFromInt<TFilterTypes>(Int(ja, 0));
  const auto excludeTypes = SetFromInt<TExcludeTypes>(Int(ja, 1));
  const auto condExitTypes = SetFromInt<TCondExitTypes>(Int(ja, 2));
  const auto whiteListTypes = SetFromInt<TWhiteListTypes>(Int(ja, 3));
  // Only the low byte decides: 256 reads as false, 257 as true.
  const bool isVisible = (static_cast<uint32_t>(Int(ja, 4)) & 0xFFu) != 0;

  // The comparison must come before the assignments below, while the fields still hold the old
  // values. The flag is assigned rather than accumulated, so a second identical read clears it.
  FIsChanged = filterTypes != FFilterTypes || excludeTypes != FExcludeTypes ||
               condExitTypes != FCondExitTypes || whiteListTypes != FWhiteListTypes ||
               isVisible != FIsVisible;
  FFilterTypes = filterTypes;
  FExcludeTypes = excludeTypes;
  FCondExitTypes = condExitTypes;
  FWhiteListTypes = whiteListTypes;
  FIsVisible = isVisible;
}

void TLogicResult::ToJA(TJsonArray& ja) const {
  if (!ArrayTarget(ja)) return;
  // The order must match the indexes in FromJA, where the exclusions come before the exit
  // conditions, unlike the order of the fields in the class. Whole bit patterns are written, so
  // bits without a member survive a round trip.
  ja.push_back(static_cast<int>(FFilterTypes.Bits()));
  ja.push_back(static_cast<int>(FExcludeTypes.Bits()));
  ja.push_back(static_cast<int>(FCondExitTypes.Bits()));
  ja.push_back(static_cast<int>(FWhiteListTypes.Bits()));
  ja.push_back(BoolToInt(FIsVisible));
}

TJsonArray TLogicResult::ToJA() const {
  TJsonArray ja = TJsonArray::array();
  ToJA(ja);
  return ja;
}

std::string TLogicResult::ToJson() const { return Compact(ToJA()); }

bool TLogicResult::IsSame(const TLogicResult& other) const {
  return FFilterTypes == other.FFilterTypes && FCondExitTypes == other.FCondExitTypes &&
         FExcludeTypes == other.FExcludeTypes && FWhiteListTypes == other.FWhiteListTypes &&
         FIsVisible == other.FIsVisible;
}

}  // namespace Logic::Types
