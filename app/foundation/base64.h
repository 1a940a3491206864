#pragma once
// Standard Base64 (RFC 4648 alphabet with its "=" fill, no line breaks written) of byte strings.
// Stateless; any thread.

#include <optional>
#include <string>
#include <string_view>

std::string Base64Encode(std::string_view bytes);
// The bytes back. Line breaks are skipped; any other character outside the alphabet, a length
// that is no multiple of four or a fill anywhere but at the end refuses the text.
std::optional<std::string> Base64Decode(std::string_view text);
