/*
 * Lets the toolkit-free TFormSizePos work on Qt widgets and does the Qt side of placing windows.
 * The free functions wrap a widget in an adapter for the length of one call and pass a null widget
 * on as a null pointer. A new window is placed from the free part of the work area, the visible
 * top-level windows and the bounds of the last one placed, which are then remembered for the next
 * call. That shared value ties placement to the UI thread.
 */
#include "app/foundation/ui/form_size_pos_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <vector>

namespace foundation_ui {
namespace {

// A dynamic property on the widget itself, so the position is kept as long as the widget lives and
// needs no table here.
constexpr char kPositionProperty[] = "tavuFormPosition";

// Right and bottom are exclusive: a rectangle at 0 with width 100 gets Right 100, whereas
// QRect::right() would answer 99.
TRect ToRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

// Null when the widget has no screen and there is no primary one either, so callers have to check
// the result.
QScreen* ScreenOf(const QWidget* widget) {
  if (widget != nullptr && widget->screen() != nullptr) return widget->screen();
  return QGuiApplication::primaryScreen();
}

// The bounds of the last window placed as a new one; UI thread only.
std::optional<TRect> gLastNewWindow;

// Goes by object name alone, so a hidden bar is found too. Null means that there is no bar.
QWidget* MainBar(const QWidget* except) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != except && widget->objectName() == QLatin1String(kMainBarName)) return widget;
  }
  return nullptr;
}

// The screen's work area without the main bar's strip (above it or below it, whichever is
// larger).
QRect NewWindowArea(const QWidget* form, const QWidget* bar) {
  // The bar's screen comes first, so new windows open on the monitor that holds the bar.
  QScreen* screen = ScreenOf(bar != nullptr ? bar : form);
  if (screen == nullptr) return {};
  QRect area = screen->availableGeometry();
  if (bar == nullptr) return area;
  const QRect strip = bar->frameGeometry();
  if (!strip.intersects(area)) return area;
  const int above = strip.top() - area.top();
  // QRect::bottom() is the last row inside. With an area of rows 0 to 1039 and a bar on rows 0 to
  // 99, above is 0 and below is 940, so the area then starts at row 100. A tie goes to the part
  // below.
  const int below = area.bottom() - strip.bottom();
  if (below >= above) {
    area.setTop(strip.bottom() + 1);
  } else {
    area.setBottom(strip.top() - 1);
  }
  return area;
}

void CentreWithin(QWidget* form, const QRect& area) {
  // move() places the frame, so the frame's size is what has to be centred. A window wider than
  // the area starts left of it: 1000 in an area of 800 gives an offset of -100.
  const QSize size = form->frameGeometry().size();
  form->move(area.x() + (area.width() - size.width()) / 2,
             area.y() + (area.height() - size.height()) / 2);
}

// The adapters of an optional widget.
std::optional<TQtFormSizePosForm> FormOf(QWidget* form) {
  if (form == nullptr) return std::nullopt;
  return TQtFormSizePosForm(form);
}
std::optional<TQtFormSizePosControl> ControlOf(QWidget* control) {
  if (control == nullptr) return std::nullopt;
  return TQtFormSizePosControl(control);
}
template <class T>
T* Ptr(std::optional<T>& value) {
  // Points into the optional, so the callers keep it in a local variable until their call has
  // returned.
  return value ? &*value : nullptr;
}

}  // namespace

TPosition FormPosition(const QWidget* form) {
  if (form == nullptr) return TPosition::poDesigned;
  const QVariant stored = form->property(kPositionProperty);
  return stored.isValid() ? static_cast<TPosition>(stored.toInt()) : TPosition::poDesigned;
}

// The position is stored in every case, but only the centring values move the window, once and
// with the size it has now; a later resize does not centre it again.
void SetFormPosition(QWidget* form, TPosition position) {
  if (form == nullptr) return;
  form->setProperty(kPositionProperty, static_cast<int>(position));
  switch (position) {
    case TPosition::poScreenCenter:
    case TPosition::poDesktopCenter:
      if (QScreen* screen = ScreenOf(form)) CentreWithin(form, screen->geometry());
      return;
    case TPosition::poMainFormCenter:
    case TPosition::poOwnerFormCenter:
      if (QWidget* parent = form->parentWidget()) {
        // The parent may be a widget inside a window, so window() goes up to the top level before
        // the frame is taken.
        CentreWithin(form, parent->window()->frameGeometry());
      } else if (QScreen* screen = ScreenOf(form)) {
        CentreWithin(form, screen->geometry());
      }
      return;
    case TPosition::poDesigned:
    case TPosition::poDefault:
    case TPosition::poDefaultPosOnly:
    case TPosition::poDefaultSizeOnly:
      return;
  }
}

std::string TQtFormSizePosForm::Name() const { return form_->objectName().toStdString(); }

// Left and Top are the frame's corner (where move() puts it), Width and Height the size that
// resize() takes, so a stored text round-trips.
TRect TQtFormSizePosForm::BoundsRect() const {
  return {form_->x(), form_->y(), form_->x() + form_->width(), form_->y() + form_->height()};
}

void TQtFormSizePosForm::SetBounds(int left, int top, int width, int height) {
  form_->move(left, top);
  form_->resize(width, height);
}

TRect TQtFormSizePosForm::DesktopRect() const {
  // Starts as a null rectangle, which adds nothing to the union. A 1920 wide monitor to the left
  // of the primary one makes the left edge -1920.
  QRect desktop;
  for (const QScreen* screen : QGuiApplication::screens()) desktop |= screen->geometry();
  return ToRect(desktop);
}

TRect TQtFormSizePosForm::MonitorRect() const {
  const QScreen* screen = ScreenOf(form_);
  return screen ? ToRect(screen->geometry()) : TRect{};
}

bool TQtFormSizePosForm::ApplicationHasActiveForm() const {
  // Qt answers null here while no window of this application has the focus.
  return QApplication::activeWindow() != nullptr;
}

void TQtFormSizePosForm::PlaceByDefault() { PlaceNewWindow(form_); }

void PlaceNewWindow(QWidget* form) {
  if (form == nullptr) return;
  // The bar is placed as if it were alone: no strip is cut off, no other windows are avoided, and
  // its place is not remembered for the windows that follow.
  const bool isBar = form->objectName() == QLatin1String(kMainBarName);
  QWidget* bar = isBar ? nullptr : MainBar(form);
  const QRect area = NewWindowArea(form, bar);
  // Empty without a screen, or when the bar fills the whole work area; the window then stays where
  // it is.
  if (area.isEmpty()) return;
  // Placed by its frame; its size stays the window's own (a window larger than the area opens at
  // the area's corner).
  const QRect frame = form->frameGeometry();
  std::vector<TRect> taken;
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget != form && widget != bar && widget->isVisible())
      taken.push_back(ToRect(widget->frameGeometry()));
  }
  // Points at the remembered bounds themselves, which are overwritten only after the new place has
  // been worked out.
  const TRect* last = !isBar && gLastNewWindow ? &*gLastNewWindow : nullptr;
  const TRect place = TFormSizePos::NewWindowBounds(ToRect(area), frame.width(), frame.height(),
                                                    last, isBar ? std::vector<TRect>{} : taken);
  form->move(place.Left, place.Top);
  if (!isBar) gLastNewWindow = place;
}

// The next new window is then placed as the first one, with no earlier bounds to go by.
void ResetNewWindowPlacement() { gLastNewWindow.reset(); }

std::string TQtFormSizePosControl::Name() const { return control_->objectName().toStdString(); }
int TQtFormSizePosControl::Width() const { return control_->width(); }
int TQtFormSizePosControl::Height() const { return control_->height(); }
// resize() takes both dimensions, so the height is passed back unchanged; SetHeight does the same
// with the width.
void TQtFormSizePosControl::SetWidth(int width) { control_->resize(width, control_->height()); }
void TQtFormSizePosControl::SetHeight(int height) { control_->resize(control_->width(), height); }

bool SaveFormSizePos(QWidget* form, std::string_view formName, TJsonObject* formSizePosJO) {
  auto f = FormOf(form);
  return TFormSizePos::SaveFormSizePos(Ptr(f), formName, formSizePosJO);
}

bool LoadFormSizePos(QWidget* form, std::string_view formName, const TJsonObject* jo, bool posOnly,
                     bool isFormShowing) {
  auto f = FormOf(form);
  return TFormSizePos::LoadFormSizePos(Ptr(f), formName, jo, posOnly, isFormShowing);
}

std::string GetFormSizePosText(QWidget* form) {
  auto f = FormOf(form);
  return TFormSizePos::GetFormSizePosText(Ptr(f));
}

bool SetFormSizePos(QWidget* form, std::string_view formText, bool posOnly) {
  auto f = FormOf(form);
  return TFormSizePos::SetFormSizePos(Ptr(f), formText, posOnly);
}

void SetFormCenter(QWidget* form) {
  auto f = FormOf(form);
  TFormSizePos::SetFormCenter(Ptr(f));
}

// Form and control are wrapped separately, so either can be null on its own.
void SaveControlHeight(QWidget* form, QWidget* control, TJsonObject* jo, std::string_view newName) {
  auto f = FormOf(form);
  auto c = ControlOf(control);
  TFormSizePos::SaveControlHeight(Ptr(f), Ptr(c), jo, newName);
}

void SaveControlWidth(QWidget* form, QWidget* control, TJsonObject* jo, std::string_view newName) {
  auto f = FormOf(form);
  auto c = ControlOf(control);
  TFormSizePos::SaveControlWidth(Ptr(f), Ptr(c), jo, newName);
}

// The JSON object is const here, while the save functions take one they can write to.
void LoadControlHeight(QWidget* form, QWidget* control, const TJsonObject* jo,
                       std::string_view newName) {
  auto f = FormOf(form);
  auto c = ControlOf(control);
  TFormSizePos::LoadControlHeight(Ptr(f), Ptr(c), jo, newName);
}

void LoadControlWidth(QWidget* form, QWidget* control, const TJsonObject* jo,
                      std::string_view newName) {
  auto f = FormOf(form);
  auto c = ControlOf(control);
  TFormSizePos::LoadControlWidth(Ptr(f), Ptr(c), jo, newName);
}

}  // namespace foundation_ui
