/*
 * Drives the menu panel as a real widget and checks its groups, its size, its buttons and its
 * lifetime. A click runs from a button through its default action to the bound screen, and
 * recording screens append their name to a shared call list that the tests read. One accessor
 * creates the panel when there is none, while the other only looks for an existing one. Closing
 * hides the panel at once, but it is freed only when the deferred deletes run, so tests that need
 * a fresh panel run them first.
 */
#include "app/forms/menus_form.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <string>
#include <vector>

#include "app/forms/form_accessor.h"
#include "app/forms/form_registry.h"
#include "app/forms/main_action_list.h"
#include "app/forms/screen_bindings.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/my_settings.h"
#include "platform/singletons.h"

namespace {

using Calls = std::vector<std::string>;

class MenusFormTest : public forms_test::FormsTest {
 protected:
  // The order matters: recorders are bound for the screens first, the built screens then take
  // their own places back, and the actions are refreshed last because their enabled state follows
  // the bindings.
  MenusFormTest() {
    forms_test::BindRecordingScreens(calls_);
    BindBuiltScreens();
    MainActionList().UpdateScreenActions();
  }

  // Replaces the whole user record, so fields not set here fall back to their defaults. Several
  // experts are given as one comma-separated text, as in "E1,E2".
  static void SetExpIds(const std::string& expIds) {
    TUserInfoData user;
    user.UserId = "member1";
    user.ExpId = expIds;
    ExtraDataCore().SetUserInfoData(user);
  }

  // The actions of a group's buttons, in the order of the grid.
  static std::vector<std::string> ActionsOf(QWidget* group) {
    std::vector<std::string> names;
    // findChildren walks the child tree and not the layout, so the result matches the grid only
    // while the buttons are created in grid order. Each button needs a default action, since the
    // pointer is used unchecked.
    for (QToolButton* button : group->findChildren<QToolButton*>()) {
      names.push_back(button->defaultAction()->objectName().toStdString());
    }
    return names;
  }

  // A group without a label gives an empty text, which is what the last row of the expected table
  // relies on.
  static std::string CaptionOf(QWidget* group) {
    auto* caption = group->findChild<QLabel*>();
    return caption != nullptr ? caption->text().toStdString() : "";
  }

  Calls calls_;
};

TEST_F(MenusFormTest, TheGroupsOfferTheirActionsRowByRow) {
  struct Group {
    const char* caption;
    std::vector<std::string> actions;
  };
  const Group kGroups[] = {
      {"증시전광판", {"acShowTreeMapChartA", "acShowTreeMapChartB"}},
      {"트레이딩", {"acShowTavuForm", "acShowSimplorOrder"}},
      {"종목포착",
       {"acShowTotalPickups", "acShowSPLogicForm", "acShowVPLogicForm", "acShowPerfGoldLogicForm",
        "acShowStockScore"}},
      {"시장분석 리스트",
       {"acMCBriefing", "acShowStockTheme2", "acShowStockTheme3", "acShowCRRank",
        "acShowHPriceForm", "acShowRealtimeVI", "acShowStockTheme4", "acShowSearchStock"}},
      {"지수분석 리스트",
       {"acIndexChartKospi", "acIndexChartKosdaq", "acIndexMChart", "acShowTopMarketCapForm",
        "acShowWatchStocksForm"}},
      {"전문가 메뉴", {"acShowExpert", "acShowStockComp", "acXPBriefing"}},
      {"", {"acMyPage"}},
  };
  TMenusForm& panel = MenusForm();
  const std::vector<QWidget*> groups = panel.Groups();
  // Stops the test on a different count, because the loop uses one index for both lists.
  ASSERT_EQ(groups.size(), std::size(kGroups));
  for (size_t i = 0; i < groups.size(); ++i) {
    SCOPED_TRACE(kGroups[i].caption);
    EXPECT_EQ(CaptionOf(groups[i]), kGroups[i].caption);
    EXPECT_EQ(ActionsOf(groups[i]), kGroups[i].actions);
  }
  // Index 5 is the sixth row of the table, the expert group.
  EXPECT_EQ(panel.ExpertPanel(), groups[5]);
  EXPECT_EQ(panel.Expert01Button()->defaultAction()->objectName(), "acShowExpert");
  EXPECT_EQ(panel.windowTitle().toStdString(), "종합메뉴");
}

TEST_F(MenusFormTest, ItSizesItselfToItsContentsAtTheDesignedWidth) {
  TMenusForm& panel = MenusForm();
  panel.show();
  // The margin counts once for each side, hence twice in the width.
  EXPECT_EQ(panel.width(), TMenusForm::kContentWidth + 2 * TMenusForm::kMargin);
  EXPECT_LE(panel.width(), TMenusForm::kMaxWidth);
  EXPECT_EQ(panel.Button("acMyPage")->height(), TMenusForm::kButtonHeight);
  EXPECT_EQ(panel.Button("acMyPage")->width(), TMenusForm::kContentWidth) << "full width";
}

TEST_F(MenusFormTest, ButtonsFollowTheirActionsAndLeaveThePanelOpen) {
  // Every screen recorded, the built ones too, so that a click shows which screen it opened.
  forms_test::BindRecordingScreens(calls_);
  MainActionList().UpdateScreenActions();
  TMenusForm& panel = MenusForm();
  panel.show();
  QToolButton* tavu = panel.Button("acShowTavuForm");
  ASSERT_NE(tavu, nullptr);
  EXPECT_EQ(tavu->text().toStdString(), "타부종합주문");

  QTest::mouseClick(tavu, Qt::LeftButton);
  // Comparing the whole list also shows that one click opens the screen just once.
  EXPECT_EQ(calls_, Calls{"TTavuTradingForm(0)"});
  EXPECT_TRUE(panel.isVisible());

  // A screen that is not built.
  FormRegistry().Unbind("TMyPageForm");
  // Unbinding alone is not relied on to change the button; the refresh carries the missing binding
  // over to the action.
  MainActionList().UpdateScreenActions();
  EXPECT_FALSE(panel.Button("acMyPage")->isEnabled());
  QTest::mouseClick(panel.Button("acMyPage"), Qt::LeftButton);
  // Still the one entry from the earlier click, so the disabled button added nothing.
  EXPECT_EQ(calls_.size(), 1u);

  MainActionList().Action("acShowSearchStock")->setVisible(false);
  // isHidden reads the button's own state and does not depend on whether its parents are showing.
  EXPECT_TRUE(panel.Button("acShowSearchStock")->isHidden());
  MainActionList().Action("acShowSearchStock")->setVisible(true);
  EXPECT_FALSE(panel.Button("acShowSearchStock")->isHidden());
  MainActionList().Action("acMCBriefing")->setText("바뀐 이름");
  EXPECT_EQ(panel.Button("acMCBriefing")->text().toStdString(), "바뀐 이름");
}

TEST_F(MenusFormTest, TheExpertGroupShowsOnlyForAUserWithAnExpert) {
  SetExpIds("");
  MainActionList().Action("acShowExpert")->setVisible(false);
  MenusForm().show();
  EXPECT_TRUE(MenusForm().ExpertPanel()->isHidden());
  // The action was made invisible above, yet the button would show if its group did: here the
  // group decides, not the action.
  EXPECT_TRUE(MenusForm().Expert01Button()->isVisibleTo(MenusForm().ExpertPanel()));
  MenusForm().close();
  // Frees the closed panel, so that the next MenusForm() builds a new one for the new expert ids.
  RunDeferredDeletes();

  SetExpIds("E1,E2");
  MenusForm().show();
  EXPECT_TRUE(MenusForm().ExpertPanel()->isVisible());
  EXPECT_TRUE(MenusForm().Expert01Button()->isVisible());
  QTest::mouseClick(MenusForm().Expert01Button(), Qt::LeftButton);
  // The action is still invisible at this point, and the click is recorded all the same, under the
  // action's name.
  EXPECT_EQ(calls_, Calls{"acShowExpert"});
}

TEST_F(MenusFormTest, ASecondF1BringsTheOpenPanelToTheFront) {
  EXPECT_EQ(ExistingForm<TMenusForm>(), nullptr);
  ASSERT_TRUE(MainActionList().ExecuteShortcut(QKeySequence(Qt::Key_F1)));
  QPointer<TMenusForm> first = ExistingForm<TMenusForm>();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  ASSERT_TRUE(MainActionList().ExecuteShortcut(QKeySequence(Qt::Key_F1)));
  // The QPointer turns null if its panel is destroyed, so this fails if the second key press
  // replaced the panel instead of reusing it.
  EXPECT_EQ(ExistingForm<TMenusForm>(), first.data());
  EXPECT_TRUE(first->isVisible());
}

TEST_F(MenusFormTest, EscapeClosesAndFreesThePanelAndTheNextOpeningIsAtItsPlace) {
  TMenusForm* panel = &MenusForm();
  panel->show();
  panel->move(123, 77);
  // Taken before closing, because the panel is gone when the stored text is compared.
  const QSize size = panel->size();
  QPointer<TMenusForm> closed = panel;
  QTest::keyClick(panel, Qt::Key_Escape);
  EXPECT_FALSE(closed->isVisible());
  RunDeferredDeletes();
  EXPECT_TRUE(closed.isNull());
  EXPECT_EQ(ExistingForm<TMenusForm>(), nullptr);
  // The text holds left, top, right and bottom: a panel at 123,77 stores 123 plus its width and 77
  // plus its height.
  EXPECT_EQ((*MySettings().FormsJO())["MenusForm"], "123,77," + std::to_string(123 + size.width()) +
                                                        "," + std::to_string(77 + size.height()));

  // Stored larger than it is: only the position is taken.
  (*MySettings().FormsJO())["MenusForm"] = "40,50,900,900";
  TMenusForm& reopened = MenusForm();
  reopened.show();
  EXPECT_NE(&reopened, nullptr);
  EXPECT_EQ(reopened.pos(), QPoint(40, 50));
  // The stored right and bottom of 900 are ignored, so the size equals the one before closing.
  EXPECT_EQ(reopened.size(), size);
}

TEST_F(MenusFormTest, FinalizationFreesAPanelStillOpen) {
  MenusForm().show();
  QPointer<TMenusForm> panel = ExistingForm<TMenusForm>();
  // The panel goes without a close and without a run of deferred deletes, and the lookup
  // afterwards has to answer null.
  platform::FinalizeSingletons();
  EXPECT_TRUE(panel.isNull());
  EXPECT_EQ(ExistingForm<TMenusForm>(), nullptr);
}

}  // namespace
