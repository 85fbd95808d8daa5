/*
 * Reads BMP files into Images and writes uncompressed 24-bit BMP files, along with the bare DIB
 * header and bits for other writers to reuse. decodeBmp checks the signature, then readLayout
 * parses the file and info headers into a BmpLayout: size, row order, masks and palette. From
 * there it either expands run-length data or converts each stored row through pixelAt into the
 * image's bottom-up BGRA rows. Header fields go through ByteReader, whose failure flag is checked
 * once the header is read.
 */
#include <array>
#include <cstring>

#include "dib.h"
#include "formats.h"
#include "pixel_rows.h"

namespace codec {
namespace {

// 3780 pixels per metre is about 96 per inch (96 / 0.0254 ≈ 3779.5).
constexpr uint32_t kPixelsPerMetre96Dpi = 3780;
// Values of the info header's compression field.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiRle8 = 1;
constexpr uint32_t kBiRle4 = 2;
constexpr uint32_t kBiBitfields = 3;

struct BmpLayout {
    int64_t width = 0;
    int64_t height = 0;
    bool topDown = false;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;
    size_t pixelOffset = 0;
    std::array<uint32_t, 4> masks{};      // red, green, blue, alpha
    std::array<uint32_t, 256> palette{};  // packed opaque BGRA
};

// Counts the zero bits below the mask's lowest set bit; for 0x03E0 it gives 5, and for an empty
// mask 0.
int maskShift(uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales the masked field to 0..255: with mask 0x03E0 (max 31), a field of 16 gives 16 * 255 / 31
// = 131.
uint8_t maskedChannel(uint32_t value, uint32_t mask) {
    if (mask == 0) {
        return 0;
    }
    const uint32_t max = mask >> maskShift(mask);
    return static_cast<uint8_t>(((value & mask) >> maskShift(mask)) * 255u / max);
}

bool readPalette(ByteReader& in, size_t start, uint32_t entries, size_t entryBytes,
                 BmpLayout& layout) {
    // Entries past 256 are skipped, since an index has at most 8 bits. entryBytes is 3 for the
    // core header and 4 otherwise, stored blue, green, red; alpha is forced opaque.
    for (uint32_t i = 0; i < entries && i < 256; ++i) {
        const size_t at = start + i * entryBytes;
        layout.palette[i] = 0xFF000000u | in.u8(at + 2) << 16 | in.u8(at + 1) << 8 | in.u8(at);
    }
    return in.ok();
}

std::optional<BmpLayout> readLayout(ByteReader& in) {
    BmpLayout layout;
    // Offsets count from the file start: the 14-byte file header holds the pixel offset at 10, and
    // the info header begins at 14 with its own size.
    layout.pixelOffset = in.le32(10);
    const uint32_t headerSize = in.le32(14);
    // The 12-byte core header has unsigned 16-bit width and height, so it has no top-down rows and
    // no compression field, and its 3-byte palette starts at 26.
    if (headerSize == 12) {
        layout.width = in.le16(18);
        layout.height = in.le16(20);
        layout.bitsPerPixel = in.le16(24);
        if (layout.bitsPerPixel <= 8 &&
            !readPalette(in, 26, 1u << layout.bitsPerPixel, 3, layout)) {
            return std::nullopt;
        }
        return in.ok() ? std::optional(layout) : std::nullopt;
    }
    if (headerSize < 40) {
        return std::nullopt;
    }
    // Width and height are signed; a negative height marks rows stored top first, and its
    // magnitude is taken in 64 bits so that even the lowest 32-bit value negates.
    layout.width = static_cast<int32_t>(in.le32(18));
    const auto height = static_cast<int32_t>(in.le32(22));
    layout.topDown = height < 0;
    layout.height = height < 0 ? -int64_t{height} : height;
    layout.bitsPerPixel = in.le16(28);
    layout.compression = in.le32(30);
    const uint32_t used = in.le32(46);
    if (layout.compression == kBiBitfields) {
        // The masks start at 54, either right after a 40-byte header or inside a header of 52
        // bytes or more; the alpha mask is read only from a 56-byte header on.
        const size_t masksAt = headerSize >= 52 ? 54 : 14 + headerSize;
        for (size_t i = 0; i < (headerSize >= 56 ? 4u : 3u); ++i) {
            layout.masks[i] = in.le32(masksAt + 4 * i);
        }
    } else if (layout.bitsPerPixel == 16) {
        layout.masks = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (layout.bitsPerPixel == 32) {
        layout.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    }
    if (layout.bitsPerPixel <= 8) {
        // A colours-used count of 0 means the full 2^bits palette.
        const uint32_t entries = used != 0 ? used : 1u << layout.bitsPerPixel;
        if (!readPalette(in, 14 + headerSize, entries, 4, layout)) {
            return std::nullopt;
        }
    }
    return in.ok() ? std::optional(layout) : std::nullopt;
}

// Gives one pixel as alpha << 24 | red << 16 | green << 8 | blue.
uint32_t pixelAt(const uint8_t* row, int64_t x, const BmpLayout& layout) {
    const uint32_t bits = layout.bitsPerPixel;
    if (bits <= 8) {
        const int64_t bit = x * bits;
        // Indexed pixels are packed from the high bit: at 4 bits, x = 3 starts at bit 12, in byte
        // 1, with shift 8 - 4 - 4 = 0, which is the low nibble.
        const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        return layout.palette[index];
    }
    if (bits == 24) {
        const uint8_t* p = row + x * 3;
        // 24-bit pixels are stored blue, green, red.
        return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    }
    const uint8_t* p = row + x * (bits / 8);
    // 16- and 32-bit pixels are little-endian words that the masks split into channels.
    const uint32_t value = bits == 16 ? uint32_t{p[0]} | uint32_t{p[1]} << 8
                                      : uint32_t{p[0]} | uint32_t{p[1]} << 8 |
                                            uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    // With no alpha mask the pixel is opaque.
    const uint32_t alpha = layout.masks[3] != 0 ? maskedChannel(value, layout.masks[3]) : 255u;
    return alpha << 24 | uint32_t{maskedChannel(value, layout.masks[0])} << 16 |
           uint32_t{maskedChannel(value, layout.masks[1])} << 8 |
           maskedChannel(value, layout.masks[2]);
}

// Expands RLE8 or RLE4 data into one palette index per pixel, bottom row first. Pixels
// the data skips or does not reach keep index 0.
bool expandRunLength(ByteReader& in, const BmpLayout& layout, std::vector<uint8_t>& indices) {
    const bool fourBit = layout.compression == kBiRle4;
    const auto width = static_cast<size_t>(layout.width);
    const auto height = static_cast<size_t>(layout.height);
    size_t at = layout.pixelOffset;
    size_t x = 0;
    size_t y = 0;
    // Stores only inside the image but always advances x, so a run past the row end is dropped
    // rather than wrapped onto the next row.
    auto put = [&](uint32_t index) {
        if (x < width && y < height) {
            indices[y * width + x] = static_cast<uint8_t>(index);
        }
        ++x;
    };
    // Each record is two bytes: a count with an index, or 0 with an escape code.
    while (y < height && in.has(at, 2)) {
        const uint32_t count = in.u8(at);
        const uint32_t value = in.u8(at + 1);
        at += 2;
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) {
                // RLE4 alternates the value's high and low nibble: count 3 with value 0x12 puts 1,
                // 2, 1.
                put(fourBit ? (i % 2 == 0 ? value >> 4 : value & 15u) : value);
            }
        } else if (value == 0) {
            // Escape 0,0 ends the row.
            x = 0;
            ++y;
        } else if (value == 1) {
            // Escape 0,1 ends the bitmap.
            break;
        } else if (value == 2) {
            // Escape 0,2 moves right and up by the next two bytes; rows run from the bottom.
            x += in.u8(at);
            y += in.u8(at + 1);
            at += 2;
        } else {
            // Escape 0,n for n of 3 or more copies n literal indices, two per byte in RLE4, padded
            // to an even byte count: 5 RLE4 indices take 3 bytes and move at by 4.
            const size_t bytes = fourBit ? (value + 1) / 2 : value;
            if (!in.has(at, bytes)) {
                return false;
            }
            for (uint32_t i = 0; i < value; ++i) {
                const uint32_t byte = in.u8(at + (fourBit ? i / 2 : i));
                put(fourBit ? (i % 2 == 0 ? byte >> 4 : byte & 15u) : byte);
            }
            at += (bytes + 1) & ~size_t{1};
        }
    }
    return true;
}

std::optional<Image> decodeRunLength(ByteReader& in, const BmpLayout& layout) {
    // RLE8 is accepted only at 8 bits per pixel and RLE4 only at 4, in both directions.
    if ((layout.compression == kBiRle8) != (layout.bitsPerPixel == 8) ||
        (layout.compression == kBiRle4) != (layout.bitsPerPixel == 4)) {
        return std::nullopt;
    }
    // decodeBmp has checked the pixel cap before this size is taken from width and height.
    std::vector<uint8_t> indices(static_cast<size_t>(layout.width * layout.height), 0);
    if (!expandRunLength(in, layout, indices)) {
        return std::nullopt;
    }
    Image image =
        makeBlackImage(static_cast<int32_t>(layout.width), static_cast<int32_t>(layout.height));
    for (size_t i = 0; i < indices.size(); ++i) {
        // A top-down run-length bitmap does not exist; the rows run from the bottom.
        storePixel(image.bgra.data() + 4 * i, layout.palette[indices[i]]);
    }
    return image;
}

}  // namespace

// Rows of 24-bit pixels are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to
// 16.
size_t dibRowBytes(int32_t width) {
    return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
}

size_t dibBitsBytes(const ImageView& image) {
    return dibRowBytes(image.width) * static_cast<size_t>(image.height);
}

// The positive height written here marks rows stored bottom first, as writeDibBits lays them out.
void writeDibHeader(ByteWriter& out, const ImageView& image) {
    out.le32(kDibHeaderSize);
    out.le32(static_cast<uint32_t>(image.width));
    out.le32(static_cast<uint32_t>(image.height));
    out.le16(1);   // planes
    out.le16(24);  // bits per pixel
    out.le32(kBiRgb);
    out.le32(static_cast<uint32_t>(dibBitsBytes(image)));
    out.le32(kPixelsPerMetre96Dpi);
    out.le32(kPixelsPerMetre96Dpi);
    out.le32(0);  // colours used
    out.le32(0);  // important colours
}

void writeDibBits(ByteWriter& out, const ImageView& image) {
    const size_t rowBytes = dibRowBytes(image.width);
    std::vector<uint8_t>& bytes = out.bytes();
    const size_t start = bytes.size();
    bytes.resize(start + rowBytes * static_cast<size_t>(image.height));  // padding stays 0
    // Image row y counted from the bottom goes to file row y, the order a bottom-up DIB stores
    // them in.
    for (int32_t y = 0; y < image.height; ++y) {
        packRowBgr(image.rowFromBottom(y), image.width,
                   bytes.data() + start + rowBytes * static_cast<size_t>(y));
    }
}

bool looksLikeBmp(const Bytes& bytes) {
    // 26 bytes covers the file header and the core header fields read before any palette.
    return bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M';
}

std::optional<Bytes> encodeBmp(const ImageView& image) {
    ByteWriter out;
    // The size field and the pixel offset both count from the file start: the 14-byte file header,
    // the info header, then the bits.
    const size_t total = 14 + kDibHeaderSize + dibBitsBytes(image);
    out.bytes().reserve(total);
    out.text("BM");
    out.le32(static_cast<uint32_t>(total));
    // Two reserved 16-bit fields, written as one zero word.
    out.le32(0);
    out.le32(14 + kDibHeaderSize);
    writeDibHeader(out, image);
    writeDibBits(out, image);
    return out.take();
}

std::optional<Image> decodeBmp(const Bytes& bytes) {
    if (!looksLikeBmp(bytes)) {
        return std::nullopt;
    }
    ByteReader in(bytes.data(), bytes.size());
    const auto layout = readLayout(in);
    // bits is 0 when the layout failed, so the supported test also rejects that case.
    const uint32_t bits = layout ? layout->bitsPerPixel : 0;
    const bool supported =
        bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    if (!layout || !supported || !fitsPixelCap(layout->width, layout->height)) {
        return std::nullopt;
    }
    if (layout->compression == kBiRle8 || layout->compression == kBiRle4) {
        return decodeRunLength(in, *layout);
    }
    if (layout->compression != kBiRgb && layout->compression != kBiBitfields) {
        return std::nullopt;
    }
    // Stored rows are padded to 4 bytes: at 1 bit and width 10, (10 + 31) / 32 * 4 gives 4 bytes.
    const size_t rowBytes = ((static_cast<size_t>(layout->width) * bits + 31) / 32) * 4;
    // Every row must lie inside the data before any is read, because in.at() checks no bounds.
    if (!in.has(layout->pixelOffset, rowBytes * static_cast<size_t>(layout->height))) {
        return std::nullopt;
    }
    Image image =
        makeBlackImage(static_cast<int32_t>(layout->width), static_cast<int32_t>(layout->height));
    for (int64_t y = 0; y < layout->height; ++y) {
        // Image rows run from the bottom, so for a top-down file, image row 0 comes from its last
        // stored row.
        const int64_t fileRow = layout->topDown ? layout->height - 1 - y : y;
        const uint8_t* row = in.at(layout->pixelOffset + static_cast<size_t>(fileRow) * rowBytes);
        uint8_t* out = image.bgra.data() + static_cast<size_t>(y * layout->width) * 4;
        for (int64_t x = 0; x < layout->width; ++x) {
            storePixel(out + 4 * x, pixelAt(row, x, *layout));
        }
    }
    return image;
}

}  // namespace codec
