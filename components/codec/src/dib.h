// The 24-bit device-independent bitmap shared by BMP files and the two metafiles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "byte_io.h"
#include "codec/image.h"

namespace codec {

inline constexpr uint32_t kDibHeaderSize = 40;

// Bytes of one 24-bit row padded to a multiple of 4.
size_t dibRowBytes(int32_t width);
// Bytes of the 24-bit pixel rows.
size_t dibBitsBytes(const ImageView& image);
// BITMAPINFOHEADER for a 24-bit bottom-up bitmap of the image, uncompressed, 96 dpi.
void writeDibHeader(ByteWriter& out, const ImageView& image);
// The image's rows bottom-up as blue, green, red, each row padded to 4 bytes.
void writeDibBits(ByteWriter& out, const ImageView& image);

}  // namespace codec
