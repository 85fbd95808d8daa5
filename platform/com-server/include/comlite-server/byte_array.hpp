// Byte arrays of three dimensions (channels, width, height), the form images and masks take
// at the libraries' interfaces.
#pragma once

#include <cstdint>
#include <optional>

#include "comlite/comlite.h"

namespace comserver {

// The largest data block an array may claim; a larger one counts as unreadable, so that no
// size computed from an array overflows and no huge block is ever allocated for a copy.
inline constexpr uint64_t kMaxByteArrayBytes = uint64_t{1} << 32;

struct ByteArrayView {
    int64_t channels = 0;
    int64_t width = 0;
    int64_t height = 0;
    uint8_t* data = nullptr;
};

// The caller's array seen as a byte block: exactly three dimensions, element type VT_UI1,
// element size 1, data present and at most kMaxByteArrayBytes. The extents count; lower
// bounds are not checked. Nothing for a null or any other array.
std::optional<ByteArrayView> readByteArray(SAFEARRAY* array);

// A new zero-filled byte array with extents (channels, width, height) and lower bounds 0;
// null when a size is below 1, the block exceeds the cap or memory is short.
SAFEARRAY* createByteArray(int64_t channels, int64_t width, int64_t height);

// Puts a new out array into the caller's slot: whatever the slot held is destroyed first
// (ReleaseSafeArrayOut). Building the result before this keeps an input that shares the out
// variable readable until it is no longer needed.
void storeOutArray(SAFEARRAY** slot, SAFEARRAY* result);

inline VARIANT_BOOL toVariantBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace comserver
