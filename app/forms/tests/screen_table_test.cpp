/*
 * Checks the tables that tie actions, tokens and window-saving rules to screen classes, and the
 * action list that runs on them. The first test compares the tables with each other only. The
 * tests on FormsTest bind screens in the form registry and look at what an executed action or a
 * hotkey reaches. Whether a screen's action is enabled depends on that registry, and after a
 * direct Bind or Unbind the tests call UpdateScreenActions before they look again. The last two
 * tests cover the status text for the websocket and MQTT connections.
 */
#include "app/forms/screen_table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>

#include <set>
#include <string>
#include <vector>

#include "app/forms/base_form.h"
#include "app/forms/form_registry.h"
#include "app/forms/main_action_list.h"
#include "app/forms/tests/forms_test_app.h"

namespace {

using forms_test::FormsTest;

TEST(ScreenTableTest, EveryNameTheRulesUseIsInTheTables) {
  std::set<std::string> actions;
  std::set<std::string> screens;
  // Both sets must be complete before the rule loops look names up in them. An action name may
  // occur once only, while a window class may repeat, since two actions can open the same screen
  // with different arguments. An empty WindowClass means the action opens no screen.
  for (const TMainActionInfo& info : MainActionInfos()) {
    EXPECT_TRUE(actions.insert(info.Name).second) << "twice: " << info.Name;
    if (*info.WindowClass != '\0') screens.insert(info.WindowClass);
  }
  for (const TTokenRule& rule : TokenRules()) {
    SCOPED_TRACE(rule.Token);
    if (rule.Target == TTokenTarget::ttAction) {
      EXPECT_TRUE(actions.contains(rule.Name));
    }
    if (rule.Target == TTokenTarget::ttScreen) {
      EXPECT_TRUE(screens.contains(rule.Name));
    }
  }
  for (const TSaveRuleInfo& rule : SaveRuleInfos()) {
    // The chart window is the one screen that no action opens.
    if (std::string(rule.WindowClass) == "TChartForm") continue;
    EXPECT_TRUE(screens.contains(rule.WindowClass)) << rule.WindowClass;
  }
}

TEST_F(FormsTest, AnActionOfAScreenThatIsNotBuiltIsDisabledAndOpensNothing) {
  TMainActionList& actions = MainActionList();
  EXPECT_FALSE(actions.Action("acShowSPLogicForm")->isEnabled());
  EXPECT_FALSE(actions.Execute("acShowSPLogicForm"));
  // Actions without a screen of their own stay enabled.
  EXPECT_TRUE(actions.Action("acStockMenus")->isEnabled());
  EXPECT_EQ(actions.Action("unknown"), nullptr);

  std::vector<std::string> calls;
  forms_test::BindRecordingScreens(calls);
  // TTavuTradingForm is reached by two actions, with 1 from acShowSimplorOrder and 0 from
  // acShowTavuTrading, so the recorded argument is what tells them apart.
  for (const char* name : {"acShowSPLogicForm", "acShowStockTheme3", "acShowSimplorOrder",
                           "acShowTavuTrading", "acIndexChartKosdaq", "acShowTreeMapChartA"}) {
    EXPECT_TRUE(actions.Execute(name)) << name;
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"TSPLogicForm()", "TStockThemeForm(theme3)",
                                             "TTavuTradingForm(1)", "TTavuTradingForm(0)",
                                             "TCompIndexChartForm2(2)", "TTreeMapChartsForm(A)"}));
}

TEST_F(FormsTest, TheMainWindowsOwnActionsRunOnlyTheirHandler) {
  std::vector<std::string> opened;
  TScreenBinding binding;
  binding.Open = [&opened](const std::string& arg) {
    opened.push_back("TTopPicksForm(" + arg + ")");
  };
  FormRegistry().Bind("TTopPicksForm", binding);
  TMainActionList& actions = MainActionList();
  actions.UpdateScreenActions();

  EXPECT_TRUE(actions.Execute("acShowExpert"));  // enabled: its screen is built
  EXPECT_TRUE(opened.empty()) << "opening it is the main window's choice";
  int runs = 0;
  actions.SetHandler("acShowExpert", [&runs] { ++runs; });
  // The same call that opened nothing before now reaches the handler, exactly once.
  actions.Execute("acShowExpert");
  EXPECT_EQ(runs, 1);
}

TEST_F(FormsTest, AHotkeyRunsItsActionOnlyWhileItIsEnabled) {
  std::vector<std::string> calls;
  forms_test::BindRecordingScreens(calls);
  TMainActionList& actions = MainActionList();
  EXPECT_TRUE(actions.ExecuteShortcut(QKeySequence("Ctrl+F2")));
  EXPECT_TRUE(actions.ExecuteShortcut(QKeySequence("Ctrl+Shift+F8")));
  EXPECT_EQ(calls, (std::vector<std::string>{"TWatchStocksForm()", "acTestCtrlShiftF8"}));

  FormRegistry().Unbind("TWatchStocksForm");
  // The refresh after Unbind is what carries the missing screen over to the action's enabled
  // state.
  actions.UpdateScreenActions();
  EXPECT_FALSE(actions.ExecuteShortcut(QKeySequence("Ctrl+F2")));
  EXPECT_FALSE(actions.ExecuteShortcut(QKeySequence("Ctrl+F12")));
  EXPECT_EQ(calls.size(), 2u);
}

TEST(BaseFormTest, ServerStatusTextNamesTheFirstConnectionThatIsDown) {
  struct Case {
    bool webSocket;
    bool mqtt;
    const char* text;
  };
  const Case kCases[] = {
      {true, true, ""},
      {false, true, "서버 접속 끊김"},
      {false, false, "서버 접속 끊김"},  // the websocket's text wins
      {true, false, "실시간 서버 연결 끊김"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TBaseForm::ServerStatusText(c.webSocket, c.mqtt), c.text);
  }
}

TEST_F(FormsTest, ServerStatusTextReadsBothClients) {
  // Neither client is connected before the login.
  EXPECT_EQ(TBaseForm::ServerStatusText(), "서버 접속 끊김");
}

}  // namespace
