#pragma once
// Window bounds, panel sizes and list sort states kept in the settings file's "Forms" and
// "Controls" sections (TFormSizePos, class operations only), with the rules that refuse bounds out
// of reach of the desktop. The operations work on the small window, control and list interfaces
// below, so the rules hold without a window system; the Qt adapter (app/foundation/ui) implements
// them for widgets. User-interface thread only.
//
// "Forms": name -> "Left,Top,Right,Bottom" in screen pixels. "Controls": integers under the base
// name (height), base + "_width", base + "_SC" (sort column) and base + "_SD" (0 ascending,
// 1 descending); the base is the caller's name, else "<form>_<control>", else "<control>".
// Every operation does nothing (or answers false) without its control or JSON object.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/foundation/json_types.h"

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  // Taken in 64 bits and cut to the int range, so that no pair of edges overflows.
  int Width() const { return Span(Left, Right); }
  int Height() const { return Span(Top, Bottom); }
  // Left <= x < Right and Top <= y < Bottom.
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TRect&) const = default;

 private:
  static int Span(int from, int to) {
    return static_cast<int>(
        std::clamp<int64_t>(int64_t{to} - from, int64_t{INT_MIN}, int64_t{INT_MAX}));
  }
};

// The class library's placement rules of a window.
enum class TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};

// A window as TFormSizePos sees it.
class TFormSizePosForm {
 public:
  virtual ~TFormSizePosForm() = default;
  virtual std::string Name() const = 0;
  virtual TRect BoundsRect() const = 0;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual TPosition Position() const = 0;
  // Setting the rule places the window by it, as the class library does.
  virtual void SetPosition(TPosition position) = 0;
  // The union of all monitors.
  virtual TRect DesktopRect() const = 0;
  // The monitor the window is on.
  virtual TRect MonitorRect() const = 0;
  virtual bool ApplicationHasActiveForm() const = 0;
  // Puts a window that has no bounds of its own where new windows open; nothing by default.
  virtual void PlaceByDefault() {}
};

class TFormSizePosControl {
 public:
  virtual ~TFormSizePosControl() = default;
  virtual std::string Name() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
};

// A tree list with a sort state.
class TFormSizePosList {
 public:
  virtual ~TFormSizePosList() = default;
  virtual std::string Name() const = 0;
  virtual int SortColumn() const = 0;
  virtual int SortDirection() const = 0;
  virtual void SetSortColumn(int column) = 0;
  virtual void SetSortDirection(int direction) = 0;
};

class TFormSizePos {
 public:
  // Margin around the desktop inside which a stored top-left corner is still restored.
  static constexpr int kDesktopMargin = 10;
  // SetFormSizePos refuses bounds that are not wider and higher than this.
  static constexpr int kMinAppliedSize = 50;
  // A stored number beyond this (either sign) is no screen position and reads as unreadable.
  static constexpr int kMaxBoundsValue = 1000000;
  // How far right of and below the last one a new window opens.
  static constexpr int kCascadeStep = 30;

  // Stores the form's bounds text under formName; false when an argument is missing or the JSON
  // value is no object.
  static bool SaveFormSizePos(const TFormSizePosForm* form, std::string_view formName,
                              TJsonObject* formSizePosJO);
  // Restores the bounds stored under formName when their top-left corner lies within the desktop
  // enlarged by kDesktopMargin and their size is above 0 (only the position with posOnly), cut
  // and moved to lie within that rectangle; otherwise re-applies the form's own placement rule,
  // and a form that is not showing and whose rule leaves the placement open (designed or one of
  // the default rules) is placed by default (PlaceByDefault). True when the bounds were applied,
  // and also when nothing is stored while the application has an active form.
  static bool LoadFormSizePos(TFormSizePosForm* form, std::string_view formName,
                              const TJsonObject* jo, bool posOnly, bool isFormShowing);
  // "Left,Top,Right,Bottom"; "" for no form.
  static std::string GetFormSizePosText(const TFormSizePosForm* form);
  // Applies a bounds text whose top-left corner lies on the desktop and whose size is above
  // kMinAppliedSize, fitted to the desktop; otherwise centres the form. True when applied.
  static bool SetFormSizePos(TFormSizePosForm* form, std::string_view formText, bool posOnly);
  // Centres the form on its monitor when it is narrower and lower than the monitor.
  static void SetFormCenter(TFormSizePosForm* form);

  static void SaveControlHeight(const TFormSizePosForm* form, const TFormSizePosControl* control,
                                TJsonObject* jo, std::string_view newName = {});
  static void SaveControlWidth(const TFormSizePosForm* form, const TFormSizePosControl* control,
                               TJsonObject* jo, std::string_view newName = {});
  // Set the size from its key when it holds a number.
  static void LoadControlHeight(const TFormSizePosForm* form, TFormSizePosControl* control,
                                const TJsonObject* jo, std::string_view newName = {});
  static void LoadControlWidth(const TFormSizePosForm* form, TFormSizePosControl* control,
                               const TJsonObject* jo, std::string_view newName = {});
  static void SaveVST(const TFormSizePosForm* form, const TFormSizePosList* list, TJsonObject* jo,
                      std::string_view newName = {});
  // When present: the sort column (-1 when it is not a number), the direction (0 when not).
  static void LoadVST(const TFormSizePosForm* form, TFormSizePosList* list, const TJsonObject* jo,
                      std::string_view newName = {});

  // The rules themselves.
  static std::string BoundsText(const TRect& bounds);
  // Up to four comma-separated numbers (spaces around them ignored). A missing or unreadable
  // Left or Top keeps the current one; a missing Right or Bottom keeps the current width or
  // height, so that "10,20" moves a window without resizing it.
  // A number beyond kMaxBoundsValue counts as unreadable.
  static TRect ReadBoundsText(std::string_view text, const TRect& current);
  // The bounds cut to the area's size and moved, as little as may be, to lie within it.
  static TRect FitInto(const TRect& bounds, const TRect& area);
  // Where a new window of width x height opens in `area`: kCascadeStep right of and below the
  // top-left corner of `last` (the window placed so before; the area's corner without one), back
  // at the area's corner when it would not fit there; a corner where one of `taken` (the other
  // windows) lies is passed over. The size is cut to the area.
  static TRect NewWindowBounds(const TRect& area, int width, int height, const TRect* last,
                               const std::vector<TRect>& taken);
  static std::string ControlKey(const TFormSizePosForm* form, const std::string& controlName,
                                std::string_view newName);
};
