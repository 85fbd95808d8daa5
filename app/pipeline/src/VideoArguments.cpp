/*
 * Turns the panel's VideoOptionValues into the encoder's video option string and an upper-cased
 * format word. OutputSize picks the frame size, while AspectValue and CodecPiece map panel texts
 * to option pieces. OutputOptionsProblem runs the checks that BuildVideoArguments throws on.
 * VideoOptionsProblem adds the frame-rate, aspect-against-size and fixed-rate checks and returns
 * the first problem instead of throwing.
 */
#include "pipeline/VideoArguments.hpp"

#include <QLocale>
#include <array>
#include <cmath>
#include <utility>

#include "pipeline/FixedRateCodecs.hpp"
#include "pipeline/RunTimeError.hpp"
#include "pipeline/VideoOptionForms.hpp"
#include "pipeline/WritableAspects.hpp"
#include "shell/NumberInput.hpp"

namespace pipeline {
namespace {

// The codec piece of each codec name the presets offer.
const std::array<std::pair<const char*, const char*>, 18> kCodecPieces = {{
    {"No Video", " -vn"},
    {"MPEG-1", " -vcodec mpeg1video"},
    {"MPEG-2", " -vcodec mpeg2video"},
    {"MPEG4 (DivX/Xvid compatible)", " -vcodec mpeg4"},
    {"H.263 FLV Video", " -vcodec flv"},
    {"H.264", " -vcodec libx264"},
    {"IBM Motion JPEG", " -vcodec mjpeg"},
    {"Sorenson Video 1", " -vcodec svq1"},
    {"Intel ITU H.263", " -vcodec h263p"},
    {"H.263", " -vcodec h263"},
    {"VP8", " -vcodec libvpx"},
    {"Huffman Lossless", " -vcodec huffyuv"},
    {"Microsoft MPEG4 V2", " -vcodec msmpeg4v2"},
    {"Xvid MPEG4", " -vcodec mpeg4 -vtag xvid"},
    {"DivX MPEG4", " -vcodec mpeg4 -vtag DivX"},
    {"RealVideo", " -vcodec rv20"},
    {"Windows Media Video V7", " -vcodec wmv1"},
    {"Windows Media Video V8", " -vcodec wmv2"},
}};

struct FrameSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Lookup order: an exact table match on the trimmed name, then a fixed-rate frame for this size,
// then "Uncompressed" by format word; anything else adds no codec piece.
QString CodecPiece(const QString& codecName, FrameSize size, const QString& formatWord) {
    const QString name = codecName.trimmed();
    for (const auto& [known, piece] : kCodecPieces) {
        if (name == QLatin1String(known)) {
            return QLatin1String(piece);
        }
    }
    if (const FixedRateFrame* frame = FixedRateFrameOf(name, size.width, size.height)) {
        return QLatin1String(frame->codecPiece);
    }
    if (name == QStringLiteral("Uncompressed")) {
        if (formatWord == QStringLiteral("GIF")) {
            return QStringLiteral(" -pix_fmt rgb24");
        }
        if (formatWord == QStringLiteral("AVI")) {
            return QStringLiteral(" -vcodec rawvideo");
        }
    }
    return {};
}

// The panel's size when both values are set, else the GIF's own.
FrameSize OutputSize(const VideoOptionValues& values) {
    // Either value being 0 falls back to the GIF's size for both: width 320 with height 0 gives
    // the GIF's width and height.
    if (values.width != 0 && values.height != 0) {
        return {values.width, values.height};
    }
    return {values.gifWidth, values.gifHeight};
}

// The aspect the encoder is given: "Original" keeps square pixels ("8"), "Smart Fit" is the
// frame's own ratio, a typed ratio goes in without the blanks around it and its sign, and no
// text gives none (empty).
QString AspectValue(const QString& aspectText, FrameSize size) {
    const QString aspect = AspectRatioValue(aspectText);
    if (aspect == QStringLiteral("Original")) {
        return QStringLiteral("8");
    }
    if (aspect == QStringLiteral("Smart Fit")) {
        return AspectRatioText(size.width, size.height);
    }
    return aspect;
}

QString AspectPiece(const QString& aspectText, FrameSize size) {
    const QString aspect = AspectValue(aspectText, size);
    return aspect.isEmpty() ? QString() : QStringLiteral(" -aspect ") + aspect;
}

// The first problem of the values that go into the output option string.
std::optional<QString> OutputOptionsProblem(const VideoOptionValues& values) {
    const FrameSize size = OutputSize(values);
    // All four checks are computed before the loop; the first present one in this order (aspect,
    // bitrate, frame size, file type) is returned.
    for (std::optional<QString> problem :
         {AspectRatioProblem(values.aspectText), BitrateProblem(values.bitrateText),
          FrameSizeProblem(size.width, size.height), FileTypeProblem(values.fileTypeText)}) {
        if (problem) {
            return problem;
        }
    }
    return std::nullopt;
}

void RefuseProblem(const std::optional<QString>& problem) {
    if (problem) {
        throw RunTimeError(kErrorInvalidCall, *problem);
    }
}

}  // namespace

VideoArguments BuildVideoArguments(const VideoOptionValues& values) {
    // Checked first, so the bitrate text below is turned into a number only after BitrateProblem
    // has passed it.
    RefuseProblem(OutputOptionsProblem(values));
    const FrameSize frame = OutputSize(values);
    const QString size = QString::number(frame.width) + u'x' + QString::number(frame.height);

    VideoArguments result;
    // Upper-cased before CodecPiece, so a file type "gif" matches "GIF".
    result.formatWord = values.fileTypeText.toUpper();
    QString& options = result.options;
    options += QStringLiteral(" -an ");
    options += AspectPiece(values.aspectText, frame);
    // Bitrate "0" adds no rate; "800" adds " -vb 800k". For 640x480, "Original", bitrate "0" and
    // "H.264" the string is " -an  -aspect 8 -vcodec libx264 -s 640x480 ".
    if (values.bitrateText != QStringLiteral("0")) {
        options += QStringLiteral(" -vb ") +
                   QString::number(*shell::ToInteger32(values.bitrateText)) + u'k';
    }
    options += CodecPiece(values.codecName, frame, result.formatWord);
    options += QStringLiteral(" -s ") + size + u' ';
    return result;
}

QString FrameRateInputOptions(const QString& frameRateText) {
    // Throws on a bad rate; otherwise gives "-r " plus the normalised rate.
    RefuseProblem(FrameRateProblem(frameRateText));
    return QStringLiteral("-r ") + FrameRateValue(frameRateText);
}

std::optional<QString> VideoOptionsProblem(const VideoOptionValues& values) {
    if (std::optional<QString> problem = OutputOptionsProblem(values)) {
        return problem;
    }
    if (std::optional<QString> problem = FrameRateProblem(values.frameRateText)) {
        return problem;
    }
    const FrameSize size = OutputSize(values);
    if (std::optional<QString> problem =
            AspectRatioSizeProblem(values.codecName, values.aspectText,
                                   AspectValue(values.aspectText, size), size.width, size.height)) {
        return problem;
    }
    // The last check's result is returned as it is, so no problem gives nullopt.
    return FixedRatePairProblem(values.codecName, size.width, size.height, values.frameRateText);
}

QString AspectRatioText(int32_t width, int32_t height) {
    // A zero height gives "1.1" instead of dividing.
    if (height == 0) {
        return QStringLiteral("1.1");
    }
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    // Rounded to two decimals: 1920/1080 = 1.7777… becomes 1.78.
    const double rounded = std::nearbyint(ratio * 100.0) / 100.0;
    if (!std::isfinite(rounded)) {
        return QStringLiteral("1.1");
    }
    // The C locale with up to 15 significant digits drops trailing zeros: 4/2 gives "2".
    return QLocale::c().toString(rounded, 'g', 15).replace(u',', u'.');
}

QString FrameInputPattern(const QString& tempFolder) {
    // Only the part after the last slash has "%" doubled, so the pattern's sole field is %d:
    // "/tmp/a%b" gives "/tmp/a%%b%d.bmp"; with no slash the whole text is escaped.
    const qsizetype slash = tempFolder.lastIndexOf(u'/');
    QString fileNamePart = tempFolder.mid(slash + 1);
    return tempFolder.left(slash + 1) + fileNamePart.replace(u'%', QStringLiteral("%%")) +
           QStringLiteral("%d.bmp");
}

}  // namespace pipeline
