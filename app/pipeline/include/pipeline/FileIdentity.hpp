// What tells a file from another one put at the same path since: its device and inode, its
// size and its modification time.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace pipeline {

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;  // nanoseconds since the epoch
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`, links followed; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const QString& path);

}  // namespace pipeline
