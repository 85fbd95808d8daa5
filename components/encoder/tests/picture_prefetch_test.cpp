#include "picture_prefetch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace encoder::detail {
namespace {

// A picture whose width carries the index it was made for.
Result<FramePtr> PictureOf(std::int64_t index) {
    if (index % 3 == 2) {
        return Result<FramePtr>::Fail("unreadable " + std::to_string(index));
    }
    FramePtr frame(av_frame_alloc());
    frame->width = static_cast<int>(index);
    return Result<FramePtr>::Ok(std::move(frame));
}

TEST(PicturePrefetch, GivesEveryResultInOrderFailuresIncluded) {
    const std::vector<std::int64_t> indices{0, 1, 2, 4, 5, 8, 9};
    PicturePrefetch prefetch(indices, PictureOf, 2);
    for (const std::int64_t index : indices) {
        auto next = prefetch.Next();
        if (index % 3 == 2) {
            ASSERT_FALSE(next);
            EXPECT_EQ(next.error(), "unreadable " + std::to_string(index));
        } else {
            ASSERT_TRUE(next) << index;
            EXPECT_EQ(next.value()->width, index);
        }
    }
}

TEST(PicturePrefetch, MakesNoMoreThanTheDepthAheadAndEndsEarlyWhenDropped) {
    constexpr int kDepth = 3;
    std::vector<std::int64_t> indices(1000);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::int64_t>(i);
    }
    std::atomic<int> asked{0};  // counted before each Next, so never behind the results taken
    std::atomic<int> made{0};
    std::atomic<bool> madeBeyondTheDepth{false};
    {
        PicturePrefetch prefetch(
            indices,
            [&](std::int64_t index) {
                if (index >= asked.load() + kDepth) {
                    madeBeyondTheDepth = true;
                }
                ++made;
                return PictureOf(index);
            },
            kDepth);
        ++asked;
        EXPECT_EQ(prefetch.Next().value()->width, 0);
        // The depth filled again; a prefetch that never fills it fails here rather than hang.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (made.load() < 1 + kDepth) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << made.load() << " made";
            std::this_thread::yield();
        }
    }
    EXPECT_FALSE(madeBeyondTheDepth.load());
    // One taken and at most three waiting; nothing more once it is dropped.
    EXPECT_LE(made.load(), 1 + kDepth);
}

}  // namespace
}  // namespace encoder::detail
