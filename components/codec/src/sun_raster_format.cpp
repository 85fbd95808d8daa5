/*
 * Reads and writes Sun raster images. The encoder emits a standard-type 24-bit file of blue,
 * green, red rows, each padded to an even length, with no colour map. The decoder checks the
 * 32-byte header and builds a 256-entry palette. It then expands the pixel data, run-length or
 * raw, into one buffer of padded rows and converts every pixel. The image's buffer holds rows from
 * the bottom, so file row y lands at height - 1 - y.
 */
#include <algorithm>
#include <array>

#include "byte_io.h"
#include "formats.h"
#include "pixel_rows.h"

namespace codec {
namespace {

constexpr uint32_t kMagic = 0x59A66A95;
constexpr uint32_t kHeaderBytes = 32;
constexpr uint32_t kTypeOld = 0;
constexpr uint32_t kTypeStandard = 1;
constexpr uint32_t kTypeRunLength = 2;
constexpr uint32_t kTypeRgb = 3;  // 24 and 32 bits in red, green, blue order
constexpr uint8_t kEscape = 0x80;
// A run of three bytes gives at most 256 bytes.
constexpr uint64_t kMaxRunExpansion = 86;

// Expands run-length data from offset at until out is full; input after that is ignored. The pair
// 0x80 0x00 gives one 0x80, and 0x80 n v gives n + 1 copies of v, cut to the room left, so 0x80
// 0x03 0xFF gives four 0xFF. Any other byte stands for itself. Returns false when the input ends
// first.
bool decodeRuns(ByteReader& in, size_t at, std::vector<uint8_t>& out) {
    size_t done = 0;
    while (done < out.size()) {
        if (!in.has(at, 1)) {
            return false;
        }
        const uint8_t value = in.at(at++)[0];
        if (value != kEscape) {
            out[done++] = value;
            continue;
        }
        if (!in.has(at, 1)) {
            return false;
        }
        const size_t count = in.at(at++)[0];
        if (count == 0) {
            out[done++] = kEscape;
            continue;
        }
        if (!in.has(at, 1)) {
            return false;
        }
        const uint8_t repeated = in.at(at++)[0];
        const size_t n = std::min(count + 1, out.size() - done);
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), n, repeated);
        done += n;
    }
    return true;
}

}  // namespace

bool looksLikeSunRaster(const Bytes& bytes) {
    ByteReader in(bytes.data(), bytes.size());
    return in.be32(0) == kMagic;
}

std::optional<Bytes> encodeSunRaster(const ImageView& image) {
    // Three bytes a pixel, rounded up to even: width 3 gives 10 bytes.
    const size_t rowBytes = (static_cast<size_t>(image.width) * 3 + 1) & ~size_t{1};
    ByteWriter out;
    out.be32(kMagic);
    out.be32(static_cast<uint32_t>(image.width));
    out.be32(static_cast<uint32_t>(image.height));
    out.be32(24);
    out.be32(static_cast<uint32_t>(rowBytes * static_cast<size_t>(image.height)));
    out.be32(kTypeStandard);  // 24-bit pixels as blue, green, red
    out.be32(0);              // no colour map
    out.be32(0);
    for (int32_t y = 0; y < image.height; ++y) {
        packRowBgr(image.rowFromTop(y), image.width, out.append(rowBytes));  // padding stays 0
    }
    return out.take();
}

std::optional<Image> decodeSunRaster(const Bytes& bytes) {
    ByteReader in(bytes.data(), bytes.size());
    if (in.be32(0) != kMagic) {
        return std::nullopt;
    }
    const int64_t width = in.be32(4);
    const int64_t height = in.be32(8);
    const uint32_t depth = in.be32(12);
    const uint32_t type = in.be32(20);
    const uint32_t mapType = in.be32(24);
    const uint32_t mapLength = in.be32(28);
    const bool typeOk =
        type == kTypeOld || type == kTypeStandard || type == kTypeRunLength || type == kTypeRgb;
    const bool depthOk = depth == 1 || depth == 8 || depth == 24 || depth == 32;
    if (!in.ok() || !typeOk || !depthOk || mapType > 1 || !fitsPixelCap(width, height) ||
        !in.has(kHeaderBytes, mapLength)) {
        return std::nullopt;
    }
    std::array<uint32_t, 256> palette{};
    // The map is three planes of mapLength / 3 bytes, red, then green, then blue; entries past 256
    // are ignored.
    const uint32_t mapEntries = mapType == 1 ? std::min<uint32_t>(mapLength / 3, 256) : 0;
    for (uint32_t i = 0; i < 256; ++i) {
        if (i < mapEntries) {
            const size_t at = kHeaderBytes;
            palette[i] = 0xFF000000u | in.u8(at + i) << 16 | in.u8(at + mapLength / 3 + i) << 8 |
                         in.u8(at + 2 * (mapLength / 3) + i);
        } else if (depth == 1 && mapEntries == 0) {
            palette[i] = i == 0 ? 0xFFFFFFFFu : 0xFF000000u;  // bit set: black
        } else {
            // Indices without a map entry read as a grey ramp, which is also how 8-bit images
            // without a map are shown.
            palette[i] = 0xFF000000u | i * 0x010101u;
        }
    }
    // Rows are padded to 16 bits: width 5 at depth 1 needs 1 byte and takes 2, and width 3 at
    // depth 24 needs 9 and takes 10.
    const size_t rowBytes = ((static_cast<size_t>(width) * depth + 15) / 16) * 2;
    const size_t at = kHeaderBytes + mapLength;
    const uint64_t dataBytes = uint64_t{rowBytes} * static_cast<uint64_t>(height);
    // The data size is weighed against the bytes left after the map before the buffer is
    // allocated; run-length data may expand by up to kMaxRunExpansion.
    if (!fitsFileCapacity(dataBytes, bytes.size() - at,
                          type == kTypeRunLength ? kMaxRunExpansion : 1)) {
        return std::nullopt;
    }
    std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
    if (type == kTypeRunLength ? !decodeRuns(in, at, data) : !in.has(at, data.size())) {
        return std::nullopt;
    }
    if (type != kTypeRunLength) {
        std::copy_n(in.at(at), data.size(), data.begin());
    }
    const bool rgbOrder = type == kTypeRgb;
    Image image = makeBlackImage(static_cast<int32_t>(width), static_cast<int32_t>(height));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* row = data.data() + static_cast<size_t>(y) * rowBytes;
        uint8_t* out = image.bgra.data() + static_cast<size_t>((height - 1 - y) * width) * 4;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t value = 0;
            if (depth == 1) {
                // The most significant bit is the leftmost pixel.
                value = palette[(row[x / 8] >> (7 - x % 8)) & 1u];
            } else if (depth == 8) {
                value = palette[row[x]];
            } else {
                // 32-bit pixels carry a leading byte that is skipped; the other three are blue,
                // green, red, or red, green, blue for the RGB type.
                const uint8_t* p = row + x * (depth / 8) + (depth == 32 ? 1 : 0);
                const uint32_t blue = rgbOrder ? p[2] : p[0];
                const uint32_t red = rgbOrder ? p[0] : p[2];
                value = 0xFF000000u | red << 16 | uint32_t{p[1]} << 8 | blue;
            }
            storePixel(out + 4 * x, value);
        }
    }
    return image;
}

}  // namespace codec
