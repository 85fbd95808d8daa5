// The forms of the values that the output panel carries into the encoder's option strings.
//
// Each value is checked on its own before any string is built from it: a value that does not
// fit its form is refused with a message that names it, never passed on. Each check answers
// that message, or nothing when the value fits.
//
// A ratio takes every form the encoder reads as one value: two numbers around a ":" or a "/"
// ("4:3", "16/9", "2.35:1", "30000/1001") or one number ("1.78"), each number digits with at
// most one decimal point. Blanks around the ratio and around its ":" or "/" are allowed; the
// value handed to the encoder is written without them.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace pipeline {

// The frame rates a run takes, in frames per second: a GIF shows a frame for at least a
// hundredth of a second, and a rate below a tenth would show one frame for longer than ten.
inline constexpr double kMinFrameRate = 0.1;
inline constexpr double kMaxFrameRate = 100.0;

// The aspect ratio combo's text: the list's words "Original" and "Smart Fit", empty (no
// aspect given), or a ratio from 1:255 to 255:1, the encoder's own bounds.
std::optional<QString> AspectRatioProblem(const QString& text);

// The aspect ratio combo's text as the encoder takes it: without the blanks around it and
// around its ":" or "/".
QString AspectRatioValue(const QString& text);

// The video bitrate box's text: a number of kbit/s from 0 up, read as the program reads
// typed numbers ("0": the codec's own bitrate).
std::optional<QString> BitrateProblem(const QString& text);

// The frame size that is encoded: a width and a height of at least 1.
std::optional<QString> FrameSizeProblem(int32_t width, int32_t height);

// The frame rate combo's text: a ratio of frames per second from kMinFrameRate to
// kMaxFrameRate ("25", "29.97", "30000/1001"), optionally followed by "fps".
std::optional<QString> FrameRateProblem(const QString& text);

// The frame rate combo's text as the encoder takes it: without "fps" and the blanks.
QString FrameRateValue(const QString& text);

// The frame rate combo's text in frames per second; nothing when it is not a ratio.
std::optional<double> FrameRateNumber(const QString& text);

// A ratio in lowest terms.
struct Fraction {
    int64_t numerator = 0;
    int64_t denominator = 1;
    friend bool operator==(const Fraction&, const Fraction&) = default;
};

// The frame rate combo's text as the fraction of frames per second the encoder encodes at: two
// whole numbers around the sign as they stand, any other ratio by its value, brought to the
// nearest fraction of terms up to 65535 ("25 fps" and "50/2" are 25/1, "29.97" is 2997/100,
// "30000/1001" stays). Nothing when the text is not a ratio.
std::optional<Fraction> FrameRateFraction(const QString& text);

// The aspect ratio combo's text as the fraction the encoder writes, read as a frame rate is but
// with terms up to 255 ("16/9", " 16 : 9 " and "32:18" are 16/9, "1.78" is 89/50). Nothing for
// the list's words and for a text that is not a ratio.
std::optional<Fraction> AspectRatioFraction(const QString& text);

// The file type combo's text, the video's extension: letters and digits ("mp4", "3gp").
std::optional<QString> FileTypeProblem(const QString& text);

// A preset's number for the width, height or bitrate: any number, however large (it is
// loaded within its codec's bounds).
enum class PresetNumber { Width, Height, Bitrate };
std::optional<QString> PresetNumberProblem(PresetNumber number, const QString& text);

}  // namespace pipeline
