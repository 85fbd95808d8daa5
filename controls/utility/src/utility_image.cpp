#include "utility_image.hpp"

#include <limits>

#include "controls/safearray_out.hpp"

namespace quarvo::utility {

namespace {

// The extent of API dimension `dim` (1-based); the descriptor stores the last dimension first.
uint64_t extentOf(const SAFEARRAY* array, UINT dim) {
    return array->rgsabound[array->cDims - dim].cElements;
}

bool holdsBytes(SAFEARRAY* array) {
    VARTYPE type = VT_EMPTY;
    return SUCCEEDED(SafeArrayGetVartype(array, &type)) && type == VT_UI1 && array->cbElements == 1;
}

}  // namespace

std::optional<ImageBuffer> attachImage(SAFEARRAY* array) {
    if (array == nullptr || array->cDims != 3 || !holdsBytes(array) || array->pvData == nullptr) {
        return std::nullopt;
    }
    const uint64_t channels = extentOf(array, 1);
    const uint64_t width = extentOf(array, 2);
    const uint64_t height = extentOf(array, 3);
    // Each extent is below 2^32, so the product of the two cannot overflow 64 bits.
    if (channels != 4 || width < 2 || height < 2 || width * height > kMaxImageBytes / 4) {
        return std::nullopt;
    }
    return ImageBuffer{static_cast<uint8_t*>(array->pvData), static_cast<int64_t>(width),
                       static_cast<int64_t>(height)};
}

std::optional<ImageBuffer> attachImage(SAFEARRAY* const* slot) {
    return slot != nullptr ? attachImage(*slot) : std::nullopt;
}

SAFEARRAY* createImageArray(int64_t width, int64_t height) {
    if (width < 1 || height < 1 || width * height > static_cast<int64_t>(kMaxImageBytes / 4)) {
        return nullptr;
    }
    const SAFEARRAYBOUND bounds[3] = {
        {4, 0}, {static_cast<ULONG>(width), 0}, {static_cast<ULONG>(height), 0}};
    return SafeArrayCreate(VT_UI1, 3, bounds);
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
    for (UINT i = 0; i < array->cDims && size != 0; ++i) {
        const uint64_t extent = array->rgsabound[i].cElements;
        if (extent != 0 && size > kMax / extent) {
            return kMax;
        }
        size *= extent;
    }
    return size;
}

void storeOutArray(SAFEARRAY** slot, SAFEARRAY* result) {
    if (slot == nullptr) {
        SafeArrayDestroy(result);
        return;
    }
    controls::ReleaseSafeArrayOut(slot);
    *slot = result;
}

}  // namespace quarvo::utility
