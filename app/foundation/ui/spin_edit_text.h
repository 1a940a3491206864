#pragma once
// The text rules of the numeric edit box while its value type is integer: every change of the
// text is read back as a number without separators and shown again with them, the caret staying
// behind the same digit. Pure functions over UTF-8 text; carets count bytes (the shown numbers
// are ASCII).

#include <string>
#include <string_view>

namespace foundation_ui {

// The text without "," as an integer, or `fallback` when it is not one.
int ReadIntegerText(std::string_view text, int fallback);
// The text without "," as a number, 0 when it is not one.
double ReadFloatText(std::string_view text);

struct TIntegerEdit {
  std::string text;
  int caret = 0;
  int value = 0;
};

// The edit after the user changed the text to `text` with the caret at `caret`; `value` is the
// value before the change, kept when the text is not a number. A text starting with "0" whose
// value is 0 stays as typed.
TIntegerEdit ReformatIntegerEdit(std::string_view text, int caret, int value);

}  // namespace foundation_ui
