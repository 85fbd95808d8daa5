// The preset table, the detail tables and the preset combo, filled from preset files.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>

#include "pipeline/PresetLists.hpp"
#include "pipeline_testing.hpp"

namespace {

using namespace pipeline;
using pipeline_testing::OutputPanel;
using pipeline_testing::TempFolder;

// Turns each LF into CR LF. The given text must hold no CR yet, or "\r\n" would become "\r\r\n".
QByteArray Crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

// Rows as "text|cell1|cell2|..." up to the list's last column.
QStringList Rows(const QTreeWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int k = 0; k < list->columnCount(); ++k) {
            cells << list->topLevelItem(i)->text(k);
        }
        rows << cells.join(u'|');
    }
    return rows;
}

// Holds two video blocks and one audio block. H.264 has a SampleRate element that no video cell
// shows and an FPSPreset with an empty value, and VP8 is empty. A Late block follows the Audio
// section.
const QByteArray kDetails = Crlf(
    "<?xml version=\"1.0\" ?>\n"
    "<Format>\n<Video>\n"
    "\t<H.264>\n\t\t<SampleRate value=\"ignored\" />\n\t\t<FramePreset value=\"320x240;\" />\n"
    "\t\t<FPSPreset value=\"\" />\n\t</H.264>\n"
    "\t<VP8>\n\t</VP8>\n"
    "</Video>\n<Audio>\n"
    "\t<AAC>\n\t\t<SampleRate value=\"44100 Hz;\" />\n\t\t<Channels value=\"Stereo;\" "
    "/>\n\t</AAC>\n"
    "</Audio>\n"
    "\t<Late>\n\t</Late>\n"
    "</Format>\n");

// Each test gets its own panel and temporary folder; Write stores bytes there and returns the
// file's path.
class PresetLists : public ::testing::Test {
  protected:
    QString Write(const QString& name, const QByteArray& bytes) {
        pipeline_testing::WriteFile(folder.file(name), bytes);
        return folder.file(name);
    }

    OutputPanel panel;
    // Declared after panel, since members are built in order and the controls are taken from the
    // panel.
    OutputControls c = panel.controls();
    TempFolder folder;
};

TEST_F(PresetLists, DetailSectionsAndCells) {
    const QString file = Write("mp4.xml", kDetails);
    // The video list has ten columns. The empty FPSPreset shows as a single space in column 2, and
    // SampleRate fills no column.
    LoadFormatDetails(c.ListView_VideoFormatDetails, file, kVideoSection);
    EXPECT_EQ(Rows(c.ListView_VideoFormatDetails),
              (QStringList{"H.264|320x240;| |||||||", "VP8|||||||||"}));
    LoadFormatDetails(c.ListView_AudioFormatDetails, file, kAudioSection);
    // The audio list has three columns, and the Late block after the Audio section adds no row.
    EXPECT_EQ(Rows(c.ListView_AudioFormatDetails), (QStringList{"AAC|44100 Hz;|Stereo;"}));
    // Section number 2, an argument other than kVideoSection or kAudioSection, gives an empty
    // list.
    LoadFormatDetails(c.ListView_AudioFormatDetails, file, 2);
    EXPECT_EQ(c.ListView_AudioFormatDetails->topLevelItemCount(), 0);

    // Without "Video" every selection is a video row and none an audio row.
    const QString flat = Write("flat.xml", Crlf("<A>\n</A>\n<B>\n</B>\n<Audio>\n</Audio>\n"));
    LoadFormatDetails(c.ListView_VideoFormatDetails, flat, kVideoSection);
    // The Audio block itself is one of the three video rows.
    EXPECT_EQ(c.ListView_VideoFormatDetails->topLevelItemCount(), 3);
    LoadFormatDetails(c.ListView_AudioFormatDetails, flat, kAudioSection);
    EXPECT_EQ(c.ListView_AudioFormatDetails->topLevelItemCount(), 0);
}

// A file that cannot be read leaves no rows of the format chosen before.
TEST_F(PresetLists, BadFilesGiveEmptyLists) {
    const QString good = Write("good.xml", kDetails);
    // Cut just before the line that closes H.264, so that block never closes.
    QByteArray truncated = kDetails.left(kDetails.indexOf("\t</H.264>"));
    const std::vector<std::pair<const char*, QByteArray>> bad = {
        {"empty.xml", ""},
        {"lf.xml", QByteArray(kDetails).replace("\r\n", "\n")},
        {"truncated.xml", truncated},
        {"binary.xml", QByteArray("\xFF\xFE<\x00/\x00V\x00>\x00\r\n\x81\x8D\x90", 16)},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        // Loading the good file first shows that each bad file also empties a list that already
        // held rows.
        LoadFormatDetails(c.ListView_VideoFormatDetails, good, kVideoSection);
        ASSERT_EQ(c.ListView_VideoFormatDetails->topLevelItemCount(), 2);
        LoadFormatDetails(c.ListView_VideoFormatDetails, Write(name, bytes), kVideoSection);
        EXPECT_EQ(c.ListView_VideoFormatDetails->topLevelItemCount(), 0);
        // The preset table, read from the same bad bytes, stays empty as well.
        LoadPresetList(c.ListView_Preset, folder.file(name));
        EXPECT_EQ(c.ListView_Preset->topLevelItemCount(), 0);
    }
    LoadFormatDetails(c.ListView_VideoFormatDetails, good, kVideoSection);
    // A file that does not exist also clears the list.
    LoadFormatDetails(c.ListView_VideoFormatDetails, folder.file("missing.xml"), kVideoSection);
    EXPECT_EQ(c.ListView_VideoFormatDetails->topLevelItemCount(), 0);
}

// A file is sound when it can be read and closes its sections in order, each after rows of
// its own; the lists filled from a file that is not may hold another file's leftovers.
TEST_F(PresetLists, SoundFilesCloseTheirSectionsAfterRowsOfTheirOwn) {
    // Pairs each sample with the expected answers of FormatDetailsAreSound and PresetListIsSound.
    const struct {
        const char* name;
        QByteArray bytes;
        bool details;
        bool presets;
    } cases[] = {
        {"details.xml", kDetails, true, false},
        {"cut.xml", kDetails.left(kDetails.indexOf("</Audio>")), false, false},
        {"lf.xml", QByteArray(kDetails).replace("\r\n", "\n"), false, false},
        {"empty.xml", "", false, false},
        {"novideo.xml", Crlf("<Video>\n</Video>\n<AAC>\n</AAC>\n<Audio>\n</Audio>\n"), false,
         false},
        {"noaudio.xml", Crlf("<H.264>\n</H.264>\n<Video>\n</Video>\n<Audio>\n</Audio>\n"), false,
         false},
        {"swapped.xml", Crlf("<A>\n</A>\n<Audio>\n</Audio>\n<B>\n</B>\n<Video>\n</Video>\n"), false,
         false},
        {"preset.xml", Crlf("<A>\n</A>\n<Preset>\n</Preset>\n"), false, true},
        {"nopresets.xml", Crlf("<Preset>\n</Preset>\n<A>\n</A>\n"), false, false},
        // A block that opens under another name than it closes has no values to give.
        {"opening.xml", QByteArray(kDetails).replace("<H.264>", "<H.265>"), false, false},
        {"closing.xml", QByteArray(kDetails).replace("</VP8>", "</VP9>"), false, false},
        {"section.xml", QByteArray(kDetails).replace("<Video>", "<Vidoe>"), false, false},
        {"presetname.xml", Crlf("<A>\n</B>\n<Preset>\n</Preset>\n"), false, false},
    };
    // Each sample is written and judged by both checks. The sample that is sound as details is not
    // sound as a preset list, and the reverse.
    for (const auto& sample : cases) {
        const QString file = Write(sample.name, sample.bytes);
        EXPECT_EQ(FormatDetailsAreSound(file), sample.details) << sample.name;
        EXPECT_EQ(PresetListIsSound(file), sample.presets) << sample.name;
    }
    EXPECT_FALSE(FormatDetailsAreSound(folder.file("missing.xml")));
    EXPECT_FALSE(PresetListIsSound(folder.file("missing.xml")));
    // The message quotes the path and breaks its line with CR LF.
    EXPECT_EQ(DamagedPresetFileMessage("/opt/p/Preset/mp4.xml"),
              "The preset file \"/opt/p/Preset/mp4.xml\" is missing or damaged.\r\nPlease "
              "reinstall program.");
}

// Six blocks sit inside Preset: names with '%' and outer spaces, one FileName padded with spaces,
// one upper-case file name and one for avi.xml. A block after the Preset section gives no row.
const QByteArray kPresets = Crlf(
    "<?xml version=\"1.0\" ?>\n<Preset>\n"
    "<Custom %To MP4%>\n<FileName value=\"mp4.xml\" />\n<VideoCodec value=\"H.264\" />\n"
    "</Custom %To MP4%>\n"
    "<MP4 small>\n<FileName value=\" mp4.xml \" />\n</MP4 small>\n"
    "<Custom %To AVI%>\n<FileName value=\"mp4.xml\" />\n</Custom %To AVI%>\n"
    "<Upper>\n<FileName value=\"MP4.xml\" />\n</Upper>\n"
    "< MP4 big >\n<FileName value=\"mp4.xml\" />\n</ MP4 big >\n"
    "<AVI one>\n<FileName value=\"avi.xml\" />\n</AVI one>\n"
    "</Preset>\n"
    "<After>\n</After>\n");

TEST_F(PresetLists, PresetTableAndCombo) {
    LoadPresetList(c.ListView_Preset, Write("preset.xml", kPresets));
    // The After block past the Preset section adds no row.
    ASSERT_EQ(c.ListView_Preset->topLevelItemCount(), 6);
    EXPECT_EQ(c.ListView_Preset->topLevelItem(0)->text(3), QStringLiteral("H.264"));
    // A preset without a given element has an empty cell for it.
    EXPECT_EQ(c.ListView_Preset->topLevelItem(0)->text(4), QString());  // no element

    LoadFormatPresets("MP4", c.Cmd_OutputPreset, c.ListView_Preset);
    QStringList entries;
    QList<int> rows;
    for (int i = 0; i < c.Cmd_OutputPreset->count(); ++i) {
        entries << c.Cmd_OutputPreset->itemText(i);
        rows << c.Cmd_OutputPreset->itemData(i).toInt();
    }
    // Only blocks whose file is mp4.xml are listed; the file name is trimmed but matched
    // case-sensitively. "Upper" (MP4.xml) is left out, and so is "Custom %To AVI%". The "Custom
    // %To MP4%" block shows as "[Custom]", and " MP4 big " keeps its spaces.
    EXPECT_EQ(entries, (QStringList{"[Custom]", "MP4 small", " MP4 big "}));
    // The data are 1-based table rows: 1, 2 and 5 for the three listed blocks.
    EXPECT_EQ(rows, (QList<int>{1, 2, 5}));
    // No entry is selected after filling.
    EXPECT_EQ(c.Cmd_OutputPreset->currentIndex(), -1);

    pipeline_testing::RecordingPresenters recorded;
    // A word with no presets, and "mp4" in lower case, leave the combo empty without any message.
    LoadFormatPresets("OGG", c.Cmd_OutputPreset, c.ListView_Preset);
    EXPECT_EQ(c.Cmd_OutputPreset->count(), 0);
    LoadFormatPresets("mp4", c.Cmd_OutputPreset, c.ListView_Preset);
    EXPECT_EQ(c.Cmd_OutputPreset->count(), 0);
    EXPECT_TRUE(recorded.messages.empty());

    // A null combo produces a single warning instead.
    LoadFormatPresets("MP4", nullptr, c.ListView_Preset);
    ASSERT_EQ(recorded.messages.size(), 1u);
    EXPECT_EQ(recorded.messages[0],
              (pipeline_testing::Message{"Some files are missing! Please reinstall program.", 16,
                                         "Warning..."}));
}

TEST_F(PresetLists, APresetFileThatStartsWithPresetHasNoPresets) {
    // A file that opens with its Preset section yields no rows, just as nopresets.xml is unsound.
    LoadPresetList(c.ListView_Preset,
                   Write("preset.xml", Crlf("<Preset>\n</Preset>\n<A>\n</A>\n")));
    EXPECT_EQ(c.ListView_Preset->topLevelItemCount(), 0);
}

}  // namespace
