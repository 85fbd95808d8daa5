// The program as a new user meets it, in this process: started the way main() starts it
// (shell::StartProgram with mainwindow::CreateMainWindow and the program folder of the build)
// with the real registered libraries, a fresh home, data and runtime folder. A GIF is
// dropped on the window, a format and a preset are chosen in their lists, Convert is
// clicked, the written video is checked with ffprobe, and the window is closed.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "encoder/ActiveFFmpegControls.hpp"
#include "lifecycle_fakes.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/HostedControls.hpp"
#include "recording_dispatch.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/Startup.hpp"
#include "window_at_work.hpp"

namespace {

using lifecycle_test::WaitUntil;
using mainwindow_testing::MakeGif;
using mainwindow_testing::RunTool;

class EndToEndTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        quarvo_test::EnsureApplication();
        mainwindow_testing::RegisteredLibraries();
    }

    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        for (const char* folder : {"home/Videos", "data", "config", "runtime", "input"}) {
            QDir(root_.path()).mkpath(QString::fromLatin1(folder));
        }
        QFile::setPermissions(root_.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", root_.filePath("home").toUtf8());
        qputenv("XDG_DATA_HOME", root_.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", root_.filePath("config").toUtf8());
        qputenv("XDG_RUNTIME_DIR", root_.filePath("runtime").toUtf8());
        shell::SetMessagePresenter(&messages_);
        shell::SetDesktopLauncher(&desktop_);
        // StartProgram gets the program folder from QUARVO_BIN_DIR and a factory for the window,
        // and hands back a plain QWidget. The environment variables and the two fakes are set
        // before this call, so everything the load does already sees the fresh folders and the
        // recorders.
        QWidget* window = shell::StartProgram(QString::fromLocal8Bit(std::getenv("QUARVO_BIN_DIR")),
                                              [] { return mainwindow::CreateMainWindow(); });
        // form_ takes ownership so that TearDown destroys the window. If the cast fails, form_
        // stays null and the next assertion ends the test.
        form_.reset(dynamic_cast<mainwindow::frmMain*>(window));
        ASSERT_NE(form_, nullptr);
        ASSERT_TRUE(form_->isVisible());
    }

    // The window is destroyed before the fakes are unset, so anything it reports while it closes
    // still reaches the recorders. The current GIF path is global, so it is cleared here or the
    // next test's first path check would see this one's file.
    void TearDown() override {
        form_.reset();
        shell::SetDesktopLauncher(nullptr);
        shell::SetMessagePresenter(nullptr);
        pipeline::Gif().CurrentGifPath.clear();
    }

    // The drag-enter event is sent before the drop, as a real drag does it. The mime data lives on
    // the stack, which is enough because sendEvent delivers both events before it returns.
    void Drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &drop);
    }

    // Picks the entry as the user does: the list's choice, then its activation.
    static void Choose(QComboBox* list, const QString& text) {
        // findText returns -1 for a missing entry, and the assertion then prints the text that was
        // looked for.
        const int index = list->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        list->setCurrentIndex(index);
        // setCurrentIndex on its own never emits activated, which Qt emits only for user
        // interaction. The signal is therefore emitted by hand, so that the handlers tied to it
        // run as they would after a real choice.
        emit list->activated(index);
    }

    // This is the program's Temp folder under the data home set in SetUp. Both tests expect it to
    // hold no files after the window closes.
    QString TempFolder() const { return root_.filePath("data/Corvalent/Tessaly/Temp"); }
    // The trailing slash lets file names be appended directly, as in OutputFolder() + written[0].
    QString OutputFolder() const { return root_.filePath("out") + QLatin1Char('/'); }

    QTemporaryDir root_;
    mainwindow_testing::MessageRecorder messages_;
    shell_test::RecordingDesktop desktop_;
    std::unique_ptr<mainwindow::frmMain> form_;
};

TEST_F(EndToEndTest, DropChooseConvertAndClose) {
    // The GIF has 12 frames at 64x48. The 12 is the frame count that ffprobe must report for the
    // written video.
    const QString gif = MakeGif(root_.filePath("input"), 12, QStringLiteral("64x48"));
    Drop(gif);
    ASSERT_EQ(pipeline::Gif().CurrentGifPath, gif);
    // Convert is expected to be enabled only once a file is open, so this also confirms that the
    // drop opened the GIF.
    ASSERT_TRUE(form_->Cmd_Convert->isEnabled());

    Choose(form_->Cmb_OutputFormat, QStringLiteral("MP4"));
    ASSERT_GT(form_->Cmd_OutputPreset->count(), 1);
    // Index 1 is the second preset, and the count check above guarantees that it exists. Its text
    // is printed when the output check fails.
    const QString preset = form_->Cmd_OutputPreset->itemText(1);
    Choose(form_->Cmd_OutputPreset, preset);
    form_->Txt_OutputPath->setText(OutputFolder());

    // The completion dialog is answered with its Close button.
    QString completion;
    // The hook is registered before the click because the completion dialog is modal. It records
    // the dialog's object name and presses the dialog's Cmd_Msg_1 button so that the conversion
    // can finish.
    shell_test::WhenModalShown([&completion](QWidget* modal) {
        completion = modal->objectName();
        if (auto* close = modal->findChild<QPushButton*>("Cmd_Msg_1")) {
            close->click();
        }
    });
    form_->Cmd_Convert->click();
    // WaitUntil polls until the window no longer reports a conversion. Any message recorded during
    // the run is turned into a failure that shows its title and text.
    ASSERT_TRUE(WaitUntil([this] { return !form_->IsConverting(); }));
    for (const auto& message : messages_.messages) {
        ADD_FAILURE() << message.title.toStdString() << ": " << message.text.toStdString();
    }
    EXPECT_EQ(completion, "frmMsg");

    const QStringList written = QDir(OutputFolder()).entryList({"*.mp4"}, QDir::Files);
    // Exactly one MP4 file must have been written, which also rules out leftovers or duplicates in
    // the output folder.
    ASSERT_EQ(written.size(), 1) << preset.toStdString();
    QString probe;
    ASSERT_TRUE(
        RunTool("ffprobe",
                {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                 "stream=codec_type,nb_read_frames", "-of", "csv=p=0", OutputFolder() + written[0]},
                &probe));
    EXPECT_EQ(probe.trimmed(), "video,12");
    QString audio;
    // This probe lists the index of every audio stream. Empty output therefore means the video has
    // no audio track.
    ASSERT_TRUE(RunTool("ffprobe",
                        {"-v", "error", "-select_streams", "a", "-show_entries", "stream=index",
                         "-of", "csv=p=0", OutputFolder() + written[0]},
                        &audio));
    EXPECT_TRUE(audio.trimmed().isEmpty()) << "no audio track";

    // close() returns true when the window accepts the close. Afterwards the Temp folder must hold
    // no files, hidden ones included.
    EXPECT_TRUE(form_->close());
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(QDir(TempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    mainwindow_testing::TakeApplicationQuit();
}

TEST_F(EndToEndTest, ClosingDuringTheEncodingStopsTheEncoderFirst) {
    // 150 frames at 320x240 make the encoding last long enough for the closer timer to act in the
    // middle of it. The progress bar's maximum of 150 is how the timer recognises this run.
    const QString gif = MakeGif(root_.filePath("input"), 150, QStringLiteral("320x240"));
    Drop(gif);
    ASSERT_EQ(pipeline::Gif().CurrentGifPath, gif);
    Choose(form_->Cmb_OutputFormat, QStringLiteral("AVI"));
    form_->Txt_OutputPath->setText(OutputFolder());
    // The recording wrapper stands in for the real encoder and notes each dispatch id it receives.
    // Both the window's hosted slot and the pipeline's slot point to it, so calls from either path
    // are recorded.
    testing_support::RecordingDispatch encoder(form_->hosted().FFEncoder1);
    form_->hosted().FFEncoder1 = &encoder;
    pipeline::Hosted().encoder = &encoder;

    // Once the encoder runs (it starts with the first frame and follows the frames), the user
    // closes the window.
    bool closed = false;
    QTimer closer;
    // The timer fires every millisecond but closes the window only once: during the conversion,
    // with the progress bar set up for 150 frames and at least 2 frames done. The `closed` flag
    // prevents a second close.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!closed && form_->IsConverting() && form_->ProgressBar->maximum() == 150 &&
            form_->ProgressBar->value() >= 2) {
            closed = true;
            form_->close();
        }
    });
    closer.start(1);
    bool completionShown = false;
    QTimer watcher;
    // Any modal that appears is closed and noted. Closing in the middle of the encoding must not
    // lead to the completion dialog.
    QObject::connect(&watcher, &QTimer::timeout, [&completionShown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            completionShown = true;
            modal->close();
        }
    });
    watcher.start(5);
    // Both timers fire inside this call, so the conversion lets events through while it runs. The
    // window is closed from within it, and the closer is stopped only once the call has returned.
    form_->Cmd_Convert->click();
    closer.stop();

    ASSERT_TRUE(closed) << "the encoding ended before the window could be closed";
    const std::vector<DISPID> calls = encoder.ids();
    // The search starts at StartEncode so that only calls made after the encoding began count. If
    // Unload is never called, unload equals end(), and Stop still compares as earlier.
    const auto encode = std::find(calls.begin(), calls.end(), activeffmpeg::DISPID_StartEncode);
    ASSERT_NE(encode, calls.end());
    const auto stop = std::find(encode, calls.end(), activeffmpeg::DISPID_Stop);
    const auto unload = std::find(encode, calls.end(), activeffmpeg::DISPID_Unload);
    ASSERT_NE(stop, calls.end());
    EXPECT_LT(stop, unload);
    EXPECT_FALSE(completionShown);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(QDir(TempFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // release() hands back the wrapped real encoder. Both slots are pointed at it again, so later
    // clean-up no longer goes through the wrapper, which dies at the end of this test.
    form_->hosted().FFEncoder1 = encoder.release();
    pipeline::Hosted().encoder = form_->hosted().FFEncoder1;
    mainwindow_testing::TakeApplicationQuit();
}

}  // namespace
