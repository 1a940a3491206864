#include "app/foundation/ui/spin_edit_text.h"

#include "platform/format.h"
#include "platform/text.h"

#include <algorithm>

namespace foundation_ui {

namespace {

std::string WithoutSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ',') out += c;
  }
  return out;
}

// Characters other than separators before `caret`: the digits (and sign) the caret is behind.
int KeptBefore(std::string_view text, int caret) {
  int kept = 0;
  const int end = std::clamp(caret, 0, static_cast<int>(text.size()));
  for (int i = 0; i < end; ++i) {
    if (text[static_cast<size_t>(i)] != ',') ++kept;
  }
  return kept;
}

int CaretAfter(std::string_view text, int kept) {
  int i = 0;
  const int size = static_cast<int>(text.size());
  while (i < size && kept > 0) {
    if (text[static_cast<size_t>(i)] != ',') --kept;
    ++i;
  }
  // Stay behind the last kept digit, not in front of a separator that follows it.
  return i;
}

}  // namespace

int ReadIntegerText(std::string_view text, int fallback) {
  int value = 0;
  return platform::TryStrToInt(WithoutSeparators(text), value) ? value : fallback;
}

double ReadFloatText(std::string_view text) {
  return platform::StrToFloatDef(WithoutSeparators(text), 0);
}

TIntegerEdit ReformatIntegerEdit(std::string_view text, int caret, int value) {
  TIntegerEdit edit{std::string(text), caret, ReadIntegerText(text, value)};
  if (edit.value == 0 && !text.empty() && text.front() == '0') return edit;
  std::string shown = platform::Format("%.0n", edit.value);
  if (shown == text) return edit;
  edit.caret = CaretAfter(shown, KeptBefore(text, caret));
  edit.text = std::move(shown);
  return edit;
}

}  // namespace foundation_ui
