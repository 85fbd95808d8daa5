// Parts of a file path, "/" separated: the folder holding it, the name without its last
// extension and that extension.
#pragma once

#include <QString>

namespace pipeline {

// "/out/clip.gif" gives "/out"; "/clip.gif" gives "/"; "clip.gif" gives "".
QString ParentFolderName(const QString& path);
// "/out/clip.tar.gz" gives "clip.tar"; ".hidden" gives "".
QString BaseName(const QString& path);
// "/out/clip.tar.gz" gives "gz"; "clip" gives "".
QString ExtensionName(const QString& path);
// The folder with a "/" at its end.
QString WithSeparator(const QString& folder);

}  // namespace pipeline
