/*
 * Checks and builds three-dimensional byte arrays laid out as channels by width by height, and
 * hands arrays back through out parameters. readByteArray accepts only a VT_UI1 array of exactly
 * three dimensions, each at least one element long, whose size stays within kMaxByteArrayBytes,
 * and returns a view over its data pointer. createByteArray applies matching limits before
 * building a zero-based array, and storeOutArray places a result after ReleaseSafeArrayOut has
 * cleared the slot.
 */
#include "comlite-server/byte_array.hpp"

#include "comlite-server/safearray_out.hpp"

namespace comserver {

namespace {

// Counts one dimension's elements from its bounds in 64 bits, so a range of 0 to 0x7FFFFFFF gives
// 2147483648 instead of overflowing a LONG. An empty dimension gives 0, and a failing bound query
// gives nullopt.
std::optional<int64_t> extent(SAFEARRAY* array, UINT dim) {
    LONG lower = 0;
    LONG upper = 0;
    if (FAILED(SafeArrayGetLBound(array, dim, &lower)) ||
        FAILED(SafeArrayGetUBound(array, dim, &upper))) {
        return std::nullopt;
    }
    return int64_t{upper} - int64_t{lower} + 1;
}

}  // namespace

std::optional<ByteArrayView> readByteArray(SAFEARRAY* array) {
    VARTYPE type = VT_EMPTY;
    if (array == nullptr || SafeArrayGetDim(array) != 3 || SafeArrayGetElemsize(array) != 1 ||
        FAILED(SafeArrayGetVartype(array, &type)) || type != VT_UI1 || array->pvData == nullptr) {
        return std::nullopt;
    }
    // Dimension 1 varies fastest in the column-major data, so channel c of pixel (x, y) is byte c
    // + channels * (x + width * y). With 3 channels and width 4, channel 1 of pixel (2, 1) is byte
    // 19.
    const auto channels = extent(array, 1);
    const auto width = extent(array, 2);
    const auto height = extent(array, 3);
    if (!channels || !width || !height || *channels < 1 || *width < 1 || *height < 1) {
        return std::nullopt;
    }
    // Each extent fits in 32 bits, so the product of two fits in 64 before the check.
    const uint64_t plane = static_cast<uint64_t>(*channels) * static_cast<uint64_t>(*width);
    if (plane > kMaxByteArrayBytes || plane * static_cast<uint64_t>(*height) > kMaxByteArrayBytes) {
        return std::nullopt;
    }
    return ByteArrayView{*channels, *width, *height, static_cast<uint8_t*>(array->pvData)};
}

SAFEARRAY* createByteArray(int64_t channels, int64_t width, int64_t height) {
    if (channels < 1 || width < 1 || height < 1 || channels > 0xFFFF || width > 0x7FFFFFFF ||
        height > 0x7FFFFFFF ||
        static_cast<uint64_t>(channels) * static_cast<uint64_t>(width) *
                static_cast<uint64_t>(height) >
            kMaxByteArrayBytes) {
        return nullptr;
    }
    const SAFEARRAYBOUND bounds[3] = {{static_cast<ULONG>(channels), 0},
                                      {static_cast<ULONG>(width), 0},
                                      {static_cast<ULONG>(height), 0}};
    return SafeArrayCreate(VT_UI1, 3, bounds);
}

// Takes ownership of result: it replaces the caller's array, or it is destroyed when there is no
// slot to receive it.
void storeOutArray(SAFEARRAY** slot, SAFEARRAY* result) {
    ReleaseSafeArrayOut(slot);
    if (slot != nullptr) {
        *slot = result;
    } else if (result != nullptr) {
        SafeArrayDestroy(result);
    }
}

}  // namespace comserver
