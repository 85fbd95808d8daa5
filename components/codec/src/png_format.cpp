#include <png.h>

#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <iterator>
#include <thread>

#include "block_workers.h"
#include "formats.h"
#include "pixel_rows.h"

namespace codec {
namespace {

struct MemoryReader {
    const Bytes* bytes;
    size_t position;
};

// libpng reports errors by calling this; it must not return, so it jumps back to the
// setjmp of the function that runs libpng. Nothing is printed.
[[noreturn]] void quietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void quietWarning(png_structp, png_const_charp) {}

void readFromMemory(png_structp png, png_bytep data, size_t length) {
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (reader->bytes->size() - reader->position < length) {
        png_error(png, "truncated");
    }
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
}

// Sets up the reading transformations; false when the image is refused.
bool prepareRead(png_structp png, png_infop info) {
    png_read_info(png, info);
    if (!fitsPixelCap(png_get_image_width(png, info), png_get_image_height(png, info))) {
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == png_get_image_width(png, info) * 4;
}

// ---- writing --------------------------------------------------------------------------

// The rows are filtered with the Sub filter (each byte minus the same byte of the pixel to
// its left), which keeps every row independent of the others, and compressed in blocks of
// rows on several threads (the caller and the shared block workers). Each block is a raw
// deflate run that ends on a byte boundary with a sync flush (the last one ends the stream);
// joined behind a zlib header and followed by the Adler-32 of all rows, combined from the
// blocks' own, they form one zlib stream.
constexpr int kDeflateLevel = 2;
constexpr uint8_t kFilterSub = 1;
// Fewer rows than this per block cost more in hand-over and compression than they save.
constexpr size_t kMinRowsPerBlock = 32;
// Past four blocks the hand-over to the workers eats what they save.
constexpr size_t kMaxBlocks = 4;

struct DeflatedRows {
    Bytes bytes;
    uLong adler = 0;
    size_t rawLength = 0;
    bool done = false;
};

// Row y (from the top) as its filter type byte and Sub-filtered R, G, B bytes.
void filterRowSub(const ImageView& image, int32_t y, uint8_t* out) {
    out[0] = kFilterSub;
    filterRowSubRgb(image.rowFromTop(y), image.width, out + 1);
}

DeflatedRows deflateRowsOrThrow(const ImageView& image, int32_t first, int32_t end, bool last) {
    const size_t lineBytes = 1 + 3 * static_cast<size_t>(image.width);
    DeflatedRows block;
    Bytes raw(lineBytes * static_cast<size_t>(end - first));
    for (int32_t y = first; y < end; ++y) {
        filterRowSub(image, y, raw.data() + lineBytes * static_cast<size_t>(y - first));
    }
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return block;
    }
    // Room for the worst case plus the flush marker, so that one call does the whole block.
    block.bytes.resize(deflateBound(&stream, static_cast<uLong>(raw.size())) + 64);
    stream.next_in = raw.data();
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = block.bytes.data();
    stream.avail_out = static_cast<uInt>(block.bytes.size());
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    block.done = last ? result == Z_STREAM_END
                      : result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0;
    block.bytes.resize(stream.total_out);
    deflateEnd(&stream);
    block.adler = adler32_z(adler32_z(0, nullptr, 0), raw.data(), raw.size());
    block.rawLength = raw.size();
    return block;
}

// Runs on a worker thread too, where nothing may be thrown: a failure leaves done false.
DeflatedRows deflateRows(const ImageView& image, int32_t first, int32_t end, bool last) noexcept {
    try {
        return deflateRowsOrThrow(image, first, end, last);
    } catch (const std::exception&) {
        return {};
    }
}

void appendBigEndian(Bytes& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Completes the chunk that starts at `chunkStart`: its data run from behind the type to the
// end of `out`; fills in the length and appends the CRC.
void closeChunk(Bytes& out, size_t chunkStart) {
    const size_t dataLength = out.size() - chunkStart - 8;
    for (int i = 0; i < 4; ++i) {
        out[chunkStart + static_cast<size_t>(i)] = static_cast<uint8_t>(dataLength >> (24 - 8 * i));
    }
    const uint8_t* typeAndData = out.data() + chunkStart + 4;
    appendBigEndian(
        out, static_cast<uint32_t>(crc32_z(crc32_z(0, nullptr, 0), typeAndData, dataLength + 4)));
}

// Appends room for a chunk's length and its type; returns where the chunk starts.
size_t openChunk(Bytes& out, const char (&type)[5]) {
    const size_t start = out.size();
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), type, type + 4);
    return start;
}

// One block per core, at most kMaxBlocks, and none under kMinRowsPerBlock rows.
size_t pngBlockCount(const ImageView& image) {
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t byRows = static_cast<size_t>(image.height) / kMinRowsPerBlock;
    return std::max<size_t>(1, std::min({cores, kMaxBlocks, byRows}));
}

// The file: signature, header, the joined blocks as one zlib stream in one IDAT chunk, end.
std::optional<Bytes> joinPng(const ImageView& image, const std::vector<DeflatedRows>& parts) {
    size_t streamBytes = 6;
    for (const DeflatedRows& part : parts) {
        if (!part.done) {
            return std::nullopt;
        }
        streamBytes += part.bytes.size();
    }
    if (streamBytes > 0x7FFFFFFF) {
        return std::nullopt;  // more than one chunk can hold
    }
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes out(std::begin(kSignature), std::end(kSignature));
    out.reserve(out.size() + streamBytes + 64);
    size_t chunk = openChunk(out, "IHDR");
    appendBigEndian(out, static_cast<uint32_t>(image.width));
    appendBigEndian(out, static_cast<uint32_t>(image.height));
    // 8 bits per sample, RGB, deflate, adaptive filtering, not interlaced.
    out.insert(out.end(), {8, 2, 0, 0, 0});
    closeChunk(out, chunk);
    chunk = openChunk(out, "IDAT");
    out.insert(out.end(), {0x78, 0x5E});  // deflate with a 32 KiB window, fast levels
    uLong adler = adler32_z(0, nullptr, 0);
    for (const DeflatedRows& part : parts) {
        out.insert(out.end(), part.bytes.begin(), part.bytes.end());
        adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.rawLength));
    }
    appendBigEndian(out, static_cast<uint32_t>(adler));
    closeChunk(out, chunk);
    closeChunk(out, openChunk(out, "IEND"));
    return out;
}

}  // namespace

bool looksLikePng(const Bytes& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::optional<Bytes> encodePng(const ImageView& image) {
    return encodePngInBlocks(image, pngBlockCount(image));
}

std::optional<Bytes> encodePngInBlocks(const ImageView& image, size_t blocks) {
    if (!image.valid() || blocks == 0) {
        return std::nullopt;
    }
    const auto rows = static_cast<size_t>(image.height);
    const size_t count = std::min(blocks, rows);
    std::vector<DeflatedRows> parts(count);
    auto run = [&](size_t i) {
        const auto first = static_cast<int32_t>(rows * i / count);
        const auto end = static_cast<int32_t>(rows * (i + 1) / count);
        parts[i] = deflateRows(image, first, end, i + 1 == count);
    };
    BlockWorkers::shared().run(count, run);
    return joinPng(image, parts);
}

std::optional<Image> decodePng(const Bytes& bytes) {
    if (!looksLikePng(bytes)) {
        return std::nullopt;
    }
    MemoryReader reader{&bytes, 0};
    Image image;
    std::vector<png_bytep> rows;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    if (!prepareRead(png, info)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    image = makeBlackImage(static_cast<int32_t>(png_get_image_width(png, info)),
                           static_cast<int32_t>(png_get_image_height(png, info)));
    rows.resize(static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(image.rowFromTop(y));
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

}  // namespace codec
