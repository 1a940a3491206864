#pragma once
// The tray's own pictures: the logo above its texts and the program icon, drawn in code.

#include <QIcon>
#include <QPixmap>

namespace tray::ui {

inline constexpr int kLogoWidth = 96;
inline constexpr int kLogoHeight = 40;

QPixmap TrayLogo();
QIcon TrayIcon();

}  // namespace tray::ui
