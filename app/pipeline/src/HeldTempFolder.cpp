#include "pipeline/HeldTempFolder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pipeline/VideoArguments.hpp"
#include "shell/Folders.hpp"
#include "shell/PrivateFolder.hpp"

namespace pipeline {
namespace {

// Deletes the entry when it is a regular file; a link is never followed, and one put in the
// file's place after the check is removed itself, never what it leads to.
void DeleteIfPlainFile(int folder, const char* name) {
    struct stat info {};
    if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
        ::unlinkat(folder, name, 0);
    }
}

// The names in the folder, read through a descriptor of their own (reading the held one
// would move its position).
std::vector<std::string> EntryNames(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return {};
    }
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return {};
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(entries)) {
        names.emplace_back(entry->d_name);
    }
    ::closedir(entries);  // closes the listing's descriptor too
    return names;
}

}  // namespace

HeldTempFolder::HeldTempFolder(const QString& path, const QString& anchor) {
    if (!path.isEmpty()) {
        folder_ = shell::OpenPrivateFolderBelow(anchor, path).folder;
    }
}

HeldTempFolder HeldTempFolder::ProgramTemp() {
    return HeldTempFolder(shell::Folders().TempFolder, shell::Folders().DataHome);
}

QString HeldTempFolder::reachingPath() const {
    return QStringLiteral("/proc/self/fd/%1/").arg(folder_.get());
}

QString HeldTempFolder::frameFilePath(int64_t n) const {
    if (!isOpen()) {
        return {};
    }
    return reachingPath() + QString::number(n) + QStringLiteral(".bmp");
}

QString HeldTempFolder::frameInputPattern() const {
    return isOpen() ? FrameInputPattern(reachingPath()) : QString();
}

void HeldTempFolder::deleteFrameFiles(int32_t first, int32_t last) const {
    if (!isOpen()) {
        return;
    }
    for (int64_t n = first; n <= last; ++n) {
        DeleteIfPlainFile(folder_.get(), (std::to_string(n) + ".bmp").c_str());
    }
}

void HeldTempFolder::deleteAllFiles() const {
    if (!isOpen()) {
        return;
    }
    for (const std::string& name : EntryNames(folder_.get())) {
        DeleteIfPlainFile(folder_.get(), name.c_str());
    }
}

}  // namespace pipeline
