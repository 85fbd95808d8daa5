#include "gif_fuzz_entry.h"

#include <memory>
#include <vector>

#include "gif_canvas.h"
#include "gif_file.h"

namespace codec {
namespace {

// Keeps single runs fast: the reader's own caps are far larger.
constexpr int64_t kFuzzMaxScreenPixels = int64_t{1} << 22;
constexpr size_t kFuzzMaxFrames = 64;

}  // namespace

void exerciseGifReader(const uint8_t* data, size_t size) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    auto parsed = parseGif(bytes);
    if (!parsed || int64_t{parsed->screenWidth} * parsed->screenHeight > kFuzzMaxScreenPixels) {
        return;
    }
    auto file = std::make_shared<const GifFile>(std::move(*parsed));
    const size_t frames = std::min(file->frames.size(), kFuzzMaxFrames);
    // A budget of one canvas gives checkpoints every 8 frames.
    GifAnimator animator(file, size_t(file->screenWidth) * size_t(file->screenHeight) * 4);
    for (size_t i = 0; i < frames; ++i) {
        animator.seek(i);
    }
    if (frames > 1) {
        animator.seek(frames / 2);
        animator.seek(0);
        animator.seek(frames - 1);
    }
}

}  // namespace codec
