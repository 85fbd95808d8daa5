// Drawing GIF frames onto the logical screen and the state machine that composites them
// in order, as a viewer shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "codec/image.h"
#include "gif_file.h"

namespace codec {

// One packed pixel: blue in the lowest byte, then green, red and alpha.
using Pixel = uint32_t;
inline constexpr Pixel kOpaqueBlack = 0xFF000000u;

// Logical screen pixels, top row first.
struct Canvas {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<Pixel> pixels;
};

// Draws frame index of file onto the canvas: clipped to the screen, transparent index
// skipped, rows the data does not reach left as they were.
void drawFrame(const GifFile& file, size_t index, Canvas& canvas);

// Copies pixels (width x height, top row first) to out as bottom-up rows of 4 bytes a pixel.
void copyBottomUp(const std::vector<Pixel>& pixels, int32_t width, int32_t height, uint8_t* out);

// The canvas as an Image (bottom-up rows).
Image toImage(const Canvas& canvas);

// Composites the frames of one file. Moving to the next frame costs one frame; moving
// elsewhere restarts from the nearest checkpoint at or before the target.
class GifAnimator {
  public:
    // checkpointBudget: bytes that saved canvases may take together.
    GifAnimator(std::shared_ptr<const GifFile> file, size_t checkpointBudget);

    // Makes the canvas show frame index. False when the index does not exist.
    bool seek(size_t index);
    const Canvas& canvas() const { return canvas_; }
    // Frame the canvas shows; -1 before the first seek.
    int64_t current() const { return current_; }
    const GifFile& file() const { return *file_; }
    // Frames decoded so far, a measure of the work seeking has cost.
    size_t framesDrawn() const { return framesDrawn_; }

  private:
    void startOver();
    void restoreCheckpoint(size_t index);
    void disposeCurrent();
    void drawNext();

    std::shared_ptr<const GifFile> file_;
    Canvas canvas_;
    int64_t current_ = -1;              // frame the canvas shows, -1 none yet
    size_t framesDrawn_ = 0;            // frames decoded since construction
    bool currentDisposed_ = false;      // the disposal of current_ is already applied
    std::vector<Pixel> beforeCurrent_;  // visible rect of current_ before it was drawn
    size_t spacing_ = 1;
    std::map<size_t, std::vector<Pixel>> checkpoints_;  // canvas before frame k is drawn
};

}  // namespace codec
