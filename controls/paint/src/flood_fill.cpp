/*
 * Marks the region that a border flood fill reaches from a start pixel, using a stack of seeds.
 * Each popped seed is widened to its full horizontal run and marked, and every open run directly
 * above or below that run pushes one new seed.
 */
#include "flood_fill.hpp"

#include <cstddef>
#include <utility>

namespace quarvo::paint {

std::vector<uint8_t> floodFillArea(const uint32_t* pixels, int64_t width, int64_t height, int64_t x,
                                   int64_t y, uint32_t boundaryRgb) {
    if (pixels == nullptr || x < 0 || y < 0 || x >= width || y >= height) {
        return {};
    }
    const auto index = [width](int64_t px, int64_t py) {
        return static_cast<size_t>(py * width + px);
    };
    const auto open = [&](const std::vector<uint8_t>& area, int64_t px, int64_t py) {
        const size_t i = index(px, py);
        // Alpha bits are masked off, and marked pixels count as closed, so each pixel is filled at
        // most once and the loop ends.
        return area[i] == 0 && (pixels[i] & 0x00FFFFFFU) != boundaryRgb;
    };
    std::vector<uint8_t> area(static_cast<size_t>(width * height), 0);
    if (!open(area, x, y)) {
        return {};
    }
    // Scanline fill: each seed grows into its whole run, then seeds the rows above and below.
    std::vector<std::pair<int64_t, int64_t>> seeds{{x, y}};
    while (!seeds.empty()) {
        const auto [sx, sy] = seeds.back();
        seeds.pop_back();
        // Another run can cover a seed after it was pushed; such stale seeds are skipped.
        if (!open(area, sx, sy)) {
            continue;
        }
        int64_t left = sx;
        while (left > 0 && open(area, left - 1, sy)) {
            --left;
        }
        int64_t right = sx;
        while (right + 1 < width && open(area, right + 1, sy)) {
            ++right;
        }
        for (int64_t px = left; px <= right; ++px) {
            area[index(px, sy)] = 1;
        }
        for (const int64_t row : {sy - 1, sy + 1}) {
            if (row < 0 || row >= height) {
                continue;
            }
            bool inRun = false;
            for (int64_t px = left; px <= right; ++px) {
                const bool candidate = open(area, px, row);
                // One seed per run: a neighbouring row of open, open, boundary, open pushes seeds
                // at the first and fourth pixels only.
                if (candidate && !inRun) {
                    seeds.emplace_back(px, row);
                }
                inRun = candidate;
            }
        }
    }
    return area;
}

}  // namespace quarvo::paint
