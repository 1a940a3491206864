#pragma once
// A received frame's text as the readers keep it: with room after the text for the fast parser's
// padding, so that the frame reader (frame_value.h) parses it where it lies instead of copying
// it first. Light: the network readers include it without the parser's header.

#include <cstddef>
#include <string>
#include <string_view>

namespace Data::Types {

// The room the fast parser reads after a text (checked against the parser in frame_value.cpp).
inline constexpr size_t kFrameTextPadding = 64;

// True when `text` has that room after it.
inline bool HasFrameTextPadding(const std::string& text) {
  return text.capacity() - text.size() >= kFrameTextPadding;
}

// An empty text with room for `size` bytes and the padding after them.
inline std::string FrameTextBuffer(size_t size) {
  std::string text;
  text.reserve(size + kFrameTextPadding);
  return text;
}

// A copy of `text` with the padding's room after it.
inline std::string PaddedFrameText(std::string_view text) {
  std::string padded = FrameTextBuffer(text.size());
  padded.append(text);
  return padded;
}

}  // namespace Data::Types
