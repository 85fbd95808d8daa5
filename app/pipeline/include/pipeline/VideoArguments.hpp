// The option string the video encoder receives for a conversion run, in the encoder's
// FFmpeg-style syntax, and the input pattern of the run's numbered frame bitmaps.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace pipeline {

// What the option string is built from: the output panel's values and the opened GIF's size.
struct VideoOptionValues {
    int32_t width = 0;     // width up-down's value
    int32_t height = 0;    // height up-down's value
    QString bitrateText;   // video bitrate box
    QString codecName;     // video codec combo
    QString fileTypeText;  // file type combo (the output extension)
    QString aspectText;    // aspect ratio combo
    int32_t gifWidth = 0;  // size of the opened GIF
    int32_t gifHeight = 0;
    QString frameRateText;  // frame rate combo, the rate the frame bitmaps are read at
};

struct VideoArguments {
    QString options;     // e.g. " -an  -aspect 4:3 -vb 1200k -vcodec libx264 -s 640x480 "
    QString formatWord;  // the file type in upper case, the video file's extension
};

// No audio option is ever built: " -an" always leads. Every value is checked in its own form
// first (VideoOptionForms.hpp): one that does not fit raises a RunTimeError whose description
// names it.
VideoArguments BuildVideoArguments(const VideoOptionValues& values);

// The input options of the frame bitmaps, "-r " and the rate ("-r 25" for "25 fps"); a rate
// that does not fit its form raises a RunTimeError that names it.
QString FrameRateInputOptions(const QString& frameRateText);

// The message that names the first value of a run's options that does not fit its form, the
// frame rate included, or else an aspect ratio that the codec cannot write at the frame size
// (WritableAspects.hpp) or a size and rate that the codec does not write together
// (FixedRateCodecs.hpp); nothing when every value fits.
std::optional<QString> VideoOptionsProblem(const VideoOptionValues& values);

// width / height rounded to two decimals ("1.33", "1.78", "1"); "1.1" when it cannot be
// computed.
QString AspectRatioText(int32_t width, int32_t height);

// The encoder's pattern for the bitmaps TempFolder & n & ".bmp": the folder part is taken
// literally by the encoder, and a "%" in the file-name part is doubled.
QString FrameInputPattern(const QString& tempFolder);

}  // namespace pipeline

namespace pipeline {

struct OutputControls;

// The values of the window's output panel and the opened GIF's size. A missing control is
// an error (RunTimeError), left to the conversion run.
VideoOptionValues ReadVideoOptions(const OutputControls& controls);

// The option string for the window's current options; sets OutputFormatWord().
QString BuildVideoArguments(const OutputControls& controls);

// The output file-type word of the last BuildVideoArguments, upper case.
QString& OutputFormatWord();

}  // namespace pipeline
