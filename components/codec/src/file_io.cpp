#include "file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

#include "descriptor_path/descriptor_path.hpp"

namespace codec {
namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool closeChecked() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new file beside the destination under a fresh hidden name. The mode 0666 goes
// through the process umask, as for any newly created file.
int createTemporary(const std::string& path, std::string& temporary) {
    static std::atomic<uint32_t> counter{0};
    // Drawn once: a random source opened for every file costs more than the file's name.
    static const uint32_t processPart = std::random_device()();
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x%04x", processPart, counter++ & 0xFFFFu);
        temporary = folderOf(path) + "/.codec-tmp" + suffix;
        const int fd =
            descriptor_path::Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

std::optional<FileStamp> stampOf(const std::string& path) {
    struct stat info {};
    if (path.empty() || descriptor_path::Stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                     static_cast<int64_t>(info.st_size),
                     static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                         static_cast<int64_t>(info.st_mtim.tv_nsec)};
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path, int64_t maxBytes) {
    if (path.empty()) {
        return std::nullopt;
    }
    // Without O_NONBLOCK, opening a FIFO waits for a writer; anything but a regular file is
    // refused once it is open.
    FileDescriptor file(descriptor_path::Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > maxBytes) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    // From the start, whatever the offset of a descriptor that the path named.
    const ssize_t got = descriptor_path::ReadAt(file.get(), bytes.data(), bytes.size(), 0);
    // A file that shrank meanwhile keeps what is there; one that fails to read, nothing.
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
}

std::unique_ptr<MappedFile> MappedFile::map(const std::string& path, int64_t maxBytes) {
    if (path.empty()) {
        return nullptr;
    }
    FileDescriptor file(descriptor_path::Open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= 0 || info.st_size > maxBytes) {
        return nullptr;
    }
    // Unsealed, the file could shrink under the mapping (a read past its end would kill the
    // process) or change between two reads of the same bytes.
    constexpr int kNeededSeals = F_SEAL_SHRINK | F_SEAL_WRITE;
    const int seals = ::fcntl(file.get(), F_GET_SEALS);
    if (seals < 0 || (seals & kNeededSeals) != kNeededSeals) {
        return nullptr;
    }
    const auto size = static_cast<size_t>(info.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, file.get(), 0);
    if (data == MAP_FAILED) {
        return nullptr;
    }
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const uint8_t*>(data), size));
}

MappedFile::~MappedFile() {
    ::munmap(const_cast<uint8_t*>(data_), size_);
}

void MappedFile::release(size_t offset, size_t size) const {
    static const auto pageSize = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (offset >= size_) {
        return;
    }
    const size_t end = std::min(size_, offset + std::min(size, size_ - offset));
    // Whole pages only, so that bytes of the neighbouring data stay mapped.
    const size_t first = (offset + pageSize - 1) / pageSize * pageSize;
    const size_t last = end / pageSize * pageSize;
    if (first < last) {
        ::madvise(const_cast<uint8_t*>(data_) + first, last - first, MADV_DONTNEED);
    }
}

int writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (path.empty()) {
        return ENOENT;
    }
    if (path.back() == '/') {
        return EISDIR;
    }
    std::string temporary;
    FileDescriptor file(createTemporary(path, temporary));
    if (file.get() < 0) {
        return errno;
    }
    const bool written = writeAll(file.get(), bytes.data(), bytes.size()) && file.closeChecked();
    if (!written || descriptor_path::Rename(temporary, path) != 0) {
        const int error = errno;
        descriptor_path::Unlink(temporary);
        return error;
    }
    return 0;
}

}  // namespace codec
