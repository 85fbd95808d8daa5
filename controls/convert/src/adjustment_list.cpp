/*
 * Keeps the fixed queue that the control appends to and the conversion clears after a save, and
 * turns real levels into clamped thousandths.
 */
#include "adjustment_list.hpp"

#include <cmath>
#include <limits>

namespace quarvo::convert {

bool AdjustmentList::append(const Adjustment& entry) {
    if (full()) {
        return false;
    }
    entries_[count_] = entry;
    ++count_;
    return true;
}

void AdjustmentList::clear() {
    entries_.fill(Adjustment{});
    count_ = 0;
}

std::optional<int32_t> toThousandths(double level) {
    if (!std::isfinite(level)) {
        return std::nullopt;
    }
    constexpr double kLowest = std::numeric_limits<int32_t>::min();
    constexpr double kHighest = std::numeric_limits<int32_t>::max();
    // Truncation goes toward zero: 1.2349 gives 1234 and -1.2349 gives -1234. 5e6 gives 5e9 and is
    // clamped to the 32-bit maximum.
    const double scaled = std::trunc(level * 1000.0);
    if (scaled <= kLowest) {
        return std::numeric_limits<int32_t>::min();
    }
    if (scaled >= kHighest) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(scaled);
}

}  // namespace quarvo::convert
