#pragma once
// TMenusForm (MenusForm()): the all-menus panel, a tall window that offers every screen of the
// program as a button grouped by topic. The buttons are bound to MainActionList()'s actions, so
// captions, visibility, enabled states and behaviour come from there; pressing one leaves the
// panel open. It keeps its position (not its size) in the settings' "Forms" section; closing
// frees it and the next opening makes it anew. UI thread only.

#include <QWidget>

#include <string_view>
#include <vector>

class QAction;
class QToolButton;

class TMenusForm final : public QWidget {
 public:
  static constexpr char kFormName[] = "MenusForm";
  static constexpr int kMaxWidth = 386;
  static constexpr int kContentWidth = 348;  // the design's client width of 368 less the margins
  static constexpr int kMargin = 10;
  static constexpr int kButtonHeight = 32;

  explicit TMenusForm(QWidget* parent = nullptr);
  ~TMenusForm() override;

  // Brings the panel to the front when it is showing, else shows it.
  void ShowForm();

  QWidget* ExpertPanel() const { return FExpertPanel; }
  QToolButton* Expert01Button() const { return FExpert01Button; }
  // The button of an action; null when the panel has none.
  QToolButton* Button(std::string_view actionName) const;
  // The groups from top to bottom, each a caption bar (but the last) over its grid of buttons.
  std::vector<QWidget*> Groups() const { return FGroups; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QToolButton* AddButton(QWidget* group, QAction* action);
  void BindButton(QToolButton* button, QAction* action);

  std::vector<QWidget*> FGroups;
  std::vector<QToolButton*> FButtons;
  QWidget* FExpertPanel = nullptr;
  QToolButton* FExpert01Button = nullptr;
};

// The single panel, created (no owner) on first call; freed by closing it or at finalization.
TMenusForm& MenusForm();
