/*
 * Splits a slash-separated path into its parent folder and adds a closing separator to a folder
 * name, working on the text alone without touching the file system.
 */
#include "pipeline/FileNames.hpp"

namespace pipeline {
namespace {

// The path without separators at its end, except a lone "/".
QString WithoutTrailingSeparators(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/')) {
        trimmed.chop(1);
    }
    return trimmed;
}

}  // namespace

// "/a/b/" trims to "/a/b" and gives "/a"; "/a" gives "/"; "a" and "/" give an empty name.
QString ParentFolderName(const QString& path) {
    const QString trimmed = WithoutTrailingSeparators(path);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    if (slash < 0 || trimmed == QStringLiteral("/")) {
        return {};
    }
    return slash == 0 ? QStringLiteral("/") : trimmed.left(slash);
}

QString WithSeparator(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

}  // namespace pipeline
