/*
 * Checks the convolution, rank, positional and deinterlace filters against independent references
 * written straight from their definitions. referenceConvolve computes one channel of a 3 x 3
 * convolution in single precision with edge coordinates clamped, and expectConvolved applies it to
 * every pixel, honouring a mask. referenceExtreme scans min and max windows pixel by pixel.
 * members turns each enum-indexed filter family into named callables so tests can loop over every
 * member. Tests that call limitConvolutionVectors set it back to 512 at the end, so later tests
 * run at that width.
 */
#include "convolution.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "image_fixture.hpp"

using fixture::Pixel;
using transform::FilterStatus;
using transform::TransformImage;

namespace {

using Filter = std::function<FilterStatus(TransformImage&)>;

struct NamedFilter {
    std::string name;
    Filter run;
};

template <typename Enum>
std::vector<NamedFilter> members(const std::string& family,
                                 FilterStatus (*run)(TransformImage&, Enum), int count) {
    std::vector<NamedFilter> filters;
    for (int i = 0; i < count; ++i) {
        filters.push_back({family + std::to_string(i),
                           [run, i](TransformImage& image) { return run(image, Enum(i)); }});
    }
    return filters;
}

// Single-precision reference of the 3 x 3 convolution for one channel of one pixel, written
// straight from its definition with clamped coordinates.
uint8_t referenceConvolve(const TransformImage& image, const transform::ConvolutionKernel& k,
                          int32_t x, int32_t y, int c) {
    // The sum is built in float and in the fixed order 0..8. Float rounding depends on that order,
    // and the flat-value tests below depend on that rounding.
    float sum = 0.0f;
    for (int i = 0; i < 9; ++i) {
        // i % 3 - 1 and i / 3 - 1 give offsets -1..1. Clamping repeats the edge row or column, so
        // on a 2 x 2 image every out-of-range neighbour reads an edge pixel.
        const int32_t cx = std::clamp(x + i % 3 - 1, 0, image.width - 1);
        const int32_t cy = std::clamp(y + i / 3 - 1, 0, image.height - 1);
        sum = sum + k.c[i] * static_cast<float>(fixture::pixel(image, cx, cy)[c]);
    }
    // The sum is multiplied by the float reciprocal of the divisor rather than divided by it. This
    // is the step that lowers some flat values below their input, and a negative divisor gives a
    // negative scale.
    const float v = sum * (1.0f / k.divisor) + k.bias;
    // The value is clamped to 0..255 first and then truncated, so 254.9 gives 254 and anything
    // below 0 gives 0.
    return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint8_t>(v);
}

}  // namespace

TEST(KernelFilters, UniformImageKeptBySmoothingAndSharpeningBlackenedByEdgeDetectors) {
    using namespace transform;
    // The kept group is the smoothing and sharpening kernels, whose weights add up to their
    // divisor, so a uniform image maps to itself. Blur and sharpen are tried at both ends of their
    // 0..100 range.
    std::vector<NamedFilter> keep = members("HighPass", filterHighPass, 3);
    for (auto& f : members("LowPass", filterLowPass, 3))
        keep.push_back(f);
    for (double level : {0.0, 100.0}) {
        keep.push_back({"Blur", [level](TransformImage& i) { return filterBlur(i, level); }});
        keep.push_back({"Sharpen", [level](TransformImage& i) { return filterSharpen(i, level); }});
    }
    // The blackened group is the edge and line detectors, whose weights add up to 0, so a uniform
    // image gives 0 in channels 0 to 2.
    std::vector<NamedFilter> blacken = members("Laplas", filterLaplas, 2);
    for (auto& f : members("Difference", filterDifference, 8))
        blacken.push_back(f);
    for (auto& f : members("Sobel", filterSobel, 2))
        blacken.push_back(f);
    for (auto& f : members("Prewitt", filterPrewitt, 2))
        blacken.push_back(f);
    for (auto& f : members("Roberts", filterRoberts, 2))
        blacken.push_back(f);
    for (auto& f : members("Isotropic", filterIsotropic, 2))
        blacken.push_back(f);
    for (auto& f : members("LineDetection", filterLineDetection, 4))
        blacken.push_back(f);

    // The two colours include 0 and 255 channels and two different channel 3 values, which must
    // survive in both groups.
    for (const Pixel colour : {Pixel{23, 200, 255, 77}, Pixel{1, 128, 0, 255}}) {
        for (const auto& filter : keep) {
            TransformImage image = fixture::makeImage(4, 3, colour);
            EXPECT_EQ(filter.run(image), FilterStatus::Ok);
            EXPECT_EQ(fixture::bytes(image), fixture::bytes(fixture::makeImage(4, 3, colour)))
                << filter.name;
        }
        for (const auto& filter : blacken) {
            TransformImage image = fixture::makeImage(4, 3, colour);
            EXPECT_EQ(filter.run(image), FilterStatus::Ok);
            // Only channels 0 to 2 go black; channel 3 keeps the input colour's value.
            const Pixel black{0, 0, 0, colour[3]};
            EXPECT_EQ(fixture::bytes(image), fixture::bytes(fixture::makeImage(4, 3, black)))
                << filter.name;
        }
    }
}

// Expects every byte of `image` to be the definition's result on `original`: channels 0 to 2
// of selected pixels convolved, everything else as it was.
void expectConvolved(const TransformImage& image, const TransformImage& original,
                     const transform::ConvolutionKernel& kernel, const uint8_t* mask,
                     const std::string& what) {
    // Reporting stops after five mismatches, so a broken path does not flood the output.
    int mismatches = 0;
    for (int32_t y = 0; y < image.height && mismatches < 5; ++y) {
        for (int32_t x = 0; x < image.width && mismatches < 5; ++x) {
            const Pixel got = fixture::pixel(image, x, y);
            Pixel expected = fixture::pixel(original, x, y);
            // Mask bytes run row by row, one per pixel. Zero keeps the original pixel, and any
            // other value means full convolution.
            if (!mask || mask[static_cast<size_t>(y) * image.width + x] != 0) {
                for (int c = 0; c < 3; ++c) {
                    // Channel 3 is never convolved and keeps the original byte.
                    expected[c] = referenceConvolve(original, kernel, x, y, c);
                }
            }
            if (got != expected) {
                ++mismatches;
                ADD_FAILURE() << what << " at " << x << "," << y;
            }
        }
    }
}

// The engine sums whole-number kernels in integer lanes (ring kernels by shared column sums)
// and turns sums into bytes by a checked multiplication; the other kernels go through float
// lanes. Every path, on both vector widths, with 8-pixel blocks and tails, must give the
// definition's bytes.
TEST(KernelFilters, EngineMatchesDefinitionOnEveryPixelIncludingEdges) {
    using namespace transform;
    // Each kernel is nine weights in row order, then the divisor and the bias.
    const ConvolutionKernel kernels[] = {
        {{-1, 0, 1, -1.41421354f, 0, 1.41421354f, -1, 0, 1}, 1, 0},  // IsotropicVertical
        {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16, 0},                        // LowPassLow
        {{1, 1, 1, 1, 2, 1, 1, 1, 1}, 10, 0},                        // LowPassMedium (ring)
        {{1, 1, 1, 1, 13.6000004f, 1, 1, 1, 1}, 21.6000004f, 0},     // blur level 37
        {{1, 1, 1, 1, 21, 1, 1, 1, 1}, 29, 0},                       // blur level 0
        {{1, 1, 1, 1, 11, 1, 1, 1, 1}, 19, 0},                       // blur level 50
        {{-1, -1, -1, -1, 32, -1, -1, -1, -1}, 24, 0},               // sharpen level 0
        {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1, 0},                 // HighPassHigh
        {{-1, 2, -1, -1, 2, -1, -1, 2, -1}, 1, 0},                   // LineDetectionVertical
        {{0, 1, 0, 1, -4, 1, 0, 1, 0}, 1, 0},                        // LaplasHigh
        {{14, 14, 14, 14, 16, 14, 14, 14, 14}, 128, 0},              // magnitudes adding up to 128
        {{16, 16, -16, 16, 0, 16, 16, 16, 16}, 97, 0},               // sums from -4080 to 28560
        {{-16, -16, -16, -16, 1, -16, -16, -16, -16}, 1, 0},         // 129: float lanes
        {{1, 1, 1, 1, 21, 1, 1, 1, 1}, 29, 0.5f},                    // whole weights with a bias
        {{1, 1, 1, 1, 21, 1, 1, 1, 1}, -29, 255},                    // negative scale
        {{1, 1, 1, 1, 21, 1, 1, 1, 1}, 7, 0},                        // sums far above 255
        {{0.5f, -3, 0, 1, 2.25f, 0, 0, 0.1f, 0}, 3, 7.5f},           // any weights and bias
    };
    // Widths 2 and 7 are smaller than one 8-pixel block, while 9, 17 and 35 leave tails of 1, 1
    // and 3 pixels after whole blocks.
    const std::pair<int32_t, int32_t> sizes[] = {{2, 2}, {7, 5}, {9, 3}, {17, 4}, {35, 3}};
    // Each vector width limit runs the whole kernel and size matrix. convolve3x3 is called
    // directly on the raw pixel pointer with no mask.
    for (int bits : {512, 256, 128}) {
        transform::limitConvolutionVectors(bits);
        for (size_t k = 0; k < std::size(kernels); ++k) {
            for (const auto& [w, h] : sizes) {
                // Both images come from seed 99, so this relies on noiseImage giving the same
                // bytes for the same seed; one copy stays as the reference.
                const TransformImage original = fixture::noiseImage(w, h, 99);
                TransformImage image = fixture::noiseImage(w, h, 99);
                ASSERT_EQ(convolve3x3(image.pixels.get(), nullptr, w, h, &kernels[k]),
                          ConvolveResult::Done);
                expectConvolved(image, original, kernels[k], nullptr,
                                "kernel " + std::to_string(k) + " on " + std::to_string(w) + "x" +
                                    std::to_string(h) + " at " + std::to_string(bits) + " bits");
            }
        }
    }
    // Restores the widest setting so later tests are unaffected.
    transform::limitConvolutionVectors(512);
}

// Blur and sharpen at every whole level, on noise and on 3-pixel stripes of every value (the
// flat sums where single-precision rounding decides), with and without a mask.
TEST(FilterBlurAndSharpen, EveryWholeLevelMatchesTheDefinition) {
    // x / 3 gives each value 0..255 to three adjacent columns across 768 columns. The middle
    // column of a stripe sees the same value across its whole window, so its sum is flat. Channel
    // 1 wraps through the cast.
    const auto stripes = fixture::makeImageWith(3 * 256, 3, [](int32_t x, int32_t) {
        const auto v = static_cast<uint8_t>(x / 3);
        return Pixel{v, static_cast<uint8_t>(v + 85), static_cast<uint8_t>(255 - v), 40};
    });
    const auto noise = fixture::noiseImage(37, 6, 17);
    // Every third pixel is deselected, and i % 5 also deselects multiples of 5. The other pixels
    // get weights 1 to 4.
    std::vector<uint8_t> mask(noise.pixelCount());
    for (size_t i = 0; i < mask.size(); ++i) {
        mask[i] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 5);
    }
    for (int bits : {512, 256, 128}) {
        transform::limitConvolutionVectors(bits);
        for (int level = 0; level <= 100; ++level) {
            for (bool blur : {true, false}) {
                // The kernel as the filters define it, built here independently.
                const double centre =
                    blur ? (1.0 - level * 0.01) * 20.0 + 1.0 : (1.0 - level * 0.01) * 23.0 + 9.0;
                const float ring = blur ? 1.0f : -1.0f;
                transform::ConvolutionKernel kernel{
                    {ring, ring, ring, ring, 0, ring, ring, ring, ring},
                    static_cast<float>(blur ? centre + 8.0 : centre - 8.0),
                    0.0f};
                kernel.c[4] = static_cast<float>(centre);
                auto run = [&](TransformImage& image) {
                    return blur ? transform::filterBlur(image, level)
                                : transform::filterSharpen(image, level);
                };
                const std::string what = std::string(blur ? "blur " : "sharpen ") +
                                         std::to_string(level) + " at " + std::to_string(bits) +
                                         " bits";
                for (const TransformImage* source : {&stripes, &noise}) {
                    // The source is copied rather than filtered, so stripes and noise stay
                    // untouched as references for every level and width.
                    TransformImage image = fixture::makeImage(source->width, source->height);
                    std::memcpy(image.pixels.get(), source->pixels.get(), source->byteCount());
                    ASSERT_EQ(run(image), FilterStatus::Ok);
                    expectConvolved(image, *source, kernel, nullptr, what);
                }
                // Seed 17 rebuilds the same noise as the unmasked reference, which expectConvolved
                // then uses for both the convolved and the kept pixels.
                TransformImage masked = fixture::noiseImage(37, 6, 17);
                fixture::setMask(masked, mask);
                ASSERT_EQ(run(masked), FilterStatus::Ok);
                expectConvolved(masked, noise, kernel, mask.data(), what + " masked");
            }
        }
    }
    transform::limitConvolutionVectors(512);
}

TEST(KernelFilters, EngineRejectsMissingInput) {
    using namespace transform;
    // Sixteen zero bytes make a 2 x 2 image.
    uint8_t pixels[16] = {};
    const ConvolutionKernel kernel{{0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, 0};
    EXPECT_EQ(convolve3x3(nullptr, nullptr, 2, 2, &kernel), ConvolveResult::NoImage);
    // A one-pixel-wide image is reported as NoImage, the same as a null buffer.
    EXPECT_EQ(convolve3x3(pixels, nullptr, 1, 4, &kernel), ConvolveResult::NoImage);
    EXPECT_EQ(convolve3x3(pixels, nullptr, 2, 2, nullptr), ConvolveResult::NoKernel);
}

TEST(FilterBlur, LevelSetsCentreWeightOnABrightPoint) {
    // A 255 point on black in a 3 x 3 image: the centre keeps centre x 255 / divisor, every
    // other pixel sees the point once with weight 1.
    struct Case {
        double level;
        uint8_t centre, others;
    } cases[] = {{0, 184, 8}, {50, 147, 13}, {100, 28, 28}};  // 21/29, 11/19, 1/9
    for (const Case& c : cases) {
        TransformImage image = fixture::makeImage(3, 3, {0, 0, 0, 9});
        *reinterpret_cast<Pixel*>(fixture::at(image, 1, 1)) = {255, 255, 255, 9};
        // For level 0, 255 x 21 / 29 = 184.7 gives 184 and 255 / 29 = 8.8 gives 8. Clamping at the
        // edges does not add copies of the centre to any other pixel's window.
        ASSERT_EQ(transform::filterBlur(image, c.level), FilterStatus::Ok);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                const uint8_t v = x == 1 && y == 1 ? c.centre : c.others;
                EXPECT_EQ(fixture::pixel(image, x, y), (Pixel{v, v, v, 9}))
                    << "level " << c.level << " at " << x << "," << y;
            }
        }
    }
}

TEST(FilterSharpen, LevelSetsCentreWeightOnABrightPoint) {
    // 120 on grey 100: level 0 is 32/24, level 100 is 9/1.
    struct Case {
        double level;
        uint8_t centre, others;
    } cases[] = {{0, 126, 99}, {100, 255, 80}};  // (3840-800)/24, (3200-820)/24; 280, 80
    for (const Case& c : cases) {
        TransformImage image = fixture::makeImage(3, 3, {100, 100, 100, 0});
        *reinterpret_cast<Pixel*>(fixture::at(image, 1, 1)) = {120, 120, 120, 0};
        // The return value is not checked here; only channel 0 is compared.
        transform::filterSharpen(image, c.level);
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 3; ++x) {
                const uint8_t v = x == 1 && y == 1 ? c.centre : c.others;
                EXPECT_EQ(fixture::pixel(image, x, y)[0], v) << "level " << c.level;
            }
        }
    }
}

TEST(FilterBlurAndSharpen, SinglePrecisionRoundingLowersSomeFlatValuesAtOtherLevels) {
    // Level 37 blur: centre 13.6f, divisor 21.6f; level 1 sharpen: centre 31.77f, divisor
    // 23.77f. The float sum times the float reciprocal lands just below some inputs.
    struct Case {
        bool blur;
        double level;
        uint8_t in, out;
    } cases[] = {{true, 37, 9, 8}, {true, 37, 10, 10}, {true, 37, 13, 12},
                 {false, 1, 1, 0}, {false, 1, 5, 5},   {true, 33, 7, 6}};
    for (const Case& c : cases) {
        // A uniform 3 x 2 image makes every window flat, so corner pixel (2, 1) shows only the
        // effect of float rounding on c.in.
        TransformImage image = fixture::makeImage(3, 2, {c.in, c.in, c.in, 1});
        c.blur ? transform::filterBlur(image, c.level) : transform::filterSharpen(image, c.level);
        EXPECT_EQ(fixture::pixel(image, 2, 1), (Pixel{c.out, c.out, c.out, 1}))
            << (c.blur ? "blur " : "sharpen ") << c.level << " of " << int{c.in};
    }
}

TEST(FilterBlurAndSharpen, LevelOutsideRangeOrNotFiniteChangesNothing) {
    // -0.5 and 100.5 lie just outside 0..100. The filters still return Ok but must leave every
    // byte unchanged.
    for (double level : {-0.5, 100.5, std::nan(""), std::numeric_limits<double>::infinity()}) {
        TransformImage image = fixture::noiseImage(4, 4, 3);
        const auto before = fixture::bytes(image);
        EXPECT_EQ(transform::filterBlur(image, level), FilterStatus::Ok);
        EXPECT_EQ(transform::filterSharpen(image, level), FilterStatus::Ok);
        EXPECT_EQ(fixture::bytes(image), before) << level;
    }
}

TEST(KernelFilters, SobelVerticalWeighsThePixelOnTheLeft) {
    TransformImage image = fixture::makeImageWith(5, 3, [](int32_t x, int32_t) {
        // A single white column at x = 2 on black.
        const uint8_t v = x == 2 ? 255 : 0;
        return Pixel{v, v, v, 0};
    });
    // Only column 1, left of the line, comes out bright. The line itself and the columns to its
    // right go to 0.
    transform::filterSobel(image, transform::SobelVertical);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(fixture::pixel(image, x, y)[1], x == 1 ? 255 : 0) << x << "," << y;
        }
    }
}

TEST(KernelFilters, MaskWeightZeroKeepsPixelsAndAnyOtherWeightFiltersFully) {
    // Sixteen weights for a 4 x 4 image; any non-zero weight, including 1 and 128, selects the
    // pixel.
    const std::vector<uint8_t> mask = {0, 1, 255, 0, 7, 0, 1, 1, 0, 255, 0, 0, 1, 0, 128, 1};
    TransformImage unmasked = fixture::noiseImage(4, 4, 11);
    transform::filterBlur(unmasked, 37);
    TransformImage image = fixture::noiseImage(4, 4, 11);
    const TransformImage original = fixture::noiseImage(4, 4, 11);
    fixture::setMask(image, mask);
    transform::filterBlur(image, 37);
    for (int32_t i = 0; i < 16; ++i) {
        // Selected pixels must equal the fully filtered image, so the blur reads neighbours'
        // original values even when those neighbours were filtered first.
        const TransformImage& expected = mask[static_cast<size_t>(i)] ? unmasked : original;
        EXPECT_EQ(fixture::pixel(image, i % 4, i / 4), fixture::pixel(expected, i % 4, i / 4))
            << "pixel " << i;
    }
}

TEST(KernelFilters, OutOfRangeFilterOrMissingImageChangesNothing) {
    TransformImage image = fixture::noiseImage(3, 3, 5);
    const auto before = fixture::bytes(image);
    // Enum values outside each family (3 for HighPass, -1 for Difference, 4 for LineDetection)
    // return Ok and change nothing.
    EXPECT_EQ(transform::filterHighPass(image, transform::HighPassFilter(3)), FilterStatus::Ok);
    EXPECT_EQ(transform::filterDifference(image, transform::DifferenceFilter(-1)),
              FilterStatus::Ok);
    EXPECT_EQ(transform::filterLineDetection(image, transform::LineDetectionFilter(4)),
              FilterStatus::Ok);
    EXPECT_EQ(fixture::bytes(image), before);

    TransformImage none;
    EXPECT_EQ(transform::filterBlur(none, 0), FilterStatus::Ok);
    // A one-pixel-wide image is still reported as Ok.
    TransformImage narrow = fixture::makeImage(1, 5);
    EXPECT_EQ(transform::filterLowPass(narrow, transform::LowPassHigh), FilterStatus::Ok);
}

// ---- rank filters -------------------------------------------------------------------------

namespace {

// The window extreme scanned pixel by pixel, window pixels outside the image skipped.
Pixel referenceExtreme(const TransformImage& image, int32_t x, int32_t y, int32_t size,
                       bool maximum) {
    // Starting from the centre pixel keeps its channel 3, which the filters leave alone.
    Pixel result = fixture::pixel(image, x, y);
    for (int c = 0; c < 3; ++c) {
        int best = maximum ? 0 : 255;
        // size is the reach on each side, so size 2 scans a 5 x 5 window and 256 covers the whole
        // 9 x 7 image.
        for (int32_t v = y - size; v <= y + size; ++v) {
            for (int32_t u = x - size; u <= x + size; ++u) {
                // Window pixels outside the image are skipped, not clamped, unlike in
                // referenceConvolve.
                if (u >= 0 && u < image.width && v >= 0 && v < image.height) {
                    const int value = fixture::pixel(image, u, v)[c];
                    best = maximum ? std::max(best, value) : std::min(best, value);
                }
            }
        }
        result[c] = static_cast<uint8_t>(best);
    }
    return result;
}

}  // namespace

TEST(FilterMinimalMaximal, MatchWindowScanForSmallAndWholeImageWindows) {
    for (int32_t size : {2, 3, 256}) {
        for (bool maximum : {false, true}) {
            const TransformImage original = fixture::noiseImage(9, 7, 21);
            TransformImage image = fixture::noiseImage(9, 7, 21);
            maximum ? transform::filterMaximal(image, size) : transform::filterMinimal(image, size);
            for (int32_t y = 0; y < 7; ++y) {
                for (int32_t x = 0; x < 9; ++x) {
                    EXPECT_EQ(fixture::pixel(image, x, y),
                              referenceExtreme(original, x, y, size, maximum))
                        << "size " << size << (maximum ? " max " : " min ") << x << "," << y;
                }
            }
        }
    }
}

TEST(FilterMinimalMaximal, SizeOutsideTwoTo256ChangesNothingAndMaskIsHonoured) {
    // Only sizes 2 to 256 are accepted; 1, 257, -3 and 0 must leave the image untouched.
    for (int32_t size : {1, 257, -3, 0}) {
        TransformImage image = fixture::noiseImage(5, 5, 8);
        const auto before = fixture::bytes(image);
        transform::filterMaximal(image, size);
        transform::filterMinimal(image, size);
        EXPECT_EQ(fixture::bytes(image), before) << size;
    }
    TransformImage image = fixture::makeImage(4, 4, {10, 10, 10, 3});
    *reinterpret_cast<Pixel*>(fixture::at(image, 0, 0)) = {200, 10, 10, 3};
    std::vector<uint8_t> mask(16, 255);
    // The last pixel, (3, 3), is deselected and keeps its 10 even though the 200 is within its
    // reach.
    mask[15] = 0;
    fixture::setMask(image, mask);
    transform::filterMaximal(image, 2);
    EXPECT_EQ(fixture::pixel(image, 2, 2), (Pixel{200, 10, 10, 3}));
    EXPECT_EQ(fixture::pixel(image, 3, 3), (Pixel{10, 10, 10, 3}));  // masked out
    EXPECT_EQ(fixture::pixel(image, 3, 2), (Pixel{10, 10, 10, 3}));  // out of reach
}

TEST(FilterMedian, CornerRanksFourCandidatesAndCopiesTheThirdWholeColour) {
    // Corner (0, 0) sees (0,0), (1,0), (0,1), (1,1): intensities about 6, 24, 12, 18.
    TransformImage image = fixture::makeImage(3, 3, {0, 0, 0, 50});
    *reinterpret_cast<Pixel*>(fixture::at(image, 0, 0)) = {1, 10, 0, 50};
    *reinterpret_cast<Pixel*>(fixture::at(image, 1, 0)) = {2, 40, 0, 51};
    *reinterpret_cast<Pixel*>(fixture::at(image, 0, 1)) = {3, 20, 0, 52};
    *reinterpret_cast<Pixel*>(fixture::at(image, 1, 1)) = {4, 30, 0, 53};
    std::vector<uint8_t> mask(9, 0);
    // Only the corner is selected, so the other pixels stay as written.
    mask[0] = 255;
    fixture::setMask(image, mask);
    transform::filterMedian(image, transform::MedianFilterSquare);
    // Ranked by intensity (6, 12, 18, 24), the third is pixel (1, 1). Its channels 0 to 2 are
    // copied whole, while channel 3 keeps the corner's own 50, not 53.
    EXPECT_EQ(fixture::pixel(image, 0, 0), (Pixel{4, 30, 0, 50}));
}

TEST(FilterMedian, CrossAndFiveByFiveTakeTheMiddleCandidate) {
    // Grey levels on a 5 x 5 image: value = 10 * (x + 5 y) + 5, so the intensity order is
    // the pixel order.
    auto make = [] {
        return fixture::makeImageWith(5, 5, [](int32_t x, int32_t y) {
            const auto v = static_cast<uint8_t>(10 * (x + 5 * y) + 5);
            return Pixel{v, v, v, 0};
        });
    };
    TransformImage cross = make();
    transform::filterMedian(cross, transform::MedianFilterCross);
    EXPECT_EQ(fixture::pixel(cross, 2, 2)[0], 125);  // 75, 115, 125, 135, 175
    EXPECT_EQ(fixture::pixel(cross, 0, 0)[0], 15);   // 5, 15, 55: index 1
    TransformImage square5 = make();
    transform::filterMedian(square5, transform::MedianFilterSquare5);
    EXPECT_EQ(fixture::pixel(square5, 2, 2)[0], 125);
    EXPECT_EQ(fixture::pixel(square5, 0, 0)[0], 65);  // 9 candidates, index 4: x1 y1
    TransformImage other = make();
    // MedianFilter(3) is outside the family and leaves every byte unchanged.
    transform::filterMedian(other, transform::MedianFilter(3));
    EXPECT_EQ(fixture::bytes(other), fixture::bytes(make()));
}

// ---- positional and deinterlace -------------------------------------------------------------

TEST(FilterPositional, LowPassBelowThresholdLeavesFullRangeEdgesAlone) {
    // Channel 0 across the columns: 10 20 30 0 255; channel 1 flat 50.
    const uint8_t columns[] = {10, 20, 30, 0, 255};
    // The 5 x 3 image repeats the same columns in each row, with channel 2 at 0 and channel 3 at
    // 4.
    TransformImage image = fixture::makeImageWith(5, 3, [&](int32_t x, int32_t) {
        return Pixel{columns[x], 50, 0, 4};
    });
    transform::filterPositional(image, 100, transform::PositionalFilterLowPassHigh,
                                transform::PositionalFilterNone);
    // Column 0 sees 10, 10 and 20 in each of three rows: 120 / 9 = 13.3 gives 13. Column 2 sees
    // 20, 30 and 0: 150 / 9 = 16.7 gives 16. Channel 1 stays a flat 50.
    const uint8_t expected[] = {13, 20, 16, 0, 255};  // 120/9, 180/9, 150/9, kept, kept
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            EXPECT_EQ(fixture::pixel(image, x, y), (Pixel{expected[x], 50, 0, 4})) << x << "," << y;
        }
    }
}

TEST(FilterPositional, MediansAndArgumentChecks) {
    // A lone bright pixel on a 3 x 3 grey image: both medians remove it at Level 0.
    auto make = [] {
        TransformImage image = fixture::makeImage(3, 3, {40, 40, 40, 0});
        *reinterpret_cast<Pixel*>(fixture::at(image, 1, 1)) = {240, 40, 90, 0};
        return image;
    };
    for (auto filter :
         {transform::PositionalFilterMedianLow, transform::PositionalFilterMedianHigh}) {
        TransformImage image = make();
        // At level 0 both medians return the spike to the surrounding grey on every channel.
        transform::filterPositional(image, 0, transform::PositionalFilterNone, filter);
        EXPECT_EQ(fixture::pixel(image, 1, 1), (Pixel{40, 40, 40, 0}));
    }
    const auto before = fixture::bytes(make());
    // Levels -1, 100.5 and NaN are rejected, and the call changes nothing.
    for (double level : {-1.0, 100.5, std::nan("")}) {
        TransformImage image = make();
        transform::filterPositional(image, level, transform::PositionalFilterMedianHigh,
                                    transform::PositionalFilterMedianHigh);
        EXPECT_EQ(fixture::bytes(image), before);
    }
    TransformImage image = make();
    // One filter code out of range (9 or -1) makes the whole call change nothing, even though the
    // other filter is valid.
    transform::filterPositional(image, 50, transform::PositionalFilter(9),
                                transform::PositionalFilterMedianHigh);
    transform::filterPositional(image, 50, transform::PositionalFilterMedianHigh,
                                transform::PositionalFilter(-1));
    EXPECT_EQ(fixture::bytes(image), before);
}

TEST(FilterDeinterlace, ReplacesChosenRowsFromNeighbours) {
    auto rows = [](int32_t h) {
        return fixture::makeImageWith(2, h, [](int32_t x, int32_t y) {
            // Each value encodes its row and column as 10 y + x + 1, and channel 3 is v + 100, so
            // the tests show that deinterlacing moves channel 3 too.
            const auto v = static_cast<uint8_t>(10 * y + x + 1);
            return Pixel{v, v, v, static_cast<uint8_t>(v + 100)};
        });
    };
    TransformImage two = rows(2);
    transform::filterDeinterlace(two, -1, 0);  // row 0 from row 1
    EXPECT_EQ(fixture::pixel(two, 1, 0), (Pixel{12, 12, 12, 112}));
    two = rows(2);
    transform::filterDeinterlace(two, 0, 0);  // row 1 from row 0
    EXPECT_EQ(fixture::pixel(two, 0, 1), (Pixel{1, 1, 1, 101}));

    // Four rows, odd rows replaced (Even 1 is not -1): row 1 averages rows 0 and 2 when
    // Interpolate is any non-zero value, else copies row 2; row 3 copies row 2.
    TransformImage four = rows(4);
    transform::filterDeinterlace(four, 1, 1);
    EXPECT_EQ(fixture::pixel(four, 1, 1), (Pixel{12, 12, 12, 112}));  // (2 + 22) / 2
    EXPECT_EQ(fixture::pixel(four, 0, 3), (Pixel{21, 21, 21, 121}));
    // Row 2 is not among the replaced rows and keeps its original 21.
    EXPECT_EQ(fixture::pixel(four, 0, 2), (Pixel{21, 21, 21, 121}));
    four = rows(4);
    transform::filterDeinterlace(four, 0, 0);
    // With Interpolate 0, row 1 copies row 2 rather than averaging rows 0 and 2.
    EXPECT_EQ(fixture::pixel(four, 1, 1), (Pixel{22, 22, 22, 122}));
}
