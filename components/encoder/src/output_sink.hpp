// Where the muxer writes: a plain file opened by us (no FFmpeg protocol is ever used), or
// nowhere (for trying settings out). The file is written under a temporary name beside
// the output and given the output's name, or the next free one, only when it is complete, so
// a failed or stopped run leaves nothing behind and the video never replaces a file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "av_support.hpp"
#include "encoder/result.hpp"

namespace encoder::detail {

// A hidden name beside `output`, ".NAME.XXXXXXXX.part" with a random part, for the file to be
// written until it is complete.
std::filesystem::path UnfinishedNameBeside(const std::filesystem::path& output);

// Gives the file `unfinished` the name `output`, or when something has that name the next free
// one of its choices (encoder/output_names.hpp), without ever replacing anything. The name it
// took; empty with errno set when it took none (EEXIST: every choice is taken).
std::filesystem::path NameWithoutReplacing(const std::filesystem::path& unfinished,
                                           const std::filesystem::path& output);

class OutputSink {
  public:
    // Creates the file `unfinished`, which must not exist yet. `byteLimit` < 0: no limit;
    // otherwise writes past it fail with ENOSPC.
    static Result<std::unique_ptr<OutputSink>> Create(const std::filesystem::path& unfinished,
                                                      std::int64_t byteLimit);
    static std::unique_ptr<OutputSink> Discarding();
    ~OutputSink();  // discards an uncommitted file
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    AVIOContext* io() const { return io_; }
    // errno of the last failed write, seek or close; 0 when none failed.
    int lastErrno() const { return lastErrno_; }
    // Flushes and closes the file and names it as NameWithoutReplacing does: the name taken;
    // empty with lastErrno() set on failure (the temporary file is then removed).
    std::filesystem::path Commit(const std::filesystem::path& output);

  private:
    OutputSink() = default;
    bool Allocate();
    static int Write(void* opaque, uint8_t* data, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    void Discard();

    AVIOContext* io_ = nullptr;
    int fd_ = -1;  // -1: discarding
    std::filesystem::path tempPath_;
    std::int64_t byteLimit_ = -1;
    std::int64_t position_ = 0;  // discarding only
    std::int64_t size_ = 0;      // discarding only
    int lastErrno_ = 0;
};

}  // namespace encoder::detail
