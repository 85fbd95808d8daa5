// The frame pipeline: an animated GIF's frame decoded by the image codec, adjusted by the
// transform control, shown in the view control and written by the codec, all reached by
// dispatch identifier through Hosted().
//
// Each operation handles its own errors: it shows the error's description (or its own text)
// with the exclamation icon under the titles "Open File", "Play" and "Save" and returns false;
// the message is held back while a QuietFailures says so.
#pragma once

#include <QString>
#include <cstdint>

#include "comlite/comlite.h"
#include "pipeline/FrameEffects.hpp"
#include "pipeline/GifSnapshot.hpp"

namespace pipeline {

// The image array of the frame rendered last (adjusted); owns its array.
class FrameImageArray {
  public:
    FrameImageArray() = default;
    ~FrameImageArray() { reset(); }
    FrameImageArray(const FrameImageArray&) = delete;
    FrameImageArray& operator=(const FrameImageArray&) = delete;

    SAFEARRAY* get() const { return array_; }
    SAFEARRAY** slot() { return &array_; }
    void reset();

  private:
    SAFEARRAY* array_ = nullptr;
};

// The pipeline's process-wide state; CurrentGifContent to CustomRangeEnd change only when a
// file opens successfully.
struct GifGlobals {
    FrameImageArray FrameImage;
    // The main window's record of preview and conversion settings, passed by reference to
    // RenderGifFrame and SaveGifFrame.
    FrameEffects Effects;
    // The open GIF's bytes as they were when it was opened: the preview and every run read
    // its frames from them, so what the window shows (count, size, pictures) and what a run
    // converts are one content, whatever happens to the file afterwards.
    GifSnapshot CurrentGifContent;
    // The name it was opened by, which names the outputs.
    QString CurrentGifPath;
    int32_t GifFrameCount = 0;
    int32_t GifWidth = 0;
    int32_t GifHeight = 0;
    int32_t CurrentFrameNumber = 0;
    int32_t CustomRangeBegin = 0;
    int32_t CustomRangeEnd = 0;
};

GifGlobals& Gif();

// Takes the file's bytes as they are now, counts their frames and renders frame 1; a file
// without frames is reported in the failed-files report ("its not Animated GIF").
bool LoadAnimatedGif(const QString& path);

// Decodes frame `frameNumber` (from 1), applies every adjustment of `effects` (neutral ones
// included) and shows the result; a frame that cannot be decoded clears the view.
bool RenderGifFrame(const QString& path, int32_t frameNumber, FrameEffects& effects);

// Image codes of SaveGifFrame.
enum ImageCode : int32_t {
    kImageBmp = 0,
    kImageJpg = 1,
    kImageGif = 2,
    kImageJ2k = 3,
    kImageEmf = 4,
    kImagePcx = 5,
    kImagePng = 6,
    kImageTga = 7,
    kImageRas = 8,
    kImageTif = 9,
    kImageWmf = 10,
};

// Renders the frame and writes it in the format of `imageCode`; true only when the codec
// wrote the file. A file the codec cannot write is told with its path and the codec's reason
// (unless the frame's render failure was told). A code outside 0 to 10 writes nothing.
bool SaveGifFrame(const QString& path, const QString& outputPath, int32_t frameNumber,
                  FrameEffects& effects, int32_t imageCode);
// SaveGifFrame's work with the writing left to the codec's background writer, which writes
// the queued frames one by one in order while the caller renders the next. False when the
// frame is not queued: a bad code, or a frame queued before has failed to be written (the
// frames queued after a failed one are never written); the failed file is then told with its
// path and the codec's reason, as SaveGifFrame tells it, and the writer is done.
bool QueueGifFrame(const QString& path, const QString& outputPath, int32_t frameNumber,
                   FrameEffects& effects, int32_t imageCode);
// Waits until every queued frame is written or dropped; true when all were written since
// the last wait, else the failed file is told as QueueGifFrame tells it.
bool FinishQueuedFrames();

}  // namespace pipeline
