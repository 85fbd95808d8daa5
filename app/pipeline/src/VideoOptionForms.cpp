#include "pipeline/VideoOptionForms.hpp"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>

#include "shell/NumberInput.hpp"

namespace pipeline {
namespace {

constexpr double kMinAspectRatio = 1.0 / 255.0;
constexpr double kMaxAspectRatio = 255.0;
constexpr qsizetype kMaxDecimalLength = 32;

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool IsLetterOrDigit(QChar c) {
    return IsDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// A number as the encoder reads one term of a ratio: digits with at most one decimal point,
// no sign or exponent, at most 32 characters ("25", "29.97", ".5").
std::optional<double> Decimal(QStringView text) {
    const bool plain =
        !text.isEmpty() && text.size() <= kMaxDecimalLength && text.count(u'.') <= 1 &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return IsDigit(c) || c == u'.'; }) &&
        std::any_of(text.begin(), text.end(), IsDigit);
    bool ok = false;
    const double value = plain ? QLocale::c().toDouble(text, &ok) : 0.0;
    return ok ? std::optional<double>(value) : std::nullopt;
}

// "a:b" or "a/b" as a / b, with b above 0, or a single number.
std::optional<double> Ratio(QStringView text) {
    const auto sign =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c == u':' || c == u'/'; });
    if (sign == text.end()) {
        return Decimal(text);
    }
    const qsizetype at = sign - text.begin();
    const std::optional<double> numerator = Decimal(text.left(at));
    const std::optional<double> denominator = Decimal(text.mid(at + 1));
    if (!numerator || !denominator || *denominator <= 0.0) {
        return std::nullopt;
    }
    return *numerator / *denominator;
}

QString WithoutBlanksAroundRatio(const QString& text) {
    static const QRegularExpression blanksAroundSign(QStringLiteral("\\s*([:/])\\s*"));
    return text.trimmed().replace(blanksAroundSign, QStringLiteral("\\1"));
}

QString Quoted(const QString& text) {
    return u'"' + text + u'"';
}

QString NotANumberMessage(PresetNumber number, const QString& text) {
    const char* const what[] = {"frame width", "frame height", "video bitrate"};
    const char* const example[] = {"pixels such as 640", "pixels such as 480",
                                   "kbit/s such as 1200"};
    const auto index = static_cast<size_t>(number);
    return QStringLiteral("The %1 %2 is not a number of %3.")
        .arg(QLatin1String(what[index]), Quoted(text), QLatin1String(example[index]));
}

}  // namespace

std::optional<QString> AspectRatioProblem(const QString& text) {
    const QString value = AspectRatioValue(text);
    if (value.isEmpty() || value == QLatin1String("Original") ||
        value == QLatin1String("Smart Fit")) {
        return std::nullopt;
    }
    const std::optional<double> ratio = Ratio(value);
    if (ratio && *ratio >= kMinAspectRatio && *ratio <= kMaxAspectRatio) {
        return std::nullopt;
    }
    return QStringLiteral(
               "The aspect ratio %1 is not a ratio from 1:255 to 255:1 such as 4:3, 16/9 or 1.78.")
        .arg(Quoted(text));
}

QString AspectRatioValue(const QString& text) {
    return WithoutBlanksAroundRatio(text);
}

std::optional<QString> BitrateProblem(const QString& text) {
    const std::optional<int32_t> kbits = shell::ToInteger32(text);
    if (kbits && *kbits >= 0) {
        return std::nullopt;
    }
    return NotANumberMessage(PresetNumber::Bitrate, text);
}

std::optional<QString> FrameSizeProblem(int32_t width, int32_t height) {
    if (width >= 1 && height >= 1) {
        return std::nullopt;
    }
    return QStringLiteral("The frame size %1 is not a width and height such as 640 x 480.")
        .arg(Quoted(QStringLiteral("%1 x %2").arg(width).arg(height)));
}

std::optional<QString> FrameRateProblem(const QString& text) {
    const std::optional<double> rate = FrameRateNumber(text);
    if (rate && *rate >= kMinFrameRate && *rate <= kMaxFrameRate) {
        return std::nullopt;
    }
    return QStringLiteral(
               "The frame rate %1 is not a number of frames per second from %2 to %3 "
               "such as 25, 29.97 or 30000/1001.")
        .arg(Quoted(text), QString::number(kMinFrameRate), QString::number(kMaxFrameRate));
}

QString FrameRateValue(const QString& text) {
    QString value = text.trimmed();
    if (value.endsWith(QLatin1String("fps"))) {
        value.chop(3);
    }
    return WithoutBlanksAroundRatio(value);
}

std::optional<double> FrameRateNumber(const QString& text) {
    return Ratio(FrameRateValue(text));
}

std::optional<QString> FileTypeProblem(const QString& text) {
    if (!text.isEmpty() && std::all_of(text.begin(), text.end(), IsLetterOrDigit)) {
        return std::nullopt;
    }
    return QStringLiteral("The file type %1 is not a file extension such as mp4.")
        .arg(Quoted(text));
}

std::optional<QString> PresetNumberProblem(PresetNumber number, const QString& text) {
    if (shell::ToNumber(text)) {
        return std::nullopt;
    }
    return NotANumberMessage(number, text);
}

}  // namespace pipeline
