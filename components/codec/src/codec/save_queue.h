// Writes images to files on threads of its own, so that encoding and writing them overlaps
// the caller's work on the next: a few images are encoded at once (a PNG's compression is
// the slow part), and their files are written one at a time in the order the images were
// handed in. Once an encoding or a write fails, the images handed in after it are not
// written: the files on disk are then those that a caller writing one image at a time would
// have left when it met the failure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "codec/codec.h"

namespace codec {

class SaveQueue {
  public:
    // encoders: images encoded at once; maxJobs: images handed in and not yet written (at
    // least encoders), which bounds the memory they take.
    SaveQueue(size_t encoders, size_t maxJobs);
    // Writes what is waiting, then ends the threads.
    ~SaveQueue();
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;

    // Hands in an image to be written to path; waits while maxJobs images are not yet
    // written. False, with nothing handed in, when an image handed in before has failed
    // since the last finish(), or when no thread can be started.
    bool push(Format format, HeldPixels image, std::string path, const WriterSettings& settings);
    // The first image handed in since the last finish() that was not written, with why not;
    // nothing while none has failed.
    std::optional<SaveFailure> failure();
    // Waits until every image handed in is written or dropped: nothing when every write since
    // the last finish() succeeded, else failure(). The next push starts afresh.
    std::optional<SaveFailure> finish();

  private:
    struct Job {
        uint64_t ticket = 0;  // its place in the order of writing
        Format format = Format::Bmp;
        HeldPixels image;
        std::string path;
        WriterSettings settings;
    };
    bool startThreads();
    void work();
    // Writes the job's bytes when its turn comes, unless something before it failed.
    void writeInTurn(const Job& job, const std::optional<std::vector<uint8_t>>& bytes,
                     std::unique_lock<std::mutex>& lock);

    const size_t encoders_;
    const size_t maxJobs_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    size_t busy_ = 0;           // jobs taken by the threads and not yet written or dropped
    uint64_t nextTicket_ = 0;   // of the next image handed in
    uint64_t nextToWrite_ = 0;  // the ticket whose file is written next
    std::optional<SaveFailure> failure_;  // of an image since the last finish()
    bool stopping_ = false;
    std::vector<std::thread> threads_;  // started by the first push
};

}  // namespace codec
