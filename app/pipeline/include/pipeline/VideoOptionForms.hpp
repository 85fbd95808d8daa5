// The forms of the values that the output panel carries into the encoder's option strings.
//
// Each value is checked on its own before any string is built from it: a value that does not
// fit its form is refused with a message that names it, never passed on. Each check answers
// that message, or nothing when the value fits.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace pipeline {

// The aspect ratio combo's text: the list's words "Original" and "Smart Fit", empty (no
// aspect given), or a ratio: two positive numbers around a ":" ("4:3", "16:9", "2.35:1") or
// one positive number ("1.777"); blanks around the text are allowed.
std::optional<QString> AspectRatioProblem(const QString& text);

// The video bitrate box's text: a number of kbit/s from 0 up, read as the program reads
// typed numbers ("0": the codec's own bitrate).
std::optional<QString> BitrateProblem(const QString& text);

// The frame size that is encoded: a width and a height of at least 1.
std::optional<QString> FrameSizeProblem(int32_t width, int32_t height);

// The frame rate combo's text: a positive number of frames per second ("25", "29.97"),
// optionally followed by "fps".
std::optional<QString> FrameRateProblem(const QString& text);

// The file type combo's text, the video's extension: letters and digits ("mp4", "3gp").
std::optional<QString> FileTypeProblem(const QString& text);

// The frame rate combo's text as the encoder takes it: without "fps" and blanks.
QString FrameRateValue(const QString& text);

}  // namespace pipeline
