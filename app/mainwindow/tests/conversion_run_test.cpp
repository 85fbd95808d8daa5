// Conversion runs through the window's Convert button: image sequences decoded by
// ImageMagick, videos checked with ffprobe, stop, failures and the completion dialog.
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcessEnvironment>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <QToolButton>
#include <QUrl>

#include <linux/capability.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "encoder/ActiveFFmpegControls.hpp"
#include "encoder/output_names.hpp"
#include "mainwindow/MainWindowPort.hpp"
#include "mainwindow/frmMsg.hpp"
#include "pipeline/HostedControls.hpp"
#include "pipeline/OutputControls.hpp"
#include "pipeline/OutputFormats.hpp"
#include "pipeline/VideoArguments.hpp"
#include "recording_dispatch.hpp"
#include "shell/CommandLine.hpp"
#include "shell/DragDrop.hpp"
#include "shell/TerminationSignals.hpp"
#include "shell/UpDown.hpp"
#include "window_at_work.hpp"

namespace {

using mainwindow_testing::EraseAndType;
using mainwindow_testing::MakeGif;
using mainwindow_testing::RunTool;
using mainwindow_testing::TestGif;
using mainwindow_testing::WindowAtWorkTest;

constexpr int kFormatAvi = 0;
constexpr int kFormatMp4 = 5;
constexpr int kFormatPng = 9;

struct VideoFacts {
    QString codec;
    int width = 0;
    int height = 0;
    int frames = 0;
    QString aspect;
    QString rate;
};

VideoFacts Probe(const QString& path) {
    QString out;
    EXPECT_TRUE(RunTool("ffprobe",
                        {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                         "stream=codec_name,width,height,nb_read_frames,display_"
                         "aspect_ratio,r_frame_rate",
                         "-of", "default=noprint_wrappers=1", path},
                        &out))
        << path.toStdString();
    VideoFacts facts;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QString key = line.section('=', 0, 0);
        const QString value = line.section('=', 1);
        if (key == "codec_name") {
            facts.codec = value;
        } else if (key == "width") {
            facts.width = value.toInt();
        } else if (key == "height") {
            facts.height = value.toInt();
        } else if (key == "nb_read_frames") {
            facts.frames = value.toInt();
        } else if (key == "display_aspect_ratio") {
            facts.aspect = value;
        } else if (key == "r_frame_rate") {
            facts.rate = value;
        }
    }
    return facts;
}

// Writes n.bmp for each number into the folder, pictures of the given size.
void WriteBitmaps(const QString& folder, const QList<int>& numbers, const QSize& size) {
    for (const int n : numbers) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(QColor::fromHsv(n * 37 % 360, 200, 200));
        EXPECT_TRUE(picture.save(folder + '/' + QString::number(n) + ".bmp", "BMP"));
    }
}

// Every file of the folder, hidden ones too, with the MD5 sum of its bytes.
QMap<QString, QString> FilesIn(const QString& folder) {
    QMap<QString, QString> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + '/' + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        files[name] = QString::fromLatin1(
            QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
    }
    return files;
}

class ConversionRunTest : public WindowAtWorkTest {
  protected:
    void SetUp() override {
        WindowAtWorkTest::SetUp();
        answerDialogs();
        QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(),
                         [this] { barTexts << form->ProgressBar->text(); });
    }
    // Opens the file, keeps frames first to last, chooses the format and the output folder.
    void prepare(const char* gif, int first, int last, int format) {
        open(TestGif(gif));
        chooseFormat(format);
        form->SpinEnd->setValue(last);
        form->SpinBegin->setValue(first);
        form->Txt_OutputPath->setText(outputFolder());
    }
    void convert() {
        form->Cmd_Convert->click();
        QApplication::processEvents();
    }
    // The frame bitmaps in Temp and in the run folders below it, by name.
    QStringList tempBitmaps() const {
        QStringList names;
        QDirIterator bitmaps(shell::Folders().TempFolder, {"*.bmp"}, QDir::Files,
                             QDirIterator::Subdirectories);
        while (bitmaps.hasNext()) {
            names << QFileInfo(bitmaps.next()).fileName();
        }
        return names;
    }
    // Everything in Temp, run folders included.
    QStringList tempEntries() const {
        return QDir(shell::Folders().TempFolder)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }
    // The combo's item of that text, chosen as the user chooses it.
    static void chooseItem(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    QStringList outputFiles() const {
        return QDir(outputFolder()).entryList(QDir::Files, QDir::Name);
    }
    // The output files first.PNG to last.PNG are frames first to last of the GIF as
    // ImageMagick composes them, each pixel within `fuzz`: the neutral adjustments of a render
    // may move a channel by a few levels.
    void ExpectImageMagicksFrames(const QString& gif, int first, int last,
                                  const QString& fuzz) const {
        const QString reference = work.path() + "/reference-%d.png";
        ASSERT_TRUE(RunTool("convert", {gif, "-coalesce", "-background", "black", "-alpha",
                                        "remove", "-alpha", "off", reference}));
        for (int i = first; i <= last; ++i) {
            QProcess compare;
            compare.start(
                "compare",
                {"-metric", "AE", "-fuzz", fuzz, outputFolder() + QString::number(i) + ".PNG",
                 QString(reference).replace("%d", QString::number(i - 1)), "null:"});
            ASSERT_TRUE(compare.waitForFinished(30000));
            EXPECT_EQ(QString::fromUtf8(compare.readAllStandardError()).trimmed(), "0") << i;
        }
    }
    // Runs `act` just before the run's encode call: the run has chosen its output's name
    // (the run state's last output file) and prepared the encoding, and the encoder looks at that
    // name again only once the video is complete, so what `act` puts there comes while the run
    // encodes.
    void beforeEncoding(std::function<void()> act) {
        if (!encoderCalls) {
            IDispatch* encoder = form->hosted().FFEncoder1;
            encoder->AddRef();
            encoderCalls = std::make_unique<testing_support::RecordingDispatch>(encoder);
            pipeline::Hosted().encoder = encoderCalls.get();
        }
        encoderCalls->before[activeffmpeg::DISPID_StartEncode] = std::move(act);
    }
    void TearDown() override {
        if (encoderCalls) {
            pipeline::Hosted().encoder = form->hosted().FFEncoder1;
            encoderCalls.reset();
        }
        WindowAtWorkTest::TearDown();
    }
    // A data folder that another process of the program shares with this window, which keeps
    // its Temp folder there as the program does.
    QString shareDataFolder() {
        const QString data = work.path() + "/data";
        shell::Folders().DataHome = data + '/';
        shell::Folders().TempFolder = data + "/Corvalent/Tessaly/Temp/";
        EXPECT_TRUE(QDir().mkpath(shell::Folders().TempFolder));
        return data;
    }
    // Another process of the program on that data folder, in a session of its own (its own
    // runtime folder, so that it is no later start of this window).
    void prepareOtherSession(QProcess& other, const QString& data) {
        const QString runtime = work.path() + "/runtime-of-the-other-session";
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", work.path());
        environment.insert("XDG_DATA_HOME", data);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        other.setProcessEnvironment(environment);
    }

    QStringList barTexts;
    std::unique_ptr<testing_support::RecordingDispatch> encoderCalls;
};

TEST_F(ConversionRunTest, AnImageSequenceWritesTheKeptFramesUnderTheirNumbers) {
    prepare("chi.gif", 5, 7, kFormatPng);
    convert();

    EXPECT_EQ(outputFiles(), QStringList({"5.PNG", "6.PNG", "7.PNG"}));
    EXPECT_EQ(barTexts, QStringList({"33%", "67%", "100%"}));
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
    EXPECT_EQ(completionTitle, "Done");
    EXPECT_EQ(form->Cmd_Convert->text().trimmed(), "Convert Now");
    EXPECT_TRUE(form->runState().lastOutputFile().isEmpty());
    EXPECT_TRUE(recorder.messages.empty());

    QString size;
    ASSERT_TRUE(RunTool("identify", {"-format", "%w %h", outputFolder() + "5.PNG"}, &size));
    EXPECT_EQ(size, "320 240");
    ExpectImageMagicksFrames(TestGif("chi.gif"), 5, 7, "4%");
    // The preview is back on frame 1.
    EXPECT_EQ(form->lbl_PlayTime->text(), "1 of 31");
}

TEST_F(ConversionRunTest, AnImageSequenceTakesTheOutputSizeAndTheEffects) {
    prepare("dispose_none.gif", 1, 1, kFormatPng);
    const int size = form->Combo_OutputFile[1]->findText("160 x 120");
    ASSERT_GE(size, 0);
    form->Combo_OutputFile[1]->setCurrentIndex(size);
    form->Cmd_Effects[1]->click();  // Invert
    convert();
    QString facts;
    ASSERT_TRUE(RunTool("identify", {"-format", "%w %h", outputFolder() + "1.PNG"}, &facts));
    EXPECT_EQ(facts, "160 120");
    // The frame inverted: its mean against ImageMagick's negated frame 1 at that size.
    EXPECT_EQ(pipeline::Gif().Effects.Width, 100) << "the GIF's size again after the run";
    const QString reference = work.path() + "/reference.png";
    ASSERT_TRUE(RunTool(
        "convert", {TestGif("dispose_none.gif") + "[0]", "-background", "black", "-alpha", "remove",
                    "-alpha", "off", "-negate", "-resize", "160x120!", reference}));
    QString ours;
    QString theirs;
    ASSERT_TRUE(RunTool("identify", {"-format", "%[fx:mean]", outputFolder() + "1.PNG"}, &ours));
    ASSERT_TRUE(RunTool("identify", {"-format", "%[fx:mean]", reference}, &theirs));
    EXPECT_NEAR(ours.toDouble(), theirs.toDouble(), 0.02);
}

TEST_F(ConversionRunTest, AVideoRunEncodesTheKeptFramesAndASecondRunGetsANewName) {
    prepare("chi.gif", 3, 10, kFormatMp4);
    QStringList bitmapsDuringEncoding;
    QList<std::pair<int, QString>> encodingBar;  // value and text while encoding
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (form->ProgressBar->maximum() == 100 && bitmapsDuringEncoding.isEmpty()) {
            bitmapsDuringEncoding = tempBitmaps();
        }
        if (form->ProgressBar->maximum() == 100) {
            encodingBar.append({value, form->ProgressBar->text()});
        }
    });
    convert();

    const QString video = outputFolder() + "chi.MP4";
    EXPECT_EQ(form->runState().lastOutputFile(), video);
    const VideoFacts facts = Probe(video);
    EXPECT_EQ(facts.codec, "h264");
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
    EXPECT_EQ(facts.frames, 8);
    EXPECT_EQ(facts.aspect, "4:3");
    EXPECT_EQ(facts.rate, "25/1");  // "-r 25" from "25 fps"
    bitmapsDuringEncoding.sort();
    EXPECT_EQ(bitmapsDuringEncoding, QStringList({"1.bmp", "2.bmp", "3.bmp", "4.bmp", "5.bmp",
                                                  "6.bmp", "7.bmp", "8.bmp"}));
    EXPECT_TRUE(tempEntries().isEmpty());
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
    for (const auto& m : recorder.messages) {
        ADD_FAILURE() << m.text.toStdString() << " / " << m.title.toStdString();
    }
    // The frames end at 99% while the encoding is ahead; only the end shows 100%.
    ASSERT_FALSE(barTexts.isEmpty());
    EXPECT_EQ(barTexts.last(), "100%");
    EXPECT_EQ(barTexts.count("100%"), 1) << barTexts.join(' ').toStdString();
    EXPECT_TRUE(barTexts.contains("99%"));
    // The encoding starts from an empty bar that reads 0%; its text then follows its value
    // (rounded where the value is cut).
    ASSERT_FALSE(encodingBar.isEmpty());
    EXPECT_EQ(encodingBar.first().first, 0);
    EXPECT_EQ(encodingBar.first().second, "0%");
    for (const auto& [value, text] : encodingBar) {
        EXPECT_LE(std::abs(QString(text).chopped(1).toInt() - value), 1)
            << value << " " << text.toStdString();
    }

    convert();
    EXPECT_EQ(form->runState().lastOutputFile(), outputFolder() + "chi_(new).MP4");
    EXPECT_EQ(Probe(form->runState().lastOutputFile()).frames, 8);
    EXPECT_EQ(outputFiles(), QStringList({"chi.MP4", "chi_(new).MP4"}));
}

TEST_F(ConversionRunTest, AnAviRunUsesTheFormatsCustomPreset) {
    prepare("dispose_none.gif", 2, 4, kFormatAvi);
    convert();
    const VideoFacts facts = Probe(outputFolder() + "dispose_none.AVI");
    EXPECT_EQ(facts.codec, "mpeg4");
    EXPECT_EQ(facts.width, 100);
    EXPECT_EQ(facts.height, 100);
    EXPECT_EQ(facts.frames, 3);
    EXPECT_EQ(facts.aspect, "1:1");
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
}

// A 20-frame GIF gives 20 video frames, with the fixed rates of DV and with the NTSC rates
// the lists write as 29.97 and 23.976.
TEST_F(ConversionRunTest, EachKeptFrameIsOneVideoFrameAtEveryRate) {
    const QString gif = mainwindow_testing::MakeGif(work.path(), 20);
    const struct {
        int format;
        const char* preset;
        const char* rate;  // nullptr: the preset's own
        const char* codec;
        int width;
        int height;
        const char* storedRate;  // nullptr: not checked
    } cases[] = {
        {kFormatAvi, "AVI - DV NTSC", nullptr, "dvvideo", 720, 480, "30000/1001"},
        {kFormatAvi, "AVI - DV PAL", nullptr, "dvvideo", 720, 576, "25/1"},
        // Opening the GIF wrote its 32 x 24 into AVI's custom preset, which keeps it although
        // avi.xml's mpeg4 row offers frames from 32 high, as a typed 24 is kept.
        {kFormatAvi, "[Custom]", "29.97 fps", "mpeg4", 32, 24, nullptr},
        {kFormatMp4, "[Custom]", "23.976 fps", "h264", 32, 24, "2997/125"},
    };
    open(gif);
    form->Txt_OutputPath->setText(outputFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.preset) + (c.rate != nullptr ? c.rate : ""));
        chooseFormat(c.format);
        choosePreset(c.preset);
        if (c.rate != nullptr) {
            const int rate = form->Combo_OutputFile[2]->findText(c.rate);
            ASSERT_GE(rate, 0);
            form->Combo_OutputFile[2]->setCurrentIndex(rate);
        }
        convert();
        const VideoFacts facts = Probe(form->runState().lastOutputFile());
        EXPECT_EQ(facts.codec, c.codec);
        EXPECT_EQ(facts.width, c.width);
        EXPECT_EQ(facts.height, c.height);
        EXPECT_EQ(facts.frames, 20);
        if (c.storedRate != nullptr) {
            EXPECT_EQ(facts.rate, c.storedRate);
        }
    }
    EXPECT_TRUE(recorder.messages.empty());
}

// DV writes 720 x 480 at 29.97 fps and 720 x 576 at 25 fps, whatever rate it is given: the
// rate follows the size chosen, and a pair DV cannot write is refused before any frame.
TEST_F(ConversionRunTest, DvWritesTheSizeAndRateThePanelShows) {
    constexpr int kFrames = 31;
    open(mainwindow_testing::MakeGif(work.path(), kFrames));
    form->Txt_OutputPath->setText(outputFolder());
    chooseFormat(kFormatAvi);
    chooseItem(form->Combo_OutputFile[0], "DV - Digital Video Format");
    const struct {
        const char* size;
        const char* rate;
        int height;
        const char* storedRate;
    } pairs[] = {{"720 x 576", "25 fps", 576, "25/1"},
                 {"720 x 480", "29.97 fps", 480, "30000/1001"},
                 {"720 x 576", "25 fps", 576, "25/1"}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.size);
        chooseItem(form->Combo_OutputFile[1], pair.size);
        EXPECT_EQ(form->Combo_OutputFile[2]->currentText(), pair.rate);
        convert();
        const VideoFacts facts = Probe(form->runState().lastOutputFile());
        EXPECT_EQ(facts.codec, "dvvideo");
        EXPECT_EQ(facts.width, 720);
        EXPECT_EQ(facts.height, pair.height);
        EXPECT_EQ(facts.rate, pair.storedRate);
        EXPECT_EQ(facts.frames, kFrames);
    }
    EXPECT_TRUE(recorder.messages.empty());

    chooseItem(form->Combo_OutputFile[2], "29.97 fps");
    const QStringList written = outputFiles();
    barTexts.clear();
    convert();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text,
              "The codec \"DV - Digital Video Format\" cannot write 720 x 576 at 29.97 fps: it "
              "writes 720 x 480 at 29.97 fps and 720 x 576 at 25 fps.");
    EXPECT_TRUE(barTexts.isEmpty());
    EXPECT_EQ(outputFiles(), written);
}

TEST_F(ConversionRunTest, StopDuringTheFramesEndsTheRunWithoutEncoding) {
    prepare("chi.gif", 1, 31, kFormatMp4);
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [this](int value) {
        if (value == 2 && form->ProgressBar->maximum() == 31) {
            EXPECT_EQ(form->Cmd_Convert->text(), " Stop");
            QTimer::singleShot(0, form->Cmd_Convert, &QPushButton::click);
        }
    });
    convert();

    EXPECT_EQ(form->ProgressBar->value(), 2);  // the frame in hand was finished, no more
    EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
    EXPECT_TRUE(form->runState().lastOutputFile().isEmpty());
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(tempBitmaps().isEmpty());
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(form->Cmd_OpenGif->isEnabled());
}

TEST_F(ConversionRunTest, StopDuringTheEncodingEndsTheRunWithoutTheCompletionDialog) {
    prepare("chi.gif", 1, 31, kFormatMp4);
    bool stopped = false;
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (!stopped && value > 0 && form->ProgressBar->maximum() == 100 && form->IsConverting()) {
            stopped = true;
            QTimer::singleShot(0, form->Cmd_Convert, &QPushButton::click);
        }
    });
    convert();
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(form->runState().stopRequested());
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
    EXPECT_TRUE(tempBitmaps().isEmpty());
}

TEST_F(ConversionRunTest, AMaximisedOrMinimisedWindowGetsNoCompletionDialog) {
    prepare("dispose_none.gif", 1, 2, kFormatPng);
    for (const Qt::WindowState state : {Qt::WindowMaximized, Qt::WindowMinimized}) {
        form->setWindowState(state);
        convert();
        EXPECT_EQ(outputFiles(), QStringList({"1.PNG", "2.PNG"}));
        EXPECT_TRUE(dialogsShown.isEmpty()) << state;
    }
    form->setWindowState(Qt::WindowNoState);
    convert();
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
}

TEST_F(ConversionRunTest, AFrameThatCannotBeWrittenStopsTheRunWithOneMessage) {
    prepare("chi.gif", 5, 7, kFormatPng);
    ASSERT_TRUE(QDir().mkpath(outputFolder() + "6.PNG"));  // a folder where the file should go
    convert();
    EXPECT_EQ(outputFiles(), QStringList({"5.PNG"}));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].title, "Save");
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_NE(barTexts.last(), "100%");
}

// The message says which file could not be written and why, under its usual first line: the
// frame that failed, not a later one being made when the failure came to light, and the
// frames after it are never written.
TEST_F(ConversionRunTest, AFrameThatCannotBeSavedIsToldWithItsFileAndTheReason) {
    prepare("chi.gif", 5, 7, kFormatPng);
    ASSERT_TRUE(QDir().mkpath(outputFolder() + "5.PNG"));
    convert();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text,
              "Can't save this file!\r\n" + outputFolder() + "5.PNG\r\nIs a directory");
    EXPECT_EQ(recorder.messages[0].title, "Save");
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(dialogsShown.isEmpty());
}

// An image sequence replaces files of its own names, except the GIF it converts: that one,
// under its own name or another name of the same file, stops the run before any frame with a
// message naming it, whatever sequence format meets its name.
TEST_F(ConversionRunTest, AnImageSequenceNeverWritesOverTheGifItConverts) {
    const QString source = work.path() + "/source/";
    ASSERT_TRUE(QDir().mkpath(source));
    ASSERT_TRUE(QDir().mkpath(outputFolder()));
    const auto bytesOf = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray gifBytes = bytesOf(TestGif("chi.gif"));
    ASSERT_FALSE(gifBytes.isEmpty());
    // Frames 1 to 3 of the GIF into the output folder.
    const auto convertThreeFrames = [&](const QString& gif, int format) {
        recorder.messages.clear();
        dialogsShown.clear();
        open(gif);
        chooseFormat(format);
        form->SpinEnd->setValue(3);
        form->SpinBegin->setValue(1);
        form->Txt_OutputPath->setText(outputFolder());
        convert();
    };
    const auto refuses = [&](const QString& gif, const QString& overwritten, int format) {
        convertThreeFrames(gif, format);
        EXPECT_EQ(bytesOf(gif), gifBytes);
        EXPECT_EQ(outputFiles(), QStringList({QFileInfo(overwritten).fileName()}));
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_TRUE(recorder.messages[0].text.contains(overwritten))
            << recorder.messages[0].text.toStdString();
        EXPECT_EQ(recorder.messages[0].title, "Attention!");
        EXPECT_TRUE(dialogsShown.isEmpty());
        EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
    };
    // The GIF in the output folder under the name of frame 2, for every sequence format.
    for (const pipeline::OutputFormat& format : pipeline::kOutputFormats) {
        if (format.imageCode < 0) {
            continue;
        }
        SCOPED_TRACE(format.listText);
        const int index = form->Cmb_OutputFormat->findText(format.listText);
        ASSERT_GE(index, 0);
        chooseFormat(index);
        const QString gif = outputFolder() + "2." + form->Combo_OutputFile[3]->currentText();
        ASSERT_TRUE(QFile::copy(TestGif("chi.gif"), gif));
        refuses(gif, gif, index);
        ASSERT_TRUE(QFile::remove(gif));
    }
    constexpr int kFormatGif = 8;
    // Another name of the GIF's file: a hard link in the output folder.
    {
        SCOPED_TRACE("a hard link");
        const QString gif = source + "anim.gif";
        ASSERT_TRUE(QFile::copy(TestGif("chi.gif"), gif));
        const QString link = outputFolder() + "3.GIF";
        ASSERT_EQ(::link(QFile::encodeName(gif).constData(), QFile::encodeName(link).constData()),
                  0);
        refuses(gif, link, kFormatGif);
        ASSERT_TRUE(QFile::remove(link));
    }
    // Beside them, files of the sequence's names that are not the GIF are replaced as ever: a
    // copy of it, a link that leads to it, a GIF whose name differs in case only.
    {
        SCOPED_TRACE("files that are not the GIF");
        const QString gif = source + "anim.gif";
        const QString lowerCase = outputFolder() + "3.gif";
        ASSERT_TRUE(QFile::copy(TestGif("chi.gif"), outputFolder() + "1.GIF"));
        ASSERT_TRUE(QFile::link(gif, outputFolder() + "2.GIF"));
        ASSERT_TRUE(QFile::copy(TestGif("chi.gif"), lowerCase));
        convertThreeFrames(lowerCase, kFormatGif);
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
        EXPECT_EQ(outputFiles(), QStringList({"1.GIF", "2.GIF", "3.GIF", "3.gif"}));
        EXPECT_FALSE(QFileInfo(outputFolder() + "2.GIF").isSymLink());
        EXPECT_EQ(bytesOf(gif), gifBytes);
        EXPECT_EQ(bytesOf(lowerCase), gifBytes);
        QString frames;
        ASSERT_TRUE(RunTool("identify", {"-format", "%n ", outputFolder() + "1.GIF"}, &frames));
        EXPECT_EQ(frames, "1 ") << "frame 1 alone replaced the copy";
    }
}

TEST_F(ConversionRunTest, AVideoRunWithoutATempFolderWritesNoFrameAndStops) {
    prepare("chi.gif", 1, 3, kFormatMp4);
    shell::Folders().TempFolder.clear();  // the start refused it
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(work.path()));
    convert();
    const QStringList bitmaps = QDir(work.path()).entryList({"*.bmp"}, QDir::Files);
    QDir::setCurrent(working);

    EXPECT_TRUE(bitmaps.isEmpty()) << bitmaps.join(' ').toStdString();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text, "Can't save this file!");
    EXPECT_EQ(recorder.messages[0].title, "Save");
    EXPECT_TRUE(outputFiles().isEmpty());
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
}

// A run works in the Temp folder it checked. Temp, or the folder above it, is swapped for a
// link to someone's folder of bitmaps named like frames (for the folder above, held in a Temp
// of its own, which the swapped path then names): before the run, the run stops at its first
// frame; during the frames, it goes on in its own folder and encodes its own frames. Either
// way nothing in the other folder is written, read, deleted or made private.
TEST_F(ConversionRunTest, ATempFolderSwappedForALinkIsNeverWorkedThrough) {
    constexpr int kFrames = 5;
    open(mainwindow_testing::MakeGif(work.path(), kFrames));
    chooseFormat(kFormatMp4);
    const struct {
        const char* swapped;  // below the case's folder
        bool duringFrames;    // else before the run
        const char* ownFolder;
    } cases[] = {
        {"Tessaly/Temp", false, "Tessaly/Temp-moved"},
        {"Tessaly/Temp", true, "Tessaly/Temp-moved"},
        {"Tessaly", false, "Tessaly-moved/Temp"},
        {"Tessaly", true, "Tessaly-moved/Temp"},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.swapped) + (c.duringFrames ? " during the frames" : " before"));
        const QString base = work.path() + "/case" + QString::number(++number);
        shell::Folders().DataHome = base + '/';
        shell::Folders().TempFolder = base + "/Tessaly/Temp/";
        ASSERT_TRUE(QDir().mkpath(shell::Folders().TempFolder));
        const QString decoy = base + "/decoy";
        const QString decoyFrames = QLatin1String(c.swapped) == "Tessaly" ? decoy + "/Temp" : decoy;
        ASSERT_TRUE(QDir().mkpath(decoyFrames));
        ASSERT_TRUE(QFile::setPermissions(
            decoyFrames, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                             QFileDevice::ReadOther | QFileDevice::ExeOther));
        WriteBitmaps(decoyFrames, {1, 2, 150}, {48, 16});
        const QMap<QString, QString> planted = FilesIn(decoyFrames);
        const QString swapped = base + '/' + c.swapped;
        const auto swap = [&] {
            ASSERT_TRUE(QDir().rename(swapped, swapped + "-moved"));
            ASSERT_TRUE(QFile::link(decoy, swapped));
        };
        QMetaObject::Connection hook;
        if (c.duringFrames) {
            hook = QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(),
                                    [&](int value) {
                                        if (value == 2 && form->ProgressBar->maximum() == kFrames) {
                                            swap();
                                        }
                                    });
        } else {
            swap();
        }
        form->Txt_OutputPath->setText(base + "/out/");
        recorder.messages.clear();
        dialogsShown.clear();
        form->runState().setLastOutputFile({});
        convert();
        QObject::disconnect(hook);

        EXPECT_EQ(FilesIn(decoyFrames), planted);
        EXPECT_EQ(QFileInfo(decoyFrames).permissions() & QFileDevice::ReadOther,
                  QFileDevice::ReadOther);
        EXPECT_TRUE(FilesIn(base + '/' + c.ownFolder).isEmpty()) << "its frames are deleted";
        if (c.duringFrames) {
            for (const auto& m : recorder.messages) {
                ADD_FAILURE() << m.text.toStdString() << " / " << m.title.toStdString();
            }
            EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
            const VideoFacts facts = Probe(form->runState().lastOutputFile());
            EXPECT_EQ(facts.frames, kFrames);
            EXPECT_EQ(facts.width, 32);  // the GIF's, not the other folder's bitmaps'
        } else {
            EXPECT_EQ(recorder.messages.size(), 1u);
            if (!recorder.messages.empty()) {
                EXPECT_EQ(recorder.messages[0].text, "Can't save this file!");
                EXPECT_EQ(recorder.messages[0].title, "Save");
            }
            EXPECT_TRUE(dialogsShown.isEmpty());
            EXPECT_TRUE(QDir(base + "/out").entryList(QDir::Files).isEmpty());
        }
        EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
    }
}

// Bitmaps left in Temp by a run that never ended (more of them, of another size) never reach
// the video, which holds exactly this run's frames; they are not the run's to remove either.
TEST_F(ConversionRunTest, FramesLeftInTempNeverReachTheVideo) {
    const QString temp = shell::Folders().TempFolder;
    QList<int> stale;
    for (int n = 1; n <= 12; ++n) {
        stale << n;
    }
    WriteBitmaps(temp, stale, {48, 16});
    prepare("chi.gif", 1, 5, kFormatMp4);
    convert();

    const VideoFacts facts = Probe(outputFolder() + "chi.MP4");
    EXPECT_EQ(facts.frames, 5);
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
    EXPECT_EQ(FilesIn(temp).size(), 12);
    EXPECT_EQ(tempEntries().size(), 12) << "the run's own folder is gone";
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
}

// A file spoilt after it was opened fails at its first frame: the run tells it once, and its
// return to frame 1 at the end does not tell it again.
// A GIF of `frames` frames of one colour, made by ffmpeg.
QString MakeFlatGif(const QString& path, const QString& colour, const QSize& size, int frames) {
    EXPECT_TRUE(RunTool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                   QStringLiteral("color=c=%1:size=%2x%3:rate=10")
                                       .arg(colour)
                                       .arg(size.width())
                                       .arg(size.height()),
                                   "-frames:v", QString::number(frames), path}));
    return path;
}

// The size of an image and whether it is mostly red or mostly blue, as ImageMagick reads it.
QString SizeAndColourOf(const QString& image) {
    QString out;
    EXPECT_TRUE(RunTool("identify",
                        {"-format", "%w %h %[fx:mean.r>0.5?1:0]%[fx:mean.b>0.5?1:0]", image}, &out))
        << image.toStdString();
    const QString bits = out.section(' ', 2);
    return out.section(' ', 0, 1) + (bits == "10" ? " red" : bits == "01" ? " blue" : " other");
}

// The preview's frame: mostly red or mostly blue (its pixels are blue, green, red, alpha).
QString PreviewColour() {
    SAFEARRAY* frame = pipeline::Gif().FrameImage.get();
    if (frame == nullptr || frame->cDims != 3) {
        return "none";
    }
    const auto* pixel = static_cast<const unsigned char*>(frame->pvData);
    return pixel[2] > 128 && pixel[0] < 128   ? "red"
           : pixel[0] > 128 && pixel[2] < 128 ? "blue"
                                              : "other";
}

TEST_F(ConversionRunTest, AGifReplacedAfterOpeningIsConvertedAsTheWindowShowsIt) {
    struct Gif {
        QString path;
        QString colour;
        QSize size;
        int frames;
    };
    const Gif blue{
        MakeFlatGif(work.path() + "/blue.gif", "blue", {200, 100}, 4), "blue", {200, 100}, 4};
    const Gif red{
        MakeFlatGif(work.path() + "/red.gif", "red", {320, 240}, 10), "red", {320, 240}, 10};
    const QString source = work.path() + "/source.gif";
    const auto renameOver = [&](const Gif& with) {
        ASSERT_TRUE(QFile::copy(with.path, source + ".new"));
        ASSERT_EQ(std::rename(QFile::encodeName(source + ".new").constData(),
                              QFile::encodeName(source).constData()),
                  0);
    };
    const auto overwrite = [&](const Gif& with) {
        QFile from(with.path);
        QFile to(source);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        ASSERT_TRUE(to.open(QIODevice::WriteOnly));  // the same file, truncated
        to.write(from.readAll());
    };
    const auto remove = [&](const Gif&) { ASSERT_TRUE(QFile::remove(source)); };
    const struct {
        const char* change;
        std::function<void(const Gif&)> make;
        const Gif& opened;
        const Gif& after;
        int format;
    } cases[] = {
        {"renamed over", renameOver, blue, red, kFormatMp4},
        {"overwritten", overwrite, blue, red, kFormatPng},
        {"renamed over", renameOver, red, blue, kFormatPng},
        {"overwritten", overwrite, red, blue, kFormatMp4},
        {"deleted", remove, blue, blue, kFormatMp4},
    };
    ASSERT_TRUE(QDir().mkpath(outputFolder()));
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " " + c.opened.colour.toStdString() + " " +
                     std::to_string(c.format));
        QFile::remove(source);
        ASSERT_TRUE(QFile::copy(c.opened.path, source));
        chooseFormat(c.format);  // first: the format's custom preset keeps the last size
        open(source);
        const QString folder = outputFolder() + QString::number(++caseNumber) + '/';
        form->Txt_OutputPath->setText(folder);
        c.make(c.after);
        recorder.messages.clear();
        dialogsShown.clear();
        // Twice: the window goes on showing and converting the GIF it opened.
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            convert();
            EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].text.toStdString();
            EXPECT_EQ(dialogsShown, QStringList(run, "frmMsg"));
            EXPECT_EQ(form->lbl_PlayTime->text(), QStringLiteral("1 of %1").arg(c.opened.frames));
            EXPECT_EQ(PreviewColour(), c.opened.colour);
        }
        const QString size =
            QStringLiteral("%1 %2").arg(c.opened.size.width()).arg(c.opened.size.height());
        const QStringList outputs = QDir(folder).entryList(QDir::Files, QDir::Name);
        if (c.format == kFormatMp4) {
            ASSERT_EQ(outputs, (QStringList{"source.MP4", "source_(new).MP4"}));
            for (const QString& video : outputs) {
                const VideoFacts facts = Probe(folder + video);
                EXPECT_EQ(facts.frames, c.opened.frames) << video.toStdString();
                EXPECT_EQ(QStringLiteral("%1 %2").arg(facts.width).arg(facts.height), size);
                const QString firstFrame = work.path() + "/first.png";
                ASSERT_TRUE(RunTool("ffmpeg", {"-v", "error", "-y", "-i", folder + video,
                                               "-frames:v", "1", firstFrame}));
                EXPECT_EQ(SizeAndColourOf(firstFrame), size + ' ' + c.opened.colour);
            }
        } else {
            ASSERT_EQ(outputs.size(), c.opened.frames);
            for (const QString& image : outputs) {
                EXPECT_EQ(SizeAndColourOf(folder + image), size + ' ' + c.opened.colour)
                    << image.toStdString();
            }
        }
    }
}

TEST_F(ConversionRunTest, AnOutputFolderThatCannotBeMadeIsSelectedAndNothingRuns) {
    prepare("dispose_none.gif", 1, 5, kFormatPng);
    QFile blocker(work.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    form->Txt_OutputPath->setText(work.path() + "/file/sub/");
    convert();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].style, shell::kStyleCritical);
    EXPECT_EQ(form->Txt_OutputPath->selectedText(), work.path() + "/file/sub/");
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
}

TEST_F(ConversionRunTest, AnEncoderFailureIsToldAndEndsWithoutTheCompletionDialog) {
    prepare("chi.gif", 1, 4, kFormatMp4);
    bool injected = false;
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (!injected && value > 0 && form->ProgressBar->maximum() == 100 && form->IsConverting()) {
            injected = true;  // the encoder reports that its output cannot be written
            form->FFEncoder1_Status(0, 0, true,
                                    "av_interleaved_write_frame(): No space left on device");
        }
    });
    convert();
    ASSERT_TRUE(injected);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text,
              "Not enough disk space for output file!\r\n\"" + outputFolder() + "\"");
    EXPECT_EQ(recorder.messages[0].style, 48);
    EXPECT_EQ(recorder.messages[0].title, "Attention!");
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
    EXPECT_TRUE(tempBitmaps().isEmpty());
}

// A video run that does not finish leaves no video behind and removes nothing but its own
// unfinished file: the user's file of the plain name, which gave the run the other name, and
// the file that another puts at the run's name while the run encodes stay as they were.
class UnfinishedVideoRunTest : public ConversionRunTest {
  protected:
    static constexpr int kFrames = 300;
    void SetUp() override {
        ConversionRunTest::SetUp();
        open(MakeGif(work.path(), kFrames));
        chooseFormat(kFormatMp4);
        form->Txt_OutputPath->setText(outputFolder());
        ASSERT_TRUE(QDir().mkpath(outputFolder()));
        putTheirFile(outputFolder() + "made_300.MP4", "the user's own video");
        beforeEncoding(
            [this] { putTheirFile(form->runState().lastOutputFile(), "another's file"); });
    }
    void putTheirFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::NewOnly)) << path.toStdString();
        file.write(bytes);
        file.close();
        theirs = OutputState();
    }
    // Runs `ending` once during the encoding: it starts with the first frame and follows the
    // frames, so from the second frame on the video is being written and is far from complete.
    void convertEndingWith(const std::function<void()>& ending) {
        bool ended = false;
        const QMetaObject::Connection watch = QObject::connect(
            form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
                if (!ended && value >= 2 && form->ProgressBar->maximum() == kFrames &&
                    form->IsConverting()) {
                    ended = true;
                    ending();
                }
            });
        convert();
        QObject::disconnect(watch);
        EXPECT_TRUE(ended);
    }
    // Every file of the output folder, hidden ones too, with its bytes' sum and its time.
    QMap<QString, QString> OutputState() const {
        QMap<QString, QString> state = FilesIn(outputFolder());
        for (auto file = state.begin(); file != state.end(); ++file) {
            file.value() +=
                ' ' +
                QFileInfo(outputFolder() + file.key()).lastModified().toString(Qt::ISODateWithMs);
        }
        return state;
    }
    // The output folder holds their files, as they were, and nothing else.
    void expectOnlyTheirFiles(const QMap<QString, QString>& state) const {
        EXPECT_EQ(state, theirs);
        EXPECT_EQ(theirs.size(), 2) << "the user's file and another's";
    }

    QMap<QString, QString> theirs;
};

TEST_F(UnfinishedVideoRunTest, AStopOrAnEncoderFailureRemovesTheRunsVideo) {
    const struct {
        const char* ending;
        std::function<void()> end;
        size_t messages;
    } cases[] = {
        {"Stop", [this] { form->Cmd_Convert->click(); }, 0},
        {"failure",
         [this] {
             form->FFEncoder1_Status(0, 0, true,
                                     "av_interleaved_write_frame(): No space left on device");
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        recorder.messages.clear();
        QFile::remove(outputFolder() + "made_300_(new).MP4");  // another's, of the case before
        theirs = OutputState();
        convertEndingWith(c.end);
        EXPECT_TRUE(form->runState().lastOutputFile().isEmpty()) << "no video was written";
        expectOnlyTheirFiles(OutputState());
        EXPECT_EQ(recorder.messages.size(), c.messages);
        EXPECT_TRUE(dialogsShown.isEmpty());
        EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
    }
}

// Closing the window goes through its unload, which ends the process: the unload itself
// removes the run's unfinished file, before anything returns to the run.
TEST_F(UnfinishedVideoRunTest, ClosingTheWindowDuringTheEncodingRemovesTheRunsVideo) {
    QMap<QString, QString> afterUnload;
    convertEndingWith([this, &afterUnload] {
        form->close();
        afterUnload = OutputState();
    });
    mainwindow_testing::TakeApplicationQuit();
    expectOnlyTheirFiles(afterUnload);
    expectOnlyTheirFiles(OutputState());
    EXPECT_TRUE(dialogsShown.isEmpty());
}

// A logout or a kill ends the program with SIGTERM while the encoder writes: the program
// closes its window as the user does, so the run stops and leaves neither its unfinished video
// nor its frames.
TEST_F(UnfinishedVideoRunTest, SigtermDuringTheEncodingEndsTheRunAsClosingTheWindowDoes) {
    shell::TakeTerminationSignals();
    shell::CloseOnTerminationSignals(*form);
    convertEndingWith([] { ASSERT_EQ(::kill(::getpid(), SIGTERM), 0); });
    mainwindow_testing::TakeApplicationQuit();
    EXPECT_FALSE(form->isVisible()) << "the window's unload ran";
    expectOnlyTheirFiles(OutputState());
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
    EXPECT_TRUE(dialogsShown.isEmpty());
}

// Output that the user sends into the Temp folder, and files of their own there, are theirs:
// neither a run nor the window's close removes them.
TEST_F(ConversionRunTest, OutputInTheTempFolderOutlivesTheRunAndTheWindow) {
    const QString temp = shell::Folders().TempFolder;
    QFile own(temp + "notes.txt");
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    for (const int format : {kFormatMp4, kFormatPng}) {
        prepare("chi.gif", 1, 3, format);
        form->Txt_OutputPath->setText(temp);
        convert();
    }
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg", "frmMsg"}));
    const QStringList expected({"1.PNG", "2.PNG", "3.PNG", "chi.MP4", "notes.txt"});
    EXPECT_EQ(tempEntries(), expected);
    form->close();
    mainwindow_testing::TakeApplicationQuit();
    EXPECT_EQ(tempEntries(), expected);
    EXPECT_EQ(Probe(temp + "chi.MP4").frames, 3);
}

// Two windows of one user share the data folder (another session, another runtime folder):
// the second one's start and close clean up what runs that are over left there, and never the
// frames of the first one's run, which converts them all.
TEST_F(ConversionRunTest, AnotherWindowOnTheSameDataFolderLeavesThisRunAlone) {
    constexpr int kFrames = 40;
    const QString data = shareDataFolder();
    const QString over = shell::Folders().TempFolder + "run-00000000000000ee/";
    ASSERT_TRUE(QDir().mkpath(over));
    for (const char* name : {"run.lock", "1.bmp"}) {
        QFile file(over + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    open(MakeGif(work.path(), kFrames));
    chooseFormat(kFormatMp4);
    form->Txt_OutputPath->setText(outputFolder());

    QProcess other;
    prepareOtherSession(other, data);
    int otherExit = -1;
    const QMetaObject::Connection hook = QObject::connect(
        form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
            if (value != kFrames / 2 || form->ProgressBar->maximum() != kFrames) {
                return;
            }
            other.start(QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")) + "/Plumrose");
            ASSERT_TRUE(other.waitForStarted(30000));
            // Its start has cleaned up once the finished run's folder is gone.
            QDeadlineTimer limit(30000);
            while (QFileInfo::exists(over) && !limit.hasExpired()) {
                QThread::msleep(20);
            }
            EXPECT_FALSE(QFileInfo::exists(over)) << "the other window's start cleans up";
            // Sent during its load or after it, the signal closes its window once it is up.
            ::kill(static_cast<pid_t>(other.processId()), SIGTERM);
            ASSERT_TRUE(other.waitForFinished(30000));
            otherExit = other.exitStatus() == QProcess::NormalExit ? other.exitCode() : -1;
        });
    convert();
    QObject::disconnect(hook);

    EXPECT_EQ(otherExit, 0) << "the other window closes on SIGTERM and exits cleanly";
    for (const auto& m : recorder.messages) {
        ADD_FAILURE() << m.text.toStdString() << " / " << m.title.toStdString();
    }
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
    const VideoFacts facts = Probe(form->runState().lastOutputFile());
    EXPECT_EQ(facts.frames, kFrames);
    EXPECT_EQ(facts.width, 32);
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
}

// While a run encodes, something else may take its output's name: a person's file, or the
// video of another window on the same data folder that converted the same GIF into the same
// folder and finished first. That file stays as it is; the run's video takes the next free
// name, which the completion names.
TEST_F(ConversionRunTest, AFileThatTakesTheOutputsNameMeanwhileStaysAndTheVideoTakesTheNext) {
    constexpr int kFrames = 20;
    const QString data = shareDataFolder();
    const QString gif = MakeGif(work.path(), kFrames);
    const auto personsFile = [](const QString& name) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::NewOnly));
        file.write("a person's file");
    };
    // The other window keeps frames 1 to 3, so that its video tells itself from this run's.
    const auto otherWindowsVideo = [&](const QString&) {
        QProcess other;
        prepareOtherSession(other, data);
        QProcessEnvironment environment = other.processEnvironment();
        environment.insert("WINDOW_DRIVER_RANGE", "1-3");
        other.setProcessEnvironment(environment);
        other.start(WINDOW_DRIVER, {QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")), gif,
                                    QString::number(kFormatMp4), outputFolder()});
        ASSERT_TRUE(other.waitForFinished(60000));
        EXPECT_EQ(other.exitCode(), 0);
        const QByteArray told = other.readAllStandardError();
        EXPECT_FALSE(told.contains("message [")) << "it told nothing: " << told.toStdString();
    };
    const struct {
        const char* what;
        std::function<void(const QString&)> takeName;
        int frames;  // of the file that takes the name; 0: no video
    } cases[] = {
        {"a person's file", personsFile, 0},
        {"another window's video", otherWindowsVideo, 3},
    };
    open(gif);
    chooseFormat(kFormatMp4);
    form->Txt_OutputPath->setText(outputFolder());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(outputFolder()).removeRecursively());
        dialogsShown.clear();
        QString taken;
        QMap<QString, QString> theirs;
        beforeEncoding([&] {
            taken = form->runState().lastOutputFile();
            c.takeName(taken);
            theirs = FilesIn(outputFolder());
        });
        convert();

        EXPECT_EQ(taken, outputFolder() + "made_20.MP4");
        const QString video = outputFolder() + "made_20_(new).MP4";
        EXPECT_EQ(form->runState().lastOutputFile(), video);
        EXPECT_EQ(Probe(video).frames, kFrames);
        QMap<QString, QString> files = FilesIn(outputFolder());
        files.remove("made_20_(new).MP4");
        EXPECT_EQ(files, theirs) << "the other file as it was, and nothing else";
        EXPECT_EQ(theirs.keys(), QStringList({"made_20.MP4"}));
        if (c.frames > 0) {
            EXPECT_EQ(Probe(taken).frames, c.frames);
        }
        EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
        for (const auto& m : recorder.messages) {
            ADD_FAILURE() << m.text.toStdString() << " / " << m.title.toStdString();
        }
        EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
    }
}

// A video takes its name in a sandbox that refuses the rename that never replaces, and on a
// file system that has no links either: the next way that works here names it, beside the
// ordinary case. The window runs as its own program under a system-call filter.
TEST_F(ConversionRunTest, AVideoTakesItsNameWhereTheSystemRefusesAWayOfTakingIt) {
    constexpr int kFrames = 4;
    const QString gif = MakeGif(work.path(), kFrames);
    const QString data = shareDataFolder();
    const struct {
        const char* refused;
    } cases[] = {
        {""},
        {"renameat2=EPERM"},
        {"renameat2=EPERM,linkat=EROFS,link=EROFS"},
        {"renameat2=ENOSYS,linkat=EPERM,link=EPERM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        ASSERT_TRUE(QDir(outputFolder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(outputFolder()));
        QProcess window;
        prepareOtherSession(window, data);
        QStringList arguments = {QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")), gif,
                                 QString::number(kFormatMp4), outputFolder()};
        if (*c.refused != 0) {
            arguments.prepend(WINDOW_DRIVER);
            arguments.prepend(c.refused);
            window.start(REFUSING_CALLS, arguments);
        } else {
            window.start(WINDOW_DRIVER, arguments);
        }
        ASSERT_TRUE(window.waitForFinished(120000));
        const QByteArray told = window.readAllStandardError();
        EXPECT_EQ(window.exitCode(), 0) << told.toStdString();
        EXPECT_FALSE(told.contains("message [")) << told.toStdString();
        EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({"made_4.MP4"}));
        EXPECT_EQ(Probe(outputFolder() + "made_4.MP4").frames, kFrames);
    }
}

// A GIF named like a numbered output is a name of its own: when its video's name is taken while
// the run encodes, the video takes the next name the window would have chosen.
TEST_F(ConversionRunTest, AGifNamedLikeANumberedOutputTakesTheWindowsNextName) {
    constexpr int kFrames = 4;
    const QString gif = work.path() + "/x_(new_9999).gif";
    ASSERT_TRUE(QFile::rename(MakeGif(work.path(), kFrames), gif));
    open(gif);
    chooseFormat(kFormatMp4);
    form->Txt_OutputPath->setText(outputFolder());
    beforeEncoding([&] {
        QFile file(form->runState().lastOutputFile());
        ASSERT_TRUE(file.open(QIODevice::NewOnly));
        file.write("a person's file");
    });
    convert();

    const QString video = outputFolder() + "x_(new_9999)_(new).MP4";
    EXPECT_EQ(form->runState().lastOutputFile(), video);
    EXPECT_EQ(Probe(video).frames, kFrames);
    EXPECT_EQ(outputFiles(), QStringList({"x_(new_9999).MP4", "x_(new_9999)_(new).MP4"}));
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
    for (const auto& m : recorder.messages) {
        ADD_FAILURE() << m.text.toStdString();
    }
}

// A video that can take none of its names by the end, every one taken while it encodes, is
// kept whole under a visible name beside them, and the message says why and where.
TEST_F(ConversionRunTest, AVideoThatCanTakeNoneOfItsNamesIsKeptAndTold) {
    constexpr int kFrames = 3;
    open(MakeGif(work.path(), kFrames));
    chooseFormat(kFormatMp4);
    form->Txt_OutputPath->setText(outputFolder());
    beforeEncoding([&] {
        for (int index = 0; index < encoder::kOutputNameChoices; ++index) {
            QFile file(outputFolder() +
                       QString::fromStdString(encoder::OutputNameChoice("made_3.MP4", index)));
            ASSERT_TRUE(file.open(QIODevice::NewOnly));
        }
    });
    convert();

    const QString kept = form->runState().lastOutputFile();
    EXPECT_TRUE(QRegularExpression("^made_3\\.[0-9a-f]{8}\\.MP4$")
                    .match(QFileInfo(kept).fileName())
                    .hasMatch())
        << kept.toStdString();
    EXPECT_EQ(QFileInfo(kept).absolutePath() + '/', outputFolder());
    EXPECT_EQ(Probe(kept).frames, kFrames);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text,
              "The video file could not be saved as \"" + outputFolder() +
                  "made_3.MP4\": that name and every numbered name after it are taken. The "
                  "whole video was kept as \"" +
                  kept + "\".");
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_TRUE(QDir(outputFolder())
                    .entryList(QDir::Hidden | QDir::Files)
                    .filter(QRegularExpression("^\\."))
                    .isEmpty());
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
}

// A video name up to the folder's limit is written, the hidden name it is made under being kept
// within the limit; a name past it, as the second video of that GIF needs, is refused before
// any frame is made, and so is a GIF whose every video name is taken.
TEST_F(ConversionRunTest, AVideoNameTheFolderCannotHoldIsRefusedBeforeAnyFrame) {
    constexpr int kFrames = 3;
    const QString longName = QString(251, u'n');  // with ".MP4", the limit of 255 bytes
    const QString gif = work.path() + '/' + longName + ".gif";
    ASSERT_TRUE(QFile::rename(MakeGif(work.path(), kFrames), gif));
    open(gif);
    chooseFormat(kFormatMp4);
    form->Txt_OutputPath->setText(outputFolder());
    convert();
    EXPECT_EQ(Probe(outputFolder() + longName + ".MP4").frames, kFrames);
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList({longName + ".MP4"}));
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();

    dialogsShown.clear();
    barTexts.clear();
    convert();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text,
              "The video's name is too long for its folder:\r\n\"" + outputFolder() + longName +
                  "_(new).MP4\"\r\n\r\nIt has 261 bytes, and the folder takes names of at most "
                  "255 bytes. Please give the GIF a shorter name.");
    EXPECT_TRUE(barTexts.isEmpty()) << barTexts.join(' ').toStdString();
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");

    // Another format's name is the one checked: with a person's file of the AVI name, the AVI
    // video would need the name past the limit.
    chooseFormat(kFormatAvi);
    {
        QFile personsFile(outputFolder() + longName + ".AVI");
        ASSERT_TRUE(personsFile.open(QIODevice::NewOnly));
    }
    recorder.messages.clear();
    convert();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_TRUE(recorder.messages[0].text.contains(longName + "_(new).AVI\""))
        << recorder.messages[0].text.toStdString();
    EXPECT_TRUE(barTexts.isEmpty()) << barTexts.join(' ').toStdString();
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
    chooseFormat(kFormatMp4);

    // Every name taken: c.MP4 and its numbered names up to c_(new_9999).MP4.
    const QString taken = work.path() + "/c.gif";
    ASSERT_TRUE(QFile::copy(gif, taken));
    open(taken);
    form->Txt_OutputPath->setText(outputFolder());
    for (int index = 0; index < encoder::kOutputNameChoices; ++index) {
        QFile file(outputFolder() +
                   QString::fromStdString(encoder::OutputNameChoice("c.MP4", index)));
        ASSERT_TRUE(file.open(QIODevice::NewOnly));
    }
    recorder.messages.clear();
    convert();
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].text,
              "Every name for the video is taken in this folder: \"" + outputFolder() +
                  "c.MP4\" and its numbered names up to \"" + outputFolder() +
                  "c_(new_9999).MP4\".\r\n\r\nPlease choose another output folder.");
    EXPECT_TRUE(barTexts.isEmpty()) << barTexts.join(' ').toStdString();
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
}

// A GIF named ".gif" gives the video ".MP4", of the type MP4 as every other name does.
TEST_F(ConversionRunTest, AGifWithoutABaseNameStillMakesItsVideo) {
    constexpr int kFrames = 3;
    const QString gif = work.path() + "/.gif";
    ASSERT_TRUE(QFile::rename(MakeGif(work.path(), kFrames), gif));
    open(gif);
    chooseFormat(kFormatMp4);
    form->Txt_OutputPath->setText(outputFolder());
    convert();
    EXPECT_EQ(form->runState().lastOutputFile(), outputFolder() + ".MP4");
    EXPECT_EQ(Probe(outputFolder() + ".MP4").frames, kFrames);
    for (const auto& m : recorder.messages) {
        ADD_FAILURE() << m.text.toStdString();
    }
}

// The output folder renamed while the video is encoded gets the video under its name, and
// keeps nothing hidden.
TEST_F(ConversionRunTest, AnOutputFolderRenamedDuringTheEncodingGetsTheVideo) {
    constexpr int kFrames = 300;
    open(MakeGif(work.path(), kFrames));
    chooseFormat(kFormatMp4);
    form->Txt_OutputPath->setText(outputFolder());
    const QString moved = work.path() + "/moved";
    // Halfway through the frames the encoding follows them: once its unfinished file is in the
    // folder, the folder moves, with half the frames still to come.
    bool renamed = false;
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (renamed || value != kFrames / 2 || form->ProgressBar->maximum() != kFrames) {
            return;
        }
        QDeadlineTimer limit(60000);
        while (QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty() &&
               !limit.hasExpired()) {
            QThread::msleep(5);
        }
        renamed = QDir().rename(outputFolder(), moved);
    });
    convert();
    ASSERT_TRUE(renamed);
    EXPECT_EQ(form->runState().lastOutputFile(), moved + "/made_300.MP4");
    EXPECT_EQ(Probe(moved + "/made_300.MP4").frames, kFrames);
    EXPECT_EQ(QDir(moved).entryList(QDir::Files | QDir::Hidden), QStringList({"made_300.MP4"}));
    EXPECT_FALSE(QFileInfo::exists(outputFolder()));
    for (const auto& m : recorder.messages) {
        ADD_FAILURE() << m.text.toStdString();
    }
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
}

// A Stop that comes once the encoder has completed the video does not undo it: the video stays
// and is the run's output; the run ends as a stopped one does, without the completion dialog.
TEST_F(ConversionRunTest, AStopOnceTheVideoIsCompleteLeavesTheVideo) {
    prepare("chi.gif", 1, 31, kFormatMp4);
    const QString video = outputFolder() + "chi.MP4";
    bool stopped = false;
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (stopped || value == 0 || form->ProgressBar->maximum() != 100 || !form->IsConverting()) {
            return;
        }
        stopped = true;
        // The encoder completes the video on a thread of its own; the Stop comes after that.
        QDeadlineTimer limit(60000);
        while (!QFileInfo::exists(video) && !limit.hasExpired()) {
            QThread::msleep(5);
        }
        ASSERT_TRUE(QFileInfo::exists(video));
        form->Cmd_Convert->click();
    });
    convert();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(form->runState().lastOutputFile(), video);
    EXPECT_EQ(Probe(video).frames, 31);
    EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden), QStringList({"chi.MP4"}));
    EXPECT_TRUE(dialogsShown.isEmpty());
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
}

// The button reads "Convert Now" again as soon as the encoder tells its end, while that run
// still has its ending ahead (the completion, the clean-up of its folder). A click that waits
// in the queue then, such as the second click of a double click on Stop, starts no run inside
// it: the run ends as it would have, with one video or none, and leaves nothing in Temp.
TEST_F(ConversionRunTest, AClickWhileTheEncodersEndIsToldStartsNoRun) {
    const struct {
        const char* what;
        bool stop;
        QStringList files;
        QStringList dialogs;
    } cases[] = {
        {"a completed run", false, {"chi.MP4"}, {"frmMsg"}},
        {"a stopped run", true, {}, {}},
    };
    prepare("chi.gif", 1, 31, kFormatMp4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir(outputFolder()).removeRecursively());
        dialogsShown.clear();
        bool stopped = false;
        bool clicked = false;
        const QMetaObject::Connection hook = QObject::connect(
            form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
                if (form->ProgressBar->maximum() != 100 || value == 0) {
                    return;
                }
                if (c.stop && !stopped) {
                    stopped = true;
                    form->Cmd_Convert->click();
                } else if (value == 100 && !clicked) {
                    // The end is told: the bar is full and events are let through next.
                    clicked = true;
                    QTimer::singleShot(0, form.get(), [&] { form->Cmd_Convert->click(); });
                }
            });
        convert();
        QObject::disconnect(hook);

        EXPECT_TRUE(clicked);
        EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden), c.files);
        EXPECT_EQ(dialogsShown, c.dialogs);
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
        EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
    }
}

// The run is under way from the click until it has ended, whatever the button reads: once the
// encoder has told its end the button reads "Convert Now", but a GIF handed over or dropped
// then opens nothing inside the run's ending, and the window takes it once the run is over.
TEST_F(ConversionRunTest, TheRunIsUnderWayUntilItHasEndedWhateverTheButtonReads) {
    prepare("chi.gif", 1, 3, kFormatMp4);
    const QString other = TestGif("dispose_none.gif");
    mainwindow::FormPort port(*form);
    bool told = false;
    QStringList seen;
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (form->ProgressBar->maximum() != 100 || value != 100 || told) {
            return;
        }
        // The end is told: the bar is full and events are let through next.
        told = true;
        QTimer::singleShot(0, form.get(), [&] {
            seen << form->Cmd_Convert->text() << (port.isConverting() ? "under way" : "over");
            shell::OpenCommandFile(port, other);
            shell::HandleDroppedFiles(port, {QUrl::fromLocalFile(other)},
                                      {form->List_DragDrop, form->List_DragTotalFile});
        });
    });
    convert();
    EXPECT_EQ(seen, QStringList({"Convert Now", "under way"}));
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, TestGif("chi.gif"));
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
    EXPECT_FALSE(port.isConverting());
    shell::OpenCommandFile(port, other);
    EXPECT_EQ(pipeline::Gif().CurrentGifPath, other);
}

// Lowers this thread's effective capabilities, and so those of the threads it starts meanwhile
// (the encoder's), by the power to override file permissions: a folder without write
// permission then refuses to lose a file even when the tests run as root. Restored when it goes.
class WithoutOverridingPermissions {
  public:
    WithoutOverridingPermissions() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        lowered_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutOverridingPermissions() {
        if (lowered_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutOverridingPermissions(const WithoutOverridingPermissions&) = delete;
    WithoutOverridingPermissions& operator=(const WithoutOverridingPermissions&) = delete;

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};

// An unfinished video that its run cannot remove (its folder made read-only while it encodes)
// stays noted in the run's folder below Temp, which stays too: a clean-up while the video still
// cannot go keeps them, and the next start of the program, once it can, removes them all.
TEST_F(ConversionRunTest, AnUnfinishedVideoThatCannotBeRemovedYetGoesAtALaterStart) {
    const QString data = shareDataFolder();
    open(MakeGif(work.path(), 300));
    chooseFormat(kFormatMp4);
    form->Txt_OutputPath->setText(outputFolder());
    ASSERT_TRUE(QDir().mkpath(outputFolder()));
    const QByteArray folder = QFile::encodeName(outputFolder());
    const auto makeReadOnly = [&] { EXPECT_EQ(::chmod(folder.constData(), 0555), 0); };
    QStringList unfinished;
    {
        const WithoutOverridingPermissions asTheFoldersModeSays;
        makeReadOnly();
        QFile probe(outputFolder() + "probe");
        const bool refused = !probe.open(QIODevice::WriteOnly);
        probe.remove();
        ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
        if (!refused) {
            GTEST_SKIP() << "a folder without write permission does not refuse this process's "
                            "files here, so no run can be kept from removing its video";
        }
        bool stopped = false;
        QObject::connect(
            form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
                // The encoding follows the frames: once its unfinished file is there, the
                // video is being written and far from complete.
                const QStringList writing =
                    QDir(outputFolder()).entryList({".*.part"}, QDir::Files | QDir::Hidden);
                if (!stopped && value >= 2 && form->ProgressBar->maximum() == 300 &&
                    !writing.isEmpty()) {
                    stopped = true;
                    makeReadOnly();
                    form->Cmd_Convert->click();
                }
            });
        convert();
        ASSERT_TRUE(stopped);
        unfinished = QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden);
        const QStringList runs = tempEntries();
        ASSERT_EQ(runs.size(), 1) << "the run's folder stays";
        EXPECT_EQ(QDir(shell::Folders().TempFolder + runs[0]).entryList(QDir::Files),
                  QStringList({"run.lock", "unfinished-video"}));
        // The window's close cleans up while the video still cannot go.
        form->close();
        mainwindow_testing::TakeApplicationQuit();
        EXPECT_EQ(tempEntries(), runs);
        EXPECT_EQ(QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden), unfinished);
    }
    ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
    ASSERT_EQ(unfinished.size(), 1);
    EXPECT_TRUE(unfinished[0].startsWith(".made_300.MP4.") && unfinished[0].endsWith(".part"))
        << unfinished[0].toStdString();

    QProcess later;
    prepareOtherSession(later, data);
    later.start(QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")) + "/Plumrose");
    ASSERT_TRUE(later.waitForStarted(30000));
    QDeadlineTimer limit(30000);
    while (!(tempEntries().isEmpty() && QDir(outputFolder()).isEmpty(QDir::Files | QDir::Hidden)) &&
           !limit.hasExpired()) {
        QThread::msleep(20);
    }
    ::kill(static_cast<pid_t>(later.processId()), SIGTERM);
    EXPECT_TRUE(later.waitForFinished(30000));
    EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
    EXPECT_TRUE(QDir(outputFolder()).isEmpty(QDir::Files | QDir::Hidden));
}

// The output box may still read its folder without the separator when the run starts (it kept
// the focus): the run takes it as the folder, as leaving the box does, and writes inside it.
TEST_F(ConversionRunTest, AnOutputFolderWithoutItsSeparatorHoldsTheOutput) {
    const struct {
        int format;
        QStringList files;
    } cases[] = {
        {kFormatMp4, {"chi.MP4"}},
        {kFormatPng, {"1.PNG", "2.PNG", "3.PNG"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        prepare("chi.gif", 1, 3, c.format);
        ASSERT_TRUE(QDir(outputFolder()).removeRecursively());
        form->Txt_OutputPath->setText(outputFolder().chopped(1));
        convert();
        EXPECT_EQ(outputFiles(), c.files);
        EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), QStringList()) << "nothing beside it";
        EXPECT_EQ(form->Txt_OutputPath->text(), outputFolder());
        EXPECT_TRUE(recorder.messages.empty());
    }
}

// A run converts the GIF as the window opened it: the file touched (a sync client, a save
// without changes), replaced by another one renamed over it, overwritten in place or deleted,
// before the run or after its fifth frame, neither stops the run nor brings a frame of the
// other file into its output; a touch before the run does not stop the next run either.
TEST_F(ConversionRunTest, AGifChangedMeanwhileIsConvertedAsTheWindowOpenedIt) {
    constexpr int kFrames = 20;
    const QString original = MakeGif(work.path(), kFrames);
    const QString red = work.path() + "/red.gif";
    ASSERT_TRUE(RunTool("ffmpeg",
                        {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:size=32x24:rate=10",
                         "-frames:v", QString::number(kFrames), red}));
    const QString reference = work.path() + "/reference-%d.png";
    ASSERT_TRUE(RunTool("convert", {original, "-coalesce", reference}));
    const QString source = work.path() + "/source.gif";
    const auto touch = [&] {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                     QFileDevice::FileModificationTime));
    };
    const auto renameOver = [&] {
        ASSERT_TRUE(QFile::copy(red, source + ".new"));
        ASSERT_EQ(std::rename(QFile::encodeName(source + ".new").constData(),
                              QFile::encodeName(source).constData()),
                  0);
    };
    const auto overwrite = [&] {
        QFile from(red);
        QFile to(source);
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        ASSERT_TRUE(to.open(QIODevice::WriteOnly));  // the same file, truncated
        to.write(from.readAll());
    };
    const auto remove = [&] { ASSERT_TRUE(QFile::remove(source)); };
    ASSERT_TRUE(QDir().mkpath(outputFolder()));
    const struct {
        const char* change;
        std::function<void()> make;
        bool beforeTheRun;
        int format;
    } cases[] = {
        {"touched before the run", touch, true, kFormatMp4},
        {"touched", touch, false, kFormatPng},
        {"replaced", renameOver, false, kFormatPng},
        {"replaced", renameOver, false, kFormatMp4},
        {"overwritten", overwrite, false, kFormatPng},
        {"deleted", remove, false, kFormatMp4},
    };
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " " + std::to_string(c.format));
        QFile::remove(source);
        ASSERT_TRUE(QFile::copy(original, source));
        open(source);
        chooseFormat(c.format);
        const QString folder = outputFolder() + QString::number(++caseNumber) + '/';
        form->Txt_OutputPath->setText(folder);
        recorder.messages.clear();
        dialogsShown.clear();
        QMetaObject::Connection hook;
        if (c.beforeTheRun) {
            c.make();
        } else {
            hook = QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(),
                                    [&](int value) {
                                        if (value == 5 && form->ProgressBar->maximum() == kFrames) {
                                            c.make();
                                        }
                                    });
        }
        convert();
        QObject::disconnect(hook);
        if (c.beforeTheRun) {
            convert();  // and again
        }

        // Neither the run nor the preview, back on frame 1 afterwards, tells anything.
        EXPECT_TRUE(recorder.messages.empty()) << recorder.messages[0].text.toStdString();
        EXPECT_EQ(dialogsShown, QStringList(c.beforeTheRun ? 2 : 1, "frmMsg"));
        if (c.format == kFormatMp4) {
            for (const QString& video : QDir(folder).entryList(QDir::Files)) {
                const VideoFacts facts = Probe(folder + video);
                EXPECT_EQ(facts.frames, kFrames) << video.toStdString();
                EXPECT_EQ(facts.width, 32);
            }
            EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), c.beforeTheRun ? 2 : 1);
        } else {
            // Every image is the original's frame as ImageMagick composes it (the neutral
            // adjustments move a few levels: over 30 dB), none the other file's red (under 10).
            ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), kFrames);
            for (int i = 1; i <= kFrames; ++i) {
                QProcess compare;
                compare.start("compare",
                              {"-metric", "PSNR", folder + QString::number(i) + ".PNG",
                               QString(reference).replace("%d", QString::number(i - 1)), "null:"});
                ASSERT_TRUE(compare.waitForFinished(30000));
                const QString psnr = QString::fromUtf8(compare.readAllStandardError()).trimmed();
                EXPECT_TRUE(psnr == "inf" || psnr.toDouble() > 30.0)
                    << i << " " << psnr.toStdString();
            }
        }
        EXPECT_TRUE(tempEntries().isEmpty()) << tempEntries().join(' ').toStdString();
        EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
    }
}

TEST_F(ConversionRunTest, TheEncodersFailureTextsBecomeTheProgramsMessages) {
    form->Txt_OutputPath->setText("/out/");
    const struct {
        const char* fromEncoder;
        const char* shown;
        int style;
        const char* title;
    } cases[] = {
        {"av_interleaved_write_frame(): No space left on device",
         "Not enough disk space for output file!\r\n\"/out/\"", 48, "Attention!"},
        {"transcode_init() error: Invalid argument / Invalid data found when processing input",
         "Please change the format parameters or use one of the preset profiles.", 48,
         "Attention!"},
        {"av_interleaved_write_frame(): Invalid argument / Invalid data found when processing "
         "input",
         "The location of the output file cannot be determined.\r\n\"/out/\"", 16, "Error"},
        {"The video file could not be saved as \"/out/a.MP4\": Operation not permitted. The "
         "whole video was kept as \"/out/a.0123abcd.MP4\".",
         "The video file could not be saved as \"/out/a.MP4\": Operation not permitted. The "
         "whole video was kept as \"/out/a.0123abcd.MP4\".",
         48, "Attention!"},
        {"Encoding failed: anything else",
         "Error while opening encoder for output stream!\r\n\r\nMaybe incorrect parameters such "
         "as bitrate, frame rate, width or height.",
         48, ""},
    };
    for (const auto& c : cases) {
        recorder.messages.clear();
        form->runState().clearStopRequest();
        form->FFEncoder1_Status(-1, 0, true, c.fromEncoder);
        ASSERT_EQ(recorder.messages.size(), 1u) << c.fromEncoder;
        EXPECT_EQ(recorder.messages[0].text, c.shown);
        EXPECT_EQ(recorder.messages[0].style, c.style);
        EXPECT_EQ(recorder.messages[0].title, c.title);
        EXPECT_TRUE(form->runState().stopRequested());
        EXPECT_EQ(form->ProgressBar->text(), "100%");
    }
    // A status without an error tells nothing; progress is shown only during a run.
    recorder.messages.clear();
    form->FFEncoder1_Status(-1, 0, false, "Finished");
    EXPECT_TRUE(recorder.messages.empty());
    form->FFEncoder1_Progress(0, 50, 100);
    EXPECT_EQ(form->ProgressBar->text(), "100%");
}

TEST_F(ConversionRunTest, EncoderProgressNeverReaches100) {
    form->runState().enter(mainwindow::RunState::Phase::kConverting);  // as during a run
    const struct {
        int64_t done;
        int64_t total;
        const char* text;
        int value;
    } cases[] = {{1, 3, "33%", 33},       {2, 3, "67%", 66},     {199, 200, "99%", 99},
                 {1995, 2000, "99%", 99}, {100, 100, "99%", 99}, {5, 4, "99%", 99},
                 {1, 8, "12%", 12}};  // 12.5 to even
    for (const auto& c : cases) {
        form->FFEncoder1_Progress(0, c.done * 1000000, c.total * 1000000);
        EXPECT_EQ(form->ProgressBar->text(), c.text) << c.done << "/" << c.total;
        EXPECT_EQ(form->ProgressBar->value(), c.value) << c.done << "/" << c.total;
    }
    form->FFEncoder1_Progress(0, 5, 0);  // no total: nothing changes
    EXPECT_EQ(form->ProgressBar->text(), "12%");
    form->runState().enter(mainwindow::RunState::Phase::kIdle);
}

TEST_F(ConversionRunTest, TheCompletionDialogOpensTheOutputFolder) {
    QDir().mkpath(outputFolder());
    const struct {
        QString lastOutput;
        QString opened;
    } cases[] = {{outputFolder() + "clip.MP4", QDir::cleanPath(outputFolder())},
                 {"", QDir::cleanPath(outputFolder())}};
    for (const auto& c : cases) {
        desktop.opened.clear();
        mainwindow::frmMsg done(form.get(), outputFolder(), c.lastOutput);
        EXPECT_EQ(done.objectName(), "frmMsg");
        EXPECT_EQ(done.windowTitle(), "Done");
        EXPECT_EQ(done.lbl_ConversionCompleted->text(), "Conversion is completed !");
        EXPECT_EQ(done.Cmd_Msg[0]->text(), "Open output folder");
        EXPECT_EQ(done.Cmd_Msg[1]->text(), "Close");
        EXPECT_FALSE(done.Cmd_Msg[2]->icon().isNull());
        done.show();
        done.Cmd_Msg[0]->click();
        EXPECT_FALSE(done.isVisible());
        ASSERT_EQ(desktop.opened.size(), 1);
        EXPECT_EQ(desktop.opened[0].toLocalFile(), c.opened);
    }
}

TEST_F(ConversionRunTest, NoDropsAreTakenDuringARun) {
    prepare("chi.gif", 1, 3, kFormatPng);
    bool refusedDuringRun = false;
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&] {
        mainwindow::FormPort port(*form);
        refusedDuringRun = port.isConverting() && !form->acceptDrops();
    });
    convert();
    EXPECT_TRUE(refusedDuringRun);
    EXPECT_FALSE(mainwindow::FormPort(*form).isConverting());
    EXPECT_TRUE(form->acceptDrops());
}

TEST_F(ConversionRunTest, APresetChosenDuringARunChangesNothingOfIt) {
    prepare("chi.gif", 1, 4, kFormatMp4);
    choosePreset("MP4 - H.264 320 x 240");
    bool presetListEnabled = true;
    QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (value != 1 || form->ProgressBar->maximum() != 4) {
            return;
        }
        presetListEnabled = form->Cmd_OutputPreset->isEnabled();
        // Whatever reaches the panel's handlers during the frames leaves the run as it began.
        const int other = form->Cmd_OutputPreset->findText("MP4 - H.264 1280 x 720");
        form->Cmd_OutputPreset->setCurrentIndex(other);
        form->Cmd_OutputPreset_Click();
        form->Cmb_OutputFormat->setCurrentIndex(kFormatAvi);
        form->Cmb_OutputFormat_Click();
        form->Combo_OutputFile[1]->setCurrentIndex(form->Combo_OutputFile[1]->count() - 1);
    });
    convert();

    EXPECT_FALSE(presetListEnabled);
    EXPECT_TRUE(form->Cmd_OutputPreset->isEnabled()) << "enabled again after the run";
    const VideoFacts facts = Probe(outputFolder() + "chi.MP4");
    EXPECT_EQ(facts.codec, "h264");
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
    EXPECT_EQ(facts.frames, 4);
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
}

// Set in the run of the test below that converts in a mount namespace without /proc: the
// folder that holds its GIF and takes its output.
constexpr const char* kNoProcWork = "PLUMROSE_TEST_NO_PROC_WORK";

// The options of unshare(1) that give a mount namespace whose /proc is an empty folder: as
// root a namespace of its own, else inside a user namespace too; empty when neither can be had.
QStringList NoProcNamespace() {
    for (const QString& options : {QStringLiteral("-m"), QStringLiteral("-rm")}) {
        if (RunTool("unshare", {options, "sh", "-c", "mount -t tmpfs none /proc"})) {
            return {options};
        }
    }
    return {};
}

// In a sandbox or a chroot without /proc, the program converts as anywhere else: the test runs
// itself again in a mount namespace whose /proc is empty, where the window converts a GIF to a
// PNG sequence and to an MP4, and then checks what that run wrote and told.
TEST_F(ConversionRunTest, ConvertsWhereNoProcIsMounted) {
    const QString told = QStringLiteral("/told.txt");
    if (qEnvironmentVariableIsSet(kNoProcWork)) {
        const QString shared = qEnvironmentVariable(kNoProcWork);
        ASSERT_FALSE(QFileInfo::exists("/proc/self")) << "this run has no /proc";
        open(shared + "/made_4.gif");
        for (const int format : {kFormatPng, kFormatMp4}) {
            chooseFormat(format);
            form->Txt_OutputPath->setText(shared + "/out/");
            convert();
        }
        EXPECT_EQ(dialogsShown, QStringList({"frmMsg", "frmMsg"}));
        QFile messages(shared + told);
        ASSERT_TRUE(messages.open(QIODevice::WriteOnly));
        for (const auto& m : recorder.messages) {
            messages.write((m.title + " / " + m.text + '\n').toUtf8());
        }
        return;
    }
    const QStringList unshare = NoProcNamespace();
    if (unshare.isEmpty()) {
        GTEST_SKIP() << "neither \"unshare -m\" nor \"unshare -rm\" can make a mount namespace "
                        "here, so no run without /proc can be made";
    }
    const QString gif = MakeGif(work.path(), 4);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kNoProcWork, work.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        "unshare",
        unshare +
            QStringList{
                "sh", "-c", "mount -t tmpfs none /proc && exec \"$@\"", "sh",
                QCoreApplication::applicationFilePath(),
                QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    QFile messages(work.path() + told);
    ASSERT_TRUE(messages.open(QIODevice::ReadOnly)) << "the run without /proc got to its end";
    const QByteArray shown = messages.readAll();
    EXPECT_TRUE(shown.isEmpty()) << "messages shown: " << shown.toStdString();
    EXPECT_EQ(outputFiles(), QStringList({"1.PNG", "2.PNG", "3.PNG", "4.PNG", "made_4.MP4"}));
    // The sharp edges of ffmpeg's test picture move by a few levels more than a photograph's.
    ExpectImageMagicksFrames(gif, 1, 4, "5%");
    const VideoFacts facts = Probe(outputFolder() + "made_4.MP4");
    EXPECT_EQ(facts.codec, "h264");
    EXPECT_EQ(facts.width, 32);
    EXPECT_EQ(facts.height, 24);
    EXPECT_EQ(facts.frames, 4);
}

// Every preset of a video format converts a short GIF at the preset's size ("W x H" in its
// name, else the panel's, else the GIF's), one frame per kept frame, without a message.
class VideoPresetRunTest : public ConversionRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(VideoPresetRunTest, EveryPresetConvertsAtItsSizeWithOneFramePerKeptFrame) {
    constexpr int kFrames = 3;
    constexpr int kGifWidth = 32;  // MakeGif's size
    constexpr int kGifHeight = 24;
    open(mainwindow_testing::MakeGif(work.path(), kFrames));
    chooseFormat(GetParam());
    QDir().mkpath(outputFolder());
    const QRegularExpression sizeInName(R"((\d+) x (\d+))");
    for (int entry = 0; entry < form->Cmd_OutputPreset->count(); ++entry) {
        const QString name = form->Cmd_OutputPreset->itemText(entry);
        SCOPED_TRACE(name.toStdString());
        choosePreset(name);
        int width = form->UpDown_OutputVideoWidth->value();
        int height = form->UpDown_OutputVideoHeight->value();
        if (const QRegularExpressionMatch size = sizeInName.match(name); size.hasMatch()) {
            width = size.captured(1).toInt();
            height = size.captured(2).toInt();
        } else if (width == 0 || height == 0) {
            width = kGifWidth;
            height = kGifHeight;
        }
        form->Txt_OutputPath->setText(outputFolder() + QString::number(entry) + '/');
        dialogsShown.clear();
        convert();

        for (const auto& m : recorder.messages) {
            ADD_FAILURE() << m.text.toStdString() << " / " << m.title.toStdString();
        }
        recorder.messages.clear();
        EXPECT_EQ(dialogsShown, QStringList({"frmMsg"}));
        const VideoFacts facts = Probe(form->runState().lastOutputFile());
        EXPECT_EQ(facts.width, width);
        EXPECT_EQ(facts.height, height);
        EXPECT_EQ(facts.frames, kFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(VideoFormats, VideoPresetRunTest, ::testing::Range(0, 7),
                         [](const ::testing::TestParamInfo<int>& format) {
                             return std::string(
                                 pipeline::kOutputFormats[static_cast<size_t>(format.param)].word);
                         });

// Values of a copy of the program's preset files that the shipped files do not hold.
class PresetValuesRunTest : public ConversionRunTest {
  protected:
    struct Preset {
        QByteArray name;
        QByteArray file;
        QByteArray codec;
        QByteArray rate;
        QByteArray type;
        QByteArray width;
        QByteArray height;
        QByteArray bitrate;
        QByteArray aspect;
    };
    // The presets as blocks of "preset.xml", without audio.
    static QByteArray Blocks(const std::vector<Preset>& presets) {
        QByteArray blocks;
        for (const Preset& p : presets) {
            const std::pair<const char*, QByteArray> cells[] = {
                {"FileName", p.file},     {"Keyword", "test"},         {"VideoCodec", p.codec},
                {"FPS", p.rate},          {"FileExtention", p.type},   {"Width", p.width},
                {"Height", p.height},     {"VideoBitrate", p.bitrate}, {"AudioCodec", "No Audio"},
                {"SampleRate", "-"},      {"AudioBitrate", "-"},       {"Channels", "-"},
                {"AspectRatio", p.aspect}};
            blocks += "\t<" + p.name + ">\r\n";
            for (const auto& [element, value] : cells) {
                blocks += QByteArray("\t\t<") + element + " value=\"" + value + "\" />\r\n";
            }
            blocks += "\t</" + p.name + ">\r\n";
        }
        return blocks;
    }
    void SetUp() override {
        ConversionRunTest::SetUp();
        const QByteArray presets = Blocks({
            {"MP4 - Aspect", "mp4.xml", "H.264", "25 fps", "mp4", "320", "240", "500", "4:3 -r 1"},
            {"MP4 - Rate", "mp4.xml", "H.264", "25 fps -r 1", "mp4", "320", "240", "500", "4:3"},
            {"MP4 - Fast", "mp4.xml", "H.264", "25 fps", "mp4", "320", "240", "40000", "4:3"},
            {"MP4 - Huge", "mp4.xml", "H.264", "25 fps", "mp4", "99999", "99999", "500", "16:9"},
            {"PNG - Tiny", "png.xml", "PNG Image", "-", "PNG", "1", "1", "0", "Original"},
            {"MP4 - NTSC", "mp4.xml", "H.264", "30000/1001", "mp4", "320", "240", "500", "4:3"},
            {"MP4 - Wide", "mp4.xml", "H.264", "25 fps", "mp4", "99999999999", "480", "2147483648",
             "4:3"},
            {"MP4 - Rich", "mp4.xml", "H.264", "25 fps", "mp4", "320", "240",
             "999999999999999999999999999999", "4:3"},
            {"MP4 - Typo", "mp4.xml", "H.264", "25 fps", "mp4", "320", "240", "12k3", "4:3"},
            {"MP4 - Word", "mp4.xml", "H.264", "fast fps", "mp4", "320", "240", "500", "4:3"},
            {"MP4 - Blur", "mp4.xml", "H.264", "100000 fps", "mp4", "320", "240", "500", "4:3"},
            {"MP4 - Still", "mp4.xml", "H.264", "0.001 fps", "mp4", "320", "240", "500", "4:3"},
            {"MP4 - Slash", "mp4.xml", "H.264", "25 fps", "m/ov", "320", "240", "500", "4:3"},
            // mp4.xml's MPEG-4 row offers 10 fps to 30 fps, 29.97 fps among them.
            {"MP4 - Bare", "mp4.xml", kMpeg4, "25", "mp4", "320", "240", "500", "16/9"},
            {"MP4 - Blanks", "mp4.xml", kMpeg4, " 25 fps ", "mp4", "320", "240", "500", " 4 : 3 "},
            {"MP4 - Cents", "mp4.xml", kMpeg4, "2997/100", "mp4", "320", "240", "500", "32:18"},
            {"MP4 - Fixed", "mp4.xml", kMpeg4, "#12.0 fps", "mp4", "320", "240", "500", "#4/3"},
            {"MP4 - Drift", "mp4.xml", kMpeg4, "30000/1001", "mp4", "320", "240", "500", "4:3"},
            {"MP4 - Stuck", "mp4.xml", "H.264", "#fast fps", "mp4", "320", "240", "500", "4:3"},
            {"MP4 - Jammed", "mp4.xml", "H.264", "fast fps", "mp4", "320", "240", "#12k3", "4:3"},
        });
        // H.264 is mp4.xml's first codec: its bitrate bound raised, a rate with an option added
        // and a rate written as a fraction.
        const QString folder = mainwindow_testing::CopyProgramPresets(
            work.path() + "/Preset/", {{"preset.xml", "</Preset>", presets + "</Preset>"},
                                       {"mp4.xml", "<VideoMaxBitrate value=\"20000\" />",
                                        "<VideoMaxBitrate value=\"50000\" />"},
                                       {"mp4.xml", "30 fps;", "30 fps;25 fps -r 1;30000/1001;"}});
        shell::Folders().PresetFolder = folder;
        pipeline::LoadPresetList(form->ListView_Preset, folder + "preset.xml");
        open(mainwindow_testing::MakeGif(work.path(), kFrames));
        form->Txt_OutputPath->setText(outputFolder());
    }
    // One message naming the value, and no frame, output or completion.
    void expectRefused(const QString& message) {
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, message);
        EXPECT_EQ(recorder.messages[0].style, shell::kStyleExclamation);
        EXPECT_EQ(recorder.messages[0].title, "Attention!");
        EXPECT_TRUE(barTexts.isEmpty()) << barTexts.join(' ').toStdString();
        EXPECT_FALSE(QDir(outputFolder()).exists());
        EXPECT_TRUE(tempBitmaps().isEmpty());
        EXPECT_TRUE(dialogsShown.isEmpty());
        EXPECT_EQ(form->Cmd_Convert->text(), "Convert Now");
        recorder.messages.clear();
    }
    // Types the text into the aspect ratio box and enters it.
    void typeAspect(const QString& text) {
        QComboBox* aspect = form->Combo_OutputFile[9];
        aspect->lineEdit()->selectAll();
        for (const QChar key : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
            QApplication::sendEvent(aspect->lineEdit(), &press);
        }
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(aspect->lineEdit(), &enter);
        ASSERT_EQ(aspect->currentText(), text);
    }

    static constexpr int kFrames = 20;
    static constexpr const char* kMpeg4 = "MPEG4 (DivX/Xvid compatible)";
};

// Text typed after a ratio would become options of its own: the run is refused before its
// first frame, and a ratio then converts every frame at the rate shown.
TEST_F(PresetValuesRunTest, ATypedAspectThatIsNotARatioIsToldAndNothingRuns) {
    chooseFormat(kFormatMp4);
    for (const QString typed : {"4:3 -r 1", "4:3 -pix_fmt gray -r 1", "4:3 -f null",
                                "4:3 -i /etc/passwd -y", "16/9 -r 1", "1000:1", "16:9"}) {
        typeAspect(typed);
        convert();
        if (typed != "16:9") {
            expectRefused("The aspect ratio \"" + typed +
                          "\" is not a ratio from 1:255 to 255:1 such as 4:3, 16/9 or 1.78.");
        }
    }
    const VideoFacts facts = Probe(form->runState().lastOutputFile());
    EXPECT_EQ(facts.frames, kFrames);
    EXPECT_EQ(facts.rate, "25/1");
    EXPECT_EQ(facts.aspect, "16:9");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(PresetValuesRunTest, APresetValueThatIsNotInItsFormIsToldAndNothingRuns) {
    chooseFormat(kFormatMp4);
    choosePreset("MP4 - Aspect");
    EXPECT_EQ(form->Combo_OutputFile[9]->currentText(), "4:3 -r 1");
    convert();
    expectRefused(
        "The aspect ratio \"4:3 -r 1\" is not a ratio from 1:255 to 255:1 such as 4:3, 16/9 or "
        "1.78.");

    choosePreset("MP4 - Rate");
    EXPECT_EQ(form->Combo_OutputFile[2]->currentText(), "25 fps -r 1");
    convert();
    expectRefused(
        "The frame rate \"25 fps -r 1\" is not a number of frames per second from 0.1 to 100 "
        "such as 25, 29.97 or 30000/1001.");
}

// Every form the encoder takes for a ratio converts, blanks around the ratio or its sign
// included, and the forms of one ratio make the same file.
TEST_F(PresetValuesRunTest, AnAspectInEveryFormTheEncoderTakesConverts) {
    chooseFormat(kFormatMp4);
    const struct {
        const char* typed;
        const char* probed;  // 1.85 is 37/20, 1.78 is 89/50
    } cases[] = {{"16:9", "16:9"},    {"16/9", "16:9"},    {" 16 : 9 ", "16:9"},
                 {"16 /9", "16:9"},   {"4/3", "4:3"},      {"4:3", "4:3"},
                 {"1.85/1", "37:20"}, {"1.85:1", "37:20"}, {" 1.78 ", "89:50"}};
    QMap<QString, QByteArray> videoOfAspect;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        typeAspect(c.typed);
        convert();
        for (const auto& m : recorder.messages) {
            ADD_FAILURE() << m.text.toStdString();
        }
        recorder.messages.clear();
        const VideoFacts facts = Probe(form->runState().lastOutputFile());
        EXPECT_EQ(facts.aspect, c.probed);
        EXPECT_EQ(facts.frames, kFrames);
        QFile video(form->runState().lastOutputFile());
        ASSERT_TRUE(video.open(QIODevice::ReadOnly));
        const QByteArray sum = QCryptographicHash::hash(video.readAll(), QCryptographicHash::Md5);
        if (videoOfAspect.contains(c.probed)) {
            EXPECT_EQ(sum, videoOfAspect[c.probed]) << "not the file of the other form";
        }
        videoOfAspect[c.probed] = sum;
    }
}

// A rate the encoder takes as a fraction converts at that rate, one frame per kept frame.
TEST_F(PresetValuesRunTest, APresetRateWrittenAsAFractionConverts) {
    chooseFormat(kFormatMp4);
    choosePreset("MP4 - NTSC");
    EXPECT_EQ(form->Combo_OutputFile[2]->currentText(), "30000/1001");
    convert();
    EXPECT_TRUE(recorder.messages.empty());
    const VideoFacts facts = Probe(form->runState().lastOutputFile());
    EXPECT_EQ(facts.rate, "30000/1001");
    EXPECT_EQ(facts.frames, kFrames);
}

// A preset rate or aspect ratio written in another form than the list's item of the same value
// selects that item, as the encoder reads both the same; a rate that no item has selects the
// list's last item: 30000/1001 is not 29.97 fps, which the encoder writes as 2997/100.
TEST_F(PresetValuesRunTest, APresetRateOrAspectInAnotherFormSelectsTheItemOfThatValue) {
    chooseFormat(kFormatMp4);
    const struct {
        const char* preset;
        const char* rate;
        const char* aspect;
        const char* probedRate;
    } cases[] = {
        {"MP4 - Bare", "25 fps", "16:9", "25/1"},         {"MP4 - Blanks", "25 fps", "4:3", "25/1"},
        {"MP4 - Cents", "29.97 fps", "16:9", "2997/100"}, {"MP4 - Fixed", "12 fps", "4:3", "12/1"},
        {"MP4 - Drift", "30 fps", "4:3", "30/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        choosePreset(c.preset);
        EXPECT_EQ(form->Combo_OutputFile[2]->currentText().toStdString(), c.rate);
        EXPECT_EQ(form->Combo_OutputFile[9]->currentText().toStdString(), c.aspect);
        const bool fixed = QString(c.preset) == "MP4 - Fixed";
        EXPECT_EQ(form->Combo_OutputFile[2]->isEnabled(), !fixed);
        EXPECT_EQ(form->Combo_OutputFile[9]->isEnabled(), !fixed);
        convert();
        for (const auto& m : recorder.messages) {
            ADD_FAILURE() << m.text.toStdString();
        }
        recorder.messages.clear();
        const VideoFacts facts = Probe(form->runState().lastOutputFile());
        EXPECT_EQ(facts.rate.toStdString(), c.probedRate);
        EXPECT_EQ(facts.aspect.toStdString(), c.aspect);
        EXPECT_EQ(facts.frames, kFrames);
    }
}

// Every aspect ratio that a run takes is written: a frame of W x H pixels carries 1:H to W:1
// (a pixel shape beyond, squeezing the frame below one pixel, is dropped by the codec library
// and by players), and MPEG-4 and H.263 video pixel shapes from 1:255 to 255:1, the nearest of
// 8-bit terms. A ratio beyond is refused before any frame, naming the ratio and the size.
TEST_F(PresetValuesRunTest, EveryAspectRatioARunTakesIsWrittenAtItsFrameSize) {
    struct Format {
        int index;
        const char* preset;  // a shipped preset of the format, changed to the row's codec and size
    };
    const Format mp4{kFormatMp4, "MP4 - H.264 320 x 240"};
    const Format mov{3, "MOV - H.264 640 x 480"};
    const Format wmv{4, "WMV - 320 x 240"};
    const Format flv{2, "FLV - H.264 640 x 480"};
    const Format avi{kFormatAvi, "AVI - Xvid 320 x 240"};
    const Format threeGp{6, "3GP - H.263 352 x 288"};
    const QString small = "160 x 120: a ratio there lies between 1:120 and 160:1.";
    const struct {
        Format format;
        const char* codec;
        const char* size;
        const char* aspect;
        const char* probed;  // nullptr: refused, with this message's end
        QString refusal;
    } cases[] = {
        {mp4, "H.264", "160 x 120", "160:1", "160:1", {}},
        {mp4, "H.264", "160 x 120", "1:120", "1:120", {}},
        {mp4, "H.264", "160 x 120", "161:1", nullptr, small},
        {mp4, "H.264", "160 x 120", "1:128", nullptr, small},
        {mp4, "H.264", "320 x 240", "1:255", nullptr,
         "320 x 240: a ratio there lies between 1:240 and 255:1."},
        {mov, "Sorenson Video 1", "160 x 120", "1:120", "1:120", {}},
        {mov, "Sorenson Video 1", "160 x 120", "200:1", nullptr, small},
        {wmv, "Windows Media Video V8", "160 x 120", "160:1", "160:1", {}},
        {wmv, "Windows Media Video V8", "160 x 120", "1:121", nullptr, small},
        {flv, "H.264", "160 x 120", "255:1", nullptr, small},
        // Pixel shapes 765:4 and 3:764, written as 191:1 and 1:255.
        {avi, kMpeg4, "320 x 240", "255:1", "764:3", {}},
        {avi, kMpeg4, "320 x 240", "1:191", "4:765", {}},
        {avi, kMpeg4, "320 x 240", "1:192", nullptr,
         "320 x 240 in \"MPEG4 (DivX/Xvid compatible)\" video: a ratio there lies between 1:191 "
         "and 255:1."},
        // Pixel shape 9:2288, written as 1:254.
        {threeGp, "H.263", "352 x 288", "1:208", "11:2286", {}},
        {threeGp, "H.263", "352 x 288", "1:209", nullptr,
         "352 x 288 in \"H.263\" video: a ratio there lies between 1:208 and 255:1."},
    };
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.codec) + " " + c.size + " " + c.aspect);
        chooseFormat(c.format.index);
        choosePreset(c.format.preset);
        chooseItem(form->Combo_OutputFile[0], c.codec);
        chooseItem(form->Combo_OutputFile[1], c.size);
        typeAspect(c.aspect);
        const QString folder = work.path() + "/aspect" + QString::number(++run) + '/';
        form->Txt_OutputPath->setText(folder);
        convert();
        if (c.probed == nullptr) {
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].text.toStdString(),
                      ("The aspect ratio \"" + QString(c.aspect) +
                       "\" cannot be written at the frame size " + c.refusal)
                          .toStdString());
            EXPECT_TRUE(barTexts.isEmpty());
            EXPECT_FALSE(QDir(folder).exists());
            EXPECT_TRUE(tempBitmaps().isEmpty());
        } else {
            for (const auto& m : recorder.messages) {
                ADD_FAILURE() << m.text.toStdString();
            }
            const VideoFacts facts = Probe(form->runState().lastOutputFile());
            EXPECT_EQ(facts.aspect.toStdString(), c.probed);
            EXPECT_EQ(QString("%1 x %2").arg(facts.width).arg(facts.height).toStdString(), c.size);
        }
        recorder.messages.clear();
        barTexts.clear();
    }
}

// A preset number of any length outside its codec's bounds loads as the nearer bound.
TEST_F(PresetValuesRunTest, PresetNumbersOfAnyLengthLoadAsTheNearerBound) {
    chooseFormat(kFormatMp4);
    choosePreset("MP4 - Wide");  // H.264 takes at most 1920 wide and 50000 kbit/s here
    EXPECT_EQ(form->Txt_OutputVideoWidth->text(), "1920");
    EXPECT_EQ(form->Txt_OutputVideoHeight->text(), "480");
    EXPECT_EQ(form->Txt_OutputVideoBitrate->text(), "50000");
    convert();
    const VideoFacts facts = Probe(form->runState().lastOutputFile());
    EXPECT_EQ(facts.width, 1920);
    EXPECT_EQ(facts.height, 480);
    EXPECT_EQ(facts.frames, kFrames);

    choosePreset("MP4 - Rich");
    EXPECT_EQ(form->Txt_OutputVideoBitrate->text(), "50000");
    const QString options =
        pipeline::BuildVideoArguments(pipeline::OutputControls::FromWindow(form.get()));
    EXPECT_TRUE(options.contains(" -vb 50000k ")) << options.toStdString();
    EXPECT_TRUE(recorder.messages.empty());
}

// A preset value that is not in its form is told by name when the preset is chosen; the
// panel keeps what it showed before, so no run starts until that option is set in the panel.
TEST_F(PresetValuesRunTest, APresetValueThePanelCannotTakeIsToldAndHeldUntilItIsSet) {
    chooseFormat(kFormatMp4);
    const QString rateForm =
        " is not a number of frames per second from 0.1 to 100 such as 25, "
        "29.97 or 30000/1001.";
    const struct {
        const char* preset;
        QString problem;
        std::function<void()> setInPanel;
    } cases[] = {
        {"MP4 - Typo", "The video bitrate \"12k3\" is not a number of kbit/s such as 1200.",
         [this] { form->Txt_OutputVideoBitrate->setText("800"); }},
        {"MP4 - Word", "The frame rate \"fast fps\"" + rateForm,
         [this] { chooseItem(form->Combo_OutputFile[2], "25 fps"); }},
        {"MP4 - Blur", "The frame rate \"100000 fps\"" + rateForm,
         [this] { chooseItem(form->Combo_OutputFile[2], "25 fps"); }},
        {"MP4 - Still", "The frame rate \"0.001 fps\"" + rateForm,
         [this] { chooseItem(form->Combo_OutputFile[2], "25 fps"); }},
        {"MP4 - Slash", "The file type \"m/ov\" is not a file extension such as mp4.",
         [this] { chooseItem(form->Combo_OutputFile[3], "mp4"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        const QString message = "The preset \"" + QString(c.preset) +
                                "\" cannot be used as it is:\r\n" + c.problem +
                                "\r\nSet that option in the panel or choose another preset.";
        form->Txt_OutputPath->setText(outputFolder());
        choosePreset(c.preset);
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, message);
        recorder.messages.clear();
        convert();
        expectRefused(message);

        c.setInPanel();
        form->Txt_OutputPath->setText(work.path() + "/taken/");
        convert();
        EXPECT_TRUE(recorder.messages.empty());
        EXPECT_EQ(Probe(form->runState().lastOutputFile()).frames, kFrames);
        dialogsShown.clear();
        barTexts.clear();
    }
}

// A fixed value cannot be set in the panel: the message offers only another preset, also when
// another value held could be set.
TEST_F(PresetValuesRunTest, AFixedPresetValueThePanelCannotTakeOffersOnlyAnotherPreset) {
    chooseFormat(kFormatMp4);
    const QString fastRate =
        "The frame rate \"fast fps\" is not a number of frames per second from 0.1 to 100 such as "
        "25, 29.97 or 30000/1001.";
    const QString typoBitrate =
        "The video bitrate \"12k3\" is not a number of kbit/s such as 1200.";
    const struct {
        const char* preset;
        QStringList problems;
        QWidget* fixedControl;
    } cases[] = {
        {"MP4 - Stuck", {fastRate}, form->Combo_OutputFile[2]},
        {"MP4 - Jammed", {fastRate, typoBitrate}, form->Txt_OutputVideoBitrate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        const QString message = "The preset \"" + QString(c.preset) +
                                "\" cannot be used as it is:\r\n" + c.problems.join("\r\n") +
                                "\r\nChoose another preset.";
        choosePreset(c.preset);
        EXPECT_FALSE(c.fixedControl->isEnabled());
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text.toStdString(), message.toStdString());
        recorder.messages.clear();
        convert();
        expectRefused(message);
    }
    choosePreset("MP4 - Bare");
    convert();
    EXPECT_TRUE(recorder.messages.empty());
    EXPECT_EQ(Probe(form->runState().lastOutputFile()).frames, kFrames);
}

// Numbers beyond 16 bits reach the encoder whole; numbers outside the format's bounds are
// brought within them on loading, so that the run makes what the panel shows.
TEST_F(PresetValuesRunTest, PresetNumbersReachTheRunAsThePanelShowsThem) {
    chooseFormat(kFormatMp4);
    choosePreset("MP4 - Fast");
    EXPECT_EQ(form->Txt_OutputVideoBitrate->text(), "40000");
    const QString options =
        pipeline::BuildVideoArguments(pipeline::OutputControls::FromWindow(form.get()));
    EXPECT_TRUE(options.contains(" -vb 40000k ")) << options.toStdString();

    choosePreset("MP4 - Huge");  // mp4.xml's H.264 takes at most 1920 x 1080
    EXPECT_EQ(form->Txt_OutputVideoWidth->text(), "1920");
    EXPECT_EQ(form->Txt_OutputVideoHeight->text(), "1080");
    EXPECT_EQ(form->Combo_OutputFile[1]->currentText(), "1920 x 1080");
    convert();
    const VideoFacts facts = Probe(form->runState().lastOutputFile());
    EXPECT_EQ(facts.width, 1920);
    EXPECT_EQ(facts.height, 1080);
    EXPECT_EQ(facts.frames, kFrames);

    chooseFormat(kFormatPng);
    choosePreset("PNG - Tiny");  // png.xml takes at least 16 x 16
    EXPECT_EQ(form->Txt_OutputVideoWidth->text(), "16");
    EXPECT_EQ(form->Txt_OutputVideoHeight->text(), "16");
    form->SpinEnd->setValue(1);
    convert();
    QString size;
    ASSERT_TRUE(RunTool("identify", {"-format", "%w %h", outputFolder() + "1.PNG"}, &size));
    EXPECT_EQ(size, "16 16");
    EXPECT_TRUE(recorder.messages.empty());
}

// Convert Now takes the numbers the boxes show, even when the box typed into still has the
// focus (a click from the keyboard or from another program takes no focus).
TEST_F(ConversionRunTest, ARunUsesTheSizeTypedIntoTheBoxes) {
    prepare("chi.gif", 1, 5, kFormatMp4);
    chooseItem(form->Combo_OutputFile[1], "Custom");
    EraseAndType(form->Txt_OutputVideoWidth, "200");
    EraseAndType(form->Txt_OutputVideoHeight, "150");
    convert();
    EXPECT_TRUE(recorder.messages.empty());
    const VideoFacts facts = Probe(outputFolder() + "chi.MP4");
    EXPECT_EQ(facts.width, 200);
    EXPECT_EQ(facts.height, 150);
    EXPECT_EQ(form->Txt_OutputVideoWidth->text(), "200");
    EXPECT_EQ(form->Txt_OutputVideoHeight->text(), "150");

    // A box left empty takes back its number before the run.
    EraseAndType(form->Txt_OutputVideoWidth, "");
    convert();
    EXPECT_EQ(form->Txt_OutputVideoWidth->text(), "200");
    EXPECT_EQ(Probe(form->runState().lastOutputFile()).width, 200);
}

}  // namespace
