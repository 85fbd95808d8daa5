#include "output_sink.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "encoder/output_names.hpp"

namespace encoder::detail {
namespace {

constexpr int kBufferSize = 1 << 16;

// Gives `from` the name `to` unless something has that name: 0, or the errno (EEXIST when the
// name is taken).
int RenameWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // A file system that refuses the flag: a second link fails as well when the name is
    // taken, and then the unfinished name goes.
    if (::link(from, to) == 0) {
        ::unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) {
        return errno;
    }
    // Nor links (FAT, some network shares): the name is first taken by an empty file of our
    // own, which is all the rename then replaces.
    const int placeholder =
        ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (placeholder < 0) {
        return errno;
    }
    ::close(placeholder);
    if (::rename(from, to) != 0) {
        const int error = errno;
        ::unlink(to);
        return error;
    }
    return 0;
}

}  // namespace

std::filesystem::path UnfinishedNameBeside(const std::filesystem::path& output) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.part", std::random_device()());
    std::filesystem::path name = output;
    name.replace_filename("." + output.filename().string() + suffix);
    return name;
}

std::filesystem::path NameWithoutReplacing(const std::filesystem::path& unfinished,
                                           const std::filesystem::path& output) {
    const auto [origin, first] = OutputNameOrigin(output.filename().string());
    for (int index = first; index < kOutputNameChoices; ++index) {
        const std::filesystem::path name = output.parent_path() / OutputNameChoice(origin, index);
        const int error = RenameWithoutReplacing(unfinished.c_str(), name.c_str());
        if (error == 0) {
            return name;
        }
        if (error != EEXIST) {
            errno = error;
            return {};
        }
    }
    errno = EEXIST;
    return {};
}

Result<std::unique_ptr<OutputSink>> OutputSink::Create(const std::filesystem::path& unfinished,
                                                       std::int64_t byteLimit) {
    std::unique_ptr<OutputSink> sink(new OutputSink);
    sink->byteLimit_ = byteLimit;
    sink->tempPath_ = unfinished;
    // Never another file: a name that exists (made since the plan chose it) fails the run.
    sink->fd_ =
        ::open(unfinished.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (sink->fd_ < 0) {
        return Result<std::unique_ptr<OutputSink>>::Fail(std::strerror(errno));
    }
    if (!sink->Allocate()) {
        return Result<std::unique_ptr<OutputSink>>::Fail("out of memory");
    }
    return Result<std::unique_ptr<OutputSink>>::Ok(std::move(sink));
}

std::unique_ptr<OutputSink> OutputSink::Discarding() {
    std::unique_ptr<OutputSink> sink(new OutputSink);
    return sink->Allocate() ? std::move(sink) : nullptr;
}

bool OutputSink::Allocate() {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer == nullptr) {
        return false;
    }
    io_ = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &OutputSink::Write,
                             &OutputSink::Seek);
    if (io_ == nullptr) {
        av_free(buffer);
        return false;
    }
    return true;
}

OutputSink::~OutputSink() {
    Discard();
}

void OutputSink::Discard() {
    if (io_ != nullptr) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(tempPath_.c_str());
    }
}

std::filesystem::path OutputSink::Commit(const std::filesystem::path& output) {
    avio_flush(io_);
    if (io_->error < 0 || lastErrno_ != 0) {
        if (lastErrno_ == 0) {
            lastErrno_ = EIO;
        }
        Discard();
        return {};
    }
    av_freep(&io_->buffer);
    avio_context_free(&io_);
    const int fd = fd_;
    fd_ = -1;
    std::filesystem::path taken;
    if (::close(fd) == 0) {
        taken = NameWithoutReplacing(tempPath_, output);
    }
    if (taken.empty()) {
        lastErrno_ = errno;
        ::unlink(tempPath_.c_str());
    }
    return taken;
}

int OutputSink::Write(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<OutputSink*>(opaque);
    if (self->fd_ < 0) {
        self->position_ += size;
        self->size_ = std::max(self->size_, self->position_);
        return size;
    }
    int done = 0;
    while (done < size) {
        std::size_t chunk = static_cast<std::size_t>(size - done);
        if (self->byteLimit_ >= 0) {
            const off_t at = ::lseek(self->fd_, 0, SEEK_CUR);
            const std::int64_t room = self->byteLimit_ - static_cast<std::int64_t>(at);
            if (room <= 0) {
                self->lastErrno_ = ENOSPC;
                return AVERROR(ENOSPC);
            }
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(room));
        }
        const ssize_t wrote = ::write(self->fd_, data + done, chunk);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            self->lastErrno_ = wrote < 0 ? errno : EIO;
            return AVERROR(self->lastErrno_);
        }
        done += static_cast<int>(wrote);
    }
    return size;
}

int64_t OutputSink::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<OutputSink*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (self->fd_ < 0) {
        if (whence == AVSEEK_SIZE) {
            return self->size_;
        }
        const std::int64_t base = whence == SEEK_SET   ? 0
                                  : whence == SEEK_CUR ? self->position_
                                                       : self->size_;
        if (base + offset < 0) {
            return AVERROR(EINVAL);
        }
        self->position_ = base + offset;
        return self->position_;
    }
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(self->fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(self->fd_, static_cast<off_t>(offset), whence);
    if (at < 0) {
        self->lastErrno_ = errno;
        return AVERROR(errno);
    }
    return at;
}

}  // namespace encoder::detail
