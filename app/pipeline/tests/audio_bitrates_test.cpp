// The audio bitrate lists by codec, rate, channels and sample size.
#include <gtest/gtest.h>

#include <QComboBox>

#include "pipeline/AudioBitrates.hpp"
#include "pipeline_testing.hpp"

namespace {

using pipeline::AudioBitrateList;

// Each row gives the codec, rate, channel and sample-size texts and the whole expected list, where
// every entry ends in ";". An empty expectation means the combination has no list. For PCM the one
// entry is the raw rate: 48000 Hz x 1 channel x 24 bit = 1152000 bit/s, shown as "1152 kbps". The
// "  MP3  " and "mp3" rows show that blanks around the codec name are ignored but its case is not.
TEST(AudioBitrates, Lists) {
    struct Case {
        const char* codec;
        const char* rate;
        const char* channels;
        const char* depth;
        const char* expected;
    };
    const Case cases[] = {
        {"MPEG-2/4", "22050 Hz", "5.1 Surround", "16 bit",
         "48 kbps;96 kbps;144 kbps;192 kbps;240 kbps;288 kbps;336 kbps;384 kbps;480 kbps;"
         "576 kbps;672 kbps;768 kbps;"},
        {"MPEG-2/4", "8000 Hz", "Mono", "", "8 kbps;16 kbps;24 kbps;32 kbps;40 kbps;48 kbps;"},
        {"AAC", "24000 Hz", "Stereo", "",
         "16 kbps;32 kbps;48 kbps;64 kbps;80 kbps;96 kbps;112 kbps;128 kbps;160 kbps;192 kbps;"
         "224 kbps;256 kbps;288 kbps;"},
        {"AAC", "44100 Hz", "5.1 Surround", "", ""},
        {"MP3", "11025 Hz", "Mono", "", "24 kbps;32 kbps;40 kbps;48 kbps;56 kbps;64 kbps;80 kbps;"},
        {"AC3", "48000 Hz", "Stereo", "",
         "96 kbps;112 kbps;128 kbps;160 kbps;192 kbps;224 kbps;256 kbps;288 kbps;320 kbps;"},
        {"MP3", "44100 Hz", "5.1 Surround", "", ""},
        {"MP2", "16000 Hz", "Stereo", "", ""},
        {"MP2", "24000 Hz", "Mono", "", "32 kbps;40 kbps;48 kbps;56 kbps;64 kbps;80 kbps;"},
        {"Ogg Vorbis", "16000 Hz", "Mono", "",
         "16 kbps;24 kbps;32 kbps;40 kbps;48 kbps;56 kbps;64 kbps;80 kbps;96 kbps;"},
        {"PCM big-endian", "48000 Hz", "Mono", "24 bit", "1152 kbps;"},
        {"PCM little-endian", "44100 Hz", "Stereo", "16 bit", "1408 kbps;"},
        {"PCM little-endian", "48000 Hz", "5.1 Surround", "32 bit", "9216 kbps;"},
        {"PCM little-endian", "44100 Hz", "Stereo", "12 bit", "0 kbps;"},
        {"PCM little-endian", "44000 Hz", "Stereo", "16 bit", ""},
        {"WMA", "8000 Hz", "Mono", "",
         "32 kbps;48 kbps;64 kbps;80 kbps;96 kbps;112 kbps;128 kbps;160 kbps;192 kbps;224 kbps;"
         "256 kbps;288 kbps;320 kbps;"},
        {"IMA ADPCM", "22050 Hz", "Stereo", "", "176 kbps;"},
        {"AMR ACELP", "44100 Hz", "Stereo", "",
         "4.75 kbps;5.15 kbps;5.90 kbps;6.70 kbps;7.40 kbps;7.95 kbps;10.2 kbps;12.2 kbps;"},
        {"CCITT u-law", "8000 Hz", "Mono", "", "64 kbps;"},
        {"Microsoft ADPCM", "16000 Hz", "Mono", "", ""},
        {"IMA_ADPCM", "44100 Hz", "Stereo", "", "325 kbps;"},
        {"Microsoft ADPCM", "11025 Hz", "Mono", "", "44 kbps;"},
        {"MS GSM 6.10", "", "", "", "13 kbps;"},
        {"FLAC", "", "", "", "768 kbps;"},
        {"  MP3  ", "8000 Hz", "Mono", "",
         "16 kbps;24 kbps;32 kbps;40 kbps;48 kbps;56 kbps;64 kbps;80 kbps;"},
        {"mp3", "8000 Hz", "Mono", "", ""},
        {"No Audio", "-", "-", "", "-;"},
    };
    for (const Case& c : cases) {
        // The trailing stream names the failing row, since the same codec appears in several rows.
        EXPECT_EQ(AudioBitrateList(c.codec, c.rate, c.channels, c.depth), QLatin1String(c.expected))
            << c.codec << " " << c.rate << " " << c.channels;
    }
}

// Runs four fills on one combo in order, each starting from what the one before left behind.
TEST(AudioBitrates, FillsTheComboAndSelectsItsLastEntry) {
    // A QComboBox needs an application object to exist first.
    pipeline_testing::EnsureApplication();
    QComboBox combo;
    combo.addItems({"a", "b", "c"});
    combo.setCurrentIndex(0);
    pipeline::FillAudioBitrateList("No Audio", "44100 Hz", &combo, "Stereo", "16 bit");
    // "No Audio" with a real rate gives no list, and the items stay as they were; only the
    // selection moves to the last item.
    EXPECT_EQ(combo.count(), 3);  // kept as it was
    EXPECT_EQ(combo.currentText(), QStringLiteral("c"));

    pipeline::FillAudioBitrateList("No Audio", "-", &combo, "-", "16 bit");
    EXPECT_EQ(combo.count(), 1);
    EXPECT_EQ(combo.currentText(), QStringLiteral("-"));

    // An empty list leaves the combo with no items, so no index is current.
    pipeline::FillAudioBitrateList("AAC", "44100 Hz", &combo, "5.1 Surround", "16 bit");
    EXPECT_EQ(combo.count(), 0);
    EXPECT_EQ(combo.currentIndex(), -1);

    pipeline::FillAudioBitrateList("MP3", "44100 Hz", &combo, "Stereo", "16 bit");
    // MP3 at 44100 Hz stereo gives nine entries, and the last one, 320 kbps, is selected.
    EXPECT_EQ(combo.count(), 9);
    EXPECT_EQ(combo.currentText(), QStringLiteral("320 kbps"));
}

}  // namespace
