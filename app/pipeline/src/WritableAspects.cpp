#include "pipeline/WritableAspects.hpp"

#include <QLatin1String>
#include <algorithm>
#include <numeric>

#include "pipeline/VideoOptionForms.hpp"

namespace pipeline {
namespace {

// The largest term of a ratio the encoder takes, and of a pixel shape in MPEG-4 and H.263.
constexpr int64_t kMaxTerm = 255;

// The codecs whose video keeps the pixel shape in terms up to kMaxTerm.
constexpr const char* kEightBitShapeCodecs[] = {
    "MPEG4 (DivX/Xvid compatible)", "Xvid MPEG4", "DivX MPEG4", "H.263", "Intel ITU H.263",
};

// The codecs that encode any width and height; the others take even sizes, and these four
// pixel blocks.
constexpr const char* kAnySizeCodecs[] = {"Uncompressed", "Huffman Lossless"};
constexpr const char* kFourPixelCodecs[] = {"Sorenson Video 1", "Intel ITU H.263", "RealVideo"};

template <size_t N>
bool Names(const char* const (&names)[N], const QString& name) {
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char* known) { return name == QLatin1String(known); });
}

struct Size {
    int64_t width;
    int64_t height;
};

// The size the codec encodes: rounded down to the pixel block it takes.
Size EncodedSize(const QString& codecName, int32_t width, int32_t height) {
    const QString name = codecName.trimmed();
    const int64_t block = Names(kAnySizeCodecs, name) ? 1 : Names(kFourPixelCodecs, name) ? 4 : 2;
    return {width - width % block, height - height % block};
}

Fraction Reduced(int64_t numerator, int64_t denominator) {
    const int64_t divisor = std::gcd(numerator, denominator);
    return {numerator / divisor, denominator / divisor};
}

bool Less(const Fraction& a, const Fraction& b) {
    return a.numerator * b.denominator < b.numerator * a.denominator;
}

// The ratios a frame of that size carries, as the real bounds of a ratio.
struct Bounds {
    Fraction low;
    Fraction high;
};

Bounds CarriedRatios(Size size, bool eightBitShape) {
    Bounds bounds{{1, kMaxTerm}, {kMaxTerm, 1}};
    const auto raiseLow = [&bounds](int64_t numerator, int64_t denominator) {
        bounds.low = std::max(bounds.low, Reduced(numerator, denominator), Less);
    };
    const auto lowerHigh = [&bounds](int64_t numerator, int64_t denominator) {
        bounds.high = std::min(bounds.high, Reduced(numerator, denominator), Less);
    };
    // Squeezed to its ratio, the frame keeps at least one pixel of height and of width.
    raiseLow(1, size.height);
    lowerHigh(size.width, 1);
    if (eightBitShape) {
        // The pixel shape, ratio x height / width, lies from 1:255 to 255:1.
        raiseLow(size.width, kMaxTerm * size.height);
        lowerHigh(kMaxTerm * size.width, size.height);
    }
    return bounds;
}

// The least (or greatest) ratio of terms up to kMaxTerm at or above (or below) the bound: the
// extremes a person can give within the bounds.
Fraction NearestInside(const Fraction& bound, bool above) {
    Fraction best = above ? Fraction{kMaxTerm, 1} : Fraction{1, kMaxTerm};
    for (int64_t denominator = 1; denominator <= kMaxTerm; ++denominator) {
        const int64_t scaled = bound.numerator * denominator;
        const int64_t numerator = above ? (scaled + bound.denominator - 1) / bound.denominator
                                        : scaled / bound.denominator;
        if (numerator < 1 || numerator > kMaxTerm) {
            continue;
        }
        const Fraction candidate = Reduced(numerator, denominator);
        if (above ? Less(candidate, best) : Less(best, candidate)) {
            best = candidate;
        }
    }
    return best;
}

QString RatioText(const Fraction& ratio) {
    return QStringLiteral("%1:%2").arg(ratio.numerator).arg(ratio.denominator);
}

}  // namespace

std::optional<QString> AspectRatioSizeProblem(const QString& codecName, const QString& aspectText,
                                              const QString& aspectValue, int32_t width,
                                              int32_t height) {
    if (aspectValue.isEmpty() || aspectValue == QLatin1String("8")) {
        return std::nullopt;  // no aspect, or square pixels: every frame carries them
    }
    const Size size = EncodedSize(codecName, width, height);
    if (size.width < 1 || size.height < 1) {
        return std::nullopt;  // no frame at all: the encoder names the size
    }
    const bool eightBitShape = Names(kEightBitShapeCodecs, codecName.trimmed());
    const Bounds bounds = CarriedRatios(size, eightBitShape);
    const std::optional<Fraction> ratio = AspectRatioFraction(aspectValue);
    if (!AspectRatioProblem(aspectValue) && ratio && !Less(*ratio, bounds.low) &&
        !Less(bounds.high, *ratio)) {
        return std::nullopt;
    }
    QString named = u'"' + aspectText + u'"';
    if (AspectRatioValue(aspectText) != aspectValue) {
        named += QStringLiteral(" (%1)").arg(aspectValue);  // a word of the list
    }
    const QString codec =
        eightBitShape ? QStringLiteral(" in \"%1\" video").arg(codecName.trimmed()) : QString();
    return QStringLiteral(
               "The aspect ratio %1 cannot be written at the frame size %2 x %3%4: a ratio "
               "there lies between %5 and %6.")
        .arg(named, QString::number(size.width), QString::number(size.height), codec,
             RatioText(NearestInside(bounds.low, true)),
             RatioText(NearestInside(bounds.high, false)));
}

}  // namespace pipeline
