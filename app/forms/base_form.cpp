/*
 * Gives the screen windows their common font and turns the two connection states into one text, in
 * which a lost websocket hides a lost MQTT connection.
 */
#include "app/forms/base_form.h"

#include <QFont>

#include "app/client/mqtt_client.h"
#include "app/client/proto_client.h"

namespace {

constexpr char kDesignFontFamily[] = "Segoe UI";
constexpr int kDesignFontPixels = 12;

constexpr char kWebSocketDownText[] = "서버 접속 끊김";
constexpr char kRealtimeDownText[] = "실시간 서버 연결 끊김";

}  // namespace

TBaseForm::TBaseForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  QFont designFont(kDesignFontFamily);
  // A pixel size, unlike a point size, does not follow the screen's logical DPI.
  designFont.setPixelSize(kDesignFontPixels);
  setFont(designFont);
}

std::string TBaseForm::ServerStatusText() {
  return ServerStatusText(ProtoClient().IsConnected(), MQTTClient().IsConnected());
}

std::string TBaseForm::ServerStatusText(bool webSocketConnected, bool mqttConnected) {
  if (!webSocketConnected) return kWebSocketDownText;
  if (!mqttConnected) return kRealtimeDownText;
  return {};
}
