/*
 * The constructor starts one thread that calls produce_ for each index while fewer than depth_
 * results wait, and Next takes the results from the deque in order. changed_ wakes whichever side
 * is waiting, and quit_ stops the thread.
 */
#include "picture_prefetch.hpp"

namespace encoder::detail {

PicturePrefetch::PicturePrefetch(std::vector<std::int64_t> indices, Producer produce,
                                 std::size_t depth)
    : indices_(std::move(indices)),
      produce_(std::move(produce)),
      depth_(depth),
      thread_([this] { Run(); }) {}

PicturePrefetch::~PicturePrefetch() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

Result<FramePtr> PicturePrefetch::Next() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty(); });
    Result<FramePtr> next = std::move(ready_.front());
    ready_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return next;
}

void PicturePrefetch::Run() {
    for (const std::int64_t index : indices_) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return quit_ || ready_.size() < depth_; });
            if (quit_) {
                return;
            }
        }
        // The picture is produced without the lock held, so Next can take ready results in the
        // meantime.
        Result<FramePtr> picture = produce_(index);
        {
            std::lock_guard lock(mutex_);
            ready_.push_back(std::move(picture));
        }
        changed_.notify_all();
    }
}

}  // namespace encoder::detail
