// Where the muxer writes: a plain file opened by us (no FFmpeg protocol is ever used), or
// nowhere (for trying settings out). The file is written under a temporary name beside
// the output and given the output's name, or the next free one, only when it is complete, so
// a failed or stopped run leaves nothing behind and the video never replaces a file. The
// folder is held open from the start: a folder renamed meanwhile still gets the video, and a
// run that fails leaves nothing in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "av_support.hpp"
#include "encoder/result.hpp"

namespace encoder::detail {

// What became of a complete video.
struct CommittedVideo {
    std::filesystem::path written;  // where it is now; empty when it is gone
    bool kept = false;              // under its kept name (final_name.hpp): it took none of its own
    int error = 0;                  // why it took none of its own names, or why it is gone
};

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
    // Flushes and closes the file and gives it its final name (final_name.hpp), in the folder
    // wherever it is now. A file that cannot be written whole (lastErrno() says why), or can
    // take no name, is removed.
    CommittedVideo Commit(const std::filesystem::path& output);

  private:
    OutputSink() = default;
    bool Allocate();
    static int Write(void* opaque, uint8_t* data, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    void Discard();

    AVIOContext* io_ = nullptr;
    int fd_ = -1;                // -1: discarding
    int folder_ = -1;            // the output's folder, held open (O_PATH); -1: discarding
    std::string name_;           // of the unfinished file in it
    std::size_t nameLimit_ = 0;  // of names in the folder, in bytes
    std::int64_t byteLimit_ = -1;
    std::int64_t position_ = 0;  // discarding only
    std::int64_t size_ = 0;      // discarding only
    int lastErrno_ = 0;
};

}  // namespace encoder::detail
