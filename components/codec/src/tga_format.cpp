/*
 * Reads and writes Truevision TGA images. The encoder writes an uncompressed 24-bit true-colour
 * file, with rows from the bottom and the new-format footer. The decoder reads the 18-byte header,
 * checks it with plausible, skips the image id and unpacks any colour map. readPixels then expands
 * the pixels, raw or run-length, into packed values in file order, and each is placed according to
 * the descriptor's row and column direction bits.
 */
#include <algorithm>
#include <array>

#include "byte_io.h"
#include "formats.h"
#include "pixel_rows.h"

namespace codec {
namespace {

constexpr uint32_t kColourMapped = 1;
constexpr uint32_t kTrueColour = 2;
constexpr uint32_t kGrey = 3;
constexpr uint32_t kRunLength = 8;  // added to the three types above
// A run-length packet of 1 + n bytes gives at most 128 pixels of n bytes.
constexpr uint64_t kMaxRunExpansion = 128;

struct TgaHeader {
    uint32_t idLength = 0, mapType = 0, type = 0, mapFirst = 0, mapLength = 0, mapBits = 0;
    int64_t width = 0, height = 0;
    uint32_t bits = 0, descriptor = 0;
};

// Turns one little-endian stored pixel into a packed value with red in bits 16 to 23. At 15 and 16
// bits each channel has five bits, red highest, scaled so that 31 becomes 255 and 16 becomes 131;
// the top bit is ignored. Only 32 bits keeps a fourth byte, as alpha; every other depth is opaque.
uint32_t unpack(const uint8_t* p, uint32_t bits) {
    switch (bits) {
        case 8:
            return 0xFF000000u | uint32_t{p[0]} * 0x010101u;
        case 15:
        case 16: {
            const uint32_t v = uint32_t{p[0]} | uint32_t{p[1]} << 8;
            const auto five = [](uint32_t c) { return (c & 31u) * 255u / 31u; };
            return 0xFF000000u | five(v >> 10) << 16 | five(v >> 5) << 8 | five(v);
        }
        case 24:
            return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
        default:
            return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
}

// Accepts types 1 to 3, plain or with the run-length flag. Colour-mapped images need 8-bit indices
// and a map, grey needs 8 bits, and true colour needs 15, 16, 24 or 32.
bool plausible(const TgaHeader& h) {
    const uint32_t base = h.type & ~kRunLength;
    const bool mapped = base == kColourMapped;
    const bool bitsOk =
        mapped ? h.bits == 8
               : (base == kGrey ? h.bits == 8
                                : (h.bits == 15 || h.bits == 16 || h.bits == 24 || h.bits == 32));
    // A declared map must have an entry size the reader knows, whatever the image type.
    const bool mapBitsOk = h.mapBits == 15 || h.mapBits == 16 || h.mapBits == 24 || h.mapBits == 32;
    // True-colour and grey images may carry a map too; decodeTga unpacks it to step over it, but
    // their pixels never use it.
    const bool mapOk = (mapped ? h.mapType == 1 : true) && (h.mapType == 0 || mapBitsOk);
    return (base == kColourMapped || base == kTrueColour || base == kGrey) && h.type <= 11 &&
           h.mapType <= 1 && bitsOk && mapOk && fitsPixelCap(h.width, h.height);
}

// Unpacks count pixels (run-length coded or not) into packed pixels.
bool readPixels(ByteReader& in, size_t& at, const TgaHeader& h, std::vector<uint32_t>& out,
                const std::vector<uint32_t>& map) {
    const size_t bytesPerPixel = (h.bits + 7) / 8;
    const bool mapped = (h.type & ~kRunLength) == kColourMapped;
    auto pixel = [&](size_t offset) {
        if (!mapped) {
            return unpack(in.at(offset), h.bits);
        }
        const uint32_t index = in.at(offset)[0];
        // Indices are offset by mapFirst; an index outside the map gives opaque black.
        return index >= h.mapFirst && index - h.mapFirst < map.size() ? map[index - h.mapFirst]
                                                                      : 0xFF000000u;
    };
    const bool runLength = (h.type & kRunLength) != 0;
    size_t done = 0;
    while (done < out.size()) {
        size_t count = 1;
        bool repeat = false;
        if (runLength) {
            if (!in.has(at, 1)) {
                return false;
            }
            const uint8_t packet = in.at(at++)[0];
            // In run-length data the top bit of a packet marks a repeat and the low seven bits
            // hold the pixel count less one, so 0x83 followed by one pixel gives four copies.
            // Counts are cut to the pixels left, and packets run on across row ends.
            count = std::min<size_t>((packet & 0x7Fu) + 1, out.size() - done);
            repeat = (packet & 0x80) != 0;
        } else {
            // Raw data is read in one pass over all pixels.
            count = out.size();
        }
        const size_t needed = repeat ? bytesPerPixel : count * bytesPerPixel;
        if (!in.has(at, needed)) {
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            out[done + i] = pixel(repeat ? at : at + i * bytesPerPixel);
        }
        at += needed;
        done += count;
    }
    return true;
}

}  // namespace

std::optional<Bytes> encodeTga(const ImageView& image) {
    // Width and height are 16-bit fields.
    if (image.width > 0xFFFF || image.height > 0xFFFF) {
        return std::nullopt;
    }
    ByteWriter out;
    out.u8(0);  // no image id
    out.u8(0);  // no colour map
    out.u8(kTrueColour);
    out.zeros(5);  // colour map specification
    out.le16(0);   // x origin
    out.le16(0);   // y origin
    out.le16(static_cast<uint32_t>(image.width));
    out.le16(static_cast<uint32_t>(image.height));
    out.u8(24);
    out.u8(0);  // rows from the bottom, no alpha bits
    // Descriptor 0 means rows run from the bottom, so the bottom row is written first.
    for (int32_t y = 0; y < image.height; ++y) {
        packRowBgr(image.rowFromBottom(y), image.width,
                   out.append(3 * static_cast<size_t>(image.width)));
    }
    // The 26-byte footer: two zero offsets, then the signature with its terminating zero.
    out.le32(0);  // extension area offset
    out.le32(0);  // developer directory offset
    out.text("TRUEVISION-XFILE.");
    out.u8(0);
    return out.take();
}

std::optional<Image> decodeTga(const Bytes& bytes) {
    ByteReader in(bytes.data(), bytes.size());
    TgaHeader h;
    h.idLength = in.u8(0);
    h.mapType = in.u8(1);
    h.type = in.u8(2);
    h.mapFirst = in.le16(3);
    h.mapLength = in.le16(5);
    h.mapBits = in.u8(7);
    h.width = in.le16(12);
    h.height = in.le16(14);
    h.bits = in.u8(16);
    h.descriptor = in.u8(17);
    if (!in.ok() || !plausible(h)) {
        return std::nullopt;
    }
    size_t at = 18 + h.idLength;
    std::vector<uint32_t> map(h.mapType == 1 ? h.mapLength : 0);
    const size_t mapEntryBytes = (h.mapBits + 7) / 8;
    if (!in.has(at, map.size() * mapEntryBytes)) {
        return std::nullopt;
    }
    for (size_t i = 0; i < map.size(); ++i) {
        map[i] = unpack(in.at(at + i * mapEntryBytes), h.mapBits);
    }
    at += map.size() * mapEntryBytes;
    // Both sides are at most 65535, so the product fits.
    const uint64_t pixelCount = static_cast<uint64_t>(h.width * h.height);
    const uint64_t pixelBytes = (h.bits + 7) / 8;
    if (!fitsFileCapacity(pixelCount * pixelBytes, bytes.size() - at,
                          (h.type & kRunLength) != 0 ? kMaxRunExpansion : 1)) {
        return std::nullopt;
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(pixelCount));
    if (!readPixels(in, at, h, pixels, map)) {
        return std::nullopt;
    }
    // Like TGA's default, the image's buffer holds rows from the bottom, so row y comes from file
    // row y unless bit 5 says the file starts at the top.
    const bool topDown = (h.descriptor & 0x20) != 0;
    const bool rightToLeft = (h.descriptor & 0x10) != 0;
    const bool alpha = (h.descriptor & 0x0F) != 0;  // attribute bits: the fourth byte is alpha
    Image image = makeBlackImage(static_cast<int32_t>(h.width), static_cast<int32_t>(h.height));
    for (int64_t y = 0; y < h.height; ++y) {
        const int64_t sourceRow = topDown ? h.height - 1 - y : y;
        for (int64_t x = 0; x < h.width; ++x) {
            const int64_t sourceX = rightToLeft ? h.width - 1 - x : x;
            uint32_t value = pixels[static_cast<size_t>(sourceRow * h.width + sourceX)];
            if (!alpha) {
                // Without attribute bits, the fourth byte of a 32-bit pixel is not alpha, so every
                // pixel is made opaque.
                value |= 0xFF000000u;
            }
            storePixel(image.bgra.data() + static_cast<size_t>(y * h.width + x) * 4, value);
        }
    }
    return image;
}

}  // namespace codec
