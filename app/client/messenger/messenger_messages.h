#pragma once
// The in-process messages of the messenger clients: sent synchronously through the default
// message manager on the user-interface thread; a message lives for its delivery, so listeners
// copy what they keep.

#include <string>
#include <utility>

#include "app/client/member_protocols.h"
#include "app/client/messenger/messenger_types.h"
#include "platform/message_manager.h"

// A message that carries two values.
template <class T1, class T2>
class TMessengerMessage2 : public platform::TMessageBase {
 public:
  TMessengerMessage2(T1 value1, T2 value2) : Value1(std::move(value1)), Value2(std::move(value2)) {}
  T1 Value1;
  T2 Value2;
};

// Every login answer of the messenger connection: the request and the answer.
class TMsgLogin : public TMessengerMessage2<Protocols::TLoginReq, Protocols::TLoginResp> {
 public:
  using TMessengerMessage2::TMessengerMessage2;
};

// The messenger connection is up; true when one existed before (a reconnect).
class TMsgMessengerConnected : public platform::TMessage<bool> {
 public:
  using TMessage::TMessage;
};

class TMsgMessengerDisconnected : public platform::TMessageBase {};

// A channel's message list was stored: company id and channel id.
class TMsgMessengerMsgListReceived : public TMessengerMessage2<std::string, std::string> {
 public:
  using TMessengerMessage2::TMessengerMessage2;
};

// A message was pushed: the push's channel id and the message.
class TMsgMessengerMsgAdded : public TMessengerMessage2<std::string, TMessengerMsg> {
 public:
  using TMessengerMessage2::TMessengerMessage2;
};

// A message was deleted from the store.
class TMsgMessengerMsgDelete : public platform::TMessage<TMessengerMsgDeleteResp> {
 public:
  using TMessage::TMessage;
};

// The pages' caches are to be emptied.
class TMsgMessengerClearCache : public platform::TMessageBase {};

// An icon address was found on the server: the pages that drew the default in its place while it
// was checked may draw it now.
class TMsgMessengerIconFound : public platform::TMessage<std::string> {
 public:
  using TMessage::TMessage;
};
