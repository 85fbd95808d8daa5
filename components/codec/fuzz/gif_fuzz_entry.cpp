#include "gif_fuzz_entry.h"

#include <chrono>
#include <memory>
#include <vector>

#include "gif_canvas.h"
#include "gif_file.h"

namespace codec {
namespace {

// Time for compositing frames in order, so that files of any screen size and frame count
// run; one seek that takes far longer shows up as a fuzzer timeout.
constexpr auto kInOrderBudget = std::chrono::milliseconds(500);

}  // namespace

void exerciseGifReader(const uint8_t* data, size_t size) {
    auto parsed = parseGif(holdBytes(std::vector<uint8_t>(data, data + size)));
    if (!parsed || parsed->frames.empty()) {
        return;
    }
    auto file = std::make_shared<const GifFile>(std::move(*parsed));
    const size_t frames = file->frames.size();
    // A budget of one canvas gives checkpoints every 8 frames.
    GifAnimator animator(file, size_t(file->screenWidth) * size_t(file->screenHeight) * 4);
    const auto deadline = std::chrono::steady_clock::now() + kInOrderBudget;
    for (size_t i = 0; i < frames && std::chrono::steady_clock::now() < deadline; ++i) {
        animator.seek(i);
    }
    if (frames > 1) {
        animator.seek(frames / 2);
        animator.seek(0);
        animator.seek(frames - 1);
    }
}

}  // namespace codec
