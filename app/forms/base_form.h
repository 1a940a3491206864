#pragma once
// TBaseForm: the base of the screen windows that show the state of the server connections. It
// adds one service, the text that tells the user that a connection is down. UI thread only.

#include <QWidget>

#include <string>

class TBaseForm : public QWidget {
 public:
  explicit TBaseForm(QWidget* parent = nullptr);

  // Empty while the data websocket and the data MQTT client are both connected; otherwise the
  // text of the first connection that is down.
  static std::string ServerStatusText();
  static std::string ServerStatusText(bool webSocketConnected, bool mqttConnected);
};
