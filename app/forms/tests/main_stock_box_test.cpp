// The main window's stock box and the chart windows' stock box: their histories as one table,
// typing, Enter and the magnifier, and the chart data the main window hands to the chart windows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/client/messenger/messenger_types.h"
#include "app/forms/chart_main.h"
#include "app/forms/main_form.h"
#include "app/forms/stock_pickers.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/stock_items.h"
#include "app/foundation/data/stock_parser.h"
#include "app/foundation/my_settings.h"
#include "app/views/stock_list_vst.h"
#include "platform/date_time.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_manager.h"

namespace {

// Must exceed the 20 codes a history keeps by at least the five chosen first, so that the test can
// see all of those drop out again.
constexpr int kStockCount = 25;

// Gives six-digit codes, 100007 for 7. The typing test relies on that length, since the sixth
// character is what opens the chart.
std::string CodeAt(int i) { return std::to_string(100000 + i); }

// The rows differ only in code and name; the prices are the same for all. Two stocks have names
// that are not numbered, for the tests that look a stock up by its name.
TJsonArray BoxMasterJA() {
  const double today = platform::Date() + 0.4;
  TJsonArray master = TJsonArray::array();
  const auto add = [&](const std::string& code, const std::string& name) {
    master.push_back(TJsonArray::array({code, name,
                                        TJsonArray::array({today, 100, 110, 90, 105, 1000, 0}), 1,
                                        100, 100, 130, 70, 0, 0, 0, 0, 0}));
  };
  for (int i = 0; i < kStockCount; ++i) add(CodeAt(i), "종목" + std::to_string(i));
  add("035420", "NAVER");
  add("066570", "LG전자");
  return master;
}

// A file that cannot be read counts as having no lines, and empty lines, such as one after a last
// line break, are not counted.
size_t FileLineCount(const std::filesystem::path& file) {
  std::string text;
  if (!platform::ReadTextFile(file, text)) return 0;
  std::istringstream stream(text);
  size_t count = 0;
  for (std::string line; std::getline(stream, line);) count += line.empty() ? 0 : 1;
  return count;
}

std::string FirstFileLine(const std::filesystem::path& file) {
  std::string text;
  platform::ReadTextFile(file, text);
  // Without a line break find() gives npos, and substr then takes the whole text, so a file with a
  // single unfinished line works too.
  return platform::Trim(text.substr(0, text.find('\n')));
}

// Loads the stock master before a main window exists and collects, in fromMain_, the code changes
// which that window announces. The chart windows send the same message, so the sender is compared.
class MainStockBoxTest : public forms_test::FormsTest {
 protected:
  MainStockBoxTest() {
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    EXPECT_TRUE(StockItems().FromJA(BoxMasterJA()));
    subscription_ = platform::TMessageManager::DefaultManager().Subscribe<TMsgStockCodeChanged>(
        [this](const void* sender, const TMsgStockCodeChanged& m) {
          // The main window is looked up at delivery, because at the time of subscribing it has
          // not been made yet.
          if (sender == ExistingMainForm()) fromMain_.push_back(m.Value());
        });
  }
  ~MainStockBoxTest() override {
    // The message manager outlives the fixture, and the callback writes into fromMain_, so the
    // subscription must end here.
    platform::TMessageManager::DefaultManager().Unsubscribe(typeid(TMsgStockCodeChanged),
                                                            subscription_);
    platform::SetDialogs(nullptr);
  }

  // Searches hidden chart windows too and gives null when none has the code. Tests can thus find a
  // window that took a stock without being shown.
  static TChartForm* ChartOf(const std::string& code) {
    for (TChartForm* form : ChartCore().Forms()) {
      if (form->StockCode() == code) return form;
    }
    return nullptr;
  }
  // Korean input arrives as composed text, not as key strokes.
  static void Type(TMainForm& form, const char* text) {
    // Inserts at the cursor and keeps what is there: "10000" followed by "7" makes "100007". Tests
    // that want a new text clear the line edit first.
    form.StockComboBox()->lineEdit()->insert(QString::fromUtf8(text));
  }
  // Keys go where the user's keys go: to the box, which keeps the focus and hands its line edit
  // the keys it does not use.
  static void Key(TMainForm& form, Qt::Key key) { QTest::keyClick(form.StockComboBox(), key); }

  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  platform::TMessageManager::SubscriptionId subscription_ = 0;
  std::vector<std::string> fromMain_;
};

TEST_F(MainStockBoxTest, BothStockBoxesKeepTwentyRecentCodesMostRecentFirstInTheirFiles) {
  TMainForm& main = MainForm();
  // The callbacks let the same steps run against both boxes, which differ in how a code is chosen
  // and in which file they write.
  struct Box {
    const char* name;
    std::function<void(const std::string&)> choose;
    std::function<std::vector<std::string>()> codes;
    std::filesystem::path file;
  };
  const Box kBoxes[] = {
      {"main window", [&](const std::string& code) { main.SetStockCode(code); },
       [&] { return main.StockCodeMRU(); },
       platform::ProgramFolder() / "data" / "stock_history_main.data"},
      {"chart window",
       [this](const std::string& code) {
         ChartCore().Forms()[3]->ShowForm(code, true, nullptr);
         // A chart window applies the stock when this timer fires, so the history is not updated
         // before the virtual clock has moved.
         AdvanceMs(TChartForm::kApplyStockInfoIntervalMs);
       },
       [] { return ChartCore().Forms()[3]->StockCodeMRU(); },
       platform::ProgramFolder() / "data" / "stock_history.data"},
  };
  for (const Box& box : kBoxes) {
    SCOPED_TRACE(box.name);
    for (int i = 0; i < 5; ++i) box.choose(CodeAt(i));
    ASSERT_EQ(box.codes().size(), 5u);
    // After codes 0 to 4 the list is 4, 3, 2, 1, 0, so entry 3 is code 1. Choosing it again gives
    // 1, 4, 3, 2, 0: moved to the front, with no second entry.
    const std::string third = box.codes()[3];
    box.choose(third);
    EXPECT_EQ(box.codes().front(), third);
    EXPECT_EQ(box.codes().size(), 5u);
    EXPECT_EQ(FirstFileLine(box.file), third);

    for (int i = 5; i < kStockCount; ++i) {
      box.choose(CodeAt(i));
      // Checked after each choice, so the file may not exceed the limit even for a moment between
      // two choices.
      EXPECT_LE(FileLineCount(box.file), 20u);
    }
    const std::vector<std::string> codes = box.codes();
    ASSERT_EQ(codes.size(), 20u);
    // Codes 5 to 24 are exactly twenty, so they push out all five chosen at first; code 0 stands
    // for these.
    EXPECT_EQ(codes.front(), CodeAt(kStockCount - 1));
    EXPECT_EQ(std::count(codes.begin(), codes.end(), CodeAt(0)), 0);
  }
  // Every chart window reads the shared file when it shows.
  EXPECT_EQ(MySettings().LastStockCode(), CodeAt(kStockCount - 1));
}

TEST_F(MainStockBoxTest, TheSameCodeTwiceOpensNothingTwiceAndAnnouncesOnce) {
  TMainForm& main = MainForm();
  main.SetStockCode("035420");
  TChartForm* chart = ChartOf("035420");
  ASSERT_NE(chart, nullptr);
  EXPECT_EQ(fromMain_, std::vector<std::string>{"035420"});
  chart->SetStockCode("066570");  // the window moves on; the main window's code stays
  // The main window compares with its own code, not with the chart's. A second opening would have
  // turned the chart back to 035420, and a second announcement would have added an entry to
  // fromMain_.
  main.SetStockCode("035420");
  EXPECT_EQ(fromMain_, std::vector<std::string>{"035420"});
  EXPECT_EQ(chart->StockCode(), "066570");
}

TEST_F(MainStockBoxTest, TypingFiltersTheListAndTheSixthCharacterOfACodeOpensItsChart) {
  TMainForm& main = MainForm();
  main.show();
  // Five characters are not yet a code, so they only open the list and filter it. The sixth
  // completes 100007, which closes the list and opens the chart without Enter.
  Type(main, "10000");
  ASSERT_NE(main.StockListForm(), nullptr);
  EXPECT_TRUE(main.StockListForm()->IsShowing());
  EXPECT_EQ(main.StockListForm()->StockListVST().FilterText(), "10000");
  Type(main, "7");
  EXPECT_FALSE(main.IsStockListFormShowing());
  EXPECT_EQ(main.StockCode(), "100007");
  EXPECT_NE(ChartOf("100007"), nullptr);
}

TEST_F(MainStockBoxTest, EnterWithTheListShowingChoosesItsFocusedStock) {
  TMainForm& main = MainForm();
  main.show();
  Type(main, "NAVER");
  ASSERT_TRUE(main.IsStockListFormShowing());
  // Down moves the focus to a stock in the filtered list, and Return then takes that stock instead
  // of resolving the typed text.
  Key(main, Qt::Key_Down);
  Key(main, Qt::Key_Return);
  EXPECT_FALSE(main.IsStockListFormShowing());
  EXPECT_EQ(main.StockCode(), "035420");
  EXPECT_NE(ChartOf("035420"), nullptr);
}

TEST_F(MainStockBoxTest, EnterResolvesANameAndTheMagnifierLeavesTheHistoryAlone) {
  TMainForm& main = MainForm();
  main.show();
  Type(main, "NAVER");
  ASSERT_TRUE(main.IsStockListFormShowing());
  // Escape closes the list but leaves the text in the box. The following Return therefore has to
  // resolve the name itself.
  Key(main, Qt::Key_Escape);
  EXPECT_FALSE(main.IsStockListFormShowing());
  Key(main, Qt::Key_Return);
  EXPECT_EQ(main.StockCode(), "035420");
  EXPECT_EQ(main.StockCodeMRU(), std::vector<std::string>{"035420"});

  // Text that is neither a code nor a name does nothing.
  main.StockComboBox()->lineEdit()->clear();
  Type(main, "아무것도");
  Key(main, Qt::Key_Escape);
  Key(main, Qt::Key_Return);
  EXPECT_EQ(main.StockCode(), "035420");

  main.StockComboBox()->lineEdit()->clear();
  Type(main, "LG전자");
  Key(main, Qt::Key_Escape);
  // The magnifier opens a chart for the typed stock, while the main window's own code and history
  // stay at 035420.
  main.findChild<QPushButton*>("SearchStockButton")->click();
  EXPECT_NE(ChartOf("066570"), nullptr);
  EXPECT_EQ(main.StockCode(), "035420");
  EXPECT_EQ(main.StockCodeMRU(), std::vector<std::string>{"035420"});
}

TEST_F(MainStockBoxTest, TheMainWindowHandsDayCandlesAndLinksToTheChartWindows) {
  // The window is made for its subscriptions: it passes the two messages below on to the chart
  // windows.
  MainForm();
  platform::TMessageManager& manager = platform::TMessageManager::DefaultManager();
  manager.SendMessage(nullptr, TMsgStockLink("066570"));
  TChartForm* chart = ChartOf("066570");
  ASSERT_NE(chart, nullptr);
  // The link gives a chart window its code without showing it. It appears when the day candles for
  // that code arrive.
  EXPECT_FALSE(chart->isVisible());
  const TJsonArray candles = TJsonArray::array(
      {TJsonArray::array({platform::DateTimeToUnix(platform::Date()), 1, 2, 1, 2, 10, 0})});
  manager.SendMessage(nullptr, TMsgDayCandles("066570", "LG전자", candles));
  EXPECT_TRUE(chart->isVisible());
  EXPECT_NE(chart->ChartJsonText().find(R"("#":"066570")"), std::string::npos);
}

// The master came before the main window was made, as it does during the login: the window
// still takes the stocks for the messenger's links, and again when a new master arrives.
TEST_F(MainStockBoxTest, TheMastersStocksBecomeLinksOfTheMessengerAlsoWhenItCameFirst) {
  namespace SP = Shared::Module::StockParser;
  const auto links = [](const std::string& text) {
    std::vector<std::string> codes;
    std::string rewritten;
    SP::StockParser().Parse(text, rewritten,
                            [&](const SP::TStockInfoFound& found, const std::string&,
                                std::string&) { codes.push_back(found.StockCode); });
    // Sorted, so that the comparison does not depend on the order in which the parser finds the
    // stocks.
    std::sort(codes.begin(), codes.end());
    return codes;
  };
  MainForm();
  EXPECT_EQ(links("NAVER가 오르고 066570도 올랐다"), (std::vector<std::string>{"035420", "066570"}));
  TJsonArray master = BoxMasterJA();
  master.push_back(TJsonArray::array({"005930", "삼성전자",
                                      TJsonArray::array({platform::Date(), 1, 1, 1, 1, 1, 0}), 1,
                                      100, 100, 130, 70, 0, 0, 0, 0, 0}));
  // Loading a second master must make the existing main window pass the stocks on again; otherwise
  // the added 005930 would stay unknown to the parser.
  ASSERT_TRUE(StockItems().FromJA(master));
  EXPECT_EQ(links("삼성전자를 샀다"), std::vector<std::string>{"005930"});
}

}  // namespace
