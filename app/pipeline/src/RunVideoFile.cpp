/*
 * Keeps one expected video path so an unfinished file can be deleted. Expect stores the path only
 * when PathIsTaken is false, Keep forgets it, and RemoveUnfinished unlinks it only when it is a
 * regular file.
 */
#include "pipeline/RunVideoFile.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "pipeline/OutputFile_Mods.hpp"

namespace pipeline {

void RunVideoFile::Expect(const QString& path) {
    path_ = PathIsTaken(path) ? QString() : path;
}

void RunVideoFile::Keep() {
    path_.clear();
}

void RunVideoFile::RemoveUnfinished() {
    if (path_.isEmpty()) {
        return;
    }
    const QByteArray native = QFile::encodeName(path_);
    struct stat info {};
    if (::lstat(native.constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::unlink(native.constData());
    }
    path_.clear();
}

}  // namespace pipeline
