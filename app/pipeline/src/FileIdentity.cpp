/*
 * Describes a file by the device and inode it sits on, its size, and its last modification time in
 * nanoseconds, following links as stat does; an empty or unreadable path gives nothing.
 */
#include "pipeline/FileIdentity.hpp"

#include <sys/stat.h>

#include <QFile>

namespace pipeline {

std::optional<FileIdentity> IdentityOf(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    constexpr int64_t kNsPerSecond = 1000000000;
    return FileIdentity{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                        static_cast<int64_t>(info.st_size),
                        static_cast<int64_t>(info.st_mtim.tv_sec) * kNsPerSecond +
                            static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace pipeline
