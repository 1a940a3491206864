/*
 * Builds the all-menus window from a static table: each group of action names becomes a panel, and
 * each name becomes a button bound to the action that the main action list returns for it. Caption
 * and enabled state then follow the action by Qt's own means, while BindButton copies the
 * visibility at binding and again whenever the action changes. The constructor also picks out the
 * expert panel and button, which showEvent brings up to date when the program shows the window.
 * The position is loaded at the end of construction and saved in the destructor, which closing
 * reaches through delete-on-close.
 */
#include "app/forms/menus_form.h"

#include <QAction>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>

#include "app/forms/form_accessor.h"
#include "app/forms/main_action_list.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/my_settings.h"
#include "app/foundation/ui/form_size_pos_qt.h"
#include "platform/qt/gui_thread_check.h"

namespace {

constexpr char kCaption[] = "종합메뉴";
constexpr char kExpertPanelName[] = "ExpertPanel";
constexpr char kExpertActionName[] = "acShowExpert";
constexpr int kCaptionBarHeight = 24;
constexpr int kSpacing = 6;

struct TMenuGroup {
  const char* Name;
  const char* Caption;               // "" for a group without a caption bar
  std::vector<const char*> Actions;  // row by row, left cell first
};

// The table is built on the first call and shared afterwards, so the returned reference stays
// valid. Its order is the order of the panels on screen, and the order within a group fills the
// grid from left to right.
const std::vector<TMenuGroup>& MenuGroups() {
  static const std::vector<TMenuGroup> groups = {
      {"TreeMapChartPanel", "증시전광판", {"acShowTreeMapChartA", "acShowTreeMapChartB"}},
      {"TradingPanel", "트레이딩", {"acShowTavuForm", "acShowSimplorOrder"}},
      {"PickupsPanel",
       "종목포착",
       {"acShowTotalPickups", "acShowSPLogicForm", "acShowVPLogicForm", "acShowPerfGoldLogicForm",
        "acShowStockScore"}},
      {"MarketPanel",
       "시장분석 리스트",
       {"acMCBriefing", "acShowStockTheme2", "acShowStockTheme3", "acShowCRRank",
        "acShowHPriceForm", "acShowRealtimeVI", "acShowStockTheme4", "acShowSearchStock"}},
      {"IndexPanel",
       "지수분석 리스트",
       {"acIndexChartKospi", "acIndexChartKosdaq", "acIndexMChart", "acShowTopMarketCapForm",
        "acShowWatchStocksForm"}},
      {kExpertPanelName, "전문가 메뉴", {kExpertActionName, "acShowStockComp", "acXPBriefing"}},
      {"MyPagePanel", "", {"acMyPage"}},
  };
  return groups;
}

}  // namespace

TMenusForm::TMenusForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(kFormName);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8(kCaption));
  // The contents need 348 + 2 * 10 = 368 pixels, which fits under this limit of 386. A wider
  // content or margin has to keep to that sum.
  setMaximumWidth(kMaxWidth);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kSpacing);
  // Sized to its contents, and not resizable by the user.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  TMainActionList& actions = MainActionList();
  for (const TMenuGroup& group : MenuGroups()) {
    auto* panel = new QWidget(this);
    panel->setObjectName(group.Name);
    panel->setFixedWidth(kContentWidth);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(kSpacing);
    int row = 0;
    const bool hasCaption = *group.Caption != '\0';
    if (hasCaption) {
      auto* captionBar = new QLabel(QString::fromUtf8(group.Caption), panel);
      captionBar->setObjectName(QString::fromLatin1(group.Name) + "CaptionLabel");
      captionBar->setFixedHeight(kCaptionBarHeight);
      captionBar->setStyleSheet(
          "QLabel { background: #F5F6FA; font-weight: bold; padding-left: 6px; }");
      grid->addWidget(captionBar, row++, 0, 1, 2);
    }
    // A lone action gets a button across both columns. In the table only MyPagePanel is such a
    // group.
    const bool fullWidth = group.Actions.size() == 1;
    for (size_t i = 0; i < group.Actions.size(); ++i) {
      QToolButton* button = AddButton(panel, actions.Action(group.Actions[i]));
      // Two buttons to a row, below the caption bar if there is one: the fifth action of a
      // captioned group (i = 4, row = 1) lands in row 1 + 2 = 3, column 0.
      const int cellRow = row + static_cast<int>(i / 2);
      if (fullWidth) {
        grid->addWidget(button, cellRow, 0, 1, 2);
      } else {
        grid->addWidget(button, cellRow, static_cast<int>(i % 2));
      }
      // Compared as text, because pointers to equal literals need not be equal. The new object
      // name replaces the one that AddButton derived from the action.
      if (std::string_view(group.Actions[i]) == kExpertActionName) {
        button->setObjectName("Expert01Button");
        FExpert01Button = button;
      }
    }
    if (std::string_view(group.Name) == kExpertPanelName) FExpertPanel = panel;
    layout->addWidget(panel);
    FGroups.push_back(panel);
  }

  // The position only: the size follows the contents.
  foundation_ui::LoadFormSizePos(this, kFormName, MySettings().FormsJO(), /*posOnly=*/true);
}

// The QWidget part is still whole while this body runs, so the position can still be read.
TMenusForm::~TMenusForm() {
  foundation_ui::SaveFormSizePos(this, kFormName, MySettings().FormsJO());
}

void TMenusForm::ShowForm() {
  TAVU_DCHECK_GUI_THREAD();
  if (isVisible()) {
    raise();
    activateWindow();
    return;
  }
  show();
}

// Searches the buttons in creation order by the object name of their default action. A button made
// for a null action has no default action and is passed over.
QToolButton* TMenusForm::Button(std::string_view actionName) const {
  TAVU_DCHECK_GUI_THREAD();
  for (QToolButton* button : FButtons) {
    QAction* action = button->defaultAction();
    if (action != nullptr && action->objectName().toStdString() == actionName) return button;
  }
  return nullptr;
}

void TMenusForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Spontaneous events come from the window system, for example when a minimised window is
  // restored. Only shows made by the program refresh the expert panel.
  if (event->spontaneous()) return;
  if (FExpertPanel != nullptr) {
    FExpertPanel->setVisible(ExtraDataCore().UserInfoData().ExistsExpId());
  }
  // A real change of visibility makes the action emit changed, which updates the button. Binding
  // again sets the button even when the action was visible already.
  if (QAction* expert = MainActionList().Action(kExpertActionName)) {
    expert->setVisible(true);
    if (FExpert01Button != nullptr) BindButton(FExpert01Button, expert);
  }
}

void TMenusForm::keyPressEvent(QKeyEvent* event) {
  // Closing frees the form through WA_DeleteOnClose. Qt defers that deletion, so returning through
  // this method is still valid.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

QToolButton* TMenusForm::AddButton(QWidget* group, QAction* action) {
  auto* button = new QToolButton(group);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setFixedHeight(kButtonHeight);
  // With a null action the button is still made, recorded and returned, but stays unnamed and
  // unbound, so the cells after it keep their places.
  if (action != nullptr) {
    button->setObjectName(action->objectName() + "Button");
    BindButton(button, action);
  }
  FButtons.push_back(button);
  return button;
}

void TMenusForm::BindButton(QToolButton* button, QAction* action) {
  // The tool button follows the action's caption and enabled state itself; its visibility it
  // takes from here.
  button->setDefaultAction(action);
  button->setVisible(action->isVisible());
  // Removes the handler of an earlier binding first. showEvent binds the expert button again on
  // later shows, and the handlers would pile up otherwise. The button is the context object of the
  // connection, so the handler ends with it.
  disconnect(action, &QAction::changed, button, nullptr);
  connect(action, &QAction::changed, button,
          [button, action] { button->setVisible(action->isVisible()); });
}

TMenusForm& MenusForm() { return SingleForm<TMenusForm>(); }
