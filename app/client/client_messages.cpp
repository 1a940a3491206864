/*
 * Delivers a push notice as a local object that ends with the call, naming no sender.
 */
#include "app/client/client_messages.h"

void TMsgPush::SendMsg(std::string title, std::string bodyText, platform::TDateTime pushTime,
                       std::string groupName) {
  const TMsgPush message(std::move(title), std::move(bodyText), std::move(groupName), pushTime);
  platform::TMessageManager::DefaultManager().SendMessage(nullptr, message);
}
