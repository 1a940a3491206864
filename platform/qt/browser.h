#pragma once
// Opens web addresses in the user's browser. Only http and https addresses with a host are handed
// on (platform::IsWebAddress); files, scripts and other schemes are refused.

#include <string_view>

namespace platform::qt {

// False when the address is refused or no browser could be started. GUI thread.
bool OpenInBrowser(std::string_view url);

}  // namespace platform::qt
