// The write time-out of the MQTT client against a broker that stops reading.

#include <gtest/gtest.h>

#include <string>

#include "app/client/mqtt_client_base.h"
#include "app/client/tests/mqtt_test_support.h"

namespace {

using namespace std::chrono_literals;

using MqttWriteTimeoutTest = mqtt_test::MqttTest;

TEST_F(MqttWriteTimeoutTest, APublishNotWrittenWithinTenSecondsGivesTheConnectionUp) {
  auto client = MakeClient<TMQTTClientBase>();
  std::string errors;
  client->SetOnError([&](TMQTTClientBase&, const std::string& error) { errors += error; });
  client->SetActive(true);
  ASSERT_TRUE(WaitConnected(*client));

  // A frozen broker reads nothing: once the socket buffers are full, writes wait.
  broker_.Pause();
  const std::string bulk(8 << 20, 'x');
  for (int i = 0; i < 4; ++i) client->Publish("t/bulk", bulk);
  Advance(9999ms);
  EXPECT_TRUE(errors.empty());
  Advance(1ms);
  // The publish also gets some real seconds before it counts as stalled. What the sockets'
  // buffers take in may count as written, and the watch then starts again for what waits:
  // steps of a tenth of a second let those ten seconds pass in a few real ones, on a busy
  // machine too.
  ASSERT_TRUE(WaitFor([&] {
    Advance(100ms);
    return !errors.empty();
  }));
  EXPECT_EQ(errors, "Write timed out");
  EXPECT_TRUE(WaitLogged("======>Error|ServerHost=127.0.0.1"));
  ASSERT_TRUE(WaitDisconnected(*client));

  // The watchdog brings the connection back once the broker reads again.
  broker_.Resume();
  Advance(5000ms);
  ASSERT_TRUE(WaitConnected(*client));
}

}  // namespace
