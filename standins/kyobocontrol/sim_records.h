#pragma once
// The stand-in's own layouts of the control's byte records and the writer that fills them from
// field values: texts as code page 949 bytes, left-aligned and blank-padded; integers
// right-aligned with leading zeros; reals with two decimals, right-aligned. Cut to the width.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kyobo_sim {

enum class FieldKind { Text, Integer, Real };

struct Field {
  const char* Name;
  size_t Offset;
  size_t Width;
  FieldKind Kind;
};

struct Layout {
  size_t Size;
  std::vector<Field> Fields;
};

// By name: "KXS3", "KXH1", "KXH1Level", "Notice151", "NoneExecuted", "EXECUTED", "HogaProc",
// "SAAA000Q7", "SACA314Q1", "SACA609Q1Head", "SACA609Q1Rec", "SACA609Q1Next", "SACA073Q2Rec",
// "SACA073Q2Next", "SACZ118Q1", "SACA001U1", "SACA002U1". Null for an unknown name.
const Layout* FindLayout(std::string_view name);

// The record of the layout with the given members of `values` written into it.
std::string WriteRecord(const Layout& layout, const nlohmann::json& values);

// The trimmed text of a field of an input record (ASCII).
std::string ReadField(std::string_view record, size_t offset, size_t width);

}  // namespace kyobo_sim
