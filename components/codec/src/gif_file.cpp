/*
 * Reads the block structure of a GIF without decoding any pixels: the signature, the logical
 * screen, an optional global colour table, then a loop over extension and image blocks. The loop
 * stops at the trailer, at an unknown byte, at cut data or at a cap. A Cursor walks the bytes.
 * Graphic control values that readExtension gathers apply to the next frame readFrame reads, and
 * are then reset. Frames record offsets into the bytes rather than copies, so the GifFile keeps
 * the source alive beside its span.
 */
#include "gif_file.h"

#include <algorithm>
#include <cstring>

#include "codec/image.h"

namespace codec {
namespace {

constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kGraphicControlLabel = 0xF9;

struct GraphicControl {
    uint8_t disposal = 0;
    int32_t transparentIndex = -1;
};

// Position over a byte span. byte, word and skip do no bounds check of their own, so each caller
// checks has() first.
class Cursor {
  public:
    Cursor(std::span<const uint8_t> bytes, size_t position) : bytes_(bytes), pos_(position) {}
    size_t position() const { return pos_; }
    // pos_ is compared first so that size minus pos_ cannot wrap after a skip has gone past the
    // end.
    bool has(size_t count) const { return pos_ <= bytes_.size() && bytes_.size() - pos_ >= count; }
    uint8_t byte() { return bytes_[pos_++]; }
    uint16_t word() {
        // Little-endian: the bytes 0x40 then 0x01 give 0x0140, which is 320.
        const uint16_t value = static_cast<uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
        pos_ += 2;
        return value;
    }
    const uint8_t* here() const { return bytes_.data() + pos_; }
    void skip(size_t count) { pos_ += count; }

  private:
    std::span<const uint8_t> bytes_;
    size_t pos_;
};

// The low three bits n give 2 << n entries of three bytes each: 0 gives 2 and 7 gives 256.
uint32_t tableEntries(uint8_t packedFlags) {
    return 2u << (packedFlags & 7u);
}

// Skips a chain of data sub-blocks up to and including its zero-length terminator.
// The first sub-block is handed to firstBlock when it is given. False when the chain is cut.
bool skipSubBlocks(Cursor& cursor, std::vector<uint8_t>* firstBlock = nullptr) {
    bool first = true;
    while (cursor.has(1)) {
        const uint8_t length = cursor.byte();
        if (length == 0) {
            return true;
        }
        // A length that runs past the data means the chain is cut.
        if (!cursor.has(length)) {
            return false;
        }
        if (first && firstBlock != nullptr) {
            firstBlock->assign(cursor.here(), cursor.here() + length);
        }
        first = false;
        cursor.skip(length);
    }
    return false;
}

// Reads the label and its sub-blocks. Only a graphic control block of at least four bytes changes
// control; any other extension is just skipped. Returns false when the data is cut.
bool readExtension(Cursor& cursor, GraphicControl& control) {
    if (!cursor.has(1)) {
        return false;
    }
    const uint8_t label = cursor.byte();
    std::vector<uint8_t> block;
    if (!skipSubBlocks(cursor, &block)) {
        return false;
    }
    if (label == kGraphicControlLabel && block.size() >= 4) {
        // Disposal is bits 2 to 4 of the packed byte, and bit 0 flags transparency, whose index is
        // the fourth byte. A packed byte of 0x09 gives disposal 2 with transparency on.
        control.disposal = static_cast<uint8_t>((block[0] >> 2) & 7);
        control.transparentIndex = (block[0] & 1) != 0 ? block[3] : -1;
    }
    return true;
}

bool readFrame(Cursor& cursor, const GraphicControl& control, GifFrameInfo& frame) {
    if (!cursor.has(9)) {
        return false;
    }
    frame.left = cursor.word();
    frame.top = cursor.word();
    frame.width = cursor.word();
    frame.height = cursor.word();
    const uint8_t flags = cursor.byte();
    frame.interlaced = (flags & 0x40) != 0;
    frame.disposal = control.disposal;
    frame.transparentIndex = control.transparentIndex;
    // Bit 0x80 flags a local colour table, which directly follows the nine-byte descriptor.
    if ((flags & 0x80) != 0) {
        frame.localPalette = {cursor.position(), tableEntries(flags)};
        if (!cursor.has(size_t{3} * frame.localPalette.count)) {
            return false;
        }
        cursor.skip(size_t{3} * frame.localPalette.count);
    }
    if (!cursor.has(1)) {
        return false;
    }
    // The frame counts only when its whole chain of data sub-blocks is present after this byte.
    frame.dataOffset = cursor.position();
    cursor.skip(1);  // LZW minimum code size, checked when the frame is decoded
    return skipSubBlocks(cursor);
}

}  // namespace

// Clamps each side to the screen; each sum adds two 16-bit values, so it fits in int32. On a
// screen 100 wide, a frame at left 90 and 20 wide gives x0 90 and x1 100, ten columns. A frame at
// left 120 gives x0 = x1 = 100, which is empty.
Rect visibleRect(const GifFile& file, const GifFrameInfo& frame) {
    Rect rect;
    rect.x0 = std::min(frame.left, file.screenWidth);
    rect.y0 = std::min(frame.top, file.screenHeight);
    rect.x1 = std::min(frame.left + frame.width, file.screenWidth);
    rect.y1 = std::min(frame.top + frame.height, file.screenHeight);
    return rect;
}

int64_t visibleArea(const GifFile& file, const GifFrameInfo& frame) {
    const Rect rect = visibleRect(file, frame);
    return rect.empty() ? 0 : int64_t{rect.x1 - rect.x0} * (rect.y1 - rect.y0);
}

bool hasGifSignature(const uint8_t* data, size_t size) {
    return size >= 6 && std::memcmp(data, "GIF8", 4) == 0 && (data[4] == '7' || data[4] == '9') &&
           data[5] == 'a';
}

std::shared_ptr<const GifBytes> holdBytes(std::vector<uint8_t> bytes) {
    class HeldBytes final : public GifBytes {
      public:
        explicit HeldBytes(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
        std::span<const uint8_t> bytes() const override { return bytes_; }
        // Bytes held in memory have no pages to give back, so release does nothing.
        void release(size_t, size_t) const override {}

      private:
        std::vector<uint8_t> bytes_;
    };
    return std::make_shared<const HeldBytes>(std::move(bytes));
}

std::optional<GifFile> parseGif(std::shared_ptr<const GifBytes> source) {
    if (!source) {
        return std::nullopt;
    }
    const std::span<const uint8_t> bytes = source->bytes();
    // Thirteen bytes cover the signature and the seven-byte screen descriptor, so the reads below
    // need no has() check.
    if (!hasGifSignature(bytes.data(), bytes.size()) || bytes.size() < 13) {
        return std::nullopt;
    }
    GifFile file;
    Cursor cursor(bytes, 6);
    file.screenWidth = cursor.word();
    file.screenHeight = cursor.word();
    const uint8_t flags = cursor.byte();
    cursor.skip(2);  // background colour index and aspect ratio: not used for display
    if (!fitsPixelCap(file.screenWidth, file.screenHeight)) {
        return std::nullopt;
    }
    if ((flags & 0x80) != 0) {
        file.globalPalette = {cursor.position(), tableEntries(flags)};
        if (!cursor.has(size_t{3} * file.globalPalette.count)) {
            return std::nullopt;
        }
        cursor.skip(size_t{3} * file.globalPalette.count);
    }
    // Gathers graphic control extensions until the next image descriptor. Resetting it after each
    // frame keeps one frame's transparency and disposal out of the next.
    GraphicControl control;
    int64_t composited = 0;
    while (cursor.has(1) && file.frames.size() < kMaxGifFrames) {
        const uint8_t introducer = cursor.byte();
        if (introducer == kExtensionIntroducer) {
            // A cut block ends the loop but keeps the frames already read, and the file is still
            // returned.
            if (!readExtension(cursor, control)) {
                break;
            }
        } else if (introducer == kImageSeparator) {
            GifFrameInfo frame;
            if (!readFrame(cursor, control, frame)) {
                break;
            }
            composited += visibleArea(file, frame);
            // The frame that takes the running area past the cap is not added, and reading stops
            // there.
            if (composited > kMaxCompositedPixels) {
                break;
            }
            file.frames.push_back(frame);
            control = GraphicControl{};
        } else {
            break;  // trailer, or bytes that start no block
        }
    }
    // The span points into the source's storage, which the stored source keeps alive.
    file.bytes = bytes;
    file.source = std::move(source);
    return file;
}

}  // namespace codec
