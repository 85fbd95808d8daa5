// Whether a folder is the user's own private folder.
#pragma once

#include <QString>

namespace shell {

// True when the path is a real folder (not a link to one) that belongs to the running user
// and that neither its group nor other users may read, write or enter.
bool IsPrivateFolder(const QString& path);

}  // namespace shell
