/*
 * Turns the control's colour values (0x00BBGGRR) and integer style codes into pen specs, dash
 * tests and brushes. penForStyle maps a pen style to a PenSpec, and patternIsOn tells for any
 * pixel phase whether that pen's dash pattern is on. brushTile builds an 8 x 8 ARGB tile, from the
 * row strings for styles 8 to 19 or from the hatch rules for the other tiled styles. brushForStyle
 * wraps that tile in an RGB32 image brush, gives a solid brush for style 1 and no brush for style
 * 0.
 */
#include "pens_and_brushes.hpp"

#include <QImage>

#include <string_view>

namespace quarvo::paint {

namespace {

// Opaque white in 0xAARRGGBB; every tile cell that is not set gets it, so tiled brushes never
// leave gaps transparent.
constexpr uint32_t kBackgroundWhite = 0xFFFFFFFFU;

// Patterns of the brush styles 8 to 19, rows 0 to 7 (row 0 at the bottom of the tile),
// cell 0 first in each row.
constexpr std::string_view kBrushPatterns[12][8] = {
    {"10001000", "00000000", "00000000", "00000000", "10001000", "00000000", "00000000",
     "00000000"},  // dots
    {"10101010", "00000000", "10101010", "00000000", "10101010", "00000000", "10101010",
     "00000000"},  // dense dots
    {"11111111", "10001000", "10001000", "10001000", "11111111", "10001000", "10001000",
     "10001000"},  // grid
    {"10000001", "01000010", "00100100", "00011000", "00011000", "00100100", "01000010",
     "10000001"},  // rotated grid
    {"11110000", "11110000", "11110000", "11110000", "11110000", "11110000", "11110000",
     "11110000"},  // vertical lines
    {"11111111", "11111111", "11111111", "11111111", "00000000", "00000000", "00000000",
     "00000000"},  // horizontal lines
    {"11100001", "11000011", "10000111", "00001111", "00011110", "00111100", "01111000",
     "11110000"},  // diagonal lines
    {"10000111", "11000011", "11100001", "11110000", "01111000", "00111100", "00011110",
     "00001111"},  // rotated diagonal lines
    {"11110000", "11110000", "11110000", "11110000", "00001111", "00001111", "00001111",
     "00001111"},  // chess board
    {"10000000", "01000000", "00100000", "00000000", "00000010", "00000100", "00001000",
     "00000000"},  // dashes
    {"00010100", "00001100", "11001000", "01111001", "10011110", "00010011", "00110000",
     "00101000"},  // spinner
    {"11111000", "01110100", "00100010", "01000111", "10001111", "00010111", "00100010",
     "01110001"},  // thatches
};

// The six hatch kinds that hatchOfStyle picks for styles 2 to 7; hatchCellSet says which tile
// cells each of them sets.
enum class Hatch { Horizontal, Vertical, ForwardDiagonal, BackwardDiagonal, Cross, DiagonalCross };

// Hatch lines one pixel wide every 8 pixels: rows and columns 7 of the tile, the diagonals
// through its corners.
bool hatchCellSet(Hatch hatch, int column, int row) {
    const bool horizontal = row == 7;
    const bool vertical = column == 7;
    const bool forward = column == row;       // top left to bottom right
    const bool backward = column + row == 7;  // bottom left to top right
    switch (hatch) {
        case Hatch::Horizontal:
            return horizontal;
        case Hatch::Vertical:
            return vertical;
        case Hatch::ForwardDiagonal:
            return forward;
        case Hatch::BackwardDiagonal:
            return backward;
        case Hatch::Cross:
            return horizontal || vertical;
        case Hatch::DiagonalCross:
            return forward || backward;
    }
    // Reached only for an enum value outside the six listed cases; such a value sets no cell.
    return false;
}

// Only styles 2 to 7 have a hatch here; brushTile turns the empty result for any other value into
// a cross hatch.
std::optional<Hatch> hatchOfStyle(int32_t style) {
    switch (style) {
        case 2:
            return Hatch::Vertical;
        case 3:
            return Hatch::Horizontal;
        case 4:
            return Hatch::Cross;
        case 5:
            return Hatch::DiagonalCross;
        case 6:
            return Hatch::BackwardDiagonal;
        case 7:
            return Hatch::ForwardDiagonal;
        default:
            return std::nullopt;
    }
}

// Swaps red and blue and forces full alpha; the input's top byte is ignored. Example: 0x000000FF
// (red) becomes 0xFFFF0000.
uint32_t opaqueArgb(uint32_t colorRef) {
    const uint32_t red = colorRef & 0xFF;
    const uint32_t green = (colorRef >> 8) & 0xFF;
    const uint32_t blue = (colorRef >> 16) & 0xFF;
    return 0xFF000000U | (red << 16) | (green << 8) | blue;
}

}  // namespace

// The top byte is dropped, and QColor built from three components is opaque.
QColor colorFromColorRef(uint32_t color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// Styles 2 to 4 set only the width, and 5 to 8 only a pattern, so every patterned pen stays 1
// pixel wide. Style 1, negative values and anything above 8 fall to the solid 1-pixel default.
PenSpec penForStyle(int32_t style, uint32_t color) {
    PenSpec pen;
    pen.color = colorFromColorRef(color);
    switch (style) {
        case 0:
            pen.hidden = true;
            break;
        case 2:
            pen.width = 2;
            break;
        case 3:
            pen.width = 4;
            break;
        case 4:
            pen.width = 8;
            break;
        case 5:
            // Runs alternate on and off and start with on; here 18 pixels drawn, then 6 skipped.
            pen.pattern = {18, 6};
            break;
        case 6:
            pen.pattern = {3, 3};
            break;
        case 7:
            pen.pattern = {9, 6, 3, 6};
            break;
        case 8:
            pen.pattern = {9, 3, 3, 3, 3, 3};
            break;
        default:
            break;  // solid, 1 pixel
    }
    return pen;
}

// Reduces the phase modulo the sum of the run lengths and walks the runs; an even run index means
// on. Example {18, 6}: phase 20 gives position 20, which passes run 0 and lands at 2 in run 1, so
// the pixel is off. Phase 25 gives 25 % 24 = 1, inside run 0, so it is on. An empty pattern is a
// solid pen and is always on.
bool patternIsOn(const std::vector<int>& pattern, uint64_t phase) {
    if (pattern.empty()) {
        return true;
    }
    uint64_t period = 0;
    for (const int length : pattern) {
        period += static_cast<uint64_t>(length);
    }
    uint64_t position = phase % period;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const auto length = static_cast<uint64_t>(pattern[i]);
        if (position < length) {
            return i % 2 == 0;
        }
        position -= length;
    }
    return false;
}

// Styles 8 to 19 come from the pattern table. Every other value except 0 and 1, including negative
// ones, becomes a hatch.
std::optional<std::array<uint32_t, 64>> brushTile(int32_t style, uint32_t color) {
    if (style == 0 || style == 1) {
        return std::nullopt;
    }
    const uint32_t ink = opaqueArgb(color);
    std::array<uint32_t, 64> tile{};
    // style - 8 picks one of the 12 table entries, so style 8 uses entry 0 and style 19 uses entry
    // 11.
    if (style >= 8 && style <= 19) {
        const auto& pattern = kBrushPatterns[style - 8];
        for (int row = 0; row < 8; ++row) {
            // The brush bitmap is bottom-up: pattern row 0 is the tile's bottom row.
            const std::string_view cells = pattern[7 - row];
            for (int column = 0; column < 8; ++column) {
                // Cells are indexed row * 8 + column with rows top-down, matching the layout of
                // the image that brushForStyle fills.
                tile[row * 8 + column] = cells[column] == '1' ? ink : kBackgroundWhite;
            }
        }
        return tile;
    }
    // A style that maps to no hatch (below 0, or above 19) draws the cross hatch.
    const Hatch hatch = hatchOfStyle(style).value_or(Hatch::Cross);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            tile[row * 8 + column] = hatchCellSet(hatch, column, row) ? ink : kBackgroundWhite;
        }
    }
    return tile;
}

// Style 0 has no brush, and style 1 gets a solid brush because brushTile gives no tile for it.
// Every other style gets a texture brush built from its 8 x 8 tile.
std::optional<QBrush> brushForStyle(int32_t style, uint32_t color) {
    if (style == 0) {
        return std::nullopt;
    }
    const auto tile = brushTile(style, color);
    if (!tile) {
        return QBrush(colorFromColorRef(color));
    }
    // RGB32 stores each pixel as 0xFFRRGGBB, the format of the tile values, so they are copied
    // without conversion.
    QImage image(8, 8, QImage::Format_RGB32);
    for (int row = 0; row < 8; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(row));
        for (int column = 0; column < 8; ++column) {
            line[column] = (*tile)[static_cast<size_t>(row * 8 + column)];
        }
    }
    return QBrush(image);
}

}  // namespace quarvo::paint
