/*
 * Tests the image core directly, without going through the dispatch layer. makeImage builds
 * four-channel buffers whose bytes count upward, so any copy can be checked byte for byte. The
 * prepareImage tests cover when a call is refused and when the mask backup is taken, kept or
 * dropped. The sampling test fixes how the bilinear sampler treats cell interiors, the last row
 * and column, points outside the image and non-finite coordinates.
 */
#include "transform_image.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using transform::Backup;
using transform::Prepare;
using transform::TransformImage;

namespace {

// Each byte holds its own index cut to eight bits, so a 3 x 2 image holds 0 to 23. The byte count
// is multiplied in size_t, so the int32 product cannot overflow.
TransformImage makeImage(int32_t w, int32_t h) {
    TransformImage image;
    image.width = w;
    image.height = h;
    image.pixels = transform::allocateBuffer(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < image.byteCount(); ++i) {
        image.pixels[i] = static_cast<uint8_t>(i);
    }
    return image;
}

}  // namespace

// Both an image with no pixels and a 1 x 5 image give NoImage, so five pixels alone are not enough
// when the width is 1.
TEST(PrepareImage, RefusesMissingOrTooSmallImages) {
    TransformImage none;
    EXPECT_EQ(transform::prepareImage(none, Backup::Skip), Prepare::NoImage);
    TransformImage narrow = makeImage(1, 5);
    EXPECT_EQ(transform::prepareImage(narrow, Backup::Skip), Prepare::NoImage);
}

// Without a mask, Take leaves backupPixels null; the backup only appears once a mask is present.
TEST(PrepareImage, BackupIsTakenOnceWhileMaskHeldAndDroppedWhenSizeChanges) {
    TransformImage image = makeImage(3, 2);
    EXPECT_EQ(transform::prepareImage(image, Backup::Take), Prepare::Go);
    EXPECT_EQ(image.backupPixels, nullptr);  // no mask, no backup

    // One mask byte per pixel: 3 x 2 gives 6.
    image.mask = transform::allocateBuffer(6);
    ASSERT_EQ(transform::prepareImage(image, Backup::Take), Prepare::Go);
    ASSERT_NE(image.backupPixels, nullptr);
    EXPECT_EQ(std::memcmp(image.backupPixels.get(), image.pixels.get(), 24), 0);

    // A second Take keeps the first copy, so backup byte 0 stays 0 rather than becoming 200.
    image.pixels[0] = 200;  // later changes do not refresh the backup
    transform::prepareImage(image, Backup::Take);
    EXPECT_EQ(image.backupPixels[0], 0);

    // 2 x 3 has the same 24 bytes as 3 x 2, yet the backup is still dropped, so the check is on
    // the dimensions rather than the byte count.
    image.width = 2;
    image.height = 3;
    transform::prepareImage(image, Backup::Skip);
    EXPECT_EQ(image.backupPixels, nullptr);
    EXPECT_EQ(image.backupWidth, 0);
}

// The last argument, 7, is the value given for points outside the image. A NaN coordinate gives 0,
// not 7, while infinity gives 7.
TEST(BilinearSampleOrDefault, FollowsCellAndEdgeRules) {
    // 2 x 2 one-byte image: bottom row 0, 100; top row 200, 50.
    const uint8_t data[] = {0, 100, 200, 50};
    struct Case {
        double x, y;
        uint8_t expected;
    } cases[] = {
        {0.0, 0.0, 0},
        {0.5, 0.0, 50},
        {0.5, 0.5, 87},  // (0 + 100 + 200 + 50) / 4 = 87.5, truncated
        {1.0, 0.0, 0},   // last column samples the column before it
        {1.0, 1.0, 0},   // last column and row both move back
        {-0.5, 0.0, 7},  // outside: the fallback
        {2.0, 0.0, 7},
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 0},
        {std::numeric_limits<double>::infinity(), 0.0, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transform::bilinearSampleOrDefault(c.x, c.y, data, 2, 2, 0, 1, 7), c.expected)
            << c.x << ", " << c.y;
    }
}
