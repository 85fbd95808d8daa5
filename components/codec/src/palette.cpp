/*
 * Reduces a BGRA image to at most 256 packed RGB colours plus one index byte per pixel, ignoring
 * alpha. toIndexed first tries an exact palette in first-seen order. It falls back to median-cut
 * quantisation as soon as a 257th distinct colour appears. Quantisation counts pixels into 32768
 * bins keyed by the top five bits of each channel. It then keeps splitting the box whose range
 * times pixel count is largest, at the pixel median, and turns each box's pixel-weighted mean into
 * a palette entry. Finally every bin is mapped to the palette entry nearest its own mean.
 */
#include "palette.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace codec {
namespace {

constexpr size_t kMaxColours = 256;
constexpr int kBinBits = 5;
// Five bits for each of three channels gives 2^15 = 32768 bins.
constexpr size_t kBins = size_t{1} << (3 * kBinBits);

uint32_t rgbAt(const ImageView& image, int32_t x, int32_t y) {
    const uint8_t* p = image.rowFromTop(y) + 4 * x;
    // Packs the B, G, R bytes as 0x00RRGGBB.
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

uint32_t binOf(uint32_t rgb) {
    // Keeps the top five bits of each channel. For example, 0xFF8000 gives red 31, green 16 and
    // blue 0, so the bin is 31<<10 | 16<<5 = 32256.
    return (rgb >> 19 & 31u) << 10 | (rgb >> 11 & 31u) << 5 | (rgb >> 3 & 31u);
}

int channel(uint32_t rgb, int c) {
    // c is 0 for red, 1 for green and 2 for blue.
    return static_cast<int>(rgb >> (16 - 8 * c) & 0xFFu);
}

// Exact palette; empty when there are more than 256 colours.
IndexedImage exactPalette(const ImageView& image) {
    IndexedImage out;
    std::unordered_map<uint32_t, uint8_t> slots;
    out.indices.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    size_t at = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t rgb = rgbAt(image, x, y);
            auto found = slots.find(rgb);
            if (found == slots.end()) {
                // An empty result makes toIndexed fall back to quantise.
                if (out.palette.size() == kMaxColours) {
                    return {};
                }
                // The new index is the palette size before the push, so indices stay within 0..255
                // and fit uint8_t.
                found = slots.emplace(rgb, static_cast<uint8_t>(out.palette.size())).first;
                out.palette.push_back(rgb);
            }
            out.indices[at++] = found->second;
        }
    }
    return out;
}

struct Bin {
    uint64_t count = 0;
    std::array<uint64_t, 3> sum{};
    // Rounds each channel sum to the nearest integer mean, packing red, then green, then blue.
    // count must be non-zero.
    uint32_t mean() const {
        uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c) {
            rgb = rgb << 8 | static_cast<uint32_t>((sum[c] + count / 2) / count);
        }
        return rgb;
    }
};

// A group of bins that becomes one palette entry. count is the total of its pixels, and range is
// the widest per-channel spread of its bin means.
struct Box {
    std::vector<uint32_t> bins;  // indices of non-empty bins
    uint64_t count = 0;
    int widestChannel = 0;
    int range = 0;
};

// The spread is measured over bin means, not individual pixels. Because the comparison is strict,
// ties go to the earlier channel, red first.
void measure(Box& box, const std::vector<Bin>& bins) {
    std::array<int, 3> low{255, 255, 255};
    std::array<int, 3> high{0, 0, 0};
    box.count = 0;
    for (const uint32_t b : box.bins) {
        const uint32_t mean = bins[b].mean();
        box.count += bins[b].count;
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channel(mean, c));
            high[c] = std::max(high[c], channel(mean, c));
        }
    }
    box.range = -1;
    for (int c = 0; c < 3; ++c) {
        if (high[c] - low[c] > box.range) {
            box.range = high[c] - low[c];
            box.widestChannel = c;
        }
    }
}

// Splits boxes at the pixel median of their widest channel until 256 boxes exist or none
// can be split.
std::vector<Box> medianCut(const std::vector<Bin>& bins) {
    std::vector<Box> boxes(1);
    for (uint32_t b = 0; b < kBins; ++b) {
        if (bins[b].count != 0) {
            boxes[0].bins.push_back(b);
        }
    }
    measure(boxes[0], bins);
    while (boxes.size() < kMaxColours) {
        // Boxes with more than one bin always rank above boxes that cannot be split. Among equals,
        // range times count decides: range 100 with 10 pixels (1000) loses to range 20 with 100
        // pixels (2000).
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            const bool aSplits = a.bins.size() > 1;
            const bool bSplits = b.bins.size() > 1;
            return aSplits != bSplits ? bSplits
                                      : uint64_t(a.range) * a.count < uint64_t(b.range) * b.count;
        });
        // If even the top-ranked box has a single bin, no box can be split.
        if (widest->bins.size() < 2) {
            break;
        }
        const int c = widest->widestChannel;
        std::sort(widest->bins.begin(), widest->bins.end(), [&](uint32_t a, uint32_t b) {
            return channel(bins[a].mean(), c) < channel(bins[b].mean(), c);
        });
        uint64_t seen = 0;
        size_t split = 1;
        // The split starts at 1 and stops before the last bin, so both halves are non-empty. Bin
        // counts 5,1,1,3 (total 10) stop at split 1, because 5*2 >= 10. That gives lower {5} and
        // upper {1,1,3}.
        for (; split < widest->bins.size() - 1; ++split) {
            seen += bins[widest->bins[split - 1]].count;
            if (seen * 2 >= widest->count) {
                break;
            }
        }
        Box upper;
        upper.bins.assign(widest->bins.begin() + static_cast<std::ptrdiff_t>(split),
                          widest->bins.end());
        widest->bins.resize(split);
        // Both halves are measured before push_back, because push_back can reallocate and
        // invalidate widest.
        measure(*widest, bins);
        measure(upper, bins);
        boxes.push_back(std::move(upper));
    }
    return boxes;
}

// Uses squared RGB distance. On a tie the lower palette index wins.
uint8_t nearest(const std::vector<uint32_t>& palette, uint32_t rgb) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = channel(palette[i], c) - channel(rgb, c);
            distance += d * d;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

IndexedImage quantise(const ImageView& image) {
    std::vector<Bin> bins(kBins);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t rgb = rgbAt(image, x, y);
            Bin& bin = bins[binOf(rgb)];
            ++bin.count;
            for (int c = 0; c < 3; ++c) {
                bin.sum[c] += static_cast<uint64_t>(channel(rgb, c));
            }
        }
    }
    IndexedImage out;
    // Sums raw pixel totals across the box, so larger bins weigh more than in a plain mean of bin
    // means.
    for (const Box& box : medianCut(bins)) {
        Bin merged;
        for (const uint32_t b : box.bins) {
            merged.count += bins[b].count;
            for (int c = 0; c < 3; ++c) {
                merged.sum[c] += bins[b].sum[c];
            }
        }
        out.palette.push_back(merged.mean());
    }
    // Each bin maps to the palette entry nearest to the mean of its own pixels.
    std::vector<int16_t> binIndex(kBins, -1);
    out.indices.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    size_t at = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            const uint32_t bin = binOf(rgbAt(image, x, y));
            // Caches one palette index per bin. -1 marks a bin not yet looked up, and int16_t
            // holds both -1 and 0..255.
            if (binIndex[bin] < 0) {
                binIndex[bin] = nearest(out.palette, bins[bin].mean());
            }
            out.indices[at++] = static_cast<uint8_t>(binIndex[bin]);
        }
    }
    return out;
}

}  // namespace

// Picks the exact palette when one exists, otherwise the quantised result.
IndexedImage toIndexed(const ImageView& image) {
    IndexedImage exact = exactPalette(image);
    return exact.palette.empty() ? quantise(image) : exact;
}

}  // namespace codec
