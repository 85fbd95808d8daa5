// The view's software renderer: samples the visible part of the display image into a
// bottom-up pixel buffer, overlays the mask, fills the area around the image with the
// background style and draws the image border and the window frame. The control's window
// and GetScreen both show what these functions make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "pixel_buffer.hpp"
#include "quarvo/ImageViewLib.hpp"

namespace quarvo::view {

// The display-image rectangle shown in the window.
struct VisibleRect {
    double x0 = 0.0;
    double y0 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
};

// The image the view shows: 4 bytes per pixel, rows in bottom-up order; the mask has one
// byte per pixel in the same order (non-zero is masked). Pixels may be null.
struct DisplayImage {
    const uint8_t* pixels = nullptr;
    const uint8_t* mask = nullptr;
    int width = 0;
    int height = 0;
};

// What the renderer reads of the control's properties, colours already translated.
struct ViewLook {
    double zoom = 1.0;
    double centerX = 0.0;
    double centerY = 0.0;
    bool showBorder = true;
    WindowStyle windowStyle = WindowStyleClient;
    MaskStyle maskStyle = MaskStyleDotsDense;
    BackStyle backStyle = BackStyleSolid;
    COLORREF maskColor = 0x0000FF;
    COLORREF backColor = 0;

    bool operator==(const ViewLook&) const = default;
};

inline constexpr int kRenderOk = 0;
inline constexpr int kRenderBadArguments = 3;

// The visible rectangle of a window of the given size around the centre. Nothing when the
// size is 0 or when the rectangle is not finite or has no extent (a zoom so large or so
// small, or a centre so far out, that doubles can no longer tell its edges apart).
std::optional<VisibleRect> visibleRect(double centerX, double centerY, double zoom, int width,
                                       int height);

// Bytes per row of a rendering: 32-bit padded rows for 3 bytes per pixel, 4 × width for 4.
size_t renderStride(int width, int bytesPerPixel);

// Renders a w × h area (bytesPerPixel 3 or 4; the fourth byte is never written) into `buf`,
// which holds renderStride(w, bpp) × h bytes. The visible rectangle comes from the window
// size `viewWidth` × `viewHeight`. Returns kRenderBadArguments when the buffer is missing or
// w or h is not positive.
int renderView(const DisplayImage& image, const ViewLook& look, int viewWidth, int viewHeight,
               int w, int h, int bytesPerPixel, uint8_t* buf);

// renderView into a buffer of either row order and any stride: bytes 0 to 2 of every pixel
// (for BackStyleNone too); the fourth byte and the bytes between rows are left as they are.
int renderViewInto(const DisplayImage& image, const ViewLook& look, int viewWidth, int viewHeight,
                   const PixelBuffer& target);

// Fills the whole buffer with one colour.
void fillSolid(const PixelBuffer& target, COLORREF color);

// Draws the 3D frame of a window style around the buffer's edge; nothing for
// WindowStyleNormal or an unknown style.
void drawWindowFrame(const PixelBuffer& target, int32_t style);

// Light and dark background colours: each channel plus or minus 16, kept in 0 to 255.
COLORREF lighterColor(COLORREF color);
COLORREF darkerColor(COLORREF color);

// Whether cell (column, row) of fill pattern k (0 to 11) is set; rows and columns wrap.
bool patternCell(int k, int column, int row);

}  // namespace quarvo::view
