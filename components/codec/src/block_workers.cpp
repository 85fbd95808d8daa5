/*
 * Runs the numbered blocks of one job on the calling thread together with a few worker threads,
 * which are started on the first job. run() publishes the job under mutex_ and bumps job_ to wake
 * the workers. It then takes blocks itself through takeBlocks() beside them and waits on done_
 * until pending_ reaches zero. Workers sleep in work() until job_ changes or the destructor sets
 * stopping_, and they are joined there.
 */
#include "block_workers.h"

#include <system_error>

namespace codec {

namespace {

// Threads beside the caller: the writers split an image into at most four blocks.
constexpr size_t kSharedThreads = 3;

}  // namespace

BlockWorkers& BlockWorkers::shared() {
    // One set per writing thread, so that images encoded at once each get their own.
    static thread_local BlockWorkers workers(kSharedThreads);
    return workers;
}

BlockWorkers::BlockWorkers(size_t threads) : threadCount_(threads) {}

BlockWorkers::~BlockWorkers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool BlockWorkers::start() {
    // Starts the missing threads on each call. A failed start lowers threadCount_ to what is
    // running, which ends the loop.
    while (threads_.size() < threadCount_) {
        try {
            threads_.emplace_back(&BlockWorkers::work, this);
        } catch (const std::system_error&) {
            threadCount_ = threads_.size();  // what could be started serves
        }
    }
    return !threads_.empty();
}

void BlockWorkers::run(size_t count, const Body& body) {
    std::unique_lock job(jobMutex_, std::try_to_lock);
    // A caller that finds jobMutex_ held, a job of fewer than two blocks, or no thread started all
    // run inline, so run() never waits for another caller's job.
    if (!job.owns_lock() || count < 2 || !start()) {
        for (size_t block = 0; block < count; ++block) {
            body(block);
        }
        return;
    }
    {
        std::lock_guard lock(mutex_);
        body_ = &body;
        count_ = count;
        next_ = 0;
        pending_ = count;
        // Workers wake on a changed job number and remember the last one they served, so each
        // worker joins each job at most once.
        ++job_;
    }
    wake_.notify_all();
    takeBlocks();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return pending_ == 0; });
    // Cleared only after pending_ reached zero, when no block body is still running on any thread.
    body_ = nullptr;
    count_ = 0;
}

void BlockWorkers::takeBlocks() {
    for (;;) {
        size_t block = 0;
        const Body* body = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (next_ >= count_) {
                return;
            }
            block = next_++;
            body = body_;
        }
        (*body)(block);
        std::lock_guard lock(mutex_);
        // Whichever thread finishes the last block, worker or caller, wakes run().
        if (--pending_ == 0) {
            done_.notify_all();
        }
    }
}

void BlockWorkers::work() {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || job_ != seen; });
        if (stopping_) {
            return;
        }
        seen = job_;
        lock.unlock();
        takeBlocks();
        lock.lock();
    }
}

}  // namespace codec
