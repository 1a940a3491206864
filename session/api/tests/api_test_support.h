/*
 * Gives the API tests a complete manager that talks to a broker server on the loopback. SetUp
 * resets the platform and the settings, points the manager at the server's ports and attaches the
 * script that answers; the host object records each callback for later checks. Tests start a
 * login, then run the loop with Until until the recorded state shows the outcome.
 */
#pragma once
// The API manager's tests: a recording host (the callback object), and a fixture with the
// loopback broker server answering by script, the manager's settings pointed at it, a virtual
// loop and a base folder.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/singletons.h"
#include "session/api/api_config.h"
#include "session/api/qzs_openapi_mng.h"
#include "session/decoders/auto_net_buffer.h"
#include "session/net/tests/net_test_support.h"
#include "session/net_buffer.h"
#include "testing/peers/brokerserver/login_phase.h"
#include "testing/run_until.h"
#include "testing/temp_folder.h"
#include "testing/virtual_loop.h"

namespace zvkapi_testing {

using zvknet_testing::Bytes;

struct Message {
  int code;
  std::u16string text;
  int windowId;
};

class RecordingHost : public IQZSOpenApiNotify {
 public:
  void OnLoginResult(int result) override {
    // Recorded before the hook runs, so a hook already sees this result in the list.
    loginResults.push_back(result);
    if (onLoginResult) onLoginResult();
  }
  void OnReceiveData(int trCode, CZvkNetBufferEx* buffer) override {
    // The bytes are copied, so a test can check them after the callback has returned and the
    // buffer is gone.
    data.push_back({trCode, Bytes(buffer->m_pData, buffer->m_pData + buffer->m_nLength)});
  }
  void OnReceiveRealData(CZvkAUTONetBuffer* object) override {
    realTypes.push_back(object->GetAutoType());
  }
  void OnReceiveMessage(int code, const char16_t* text, int windowId) override {
    messages.push_back({code, text, windowId});
  }
  std::vector<int> Codes() const {
    std::vector<int> codes;
    for (const Message& m : messages) codes.push_back(m.code);
    return codes;
  }
  bool Has(int code) const {
    for (const Message& m : messages)
      if (m.code == code) return true;
    return false;
  }

  std::function<void()> onLoginResult;
  std::vector<int> loginResults;
  std::vector<std::pair<int, Bytes>> data;
  std::vector<int> realTypes;
  std::vector<Message> messages;
};

class ApiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetForTesting();
    ApiConfig() = ZvkApiConfig{};
    ApiConfig().loginPort = server_.TrPort();
    // All three hosts are the loopback, so the login mode does not decide which machine a test
    // reaches.
    ApiConfig().realHost = ApiConfig().simulatedHost = ApiConfig().globalHost = "localhost";
    script_.Attach(server_);
    tavu_testing::LoginReplyFields reply;
    reply.netPort = server_.TrPort();
    reply.autoPort = server_.RealtimePort();
    script_.SetLoginReply(reply);
    manager_ = std::make_unique<CQZSOpenApiMng>();
    manager_->SetNotify(&host_);
    manager_->QZS_SetPath(platform::Utf8ToUtf16(base_.Path().string()));
  }
  void TearDown() override {
    // The manager goes first, while the loop, server and host that it uses still exist. The
    // responder is removed next, because script_ is destroyed before server_.
    manager_.reset();
    server_.SetResponder(nullptr);
    ApiConfig() = ZvkApiConfig{};
    platform::ResetForTesting();
  }
  template <class Condition>
  bool Until(Condition&& condition) {
    return tavu_testing::RunUntil(loop_.Loop(), condition);
  }
  // A password login on the simulated server of mode 4, through to OnLoginResult.
  bool LoginSimulated() {
    // A return of 2 means only that the login is under way; the outcome arrives through the host.
    // Any other value fails at once without waiting.
    return manager_->QZS_Login(u"user01", u"secret", u"", 4, 0) == 2 &&
           Until([&] { return !host_.loginResults.empty(); });
  }
  // Takes a code in its two halves, so 760100 is (760, 100). The result covers the packets
  // recorded so far, in their order, not just the latest.
  std::vector<tavu_testing::LoopbackBrokerServer::TClientPacket> PacketsOf(uint16_t high,
                                                                           uint16_t low) const {
    std::vector<tavu_testing::LoopbackBrokerServer::TClientPacket> found;
    for (auto& p : server_.Packets())
      if (p.High == high && p.Low == low) found.push_back(p);
    return found;
  }

  // The order matters: settings_ is built from base_'s path, and members are destroyed from the
  // last to the first, so the loop outlives everything here.
  tavu_testing::VirtualLoop loop_;
  tavu_testing::TempFolder base_;
  zvknet_testing::NetTestSettings settings_{base_.Path()};
  tavu_testing::LoopbackBrokerServer server_;
  tavu_testing::ScriptedBroker script_;
  RecordingHost host_;
  std::unique_ptr<CQZSOpenApiMng> manager_;
};

}  // namespace zvkapi_testing
