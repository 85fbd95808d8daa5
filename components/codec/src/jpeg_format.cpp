/*
 * Encodes BGRA images to JPEG and decodes JPEG into BGRA images with libjpeg, turning any fatal
 * libjpeg error into an empty optional through setjmp and longjmp. Both directions install
 * QuietErrors, set the jump point before creating the libjpeg object, and then stream one row at a
 * time through rowFromTop. Decoding rejects data without the JPEG start bytes, and images over the
 * pixel cap, before the image is allocated. CMYK and YCCK files are decoded as CMYK and converted
 * row by row into BGRA with opaque alpha.
 */
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

#include "formats.h"

namespace codec {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return: it jumps back to
// the function that runs libjpeg. Messages are not printed.
struct QuietErrors {
    // manager must stay the first member: info->err points at it, and jumpBack casts that pointer
    // back to the enclosing QuietErrors.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<QuietErrors*>(info->err)->jump, 1);
}
void printNothing(j_common_ptr) {}

void installQuietErrors(QuietErrors& errors) {
    // jpeg_std_error fills in every default handler, so it has to run before the two overrides
    // below.
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.output_message = printNothing;
}

// Each output channel is the product of the colour's complement and black's complement, divided by
// 255. With an Adobe marker the stored values are already inverted and are used as they are:
// inverted cyan 255 with black 128 gives red 255*128/255 = 128. Yellow, magenta and cyan land in
// the B, G and R bytes.
void convertCmykRow(const uint8_t* cmyk, uint8_t* bgra, JDIMENSION width, bool inverted) {
    for (JDIMENSION x = 0; x < width; ++x) {
        const uint8_t* p = cmyk + 4 * x;
        const auto channel = [&](int i) {
            const int value = inverted ? p[i] : 255 - p[i];
            const int black = inverted ? p[3] : 255 - p[3];
            return static_cast<uint8_t>(value * black / 255);
        };
        bgra[4 * x] = channel(2);
        bgra[4 * x + 1] = channel(1);
        bgra[4 * x + 2] = channel(0);
        bgra[4 * x + 3] = 255;
    }
}

}  // namespace

bool looksLikeJpeg(const Bytes& bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<Bytes> encodeJpeg(const ImageView& image, int32_t quality) {
    jpeg_compress_struct info{};
    QuietErrors errors{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    info.err = &errors.manager;
    installQuietErrors(errors);
    // A longjmp from jumpBack makes setjmp return 1 here. buffer is still nullptr if the error
    // came before jpeg_mem_dest allocated it.
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return std::nullopt;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 4;
    // JCS_EXT_BGRX reads four bytes per pixel and ignores the fourth, which matches the BGRA rows
    // without any copying.
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    // Out-of-range requests are pinned: 0 becomes 1 and 150 becomes 100.
    quality = std::clamp(quality, 1, 100);
    jpeg_set_quality(&info, quality, TRUE);
    // comp_info[0] is luma. Lowering its sampling factors to the chroma components' 1×1 removes
    // subsampling.
    if (quality >= 90) {
        // High quality keeps full colour resolution: no chroma subsampling.
        info.comp_info[0].h_samp_factor = 1;
        info.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<uint8_t*>(image.rowFromTop(static_cast<int32_t>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The output is copied before libjpeg is destroyed. The buffer from jpeg_mem_dest belongs to
    // the caller and is released with free.
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

std::optional<Image> decodeJpeg(const Bytes& bytes) {
    if (!looksLikeJpeg(bytes)) {
        return std::nullopt;
    }
    jpeg_decompress_struct info{};
    QuietErrors errors{};
    Image image;
    std::vector<uint8_t> cmykRow;
    info.err = &errors.manager;
    installQuietErrors(errors);
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // This check runs after the header is read but before jpeg_start_decompress and
    // makeBlackImage, so oversized dimensions never allocate.
    if (!fitsPixelCap(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    // libjpeg converts YCCK to CMYK itself. Every other colour space is decoded straight to BGRA.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    image = makeBlackImage(static_cast<int32_t>(info.output_width),
                           static_cast<int32_t>(info.output_height));
    cmykRow.resize(static_cast<size_t>(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
        auto* target =
            const_cast<uint8_t*>(image.rowFromTop(static_cast<int32_t>(info.output_scanline)));
        // Non-CMYK rows decode directly into the image. CMYK rows go through the 4-byte-per-pixel
        // scratch row first.
        JSAMPROW row = cmyk ? cmykRow.data() : target;
        jpeg_read_scanlines(&info, &row, 1);
        if (cmyk) {
            convertCmykRow(cmykRow.data(), target, info.output_width, info.saw_Adobe_marker != 0);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
}

}  // namespace codec
