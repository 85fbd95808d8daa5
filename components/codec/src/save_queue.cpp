/*
 * Encodes queued images on up to encoders_ threads and writes the files strictly in the order they
 * were pushed. push gives each job a ticket; a worker takes the oldest waiting job, encodes it
 * without the lock, then waits in writeInTurn until nextToWrite_ reaches that ticket. The first
 * failed write is kept, drops the jobs still waiting, and makes push return false until finish
 * hands it over. All state sits under mutex_, and every wait uses changed_, so each change
 * notifies all.
 */
#include "codec/save_queue.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace codec {

// At least one encoder, and room for at least one job per encoder.
SaveQueue::SaveQueue(size_t encoders, size_t maxJobs)
    : encoders_(std::max<size_t>(1, encoders)), maxJobs_(std::max(maxJobs, encoders_)) {}

SaveQueue::~SaveQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool SaveQueue::startThreads() {
    try {
        // Threads start on the first push rather than in the constructor.
        while (threads_.size() < encoders_) {
            threads_.emplace_back(&SaveQueue::work, this);
        }
    } catch (const std::system_error&) {
        // The threads that did start serve the queue.
    }
    return !threads_.empty();
}

bool SaveQueue::push(Format format, HeldPixels image, std::string path,
                     const WriterSettings& settings) {
    std::unique_lock lock(mutex_);
    if (threads_.empty() && !startThreads()) {
        return false;
    }
    // A job counts as busy until its file is written, so maxJobs_ also bounds encoded jobs still
    // waiting for their turn.
    changed_.wait(lock, [this] { return failure_ || waiting_.size() + busy_ < maxJobs_; });
    if (failure_) {
        return false;
    }
    waiting_.push_back({nextTicket_++, format, std::move(image), std::move(path), settings});
    lock.unlock();
    changed_.notify_all();
    return true;
}

std::optional<SaveFailure> SaveQueue::failure() {
    const std::lock_guard lock(mutex_);
    return failure_;
}

std::optional<SaveFailure> SaveQueue::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && busy_ == 0; });
    std::optional<SaveFailure> failure = std::exchange(failure_, std::nullopt);
    nextToWrite_ = nextTicket_;  // past the tickets of images dropped after a failure
    return failure;
}

void SaveQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // When stopping, a worker still drains waiting_ before it returns, so the destructor's
        // joins wait for every queued save.
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return;  // stopping, with everything written
        }
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        ++busy_;
        lock.unlock();
        const auto bytes = encode(job.format, job.image.view, job.settings);
        job.image = {};  // the pixels go before the wait for the turn
        lock.lock();
        writeInTurn(job, bytes, lock);
        --busy_;
        changed_.notify_all();
    }
}

void SaveQueue::writeInTurn(const Job& job, const std::optional<std::vector<uint8_t>>& bytes,
                            std::unique_lock<std::mutex>& lock) {
    changed_.wait(lock, [&] { return nextToWrite_ == job.ticket; });
    if (!failure_) {
        lock.unlock();
        std::string reason;
        const bool written = writeEncoded(bytes, job.path, &reason);
        lock.lock();
        if (!written) {
            failure_ = SaveFailure{job.path, std::move(reason)};
            waiting_.clear();  // handed in after the failure: never written
        }
    }
    // The ticket advances even when the write is skipped after a failure, so workers holding later
    // tickets are not left waiting.
    ++nextToWrite_;
}

}  // namespace codec
