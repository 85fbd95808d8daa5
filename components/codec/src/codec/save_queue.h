// Writes images to files on a thread of its own, in the order they were handed in, so that
// encoding and writing one image overlaps the caller's work on the next. Once a write fails,
// the images handed in after it are not written: the files on disk are then those that a
// caller writing one image at a time would have left when it met the failure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "codec/codec.h"

namespace codec {

class SaveQueue {
  public:
    // maxWaiting: images that may wait for the writer besides the one being written.
    explicit SaveQueue(size_t maxWaiting);
    // Writes what is waiting, then ends the thread.
    ~SaveQueue();
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;

    // Hands in an image to be written to path; waits while maxWaiting images wait. False,
    // with nothing handed in, when a write handed in before has failed since the last
    // finish(), or when no thread can be started for the writer.
    bool push(Format format, HeldPixels image, std::string path, const WriterSettings& settings);
    // Waits until every image handed in is written or dropped. True when every write since
    // the last finish() succeeded; the next push starts afresh.
    bool finish();

  private:
    struct Job {
        Format format;
        HeldPixels image;
        std::string path;
        WriterSettings settings;
    };
    void work();

    const size_t maxWaiting_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> waiting_;
    bool writing_ = false;  // the writer holds a job taken from waiting_
    bool failed_ = false;   // a write failed since the last finish()
    bool stopping_ = false;
    std::thread writer_;  // started by the first push
};

}  // namespace codec
