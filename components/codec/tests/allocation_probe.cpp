/*
 * Replaces the global operator new and delete so that every request first raises an atomic record
 * of the largest size asked for, then is served by malloc and freed by free. Requests above 2^32
 * bytes, or that malloc cannot serve, throw std::bad_alloc. Tests reset the record, run a reader,
 * then read it back.
 */
#include "allocation_probe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_largest{0};
constexpr size_t kRefusedAbove = size_t{1} << 32;

void* allocate(size_t size) {
    size_t seen = g_largest.load();
    // A failed compare-exchange reloads seen, so the loop ends once the record is at least size,
    // even when other threads allocate at the same time.
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
    // A zero-byte request asks malloc for one byte, so it still gets its own block.
    void* block = size <= kRefusedAbove ? std::malloc(size == 0 ? 1 : size) : nullptr;
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

}  // namespace

void* operator new(size_t size) {
    return allocate(size);
}
void* operator new[](size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
    std::free(block);
}

namespace codec::testing {

void resetLargestAllocation() {
    g_largest = 0;
}

size_t largestAllocation() {
    return g_largest.load();
}

}  // namespace codec::testing
