// Prepares the pictures an encoding needs ahead of time on a thread of its own, so reading,
// decoding and scaling the next bitmaps overlap the encoder's work on the current one.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "av_support.hpp"
#include "encoder/result.hpp"

namespace encoder::detail {

class PicturePrefetch {
  public:
    using Producer = std::function<Result<FramePtr>(std::int64_t index)>;

    // Calls `produce` for each of `indices` in order on the prefetch thread, keeping at
    // most `depth` results waiting.
    PicturePrefetch(std::vector<std::int64_t> indices, Producer produce, std::size_t depth);
    // Stops producing, waits for the picture being made, and drops the waiting ones.
    ~PicturePrefetch();
    PicturePrefetch(const PicturePrefetch&) = delete;
    PicturePrefetch& operator=(const PicturePrefetch&) = delete;

    // The result for the next index, in order; waits until it is ready.
    Result<FramePtr> Next();

  private:
    void Run();

    const std::vector<std::int64_t> indices_;
    const Producer produce_;
    const std::size_t depth_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Result<FramePtr>> ready_;
    bool quit_ = false;
    std::thread thread_;
};

}  // namespace encoder::detail
