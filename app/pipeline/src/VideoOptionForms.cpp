#include "pipeline/VideoOptionForms.hpp"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "shell/NumberInput.hpp"

namespace pipeline {
namespace {

constexpr double kMinAspectRatio = 1.0 / 255.0;
constexpr double kMaxAspectRatio = 255.0;
constexpr qsizetype kMaxDecimalLength = 32;
// The largest terms the encoder keeps: its time bases take 16-bit terms, its aspect ratios
// 8-bit ones.
constexpr uint64_t kMaxRateTerm = 65535;
constexpr uint64_t kMaxAspectTerm = 255;
// The encoder takes a term of at most nine digits as a whole number.
constexpr qsizetype kMaxWholeTermLength = 9;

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

// Where the ":" or "/" of a ratio stands; -1 without one.
qsizetype SignAt(QStringView text) {
    const auto sign =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c == u':' || c == u'/'; });
    return sign == text.end() ? -1 : sign - text.begin();
}

// "a:b" or "a/b" as a / b, with b above 0, or a single number.
std::optional<double> Ratio(QStringView text) {
    const qsizetype at = SignAt(text);
    if (at < 0) {
        return Decimal(text);
    }
    const std::optional<double> numerator = Decimal(text.left(at));
    const std::optional<double> denominator = Decimal(text.mid(at + 1));
    if (!numerator || !denominator || *denominator <= 0.0) {
        return std::nullopt;
    }
    return *numerator / *denominator;
}

std::optional<uint64_t> WholeTerm(QStringView text) {
    if (text.isEmpty() || text.size() > kMaxWholeTermLength ||
        !std::all_of(text.begin(), text.end(), IsDigit)) {
        return std::nullopt;
    }
    return text.toULongLong();
}

// "a:b" or "a/b" with whole terms, b above 0: the encoder takes such terms as they stand.
std::optional<std::pair<uint64_t, uint64_t>> WholeTerms(QStringView text) {
    const qsizetype at = SignAt(text);
    if (at < 0) {
        return std::nullopt;
    }
    const std::optional<uint64_t> numerator = WholeTerm(text.left(at));
    const std::optional<uint64_t> denominator = WholeTerm(text.mid(at + 1));
    if (!numerator || !denominator || *denominator == 0) {
        return std::nullopt;
    }
    return std::pair{*numerator, *denominator};
}

// The fraction nearest numerator / denominator whose terms are at most maxTerm, found as the
// encoder finds it: the last convergent of the continued fraction within the bound, or the
// fraction between it and the next convergent that lies within the bound and nearer.
Fraction Nearest(uint64_t numerator, uint64_t denominator, uint64_t maxTerm) {
    const uint64_t divisor = std::gcd(numerator, denominator);
    uint64_t rest = numerator / divisor;
    uint64_t divisorTerm = denominator / divisor;
    if (rest <= maxTerm && divisorTerm <= maxTerm) {
        return {static_cast<int64_t>(rest), static_cast<int64_t>(divisorTerm)};
    }
    // Convergents p/q: the one before (p0/q0) and the last one (p1/q1).
    uint64_t p0 = 0;
    uint64_t q0 = 1;
    uint64_t p1 = 1;
    uint64_t q1 = 0;
    const auto withinBound = [maxTerm](uint64_t whole, uint64_t last, uint64_t before) {
        return last == 0 || whole <= (maxTerm - before) / last;
    };
    while (divisorTerm != 0) {
        const uint64_t whole = rest / divisorTerm;
        if (!withinBound(whole, p1, p0) || !withinBound(whole, q1, q0)) {
            uint64_t step = p1 != 0 ? (maxTerm - p0) / p1 : maxTerm;
            step = std::min(step, q1 != 0 ? (maxTerm - q0) / q1 : maxTerm);
            __extension__ typedef unsigned __int128 Wide;  // the products pass 64 bits
            if (Wide{divisorTerm} * (Wide{2} * step * q1 + q0) > Wide{rest} * q1) {
                p1 = step * p1 + p0;
                q1 = step * q1 + q0;
            }
            break;
        }
        const uint64_t p2 = whole * p1 + p0;
        const uint64_t q2 = whole * q1 + q0;
        p0 = std::exchange(p1, p2);
        q0 = std::exchange(q1, q2);
        rest = std::exchange(divisorTerm, rest - whole * divisorTerm);
    }
    return {static_cast<int64_t>(p1), static_cast<int64_t>(q1)};
}

// A double's exact value, mantissa over a power of two, brought within the bound: how the
// encoder takes a decimal.
Fraction Nearest(double value, uint64_t maxTerm) {
    constexpr int kMantissaBits = 53;
    constexpr int kMaxShift = 62;
    int exponent = 0;
    uint64_t mantissa =
        static_cast<uint64_t>(std::ldexp(std::frexp(value, &exponent), kMantissaBits));
    int shift = kMantissaBits - exponent;  // value = mantissa / 2^shift
    while (shift > 0 && (mantissa % 2 == 0 || shift > kMaxShift)) {
        mantissa /= 2;
        --shift;
    }
    if (shift < 0) {
        return {static_cast<int64_t>(maxTerm), 1};  // far above any bound this reads
    }
    return Nearest(mantissa, uint64_t{1} << shift, maxTerm);
}

// A ratio above 0 as the encoder keeps it, with terms up to maxTerm.
std::optional<Fraction> EncoderFraction(QStringView text, uint64_t maxTerm) {
    if (const auto terms = WholeTerms(text)) {
        if (terms->first == 0) {
            return std::nullopt;
        }
        return Nearest(terms->first, terms->second, maxTerm);
    }
    const std::optional<double> value = Ratio(text);
    if (!value || *value <= 0.0) {
        return std::nullopt;
    }
    return Nearest(*value, maxTerm);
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

std::optional<Fraction> FrameRateFraction(const QString& text) {
    return EncoderFraction(FrameRateValue(text), kMaxRateTerm);
}

std::optional<Fraction> AspectRatioFraction(const QString& text) {
    return EncoderFraction(AspectRatioValue(text), kMaxAspectTerm);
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
