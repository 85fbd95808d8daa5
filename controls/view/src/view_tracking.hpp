// The vertex list of the shape tracked with the mouse, its hit test and its overlay: the
// shape drawn in inverting ink with square handles over the window's picture.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "pixel_buffer.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "view_renderer.hpp"

namespace quarvo::view {

struct TrackVertex {
    double x = 0.0;  // display-image coordinates
    double y = 0.0;
    int sx = 0;  // client position as last drawn by the overlay
    int sy = 0;
};

inline constexpr int kMaxTrackVertices = 1024;

struct TrackList {
    std::array<TrackVertex, kMaxTrackVertices> vertices{};
    int count = 0;
    int dragged = -1;

    void clear() {
        count = 0;
        dragged = -1;
    }
    bool draggingValid() const { return dragged >= 0 && dragged < count; }
    // The last vertex whose handle lies within 4 pixels of (x, y); -1 when none.
    int hitTest(int x, int y) const;
    // All vertices as x0, y0, x1, y1 and so on.
    std::vector<double> points() const;
};

// Whether a value is one of the enumeration's members.
inline bool isTrackType(int32_t value) {
    return value >= TrackTypeNone && value <= TrackTypeFixedRectangle;
}

// Whether the overlay of a shape draws anything: a shape type and at least one vertex.
inline bool drawsTrackOverlay(TrackType type, const TrackList& list) {
    return list.count != 0 && type != TrackTypeNone && isTrackType(type);
}

// Computes each vertex's client position in the paint rectangle (stored in the list for the
// hit test) and inverts the shape and its handles in `target`.
void drawTrackOverlay(const PixelBuffer& target, TrackType type, TrackList& list,
                      const VisibleRect& visible, const RECT& paint);

}  // namespace quarvo::view
