/*
 * A FrameStore whose buffers are heap Images. make hands ownership out as a raw pointer, with
 * pixels aimed at its zero-filled BGRA bytes. release deletes it, so each made buffer must come
 * back through release once.
 */
#include <memory>

#include "codec/frame_store.h"
#include "codec/image.h"

namespace codec {
namespace {

class ImageStore final : public FrameStore {
  public:
    void* make(int32_t width, int32_t height, uint8_t*& pixels) override {
        auto image = std::make_unique<Image>();
        image->width = width;
        image->height = height;
        image->bgra.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        pixels = image->bgra.data();
        return image.release();
    }
    void release(void* buffer) noexcept override { delete static_cast<Image*>(buffer); }
};

}  // namespace

FrameStore& imageStore() {
    static auto* store = new ImageStore;  // never destroyed, see the declaration
    return *store;
}

}  // namespace codec
