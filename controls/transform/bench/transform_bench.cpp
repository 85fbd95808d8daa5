// Speed of the transform operations on a 640 x 480 frame of at most 256 colours, measured
// against a plain copy of the frame's bytes in the same run. The sequences are the calls the
// program makes for every preview tick and every converted frame.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "colour.hpp"
#include "convolution.hpp"
#include "dispatch_call.hpp"
#include "exchange.hpp"
#include "geometry.hpp"
#include "quarvo/ImageTransformLib.hpp"
#include "server_library.hpp"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;

enum FrameKind { Dithered = 0, Flat = 1 };

// A frame with a palette of 256 colours: either every pixel draws its colour at random
// (a dithered GIF, the worst case for colour caching) or the frame is made of flat
// regions with long runs (a drawn GIF).
const std::vector<uint8_t>& frame(int64_t kind) {
    static const std::array<std::vector<uint8_t>, 2> frames = [] {
        std::mt19937 random(2024);
        std::array<uint32_t, 256> palette;
        for (uint32_t& colour : palette) {
            colour = (random() & 0x00FFFFFFu) | 0xFF000000u;
        }
        std::array<std::vector<uint8_t>, 2> built;
        for (int k = 0; k < 2; ++k) {
            built[static_cast<size_t>(k)].resize(kBytes);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t index =
                        k == Dithered ? static_cast<uint32_t>(random() & 0xFF)
                                      : static_cast<uint32_t>((x / 40) * 7 + (y / 30) * 13) & 0xFF;
                    std::memcpy(&built[static_cast<size_t>(k)]
                                      [(size_t{uint32_t(y)} * kWidth + size_t{uint32_t(x)}) * 4],
                                &palette[index], 4);
                }
            }
        }
        return built;
    }();
    return frames[static_cast<size_t>(kind)];
}

void setFrame(transform::TransformImage& image, int64_t kind) {
    transform::setImage(image, 4, kWidth, kHeight, frame(kind).data());
}

// The adjustments the program makes with an all-zero effects record.
void neutralAdjustments(transform::TransformImage& image) {
    transform::brightness(image, 0);
    transform::contrast(image, (0 + 100) / 100.0);
    transform::saturation(image, 0 / 100.0);
    transform::hue(image, 0.0);
    transform::red(image, 0);
    transform::green(image, 0);
    transform::blue(image, 0);
    transform::filterBlur(image, 0.0);
    transform::filterSharpen(image, 0.0);
}

void BM_CopyFrame(benchmark::State& state) {
    const std::vector<uint8_t>& source = frame(state.range(0));
    std::vector<uint8_t> target(kBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * int64_t{kBytes});
}

// SetImage, the neutral adjustments, GetImage: the calls the program makes for a frame with an
// all-zero effects record (Flip and Invert only run when set, Resize only with a size).
void BM_NeutralSequence(benchmark::State& state) {
    transform::TransformImage image;
    std::vector<uint8_t> out(kBytes);
    for (auto _ : state) {
        setFrame(image, state.range(0));
        neutralAdjustments(image);
        benchmark::DoNotOptimize(transform::getImage(image, out));
        benchmark::ClobberMemory();
    }
}

// The neutral sequence without FilterBlur and FilterSharpen (which convolve even at level 0):
// the share of the exchange and colour operations. Like the program with an all-zero effects
// record, it calls no Flip, Invert or Resize.
void BM_NeutralSequenceWithoutFilters(benchmark::State& state) {
    transform::TransformImage image;
    std::vector<uint8_t> out(kBytes);
    for (auto _ : state) {
        setFrame(image, state.range(0));
        transform::brightness(image, 0);
        transform::contrast(image, 1.0);
        transform::saturation(image, 0.0);
        transform::hue(image, 0.0);
        transform::red(image, 0);
        transform::green(image, 0);
        transform::blue(image, 0);
        benchmark::DoNotOptimize(transform::getImage(image, out));
        benchmark::ClobberMemory();
    }
}

// Every member the program can call per frame, each once: the neutral sequence plus both
// flips, Invert and Resize to the frame's own size.
void BM_FullSequence(benchmark::State& state) {
    transform::TransformImage image;
    std::vector<uint8_t> out(kBytes);
    for (auto _ : state) {
        setFrame(image, state.range(0));
        neutralAdjustments(image);
        transform::flip(image, 0);
        transform::flip(image, -1);
        transform::invert(image);
        transform::resize(image, kWidth, kHeight, transform::ResampleMethodNone, 0);
        benchmark::DoNotOptimize(transform::getImage(image, out));
        benchmark::ClobberMemory();
    }
}

// The same sequence as the program makes it: through the control library's IDispatch, by
// dispatch identifier, the frame passed in and taken out as byte arrays.
void BM_ControlNeutralSequence(benchmark::State& state) {
    using namespace testing_support;
    setenv("QUARVO_BIN_DIR", QUARVO_BIN_DIR, 0);
    static ServerLibrary library("QuarvoImageTransform");
    IDispatch* control =
        library.create<IDispatch>(quarvo::transform::CLSID_ImageTransform, IID_IDispatch);
    const SAFEARRAYBOUND bounds[3] = {{4, 0}, {kWidth, 0}, {kHeight, 0}};
    SAFEARRAY* array = SafeArrayCreate(VT_UI1, 3, bounds);
    for (auto _ : state) {
        std::memcpy(array->pvData, frame(state.range(0)).data(), kBytes);
        callMethod(control, 0x1, {arrayRef(&array)});  // SetImage
        callMethod(control, 0x8, {i4(0)});             // Brightness
        callMethod(control, 0x9, {r8(1.0)});           // Contrast
        callMethod(control, 0xd, {r8(0.0)});           // Saturation
        callMethod(control, 0xb, {r8(0.0)});           // Hue
        callMethod(control, 0xf, {i4(0)});             // Red
        callMethod(control, 0x10, {i4(0)});            // Green
        callMethod(control, 0x11, {i4(0)});            // Blue
        callMethod(control, 0x70, {r8(0.0)});          // FilterBlur
        callMethod(control, 0x71, {r8(0.0)});          // FilterSharpen
        VARIANT success;
        VariantInit(&success);
        callMethod(control, 0x2, {arrayRef(&array)}, &success);  // GetImage
        benchmark::DoNotOptimize(array);
    }
    SafeArrayDestroy(array);
    control->Release();
}

// Families on their own: each iteration first restores the frame (cost: BM_Exchange's
// SetImage half).
void BM_Exchange(benchmark::State& state) {
    transform::TransformImage image;
    std::vector<uint8_t> out(kBytes);
    for (auto _ : state) {
        setFrame(image, state.range(0));
        benchmark::DoNotOptimize(transform::getImage(image, out));
        benchmark::ClobberMemory();
    }
}

template <typename Operation>
void runOnFrame(benchmark::State& state, Operation operation) {
    transform::TransformImage image;
    for (auto _ : state) {
        setFrame(image, state.range(0));
        operation(image);
        benchmark::DoNotOptimize(image.pixels.get());
        benchmark::ClobberMemory();
    }
}

void BM_ColourTablesNeutral(benchmark::State& state) {
    runOnFrame(state, [](transform::TransformImage& image) {
        transform::brightness(image, 0);
        transform::contrast(image, 1.0);
        transform::red(image, 0);
        transform::green(image, 0);
        transform::blue(image, 0);
    });
}

void BM_HueNeutral(benchmark::State& state) {
    runOnFrame(state, [](transform::TransformImage& image) { transform::hue(image, 0.0); });
}

void BM_SaturationNeutral(benchmark::State& state) {
    runOnFrame(state, [](transform::TransformImage& image) { transform::saturation(image, 0.0); });
}

void BM_ColourAdjusted(benchmark::State& state) {
    runOnFrame(state, [](transform::TransformImage& image) {
        transform::brightness(image, 20);
        transform::contrast(image, 1.3);
        transform::saturation(image, 0.4);
        transform::hue(image, 25.0);
        transform::red(image, -40);
        transform::invert(image);
    });
}

void BM_FiltersNeutral(benchmark::State& state) {
    runOnFrame(state, [](transform::TransformImage& image) {
        transform::filterBlur(image, 0.0);
        transform::filterSharpen(image, 0.0);
    });
}

void BM_GeometryPerFrame(benchmark::State& state) {
    runOnFrame(state, [](transform::TransformImage& image) {
        transform::flip(image, 0);
        transform::flip(image, -1);
        transform::resize(image, kWidth, kHeight, transform::ResampleMethodNone, 0);
    });
}

void BM_ResizeNearest(benchmark::State& state) {
    runOnFrame(state, [](transform::TransformImage& image) {
        transform::resize(image, 800, 600, transform::ResampleMethodNone, 0);
    });
}

void BM_ResizeBilinear(benchmark::State& state) {
    runOnFrame(state, [](transform::TransformImage& image) {
        transform::resize(image, 800, 600, transform::ResampleMethodBillinear, 0);
    });
}

}  // namespace

BENCHMARK(BM_CopyFrame)->Arg(Dithered)->Arg(Flat);
BENCHMARK(BM_NeutralSequence)->Arg(Dithered)->Arg(Flat);
BENCHMARK(BM_ControlNeutralSequence)->Arg(Dithered)->Arg(Flat);
BENCHMARK(BM_FullSequence)->Arg(Dithered)->Arg(Flat);
BENCHMARK(BM_NeutralSequenceWithoutFilters)->Arg(Dithered)->Arg(Flat);
BENCHMARK(BM_Exchange)->Arg(Dithered);
BENCHMARK(BM_ColourTablesNeutral)->Arg(Dithered);
BENCHMARK(BM_HueNeutral)->Arg(Dithered)->Arg(Flat);
BENCHMARK(BM_SaturationNeutral)->Arg(Dithered)->Arg(Flat);
BENCHMARK(BM_ColourAdjusted)->Arg(Dithered);
BENCHMARK(BM_FiltersNeutral)->Arg(Dithered);
BENCHMARK(BM_GeometryPerFrame)->Arg(Dithered);
BENCHMARK(BM_ResizeNearest)->Arg(Dithered);
BENCHMARK(BM_ResizeBilinear)->Arg(Dithered);

BENCHMARK_MAIN();
