/*
 * Checks how TServerSettings is read from JSON and how portal page addresses are built from it.
 * FromJO judges each member separately: a value of the right type and range is taken, and
 * otherwise the default stays. PortalPageURL then combines the configured host with a stock code.
 */
#include "app/client/server_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/client/page_urls.h"

namespace {

TEST(ServerSettingsTest, AbsentOrBadMembersKeepTheDefaults) {
  struct Case {
    const char* server;
    const char* host;
    uint16_t dataPort, mqttPort, memberPort, httpPort;
  };
  // Ports are whole numbers from 1 to 65535, so 0, -1, 65536, 8081.5 and the string "9000" are
  // refused. One bad member does not spoil the others: in the last row Host and HttpPort fall back
  // while MQTTPort 65535 is kept. A document that is not an object counts as one without members.
  const Case kCases[] = {
      {R"(null)", "localhost", 8080, 8082, 19020, 80},
      {R"([1,2])", "localhost", 8080, 8082, 19020, 80},
      {R"({})", "localhost", 8080, 8082, 19020, 80},
      {R"({"Host":"127.0.0.1","DataWebSocketPort":41001,"MQTTPort":41002,
           "MemberWebSocketPort":41003,"HttpPort":41004})",
       "127.0.0.1", 41001, 41002, 41003, 41004},
      {R"({"Host":"","MQTTPort":0,"HttpPort":65536,"DataWebSocketPort":"9000",
           "MemberWebSocketPort":-1})",
       "localhost", 8080, 8082, 19020, 80},
      {R"({"Host":7,"HttpPort":8081.5,"MQTTPort":65535})", "localhost", 8080, 65535, 19020, 80},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.server);
    const TServerSettings s = TServerSettings::FromJO(TJsonObject::parse(c.server));
    EXPECT_EQ(s.Host, c.host);
    EXPECT_EQ(s.DataWebSocketPort, c.dataPort);
    EXPECT_EQ(s.MQTTPort, c.mqttPort);
    EXPECT_EQ(s.MemberWebSocketPort, c.memberPort);
    EXPECT_EQ(s.HttpPort, c.httpPort);
  }
}

}  // namespace

TEST(ServerSettingsTest, TheMQTTMessageLimitIsTakenWithinItsRange) {
  struct Case {
    const char* server;
    size_t limit;
  };
  // The default is 64 << 20, or 67108864 bytes. The lower bound is inclusive, as 1024 is taken and
  // 1023 is not. 268435456, which is 256 << 20, is already too large and gives the default rather
  // than being cut down to a maximum.
  const Case kCases[] = {
      {R"({})", size_t{64} << 20},
      {R"({"MQTTMaxMessageBytes":1048576})", 1048576},
      {R"({"MQTTMaxMessageBytes":1024})", 1024},
      {R"({"MQTTMaxMessageBytes":1023})", size_t{64} << 20},
      {R"({"MQTTMaxMessageBytes":268435456})", size_t{64} << 20},
      {R"({"MQTTMaxMessageBytes":"1048576"})", size_t{64} << 20},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.server);
    EXPECT_EQ(TServerSettings::FromJO(TJsonObject::parse(c.server)).MQTTMaxMessageBytes, c.limit);
  }
}

TEST(ServerSettingsTest, TheChartHostIsTakenAsGivenAndEmptyWithoutOne) {
  EXPECT_EQ(TServerSettings::FromJO(TJsonObject::parse(R"({"ChartHost":"http://charts:8088"})"))
                .ChartHost,
            "http://charts:8088");
  // A number is not turned into text; the host stays empty, the same as when it is absent.
  EXPECT_EQ(TServerSettings::FromJO(TJsonObject::parse(R"({"ChartHost":5})")).ChartHost, "");
  EXPECT_EQ(TServerSettings::FromJO(TJsonObject::object()).ChartHost, "");
}

TEST(ServerSettingsTest, PortalPagesTakeTheCodeOnTheConfiguredHost) {
  EXPECT_EQ(TServerSettings::FromJO(TJsonObject::parse(R"({"PortalHost":"https://portal:8443"})"))
                .PortalHost,
            "https://portal:8443");
  EXPECT_EQ(TServerSettings::FromJO(TJsonObject::parse(R"({"PortalHost":[]})")).PortalHost, "");

  // The settings are shared by the whole process, so they are put back at the end. EXPECT does not
  // leave the test on failure, so the last line is still reached.
  const TServerSettings saved = ServerSettings();
  struct Case {
    const char* host;
    TPortalPage page;
    const char* code;
    const char* url;
  };
  // In the code "00&x=1 #" the characters &, =, space and # become %26, %3D, %20 and %23. Without
  // a code or a host the result is an empty string and not a partial address.
  const Case kCases[] = {
      {"https://portal", TPortalPage::ppDisclosure, "005930",
       "https://portal/item/dart.naver?code=005930"},
      {"https://portal", TPortalPage::ppNews, "005930",
       "https://portal/item/news.naver?code=005930"},
      {"https://portal", TPortalPage::ppBoard, "005930",
       "https://portal/item/board.naver?code=005930"},
      // A code is a query value, never more of the address.
      {"https://portal", TPortalPage::ppNews, "00&x=1 #",
       "https://portal/item/news.naver?code=00%26x%3D1%20%23"},
      {"https://portal", TPortalPage::ppNews, "", ""},
      {"", TPortalPage::ppNews, "005930", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    ServerSettings().PortalHost = c.host;
    EXPECT_EQ(PortalPageURL(c.page, c.code), c.url);
  }
  ServerSettings() = saved;
}
