#pragma once
// How both engines read the library's notices: the AUTO id of a real-data notice and the text of
// a system notice. Pure functions of the notice; no state.

#include <string>

#include "platform/message_windows.h"

namespace OpenApi::Libs::Quorel::Lib {

// The AUTO id of a real-data notice's block: UTF-16 (the library is initialised for Unicode),
// at most 26 characters from byte 12, trimmed.
std::string ReadRealDataAutoId(const void* ANoticeBlock);
// The text of a system notice (26 to 35) as the library announces it; empty for other codes.
const char* SystemMessageText(platform::WPARAM ACode);

}  // namespace OpenApi::Libs::Quorel::Lib
