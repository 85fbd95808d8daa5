/*
 * Draws the tracked shape's overlay. placeVertices maps each vertex from display-image coordinates
 * to a client position in the paint rectangle and stores it in the vertex. drawShape gathers the
 * outline's pixels into a PixelSet, then each handle is gathered and inverted on its own. A
 * PixelSet keeps only pixels that lie in the target, and on invert it sorts them, drops duplicates
 * and flips bytes 0 to 2 of each. hitTest later compares the mouse with the positions stored here,
 * so it follows the last drawing.
 */
#include "view_tracking.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quarvo::view {

namespace {

// Ordered by row, then by column, so sorting puts equal pixels side by side for std::unique.
struct Pixel {
    int x;
    int y;
    bool operator<(const Pixel& o) const { return y != o.y ? y < o.y : x < o.x; }
    bool operator==(const Pixel& o) const = default;
};

// Far enough outside any window that shapes through it are clipped, small enough that the
// arithmetic below stays inside int.
constexpr double kFarOut = 1 << 24;

// Clamps to ±kFarOut and then truncates toward zero; NaN goes far out to the left or top. For
// example, 3.7 gives 3 and 1e30 gives 16777216.
int clientPosition(double value) {
    return static_cast<int>(std::isnan(value) ? -kFarOut : std::clamp(value, -kFarOut, kFarOut));
}

// The pixels of a shape, each inverted once however often the shape passes over it.
class PixelSet {
  public:
    explicit PixelSet(const PixelBuffer& target) : target_(target) {}
    void add(int x, int y) {
        if (target_.contains(x, y)) {
            pixels_.push_back({x, y});
        }
    }
    // Sorting and std::unique make each pixel flip once per call; clearing afterwards lets the
    // same set gather the next shape.
    void invert() {
        std::sort(pixels_.begin(), pixels_.end());
        pixels_.erase(std::unique(pixels_.begin(), pixels_.end()), pixels_.end());
        for (const Pixel& p : pixels_) {
            uint8_t* pixel = target_.at(p.x, p.y);
            pixel[0] = static_cast<uint8_t>(~pixel[0]);
            pixel[1] = static_cast<uint8_t>(~pixel[1]);
            pixel[2] = static_cast<uint8_t>(~pixel[2]);
        }
        pixels_.clear();
    }

  private:
    const PixelBuffer& target_;
    std::vector<Pixel> pixels_;
};

// Clips the segment to the target (one pixel around it) so that far-away ends cost nothing.
bool clipSegment(const PixelBuffer& t, double& ax, double& ay, double& bx, double& by) {
    const double minX = -1;
    const double minY = -1;
    const double maxX = t.width;
    const double maxY = t.height;
    // Liang–Barsky clipping against [-1, width] × [-1, height]. t0 and t1 bound the kept part of
    // the segment: an edge it enters raises t0, and an edge it leaves lowers t1. Example: width
    // 100 and a segment from x = -50 to x = 50 give p = -100 and q = -49 on the left edge, so t0 =
    // 0.49 and the new start lies at x = -1.
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = bx - ax;
    const double dy = by - ay;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {ax - minX, maxX - ax, ay - minY, maxY - ay};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge is either wholly outside it (q < 0) or not limited by
        // it.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
        if (t0 > t1) {
            return false;
        }
    }
    // The new start is held aside because bx and by must still be computed from the old ax and ay.
    const double nax = ax + t0 * dx;
    const double nay = ay + t0 * dy;
    bx = ax + t1 * dx;
    by = ay + t1 * dy;
    ax = nax;
    ay = nay;
    return true;
}

// A line from a to b without its last pixel, as a pen draws from one point to the next.
void addLine(PixelSet& set, const PixelBuffer& target, int ax, int ay, int bx, int by) {
    double fax = ax;
    double fay = ay;
    double fbx = bx;
    double fby = by;
    if (!clipSegment(target, fax, fay, fbx, fby)) {
        return;
    }
    // A clipped end lies outside the window: the last pixel drawn is then the border's.
    const bool clipped = fbx != bx || fby != by;
    // Bresenham's walk, with error = dx + dy and dy negative; each step moves in x, in y or in
    // both. From (0,0) to (3,1) the error starts at 2 and the pixels are (0,0), (1,0) and (2,1);
    // the loop stops at (3,1) before adding it.
    int x = static_cast<int>(std::lround(fax));
    int y = static_cast<int>(std::lround(fay));
    const int ex = static_cast<int>(std::lround(fbx));
    const int ey = static_cast<int>(std::lround(fby));
    const int dx = std::abs(ex - x);
    const int dy = -std::abs(ey - y);
    const int stepX = x < ex ? 1 : -1;
    const int stepY = y < ey ? 1 : -1;
    int error = dx + dy;
    while (x != ex || y != ey) {
        set.add(x, y);
        const int e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            error += dx;
            y += stepY;
        }
    }
    if (clipped) {
        set.add(x, y);
    }
}

// The outline of the box [left, right) × [top, bottom).
void addRectangle(PixelSet& set, const PixelBuffer& target, int left, int top, int right,
                  int bottom) {
    if (right <= left || bottom <= top) {
        return;
    }
    // The loop ranges are cut to one pixel around the target, so a box far larger than the window
    // costs only the window's size; add drops the pixels still outside.
    const int l = std::max(left, -1);
    const int r = std::min(right - 1, target.width);
    const int t = std::max(top, -1);
    const int b = std::min(bottom - 1, target.height);
    for (int x = l; x <= r; ++x) {
        set.add(x, top);
        set.add(x, bottom - 1);
    }
    for (int y = t; y <= b; ++y) {
        set.add(left, y);
        set.add(right - 1, y);
    }
}

// The ellipse inscribed in the box [left, right) × [top, bottom), sampled along both axes
// so that it has no gaps.
void addEllipse(PixelSet& set, const PixelBuffer& target, int left, int top, int right,
                int bottom) {
    if (right <= left || bottom <= top) {
        return;
    }
    // Centre and radii of the pixel box. With left 0 and right 5, cx is 2 and rx is 2, so column 0
    // gives u = -1 and both of its points fall on row cy. Sampling columns alone leaves gaps where
    // the curve is steep, and the row pass fills them.
    const double cx = (left + right - 1) / 2.0;
    const double cy = (top + bottom - 1) / 2.0;
    const double rx = (right - 1 - left) / 2.0;
    const double ry = (bottom - 1 - top) / 2.0;
    for (int x = std::max(left, 0); x <= std::min(right - 1, target.width - 1); ++x) {
        // A box one pixel wide or high has radius 0; u is then 0 instead of a division by zero.
        const double u = rx > 0.0 ? (x - cx) / rx : 0.0;
        const double dy = ry * std::sqrt(std::max(0.0, 1.0 - u * u));
        set.add(x, static_cast<int>(std::lround(cy - dy)));
        set.add(x, static_cast<int>(std::lround(cy + dy)));
    }
    for (int y = std::max(top, 0); y <= std::min(bottom - 1, target.height - 1); ++y) {
        const double v = ry > 0.0 ? (y - cy) / ry : 0.0;
        const double dx = rx * std::sqrt(std::max(0.0, 1.0 - v * v));
        set.add(static_cast<int>(std::lround(cx - dx)), y);
        set.add(static_cast<int>(std::lround(cx + dx)), y);
    }
}

// A square handle of 8 × 8 pixels around a vertex.
void addHandle(PixelSet& set, int sx, int sy) {
    // Covers sx - 4 to sx + 3, and the same for y.
    for (int y = sy - 4; y < sy + 4; ++y) {
        for (int x = sx - 4; x < sx + 4; ++x) {
            set.add(x, y);
        }
    }
}

// Maps linearly from the visible rectangle onto the paint rectangle; adding 0.5 before truncation
// rounds non-negative results. Example: x0 10, x1 20 and a paint width of 200 from left 0 give
// vertex x 12.5 → 2.5 × 20 + 0.5 = 50.5, so sx is 50.
void placeVertices(TrackType type, TrackList& list, const VisibleRect& v, const RECT& paint) {
    const double width = paint.right - paint.left;
    const double height = paint.bottom - paint.top;
    const double spanX = v.x1 - v.x0;
    const double spanY = v.y1 - v.y0;
    for (int i = 0; i < list.count; ++i) {
        TrackVertex& vertex = list.vertices[static_cast<size_t>(i)];
        vertex.sx = clientPosition((vertex.x - v.x0) * width / spanX + paint.left + 0.5);
        vertex.sy = clientPosition((vertex.y - v.y0) * height / spanY + paint.top + 0.5);
    }
    // Here the second vertex holds a size, not a point. Its client position is that of corner plus
    // size, mapped without the 0.5: corner x 12 and size x 3 in the example above land at 100.
    if (type == TrackTypeFixedRectangle) {
        const TrackVertex& corner = list.vertices[0];
        TrackVertex& size = list.vertices[1];
        size.sx = clientPosition((corner.x + size.x - v.x0) * width / spanX + paint.left);
        size.sy = clientPosition((corner.y + size.y - v.y0) * height / spanY + paint.top);
    }
}

// Vertices 0 and 1 span the box for rectangles, ellipses and lines; min and max make the box the
// same whichever corner comes first.
void drawShape(PixelSet& set, const PixelBuffer& target, TrackType type, const TrackList& list) {
    const TrackVertex& a = list.vertices[0];
    const TrackVertex& b = list.vertices[1];
    const int l = std::min(a.sx, b.sx);
    const int r = std::max(a.sx, b.sx);
    const int t = std::min(a.sy, b.sy);
    const int bottom = std::max(a.sy, b.sy);
    switch (type) {
        case TrackTypeFixedRectangle:
        case TrackTypeRectangle:
            addRectangle(set, target, l, t, r, bottom);
            break;
        case TrackTypeEllipse:
            // The box outline is inverted as a set of its own before the ellipse, so a pixel on
            // both shapes is flipped twice.
            addRectangle(set, target, l, t, r, bottom);
            set.invert();
            addEllipse(set, target, l, t, r, bottom);
            break;
        case TrackTypeLine:
            addLine(set, target, a.sx, a.sy, b.sx, b.sy);
            break;
        case TrackTypePolygon:
        case TrackTypePolyline:
            for (int i = 1; i < list.count; ++i) {
                const TrackVertex& from = list.vertices[static_cast<size_t>(i - 1)];
                const TrackVertex& to = list.vertices[static_cast<size_t>(i)];
                addLine(set, target, from.sx, from.sy, to.sx, to.sy);
            }
            // With two vertices a closing line would retrace the single edge, so the polygon is
            // closed only from three.
            if (type == TrackTypePolygon && list.count >= 3) {
                const TrackVertex& last = list.vertices[static_cast<size_t>(list.count - 1)];
                addLine(set, target, last.sx, last.sy, a.sx, a.sy);
            }
            break;
        default:
            break;
    }
    // Inverts what the switch gathered; for any other type the set is empty and nothing changes.
    set.invert();
}

// Point and fixed rectangle get one handle, rectangle and ellipse at most two, and every other
// type one per vertex.
int handleCount(TrackType type, int count) {
    switch (type) {
        case TrackTypePoint:
        case TrackTypeFixedRectangle:
            return std::min(count, 1);
        case TrackTypeEllipse:
        case TrackTypeRectangle:
            return std::min(count, 2);
        default:
            return count;
    }
}

}  // namespace

// Searches from the last vertex down, so among overlapping handles the one drawn last wins.
// int64_t keeps the difference from overflowing when a stored position is clamped far outside.
int TrackList::hitTest(int x, int y) const {
    for (int i = count - 1; i >= 0; --i) {
        const TrackVertex& v = vertices[static_cast<size_t>(i)];
        if (std::abs(int64_t{v.sx} - x) < 5 && std::abs(int64_t{v.sy} - y) < 5) {
            return i;
        }
    }
    return -1;
}

std::vector<double> TrackList::points() const {
    std::vector<double> result;
    result.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        result.push_back(vertices[static_cast<size_t>(i)].x);
        result.push_back(vertices[static_cast<size_t>(i)].y);
    }
    return result;
}

// The list is taken non-const because placeVertices writes each vertex's sx and sy.
void drawTrackOverlay(const PixelBuffer& target, TrackType type, TrackList& list,
                      const VisibleRect& visible, const RECT& paint) {
    if (!drawsTrackOverlay(type, list)) {
        return;
    }
    placeVertices(type, list, visible, paint);
    PixelSet set(target);
    drawShape(set, target, type, list);
    // Each handle inverts on its own, so overlapping handles show where they overlap.
    for (int i = 0; i < handleCount(type, list.count); ++i) {
        const TrackVertex& v = list.vertices[static_cast<size_t>(i)];
        addHandle(set, v.sx, v.sy);
        set.invert();
    }
}

}  // namespace quarvo::view
