#pragma once
// The general JSON reader over a text read in place, for the list readers' handlers
// (flat_element.cpp, stock_master_file.cpp). In place: the reader's copying form grows its stack
// from a null pointer, which is undefined.

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <string>

namespace Data::Types {

// Reads the text `stream` stands on (with kJsonReadPastEnd zeros after it; strings are unescaped
// where they stand), numbers as their text, checking its UTF-8. The handler tells IsArray and
// TooDeep: it ends the parse at kMaxJsonDepth, so that the reader's recursion stays shallow.
// False on damaged text, with `error` saying where.
template <class Handler>
bool ReadJsonInPlace(rapidjson::InsituStringStream& stream, Handler& handler, bool& isArray,
                     std::string& error) {
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseNumbersAsStringsFlag |
                              rapidjson::kParseValidateEncodingFlag;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, handler);
  isArray = handler.IsArray();
  if (result) return true;
  if (handler.TooDeep()) {
    error = "The file nests too deep";
    return false;
  }
  error = std::string("parse error at byte ") + std::to_string(result.Offset()) + ": " +
          rapidjson::GetParseError_En(result.Code());
  return false;
}

}  // namespace Data::Types
