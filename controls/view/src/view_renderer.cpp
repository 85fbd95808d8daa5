/*
 * Renders the visible part of a display image into a pixel buffer of 3 or 4 bytes per pixel. Each
 * output column is mapped once to an image column and its neighbours, and each output row is
 * mapped as it is drawn. A row is then filled from image pixels, a background colour or pattern,
 * or image pixels blended with the mask colour. renderView wraps a caller's bottom-up buffer and
 * passes it to renderViewInto, which finds the visible rectangle, renders the pixels, draws the
 * image border if asked and draws the window frame last, so the frame lies over everything. The 8
 * x 8 patterns are built at compile time.
 */
#include "view_renderer.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvo::view {

namespace {

// One row of a pattern as eight cells, cell 0 first; bit j of the result is cell j.
constexpr uint8_t patternRow(std::string_view cells) {
    // Needs at least 8 characters; "10001000" sets bits 0 and 4, giving 0x11.
    uint8_t bits = 0;
    for (size_t j = 0; j < 8; ++j) {
        if (cells[j] == '1') {
            bits = static_cast<uint8_t>(bits | (1u << j));
        }
    }
    return bits;
}

// Row k serves mask style kFirstMaskPattern + k and back style kFirstBackPattern + k, so both
// enums must list their patterns in this order from Dots to Thatches.
constexpr std::array<std::array<std::string_view, 8>, 12> kPatternText = {{
    {"10001000", "00000000", "00000000", "00000000", "10001000", "00000000", "00000000",
     "00000000"},  // dots
    {"10101010", "00000000", "10101010", "00000000", "10101010", "00000000", "10101010",
     "00000000"},  // dense dots
    {"11111111", "10001000", "10001000", "10001000", "11111111", "10001000", "10001000",
     "10001000"},  // grid
    {"10000001", "01000010", "00100100", "00011000", "00011000", "00100100", "01000010",
     "10000001"},  // rotated grid
    {"10001000", "10001000", "10001000", "10001000", "10001000", "10001000", "10001000",
     "10001000"},  // vertical lines
    {"11111111", "00000000", "00000000", "00000000", "11111111", "00000000", "00000000",
     "00000000"},  // horizontal lines
    {"00010000", "00100000", "01000000", "10000000", "00000001", "00000010", "00000100",
     "00001000"},  // diagonal lines
    {"00001000", "00000100", "00000010", "00000001", "10000000", "01000000", "00100000",
     "00010000"},  // rotated diagonal lines
    {"11110000", "11110000", "11110000", "11110000", "00001111", "00001111", "00001111",
     "00001111"},  // chess board
    {"10000000", "01000000", "00100000", "00000000", "00000010", "00000100", "00001000",
     "00000000"},  // dashes
    {"00010100", "00001100", "11001000", "01111001", "10011110", "00010011", "00110000",
     "00101000"},  // spinner
    {"11111000", "01110100", "00100010", "01000111", "10001111", "00010111", "00100010",
     "01110001"},  // thatches
}};

constexpr std::array<std::array<uint8_t, 8>, 12> makePatterns() {
    std::array<std::array<uint8_t, 8>, 12> patterns{};
    for (size_t k = 0; k < patterns.size(); ++k) {
        for (size_t row = 0; row < 8; ++row) {
            patterns[k][row] = patternRow(kPatternText[k][row]);
        }
    }
    return patterns;
}

constexpr auto kPatterns = makePatterns();
constexpr int kFirstMaskPattern = MaskStyleDots;
constexpr int kFirstBackPattern = BackStyleDots;

// The index that a sample position falls on, or -1 outside 0 to size - 1.
int indexInside(double position, int size) {
    // 3.7 with size 5 gives 3; 5.0 or -0.2 gives -1. Callers floor the position first.
    return position >= 0.0 && position < static_cast<double>(size) ? static_cast<int>(position)
                                                                   : -1;
}

// A neighbour sample of the edge test: truncated toward zero; outside the image it is
// replaced by the sample itself.
int neighbourIndex(double position, int size, int self) {
    // Truncation puts -0.5 in column 0, so a neighbour just past the left edge still counts; a
    // neighbour farther out is the pixel itself, so lying on the image's edge alone never makes a
    // mask edge.
    const double truncated = std::trunc(position);
    return truncated >= 0.0 && truncated <= static_cast<double>(size - 1)
               ? static_cast<int>(truncated)
               : self;
}

// The display row (buffer order) for display y, or -1 outside.
int rowInside(double y, int height) {
    const int line = indexInside(std::floor(y), height);
    return line < 0 ? -1 : height - line - 1;
}

int neighbourRow(double y, int height, int self) {
    const double row = static_cast<double>(height) - std::trunc(y) - 1.0;
    return row >= 0.0 && row <= static_cast<double>(height - 1) ? static_cast<int>(row) : self;
}

// left and right are the neighbour columns for the edge test and are set only when col >= 0.
struct ColumnSample {
    int col = -1;  // -1: outside the image
    int left = 0;
    int right = 0;
    int run = 0;  // how many columns from this one on show consecutive image columns
};

struct RowSample {
    int row = -1;
    int up = 0;
    int down = 0;
};

struct Colors {
    uint8_t maskB, maskG, maskR;
    COLORREF back, light, dark;
};

// Averages each channel with the mask colour, so 200 and 100 give 150; the sum is taken in int, so
// it cannot wrap before the shift.
inline void blend(uint8_t* pixel, const Colors& colors) {
    pixel[0] = static_cast<uint8_t>((pixel[0] + colors.maskB) >> 1);
    pixel[1] = static_cast<uint8_t>((pixel[1] + colors.maskG) >> 1);
    pixel[2] = static_cast<uint8_t>((pixel[2] + colors.maskR) >> 1);
}

// A masked pixel is an edge when any mask byte in its 3 x 3 neighbourhood is zero; rows are buffer
// rows of width bytes each.
bool isEdge(const uint8_t* mask, int width, const RowSample& r, const ColumnSample& c) {
    for (int row : {r.up, r.row, r.down}) {
        const uint8_t* line = mask + static_cast<size_t>(row) * static_cast<size_t>(width);
        if (line[c.left] == 0 || line[c.col] == 0 || line[c.right] == 0) {
            return true;
        }
    }
    return false;
}

// The background colours of one buffer row, indexed by column mod 8.
std::array<COLORREF, 8> backgroundRow(BackStyle style, const Colors& colors, int row) {
    std::array<COLORREF, 8> row8{};
    for (int j = 0; j < 8; ++j) {
        // Solid uses the back colour, pattern styles use the darker colour on set cells and the
        // lighter colour elsewhere, and any other style uses the lighter colour.
        if (style == BackStyleSolid) {
            row8[j] = colors.back;
        } else if (style >= BackStyleDots && style <= BackStyleThatches) {
            row8[j] = patternCell(style - kFirstBackPattern, j, row) ? colors.dark : colors.light;
        } else {
            row8[j] = colors.light;
        }
    }
    return row8;
}

struct Sampling {
    std::vector<ColumnSample> columns;
    double y1 = 0.0;
    double stepY = 0.0;
};

// stepX divides by w - 1 so the first and last columns sample x0 and x1 exactly: x0 = 0, x1 = 9
// and w = 10 sample 0 to 9; a single column samples x0 alone.
Sampling sampleColumns(const VisibleRect& rect, const DisplayImage& image, int w, int h) {
    Sampling s;
    s.columns.resize(static_cast<size_t>(w));
    const double stepX = w > 1 ? (rect.x1 - rect.x0) / (w - 1) : 0.0;
    s.stepY = h > 1 ? (rect.y1 - rect.y0) / (h - 1) : 0.0;
    s.y1 = rect.y1;
    double xx = rect.x0;
    for (ColumnSample& c : s.columns) {
        c.col = indexInside(std::floor(xx), image.width);
        if (c.col >= 0) {
            c.left = neighbourIndex(xx - stepX, image.width, c.col);
            c.right = neighbourIndex(xx + stepX, image.width, c.col);
        }
        xx += stepX;
    }
    // Runs are built from the right so each column extends the next one's: image columns 4, 5, 6
    // followed by an outside column give runs 3, 2, 1, 0.
    for (size_t j = s.columns.size(); j-- > 0;) {
        ColumnSample& c = s.columns[j];
        const bool continued =
            j + 1 < s.columns.size() && c.col >= 0 && s.columns[j + 1].col == c.col + 1;
        c.run = continued ? s.columns[j + 1].run + 1 : (c.col >= 0 ? 1 : 0);
    }
    return s;
}

// Bytes 0 to 2 of a pixel as they lie in memory (blue lowest) for a COLORREF 0x00BBGGRR.
uint32_t pixelBytesOf(COLORREF color) {
    // 0x00FF8000 gives 0x000080FF, stored on a little-endian host as bytes FF, 80, 00: blue,
    // green, red.
    return (color >> 16 & 0xFFu) | (color & 0xFF00u) | (color & 0xFFu) << 16;
}

// Writes bytes 0 to 2 of a pixel from the low 24 bits of `bgr`; a fourth byte stays as it is.
template <int Bpp>
void storePixelBytes(uint8_t* out, uint32_t bgr) {
    // The fourth byte is kept, such as the opaque byte that writableCache filled the cache with.
    if constexpr (Bpp == 4) {
        uint32_t pixel;
        std::memcpy(&pixel, out, 4);
        pixel = (pixel & 0xFF000000u) | (bgr & 0x00FFFFFFu);
        std::memcpy(out, &pixel, 4);
    } else {
        out[0] = static_cast<uint8_t>(bgr);
        out[1] = static_cast<uint8_t>(bgr >> 8);
        out[2] = static_cast<uint8_t>(bgr >> 16);
    }
}

// Bytes 0 to 2 of `count` consecutive source pixels into consecutive output pixels.
template <int Bpp>
void copyPixelRun(uint8_t* out, const uint8_t* source, size_t count) {
    size_t k = 0;
#if defined(__SSE2__)
    // Four pixels per step: the 0x00FFFFFF mask takes the colour bytes from the source and keeps
    // the target's fourth byte. The remainder, and every 3-byte output, goes through the loop
    // below. The source always has 4 bytes per pixel.
    if constexpr (Bpp == 4) {
        const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
        for (; k + 4 <= count; k += 4) {
            auto* target = reinterpret_cast<__m128i*>(out + 4 * k);
            const __m128i fresh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * k));
            _mm_storeu_si128(target,
                             _mm_or_si128(_mm_and_si128(colour, fresh),
                                          _mm_andnot_si128(colour, _mm_loadu_si128(target))));
        }
    }
#endif
    for (; k < count; ++k) {
        uint32_t bgr;
        std::memcpy(&bgr, source + 4 * k, 4);
        storePixelBytes<Bpp>(out + Bpp * k, bgr);
    }
}

// A row without mask: each pixel is its sample's colour or the background; runs of
// consecutive image columns (a zoom near 1) are copied together.
template <int Bpp>
void renderUnmaskedRow(uint8_t* out, const uint8_t* source,
                       const std::vector<ColumnSample>& columns,
                       const std::array<COLORREF, 8>& background) {
    // Background bytes are converted once per row; a row outside the image, where source is null,
    // is all background.
    std::array<uint32_t, 8> backgroundBytes;
    for (size_t k = 0; k < 8; ++k) {
        backgroundBytes[k] = pixelBytesOf(background[k]);
    }
    const size_t w = columns.size();
    size_t j = 0;
    while (j < w) {
        const ColumnSample& c = columns[j];
        if (source != nullptr && c.col >= 0) {
            // A run of n copies n pixels in one call and skips n columns; run is at least 1
            // whenever col >= 0, so the loop always advances.
            const auto run = static_cast<size_t>(c.run);
            copyPixelRun<Bpp>(out + Bpp * j, source + static_cast<size_t>(c.col) * 4, run);
            j += run;
        } else {
            storePixelBytes<Bpp>(out + Bpp * j, backgroundBytes[j & 7]);
            ++j;
        }
    }
}

template <int Bpp>
void renderRow(uint8_t* out, const DisplayImage& image, const ViewLook& look, const Colors& colors,
               const std::vector<ColumnSample>& columns, const RowSample& r, int bufferRow) {
    const std::array<COLORREF, 8> background = backgroundRow(look.backStyle, colors, bufferRow);
    const int w = static_cast<int>(columns.size());
    // Image rows are packed at width * 4 bytes with no padding; the mask has one byte per pixel.
    const uint8_t* source = r.row >= 0 ? image.pixels + static_cast<size_t>(r.row) *
                                                            static_cast<size_t>(image.width) * 4
                                       : nullptr;
    const uint8_t* maskRow =
        r.row >= 0 && image.mask != nullptr
            ? image.mask + static_cast<size_t>(r.row) * static_cast<size_t>(image.width)
            : nullptr;
    // The pattern row is chosen by the output row, so patterns stay fixed to the window while the
    // image scrolls; a style outside the pattern range gets no bits.
    const uint8_t patternBits =
        look.maskStyle >= kFirstMaskPattern && look.maskStyle <= MaskStyleThatches
            ? kPatterns[static_cast<size_t>(look.maskStyle - kFirstMaskPattern)]
                       [static_cast<size_t>(bufferRow & 7)]
            : uint8_t{0};
    if (maskRow == nullptr) {
        renderUnmaskedRow<Bpp>(out, source, columns, background);
        return;
    }
    for (int j = 0; j < w; ++j, out += Bpp) {
        const ColumnSample& c = columns[static_cast<size_t>(j)];
        if (source == nullptr || c.col < 0) {
            putColor(out, background[static_cast<size_t>(j & 7)]);
            continue;
        }
        const uint8_t* pixel = source + static_cast<size_t>(c.col) * 4;
        out[0] = pixel[0];
        out[1] = pixel[1];
        out[2] = pixel[2];
        if (maskRow == nullptr || maskRow[c.col] == 0 || look.maskStyle == MaskStyleHidden) {
            continue;
        }
        // Solid blends every masked pixel, and a pattern blends only where its bit for output
        // column j mod 8 is set; any style but Hidden also blends mask edges.
        if (look.maskStyle == MaskStyleSolid || ((patternBits >> (j & 7)) & 1u) != 0 ||
            isEdge(image.mask, image.width, r, c)) {
            blend(out, colors);
        }
    }
}

template <int Bpp>
void renderPixels(const DisplayImage& image, const ViewLook& look, const Colors& colors,
                  const std::optional<VisibleRect>& rect, const PixelBuffer& target) {
    const int w = target.width;
    const int h = target.height;
    // Without a visible rectangle or image pixels every column is outside, so the whole target
    // gets the background.
    const bool sampled =
        rect.has_value() && image.pixels != nullptr && image.width > 0 && image.height > 0;
    Sampling s;
    if (sampled) {
        s = sampleColumns(*rect, image, w, h);
    } else {
        s.columns.assign(static_cast<size_t>(w), ColumnSample{});
    }
    // yy runs from y1 down by stepY while output lines run from the bottom up, so the top line
    // samples y0 and the bottom line samples y1.
    double yy = s.y1;
    for (int i = 0; i < h; ++i) {
        RowSample r;
        if (sampled) {
            r.row = rowInside(yy, image.height);
            if (r.row >= 0) {
                r.up = neighbourRow(yy - s.stepY, image.height, r.row);
                r.down = neighbourRow(yy + s.stepY, image.height, r.row);
            }
        }
        // Buffer row i counts from the bottom line of the window.
        renderRow<Bpp>(target.at(0, h - 1 - i), image, look, colors, s.columns, r, i);
        yy -= s.stepY;
    }
}

// A border position in pixels, kept within one step outside the area so that it converts
// to int safely and still lies outside when it did.
int borderPosition(double position, int size) {
    // -1e12 gives -1 and 1e12 gives size, both rejected by contains, without an int overflow.
    return static_cast<int>(std::clamp(std::floor(position), -1.0, static_cast<double>(size)));
}

void drawImageBorder(const PixelBuffer& target, const VisibleRect& rect,
                     const DisplayImage& image) {
    const int w = target.width;
    const int h = target.height;
    const double spanX = rect.x1 - rect.x0;
    const double spanY = rect.y1 - rect.y0;
    // Image edges 0 and width are mapped to window columns: x0 = -10, x1 = 90, w = 200 and an
    // image 50 wide give columns 20 and 120.
    const double lcD = w * (0.0 - rect.x0) / spanX;
    const double rcD = (image.width - rect.x0) * w / spanX;
    const double tlD = h * (0.0 - rect.y0) / spanY;
    const double blD = (image.height - rect.y0) * h / spanY;
    if (!std::isfinite(lcD) || !std::isfinite(rcD) || !std::isfinite(tlD) || !std::isfinite(blD)) {
        return;
    }
    const int lc = borderPosition(lcD, w);
    const int rc = borderPosition(rcD, w);
    const int tl = borderPosition(tlD, h);
    const int bl = borderPosition(blD, h);
    auto black = [&](int x, int line) {
        if (target.contains(x, line)) {
            putColor(target.at(x, line), 0);
        }
    };
    // Sides outside the window are skipped pixel by pixel, so a partly visible image shows only
    // its visible sides.
    for (int t = std::max(tl, 0); t <= std::min(bl, h - 1); ++t) {
        black(lc, t);
        black(rc, t);
    }
    for (int x = std::max(lc, 0); x <= std::min(rc, w - 1); ++x) {
        black(x, tl);
        black(x, bl);
    }
}

struct FrameColors {
    int outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
};

std::optional<FrameColors> frameColors(int32_t style) {
    // Modal puts light colours top-left and dark colours bottom-right, Client the reverse, and
    // Static alternates shadow and highlight; other styles draw no frame.
    switch (style) {
        case WindowStyleModal:
            return FrameColors{COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW,
                               COLOR_BTNSHADOW};
        case WindowStyleClient:
            return FrameColors{COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT,
                               COLOR_3DLIGHT};
        case WindowStyleStatic:
            return FrameColors{COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW,
                               COLOR_BTNHIGHLIGHT};
        default:
            return std::nullopt;
    }
}

void paintColumn(const PixelBuffer& target, int x, COLORREF color) {
    // An out-of-range column is ignored, so frames on targets one or two pixels wide stay in
    // bounds.
    if (x < 0 || x >= target.width) {
        return;
    }
    for (int line = 0; line < target.height; ++line) {
        putColor(target.at(x, line), color);
    }
}

void paintLine(const PixelBuffer& target, int line, int from, int to, COLORREF color) {
    if (line < 0 || line >= target.height) {
        return;
    }
    for (int x = std::max(from, 0); x <= std::min(to, target.width - 1); ++x) {
        putColor(target.at(x, line), color);
    }
}

}  // namespace

bool patternCell(int k, int column, int row) {
    // k must be 0 to 11; column and row wrap every 8.
    return ((kPatterns[static_cast<size_t>(k)][static_cast<size_t>(row & 7)] >> (column & 7)) &
            1u) != 0;
}

COLORREF lighterColor(COLORREF color) {
    COLORREF result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        // Each channel rises by 16, capped at 255: 0x00F08010 becomes 0x00FF9020; the top byte is
        // dropped.
        const unsigned channel = std::min((color >> shift & 0xFFu) + 16u, 255u);
        result |= channel << shift;
    }
    return result;
}

COLORREF darkerColor(COLORREF color) {
    COLORREF result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned channel = color >> shift & 0xFFu;
        // Each channel falls by 16, stopping at 0, so a channel of 16 or below gives 0.
        result |= (channel > 16u ? channel - 16u : 0u) << shift;
    }
    return result;
}

std::optional<VisibleRect> visibleRect(double centerX, double centerY, double zoom, int width,
                                       int height) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    VisibleRect r;
    // Half the window lies on each side of the centre, in image units: centre (100, 50), zoom 2
    // and a 200 x 100 window give x 50 to 150 and y 25 to 75.
    r.x0 = centerX - width * 0.5 / zoom;
    r.x1 = centerX + width * 0.5 / zoom;
    r.y0 = centerY - height * 0.5 / zoom;
    r.y1 = centerY + height * 0.5 / zoom;
    const bool finite =
        std::isfinite(r.x0) && std::isfinite(r.x1) && std::isfinite(r.y0) && std::isfinite(r.y1);
    // Zoom 0 gives infinities, a negative zoom reverses the edges and NaN fails every comparison;
    // each of these yields no rectangle.
    if (!finite || !(r.x1 > r.x0) || !(r.y1 > r.y0) || !std::isfinite(r.x1 - r.x0) ||
        !std::isfinite(r.y1 - r.y0)) {
        return std::nullopt;
    }
    return r;
}

size_t renderStride(int width, int bytesPerPixel) {
    const size_t w = static_cast<size_t>(std::max(width, 0));
    // 3-byte rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and gets 16; 4-byte
    // rows need no padding.
    return bytesPerPixel == 3 ? (w * 24 + 31) / 32 * 4 : w * 4;
}

int renderView(const DisplayImage& image, const ViewLook& look, int viewWidth, int viewHeight,
               int w, int h, int bytesPerPixel, uint8_t* buf) {
    if (buf == nullptr || w <= 0 || h <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return kRenderBadArguments;
    }
    const size_t stride = renderStride(w, bytesPerPixel);
    // BackStyleNone clears the whole buffer, stride * h bytes, which the caller's buffer must
    // hold.
    if (look.backStyle == BackStyleNone) {
        std::memset(buf, 0, stride * static_cast<size_t>(h));
    }
    const PixelBuffer target{buf, static_cast<ptrdiff_t>(stride), w, h, bytesPerPixel, true};
    return renderViewInto(image, look, viewWidth, viewHeight, target);
}

int renderViewInto(const DisplayImage& image, const ViewLook& look, int viewWidth, int viewHeight,
                   const PixelBuffer& target) {
    const int w = target.width;
    const int h = target.height;
    const int bytesPerPixel = target.bytesPerPixel;
    if (target.data == nullptr || w <= 0 || h <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        return kRenderBadArguments;
    }
    Colors colors{};
    // The mask colour is split into bytes once, for blend.
    colors.maskB = static_cast<uint8_t>(look.maskColor >> 16 & 0xFF);
    colors.maskG = static_cast<uint8_t>(look.maskColor >> 8 & 0xFF);
    colors.maskR = static_cast<uint8_t>(look.maskColor & 0xFF);
    colors.back = look.backColor;
    colors.light = lighterColor(look.backColor);
    colors.dark = darkerColor(look.backColor);
    // Without a window size the rendering's own size stands for it.
    const std::optional<VisibleRect> rect =
        visibleRect(look.centerX, look.centerY, look.zoom, viewWidth > 0 ? viewWidth : w,
                    viewHeight > 0 ? viewHeight : h);
    if (bytesPerPixel == 3) {
        renderPixels<3>(image, look, colors, rect, target);
    } else {
        renderPixels<4>(image, look, colors, rect, target);
    }
    if (look.showBorder && rect.has_value()) {
        drawImageBorder(target, *rect, image);
    }
    drawWindowFrame(target, look.windowStyle);
    return kRenderOk;
}

void fillSolid(const PixelBuffer& target, COLORREF color) {
    for (int line = 0; line < target.height; ++line) {
        uint8_t* pixel = target.at(0, line);
        // Each line is walked from its first pixel by bytesPerPixel, so row padding is never
        // touched.
        for (int x = 0; x < target.width; ++x, pixel += target.bytesPerPixel) {
            putColor(pixel, color);
        }
    }
}

void drawWindowFrame(const PixelBuffer& target, int32_t style) {
    const std::optional<FrameColors> frame = frameColors(style);
    if (!frame.has_value()) {
        return;
    }
    const int w = target.width;
    const int h = target.height;
    // Columns are painted full height, then the lines over them, so the top edge wins at the
    // top-right corner and the bottom edge at the bottom-left: on a 4 x 4 target, pixel (3, 0)
    // gets outerTopLeft.
    paintColumn(target, 0, GetSysColor(frame->outerTopLeft));
    paintColumn(target, 1, GetSysColor(frame->innerTopLeft));
    paintColumn(target, w - 2, GetSysColor(frame->innerBottomRight));
    paintColumn(target, w - 1, GetSysColor(frame->outerBottomRight));
    paintLine(target, 0, 0, w - 1, GetSysColor(frame->outerTopLeft));
    paintLine(target, h - 1, 0, w - 1, GetSysColor(frame->outerBottomRight));
    paintLine(target, 1, 1, w - 2, GetSysColor(frame->innerTopLeft));
    paintLine(target, h - 2, 1, w - 2, GetSysColor(frame->innerBottomRight));
}

}  // namespace quarvo::view
