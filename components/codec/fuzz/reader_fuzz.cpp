// libFuzzer entry for one image reader, chosen at build time by CODEC_FUZZ_READER (decodeBmp,
// decodePcx, ...). Whatever the bytes, the reader returns nothing or a valid image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "formats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const codec::Bytes bytes(data, data + size);
    const auto image = codec::CODEC_FUZZ_READER(bytes);
    if (image && !image->valid()) {
        std::abort();
    }
    return 0;
}
