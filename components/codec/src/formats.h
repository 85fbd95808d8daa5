// Encoders and decoders of the single file formats, over whole files in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "codec/image.h"

namespace codec {

using Bytes = std::vector<uint8_t>;

// True when a reader may allocate `needed` bytes for data it decodes from `available` file
// bytes, each of which expands into at most `expansion` bytes (1 for raw data, more for
// run-length coding): within four bytes per pixel of the pixel cap and within what the
// file can hold. Readers check this before they allocate, so that a small file cannot
// claim a huge buffer.
inline bool fitsFileCapacity(uint64_t needed, uint64_t available, uint64_t expansion) {
    return needed <= static_cast<uint64_t>(kMaxPixels) * 4 &&
           (needed + expansion - 1) / expansion <= available;
}

// Writers take a valid image and write its colours opaque (the fourth byte is dropped);
// empty when the format cannot hold the image.
std::optional<Bytes> encodeBmp(const ImageView& image);
std::optional<Bytes> encodeTga(const ImageView& image);
std::optional<Bytes> encodePcx(const ImageView& image);
std::optional<Bytes> encodeSunRaster(const ImageView& image);
std::optional<Bytes> encodeWmf(const ImageView& image);
std::optional<Bytes> encodeEmf(const ImageView& image);
std::optional<Bytes> encodePng(const ImageView& image);
// The PNG writer with its rows compressed in `blocks` blocks (at most one block per row),
// shared between the caller and the block workers; the pixels read back are the same for
// every block count.
std::optional<Bytes> encodePngInBlocks(const ImageView& image, size_t blocks);
std::optional<Bytes> encodeJpeg(const ImageView& image, int32_t quality);
std::optional<Bytes> encodeTiff(const ImageView& image, bool compressed);
std::optional<Bytes> encodeJ2k(const ImageView& image, int32_t quality);
std::optional<Bytes> encodeGif(const ImageView& image);

// Readers: empty when the bytes are not a readable file of the format or the image is
// larger than the pixel cap. Images without alpha come out opaque.
std::optional<Image> decodeBmp(const Bytes& bytes);
std::optional<Image> decodeTga(const Bytes& bytes);
std::optional<Image> decodePcx(const Bytes& bytes);
std::optional<Image> decodeSunRaster(const Bytes& bytes);
std::optional<Image> decodePng(const Bytes& bytes);
std::optional<Image> decodeJpeg(const Bytes& bytes);
std::optional<Image> decodeTiff(const Bytes& bytes);
std::optional<Image> decodeJ2k(const Bytes& bytes);

// Signatures that tell a format from its first bytes.
bool looksLikeBmp(const Bytes& bytes);
bool looksLikePcx(const Bytes& bytes);
bool looksLikeSunRaster(const Bytes& bytes);
bool looksLikePng(const Bytes& bytes);
bool looksLikeJpeg(const Bytes& bytes);
bool looksLikeTiff(const Bytes& bytes);
bool looksLikeJ2k(const Bytes& bytes);

}  // namespace codec
