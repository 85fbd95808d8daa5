/*
 * Works on an already open folder descriptor through the *at calls, so each name is resolved
 * inside that folder rather than through a path.
 */
#include "FolderEntries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace pipeline {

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
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(entries);  // closes the listing's descriptor too
    return names;
}

bool HoldsPlainFile(int folder, const char* name) {
    struct stat info {};
    // With AT_SYMLINK_NOFOLLOW a link is examined itself and is never a regular file, even when it
    // points at one.
    return ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

void DeleteIfPlainFile(int folder, const char* name) {
    if (HoldsPlainFile(folder, name)) {
        ::unlinkat(folder, name, 0);
    }
}

}  // namespace pipeline
