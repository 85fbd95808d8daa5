/*
 * Knows the codecs that write only fixed frame sizes and rates, DV with its two pairs, and checks
 * a chosen size and rate against them. FixedRateFrames finds a codec's pairs by its trimmed name
 * and FixedRateFrameOf the pair of one size. The problem check and the rate selection in a combo
 * box both compare rates in hundredths through WritesRate.
 */
#include "pipeline/FixedRateCodecs.hpp"

#include <QComboBox>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "pipeline/VideoOptionForms.hpp"

namespace pipeline {
namespace {

const QLatin1String kDvCodecName("DV - Digital Video Format");
constexpr FixedRateFrame kDvFrames[] = {
    {720, 480, 29.97, " -target ntsc-dv -vcodec dvvideo"},
    {720, 576, 25.0, " -target pal-dv -vcodec dvvideo"},
};

// The lists write NTSC's 30000/1001 as 29.97: a rate is the frame's when both show the same
// hundredths.
bool WritesRate(const FixedRateFrame& frame, const QString& frameRateText) {
    // Example: text read as 30000/1001 is 29.97003, which rounds to 2997 hundredths like 29.97;
    // text that is not a rate never matches.
    const std::optional<double> rate = FrameRateNumber(frameRateText);
    return rate && std::nearbyint(*rate * 100.0) == std::nearbyint(frame.rate * 100.0);
}

QString SizeAndRate(int32_t width, int32_t height, const QString& rate) {
    return QStringLiteral("%1 x %2 at %3 fps").arg(width).arg(height).arg(rate);
}

}  // namespace

std::span<const FixedRateFrame> FixedRateFrames(const QString& codecName) {
    if (codecName.trimmed() == kDvCodecName) {
        return kDvFrames;
    }
    return {};
}

const FixedRateFrame* FixedRateFrameOf(const QString& codecName, int32_t width, int32_t height) {
    const std::span<const FixedRateFrame> frames = FixedRateFrames(codecName);
    const auto frame = std::find_if(frames.begin(), frames.end(), [&](const FixedRateFrame& f) {
        return f.width == width && f.height == height;
    });
    return frame != frames.end() ? &*frame : nullptr;
}

std::optional<QString> FixedRatePairProblem(const QString& codecName, int32_t width, int32_t height,
                                            const QString& frameRateText) {
    const std::span<const FixedRateFrame> frames = FixedRateFrames(codecName);
    const FixedRateFrame* frame = FixedRateFrameOf(codecName, width, height);
    // No problem for a codec without fixed pairs, or when the size is one of its pairs and the
    // rate is that pair's; a listed size with another rate is still a problem.
    if (frames.empty() || (frame != nullptr && WritesRate(*frame, frameRateText))) {
        return std::nullopt;
    }
    QStringList written;
    for (const FixedRateFrame& f : frames) {
        // QString::number prints 29.97 and 25, so the message ends e.g. "720 x 480 at 29.97 fps
        // and 720 x 576 at 25 fps".
        written << SizeAndRate(f.width, f.height, QString::number(f.rate));
    }
    return QStringLiteral("The codec \"%1\" cannot write %2: it writes %3.")
        .arg(codecName.trimmed(), SizeAndRate(width, height, FrameRateValue(frameRateText)),
             written.join(QLatin1String(" and ")));
}

void ShowFixedFrameRate(const QString& codecName, int32_t width, int32_t height,
                        QComboBox* frameRates) {
    const FixedRateFrame* frame = FixedRateFrameOf(codecName, width, height);
    // Leaves the combo as it is when the size has no fixed pair or no item shows its rate;
    // otherwise picks the first matching item.
    for (int i = 0; frame != nullptr && i < frameRates->count(); ++i) {
        if (WritesRate(*frame, frameRates->itemText(i))) {
            frameRates->setCurrentIndex(i);
            return;
        }
    }
}

}  // namespace pipeline
