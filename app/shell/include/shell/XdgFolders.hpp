// The user's XDG folders as the program reads them: the base folders by their variables and
// the user folders (videos, documents, desktop) by their entries in user-dirs.dirs.
#pragma once

#include <QString>

namespace shell {

// The base folder an XDG variable names, without a trailing "/": its value when that is an
// absolute path, else defaultBelowHome in the home folder; empty when a relative, empty or
// unset variable has no default (see com::xdg::baseFolder).
QString XdgBaseFolder(const char* variable, const char* defaultBelowHome = "");

// The user folder of a user-dirs.dirs key ("VIDEOS" for the line XDG_VIDEOS_DIR=...), read
// from the configuration folder's user-dirs.dirs: an entry "$HOME/..." or "/...", the last
// one counting. An entry of any other form (a relative path) is not used. Without a usable
// entry it is defaultName in the home folder.
QString XdgUserFolder(const QString& key, const QString& defaultName);

}  // namespace shell
