#include <png.h>

#include <csetjmp>
#include <cstring>

#include "formats.h"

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

void writeToMemory(png_structp png, png_bytep data, size_t length) {
    static_cast<Bytes*>(png_get_io_ptr(png))
        ->insert(static_cast<Bytes*>(png_get_io_ptr(png))->end(), data, data + length);
}

void flushNothing(png_structp) {}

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

}  // namespace

bool looksLikePng(const Bytes& bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::optional<Bytes> encodePng(const Image& image) {
    Bytes out;
    std::vector<uint8_t> line(static_cast<size_t>(image.width) * 3);
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return std::nullopt;
    }
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return std::nullopt;
    }
    png_set_write_fn(png, &out, writeToMemory, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rowFromTop(y);
        for (int32_t x = 0; x < image.width; ++x) {
            line[3 * static_cast<size_t>(x)] = row[4 * x + 2];
            line[3 * static_cast<size_t>(x) + 1] = row[4 * x + 1];
            line[3 * static_cast<size_t>(x) + 2] = row[4 * x];
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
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
