// One file conversion: load through the codec, adjust through the transform, save through the
// codec in the asked format.
#pragma once

#include "adjustment_list.hpp"
#include "helper_objects.hpp"

namespace quarvo::convert {

// The output formats, in the order of the conversion members.
enum class ImageFormat { Bmp, Wmf, Emf, Jpeg, Gif, Png, Tiff, Pcx, Tga, Ras, J2k };

// What the codec is told before a save: quality before JPEG and JPEG 2000, compression before
// TIFF. Both are handed over as they are; the codec decides what they mean.
struct CodecSettings {
    LONG jpegQuality = 75;
    LONG tiffCompression = 1;
};

// Converts `source` to `destination`; true only when the codec wrote the file. A successful
// conversion empties `adjustments`; a failed one keeps them for the next attempt. Nothing is
// attempted unless both helpers exist.
bool convertImageFile(const HelperObjects& helpers, AdjustmentList& adjustments, ImageFormat format,
                      BSTR source, BSTR destination, const CodecSettings& settings);

// The same over the two interfaces directly (the transform is not called with an empty list).
bool convertImageFile(IImageCodec& codec, IImageTransform& transform, AdjustmentList& adjustments,
                      ImageFormat format, BSTR source, BSTR destination,
                      const CodecSettings& settings);

}  // namespace quarvo::convert
