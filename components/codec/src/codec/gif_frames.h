// Frames of animated GIF files, composited as a viewer shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "codec/image.h"

namespace codec {

// Number of complete frames in GIF bytes; 0 for anything that is not a readable GIF.
int32_t gifFrameCount(const std::vector<uint8_t>& bytes);

// Frame index (zero-based) of GIF bytes composited onto the logical screen; empty when the
// bytes are not a readable GIF or the frame does not exist. Decodes frames 0 to index.
std::optional<Image> decodeGifFrame(const std::vector<uint8_t>& bytes, int32_t index);

// Keeps the last file asked for (parsed, with its current canvas and checkpoints) keyed by
// path, size and modification time, so that asking for frame k + 1 after frame k decodes
// one frame. Safe to call from several threads.
class GifFrameCache {
  public:
    // checkpointBudget: bytes that saved canvases of the cached file may take together.
    explicit GifFrameCache(size_t checkpointBudget = size_t{128} << 20);
    ~GifFrameCache();
    GifFrameCache(const GifFrameCache&) = delete;
    GifFrameCache& operator=(const GifFrameCache&) = delete;

    // Number of complete frames; 0 for a path that is not a readable GIF file.
    int32_t frameCount(const std::string& path);
    // Frame index (zero-based) composited; empty when it cannot be had.
    std::optional<Image> loadFrame(const std::string& path, int32_t index);
    // Drops the cached file.
    void clear();
    // Frames decoded for the cached file since it was opened.
    size_t framesDecoded();

  private:
    struct Entry;
    Entry* entryFor(const std::string& path);

    std::mutex mutex_;
    size_t checkpointBudget_;
    std::unique_ptr<Entry> entry_;
};

}  // namespace codec
