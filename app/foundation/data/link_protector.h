#pragma once
// Takes the HTML anchors out of a text and puts them back, so that a transformation of the text
// (the stock-name marking of the messenger) cannot alter links. One protector serves one text at
// a time: the store lasts until the next EncodeLinks. No lock; one thread.

#include <string>
#include <string_view>
#include <vector>

class TLinkProtector {
 public:
  TLinkProtector() = default;

  // Empties the store, then replaces every anchor element ("<a ...>...</a>", any letter case,
  // across line breaks) by "[[LINK_n]]", n its 0-based place in the store.
  std::string EncodeLinks(std::string_view input);
  // Replaces every "[[LINK_n]]" by the stored anchor n; a number that is no place of the store
  // stays as it is.
  std::string DecodeLinks(std::string_view input) const;
  // The first stored anchor that does not begin with "Richview" (any letter case); empty when
  // there is none.
  std::string FirstLink() const;

  const std::vector<std::string>& LinkStorage() const { return FLinkStorage; }

 private:
  std::vector<std::string> FLinkStorage;
};
