/*
 * Tests the transform effects by building small images through the fixture helpers, running one
 * effect and comparing the bytes with values worked out by hand. Images hold four bytes per pixel,
 * and the helpers here index rows from the bottom. Tests of random textures seed the generator
 * first, because each call keeps drawing from where the last one stopped. The last test runs every
 * effect on an empty image, a one-pixel-wide image and a 2 x 2 image with extreme arguments, to
 * show that none of them crashes.
 */
#include "effects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "colour.hpp"
#include "image_fixture.hpp"
#include "random.hpp"

using fixture::Pixel;
using transform::TransformImage;

namespace {

// Gathers byte c of each pixel in buffer order, so c must lie in 0..3.
std::vector<uint8_t> channel(const TransformImage& image, int c) {
    std::vector<uint8_t> values;
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        values.push_back(image.pixels[4 * i + static_cast<size_t>(c)]);
    }
    return values;
}

// Channel 0 from `values` (bottom row first), channels 1 and 2 at 7, byte 3 at 200.
TransformImage channelZero(int32_t w, int32_t h, const std::vector<uint8_t>& values) {
    // Reads values[x + w * y], so values must hold w * h entries.
    return fixture::makeImageWith(w, h, [&](int32_t x, int32_t y) {
        return Pixel{values[static_cast<size_t>(x + w * y)], 7, 7, 200};
    });
}

}  // namespace

// The amounts include a negative one, so the check shows that a zero height gives 127 whatever the
// sign; on the uniform image byte 3 keeps its value 3.
TEST(Emboss, HeightZeroOrUniformImageGivesMidGrey) {
    for (double amount : {1.0, 3.5, -2.0}) {
        TransformImage image = fixture::noiseImage(5, 4, 2);
        transform::emboss(image, 30, 0, amount);
        for (size_t i = 0; i < image.pixelCount(); ++i) {
            EXPECT_EQ(image.pixels[4 * i], 127);
            EXPECT_EQ(image.pixels[4 * i + 2], 127);
        }
    }
    TransformImage uniform = fixture::makeImage(4, 4, {90, 10, 250, 3});
    transform::emboss(uniform, 45, 6, 1);
    EXPECT_EQ(fixture::bytes(uniform),
              fixture::bytes(fixture::makeImage(4, 4, {127, 127, 127, 3})));
}

// With amount 1 and angle 0, pixel 0 sees A = 10 and B = 0 (clamped to itself), giving (10 - 0 +
// 255) div 2 = 132. Every expected row fits 127 + amount (A - B) / 2 rounded down and clamped:
// amount 0.5 gives 127 + 2.5, which becomes 129.
TEST(Emboss, DifferenceOfPixelsAheadAndBehindScaledAroundMidGrey) {
    // Height 2: A and B are one pixel ahead and behind along the angle, clamped at edges.
    const std::vector<uint8_t> row = {0, 10, 50, 200};
    // Both rows of the picture are the same, so any vertical neighbour matches the horizontal
    // result.
    std::vector<uint8_t> values = row;
    values.insert(values.end(), row.begin(), row.end());
    struct Case {
        double angle, amount;
        std::vector<uint8_t> row;
    } cases[] = {
        {0, 1, {132, 152, 222, 202}},  // (A - B + 255) div 2
        {0, 2, {137, 177, 255, 255}},
        {0, 0.5, {129, 139, 174, 164}},
        {180, 1, {122, 102, 32, 52}},
    };
    for (const Case& c : cases) {
        TransformImage image = channelZero(4, 2, values);
        transform::emboss(image, c.angle, 2, c.amount);
        std::vector<uint8_t> expected = c.row;
        expected.insert(expected.end(), c.row.begin(), c.row.end());
        EXPECT_EQ(channel(image, 0), expected) << c.angle << " " << c.amount;
        // Byte 3 keeps its 200 for every angle and amount.
        EXPECT_EQ(fixture::pixel(image, 0, 0)[3], 200);
    }
    // Angle 90 compares the rows above and below: a bright top row lightens the bottom row.
    TransformImage image = channelZero(2, 2, {0, 0, 100, 100});
    // The bottom pixel sees A = 100 above and B = 0 (clamped to itself). The top pixel sees A
    // clamped to itself (100) and B = 0 below. Each pixel becomes (100 - 0 + 255) div 2 = 177.
    transform::emboss(image, 90, 2, 1);
    EXPECT_EQ(channel(image, 0), (std::vector<uint8_t>{177, 177, 177, 177}));
}

TEST(Emboss, NotFiniteArgumentsOrHugeHeightAreSafe) {
    TransformImage image = fixture::noiseImage(4, 3, 6);
    const auto before = fixture::bytes(image);
    // A NaN angle and an infinite amount both leave every byte unchanged, which the check after
    // them confirms.
    transform::emboss(image, std::nan(""), 3, 1);
    transform::emboss(image, 10, 3, std::numeric_limits<double>::infinity());
    EXPECT_EQ(fixture::bytes(image), before);
    // Offsets far outside clamp to the opposite edges.
    transform::emboss(image, 0, std::numeric_limits<int32_t>::max(), 1);
    // The image has been changed by now, so the original edge values come from a noise image
    // rebuilt with the same arguments.
    const uint8_t right = fixture::pixel(fixture::noiseImage(4, 3, 6), 3, 0)[0];
    const uint8_t left = fixture::pixel(fixture::noiseImage(4, 3, 6), 0, 0)[0];
    EXPECT_EQ(fixture::pixel(image, 1, 0)[0], (right - left + 255) / 2);
}

TEST(StretchChannel, CutsFivePercentAtEitherEnd) {
    std::vector<uint8_t> ramp(100);
    std::iota(ramp.begin(), ramp.end(), uint8_t{0});
    // The 100 bytes form a 10 x 10 channel. At or below low becomes 0, at or above high becomes
    // 255, and the rest scale by (v - 5) x 255 / 89, rounded down.
    transform::stretchChannel(ramp.data(), 10, 10);  // low 5, high 94
    EXPECT_EQ(ramp[5], 0);
    EXPECT_EQ(ramp[6], 2);     // 255 / 89
    EXPECT_EQ(ramp[50], 128);  // 45 x 255 / 89
    EXPECT_EQ(ramp[94], 255);
    EXPECT_EQ(ramp[99], 255);

    std::vector<uint8_t> flat(100, 7);  // low 8, high forced to 9: everything below
    transform::stretchChannel(flat.data(), 10, 10);
    EXPECT_EQ(flat, std::vector<uint8_t>(100, 0));

    std::vector<uint8_t> small = {3, 9, 200, 7};  // cut 0: the identity
    transform::stretchChannel(small.data(), 2, 2);
    EXPECT_EQ(small, (std::vector<uint8_t>{3, 9, 200, 7}));
}

TEST(GrowWaves, RingsAroundThresholdedBlobsThenStretch) {
    // Left half 255: after the blur and threshold the blob ends at column 14; the rings
    // 254 252 249 245 240 234 follow, the rest becomes 255, and the stretch maps the rings
    // by (v - 241) x 255 / 13.
    std::vector<uint8_t> buffer(60);
    for (size_t i = 0; i < buffer.size(); ++i) {
        // The first 15 of each row's 30 columns are 255 and the rest are 0.
        buffer[i] = i % 30 < 15 ? 255 : 0;
    }
    transform::growWaves(buffer.data(), 30, 2, 128, 7);
    // These are columns 14 to 22. Ring 252 gives (252 - 241) x 255 / 13 = 215, ring 245 gives 78,
    // and 240 and 234 fall below 241 and become 0.
    const std::vector<uint8_t> expected = {255, 255, 215, 156, 78, 0, 0, 255, 255};
    for (size_t row = 0; row < 2; ++row) {
        EXPECT_EQ(
            std::vector<uint8_t>(buffer.begin() + 30 * row + 14, buffer.begin() + 30 * row + 23),
            expected);
    }
}

TEST(MakeTexture, LowBytesOfTheGeneratorShapedByType) {
    // Seed 1 draws 41, 18467, 6334, 26500: low bytes 41, 35, 190, 132.
    transform::random::seed(1);
    transform::Buffer raw = transform::makeTexture(2, 2, transform::Texture(9));
    // Asserted so that the reads below never go through a null buffer.
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(raw.get(), raw.get() + 4),
              (std::vector<uint8_t>{41, 35, 190, 132}));
    // Reseeding makes the dense texture start from the same four draws as the raw one.
    transform::random::seed(1);
    transform::Buffer dense = transform::makeTexture(2, 2, transform::TextureNoiseDense);
    EXPECT_EQ(std::vector<uint8_t>(dense.get(), dense.get() + 4),
              (std::vector<uint8_t>{92, 89, 107, 103}));  // two rounds of radius-1 boxes
    // A one-pixel-wide texture is refused and returns no buffer.
    EXPECT_EQ(transform::makeTexture(1, 5, transform::TextureNoise), nullptr);
}

TEST(Relief, ShadesBySlopeOfTheIntensityMap) {
    // Greys 10 50 60 60 in both rows: the map is the intensity (cut 0 leaves it, radius 0
    // does not blur); angle 0 compares each pixel with the one on its right.
    const uint8_t greys[] = {10, 50, 60, 60};
    auto make = [&] {
        // y is ignored, so both rows carry the same greys.
        return fixture::makeImageWith(4, 2, [&](int32_t x, int32_t) {
            return Pixel{greys[x], greys[x], greys[x], 5};
        });
    };
    struct Case {
        double amount;
        std::vector<uint8_t> row;
    } cases[] = {{1, {0, 40, 60, 60}}, {0.25, {0, 48, 60, 60}}, {-1, {50, 60, 60, 60}}};
    for (const Case& c : cases) {
        TransformImage image = make();
        transform::relief(image, 0, c.amount, 5);
        // Only the top row is checked; byte 3 must stay 5.
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(fixture::pixel(image, x, 1),
                      (Pixel{c.row[static_cast<size_t>(x)], c.row[static_cast<size_t>(x)],
                             c.row[static_cast<size_t>(x)], 5}))
                << c.amount << " at " << x;
        }
    }
    // Each of these smoothness values leaves the image byte for byte as built.
    for (double smoothness : {100.5, -1.0, std::nan("")}) {
        TransformImage image = make();
        transform::relief(image, 0, 1, smoothness);
        EXPECT_EQ(fixture::bytes(image), fixture::bytes(make()));
    }
    TransformImage image = make();
    // A tiny amount and a NaN angle both leave the bytes unchanged.
    transform::relief(image, 0, 0.00005, 10);
    transform::relief(image, std::nan(""), 1, 10);
    EXPECT_EQ(fixture::bytes(image), fixture::bytes(make()));
}

TEST(Texturize, DrawsOnWithoutReseedingAndRefusesUnknownTypes) {
    auto make = [] { return fixture::makeImage(16, 16, {128, 128, 128, 0}); };
    transform::random::seed(5);
    TransformImage first = make();
    transform::texturize(first, 30, 2, transform::TextureNoiseDense);
    TransformImage second = make();
    transform::texturize(second, 30, 2, transform::TextureNoiseDense);
    // The second call continues the generator's sequence, so its noise differs from the first
    // call's.
    EXPECT_NE(fixture::bytes(first), fixture::bytes(second));
    EXPECT_NE(fixture::bytes(first), fixture::bytes(make()));

    transform::random::seed(5);
    TransformImage again = make();
    transform::texturize(again, 30, 2, transform::TextureNoiseDense);
    // Reseeding with 5 reproduces the first image exactly.
    EXPECT_EQ(fixture::bytes(again), fixture::bytes(first));

    transform::random::seed(5);
    TransformImage refused = make();
    transform::texturize(refused, 30, 2, transform::Texture(6));
    transform::texturize(refused, 30, 0, transform::TextureNoise);
    EXPECT_EQ(fixture::bytes(refused), fixture::bytes(make()));
    // Records the first value after seed 5. If texturize drew nothing, the next draw after
    // reseeding must equal it.
    transform::random::seed(5);
    const int firstDraw = transform::random::draw();
    transform::random::seed(5);
    transform::texturize(refused, 30, 2, transform::Texture(-1));
    EXPECT_EQ(transform::random::draw(), firstDraw);  // nothing was drawn
}

TEST(Mosaic, BlocksFromTheBottomLeftCutAtTheEdges) {
    // 5 x 5 with channel 0 = x + 5y, Size 2: 3 x 3 blocks, the last ones one pixel wide.
    std::vector<uint8_t> values(25);
    std::iota(values.begin(), values.end(), uint8_t{0});
    TransformImage mean = channelZero(5, 5, values);
    // Mode 0 averages each block, rounding down. Blocks start at the bottom-left, so column 4 and
    // row 4 form one-pixel-wide blocks.
    transform::mosaic(mean, 2, 0);
    EXPECT_EQ(fixture::pixel(mean, 1, 1)[0], 3);   // (0 + 1 + 5 + 6) div 4
    EXPECT_EQ(fixture::pixel(mean, 4, 1)[0], 6);   // (4 + 9) div 2
    EXPECT_EQ(fixture::pixel(mean, 3, 4)[0], 22);  // (22 + 23) div 2
    EXPECT_EQ(fixture::pixel(mean, 4, 4)[0], 24);
    // Channels 1 and 2 average seven 7s to 7, and byte 3 keeps 200.
    EXPECT_EQ(fixture::pixel(mean, 0, 0), (Pixel{3, 7, 7, 200}));

    TransformImage simple = channelZero(5, 5, values);
    std::vector<uint8_t> mask(25, 255);
    // Index x + 5y, so 13 is the pixel (3, 2).
    mask[13] = 0;  // (3, 2)
    fixture::setMask(simple, mask);
    // Mode -1 copies each block's first pixel, but a masked-out pixel keeps its own value.
    transform::mosaic(simple, 2, -1);
    EXPECT_EQ(fixture::pixel(simple, 3, 3)[0], 12);  // the block's first pixel (2, 2)
    EXPECT_EQ(fixture::pixel(simple, 3, 2)[0], 13);  // masked out
    EXPECT_EQ(fixture::pixel(simple, 4, 4)[0], 24);

    // Each of these sizes leaves the image byte for byte unchanged.
    for (int32_t size : {1, 0, 256}) {
        TransformImage image = channelZero(5, 5, values);
        transform::mosaic(image, size, 0);
        EXPECT_EQ(fixture::bytes(image), fixture::bytes(channelZero(5, 5, values))) << size;
    }
}

TEST(DilationErosion, SpreadAndWithdrawPerChannelBands) {
    // Dilation, Threshold 0: only neighbours holding exactly 100 spread it.
    const std::vector<uint8_t> spot = {99, 50, 50, 50, 100, 50, 50, 50, 50};
    TransformImage plus = channelZero(3, 3, spot);
    // Threshold 0 lets only exact 100s spread. Plus mode (0) reaches the four side neighbours of
    // the centre, and the 99 in the corner neither spreads nor changes.
    transform::dilation(plus, 100, 0, 0);
    EXPECT_EQ(channel(plus, 0), (std::vector<uint8_t>{99, 100, 50, 100, 100, 100, 50, 100, 50}));
    // Channel 1 holds 7, which lies outside the band, so it is untouched.
    EXPECT_EQ(channel(plus, 1), std::vector<uint8_t>(9, 7));
    TransformImage square = channelZero(3, 3, spot);
    // Mode -1 spreads to all eight neighbours, so the corner 99 becomes 100 too.
    transform::dilation(square, 100, 0, -1);
    EXPECT_EQ(channel(square, 0), std::vector<uint8_t>(9, 100));

    // Erosion, band 90..110: in-band channels take the mean of out-of-band neighbours.
    const std::vector<uint8_t> field = {100, 95, 30, 200, 105, 40};
    TransformImage eroded = channelZero(3, 2, field);
    transform::erosion(eroded, 100, 10, 0);
    // The 120 at (1, 1) is (200 + 40) div 2, so (1, 0) still counts as in-band. Neighbours are
    // judged by their input values: had (1, 0) already become 30, the mean would be 90.
    EXPECT_EQ(channel(eroded, 0), (std::vector<uint8_t>{200, 30, 30, 200, 120, 40}));
    TransformImage erodedSquare = channelZero(3, 2, field);
    transform::erosion(erodedSquare, 100, 10, -1);
    EXPECT_EQ(fixture::pixel(erodedSquare, 1, 0)[0], 90);  // (30 + 200 + 40) div 3
}

TEST(TraceContours, BandsAroundTheLevel) {
    struct Case {
        int v, level, threshold, expected;
    } cases[] = {{105, 100, 10, 128}, {100, 100, 10, 255}, {95, 100, 10, 128}, {90, 100, 10, 0},
                 {111, 100, 10, 0},   {100, 100, 0, 255},  {101, 100, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(transform::contourValue(c.v, c.level, c.threshold), c.expected)
            << c.v << " " << c.level << " " << c.threshold;
    }
    // Grey 23 reads 22 as intensity (0.59 G + 0.11 B + 0.3 R rounds down).
    TransformImage grey = fixture::makeImage(2, 2, {23, 23, 23, 4});
    // Mode -1 tests the intensity 22 against level 22 and writes 255 to all three colour channels,
    // keeping byte 3.
    transform::traceContours(grey, 22, 0, -1);
    EXPECT_EQ(fixture::pixel(grey, 1, 1), (Pixel{255, 255, 255, 4}));
    TransformImage colour = fixture::makeImage(2, 2, {23, 105, 100, 4});
    // Mode 0 tests each channel on its own: 23 gives 0, 105 gives 128 and 100 gives 255.
    transform::traceContours(colour, 100, 10, 0);
    EXPECT_EQ(fixture::pixel(colour, 0, 0), (Pixel{0, 128, 255, 4}));
}

TEST(Halftones, AddsTheSinePatternAfterIntensityBlurAndContrast) {
    // Uniform colour: intensity makes it grey, the blur and Contrast 1 keep it; pixels at
    // least three columns or rows from the masked pixel (1, 1) stay out of the blur's reach.
    // Size 1 gives cells of 6; the pattern is sin(j 2pi/6) sin(i 2pi/6) x 55 with 6.2831852
    // for 2pi, so sin(3 x 6.2831852 / 6) is a tiny positive number and column 3 of row 5
    // loses 1.
    const Pixel colour{100, 100, 100, 9};
    TransformImage grey = fixture::makeImage(8, 8, colour);
    transform::intensity(grey);
    const int base = fixture::pixel(grey, 0, 0)[0];
    // Keeps base + shift above zero for the uint8_t cast below, since the lowest shift is -42.
    ASSERT_GT(base, 50);

    TransformImage image = fixture::makeImage(8, 8, colour);
    std::vector<uint8_t> mask(64, 255);
    // Masks out the pixel (1, 1); its colour is changed below so the blur check has something to
    // avoid.
    mask[1 + 8 * 1] = 0;
    fixture::setMask(image, mask);
    *reinterpret_cast<Pixel*>(fixture::at(image, 1, 1)) = {10, 20, 30, 9};
    transform::halftones(image, 1, 1);
    struct Case {
        int32_t x, y, shift;
    } cases[] = {{0, 5, 0}, {2, 4, -42}, {4, 1, -42}, {7, 2, 41}, {3, 5, -1}, {5, 4, 41}};
    for (const Case& c : cases) {
        const auto v = static_cast<uint8_t>(base + c.shift);
        EXPECT_EQ(fixture::pixel(image, c.x, c.y), (Pixel{v, v, v, 9})) << c.x << "," << c.y;
    }
    // The mask acts only through the three adjustments: the pattern reaches every pixel.
    EXPECT_EQ(fixture::pixel(image, 1, 1), (Pixel{51, 61, 71, 9}));
}

TEST(Halftones, ContrastZeroAddsNothingAndBadArgumentsChangeNothing) {
    TransformImage image = fixture::makeImage(6, 6, {40, 80, 120, 1});
    TransformImage expected = fixture::makeImage(6, 6, {40, 80, 120, 1});
    transform::intensity(expected);
    // The expected image is intensity followed by contrast 0 with no pattern, so contrast 0 adds
    // no pattern at all.
    transform::contrast(expected, 0);
    transform::halftones(image, 0, 0);
    EXPECT_EQ(fixture::bytes(image), fixture::bytes(expected));

    // Sizes -1 and 257 and a NaN contrast each leave the noise image unchanged.
    for (int32_t size : {-1, 257}) {
        TransformImage unchanged = fixture::noiseImage(4, 4, 1);
        transform::halftones(unchanged, size, 1);
        transform::halftones(unchanged, 2, std::nan(""));
        EXPECT_EQ(fixture::bytes(unchanged), fixture::bytes(fixture::noiseImage(4, 4, 1)));
    }
}

TEST(Effects, NoImageOrExtremeArgumentsAreSafe) {
    const double huge = std::numeric_limits<double>::max();
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    // Applies every effect in turn to one image, with arguments at or past the limits of their
    // types.
    auto all = [&](TransformImage& image) {
        transform::emboss(image, huge, least, huge);
        transform::emboss(image, -huge, most, -huge);
        transform::relief(image, huge, huge, 100);
        transform::texturize(image, -huge, -huge, transform::TextureNoiseWavesSoft);
        transform::mosaic(image, least, -1);
        transform::mosaic(image, 255, 0);
        transform::dilation(image, 255, 255, -1);
        transform::erosion(image, 0, 255, -1);
        transform::traceContours(image, 255, 255, -1);
        transform::halftones(image, 256, huge);
        transform::halftones(image, least, 1);
    };
    TransformImage none;
    all(none);
    // With no image, nothing gets allocated.
    EXPECT_EQ(none.pixels, nullptr);
    TransformImage narrow = fixture::noiseImage(1, 5, 3);
    all(narrow);
    // A one-pixel-wide image counts as no image, so no effect changes it.
    EXPECT_EQ(fixture::bytes(narrow), fixture::bytes(fixture::noiseImage(1, 5, 3)));
    TransformImage small = fixture::noiseImage(2, 2, 3);
    all(small);  // runs to the end; the bytes are whatever the effects make of them
    // Byte 3 of a pixel survives the whole chain on the 2 x 2 image.
    EXPECT_EQ(fixture::pixel(small, 1, 1)[3],
              fixture::pixel(fixture::noiseImage(2, 2, 3), 1, 1)[3]);
}
