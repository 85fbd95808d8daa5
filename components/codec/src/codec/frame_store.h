// Makes and frees the buffers that GIF frames are handed out in (an Image, an ImageArray).
#pragma once

#include <cstdint>

namespace codec {

// The frame cache may make a buffer on its worker thread, ahead of the call that takes it,
// and free it on any thread, so a store must serve every thread and live as long as every
// cache that has seen it.
class FrameStore {
  public:
    virtual ~FrameStore() = default;
    // A new buffer for width x height pixels of 4 bytes as bottom-up rows (the layout of
    // Image::bgra); sets pixels to where they go. Null when it cannot be made.
    virtual void* make(int32_t width, int32_t height, uint8_t*& pixels) = 0;
    virtual void release(void* buffer) noexcept = 0;
};

// The store of frames handed out as Images (a buffer is an Image*). Never destroyed, so that
// a cache may release a buffer through it at any time up to the end of the process.
FrameStore& imageStore();

}  // namespace codec
