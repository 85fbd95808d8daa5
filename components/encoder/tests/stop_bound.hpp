// How far a run may go once it is asked to stop, checked by the frames it reports rather than by
// the time it takes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace encoder::testing {

// `reported` holds the frame counts of the progress events that reached the caller after it
// asked the run to stop, in order. The worker reports each frame as soon as it is in and looks
// for a stop before it starts the next one. The stop request is a flag set without the job's
// lock, but the caller sets it before its next look at the job's events, and that look and each
// of the worker's reports take the lock: a report that follows the look is ordered after the
// request, so the worker sees the request before it starts another frame. After that look only
// the frame the worker had in hand can follow, so the counts span at most one frame. A run that
// went on reports frame after frame up to its total.
inline void ExpectAtMostTheFrameInHandAfterTheStop(const std::vector<std::int64_t>& reported) {
    if (!reported.empty()) {
        EXPECT_LE(reported.back() - reported.front(), 1)
            << "frames reported after the stop: " << reported.front() << " to " << reported.back();
    }
}

}  // namespace encoder::testing
