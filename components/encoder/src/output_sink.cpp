/*
 * Implements OutputSink, the AVIOContext the muxer writes through. Its static Write and Seek
 * callbacks either act on a file created exclusively under the unfinished name inside a folder
 * held open by descriptor, or, when discarding, only track a position and a size. Create opens the
 * folder, then the file, then the buffer and context. Commit flushes, closes, and renames the file
 * through TakeFinalName relative to the held folder. Discard, which the destructor also runs,
 * frees the context and unlinks a file that was never closed. lastErrno_ is set by failed writes,
 * seeks and closes, and it decides whether Commit keeps the file.
 */
#include "output_sink.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "encoder/output_names.hpp"
#include "final_name.hpp"

namespace encoder::detail {
namespace {

// The size of the buffer handed to avio_alloc_context; muxed bytes gather there before they reach
// Write.
constexpr int kBufferSize = 1 << 16;

// The same device and inode means the same folder, whatever path names it.
bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path the held folder `folder` has now, where the system can tell it; else `given`.
std::filesystem::path CurrentFolderPath(int folder, const std::filesystem::path& given) {
    // On Linux, /proc/self/fd/N is a link to what descriptor N refers to; for the O_PATH folder
    // that is the folder's present path.
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    char target[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length, and at most
    // PATH_MAX - 1 bytes are read.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    // An error, or a target that is not an absolute path, falls back to the path the caller gave.
    if (length <= 0 || target[0] != '/') {
        return given;
    }
    return std::string(target, static_cast<std::size_t>(length));
}

}  // namespace

Result<std::unique_ptr<OutputSink>> OutputSink::Create(const std::filesystem::path& unfinished,
                                                       std::int64_t byteLimit) {
    // Built with new because the constructor is private.
    std::unique_ptr<OutputSink> sink(new OutputSink);
    sink->byteLimit_ = byteLimit;
    sink->name_ = unfinished.filename().string();
    // The folder is opened with O_PATH, so it needs no read permission and serves only as the
    // anchor for the *at calls and fstat.
    const std::filesystem::path folder = FolderOf(unfinished);
    sink->folder_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // The failed sink is destroyed on return, and its destructor has nothing to close yet.
    if (sink->folder_ < 0) {
        return Result<std::unique_ptr<OutputSink>>::Fail(std::strerror(errno));
    }
    // nameLimit_ bounds the kept name that Commit may give the file.
    sink->nameLimit_ = FileNameLimit(folder.c_str());
    // Never another file: a name that exists (made since the plan chose it) fails the run.
    sink->fd_ = ::openat(sink->folder_, sink->name_.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    // fd_ stays -1 here, so the destructor closes the folder but leaves the existing file of that
    // name alone.
    if (sink->fd_ < 0) {
        return Result<std::unique_ptr<OutputSink>>::Fail(std::strerror(errno));
    }
    // fd_ is open at this point, so destroying the sink closes the new file and unlinks it.
    if (!sink->Allocate()) {
        return Result<std::unique_ptr<OutputSink>>::Fail("out of memory");
    }
    return Result<std::unique_ptr<OutputSink>>::Ok(std::move(sink));
}

// With no file and no folder, fd_ is -1, so Write and Seek only move position_ and size_. Returns
// nullptr if the buffer or context cannot be allocated.
std::unique_ptr<OutputSink> OutputSink::Discarding() {
    std::unique_ptr<OutputSink> sink(new OutputSink);
    return sink->Allocate() ? std::move(sink) : nullptr;
}

bool OutputSink::Allocate() {
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer == nullptr) {
        return false;
    }
    // write_flag 1 makes the context writable, and `this` is the opaque pointer both callbacks
    // receive. No read callback is given.
    io_ = avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &OutputSink::Write,
                             &OutputSink::Seek);
    if (io_ == nullptr) {
        // The buffer is freed here only because no context took it.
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
        // The buffer is freed through io_->buffer, because libavformat may have replaced the one
        // first given.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    // An open fd_ means the file was never committed, so it is closed and removed by name in the
    // held folder. Commit sets fd_ to -1 before closing, so a committed file never reaches this.
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlinkat(folder_, name_.c_str(), 0);
    }
    if (folder_ >= 0) {
        ::close(folder_);
        folder_ = -1;
    }
}

CommittedVideo OutputSink::Commit(const std::filesystem::path& output) {
    // The flush comes first, so a write failure while emptying the buffer is also caught by the
    // check below.
    avio_flush(io_);
    // io_->error covers failures the context saw, and lastErrno_ covers those from the callbacks.
    // A failure that carries no errno is reported as EIO.
    if (io_->error < 0 || lastErrno_ != 0) {
        if (lastErrno_ == 0) {
            lastErrno_ = EIO;
        }
        // Discard closes and unlinks the partial file and closes the folder.
        Discard();
        return {{}, false, lastErrno_};
    }
    av_freep(&io_->buffer);
    avio_context_free(&io_);
    // fd_ is cleared before close, so the destructor never unlinks a file that was handed on. The
    // failure path below unlinks it itself.
    const int fd = fd_;
    fd_ = -1;
    // close can report write errors that were delayed until then, so a failed close removes the
    // file as incomplete.
    if (::close(fd) != 0) {
        lastErrno_ = errno;
        ::unlinkat(folder_, name_.c_str(), 0);
        return {{}, false, lastErrno_};
    }
    const std::string outputName = output.filename().string();
    // TakeFinalName works relative to the held folder descriptor; an empty name in its result
    // means the file took no name at all.
    const FinalName taken = TakeFinalName(SystemNamingCalls(), folder_, name_, outputName,
                                          KeptNameOf(name_, outputName, nameLimit_));
    if (taken.name.empty()) {
        ::unlinkat(folder_, name_.c_str(), 0);
        return {{}, false, taken.error};
    }
    struct stat named {};
    struct stat held {};
    // moved is true when the held folder can be stat'ed and the output's folder path either no
    // longer resolves or now names a different folder, for example after the folder was renamed
    // during the run.
    const bool moved = ::fstat(folder_, &held) == 0 &&
                       (::stat(FolderOf(output).c_str(), &named) != 0 || !SameFile(named, held));
    // When the folder moved, its present path from /proc is used, so the returned path leads to
    // where the file really is.
    const std::filesystem::path folder =
        moved ? CurrentFolderPath(folder_, output.parent_path()) : output.parent_path();
    return {folder / taken.name, taken.kept, taken.error};
}

// Returns size only after all the bytes are written; otherwise it returns a negative AVERROR. When
// discarding, it advances position_ and grows size_ the way a file would.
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
        // The limit is checked against the current file offset, so overwriting after a seek back
        // costs nothing. With a limit of 100, an offset of 90 and 20 bytes asked, 10 are written,
        // and the next pass finds no room and fails with ENOSPC.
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
        // An interrupted write is retried and counts for nothing.
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // A write of zero bytes makes no progress and is treated as EIO, so the loop cannot spin.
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
    // AVSEEK_FORCE is only a hint; it is cleared so that whence compares equal to the SEEK_*
    // values.
    whence &= ~AVSEEK_FORCE;
    if (self->fd_ < 0) {
        // AVSEEK_SIZE asks for the size without moving the position.
        if (whence == AVSEEK_SIZE) {
            return self->size_;
        }
        // Any whence other than SEEK_SET and SEEK_CUR is taken as SEEK_END.
        const std::int64_t base = whence == SEEK_SET   ? 0
                                  : whence == SEEK_CUR ? self->position_
                                                       : self->size_;
        // A target before the start is refused, while one past the end is accepted, as with lseek.
        // size_ grows only on a later write.
        if (base + offset < 0) {
            return AVERROR(EINVAL);
        }
        self->position_ = base + offset;
        return self->position_;
    }
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        // A failed size query leaves lastErrno_ alone; only a failed move marks the file.
        return ::fstat(self->fd_, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(self->fd_, static_cast<off_t>(offset), whence);
    if (at < 0) {
        // A failed seek is recorded, so Commit will refuse the file.
        self->lastErrno_ = errno;
        return AVERROR(errno);
    }
    return at;
}

}  // namespace encoder::detail
