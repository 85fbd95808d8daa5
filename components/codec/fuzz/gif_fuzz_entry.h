// The GIF reader driven by arbitrary bytes: used by the libFuzzer target and by the test
// that replays the committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>

namespace codec {

// Parses the bytes as a GIF and composites its frames in order and out of order.
void exerciseGifReader(const uint8_t* data, size_t size);

}  // namespace codec
