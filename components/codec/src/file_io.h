// Reading whole files with a size cap and writing files so that a failure leaves nothing. A
// path that names a descriptor of this process ("/proc/self/fd/N", "/proc/self/fd/N/NAME") is
// reached through the descriptor, so that no /proc is needed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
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

// A whole regular file mapped for reading. Only a file sealed against shrinking and writing
// (a sealed memory file) is mapped: its bytes then stay readable and the same for as long
// as the mapping lives.
class MappedFile {
  public:
    // The mapping of a sealed file of 1 to maxBytes bytes; null for any other file.
    static std::unique_ptr<MappedFile> map(const std::string& path, int64_t maxBytes);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::span<const uint8_t> bytes() const { return {data_, size_}; }
    // Lets go of this process's pages that hold [offset, offset + size); reading them again
    // brings them back from the file.
    void release(size_t offset, size_t size) const;

  private:
    MappedFile(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    const uint8_t* data_;
    size_t size_;
};

// Writes bytes to a temporary file in the destination's folder and renames it over the
// destination: 0 when written, else the system's error number of the step that failed. On
// any failure the temporary file is removed and the destination is left as it was.
int writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace codec
