#pragma once
// The messages between the program and its embedded pages, on the in-process topics of
// PubSubMsgManEx(): TMsgApp2Web on App2Web (every page bridge runs the call in its page) and
// TMsgWeb2App on Web2App (a page called the program). Delivered synchronously on the sending
// thread; what a message refers to is valid during its delivery only.

#include <string>
#include <utility>

#include "app/foundation/json_types.h"
#include "platform/message_manager.h"

class TMsgApp2Web : public platform::TMessageBase {
 public:
  TMsgApp2Web(int cmd, std::string paramText) : Cmd(cmd), ParamText(std::move(paramText)) {}

  int Cmd;
  std::string ParamText;  // JSON text; empty stands for "{}"
};

class TMsgWeb2App : public platform::TMessageBase {
 public:
  TMsgWeb2App(int cmd, const TJsonObject* paramJO) : Cmd(cmd), ParamJO(paramJO) {}

  int Cmd;
  const TJsonObject* ParamJO;  // null when the page sent no parameter
};
