#include "codec/save_queue.h"

#include <system_error>

namespace codec {

SaveQueue::SaveQueue(size_t maxWaiting) : maxWaiting_(maxWaiting) {}

SaveQueue::~SaveQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (writer_.joinable()) {
        writer_.join();
    }
}

bool SaveQueue::push(Format format, HeldPixels image, std::string path,
                     const WriterSettings& settings) {
    std::unique_lock lock(mutex_);
    if (!writer_.joinable()) {
        try {
            writer_ = std::thread(&SaveQueue::work, this);
        } catch (const std::system_error&) {
            return false;
        }
    }
    changed_.wait(lock, [this] { return failed_ || waiting_.size() < maxWaiting_; });
    if (failed_) {
        return false;
    }
    waiting_.push_back({format, std::move(image), std::move(path), settings});
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool SaveQueue::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !writing_; });
    const bool allWritten = !failed_;
    failed_ = false;
    return allWritten;
}

void SaveQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (waiting_.empty()) {
            return;  // stopping, with everything written
        }
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        lock.unlock();
        changed_.notify_all();  // a place is free for the next image
        const bool written = save(job.format, job.image.view, job.path, job.settings);
        job = Job{};  // the pixels go before the next image is taken
        lock.lock();
        writing_ = false;
        if (!written) {
            failed_ = true;
            waiting_.clear();  // handed in after the failure: never written
        }
        changed_.notify_all();
    }
}

}  // namespace codec
