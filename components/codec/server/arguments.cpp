/*
 * Turns the component's BSTR and SAFEARRAY arguments into codec values and back. A path is
 * accepted only when it is non-empty, has no embedded NUL and is well-formed UTF-16. An array is
 * read in place after its channel count and pixel cap are checked. Images leave as newly created
 * byte arrays. ArrayStore lets the codec allocate GIF frames directly as SAFEARRAYs that the
 * caller then owns.
 */
#include "arguments.h"

#include <cstring>

#include "comlite-server/byte_array.hpp"
#include "comlite/utf.hpp"

namespace quarvo::imagecodec {

namespace {

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// A high surrogate must be followed by a low one, which is then skipped, and a lone low surrogate
// fails; for example, D83D DE00 passes, while D83D at the end fails.
bool isWellFormedUtf16(const OLECHAR* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (isHighSurrogate(text[i])) {
            if (i + 1 >= length || !isLowSurrogate(text[i + 1])) {
                return false;
            }
            ++i;
        } else if (isLowSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

size_t byteCount(const codec::Image& image) {
    return static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * kImageChannels;
}

class ArrayStore final : public codec::FrameStore {
  public:
    void* make(int32_t width, int32_t height, uint8_t*& pixels) override {
        SAFEARRAY* array = comserver::createByteArray(kImageChannels, width, height);
        pixels = array != nullptr ? static_cast<uint8_t*>(array->pvData) : nullptr;
        return array;
    }
    void release(void* buffer) noexcept override {
        SafeArrayDestroy(static_cast<SAFEARRAY*>(buffer));
    }
};

}  // namespace

codec::FrameStore& arrayStore() {
    static auto* store = new ArrayStore;  // never destroyed, see the declaration
    return *store;
}

std::optional<std::string> pathFromBstr(BSTR path) {
    const size_t length = SysStringLen(path);
    // A difference between the stored length and com::stringLength rejects a path that holds an
    // embedded NUL.
    if (path == nullptr || length == 0 || com::stringLength(path) != length ||
        !isWellFormedUtf16(path, length)) {
        return std::nullopt;
    }
    return com::toUtf8(path);
}

std::optional<codec::ImageView> viewOfArray(SAFEARRAY* array) {
    const auto view = comserver::readByteArray(array);
    if (!view || view->channels != kImageChannels ||
        !codec::fitsPixelCap(view->width, view->height)) {
        return std::nullopt;
    }
    return codec::ImageView(static_cast<int32_t>(view->width), static_cast<int32_t>(view->height),
                            view->data);
}

SAFEARRAY* arrayFromImage(const codec::Image& image) {
    if (!image.valid()) {
        return nullptr;
    }
    SAFEARRAY* array = comserver::createByteArray(kImageChannels, image.width, image.height);
    if (array != nullptr) {
        // byteCount multiplies in size_t, so 1000 x 1000 gives 4,000,000 bytes, matching the array
        // just created.
        std::memcpy(array->pvData, image.bgra.data(), byteCount(image));
    }
    return array;
}

}  // namespace quarvo::imagecodec
