// State shared by an encode job's worker thread and the thread that owns the job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "encoder/encoder.hpp"

namespace encoder {

struct EncodeJob::Shared {
    explicit Shared(EncodePlan p) : plan(std::move(p)), inputGrowing(plan.input.growing) {}

    // Worker side.
    bool StopRequested() const { return stop.load(std::memory_order_relaxed); }
    bool InputGrowing() const { return inputGrowing.load(std::memory_order_acquire); }
    void Progress(std::int64_t done, std::int64_t total);
    void Final(StatusEvent status);

    const EncodePlan plan;
    std::atomic<bool> stop{false};
    std::atomic<bool> inputGrowing;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<EncoderEvent> events;
    bool workerEnded = false;
    bool finalTaken = false;
};

namespace detail {
// Runs the whole encoding on the calling thread; sends progress through `job` and returns
// the final status.
StatusEvent RunEncoding(EncodeJob::Shared& job);
}  // namespace detail

}  // namespace encoder
