#include "app/foundation/data/frame_value.h"

#include "app/foundation/json_util.h"

namespace Data::Types {

namespace {
// The frames of the data server are a few hundred bytes; larger ones grow the parser once.
constexpr size_t kInitialCapacity = 4096;
}  // namespace

TFrameParser::TFrameParser() {
  // The depth limit of the program's JSON files: a frame the parser takes, the document road
  // takes as well. Should the allocation fail, every Parse fails and frames take that road.
  const simdjson::error_code error = parser_.allocate(kInitialCapacity, kMaxJsonDepth);
  static_cast<void>(error);
}

bool TFrameParser::Parse(std::string_view text, TFrameValue& root) {
  buffer_.assign(text);
  buffer_.append(simdjson::SIMDJSON_PADDING, '\0');
  const auto parsed = parser_.parse(buffer_.data(), text.size(), /*realloc_if_needed*/ false);
  if (parsed.error()) return false;
  root = TFrameValue(parsed.value_unsafe());
  return true;
}

}  // namespace Data::Types
