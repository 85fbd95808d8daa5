// The folder part of a file path, "/" separated. The name without its extension and the
// extension are shell::GetBaseName and shell::GetExtensionName.
#pragma once

#include <QString>

namespace pipeline {

// "/out/clip.gif" gives "/out"; "/clip.gif" gives "/"; "clip.gif" gives "".
QString ParentFolderName(const QString& path);
// The folder with a "/" at its end.
QString WithSeparator(const QString& folder);

}  // namespace pipeline
