/*
 * Builds and edits the one-byte-per-pixel selection mask of a TransformImage from a channel
 * derived from its 4-byte pixels, never touching the pixels themselves. maskSourceChannel reduces
 * the pixels to one byte each. The threshold bands that channel directly, and the magic wand
 * floods it from a seed through IntQueue and floodFill. Dilation and erosion share morphMask,
 * which reads neighbours through anyNeighbour from the unchanged mask and writes into a copy, so
 * each call moves the selection edge by one pixel. Every public function runs prepareImage first
 * and stops unless it answers Go.
 */
#include "masks.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace transform {

namespace {

// Accepts exactly the values from MaskSourceIntensity to MaskSourceBlue inclusive; any integer
// cast to MaskSource outside that span is refused.
bool sourceValid(MaskSource source) {
    return source >= MaskSourceIntensity && source <= MaskSourceBlue;
}

// A growable first-in, first-out list of pixel indices. Taken entries are not reused: the
// wand appends each pixel at most once, so the list never holds more than the image.
class IntQueue {
  public:
    // Drops the old entries and makes room for `capacity`, which is also the growth step.
    bool reset(size_t capacity) {
        // A failed nothrow allocation leaves capacity_ at 0 and returns false rather than
        // throwing.
        entries_.reset(new (std::nothrow) int32_t[capacity]);
        capacity_ = entries_ ? capacity : 0;
        step_ = capacity;
        read_ = 0;
        count_ = 0;
        return entries_ != nullptr;
    }

    // False when the list is full and cannot grow.
    bool append(int32_t value) {
        // Grows by the fixed step set in reset, not by doubling: for a 100 x 40 image the step is
        // 1000, so capacity goes 1000, 2000, 3000 as the region spreads.
        if (count_ == capacity_ && !grow()) {
            return false;
        }
        entries_[count_++] = value;
        return true;
    }

    // The next entry not yet taken, or -1.
    int32_t take() { return read_ < count_ ? entries_[read_++] : -1; }

  private:
    bool grow() {
        std::unique_ptr<int32_t[]> larger(new (std::nothrow) int32_t[capacity_ + step_]);
        if (!larger) {
            return false;
        }
        std::copy(entries_.get(), entries_.get() + count_, larger.get());
        entries_ = std::move(larger);
        capacity_ += step_;
        return true;
    }

    std::unique_ptr<int32_t[]> entries_;
    size_t read_ = 0;
    size_t count_ = 0;
    size_t step_ = 1024;
    size_t capacity_ = 0;
};

// Fills the region around `seed` in the mask; stops early, keeping what it found, when the
// queue cannot grow.
void floodFill(uint8_t* mask, const uint8_t* source, size_t w, size_t h, size_t seed,
               int threshold) {
    IntQueue queue;
    if (!queue.reset(std::max(w, h) * 10)) {
        return;
    }
    // Plain int arithmetic lets the band pass 0 or 255 without wrapping: a seed value of 250 with
    // threshold 10 gives 240 to 260, which is every value from 240 up.
    const int low = source[seed] - threshold;
    const int high = source[seed] + threshold;
    // Each pixel is marked before it is queued, so no index enters the queue twice. The seed's
    // append cannot fail, because reset has just made room for at least 10 entries.
    mask[seed] = 255;
    queue.append(static_cast<int32_t>(seed));
    auto visit = [&](size_t i) {
        if (mask[i] == 0 && source[i] >= low && source[i] <= high) {
            mask[i] = 255;
            return queue.append(static_cast<int32_t>(i));
        }
        return true;
    };
    // Breadth-first over the four edge neighbours. The x and y tests keep a neighbour from
    // wrapping onto the previous or next row. When an append fails, that pixel stays marked, but
    // its own neighbours are never examined.
    for (int32_t taken = queue.take(); taken >= 0; taken = queue.take()) {
        const auto i = static_cast<size_t>(taken);
        const size_t x = i % w;
        const size_t y = i / w;
        if ((x >= 1 && !visit(i - 1)) || (x + 1 < w && !visit(i + 1)) ||
            (y >= 1 && !visit(i - w)) || (y + 1 < h && !visit(i + w))) {
            return;
        }
    }
}

// True when any neighbour of (x, y) inside the image satisfies `test` on its mask byte.
template <typename Test>
bool anyNeighbour(const uint8_t* mask, int32_t w, int32_t h, int32_t x, int32_t y, bool square,
                  Test test) {
    // Neighbours outside the image are skipped. Because of this, erosion keeps border pixels whose
    // inside neighbours are selected.
    for (int32_t dy = -1; dy <= 1; ++dy) {
        for (int32_t dx = -1; dx <= 1; ++dx) {
            if ((dx == 0 && dy == 0) || (!square && dx != 0 && dy != 0)) {
                continue;
            }
            const int32_t nx = x + dx;
            const int32_t ny = y + dy;
            if (nx >= 0 && nx < w && ny >= 0 && ny < h &&
                test(mask[static_cast<size_t>(ny) * static_cast<size_t>(w) + nx])) {
                return true;
            }
        }
    }
    return false;
}

// Rewrites the mask from a copy of itself: a pixel whose byte passes `isCandidate` takes
// `value` when a neighbour's byte passes `isTrigger`.
template <typename Candidate, typename Trigger>
void morphMask(TransformImage& image, int16_t square, Candidate isCandidate, Trigger isTrigger,
               uint8_t value) {
    if (prepareImage(image, Backup::Skip) != Prepare::Go || !image.mask) {
        return;
    }
    Buffer result = allocateBuffer(image.pixelCount());
    if (!result) {
        return;
    }
    const uint8_t* mask = image.mask.get();
    // Tests read the unchanged mask while results go to the copy. Writing in place would let a
    // pixel changed earlier in the scan trigger later ones, spreading one dilation across a whole
    // region.
    std::memcpy(result.get(), mask, image.pixelCount());
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(image.width) + x;
            if (isCandidate(mask[i]) &&
                anyNeighbour(mask, image.width, image.height, x, y, isTrue(square), isTrigger)) {
                result[i] = value;
            }
        }
    }
    image.mask = std::move(result);
}

}  // namespace

Buffer maskSourceChannel(const uint8_t* pixels, int32_t width, int32_t height, MaskSource source) {
    if (!pixels || width < 1 || height < 1 || !sourceValid(source)) {
        return nullptr;
    }
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    Buffer channel = allocateBuffer(n);
    if (!channel) {
        return nullptr;
    }
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = pixels + 4 * i;
        switch (source) {
            case MaskSourceIntensity:
                // Pixels are read as B, G, R with the fourth byte ignored. For example, B 0, G
                // 255, R 255 gives 150.45 + 76.5 = 226.95, which is stored as 226.
                channel[i] = static_cast<uint8_t>(0.11 * p[0] + 0.59 * p[1] + 0.3 * p[2]);
                break;
            case MaskSourceRed:
                channel[i] = p[2];
                break;
            case MaskSourceGreen:
                channel[i] = p[1];
                break;
            case MaskSourceBlue:
                channel[i] = p[0];
                break;
        }
    }
    return channel;
}

void createMaskThreshold(TransformImage& image, uint8_t leftWhite, uint8_t rightWhite,
                         MaskSource source) {
    if (prepareImage(image, Backup::Skip) != Prepare::Go || leftWhite > rightWhite ||
        !sourceValid(source)) {
        return;
    }
    // The old mask is replaced before banding, so if the channel cannot be allocated the image is
    // left with no mask.
    image.mask = maskSourceChannel(image.pixels.get(), image.width, image.height, source);
    if (!image.mask) {
        return;
    }
    // With leftWhite 100 and rightWhite 150, a value of 120 becomes 255 and 151 becomes 0.
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        const uint8_t v = image.mask[i];
        image.mask[i] = v >= leftWhite && v <= rightWhite ? 255 : 0;
    }
}

void createMaskMagicWand(TransformImage& image, int32_t pixelX, int32_t pixelY, uint8_t threshold,
                         MaskSource source) {
    if (prepareImage(image, Backup::Take) != Prepare::Go || !sourceValid(source)) {
        return;
    }
    if (pixelX < 0 || pixelX >= image.width || pixelY < 0 || pixelY >= image.height) {
        image.mask.reset();
        return;
    }
    if (!image.mask) {
        image.mask = allocateBuffer(image.pixelCount());
        if (!image.mask) {
            return;
        }
    }
    // The mask is cleared before the channel is built, so if that allocation fails the mask
    // selects nothing.
    std::memset(image.mask.get(), 0, image.pixelCount());
    Buffer channel = maskSourceChannel(image.pixels.get(), image.width, image.height, source);
    if (!channel) {
        return;
    }
    const auto w = static_cast<size_t>(image.width);
    // pixelY counts from the top, but buffer rows count from the bottom. In a 100-row image pixelY
    // 0 is buffer row 99, giving seed = 99 * width + pixelX.
    const size_t seed = static_cast<size_t>(image.height - 1 - pixelY) * w + pixelX;
    floodFill(image.mask.get(), channel.get(), w, static_cast<size_t>(image.height), seed,
              threshold);
}

void invertMask(TransformImage& image) {
    if (prepareImage(image, Backup::Skip) != Prepare::Go || !image.mask) {
        return;
    }
    for (size_t i = 0; i < image.pixelCount(); ++i) {
        image.mask[i] = static_cast<uint8_t>(255 - image.mask[i]);
    }
}

void dilateMask(TransformImage& image, int16_t square) {
    // Only zero bytes are candidates, and any non-zero neighbour triggers. A partly selected pixel
    // such as 128 therefore stays 128 but can raise its zero neighbours to 255.
    morphMask(
        image, square, [](uint8_t b) { return b == 0; }, [](uint8_t b) { return b != 0; }, 255);
}

void erodeMask(TransformImage& image, int16_t square) {
    // Any non-zero byte, partial or full, drops to 0 beside an exact 0. A partial neighbour such
    // as 128 does not trigger.
    morphMask(
        image, square, [](uint8_t b) { return b != 0; }, [](uint8_t b) { return b == 0; }, 0);
}

}  // namespace transform
