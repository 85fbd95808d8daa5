// Whitelist parser of the encoder's option strings.
#include "encoder/options.hpp"

#include "encoder/encoder.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

namespace encoder {
namespace {

// Largest width or height that -s accepts.
constexpr std::int32_t kMaxSideValue = 16384;
// Largest -vb value in kilobits; 1000000k becomes 1'000'000'000 bits per second.
constexpr std::int64_t kMaxBitrateKbits = 1'000'000;
// Largest term of a frame rate: every encoder's time base takes 16-bit terms.
constexpr int kMaxRateTerm = 65535;
// Codec names that -vcodec accepts, matched exactly and case-sensitively.
constexpr std::array kCodecNames = {
    "mpeg1video", "mpeg2video", "mpeg4", "flv",     "libx264",  "mjpeg",
    "svq1",       "h263p",      "h263",  "libvpx",  "huffyuv",  "msmpeg4v2",
    "rv20",       "wmv1",       "wmv2",  "dvvideo", "rawvideo",
};
// Pixel formats that -pix_fmt accepts, matched exactly.
constexpr std::array kPixelFormatNames = {
    "rgb24",   "bgr24",    "yuv420p",  "yuv422p",  "yuv444p",
    "yuv411p", "yuvj420p", "yuvj422p", "yuvj444p", "gray",
};

// Splits on spaces, tabs and line ends. Runs of blanks give no empty words, and quotes have no
// meaning, so a value can never hold a blank.
std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    constexpr std::string_view kBlanks = " \t\r\n";
    std::size_t pos = text.find_first_not_of(kBlanks);
    while (pos != std::string_view::npos) {
        // find_first_of gives npos for the last word; min turns that into the text's end.
        const std::size_t end = std::min(text.find_first_of(kBlanks, pos), text.size());
        words.push_back(text.substr(pos, end - pos));
        pos = text.find_first_not_of(kBlanks, end);
    }
    return words;
}

// Wraps a value in double quotes for error texts; the text inside is not escaped.
std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A whole number of at most nine digits, no sign.
std::optional<std::int64_t> ParseDigits(std::string_view text) {
    // The nine-digit cap keeps every value below 10^9, so multiplying it, as the bitrate does by
    // 1000, stays well within 64 bits.
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars accepts a leading minus for a signed type, so a minus is refused separately; a
    // plus sign already fails from_chars.
    if (ec != std::errc() || end != text.data() + text.size() || text.front() == '-') {
        return std::nullopt;
    }
    return value;
}

// A plain decimal number without sign or exponent: "25", "29.97", ".5".
std::optional<double> ParseDecimal(std::string_view text) {
    // Only digits and one dot pass, so signs, exponents, "inf" and "nan" are refused before
    // from_chars, and a lone "." is not a number.
    if (text.empty() || text.size() > 32 ||
        !std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) ||
        std::count(text.begin(), text.end(), '.') > 1 || text == ".") {
        return std::nullopt;
    }
    double value = 0.0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "a:b" or "a/b", or a decimal number; `terms` is set when both terms are whole numbers.
std::optional<double> ParseRatioValue(std::string_view text,
                                      std::optional<std::pair<std::int64_t, std::int64_t>>& terms) {
    // The first ':' or '/' splits the two terms: "16:9" gives terms 16 and 9 and the value
    // 1.777...
    const std::size_t sep = text.find_first_of(":/");
    if (sep == std::string_view::npos) {
        return ParseDecimal(text);
    }
    const auto num = ParseDigits(text.substr(0, sep));
    const auto den = ParseDigits(text.substr(sep + 1));
    // A zero whole denominator falls through to the decimal branch, which refuses it too: "4:0"
    // gives 0.0 there, which is not above 0.
    if (num && den && *den != 0) {
        terms = std::make_pair(*num, *den);
        return static_cast<double>(*num) / static_cast<double>(*den);
    }
    // Decimal terms, as typed for cinema ratios: "2.35:1".
    const auto numValue = ParseDecimal(text.substr(0, sep));
    const auto denValue = ParseDecimal(text.substr(sep + 1));
    if (!numValue || !denValue || *denValue <= 0.0) {
        return std::nullopt;
    }
    return *numValue / *denValue;
}

// av_reduce gives the closest fraction whose terms are at most max; for example, 50/2 becomes
// 25/1.
Rational Reduced(std::int64_t num, std::int64_t den, std::int64_t max) {
    int n = 0;
    int d = 1;
    av_reduce(&n, &d, num, den, max);
    return {n, d};
}

// The nearest fraction with terms of at most max; av_d2q alone may return a denominator
// above max for values close to 0, so its result is reduced once more.
Rational Approximated(double value, int max) {
    // For example, 29.97 with max 65535 gives 2997/100.
    const AVRational q = av_d2q(value, max);
    return Reduced(q.num, q.den, max);
}

Result<FrameSize> ParseFrameSize(std::string_view text) {
    // Only the first lowercase 'x' separates width from height, so "640X480" fails.
    const std::size_t x = text.find('x');
    const auto fail = [&] {
        return Result<FrameSize>::Fail("The frame size " + Quoted(text) +
                                       " is not valid: give width x height, each a whole "
                                       "number from 1 to 16384 (for example 640x480).");
    };
    if (x == std::string_view::npos) {
        return fail();
    }
    const auto width = ParseDigits(text.substr(0, x));
    const auto height = ParseDigits(text.substr(x + 1));
    // Each side must be from 1 to 16384; "640x480" gives width 640 and height 480.
    if (!width || !height || *width < 1 || *height < 1 || *width > kMaxSideValue ||
        *height > kMaxSideValue) {
        return fail();
    }
    return Result<FrameSize>::Ok(
        {static_cast<std::int32_t>(*width), static_cast<std::int32_t>(*height)});
}

Result<std::int64_t> ParseBitrate(std::string_view text) {
    const auto fail = [&] {
        return Result<std::int64_t>::Fail(
            "The video bitrate " + Quoted(text) +
            " is not valid: give a whole number of kilobits per second followed by \"k\", "
            "from 0 to 1000000 (for example 1200k).");
    };
    // The text must hold at least one digit followed by 'k' or 'K': "1200k" gives 1'200'000 bits
    // per second.
    if (text.size() < 2 || (text.back() != 'k' && text.back() != 'K')) {
        return fail();
    }
    const auto kbits = ParseDigits(text.substr(0, text.size() - 1));
    if (!kbits || *kbits > kMaxBitrateKbits) {
        return fail();
    }
    return Result<std::int64_t>::Ok(*kbits * 1000);
}

Result<std::string> ParseCodecTag(std::string_view text) {
    // Exactly four ASCII letters or digits, with the case kept as typed.
    const bool valid =
        text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
    if (!valid) {
        return Result<std::string>::Fail("The video tag " + Quoted(text) +
                                         " is not valid: give four letters or digits "
                                         "(for example xvid).");
    }
    return Result<std::string>::Ok(std::string(text));
}

Result<DvTarget> ParseTarget(std::string_view text) {
    // Only the two DV targets are known, matched exactly.
    if (text == "ntsc-dv") {
        return Result<DvTarget>::Ok(DvTarget::Ntsc);
    }
    if (text == "pal-dv") {
        return Result<DvTarget>::Ok(DvTarget::Pal);
    }
    return Result<DvTarget>::Fail("The target " + Quoted(text) +
                                  " is not supported: use ntsc-dv or pal-dv.");
}

// A linear search by string comparison over the 17 codec names or the 10 pixel formats.
template <std::size_t N>
bool Contains(const std::array<const char*, N>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// Applies one option that takes a value; returns the error text or an empty string.
std::string ApplyValueOption(std::string_view name, std::string_view value, OutputOptions& out) {
    // The names tested here mirror TakesValue's list, and any name not matched earlier is treated
    // as -r, so the two lists must change together.
    if (name == "-aspect") {
        auto aspect = ParseAspect(value);
        if (!aspect) {
            return aspect.error();
        }
        out.aspect = aspect.value();
    } else if (name == "-vb") {
        auto bitrate = ParseBitrate(value);
        if (!bitrate) {
            return bitrate.error();
        }
        out.videoBitrate = bitrate.value();
    } else if (name == "-vcodec") {
        // Codec names are checked through IsKnownCodecName, the same test offered outside this
        // file.
        if (!IsKnownCodecName(value)) {
            return "The video codec " + Quoted(value) + " is not supported.";
        }
        out.codecName = std::string(value);
    } else if (name == "-vtag") {
        auto tag = ParseCodecTag(value);
        if (!tag) {
            return tag.error();
        }
        out.codecTag = tag.value();
    } else if (name == "-target") {
        auto target = ParseTarget(value);
        if (!target) {
            return target.error();
        }
        out.target = target.value();
    } else if (name == "-pix_fmt") {
        if (!Contains(kPixelFormatNames, value)) {
            return "The pixel format " + Quoted(value) + " is not supported.";
        }
        out.pixelFormat = std::string(value);
    } else if (name == "-s") {
        auto size = ParseFrameSize(value);
        if (!size) {
            return size.error();
        }
        out.size = size.value();
    } else {  // "-r"
        auto rate = ParseFrameRate(value);
        if (!rate) {
            return rate.error();
        }
        out.frameRate = rate.value();
    }
    return {};
}

bool TakesValue(std::string_view name) {
    return name == "-aspect" || name == "-vb" || name == "-vcodec" || name == "-vtag" ||
           name == "-target" || name == "-pix_fmt" || name == "-s" || name == "-r";
}

}  // namespace

bool IsKnownCodecName(std::string_view name) {
    return Contains(kCodecNames, name);
}

Result<Rational> ParseFrameRate(std::string_view text) {
    std::optional<std::pair<std::int64_t, std::int64_t>> terms;
    const auto value = ParseRatioValue(text, terms);
    // Whole terms are reduced exactly, while a decimal is approximated: "30000:1001" stays
    // 30000/1001 and "25" gives 25/1.
    const Rational rate = !value  ? Rational{}
                          : terms ? Reduced(terms->first, terms->second, kMaxRateTerm)
                                  : Approximated(*value, kMaxRateTerm);
    // Rates below 1/65535 reduce to 0: they have no fraction of 16-bit terms.
    if (!value || *value > 1000.0 || rate.num <= 0 || rate.den <= 0) {
        return Result<Rational>::Fail("The frame rate " + Quoted(text) +
                                      " is not valid: give a number of frames per second "
                                      "from 1/65535 up to 1000 (for example 25 or 29.97).");
    }
    return Result<Rational>::Ok(rate);
}

Result<AspectSetting> ParseAspect(std::string_view text) {
    // "8" is checked before any ratio parsing and gives the default AspectSetting, which keeps
    // square pixels, rather than the ratio 8.
    if (text == "8") {
        return Result<AspectSetting>::Ok(AspectSetting{});
    }
    std::optional<std::pair<std::int64_t, std::int64_t>> terms;
    const auto value = ParseRatioValue(text, terms);
    // The range is checked on the value before the terms are limited to 255; "16:9" gives 16/9 and
    // "1.33" gives 133/100.
    if (!value || *value < 1.0 / 255.0 || *value > 255.0) {
        return Result<AspectSetting>::Fail(
            "The aspect ratio " + Quoted(text) +
            " is not valid: give width:height (for example 4:3), a number between 0.004 "
            "and 255 (for example 1.33), or 8 to keep square pixels.");
    }
    const Rational ratio =
        terms ? Reduced(terms->first, terms->second, 255) : Approximated(*value, 255);
    // A reduced term at or below 0 is refused on its own, with a shorter message.
    if (ratio.num <= 0 || ratio.den <= 0) {
        return Result<AspectSetting>::Fail("The aspect ratio " + Quoted(text) + " is not valid.");
    }
    return Result<AspectSetting>::Ok(AspectSetting{false, ratio});
}

Result<OutputOptions> ParseOutputOptions(std::string_view text) {
    OutputOptions out;
    // Words are read in order, and a repeated option overwrites its earlier value; -an and -vn
    // only set flags.
    const auto words = SplitWords(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view name = words[i];
        if (name == "-an") {
            out.audioDisabled = true;
        } else if (name == "-vn") {
            out.videoDisabled = true;
        } else if (TakesValue(name)) {
            // An option that needs a value but ends the text fails instead of taking nothing.
            if (i + 1 >= words.size()) {
                return Result<OutputOptions>::Fail("The output option " + Quoted(name) +
                                                   " needs a value.");
            }
            // ++i consumes the value word, so it is never read as an option itself.
            const std::string error = ApplyValueOption(name, words[++i], out);
            if (!error.empty()) {
                return Result<OutputOptions>::Fail(error);
            }
        } else {
            return Result<OutputOptions>::Fail("The output option " + Quoted(name) +
                                               " is not supported.");
        }
    }
    return Result<OutputOptions>::Ok(std::move(out));
}

Result<InputOptions> ParseInputOptions(std::string_view text) {
    InputOptions out;
    const auto words = SplitWords(text);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string_view option = words[i];
        // Only -r and -frames are accepted, and the word after each is always taken as its value,
        // even when it looks like an option.
        if (option != "-r" && option != "-frames") {
            return Result<InputOptions>::Fail("The input option " + Quoted(option) +
                                              " is not supported; only \"-r RATE\" and "
                                              "\"-frames COUNT\" are.");
        }
        if (i + 1 >= words.size()) {
            return Result<InputOptions>::Fail("The input option " + Quoted(option) +
                                              " needs a value.");
        }
        const std::string_view value = words[++i];
        if (option == "-r") {
            auto rate = ParseFrameRate(value);
            if (!rate) {
                return Result<InputOptions>::Fail(rate.error());
            }
            out.frameRate = rate.value();
        } else {
            const auto count = ParseDigits(value);
            // The count must be from 1 to kMaxFrames; ParseDigits has already limited it to nine
            // digits.
            if (!count || *count < 1 || *count > kMaxFrames) {
                return Result<InputOptions>::Fail("The number of bitmaps " + Quoted(value) +
                                                  " is not valid: give a whole number from 1 "
                                                  "to " +
                                                  std::to_string(kMaxFrames) + ".");
            }
            out.frameCount = *count;
        }
    }
    // Options absent from the text stay unset, so OpenInput keeps its own frame rate when -r is
    // missing.
    return Result<InputOptions>::Ok(out);
}

}  // namespace encoder
