#include "exchange.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "colour.hpp"

using transform::TransformImage;

namespace {

// Bytes of a four-channel w x h block; channel k of buffer pixel i holds 10 * i + k.
std::vector<uint8_t> numberedBlock(int w, int h) {
    std::vector<uint8_t> bytes(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(10 * (i / 4) + i % 4);
    }
    return bytes;
}

TransformImage imageOf(int w, int h) {
    TransformImage image;
    const std::vector<uint8_t> bytes = numberedBlock(w, h);
    transform::setImage(image, 4, w, h, bytes.data());
    return image;
}

void giveMaskAndBackup(TransformImage& image) {
    image.mask = transform::allocateBuffer(image.pixelCount());
    image.backupPixels = transform::allocateBuffer(image.byteCount());
    image.backupWidth = image.width;
    image.backupHeight = image.height;
}

}  // namespace

TEST(SetImage, AcceptsFourChannelImagesAndGivesThemBack) {
    const std::vector<uint8_t> bytes = numberedBlock(3, 2);
    TransformImage image;
    transform::setImage(image, 4, 3, 2, bytes.data());
    std::vector<uint8_t> out(bytes.size());
    ASSERT_TRUE(transform::getImage(image, out));
    EXPECT_EQ(out, bytes);
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
}

TEST(SetImage, RefusedBlocksLeaveNoImage) {
    const std::vector<uint8_t> bytes(64 * 4, 7);
    struct Case {
        int64_t channels, width, height;
        const uint8_t* data;
    } cases[] = {
        {3, 4, 4, bytes.data()},              // three channels
        {1, 4, 4, bytes.data()},              // a mask
        {4, 4, 4, nullptr},                   // no data
        {4, -4, 4, bytes.data()},             // negative extent
        {4, 0, 4, bytes.data()},              // empty
        {4, 1 << 20, 1 << 20, bytes.data()},  // 2^40 pixels: over the cap, never allocated
        {4, INT64_MAX, 2, bytes.data()},
    };
    for (const Case& c : cases) {
        TransformImage image = imageOf(4, 4);
        transform::setImage(image, c.channels, c.width, c.height, c.data);
        std::vector<uint8_t> out(64, 1);
        EXPECT_FALSE(transform::getImage(image, out)) << c.channels << " " << c.width;
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(out, std::vector<uint8_t>(64, 1));  // nothing written
    }
}

TEST(SetImage, AcceptedImageDropsMaskAndBackupEvenAtTheSameSize) {
    TransformImage image = imageOf(3, 3);
    giveMaskAndBackup(image);
    const std::vector<uint8_t> second(36, 9);
    transform::setImage(image, 4, 3, 3, second.data());
    EXPECT_EQ(image.mask, nullptr);
    EXPECT_EQ(image.backupPixels, nullptr);
    EXPECT_EQ(image.backupWidth, 0);
    EXPECT_EQ(image.pixels[0], 9);
}

TEST(SetImage, TooSmallImageIsStoredButCountsAsNoImage) {
    TransformImage image = imageOf(3, 3);
    giveMaskAndBackup(image);
    const std::vector<uint8_t> narrow = numberedBlock(1, 5);
    transform::setImage(image, 4, 1, 5, narrow.data());
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 5);
    std::vector<uint8_t> out(20);
    EXPECT_FALSE(transform::getImage(image, out));
    EXPECT_FALSE(transform::isMaskValid(image));
    transform::brightness(image, 50);
    EXPECT_EQ(image.pixels[4], 10);  // operations do nothing
    // The mask and backup are not dropped by an image that is not accepted.
    EXPECT_NE(image.mask, nullptr);
    EXPECT_NE(image.backupPixels, nullptr);
    // Samples still read it within its bounds: picture row 0 is buffer row 4.
    const auto sample = transform::getSample(image, 0, 0, 2, 2);
    ASSERT_TRUE(sample);
    // Sample picture row 0 (buffer row 1), column 0 <- image buffer pixel 4.
    EXPECT_EQ(sample->bytes[8], 40);
    EXPECT_EQ(sample->bytes[12], 0);  // column 1 lies outside the image
}

TEST(Mask, SetGetValidAndRemove) {
    TransformImage image = imageOf(3, 2);
    std::vector<uint8_t> out(6, 1);
    ASSERT_TRUE(transform::getMask(image, out));
    EXPECT_EQ(out, std::vector<uint8_t>(6, 255));  // no mask: full selection
    EXPECT_FALSE(transform::isMaskValid(image));

    const std::vector<uint8_t> mask = {0, 1, 2, 3, 4, 5};
    transform::setMask(image, 1, 3, 2, mask.data());
    EXPECT_TRUE(transform::isMaskValid(image));
    ASSERT_TRUE(transform::getMask(image, out));
    EXPECT_EQ(out, mask);

    transform::removeMask(image);
    EXPECT_FALSE(transform::isMaskValid(image));
}

TEST(Mask, RefusedMaskLeavesNoMask) {
    const std::vector<uint8_t> bytes(24, 0);
    struct Case {
        int64_t channels, width, height;
    } cases[] = {{1, 2, 3}, {1, 3, 3}, {4, 3, 2}, {1, -3, 2}};
    for (const Case& c : cases) {
        TransformImage image = imageOf(3, 2);
        image.mask = transform::allocateBuffer(6);
        transform::setMask(image, c.channels, c.width, c.height, bytes.data());
        EXPECT_FALSE(transform::isMaskValid(image));
        std::vector<uint8_t> out(6);
        ASSERT_TRUE(transform::getMask(image, out));
        EXPECT_EQ(out, std::vector<uint8_t>(6, 255));
    }
}

TEST(Mask, WithoutImageNothingChangesAndNothingIsWritten) {
    TransformImage image;
    image.mask = transform::allocateBuffer(4);
    const std::vector<uint8_t> mask(4, 0);
    transform::setMask(image, 1, 2, 2, mask.data());
    EXPECT_NE(image.mask, nullptr);  // kept: there is no image to check it against
    std::vector<uint8_t> out(4, 7);
    EXPECT_FALSE(transform::getMask(image, out));
    EXPECT_EQ(out, std::vector<uint8_t>(4, 7));
    transform::removeMask(image);
    EXPECT_EQ(image.mask, nullptr);
}

TEST(GetSample, RefusesNarrowSamples) {
    TransformImage image = imageOf(4, 4);
    EXPECT_FALSE(transform::getSample(image, 0, 0, 1, 5));
    EXPECT_FALSE(transform::getSample(image, 0, 0, 5, 1));
    EXPECT_FALSE(transform::getSample(image, 3, 3, 0, 0));
    // Differences that overflow 32 bits or exceed the size cap.
    EXPECT_FALSE(transform::getSample(image, INT_MIN, INT_MIN, INT_MAX, INT_MAX));
}

TEST(GetSample, CopiesOnlyThePartInsideTheImage) {
    TransformImage image = imageOf(3, 3);
    const auto sample = transform::getSample(image, -2, -2, 2, 2);
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->width, 4);
    ASSERT_EQ(sample->height, 4);
    ASSERT_EQ(sample->bytes.size(), 64u);
    // Sample picture rows 2 and 3 (buffer rows 1 and 0) and columns 2 and 3 come from image
    // picture rows 0 and 1 (buffer rows 2 and 1) and columns 0 and 1.
    std::vector<uint8_t> expected(64, 0);
    auto put = [&](int column, int bufferRow, int imagePixel) {
        for (int k = 0; k < 3; ++k) {
            expected[static_cast<size_t>((bufferRow * 4 + column) * 4 + k)] =
                static_cast<uint8_t>(10 * imagePixel + k);
        }
    };
    put(2, 1, 6);  // image buffer row 2, column 0
    put(3, 1, 7);
    put(2, 0, 3);  // image buffer row 1, column 0
    put(3, 0, 4);
    EXPECT_EQ(sample->bytes, expected);
}

TEST(GetSample, WithoutImageGivesZeros) {
    TransformImage image;
    const auto sample = transform::getSample(image, 0, 0, 3, 2);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->bytes, std::vector<uint8_t>(24, 0));
}

TEST(SetSample, StretchesTwoByTwoOverThreeByThree) {
    // Sample buffer row 0 (picture bottom): 10, 30; row 1 (picture top): 50, 91 (channel 0;
    // channels 1 and 2 hold the same, channel 3 200).
    const uint8_t values[4] = {10, 30, 50, 91};
    std::vector<uint8_t> sample(16);
    for (int i = 0; i < 4; ++i) {
        sample[i * 4] = sample[i * 4 + 1] = sample[i * 4 + 2] = values[i];
        sample[i * 4 + 3] = 200;
    }
    TransformImage image = imageOf(3, 3);
    giveMaskAndBackup(image);
    transform::setSample(image, sample.data(), 4, 2, 2, 0, 0, 2, 2);
    // Each row: left column, mean of both columns, left column again. Top and bottom
    // picture rows come from the sample's bottom row; the middle row is the mean of both.
    const uint8_t expectedByPictureRow[3][3] = {{10, 20, 10}, {30, 45, 30}, {10, 20, 10}};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const size_t at = static_cast<size_t>(((2 - y) * 3 + x) * 4);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(image.pixels[at + k], expectedByPictureRow[y][x]) << x << "," << y;
            }
            EXPECT_EQ(image.pixels[at + 3], static_cast<uint8_t>(10 * (at / 4) + 3));
        }
    }
    EXPECT_NE(image.mask, nullptr);
    EXPECT_NE(image.backupPixels, nullptr);
}

TEST(SetSample, SingleColumnRectangleWritesZeros) {
    const std::vector<uint8_t> sample(16, 120);
    TransformImage image = imageOf(3, 3);
    transform::setSample(image, sample.data(), 4, 2, 2, 1, 0, 1, 2);
    for (int row = 0; row < 3; ++row) {
        const size_t at = static_cast<size_t>((row * 3 + 1) * 4);
        EXPECT_EQ(image.pixels[at], 0);
        EXPECT_EQ(image.pixels[at + 2], 0);
        EXPECT_EQ(image.pixels[at + 4], static_cast<uint8_t>(10 * (at / 4 + 1)));  // column 2
    }
}

TEST(SetSample, ClampsHugeRectanglesToTheImageAndRefusesBadSamples) {
    const std::vector<uint8_t> sample(16, 120);
    TransformImage image = imageOf(3, 3);
    const std::vector<uint8_t> before(image.pixels.get(), image.pixels.get() + 36);
    transform::setSample(image, sample.data(), 3, 2, 2, 0, 0, 2, 2);  // three channels
    transform::setSample(image, sample.data(), 4, 1, 4, 0, 0, 2, 2);  // too narrow
    transform::setSample(image, nullptr, 4, 2, 2, 0, 0, 2, 2);
    transform::setSample(image, sample.data(), 4, 2, 2, 0, 2, 2, 0);  // top below bottom
    EXPECT_EQ(std::vector<uint8_t>(image.pixels.get(), image.pixels.get() + 36), before);

    // A rectangle spanning the whole int32 range visits only the image's pixels; the sample
    // is uniform, so each of them becomes 120.
    transform::setSample(image, sample.data(), 4, 2, 2, INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(image.pixels[0], 120);
    EXPECT_EQ(image.pixels[3], 3);
}
