// The option strings the encoder accepts, parsed by a whitelist.
//
// Output options are the FFmpeg-style words "-an", "-vn", "-aspect A", "-vb Nk",
// "-vcodec NAME", "-vtag TAG", "-target ntsc-dv|pal-dv", "-pix_fmt NAME", "-s WxH" and
// "-r RATE", separated by blanks; input options are "-r RATE" and "-frames COUNT" (read
// exactly the bitmaps 1 to COUNT). Every value is checked; any other word is refused with a
// text that names it. A later repetition of an option replaces the earlier one, as on the
// FFmpeg command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "encoder/result.hpp"

namespace encoder {

struct Rational {
    std::int32_t num = 0;
    std::int32_t den = 1;
    friend bool operator==(const Rational&, const Rational&) = default;
};

struct FrameSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

enum class DvTarget { None, Ntsc, Pal };

// "-aspect": the value "8" keeps square pixels; any other value is the display aspect
// ratio (width over height of the picture as shown).
struct AspectSetting {
    bool squarePixels = true;
    Rational displayRatio{1, 1};
    friend bool operator==(const AspectSetting&, const AspectSetting&) = default;
};

struct OutputOptions {
    bool audioDisabled = false;                // "-an" (no audio is ever written anyway)
    bool videoDisabled = false;                // "-vn"
    std::optional<AspectSetting> aspect;       // "-aspect"
    std::optional<std::int64_t> videoBitrate;  // "-vb", bits per second; 0 = codec default
    std::string codecName;                     // "-vcodec"; empty = the container's default
    std::string codecTag;                      // "-vtag", four characters
    DvTarget target = DvTarget::None;          // "-target"
    std::string pixelFormat;                   // "-pix_fmt"
    std::optional<FrameSize> size;             // "-s"
    std::optional<Rational> frameRate;         // "-r"
};

struct InputOptions {
    std::optional<Rational> frameRate;       // "-r"; absent = 25 frames per second
    std::optional<std::int64_t> frameCount;  // "-frames"; absent = up to the first gap
};

// The encoder names that "-vcodec" accepts.
bool IsKnownCodecName(std::string_view name);

Result<OutputOptions> ParseOutputOptions(std::string_view text);
Result<InputOptions> ParseInputOptions(std::string_view text);

// "25", "29.97", "30000/1001": a positive rate of at most 1000 frames per second, reduced
// to a fraction whose terms fit in 16 bits (what every encoder's time base accepts).
Result<Rational> ParseFrameRate(std::string_view text);

// "4:3", "1.78", "8" (square pixels): a ratio between 1/255 and 255, reduced to terms of
// at most 255 the way FFmpeg reads "-aspect".
Result<AspectSetting> ParseAspect(std::string_view text);

}  // namespace encoder
