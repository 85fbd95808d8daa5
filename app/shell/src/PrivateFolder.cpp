/*
 * Opens folders that must belong to the current user and admit no one else, working through file
 * descriptors so that no path is looked up twice. OpenPrivateFolderAt opens or creates one level
 * under a parent descriptor, refuses symbolic links and other users' folders, and narrows the mode
 * to 0700. OpenPrivateFolderBelow walks each level of a path below an anchor that way. Failures
 * come back as a refusal text meant to follow the folder name.
 */
#include "shell/PrivateFolder.hpp"

#include <QFile>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace shell {

namespace {

// Why the opened folder cannot serve as the user's private folder, or null once it does.
const char* PrivateFolderRefusal(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return " cannot be opened.";
    }
    // Only the effective user's own folder is accepted.
    if (info.st_uid != ::geteuid()) {
        return " belongs to another user; it is not used.";
    }
    // A mode such as 0755 is reset to 0700 through the descriptor, while an exact 0700 is left
    // alone. A failed chmod refuses the folder.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        return " cannot be made private.";
    }
    return nullptr;
}

}  // namespace

bool IsPrivateFolder(const QString& path) {
    struct stat info {};
    // lstat does not follow a link, so a link to a folder fails. Group and other bits must all be
    // clear: 0700 and 0500 pass, but 0750 fails.
    return !path.isEmpty() && lstat(QFile::encodeName(path).constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}

PrivateFolderOpening OpenPrivateFolderAt(int parent, QByteArray name, bool create) {
    while (name.size() > 1 && name.endsWith('/')) {
        name.chop(1);  // with a trailing "/" the system would follow a link
    }
    // An existing entry is not an error; it is then opened and checked like any other.
    if (create && ::mkdirat(parent, name.constData(), 0700) != 0 && errno != EEXIST) {
        return {{}, " cannot be created."};
    }
    FileDescriptor folder(
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen()) {
        struct stat entry {};
        // A second look, without following links, only picks the refusal text.
        const bool link = ::fstatat(parent, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                          S_ISLNK(entry.st_mode);
        return {{}, link ? " is a symbolic link; it is not used." : " cannot be opened."};
    }
    if (const char* refusal = PrivateFolderRefusal(folder.get())) {
        return {{}, refusal};
    }
    return {std::move(folder), nullptr};
}

PrivateFolderOpening OpenPrivateFolderBelow(const QString& anchor, const QString& path) {
    QString bare = path;
    while (bare.size() > 1 && bare.endsWith('/')) {
        bare.chop(1);
    }
    const QString start = anchor.endsWith('/') ? anchor : anchor + '/';
    QStringList levels;
    QString opened;
    // For anchor "/home/u" and path "/home/u/a/b/", "/home/u/" is opened and then a and b are
    // checked one by one. "/tmp/x" gives "/tmp/" with level x, and a bare "x" gives "." with level
    // x.
    if (!anchor.isEmpty() && bare.startsWith(start) && bare.size() > start.size()) {
        opened = start;
        levels = bare.mid(start.size()).split('/', Qt::SkipEmptyParts);
    } else {
        const qsizetype cut = bare.lastIndexOf('/');
        opened = cut < 0 ? QStringLiteral(".") : bare.left(cut + 1);
        levels = {bare.mid(cut + 1)};
    }
    FileDescriptor folder(
        ::open(QFile::encodeName(opened).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        return {{}, " cannot be opened."};
    }
    for (const QString& level : levels) {
        PrivateFolderOpening next =
            OpenPrivateFolderAt(folder.get(), QFile::encodeName(level), false);
        if (next.refusal != nullptr) {
            return next;
        }
        // Each opened level becomes the parent of the next.
        folder = std::move(next.folder);
    }
    return {std::move(folder), nullptr};
}

}  // namespace shell
