#pragma once
// The compiled-in message and code-value tables: pairs of a code and a constant UTF-16 text.

#include <cstdint>
#include <span>

namespace codemng {

struct CodeText {
  int32_t code;
  const char16_t* text;
};

std::span<const CodeText> MessageRows();    // 64 rows, texts of the API result codes
std::span<const CodeText> CodeValueRows();  // 26 rows, values of coded request fields

}  // namespace codemng
