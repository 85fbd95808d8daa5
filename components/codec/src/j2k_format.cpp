/*
 * Encodes and decodes JPEG 2000 through OpenJPEG, with an in-memory byte vector as the stream; the
 * MemoryStream callbacks read from it or grow it at one shared position. Encoding copies a BGRA
 * view into three 8-bit planar components and writes a bare codestream at a ratio set from
 * quality. Decoding picks codestream or JP2 by signature and checks the header's size and
 * component count before decoding. It then resamples each component to 8 bits into a bottom-up
 * BGRA Image. All library messages are discarded.
 */
#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "formats.h"

namespace codec {
namespace {

// Encoding sets written and decoding sets read; data() returns whichever is in use.
struct MemoryStream {
    Bytes* written = nullptr;
    const Bytes* read = nullptr;
    uint64_t position = 0;
    const Bytes& data() const { return written != nullptr ? *written : *read; }
};

OPJ_SIZE_T readStream(void* buffer, OPJ_SIZE_T size, void* user) {
    auto& stream = *static_cast<MemoryStream*>(user);
    const Bytes& data = stream.data();
    if (stream.position >= data.size()) {
        // OpenJPEG takes (OPJ_SIZE_T)-1 as the end of the stream.
        return static_cast<OPJ_SIZE_T>(-1);
    }
    const auto count = static_cast<size_t>(std::min<uint64_t>(size, data.size() - stream.position));
    std::memcpy(buffer, data.data() + stream.position, count);
    stream.position += count;
    return count;
}

OPJ_SIZE_T writeStream(void* buffer, OPJ_SIZE_T size, void* user) {
    auto& stream = *static_cast<MemoryStream*>(user);
    const uint64_t end = stream.position + size;
    // Writing past the end grows the vector first; a gap left by a forward skip is zero-filled by
    // resize.
    if (stream.written->size() < end) {
        stream.written->resize(static_cast<size_t>(end));
    }
    std::memcpy(stream.written->data() + stream.position, buffer, size);
    stream.position = end;
    return size;
}

OPJ_OFF_T skipStream(OPJ_OFF_T count, void* user) {
    auto& stream = *static_cast<MemoryStream*>(user);
    const auto target = static_cast<int64_t>(stream.position) + count;
    // Skips past the end are allowed, and reads then report the end of the stream; only a move
    // before the start fails.
    if (target < 0) {
        return -1;
    }
    stream.position = static_cast<uint64_t>(target);
    return count;
}

OPJ_BOOL seekStream(OPJ_OFF_T offset, void* user) {
    auto& stream = *static_cast<MemoryStream*>(user);
    if (offset < 0) {
        return OPJ_FALSE;
    }
    stream.position = static_cast<uint64_t>(offset);
    return OPJ_TRUE;
}

// Error, warning and info messages all come here and are dropped.
void quietMessage(const char*, void*) {}

struct CodecDeleter {
    void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamDeleter {
    void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageDeleter {
    void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecHandle = std::unique_ptr<opj_codec_t, CodecDeleter>;
using StreamHandle = std::unique_ptr<opj_stream_t, StreamDeleter>;
using ImageHandle = std::unique_ptr<opj_image_t, ImageDeleter>;

CodecHandle quietCodec(bool encoder, OPJ_CODEC_FORMAT format) {
    CodecHandle codec(encoder ? opj_create_compress(format) : opj_create_decompress(format));
    if (codec) {
        opj_set_error_handler(codec.get(), quietMessage, nullptr);
        opj_set_warning_handler(codec.get(), quietMessage, nullptr);
        opj_set_info_handler(codec.get(), quietMessage, nullptr);
    }
    return codec;
}

StreamHandle memoryStream(MemoryStream& memory, bool input) {
    // Only an input stream is told its total length, taken from the bytes being read.
    StreamHandle stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE));
    if (stream) {
        opj_stream_set_user_data(stream.get(), &memory, nullptr);
        opj_stream_set_read_function(stream.get(), readStream);
        opj_stream_set_write_function(stream.get(), writeStream);
        opj_stream_set_skip_function(stream.get(), skipStream);
        opj_stream_set_seek_function(stream.get(), seekStream);
        if (input) {
            opj_stream_set_user_data_length(stream.get(), memory.read->size());
        }
    }
    return stream;
}

ImageHandle rgbImage(const ImageView& image) {
    opj_image_cmptparm_t parameters[3]{};
    for (auto& component : parameters) {
        component.dx = 1;
        component.dy = 1;
        component.w = static_cast<OPJ_UINT32>(image.width);
        component.h = static_cast<OPJ_UINT32>(image.height);
        component.prec = 8;
        component.sgnd = 0;
    }
    ImageHandle out(opj_image_create(3, parameters, OPJ_CLRSPC_SRGB));
    if (!out) {
        return out;
    }
    out->x1 = static_cast<OPJ_UINT32>(image.width);
    out->y1 = static_cast<OPJ_UINT32>(image.height);
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rowFromTop(y);
        for (int32_t x = 0; x < image.width; ++x) {
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
            for (int c = 0; c < 3; ++c) {
                // BGRA to planar RGB: component 0 takes byte 2 (red), component 1 takes byte 1 and
                // component 2 takes byte 0.
                out->comps[c].data[at] = row[4 * x + 2 - c];
            }
        }
    }
    return out;
}

// Quality 100 is lossless; below that, the compression ratio grows as quality falls
// (90 gives about 6:1, 75 about 13:1, 1 gives 50:1).
void setQuality(opj_cparameters_t& parameters, int32_t quality, const ImageView& image) {
    quality = std::clamp(quality, 1, 100);
    parameters.tcp_numlayers = 1;
    parameters.cp_disto_alloc = 1;
    parameters.irreversible = quality < 100 ? 1 : 0;
    // tcp_rates is a compression ratio: quality 50 gives (101 - 50) / 2 = 25.5. At 100 the rate is
    // 0 and the reversible wavelet is used.
    parameters.tcp_rates[0] = quality < 100 ? static_cast<float>(101 - quality) / 2.0f : 0.0f;
    int resolutions = 1;
    // Adds one resolution for each halving that leaves the shorter side at least 1, up to 6: a
    // shorter side of 4 gives 3, and 40 gives 6.
    while (resolutions < 6 && (std::min(image.width, image.height) >> resolutions) >= 1) {
        ++resolutions;
    }
    parameters.numresolution = resolutions;
}

uint8_t sample(const opj_image_comp_t& component, int64_t x, int64_t y) {
    // Divides the reference-grid point by the subsampling step and clamps it to the last sample,
    // so smaller components repeat their edge samples.
    const int64_t cx =
        std::min<int64_t>(x / std::max<OPJ_UINT32>(component.dx, 1), int64_t{component.w} - 1);
    const int64_t cy =
        std::min<int64_t>(y / std::max<OPJ_UINT32>(component.dy, 1), int64_t{component.h} - 1);
    int64_t value = component.data[cy * component.w + cx];
    if (component.sgnd != 0) {
        // Signed samples are shifted up by half their range: at 8-bit precision, -128 becomes 0.
        value += int64_t{1} << (component.prec - 1);
    }
    // Deeper samples drop low bits, so 12-bit samples shift by 4. Shallower ones are scaled: at 4
    // bits, 15 becomes 255 and 7 becomes 119.
    if (component.prec > 8) {
        value >>= component.prec - 8;
    } else if (component.prec < 8) {
        value = value * 255 / ((int64_t{1} << component.prec) - 1);
    }
    return static_cast<uint8_t>(std::clamp<int64_t>(value, 0, 255));
}

// Rejects components with no data, a zero size, or precision outside 1 to 31, which keeps the
// shifts in sample within int64.
bool componentsUsable(const opj_image_t& decoded) {
    if (decoded.numcomps == 0 || decoded.comps == nullptr) {
        return false;
    }
    for (OPJ_UINT32 c = 0; c < decoded.numcomps; ++c) {
        const auto& component = decoded.comps[c];
        if (component.data == nullptr || component.w == 0 || component.h == 0 ||
            component.prec == 0 || component.prec > 31) {
            return false;
        }
    }
    return true;
}

Image toImage(const opj_image_t& decoded) {
    // The size comes from the first component times its subsampling step. makeBlackImage leaves
    // bgra empty when this size fails the pixel cap.
    const int64_t width =
        decoded.comps[0].w * int64_t{std::max<OPJ_UINT32>(decoded.comps[0].dx, 1)};
    const int64_t height =
        decoded.comps[0].h * int64_t{std::max<OPJ_UINT32>(decoded.comps[0].dy, 1)};
    Image image = makeBlackImage(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (image.bgra.empty()) {
        return image;
    }
    // One component is grey, two are grey with alpha, three are colour, and four are colour with
    // alpha.
    const bool colour = decoded.numcomps >= 3;
    const bool alpha = decoded.numcomps == 2 || decoded.numcomps >= 4;
    for (int64_t y = 0; y < height; ++y) {
        // Row y from the top goes to stored row height - 1 - y, since Image rows are bottom-up.
        uint8_t* out = image.bgra.data() + static_cast<size_t>((height - 1 - y) * width) * 4;
        for (int64_t x = 0; x < width; ++x) {
            const uint8_t red = sample(decoded.comps[0], x, y);
            out[4 * x + 2] = red;
            out[4 * x + 1] = colour ? sample(decoded.comps[1], x, y) : red;
            out[4 * x] = colour ? sample(decoded.comps[2], x, y) : red;
            out[4 * x + 3] = alpha ? sample(decoded.comps[colour ? 3 : 1], x, y) : 255;
        }
    }
    return image;
}

const uint8_t kJp2Signature[] = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
const uint8_t kCodestreamSignature[] = {0xFF, 0x4F, 0xFF, 0x51};

bool startsWith(const Bytes& bytes, const uint8_t* prefix, size_t size) {
    // The size is checked first so memcmp stays within the bytes.
    return bytes.size() >= size && std::memcmp(bytes.data(), prefix, size) == 0;
}

}  // namespace

bool looksLikeJ2k(const Bytes& bytes) {
    return startsWith(bytes, kJp2Signature, sizeof kJp2Signature) ||
           startsWith(bytes, kCodestreamSignature, sizeof kCodestreamSignature);
}

std::optional<Bytes> encodeJ2k(const ImageView& image, int32_t quality) {
    Bytes out;
    MemoryStream memory{&out, nullptr, 0};
    opj_cparameters_t parameters;
    opj_set_default_encoder_parameters(&parameters);
    setQuality(parameters, quality, image);
    // Turns on the multi-component colour transform over the three components.
    parameters.tcp_mct = 1;
    ImageHandle source = rgbImage(image);
    // OPJ_CODEC_J2K writes a bare codestream without JP2 boxes.
    CodecHandle codec = quietCodec(true, OPJ_CODEC_J2K);
    StreamHandle stream = memoryStream(memory, false);
    if (!source || !codec || !stream ||
        !opj_setup_encoder(codec.get(), &parameters, source.get()) ||
        !opj_start_compress(codec.get(), source.get(), stream.get()) ||
        !opj_encode(codec.get(), stream.get()) || !opj_end_compress(codec.get(), stream.get())) {
        return std::nullopt;
    }
    // The stream refers to out through memory, so it is released before out is returned.
    stream.reset();
    return out;
}

std::optional<Image> decodeJ2k(const Bytes& bytes) {
    if (!looksLikeJ2k(bytes)) {
        return std::nullopt;
    }
    const bool codestream = startsWith(bytes, kCodestreamSignature, sizeof kCodestreamSignature);
    MemoryStream memory{nullptr, &bytes, 0};
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    // The codestream signature selects the codestream codec; otherwise the JP2 signature matched,
    // and the JP2 format is read.
    CodecHandle codec = quietCodec(false, codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    StreamHandle stream = memoryStream(memory, true);
    opj_image_t* header = nullptr;
    if (!codec || !stream || !opj_setup_decoder(codec.get(), &parameters) ||
        !opj_read_header(stream.get(), codec.get(), &header)) {
        // No handle owns header yet, so it is destroyed here on this path.
        opj_image_destroy(header);
        return std::nullopt;
    }
    ImageHandle decoded(header);
    const int64_t width = int64_t{decoded->x1} - decoded->x0;
    const int64_t height = int64_t{decoded->y1} - decoded->y0;
    // Size and component count come from the header, so an image too large or with more than four
    // components is refused before its data is decoded.
    if (!fitsPixelCap(width, height) || decoded->numcomps == 0 || decoded->numcomps > 4 ||
        !opj_decode(codec.get(), stream.get(), decoded.get()) ||
        !opj_end_decompress(codec.get(), stream.get()) || !componentsUsable(*decoded)) {
        return std::nullopt;
    }
    Image image = toImage(*decoded);
    // Empty when the first component's size fails the pixel cap.
    if (image.bgra.empty()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace codec
