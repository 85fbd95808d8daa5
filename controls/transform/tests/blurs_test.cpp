/*
 * Checks the blur, noise and diffuse operations against hand-computed results on tiny images, and
 * checks the random generator they draw from. FixedTick pins the tick source so that the noise and
 * diffuse results repeat exactly. Images are built with fixture helpers and read back through
 * channel(), so each expected list runs in buffer order, bottom row first. Tests that set a mask
 * also check how selection weights and the backup kept by prepareImage shape the result.
 */
#include "blurs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "image_fixture.hpp"
#include "random.hpp"

using fixture::Pixel;
using transform::TransformImage;

namespace {

uint32_t fixedTick() {
    return 1234;
}
uint32_t otherTick() {
    return 77;
}

// Fixes the tick for the noise operations of one test.
class FixedTick {
  public:
    // Sets the source on construction and restores nullptr on destruction, so a failing
    // expectation still leaves the generator unpinned for later tests.
    explicit FixedTick(transform::random::TickSource source) {
        transform::random::setTickSource(source);
    }
    ~FixedTick() { transform::random::setTickSource(nullptr); }
};

// Collects byte c of every pixel in buffer order, which is bottom row first.
std::vector<uint8_t> channel(const TransformImage& image, int c) {
    std::vector<uint8_t> values;
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        values.push_back(image.pixels[4 * i + static_cast<size_t>(c)]);
    }
    return values;
}

// values is indexed by x + w * y, so it must hold w * h entries. The other bytes are fixed at 7,
// 7, 200 so a test can check that they come through unchanged.
TransformImage channelZero(int32_t w, int32_t h, const std::vector<uint8_t>& values) {
    return fixture::makeImageWith(w, h, [&](int32_t x, int32_t y) {
        return Pixel{values[static_cast<size_t>(x + w * y)], 7, 7, 200};
    });
}

}  // namespace

TEST(RandomGenerator, FifteenBitSequenceFromSeedOneAndFromTick) {
    transform::random::seed(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int value : expected) {
        EXPECT_EQ(transform::random::draw(), value);
    }
    FixedTick tick(fixedTick);
    // Seeding from tick 1234 must give the same first draw as seed(1234), which shows the tick
    // value is used directly as the seed.
    transform::random::seedFromTick();
    const int first = transform::random::draw();
    transform::random::seed(1234);
    EXPECT_EQ(transform::random::draw(), first);
}

// An average of equal values is that value, so any correct blur leaves all four bytes of every
// pixel as they were, at the lowest, middle and highest valid amounts.
TEST(Blurs, UniformImageStaysUniform) {
    const Pixel colour{200, 13, 77, 5};
    auto check = [&](auto operation, const char* name) {
        TransformImage image = fixture::makeImage(9, 6, colour);
        operation(image);
        EXPECT_EQ(fixture::bytes(image), fixture::bytes(fixture::makeImage(9, 6, colour))) << name;
    };
    for (int32_t amount : {1, 4, 255}) {
        check([&](TransformImage& i) { transform::gaussianBlur(i, amount); }, "gaussian");
        check([&](TransformImage& i) { transform::motionBlur(i, 33, amount); }, "motion");
    }
    for (double amount : {0.05, 50.0, 100.0}) {
        check([&](TransformImage& i) { transform::radialBlur(i, amount); }, "radial");
        check([&](TransformImage& i) { transform::zoomBlur(i, amount); }, "zoom");
    }
}

// Taken with the uniform test, the valid ranges are: Gaussian 1 to 255, motion amount above 1,
// radial and zoom 0.05 to 100, and diffuse penetration above 0 up to 100. NaN and infinity fall
// outside every range.
TEST(Blurs, ArgumentsOutsideRangeChangeNothing) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    auto unchanged = [](auto operation, const char* name) {
        TransformImage image = fixture::noiseImage(8, 6, 4);
        const auto before = fixture::bytes(image);
        operation(image);
        EXPECT_EQ(fixture::bytes(image), before) << name;
    };
    unchanged([](TransformImage& i) { transform::gaussianBlur(i, 0); }, "gaussian 0");
    unchanged([](TransformImage& i) { transform::gaussianBlur(i, 256); }, "gaussian 256");
    unchanged([](TransformImage& i) { transform::motionBlur(i, 10, 0); }, "motion 0");
    unchanged([](TransformImage& i) { transform::motionBlur(i, 10, 1); }, "motion 1");
    unchanged([&](TransformImage& i) { transform::motionBlur(i, nan, 5); }, "motion nan");
    for (double amount : {0.04, 100.1, -1.0, nan, inf}) {
        unchanged([&](TransformImage& i) { transform::radialBlur(i, amount); }, "radial");
        unchanged([&](TransformImage& i) { transform::zoomBlur(i, amount); }, "zoom");
    }
    unchanged([](TransformImage& i) { transform::diffuse(i, 0, 50); }, "diffuse distance 0");
    unchanged([](TransformImage& i) { transform::diffuse(i, 3, 0); }, "diffuse penetration 0");
    unchanged([&](TransformImage& i) { transform::diffuse(i, 3, nan); }, "diffuse nan");
    unchanged([](TransformImage& i) { transform::diffuse(i, 3, 100.5); }, "diffuse 100.5");
    unchanged([](TransformImage& i) { transform::addNoise(i, 0, 0); }, "noise level 0");
}

TEST(GaussianBlur, TwoRoundsOfVerticalThenHorizontalBoxAverages) {
    // A 90 point in a 5 x 5 image, radius 1: round one spreads 10 over the 3 x 3 block,
    // round two gives the integer averages below (bottom row first).
    std::vector<uint8_t> values(25, 0);
    values[12] = 90;
    TransformImage image = channelZero(5, 5, values);
    // After round two's vertical pass, the middle row is 0 10 10 10 0. Its horizontal 3-averages
    // are 10/3 = 3, 20/3 = 6 and 30/3 = 10, which matches the middle of the expected list.
    transform::gaussianBlur(image, 1);
    const std::vector<uint8_t> expected = {1, 2, 3, 2, 1, 2, 4, 6, 4, 2, 3, 6, 10,
                                           6, 3, 2, 4, 6, 4, 2, 1, 2, 3, 2, 1};
    EXPECT_EQ(channel(image, 0), expected);
    EXPECT_EQ(fixture::pixel(image, 2, 2), (Pixel{10, 7, 7, 200}));
}

TEST(GaussianBlur, MaskLimitsResultToSelectionThroughTheUnrefreshedBackup) {
    std::vector<uint8_t> values(10, 0);
    values[2] = values[7] = 100;  // column 2 of a 5 x 2 image
    TransformImage image = channelZero(5, 2, values);
    // Columns 0 and 4 have weight 0, columns 1 and 3 weight 255, and column 2 weight 1. The
    // expected values show that weight 0 keeps the original 0, while weights 255 and 1 both take
    // the blurred value.
    fixture::setMask(image, {0, 255, 1, 255, 0, 0, 255, 1, 255, 0});
    transform::gaussianBlur(image, 1);
    // Row values: round one 0 33 33 33 0, round two 11 22 33 22 11.
    EXPECT_EQ(channel(image, 0), (std::vector<uint8_t>{0, 22, 33, 22, 0, 0, 22, 33, 22, 0}));
    ASSERT_NE(image.backupPixels, nullptr);

    // Later changes outside the selection are undone from the backup taken by the first blur.
    fixture::at(image, 0, 0)[0] = 250;
    // The backup already has the image's size, so prepareImage keeps it instead of retaking it,
    // and pixel (0, 0) goes back to the backup's 0.
    transform::gaussianBlur(image, 1);
    EXPECT_EQ(fixture::pixel(image, 0, 0)[0], 0);
}

TEST(MotionBlur, TrailFollowsTheAngleWithTruncatedOffsets) {
    const std::vector<uint8_t> row = {0, 0, 90, 0, 0};
    std::vector<uint8_t> values = row;
    values.insert(values.end(), row.begin(), row.end());
    struct Case {
        double angle;
        std::vector<uint8_t> bottom, top;
    } cases[] = {
        {0, {30, 30, 30, 0, 0}, {30, 30, 30, 0, 0}},  // offsets 0, 1, 2
        {180, {0, 0, 60, 30, 0}, {0, 0, 60, 30, 0}},  // trunc(-0.5) = 0, trunc(-1.5) = -1
        {90, {0, 0, 90, 0, 0}, {0, 0, 90, 0, 0}},     // up the column, clamped
    };
    for (const Case& c : cases) {
        TransformImage image = channelZero(5, 2, values);
        // With angle 0, column 2 averages columns 2, 3 and 4: (90 + 0 + 0) / 3 = 30. With angle
        // 180 and offsets 0, 0, -1, column 2 averages columns 2, 2 and 1: (90 + 90 + 0) / 3 = 60.
        transform::motionBlur(image, c.angle, 3);
        std::vector<uint8_t> expected = c.bottom;
        expected.insert(expected.end(), c.top.begin(), c.top.end());
        EXPECT_EQ(channel(image, 0), expected) << c.angle;
    }
    // Angle 90 trails toward the top: a bright top row reaches the row below it.
    TransformImage image = channelZero(2, 3, {0, 0, 0, 0, 90, 90});
    // Row 1 averages rows 1 and 2: (0 + 90) / 2 = 45. Row 2's second sample is clamped to row 2,
    // so it stays at 90.
    transform::motionBlur(image, 90, 2);
    EXPECT_EQ(channel(image, 0), (std::vector<uint8_t>{0, 0, 45, 45, 90, 90}));
}

TEST(RadialBlur, AveragesRotatedSamplesAboutTheCentre) {
    // 7 x 5: R = 4, n = 10 samples over +-0.314 rad at Amount 100. Expected values from a
    // step-by-step calculation of the definition (bottom row first).
    TransformImage image = fixture::makeImageWith(7, 5, [](int32_t x, int32_t y) {
        // Channel 0 differs between neighbouring pixels, so a sample taken from the wrong position
        // changes the expected values. The fourth byte is 1 everywhere.
        return Pixel{static_cast<uint8_t>((37 * x + 11 * y * y) % 256), 0, 0, 1};
    });
    transform::radialBlur(image, 100);
    const std::vector<uint8_t> expected = {1,   18,  51,  88, 125, 162, 203, 8,   21,  58, 93, 127,
                                           167, 204, 31,  45, 82,  120, 157, 182, 121, 75, 99, 142,
                                           164, 201, 235, 17, 127, 167, 204, 78,  175, 44, 81};
    EXPECT_EQ(channel(image, 0), expected);
}

TEST(ZoomBlur, AveragesAlongTheRadiusAndKeepsTheCentre) {
    // 12 x 2, centre (6, 1); channel 0 = 20 x column in the top row.
    TransformImage image = fixture::makeImageWith(12, 2, [](int32_t x, int32_t) {
        return Pixel{static_cast<uint8_t>(20 * x), 0, 0, 0};
    });
    transform::zoomBlur(image, 100);                  // L = trunc(distance x 0.2)
    // Samples outside the image are dropped from the average instead of being counted as 0: (20 +
    // 0) / 2 = 10, not 20 / 3.
    EXPECT_EQ(fixture::pixel(image, 0, 1)[0], 10);    // L 1: columns 1, 0 (-1 outside)
    EXPECT_EQ(fixture::pixel(image, 1, 1)[0], 20);    // L 1: columns 2, 1, 0
    EXPECT_EQ(fixture::pixel(image, 11, 1)[0], 210);  // L 1: columns 10, 11 (12 outside)
    EXPECT_EQ(fixture::pixel(image, 5, 1)[0], 100);   // L 0: itself
    EXPECT_EQ(fixture::pixel(image, 6, 1)[0], 120);   // the centre keeps its value
}

TEST(AddNoise, DrawsFromTheTickSeededGenerator) {
    FixedTick tick(fixedTick);
    // Grey 100 pixels, tick 1234, level +-20: values from the generator's sequence.
    struct Case {
        int16_t monochromatic;
        int32_t level;
        Pixel first, second;
    } cases[] = {
        {-1, 20, {58, 58, 58, 9}, {105, 105, 105, 9}},
        {-1, -20, {142, 142, 142, 9}, {95, 95, 95, 9}},
        {1, 20, {89, 105, 58, 9}, {119, 75, 88, 9}},  // red, green, blue drawn in turn
        {0, -20, {111, 95, 142, 9}, {81, 125, 112, 9}},
    };
    for (const Case& c : cases) {
        TransformImage image = fixture::makeImage(2, 2, {100, 100, 100, 9});
        // Pixel (0, 0) has weight 255, (1, 0) weight 0 and (0, 1) weight 1. Only the weight-0
        // pixel stays at grey 100, and the fourth byte 9 never changes.
        fixture::setMask(image, {255, 0, 1, 0});
        // Only -1 counts as true through isTrue, so 1 and 0 both give separate red, green and blue
        // noise. A negated level mirrors the result about 100: 58 becomes 142 and 105 becomes 95.
        transform::addNoise(image, c.level, c.monochromatic);
        EXPECT_EQ(fixture::pixel(image, 0, 0), c.first);
        EXPECT_EQ(fixture::pixel(image, 0, 1), c.second);
        EXPECT_EQ(fixture::pixel(image, 1, 0), (Pixel{100, 100, 100, 9}));
    }
}

TEST(AddNoise, HugeLevelsSaturate) {
    FixedTick tick(fixedTick);
    for (int32_t level :
         {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()}) {
        TransformImage image = fixture::makeImage(4, 4, {100, 100, 100, 9});
        // At the int32 limits every channel-0 byte must end at 0 or 255, which shows the noise is
        // clamped and never wraps around.
        transform::addNoise(image, level, -1);
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_TRUE(image.pixels[4 * i] == 0 || image.pixels[4 * i] == 255);
        }
    }
}

TEST(Diffuse, ExchangesColourWithRandomNeighbours) {
    FixedTick tick(otherTick);
    // 2 x 2 pixels, tick 77, distance 1; expected from the generator's sequence.
    auto make = [] {
        TransformImage image = fixture::makeImage(2, 2);
        const Pixel colours[] = {
            {10, 20, 30, 1}, {40, 50, 60, 2}, {70, 80, 90, 3}, {100, 110, 120, 4}};
        for (int i = 0; i < 4; ++i) {
            std::memcpy(fixture::at(image, i % 2, i / 2), colours[i].data(), 4);
        }
        return image;
    };
    TransformImage swapped = make();
    // At penetration 100, colours move whole between neighbours while each pixel keeps its own
    // fourth byte (1, 2, 3, 4).
    transform::diffuse(swapped, 1, 100);
    EXPECT_EQ(fixture::pixel(swapped, 0, 0), (Pixel{40, 50, 60, 1}));
    EXPECT_EQ(fixture::pixel(swapped, 1, 0), (Pixel{70, 80, 90, 2}));
    EXPECT_EQ(fixture::pixel(swapped, 0, 1), (Pixel{10, 20, 30, 3}));
    EXPECT_EQ(fixture::pixel(swapped, 1, 1), (Pixel{100, 110, 120, 4}));

    TransformImage mixed = make();
    transform::diffuse(mixed, 1, 30);
    EXPECT_EQ(fixture::pixel(mixed, 0, 0), (Pixel{31, 41, 51, 1}));
    EXPECT_EQ(fixture::pixel(mixed, 1, 0), (Pixel{36, 46, 56, 2}));
    EXPECT_EQ(fixture::pixel(mixed, 0, 1), (Pixel{52, 62, 72, 3}));

    TransformImage far = make();
    // With the largest distance, every drawn offset lands outside the 2 x 2 image, so nothing
    // changes.
    transform::diffuse(far, std::numeric_limits<int32_t>::max(), 50);  // offsets fall outside
    EXPECT_EQ(fixture::bytes(far), fixture::bytes(make()));
}

TEST(Blurs, NoImageOrExtremeArgumentsAreSafe) {
    FixedTick tick(fixedTick);
    const int32_t most = std::numeric_limits<int32_t>::max();
    const int32_t least = std::numeric_limits<int32_t>::min();
    auto all = [&](TransformImage& image) {
        transform::gaussianBlur(image, most);
        transform::gaussianBlur(image, 255);
        transform::motionBlur(image, 1e300, 255);
        transform::motionBlur(image, -45, least);
        transform::radialBlur(image, 100);
        transform::zoomBlur(image, 100);
        transform::addNoise(image, least, 1);
        transform::diffuse(image, most, 100);
        transform::diffuse(image, least, 100);
    };
    TransformImage none;
    // With no pixels, every call must return without allocating anything.
    all(none);
    EXPECT_EQ(none.pixels, nullptr);
    // A 1 x 5 image fails usable() because its width is under 2, so it must come back byte for
    // byte.
    TransformImage narrow = fixture::noiseImage(1, 5, 3);
    all(narrow);
    EXPECT_EQ(fixture::bytes(narrow), fixture::bytes(fixture::noiseImage(1, 5, 3)));
    TransformImage small = fixture::noiseImage(2, 2, 3);
    all(small);
    // Only the fourth byte of one pixel is compared, because the operations keep the fourth byte
    // while they change the colour bytes.
    EXPECT_EQ(fixture::pixel(small, 0, 1)[3],
              fixture::pixel(fixture::noiseImage(2, 2, 3), 0, 1)[3]);
}
