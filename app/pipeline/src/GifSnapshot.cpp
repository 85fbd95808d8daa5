#include "pipeline/GifSnapshot.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "descriptor_path/descriptor_path.hpp"

namespace pipeline {
namespace {

using shell::FileDescriptor;

// The codec reads GIF files up to this size.
constexpr int64_t kMaxGifBytes = int64_t{1} << 30;
constexpr size_t kChunkBytes = size_t{1} << 20;

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// Copies `from`, from its start to its end, into `to`; false past the size cap or on a
// failure. Read at offsets: a descriptor's path shares that descriptor's offset.
bool CopyToEnd(int from, int to) {
    std::vector<char> chunk(kChunkBytes);
    int64_t copied = 0;
    for (;;) {
        const ssize_t got = descriptor_path::ReadAt(from, chunk.data(), chunk.size(), copied);
        if (got == 0) {
            return true;
        }
        copied += got;
        if (got < 0 || copied > kMaxGifBytes ||
            !WriteAll(to, chunk.data(), static_cast<size_t>(got))) {
            return false;
        }
    }
}

}  // namespace

GifSnapshot GifSnapshot::Take(const QString& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; only a regular file is read.
    const FileDescriptor file(descriptor_path::Open(QFile::encodeName(path).toStdString(),
                                                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat info {};
    if (path.isEmpty() || !file.isOpen() || ::fstat(file.get(), &info) != 0 ||
        !S_ISREG(info.st_mode) || info.st_size > kMaxGifBytes) {
        return {};
    }
    GifSnapshot snapshot;
    snapshot.memory_ = FileDescriptor(::memfd_create("gif", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    constexpr int kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
    if (!snapshot.memory_.isOpen() || !CopyToEnd(file.get(), snapshot.memory_.get()) ||
        ::fcntl(snapshot.memory_.get(), F_ADD_SEALS, kSeals) != 0) {
        return {};
    }
    return snapshot;
}

QString GifSnapshot::path() const {
    return isTaken() ? QString::fromStdString(descriptor_path::Make(memory_.get())) : QString();
}

}  // namespace pipeline
