// Text and point markers, drawn with the font built from the settings.
#pragma once

#include <QFont>

#include <cstdint>
#include <string>
#include <vector>

#include "paint_settings.hpp"
#include "picture.hpp"
#include "primitives.hpp"

namespace quarvo::paint {

// Tenths of a degree of an angle given in degrees, truncated toward zero; angles that are
// not finite or do not fit give 0.
int32_t angleTenths(double degrees);

// The character height in pixels of a point size at 96 pixels per inch, rounded as the
// platform's MulDiv rounds, kept within what a font engine can draw.
int fontPixelSize(int32_t points);

QFont fontFromSettings(const PaintSettings& settings);

// Text with its top-left corner at `at`, in the text colour over a transparent background.
void recordText(Picture& picture, const PaintSettings& settings, Point64 at, std::string utf8);

// One character (the low byte of `style` as a Latin-1 character) centred on each point.
void recordPointMarkers(Picture& picture, const PaintSettings& settings,
                        std::vector<Point64> points, int32_t style);

}  // namespace quarvo::paint
