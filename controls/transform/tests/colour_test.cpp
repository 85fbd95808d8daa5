/*
 * Checks the colour adjustments in transform on small four-byte-per-pixel TransformImage buffers
 * by comparing output bytes with values worked out by hand. The helpers in the anonymous namespace
 * build images whose channel 3 holds 100 + i for pixel i. That lets expectChannel3Unchanged show
 * that an adjustment touched only channels 0 to 2. Tests give each function neutral, extreme,
 * non-finite and masked arguments. The HLS adjustments are also checked by comparing a many-colour
 * image against the same colour adjusted alone. mulDiv is tested last as the rounding helper the
 * posterize expectation cites.
 */
#include "colour.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

using transform::TransformImage;

namespace {

using Bgr = std::array<uint8_t, 3>;

// A w x h image whose pixels take the given colours in buffer order (repeating); channel 3
// of pixel i holds 100 + i so that a change to it shows.
TransformImage imageOf(int w, int h, const std::vector<Bgr>& colours) {
    TransformImage image;
    image.width = w;
    image.height = h;
    // Four bytes per pixel, the stride every index in this file uses as i * 4.
    image.pixels = transform::allocateBuffer(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        // Colours repeat in buffer order, so three colours on a 3 x 2 image give pixels 3 to 5 the
        // same values as pixels 0 to 2; the list must not be empty.
        const Bgr& c = colours[i % colours.size()];
        std::memcpy(&image.pixels[i * 4], c.data(), 3);
        // The cast wraps 100 + i modulo 256 on images of more than 156 pixels.
        // expectChannel3Unchanged applies the same cast, so the check still holds for the 16 x 16
        // and 128 x 128 images.
        image.pixels[i * 4 + 3] = static_cast<uint8_t>(100 + i);
    }
    return image;
}

// Only channels 0 to 2 are returned, so colour comparisons ignore channel 3, which is checked
// separately.
Bgr colourAt(const TransformImage& image, size_t i) {
    return {image.pixels[i * 4], image.pixels[i * 4 + 1], image.pixels[i * 4 + 2]};
}

// The copy covers every byte, channel 3 included, so whole-image equality also catches a stray
// write to channel 3.
std::vector<uint8_t> bytesOf(const TransformImage& image) {
    return {image.pixels.get(), image.pixels.get() + image.byteCount()};
}

// An image holding every value 0..255 in channel `channel` (pixel i holds i) and
// `other` in the other channels: 16 x 16 pixels.
TransformImage rampImage(int channel, uint8_t other) {
    // 16 x 16 gives 256 pixels, exactly one per byte value. imageOf has already set channel 3 and
    // the other colour channels, and the loop overwrites only the chosen channel.
    TransformImage image = imageOf(16, 16, {{other, other, other}});
    for (size_t i = 0; i < 256; ++i) {
        image.pixels[i * 4 + static_cast<size_t>(channel)] = static_cast<uint8_t>(i);
    }
    return image;
}

void expectChannel3Unchanged(const TransformImage& image) {
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        // ASSERT stops at the first wrong pixel, and the streamed index names it.
        ASSERT_EQ(image.pixels[i * 4 + 3], static_cast<uint8_t>(100 + i)) << i;
    }
}

}  // namespace

TEST(ColourTables, NeutralLevelsLeaveTheImageUnchanged) {
    // Every call below uses a level meant to be an identity, including contrast and gamma just off
    // 1.0, posterize at both ends and a thresholdEx band whose low end lies above its high end.
    // None of them may move a byte.
    TransformImage image = imageOf(3, 2, {{1, 2, 3}, {250, 128, 0}, {255, 7, 99}});
    const std::vector<uint8_t> before = bytesOf(image);
    transform::brightness(image, 0);
    transform::red(image, 0);
    transform::green(image, 0);
    transform::blue(image, 0);
    transform::contrast(image, 1.0);
    transform::contrast(image, 1.000009);
    transform::gamma(image, 0.999995);
    transform::posterize(image, 1);
    transform::posterize(image, 255);
    transform::thresholdEx(image, 200, 100);
    EXPECT_EQ(bytesOf(image), before);
}

TEST(ColourTables, BrightnessClampsAndKeepsChannel3) {
    TransformImage image = imageOf(2, 2, {{0, 128, 255}, {10, 20, 30}});
    // 300 pushes all of 0, 128 and 255 past the top, so pixel 0 saturates to white on every
    // channel.
    transform::brightness(image, 300);
    EXPECT_EQ(colourAt(image, 0), (Bgr{255, 255, 255}));
    // From {10, 20, 30}, subtracting 300 floors every channel at 0.
    transform::brightness(image, -300);
    EXPECT_EQ(colourAt(image, 1), (Bgr{0, 0, 0}));
    expectChannel3Unchanged(image);

    TransformImage moderate = imageOf(2, 2, {{0, 128, 250}});
    transform::brightness(moderate, 10);
    // Adding 10 is exact for 0 and 128, while 250 + 10 = 260 clamps to 255.
    EXPECT_EQ(colourAt(moderate, 0), (Bgr{10, 138, 255}));
    transform::brightness(moderate, INT32_MIN);  // no overflow
    EXPECT_EQ(colourAt(moderate, 0), (Bgr{0, 0, 0}));
}

TEST(ColourTables, RedGreenBlueChangeOneChannelEach) {
    // Green lowers channel 1 to 100 - 30 = 70. Red and blue drive channels 0 and 2 to 255, and
    // INT32_MAX must clamp rather than wrap.
    TransformImage image = imageOf(2, 2, {{100, 100, 100}});
    transform::red(image, 200);
    transform::green(image, -30);
    transform::blue(image, INT32_MAX);
    EXPECT_EQ(colourAt(image, 3), (Bgr{255, 70, 255}));
    expectChannel3Unchanged(image);
}

TEST(ColourTables, AnyNonZeroMaskWeightSelectsFully) {
    TransformImage image = imageOf(2, 2, {{50, 60, 70}});
    // One mask byte per pixel in buffer order: weights 1 and 255 must both select the pixel fully,
    // and 0 must leave it as it was.
    image.mask = transform::allocateBuffer(4);
    const uint8_t weights[4] = {0, 1, 0, 255};
    std::memcpy(image.mask.get(), weights, 4);
    transform::brightness(image, 100);
    EXPECT_EQ(colourAt(image, 0), (Bgr{50, 60, 70}));
    EXPECT_EQ(colourAt(image, 1), (Bgr{150, 160, 170}));
    EXPECT_EQ(colourAt(image, 2), (Bgr{50, 60, 70}));
    EXPECT_EQ(colourAt(image, 3), (Bgr{150, 160, 170}));
    // invert honours the same mask: pixel 1 goes from {150, 160, 170} to {105, 95, 85}, and pixel
    // 0 stays put.
    transform::invert(image);
    EXPECT_EQ(colourAt(image, 0), (Bgr{50, 60, 70}));
    EXPECT_EQ(colourAt(image, 1), (Bgr{105, 95, 85}));
}

TEST(ColourTables, InvertMapsEveryValueTo255Minus) {
    // The ramp runs in channel 1 with the other channels at 0, so after invert channels 0 and 2
    // read 255 everywhere.
    TransformImage image = rampImage(1, 0);
    transform::invert(image);
    for (size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(colourAt(image, i), (Bgr{255, static_cast<uint8_t>(255 - i), 255}));
    }
    expectChannel3Unchanged(image);
}

TEST(ColourTables, ContrastAroundTheMean) {
    // Channels 0..2 of ten pixels sum to 3012: mean 100.4.
    std::vector<Bgr> colours(10, Bgr{100, 100, 100});
    colours[0] = {112, 100, 100};
    TransformImage image = imageOf(5, 2, colours);
    // Level 0 moves every channel onto the mean 100.4, which truncates to 100.
    transform::contrast(image, 0.0);
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(colourAt(image, i), (Bgr{100, 100, 100}));
    }
    // Level 2: (i - 100.4) * 2 + 100.4, truncated: 112 -> 123.6, 100 -> 99.6.
    TransformImage stretched = imageOf(5, 2, colours);
    transform::contrast(stretched, 2.0);
    // The 100s of pixel 0 land at 99.6 and truncate to 99, so truncation rather than rounding is
    // part of the rule.
    EXPECT_EQ(colourAt(stretched, 0), (Bgr{123, 99, 99}));
}

TEST(ColourTables, GammaCurve) {
    TransformImage image = rampImage(0, 0);
    transform::gamma(image, 2.0);  // e = 0.5: sqrt(i) * 255 / sqrt(255)
    // The results are truncated: 255 / sqrt(255) is 15.97 and gives 15, 8 x 15.97 = 127.75 gives
    // 127, and sqrt(128) x 15.97 = 180.67 gives 180.
    EXPECT_EQ(image.pixels[1 * 4], 15);
    EXPECT_EQ(image.pixels[64 * 4], 127);
    EXPECT_EQ(image.pixels[128 * 4], 180);
    EXPECT_EQ(image.pixels[255 * 4], 255);

    // Levels at or below the floor overflow 255^e: every entry becomes 0.
    for (double level : {0.0, -1.0, 0.0001}) {
        TransformImage dark = rampImage(2, 255);
        transform::gamma(dark, level);
        for (size_t i = 0; i < 256; ++i) {
            ASSERT_EQ(colourAt(dark, i), (Bgr{0, 0, 0})) << level << " " << i;
        }
    }
}

TEST(ColourTables, EqualizeSquaresTheLevel) {
    TransformImage image = rampImage(0, 0);
    transform::equalize(image, 1.0);  // i * i * 2 / 255
    // By i * i * 2 / 255: 1 gives 0.008 and becomes 0, 100 gives 78.4, 180 gives 254.1, and 181
    // gives 256.9, which clamps to 255.
    EXPECT_EQ(image.pixels[1 * 4], 0);
    EXPECT_EQ(image.pixels[100 * 4], 78);
    EXPECT_EQ(image.pixels[180 * 4], 254);
    EXPECT_EQ(image.pixels[181 * 4], 255);
    TransformImage floor = rampImage(0, 0);
    transform::equalize(floor, -5.0);  // held to 0.0001: everything 0
    EXPECT_EQ(floor.pixels[255 * 4], 0);
}

TEST(ColourTables, PosterizeThresholdAndColorize) {
    TransformImage two = rampImage(0, 0);
    // Two levels split the range at 128: 127 drops to 0 and 128 rises to 255.
    transform::posterize(two, 2);
    EXPECT_EQ(two.pixels[127 * 4], 0);
    EXPECT_EQ(two.pixels[128 * 4], 255);

    TransformImage three = rampImage(0, 0);
    // The three output levels are 0, 128 and 255, and the boundaries fall at 64 and 192.
    transform::posterize(three, 3);  // MulDiv(255, 1, 2) rounds 127.5 up
    EXPECT_EQ(three.pixels[63 * 4], 0);
    EXPECT_EQ(three.pixels[64 * 4], 128);
    EXPECT_EQ(three.pixels[191 * 4], 128);
    EXPECT_EQ(three.pixels[192 * 4], 255);

    TransformImage all = rampImage(1, 0);
    // With threshold 0 every value passes, so even the all-zero pixel 0 turns white on every
    // channel.
    transform::threshold(all, 0);
    EXPECT_EQ(colourAt(all, 0), (Bgr{255, 255, 255}));

    TransformImage band = rampImage(1, 0);
    // The band is inclusive at both ends: 100 and 200 turn white, while 99 and 201 go to 0.
    transform::thresholdEx(band, 100, 200);
    EXPECT_EQ(band.pixels[99 * 4 + 1], 0);
    EXPECT_EQ(band.pixels[100 * 4 + 1], 255);
    EXPECT_EQ(band.pixels[200 * 4 + 1], 255);
    EXPECT_EQ(band.pixels[201 * 4 + 1], 0);

    TransformImage tinted = imageOf(2, 2, {{1, 1, 1}, {2, 2, 2}, {200, 200, 200}, {255, 255, 255}});
    // Each grey v becomes {0, v x 128 / 255 rounded, v}. For example, 200 x 128 / 255 = 100.4
    // gives 100, and 2 x 128 / 255 = 1.004 gives 1.
    transform::colorize(tinted, 255, 128, 0);
    EXPECT_EQ(colourAt(tinted, 0), (Bgr{0, 1, 1}));  // 128 / 255 rounds to 1
    EXPECT_EQ(colourAt(tinted, 1), (Bgr{0, 1, 2}));
    EXPECT_EQ(colourAt(tinted, 2), (Bgr{0, 100, 200}));
    EXPECT_EQ(colourAt(tinted, 3), (Bgr{0, 128, 255}));
}

TEST(ColourStatistics, AutocontrastStretchesThePooledHistogram) {
    TransformImage flat = imageOf(3, 3, {{100, 100, 100}});
    transform::autocontrast(flat);  // low 101, high 102
    EXPECT_EQ(colourAt(flat, 4), (Bgr{0, 0, 0}));

    // Twenty grey pixels 0, 10, ..., 190: cut 4, low 11, high 179, range 168.
    std::vector<Bgr> greys;
    // v stops at 200, so the twenty values 0 to 190 fill the twenty pixels once each.
    for (uint8_t v = 0; v < 200; v += 10) {
        greys.push_back({v, v, v});
    }
    TransformImage ramp = imageOf(10, 2, greys);
    transform::autocontrast(ramp);
    EXPECT_EQ(colourAt(ramp, 0), (Bgr{0, 0, 0}));
    EXPECT_EQ(colourAt(ramp, 1), (Bgr{0, 0, 0}));         // 10 < low
    // Pixel 10 holds grey 100, which is 89 above low 11.
    EXPECT_EQ(colourAt(ramp, 10), (Bgr{135, 135, 135}));  // 89 * 255 / 168
    EXPECT_EQ(colourAt(ramp, 19), (Bgr{255, 255, 255}));
}

TEST(ColourStatistics, AutolevelsStretchesEachChannelOnItsOwn) {
    // 11 columns x 10 rows: blue 200..210 and green 50..60 by column, red 0.
    std::vector<Bgr> colours;
    // Eleven colours on an 11-wide image put the same colour down each column across all ten rows.
    for (uint8_t x = 0; x < 11; ++x) {
        colours.push_back({static_cast<uint8_t>(200 + x), static_cast<uint8_t>(50 + x), 0});
    }
    TransformImage image = imageOf(11, 10, colours);
    // Each channel is stretched by its own range: for blue, 201 maps to 0 and 209 to 255, so 200
    // and 210 fall outside and clamp. Red is all 0 and stays 0.
    transform::autolevels(image);
    EXPECT_EQ(colourAt(image, 1)[0], 0);    // blue 201
    EXPECT_EQ(colourAt(image, 9)[0], 255);  // blue 209
    EXPECT_EQ(colourAt(image, 5)[0], 127);  // blue 205: 4 / 8 * 255
    EXPECT_EQ(colourAt(image, 1)[1], 0);    // green 51
    EXPECT_EQ(colourAt(image, 9)[1], 255);  // green 59
    EXPECT_EQ(colourAt(image, 0)[2], 0);
    expectChannel3Unchanged(image);
}

TEST(ColourPerPixel, DesaturateAndIntensity) {
    TransformImage image = imageOf(2, 2, {{10, 200, 55}, {23, 23, 23}, {100, 100, 100}});
    transform::desaturate(image);
    // {10, 200, 55} becomes 105, the midpoint of its largest and smallest channels: (200 + 10) /
    // 2.
    EXPECT_EQ(colourAt(image, 0), (Bgr{105, 105, 105}));

    TransformImage grey = imageOf(2, 2, {{10, 200, 55}, {23, 23, 23}, {100, 100, 100}});
    transform::intensity(grey);
    // 200 * 0.59 + 10 * 0.11 + 55 * 0.3 = 135.6
    EXPECT_EQ(colourAt(grey, 0), (Bgr{135, 135, 135}));
    // The grey 23 comes out as 22 while 100 stays 100, so intensity does not keep every grey
    // exactly.
    EXPECT_EQ(colourAt(grey, 1), (Bgr{22, 22, 22}));
    EXPECT_EQ(colourAt(grey, 2), (Bgr{100, 100, 100}));
    expectChannel3Unchanged(grey);
}

TEST(ColourHls, ConversionsOfPrimaries) {
    // rgbToHls takes channels in 0..1 and returns hue in degrees, with lightness and saturation in
    // 0..1.
    const transform::Hls red = transform::rgbToHls(1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(red.h, 0.0f);
    EXPECT_FLOAT_EQ(red.l, 0.5f);
    EXPECT_FLOAT_EQ(red.s, 1.0f);
    const transform::Hls blue = transform::rgbToHls(0.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(blue.h, 240.0f);
    const transform::Rgb green = transform::hlsToRgb(120.0f, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ(green.r, 0.0f);
    // Green comes back only within 1e-6 of 1, so an exact float comparison is not used for it.
    EXPECT_NEAR(green.g, 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(green.b, 0.0f);
}

TEST(ColourHls, AdjustmentsGiveTheExpectedBytes) {
    // Expected bytes worked out from the conversion formulas step by step (32-bit float
    // variables, double precision expressions).
    struct Case {
        Bgr in;
        void (*apply)(TransformImage&);
        Bgr out;
    } cases[] = {
        {{0, 0, 255}, [](TransformImage& i) { transform::hue(i, 180); }, {255, 255, 0}},
        // Hue about 10 degrees: -710 wraps once to -350, then is held at 0.
        {{0, 42, 255}, [](TransformImage& i) { transform::hue(i, -720); }, {0, 0, 255}},
        {{250, 3, 128}, [](TransformImage& i) { transform::hue(i, -75.5); }, {250, 188, 2}},
        {{0, 82, 43}, [](TransformImage& i) { transform::hue(i, 0); }, {0, 82, 42}},
        {{10, 20, 30}, [](TransformImage& i) { transform::saturation(i, 0); }, {9, 20, 30}},
        {{17, 200, 99}, [](TransformImage& i) { transform::saturation(i, 0.5); }, {0, 217, 97}},
        {{40, 100, 200}, [](TransformImage& i) { transform::saturation(i, -1); }, {120, 120, 120}},
        {{90, 90, 91}, [](TransformImage& i) { transform::lightness(i, 0.25); }, {153, 153, 154}},
        {{33, 66, 99}, [](TransformImage& i) { transform::lightness(i, 1); }, {255, 255, 255}},
        {{33, 66, 99}, [](TransformImage& i) { transform::lightness(i, 0.000001); }, {33, 66, 99}},
        {{17, 200, 99},
         [](TransformImage& i) { transform::balanceHLS(i, 30, -0.2, 0.3); },
         {5, 115, 0}},
    };
    for (const Case& c : cases) {
        // Each case runs on a uniform 2 x 2 image, so all four pixels must come out equal to the
        // expected colour.
        TransformImage image = imageOf(2, 2, {c.in});
        c.apply(image);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(colourAt(image, i), c.out)
                << int{c.in[0]} << "," << int{c.in[1]} << "," << int{c.in[2]};
        }
        expectChannel3Unchanged(image);
    }
}

TEST(ColourHls, GreyPixelsSurviveNeutralHueAndSaturation) {
    std::vector<Bgr> greys;
    for (int v = 0; v < 256; ++v) {
        greys.push_back(
            {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)});
    }
    TransformImage image = imageOf(16, 16, greys);
    // Unlike the coloured cases above, every grey 0..255 must survive these neutral settings
    // exactly.
    transform::hue(image, 0);
    transform::saturation(image, 0);
    transform::balanceHLS(image, 0, 0, 0);
    for (size_t i = 0; i < 256; ++i) {
        ASSERT_EQ(colourAt(image, i), greys[i]);
    }
}

TEST(ColourHls, ManyColoursGiveTheSameBytesAsOneColourAtATime) {
    // 128 x 128 distinct colours (more than the per-call colour cache holds), each also
    // adjusted alone in a uniform image.
    std::vector<Bgr> colours;
    for (int i = 0; i < 128 * 128; ++i) {
        // The casts wrap each formula modulo 256, giving a spread of colours across the image.
        colours.push_back({static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i / 64 * 3),
                           static_cast<uint8_t>(i * 13 / 5)});
    }
    TransformImage image = imageOf(128, 128, colours);
    transform::balanceHLS(image, 37, 0.1, -0.4);
    // Every 61st colour is checked against an image that holds only that colour, so the results
    // must not depend on the other colours in the call.
    for (size_t i = 0; i < colours.size(); i += 61) {
        TransformImage alone = imageOf(2, 2, {colours[i]});
        transform::balanceHLS(alone, 37, 0.1, -0.4);
        ASSERT_EQ(colourAt(image, i), colourAt(alone, 0)) << i;
    }
    expectChannel3Unchanged(image);
}

TEST(ColourHls, MaskedPixelsKeepTheirColour) {
    TransformImage image = imageOf(4, 4, {{0, 0, 255}});
    // The mask selects only the odd pixels, so even pixels keep blue while odd ones turn to {255,
    // 255, 0}.
    image.mask = transform::allocateBuffer(16);
    for (size_t i = 0; i < 16; ++i) {
        image.mask[i] = static_cast<uint8_t>(i % 2);
    }
    transform::hue(image, 180);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(colourAt(image, i), (i % 2 ? Bgr{255, 255, 0} : Bgr{0, 0, 255})) << i;
    }
    expectChannel3Unchanged(image);
}

TEST(ColourArguments, NonFiniteLevelsChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TransformImage image = imageOf(2, 2, {{10, 20, 30}, {200, 100, 0}});
    const std::vector<uint8_t> before = bytesOf(image);
    // NaN and both infinities are fed to every function that takes a floating level, and none may
    // change a byte.
    for (double v : {nan, inf, -inf}) {
        transform::contrast(image, v);
        transform::gamma(image, v);
        transform::equalize(image, v);
        transform::hue(image, v);
        transform::lightness(image, v);
        transform::saturation(image, v);
        transform::balanceHLS(image, 0, v, 0);
    }
    EXPECT_EQ(bytesOf(image), before);
}

TEST(ColourArguments, NoImageOrTooSmallImageDoesNothing) {
    // A default TransformImage has no pixel buffer, and every call must return without allocating
    // one.
    TransformImage none;
    transform::brightness(none, 5);
    transform::hue(none, 5);
    transform::autocontrast(none);
    EXPECT_EQ(none.pixels, nullptr);

    // An image one pixel wide counts as too small: invert and autolevels leave it untouched.
    TransformImage narrow = imageOf(1, 4, {{1, 2, 3}});
    transform::invert(narrow);
    transform::autolevels(narrow);
    EXPECT_EQ(colourAt(narrow, 2), (Bgr{1, 2, 3}));
}

TEST(MulDiv, RoundsHalvesAwayFromZero) {
    // Halves round away from zero: 127.5 gives 128 and -127.5 gives -128, while 128 x 200 / 255 =
    // 100.4 gives 100. A zero divisor and a quotient beyond int32 both return -1.
    EXPECT_EQ(transform::mulDiv(255, 1, 2), 128);
    EXPECT_EQ(transform::mulDiv(-255, 1, 2), -128);
    EXPECT_EQ(transform::mulDiv(128, 200, 255), 100);
    EXPECT_EQ(transform::mulDiv(5, 3, 0), -1);
    EXPECT_EQ(transform::mulDiv(INT32_MAX, 4, 2), -1);
}
