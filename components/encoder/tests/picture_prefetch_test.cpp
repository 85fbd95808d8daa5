#include "picture_prefetch.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace encoder::detail {
namespace {

using namespace std::chrono_literals;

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
    std::vector<std::int64_t> indices(1000);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        indices[i] = static_cast<std::int64_t>(i);
    }
    std::atomic<int> made{0};
    const auto start = std::chrono::steady_clock::now();
    {
        PicturePrefetch prefetch(
            indices,
            [&](std::int64_t index) {
                ++made;
                std::this_thread::sleep_for(1ms);
                return PictureOf(index);
            },
            3);
        EXPECT_EQ(prefetch.Next().value()->width, 0);
        std::this_thread::sleep_for(50ms);
        // One taken, three waiting, and at most one more being made.
        EXPECT_LE(made.load(), 5);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    EXPECT_LE(made.load(), 5);
}

}  // namespace
}  // namespace encoder::detail
