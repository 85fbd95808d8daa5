/*
 * Adapts caller SAFEARRAYs to ImageBuffer views that point into their data without copying.
 * attachImage validates an array through readByteArray, createImageArray and bufferOf make and
 * view new arrays, and arrayByteSize measures any array.
 */
#include "utility_image.hpp"

#include <limits>

#include "comlite-server/byte_array.hpp"

namespace quarvo::utility {

namespace {

// The extent of API dimension `dim` (1-based); the descriptor stores the last dimension first.
uint64_t extentOf(const SAFEARRAY* array, UINT dim) {
    // Example: with cDims 3, dim 3 reads rgsabound[0] and dim 2 reads rgsabound[1].
    return array->rgsabound[array->cDims - dim].cElements;
}

}  // namespace

std::optional<ImageBuffer> attachImage(SAFEARRAY* array) {
    const auto view = comserver::readByteArray(array);
    // Both sides must be at least 2, so arrays 1 pixel across pass creation but fail this check.
    if (!view || view->channels != 4 || view->width < 2 || view->height < 2) {
        return std::nullopt;
    }
    return ImageBuffer{view->data, view->width, view->height};
}

std::optional<ImageBuffer> attachImage(SAFEARRAY* const* slot) {
    return slot != nullptr ? attachImage(*slot) : std::nullopt;
}

SAFEARRAY* createImageArray(int64_t width, int64_t height) {
    return comserver::createByteArray(4, width, height);
}

ImageBuffer bufferOf(SAFEARRAY* created) {
    return ImageBuffer{static_cast<uint8_t*>(created->pvData),
                       static_cast<int64_t>(extentOf(created, 2)),
                       static_cast<int64_t>(extentOf(created, 3))};
}

uint64_t arrayByteSize(const SAFEARRAY* array) {
    if (array == nullptr) {
        return 0;
    }
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t size = array->cbElements;
    // A zero extent or element size ends the loop with 0.
    for (UINT i = 0; i < array->cDims && size != 0; ++i) {
        const uint64_t extent = array->rgsabound[i].cElements;
        // Checked before multiplying, so an overflow saturates instead of wrapping.
        if (extent != 0 && size > kMax / extent) {
            return kMax;
        }
        size *= extent;
    }
    return size;
}

}  // namespace quarvo::utility
