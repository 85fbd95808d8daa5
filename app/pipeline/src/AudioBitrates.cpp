/*
 * Builds the list of audio bitrates offered for a codec, sample rate, channel layout and bit
 * depth, as one string of "N kbps;" entries, and puts it into a combo. AudioBitrateList turns the
 * sample-rate text into a position in kSampleRates and the channel text into a layout, then picks
 * a source by codec name: a series cut to a rate-dependent length, a table of rate bands, a single
 * item computed from a per-rate factor, or a fixed list. FillAudioBitrateList builds that list,
 * hands it to the combo and then selects the combo's last entry.
 */
#include "pipeline/AudioBitrates.hpp"

#include <QComboBox>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <vector>

#include "pipeline/OutputOptions.hpp"

namespace pipeline {
namespace {

using Rates = std::vector<int>;

// Only these exact texts are known; any other sample rate gives position -1, which the
// rate-dependent helpers below turn into an empty list (MicrosoftAdpcm keeps its own four rates).
const QStringList kSampleRates = {
    QStringLiteral("8000 Hz"),  QStringLiteral("11025 Hz"), QStringLiteral("12000 Hz"),
    QStringLiteral("16000 Hz"), QStringLiteral("22050 Hz"), QStringLiteral("24000 Hz"),
    QStringLiteral("32000 Hz"), QStringLiteral("44100 Hz"), QStringLiteral("48000 Hz"),
};
// Rate factors K and J, by position in kSampleRates.
constexpr std::array<int, 9> kRateK = {64, 88, 96, 128, 176, 192, 256, 352, 384};
// Each J factor is half the K factor at the same position: at 44100 Hz (position 7) K is 352 and J
// is 176.
constexpr std::array<int, 9> kRateJ = {32, 44, 48, 64, 88, 96, 128, 176, 192};
// How many items of the series MPEG-2/4 and AAC offer at each rate.
constexpr std::array<int, 9> kSeriesLength = {6, 8, 8, 10, 12, 13, 14, 14, 14};

// Series uses only the first kSeriesLength[rate] items: at 8000 Hz that is 6, so mono gets 8 to 48
// kbps; from 32000 Hz on, all 14.
const Rates kSeriesP = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
const Rates kSeriesQ = {16, 32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320};
// Used only for 5.1 surround and only for MPEG-2/4; AAC passes surround as false and gets nothing
// for that layout.
const Rates kSeriesR = {48, 96, 144, 192, 240, 288, 336, 384, 480, 576, 672, 768, 864, 960};

// kOtherLayout stands for any channel text not matched exactly; it gets a channel count of 0 and
// no list from the tables or series.
enum Layout { kMono, kStereo, kSurround, kOtherLayout };

// A band covers positions first to last in kSampleRates; only mono and stereo have lists, so
// surround gets nothing from a band.
struct RateBand {
    int first;  // positions in kSampleRates, inclusive
    int last;
    Rates mono;
    Rates stereo;
};

// Table M (MP3 and AC3).
const std::vector<RateBand> kTableM = {
    {0, 0, {16, 24, 32, 40, 48, 56, 64, 80}, {32, 48, 64, 80, 96, 112, 128, 160}},
    {1, 3, {24, 32, 40, 48, 56, 64, 80}, {48, 64, 80, 96, 112, 128, 160}},
    {4, 5, {32, 40, 48, 56, 64, 80}, {64, 80, 96, 112, 128, 160}},
    {6,
     6,
     {32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320}},
    {7, 8, {48, 56, 64, 80, 96, 112, 128, 144, 160}, {96, 112, 128, 160, 192, 224, 256, 288, 320}},
};

// Table V (Ogg Vorbis).
const std::vector<RateBand> kTableV = {
    {0, 0, {8, 16, 24, 32, 40}, {16, 32, 48, 64, 80}},
    {1, 2, {16, 24, 32, 40, 48}, {16, 32, 48, 64, 80, 96}},
    {3, 3, {16, 24, 32, 40, 48, 56, 64, 80, 96}, {32, 48, 64, 80, 96, 112, 128, 160, 192}},
    {4, 5, {16, 24, 32, 40, 48, 56, 64, 80}, {32, 48, 64, 80, 96, 112, 128, 160}},
    {6,
     8,
     {32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320}},
};

// MP2: lower rates offer nothing.
const std::vector<RateBand> kTableMp2 = {
    {4, 5, {32, 40, 48, 56, 64, 80}, {64, 80, 96, 112, 128, 160}},
    {6,
     8,
     {32, 48, 56, 64, 80, 96, 112, 128, 160},
     {64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
};

// Offered for RealAudio and WMA whatever the rate, layout or depth.
const Rates kWideChoice = {32, 48, 64, 80, 96, 112, 128, 160, 192, 224, 256, 288, 320};

// Every entry ends in ";", the last one too, so {32, 48} gives "32 kbps;48 kbps;" and an empty set
// gives an empty string.
QString Listed(const Rates& rates) {
    QString list;
    for (const int rate : rates) {
        list += QString::number(rate) + QStringLiteral(" kbps;");
    }
    return list;
}

// The first band that contains the rate decides; a rate outside every band, such as -1 or, for
// MP2, any position below 4 (under 22050 Hz), gives an empty list.
QString FromBands(const std::vector<RateBand>& bands, int rate, Layout layout) {
    for (const RateBand& band : bands) {
        if (rate >= band.first && rate <= band.last) {
            return layout == kMono     ? Listed(band.mono)
                   : layout == kStereo ? Listed(band.stereo)
                                       : QString();
        }
    }
    return {};
}

QString Series(int rate, Layout layout, bool surround) {
    if (rate < 0) {
        return {};
    }
    // Surround takes kSeriesR only when surround is allowed; without it, or for any other layout,
    // there is no series.
    const Rates* series = layout == kMono                   ? &kSeriesP
                          : layout == kStereo               ? &kSeriesQ
                          : layout == kSurround && surround ? &kSeriesR
                                                            : nullptr;
    if (series == nullptr) {
        return {};
    }
    // rate is below 9 here because it came from indexOf on the nine rates, and no kSeriesLength
    // entry exceeds 14, so the cut stays within each series.
    return Listed(Rates(series->begin(), series->begin() + kSeriesLength[rate]));
}

// One computed item; 0 kbps when a factor is unknown. Nothing for an unknown rate.
QString Computed(int rate, const std::array<int, 9>& factors, int multiplier) {
    if (rate < 0) {
        return {};
    }
    // PCM at 44100 Hz, stereo, 16 bit: K 352 times depth factor 2 times 2 channels gives "1408
    // kbps;".
    return Listed({factors[rate] * multiplier});
}

QString MicrosoftAdpcm(const QString& sampleRate, Layout layout) {
    static const QStringList rates = {QStringLiteral("8000 Hz"), QStringLiteral("11025 Hz"),
                                      QStringLiteral("22050 Hz"), QStringLiteral("44100 Hz")};
    constexpr std::array<int, 4> mono = {32, 44, 88, 176};
    constexpr std::array<int, 4> stereo = {64, 88, 176, 325};
    // Only these four rates are known here; any other, such as 48000 Hz, gives an empty list, as
    // does a layout other than mono or stereo.
    const auto at = rates.indexOf(sampleRate);
    if (at < 0 || (layout != kMono && layout != kStereo)) {
        return {};
    }
    return Listed({layout == kMono ? mono[at] : stereo[at]});
}

}  // namespace

QString AudioBitrateList(const QString& codecName, const QString& sampleRate,
                         const QString& channels, const QString& bitDepth) {
    static const QStringList depths = {QStringLiteral("8 bit"), QStringLiteral("16 bit"),
                                       QStringLiteral("24 bit"), QStringLiteral("32 bit")};
    // "16 bit" gives 2; an unknown depth makes a PCM list "0 kbps;" rather than an empty one.
    const int depthFactor = static_cast<int>(depths.indexOf(bitDepth)) + 1;  // 0 when unknown
    const Layout layout = channels == QStringLiteral("Mono")           ? kMono
                          : channels == QStringLiteral("Stereo")       ? kStereo
                          : channels == QStringLiteral("5.1 Surround") ? kSurround
                                                                       : kOtherLayout;
    // Used only as a multiplier for the computed items, so an unknown layout yields "0 kbps;"
    // there, not an empty list.
    const int channelCount = layout == kMono       ? 1
                             : layout == kStereo   ? 2
                             : layout == kSurround ? 6
                                                   : 0;
    const int rate = static_cast<int>(kSampleRates.indexOf(sampleRate));
    // Names are matched after trimming the blanks around them, but otherwise exactly, case
    // included.
    const QString codec = codecName.trimmed();

    // True when the trimmed name equals any of the given names; the first matching branch below
    // decides the list.
    const auto is = [&codec](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (codec == QLatin1String(name)) {
                return true;
            }
        }
        return false;
    };
    if (is({"MPEG-2/4"})) {
        return Series(rate, layout, true);
    }
    if (is({"AAC"})) {
        return Series(rate, layout, false);
    }
    if (is({"MP3", "AC3"})) {
        return FromBands(kTableM, rate, layout);
    }
    if (is({"MP2"})) {
        return FromBands(kTableMp2, rate, layout);
    }
    if (is({"Ogg Vorbis"})) {
        return FromBands(kTableV, rate, layout);
    }
    if (is({"PCM little-endian", "PCM big-endian"})) {
        return Computed(rate, kRateK, depthFactor * channelCount);
    }
    if (is({"RealAudio 3.0 (dnet)", "WMA"})) {
        return Listed(kWideChoice);
    }
    if (is({"IMA ADPCM"})) {
        return Computed(rate, kRateJ, channelCount);
    }
    if (is({"AMR ACELP"})) {
        return QStringLiteral(
            "4.75 kbps;5.15 kbps;5.90 kbps;6.70 kbps;7.40 kbps;7.95 kbps;10.2 kbps;12.2 kbps;");
    }
    if (is({"CCITT A-law", "CCITT u-law"})) {
        return Computed(rate, kRateK, channelCount);
    }
    if (is({"Microsoft ADPCM", "IMA_ADPCM"})) {
        return MicrosoftAdpcm(sampleRate, layout);
    }
    if (is({"MS GSM 6.10"})) {
        return QStringLiteral("13 kbps;");
    }
    if (is({"FLAC"})) {
        return QStringLiteral("768 kbps;");
    }
    // No Audio gives the single entry "-;" only with the sample rate "-"; with any other rate it
    // falls through to an empty list.
    if (is({"No Audio"}) && sampleRate == QStringLiteral("-")) {
        return QStringLiteral("-;");
    }
    return {};
}

void FillAudioBitrateList(const QString& codec, const QString& sampleRate, QComboBox* combo,
                          const QString& channels, const QString& bitDepth) {
    if (combo == nullptr) {
        return;
    }
    const QString list = AudioBitrateList(codec, sampleRate, channels, bitDepth);
    // An empty list for No Audio leaves the combo's entries as they are; every other codec passes
    // its list on, even an empty one.
    const bool noAudio = codec.trimmed() == QStringLiteral("No Audio");
    if (!noAudio || !list.isEmpty()) {
        FillComboFromList(list, combo);
    }
    // With an empty combo this is index -1, which leaves nothing selected.
    combo->setCurrentIndex(combo->count() - 1);
}

}  // namespace pipeline
