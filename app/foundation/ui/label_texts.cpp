/*
 * Turns the direction of a change into marks, codes, colours and label texts. The up/down code
 * links the functions: CompareUpDown derives it from two numbers, and UpDownMarkOfCode and
 * UpDownColor read it back. No state is kept, so calls may come in any order.
 */
#include "app/foundation/ui/label_texts.h"

#include "platform/format.h"

namespace {

constexpr const char* kUpMark = "▲";
constexpr const char* kDownMark = "▼";
constexpr int kUp = 2;
constexpr int kDown = 1;

}  // namespace

std::string UpDownMark(double value) {
  if (value > 0) return kUpMark;
  if (value < 0) return kDownMark;
  return {};
}

std::string UpDownMarkOfCode(int code) {
  if (code == kDown) return kDownMark;
  if (code == kUp) return kUpMark;
  return {};
}

std::string UpDownMarkOfInt(int value) {
  if (value > 0) return kUpMark;
  if (value < 0) return kDownMark;
  return {};
}

int CompareUpDown(double a, double b) {
  // A NaN on either side fails both tests and gives 0, as equal values do.
  if (a > b) return kUp;
  if (a < b) return kDown;
  return 0;
}

int ValueUpDown(double value) { return CompareUpDown(value, 0); }

std::string FormatValueText(double value, int decimals, bool plus, bool emptyIfZero,
                            std::string_view suffix) {
  if (value == 0 && emptyIfZero) return {};
  std::string text = plus && value > 0 ? "+" : "";
  // For 1234.5 with decimals 1, plus and the suffix "%" the result is "+1,234.5%".
  text += decimals == -1 ? platform::Format("%n", value) : platform::Format("%.*n", decimals, value);
  text += suffix;
  return text;
}

namespace foundation_ui {

bool UpDownColor(int code, TRgb& colour) {
  switch (code) {
    case 0: colour = kBlack; return true;
    case kDown: colour = kBlue; return true;
    case kUp: colour = kRed; return true;
    default: return false;
  }
}

std::string LabelUpDownText(int code, std::string_view text, bool mark, bool emptyIfZero) {
  std::string shown = mark ? UpDownMarkOfCode(code) : std::string();
  shown += text;
  // The mark is already in front, so only an unmarked "0" is blanked; "▲0" stays.
  if (emptyIfZero && shown == "0") return {};
  return shown;
}

}  // namespace foundation_ui
