// Reading whole files with a size cap and writing files so that a failure leaves nothing. A
// path that names a descriptor of this process ("/proc/self/fd/N", "/proc/self/fd/N/NAME") is
// reached through the descriptor, so that no /proc is needed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace codec {

// What identifies one version of a file on disk. The same path may lead to another file of
// the same size and time (a descriptor's path names whatever that number holds now; a file
// replaced by a copy that kept its time), which its device and inode tell apart.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a regular file; empty for anything else (missing, directory, device).
std::optional<FileStamp> stampOf(const std::string& path);

// The bytes of a regular file of at most maxBytes; empty when it cannot be read whole.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, int64_t maxBytes);

// Writes bytes to a temporary file in the destination's folder and renames it over the
// destination: 0 when written, else the system's error number of the step that failed. On
// any failure the temporary file is removed and the destination is left as it was.
int writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace codec
