// Small helpers around the FFmpeg C libraries: owning pointers, error texts and the
// capture of the libraries' own error messages.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace encoder::detail {

struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FormatContextFree {
    void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
struct ScalerFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextFree>;

// The libraries log to a callback of ours instead of standard error. Messages of error
// level are kept per thread, so the text of a refusal can be shown to the user.
void InstallLogCapture();
void ClearLastLibraryMessage();
std::string LastLibraryMessage();

// The text of an FFmpeg error code, e.g. "No space left on device".
std::string ErrorText(int averror);

// "reason" with the library's own message appended when it logged one.
std::string WithLibraryMessage(const std::string& reason);

}  // namespace encoder::detail
