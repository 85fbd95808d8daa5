/*
 * Records shape calls as commands on a Picture. Each command captures its pen and brush, built
 * from the settings at recording time, together with the layout size. When the picture plays, each
 * command draws through Playback::draw onto the layout raster and/or a printer painter. On the
 * raster, 1-pixel pens are stepped pixel by pixel with stepLine, so dash phase and end-point
 * exclusion follow the platform's rules; wider pens and the printer page use QPainter outlines.
 * Flood fill is recorded as reading pixels: it reads the raster drawn so far and draws the brush
 * masked to the filled area.
 */
#include "primitives.hpp"

#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <optional>

#include "flood_fill.hpp"
#include "line_stepping.hpp"
#include "pens_and_brushes.hpp"

namespace quarvo::paint {

namespace {

// The colour of a styled pen's gaps, both in the stepped outline and in Qt's opaque background
// mode.
const QColor kBackgroundWhite(255, 255, 255);

// A GDI-style rectangle with its sides put in order.
struct Box {
    int64_t left, top, right, bottom;
};

// Puts each pair of sides in order, so a box given as {10, 5, 2, 8} becomes left 2, top 5, right
// 10, bottom 8.
Box ordered(const CallerRect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

// Keeps a coordinate where Qt's integer geometry cannot overflow; the layout clip makes
// everything beyond the margin invisible anyway.
int64_t clampToLayout(int64_t value, int64_t extent) {
    // Clamps to 16 pixels beyond the layout on each side, with the layout extent capped at 2^28,
    // so the later int casts stay in range. Example, extent 100: 1000 becomes 116 and -500 becomes
    // -16.
    return std::clamp<int64_t>(value, -16, std::min<int64_t>(extent, int64_t{1} << 28) + 16);
}

// Qt measures dash lengths in pen widths. Patterned pens are always 1 pixel wide (penForStyle), so
// the pattern values stay pixel counts.
QPen qtPen(const PenSpec& spec) {
    QPen pen(spec.color);
    pen.setWidth(spec.width);
    if (!spec.pattern.empty()) {
        QList<qreal> dashes;
        for (const int length : spec.pattern) {
            dashes.append(length);
        }
        pen.setDashPattern(dashes);
    }
    if (spec.width > 1) {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    } else {
        pen.setCapStyle(Qt::FlatCap);
    }
    return pen;
}

// Styled pens fill their gaps with the background colour (opaque background mode).
void preparePen(QPainter& painter, const PenSpec& spec) {
    painter.setPen(qtPen(spec));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(kBackgroundWhite);
}

// True for the pens that the raster path steps pixel by pixel; wider pens go through Qt.
bool onePixelPen(const PenSpec& pen) {
    return !pen.hidden && pen.width == 1;
}

// A figure's 1-pixel outline on the layout raster, pixel by pixel: each segment leaves out
// its end point and the pen's style pattern runs on from segment to segment.
void stepOutline(QPainter& painter, const PenSpec& pen, const std::vector<Point64>& points,
                 bool closed, int64_t width, int64_t height) {
    // The phase carries over from segment to segment, so a dash cut off at one corner continues on
    // the next segment.
    uint64_t phase = 0;
    const auto plot = [&](int64_t x, int64_t y, uint64_t at) {
        const QColor& color = patternIsOn(pen.pattern, at) ? pen.color : kBackgroundWhite;
        painter.fillRect(QRect(static_cast<int>(x), static_cast<int>(y), 1, 1), color);
    };
    // A closed figure adds the segment from the last point back to the first. Callers pass at
    // least two points, so points.size() - 1 does not underflow.
    const size_t segments = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const Point64& a = points[i];
        const Point64& b = points[(i + 1) % points.size()];
        // stepLine calls plot for each pixel with its running phase and returns the phase to start
        // the next segment.
        phase = stepLine(a.x, a.y, b.x, b.y, width, height, phase, plot);
    }
}

QPolygonF qtPolygon(const std::vector<Point64>& points) {
    QPolygonF polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const Point64& p : points) {
        polygon.append(QPointF(static_cast<double>(p.x), static_cast<double>(p.y)));
    }
    return polygon;
}

// The layout size is captured at recording time and is used later for clamping and for the stepped
// outline.
void recordRectangleWithPen(Picture& picture, const PenSpec& pen,
                            const std::optional<QBrush>& brush, const CallerRect& rect) {
    const int64_t w = picture.width();
    const int64_t h = picture.height();
    picture.add([pen, brush, rect, w, h](Playback& playback) {
        const Box b = ordered(rect);
        // Nothing is drawn for a box less than 1 pixel wide or high after ordering; for example
        // {5, 5, 6, 5} has height 0.
        if (b.right - b.left < 1 || b.bottom - b.top < 1) {
            return;
        }
        // The fill leaves out the right and bottom edges; the outline runs on the
        // rectangle's last column and row.
        const int64_t left = clampToLayout(b.left, w);
        const int64_t top = clampToLayout(b.top, h);
        // Example: box {0, 0, 10, 10} gives right = bottom = 9. The fill covers columns and rows 0
        // to 8, and the outline runs on 0 and 9.
        const int64_t right = clampToLayout(b.right - 1, w);
        const int64_t bottom = clampToLayout(b.bottom - 1, h);
        playback.draw([&](QPainter& painter, bool pixelExact) {
            // A box 1 pixel wide, such as {0, 0, 1, 5}, has right == left, so only its outline is
            // drawn.
            if (brush && right > left && bottom > top) {
                painter.fillRect(
                    QRect(static_cast<int>(left), static_cast<int>(top),
                          static_cast<int>(right - left), static_cast<int>(bottom - top)),
                    *brush);
            }
            if (pen.hidden) {
                return;
            }
            if (pixelExact && onePixelPen(pen)) {
                // Stepped on the true corners, so that the pen's pattern runs from the
                // top-left corner whether or not part of the outline lies off the layout.
                stepOutline(painter, pen,
                            {{b.left, b.top},
                             {b.right - 1, b.top},
                             {b.right - 1, b.bottom - 1},
                             {b.left, b.bottom - 1}},
                            true, w, h);
                return;
            }
            // The vector path uses the clamped corners, and the brush is cleared so that the
            // polygon does not fill a second time.
            const std::vector<Point64> corners{
                {left, top}, {right, top}, {right, bottom}, {left, bottom}};
            preparePen(painter, pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(qtPolygon(corners));
        });
    });
}

// Ellipses and rounded rectangles: Qt's outline on the box without its right and bottom
// edges, with the pen's pattern, filled with the brush.
void recordRoundedShape(Picture& picture, const PaintSettings& settings, const CallerRect& box,
                        std::optional<std::pair<double, double>> corner) {
    // Built once at recording time, so later changes to the settings do not affect this shape.
    const PenSpec pen = penForStyle(settings.penStyle, settings.penColor);
    const std::optional<QBrush> brush = brushForStyle(settings.brushStyle, settings.brushColor);
    picture.add([pen, brush, box, corner](Playback& playback) {
        const Box b = ordered(box);
        if (b.right - b.left < 1 || b.bottom - b.top < 1) {
            return;
        }
        // Width and height are one less than the box's, so {0, 0, 10, 10} gives a 9 x 9 rectangle
        // at the origin, matching the rectangle outline.
        const QRectF rect(static_cast<double>(b.left), static_cast<double>(b.top),
                          static_cast<double>(b.right - 1 - b.left),
                          static_cast<double>(b.bottom - 1 - b.top));
        playback.draw([&](QPainter& painter, bool) {
            if (pen.hidden) {
                painter.setPen(Qt::NoPen);
            } else {
                preparePen(painter, pen);
            }
            painter.setBrush(brush ? *brush : QBrush(Qt::NoBrush));
            if (corner) {
                // Qt's AbsoluteSize takes radii, so the caller's corner-ellipse width and height
                // are halved.
                painter.drawRoundedRect(rect, corner->first / 2.0, corner->second / 2.0,
                                        Qt::AbsoluteSize);
            } else {
                painter.drawEllipse(rect);
            }
        });
    });
}

}  // namespace

// The box runs from -1 to one past the layout, so after the right and bottom edges are left out,
// the fill covers every pixel. For a width of 100, the fill spans columns -1 to 99.
void recordClear(Picture& picture, const PaintSettings& settings) {
    PenSpec hidden;
    hidden.hidden = true;
    recordRectangleWithPen(picture, hidden, brushForStyle(settings.brushStyle, settings.brushColor),
                           {-1, -1, picture.width() + 1, picture.height() + 1});
}

void recordRectangle(Picture& picture, const PaintSettings& settings, const CallerRect& box) {
    recordRectangleWithPen(picture, penForStyle(settings.penStyle, settings.penColor),
                           brushForStyle(settings.brushStyle, settings.brushColor), box);
}

void recordRoundRect(Picture& picture, const PaintSettings& settings, const CallerRect& box,
                     int64_t ellipseWidth, int64_t ellipseHeight) {
    // Negative corner sizes are taken by their magnitude.
    recordRoundedShape(picture, settings, box,
                       std::make_pair(static_cast<double>(std::llabs(ellipseWidth)),
                                      static_cast<double>(std::llabs(ellipseHeight))));
}

void recordEllipse(Picture& picture, const PaintSettings& settings, const CallerRect& box) {
    recordRoundedShape(picture, settings, box, std::nullopt);
}

// Drawn as a two-point polyline, so on the raster a 1-pixel line also leaves out its end point.
void recordLine(Picture& picture, const PaintSettings& settings, Point64 from, Point64 to) {
    recordPolyline(picture, settings, {from, to});
}

void recordPolyline(Picture& picture, const PaintSettings& settings, std::vector<Point64> points) {
    const PenSpec pen = penForStyle(settings.penStyle, settings.penColor);
    // Fewer than two points or a hidden pen records no command at all.
    if (points.size() < 2 || pen.hidden) {
        return;
    }
    const int64_t w = picture.width();
    const int64_t h = picture.height();
    picture.add([pen, points = std::move(points), w, h](Playback& playback) {
        playback.draw([&](QPainter& painter, bool pixelExact) {
            if (pixelExact && onePixelPen(pen)) {
                stepOutline(painter, pen, points, false, w, h);
                return;
            }
            preparePen(painter, pen);
            painter.drawPolyline(qtPolygon(points));
        });
    });
}

void recordPolygon(Picture& picture, const PaintSettings& settings, std::vector<Point64> points) {
    // With exactly two points, the closed outline steps from the first point to the second and
    // back again.
    if (points.size() < 2) {
        return;
    }
    const PenSpec pen = penForStyle(settings.penStyle, settings.penColor);
    const std::optional<QBrush> brush = brushForStyle(settings.brushStyle, settings.brushColor);
    const int64_t w = picture.width();
    const int64_t h = picture.height();
    picture.add([pen, brush, points = std::move(points), w, h](Playback& playback) {
        playback.draw([&](QPainter& painter, bool pixelExact) {
            const QPolygonF polygon = qtPolygon(points);
            if (brush) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(*brush);
                // The fill is drawn before the outline, so the outline stays on top.
                painter.drawPolygon(polygon, Qt::OddEvenFill);
            }
            if (pen.hidden) {
                return;
            }
            if (pixelExact && onePixelPen(pen)) {
                stepOutline(painter, pen, points, true, w, h);
                return;
            }
            preparePen(painter, pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(polygon);
        });
    });
}

// A hidden brush records nothing, because there is nothing to fill with.
void recordFloodFill(Picture& picture, const PaintSettings& settings, Point64 start,
                     uint32_t boundary) {
    const std::optional<QBrush> brush = brushForStyle(settings.brushStyle, settings.brushColor);
    if (!brush) {
        return;
    }
    // The boundary as the raster stores colours (0x00RRGGBB).
    const uint32_t boundaryRgb =
        ((boundary & 0xFF) << 16) | (boundary & 0xFF00) | ((boundary >> 16) & 0xFF);
    const QBrush fill = *brush;
    // Passed true as readsPixels, so playOnto keeps a layout raster beside the page for this
    // command to read.
    picture.add(
        [fill, start, boundaryRgb](Playback& playback) {
            // raster() ends the active painter so that the pixels read include everything drawn
            // before. When no raster is kept, the fill is skipped on every target.
            QImage* raster = playback.raster();
            if (raster == nullptr) {
                return;
            }
            // A byte per layout pixel, in the raster's row-major order; zero marks pixels outside
            // the filled area.
            const std::vector<uint8_t> area =
                floodFillArea(reinterpret_cast<const uint32_t*>(raster->constBits()),
                              raster->width(), raster->height(), start.x, start.y, boundaryRgb);
            if (area.empty()) {
                return;
            }
            // The brush over the whole layout, kept only inside the area.
            QImage layer(raster->size(), QImage::Format_ARGB32);
            layer.fill(Qt::transparent);
            {
                QPainter painter(&layer);
                painter.fillRect(layer.rect(), fill);
            }
            auto* pixels = reinterpret_cast<uint32_t*>(layer.bits());
            for (size_t i = 0; i < area.size(); ++i) {
                if (area[i] == 0) {
                    pixels[i] = 0;
                }
            }
            // Drawn on both targets; on a printer page the layer follows the painter's
            // layout-to-page transform.
            playback.draw([&](QPainter& painter, bool) { painter.drawImage(QPoint(0, 0), layer); });
        },
        true);
}

}  // namespace quarvo::paint
