// Shape primitives: each call becomes a command drawn with the pen and brush of the settings
// at the time of the call, following the platform's pixel rules on the layout raster
// (rectangles leave out their right and bottom edges, 1-pixel lines their end point, hatch
// and pattern brushes are anchored at the picture's origin over an opaque white background).
#pragma once

#include <cstdint>
#include <vector>

#include "image_sampling.hpp"
#include "paint_settings.hpp"
#include "picture.hpp"

namespace quarvo::paint {

struct Point64 {
    int64_t x = 0;
    int64_t y = 0;
};

// The whole layout filled with the brush, no outline.
void recordClear(Picture& picture, const PaintSettings& settings);
void recordRectangle(Picture& picture, const PaintSettings& settings, const CallerRect& box);
void recordRoundRect(Picture& picture, const PaintSettings& settings, const CallerRect& box,
                     int64_t ellipseWidth, int64_t ellipseHeight);
void recordEllipse(Picture& picture, const PaintSettings& settings, const CallerRect& box);
void recordLine(Picture& picture, const PaintSettings& settings, Point64 from, Point64 to);
// Polygon outline and fill (alternate fill rule); at least 2 points.
void recordPolygon(Picture& picture, const PaintSettings& settings, std::vector<Point64> points);
// Open figure through the points; at least 2 points.
void recordPolyline(Picture& picture, const PaintSettings& settings, std::vector<Point64> points);
// Fills with the brush outward from (x, y) up to the boundary colour (0x00BBGGRR).
void recordFloodFill(Picture& picture, const PaintSettings& settings, Point64 start,
                     uint32_t boundary);

}  // namespace quarvo::paint
