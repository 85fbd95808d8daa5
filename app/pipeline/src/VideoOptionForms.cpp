#include "pipeline/VideoOptionForms.hpp"

#include <QLocale>
#include <algorithm>
#include <cmath>

#include "shell/NumberInput.hpp"

namespace pipeline {
namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsLetterOrDigit(QChar c) {
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Digits with at most one decimal point ("25", "29.97", ".5"), above 0.
bool IsPositiveNumber(QStringView text) {
    const bool plain =
        std::all_of(text.begin(), text.end(), [](QChar c) { return IsDigit(c) || c == u'.'; }) &&
        text.count(u'.') <= 1 && std::any_of(text.begin(), text.end(), IsDigit);
    if (!plain) {
        return false;
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok && std::isfinite(value) && value > 0.0;
}

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

}  // namespace

std::optional<QString> AspectRatioProblem(const QString& text) {
    const QString value = text.trimmed();
    if (value.isEmpty() || value == QLatin1String("Original") ||
        value == QLatin1String("Smart Fit")) {
        return std::nullopt;
    }
    const QStringList terms = value.split(u':');
    if (terms.size() <= 2 && std::all_of(terms.begin(), terms.end(), IsPositiveNumber)) {
        return std::nullopt;
    }
    return QStringLiteral("The aspect ratio %1 is not a ratio such as 4:3 or 16:9.")
        .arg(Quoted(text));
}

std::optional<QString> BitrateProblem(const QString& text) {
    const std::optional<int32_t> kbits = shell::ToInteger32(text);
    if (kbits && *kbits >= 0) {
        return std::nullopt;
    }
    return QStringLiteral("The video bitrate %1 is not a number of kbit/s such as 1200.")
        .arg(Quoted(text));
}

std::optional<QString> FrameSizeProblem(int32_t width, int32_t height) {
    if (width >= 1 && height >= 1) {
        return std::nullopt;
    }
    return QStringLiteral("The frame size %1 is not a width and height such as 640 x 480.")
        .arg(Quoted(QStringLiteral("%1 x %2").arg(width).arg(height)));
}

std::optional<QString> FrameRateProblem(const QString& text) {
    if (IsPositiveNumber(FrameRateValue(text))) {
        return std::nullopt;
    }
    return QStringLiteral(
               "The frame rate %1 is not a number of frames per second such as 25 or 29.97.")
        .arg(Quoted(text));
}

std::optional<QString> FileTypeProblem(const QString& text) {
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), IsLetterOrDigit)) {
        return std::nullopt;
    }
    return QStringLiteral("The file type %1 is not a file extension such as mp4.")
        .arg(Quoted(text));
}

QString FrameRateValue(const QString& text) {
    return QString(text).remove(QStringLiteral("fps")).trimmed();
}

}  // namespace pipeline
