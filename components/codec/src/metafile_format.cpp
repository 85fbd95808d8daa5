// Windows metafiles (WMF with a placeable header, and EMF) that hold the image as one
// stretched 24-bit DIB drawn at 96 dpi.
#include "dib.h"
#include "formats.h"

namespace codec {
namespace {

constexpr uint32_t kSourceCopy = 0x00CC0020;
constexpr uint32_t kDibRgbColours = 0;
constexpr int32_t kDpi = 96;

// WMF
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr uint32_t kSetWindowOrigin = 0x020B;
constexpr uint32_t kSetWindowExtent = 0x020C;
constexpr uint32_t kStretchDib = 0x0F43;
constexpr uint32_t kEndOfFile = 0x0000;

// EMF
constexpr uint32_t kEmrHeader = 1;
constexpr uint32_t kEmrStretchDiBits = 81;
constexpr uint32_t kEmrEof = 14;
constexpr uint32_t kEmfSignature = 0x464D4520;
constexpr uint32_t kEmfHeaderBytes = 108;
constexpr uint32_t kStretchDiBitsFixedBytes = 80;
constexpr int32_t kReferenceWidthPixels = 1920;
constexpr int32_t kReferenceHeightPixels = 1080;

void writePlaceableHeader(ByteWriter& out, const ImageView& image) {
    const uint32_t words[] = {kPlaceableKey & 0xFFFF,
                              kPlaceableKey >> 16,
                              0,
                              0,
                              0,
                              static_cast<uint32_t>(image.width),
                              static_cast<uint32_t>(image.height),
                              kDpi,
                              0,
                              0};
    uint32_t checksum = 0;
    for (const uint32_t word : words) {
        out.le16(word);
        checksum ^= word & 0xFFFF;
    }
    out.le16(checksum);
}

void writeWmfRecord(ByteWriter& out, uint32_t function, std::initializer_list<uint32_t> words) {
    out.le32(static_cast<uint32_t>(3 + words.size()));
    out.le16(function);
    for (const uint32_t word : words) {
        out.le16(word);
    }
}

}  // namespace

std::optional<Bytes> encodeWmf(const ImageView& image) {
    if (image.width > 0x7FFF || image.height > 0x7FFF) {
        return std::nullopt;  // coordinates are signed 16-bit
    }
    const auto w = static_cast<uint32_t>(image.width);
    const auto h = static_cast<uint32_t>(image.height);
    const size_t dibBytes = kDibHeaderSize + dibBitsBytes(image);
    // size (2 words), function, raster operation (2 words), colour usage, 8 coordinates, DIB
    const size_t stretchWords = 14 + dibBytes / 2;
    const size_t totalWords = 9 + 5 + 5 + stretchWords + 3;
    if (stretchWords > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    ByteWriter out;
    writePlaceableHeader(out, image);
    out.le16(1);       // metafile in memory
    out.le16(9);       // header words
    out.le16(0x0300);  // version
    out.le32(static_cast<uint32_t>(totalWords));
    out.le16(0);  // objects
    out.le32(static_cast<uint32_t>(stretchWords));
    out.le16(0);
    writeWmfRecord(out, kSetWindowOrigin, {0, 0});
    writeWmfRecord(out, kSetWindowExtent, {h, w});
    out.le32(static_cast<uint32_t>(stretchWords));
    out.le16(kStretchDib);
    out.le32(kSourceCopy);
    out.le16(kDibRgbColours);
    for (const uint32_t field : {h, w, 0u, 0u, h, w, 0u, 0u}) {  // source then destination
        out.le16(field);
    }
    writeDibHeader(out, image);
    writeDibBits(out, image);
    writeWmfRecord(out, kEndOfFile, {});
    return out.take();
}

std::optional<Bytes> encodeEmf(const ImageView& image) {
    const auto w = static_cast<uint32_t>(image.width);
    const auto h = static_cast<uint32_t>(image.height);
    const size_t bitsBytes = dibBitsBytes(image);
    const size_t stretchBytes = kStretchDiBitsFixedBytes + kDibHeaderSize + bitsBytes;
    const size_t total = kEmfHeaderBytes + stretchBytes + 20;
    if (total > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    const auto hundredthsOfMm = [](uint32_t pixels) { return pixels * 2540u / kDpi; };
    ByteWriter out;
    out.le32(kEmrHeader);
    out.le32(kEmfHeaderBytes);
    for (const uint32_t v : {0u, 0u, w - 1, h - 1}) {  // bounds in pixels, inclusive
        out.le32(v);
    }
    for (const uint32_t v : {0u, 0u, hundredthsOfMm(w) - 1, hundredthsOfMm(h) - 1}) {  // frame
        out.le32(v);
    }
    out.le32(kEmfSignature);
    out.le32(0x10000);  // version
    out.le32(static_cast<uint32_t>(total));
    out.le32(3);  // records
    out.le16(1);  // handles (entry 0 is reserved)
    out.le16(0);
    out.le32(0);  // description length
    out.le32(0);  // description offset
    out.le32(0);  // palette entries
    out.le32(kReferenceWidthPixels);
    out.le32(kReferenceHeightPixels);
    out.le32(kReferenceWidthPixels * 254 / (kDpi * 10));  // millimetres at 96 dpi
    out.le32(kReferenceHeightPixels * 254 / (kDpi * 10));
    out.le32(0);                                             // pixel format size
    out.le32(0);                                             // pixel format offset
    out.le32(0);                                             // no OpenGL
    out.le32(kReferenceWidthPixels * 254000 / (kDpi * 10));  // micrometres
    out.le32(kReferenceHeightPixels * 254000 / (kDpi * 10));

    out.le32(kEmrStretchDiBits);
    out.le32(static_cast<uint32_t>(stretchBytes));
    for (const uint32_t v : {0u, 0u, w - 1, h - 1}) {
        out.le32(v);
    }
    for (const uint32_t v : {0u, 0u, 0u, 0u, w, h}) {  // destination x, y; source x, y, cx, cy
        out.le32(v);
    }
    out.le32(kStretchDiBitsFixedBytes);  // bitmap header offset and size
    out.le32(kDibHeaderSize);
    out.le32(kStretchDiBitsFixedBytes + kDibHeaderSize);  // bits offset and size
    out.le32(static_cast<uint32_t>(bitsBytes));
    out.le32(kDibRgbColours);
    out.le32(kSourceCopy);
    out.le32(w);  // destination size
    out.le32(h);
    writeDibHeader(out, image);
    writeDibBits(out, image);

    out.le32(kEmrEof);
    out.le32(20);
    out.le32(0);   // palette entries
    out.le32(16);  // palette offset
    out.le32(20);  // size again, for reading backwards
    return out.take();
}

}  // namespace codec
