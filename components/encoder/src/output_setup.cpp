#include "output_setup.hpp"

#include <algorithm>
#include <array>
#include <utility>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

namespace encoder::detail {
namespace {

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

CodecContextPtr MakeCodecContext(const EncodePlan& plan, const AVCodec* codec,
                                 const AVOutputFormat* muxer, int threads) {
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) {
        return context;
    }
    context->width = plan.size.width;
    context->height = plan.size.height;
    context->pix_fmt = av_get_pix_fmt(plan.pixelFormat.c_str());
    context->time_base = AVRational{plan.frameRate.den, plan.frameRate.num};
    context->framerate = AVRational{plan.frameRate.num, plan.frameRate.den};
    context->sample_aspect_ratio = AVRational{plan.sampleAspect.num, plan.sampleAspect.den};
    if (plan.videoBitrate > 0) {
        context->bit_rate = plan.videoBitrate;
    }
    context->codec_tag = plan.codecTag;
    // The "J" formats are full-range YUV; the encoders want to be told.
    if (plan.pixelFormat.starts_with("yuvj")) {
        context->color_range = AVCOL_RANGE_JPEG;
    }
    context->thread_count = threads;
    if ((muxer->flags & AVFMT_GLOBALHEADER) != 0) {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    return context;
}

}  // namespace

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
    InstallLogCapture();
    ClearLastLibraryMessage();
    OpenedOutput out;
    AVFormatContext* format = nullptr;
    int status =
        avformat_alloc_output_context2(&format, nullptr, plan.containerName.c_str(), nullptr);
    out.format.reset(format);
    const AVCodec* codec = avcodec_find_encoder_by_name(plan.encoderName.c_str());
    if (status < 0 || codec == nullptr) {
        return OpenFailure{OpenStage::Encoder, status < 0 ? status : AVERROR_ENCODER_NOT_FOUND,
                           LastLibraryMessage()};
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;

    out.codec = MakeCodecContext(plan, codec, format->oformat, threads);
    if (!out.codec) {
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
    status = avcodec_parameters_from_context(out.stream->codecpar, out.codec.get());
    if (status < 0) {
        return OpenFailure{OpenStage::Header, status, {}};
    }
    out.stream->time_base = out.codec->time_base;
    out.stream->avg_frame_rate = out.codec->framerate;
    out.stream->sample_aspect_ratio = out.codec->sample_aspect_ratio;
    status = avformat_write_header(format, nullptr);
    if (status < 0) {
        return OpenFailure{OpenStage::Header, status, LastLibraryMessage()};
    }
    return out;
}

std::int64_t OutputFrameCount(const EncodePlan& plan, std::int64_t inputFrames) {
    const Rational in = plan.input.frameRate;
    const Rational out = plan.frameRate;
    // The whole number of output frames whose length is nearest the input's, at least one.
    const std::int64_t frames = av_rescale_rnd(inputFrames, std::int64_t{out.num} * in.den,
                                               std::int64_t{out.den} * in.num, AV_ROUND_NEAR_INF);
    return inputFrames > 0 ? std::max<std::int64_t>(frames, 1) : frames;
}

std::string OutputFrameCountError(const EncodePlan& plan, std::int64_t inputFrames) {
    const std::int64_t limit = std::min(
        kMaxOutputFrames, std::max<std::int64_t>(inputFrames, 1) * kMaxOutputFramesPerBitmap);
    const std::int64_t planned = OutputFrameCount(plan, inputFrames);
    if (planned >= 0 && planned <= limit) {
        return {};
    }
    return "The frame rates ask for more than " + std::to_string(limit) + " output frames from " +
           std::to_string(inputFrames) +
           " input bitmaps: raise the input frame rate or lower the output frame rate.";
}

}  // namespace encoder::detail
