// Opening the encoder and the muxer of a plan on an output sink.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "av_support.hpp"
#include "encoder/encoder.hpp"

namespace encoder::detail {

// x264's AVX-512 code reads memory it never wrote (in its macroblock-tree propagation), so
// the same frames and settings could give another video after other encodings in the same
// process. Where FFmpeg reports AVX-512 in `cpuFlags` (av_get_cpu_flags()), this is the list
// of every other feature for x264's "asm" option, in x264's names; empty without AVX-512,
// where x264 is left to find its features itself.
std::string X264FeaturesWithoutAvx512(int cpuFlags);

// The FFmpeg muxer for a lower-case file extension without the dot; nullptr when the
// extension is not one of the supported containers.
const char* MuxerForExtension(std::string_view extension);

struct OpenedOutput {
    FormatContextPtr format;
    CodecContextPtr codec;
    AVStream* stream = nullptr;
};

enum class OpenStage { Encoder, Header };

struct OpenFailure {
    OpenStage stage = OpenStage::Encoder;
    int averror = 0;
    std::string detail;  // the library's own message, when it logged one
};

// The output frames that show inputFrames bitmaps at the plan's input and output rates.
std::int64_t OutputFrameCount(const EncodePlan& plan, std::int64_t inputFrames);

// The refusal text when the plan's rates ask for more output frames than a run may write
// (kMaxOutputFramesPerBitmap, kMaxOutputFrames); empty when they are within the caps.
std::string OutputFrameCountError(const EncodePlan& plan, std::int64_t inputFrames);

// `threads` 0 lets the encoder use every core. The header is written when this succeeds.
std::variant<OpenedOutput, OpenFailure> OpenOutput(const EncodePlan& plan, AVIOContext* io,
                                                   int threads);

}  // namespace encoder::detail
