// Whether a folder is the user's own private folder.
#pragma once

#include <QByteArray>
#include <QString>

#include "shell/FileDescriptor.hpp"

namespace shell {

// True when the path is a real folder (not a link to one) that belongs to the running user
// and that neither its group nor other users may read, write or enter.
bool IsPrivateFolder(const QString& path);

// What opening a private folder gave: the folder held open, or why it is not used (a text
// that follows the folder's name, such as " is a symbolic link; it is not used.").
struct PrivateFolderOpening {
    FileDescriptor folder;
    const char* refusal = nullptr;
};

// Opens `name` in the open folder `parent` (AT_FDCWD: `name` is a path) without following a
// link at its last part, and makes sure on the opened folder that it is the user's own
// private folder: a real folder of the running user's, set to 0700 when it is open to
// others. With `create`, a missing folder is made first (0700).
PrivateFolderOpening OpenPrivateFolderAt(int parent, QByteArray name, bool create);

// Opens the existing private folder `path` one level at a time from `anchor`: the anchor is
// opened as it is named (it and the folders above it are the user's own business), then every
// level below it inside the one opened before, each as OpenPrivateFolderAt checks it, so that
// no level can be a link or another user's folder. When `path` does not lie below `anchor`,
// only its last level is checked.
PrivateFolderOpening OpenPrivateFolderBelow(const QString& anchor, const QString& path);

}  // namespace shell
