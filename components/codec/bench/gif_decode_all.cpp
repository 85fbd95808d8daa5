// Decodes every frame of a GIF file in order, the way playback and conversion ask for
// them, and prints the frame count. Timed from outside by scripts/bench-codec.sh.
#include <cstdio>

#include "codec/gif_frames.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.gif\n", argv[0]);
        return 2;
    }
    codec::GifFrameCache cache;
    const int32_t count = cache.frameCount(argv[1]);
    uint64_t checksum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const auto frame = cache.loadFrame(argv[1], i);
        if (!frame) {
            std::fprintf(stderr, "frame %d failed\n", i);
            return 1;
        }
        checksum += frame->bgra[frame->bgra.size() / 2];
    }
    std::printf("%d frames (checksum %llu)\n", count, static_cast<unsigned long long>(checksum));
    return count > 0 ? 0 : 1;
}
