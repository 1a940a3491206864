#pragma once
// The message manager through which the data collections announce their changes.

#include "platform/message_manager.h"

inline platform::TMessageManager& Messages() { return platform::TMessageManager::DefaultManager(); }
