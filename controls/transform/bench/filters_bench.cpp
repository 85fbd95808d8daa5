// Speed of the neighbourhood filters on a preview frame (640 x 480): the blur and sharpen
// filters run on every frame the program renders, the others once per user action.
#include <benchmark/benchmark.h>

#include <cstring>

#include "blurs.hpp"
#include "convolution.hpp"
#include "effects.hpp"
#include "masks.hpp"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// A fixed seed and a linear congruential step fill each byte from bits 23 to 30 of the state, so
// every call returns identical contents.
transform::TransformImage frame() {
    transform::TransformImage image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels = transform::allocateBuffer(image.byteCount());
    uint32_t s = 12345;
    for (size_t i = 0; i < image.byteCount(); ++i) {
        s = s * 1103515245u + 12345u;
        image.pixels[i] = static_cast<uint8_t>(s >> 23);
    }
    return image;
}

// Runs `operation` on a fresh copy of the frame per iteration; the copy is not timed.
template <typename Operation>
void onFrame(benchmark::State& state, Operation operation) {
    // Two identical frames: source stays untouched as the reference, and image is the one the
    // filters overwrite in place.
    const transform::TransformImage source = frame();
    transform::TransformImage image = frame();
    for (auto _ : state) {
        // Restoring the pixels before each run gives every iteration the same input; pausing keeps
        // that copy out of the measured time.
        state.PauseTiming();
        std::memcpy(image.pixels.get(), source.pixels.get(), source.byteCount());
        state.ResumeTiming();
        operation(image);
        // This keeps the compiler from discarding filter work whose result is never read.
        benchmark::DoNotOptimize(image.pixels.get());
    }
    // Counting one frame's bytes per iteration makes the reported throughput per processed frame.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(source.byteCount()));
}

void BM_FilterBlur(benchmark::State& state) {
    const auto level = static_cast<double>(state.range(0));
    onFrame(state, [&](transform::TransformImage& image) { transform::filterBlur(image, level); });
}
// Levels 0, 37 and 100 are measured.
BENCHMARK(BM_FilterBlur)->Arg(0)->Arg(37)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_FilterSharpen(benchmark::State& state) {
    const auto level = static_cast<double>(state.range(0));
    onFrame(state,
            [&](transform::TransformImage& image) { transform::filterSharpen(image, level); });
}
BENCHMARK(BM_FilterSharpen)->Arg(0)->Arg(37)->Unit(benchmark::kMillisecond);

void BM_FilterMedianSquare(benchmark::State& state) {
    onFrame(state, [](transform::TransformImage& image) {
        transform::filterMedian(image, transform::MedianFilterSquare);
    });
}
BENCHMARK(BM_FilterMedianSquare)->Unit(benchmark::kMillisecond);

void BM_FilterMaximal(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    onFrame(state,
            [&](transform::TransformImage& image) { transform::filterMaximal(image, size); });
}
// Sizes 2 and 256 are measured.
BENCHMARK(BM_FilterMaximal)->Arg(2)->Arg(256)->Unit(benchmark::kMillisecond);

void BM_MagicWand(benchmark::State& state) {
    onFrame(state, [](transform::TransformImage& image) {
        // The seed point (320, 240) is the centre of the 640 x 480 frame.
        transform::createMaskMagicWand(image, 320, 240, 255);
        // Dropping the mask inside the timed loop means the next iteration starts without one, and
        // freeing it counts toward the time.
        image.mask.reset();
    });
}
BENCHMARK(BM_MagicWand)->Unit(benchmark::kMillisecond);

void BM_GaussianBlur(benchmark::State& state) {
    const auto amount = static_cast<int32_t>(state.range(0));
    onFrame(state,
            [&](transform::TransformImage& image) { transform::gaussianBlur(image, amount); });
}
BENCHMARK(BM_GaussianBlur)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_RadialBlur(benchmark::State& state) {
    // The operations below run with fixed arguments, so each has a single measurement.
    onFrame(state, [](transform::TransformImage& image) { transform::radialBlur(image, 50); });
}
BENCHMARK(BM_RadialBlur)->Unit(benchmark::kMillisecond);

void BM_Emboss(benchmark::State& state) {
    onFrame(state, [](transform::TransformImage& image) { transform::emboss(image, 45, 3, 1); });
}
BENCHMARK(BM_Emboss)->Unit(benchmark::kMillisecond);

}  // namespace
