// The main window as a real widget: hotkeys from other windows, the partner-expert menu, the
// messenger alarm rules, the reopening after the start, the close order against the loopback
// application server, and the bar with and without the experts button.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/client/client_messages.h"
#include "app/client/messenger/messenger_settings.h"
#include "app/client/messenger/messenger_messages.h"
#include "app/client/messenger/messenger_types.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/form_registry.h"
#include "app/forms/main_form.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/data/shared_data_items.h"
#include "app/foundation/data/user_info.h"
#include "app/foundation/my_settings.h"
#include "platform/dialogs.h"
#include "platform/message_manager.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/qt_app.h"
#include "testing/run_until.h"

namespace {

namespace SDI = Shared::Data::Items;

// Screens are bound to recorders, so opening one appends a text such as "TTopPicksForm(E1)" to
// calls_ instead of building the window. Messages are sent straight through the message manager,
// and the tests read calls_ right afterwards.
class MainFormTest : public forms_test::FormsTest {
 protected:
  MainFormTest() {
    dialogs_ = std::make_shared<platform::HeadlessDialogs>();
    platform::SetDialogs(dialogs_);
    forms_test::BindRecordingScreens(calls_);
  }
  ~MainFormTest() override {
    // The messenger test installs a player that counts into a local variable of the test. That
    // variable is gone by now, so the player may not stay behind.
    SetSettingsSoundPlayer({});
    platform::SetDialogs(nullptr);
  }

  // Takes the expert ids as one comma-separated text, such as "E2,E1"; an empty text makes a user
  // without experts. Tests call it before MainForm(), so the window is built for that user.
  void SetUser(const std::string& expIds) {
    TUserInfoData user;
    user.UserId = "user1";
    user.ExpId = expIds;
    ExtraDataCore().SetUserInfoData(user);
  }
  template <class M>
  static void Send(const M& message) {
    // Delivery happens inside this call, which lets the tests check the outcome without running
    // the loop.
    platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
  }
  bool Called(const std::string& call) const {
    return std::find(calls_.begin(), calls_.end(), call) != calls_.end();
  }

  std::shared_ptr<platform::HeadlessDialogs> dialogs_;
  std::vector<std::string> calls_;
};

TEST_F(MainFormTest, HotkeyPressedInAnotherWindowReachesItsActionWhileTheMainWindowIsEnabled) {
  TMainForm& form = MainForm();
  form.show();
  forms_test::FakeScreen other("TVPLogicForm", "VPLogicForm");
  other.show();
  QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  // The event is delivered to the other window and not to the main one, so the action can run only
  // if the main window also handles keys meant for other windows.
  QApplication::sendEvent(&other, &f2);
  EXPECT_EQ(calls_, std::vector<std::string>{"TSPLogicForm()"});
  QKeyEvent ctrlShiftF8(QEvent::KeyPress, Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
  QApplication::sendEvent(&other, &ctrlShiftF8);  // saves the open windows
  // The list holds the second name given to the FakeScreen, without the leading T. The main window
  // is open too but is not listed.
  EXPECT_EQ(MySettings().OpenFormsJA()->dump(), R"(["VPLogicForm"])");

  calls_.clear();
  form.setEnabled(false);
  // An event object keeps its accepted state after delivery, so a fresh one is used instead of
  // sending f2 again.
  QKeyEvent again(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(&other, &again);
  EXPECT_TRUE(calls_.empty());
}

TEST_F(MainFormTest, PartnerExpertMenuIsBuiltOnceAfterBothListsLoaded) {
  SetUser("E2,E1");
  TMainForm& form = MainForm();
  QMenu* menu = form.TopPicksPopupMenu();
  const int designEntries = static_cast<int>(menu->actions().size());
  ASSERT_EQ(designEntries, 6);

  // The user has E1 and E2, so E9 must not get a menu. E1 stands before E2 here although its name
  // sorts after E2's, which lets the order check below tell sorting from list order. E2 alone has
  // a home address.
  SDI::ExpertExItems().FromJA(TJsonArray::parse(
      R"([["E1","나전문","",""],["E2","가전문","","","","https://home.example/e2"],["E9","타인","",""]])"));
  // Code 172 announces the expert list and 240, further down, the filter list. With one of the two
  // loaded the menu must still hold its six original entries.
  Send(TMsgCustomItemsLoaded(172));
  EXPECT_FALSE(form.IsKivoHTSPartnetMenusProcessed());
  EXPECT_EQ(menu->actions().size(), designEntries);

  // E1 has two filters with another expert's between them, so each submenu has to pick out its own
  // while keeping their order.
  SDI::KWFilterItems().FromJA(
      TJsonArray::parse(R"([["E1",7,"돌파","api"],["E2",8,"눌림","api"],["E1",9,"급등","api"]])"));
  Send(TMsgCustomItemsLoaded(240));
  ASSERT_TRUE(form.IsKivoHTSPartnetMenusProcessed());
  const QList<QAction*> partners = menu->actions();
  // The two partner entries take the place of the six original ones; they are not added to them.
  // This has to be an ASSERT because both are indexed below.
  ASSERT_EQ(partners.size(), 2);  // ordered by the expert's name
  EXPECT_EQ(partners[0]->text().toStdString(), "가전문 전문가");
  EXPECT_EQ(partners[1]->text().toStdString(), "나전문 전문가");
  auto captions = [](QAction* partner) {
    std::vector<std::string> texts;
    for (QAction* item : partner->menu()->actions()) {
      texts.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    }
    return texts;
  };
  EXPECT_EQ(captions(partners[0]), (std::vector<std::string>{"파트너 브리핑", "TOP공략주",
                                                             "종목압축", "눌림", "-", "파트너 홈"}));
  EXPECT_EQ(captions(partners[1]), (std::vector<std::string>{"파트너 브리핑", "TOP공략주",
                                                             "종목압축", "돌파", "급등", "-"}));
  // The default action is the last entry, which for E2 is the home item behind the separator. E1
  // has no home address, so its menu ends with the separator itself.
  EXPECT_EQ(partners[0]->menu()->defaultAction(), partners[0]->menu()->actions().back());

  // A second load changes nothing; the items open their screens for their expert.
  Send(TMsgCustomItemsLoaded(172));
  // This compares action pointers, so a menu rebuilt with the same texts would fail as well.
  EXPECT_EQ(menu->actions(), partners);
  // Entry 1 of E1's menu opens the top picks, entry 2 the stock list, and entry 3 is the filter
  // 돌파. Three triggers therefore leave two calls.
  partners[1]->menu()->actions()[1]->trigger();
  partners[1]->menu()->actions()[2]->trigger();
  partners[1]->menu()->actions()[3]->trigger();  // a filter opens nothing
  EXPECT_EQ(calls_, (std::vector<std::string>{"TTopPicksForm(E1)", "TStockCompForm(E1)"}));
}

TEST_F(MainFormTest, MessengerMessagesPopUpAndSoundOnlyForTheUsersChannels) {
  SetUser("E1");
  std::filesystem::create_directories(program_.Path() / "res");
  // The content need not be playable, because the player set below counts calls instead of
  // playing.
  std::ofstream(program_.Path() / "res" / TMainForm::kMessengerSoundFile) << "RIFF";
  int sounds = 0;
  SetSettingsSoundPlayer([&](const std::filesystem::path&) { ++sounds; });
  // Company CP1 has rows for E1, for E7 and for itself without an expert, and CP2 has no row at
  // all. With E1 as the user's expert, this gives one followed channel, one from the same company
  // that is not followed, and one from another company.
  SDI::CPExpertItems().FromJA(TJsonArray::parse(
      R"([["CP1","E1","일전문","회사","",""],["CP1","E7","칠전문","회사","",""],["CP1","","","회사","",""]])"));
  bool showing = false;
  // The recording binding is copied and only its IsShowing is replaced, so opening the messenger
  // is still recorded. The lambda reads the showing variable by reference, which lets each row
  // switch it without binding again.
  TScreenBinding messenger = *FormRegistry().Binding("TMsgForm");
  messenger.IsShowing = [&](const std::string&) { return showing; };
  FormRegistry().Bind("TMsgForm", messenger);
  // The window has to exist to receive the messages, though the test does not use the reference
  // itself.
  TMainForm& form = MainForm();
  (void)form;

  struct Case {
    TMessengerMsgType type;
    const char* cpId;
    const char* chId;
    bool autoPopup;
    bool windowShowing;
    bool popsUp;
    bool sounds;
  };
  // A followed message sounds when it pops up or when the messenger is already showing. With the
  // popup off, a closed messenger gives neither, while a showing one gives the sound alone. A
  // channel that is not followed stays silent even with both switched on.
  const Case kCases[] = {
      {TMessengerMsgType::mtExpert, "CP1", "E7", true, true, false, false},  // not followed
      {TMessengerMsgType::mtExpert, "CP1", "E1", true, true, true, true},
      {TMessengerMsgType::mtExpert, "CP1", "E1", false, false, false, false},
      {TMessengerMsgType::mtExpert, "CP1", "E1", false, true, false, true},
      {TMessengerMsgType::mtMarketConditions, "CP2", "", true, true, false, false},  // other company
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.chId) + (c.autoPopup ? " popup" : "") +
                 (c.windowShowing ? " showing" : ""));
    calls_.clear();
    sounds = 0;
    showing = c.windowShowing;
    // Written before the message goes out, because the window decides during the delivery. It also
    // replaces what the previous row set for the same channel.
    MessengerSettings().SetAutoPopupEnabled(c.cpId, c.chId, c.autoPopup);
    TMessengerMsg msg;
    msg.InfoData.MsgType = c.type;
    msg.InfoData.CpId = c.cpId;
    msg.InfoData.ChId = c.chId;
    Send(TMsgMessengerMsgAdded(msg.InfoData.ChId, msg));
    EXPECT_EQ(!calls_.empty(), c.popsUp);
    if (c.popsUp) {
      EXPECT_EQ(calls_[0].rfind("TMsgForm([1,[\"CP1\",\"E1\"", 0), 0u) << calls_[0];
    }
    EXPECT_EQ(sounds, c.sounds ? 1 : 0);
  }
}

TEST_F(MainFormTest, LiveStreamChangesRaiseAToastOnlyForTheUsersLiveStreams) {
  SetUser("E1");
  TMainForm& form = MainForm();
  (void)form;
  // Only the opening callback is given. It keeps the whole argument, because the toast's content
  // is checked from it below.
  FormRegistry().Bind("TNotiPushForm",
                      {[this](const std::string& arg) { calls_.push_back("TNotiPushForm(" + arg + ")"); },
                       {}, {}, {}, {}});
  struct Case {
    const char* item;
    TItemChangeType change;
    bool toast;
  };
  // The sixth field is 0 for a live stream and 1 for a recorded one, and the second is the expert.
  // A toast needs an added item that is live and belongs to one of the user's experts; each later
  // row breaks at least one of these.
  const Case kCases[] = {
      {R"([5,"E1","u","오늘 방송","d",0,"일전문"])", TItemChangeType::icAdd, true},
      {R"([5,"E1","u","오늘 방송","d",1,"일전문"])", TItemChangeType::icUpdate, false},  // VOD
      {R"([5,"E1","u","오늘 방송","d",0,"일전문"])", TItemChangeType::icRemove, false},
      {R"([6,"E2","u","남의 방송","d",0,"이전문"])", TItemChangeType::icAdd, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.item);
    calls_.clear();
    const TJsonArray item = TJsonArray::parse(c.item);
    Send(TMsgCustomItemChange(246, "5", c.change, item));
    // An ASSERT, because calls_[0] is read below when a toast is expected.
    ASSERT_EQ(calls_.size(), c.toast ? 1u : 0u);
    if (!c.toast) continue;
    // The JSON is cut out of "TNotiPushForm(...)": 14 characters precede it and one parenthesis
    // follows. From a call 40 characters long, 25 are taken starting at position 14.
    TPushMsgInfo push;
    push.FromJson(calls_[0].substr(std::string("TNotiPushForm(").size(),
                                   calls_[0].size() - std::string("TNotiPushForm()").size()));
    EXPECT_EQ(push.MsgType, TPushMsgType::pmtLiveStream);
    EXPECT_EQ(push.Title, "[일전문] 라이브 방송");
    EXPECT_EQ(push.Msg, "오늘 방송");
    EXPECT_EQ(push.ExpId, "E1");
  }
}

TEST_F(MainFormTest, LastRunsWindowsReopenThreeSecondsAfterTheShowAndChartsTenLater) {
  *MySettings().OpenFormsJA() = TJsonArray::parse(R"(["SPLogicForm","IndexMChartForm"])");
  // The stored list has to be set before this, since the window takes it up after the start. Its
  // names lack the leading T that the screens' names in calls_ have.
  TMainForm& form = MainForm();
  form.show();
  // Ordinary windows are due at 3000 ms, so nothing may open at 2999. Chart windows wait a further
  // 10000 ms, which puts IndexMChartForm at 13000 ms after the show.
  AdvanceMs(2999);
  EXPECT_TRUE(calls_.empty());
  AdvanceMs(1);
  EXPECT_EQ(calls_, std::vector<std::string>{"TSPLogicForm()"});
  AdvanceMs(9999);
  EXPECT_EQ(calls_.size(), 1u);
  AdvanceMs(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"TSPLogicForm()", "TIndexMChartForm()"}));
}

TEST_F(MainFormTest, ClosingSavesTheOpenWindowsFirstThenLogsOutAtTheDataServer) {
  tavu_testing::LoopbackAppServer server;
  TServerSettings& settings = ServerSettings();
  settings.Host = "127.0.0.1";
  settings.DataWebSocketPort = server.Port();
  settings.MemberWebSocketPort = server.MemberPort();
  TMainForm& form = MainForm();
  form.show();
  // The logout checked at the end needs an open connection, and the window opens it in the
  // background after the ports above were set.
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [] { return ProtoClient().IsConnected(); }));
  // On the heap, because closing a window with WA_DeleteOnClose deletes it. The QPointer becomes
  // null when that happens, so it can still be asked afterwards.
  auto* other = new forms_test::FakeScreen("TSPLogicForm", "SPLogicForm");
  other->setAttribute(Qt::WA_DeleteOnClose);
  other->show();
  QPointer<QWidget> otherAlive(other);

  // This is the bar's close button. The main window deletes itself through the event loop, so the
  // deferred deletes must run before it can be found gone.
  form.findChild<QPushButton*>("PngSpeedButton1")->click();
  RunDeferredDeletes();
  EXPECT_EQ(ExistingMainForm(), nullptr);
  EXPECT_TRUE(otherAlive.isNull() || !otherAlive->isVisible());
  TMySettings reread;
  // The close also shuts the other window. If the list were written after that, it would be empty,
  // so finding the name here proves that saving comes first.
  EXPECT_EQ(reread.OpenFormsJA()->dump(), R"(["SPLogicForm"])");
  EXPECT_TRUE(reread.FormsJO()->contains("MainForm"));
  // The main window no longer exists at this point, so the logout frame has to get out without it.
  // The client may become inactive only after that.
  ASSERT_TRUE(tavu_testing::RunUntil(loop_.Loop(), [&] {
    for (const std::string& frame : server.Frames()) {
      if (frame.rfind("[354,", 0) == 0) return true;
    }
    return false;
  }));
  loop_.RunPending();
  EXPECT_FALSE(ProtoClient().Active());
}

TEST_F(MainFormTest, BarIsNarrowerWithoutTheExpertsButton) {
  // Each round makes its own window, because the layout follows the user set before the window is
  // made. The old one is deleted at the end of the round.
  for (const bool withExpert : {true, false}) {
    SCOPED_TRACE(withExpert);
    SetUser(withExpert ? "E1" : "");
    TMainForm& form = MainForm();
    form.show();
    QWidget* experts = form.ExpertsButton();
    const int expertsX = withExpert ? experts->x() : 0;
    const QImage bar = form.grab().toImage();
    if (withExpert) {
      EXPECT_EQ(form.width(), TMainForm::kClientWidth);
      EXPECT_TRUE(experts->isVisible());
      // Samples 4 pixels inside the left edge, clear of the caption. The second sample lies 10
      // pixels past the button's right edge, beyond the margin and already on the next button.
      EXPECT_TRUE(tavu_testing::PixelIs(bar, {expertsX + 4, 18}, QColor(0xFF, 0x4A, 0x4A),
                                        "experts button"));
      EXPECT_TRUE(tavu_testing::PixelIs(bar, {expertsX + experts->width() + 10, 18},
                                        QColor(0x18, 0x7C, 0xFF), "my menu after it"));
    } else {
      // The bar loses the button and the margin on both of its sides. A button 80 wide with
      // margins of 5 would make it 90 narrower.
      EXPECT_EQ(form.width(),
                TMainForm::kClientWidth - experts->width() - 2 * TMainForm::kButtonMargin);
      EXPECT_FALSE(experts->isVisible());
      QWidget* myMenu = form.findChild<QWidget*>("MyMenuButton");
      EXPECT_TRUE(tavu_testing::PixelIs(bar, {myMenu->x() + 4, 18}, QColor(0x18, 0x7C, 0xFF),
                                        "my menu in its place"));
    }
    // The last pixel column must still have the bar's colour, so the background has to follow the
    // width of each round.
    EXPECT_TRUE(tavu_testing::PixelIs(bar, {form.width() - 1, 1}, QColor(0xF5, 0xF6, 0xFA),
                                      "bar"));
    delete &form;
  }
}

// The bar's picture buttons are seen: each paints its picture, dark on the bar's light colour,
// centred on the button.
TEST_F(MainFormTest, PictureButtonsOfTheBarShowTheirPictures) {
  TMainForm& form = MainForm();
  form.show();
  // Widget coordinates are used as image pixels below, which holds for a device pixel ratio of 1.
  const QImage bar = form.grab().toImage();
  for (const char* name :
       {"SearchStockButton", "NoticeViewButton", "PngSpeedButton2", "PngSpeedButton1"}) {
    SCOPED_TRACE(name);
    auto* button = form.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull());
    const QRect r(button->mapTo(&form, QPoint(0, 0)), button->size());
    int dark = 0;
    int darkInMiddle = 0;
    // Trims a quarter from each side: a 24 by 24 button leaves the 12 by 12 square in its centre.
    // A picture drawn in a corner would give dark pixels but none in here.
    const QRect middle = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence <= and
    // not <.
    for (int y = r.top(); y <= r.bottom(); ++y) {
      for (int x = r.left(); x <= r.right(); ++x) {
        // The bar's own colour has a grey value of about 246, so pixels below 160 belong to the
        // picture.
        if (qGray(bar.pixel(x, y)) >= 160) continue;
        ++dark;
        if (middle.contains(x, y)) ++darkInMiddle;
      }
    }
    // An icon that is not null can still paint nothing visible, so the drawn pixels are counted as
    // well.
    EXPECT_GE(dark, 6);
    EXPECT_GT(darkInMiddle, 0);
  }
  delete &form;
}

}  // namespace
