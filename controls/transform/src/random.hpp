// The process-wide pseudo-random generator of the transform operations: a 15-bit linear
// congruential generator (state = state * 214013 + 2531011, draw = bits 16..30 of the
// state) that starts from state 1, so noise and textures are the same on every platform.
// Noise operations reseed it from a millisecond tick; tests may replace the tick source.
#pragma once

#include <cstdint>

namespace transform::random {

// Largest value a draw can give.
inline constexpr int kMaxDraw = 0x7FFF;

// Sets the generator's state (the next draw continues from `seed`).
void seed(uint32_t seed);

// The next value, 0 to 32767.
int draw();

// A tick source: milliseconds, wrapping at 2^32.
using TickSource = uint32_t (*)();

// Milliseconds from the current tick source (a monotonic clock unless replaced).
uint32_t tickCount();

// Replaces the tick source; null restores the monotonic clock. Meant for tests.
void setTickSource(TickSource source);

// Reseeds the generator with the current tick.
inline void seedFromTick() {
    seed(tickCount());
}

}  // namespace transform::random
