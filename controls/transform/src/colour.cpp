/*
 * Colour changes on bytes 0 to 2 of selected pixels, leaving byte 3 as it is. Per-channel changes
 * are built as 256-entry lookup tables, while hue, lightness and saturation changes convert each
 * colour to HLS and back. The ...Step functions wrap a change in a ColourStep, or return none when
 * the image is not ready and, for some of them, when the change is zero. The plain functions hand
 * their step to applyColourSteps, which drops steps that keep every colour and runs several steps
 * per distinct colour through a per-call cache, using an AVX2 gather path when no mask is set. The
 * automatic stretches take their tables from histograms of the whole image.
 */
#include "colour.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace transform {

namespace {

using Table = std::array<uint8_t, 256>;
using Histogram = std::array<uint64_t, 256>;

// The float nearest to 1/255 brings a channel to 0..1; the float nearest to 1/60 is the
// slope of the hue ramp.
constexpr float kUnit = 1.0f / 255.0f;
constexpr double kSixtieth = static_cast<double>(1.0f / 60.0f);
// Below this a level counts as no change and a colour as grey.
constexpr double kTolerance = 1e-5;
// Floor of the gamma and equalize levels.
constexpr double kLevelFloor = 0.0001;

// True only when prepareImage answers Go; no backup is taken for colour changes.
bool prepared(TransformImage& image) {
    return prepareImage(image, Backup::Skip) == Prepare::Go;
}

// memcpy reads the four bytes whatever the alignment of the pixel.
uint32_t loadPixel(const uint8_t* pixel) {
    uint32_t value;
    std::memcpy(&value, pixel, 4);
    return value;
}

void storePixel(uint8_t* pixel, uint32_t value) {
    std::memcpy(pixel, &value, 4);
}

Table identityTable() {
    Table table;
    for (int i = 0; i < 256; ++i) {
        table[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    }
    return table;
}

// Runs `change(pixel)` on the 32-bit value (byte 0 blue ... byte 3 fourth byte) of every
// selected pixel, in buffer order, and stores what it returns.
template <typename Change>
void changeSelectedPixels(TransformImage& image, Change change) {
    // A null mask selects every pixel.
    uint8_t* pixels = image.pixels.get();
    const size_t count = image.pixelCount();
    const uint8_t* mask = image.mask.get();
    for (size_t i = 0; i < count; ++i) {
        if (mask != nullptr && mask[i] == 0) {
            continue;
        }
        uint8_t* pixel = pixels + i * 4;
        storePixel(pixel, change(loadPixel(pixel)));
    }
}

// Applies one table per channel to channels 0 to 2 of every selected pixel. Identity tables
// leave every byte as it is, so they are not applied at all.
void applyTables(TransformImage& image, const Table& blueTable, const Table& greenTable,
                 const Table& redTable) {
    const Table identity = identityTable();
    if (blueTable == identity && greenTable == identity && redTable == identity) {
        return;
    }
    changeSelectedPixels(image, [&](uint32_t p) {
        // Each channel is looked up in its own table; bits 24 to 31 are carried over unchanged.
        return uint32_t{blueTable[p & 0xFF]} | (uint32_t{greenTable[(p >> 8) & 0xFF]} << 8) |
               (uint32_t{redTable[(p >> 16) & 0xFF]} << 16) | (p & 0xFF000000u);
    });
}

void applyTable(TransformImage& image, const Table& table) {
    applyTables(image, table, table, table);
}

template <typename Entry>
Table buildTable(Entry entry) {
    Table table;
    for (int i = 0; i < 256; ++i) {
        table[static_cast<size_t>(i)] = entry(i);
    }
    return table;
}

// A table that adds `level` to a channel, held to 0..255.
Table offsetTable(int32_t level) {
    // Widening to 64 bits lets any int32 level be added without overflow. Level 40 maps 230 to
    // 255, and level -40 maps 30 to 0.
    return buildTable([level](int i) { return clampIntToByte(int64_t{i} + level); });
}

// Pools the histograms of the channels in `channels` (bit 0 blue, 1 green, 2 red) over
// all pixels, selected or not.
Histogram histogram(const TransformImage& image, unsigned channels) {
    // Pooling three channels counts each pixel three times, so the pooled total is 3 x pixelCount.
    Histogram counts{};
    const uint8_t* pixels = image.pixels.get();
    const size_t count = image.pixelCount();
    for (size_t i = 0; i < count; ++i) {
        for (unsigned c = 0; c < 3; ++c) {
            if ((channels >> c) & 1u) {
                ++counts[pixels[i * 4 + c]];
            }
        }
    }
    return counts;
}

// Lowest level of the stretch: the level after the last one added until the running sum
// reaches `cut`; 0 when that takes level 255 or never happens.
int lowLevel(const Histogram& counts, uint64_t cut) {
    // With cut 10, counts[0] = 4 and counts[1] = 7 reach 11 at level 1, giving 2; a cut of 0 gives
    // 1.
    uint64_t sum = 0;
    for (int k = 0; k < 256; ++k) {
        sum += counts[static_cast<size_t>(k)];
        if (sum >= cut) {
            return k == 255 ? 0 : k + 1;
        }
    }
    return 0;
}

// Highest level of the stretch: walking down from 255, the level at which the sum of the
// levels above it has reached `cut`; 0 when the walk passes level 0.
int highLevel(const Histogram& counts, uint64_t cut) {
    // With cut 10, counts[255] = 3 and counts[254] = 8 reach 11 after level 254, so 253 is
    // returned; a cut of 0 gives 255.
    uint64_t sum = 0;
    for (int k = 255; k >= 0; --k) {
        if (sum >= cut) {
            return k;
        }
        sum += counts[static_cast<size_t>(k)];
    }
    return 0;
}

// Stores a double as a float, taking values beyond the float range to infinity.
float toFloat(double value) {
    // Converting a double beyond the float range is undefined behaviour, so such values are mapped
    // to infinity first.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -kMax) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

Hls changeHls(Hls hls, const HlsChange& change) {
    if (change.hue) {
        // Deltas are added first and the results are held to range afterwards; the hue delta is in
        // degrees.
        hls.h = toFloat(change.hueDelta + static_cast<double>(hls.h));
    }
    if (change.lightness) {
        hls.l = toFloat(change.lightnessDelta + static_cast<double>(hls.l));
    }
    if (change.saturation) {
        // saturationFactor is a relative change: 0.5 scales saturation by 1.5, and -1 takes it to
        // 0.
        hls.s = toFloat((change.saturationFactor + 1.0) * static_cast<double>(hls.s));
    }
    if (change.hue) {
        // Only one turn is added or removed, so a hue of -400 becomes -40 and is then held at 0; a
        // hue of exactly 360 stays 360.
        if (hls.h < 0.0f) {
            hls.h = toFloat(static_cast<double>(hls.h) + 360.0);
        }
        if (hls.h > 360.0f) {
            hls.h = toFloat(static_cast<double>(hls.h) - 360.0);
        }
        if (hls.h < 0.0f) {
            hls.h = 0.0f;
        } else if (hls.h >= 360.0f) {
            hls.h = 360.0f;
        }
    }
    if (change.lightness) {
        if (hls.l < 0.0f) {
            hls.l = 0.0f;
        } else if (hls.l >= 1.0f) {
            hls.l = 1.0f;
        }
    }
    if (change.saturation) {
        if (hls.s < 0.0f) {
            hls.s = 0.0f;
        } else if (hls.s >= 1.0f) {
            hls.s = 1.0f;
        }
    }
    return hls;
}

uint32_t channelFromUnit(float value) {
    // Scales a 0..1 channel to 0..255 and leaves rounding and range to clampToByte.
    return clampToByte(static_cast<double>(value) * 255.0);
}

// The new channels 0 to 2 (bits 0 to 23) of a pixel whose channels 0 to 2 are `bgr`.
uint32_t changeHlsOfColour(uint32_t bgr, const HlsChange& change) {
    // Byte 2 is red and byte 0 blue; each is brought to 0..1 in float.
    const float r = static_cast<float>((bgr >> 16) & 0xFF) * kUnit;
    const float g = static_cast<float>((bgr >> 8) & 0xFF) * kUnit;
    const float b = static_cast<float>(bgr & 0xFF) * kUnit;
    const Hls hls = changeHls(rgbToHls(r, g, b), change);
    const Rgb rgb = hlsToRgb(hls.h, hls.l, hls.s);
    // Only bits 0 to 23 are set; callers add byte 3 back.
    return channelFromUnit(rgb.b) | (channelFromUnit(rgb.g) << 8) | (channelFromUnit(rgb.r) << 16);
}

// Remembers the result of a colour function for the colours met during one call; images
// converted from palettes have few colours, so nearly every pixel is a hit. A colour sits
// in its home slot or one of the next few (linear probing); colours that find no free slot
// there are computed every time. The table is large against a palette's 256 colours so
// that almost every colour sits in its home slot. Without memory for the table every
// colour is computed.
class ColourCache {
  public:
    // At most 2^15 slots, however many pixels the image has.
    static constexpr int kMaxBits = 15;
    static constexpr int kProbes = 8;
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;  // no 24-bit colour has this value
    // homeSlot keeps the top bits of the 32-bit product of a colour and this multiplier.
    static constexpr uint32_t kHashFactor = 0x9E3779B1u;

    // A table of about twice as many slots as pixels, up to 2^15 slots.
    explicit ColourCache(size_t pixelCount) {
        // bits_ starts at 4, so the table has at least 16 slots. For example, 1000 pixels need
        // 2000 slots, which gives 11 bits and 2048 slots.
        while (bits_ < kMaxBits && (size_t{1} << bits_) < 2 * pixelCount) {
            ++bits_;
        }
        size_ = 1u << bits_;
        // Keys and values share one allocation: size_ keys followed by size_ values.
        slots_.reset(new (std::nothrow) uint32_t[2 * size_]);
        if (slots_) {
            // Only the keys are cleared, because a value is read only after its key has been
            // stored.
            std::fill(slots_.get(), slots_.get() + size_, kEmpty);
        }
    }

    bool available() const { return slots_ != nullptr; }

    int bits() const { return bits_; }
    uint32_t size() const { return size_; }
    // The top bits_ bits of the wrapped product pick the slot.
    uint32_t homeSlot(uint32_t colour) const { return (colour * kHashFactor) >> (32 - bits_); }

    template <typename Compute>
    uint32_t get(uint32_t colour, Compute& compute) {
        // Without a table, every lookup computes the result.
        if (!slots_) {
            return compute(colour);
        }
        uint32_t* keys = slots_.get();
        uint32_t* values = keys + size_;
        uint32_t slot = homeSlot(colour);
        // No entry is ever removed, so reaching an empty slot proves the colour is not stored
        // further on.
        for (int probe = 0; probe < kProbes; ++probe) {
            if (keys[slot] == colour) {
                return values[slot];
            }
            if (keys[slot] == kEmpty) {
                keys[slot] = colour;
                values[slot] = compute(colour);
                return values[slot];
            }
            // size_ is a power of two, so the mask wraps the index past the last slot back to slot
            // 0.
            slot = (slot + 1) & (size_ - 1);
        }
        // All kProbes slots hold other colours, so the result is computed but not stored, and this
        // colour is computed again on every lookup.
        return compute(colour);
    }

    const uint32_t* keys() const { return slots_.get(); }
    const uint32_t* values() const { return slots_.get() + size_; }

  private:
    int bits_ = 4;
    uint32_t size_ = 0;
    std::unique_ptr<uint32_t[]> slots_;  // size_ keys, then size_ values
};

// Replaces channels 0 to 2 of the pixels [first, end) by their cached colour function,
// one pixel at a time; skips pixels outside the mask.
template <typename ColourFunction>
void changeColourRange(uint8_t* pixels, const uint8_t* mask, size_t first, size_t end,
                       ColourCache& cache, ColourFunction& colourFunction) {
    // kEmpty never equals a 24-bit colour, so the first selected pixel always looks itself up.
    uint32_t lastColour = ColourCache::kEmpty;
    uint32_t lastResult = 0;
    for (size_t i = first; i < end; ++i) {
        if (mask != nullptr && mask[i] == 0) {
            continue;
        }
        const uint32_t p = loadPixel(pixels + i * 4);
        const uint32_t colour = p & 0x00FFFFFFu;
        // Runs of one colour reuse the last result without touching the cache.
        if (colour != lastColour) {
            lastColour = colour;
            lastResult = cache.get(colour, colourFunction);
        }
        // The colour function must return bits 0 to 23 only, because its result is combined with
        // the pixel's byte 3 by OR.
        storePixel(pixels + i * 4, lastResult | (p & 0xFF000000u));
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time: the colours' home slots (and the slots after them) are looked up
// with gathers; a group with a colour not yet cached, or cached further away, goes through
// the one-pixel path, which also fills the cache. Returns the number of pixels done.
__attribute__((target("avx2"))) size_t changeCachedColoursAvx2(uint8_t* pixels, size_t count,
                                                               const ColourCache& cache) {
    const __m256i colourBits = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i fourthBits = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const __m256i hashFactor = _mm256_set1_epi32(static_cast<int>(ColourCache::kHashFactor));
    const __m256i slotBits = _mm256_set1_epi32(static_cast<int>(cache.size() - 1));
    const __m128i slotShift = _mm_cvtsi32_si128(32 - cache.bits());
    const __m256i one = _mm256_set1_epi32(1);
    const auto* keys = reinterpret_cast<const int*>(cache.keys());
    const auto* values = reinterpret_cast<const int*>(cache.values());
    // The colours and results of the previous group: flat areas repeat them.
    __m256i lastColour = _mm256_set1_epi32(static_cast<int>(ColourCache::kEmpty));
    __m256i lastResult = _mm256_setzero_si256();
    size_t i = 0;
    // Handles whole groups of 8 only; the last count % 8 pixels are left to the caller.
    for (; i + 8 <= count; i += 8) {
        auto* at = reinterpret_cast<__m256i*>(pixels + i * 4);
        const __m256i p = _mm256_loadu_si256(at);
        const __m256i colour = _mm256_and_si256(p, colourBits);
        // movemask is -1 only when all 32 bytes compare equal, that is, when all eight colours
        // match the previous group's, whose results are then reused.
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(colour, lastColour)) != -1) {
            // Same slot as homeSlot: the low 32 bits of colour x kHashFactor, shifted right by 32
            // - bits.
            __m256i slot = _mm256_srl_epi32(_mm256_mullo_epi32(colour, hashFactor), slotShift);
            const __m256i homeMatch =
                _mm256_cmpeq_epi32(_mm256_i32gather_epi32(keys, slot, 4), colour);
            if (_mm256_movemask_epi8(homeMatch) != -1) {
                const __m256i next = _mm256_and_si256(_mm256_add_epi32(slot, one), slotBits);
                const __m256i nextMatch =
                    _mm256_cmpeq_epi32(_mm256_i32gather_epi32(keys, next, 4), colour);
                // Some lane's colour is in neither its home slot nor the next one, and an empty
                // key never matches. The loop stops and returns i, so the caller sends this group
                // through the path that fills the cache; with the cache empty at the start, the
                // first group always stops here.
                if (_mm256_movemask_epi8(_mm256_or_si256(homeMatch, nextMatch)) != -1) {
                    break;
                }
                // Lanes that matched at home keep their home slot; the rest take the next slot.
                slot = _mm256_blendv_epi8(next, slot, homeMatch);
            }
            lastColour = colour;
            lastResult = _mm256_i32gather_epi32(values, slot, 4);
        }
        // Results carry bits 0 to 23 only; byte 3 comes from the pixel.
        _mm256_storeu_si256(at, _mm256_or_si256(lastResult, _mm256_and_si256(p, fourthBits)));
    }
    return i;
}

bool haveAvx2() {
    // The processor check runs once, on first call, and is kept in a function-local static.
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

// Replaces channels 0 to 2 of every selected pixel by `colourFunction` of them, computing
// each distinct colour once per call.
template <typename ColourFunction>
void changeColours(TransformImage& image, ColourFunction colourFunction) {
    ColourCache cache(image.pixelCount());
    uint8_t* pixels = image.pixels.get();
    const size_t count = image.pixelCount();
    const uint8_t* mask = image.mask.get();
#if defined(__x86_64__) && defined(__GNUC__)
    // The gather path writes every pixel, so it runs only when there is no mask, and only with a
    // cache table and AVX2 on the running processor.
    if (mask == nullptr && cache.available() && haveAvx2()) {
        constexpr size_t kGroup = 8;
        size_t i = 0;
        while (i < count) {
            // Each round also handles the group after the fast path's stop (or the tail), so i
            // always grows and the loop ends.
            i += changeCachedColoursAvx2(pixels + i * 4, count - i, cache);
            // The group that stopped the fast path (or the tail) goes one pixel at a time.
            const size_t end = std::min(count, i + kGroup);
            changeColourRange(pixels, nullptr, i, end, cache, colourFunction);
            i = end;
        }
        return;
    }
#endif
    // Handles a mask, a missing cache table, or a processor or target without the AVX2 path.
    changeColourRange(pixels, mask, 0, count, cache, colourFunction);
}

void changeHlsOfImage(TransformImage& image, const HlsChange& change) {
    changeColours(image, [&change](uint32_t bgr) { return changeHlsOfColour(bgr, change); });
}

// One channel ramp of the HLS model; hue is wrapped by one turn into 0..360.
double hueRamp(float m1, float m2, float hue) {
    if (hue > 360.0f) {
        hue = static_cast<float>(hue - 360.0);
    } else if (hue < 0.0f) {
        hue = static_cast<float>(hue + 360.0);
    }
    const double low = m1;
    const double high = m2;
    const double h = hue;
    // The ramp rises from m1 to m2 over 0..60, stays at m2 up to 180, falls over 180..240, then
    // stays at m1. With m1 0.2 and m2 0.8, a hue of 30 gives 0.5.
    if (hue < 60.0f) {
        return h * kSixtieth * (high - low) + low;
    }
    if (hue < 180.0f) {
        return high;
    }
    if (hue < 240.0f) {
        return (240.0 - h) * (high - low) * kSixtieth + low;
    }
    return low;
}

ColourStep tableStep(const Table& blueTable, const Table& greenTable, const Table& redTable) {
    ColourStep step;
    step.kind = ColourStep::Kind::Tables;
    step.blueTable = blueTable;
    step.greenTable = greenTable;
    step.redTable = redTable;
    return step;
}

ColourStep hlsStep(const HlsChange& change) {
    ColourStep step;
    step.kind = ColourStep::Kind::Hls;
    step.hls = change;
    return step;
}

// A single step still goes through applyColourSteps, which skips it when it keeps every colour.
void applyStep(TransformImage& image, const std::optional<ColourStep>& step) {
    if (step) {
        applyColourSteps(image, std::span<const ColourStep>(&*step, 1));
    }
}

}  // namespace

// Returns -1 when c is 0 or when the rounded magnitude of a x b / c exceeds INT32_MAX, so a result
// of -1 can also come from those cases.
int32_t mulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) {
        return -1;
    }
    // |a|, |b| and |c| within 32 bits keep every step within 64 bits.
    const int64_t product = a * b;
    const bool negative = (product < 0) != (c < 0);
    const uint64_t magnitude = static_cast<uint64_t>(product < 0 ? -product : product);
    const uint64_t divisor = static_cast<uint64_t>(c < 0 ? -c : c);
    // Rounds halves away from zero: 7 x 1 / 2 gives 4, -7 x 1 / 2 gives -4, and 5 x 1 / 3 gives 2.
    const uint64_t quotient = (magnitude + divisor / 2) / divisor;
    if (quotient > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        return -1;
    }
    const auto value = static_cast<int32_t>(quotient);
    return negative ? -value : value;
}

// The colour model conversions keep their variables in 32-bit floats but evaluate every
// expression in double precision, rounding only where a result is stored.
Hls rgbToHls(float r, float g, float b) {
    enum class Largest { Red, Green, Blue };
    float smaller;
    Largest which;
    // Finds the largest channel, with blue winning ties and then green over red; the smallest is
    // the least of the three.
    if (r <= g) {
        smaller = r;
        which = g <= b ? Largest::Blue : Largest::Green;
    } else {
        smaller = g;
        which = r <= b ? Largest::Blue : Largest::Red;
    }
    const double largest = which == Largest::Blue ? b : (which == Largest::Green ? g : r);
    const double smallest = b <= smaller ? b : smaller;

    Hls hls;
    hls.l = static_cast<float>((largest + smallest) * 0.5);
    // For grey, where largest and smallest lie within 1e-5, only lightness is set; h and s keep
    // the values an Hls starts with.
    if (std::fabs(largest - smallest) < kTolerance) {
        return hls;
    }
    // d is rounded to float before use, as it would be if stored in a float variable.
    const double d = static_cast<float>(largest - smallest);
    // Saturation divides by the sum, or by its distance from 2, depending on lightness.
    hls.s = static_cast<float>(hls.l >= 0.5f ? d / (2.0 - largest - smallest)
                                             : d / (largest + smallest));
    const double dr = r;
    const double dg = g;
    const double db = b;
    float h;
    // Hue in sixths: a red maximum gives -1..1, green 1..3 and blue 3..5, then each sixth is
    // scaled to 60 degrees. For r = 1, g = 0.5, b = 0: l = 0.5, s = 1, and hue (0.5 - 0) / 1 =
    // 0.5, that is, 30 degrees.
    if (which == Largest::Red) {
        h = static_cast<float>((dg - db) / d);
    } else if (which == Largest::Green) {
        h = static_cast<float>((db - dr) / d + 2.0);
    } else {
        h = static_cast<float>((dr - dg) / d + 4.0);
    }
    h = static_cast<float>(h * 60.0);
    // A negative hue from the red sector gets one turn added.
    if (h < 0.0f) {
        h = static_cast<float>(h + 360.0);
    }
    if (h > 360.0f) {
        h = static_cast<float>(h - 360.0);
    }
    hls.h = h;
    return hls;
}

Rgb hlsToRgb(float h, float l, float s) {
    // Zero saturation gives grey at lightness l, and hue is ignored.
    if (std::fabs(static_cast<double>(s)) < kTolerance) {
        return {l, l, l};
    }
    const double dl = l;
    const double ds = s;
    // m2 and m1 bound the channel ramps. For h = 30, l = 0.5, s = 1: m2 = 1 and m1 = 0, and red,
    // green and blue read the ramp at 150, 30 and -90 (wrapped to 270), giving 1, 0.5 and 0.
    const float m2 = static_cast<float>(l < 0.5f ? (ds + 1.0) * dl : dl + ds - dl * ds);
    const float m1 = static_cast<float>(2.0 * dl - m2);
    return {static_cast<float>(hueRamp(m1, m2, static_cast<float>(h + 120.0))),
            static_cast<float>(hueRamp(m1, m2, h)),
            static_cast<float>(hueRamp(m1, m2, static_cast<float>(h - 120.0)))};
}

std::optional<ColourStep> brightnessStep(TransformImage& image, int32_t level) {
    // Level 0 is refused before the image is prepared.
    if (level == 0 || !prepared(image)) {
        return std::nullopt;
    }
    return tableStep(offsetTable(level), offsetTable(level), offsetTable(level));
}

std::optional<ColourStep> redStep(TransformImage& image, int32_t level) {
    if (!prepared(image)) {
        return std::nullopt;
    }
    // The red, green and blue steps have no zero test; a zero level gives identity tables, which
    // applyColourSteps drops.
    return tableStep(identityTable(), identityTable(), offsetTable(level));
}

std::optional<ColourStep> greenStep(TransformImage& image, int32_t level) {
    if (!prepared(image)) {
        return std::nullopt;
    }
    return tableStep(identityTable(), offsetTable(level), identityTable());
}

std::optional<ColourStep> blueStep(TransformImage& image, int32_t level) {
    if (!prepared(image)) {
        return std::nullopt;
    }
    return tableStep(offsetTable(level), identityTable(), identityTable());
}

void brightness(TransformImage& image, int32_t level) {
    applyStep(image, brightnessStep(image, level));
}

void red(TransformImage& image, int32_t level) {
    applyStep(image, redStep(image, level));
}

void green(TransformImage& image, int32_t level) {
    applyStep(image, greenStep(image, level));
}

void blue(TransformImage& image, int32_t level) {
    applyStep(image, blueStep(image, level));
}

void contrast(TransformImage& image, double level) {
    // A level within 1e-5 of 1 leaves the image unchanged and skips preparation.
    if (!std::isfinite(level) || std::fabs(level - 1.0) < kTolerance || !prepared(image)) {
        return;
    }
    uint64_t sum = 0;
    const uint8_t* pixels = image.pixels.get();
    const size_t count = image.pixelCount();
    for (size_t i = 0; i < count; ++i) {
        // The mean covers all three channels of every pixel, selected or not.
        sum += uint64_t{pixels[i * 4]} + pixels[i * 4 + 1] + pixels[i * 4 + 2];
    }
    const double mean = static_cast<double>(sum) / (3.0 * static_cast<double>(count));
    // Levels move away from the mean by the factor level: with mean 100 and level 1.5, 200 becomes
    // 250 and 40 becomes 10.
    applyTable(image, buildTable([&](int i) { return clampToByte((i - mean) * level + mean); }));
}

void gamma(TransformImage& image, double level) {
    if (!std::isfinite(level) || std::fabs(level - 1.0) < kTolerance || !prepared(image)) {
        return;
    }
    // A level below 0.0001, zero and negatives included, is raised to 0.0001. factor keeps 255 at
    // 255; for level 2, 64 maps to 8 x 255 / sqrt(255), about 127.7.
    const double exponent = 1.0 / std::max(level, kLevelFloor);
    const double factor = 255.0 / std::pow(255.0, exponent);
    applyTable(image, buildTable([&](int i) {
                   return clampToByte(std::pow(static_cast<double>(i), exponent) * factor);
               }));
}

void equalize(TransformImage& image, double level) {
    if (!std::isfinite(level) || !prepared(image)) {
        return;
    }
    const double k = std::max(level, kLevelFloor);
    // Output rises with the square of the input: at level 1, 100 maps to about 78.4, and inputs
    // from 181 up reach 255. Level 1 is not skipped.
    const double slope = k * 0.00784313725490196;
    applyTable(image, buildTable([&](int i) { return clampToByte((i * i) * slope); }));
}

void invert(TransformImage& image) {
    if (!prepared(image)) {
        return;
    }
    // 255 - v equals v with its eight bits flipped.
    constexpr uint32_t kFlip = 0x00FFFFFFu;
    if (image.mask) {
        changeSelectedPixels(image, [](uint32_t p) { return p ^ kFlip; });
        return;
    }
    // Without a mask, four pixels at a time.
    using FourPixels = uint32_t __attribute__((vector_size(16)));
    const FourPixels flipFour = {kFlip, kFlip, kFlip, kFlip};
    uint8_t* pixels = image.pixels.get();
    const size_t count = image.pixelCount();
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        FourPixels four;
        std::memcpy(&four, pixels + i * 4, 16);
        four ^= flipFour;
        std::memcpy(pixels + i * 4, &four, 16);
    }
    // The last one to three pixels.
    for (; i < count; ++i) {
        storePixel(pixels + i * 4, loadPixel(pixels + i * 4) ^ kFlip);
    }
}

void colorize(TransformImage& image, uint8_t redLevel, uint8_t greenLevel, uint8_t blueLevel) {
    if (!prepared(image)) {
        return;
    }
    auto scaleBy = [](uint8_t target) {
        // Each channel is scaled by its level over 255 and rounded: level 128 maps 255 to 128 and
        // 100 to 50.
        return buildTable([target](int i) { return static_cast<uint8_t>(mulDiv(target, i, 255)); });
    };
    applyTables(image, scaleBy(blueLevel), scaleBy(greenLevel), scaleBy(redLevel));
}

void threshold(TransformImage& image, uint8_t center) {
    if (!prepared(image)) {
        return;
    }
    // A center of 0 makes every channel 255.
    applyTable(image,
               buildTable([center](int i) { return static_cast<uint8_t>(i >= center ? 255 : 0); }));
}

void thresholdEx(TransformImage& image, uint8_t leftWhite, uint8_t rightWhite) {
    if (leftWhite > rightWhite || !prepared(image)) {
        return;
    }
    applyTable(image, buildTable([&](int i) {
                   // Levels in leftWhite..rightWhite become 255 and the rest 0.
                   return static_cast<uint8_t>(i >= leftWhite && i <= rightWhite ? 255 : 0);
               }));
}

void posterize(TransformImage& image, int32_t levels) {
    if (levels < 2 || levels > 254 || !prepared(image)) {
        return;
    }
    // Spreads the output evenly over 0..255. For 4 levels (n = 3), 128 falls in step 2 and maps to
    // 170, so the outputs are 0, 85, 170 and 255.
    const int32_t n = levels - 1;
    const double step = n * 0.00392156862745098;
    applyTable(image, buildTable([&](int i) {
                   const auto q = std::clamp(static_cast<int32_t>(i * step + 0.5), 0, n);
                   return static_cast<uint8_t>(mulDiv(255, q, n));
               }));
}

void autocontrast(TransformImage& image) {
    if (!prepared(image)) {
        return;
    }
    const Histogram counts = histogram(image, 0b111);
    // cut is a fifth of the pixel count, set against 3 x pixelCount pooled samples; 1000 pixels
    // give 200 out of 3000.
    const auto cut =
        static_cast<uint64_t>(mulDiv(4 * static_cast<int64_t>(image.pixelCount()), 5, 100));
    // low is at most 254 and high at least low + 1, so range is at least 1. With low 20 and high
    // 220, 120 maps to 127.5 before clampToByte.
    const int low = std::min(lowLevel(counts, cut), 254);
    const int high = std::max(highLevel(counts, cut), low + 1);
    const int range = high - low;
    applyTable(image, buildTable([&](int i) { return clampToByte((i - low) * 255.0 / range); }));
}

void autolevels(TransformImage& image) {
    if (!prepared(image)) {
        return;
    }
    // cut is about a fifteenth of the pixel count, taken from each channel's own histogram; 1000
    // pixels give mulDiv(1333, 5, 100) = 67.
    const auto cut =
        static_cast<uint64_t>(mulDiv((4 * static_cast<int64_t>(image.pixelCount())) / 3, 5, 100));
    std::array<Table, 3> tables;
    for (unsigned c = 0; c < 3; ++c) {
        const Histogram counts = histogram(image, 1u << c);
        const int low = std::min(lowLevel(counts, cut), 254);
        const int high = std::max(highLevel(counts, cut), low + 1);
        const double reciprocal = 1.0 / std::max(high - low, 1);
        // Each channel is stretched by its own histogram, so the balance between channels can
        // change.
        tables[c] = buildTable([&](int i) { return clampToByte((i - low) * reciprocal * 255); });
    }
    applyTables(image, tables[0], tables[1], tables[2]);
}

void desaturate(TransformImage& image) {
    if (!prepared(image)) {
        return;
    }
    changeSelectedPixels(image, [](uint32_t p) {
        const uint32_t b = p & 0xFF;
        const uint32_t g = (p >> 8) & 0xFF;
        const uint32_t r = (p >> 16) & 0xFF;
        // Grey is the HLS lightness, the mean of the smallest and largest channel, truncated: (10,
        // 200, 50) gives 105. Multiplying by 0x010101 copies it into bytes 0 to 2.
        const uint32_t grey = (std::min({b, g, r}) + std::max({b, g, r})) / 2;
        return grey * 0x010101u | (p & 0xFF000000u);
    });
}

void intensity(TransformImage& image) {
    if (!prepared(image)) {
        return;
    }
    changeSelectedPixels(image, [](uint32_t p) {
        const double b = p & 0xFF;
        const double g = (p >> 8) & 0xFF;
        const double r = (p >> 16) & 0xFF;
        // Weights of 0.3 for red, 0.59 for green and 0.11 for blue; three channels of 100 give
        // about 100.
        const uint32_t grey = clampToByte((g * 0.59 + b * 0.11) + r * 0.3);
        return grey * 0x010101u | (p & 0xFF000000u);
    });
}

std::optional<ColourStep> hueStep(TransformImage& image, double hueDelta) {
    // A hue delta of 0 is not refused, and the step still converts every colour to HLS and back.
    if (!std::isfinite(hueDelta) || !prepared(image)) {
        return std::nullopt;
    }
    HlsChange change;
    change.hue = true;
    change.hueDelta = hueDelta;
    return hlsStep(change);
}

std::optional<ColourStep> lightnessStep(TransformImage& image, double lightnessDelta) {
    // Deltas within 1e-5 of 0 give no step.
    if (!std::isfinite(lightnessDelta) || std::fabs(lightnessDelta) < kTolerance ||
        !prepared(image)) {
        return std::nullopt;
    }
    HlsChange change;
    change.lightness = true;
    change.lightnessDelta = lightnessDelta;
    return hlsStep(change);
}

std::optional<ColourStep> saturationStep(TransformImage& image, double saturationDelta) {
    if (!std::isfinite(saturationDelta) || !prepared(image)) {
        return std::nullopt;
    }
    HlsChange change;
    change.saturation = true;
    // saturationDelta is stored as the factor to which changeHls adds 1.
    change.saturationFactor = saturationDelta;
    return hlsStep(change);
}

std::optional<ColourStep> balanceHlsStep(TransformImage& image, double hueDelta,
                                         double lightnessDelta, double saturationDelta) {
    if (!std::isfinite(hueDelta) || !std::isfinite(lightnessDelta) ||
        !std::isfinite(saturationDelta) || !prepared(image)) {
        return std::nullopt;
    }
    HlsChange change;
    change.hue = change.lightness = change.saturation = true;
    change.hueDelta = hueDelta;
    change.lightnessDelta = lightnessDelta;
    change.saturationFactor = saturationDelta;
    return hlsStep(change);
}

void hue(TransformImage& image, double hueDelta) {
    applyStep(image, hueStep(image, hueDelta));
}

void lightness(TransformImage& image, double lightnessDelta) {
    applyStep(image, lightnessStep(image, lightnessDelta));
}

void saturation(TransformImage& image, double saturationDelta) {
    applyStep(image, saturationStep(image, saturationDelta));
}

void balanceHLS(TransformImage& image, double hueDelta, double lightnessDelta,
                double saturationDelta) {
    applyStep(image, balanceHlsStep(image, hueDelta, lightnessDelta, saturationDelta));
}

uint32_t ColourStep::apply(uint32_t bgr) const {
    // HLS steps go through the colour model and table steps look up each channel; either way only
    // bits 0 to 23 are set.
    if (kind == Kind::Hls) {
        return changeHlsOfColour(bgr, hls);
    }
    return uint32_t{blueTable[bgr & 0xFF]} | (uint32_t{greenTable[(bgr >> 8) & 0xFF]} << 8) |
           (uint32_t{redTable[(bgr >> 16) & 0xFF]} << 16);
}

bool ColourStep::keepsEveryColour() const {
    // Only a table step whose three tables are all identities counts; an HLS step never does, even
    // with zero deltas.
    const Table identity = identityTable();
    return kind == Kind::Tables && blueTable == identity && greenTable == identity &&
           redTable == identity;
}

void applyColourSteps(TransformImage& image, std::span<const ColourStep> steps) {
    // Steps that change something, kept in their given order.
    std::vector<const ColourStep*> changing;
    for (const ColourStep& step : steps) {
        if (!step.keepsEveryColour()) {
            changing.push_back(&step);
        }
    }
    if (changing.empty()) {
        return;
    }
    // A single step runs directly: tables without the colour cache, HLS through it.
    if (changing.size() == 1) {
        const ColourStep& step = *changing.front();
        if (step.kind == ColourStep::Kind::Hls) {
            changeHlsOfImage(image, step.hls);
        } else {
            applyTables(image, step.blueTable, step.greenTable, step.redTable);
        }
        return;
    }
    // Several steps are chained per distinct colour, each colour computed once per call through
    // the cache. Order matters because each step sees the previous step's result.
    changeColours(image, [&changing](uint32_t bgr) {
        for (const ColourStep* step : changing) {
            bgr = step->apply(bgr);
        }
        return bgr;
    });
}

}  // namespace transform
