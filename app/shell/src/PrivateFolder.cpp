#include "shell/PrivateFolder.hpp"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace shell {

bool IsPrivateFolder(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && lstat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace shell
