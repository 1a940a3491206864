#include "app/forms/market_charts/theme_screen.h"

#include <utility>

#include "app/forms/screens/stock_theme_form.h"

namespace market_charts {

namespace {

TOpenThemeScreen& OpenThemeScreenHook() {
  static TOpenThemeScreen hook;
  return hook;
}

}  // namespace

void OpenThemeScreen(const std::string& setId, const std::string& themeName) {
  if (const TOpenThemeScreen& hook = OpenThemeScreenHook()) {
    hook(setId, themeName);
    return;
  }
  StockThemeFormCore().ShowForm(setId, themeName);
}

void SetOpenThemeScreen(TOpenThemeScreen open) { OpenThemeScreenHook() = std::move(open); }

}  // namespace market_charts
