// Setting the desktop wallpaper through the running desktop's own tool. The picture is first
// copied into a private folder, so the wallpaper survives the caller removing its file; the
// tool is started with an argument vector. A desktop of another name is asked through the
// desktop portal; where no desktop session runs, nothing happens.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tool_runner.hpp"

namespace quarvo::utility {

enum class Desktop { None, Gnome, Cinnamon, Mate, Kde, Xfce, Portal };

// The desktop named by an XDG_CURRENT_DESKTOP value (a ":"-separated list, first known name
// wins, case ignored): the portal when it names only other desktops, none when it is empty.
Desktop detectDesktop(std::string_view currentDesktop);

// "file://" and the absolute path with every byte outside [A-Za-z0-9-._~/] percent-encoded.
std::string fileUri(std::string_view absolutePath);

// Points the desktop at `picture` (an absolute path) with its tools; true when the tool
// reported success.
bool applyWallpaper(Desktop desktop, const std::string& picture, const ToolRunner& run);

// Corvalent/Tessaly/Wallpaper in $XDG_DATA_HOME (~/.local/share when that is unset or
// relative), created with mode 0700; nothing when it cannot be made private.
std::optional<std::filesystem::path> privateWallpaperFolder();

// A copy of the regular file `source` in `folder` named "wallpaper-<unique>[.ext]" (mode
// 0600); nothing when the source is not a readable regular file of at most 256 MiB.
std::optional<std::filesystem::path> copyIntoFolder(const std::string& source,
                                                    const std::filesystem::path& folder);

// The whole operation for the desktop named by the environment: copy, apply, then remove the
// older copies (or the new one when the desktop refused it).
bool setDesktopWallpaper(const std::string& source, const ToolRunner& run);

}  // namespace quarvo::utility
