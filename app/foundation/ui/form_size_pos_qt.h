#pragma once
// TFormSizePos over Qt widgets: a window's frame position and size, its screens and its placement
// rule, and a panel's size. The rules stay in app/foundation/form_size_pos.h; this only reads and
// applies geometry. UI thread only.
//
// A widget's name is its objectName(). Its placement rule is kept on the widget (SetFormPosition)
// and is poDesigned until set; applying a centring rule centres the window on its screen (on its
// parent window for the main-form and owner-form rules), the default rules leave the placement to
// the window manager. A window without bounds of its own (or with bounds off every screen) whose
// rule leaves its place open opens in the screen's work area below the main bar (the top-level
// window named "MainForm", which stays on top), offset from the last window placed so; the main
// bar itself goes to the work area's corner. Sizes stay as they are.

#include <string>
#include <string_view>

#include "app/foundation/form_size_pos.h"

class QWidget;

namespace foundation_ui {

TPosition FormPosition(const QWidget* form);
// Sets the rule and places the window by it.
void SetFormPosition(QWidget* form, TPosition position);

class TQtFormSizePosForm final : public TFormSizePosForm {
 public:
  explicit TQtFormSizePosForm(QWidget* form) : form_(form) {}
  std::string Name() const override;
  TRect BoundsRect() const override;
  void SetBounds(int left, int top, int width, int height) override;
  TPosition Position() const override { return FormPosition(form_); }
  void SetPosition(TPosition position) override { SetFormPosition(form_, position); }
  TRect DesktopRect() const override;
  TRect MonitorRect() const override;
  bool ApplicationHasActiveForm() const override;
  void PlaceByDefault() override;

 private:
  QWidget* form_;
};

class TQtFormSizePosControl final : public TFormSizePosControl {
 public:
  explicit TQtFormSizePosControl(QWidget* control) : control_(control) {}
  std::string Name() const override;
  int Width() const override;
  int Height() const override;
  void SetWidth(int width) override;
  void SetHeight(int height) override;

 private:
  QWidget* control_;
};

// The name of the main bar, which new windows keep clear of.
inline constexpr char kMainBarName[] = "MainForm";
// Places the window as one without bounds of its own (above).
void PlaceNewWindow(QWidget* form);
// Forgets the last window placed, so that the next opens at the work area's corner (tests).
void ResetNewWindowPlacement();

// The operations of TFormSizePos for widgets; a null widget does nothing (or answers false).
bool SaveFormSizePos(QWidget* form, std::string_view formName, TJsonObject* formSizePosJO);
bool LoadFormSizePos(QWidget* form, std::string_view formName, const TJsonObject* jo,
                     bool posOnly = false, bool isFormShowing = false);
std::string GetFormSizePosText(QWidget* form);
bool SetFormSizePos(QWidget* form, std::string_view formText, bool posOnly = false);
void SetFormCenter(QWidget* form);
void SaveControlHeight(QWidget* form, QWidget* control, TJsonObject* jo,
                       std::string_view newName = {});
void SaveControlWidth(QWidget* form, QWidget* control, TJsonObject* jo,
                      std::string_view newName = {});
void LoadControlHeight(QWidget* form, QWidget* control, const TJsonObject* jo,
                       std::string_view newName = {});
void LoadControlWidth(QWidget* form, QWidget* control, const TJsonObject* jo,
                      std::string_view newName = {});

}  // namespace foundation_ui
