// The conversion run: every kept frame through the frame pipeline, as the finished images of
// an image sequence or as numbered bitmaps that the video encoder turns into one file, with
// progress, stop, the encoder's events and the completion dialog.
//
// The run stays on the window's thread. After every frame it delivers the calls queued to
// the window (a Stop click among them), and every few tens of milliseconds it lets all
// pending events through, so the Stop button, the progress bar and the preview keep working
// without painting the window for every frame; the encoder raises its progress and status
// events on this thread while its encode call runs.
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <exception>
#include <optional>

#include "DispatchCall.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "mainwindow/ControlsState.hpp"
#include "mainwindow/MainWindowPort.hpp"
#include "mainwindow/RunState.hpp"
#include "mainwindow/SkinSetup.hpp"
#include "mainwindow/frmMain.hpp"
#include "mainwindow/frmMsg.hpp"
#include "pipeline/EncoderRun.hpp"
#include "pipeline/FileNames.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/HeldTempFolder.hpp"
#include "pipeline/HostedControls.hpp"
#include "pipeline/OutputControls.hpp"
#include "pipeline/OutputFile_Mods.hpp"
#include "pipeline/OutputFormats.hpp"
#include "pipeline/QuietFailures.hpp"
#include "pipeline/RunTimeError.hpp"
#include "pipeline/SequenceFiles.hpp"
#include "pipeline/VideoArguments.hpp"
#include "shell/CommandLine.hpp"
#include "shell/Folders.hpp"
#include "shell/IconSet.hpp"
#include "shell/Messages.hpp"
#include "shell/PopupControl.hpp"
#include "shell/UpDown.hpp"

namespace mainwindow {

namespace {

namespace dispatch = pipeline::dispatch;
namespace ff = activeffmpeg;

const QString kConvertCaption = QStringLiteral("Convert Now");
const QString kStopCaption = QStringLiteral(" Stop");
constexpr int kStopButton = 1;

// The writer code of an image-sequence word; -1 for any other word (a video format).
int32_t ImageCodeOf(const QString& word) {
    const pipeline::OutputFormat* format = pipeline::FindOutputFormat(word);
    return format != nullptr ? format->imageCode : -1;
}

// A percentage as the bar shows it: rounded half to even, and never 100 before the end.
QString PercentText(double percent, bool finished) {
    double shown = std::nearbyint(percent);
    if (!finished && shown >= 100.0) {
        shown = 99.0;
    }
    return QString::number(static_cast<int>(shown)) + u'%';
}

// How often the frame loop lets all pending events through: often enough that the window
// follows the run, seldom enough that painting it does not slow the run down.
constexpr qint64 kEventIntervalMs = 40;

// The frame loop's turn for events: the queued calls always, everything else when the
// interval has passed since the last time or the frames are done.
void LetEventsThrough(QElapsedTimer& sinceEvents, bool lastFrame) {
    if (lastFrame || sinceEvents.hasExpired(kEventIntervalMs)) {
        QCoreApplication::processEvents();
        sinceEvents.restart();
    } else {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

// The message of a frame that was not written, unless one has been shown since
// `messagesBefore`.
void TellFrameNotSaved(int messagesBefore) {
    if (shell::MessagesShown() == messagesBefore) {
        shell::ShowMessage(QStringLiteral("Can't save this file!"), shell::kStyleExclamation,
                           QStringLiteral("Save"));
    }
}

void SetBarText(QProgressBar* bar, const QString& text) {
    bar->setFormat(text);
}

double CounterValue(int64_t value) {
    const auto bits = static_cast<uint64_t>(value);
    return pipeline::Int64ToDouble(static_cast<uint32_t>(bits & 0xFFFFFFFFu),
                                   static_cast<uint32_t>(bits >> 32));
}

// A text property of the encoder.
QString EncoderText(DISPID property) {
    return dispatch::TextProperty(pipeline::Hosted().encoder, property);
}

QString LastEncoderError() {
    return EncoderText(ff::DISPID_LastError);
}

// The video file the last encoding wrote; empty when it wrote none.
QString WrittenVideo() {
    try {
        return EncoderText(ff::DISPID_WrittenOutput);
    } catch (const std::exception&) {
        return {};
    }
}

bool EncoderReady() {
    VARIANT result = dispatch::GetProperty(pipeline::Hosted().encoder, ff::DISPID_Ready);
    const bool ready = result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
    VariantClear(&result);
    return ready;
}

bool LoadEncoderLibraries() {
    BSTR folder =
        SysAllocString(reinterpret_cast<const OLECHAR*>(shell::Folders().LibsFolder.utf16()));
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR | VT_BYREF;
    argument.pbstrVal = &folder;
    bool loaded = false;
    try {
        VARIANT result =
            dispatch::Call(pipeline::Hosted().encoder, ff::DISPID_LoadLibraries, {argument});
        loaded = result.vt == VT_BOOL && result.boolVal != VARIANT_FALSE;
        VariantClear(&result);
    } catch (...) {
        SysFreeString(folder);
        throw;
    }
    SysFreeString(folder);
    return loaded;
}

// The path of the run's video: the GIF's name with the type word of the format the panel's
// options make, in the output folder, or the first free choice of it. Empty, once the reason is
// shown, when no video can be written there.
QString VideoPathOrTell(frmMain* form) {
    const pipeline::VideoArguments arguments = pipeline::BuildVideoArguments(
        pipeline::ReadVideoOptions(pipeline::OutputControls::FromWindow(form)));
    const QString path = pipeline::BuildOutputPath(
        form->Txt_OutputPath->text() + shell::GetBaseName(pipeline::Gif().CurrentGifPath) +
            QStringLiteral(".gif"),
        arguments.formatWord);
    const QString chosen = pipeline::MakeUniqueFileName(path);
    if (const std::optional<QString> problem = pipeline::VideoNameProblem(path, chosen)) {
        shell::ShowMessage(*problem, shell::kStyleExclamation, QStringLiteral("Attention!"));
        return {};
    }
    return chosen;
}

void StopEncoder() {
    dispatch::CallVoid(pipeline::Hosted().encoder, ff::DISPID_Stop, {dispatch::Boolean(false)});
}

}  // namespace

void frmMain::ConnectRunHandlers() {
    connect(Cmd_Convert, &QPushButton::clicked, this, [this] { Cmd_Convert_Click(); });
}

bool frmMain::IsConverting() const {
    return runState_.underWay();
}

void frmMain::EnterRunPhase(RunState::Phase phase) {
    runState_.enter(phase);
    const bool stoppable = runState_.stoppable();
    Cmd_Convert->setText(stoppable ? kStopCaption : kConvertCaption);
    Cmd_Convert->setIcon(shell::SharedIcons().icon(stoppable ? kIconStop : kIconConvert));
}

void frmMain::StopRun() {
    runState_.requestStop();
    try {
        StopEncoder();
    } catch (const std::exception&) {
        // Nothing is encoding: the frame loop sees the request.
    }
    QCoreApplication::processEvents();
}

void frmMain::Cmd_Convert_Click() {
    if (runState_.stoppable()) {
        StopRun();
        return;
    }
    // A click that reaches the button while a run starts or ends starts nothing inside it.
    if (runState_.underWay() || RefusesRunOnPresetData() || RefusesRunOnVideoOptions()) {
        return;
    }
    EnterRunPhase(RunState::Phase::kStarting);
    const auto ended = qScopeGuard([this] { EnterRunPhase(RunState::Phase::kIdle); });
    pipeline::GifGlobals& g = pipeline::Gif();
    const int32_t rangeLength = SpinEnd->value() - SpinBegin->value() + 1;
    try {
        if (Timer_Player->isActive()) {
            Cmd_PlayerPanel_Click(kStopButton);
        }
        setAcceptDrops(false);
        // The box names a folder even while it still has the focus: completed with its
        // separator first, as leaving it completes it, the run writes inside that folder.
        Txt_OutputPath_LostFocus();
        QString folder = Txt_OutputPath->text();
        if (!pipeline::EnsureOutputFolder(folder, Txt_OutputPath) || RefusesSequenceOverGif()) {
            Txt_OutputPath->setSelection(0, static_cast<int>(Txt_OutputPath->text().size()));
            Txt_OutputPath->setFocus();
            EndRun(false);
            return;
        }
        // A video that could take no name is refused before its frames are made.
        if (ImageCodeOf(Combo_OutputFile[3]->currentText().trimmed()) < 0 &&
            VideoPathOrTell(this).isEmpty()) {
            EndRun(false);
            return;
        }
        // Every frame comes from the GIF as the window opened it and shows it, whatever has
        // happened or happens to its file.
        const QString gifContent = g.CurrentGifContent.path();
        g.Effects.Height = UpDown_OutputVideoHeight->value();
        g.Effects.Width = UpDown_OutputVideoWidth->value();
        EnterRunPhase(RunState::Phase::kConverting);
        ProgressBar->setMaximum(rangeLength);
        ProgressBar->setMinimum(0);
        ProgressBar->setValue(0);
        SetBarText(ProgressBar, QStringLiteral("0%"));

        int32_t n = 0;
        runState_.setLastOutputFile({});
        runState_.clearStopRequest();
        bool videoRun = false;
        bool frameFailed = false;
        SetControlsState(*this, kModeConverting, false);

        const int32_t first = SpinBegin->value();
        const int32_t last = SpinEnd->value();
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        for (int32_t i = first; i <= last; ++i) {
            ++n;
            const QString typeText = Combo_OutputFile[3]->currentText();
            const int32_t imageCode = ImageCodeOf(typeText.trimmed());
            const int messagesBefore = shell::MessagesShown();
            bool saved = false;
            if (imageCode >= 0) {
                saved = pipeline::QueueGifFrame(
                    gifContent, pipeline::SequenceFilePath(Txt_OutputPath->text(), i, typeText), i,
                    g.Effects, imageCode);
            } else {
                g.Effects.Width = g.GifWidth;
                g.Effects.Height = g.GifHeight;
                if (!videoRun) {
                    MakeRunFolder();
                }
                // Without a run folder the frame has nowhere to go.
                const QString framePath = runFolder_.frameFilePath(n);
                saved =
                    !framePath.isEmpty() && pipeline::QueueGifFrame(gifContent, framePath, i,
                                                                    g.Effects, pipeline::kImageBmp);
                videoRun = true;
                // The encoding starts once the first frame is on disk and follows the others.
                if (saved && n == 1) {
                    saved = pipeline::FinishQueuedFrames();
                    if (saved && !StartEncoder(rangeLength)) {
                        runState_.requestStop();
                    }
                }
            }
            // An image sequence's last frame shows once every frame is on disk, below.
            if (videoRun || i != last) {
                ShowRunProgress(n, true);
            }
            if (!saved) {
                // A frame that cannot be written ends the run: one message, no completion.
                TellFrameNotSaved(messagesBefore);
                runState_.requestStop();
                frameFailed = true;
            }
            LetEventsThrough(sinceEvents, i == last);
            if (runState_.stopRequested()) {
                break;
            }
        }
        // The frames still being written in the background are on disk before the run goes
        // on; a failure among them ends the run as one in the loop does.
        const int messagesBefore = shell::MessagesShown();
        if (!pipeline::FinishQueuedFrames()) {
            if (!frameFailed) {
                TellFrameNotSaved(messagesBefore);
            }
            runState_.requestStop();
            frameFailed = true;
        } else if (!videoRun && n > 0 && !frameFailed) {
            ShowRunProgress(n, false);
        }
        if (videoRun) {
            FinishEncoder(n);
        }
        // The failed frame has been told: the preview's return to frame 1 of the same file
        // must not tell it again.
        const pipeline::QuietFailures toldOnce(frameFailed);
        EndRun(true);
    } catch (const std::exception& error) {
        {
            // Nothing is left writing into the run's folder or reading from it; the run's
            // error is its one message.
            const pipeline::QuietFailures toldOnce(true);
            pipeline::FinishQueuedFrames();
        }
        pipeline::FinishEncoding();
        ReleaseRun();
        EnterRunPhase(RunState::Phase::kEnding);
        const auto* runTime = dynamic_cast<const pipeline::RunTimeError*>(&error);
        shell::ShowMessage(
            runTime != nullptr ? runTime->description() : QString::fromLocal8Bit(error.what()),
            shell::kStyleCritical, QStringLiteral("Convert"));
        SetControlsState(*this, kModeLoaded, true);
        setAcceptDrops(true);
    }
}

bool frmMain::RefusesRunOnVideoOptions() {
    if (ImageCodeOf(Combo_OutputFile[3]->currentText().trimmed()) >= 0) {
        return false;  // an image sequence gives the encoder nothing
    }
    const std::optional<QString> problem = pipeline::VideoOptionsProblem(
        pipeline::ReadVideoOptions(pipeline::OutputControls::FromWindow(this)));
    if (!problem) {
        return false;
    }
    shell::ShowMessage(*problem, shell::kStyleExclamation, QStringLiteral("Attention!"));
    return true;
}

bool frmMain::RefusesSequenceOverGif() {
    const QString typeText = Combo_OutputFile[3]->currentText();
    if (ImageCodeOf(typeText.trimmed()) < 0) {
        return false;  // a video never replaces a file
    }
    const QString file =
        pipeline::SequenceFileOverGif(Txt_OutputPath->text(), SpinBegin->value(), SpinEnd->value(),
                                      typeText, pipeline::Gif().CurrentGifPath);
    if (file.isEmpty()) {
        return false;
    }
    shell::ShowMessage(QStringLiteral("The image sequence would be written over the GIF file "
                                      "it converts:\r\n") +
                           file + QStringLiteral("\r\n\r\nPlease choose another output folder."),
                       shell::kStyleExclamation, QStringLiteral("Attention!"));
    return true;
}

void frmMain::ShowRunProgress(int32_t done, bool workLeft) {
    // The text goes first, so that the bar's change shows with its own text.
    const int32_t total = ProgressBar->maximum();
    const double percent = static_cast<double>(done) / total * 100.0;
    // While frames are still being written, or a video run's encoding is ahead, the frames
    // end at 99%.
    SetBarText(ProgressBar, PercentText(percent, done >= total && !workLeft));
    ProgressBar->setValue(done);
}

void frmMain::MakeRunFolder() {
    runFolder_ = pipeline::RunFolder::MakeIn(pipeline::HeldTempFolder::ProgramTemp());
}

void frmMain::ReleaseRun() {
    runFolder_.remove();
}

bool frmMain::RunFramesComplete(int32_t frames) {
    // The run's folder is its own, but a person may still have removed a frame from it.
    const int64_t missing = runFolder_.firstMissingFrame(frames);
    if (missing != 0) {
        shell::ShowMessage(QStringLiteral("Frame %1 of this conversion is missing from the "
                                          "temporary folder, so the video cannot be made.\r\n\r\n"
                                          "Please convert again.")
                               .arg(missing),
                           shell::kStyleExclamation, QStringLiteral("Attention!"));
    }
    return missing == 0;
}

LONG frmMain::OpenRunFrames(int32_t frames) {
    // The encoder reads exactly this run's bitmaps, and only through the held folder; it
    // waits for each one until the frames are done.
    const QString rate = pipeline::FrameRateInputOptions(Combo_OutputFile[2]->currentText()) +
                         QStringLiteral(" -frames ") + QString::number(frames);
    const dispatch::Bstr patternText(runFolder_.frameInputPattern());
    const dispatch::Bstr rateArgument(rate);
    dispatch::PutProperty(pipeline::Hosted().encoder, ff::DISPID_FollowInput,
                          dispatch::Boolean(true));
    VARIANT opened = dispatch::Call(pipeline::Hosted().encoder, ff::DISPID_OpenInput,
                                    {dispatch::Text(patternText), dispatch::Text(rateArgument)});
    const LONG handle = dispatch::ResultAsInt32(opened);
    if (handle < 0) {
        const QString text =
            LastEncoderError().replace(QStringLiteral(": "), QStringLiteral("\r\n\r\n"));
        shell::ShowMessage(text, shell::kStyleExclamation, QStringLiteral("Attention!"));
    }
    return handle;
}

bool frmMain::StartEncoder(int32_t frames) {
    if (!EncoderReady() && !LoadEncoderLibraries()) {
        shell::ShowMessage(LastEncoderError(), shell::kStyleCritical, QString());
        return false;
    }
    try {
        StopEncoder();
        pipeline::FinishEncoding();
        const pipeline::OutputControls controls = pipeline::OutputControls::FromWindow(this);
        const QString options = pipeline::BuildVideoArguments(controls);
        const QString output = VideoPathOrTell(this);
        runState_.setLastOutputFile(output);
        LONG handle = output.isEmpty() ? -1 : OpenRunFrames(frames);
        if (handle < 0) {
            return false;
        }
        const dispatch::Bstr outputText(output);
        const dispatch::Bstr optionsText(options);
        VARIANT result = dispatch::Call(
            pipeline::Hosted().encoder, ff::DISPID_OpenOutput,
            {dispatch::Int32Ref(&handle), dispatch::Text(outputText), dispatch::Text(optionsText)});
        if (dispatch::ResultAsInt32(result) < 0) {
            dispatch::CallVoid(pipeline::Hosted().encoder, ff::DISPID_CloseInput,
                               {dispatch::Int32Ref(&handle)});
            shell::ShowMessage(LastEncoderError(), shell::kStyleCritical, QString());
            return false;
        }
        // Noted before the encoding writes it: a later start removes it should the program
        // be ended before this run can.
        runFolder_.recordUnfinishedVideo(EncoderText(ff::DISPID_UnfinishedOutput));
        dispatch::CallVoid(pipeline::Hosted().encoder, ff::DISPID_StartEncode);
    } catch (const std::exception&) {
        // The encoding, once the frames are done, reports what is not prepared.
    }
    return true;
}

void frmMain::FinishEncoder(int32_t frames) {
    try {
        // Every frame is written, or none will be any more.
        dispatch::PutProperty(pipeline::Hosted().encoder, ff::DISPID_FollowInput,
                              dispatch::Boolean(false));
    } catch (const std::exception&) {
        // The encoding reports its end through its status event.
    }
    if (!runState_.stopRequested() && !RunFramesComplete(frames)) {
        runState_.requestStop();
    }
    if (runState_.stopRequested()) {
        pipeline::FinishEncoding();  // stops and drops an encoding under way
        runState_.setLastOutputFile({});
        return;
    }
    ProgressBar->setMaximum(100);
    ProgressBar->setMinimum(0);
    SetBarText(ProgressBar, QStringLiteral("0%"));  // the frames left it at 99%
    ProgressBar->setValue(0);
    try {
        dispatch::CallVoid(pipeline::Hosted().encoder, ff::DISPID_Encode, {dispatch::Int32(0)});
    } catch (const std::exception&) {
        // The encoder has reported its end through its status event.
    }
    // The file the encoding wrote, which is another name than the one asked for when a
    // file took that name meanwhile; none when the encoding stopped or failed (a Stop
    // that came once the video was complete leaves it written).
    runState_.setLastOutputFile(WrittenVideo());
}

void frmMain::EndRun(bool offerCompletion) {
    setAcceptDrops(true);
    EnterRunPhase(RunState::Phase::kEnding);
    SetControlsState(*this, kModeLoaded, true);
    ReleaseRun();
    pipeline::GifGlobals& g = pipeline::Gif();
    g.CurrentFrameNumber = 1;
    g.Effects.Width = g.GifWidth;
    g.Effects.Height = g.GifHeight;
    {
        const QSignalBlocker quiet(Scroll_Player);
        Scroll_Player->setValue(1);
    }
    Scroll_Player_Scroll();
    const bool normalState = (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) == 0;
    if (offerCompletion && normalState && !runState_.stopRequested()) {
        frmMsg done(this, Txt_OutputPath->text(), runState_.lastOutputFile());
        done.exec();
    }
}

// ---- the encoder's events ---------------------------------------------------------------

void frmMain::FFEncoder1_Progress(int32_t, int64_t done, int64_t total) {
    if (!runState_.stoppable()) {
        return;  // no run's encoding
    }
    const double totalValue = CounterValue(total);
    if (totalValue <= 0) {
        return;
    }
    const double percent = CounterValue(done) * 100.0 / totalValue;
    if (std::trunc(percent) >= 100.0) {
        SetBarText(ProgressBar, QStringLiteral("99%"));
        ProgressBar->setValue(99);
    } else {
        SetBarText(ProgressBar, PercentText(percent, false));
        ProgressBar->setValue(static_cast<int>(percent));
    }
}

void frmMain::FFEncoder1_Status(int32_t code, int32_t, bool isError, const QString& message) {
    if (code < 0) {
        SetBarText(ProgressBar, QStringLiteral("100%"));
        ProgressBar->setValue(100);
        pipeline::FinishEncoding();
        if (runState_.stoppable()) {
            EnterRunPhase(RunState::Phase::kEnding);
        }
        setAcceptDrops(true);
        QCoreApplication::processEvents();
    }
    if (!isError) {
        return;
    }
    const auto stopFirst = [this] {
        if (runState_.stoppable()) {
            StopRun();
        }
        QCoreApplication::processEvents();
    };
    const QString quotedFolder = u'"' + Txt_OutputPath->text() + u'"';
    if (message == QLatin1String("av_interleaved_write_frame(): No space left on device")) {
        stopFirst();
        shell::ShowMessage(
            QStringLiteral("Not enough disk space for output file!\r\n") + quotedFolder,
            shell::kStyleExclamation, QStringLiteral("Attention!"));
    } else if (message == QLatin1String("transcode_init() error: Invalid argument / Invalid data "
                                        "found when processing input")) {
        stopFirst();
        shell::ShowMessage(
            QStringLiteral("Please change the format parameters or use one of the preset "
                           "profiles."),
            shell::kStyleExclamation, QStringLiteral("Attention!"));
    } else if (message == QLatin1String("av_interleaved_write_frame(): Invalid argument / Invalid "
                                        "data found when processing input")) {
        shell::ShowMessage(
            QStringLiteral("The location of the output file cannot be determined.\r\n") +
                quotedFolder,
            shell::kStyleCritical, QStringLiteral("Error"));
    } else if (message.startsWith(QLatin1String("The video file "))) {
        // The file refused for the system's reason: the text says why, and where a complete
        // video was kept.
        shell::ShowMessage(message, shell::kStyleExclamation, QStringLiteral("Attention!"));
    } else {
        shell::ShowMessage(QStringLiteral("Error while opening encoder for output stream!\r\n\r\n"
                                          "Maybe incorrect parameters such as bitrate, frame "
                                          "rate, width or height."),
                           shell::kStyleExclamation, QString());
    }
    runState_.requestStop();
}

void frmMain::FFLogger1_Log(int32_t, const QString&, const QString&) {}

// ---- the window as the shell's services see it -------------------------------------------

QWidget* FormPort::widget() const {
    return &form_;
}

bool FormPort::isConverting() const {
    return form_.IsConverting();
}

void FormPort::openGif(const QString& path) {
    form_.OpenGIF(path);
}

void FormPort::closeHint() {
    if (form_.PopupControl_Tag->state() == shell::PopupControl::kStateShown) {
        form_.PopupControl_Tag->closePopup();
    }
}

void FormPort::clearAbortRequest() {
    form_.runState().clearStopRequest();
}

}  // namespace mainwindow
