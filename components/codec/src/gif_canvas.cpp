#include "gif_canvas.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "gif_lzw.h"

namespace codec {

static_assert(std::endian::native == std::endian::little,
              "pixels are packed for little-endian byte order");

namespace {

using Palette = std::array<Pixel, 256>;

// The most canvases a file keeps for seeking, and the fewest it may keep (frame 0 counted as
// one): a seek then draws at most an eighth of a small file's frames and a third of a large
// one's.
constexpr size_t kMostCheckpoints = 8;
constexpr size_t kFewestCheckpoints = 3;

Pixel packRgb(uint8_t r, uint8_t g, uint8_t b) {
    return kOpaqueBlack | (Pixel{r} << 16) | (Pixel{g} << 8) | Pixel{b};
}

// Local table, else global table, else a grey ramp (index i shows grey level i). Entries
// past the table's end show opaque black.
Palette paletteFor(const GifFile& file, const GifFrameInfo& frame) {
    Palette palette;
    palette.fill(kOpaqueBlack);
    const PaletteSpan span =
        frame.localPalette.count != 0 ? frame.localPalette : file.globalPalette;
    if (span.count == 0) {
        for (uint32_t i = 0; i < 256; ++i) {
            const auto level = static_cast<uint8_t>(i);
            palette[i] = packRgb(level, level, level);
        }
        return palette;
    }
    const uint8_t* rgb = file.bytes.data() + span.offset;
    for (uint32_t i = 0; i < std::min<uint32_t>(span.count, 256); ++i) {
        palette[i] = packRgb(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
    return palette;
}

// Row of the frame that the n-th decoded line fills.
class RowOrder {
  public:
    RowOrder(int32_t height, bool interlaced) : height_(height), interlaced_(interlaced) {}
    int32_t row() const { return row_; }
    void advance() {
        if (!interlaced_) {
            ++row_;
            return;
        }
        static constexpr std::array<int32_t, 4> kStart{0, 4, 2, 1};
        static constexpr std::array<int32_t, 4> kStep{8, 8, 4, 2};
        row_ += kStep[pass_];
        while (row_ >= height_ && pass_ < 3) {
            ++pass_;
            row_ = kStart[pass_];
        }
    }

  private:
    int32_t height_;
    bool interlaced_;
    int32_t row_ = 0;
    size_t pass_ = 0;
};

void drawRow(const uint8_t* indices, const Palette& palette, int32_t transparent, Pixel* target,
             int32_t count) {
    if (transparent < 0) {
        for (int32_t x = 0; x < count; ++x) {
            target[x] = palette[indices[x]];
        }
        return;
    }
    for (int32_t x = 0; x < count; ++x) {
        const uint8_t index = indices[x];
        if (index != transparent) {
            target[x] = palette[index];
        }
    }
}

void fillRect(Canvas& canvas, const Rect& rect, Pixel value) {
    for (int32_t y = rect.y0; y < rect.y1; ++y) {
        Pixel* row = canvas.pixels.data() + static_cast<size_t>(y) * canvas.width;
        std::fill(row + rect.x0, row + rect.x1, value);
    }
}

// Copies the rectangle into saved, reusing its memory: a fresh block for every frame
// would cost page faults over the whole rectangle each time.
void copyRect(const Canvas& canvas, const Rect& rect, std::vector<Pixel>& saved) {
    const size_t width = static_cast<size_t>(rect.x1 - rect.x0);
    saved.resize(width * static_cast<size_t>(rect.y1 - rect.y0));
    for (int32_t y = rect.y0; y < rect.y1; ++y) {
        const Pixel* row = canvas.pixels.data() + static_cast<size_t>(y) * canvas.width;
        std::memcpy(saved.data() + static_cast<size_t>(y - rect.y0) * width, row + rect.x0,
                    width * sizeof(Pixel));
    }
}

void pasteRect(Canvas& canvas, const Rect& rect, const std::vector<Pixel>& saved) {
    const size_t width = static_cast<size_t>(rect.x1 - rect.x0);
    for (int32_t y = rect.y0; y < rect.y1; ++y) {
        Pixel* row = canvas.pixels.data() + static_cast<size_t>(y) * canvas.width;
        std::memcpy(row + rect.x0, saved.data() + static_cast<size_t>(y - rect.y0) * width,
                    width * sizeof(Pixel));
    }
}

}  // namespace

void drawFrame(const GifFile& file, size_t index, Canvas& canvas) {
    const GifFrameInfo& frame = file.frames[index];
    const Rect rect = visibleRect(file, frame);
    if (rect.empty()) {
        return;
    }
    const Palette palette = paletteFor(file, frame);
    GifLzwDecoder decoder(file.bytes, frame.dataOffset);
    std::vector<uint8_t> line(static_cast<size_t>(frame.width));
    const int32_t firstRow = rect.y0 - frame.top;
    const int32_t endRow = rect.y1 - frame.top;
    const int32_t skipLeft = rect.x0 - frame.left;
    int32_t rowsLeft = endRow - firstRow;
    RowOrder order(frame.height, frame.interlaced);
    for (int32_t n = 0; n < frame.height && rowsLeft > 0; ++n, order.advance()) {
        if (decoder.read(line.data(), line.size()) != line.size()) {
            break;  // the data ends early: rows not reached keep what was there
        }
        const int32_t row = order.row();
        if (row < firstRow || row >= endRow) {
            continue;
        }
        Pixel* target =
            canvas.pixels.data() + static_cast<size_t>(frame.top + row) * canvas.width + rect.x0;
        drawRow(line.data() + skipLeft, palette, frame.transparentIndex, target, rect.x1 - rect.x0);
        --rowsLeft;
    }
    // Drawn again only after a seek: the frame's data need not stay in this process.
    file.source->release(frame.dataOffset, decoder.position() - frame.dataOffset);
}

void copyBottomUp(const std::vector<Pixel>& pixels, int32_t width, int32_t height, uint8_t* out) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(out + static_cast<size_t>(height - 1 - y) * rowBytes,
                    pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width), rowBytes);
    }
}

Image toImage(const Canvas& canvas) {
    Image image;
    image.width = canvas.width;
    image.height = canvas.height;
    image.bgra.resize(static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height) * 4);
    copyBottomUp(canvas.pixels, canvas.width, canvas.height, image.bgra.data());
    return image;
}

GifAnimator::GifAnimator(std::shared_ptr<const GifFile> file, size_t checkpointBudget)
    : file_(std::move(file)) {
    canvas_.width = file_->screenWidth;
    canvas_.height = file_->screenHeight;
    const size_t canvasBytes =
        static_cast<size_t>(canvas_.width) * static_cast<size_t>(canvas_.height) * sizeof(Pixel);
    // Saved canvases are bounded in number as well as in bytes, so a long file takes no more
    // memory than a short one; a seek then draws at most one spacing of frames.
    const size_t affordable =
        std::clamp<size_t>(checkpointBudget / canvasBytes, kFewestCheckpoints, kMostCheckpoints);
    // Every checkpoint costs a canvas copy while playing; at least 8 frames apart keeps
    // that small next to drawing the frames.
    spacing_ = std::max<size_t>(8, (file_->frames.size() + affordable - 1) / affordable);
}

void GifAnimator::startOver() {
    canvas_.pixels.assign(static_cast<size_t>(canvas_.width) * static_cast<size_t>(canvas_.height),
                          kOpaqueBlack);
    current_ = -1;
    currentDisposed_ = false;
    beforeCurrent_.clear();
}

void GifAnimator::restoreCheckpoint(size_t index) {
    canvas_.pixels = checkpoints_.at(index);
    current_ = static_cast<int64_t>(index) - 1;
    currentDisposed_ = true;  // a checkpoint is taken after the disposal
    beforeCurrent_.clear();
}

// Disposal 2 gives the frame's area back to the empty screen (shown opaque black, as
// browsers show it transparent); disposal 3 puts back what was there before the frame.
void GifAnimator::disposeCurrent() {
    if (current_ < 0) {
        return;
    }
    const GifFrameInfo& frame = file_->frames[static_cast<size_t>(current_)];
    const Rect rect = visibleRect(*file_, frame);
    if (rect.empty()) {
        return;
    }
    if (frame.disposal == 2) {
        fillRect(canvas_, rect, kOpaqueBlack);
    } else if (frame.disposal == 3) {
        pasteRect(canvas_, rect, beforeCurrent_);
    }
}

void GifAnimator::drawNext() {
    if (!currentDisposed_) {
        disposeCurrent();
    }
    currentDisposed_ = false;
    const auto next = static_cast<size_t>(current_ + 1);
    if (next > 0 && next % spacing_ == 0 && !checkpoints_.contains(next)) {
        checkpoints_.emplace(next, canvas_.pixels);
    }
    const GifFrameInfo& frame = file_->frames[next];
    beforeCurrent_.clear();
    if (frame.disposal == 3) {
        const Rect rect = visibleRect(*file_, frame);
        if (!rect.empty()) {
            copyRect(canvas_, rect, beforeCurrent_);
        }
    }
    drawFrame(*file_, next, canvas_);
    ++framesDrawn_;
    current_ = static_cast<int64_t>(next);
}

bool GifAnimator::seek(size_t index) {
    if (index >= file_->frames.size()) {
        return false;
    }
    if (canvas_.pixels.empty()) {
        startOver();
    }
    const auto target = static_cast<int64_t>(index);
    const auto after = checkpoints_.upper_bound(index);
    const int64_t checkpoint =
        after == checkpoints_.begin() ? -1 : int64_t(std::prev(after)->first);
    if (target < current_) {
        if (checkpoint > 0) {
            restoreCheckpoint(static_cast<size_t>(checkpoint));
        } else {
            startOver();
        }
    } else if (checkpoint - 1 > current_) {
        restoreCheckpoint(static_cast<size_t>(checkpoint));
    }
    while (current_ < target) {
        drawNext();
    }
    return true;
}

}  // namespace codec
