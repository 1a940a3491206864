#include "app/foundation/data/frame_value.h"

#include <algorithm>
#include <cstring>

#include "app/foundation/json_util.h"

namespace Data::Types {

namespace {
// The frames of the data server are a few hundred bytes; larger ones grow the parser once.
constexpr size_t kInitialCapacity = 4096;
}  // namespace

simdjson::dom::element TFrameValue::NullElement() {
  static const simdjson::dom::element null = [] {
    static simdjson::dom::document document;
    simdjson::dom::parser parser;
    // A parse of four bytes fails only where nothing else would run either.
    return parser.parse_into_document(document, "null", 4).value();
  }();
  return null;
}

TFrameParser::TFrameParser() {
  // The depth limit of the program's JSON files: a frame the parser takes, the document road
  // takes as well. Should the allocation fail, every Parse fails and frames take that road.
  const simdjson::error_code error = parser_.allocate(kInitialCapacity, kMaxJsonDepth);
  static_cast<void>(error);
}

static_assert(kFrameTextPadding >= simdjson::SIMDJSON_PADDING);

bool TFrameParser::ParseInPlace(const std::string& text, TFrameValue& root) {
  if (!HasFrameTextPadding(text)) return Parse(text, root);
  // The room after the text is the string's own: the parser reads it, whatever it holds.
  const auto parsed = parser_.parse(text.data(), text.size(), /*realloc_if_needed*/ false);
  if (parsed.error()) return false;
  root = TFrameValue(parsed.value_unsafe());
  return true;
}

bool TFrameParser::Parse(std::string_view text, TFrameValue& root) {
  // The parser reads the padding after the text but needs nothing written there.
  if (buffer_.size() < text.size() + simdjson::SIMDJSON_PADDING) {
    buffer_.resize(std::max(text.size() + simdjson::SIMDJSON_PADDING, 2 * buffer_.size()));
  }
  if (!text.empty()) std::memcpy(buffer_.data(), text.data(), text.size());
  const auto parsed = parser_.parse(buffer_.data(), text.size(), /*realloc_if_needed*/ false);
  if (parsed.error()) return false;
  root = TFrameValue(parsed.value_unsafe());
  return true;
}

}  // namespace Data::Types
