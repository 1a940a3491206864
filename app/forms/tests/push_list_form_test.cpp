// The push list window against the loopback member websocket: the request as the signed-in
// user, a second show that asks again, the status bar with the data websocket down, the shown
// notice with its sender text, and the double click that opens the notice window.
#include <gtest/gtest.h>

#include <QLabel>
#include <QStatusBar>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/client/client_core.h"
#include "app/client/client_messages.h"
#include "app/client/jo_client_core.h"
#include "app/client/member_protocols.h"
#include "app/client/proto_client.h"
#include "app/client/server_settings.h"
#include "app/forms/push_list_form.h"
#include "app/forms/push_notice_form.h"
#include "app/forms/tests/forms_test_app.h"
#include "app/foundation/event_bus_ex.h"
#include "app/foundation/my_settings.h"
#include "app/views/push_list_vst.h"
#include "platform/date_time.h"
#include "platform/message_manager.h"
#include "platform/qt/virtual_tree.h"
#include "testing/peers/appserver/loopback_app_server.h"
#include "testing/run_until.h"

namespace {

class PushListFormTest : public forms_test::FormsTest {
 protected:
  PushListFormTest() {
    ServerSettings().Host = "127.0.0.1";
    ServerSettings().MemberWebSocketPort = server_.MemberPort();
    JOClientCore().SetActive(true);
    EXPECT_TRUE(Wait([] { return JOClientCore().IsConnected(); }));
  }
  ~PushListFormTest() override { JOClientCore().SetActive(false); }

  template <class Condition>
  bool Wait(Condition&& condition) {
    return tavu_testing::RunUntil(loop_.Loop(), std::forward<Condition>(condition));
  }
  // The user ids of the push-list requests so far.
  std::vector<std::string> Requests() const {
    std::vector<std::string> ids;
    for (const std::string& frame : server_.MemberFrames()) {
      const auto parsed = nlohmann::json::parse(frame, nullptr, false);
      if (!parsed.is_object() || parsed.value("c", 0) != 159) continue;
      const auto request = nlohmann::json::parse(parsed.value("t", "{}"), nullptr, false);
      ids.push_back(request.is_object() ? request.value("UserId", "?") : "?");
    }
    return ids;
  }

  tavu_testing::LoopbackAppServer server_;
};

TEST_F(PushListFormTest, RequestsAsTheSavedUserOnlyWhenNoUserIsSignedIn) {
  // Nobody signed in at the data server here: the saved id is the fallback, trimmed.
  MySettings().SetQuorelUserId(" saved01 ");
  PushListForm().ShowForm();
  ASSERT_TRUE(Wait([&] { return Requests().size() == 1; }));
  EXPECT_EQ(Requests(), std::vector<std::string>{"saved01"});
  // A second show brings the window forward and asks again; so does an arriving push.
  PushListForm().ShowForm();
  TMsgPush::SendMsg("t", "b", 0, "g");
  ASSERT_TRUE(Wait([&] { return Requests().size() == 3; }));
  EXPECT_TRUE(PushListForm().isVisible());
}

TEST_F(PushListFormTest, RequestsAsTheUserSignedInAtTheDataServerNotTheSavedOne) {
  MySettings().SetQuorelUserId("saved01");
  ServerSettings().DataWebSocketPort = server_.Port();
  server_.SetDataAnswer(290, [](const std::string&) {
    return std::vector<std::string>{R"([292,["kiwoom01","echo",1,0]])"};
  });
  ClientCore().SetActive(true);
  ASSERT_TRUE(Wait([] { return ProtoClient().IsConnected(); }));
  ClientCore().SendLoginReq("kiwoom01", "Lpw-5150", false);
  ASSERT_TRUE(Wait([] { return ClientCore().UserId() == "kiwoom01"; }));
  // Connected now: the status bar says so from the start.
  TPushListForm& form = PushListForm();
  EXPECT_EQ(form.findChild<QStatusBar*>("StatusBar")->currentMessage().toStdString(),
            "서버 접속 정상");
  form.ShowForm();
  ASSERT_TRUE(Wait([&] { return Requests().size() == 1; }));
  EXPECT_EQ(Requests(), std::vector<std::string>{"kiwoom01"});
  ClientCore().SetActive(false);
}

// A member server that has pushed nothing answers an empty list: the window lists no row.
TEST_F(PushListFormTest, AnEmptyAnswerListsNoRow) {
  int answers = 0;
  EventBusEx().Subscribe<Protocols::TRecvPushListResp>(
      this, [&](const TEventBusEx<Protocols::TRecvPushListResp>&) { ++answers; });
  TPushListForm& form = PushListForm();
  form.ShowForm();
  const bool answered = Wait([&] { return answers == 1; });
  EventBusEx().Unregister(this);
  ASSERT_TRUE(answered);
  auto* tree = form.findChild<platform::qt::TVirtualStringTree*>("PushListVST");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->RootNodeCount(), 0u);
  EXPECT_FALSE(form.ContentsPanel()->isVisibleTo(&form));
}

TEST_F(PushListFormTest, StatusBarTellsTheDataWebsocketIsDownUntilItConnects) {
  TPushListForm& form = PushListForm();
  auto* status = form.findChild<QStatusBar*>("StatusBar");
  EXPECT_EQ(status->currentMessage().toStdString(), "서버 접속 끊김");
  EXPECT_FALSE(form.ContentsPanel()->isVisibleTo(&form));
}

TEST_F(PushListFormTest, ChosenNoticeShowsBelowTheListAndADoubleClickOpensIt) {
  TPushListForm& form = PushListForm();
  form.show();
  TPushListRec row;
  row.DT = platform::EncodeDateTime(2026, 12, 16, 9, 5, 0, 0);
  row.GroupName = "전체 회원";
  row.Title = "점검";
  row.BodyText = "  본문 https://maker.test/a  ";
  struct Case {
    const char* group;
    const char* shown;
  };
  const Case kCases[] = {{"전체 회원", "전체"}, {"VIP 전체공지", "전체"}, {"파트너", "파트너"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.group);
    row.GroupName = c.group;
    form.ShowPushItem(row);
    EXPECT_EQ(form.findChild<QLabel*>("SenderLabel")->text().toStdString(), c.shown);
  }
  EXPECT_EQ(form.findChild<QLabel*>("DTLabel")->text().toStdString(), "2026-12-16 09:05");
  EXPECT_TRUE(form.ContentsPanel()->isVisible());
  EXPECT_GE(form.VSTPanel()->height(), TPushListForm::kListMinHeight);

  form.OpenPushItem(row);
  ASSERT_NE(ExistingPushNoticeForm(), nullptr);
  EXPECT_EQ(ExistingPushNoticeForm()->findChild<QLabel*>("SenderLabel")->text().toStdString(),
            "파트너");
  form.close();
  RunDeferredDeletes();
  EXPECT_TRUE(MySettings().FormsJO()->contains(TPushListForm::kFormName));
}

}  // namespace
