/*
 * Encodes and decodes TIFF in memory through libtiff's client interface, whose callbacks read from
 * or write into a MemoryFile. Encoding sets tags for 8-bit contiguous RGB, optionally LZW with the
 * horizontal predictor, and writes each row from the top as red, green, blue; closing the handle
 * flushes the file into the output buffer. Decoding checks the signature and size, then has
 * libtiff convert the image to RGBA with the bottom row first, which matches the image's buffer,
 * and swaps red and blue into place.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats.h"

namespace codec {
namespace {

// A TIFF file in memory for libtiff's client interface: reading from given bytes or
// writing into a growing buffer.
struct MemoryFile {
    // Exactly one of written and read is set, written when encoding and read when decoding; data()
    // returns the one that is set.
    Bytes* written = nullptr;
    const Bytes* read = nullptr;
    uint64_t position = 0;

    const Bytes& data() const { return written != nullptr ? *written : *read; }
};

MemoryFile& fileOf(thandle_t handle) {
    return *static_cast<MemoryFile*>(handle);
}

tmsize_t readProc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = fileOf(handle);
    const Bytes& data = file.data();
    if (size < 0 || file.position >= data.size()) {
        return 0;
    }
    const auto count = static_cast<size_t>(
        std::min<uint64_t>(static_cast<uint64_t>(size), data.size() - file.position));
    std::memcpy(buffer, data.data() + file.position, count);
    file.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeProc(thandle_t handle, void* buffer, tmsize_t size) {
    MemoryFile& file = fileOf(handle);
    if (file.written == nullptr || size < 0) {
        return -1;
    }
    const auto end = file.position + static_cast<uint64_t>(size);
    if (end > static_cast<uint64_t>(kMaxFileBytes)) {
        return -1;
    }
    // Writing past the end grows the buffer and leaves zeros in any gap a seek skipped; the buffer
    // never grows beyond kMaxFileBytes.
    if (file.written->size() < end) {
        file.written->resize(static_cast<size_t>(end));
    }
    std::memcpy(file.written->data() + file.position, buffer, static_cast<size_t>(size));
    file.position = end;
    return size;
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& file = fileOf(handle);
    const uint64_t base = whence == SEEK_CUR   ? file.position
                          : whence == SEEK_END ? file.data().size()
                                               : 0;
    // SEEK_CUR and SEEK_END are relative; any other whence counts from 0.
    file.position = base + offset;
    return file.position;
}

int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t handle) {
    return fileOf(handle).data().size();
}
// Returning 0 offers no mapping, so libtiff reads through readProc.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

// A nonzero return tells libtiff the message is handled, so nothing is printed.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

TiffHandle openMemory(MemoryFile& file, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
    // No single allocation by libtiff may exceed the 4-byte pixels of an image at the pixel cap
    // plus 4096 bytes.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxPixels * 4 + 4096);
    TIFF* tiff = TIFFClientOpenExt("memory", mode, &file, readProc, writeProc, seekProc, closeProc,
                                   sizeProc, mapProc, unmapProc, options);
    TIFFOpenOptionsFree(options);
    return TiffHandle(tiff);
}

// The predictor is set only with LZW, and libtiff's default strip size picks the rows per strip.
// Returns false when any tag is refused.
bool writeTags(TIFF* tiff, const ImageView& image, bool compressed) {
    const auto w = static_cast<uint32_t>(image.width);
    const auto h = static_cast<uint32_t>(image.height);
    return TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w) &&
           TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h) &&
           TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3) &&
           TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) &&
           TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
           TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
           TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
           TIFFSetField(tiff, TIFFTAG_COMPRESSION,
                        compressed ? COMPRESSION_LZW : COMPRESSION_NONE) &&
           (!compressed || TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL)) &&
           TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
}

}  // namespace

bool looksLikeTiff(const Bytes& bytes) {
    // II for little-endian or MM for big-endian, then 42 for classic TIFF or 43 for BigTIFF in
    // that byte order.
    return bytes.size() >= 8 &&
           ((bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 42 && bytes[3] == 0) ||
            (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 42) ||
            (bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 43 && bytes[3] == 0) ||
            (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 43));
}

std::optional<Bytes> encodeTiff(const ImageView& image, bool compressed) {
    Bytes out;
    {
        // file is declared before tiff, so it outlives the handle whose callbacks use it, and the
        // block closes the handle before out is returned.
        MemoryFile file{&out, nullptr, 0};
        TiffHandle tiff = openMemory(file, "w");
        if (!tiff || !writeTags(tiff.get(), image, compressed)) {
            return std::nullopt;
        }
        std::vector<uint8_t> line(static_cast<size_t>(image.width) * 3);
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* row = image.rowFromTop(y);
            for (size_t x = 0; x < static_cast<size_t>(image.width); ++x) {
                // Blue, green, red and a fourth byte in; red, green, blue out.
                line[3 * x] = row[4 * x + 2];
                line[3 * x + 1] = row[4 * x + 1];
                line[3 * x + 2] = row[4 * x];
            }
            if (TIFFWriteScanline(tiff.get(), line.data(), static_cast<uint32_t>(y), 0) < 0) {
                return std::nullopt;
            }
        }
        if (!TIFFWriteDirectory(tiff.get())) {
            return std::nullopt;
        }
    }  // closing flushes into out
    return out;
}

std::optional<Image> decodeTiff(const Bytes& bytes) {
    if (!looksLikeTiff(bytes)) {
        return std::nullopt;
    }
    MemoryFile file{nullptr, &bytes, 0};
    // The m in the mode stops libtiff from memory-mapping the file.
    TiffHandle tiff = openMemory(file, "rm");
    uint32_t width = 0;
    uint32_t height = 0;
    // TIFFRGBAImageOK writes its reason here when it refuses, and it expects a buffer of 1024
    // bytes.
    char message[1024];
    if (!tiff || !TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) || !fitsPixelCap(width, height) ||
        !TIFFRGBAImageOK(tiff.get(), message)) {
        return std::nullopt;
    }
    Image image = makeBlackImage(static_cast<int32_t>(width), static_cast<int32_t>(height));
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    if (!TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_BOTLEFT,
                                   0)) {
        return std::nullopt;
    }
    for (size_t i = 0; i < raster.size(); ++i) {
        const uint32_t abgr = raster[i];  // red in the lowest byte
        // For example, 0xFF332211 (alpha FF, blue 33, green 22, red 11) becomes 0xFF112233: alpha
        // and green stay, red moves to bits 16 to 23 and blue to the lowest byte.
        storePixel(image.bgra.data() + 4 * i,
                   (abgr & 0xFF00FF00u) | (abgr & 0xFFu) << 16 | (abgr >> 16 & 0xFFu));
    }
    return image;
}

}  // namespace codec
