// Resolving and validating the output of a run before anything is written.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "av_support.hpp"
#include "encoder/encoder.hpp"
#include "encoder/output_names.hpp"
#include "final_name.hpp"
#include "output_setup.hpp"
#include "output_sink.hpp"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace encoder {
namespace {

using detail::OpenFailure;
using detail::OpenStage;

// The fixed frame size, rate and pixel format of one DV standard.
struct DvNorm {
    FrameSize size;
    Rational rate;
    AVPixelFormat pixelFormat;
};
// NTSC DV runs at 29.97 fps with 4:1:1 chroma, and PAL DV at 25 fps with 4:2:0.
constexpr DvNorm kNtscDv{{720, 480}, {30000, 1001}, AV_PIX_FMT_YUV411P};
constexpr DvNorm kPalDv{{720, 576}, {25, 1}, AV_PIX_FMT_YUV420P};

// FitSize requires one of these exact sizes for H.263 rather than rounding to one.
constexpr std::array<FrameSize, 5> kH263Sizes = {
    {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}}};

// MPEG-1 knows only these rates; others are refused by the encoder.
constexpr std::array<AVRational, 9> kMpeg1Rates = {{{24000, 1001},
                                                    {24, 1},
                                                    {25, 1},
                                                    {30000, 1001},
                                                    {30, 1},
                                                    {50, 1},
                                                    {60000, 1001},
                                                    {60, 1},
                                                    {0, 0}}};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Each character goes through unsigned char, so bytes above 127 are passed to tolower as valid
// values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Returns an error text, empty when the output path can be written.
std::string CheckOutputPath(const std::filesystem::path& path) {
    // A path that ends in a separator, such as "out/", has no file name.
    if (path.empty() || !path.has_filename()) {
        return "No output file name was given.";
    }
    std::error_code error;
    // The error_code overload does not throw. A missing file yields a status that exists() reports
    // as false, so a path that does not exist yet passes.
    const auto status = std::filesystem::status(path, error);
    // An existing plain file is allowed, because the sink gives the video the next free name
    // rather than replacing it.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return "The output " + Quoted(path.string()) + " exists and is not a plain file.";
    }
    const std::filesystem::path folder = detail::FolderOf(path);
    // Any error while checking counts as the folder not existing.
    if (!std::filesystem::is_directory(folder, error)) {
        return "The output folder " + Quoted(folder.string()) + " does not exist.";
    }
    // Creating and renaming entries in the folder needs both write and search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return "The output folder " + Quoted(folder.string()) +
               " cannot be written: " + std::strerror(errno) + ".";
    }
    const std::string name = path.filename().string();
    // The length is counted in bytes of the name as given.
    if (const std::size_t limit = FileNameLimit(folder.c_str()); name.size() > limit) {
        return "The output file name " + Quoted(name) + " is too long: it has " +
               std::to_string(name.size()) + " bytes, and its folder takes names of at most " +
               std::to_string(limit) + ".";
    }
    return {};
}

// For H.264, MPEG-4 and MS-MPEG4v3, a particular encoder is chosen by name. Otherwise it is
// whichever encoder libavcodec finds for the muxer's default codec, or null when there is none.
const AVCodec* DefaultEncoder(const AVOutputFormat* muxer) {
    switch (muxer->video_codec) {
        case AV_CODEC_ID_H264:
            return avcodec_find_encoder_by_name("libx264");
        case AV_CODEC_ID_MPEG4:
            return avcodec_find_encoder_by_name("mpeg4");
        case AV_CODEC_ID_MSMPEG4V3:
            return avcodec_find_encoder_by_name("msmpeg4");
        default:
            return avcodec_find_encoder(muxer->video_codec);
    }
}

bool Contains(const AVPixelFormat* list, AVPixelFormat format) {
    // A null list counts as empty.
    for (; list != nullptr && *list != AV_PIX_FMT_NONE; ++list) {
        if (*list == format) {
            return true;
        }
    }
    return false;
}

// The encoder's formats that the scaler can produce.
std::vector<AVPixelFormat> ScalableFormats(const AVPixelFormat* list) {
    std::vector<AVPixelFormat> formats;
    for (; list != nullptr && *list != AV_PIX_FMT_NONE; ++list) {
        // A positive result means the scaler can write that format.
        if (sws_isSupportedOutput(*list) > 0) {
            formats.push_back(*list);
        }
    }
    // The list ends with AV_PIX_FMT_NONE, so data() is a list that Contains and
    // avcodec_find_best_pix_fmt_of_list can walk. An encoder with no scalable format leaves only
    // that terminator.
    formats.push_back(AV_PIX_FMT_NONE);
    return formats;
}

// The requested format when the encoder takes it, else the closest one it takes; without a
// request 4:2:0 (what players expect), else what loses least from 24-bit RGB.
AVPixelFormat ChoosePixelFormat(const AVCodec* codec, AVPixelFormat requested) {
    const auto formats = ScalableFormats(codec->pix_fmts);
    // A null pix_fmts means the encoder lists no formats; it is then taken to accept any format.
    const bool anyFormat = codec->pix_fmts == nullptr;
    // An unknown format name parses to AV_PIX_FMT_NONE, so it is handled as if no format had been
    // asked for.
    if (requested != AV_PIX_FMT_NONE) {
        if (anyFormat || Contains(formats.data(), requested)) {
            return requested;
        }
        // This yields the format closest to the request by the library's loss measure, or
        // AV_PIX_FMT_NONE when the list is empty, which ResolvePlan reports.
        return avcodec_find_best_pix_fmt_of_list(formats.data(), requested, 0, nullptr);
    }
    if (anyFormat) {
        return AV_PIX_FMT_BGR24;
    }
    // Motion JPEG is full-range by its standard.
    const AVPixelFormat first =
        codec->id == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
    // For MJPEG the order is yuvj420p, then yuv420p. For any other encoder it is yuv420p, then
    // yuvj420p, and the repeated entry is harmless.
    for (const AVPixelFormat preferred : {first, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUVJ420P}) {
        if (Contains(formats.data(), preferred)) {
            return preferred;
        }
    }
    return avcodec_find_best_pix_fmt_of_list(formats.data(), AV_PIX_FMT_BGR24, 0, nullptr);
}

// An explicit target picks its norm whatever the size. Without one, the size decides, and a size
// matching neither norm gives null.
const DvNorm* DvNormFor(DvTarget target, FrameSize size) {
    if (target == DvTarget::Ntsc) {
        return &kNtscDv;
    }
    if (target == DvTarget::Pal) {
        return &kPalDv;
    }
    if (size == kNtscDv.size) {
        return &kNtscDv;
    }
    return size == kPalDv.size ? &kPalDv : nullptr;
}

// Rounds the size down to what the codec and pixel format accept; an error text when no
// size close to it is accepted.
Result<FrameSize> FitSize(FrameSize size, const AVCodec* codec, AVPixelFormat format) {
    const std::string name = codec->name;
    const std::string asked = std::to_string(size.width) + "x" + std::to_string(size.height);
    if (codec->id == AV_CODEC_ID_H263) {
        if (std::find(kH263Sizes.begin(), kH263Sizes.end(), size) == kH263Sizes.end()) {
            return Result<FrameSize>::Fail(
                "H.263 cannot encode the frame size " + asked +
                "; it accepts only 128x96, 176x144, 352x288, 704x576 and 1408x1152.");
        }
        return Result<FrameSize>::Ok(size);
    }
    // DV sizes must match exactly; the two norms are the only sizes accepted.
    if (codec->id == AV_CODEC_ID_DVVIDEO && size != kNtscDv.size && size != kPalDv.size) {
        return Result<FrameSize>::Fail("DV video cannot encode the frame size " + asked +
                                       "; it accepts only 720x480 and 720x576.");
    }
    int alignW = 1;
    int alignH = 1;
    // The alignment is the chroma subsampling factor. yuv420p has log2 values of 1 and 1, so
    // 641x481 becomes 640x480; yuv411p makes the width a multiple of 4.
    if (const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format)) {
        alignW = 1 << desc->log2_chroma_w;
        alignH = 1 << desc->log2_chroma_h;
    }
    // H.263+ and RV20 also need both sides to be multiples of 4.
    if (codec->id == AV_CODEC_ID_H263P || codec->id == AV_CODEC_ID_RV20) {
        alignW = std::max(alignW, 4);
        alignH = std::max(alignH, 4);
    }
    FrameSize fitted{size.width - size.width % alignW, size.height - size.height % alignH};
    // A side smaller than the alignment rounds down to 0; 3x3 with an alignment of 4, for example,
    // is refused here.
    if (fitted.width < 1 || fitted.height < 1) {
        return Result<FrameSize>::Fail("The frame size " + asked + " is too small for the codec " +
                                       Quoted(name) + ".");
    }
    int maxW = kMaxSide;
    int maxH = kMaxSide;
    // kMaxSide and kMaxPixels are the general caps. MPEG-1 and SVQ1 take at most 4095 on a side,
    // and H.263+ at most 2048x1152.
    if (codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_SVQ1) {
        maxW = maxH = 4095;
    } else if (codec->id == AV_CODEC_ID_H263P) {
        maxW = 2048;
        maxH = 1152;
    }
    if (fitted.width > maxW || fitted.height > maxH ||
        std::int64_t{fitted.width} * fitted.height > kMaxPixels) {
        return Result<FrameSize>::Fail("The frame size " + asked + " is too large for the codec " +
                                       Quoted(name) + ".");
    }
    return Result<FrameSize>::Ok(fitted);
}

Rational FitRate(Rational rate, const AVCodec* codec, const DvNorm* dv) {
    if (dv != nullptr) {
        // DV ignores the asked rate and always uses its norm's rate.
        return dv->rate;
    }
    const AVRational* allowed = codec->supported_framerates;
    if (codec->id == AV_CODEC_ID_MPEG1VIDEO) {
        // This table ends with {0, 0}, as av_find_nearest_q_idx needs to find its end.
        allowed = kMpeg1Rates.data();
    }
    if (allowed == nullptr) {
        return rate;
    }
    // Picks the nearest allowed rate. An asked 29 fps becomes 30000/1001, because 29.97 is nearer
    // than 30.
    const int index = av_find_nearest_q_idx(AVRational{rate.num, rate.den}, allowed);
    return {allowed[index].num, allowed[index].den};
}

// The pixel shape is displayRatio × height / width, reduced, with terms up to 2^30. For example,
// 16:9 at 720x576 gives 9216/6480, which reduces to 64/45.
Rational SampleAspect(const std::optional<AspectSetting>& aspect, FrameSize size) {
    if (!aspect || aspect->squarePixels) {
        return {1, 1};
    }
    int num = 0;
    int den = 1;
    av_reduce(&num, &den, std::int64_t{aspect->displayRatio.num} * size.height,
              std::int64_t{aspect->displayRatio.den} * size.width, 1 << 30);
    return {num, den};
}

// An aspect that the video would not carry is refused rather than lost: readers ignore a pixel
// shape that would squeeze the frame to less than one pixel (the codec library drops it when it
// opens), and MPEG-4 part 2 and H.263 keep a pixel shape from 1:255 to 255:1 only.
std::string AspectProblem(const std::optional<AspectSetting>& aspect, Rational pixelShape,
                          FrameSize size, const AVCodec* codec) {
    if (!aspect || aspect->squarePixels) {
        return {};
    }
    const std::string cannot = "The aspect ratio " + std::to_string(aspect->displayRatio.num) +
                               ":" + std::to_string(aspect->displayRatio.den) +
                               " cannot be written at the frame size " +
                               std::to_string(size.width) + "x" + std::to_string(size.height);
    // A negative result means the library will not keep this pixel shape at this frame size.
    if (av_image_check_sar(static_cast<unsigned>(size.width), static_cast<unsigned>(size.height),
                           AVRational{pixelShape.num, pixelShape.den}) < 0) {
        return cannot +
               ": the frame shown at that ratio would be less than one pixel wide or high.";
    }
    const bool eightBitShape = codec->id == AV_CODEC_ID_MPEG4 || codec->id == AV_CODEC_ID_H263 ||
                               codec->id == AV_CODEC_ID_H263P;
    constexpr std::int64_t kMaxShapeTerm = 255;
    const std::int64_t wide = pixelShape.num;
    const std::int64_t high = pixelShape.den;
    // The products are taken in 64 bits. A 64:45 shape passes, while 256:1 exceeds 255:1 and is
    // refused.
    if (eightBitShape && (wide > kMaxShapeTerm * high || high > kMaxShapeTerm * wide)) {
        return cannot + " by " + Quoted(codec->name) +
               ": it keeps the shape of a pixel from 1:255 to 255:1 only.";
    }
    return {};
}

// The tag when the container knows it for this codec; 0 (the container's own) otherwise.
std::uint32_t CompatibleTag(const std::string& tag, const AVCodec* codec,
                            const AVOutputFormat* muxer) {
    // MKTAG needs exactly four characters, and a muxer without tag tables knows no tags.
    if (tag.size() != 4 || muxer->codec_tag == nullptr) {
        return 0;
    }
    const std::uint32_t value = MKTAG(tag[0], tag[1], tag[2], tag[3]);
    // A tag is kept only if the muxer's tables map it to this codec; a tag that belongs to another
    // codec gives 0.
    return av_codec_get_id(muxer->codec_tag, value) == codec->id ? value : 0;
}

std::string DescribeOpenFailure(const OpenFailure& failure, const EncodePlan& plan,
                                const std::string& containerLabel) {
    // The library's own message is preferred over the generic error text. Trailing dots are
    // stripped, so the sentence ends with exactly one.
    std::string reason =
        failure.detail.empty() ? detail::ErrorText(failure.averror) : failure.detail;
    while (!reason.empty() && reason.back() == '.') {
        reason.pop_back();
    }
    if (failure.stage == OpenStage::Encoder) {
        return "The video encoder " + Quoted(plan.encoderName) +
               " cannot be opened with these settings: " + reason + ".";
    }
    return "The " + containerLabel + " container refuses these settings: " + reason + ".";
}

struct Resolved {
    const AVOutputFormat* muxer = nullptr;
    const AVCodec* codec = nullptr;
    std::string label;  // the extension in upper case, for messages
};

Result<Resolved> ResolveContainerAndCodec(const std::filesystem::path& path,
                                          const OutputOptions& options) {
    Resolved out;
    // The type follows the name's last dot, the first one included: ".MP4" is an MP4 file.
    const std::string fileName = path.filename().string();
    // The last dot decides the type: "clip.v2.mp4" gives "mp4", and the bare name ".mp4" also
    // gives "mp4". A name with no dot gives an empty extension, which no container matches.
    const std::size_t dot = fileName.rfind('.');
    const std::string extension =
        dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    const char* muxerName = detail::MuxerForExtension(Lower(extension));
    out.muxer = muxerName != nullptr ? av_guess_format(muxerName, nullptr, nullptr) : nullptr;
    if (out.muxer == nullptr) {
        return Result<Resolved>::Fail(
            "The output file type " + Quoted(extension) +
            " is not supported; use AVI, SWF, FLV, MOV, WMV, MP4, 3GP or GIF.");
    }
    out.label = Upper(extension);
    // An explicit codec name wins. Otherwise a DV target forces DV, and failing that the
    // container's default encoder is used.
    if (!options.codecName.empty()) {
        out.codec = avcodec_find_encoder_by_name(options.codecName.c_str());
    } else if (options.target != DvTarget::None) {
        out.codec = avcodec_find_encoder(AV_CODEC_ID_DVVIDEO);
    } else {
        out.codec = DefaultEncoder(out.muxer);
    }
    // A name that finds an encoder for something other than video is refused as well.
    if (out.codec == nullptr || out.codec->type != AVMEDIA_TYPE_VIDEO) {
        const std::string name = options.codecName.empty() ? "default" : options.codecName;
        return Result<Resolved>::Fail("The video encoder " + Quoted(name) + " is not available.");
    }
    return Result<Resolved>::Ok(out);
}

// The steps run in order because each depends on the one before: the pixel format sets the size
// alignment, the fitted size sets the pixel shape, and a DV norm fixes the format and the rate.
Result<EncodePlan> ResolvePlan(const InputSource& input, const std::filesystem::path& path,
                               const OutputOptions& options, Resolved& resolved) {
    EncodePlan plan;
    plan.input = input;
    plan.outputPath = path;
    // The unfinished name is chosen within the folder's name limit; OutputSink::Create fails later
    // if a file with that name has appeared by then.
    plan.unfinishedPath =
        detail::UnfinishedNameBeside(path, FileNameLimit(detail::FolderOf(path).c_str()));
    plan.containerName = resolved.muxer->name;
    plan.encoderName = resolved.codec->name;
    // The size comes from the explicit size first, then the DV target's size, then the input's
    // first frame size.
    const FrameSize asked = options.size                       ? *options.size
                            : options.target == DvTarget::Ntsc ? kNtscDv.size
                            : options.target == DvTarget::Pal  ? kPalDv.size
                                                               : input.firstFrameSize;
    // This is set only for the DV encoder. A DV run with no target and a size matching neither
    // norm gets null here, and FitSize then refuses the size.
    const DvNorm* dv =
        resolved.codec->id == AV_CODEC_ID_DVVIDEO ? DvNormFor(options.target, asked) : nullptr;
    AVPixelFormat requested = AV_PIX_FMT_NONE;
    if (!options.pixelFormat.empty()) {
        requested = av_get_pix_fmt(options.pixelFormat.c_str());
    } else if (dv != nullptr) {
        requested = dv->pixelFormat;
    }
    const AVPixelFormat format = ChoosePixelFormat(resolved.codec, requested);
    if (format == AV_PIX_FMT_NONE) {
        return Result<EncodePlan>::Fail("The video encoder " + Quoted(plan.encoderName) +
                                        " takes no pixel format that can be produced.");
    }
    plan.pixelFormat = av_get_pix_fmt_name(format);
    auto size = FitSize(asked, resolved.codec, format);
    if (!size) {
        return Result<EncodePlan>::Fail(size.error());
    }
    plan.size = size.value();
    plan.sampleAspect = SampleAspect(options.aspect, plan.size);
    if (const std::string problem =
            AspectProblem(options.aspect, plan.sampleAspect, plan.size, resolved.codec);
        !problem.empty()) {
        return Result<EncodePlan>::Fail(problem);
    }
    // The asked rate, or the input's rate when none was asked, is fitted to what the codec allows.
    plan.frameRate = FitRate(options.frameRate.value_or(input.frameRate), resolved.codec, dv);
    // A value of 0 means the encoder's default, because MakeCodecContext sets a bitrate only when
    // it is positive.
    plan.videoBitrate = options.videoBitrate.value_or(0);
    plan.codecTag = CompatibleTag(options.codecTag, resolved.codec, resolved.muxer);
    return Result<EncodePlan>::Ok(std::move(plan));
}

}  // namespace

// Cheap checks run first, then the plan is tried in a full open against a discarding sink, so a
// plan returned from here has already opened with these settings once.
Result<EncodePlan> PrepareOutput(const InputSource& input, std::string_view outputPath,
                                 std::string_view optionText) {
    detail::InstallLogCapture();
    auto options = ParseOutputOptions(optionText);
    if (!options) {
        return Result<EncodePlan>::Fail(options.error());
    }
    if (options->videoDisabled) {
        return Result<EncodePlan>::Fail(
            "The output options switch the video off (\"-vn\"), so there is nothing to encode.");
    }
    const std::filesystem::path path{std::string(outputPath)};
    const std::string pathError = CheckOutputPath(path);
    if (!pathError.empty()) {
        return Result<EncodePlan>::Fail(pathError);
    }
    auto resolved = ResolveContainerAndCodec(path, options.value());
    if (!resolved) {
        return Result<EncodePlan>::Fail(resolved.error());
    }
    auto plan = ResolvePlan(input, path, options.value(), resolved.value());
    if (!plan) {
        return plan;
    }
    // The frame count is checked before the trial open, which writes no frames.
    if (const std::string tooMany = detail::OutputFrameCountError(plan.value(), input.frameCount);
        !tooMany.empty()) {
        return Result<EncodePlan>::Fail(tooMany);
    }
    // Try the settings on an output that is thrown away.
    auto sink = detail::OutputSink::Discarding();
    if (!sink) {
        return Result<EncodePlan>::Fail("Out of memory.");
    }
    // One thread is enough for the trial open, which encodes nothing.
    auto opened = detail::OpenOutput(plan.value(), sink->io(), 1);
    const std::string cannotHold = "The " + resolved->label + " container cannot hold " +
                                   Quoted(plan->encoderName) + " video.";
    if (auto* failure = std::get_if<OpenFailure>(&opened)) {
        // When the header fails and the muxer says it cannot store this codec, the run is refused
        // as a mismatch between container and codec rather than with the raw error.
        if (failure->stage == OpenStage::Header &&
            avformat_query_codec(resolved->muxer, resolved->codec->id, FF_COMPLIANCE_NORMAL) == 0) {
            return Result<EncodePlan>::Fail(cannotHold);
        }
        return Result<EncodePlan>::Fail(
            DescribeOpenFailure(*failure, plan.value(), resolved->label));
    }
    auto& output = std::get<detail::OpenedOutput>(opened);
    // The trailer is written to finish the trial on the discarding sink, which writes nothing.
    av_write_trailer(output.format.get());
    // AVI names codecs only by tag; one it has no tag for makes a file no reader can
    // identify.
    if (plan->containerName == "avi" &&
        avformat_query_codec(resolved->muxer, resolved->codec->id, FF_COMPLIANCE_NORMAL) == 0) {
        return Result<EncodePlan>::Fail(cannotHold);
    }
    return plan;
}

}  // namespace encoder
