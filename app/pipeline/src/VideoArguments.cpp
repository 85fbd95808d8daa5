#include "pipeline/VideoArguments.hpp"

#include <QLocale>
#include <array>
#include <cmath>
#include <utility>

#include "shell/NumberInput.hpp"

namespace pipeline {
namespace {

constexpr int16_t kDefaultBitrate = 200;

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

QString CodecPiece(const QString& codecName, const QString& size, const QString& formatWord) {
    const QString name = codecName.trimmed();
    for (const auto& [known, piece] : kCodecPieces) {
        if (name == QLatin1String(known)) {
            return QLatin1String(piece);
        }
    }
    if (name == QStringLiteral("DV - Digital Video Format")) {
        if (size == QStringLiteral("720x480")) {
            return QStringLiteral(" -target ntsc-dv -vcodec dvvideo");
        }
        if (size == QStringLiteral("720x576")) {
            return QStringLiteral(" -target pal-dv -vcodec dvvideo");
        }
        return {};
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

}  // namespace

VideoArguments BuildVideoArguments(const VideoOptionValues& values) {
    const bool ownSize = values.width != 0 && values.height != 0;
    const int32_t width = ownSize ? values.width : values.gifWidth;
    const int32_t height = ownSize ? values.height : values.gifHeight;
    const QString size = QString::number(width) + u'x' + QString::number(height);

    const QString aspectChoice = values.aspectText.trimmed();
    QString aspect = values.aspectText;
    if (aspectChoice == QStringLiteral("Original")) {
        aspect = QStringLiteral("8");
    } else if (aspectChoice == QStringLiteral("Smart Fit")) {
        aspect = width != 0 && height != 0 ? AspectRatioText(width, height) : QStringLiteral("8");
    }

    VideoArguments result;
    result.formatWord = values.fileTypeText.toUpper();
    QString& options = result.options;
    options += QStringLiteral(" -an ");
    options += QStringLiteral(" -aspect ") + aspect;
    if (values.bitrateText != QStringLiteral("0")) {
        options += QStringLiteral(" -vb ") +
                   QString::number(shell::ParseIntOr(values.bitrateText, kDefaultBitrate)) + u'k';
    }
    options += CodecPiece(values.codecName, size, result.formatWord);
    options += QStringLiteral(" -s ") + size + u' ';
    return result;
}

QString AspectRatioText(int32_t width, int32_t height) {
    if (height == 0) {
        return QStringLiteral("1.1");
    }
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    const double rounded = std::nearbyint(ratio * 100.0) / 100.0;
    if (!std::isfinite(rounded)) {
        return QStringLiteral("1.1");
    }
    return QLocale::c().toString(rounded, 'g', 15).replace(u',', u'.');
}

QString FrameInputPattern(const QString& tempFolder) {
    const qsizetype slash = tempFolder.lastIndexOf(u'/');
    QString fileNamePart = tempFolder.mid(slash + 1);
    return tempFolder.left(slash + 1) + fileNamePart.replace(u'%', QStringLiteral("%%")) +
           QStringLiteral("%d.bmp");
}

}  // namespace pipeline
