/*
 * Swaps each HTML anchor in a text for a numbered placeholder and later puts the anchors back.
 * EncodeLinks stores them in match order, so a placeholder's number is the index DecodeLinks looks
 * up; both must run on the same object with no other EncodeLinks between them. Each pass copies
 * the text between matches unchanged.
 */
#include "app/foundation/data/link_protector.h"

#include "app/foundation/data/pcre_regex.h"
#include "platform/format.h"
#include "platform/text.h"

#include <charconv>

namespace {

// Byte-wise patterns: their only classes are ASCII, so the UTF-8 bytes of any other text pass
// through unchanged, also where the text is not valid UTF-8.
const TPcreRegex& AnchorRegex() {
  // The \b keeps tags such as <abbr> from matching, and the lazy .*? stops at the first </a>, so
  // two neighbouring links are stored separately.
  static const TPcreRegex regex(R"(<a\b[^>]*>.*?</a>)",
                                TPcreRegex::kCaseless | TPcreRegex::kDotAll);
  return regex;
}

const TPcreRegex& PlaceholderRegex() {
  static const TPcreRegex regex(R"(\[\[LINK_(\d+)\]\])", 0);
  return regex;
}

}  // namespace

std::string TLinkProtector::EncodeLinks(std::string_view input) {
  FLinkStorage.clear();
  std::string output;
  size_t copied = 0;
  for (const TPcreRegex::TMatch& match : AnchorRegex().Matches(input)) {
    const TPcreRegex::TGroup& whole = match.Groups[0];
    output.append(input.substr(copied, whole.Offset - copied));
    output += platform::Format("[[LINK_%d]]", static_cast<int>(FLinkStorage.size()));
    FLinkStorage.emplace_back(input.substr(whole.Offset, whole.Length));
    copied = whole.Offset + whole.Length;
  }
  output.append(input.substr(copied));
  return output;
}

std::string TLinkProtector::DecodeLinks(std::string_view input) const {
  std::string output;
  size_t copied = 0;
  for (const TPcreRegex::TMatch& match : PlaceholderRegex().Matches(input)) {
    const TPcreRegex::TGroup& whole = match.Groups[0];
    const TPcreRegex::TGroup& number = match.Groups[1];
    const std::string_view digits = input.substr(number.Offset, number.Length);
    size_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // A number too large for size_t fails in from_chars; one at or past the store's size has no
    // anchor. With two links stored, [[LINK_1]] is replaced and [[LINK_2]] stays.
    if (error != std::errc() || end != digits.data() + digits.size() ||
        index >= FLinkStorage.size()) {
      continue;  // copied with the text that follows
    }
    output.append(input.substr(copied, whole.Offset - copied));
    output += FLinkStorage[index];
    copied = whole.Offset + whole.Length;
  }
  output.append(input.substr(copied));
  return output;
}

std::string TLinkProtector::FirstLink() const {
  for (const std::string& link : FLinkStorage) {
    if (!platform::StartsText("Richview", link)) return link;
  }
  return {};
}
