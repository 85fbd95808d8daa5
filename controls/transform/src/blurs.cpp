/*
 * Blurs and noise for a TransformImage. Each public entry first passes through prepareImage and
 * leaves the image untouched when that does not answer Go or an argument is out of range. The
 * Gaussian blur runs sliding box sums over the whole image through a work buffer and a column-sum
 * array, then restores unselected pixels from the backup. The motion, radial and zoom blurs read
 * the untouched pixels, write averages for selected pixels into a full copy, and copy it back in
 * one step. Noise and diffusion change pixels in place, drawing from the shared generator after
 * reseeding it from the tick.
 */
#include "blurs.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "random.hpp"

namespace transform {

namespace {

constexpr double kDegreesToRadians = 0.017453292519944444;

// True only when prepareImage answers Go. The backup is skipped unless asked for, as gaussianBlur
// does to get unselected pixels back afterwards.
bool prepared(TransformImage& image, Backup backup = Backup::Skip) {
    return prepareImage(image, backup) == Prepare::Go;
}

// Row-major index of (x, y), computed in size_t so that y times width cannot overflow 32 bits; for
// width 10, (3, 2) gives 23. Callers keep x and y inside the image.
size_t pixelIndex(const TransformImage& image, int32_t x, int32_t y) {
    return static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
}

// A full copy of the pixel bytes, or an empty buffer when allocation fails; every caller checks
// for that before use.
Buffer copyPixels(const TransformImage& image) {
    Buffer work = allocateBuffer(image.byteCount());
    if (work) {
        std::memcpy(work.get(), image.pixels.get(), image.byteCount());
    }
    return work;
}

// ---- box average ----------------------------------------------------------------------------

// One box pass along lines: `lines` lines of `length` elements, `step` apart within a line
// and `lineStep` apart between lines, each element 3 channels at consecutive bytes. Sums
// run over the clamped window and are divided by 2r + 1.
void boxPass(const uint8_t* in, uint8_t* out, size_t lines, size_t length, size_t step,
             size_t lineStep, size_t r) {
    // Each output is the mean of 2r + 1 samples, with out-of-range positions counting as copies of
    // the nearest end element.
    const uint32_t window = static_cast<uint32_t>(2 * r + 1);
    // length must be at least 1; every index read is held to 0..last.
    const size_t last = length - 1;
    for (size_t line = 0; line < lines; ++line) {
        const uint8_t* src = in + line * lineStep;
        uint8_t* dst = out + line * lineStep;
        for (size_t c = 0; c < 3; ++c) {
            uint32_t sum = 0;
            // The window for element 0 covers -r..r, so the r positions below 0 and position 0
            // itself all read element 0. For r = 2 the indices are 0, 0, 0, 1, 2, and positions
            // past the end read element last.
            for (size_t k = 0; k <= 2 * r; ++k) {
                sum += src[std::min(k >= r ? k - r : 0, last) * step + c];
            }
            for (size_t i = 0; i < length; ++i) {
                // The window for i is stored before it slides; dropping i - r and adding i + r + 1
                // (both clamped) gives the window for i + 1. The sum never drops below 0 because
                // the leaving sample is in it, and with r at most 255 it stays under 511 x 255.
                dst[i * step + c] = static_cast<uint8_t>(sum / window);
                const size_t leaving = i >= r ? i - r : 0;
                const size_t entering = std::min(i + r + 1, last);
                sum = sum - src[leaving * step + c] + src[entering * step + c];
            }
        }
    }
}

// The vertical pass runs row by row over all columns at once so memory is read in order.
void verticalBoxPass(const uint8_t* in, uint8_t* out, size_t w, size_t h, size_t r,
                     uint32_t* sums) {
    // sums holds one running total per byte of a row, byte 3 included, so a single loop over
    // rowBytes covers every column and channel.
    const size_t rowBytes = 4 * w;
    const uint32_t window = static_cast<uint32_t>(2 * r + 1);
    // Rows past the bottom read the last row; callers map rows above the top to row 0 before
    // calling row.
    auto row = [&](size_t k) { return in + std::min(k, h - 1) * rowBytes; };
    std::fill(sums, sums + rowBytes, 0u);
    for (size_t k = 0; k <= 2 * r; ++k) {
        // Seeds the totals for y = 0 with rows -r..r, clamped as in boxPass.
        const uint8_t* src = row(k >= r ? k - r : 0);
        for (size_t j = 0; j < rowBytes; ++j) {
            sums[j] += src[j];
        }
    }
    for (size_t y = 0; y < h; ++y) {
        uint8_t* dst = out + y * rowBytes;
        const uint8_t* leaving = row(y >= r ? y - r : 0);
        const uint8_t* entering = row(y + r + 1);
        for (size_t j = 0; j < rowBytes; ++j) {
            // Byte 3 is totalled but never written, so the output keeps whatever byte 3 it already
            // held.
            if ((j & 3) != 3) {
                dst[j] = static_cast<uint8_t>(sums[j] / window);
            }
            // Slides every total, byte 3 included, from rows y - r..y + r to y - r + 1..y + r + 1,
            // both ends clamped.
            sums[j] = sums[j] - leaving[j] + entering[j];
        }
    }
}

}  // namespace

void gaussianBlur(TransformImage& image, int32_t amount) {
    // Takes the backup so unselected pixels can be restored at the end; a radius outside 1..255
    // changes nothing.
    if (!prepared(image, Backup::Take) || amount < 1 || amount > 255) {
        return;
    }
    const size_t w = static_cast<size_t>(image.width);
    const size_t h = static_cast<size_t>(image.height);
    const size_t r = static_cast<size_t>(amount);
    // work starts as a copy so its byte 3 matches the image; the vertical pass writes only bytes 0
    // to 2 into it.
    Buffer work = copyPixels(image);
    std::unique_ptr<uint32_t[]> sums(new (std::nothrow) uint32_t[4 * w]);
    if (!work || !sums) {
        return;
    }
    uint8_t* pixels = image.pixels.get();
    // Each round blurs columns into work and rows back into pixels, so after two rounds the result
    // sits in pixels and byte 3 has never been written. Every pixel is blurred and read, selected
    // or not.
    for (int round = 0; round < 2; ++round) {
        verticalBoxPass(pixels, work.get(), w, h, r, sums.get());
        boxPass(work.get(), pixels, h, w, 4, 4 * w, r);
    }
    // Selection is applied only here: pixels with mask byte 0 get bytes 0 to 2 back from the
    // backup. Without a backup or a mask, the whole image stays blurred.
    if (image.backupPixels && image.mask) {
        for (size_t i = 0; i < image.pixelCount(); ++i) {
            if (image.mask[i] == 0) {
                std::memcpy(pixels + 4 * i, image.backupPixels.get() + 4 * i, 3);
            }
        }
    }
}

void motionBlur(TransformImage& image, double angle, int32_t amount) {
    // A NaN or infinite angle, or an amount outside 1..255, changes nothing; no backup is taken.
    if (!prepared(image) || amount < 1 || amount > 255 || !std::isfinite(angle)) {
        return;
    }
    Buffer work = copyPixels(image);
    // dx and dy hold the offset of sample i along the direction; all pixels share them.
    std::unique_ptr<int32_t[]> dx(new (std::nothrow) int32_t[static_cast<size_t>(amount)]);
    std::unique_ptr<int32_t[]> dy(new (std::nothrow) int32_t[static_cast<size_t>(amount)]);
    if (!work || !dx || !dy) {
        return;
    }
    const double r = angle * kDegreesToRadians;
    for (int32_t i = 0; i < amount; ++i) {
        // Adds 0.5 and then truncates toward zero. At angle 0, sample 3 sits at (3, 0); at 180, -3
        // + 0.5 truncates to -2, giving (-2, 0).
        dx[i] = static_cast<int32_t>(i * std::cos(r) + 0.5);
        dy[i] = static_cast<int32_t>(i * std::sin(r) + 0.5);
    }
    // Samples are read from the unchanged pixels while results go to work, so no pixel sees a
    // neighbour that is already blurred.
    const uint8_t* pixels = image.pixels.get();
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t target = pixelIndex(image, x, y);
            // Unselected pixels keep their copy in work, which is their original value.
            if (maskWeight(image, target) == 0) {
                continue;
            }
            uint32_t sum[3] = {};
            for (int32_t i = 0; i < amount; ++i) {
                // Offsets past an edge repeat the border pixel.
                const int32_t sx = std::clamp(x + dx[i], 0, image.width - 1);
                const int32_t sy = std::clamp(y + dy[i], 0, image.height - 1);
                const uint8_t* p = pixels + 4 * pixelIndex(image, sx, sy);
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
            }
            for (size_t c = 0; c < 3; ++c) {
                // At most 255 samples of at most 255 each, so the sum fits and the mean is 0..255.
                work[4 * target + c] = static_cast<uint8_t>(sum[c] / static_cast<uint32_t>(amount));
            }
        }
    }
    // Writes back every byte; only selected pixels differ from the original.
    std::memcpy(image.pixels.get(), work.get(), image.byteCount());
}

namespace {

bool spinAmountAccepted(double amount) {
    // NaN fails every comparison and is refused. Amount 0.1 gives 0.0002 and passes; amount 0.01
    // gives 0.00002 and fails.
    return amount >= 0.0 && amount <= 100.0 && amount * 0.002 >= 0.0001;
}

// Adds the pixel at the truncated position to the sums when it lies inside the image.
void addSample(const TransformImage& image, double column, double row, uint32_t (&sum)[3],
               uint32_t& count) {
    // Positions are bounded by the image's diagonal, so the conversions cannot overflow.
    const auto sx = static_cast<int64_t>(column);
    // Truncation is toward zero, so a position such as -0.7 becomes 0 and is still sampled. Only
    // positions at -1 or below, or at the width or height and beyond, are dropped.
    const auto sy = static_cast<int64_t>(row);
    if (sx < 0 || sx >= image.width || sy < 0 || sy >= image.height) {
        return;
    }
    // Reads image.pixels, which the blurs leave unchanged until their final copy.
    const uint8_t* p = image.pixels.get() + 4 * (static_cast<size_t>(sy) * image.width + sx);
    sum[0] += p[0];
    sum[1] += p[1];
    sum[2] += p[2];
    // count tells storeAverage how many samples fell inside the image.
    ++count;
}

void storeAverage(uint8_t* target, const uint32_t (&sum)[3], uint32_t count) {
    // When no sample fell inside the image, the target keeps its copied value instead of being
    // divided by zero.
    if (count == 0) {
        return;
    }
    for (size_t c = 0; c < 3; ++c) {
        target[c] = static_cast<uint8_t>(sum[c] / count);
    }
}

}  // namespace

void radialBlur(TransformImage& image, double amount) {
    if (!prepared(image) || !spinAmountAccepted(amount)) {
        return;
    }
    // a is 0.0001..0.2; the samples span a x 3.14 radians, about 0.63 radians at amount 100.
    const double a = amount * 0.002;
    Buffer work = copyPixels(image);
    if (!work) {
        return;
    }
    const double cx = image.width * 0.5;
    const double cy = image.height * 0.5;
    // radius is the half-diagonal truncated, and the number of angles n grows with its square
    // root. For a 200 x 100 image, radius is 111 and n is trunc(4 x 10.54 + 2) = 44, so m = 43.
    const auto radius = static_cast<int64_t>(std::hypot(cx, cy));
    const auto n = static_cast<int64_t>(std::sqrt(static_cast<double>(radius)) * 4.0 + 2.0);
    const int64_t m = n - 1;
    // n is at least 2, so m is at least 1 and the divisions by m below are by a nonzero value.
    std::unique_ptr<double[]> cosines(new (std::nothrow) double[static_cast<size_t>(n)]);
    std::unique_ptr<double[]> sines(new (std::nothrow) double[static_cast<size_t>(n)]);
    if (!cosines || !sines) {
        return;
    }
    // Angles run evenly from -half (k = 0) to +half (k = m), centred on no rotation.
    const double step = a * 3.14 / static_cast<double>(m);
    const double half = static_cast<double>(m) * step * 0.5;
    for (int64_t k = 0; k < n; ++k) {
        const double theta = static_cast<double>(k) * step - half;
        cosines[k] = std::cos(theta);
        sines[k] = std::sin(theta);
    }
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t target = pixelIndex(image, x, y);
            if (maskWeight(image, target) == 0) {
                continue;
            }
            const double dx = x - cx;
            const double dy = y - cy;
            const auto r = static_cast<int64_t>(std::hypot(dx, dy));
            // Pixels nearer the centre move less per angle, so they take only every stride-th
            // angle, with stride = radius / r held to 1..m. With radius 111 and r = 10, stride is
            // 11 and k = 0, 11, 22 and 33 are sampled. An r at or beyond radius uses all n angles.
            const int64_t stride = r == 0 ? 1 : std::clamp(radius / r, int64_t{1}, m);
            uint32_t sum[3] = {};
            uint32_t count = 0;
            for (int64_t k = 0; k < n; k += stride) {
                // Rotates (dx, dy) by the angle of entry k and moves the result back to image
                // coordinates.
                addSample(image, dx * cosines[k] - dy * sines[k] + cx,
                          dy * cosines[k] + dx * sines[k] + cy, sum, count);
            }
            storeAverage(work.get() + 4 * target, sum, count);
        }
    }
    std::memcpy(image.pixels.get(), work.get(), image.byteCount());
}

void zoomBlur(TransformImage& image, double amount) {
    if (!prepared(image) || !spinAmountAccepted(amount)) {
        return;
    }
    const double a = amount * 0.002;
    Buffer work = copyPixels(image);
    if (!work) {
        return;
    }
    const double cx = image.width * 0.5;
    const double cy = image.height * 0.5;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t target = pixelIndex(image, x, y);
            const double dx = x - cx;
            const double dy = y - cy;
            const double d = std::hypot(dx, dy);
            // The pixel at the centre has no direction and keeps its value.
            if (maskWeight(image, target) == 0 || d == 0.0) {
                continue;
            }
            // Unit vector pointing away from the centre.
            const double ux = dx / d;
            const double uy = dy / d;
            // length is d x a truncated. The line starts length steps toward the centre and takes
            // 2 x length + 1 unit steps, ending length beyond the pixel. For d = 100 and amount 50
            // (a = 0.1), length is 10 and 21 samples run from distance 90 to 110; a length of 0
            // samples only the pixel itself.
            const auto length = static_cast<int64_t>(d * a);
            double px = x - static_cast<double>(length) * ux;
            double py = y - static_cast<double>(length) * uy;
            uint32_t sum[3] = {};
            uint32_t count = 0;
            for (int64_t i = 0; i <= 2 * length; ++i) {
                addSample(image, px, py, sum, count);
                px += ux;
                py += uy;
            }
            storeAverage(work.get() + 4 * target, sum, count);
        }
    }
    std::memcpy(image.pixels.get(), work.get(), image.byteCount());
}

// ---- noise ------------------------------------------------------------------------------------

double gaussianRandom() {
    int32_t sum = 0;
    for (int i = 0; i < 4; ++i) {
        // Only the low 15 bits of each draw are used.
        sum += random::draw() & 0x7FFF;
    }
    // Four 15-bit draws sum to 0..131068; the scale and offset put their mean, 65534, at about 0.
    return sum * 5.28596089837e-5 - 3.46410161514;
}

int64_t randomOffset(int32_t n) {
    // n is widened before 1 is added, so n = INT32_MAX does not overflow; the magnitude is 0..n.
    const int64_t magnitude = random::draw() % (int64_t{n} + 1);
    // A zero magnitude gives 0 whichever sign is drawn.
    return (random::draw() & 1) ? -magnitude : magnitude;
}

namespace {

// The noise value truncated toward zero; beyond +-1024 it saturates any channel anyway,
// so it is held there to stay within integer range for any level.
int32_t noiseValue(int32_t level) {
    // For level 20, a draw of 1.5 gives 30 and a draw of -0.5 gives -10.
    const double value = gaussianRandom() * level;
    return static_cast<int32_t>(std::clamp(value, -1024.0, 1024.0));
}

}  // namespace

void addNoise(TransformImage& image, int32_t level, int16_t monochromatic) {
    if (!prepared(image)) {
        return;
    }
    // Reseeding on each call makes the noise depend on the tick at the time of the call.
    random::seedFromTick();
    uint8_t* pixels = image.pixels.get();
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        if (maskWeight(image, i) == 0) {
            continue;
        }
        uint8_t* p = pixels + 4 * i;
        int32_t red, green, blue;
        // Monochromatic noise adds one value to all three channels, shifting brightness only.
        // Otherwise each channel gets its own draw, red first.
        if (isTrue(monochromatic)) {
            red = green = blue = noiseValue(level);
        } else {
            red = noiseValue(level);
            green = noiseValue(level);
            blue = noiseValue(level);
        }
        // Byte 2 is red and byte 0 blue; clampIntToByte holds any sum outside 0..255 at the
        // nearest end.
        p[2] = clampIntToByte(p[2] + red);
        p[1] = clampIntToByte(p[1] + green);
        p[0] = clampIntToByte(p[0] + blue);
    }
}

void diffuse(TransformImage& image, int32_t distance, double penetration) {
    // The range test is written so that a NaN penetration is refused as well.
    if (!prepared(image) || distance < 1 || !(penetration >= 0.0 && penetration <= 100.0)) {
        return;
    }
    // p is the share a pixel takes from its partner, and q is what it keeps.
    const double p = penetration * 0.01;
    const double q = 1.0 - p;
    random::seedFromTick();
    uint8_t* pixels = image.pixels.get();
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t i = pixelIndex(image, x, y);
            if (maskWeight(image, i) == 0) {
                continue;
            }
            // Each axis gets its own offset in -distance..distance; when the partner falls outside
            // the image, the pixel is left as it is.
            const int64_t ox = x + randomOffset(distance);
            const int64_t oy = y + randomOffset(distance);
            if (ox < 0 || ox >= image.width || oy < 0 || oy >= image.height) {
                continue;
            }
            uint8_t* a = pixels + 4 * i;
            // b is changed in place whatever its own mask weight, and pixels visited later may
            // read it already mixed.
            uint8_t* b = pixels + 4 * (static_cast<size_t>(oy) * image.width + ox);
            for (size_t c = 0; c < 3; ++c) {
                const double pa = a[c];
                const double pb = b[c];
                // With p = 0.3, values 100 and 200 become about 130 and 170 before truncation.
                // When both offsets are 0, a and b are the same pixel.
                a[c] = static_cast<uint8_t>(pa * q + pb * p);
                b[c] = static_cast<uint8_t>(pa * p + pb * q);
            }
        }
    }
}

}  // namespace transform
