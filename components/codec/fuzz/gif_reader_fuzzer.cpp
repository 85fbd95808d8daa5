// libFuzzer target for the GIF reader.
#include <cstddef>
#include <cstdint>

#include "gif_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    codec::exerciseGifReader(data, size);
    return 0;
}
