#pragma once
// Where a theme clicked in a tree map opens: the theme screen of its set, showing that theme.
// One function, so that every tree map opens themes alike. UI thread.

#include <functional>
#include <string>

namespace market_charts {

using TOpenThemeScreen =
    std::function<void(const std::string& setId, const std::string& themeName)>;

// Opens the theme screen of the set, focused on the theme.
void OpenThemeScreen(const std::string& setId, const std::string& themeName);
// Replaces what OpenThemeScreen does; empty restores it.
void SetOpenThemeScreen(TOpenThemeScreen open);

}  // namespace market_charts
