/*
 * Encodes an image as a single-frame GIF through giflib, appending the output to a byte vector via
 * a callback. The image is first turned into palette indices, and its palette is padded to a power
 * of two.
 */
#include <gif_lib.h>

#include "formats.h"
#include "palette.h"

namespace codec {
namespace {

// Output callback for giflib: UserData is the Bytes given to EGifOpen, and the whole length is
// reported as written.
int appendOutput(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + length);
    return length;
}

// The smallest power of two at least colours, and never below 2: 5 gives 8, and 0 or 1 give 2.
int paletteSizeFor(size_t colours) {
    int size = 2;
    while (static_cast<size_t>(size) < colours) {
        size *= 2;
    }
    return size;
}

}  // namespace

std::optional<Bytes> encodeGif(const ImageView& image) {
    // GIF stores each side in a 16-bit field.
    if (image.width > 0xFFFF || image.height > 0xFFFF) {
        return std::nullopt;
    }
    const IndexedImage indexed = toIndexed(image);
    // Padding entries beyond the real palette stay zero, that is black.
    std::vector<GifColorType> colours(static_cast<size_t>(paletteSizeFor(indexed.palette.size())));
    for (size_t i = 0; i < indexed.palette.size(); ++i) {
        colours[i] = {static_cast<GifByteType>(indexed.palette[i] >> 16),
                      static_cast<GifByteType>(indexed.palette[i] >> 8),
                      static_cast<GifByteType>(indexed.palette[i])};
    }
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendOutput, &error);
    if (gif == nullptr) {
        return std::nullopt;
    }
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colours.size()), colours.data());
    bool ok = map != nullptr &&
              EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
    for (int32_t y = 0; ok && y < image.height; ++y) {
        auto* line = const_cast<GifPixelType*>(
            indexed.indices.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width));
        ok = EGifPutLine(gif, line, image.width) == GIF_OK;
    }
    GifFreeMapObject(map);
    // Close is called even after a failure so the handle is freed; the result fails if either step
    // failed.
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

}  // namespace codec
