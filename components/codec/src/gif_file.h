// The structure of a GIF file: logical screen, palettes and where each frame's data lies.
// Pixel data is not decoded here; see gif_canvas.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace codec {

// Where a colour table lies in the file: count RGB triples starting at offset.
struct PaletteSpan {
    size_t offset = 0;
    uint32_t count = 0;  // 0: no table
};

struct GifFrameInfo {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool interlaced = false;
    int32_t transparentIndex = -1;  // -1: every index is drawn
    uint8_t disposal = 0;           // 0 to 7 as stored; 2 and 3 act, the rest leave the canvas
    PaletteSpan localPalette;
    size_t dataOffset = 0;  // offset of the LZW minimum code size byte
};

// The bytes of a GIF file: held in memory, or mapped from a file that cannot change.
class GifBytes {
  public:
    virtual ~GifBytes() = default;
    virtual std::span<const uint8_t> bytes() const = 0;
    // Lets go of the process's pages that hold [offset, offset + size) of mapped bytes, which
    // read the same again from the file when next read; bytes held in memory stay.
    virtual void release(size_t offset, size_t size) const = 0;
};

// GifBytes holding these bytes in memory.
std::shared_ptr<const GifBytes> holdBytes(std::vector<uint8_t> bytes);

struct GifFile {
    std::shared_ptr<const GifBytes> source;
    std::span<const uint8_t> bytes;  // the source's
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    PaletteSpan globalPalette;
    std::vector<GifFrameInfo> frames;  // complete frames only
};

// Most frames one file may list; later frames are ignored.
inline constexpr size_t kMaxGifFrames = 1000000;

// Most pixels the frames of one file may cover together (each frame's rectangle clipped to
// the logical screen); the frame that would go past this and all after it are ignored. It
// bounds the work of playing or seeking through any file to a few seconds, far above what
// real animations use (1000 frames of 1024 x 1024).
inline constexpr int64_t kMaxCompositedPixels = int64_t{1} << 30;

// A rectangle of the logical screen.
struct Rect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The frame's rectangle clipped to the logical screen.
Rect visibleRect(const GifFile& file, const GifFrameInfo& frame);

// Pixels of the frame's rectangle that lie on the logical screen.
int64_t visibleArea(const GifFile& file, const GifFrameInfo& frame);

// True when the bytes start with a GIF signature.
bool hasGifSignature(const uint8_t* data, size_t size);

// Reads the structure. Empty when the bytes are not a GIF or the logical screen is empty or
// larger than the pixel cap. A frame counts only when its descriptor, colour table and
// whole chain of data blocks are present; reading stops at the trailer, at the end of the
// data, at the first byte that starts no known block (as browsers do), or at the frame that
// would pass kMaxCompositedPixels.
std::optional<GifFile> parseGif(std::shared_ptr<const GifBytes> source);

}  // namespace codec
