// The program's look: one Qt style sheet in the Skin folder, set on the application, so that
// every window of the program wears it, a window opened later included, without code of its
// own.
#pragma once

#include <QString>

namespace shell {

// The style sheet's file in the Skin folder.
inline constexpr const char* kSkinStyleSheet = "Plumrose.qss";

// Reads the style sheet from the skin folder (ending in "/") and sets it on the
// application; the sheet names its pictures as "skin:<file>". False when the sheet cannot be
// read: the look stays as it was.
bool ApplySkinStyle(const QString& skinFolder);
// Drops the skin: every window goes back to the toolkit's own look.
void DropSkinStyle();

}  // namespace shell
