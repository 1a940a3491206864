/*
 * Turns window bounds, control sizes and list sort states into JSON values and back. Loading
 * bounds runs in stages: the text is parsed with the form's current bounds filling the gaps, the
 * top-left corner and size are checked against the desktop, and the result is fitted before it
 * reaches the form. Bounds that fail the check lead to the placement rule or to centring instead.
 * Control and list values share one key scheme, so the save and load methods must build their keys
 * alike. Nothing is kept between calls; the state lives in the form, the control and the caller's
 * JSON object.
 */
#include "app/foundation/form_size_pos.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <nlohmann/json.hpp>

namespace {

// Strips spaces and control characters. The unsigned cast matters where char is signed: bytes from
// 0x80 up would otherwise compare as negative and be stripped too.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::optional<int> ParseInt(std::string_view text) {
  text = Trim(text);
  // from_chars accepts a minus sign but no plus sign, so a leading plus is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text: "12" reads as 12, while "12px", an empty text and a
  // value too large for int give nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A bounds number: readable and within the range of screen positions.
std::optional<int> ParseBoundsValue(std::string_view text) {
  const std::optional<int> value = ParseInt(text);
  if (!value || *value > TFormSizePos::kMaxBoundsValue || *value < -TFormSizePos::kMaxBoundsValue)
    return std::nullopt;
  return value;
}

// The rules whose placement is left to the window system (no centring).
bool LeavesPlacementOpen(TPosition position) {
  switch (position) {
    case TPosition::poDesigned:
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly:
    case TPosition::poDefaultSizeOnly:
      return true;
    default:
      return false;
  }
}

// The form's placement rule again, and the default place when the rule leaves it open.
void PlaceByRule(TFormSizePosForm* form, TPosition designed, bool isFormShowing) {
  // The rule is set first because setting it already places the window; PlaceByDefault then has
  // the last word. A form that is showing is not sent to the default place.
  form->SetPosition(designed);
  if (!isFormShowing && LeavesPlacementOpen(designed)) form->PlaceByDefault();
}

// An integer member, also one written as a numeric text.
std::optional<int> ReadInt(const TJsonObject* jo, const std::string& key) {
  if (jo == nullptr || !jo->is_object()) return std::nullopt;
  auto it = jo->find(key);
  if (it == jo->end()) return std::nullopt;
  if (it->is_number_integer()) {
    // Read in 64 bits so that the range check sees the real value; cut straight to 32 bits,
    // 4294967297 would pass as 1.
    const auto v = it->get<int64_t>();
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<int>(v);
  }
  if (it->is_string()) return ParseInt(it->get<std::string>());
  return std::nullopt;
}

bool Has(const TJsonObject* jo, const std::string& key) {
  return jo != nullptr && jo->is_object() && jo->contains(key);
}

void Store(TJsonObject* jo, const std::string& key, int value) {
  if (jo != nullptr && jo->is_object()) (*jo)[key] = value;
}

// The bounds, fitted into the area. With posOnly the form keeps its size and is only moved back
// into the area when it fits there.
void Apply(TFormSizePosForm* form, const TRect& r, bool posOnly, const TRect& area) {
  if (posOnly) {
    // The size comes from the form, not from the stored bounds, so a window resized since the save
    // keeps its present size.
    const TRect now = form->BoundsRect();
    const auto place = [](int at, int size, int from, int to) {
      // With an area from 0 to 1920, a form 800 wide stored at 1500 moves to 1120. A form larger
      // than the area keeps the stored coordinate, because clamp requires its lower limit not to
      // exceed the upper one.
      return size <= to - from ? std::clamp(at, from, to - size) : at;
    };
    form->SetBounds(place(r.Left, now.Width(), area.Left, area.Right),
                    place(r.Top, now.Height(), area.Top, area.Bottom), now.Width(), now.Height());
    return;
  }
  const TRect fitted = TFormSizePos::FitInto(r, area);
  form->SetBounds(fitted.Left, fitted.Top, fitted.Width(), fitted.Height());
}

}  // namespace

std::string TFormSizePos::BoundsText(const TRect& b) {
  return std::to_string(b.Left) + "," + std::to_string(b.Top) + "," + std::to_string(b.Right) +
         "," + std::to_string(b.Bottom);
}

TRect TFormSizePos::ReadBoundsText(std::string_view text, const TRect& current) {
  std::optional<int> parts[4];
  size_t start = 0;
  // Stops after four parts, so text behind a fourth comma is ignored. Parts that are not reached
  // stay empty and take their fallback below.
  for (std::optional<int>& part : parts) {
    const size_t comma = text.find(',', start);
    part = ParseBoundsValue(text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Left and Top are settled first because the fallbacks for Right and Bottom build on them. With
  // current bounds 100,50,900,650 the text "10,x,500" gives 10,50,500,650: Top is unreadable and
  // stays, and Bottom is 50 plus the current height of 600.
  const int left = parts[0].value_or(current.Left);
  const int top = parts[1].value_or(current.Top);
  return {left, top, parts[2].value_or(left + current.Width()),
          parts[3].value_or(top + current.Height())};
}

TRect TFormSizePos::FitInto(const TRect& bounds, const TRect& area) {
  // The size is cut before the position, whose upper limit depends on it. In an area of
  // 0,0,1920,1080 the bounds 1500,100,2300,700 keep their width of 800 and become
  // 1120,100,1920,700. A negative width or height becomes 0, and the max calls keep the clamp
  // limits in order even for an empty area.
  const int width = std::clamp(bounds.Width(), 0, std::max(0, area.Width()));
  const int height = std::clamp(bounds.Height(), 0, std::max(0, area.Height()));
  const int left = std::clamp(bounds.Left, area.Left, std::max(area.Left, area.Right - width));
  const int top = std::clamp(bounds.Top, area.Top, std::max(area.Top, area.Bottom - height));
  return {left, top, left + width, top + height};
}

TRect TFormSizePos::NewWindowBounds(const TRect& area, int width, int height, const TRect* last,
                                    const std::vector<TRect>& taken) {
  width = std::clamp(width, 0, std::max(0, area.Width()));
  height = std::clamp(height, 0, std::max(0, area.Height()));
  const auto at = [&](int left, int top) { return TRect{left, top, left + width, top + height}; };
  const auto fits = [&](const TRect& r) {
    return r.Left >= area.Left && r.Top >= area.Top && r.Right <= area.Right &&
           r.Bottom <= area.Bottom;
  };
  const auto isTaken = [&](const TRect& r) {
    // Only an identical top-left corner counts as taken; windows that merely overlap do not.
    return std::any_of(taken.begin(), taken.end(),
                       [&](const TRect& t) { return t.Left == r.Left && t.Top == r.Top; });
  };
  TRect place = last != nullptr ? at(last->Left + kCascadeStep, last->Top + kCascadeStep)
                                : at(area.Left, area.Top);
  // Bounded: as many steps as the area's diagonal holds, and once more from its corner.
  const int steps = std::max(area.Width(), area.Height()) / kCascadeStep + 2;
  for (int step = 0; step < steps; ++step) {
    // Going back to the corner comes before the taken test, so the corner is tested as well. In an
    // area of 0,0,1000,700 a 600 x 500 window after one at 180,180 would reach down to 710, so it
    // goes to 0,0, or to 30,30 when that corner is taken.
    if (!fits(place)) place = at(area.Left, area.Top);
    if (!isTaken(place)) return place;
    place = at(place.Left + kCascadeStep, place.Top + kCascadeStep);
  }
  // Reached when every step tried was taken; the window then opens at the next step without
  // another taken test.
  return fits(place) ? place : at(area.Left, area.Top);
}

std::string TFormSizePos::ControlKey(const TFormSizePosForm* form, const std::string& controlName,
                                     std::string_view newName) {
  // The caller's name is used as it is, without the form's prefix. Otherwise form "Main" and
  // control "Panel" give "Main_Panel", so renaming either one loses the stored value.
  if (!newName.empty()) return std::string(newName);
  if (form == nullptr) return controlName;
  return form->Name() + "_" + controlName;
}

bool TFormSizePos::SaveFormSizePos(const TFormSizePosForm* form, std::string_view formName,
                                   TJsonObject* formSizePosJO) {
  if (form == nullptr || formName.empty() || formSizePosJO == nullptr ||
      !formSizePosJO->is_object()) {
    return false;
  }
  (*formSizePosJO)[std::string(formName)] = GetFormSizePosText(form);
  return true;
}

bool TFormSizePos::LoadFormSizePos(TFormSizePosForm* form, std::string_view formName,
                                   const TJsonObject* jo, bool posOnly, bool isFormShowing) {
  if (form == nullptr) return false;
  // Read before anything is changed, since the restore path below sets poDesigned and the fallback
  // paths need the form's own rule.
  const TPosition designed = form->Position();
  const std::string name(formName);
  // A value that is not a string counts as not stored.
  const bool stored = Has(jo, name) && jo->at(name).is_string();
  if (!stored) {
    // With an active form, a form already showing is left untouched; without one, the rule is
    // applied again even to a showing form.
    if (form->ApplicationHasActiveForm()) {
      if (!isFormShowing) PlaceByRule(form, designed, isFormShowing);
      return true;
    }
    PlaceByRule(form, designed, isFormShowing);
    return false;
  }
  const TRect bounds = ReadBoundsText(jo->at(name).get<std::string>(), form->BoundsRect());
  // The enlarged rectangle serves both the test and the fitting. On a desktop starting at 0,0 a
  // window stored at -8,-8 therefore passes and stays there instead of being pushed to 0,0.
  TRect desktop = form->DesktopRect();
  desktop = {desktop.Left - kDesktopMargin, desktop.Top - kDesktopMargin,
             desktop.Right + kDesktopMargin, desktop.Bottom + kDesktopMargin};
  if (desktop.Contains(bounds.Left, bounds.Top) && bounds.Width() > 0 && bounds.Height() > 0) {
    // The stored bounds must not be overridden by the placement rule.
    if (!isFormShowing) form->SetPosition(TPosition::poDesigned);
    // Must follow SetPosition, which can itself move the window.
    Apply(form, bounds, posOnly, desktop);
    return true;
  }
  // Off every screen: where a new window would open.
  PlaceByRule(form, designed, isFormShowing);
  return false;
}

std::string TFormSizePos::GetFormSizePosText(const TFormSizePosForm* form) {
  return form ? BoundsText(form->BoundsRect()) : std::string();
}

bool TFormSizePos::SetFormSizePos(TFormSizePosForm* form, std::string_view formText,
                                  bool posOnly) {
  if (form == nullptr) return false;
  const TRect bounds = ReadBoundsText(formText, form->BoundsRect());
  const TRect desktop = form->DesktopRect();
  // Stricter than LoadFormSizePos: there is no margin, and a width of 50 is refused while 51
  // passes. The size is tested even with posOnly, where only the position is used.
  if (desktop.Contains(bounds.Left, bounds.Top) && bounds.Width() > kMinAppliedSize &&
      bounds.Height() > kMinAppliedSize) {
    Apply(form, bounds, posOnly, desktop);
    return true;
  }
  SetFormCenter(form);
  return false;
}

void TFormSizePos::SetFormCenter(TFormSizePosForm* form) {
  if (form == nullptr) return;
  const TRect monitor = form->MonitorRect();
  const TRect now = form->BoundsRect();
  // A form as large as the monitor in either direction stays where it is. Otherwise half the spare
  // space goes on each side: 800 wide on a monitor from 1920 to 3840 gives a left edge of 1920 +
  // 560 = 2480.
  if (now.Width() >= monitor.Width() || now.Height() >= monitor.Height()) return;
  // Centred on the window's own monitor, not on the primary one.
  form->SetBounds(monitor.Left + (monitor.Width() - now.Width()) / 2,
                  monitor.Top + (monitor.Height() - now.Height()) / 2, now.Width(), now.Height());
}

void TFormSizePos::SaveControlHeight(const TFormSizePosForm* form,
                                     const TFormSizePosControl* control, TJsonObject* jo,
                                     std::string_view newName) {
  if (control == nullptr) return;
  Store(jo, ControlKey(form, control->Name(), newName), control->Height());
}

void TFormSizePos::SaveControlWidth(const TFormSizePosForm* form,
                                    const TFormSizePosControl* control, TJsonObject* jo,
                                    std::string_view newName) {
  if (control == nullptr) return;
  // The suffix keeps the width apart from the height, which is stored under the bare key, so one
  // control can have both.
  Store(jo, ControlKey(form, control->Name(), newName) + "_width", control->Width());
}

void TFormSizePos::LoadControlHeight(const TFormSizePosForm* form, TFormSizePosControl* control,
                                     const TJsonObject* jo, std::string_view newName) {
  if (control == nullptr) return;
  // A missing or unreadable value leaves the height alone; the text "240" works like the number
  // 240.
  if (const auto v = ReadInt(jo, ControlKey(form, control->Name(), newName))) {
    control->SetHeight(*v);
  }
}

void TFormSizePos::LoadControlWidth(const TFormSizePosForm* form, TFormSizePosControl* control,
                                    const TJsonObject* jo, std::string_view newName) {
  if (control == nullptr) return;
  if (const auto v = ReadInt(jo, ControlKey(form, control->Name(), newName) + "_width")) {
    control->SetWidth(*v);
  }
}

void TFormSizePos::SaveVST(const TFormSizePosForm* form, const TFormSizePosList* list,
                           TJsonObject* jo, std::string_view newName) {
  if (list == nullptr) return;
  const std::string base = ControlKey(form, list->Name(), newName);
  Store(jo, base + "_SC", list->SortColumn());
  Store(jo, base + "_SD", list->SortDirection());
}

void TFormSizePos::LoadVST(const TFormSizePosForm* form, TFormSizePosList* list,
                           const TJsonObject* jo, std::string_view newName) {
  if (list == nullptr) return;
  const std::string base = ControlKey(form, list->Name(), newName);
  // Presence is tested apart from readability: an absent key leaves the list's sort column as it
  // is, while a present but unreadable one resets it to -1. The direction is handled the same way
  // with 0.
  if (Has(jo, base + "_SC")) list->SetSortColumn(ReadInt(jo, base + "_SC").value_or(-1));
  if (Has(jo, base + "_SD")) list->SetSortDirection(ReadInt(jo, base + "_SD").value_or(0));
}
