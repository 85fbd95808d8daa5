/*
 * Checks the geometry operations (flips, quarter and free turns, resizing and its samplers,
 * shifts, cropping and the distortions) plus the polar and interpolation helpers, against small
 * hand-built images. Each test builds a TransformImage through imageOf, runs one operation in
 * place, then reads single pixels back or compares whole byte snapshots taken before and after.
 * The position image puts each pixel's column and row into channels 0 and 1, so an expected value
 * names the source pixel it came from. giveMask adds a mask whose bytes record pixel indices, so a
 * test can tell whether an operation cropped, kept or released the mask.
 */
#include "geometry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using transform::TransformImage;

namespace {

using Pixel = std::array<uint8_t, 4>;

// A w x h image whose pixel (x, y) (y a buffer row) is `at(x, y)`.
template <typename At>
TransformImage imageOf(int w, int h, At at) {
    TransformImage image;
    image.width = w;
    image.height = h;
    // Four bytes per pixel, rows packed one after another: buffer row y starts at byte y × w × 4,
    // the layout that pixelAt and every expectation read back.
    image.pixels = transform::allocateBuffer(static_cast<size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Pixel p = at(x, y);
            std::memcpy(&image.pixels[static_cast<size_t>((y * w + x) * 4)], p.data(), 4);
        }
    }
    return image;
}

// Pixel (x, y) holds (10 x + 1, 10 y + 1, 7, 99): position readable, channel 3 distinct.
TransformImage positionImage(int w, int h) {
    // Channel 0 is never 0, so no pixel taken from the source can be mistaken for a zero-filled
    // one; 10 × 25 + 1 = 251 still fits a byte, so columns and rows up to 25 stay readable.
    return imageOf(w, h, [](int x, int y) {
        return Pixel{static_cast<uint8_t>(10 * x + 1), static_cast<uint8_t>(10 * y + 1), 7, 99};
    });
}

Pixel pixelAt(const TransformImage& image, int x, int y) {
    Pixel p;
    std::memcpy(p.data(), &image.pixels[static_cast<size_t>((y * image.width + x) * 4)], 4);
    return p;
}

// A full copy of the pixel bytes, so the no-op tests can compare the contents before and after the
// call.
std::vector<uint8_t> bytesOf(const TransformImage& image) {
    return {image.pixels.get(), image.pixels.get() + image.byteCount()};
}

// One mask byte per pixel holding its index wrapped to 8 bits (pixel 300 holds 44), so a cropped
// mask shows which pixels it kept and a released one reads as null.
void giveMask(TransformImage& image) {
    image.mask = transform::allocateBuffer(image.pixelCount());
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        image.mask[i] = static_cast<uint8_t>(i);
    }
}

// Source pixel (x, y) as it lies in a position image, with channel 3 replaced.
Pixel source(int x, int y, uint8_t fourth) {
    return {static_cast<uint8_t>(10 * x + 1), static_cast<uint8_t>(10 * y + 1), 7, fourth};
}

// The all-zero pixel, channel 3 included, that the distortion tests expect where no source pixel
// lands.
const Pixel kBlack = {0, 0, 0, 0};
constexpr double kInfinity = std::numeric_limits<double>::infinity();

}  // namespace

TEST(Flip, HorizontalUnlessExactlyMinusOne) {
    // 0 and 1 both mirror the columns; -1 flips the rows instead, as the next test shows.
    for (int16_t vertically : {int16_t{0}, int16_t{1}}) {
        TransformImage image = positionImage(3, 2);
        transform::flip(image, vertically);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(pixelAt(image, 0, y), source(2, y, 99));
            EXPECT_EQ(pixelAt(image, 1, y), source(1, y, 99));  // the middle column stays
            EXPECT_EQ(pixelAt(image, 2, y), source(0, y, 99));
        }
    }
}

TEST(Flip, VerticalSwapsRowsAndLeavesChannel3AndMaskInPlace) {
    // Channel 3 holds the row index and is expected back unchanged, so the vertical flip moves
    // channels 0 to 2 between rows and leaves channel 3 where it was.
    TransformImage image = imageOf(2, 3, [](int x, int y) {
        return Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 5, static_cast<uint8_t>(y)};
    });
    giveMask(image);
    transform::flip(image, -1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(pixelAt(image, x, y),
                      (Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(2 - y), 5,
                             static_cast<uint8_t>(y)}));
        }
    }
    EXPECT_EQ(image.mask[0], 0);  // the mask is not flipped
}

TEST(Flip, WideImagesMirrorEveryPixel) {
    // Widths around the 4-pixel groups of the row loops, odd and even.
    for (int w : {8, 9, 13, 16}) {
        // Each width is checked both ways on a 5-row image; odd widths keep a middle column in
        // place, even ones swap every column.
        TransformImage across = positionImage(w, 5);
        transform::flip(across, 0);
        TransformImage upDown = positionImage(w, 5);
        transform::flip(upDown, -1);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_EQ(pixelAt(across, x, y), source(w - 1 - x, y, 99)) << w << " " << x;
                ASSERT_EQ(pixelAt(upDown, x, y), source(x, 4 - y, 99)) << w << " " << x;
            }
        }
    }
}

TEST(Rotate90, QuarterAndHalfTurns) {
    TransformImage image = positionImage(3, 2);
    giveMask(image);
    // A quarter turn by 1 swaps width and height (3 × 2 becomes 2 × 3), releases the mask and
    // writes 0 into channel 3.
    transform::rotate90(image, 1);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    EXPECT_EQ(image.mask, nullptr);
    // The source's top-left pixel (column 0, buffer row 1) ends in the top-right corner.
    EXPECT_EQ(pixelAt(image, 1, 2), source(0, 1, 0));
    // Every pixel: target (y, W - 1 - x) <- source (x, y); channel 3 is 0.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixelAt(image, y, 2 - x), source(x, y, 0));
        }
    }

    TransformImage back = positionImage(3, 2);
    // -1 turns the other way: source (x, y) lands on (1 − y, x), so source (0, 0) ends at (1, 0).
    transform::rotate90(back, -1);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixelAt(back, 1 - y, x), source(x, y, 0));
        }
    }

    TransformImage half = positionImage(3, 2);
    // -2 is a half turn: the size stays 3 × 2 and (x, y) goes to (2 − x, 1 − y), so opposite
    // corners trade places.
    transform::rotate90(half, -2);
    ASSERT_EQ(half.width, 3);
    EXPECT_EQ(pixelAt(half, 0, 0), source(2, 1, 0));
    EXPECT_EQ(pixelAt(half, 2, 1), source(0, 0, 0));
}

TEST(Rotate90, OtherAnglesDoNothing) {
    // Zero, 3, -3 and INT32_MIN leave both the pixel bytes and the mask exactly as they were.
    for (int32_t angle : {0, 3, -3, INT32_MIN}) {
        TransformImage image = positionImage(3, 2);
        giveMask(image);
        const auto before = bytesOf(image);
        transform::rotate90(image, angle);
        EXPECT_EQ(bytesOf(image), before);
        EXPECT_NE(image.mask, nullptr);
    }
}

TEST(Rotate, NearRightAnglesAreQuarterTurnsAndFullTurnsDoNothing) {
    TransformImage quarter = positionImage(3, 2);
    TransformImage expected = positionImage(3, 2);
    // 90.000001 is near enough to a right angle to give exactly the quarter-turn bytes, the new
    // 2-pixel width included.
    transform::rotate(quarter, 90.000001);
    transform::rotate90(expected, 1);
    EXPECT_EQ(quarter.width, 2);
    EXPECT_EQ(bytesOf(quarter), bytesOf(expected));

    // Full turns, one slightly past -360, and NaN or infinity all leave the bytes unchanged.
    for (double angle : {0.0, 360.0, -360.000009, std::nan(""), kInfinity}) {
        TransformImage image = positionImage(3, 2);
        const auto before = bytesOf(image);
        transform::rotate(image, angle);
        EXPECT_EQ(bytesOf(image), before) << angle;
    }
}

TEST(Rotate, TurnsAndShrinksAboutTheCentre) {
    // 10 x 10 ramp (channel 0 = 10 x, channel 1 = 10 y) turned by 30 degrees: scale 1.2;
    // positions worked out from the polar formulas.
    TransformImage image = imageOf(10, 10, [](int x, int y) {
        return Pixel{static_cast<uint8_t>(10 * x), static_cast<uint8_t>(10 * y), 0, 99};
    });
    // BackColor holds channel 0 in bits 16 to 23, channel 1 in bits 8 to 15 and channel 2 in the
    // low byte, the same order the shift tests show (0x010203 fills 1, 2, 3).
    transform::rotate(image, 30, 0x00080007);                // defaults: blue 8, green 0, red 7
    // Channel 3 comes out 0 for sampled and filled pixels alike.
    EXPECT_EQ(pixelAt(image, 7, 5), (Pixel{70, 62, 0, 0}));  // from (7.078, 6.2)
    EXPECT_EQ(pixelAt(image, 2, 8), (Pixel{0, 63, 0, 0}));   // from (0.082, 6.318)
    EXPECT_EQ(pixelAt(image, 5, 5), (Pixel{50, 50, 0, 0}));  // the centre stays
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{8, 0, 7, 0}));    // outside: BackColor
}

TEST(Rotate, FortyFiveDegreesShowsBackColorInTheCorners) {
    TransformImage image = imageOf(20, 20, [](int, int) { return Pixel{10, 20, 30, 40}; });
    // A 45-degree turn of a square leaves the four corners outside the turned and shrunk picture,
    // so they take BackColor 0x0000FF, channel 2 at 255; the centre keeps the source colour but
    // with channel 3 at 0.
    transform::rotate(image, 45, 0x0000FF);
    for (auto [x, y] : {std::pair{0, 0}, {19, 0}, {0, 19}, {19, 19}}) {
        EXPECT_EQ(pixelAt(image, x, y), (Pixel{0, 0, 255, 0}));
    }
    EXPECT_EQ(pixelAt(image, 10, 10), (Pixel{10, 20, 30, 0}));
}

TEST(Resize, RefusedSizesAndMethodsDoNothing) {
    struct Case {
        int32_t w, h;
        int32_t method;
    } cases[] = {{1, 10, 0},        {10, 1, 1}, {1 << 16, 1 << 16, 0},
                 {INT32_MAX, 2, 0}, {4, 4, 3},  {4, 4, -1}};
    // Each case is refused: a side of 1, sides of 65536 or INT32_MAX, and method values 3 and -1;
    // the image keeps its width, bytes and mask.
    for (const Case& c : cases) {
        TransformImage image = positionImage(3, 3);
        giveMask(image);
        const auto before = bytesOf(image);
        transform::resize(image, c.w, c.h, static_cast<transform::ResampleMethod>(c.method));
        EXPECT_EQ(image.width, 3);
        EXPECT_EQ(bytesOf(image), before);
        EXPECT_NE(image.mask, nullptr);
    }
}

TEST(Resize, SameSizeKeepsThePixelsAndDropsTheMask) {
    // When the target size equals the source, both methods return the bytes unchanged yet still
    // release the mask.
    for (auto method : {transform::ResampleMethodNone, transform::ResampleMethodBillinear}) {
        TransformImage image = positionImage(5, 4);
        giveMask(image);
        const auto before = bytesOf(image);
        transform::resize(image, 5, 4, method);
        EXPECT_EQ(bytesOf(image), before);
        EXPECT_EQ(image.mask, nullptr);

        // The shortcut gives what the full resampling gives.
        std::mt19937 random(7);
        // A fixed seed makes the noise repeatable; resampling 37 × 23 onto itself must give
        // identical bytes, so the equal-size result and the full resampling agree.
        TransformImage noisy = imageOf(37, 23, [&](int, int) {
            return Pixel{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()),
                         static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
        });
        std::vector<uint8_t> resampled(noisy.byteCount(), 0);
        ASSERT_TRUE(
            transform::resample(noisy.pixels.get(), 37, 23, resampled.data(), 37, 23, method, 0));
        EXPECT_EQ(resampled, bytesOf(noisy));
    }
}

TEST(Resize, NearestTakesTruncatedPositions) {
    TransformImage image = positionImage(4, 3);
    // Target positions scale by (source − 1) / (target − 1) and truncate: column 1 of 2 reads 1 ×
    // 3 / 1 = 3, row 1 reads 1 × 2 / 1 = 2.
    transform::resize(image, 2, 2, transform::ResampleMethodNone);
    ASSERT_EQ(image.width, 2);
    EXPECT_EQ(pixelAt(image, 0, 0), source(0, 0, 99));
    EXPECT_EQ(pixelAt(image, 1, 0), source(3, 0, 99));
    EXPECT_EQ(pixelAt(image, 1, 1), source(3, 2, 99));

    TransformImage wider = positionImage(2, 2);
    transform::resize(wider, 4, 3, transform::ResampleMethodNone);
    // Columns 0, 1/3, 2/3, 1 truncate to 0, 0, 0, 1; rows 0, 0.5, 1 to 0, 0, 1.
    EXPECT_EQ(pixelAt(wider, 2, 1), source(0, 0, 99));
    EXPECT_EQ(pixelAt(wider, 3, 2), source(1, 1, 99));
}

TEST(Resize, BilinearTwoByTwoToThreeByThree) {
    // Channel 0: 10, 20 (bottom row), 30, 42 (top row); channel 3 the same values.
    const uint8_t values[2][2] = {{10, 20}, {30, 42}};
    TransformImage image = imageOf(2, 2, [&](int x, int y) {
        const uint8_t v = values[y][x];
        return Pixel{v, v, v, v};
    });
    giveMask(image);
    // BackColor 0xFFFFFF never shows, as every target of the 3 × 3 grid falls inside the 2 × 2
    // source; channel 3 is interpolated like the others and the mask is released.
    transform::resize(image, 3, 3, transform::ResampleMethodBillinear, 0xFFFFFF);
    ASSERT_EQ(image.width, 3);
    EXPECT_EQ(image.mask, nullptr);
    auto expectAll = [&](int x, int y, uint8_t v) {
        EXPECT_EQ(pixelAt(image, x, y), (Pixel{v, v, v, v})) << x << "," << y;
    };
    expectAll(0, 0, 10);  // corners are the source corners
    expectAll(2, 0, 20);
    expectAll(0, 2, 30);
    expectAll(2, 2, 42);
    expectAll(1, 1, 26);  // the mean 25.5, rounded
    expectAll(1, 0, 15);  // (10 + 20) / 2 + 0.5 = 15.5, truncated
    expectAll(0, 1, 20);  // (10 + 30) / 2 + 0.5 = 20.5, truncated
}

TEST(Resize, BicubicReproducesALinearRampInside) {
    // Channel 0 = 10 x + 20 y: inside the image the corner derivatives are exact, so the
    // patch is the plane itself.
    TransformImage image = imageOf(6, 6, [](int x, int y) {
        return Pixel{static_cast<uint8_t>(10 * x + 20 * y), 0, 0, 255};
    });
    // On the ramp, (2.5, 2.25) reads 10 × 2.5 + 20 × 2.25 = 70 and (2, 3) reads 20 + 60 = 80; a
    // position left of the image returns the last argument, 9, while a NaN position returns 0.
    EXPECT_EQ(transform::bicubicSample(2.5, 2.25, image.pixels.get(), 6, 6, 0, 4, 9), 70);
    EXPECT_EQ(transform::bicubicSample(2.0, 3.0, image.pixels.get(), 6, 6, 0, 4, 9), 80);
    EXPECT_EQ(transform::bicubicSample(-1.5, 2.0, image.pixels.get(), 6, 6, 0, 4, 9), 9);
    EXPECT_EQ(transform::bicubicSample(std::nan(""), 2.0, image.pixels.get(), 6, 6, 0, 4, 9), 0);
    // The last column samples the column before it, as the bilinear sampler does.
    EXPECT_EQ(transform::bicubicSample(5.0, 2.0, image.pixels.get(), 6, 6, 0, 4, 9), 80);

    // Channel 3 at 255 comes through the bicubic resize unchanged, and BackColor 0x123456 does not
    // reach the checked pixel.
    transform::resize(image, 11, 11, transform::ResampleMethodBicubic, 0x123456);
    ASSERT_EQ(image.width, 11);
    // Target (5, 3) samples (2.5, 1.5): 25 + 30.
    EXPECT_EQ(pixelAt(image, 5, 3), (Pixel{55, 0, 0, 255}));
}

TEST(Bicubic, CoefficientsMatchCornerValuesAndDerivatives) {
    std::mt19937 random(3);
    // Quarter steps from -255 to 255: each value is exact in a double, so the corner checks use
    // EXPECT_EQ rather than a tolerance.
    auto quarter = [&] {
        return static_cast<double>(static_cast<int>(random() % 2041) - 1020) / 4;
    };
    for (int trial = 0; trial < 20; ++trial) {
        double value[4], dt[4], du[4], dtu[4];
        for (int k = 0; k < 4; ++k) {
            value[k] = quarter();
            dt[k] = quarter();
            du[k] = quarter();
            dtu[k] = quarter();
        }
        double c[4][4];
        transform::bicubicCoefficients(value, dt, du, dtu, c);
        // Corners are taken as (0, 0), (1, 0), (1, 1), (0, 1), the order in which
        // bicubicCoefficients receives its four values of each kind.
        const double cornerT[4] = {0, 1, 1, 0};
        const double cornerU[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            const double t = cornerT[k];
            const double u = cornerU[k];
            double p = 0, pt = 0, pu = 0, ptu = 0;
            for (int i = 0; i < 4; ++i) {
                for (int j = 0; j < 4; ++j) {
                    // c[i][j] multiplies t^i u^j; std::pow(0, 0) is 1, so the constant term counts
                    // at the corner t = 0, u = 0.
                    p += c[i][j] * std::pow(t, i) * std::pow(u, j);
                    if (i > 0) {
                        // The t, u and mixed derivatives are the analytic derivatives of the same
                        // sum, so all four corner conditions are checked for every trial.
                        pt += i * c[i][j] * std::pow(t, i - 1) * std::pow(u, j);
                    }
                    if (j > 0) {
                        pu += j * c[i][j] * std::pow(t, i) * std::pow(u, j - 1);
                    }
                    if (i > 0 && j > 0) {
                        ptu += i * j * c[i][j] * std::pow(t, i - 1) * std::pow(u, j - 1);
                    }
                }
            }
            EXPECT_EQ(p, value[k]);
            EXPECT_EQ(pt, dt[k]);
            EXPECT_EQ(pu, du[k]);
            EXPECT_EQ(ptu, dtu[k]);
        }
    }
}

TEST(Shift, MovesAndFillsWithBackColor) {
    TransformImage right = positionImage(3, 2);
    // A positive x offset moves pixels toward higher columns; the vacated column takes BackColor
    // in channels 0 to 2 but keeps its channel 3 value 99.
    transform::shift(right, 1, 0, 0x0000FF);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(pixelAt(right, 0, y), (Pixel{0, 0, 255, 99}));
        EXPECT_EQ(pixelAt(right, 1, y), source(0, y, 99));
        EXPECT_EQ(pixelAt(right, 2, y), source(1, y, 99));
    }

    TransformImage up = positionImage(2, 3);
    // A positive y offset moves pixels toward higher buffer rows, so buffer row 0 is filled, here
    // with 1, 2, 3.
    transform::shift(up, 0, 1, 0x010203);
    EXPECT_EQ(pixelAt(up, 1, 0), (Pixel{1, 2, 3, 99}));
    EXPECT_EQ(pixelAt(up, 1, 1), source(1, 0, 99));
    EXPECT_EQ(pixelAt(up, 0, 2), source(0, 1, 99));

    TransformImage diagonal = positionImage(3, 3);
    // Negative offsets move the other way: target (0, 0) reads source (1, 2), and targets whose
    // source lies past the edge get zeros in channels 0 to 2.
    transform::shift(diagonal, -1, -2, 0);
    EXPECT_EQ(pixelAt(diagonal, 0, 0), source(1, 2, 99));
    EXPECT_EQ(pixelAt(diagonal, 1, 0), source(2, 2, 99));
    EXPECT_EQ(pixelAt(diagonal, 2, 0), (Pixel{0, 0, 0, 99}));
    EXPECT_EQ(pixelAt(diagonal, 0, 1), (Pixel{0, 0, 0, 99}));
}

TEST(Shift, ExtremeOffsetsFillEverythingAndZeroOffsetsDoNothing) {
    TransformImage image = positionImage(3, 2);
    // Offsets this large push every pixel off the image, so all six take BackColor while channel 3
    // stays 99.
    transform::shift(image, INT32_MIN, INT32_MAX, 0x0A0B0C);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(pixelAt(image, x, y), (Pixel{10, 11, 12, 99}));
        }
    }
    TransformImage still = positionImage(3, 2);
    const auto before = bytesOf(still);
    // A zero offset leaves the bytes alone even with a non-zero BackColor.
    transform::shift(still, 0, 0, 0xFFFFFF);
    EXPECT_EQ(bytesOf(still), before);
}

TEST(Autocrop, RemovesAUniformFrame) {
    // 24 x 24 white with a 10-pixel frame around a 4 x 4 centre; one frame pixel differs
    // only within the tolerance.
    TransformImage image = imageOf(24, 24, [](int x, int y) {
        if (x >= 10 && x < 14 && y >= 10 && y < 14) {
            return Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 60, 77};
        }
        // This frame pixel is off white by at most 8 per channel and must not stop the crop.
        if (x == 2 && y == 3) {
            return Pixel{247, 250, 255, 77};
        }
        return Pixel{255, 255, 255, 77};
    });
    giveMask(image);
    // Expected: the 4 × 4 centre alone, channel 3 cleared to 0, and the mask cropped with the
    // pixels so each kept byte still holds its original index wrapped to 8 bits.
    transform::autocrop(image);
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(pixelAt(image, x, y),
                      (Pixel{static_cast<uint8_t>(x + 10), static_cast<uint8_t>(y + 10), 60, 0}));
            EXPECT_EQ(image.mask[static_cast<size_t>(y * 4 + x)],
                      static_cast<uint8_t>((y + 10) * 24 + x + 10));
        }
    }
}

TEST(Autocrop, UniformImageOrThinPictureDoesNothing) {
    TransformImage uniform = imageOf(5, 5, [](int, int) { return Pixel{1, 2, 3, 4}; });
    // An image of one colour has no frame to remove and is left as it was.
    transform::autocrop(uniform);
    EXPECT_EQ(uniform.width, 5);
    EXPECT_EQ(pixelAt(uniform, 0, 0), (Pixel{1, 2, 3, 4}));

    // A single differing column crops to width 1: refused.
    TransformImage line = imageOf(5, 5, [](int x, int) {
        return x == 2 ? Pixel{0, 0, 0, 4} : Pixel{200, 200, 200, 4};
    });
    transform::autocrop(line);
    EXPECT_EQ(line.width, 5);
}

TEST(Distortion, SkewRowsOfAFiveByThreeImage) {
    TransformImage image = positionImage(5, 3);
    // Channel 3 of each written pixel comes out 0, and positions no source pixel reaches stay
    // all-zero.
    transform::skew(image, 0, 90);
    // Worked out from the integer formulas: p = 2, q = 1, e = 2; rows 0 and 1 both land
    // on row 1, the last written source winning.
    const Pixel expected[3][5] = {
        {kBlack, kBlack, kBlack, kBlack, kBlack},
        {kBlack, source(1, 1, 0), source(3, 1, 0), source(4, 1, 0), source(4, 0, 0)},
        {source(1, 2, 0), source(3, 2, 0), source(4, 2, 0), kBlack, kBlack},
    };
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(pixelAt(image, x, y), expected[y][x]) << x << "," << y;
        }
    }
}

TEST(Distortion, VerticalPerspectiveOfAThreeByFiveImage) {
    TransformImage image = positionImage(3, 5);
    // -1 selects the vertical direction, so columns are narrowed rather than rows.
    transform::perspective(image, -1, -90);
    // q = 1, e = 2, p = 1: columns 0 and 1 land on column 1; column 2 narrows to rows 1..3.
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(pixelAt(image, 0, y), kBlack);
        EXPECT_EQ(pixelAt(image, 1, y), source(1, y, 0));
    }
    EXPECT_EQ(pixelAt(image, 2, 0), kBlack);
    EXPECT_EQ(pixelAt(image, 2, 1), source(2, 1, 0));
    EXPECT_EQ(pixelAt(image, 2, 2), source(2, 3, 0));
    EXPECT_EQ(pixelAt(image, 2, 3), source(2, 4, 0));
    EXPECT_EQ(pixelAt(image, 2, 4), kBlack);
}

TEST(Distortion, AnglesOutsideTheRangeDoNothing) {
    // Angles just off zero, past ±90, NaN and infinity are refused by both operations in both
    // directions.
    for (double angle : {0.00001, -0.00001, 91.0, -90.5, std::nan(""), kInfinity}) {
        for (int16_t vertical : {int16_t{0}, int16_t{-1}}) {
            TransformImage image = positionImage(4, 3);
            const auto before = bytesOf(image);
            transform::perspective(image, vertical, angle);
            transform::skew(image, vertical, angle);
            EXPECT_EQ(bytesOf(image), before) << angle;
        }
    }
}

TEST(Twirl, TwistsAboutTheCentre) {
    TransformImage image = imageOf(8, 8, [](int x, int y) {
        return Pixel{static_cast<uint8_t>(10 * x), static_cast<uint8_t>(10 * y), 0, 99};
    });
    // A 90-degree twirl of an 8 × 8 ramp; the centre (4, 4) keeps its value and channel 3 becomes
    // 0.
    transform::twirl(image, 90);
    // Positions from the polar formulas: (6, 4) samples (4.363, 5.967); (1, 2) samples
    // (7.601, 3.818), which lies on the last column and so blends columns 6 and 7 at 0.6.
    EXPECT_EQ(pixelAt(image, 6, 4), (Pixel{43, 59, 0, 0}));
    EXPECT_EQ(pixelAt(image, 1, 2), (Pixel{66, 38, 0, 0}));
    EXPECT_EQ(pixelAt(image, 4, 4), (Pixel{40, 40, 0, 0}));

    // A twirl of 0.000001 degrees, NaN or minus infinity changes nothing.
    for (double angle : {0.000001, std::nan(""), -kInfinity}) {
        TransformImage still = positionImage(4, 4);
        const auto before = bytesOf(still);
        transform::twirl(still, angle);
        EXPECT_EQ(bytesOf(still), before);
    }
}

TEST(Reproduce, TilesTheShrunkPicture) {
    TransformImage image = imageOf(100, 60, [](int x, int y) {
        return Pixel{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 99};
    });
    // Twice makes a 2 × 2 grid of half-size copies, the image keeping its 100 × 60 size.
    transform::reproduce(image, 2);
    ASSERT_EQ(image.width, 100);
    // Tiles of 50 x 30 from the bottom-left corner; tile (0, 0) is the source's (0, 0),
    // tile (49, 29) samples (99, 59), which the sampler reads from column 98 and row 58.
    EXPECT_EQ(pixelAt(image, 0, 0), (Pixel{0, 0, 7, 99}));
    EXPECT_EQ(pixelAt(image, 49, 29), (Pixel{98, 58, 7, 99}));
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            // Every tile must match the first one exactly, both across and up.
            ASSERT_EQ(pixelAt(image, x + 50, y), pixelAt(image, x, y));
            ASSERT_EQ(pixelAt(image, x, y + 30), pixelAt(image, x, y));
        }
    }
    // 0, 1, 33 and -2 are refused and leave the bytes unchanged.
    for (int32_t times : {0, 1, 33, -2}) {
        TransformImage still = positionImage(4, 4);
        const auto before = bytesOf(still);
        transform::reproduce(still, times);
        EXPECT_EQ(bytesOf(still), before);
    }
}

TEST(Geometry, PolarCoordinates) {
    // toPolar takes the point and then the centre: (3, 2) about (1, 2) lies 2 to the right, angle
    // 0.
    const transform::Polar right = transform::toPolar(3, 2, 1, 2);
    EXPECT_EQ(right.radius, 2.0);
    EXPECT_EQ(right.angle, 0.0);
    // Straight below the centre gives -π/2, written as -acos(0).
    const transform::Polar below = transform::toPolar(1, 0, 1, 2);
    EXPECT_DOUBLE_EQ(below.angle, -std::acos(0.0));
    // The centre itself gives radius 0 and angle 0 rather than an undefined angle.
    const transform::Polar centre = transform::toPolar(1, 2, 1, 2);
    EXPECT_EQ(centre.radius, 0.0);
    EXPECT_EQ(centre.angle, 0.0);
}

TEST(Geometry, InterpolateChannelRoundsToNearest) {
    // Only channel 0 of each four-byte pixel is filled; the offsets passed are 0, 4, 12, 8, that
    // is (0, 0), (1, 0), (1, 1), (0, 1), the same corner order as the bicubic coefficients.
    const uint8_t data[16] = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 41, 0, 0, 0};
    // Offsets: (0,0) 0, (1,0) 4, (0,1) 8, (1,1) 12.
    EXPECT_EQ(controls::InterpolateChannel(0.5, 0.5, data, 0, 4, 12, 8, 0), 25);   // 25.25
    // A value exactly half-way rounds up: 10 + 0.25 × 10 = 12.5 gives 13.
    EXPECT_EQ(controls::InterpolateChannel(0.25, 0.0, data, 0, 4, 12, 8, 0), 13);  // 12.5
    EXPECT_EQ(controls::InterpolateChannel(1.0, 1.0, data, 0, 4, 12, 8, 0), 41);
    // A NaN fraction yields 0.
    EXPECT_EQ(controls::InterpolateChannel(std::nan(""), 0.0, data, 0, 4, 12, 8, 0), 0);
    // Fractions beyond the cell extrapolate and are held to 0..255.
    EXPECT_EQ(controls::InterpolateChannel(30.0, 0.0, data, 0, 4, 12, 8, 0), 255);  // 310.5
    EXPECT_EQ(controls::InterpolateChannel(-3.0, 0.0, data, 0, 4, 12, 8, 0), 0);    // -19.5
}
