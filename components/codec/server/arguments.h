// The component's arguments in the core's terms: BSTR paths as UTF-8 file names and
// ImageArrays as codec Images, with every check a caller's value must pass.
#pragma once

#include <optional>
#include <string>

#include "codec/frame_store.h"
#include "codec/image.h"
#include "comlite/comlite.h"

namespace quarvo::imagecodec {

// Bytes of a pixel in an ImageArray: blue, green, red and a fourth byte.
inline constexpr int64_t kImageChannels = 4;

// The UTF-8 file name of a path; nothing for a null or empty path, a path with an embedded
// NUL (it would name a different file) or ill-formed UTF-16 (an unpaired surrogate would
// become U+FFFD, again a different file).
std::optional<std::string> pathFromBstr(BSTR path);

// The pixels of an ImageArray, read in place: exactly three dimensions of bytes, 4
// channels, at least 1 x 1 and within the codec's pixel cap. Nothing for any other array.
std::optional<codec::ImageView> viewOfArray(SAFEARRAY* array);

// The store of GIF frames handed out as ImageArrays (a buffer is a SAFEARRAY*). Never
// destroyed, so that a codec object may release a frame through it at any time.
codec::FrameStore& arrayStore();

// A new ImageArray holding the image; null when it cannot be made.
SAFEARRAY* arrayFromImage(const codec::Image& image);

}  // namespace quarvo::imagecodec
