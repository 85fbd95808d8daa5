/*
 * Turns an EncodePlan into an opened encoder and muxer that write to an AVIOContext the caller
 * supplies, and works out how many output frames a plan produces. OpenOutput allocates the muxer
 * by container name, has MakeCodecContext build the codec context, opens the codec, copies its
 * parameters into a new stream and writes the header. Each failing step returns an OpenFailure
 * that names the stage, the error code and, when the library logged one, its message. kContainers
 * is the table behind MuxerForExtension. OutputFrameCount rescales the bitmap count by the ratio
 * of the rates, and OutputFrameCountError checks that count against the caps.
 */
#include "output_setup.hpp"

#include <algorithm>
#include <array>
#include <utility>

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace encoder::detail {
namespace {

// Both wmv and asf map to the asf muxer. Lookup is an exact, case-sensitive match, so
// ResolveContainerAndCodec lower-cases the extension before it asks.
constexpr std::array<std::pair<std::string_view, const char*>, 9> kContainers = {{
    {"avi", "avi"},
    {"swf", "swf"},
    {"flv", "flv"},
    {"mov", "mov"},
    {"wmv", "asf"},
    {"asf", "asf"},
    {"mp4", "mp4"},
    {"3gp", "3gp"},
    {"gif", "gif"},
}};

// Returns an empty pointer only when allocation fails. Every setting comes from the plan, except
// the thread count and the global-header flag, which follows the muxer.
CodecContextPtr MakeCodecContext(const EncodePlan& plan, const AVCodec* codec,
                                 const AVOutputFormat* muxer, int threads) {
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        return context;
    }
    context->width = plan.size.width;
    context->height = plan.size.height;
    // plan.pixelFormat holds a name from av_get_pix_fmt_name, so this turns it back into the
    // format ResolvePlan chose.
    context->pix_fmt = av_get_pix_fmt(plan.pixelFormat.c_str());
    // The time base is the inverse of the frame rate, so each frame advances the timestamp by one
    // tick; 30000/1001 fps gives a time base of 1001/30000 s.
    context->time_base = AVRational{plan.frameRate.den, plan.frameRate.num};
    context->framerate = AVRational{plan.frameRate.num, plan.frameRate.den};
    context->sample_aspect_ratio = AVRational{plan.sampleAspect.num, plan.sampleAspect.den};
    // A plan bitrate of 0, which is what ResolvePlan stores when no bitrate was asked for, leaves
    // the encoder's default in place.
    if (plan.videoBitrate > 0) {
        context->bit_rate = plan.videoBitrate;
    }
    // A tag of 0 leaves the choice of tag to the muxer; CompatibleTag yields 0 for any tag the
    // container does not know for this codec.
    context->codec_tag = plan.codecTag;
    // The "J" formats are full-range YUV; the encoders want to be told.
    if (plan.pixelFormat.starts_with("yuvj")) {
        context->color_range = AVCOL_RANGE_JPEG;
    }
    context->thread_count = threads;
    // A muxer flagged with AVFMT_GLOBALHEADER needs the codec's extradata in the container header,
    // so the encoder must be told before avcodec_open2.
    if ((muxer->flags & AVFMT_GLOBALHEADER) != 0) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    // This is computed for every codec but used only for libx264. It is empty unless the CPU
    // reports AVX-512, in which case no option is set.
    const std::string x264Features = X264FeaturesWithoutAvx512(av_get_cpu_flags());
    if (std::string_view(codec->name) == "libx264" && !x264Features.empty()) {
        // The option goes on priv_data before avcodec_open2, because x264 reads its parameters
        // when it opens.
        av_opt_set(context->priv_data, "x264-params", ("asm=" + x264Features).c_str(), 0);
    }
    return context;
}

}  // namespace

// Joins with commas, in table order, the x264 names of the flags the CPU reports. For example,
// flags for SSE, SSE2, AVX2 and AVX-512 give "SSE,SSE2,AVX2". AVX-512 has no entry in the table,
// which is what leaves it out.
std::string X264FeaturesWithoutAvx512(int cpuFlags) {
    if ((cpuFlags & AV_CPU_FLAG_AVX512) == 0) {
        return {};
    }
    // x264's names, each of which also switches on the features it builds on.
    constexpr std::pair<int, const char*> kFeatures[] = {
        {AV_CPU_FLAG_MMXEXT, "MMX2"}, {AV_CPU_FLAG_SSE, "SSE"},
        {AV_CPU_FLAG_SSE2, "SSE2"},   {AV_CPU_FLAG_SSE2SLOW, "SSE2Slow"},
        {AV_CPU_FLAG_SSE3, "SSE3"},   {AV_CPU_FLAG_SSSE3, "SSSE3"},
        {AV_CPU_FLAG_SSE4, "SSE4.1"}, {AV_CPU_FLAG_SSE42, "SSE4.2"},
        {AV_CPU_FLAG_AVX, "AVX"},     {AV_CPU_FLAG_XOP, "XOP"},
        {AV_CPU_FLAG_FMA4, "FMA4"},   {AV_CPU_FLAG_FMA3, "FMA3"},
        {AV_CPU_FLAG_BMI1, "BMI1"},   {AV_CPU_FLAG_BMI2, "BMI2"},
        {AV_CPU_FLAG_AVX2, "AVX2"},   {AV_CPU_FLAG_ATOM, "SlowAtom"},
    };
    std::string names;
    for (const auto& [flag, name] : kFeatures) {
        if ((cpuFlags & flag) == 0) {
            continue;
        }
        // A comma goes only between names, never before the first.
        if (!names.empty()) {
            names += ',';
        }
        names += name;
    }
    return names;
}

const char* MuxerForExtension(std::string_view extension) {
    for (const auto& [ext, muxer] : kContainers) {
        if (ext == extension) {
            return muxer;
        }
    }
    return nullptr;
}

std::variant<OpenedOutput, OpenFailure> OpenOutput(const EncodePlan& plan, AVIOContext* io,
                                                   int threads) {
    // Log capture is installed and cleared first, so LastLibraryMessage reports only what this
    // open logged.
    InstallLogCapture();
    ClearLastLibraryMessage();
    OpenedOutput out;
    AVFormatContext* format = nullptr;
    int status =
        avformat_alloc_output_context2(&format, nullptr, plan.containerName.c_str(), nullptr);
    // out.format takes the context before any check, so every early return below leaves it held by
    // out.
    out.format.reset(format);
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoderName.c_str());
    // A failed allocation reports its own status, and a missing encoder reports
    // AVERROR_ENCODER_NOT_FOUND. Both count as the Encoder stage.
    if (status < 0 || codec == nullptr) {
        return OpenFailure{OpenStage::Encoder, status < 0 ? status : AVERROR_ENCODER_NOT_FOUND,
                           LastLibraryMessage()};
    }
    // The sink's context is the output. AVFMT_FLAG_CUSTOM_IO tells libavformat that pb belongs to
    // the caller, so libavformat neither opens nor closes a file itself.
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;

    out.codec = MakeCodecContext(plan, codec, format->oformat, threads);
    if (!out.codec) {
        // MakeCodecContext fails only on allocation, hence ENOMEM and no library message.
        return OpenFailure{OpenStage::Encoder, AVERROR(ENOMEM), {}};
    }
    status = avcodec_open2(out.codec.get(), codec, nullptr);
    if (status < 0) {
        return OpenFailure{OpenStage::Encoder, status, LastLibraryMessage()};
    }
    out.stream = avformat_new_stream(format, nullptr);
    if (out.stream == nullptr) {
        return OpenFailure{OpenStage::Header, AVERROR(ENOMEM), {}};
    }
    // The parameters are copied after avcodec_open2, so they include what opening filled in, such
    // as the extradata for a global header.
    status = avcodec_parameters_from_context(out.stream->codecpar, out.codec.get());
    if (status < 0) {
        return OpenFailure{OpenStage::Header, status, {}};
    }
    // These values are set before avformat_write_header, which may still change the stream's time
    // base to one the container can store.
    out.stream->time_base = out.codec->time_base;
    out.stream->avg_frame_rate = out.codec->framerate;
    out.stream->sample_aspect_ratio = out.codec->sample_aspect_ratio;
    // On success the header has already been written through io; packets and the trailer follow
    // from the caller.
    status = avformat_write_header(format, nullptr);
    if (status < 0) {
        return OpenFailure{OpenStage::Header, status, LastLibraryMessage()};
    }
    return out;
}

// Computes inputFrames × out.num × in.den / (out.den × in.num), rounding halves away from zero.
// For example, 10 bitmaps at 5 fps shown at 30 fps give 10×30×1/(1×5) = 60 frames. 3 bitmaps at 25
// fps shown at 1 fps give 0.12, which rounds to 0 and is raised to 1.
std::int64_t OutputFrameCount(const EncodePlan& plan, std::int64_t inputFrames) {
    const Rational in = plan.input.frameRate;
    const Rational out = plan.frameRate;
    // The whole number of output frames whose length is nearest the input's, at least one.
    const std::int64_t frames = av_rescale_rnd(inputFrames, std::int64_t{out.num} * in.den,
                                               std::int64_t{out.den} * in.num, AV_ROUND_NEAR_INF);
    // Zero or negative input keeps the rescaled value, so zero bitmaps give zero frames.
    return inputFrames > 0 ? std::max<std::int64_t>(frames, 1) : frames;
}

std::string OutputFrameCountError(const EncodePlan& plan, std::int64_t inputFrames) {
    // The cap is kMaxOutputFramesPerBitmap for each bitmap, counting at least one bitmap, and
    // never more than the run-wide kMaxOutputFrames.
    const std::int64_t limit = std::min(
        kMaxOutputFrames, std::max<std::int64_t>(inputFrames, 1) * kMaxOutputFramesPerBitmap);
    const std::int64_t planned = OutputFrameCount(plan, inputFrames);
    // A negative planned count is refused as well.
    if (planned >= 0 && planned <= limit) {
        return {};
    }
    return "The frame rates ask for more than " + std::to_string(limit) + " output frames from " +
           std::to_string(inputFrames) +
           " input bitmaps: raise the input frame rate or lower the output frame rate.";
}

}  // namespace encoder::detail
