/*
 * Checks how showing screens are saved as a list of text tokens in the settings, and how that list
 * opens them again. Loading turns each token into a call on a bound screen or action, and the
 * recorders bound by the fixture append these calls to one list. Some tokens open at once and
 * others after a further delay, so the tests move the clock by hand to tell the two apart. Saving
 * goes the other way, from the windows to the settings and their file.
 */
#include "app/forms/open_forms.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/forms/form_registry.h"
#include "app/forms/screen_table.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/my_log.h"
#include "app/foundation/my_settings.h"
#include "platform/exceptions.h"
#include "platform/files.h"

namespace {

using forms_test::FakeScreen;
using forms_test::LogRecorder;
using Calls = std::vector<std::string>;

class OpenFormsTest : public forms_test::FormsTest {
 protected:
  OpenFormsTest() { forms_test::BindRecordingScreens(calls_); }

  // Sets the list in the settings in memory and does not write the file. The value may be of the
  // wrong kind on purpose.
  void SetOpenForms(TJsonObject value) { (*MySettings().JO())["OpenForms"] = std::move(value); }

  // What opened at once, and what opened kDelayedReopenMs later (and not a moment earlier).
  void ExpectReopened(const Calls& now, const Calls& later) {
    // Only calls added from here on are compared, so a test may use this helper many times without
    // clearing the list.
    const size_t before = calls_.size();
    LoadOpenedForms();
    EXPECT_EQ(Calls(calls_.begin() + static_cast<long>(before), calls_.end()), now) << "at once";
    // Stops one millisecond short of the delay, where nothing more may have opened; the next
    // millisecond must bring the rest.
    AdvanceMs(kDelayedReopenMs - 1);
    EXPECT_EQ(calls_.size(), before + now.size()) << "too early";
    AdvanceMs(1);
    EXPECT_EQ(Calls(calls_.begin() + static_cast<long>(before + now.size()), calls_.end()), later)
        << "later";
  }

  // The object name may hold a finished token such as StockThemeForm_theme3, while kind and id are
  // the parts from which saving builds a suffix.
  FakeScreen* Show(const char* windowClass, const char* name, std::string kind = {},
                   std::string id = {}) {
    auto* form = new FakeScreen(windowClass, name, std::move(kind), std::move(id));
    form->show();
    return form;
  }

  Calls calls_;
};

TEST_F(OpenFormsTest, EachTokenReopensItsScreenByTheGrammar) {
  struct Case {
    const char* token;
    Calls now;
    Calls later;
  };
  // The second column opens at once, the third after the delay, and a row with both empty is a
  // refused token. Suffix ranges differ: TavuTradingForm takes 0 and 1, CompIndexChartForm2 takes
  // 1 and 2. Text after a valid number is passed over, so TavuTradingForm_1_x opens number 1.
  // MsgForm_0 and MsgForm_1 run actions and not screens.
  const Case kCases[] = {
      {"VPLogicForm", {"TVPLogicForm()"}, {}},
      // Exact names ignore letter case; prefixes keep it.
      {"vplogicform", {"TVPLogicForm()"}, {}},
      {"SPLOGICFORM", {"TSPLogicForm()"}, {}},
      {"StockThemeForm_theme1", {"TStockThemeForm(theme1)"}, {}},
      {"stockthemeform_theme1", {}, {}},
      {"StockThemeForm_", {}, {}},
      {"RankLogicForm", {"TRankLogicForm()"}, {}},
      {"StockScoreForm", {"TStockScoreForm()"}, {}},
      // The chart window is written but never reopened.
      {"ChartForm", {}, {}},
      {"chartform", {}, {}},
      {"TopPicksForm", {"TTopPicksForm()"}, {}},
      {"StockCompForm", {"TStockCompForm()"}, {}},
      {"TreeMapChartsForm_A", {"TTreeMapChartsForm(A)"}, {}},
      {"treemapchartsform_b", {"TTreeMapChartsForm(B)"}, {}},
      {"TreeMapChartsForm_C", {}, {}},
      {"HPriceForm", {"THPriceForm()"}, {}},
      {"PerfGoldLogicForm", {"TPerfGoldLogicForm()"}, {}},
      {"TopMarketCapForm", {"TTopMarketCapForm()"}, {}},
      {"WatchStocksForm", {"TWatchStocksForm()"}, {}},
      {"RealtimeVIForm", {"TRealtimeVIForm()"}, {}},
      {"TotalPickupsForm", {"TTotalPickupsForm()"}, {}},
      {"SearchStockKeywordForm", {"TSearchStockKeywordForm()"}, {}},
      {"TavuTradingForm_0", {"TTavuTradingForm(0)"}, {}},
      {"TavuTradingForm_1", {"TTavuTradingForm(1)"}, {}},
      {"TavuTradingForm_1_x", {"TTavuTradingForm(1)"}, {}},
      {"TavuTradingForm_2", {}, {}},
      {"TavuTradingForm_x", {}, {}},
      {"TavuTradingForm_", {}, {}},
      {"tavutradingform_0", {}, {}},
      {"MsgForm_0", {"acMCBriefing"}, {}},
      {"MsgForm_1", {"acXPBriefing"}, {}},
      {"MsgForm_2", {}, {}},
      {"MsgForm_", {}, {}},
      {"CompIndexChartForm2_1", {}, {"TCompIndexChartForm2(1)"}},
      {"CompIndexChartForm2_2", {}, {"TCompIndexChartForm2(2)"}},
      {"CompIndexChartForm2_0", {}, {}},
      {"IndexMChartForm", {}, {"TIndexMChartForm()"}},
      {"TarvelnForm", {}, {}},
      {"MsgFormExp_77", {}, {"TMsgForm(77)"}},
      {"MsgFormExp_", {}, {}},
      {"MsgFormExp", {}, {}},
      {"NoSuchForm", {}, {}},
      {"", {}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.token);
    SetOpenForms(TJsonObject::array({c.token}));
    // The helper lets the delay run out, so no row leaves a pending screen behind for the next
    // one.
    ExpectReopened(c.now, c.later);
  }
}

TEST_F(OpenFormsTest, TwoThemeAndTwoExpertTokensEachKeepTheirOwnId) {
  SetOpenForms(TJsonObject::array(
      {"StockThemeForm_theme1", "MsgFormExp_E1", "StockThemeForm_theme3", "MsgFormExp_E2"}));
  // The delayed screens open after the list has been read, so each must hold its own id; sharing
  // one would open E2 twice. The mixed order of the tokens splits into two groups, each in list
  // order.
  ExpectReopened({"TStockThemeForm(theme1)", "TStockThemeForm(theme3)"},
                 {"TMsgForm(E1)", "TMsgForm(E2)"});
}

TEST_F(OpenFormsTest, ReopeningStartsThreeSecondsAfterItIsScheduled) {
  SetOpenForms(TJsonObject::array({"VPLogicForm", "IndexMChartForm"}));
  ScheduleLoadOpenedForms();
  AdvanceMs(kLoadOpenedFormsDelayMs - 1);
  EXPECT_TRUE(calls_.empty());
  AdvanceMs(1);
  EXPECT_EQ(calls_, Calls{"TVPLogicForm()"});
  // The second delay counts from the reopening and not from the scheduling, so the two delays add
  // up.
  AdvanceMs(kDelayedReopenMs);
  EXPECT_EQ(calls_, (Calls{"TVPLogicForm()", "TIndexMChartForm()"}));
  // Reopening leaves the list as it was.
  EXPECT_EQ((*MySettings().JO())["OpenForms"],
            TJsonObject::array({"VPLogicForm", "IndexMChartForm"}));
}

TEST_F(OpenFormsTest, AnEmptyOrMissingListReopensNothing) {
  SetOpenForms(TJsonObject::array());
  ExpectReopened({}, {});
  // A missing key must act like the empty array tested above.
  MySettings().JO()->erase("OpenForms");
  ExpectReopened({}, {});
}

TEST_F(OpenFormsTest, ElementsThatAreNotTextsAreSkippedWithALogLine) {
  LogRecorder log;
  // Of the five elements only one is a text. The nested array is not searched, so the SPLogicForm
  // inside it stays closed.
  SetOpenForms(TJsonObject::parse(R"([5, null, {"a": 1}, "VPLogicForm", ["SPLogicForm"]])"));
  ExpectReopened({"TVPLogicForm()"}, {});
  EXPECT_TRUE(log.Contains("DEBUG", "LoadOpenedForms|not a text=5"));
  EXPECT_TRUE(log.Contains("DEBUG", "LoadOpenedForms|not a text=null"));
  EXPECT_TRUE(log.Contains("DEBUG", R"(LoadOpenedForms|not a text=["SPLogicForm"])"));

  // A bare text is not taken as a list of one, even though it names a valid screen.
  SetOpenForms("VPLogicForm");
  ExpectReopened({}, {});
  EXPECT_TRUE(log.Contains("DEBUG", "LoadOpenedForms|OpenForms is not an array"));
}

TEST_F(OpenFormsTest, AListOfAnotherKindInTheFileIsReadAsEmptyWithALogLine) {
  // Written before the settings object first reads the file.
  ASSERT_TRUE(
      platform::WriteTextFile(program_.Path() / (TMySettings::ProgramName() + ".settings.json"),
                              R"({"OpenForms": {"x": 1}})"));
  // Has to exist before the load, since that is when the settings read the file and log the wrong
  // kind.
  LogRecorder log;
  ExpectReopened({}, {});
  EXPECT_TRUE(log.Contains("Settings", "OpenForms is of another kind"));
}

TEST_F(OpenFormsTest, UnknownTokensAndUnbuiltScreensAreLoggedAndTheRestReopens) {
  LogRecorder log;
  FormRegistry().Unbind("TRankLogicForm");
  // Three tokens fail, each for its own reason and with its own log line: an unknown name, a
  // screen without a binding and a suffix out of range. The valid token stands last to show that
  // none of them ends the loop.
  SetOpenForms(TJsonObject::array({"Bogus", "RankLogicForm", "MsgForm_9", "VPLogicForm"}));
  ExpectReopened({"TVPLogicForm()"}, {});
  EXPECT_TRUE(log.Contains("DEBUG", "LoadOpenedForms|ignored=Bogus"));
  EXPECT_TRUE(log.Contains("DEBUG", "LoadOpenedForms|not built=TRankLogicForm"));
  EXPECT_TRUE(log.Contains("DEBUG", "LoadOpenedForms|bad suffix=MsgForm_9"));
}

TEST_F(OpenFormsTest, AScreenThatFailsToOpenDoesNotKeepTheOthersClosed) {
  InstallExceptionLogging();  // as the program does at start-up
  LogRecorder log;
  // Copies the existing binding so that only Open changes and its other fields stay as bound.
  TScreenBinding failing = *FormRegistry().Binding("TSPLogicForm");
  failing.Open = [](const std::string&) { throw std::runtime_error("no data yet"); };
  FormRegistry().Bind("TSPLogicForm", failing);
  // The failing screen comes first, so the second one opens only if the exception is caught for
  // each token.
  SetOpenForms(TJsonObject::array({"SPLogicForm", "VPLogicForm"}));
  ExpectReopened({"TVPLogicForm()"}, {});
  EXPECT_TRUE(log.Contains("Exception", "LoadOpenedForms|Exception=no data yet"));
  // The handler was installed by this test and not by the fixture, so the test removes it itself.
  platform::SetExceptionHandler({});
}

TEST_F(OpenFormsTest, SavingWritesOneTokenPerShowingScreenInWindowOrder) {
  LogRecorder log;
  Show("TVPLogicForm", "VPLogicForm");
  Show("TStockThemeForm", "StockThemeForm_theme3");
  Show("TChartForm", "ChartForm");
  Show("TMsgForm", "MsgForm", "0");
  Show("TMsgForm", "MsgForm", "1", "77");
  Show("TMsgForm", "MsgForm", "1", "");  // an expert window without its expert writes nothing
  Show("TTreeMapChartsForm", "TreeMapChartsForm", "B");
  Show("TTavuTradingForm", "TavuTradingForm", "1");
  Show("TCompIndexChartForm2", "CompIndexChartForm2", "2");
  // A hidden screen writes no token.
  Show("TSPLogicForm", "SPLogicForm")->hide();
  auto* other = new QWidget;  // a window of no screen
  other->setObjectName("MyPageForm");
  other->show();

  // Eleven windows give eight tokens: the expert window without an id, the hidden screen and the
  // plain widget drop out. Kind 0 of MsgForm becomes MsgForm_0, while kind 1 with id 77 becomes
  // MsgFormExp_77.
  const Calls kTokens = {"VPLogicForm",       "StockThemeForm_theme3", "ChartForm",
                         "MsgForm_0",         "MsgFormExp_77",         "TreeMapChartsForm_B",
                         "TavuTradingForm_1", "CompIndexChartForm2_2"};
  EXPECT_EQ(SaveOpenedForms(), kTokens);

  const TJsonObject expected = TJsonObject(kTokens);
  // The same list must be found in the return value, in the settings in memory and in the file.
  EXPECT_EQ(*MySettings().OpenFormsJA(), expected);
  std::string file;
  ASSERT_TRUE(platform::ReadFileBytes(MySettings().SettingsFileName(), file));
  EXPECT_EQ(TJsonObject::parse(file)["OpenForms"], expected) << "the file is saved";
  EXPECT_TRUE(log.Contains("DEBUG", expected.dump()));
}

TEST_F(OpenFormsTest, WhatWasSavedReopensExceptTheChartWindow) {
  Show("TChartForm", "ChartForm");
  Show("TVPLogicForm", "VPLogicForm");
  Show("TStockThemeForm", "StockThemeForm_theme2");
  Show("TMsgForm", "MsgForm", "1", "E9");
  Show("TTavuTradingForm", "TavuTradingForm", "0");
  Show("TCompIndexChartForm2", "CompIndexChartForm2", "1");
  Show("TTreeMapChartsForm", "TreeMapChartsForm", "A");
  SaveOpenedForms();
  // Closes the saved windows before reopening. topLevelWidgets returns its own list, so closing
  // does not disturb the loop.
  for (QWidget* form : QApplication::topLevelWidgets()) form->close();

  // Seven windows were saved and six come back, four at once and two after the delay, each group
  // in the saved order.
  ExpectReopened(
      {"TVPLogicForm()", "TStockThemeForm(theme2)", "TTavuTradingForm(0)", "TTreeMapChartsForm(A)"},
      {"TMsgForm(E9)", "TCompIndexChartForm2(1)"});
}

}  // namespace
