// The largest single block the process asks operator new for, so that a test can show
// that a small hostile file makes a reader allocate little. Requests above 4 GiB are
// refused with std::bad_alloc instead of being served.
#pragma once

#include <cstddef>

namespace codec::testing {

// Forgets the blocks asked for so far.
void resetLargestAllocation();
// The largest block asked for since the last reset.
size_t largestAllocation();

}  // namespace codec::testing
