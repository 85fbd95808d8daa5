#include "random.hpp"

#include <atomic>
#include <chrono>

namespace transform::random {

namespace {

// One state per process; atomic so that calls from several threads never race, although
// each control object is used from one thread only.
std::atomic<uint32_t> state{1};
std::atomic<TickSource> tickSource{nullptr};

uint32_t monotonicMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

void seed(uint32_t seedValue) {
    state.store(seedValue, std::memory_order_relaxed);
}

int draw() {
    const uint32_t next = state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    state.store(next, std::memory_order_relaxed);
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

uint32_t tickCount() {
    const TickSource source = tickSource.load(std::memory_order_relaxed);
    return source ? source() : monotonicMilliseconds();
}

void setTickSource(TickSource source) {
    tickSource.store(source, std::memory_order_relaxed);
}

}  // namespace transform::random
