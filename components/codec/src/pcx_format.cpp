/*
 * Writes 24-bit PCX files and reads 1-bit and 8-bit PCX files into BGRA images. The encoder writes
 * the 128-byte header and then, for each row, the red, green and blue planes, each run-length
 * coded on its own. The decoder reads header fields by absolute offset and checks them once
 * through in.ok() together with the format and size limits. It then expands or copies all pixel
 * data, builds a palette from the header's 16 colours or a trailing 256-colour block, and fills
 * the image from its last row upward.
 */
#include <algorithm>
#include <array>

#include "byte_io.h"
#include "formats.h"

namespace codec {
namespace {

constexpr size_t kHeaderBytes = 128;
constexpr uint8_t kManufacturer = 0x0A;
constexpr int32_t kMaxPcxWidth = 0xFFFE;
constexpr uint8_t kPaletteMarker = 0x0C;
// A run of two bytes gives at most 63 bytes.
constexpr uint64_t kMaxRunExpansion = 32;

// One scan line of one plane, run-length coded; runs stay within the line.
void encodeLine(ByteWriter& out, const std::vector<uint8_t>& line) {
    size_t i = 0;
    while (i < line.size()) {
        size_t run = 1;
        // Runs are capped at 63 because the count is stored in the low six bits of the marker.
        while (i + run < line.size() && run < 63 && line[i + run] == line[i]) {
            ++run;
        }
        // A lone byte of 0xC0 or more would read as a run marker, so it gets a count-1 prefix:
        // 0xC5 is written as C1 C5.
        if (run > 1 || line[i] >= 0xC0) {
            out.u8(0xC0u | static_cast<uint32_t>(run));
        }
        out.u8(line[i]);
        i += run;
    }
}

// Expands the run-length coded data into exactly size bytes.
bool decodeRuns(ByteReader& in, size_t at, std::vector<uint8_t>& out) {
    size_t done = 0;
    while (done < out.size()) {
        if (!in.has(at, 1)) {
            return false;
        }
        uint8_t value = in.at(at++)[0];
        size_t count = 1;
        if ((value & 0xC0) == 0xC0) {
            // A marker of 0xC0 has count 0 and writes nothing.
            count = value & 0x3Fu;
            if (!in.has(at, 1)) {
                return false;
            }
            value = in.at(at++)[0];
        }
        // A run reaching past the expected size is cut short rather than rejected.
        count = std::min(count, out.size() - done);
        std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(done), count, value);
        done += count;
    }
    return true;
}

}  // namespace

bool looksLikePcx(const Bytes& bytes) {
    // Requires at least one byte after the header, version 5 or lower, and encoding 0 or 1.
    return bytes.size() > kHeaderBytes && bytes[0] == kManufacturer && bytes[1] <= 5 &&
           bytes[2] <= 1;
}

std::optional<Bytes> encodePcx(const ImageView& image) {
    // Bytes per line are even and stored in 16 bits: at most 65534 pixels a line.
    if (image.width > kMaxPcxWidth || image.height > 0xFFFF) {
        return std::nullopt;
    }
    // Rounds up to even: width 5 gives 6. The extra byte stays 0, because line starts zeroed and
    // only the first width bytes are overwritten.
    const size_t lineBytes = (static_cast<size_t>(image.width) + 1) & ~size_t{1};
    ByteWriter out;
    out.u8(kManufacturer);
    out.u8(5);  // version 3.0 with 24-bit colour
    out.u8(1);  // run-length coding
    out.u8(8);  // bits per pixel and plane
    out.le16(0);
    out.le16(0);
    // The header stores inclusive maximum coordinates, so width 640 is written as 639.
    out.le16(static_cast<uint32_t>(image.width - 1));
    out.le16(static_cast<uint32_t>(image.height - 1));
    out.le16(96);
    out.le16(96);
    out.zeros(48);  // EGA palette, unused
    out.u8(0);
    out.u8(3);  // planes: red, green, blue
    out.le16(static_cast<uint32_t>(lineBytes));
    out.le16(1);  // colour
    // Pads with zeros up to the 128-byte header size.
    out.zeros(kHeaderBytes - out.size());
    std::vector<uint8_t> line(lineBytes, 0);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rowFromTop(y);
        // Channel 2 of BGRA is red, so planes go out red, green, blue.
        for (int channel = 2; channel >= 0; --channel) {
            for (int32_t x = 0; x < image.width; ++x) {
                line[static_cast<size_t>(x)] = row[4 * x + channel];
            }
            encodeLine(out, line);
        }
    }
    return out.take();
}

std::optional<Image> decodePcx(const Bytes& bytes) {
    if (!looksLikePcx(bytes)) {
        return std::nullopt;
    }
    ByteReader in(bytes.data(), bytes.size());
    const uint32_t bits = in.u8(3);
    // Width is xmax − xmin + 1, so 0..639 gives 640. int64_t keeps the subtraction from wrapping.
    const int64_t width = int64_t{in.le16(8)} - in.le16(4) + 1;
    const int64_t height = int64_t{in.le16(10)} - in.le16(6) + 1;
    const uint32_t planes = in.u8(65);
    const size_t lineBytes = in.le16(66);
    const bool runLength = in.u8(2) == 1;
    const bool supported = (bits == 8 && (planes == 1 || planes == 3 || planes == 4)) ||
                           (bits == 1 && (planes == 1 || planes == 4));
    // Size of all planes of all rows: 640 line bytes × 3 planes × 480 rows = 921600.
    const uint64_t dataBytes = uint64_t{lineBytes} * planes * static_cast<uint64_t>(height);
    // Each plane line must hold width × bits bits. The decoded size must also fit the bytes after
    // the header, with run-coded data allowed to expand up to 32 times.
    if (!in.ok() || !supported || !fitsPixelCap(width, height) ||
        lineBytes * 8 < static_cast<size_t>(width) * bits ||
        !fitsFileCapacity(dataBytes, bytes.size() - kHeaderBytes,
                          runLength ? kMaxRunExpansion : 1)) {
        return std::nullopt;
    }
    std::vector<uint8_t> data(static_cast<size_t>(dataBytes));
    // Uncompressed data must be fully present before it is copied below.
    if (runLength ? !decodeRuns(in, kHeaderBytes, data) : !in.has(kHeaderBytes, data.size())) {
        return std::nullopt;
    }
    if (!runLength) {
        std::copy_n(in.at(kHeaderBytes), data.size(), data.begin());
    }
    std::array<uint32_t, 256> palette{};
    // The header palette starts at offset 16, with 3 bytes (R, G, B) per entry.
    for (uint32_t i = 0; i < 16; ++i) {  // the header's 16-colour palette
        palette[i] =
            0xFF000000u | in.u8(16 + 3 * i) << 16 | in.u8(17 + 3 * i) << 8 | in.u8(18 + 3 * i);
    }
    // The VGA palette is the last 769 bytes: the 0x0C marker plus 256×3 colour bytes. This offset
    // is only read when hasVga is true.
    const size_t vgaPalette = bytes.size() - 769;
    const bool hasVga = bits == 8 && planes == 1 && bytes.size() >= kHeaderBytes + 769 &&
                        bytes[vgaPalette] == kPaletteMarker;
    for (uint32_t i = 0; i < 256; ++i) {
        if (hasVga) {
            palette[i] = 0xFF000000u | in.u8(vgaPalette + 1 + 3 * i) << 16 |
                         in.u8(vgaPalette + 2 + 3 * i) << 8 | in.u8(vgaPalette + 3 + 3 * i);
        } else if (bits == 8 && planes == 1) {
            // An 8-bit single-plane file without a VGA block becomes greyscale: index 128 gives
            // 0xFF808080.
            palette[i] = 0xFF000000u | i * 0x010101u;
        }
    }
    // Equal first two entries, such as an all-zero header palette, would make a 1-bit image a
    // single colour, so black and white are used instead.
    if (bits == 1 && planes == 1 && palette[0] == palette[1]) {
        palette[0] = 0xFF000000u;  // no palette given: black and white
        palette[1] = 0xFFFFFFFFu;
    }
    Image image = makeBlackImage(static_cast<int32_t>(width), static_cast<int32_t>(height));
    for (int64_t y = 0; y < height; ++y) {
        const uint8_t* line = data.data() + static_cast<size_t>(y) * lineBytes * planes;
        // PCX rows run top first, but image.bgra is filled from its last row: y = 0 lands at
        // offset (height − 1) × width × 4.
        uint8_t* out = image.bgra.data() + static_cast<size_t>((height - 1 - y) * width) * 4;
        for (int64_t x = 0; x < width; ++x) {
            uint32_t value = 0;
            if (bits == 8 && planes >= 3) {
                // Within a row the planes are lineBytes apart: red, green, blue, then alpha when
                // there are four planes.
                const uint32_t alpha = planes == 4 ? line[3 * lineBytes + x] : 255u;
                value = alpha << 24 | uint32_t{line[x]} << 16 | uint32_t{line[lineBytes + x]} << 8 |
                        line[2 * lineBytes + x];
            } else if (bits == 8) {
                value = palette[line[x]];
            } else {
                uint32_t index = 0;
                for (uint32_t plane = 0; plane < planes; ++plane) {
                    // Bit 7 is the leftmost pixel of each byte. Plane p supplies bit p of the
                    // index, so four planes address 16 colours.
                    const uint8_t byte = line[plane * lineBytes + static_cast<size_t>(x / 8)];
                    index |= ((byte >> (7 - x % 8)) & 1u) << plane;
                }
                value = palette[index];
            }
            storePixel(out + 4 * x, value);
        }
    }
    return image;
}

}  // namespace codec
