/*
 * Connects the format readers and writers. encode() picks a writer by Format, and save() and
 * writeEncoded() put the bytes on disk through a temporary file. decode() picks a reader by
 * content signature in a fixed order. Codec keeps the writer settings and hands background saves,
 * with those settings, to a SaveQueue it owns for its whole life.
 */
#include "codec/codec.h"

#include <algorithm>
#include <cstring>

#include "codec/save_queue.h"

#include "file_io.h"
#include "formats.h"
#include "gif_file.h"

namespace codec {

std::optional<std::vector<uint8_t>> encode(Format format, const ImageView& image,
                                           const WriterSettings& settings) {
    // An invalid image is refused here, so no writer is handed one.
    if (!image.valid()) {
        return std::nullopt;
    }
    switch (format) {
        case Format::Bmp:
            return encodeBmp(image);
        case Format::Gif:
            return encodeGif(image);
        case Format::Jpeg:
            return encodeJpeg(image, settings.jpegQuality);
        case Format::Png:
            return encodePng(image);
        case Format::Tiff:
            return encodeTiff(image, settings.tiffCompression != 0);
        case Format::Wmf:
            return encodeWmf(image);
        case Format::Emf:
            return encodeEmf(image);
        case Format::Pcx:
            return encodePcx(image);
        case Format::Tga:
            return encodeTga(image);
        case Format::Ras:
            return encodeSunRaster(image);
        case Format::J2k:
            return encodeJ2k(image, settings.jpegQuality);
    }
    // Reached only for a value outside the enumeration, such as one cast from an integer.
    return std::nullopt;
}

bool save(Format format, const ImageView& image, const std::string& path,
          const WriterSettings& settings, std::string* reason) {
    return writeEncoded(encode(format, image, settings), path, reason);
}

bool writeEncoded(const std::optional<std::vector<uint8_t>>& bytes, const std::string& path,
                  std::string* reason) {
    // No write is tried when encoding failed; error then stays 0, and the missing bytes alone make
    // the answer false. Otherwise error is a system error number, turned into text by strerror.
    const int error = bytes ? writeFileAtomically(path, *bytes) : 0;
    if (reason != nullptr) {
        *reason = !bytes       ? "the picture cannot be written in this file format"
                  : error != 0 ? std::strerror(error)
                               : "";
    }
    return bytes && error == 0;
}

std::optional<Image> decode(const std::vector<uint8_t>& bytes) {
    // The first signature that matches decides: if that reader fails, the result is empty and no
    // other reader is tried.
    if (hasGifSignature(bytes.data(), bytes.size())) {
        return decodeGifFrame(bytes, 0);
    }
    if (looksLikePng(bytes)) {
        return decodePng(bytes);
    }
    if (looksLikeJpeg(bytes)) {
        return decodeJpeg(bytes);
    }
    if (looksLikeBmp(bytes)) {
        return decodeBmp(bytes);
    }
    if (looksLikeTiff(bytes)) {
        return decodeTiff(bytes);
    }
    if (looksLikeJ2k(bytes)) {
        return decodeJ2k(bytes);
    }
    if (looksLikeSunRaster(bytes)) {
        return decodeSunRaster(bytes);
    }
    if (looksLikePcx(bytes)) {
        return decodePcx(bytes);
    }
    return decodeTga(bytes);  // no signature: its header is checked for sense
}

std::optional<Image> loadFile(const std::string& path) {
    const auto bytes = readWholeFile(path, kMaxFileBytes);
    if (!bytes) {
        return std::nullopt;
    }
    return decode(*bytes);
}

namespace {

// Images the background writer encodes at once, and images it may hold in all, waiting ones
// included: two PNG compressions overlap, and the frames of a video run take little memory
// beside its encoding.
constexpr size_t kSaveEncoders = 2;
constexpr size_t kMaxHeldSaves = 2;

}  // namespace

// The queue encodes kSaveEncoders images at once and holds at most kMaxHeldSaves, waiting ones
// included.
Codec::Codec() : saves_(std::make_unique<SaveQueue>(kSaveEncoders, kMaxHeldSaves)) {}

Codec::~Codec() = default;

bool Codec::queueSave(Format format, HeldPixels image, std::string path) {
    return saves_->push(format, std::move(image), std::move(path), settings_);
}

std::optional<SaveFailure> Codec::queuedSaveFailure() {
    return saves_->failure();
}

std::optional<SaveFailure> Codec::finishSaves() {
    return saves_->finish();
}

void Codec::setJpegQuality(int32_t quality) {
    // Out-of-range values are pulled to the nearer end: 0 becomes 1, and 150 becomes 100.
    settings_.jpegQuality = std::clamp(quality, 1, 100);
}

}  // namespace codec
