#include "session/api/login_sequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/text.h"
#include "session/api/api_context.h"
#include "session/api/tests/api_test_support.h"
#include "session/net/net_mng_ctrl.h"

namespace {

using tavu_testing::LoopbackBrokerServer;
using zvkapi_testing::Bytes;
using zvkapi_testing::RecordingHost;

// Which frames the login sequence takes before the request routing sees them: only those of the
// login connection's window while it is open, and its error replies only before the session.
TEST(LoginSequenceTest, TakesOnlyLoginPhaseFrames) {
  tavu_testing::VirtualLoop loop;
  tavu_testing::TempFolder base;
  zvknet_testing::NetTestSettings settings{base.Path()};
  struct Case {
    const char* name;
    int32_t windowId;
    bool loginConnection;
    int32_t sessionReady;
    uint8_t kind, result;
    bool taken;
    int notice;  // the notice that the host is given, 0 for none
  };
  // Result 127 is the error reply that shows no box: its server text becomes a notice.
  const Case kCases[] = {
      {"other kind on the login window", 2, true, 0, 'x', 0, false, 0},
      {"confirmation on a session window", 5, true, 0, 'd', 0, false, 0},
      {"error before the session", 2, true, 0, 'x', 127, true, 114},
      {"error after the session started", 2, true, 1, 'x', 127, false, 0},
      {"no login connection", 2, false, 0, 'x', 127, false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    zvkapi::CApiContext context;
    RecordingHost host;
    context.m_pNotify = &host;
    context.m_bSessionReady = c.sessionReady;
    if (c.loginConnection) context.m_pLoginNetMng = std::make_unique<CZvkNetMngCtrlEx>();
    zvkapi::CLoginSequence login(context);

    Bytes body{c.kind, c.result};
    const std::string text = "[YYY] closed for maintenance";
    body.insert(body.end(), text.begin(), text.end());
    const Bytes frame = LoopbackBrokerServer::Frame(0x7FF2, 0, c.windowId, 0, body);
    CZvkNetBufferEx buffer;
    buffer.SetData(frame.data(), static_cast<int32_t>(frame.size()));

    EXPECT_EQ(login.ReceiveLoginReply(buffer), c.taken);
    EXPECT_EQ(host.Codes(), c.notice == 0 ? std::vector<int>{} : std::vector<int>{c.notice});
    if (c.notice != 0) {
      EXPECT_EQ(host.messages[0].text, platform::Utf8ToUtf16(text));
      EXPECT_EQ(context.m_pLoginNetMng, nullptr);  // the failed login's connection is closed
    }
  }
}

}  // namespace
