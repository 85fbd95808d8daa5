// The pen and brush that a drawing call builds from the control's settings.
#pragma once

#include <QBrush>
#include <QColor>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quarvo::paint {

// A colour given as 0x00BBGGRR.
QColor colorFromColorRef(uint32_t color);

struct PenSpec {
    bool hidden = false;
    int width = 1;
    QColor color;
    // Lengths in pixels of the pattern's on and off runs; empty for a solid pen.
    std::vector<int> pattern;
};

// Pen of a `Pen` style: hidden, solid of 1, 2, 4 or 8 pixels, or a 1-pixel styled pen;
// any value outside the table gives a solid 1-pixel pen.
PenSpec penForStyle(int32_t style, uint32_t color);

// Whether the styled pen sets the pixel at `phase` pixels from the start of a figure.
bool patternIsOn(const std::vector<int>& pattern, uint64_t phase);

// The 8 x 8 tile of a hatch or pattern brush (0xAARRGGBB, rows top-down), anchored at the
// picture's origin: pixel (x, y) takes cell (x mod 8, y mod 8). Set cells have the brush
// colour, the others the background white. Empty for the solid and hidden brushes.
std::optional<std::array<uint32_t, 64>> brushTile(int32_t style, uint32_t color);

// The brush of a `Brush` style; none for BrushHidden. Values outside the table hatch with a
// cross.
std::optional<QBrush> brushForStyle(int32_t style, uint32_t color);

}  // namespace quarvo::paint
