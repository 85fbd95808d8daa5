/*
 * Checks how masks are made and changed: thresholding a band of one channel, the magic-wand fill
 * from a seed pixel, and inversion, dilation and erosion, along with the arguments each call
 * refuses. Expected masks are written as text with drawn, top picture row first, and turned into
 * buffer order, where row 0 is the bottom of the picture; drawnImage builds pixels from text the
 * same way. maskBytes reads a held mask back as bytes, or as an empty vector when there is none,
 * so a cleared mask and an absent one stay distinguishable.
 */
#include "masks.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "image_fixture.hpp"

using fixture::Pixel;
using transform::TransformImage;

namespace {

std::vector<uint8_t> maskBytes(const TransformImage& image) {
    // An absent mask reads as empty, which no real mask of pixelCount bytes can equal.
    if (!image.mask) {
        return {};
    }
    return {image.mask.get(), image.mask.get() + image.pixelCount()};
}

// A mask drawn as text, top picture row first: '#' is 255, '.' is 0.
std::vector<uint8_t> drawn(const std::vector<std::string>& rows) {
    std::vector<uint8_t> mask;
    // Reverse iteration puts the last text row, the bottom of the picture, at buffer row 0.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (char c : *row) {
            mask.push_back(c == '#' ? 255 : 0);
        }
    }
    return mask;
}

// An image drawn the same way: '#' is colour a, anything else colour b.
TransformImage drawnImage(const std::vector<std::string>& rows, Pixel a, Pixel b) {
    const auto h = static_cast<int32_t>(rows.size());
    return fixture::makeImageWith(
        static_cast<int32_t>(rows[0].size()), h, [&](int32_t x, int32_t y) {
            // h − 1 − y maps stored row y back to its text row; the width comes from the first
            // text row.
            return rows[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] == '#' ? a : b;
        });
}

}  // namespace

TEST(CreateMaskThreshold, SelectsTheBandOfTheSourceChannel) {
    // Columns: pure blue (intensity 28: 0.11 x 255 = 28.05), grey 23 (intensity reads 22),
    // red 200, green 90.
    const Pixel colours[] = {{255, 0, 0, 0}, {23, 23, 23, 0}, {0, 0, 200, 0}, {0, 90, 0, 0}};
    auto make = [&] {
        return fixture::makeImageWith(4, 2, [&](int32_t x, int32_t) { return colours[x]; });
    };
    struct Case {
        uint8_t left, right;
        transform::MaskSource source;
        std::vector<uint8_t> row;
    } cases[] = {
        {28, 28, transform::MaskSourceIntensity, {255, 0, 0, 0}},
        {22, 22, transform::MaskSourceIntensity, {0, 255, 0, 0}},
        {0, 255, transform::MaskSourceIntensity, {255, 255, 255, 255}},
        {100, 255, transform::MaskSourceRed, {0, 0, 255, 0}},
        {23, 90, transform::MaskSourceGreen, {0, 255, 0, 255}},
        {0, 23, transform::MaskSourceBlue, {0, 255, 255, 255}},
    };
    // Channel 0 is blue and channel 2 red; bands include both ends, so 28..28 picks the blue
    // column and 23..90 both grey and green. Both rows match, so the expected mask is one row
    // twice, and the pixels must stay as made.
    for (const Case& c : cases) {
        TransformImage image = make();
        transform::createMaskThreshold(image, c.left, c.right, c.source);
        std::vector<uint8_t> expected = c.row;
        expected.insert(expected.end(), c.row.begin(), c.row.end());
        EXPECT_EQ(maskBytes(image), expected) << int{c.left} << ".." << int{c.right};
        EXPECT_EQ(fixture::bytes(image), fixture::bytes(make()));
    }
}

TEST(CreateMaskThreshold, ReversedBandOrUnknownSourceKeepsTheMask) {
    TransformImage image = fixture::makeImage(2, 2, {9, 9, 9, 9});
    fixture::setMask(image, {1, 2, 3, 4});
    // 200..100 is a reversed band and source 4 an unknown one; neither touches the held mask.
    transform::createMaskThreshold(image, 200, 100);
    transform::createMaskThreshold(image, 0, 255, transform::MaskSource(4));
    EXPECT_EQ(maskBytes(image), (std::vector<uint8_t>{1, 2, 3, 4}));
}

TEST(CreateMaskMagicWand, SelectsTheFourConnectedPatchAroundTheSeed) {
    const std::vector<std::string> picture = {
        "##..#",
        "##.#.",
        "...##",
    };
    auto make = [&] { return drawnImage(picture, {0, 0, 250, 0}, {0, 0, 10, 0}); };
    TransformImage image = make();
    transform::createMaskMagicWand(image, 0, 0, 0);  // top-left, picture coordinates
    // Threshold 0 takes only edge-connected pixels equal to the seed's intensity; the lone '#' at
    // the top right is never reached.
    EXPECT_EQ(maskBytes(image), drawn({"##...", "##...", "....."}));

    image = make();
    // Seed (4, 2) is the bottom-right pixel; the fill reaches (3, 1) but not (4, 0), which touches
    // (3, 1) only diagonally.
    transform::createMaskMagicWand(image, 4, 2, 0, transform::MaskSourceRed);
    EXPECT_EQ(maskBytes(image), drawn({".....", "...#.", "...##"}));  // not the diagonal

    image = make();
    transform::createMaskMagicWand(image, 2, 0, 255);  // every intensity in range
    EXPECT_EQ(maskBytes(image), drawn({"#####", "#####", "#####"}));
}

TEST(CreateMaskMagicWand, RangeIsSeedValuePlusOrMinusThreshold) {
    // Green values along one row: 100 110 121 130 90.
    const uint8_t greens[] = {100, 110, 121, 130, 90};
    TransformImage image = fixture::makeImageWith(5, 2, [&](int32_t x, int32_t) {
        return Pixel{0, greens[x], 0, 0};
    });
    // Seed (1, 1) is column 1 of the top picture row, green 110; threshold 10 accepts 100 to 120,
    // so 121, 130 and 90 stop the fill.
    transform::createMaskMagicWand(image, 1, 1, 10, transform::MaskSourceGreen);
    EXPECT_EQ(maskBytes(image), drawn({"##...", "##..."}));
}

TEST(CreateMaskMagicWand, SeedOutsideRemovesTheMaskAndExistingMaskIsReused) {
    TransformImage image = fixture::makeImage(3, 2, {5, 5, 5, 0});
    fixture::setMask(image, {7, 7, 7, 7, 7, 7});
    transform::createMaskMagicWand(image, 3, 0, 0);  // PixelX equal to the width
    EXPECT_EQ(image.mask, nullptr);

    fixture::setMask(image, {7, 0, 7, 0, 7, 0});
    // The raw address shows the wand refills the held buffer instead of allocating another.
    const uint8_t* buffer = image.mask.get();
    transform::createMaskMagicWand(image, 0, 0, 0);
    EXPECT_EQ(image.mask.get(), buffer);
    // All six pixels share one intensity, so threshold 0 still selects each of them.
    EXPECT_EQ(maskBytes(image), std::vector<uint8_t>(6, 255));
    // The wand takes the pixel backup while a mask is held.
    EXPECT_NE(image.backupPixels, nullptr);

    // A negative row is outside as well and also removes the mask.
    transform::createMaskMagicWand(image, 0, -1, 0);
    EXPECT_EQ(image.mask, nullptr);
}

TEST(MaskOperations, InvertDilateAndErode) {
    TransformImage image = fixture::makeImage(3, 3);
    fixture::setMask(image, {0, 100, 255, 0, 0, 0, 0, 0, 0});
    // Inversion maps each byte v to 255 − v, so a second inversion restores the mask.
    transform::invertMask(image);
    EXPECT_EQ(maskBytes(image), (std::vector<uint8_t>{255, 155, 0, 255, 255, 255, 255, 255, 255}));
    transform::invertMask(image);
    EXPECT_EQ(maskBytes(image), (std::vector<uint8_t>{0, 100, 255, 0, 0, 0, 0, 0, 0}));

    const std::vector<uint8_t> single = drawn({".....", "..#..", "....."});
    TransformImage wide = fixture::makeImage(5, 3);
    fixture::setMask(wide, single);
    // -1 grows into all eight neighbours, a 3 × 3 square; 1 grows into the four edge neighbours
    // only.
    transform::dilateMask(wide, -1);
    EXPECT_EQ(maskBytes(wide), drawn({".###.", ".###.", ".###."}));
    fixture::setMask(wide, single);
    transform::dilateMask(wide, 1);  // only -1 means square
    EXPECT_EQ(maskBytes(wide), drawn({"..#..", ".###.", "..#.."}));

    fixture::setMask(wide, drawn({"#####", "#####", "####."}));
    // Erosion with 0 clears the edge neighbours of the one unselected pixel, a cross pattern.
    transform::erodeMask(wide, 0);
    EXPECT_EQ(maskBytes(wide), drawn({"#####", "####.", "###.."}));
    fixture::setMask(wide, std::vector<uint8_t>(15, 255));
    transform::erodeMask(wide, -1);  // the border does not count as unselected
    EXPECT_EQ(maskBytes(wide), std::vector<uint8_t>(15, 255));
}

TEST(MaskOperations, PartialWeightsAreKeptAndNoMaskStaysNoMask) {
    TransformImage image = fixture::makeImage(3, 2);
    fixture::setMask(image, {0, 40, 0, 0, 0, 0});
    // A non-zero pixel, 40 here, sets its edge neighbours to 255 while keeping its own value.
    transform::dilateMask(image, 0);
    EXPECT_EQ(maskBytes(image), (std::vector<uint8_t>{255, 40, 255, 0, 255, 0}));
    fixture::setMask(image, {0, 40, 90, 90, 90, 90});
    // A pixel is cleared only when an edge neighbour is 0: the 40 and the 90 above buffer pixel 0
    // go, while the 90s beside or above the 40 stay, so a partial value still counts as selected.
    transform::erodeMask(image, 0);
    EXPECT_EQ(maskBytes(image), (std::vector<uint8_t>{0, 0, 90, 0, 90, 90}));

    TransformImage none = fixture::makeImage(2, 2);
    // Without a mask, all three calls leave it absent rather than creating one.
    transform::invertMask(none);
    transform::dilateMask(none, -1);
    transform::erodeMask(none, -1);
    EXPECT_EQ(none.mask, nullptr);
}

TEST(MaskOperations, NoImageOrExtremeArgumentsAreSafe) {
    auto all = [](TransformImage& image) {
        transform::createMaskMagicWand(image, std::numeric_limits<int32_t>::min(), 0, 255);
        transform::createMaskMagicWand(image, 0, std::numeric_limits<int32_t>::max(), 255);
        transform::createMaskMagicWand(image, 0, 0, 9, transform::MaskSource(-7));
        transform::createMaskThreshold(image, 0, 255, transform::MaskSource(4));
        transform::invertMask(image);
        transform::dilateMask(image, -1);
        transform::erodeMask(image, 7);
    };
    TransformImage none;
    // An image with no pixels goes through every call without gaining a mask.
    all(none);
    EXPECT_EQ(none.mask, nullptr);
    TransformImage narrow = fixture::makeImage(1, 5);
    fixture::setMask(narrow, {1, 2, 3, 4, 5});
    // On a one-column image every call, even the outside seeds that remove the mask on a wider
    // image and the inversion, leaves the mask bytes as they were.
    all(narrow);
    EXPECT_EQ(maskBytes(narrow), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}
