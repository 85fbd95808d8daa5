// The shipped presets: every file in the form the reader expects, read through the reader
// and the list fillers, every preset consistent with its format's detail lists, and every
// video detail row encoded by the encoder component with the option string the program
// builds for it, the result checked with ffprobe.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "DispatchCall.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "pipeline/AudioBitrates.hpp"
#include "pipeline/EncoderRun.hpp"
#include "pipeline/FileNames.hpp"
#include "pipeline/HostedControls.hpp"
#include "pipeline/OutputFile_Mods.hpp"
#include "pipeline/OutputFormats.hpp"
#include "pipeline/PresetLists.hpp"
#include "pipeline/VideoArguments.hpp"
#include "pipeline/VideoOptionForms.hpp"
#include "pipeline_testing.hpp"

namespace {

using namespace pipeline;
using namespace pipeline_testing;
namespace dispatch = pipeline::dispatch;

// The items of a list cell as the option combos show them.
QStringList Items(const QString& list) {
    QStringList parts = list.split(u';');
    parts.removeLast();
    for (QString& part : parts) {
        part.replace(u'x', QStringLiteral(" x ")).remove(u'#');
    }
    return parts;
}

QString Unlocked(const QString& value) {
    return QString(value).remove(u'#');
}

// The row of a list view named `name`, or null.
const QTreeWidgetItem* Row(const QTreeWidget* list, const QString& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->text(0) == name) {
            return list->topLevelItem(i);
        }
    }
    return nullptr;
}

// Reads preset.xml and every format's own detail file from PresetFolder().
TEST(ShippedPresets, EveryFileHasCrLfLinesOfAsciiText) {
    QStringList files{QStringLiteral("preset.xml")};
    for (const OutputFormat& format : kOutputFormats) {
        files << QLatin1String(format.presetFile);
    }
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(PresetFolder() + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The last line must end in CR LF as well.
        ASSERT_TRUE(bytes.endsWith("\r\n"));
        // Every LF must end a CR LF pair, and every CR must start one, so a lone LF or CR anywhere
        // fails.
        EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
        EXPECT_EQ(bytes.count('\r'), bytes.count("\r\n"));
        // Every byte must lie from 0x09 up to 0x7F, so a control byte below tab or any byte
        // outside ASCII fails.
        for (const char byte : bytes) {
            ASSERT_GE(static_cast<unsigned char>(byte), 0x09);
            ASSERT_LT(static_cast<unsigned char>(byte), 0x80);
        }
    }
}

// Each format's presets as the window lists them, and each preset's values taken from its
// format's lists: a preset that loads must find its codec, rate, type, size, bitrate and
// audio settings there.
TEST(ShippedPresets, EveryPresetFitsItsFormatsDetailLists) {
    OutputPanel panel;
    const OutputControls c = panel.controls();
    LoadPresetList(c.ListView_Preset, PresetFolder() + QStringLiteral("preset.xml"));
    // The table here is filled from preset.xml alone, and the per-format combos below point into
    // its rows.
    ASSERT_GT(c.ListView_Preset->topLevelItemCount(), 18 * 2);

    std::set<QString> knownFiles;
    for (const OutputFormat& format : kOutputFormats) {
        knownFiles.insert(QLatin1String(format.presetFile));
    }
    // Column 1 of each preset row names its format's detail file, which must be one of the files
    // listed in kOutputFormats.
    for (int i = 0; i < c.ListView_Preset->topLevelItemCount(); ++i) {
        EXPECT_TRUE(knownFiles.count(c.ListView_Preset->topLevelItem(i)->text(1)))
            << c.ListView_Preset->topLevelItem(i)->text(0).toStdString();
    }

    for (const OutputFormat& format : kOutputFormats) {
        SCOPED_TRACE(format.word);
        // Refills the combo with this format's presets. Each entry's data is the 1-based row of
        // that preset in the table, hence rowNumber - 1 below.
        LoadFormatPresets(QLatin1String(format.word), c.Cmd_OutputPreset, c.ListView_Preset);
        ASSERT_GE(c.Cmd_OutputPreset->count(), 3);
        // The first entry is "[Custom]", and at least two more must follow it.
        EXPECT_EQ(c.Cmd_OutputPreset->itemText(0), QStringLiteral("[Custom]"));

        const QString detailFile = PresetFolder() + QLatin1String(format.presetFile);
        // One file gives both the video and the audio detail rows, one section each.
        LoadFormatDetails(c.ListView_VideoFormatDetails, detailFile, kVideoSection);
        LoadFormatDetails(c.ListView_AudioFormatDetails, detailFile, kAudioSection);
        ASSERT_GE(c.ListView_VideoFormatDetails->topLevelItemCount(), 1);
        ASSERT_GE(c.ListView_AudioFormatDetails->topLevelItemCount(), 1);
        // Entry 0 is checked too, since it points at a table row like the others.
        for (int e = 0; e < c.Cmd_OutputPreset->count(); ++e) {
            const int rowNumber = c.Cmd_OutputPreset->itemData(e).toInt();
            const QTreeWidgetItem* preset = c.ListView_Preset->topLevelItem(rowNumber - 1);
            SCOPED_TRACE(preset->text(0).toStdString());
            // Column 3 of the preset names its video codec row, and its '#' marks are removed
            // before the lookup.
            const QTreeWidgetItem* video =
                Row(c.ListView_VideoFormatDetails, Unlocked(preset->text(3)));
            ASSERT_NE(video, nullptr) << "video codec " << preset->text(3).toStdString();
            // The preset's column 4 must be an item of the row's column 2 list, and its column 5
            // an item of column 3. These are the lists the encoding tests below read frame rates
            // and file types from.
            EXPECT_TRUE(Items(video->text(2)).contains(Unlocked(preset->text(4))));
            EXPECT_TRUE(Items(video->text(3)).contains(Unlocked(preset->text(5))));
            const QString width = Unlocked(preset->text(6));
            const QString height = Unlocked(preset->text(7));
            const QStringList sizes = Items(video->text(1));
            // A size of 0 x 0 must match the "Original" item. Any other size must appear as "W x
            // H" in the row's size list.
            if (width == QStringLiteral("0") && height == QStringLiteral("0")) {
                EXPECT_TRUE(sizes.contains(QStringLiteral("Original")));
            } else {
                EXPECT_TRUE(sizes.contains(width + QStringLiteral(" x ") + height))
                    << width.toStdString() << " x " << height.toStdString();
            }
            // A bitrate of 0, or text that is not a number, skips the check. Any other bitrate
            // must lie within the row's columns 8 and 9, inclusive.
            const int bitrate = Unlocked(preset->text(8)).toInt();
            if (bitrate != 0) {
                EXPECT_GE(bitrate, video->text(8).toInt());
                EXPECT_LE(bitrate, video->text(9).toInt());
            }
            // Unlike the video cells, the audio codec is looked up exactly as written, with no '#'
            // removed.
            const QTreeWidgetItem* audio = Row(c.ListView_AudioFormatDetails, preset->text(9));
            ASSERT_NE(audio, nullptr) << "audio codec " << preset->text(9).toStdString();
            // The sample rate (column 10) and the channels (column 12) must be items of the audio
            // row's columns 1 and 2.
            EXPECT_TRUE(Items(audio->text(1)).contains(preset->text(10)));
            EXPECT_TRUE(Items(audio->text(2)).contains(preset->text(12)));
            // The audio bitrate in column 11 must be one of those that AudioBitrateList gives for
            // this codec, sample rate and channels at "16 bit".
            EXPECT_TRUE(Items(AudioBitrateList(preset->text(9), preset->text(10), preset->text(12),
                                               QStringLiteral("16 bit")))
                            .contains(preset->text(11)))
                << preset->text(11).toStdString();
            // The aspect cell, stripped of '#', must be one of these four names.
            EXPECT_TRUE(QStringList({"Original", "Smart Fit", "4:3", "16:9"})
                            .contains(Unlocked(preset->text(13))));
        }
    }
}

// ---- every video row encodes ----------------------------------------------------------------

// What ffprobe calls the stream each codec name of the presets writes.
const std::map<QString, QString> kProbedCodec = {
    {"MPEG4 (DivX/Xvid compatible)", "mpeg4"},
    {"Xvid MPEG4", "mpeg4"},
    {"DivX MPEG4", "mpeg4"},
    {"H.264", "h264"},
    {"Microsoft MPEG4 V2", "msmpeg4v2"},
    {"IBM Motion JPEG", "mjpeg"},
    {"Huffman Lossless", "huffyuv"},
    {"Uncompressed", "rawvideo"},
    {"DV - Digital Video Format", "dvvideo"},
    {"H.263 FLV Video", "flv1"},
    {"Sorenson Video 1", "svq1"},
    {"Windows Media Video V8", "wmv2"},
    {"Windows Media Video V7", "wmv1"},
    {"H.263", "h263"},
};

// Sets how many bitmaps the suite writes, and so the frame count every probed output must read
// back.
constexpr int kClipFrames = 10;

// The bitmaps are made once and shared by all tests in the suite, while each test gets a fresh
// encoder object that it unloads and releases at the end.
class VideoRowEncoding : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        frames = new TempFolder;
        // The bitmaps lie in a folder whose name holds "%", as a home folder's may.
        // (ffmpeg writes them first, into a folder of a plain name.)
        const QString plain = frames->file(QStringLiteral("plain/"));
        // Besides '%', the name holds "%d", the sequence ffmpeg's image pattern uses for the frame
        // number, yet the pattern built from it must still name these exact files.
        framesFolder = frames->file(QStringLiteral("temp 100% %d/"));
        ASSERT_TRUE(QDir().mkpath(plain));
        // ffmpeg's lavfi testsrc makes kClipFrames frames of 160x120 at 25 per second, written as
        // 24-bit BMPs named 1.bmp, 2.bmp and so on.
        const ToolRun run = RunTool(
            QStringLiteral("ffmpeg"),
            {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-frames:v",
             QString::number(kClipFrames), "-pix_fmt", "bgr24", plain + "%d.bmp"});
        ASSERT_EQ(run.exitCode, 0);
        // Moves the finished bitmaps into the '%' folder; if the rename fails, the suite stops
        // here.
        ASSERT_TRUE(QDir().rename(plain, framesFolder));
    }
    static void TearDownTestSuite() { delete frames; }

    void SetUp() override {
        // Makes a new encoder for each test, so inputs opened by one test are not seen by the
        // next.
        encoder = CreateObject(activeffmpeg::CLSID_FFEncoder);
        ASSERT_NE(encoder, nullptr);
    }
    void TearDown() override {
        // The null check covers a SetUp whose assertion failed before any encoder was made.
        if (encoder != nullptr) {
            dispatch::CallVoid(encoder, activeffmpeg::DISPID_Unload);
            encoder->Release();
        }
    }

    // Reads the encoder's LastError property. Invoke's result is not checked, and anything other
    // than a non-null BSTR yields an empty string.
    QString LastError() {
        VARIANT text;
        VariantInit(&text);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        encoder->Invoke(activeffmpeg::DISPID_LastError, IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                        &text, nullptr, nullptr);
        const QString message =
            text.vt == VT_BSTR && text.bstrVal != nullptr
                ? QString::fromUtf16(text.bstrVal,
                                     static_cast<qsizetype>(SysStringLen(text.bstrVal)))
                : QString();
        // Frees the BSTR that the property returned.
        VariantClear(&text);
        return message;
    }

    // Opens the shared bitmaps as input, with "-r <rate>" as the input options, e.g. "-r
    // 30000/1001". Returns the encoder's handle, which is negative on failure.
    LONG OpenInput(const QString& rate) {
        const dispatch::Bstr pattern(FrameInputPattern(framesFolder));
        const dispatch::Bstr options(QStringLiteral("-r ") + rate);
        return dispatch::ResultAsInt32(
            dispatch::Call(encoder, activeffmpeg::DISPID_OpenInput,
                           {dispatch::Text(pattern), dispatch::Text(options)}));
    }

    // Encodes the clip; an empty string, or why it failed.
    QString Encode(const QString& rate, const QString& output, const QString& options) {
        // The steps run as OpenInput, then OpenOutput on that handle, then Encode, and each
        // failure returns LastError at once.
        LONG handle = OpenInput(rate);
        if (handle < 0) {
            return LastError();
        }
        const dispatch::Bstr path(output);
        const dispatch::Bstr outputOptions(options);
        const LONG opened = dispatch::ResultAsInt32(dispatch::Call(
            encoder, activeffmpeg::DISPID_OpenOutput,
            {dispatch::Int32Ref(&handle), dispatch::Text(path), dispatch::Text(outputOptions)}));
        if (opened < 0) {
            // The message is read before CloseInput releases the opened input.
            const QString why = LastError();
            dispatch::CallVoid(encoder, activeffmpeg::DISPID_CloseInput,
                               {dispatch::Int32Ref(&handle)});
            return why;
        }
        const LONG status = dispatch::ResultAsInt32(
            dispatch::Call(encoder, activeffmpeg::DISPID_Encode, {dispatch::Int32(0)}));
        return status == activeffmpeg::FFStatusFinished ? QString() : LastError();
    }

    // Calls `visit` with every video detail row of every video format, its format and codec
    // named in the failures it adds.
    static void ForEachVideoRow(
        const OutputControls& c,
        const std::function<void(const OutputFormat&, const QTreeWidgetItem&)>& visit) {
        for (const OutputFormat& format : kOutputFormats) {
            // Formats whose imageCode is 0 or more are skipped.
            if (format.imageCode >= 0) {
                continue;
            }
            // The one list view is refilled for each format, so a row passed to visit is valid
            // only until the next format loads.
            LoadFormatDetails(c.ListView_VideoFormatDetails,
                              PresetFolder() + QLatin1String(format.presetFile), kVideoSection);
            for (int r = 0; r < c.ListView_VideoFormatDetails->topLevelItemCount(); ++r) {
                const QTreeWidgetItem* row = c.ListView_VideoFormatDetails->topLevelItem(r);
                // Failures are tagged with the format word and the codec name, e.g. "MP4 H.264".
                SCOPED_TRACE((QLatin1String(format.word) + u' ' + row->text(0)).toStdString());
                visit(format, *row);
            }
        }
    }

    // Shared by every test in the suite: the TempFolder holding the bitmaps, and the '%'-named
    // folder with 1.bmp to 10.bmp.
    static inline TempFolder* frames = nullptr;
    static inline QString framesFolder;
    // Holds the running test's encoder, made in SetUp; it stays null if CreateObject failed.
    IDispatch* encoder = nullptr;
};

// Ending the output is a call the encoder always takes; without an encoder nothing happens.
TEST_F(VideoRowEncoding, FinishEncodingEndsTheOutputAndIgnoresErrors) {
    TempFolder outputs;
    const dispatch::Bstr path(outputs.file(QStringLiteral("clip.mp4")));
    // The options carry leading, trailing and doubled spaces, and must still open an output.
    const dispatch::Bstr options(QStringLiteral(" -an  -aspect 8 -s 64x48 "));
    // The lambda takes the handle by value, so OpenOutput's reference points at the lambda's copy
    // and never changes the caller's handle.
    const auto openOutput = [&](LONG handle) {
        return dispatch::ResultAsInt32(dispatch::Call(
            encoder, activeffmpeg::DISPID_OpenOutput,
            {dispatch::Int32Ref(&handle), dispatch::Text(path), dispatch::Text(options)}));
    };
    // FinishEncoding works on the hosted encoder, so the test's own encoder is put there first.
    Hosted().encoder = encoder;
    LONG handle = OpenInput(QStringLiteral("25"));
    ASSERT_GE(handle, 0);
    FinishEncoding();
    // After FinishEncoding, the handle of the input opened before it no longer opens an output.
    EXPECT_LT(openOutput(handle), 0) << "the opened input was dropped";
    // A fresh input on the same encoder then opens the output, which returns 0.
    handle = OpenInput(QStringLiteral("25"));
    EXPECT_EQ(openOutput(handle), 0) << LastError().toStdString();

    // With no hosted encoder, FinishEncoding must return without making any call.
    Hosted().encoder = nullptr;
    FinishEncoding();  // nothing to call: ignored
}

// Describes one encoding case: a frame size and the bitrate text to encode it at.
struct SizeCase {
    int width;
    int height;
    QString bitrate;
};

TEST_F(VideoRowEncoding, EveryVideoRowOfEveryFormatEncodesWithTheProgramsOptions) {
    OutputPanel panel;
    const OutputControls c = panel.controls();
    TempFolder outputs;
    int encoded = 0;
    ForEachVideoRow(c, [&](const OutputFormat& format, const QTreeWidgetItem& row) {
        const QString codec = row.text(0);
        // A codec missing from kProbedCodec stops this row, since its probed codec could not be
        // checked.
        ASSERT_TRUE(kProbedCodec.count(codec)) << "a codec the program does not know";

        // Every frame rate the row offers is one the encoder takes.
        QStringList rates;
        // Rate items such as "25 fps" become "25" for the encoder's -r, and each one must open as
        // input.
        for (const QString& item : Items(row.text(2))) {
            rates << QString(item).remove(QStringLiteral("fps")).trimmed();
            EXPECT_GE(OpenInput(rates.back()), 0) << item.toStdString();
        }
        dispatch::CallVoid(encoder, activeffmpeg::DISPID_CloseOutput);

        // The first and the last size of the list at the lowest and highest bitrate, and
        // the smallest size the bounds allow.
        QStringList sizes = Items(row.text(1));
        sizes.removeAll(QStringLiteral("Original"));
        sizes.removeAll(QStringLiteral("Custom"));
        ASSERT_FALSE(sizes.isEmpty());
        std::vector<SizeCase> cases;
        // For example, sizes "320 x 240" through "720 x 576" give 320x240 at column 8 and 720x576
        // at column 9. A list of one size gives that size twice, both at column 8, since both
        // equal the front.
        for (const QString& size : {sizes.front(), sizes.back()}) {
            const QStringList wh = size.split(QStringLiteral(" x "));
            cases.push_back(
                {wh[0].toInt(), wh[1].toInt(), size == sizes.front() ? row.text(8) : row.text(9)});
        }
        // A row offering "Custom" also encodes the column 4 width and the column 6 height at the
        // column 8 bitrate.
        if (Items(row.text(1)).contains(QStringLiteral("Custom"))) {
            cases.push_back({row.text(4).toInt(), row.text(6).toInt(), row.text(8)});
        }
        for (const SizeCase& size : cases) {
            VideoOptionValues values;
            values.width = size.width;
            values.height = size.height;
            values.bitrateText = size.bitrate;
            values.codecName = codec;
            // Always uses the first file type in the row's list, with "Smart Fit" as the aspect.
            values.fileTypeText = Items(row.text(3)).front();
            values.aspectText = QStringLiteral("Smart Fit");
            const VideoArguments arguments = BuildVideoArguments(values);
            // The codec and file type must lead the program back to this very format.
            EXPECT_EQ(arguments.formatWord, QLatin1String(format.word));
            // The path starts as a .gif name, so the written file's extension must come from
            // BuildOutputPath and the format word. MakeUniqueFileName keeps the path from naming
            // an existing file.
            const QString output = MakeUniqueFileName(
                BuildOutputPath(outputs.file(QStringLiteral("clip.gif")), arguments.formatWord));
            // DV takes the exact rate of its norm, so that no frame is repeated or dropped.
            const QString rate =
                codec.startsWith(QStringLiteral("DV"))
                    ? (size.height == 480 ? QStringLiteral("30000/1001") : QStringLiteral("25"))
                    : rates.front();
            // Encodes with the options the program built. Any failure stops the row and prints
            // those options.
            const QString failure = Encode(rate, output, arguments.options);
            ASSERT_EQ(failure, QString()) << arguments.options.toStdString();
            const auto probed = ProbeVideo(output);
            // The written stream must be in the row's codec, at the requested size, with all the
            // bitmaps as frames.
            EXPECT_EQ(probed.at("codec_name"), kProbedCodec.at(codec));
            EXPECT_EQ(probed.at("width").toInt(), size.width) << arguments.options.toStdString();
            EXPECT_EQ(probed.at("height").toInt(), size.height);
            EXPECT_EQ(probed.at("nb_read_frames").toInt(), kClipFrames);
            // Removes the output so the next case starts without it.
            QFile::remove(output);
            ++encoded;
        }
    });
    // Requires more than 20 encodes in all, so an empty format list or skipped rows cannot pass.
    EXPECT_GT(encoded, 20);
}

// "a/b" as a / b.
double RateOf(const QString& fraction) {
    // "30000/1001" gives about 29.97. A single term such as "25", or a zero or non-numeric
    // denominator, gives 0.0.
    const QStringList terms = fraction.split(u'/');
    return terms.size() == 2 && terms[1].toDouble() != 0.0
               ? terms[0].toDouble() / terms[1].toDouble()
               : 0.0;
}

// Every rate a row offers, at each size of a list that offers only its own sizes (neither
// "Original" nor "Custom"), else at its first size: the program takes exactly the pairs that
// the encoder writes as the panel shows them, in the row's codec with one frame per bitmap at
// that rate, and refuses the others.
TEST_F(VideoRowEncoding, EveryRateOfEveryRowIsWrittenAsShownOrRefused) {
    OutputPanel panel;
    const OutputControls c = panel.controls();
    TempFolder outputs;
    ForEachVideoRow(c, [&](const OutputFormat&, const QTreeWidgetItem& row) {
        QStringList sizes = Items(row.text(1));
        // removeAll returns how many items it removed, so anySize counts the "Original" and
        // "Custom" items together.
        const qsizetype anySize =
            sizes.removeAll(QStringLiteral("Original")) + sizes.removeAll(QStringLiteral("Custom"));
        if (anySize > 0) {
            // A list with either item keeps only its first real size: "Original;320x240;640x480;"
            // leaves "320 x 240". If no real size is left, the row is not encoded at all.
            sizes = sizes.mid(0, 1);
        }
        for (const QString& size : sizes) {
            for (const QString& rate : Items(row.text(2))) {
                SCOPED_TRACE((size + u' ' + rate).toStdString());
                VideoOptionValues values;
                // Splits "320 x 240" at " x " into width 320 and height 240.
                values.width = size.section(QStringLiteral(" x "), 0, 0).toInt();
                values.height = size.section(QStringLiteral(" x "), 1, 1).toInt();
                values.bitrateText = row.text(8);
                values.codecName = row.text(0);
                values.fileTypeText = Items(row.text(3)).front();
                // Unlike the test above, the aspect here is "Original" and the frame rate is set
                // explicitly.
                values.aspectText = QStringLiteral("Original");
                values.frameRateText = rate;
                // Uses one output name per file type, e.g. "clip.avi", which is reused and removed
                // after each pair.
                const QString output = outputs.file(QStringLiteral("clip.") + values.fileTypeText);
                const QString failure =
                    Encode(FrameRateValue(rate), output, BuildVideoArguments(values).options);
                // Every pair must encode, including the pairs the program refuses.
                ASSERT_EQ(failure, QString());
                const auto probed = ProbeVideo(output);
                EXPECT_EQ(probed.at("codec_name"), kProbedCodec.at(row.text(0)));
                const double written = RateOf(probed.at("avg_frame_rate"));
                const double shown = FrameRateNumber(rate).value();
                // "As shown" means all kClipFrames frames read back and an average rate within 1%
                // of the shown rate: for 29.97, the written rate must lie within 0.2997 of it.
                const bool asShown = probed.at("nb_read_frames").toInt() == kClipFrames &&
                                     std::abs(written - shown) < shown * 0.01;
                // VideoOptionsProblem must report a problem for exactly the pairs not written as
                // shown.
                EXPECT_EQ(VideoOptionsProblem(values).has_value(), !asShown)
                    << probed.at("avg_frame_rate").toStdString() << ", "
                    << probed.at("nb_read_frames").toStdString() << " frames";
                QFile::remove(output);
            }
        }
    });
}

}  // namespace
