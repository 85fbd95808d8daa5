// The start-up splash and the getting-started hint, shown on the main window's popups.
#pragma once

class QWidget;

namespace shell {

class PopupControl;

inline constexpr int kSplashWidth = 579;
inline constexpr int kSplashHeight = 403;
inline constexpr int kTagWidth = 360;
inline constexpr int kTagHeight = 112;
inline constexpr int kPopupDisplayTimeMs = 5000;

// Writes the splash artwork to the Temp folder as "tmp0001.png", shows it in the middle of
// the screen for five seconds and deletes the file again. Shows nothing when the artwork
// cannot be written or read.
void ShowSplash(PopupControl& popup);

// Shows "img_tag_gettingstarted.png" of the Skin folder for five seconds, its top-left
// corner 80 pixels right of and 125 pixels below the main window's. Shows nothing when the
// image is missing.
void ShowGettingStartedTag(PopupControl& popup, const QWidget& mainWindow);

}  // namespace shell
