// The encoding itself, run on the job's worker thread: numbered bitmaps are decoded,
// scaled to the output size and pixel format, encoded and muxed into a temporary file
// that becomes the output when it is complete.
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "bitmap_reader.hpp"
#include "descriptor_path/descriptor_path.hpp"
#include "final_name.hpp"
#include "job_shared.hpp"
#include "output_setup.hpp"
#include "output_sink.hpp"
#include "picture_prefetch.hpp"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/pixdesc.h>
}

namespace encoder::detail {
namespace {

// How many scaled pictures may wait for the encoder.
constexpr std::size_t kPrefetchDepth = 3;

// How often a bitmap of a growing input is looked for: a small part of the time a bitmap
// takes to be written.
constexpr auto kBitmapPollInterval = std::chrono::milliseconds(2);

StatusEvent Failed(std::string message) {
    return {kStatusFailed, true, std::move(message), {}};
}

bool IsOutOfSpace(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

// A failure of the video file for the system's reason: a folder that is not there has the
// text of an output that cannot be located; anything else says what failed, and why.
StatusEvent FileFailed(const std::string& what, const std::string& reason,
                       const std::filesystem::path& output) {
    std::error_code ignored;
    if (!std::filesystem::is_directory(FolderOf(output), ignored)) {
        return Failed(std::string(kOutputLocationText));
    }
    return Failed(std::string(kVideoFileLead) + what + ": " + reason + ".");
}

// A failed write: a full disk has its own text, a write the system refused says why, and
// anything else means the output cannot be written where it was asked to go.
StatusEvent WriteFailed(int averror, int sinkErrno, const std::filesystem::path& output) {
    const bool full = IsOutOfSpace(sinkErrno) || averror == AVERROR(ENOSPC) ||
                      averror == AVERROR(EDQUOT) || averror == AVERROR(EFBIG);
    if (!full && sinkErrno != 0) {
        return FileFailed("could not be written in the folder " + Quoted(FolderOf(output)),
                          std::strerror(sinkErrno), output);
    }
    return Failed(std::string(full ? kNoSpaceText : kOutputLocationText));
}

// Why a complete video took none of its names.
std::string NamingReason(int error) {
    return error == EEXIST ? "that name and every numbered name after it are taken"
                           : std::strerror(error);
}

// The final status of a video that is complete: finished under its name or the next free one;
// kept under another name, which the message gives; or gone, for the system's reason.
StatusEvent NamedOrKept(CommittedVideo video, const std::filesystem::path& output) {
    if (!video.written.empty() && !video.kept) {
        return {kStatusFinished, false, std::string(kFinishedText), std::move(video.written)};
    }
    std::string reason = NamingReason(video.error);
    if (video.kept) {
        reason += ". The whole video was kept as " + Quoted(video.written);
    }
    StatusEvent failed = FileFailed("could not be saved as " + Quoted(output), reason, output);
    failed.written = std::move(video.written);
    return failed;
}

// Output frame k shows the input frame that starts nearest its time; input and output
// rates differ when the encoder accepts only some rates. Taking the nearest frame rather
// than the one on screen keeps rates that differ only in how they are written (29.97 as
// 2997/100 against the NTSC 30000/1001) at one frame per bitmap.
struct FrameTiming {
    AVRational input;
    AVRational output;

    std::int64_t InputIndex(std::int64_t k) const {
        return av_rescale_rnd(k, std::int64_t{output.den} * input.num,
                              std::int64_t{output.num} * input.den, AV_ROUND_NEAR_INF);
    }

    // The input frame shown by output frame k, the last one once the input runs out.
    std::int64_t ShownIndex(std::int64_t k, std::int64_t inputFrames) const {
        return std::min(InputIndex(k), inputFrames - 1);
    }

    // The input frames the output shows, in order, each once.
    std::vector<std::int64_t> ShownIndices(std::int64_t total, std::int64_t inputFrames) const {
        std::vector<std::int64_t> indices;
        for (std::int64_t k = 0; k < total; ++k) {
            const std::int64_t index = ShownIndex(k, inputFrames);
            if (indices.empty() || indices.back() != index) {
                indices.push_back(index);
            }
        }
        return indices;
    }
};

class Scaler {
  public:
    explicit Scaler(const EncodePlan& plan)
        : size_(plan.size),
          format_(av_get_pix_fmt(plan.pixelFormat.c_str())),
          aspect_{plan.sampleAspect.num, plan.sampleAspect.den} {}
    ~Scaler() { sws_freeContext(context_); }
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;

    FramePtr Convert(const AVFrame& source) {
        context_ = sws_getCachedContext(
            context_, source.width, source.height, static_cast<AVPixelFormat>(source.format),
            size_.width, size_.height, format_, SWS_BICUBIC, nullptr, nullptr, nullptr);
        FramePtr frame(av_frame_alloc());
        if (context_ == nullptr || !frame) {
            return nullptr;
        }
        frame->format = format_;
        frame->width = size_.width;
        frame->height = size_.height;
        frame->sample_aspect_ratio = aspect_;
        if (av_get_pix_fmt_name(format_) != nullptr &&
            std::string_view(av_get_pix_fmt_name(format_)).starts_with("yuvj")) {
            frame->color_range = AVCOL_RANGE_JPEG;
        }
        if (av_frame_get_buffer(frame.get(), 0) < 0 ||
            sws_scale(context_, source.data, source.linesize, 0, source.height, frame->data,
                      frame->linesize) < 0) {
            return nullptr;
        }
        return frame;
    }

  private:
    FrameSize size_;
    AVPixelFormat format_;
    AVRational aspect_;
    SwsContext* context_ = nullptr;
};

class Encoding {
  public:
    Encoding(EncodeJob::Shared& job, OpenedOutput& output, OutputSink& sink)
        : job_(job), output_(output), sink_(sink), packet_(av_packet_alloc()) {}

    // The failure, or nothing when every frame went in or a stop came first.
    std::optional<StatusEvent> EncodeFrames(std::int64_t inputFrames) {
        const EncodePlan& plan = job_.plan;
        const FrameTiming timing{{plan.input.frameRate.num, plan.input.frameRate.den},
                                 {plan.frameRate.num, plan.frameRate.den}};
        const std::int64_t total = OutputFrameCount(plan, inputFrames);
        // The reader and scaler are used on the prefetch thread only, until it ends here.
        PicturePrefetch prefetch(
            timing.ShownIndices(total, inputFrames),
            [this](std::int64_t index) { return ReadPicture(index); }, kPrefetchDepth);
        FramePtr picture;
        std::int64_t pictureIndex = -1;
        for (std::int64_t k = 0; k < total; ++k) {
            if (job_.StopRequested()) {
                return std::nullopt;
            }
            const std::int64_t index = timing.ShownIndex(k, inputFrames);
            if (index != pictureIndex) {
                auto next = prefetch.Next();
                if (!next && !picture) {
                    return Failed(next.error());
                }
                if (next) {  // a frame that cannot be read leaves the last one showing
                    picture = std::move(next).value();
                }
                pictureIndex = index;
            }
            if (auto failure = Send(picture.get(), k)) {
                return failure;
            }
            job_.Progress(k + 1, total);
        }
        return Send(nullptr, 0);
    }

  private:
    Result<FramePtr> ReadPicture(std::int64_t index) {
        const std::filesystem::path path = FramePath(job_.plan.input.pattern, index + 1);
        if (!AwaitBitmap(path)) {
            return Result<FramePtr>::Fail(std::string(kStoppedText));
        }
        auto decoded = reader_.Read(path);
        if (!decoded) {
            return decoded;
        }
        FramePtr converted = scaler_.Convert(*decoded.value());
        if (!converted) {
            return Result<FramePtr>::Fail("The input bitmap number " + std::to_string(index + 1) +
                                          " cannot be converted to the output format.");
        }
        return Result<FramePtr>::Ok(std::move(converted));
    }

    // Waits while the input grows until the bitmap is there (it appears whole); false when a
    // stop comes first.
    bool AwaitBitmap(const std::filesystem::path& path) const {
        struct stat info {};
        while (job_.InputGrowing() && descriptor_path::Stat(path, &info) != 0) {
            if (job_.StopRequested()) {
                return false;
            }
            std::this_thread::sleep_for(kBitmapPollInterval);
        }
        return true;
    }

    // Sends one picture (nullptr: the end) and writes the packets that come out.
    std::optional<StatusEvent> Send(const AVFrame* picture, std::int64_t pts) {
        int status = 0;
        if (picture != nullptr) {
            FramePtr frame(av_frame_clone(picture));
            if (!frame) {
                return Failed("Out of memory while encoding.");
            }
            frame->pts = pts;
            status = avcodec_send_frame(output_.codec.get(), frame.get());
        } else {
            status = avcodec_send_frame(output_.codec.get(), nullptr);
        }
        if (status < 0) {
            return Failed("Error while encoding video frame: " + ErrorText(status));
        }
        return WritePackets();
    }

    std::optional<StatusEvent> WritePackets() {
        for (;;) {
            const int status = avcodec_receive_packet(output_.codec.get(), packet_.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return std::nullopt;
            }
            if (status < 0) {
                return Failed("Error while encoding video frame: " + ErrorText(status));
            }
            av_packet_rescale_ts(packet_.get(), output_.codec->time_base,
                                 output_.stream->time_base);
            packet_->stream_index = output_.stream->index;
            const int written = av_interleaved_write_frame(output_.format.get(), packet_.get());
            if (written < 0) {
                return WriteFailed(written, sink_.lastErrno(), job_.plan.outputPath);
            }
        }
    }

    EncodeJob::Shared& job_;
    OpenedOutput& output_;
    OutputSink& sink_;
    PacketPtr packet_;
    BitmapReader reader_;
    Scaler scaler_{job_.plan};
};

StatusEvent OpenFailed(const OpenFailure& failure, int sinkErrno,
                       const std::filesystem::path& output) {
    if (failure.stage == OpenStage::Encoder) {
        return Failed(std::string(kEncoderOpenText));
    }
    if (sinkErrno != 0) {
        return WriteFailed(failure.averror, sinkErrno, output);
    }
    return Failed(std::string(kInvalidParametersText));
}

}  // namespace

StatusEvent RunEncoding(EncodeJob::Shared& job) {
    const EncodePlan& plan = job.plan;
    const auto counted = CountInputFrames(plan.input);
    if (!counted) {
        return Failed(counted.error());
    }
    const std::int64_t inputFrames = counted.value();
    // Bitmaps added since the plan was checked must not take the run past the caps.
    if (const std::string tooMany = OutputFrameCountError(plan, inputFrames); !tooMany.empty()) {
        return Failed(tooMany);
    }
    auto sink = OutputSink::Create(plan.unfinishedPath, plan.outputByteLimit);
    if (!sink) {
        return FileFailed("cannot be made in the folder " + Quoted(FolderOf(plan.outputPath)),
                          sink.error(), plan.outputPath);
    }
    auto opened = OpenOutput(plan, sink.value()->io(), 0);
    if (auto* failure = std::get_if<OpenFailure>(&opened)) {
        return OpenFailed(*failure, sink.value()->lastErrno(), plan.outputPath);
    }
    OpenedOutput& output = std::get<OpenedOutput>(opened);
    Encoding encoding(job, output, *sink.value());
    if (auto failure = encoding.EncodeFrames(inputFrames)) {
        return *failure;  // the sink removes the temporary file
    }
    // A stop that comes before every frame is in leaves no video: the sink removes the
    // temporary file. One that comes later finds the video complete.
    if (job.StopRequested()) {
        return {kStatusStopped, false, std::string(kStoppedText), {}};
    }
    const int trailer = av_write_trailer(output.format.get());
    if (trailer < 0) {
        return WriteFailed(trailer, sink.value()->lastErrno(), plan.outputPath);
    }
    CommittedVideo video = sink.value()->Commit(plan.outputPath);
    if (video.written.empty() && sink.value()->lastErrno() != 0) {
        return WriteFailed(AVERROR(sink.value()->lastErrno()), sink.value()->lastErrno(),
                           plan.outputPath);
    }
    return NamedOrKept(std::move(video), plan.outputPath);
}

}  // namespace encoder::detail
