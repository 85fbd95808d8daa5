// The main window's frame: the command line and the hand-over from a second instance, the
// update check, the start-up, hint and move-watch timers, the menu, drops, and the unload
// that ends the program.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>

#include <utility>

#include "DispatchCall.hpp"
#include "encoder/ActiveFFmpegControls.hpp"
#include "mainwindow/RunState.hpp"
#include "mainwindow/frmMain.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/HeldTempFolder.hpp"
#include "shell/AboutForm.hpp"
#include "shell/CommandLine.hpp"
#include "shell/Desktop.hpp"
#include "shell/DragDrop.hpp"
#include "shell/Folders.hpp"
#include "shell/FormStyle.hpp"
#include "shell/MainWindowPort.hpp"
#include "shell/PopupControl.hpp"
#include "shell/Popups.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/SingleInstance.hpp"
#include "shell/UpdateCheck.hpp"
#include "shell/WebFetcher.hpp"

namespace mainwindow {

namespace {

namespace dispatch = pipeline::dispatch;

constexpr int kSplashTimeMs = 500;
constexpr int kBusyRetryMs = 1000;
constexpr int32_t kEncoderMode = 2;
constexpr int32_t kLoggerLevel = 5;

// Items of mnuMenus (the separators are items 1 and 4).
enum MenuItem : int { kMenuHelp = 0, kMenuHomePage = 2, kMenuCheckUpdates = 3, kMenuAbout = 5 };

QString PageLauncher() {
    return shell::LauncherPath(QStringLiteral("Harrowmere"));
}

// Runs one step of the unload; a failing step is passed over.
template <class Step>
void IgnoringErrors(Step step) {
    try {
        step();
    } catch (const pipeline::RunTimeError&) {
    }
}

}  // namespace

void frmMain::ConnectLifecycleHandlers() {
    connect(Timer_StartUp, &QTimer::timeout, this, [this] { Timer_StartUp_Timer(); });
    connect(Timer_Tags, &QTimer::timeout, this, [this] { Timer_Tags_Timer(); });
    connect(Timer_CheckMoveForm, &QTimer::timeout, this, [this] { Timer_CheckMoveForm_Timer(); });
    connect(PopupControl_Tag, &shell::PopupControl::stateChanged, this,
            [this] { PopupControl_Tag_StateChanged(); });
    connect(Cmd_Menu, &QToolButton::clicked, this, [this] { Cmd_Menu_Click(); });
    for (int i = 0; i < kMenuItemCount; ++i) {
        connect(mnuMenu[i], &QAction::triggered, this, [this, i] { mnuMenu_Click(i); });
    }
    for (int i = 0; i < static_cast<int>(Cmd_Recommend.size()); ++i) {
        connect(Cmd_Recommend[i], &QToolButton::clicked, this,
                [this, i] { Cmd_Recommend_Click(i); });
    }
    connect(TxtCommand_Temp, &QLineEdit::textChanged, this, [this] { TxtCommand_Temp_Change(); });
}

// ---- load steps ----------------------------------------------------------------------------

bool frmMain::TakeCommandLine() {
    shell::CommandArgCount = shell::GetCommandArgs(shell::CommandArgs, shell::CommandExePath);
    // Listens for later instances as long as the window lives; their path arrives as the
    // hand-over box's text, with one blank added.
    auto* server = new shell::InstanceServer(this);
    connect(server, &shell::InstanceServer::textReceived, this,
            [this](const QString& text) { TakeHandOver(text); });
    if (shell::FindPrevInstance(*server, shell::InstanceMarker, true)) {
        return false;
    }
    if (shell::CommandArgCount > 0) {
        TxtCommand_FirstTime->setText(shell::CommandArgs.first());
    }
    return true;
}

void frmMain::TakeHandOver(const QString& text) {
    if (holdingHandOvers_) {
        heldHandOvers_ << text;
        return;
    }
    TxtCommand_Temp->setText(text + QLatin1Char(' '));
}

void frmMain::OpenHeldHandOvers() {
    holdingHandOvers_ = false;
    const QStringList held = std::exchange(heldHandOvers_, {});
    for (const QString& text : held) {
        TakeHandOver(text);
    }
}

void frmMain::StartUpdateCheck() {
    shell::UpdateAvailable = false;
    auto* check = new shell::UpdateCheck(shell::DefaultWebFetcher(), this);
    connect(check, &shell::UpdateCheck::finished, this, [this, check](bool available) {
        check->deleteLater();
        TakeUpdateAnswer(available);
    });
    check->start();
}

void frmMain::TakeUpdateAnswer(bool updateAvailable) {
    shell::UpdateAvailable = updateAvailable;
    // An answer that comes after the start-up timer is shown as soon as the window is idle.
    if (updateAvailable && startUpTimerRan_) {
        ShowUpdateNoticeWhenIdle();
    }
}

void frmMain::ShowUpdateNoticeWhenIdle() {
    if (unloaded_) {
        return;
    }
    const bool busy = port_->isConverting() || !port_->isEnabled() ||
                      QApplication::activePopupWidget() != nullptr;
    if (busy) {
        QTimer::singleShot(kBusyRetryMs, this, [this] { ShowUpdateNoticeWhenIdle(); });
        return;
    }
    shell::ShowUpdateNotice(this);
}

void frmMain::SetEncoderDefaults() {
    dispatch::PutProperty(hosted_.FFEncoder1, activeffmpeg::DISPID_Mode,
                          dispatch::Int32(kEncoderMode));
    dispatch::PutProperty(hosted_.FFLogger1, activeffmpeg::DISPID_LoggerLevel,
                          dispatch::Int32(kLoggerLevel));
}

// The splash stays up a moment; the window is not shown yet and no timer of the window runs.
void frmMain::WaitWithSplash() {
    const QDeadlineTimer deadline(kSplashTimeMs);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents,
                                        static_cast<int>(deadline.remainingTime()));
    }
}

void frmMain::ResetGifGlobals() {
    pipeline::GifGlobals& gif = pipeline::Gif();
    gif.CurrentFrameNumber = 0;
    gif.GifFrameCount = 0;
    gif.GifWidth = 0;
    gif.GifHeight = 0;
    gif.CustomRangeBegin = 0;
    gif.CustomRangeEnd = 0;
    gif.CurrentGifPath.clear();
    gif.CurrentGifContent = {};
    ResettingAllEffects = false;
}

// ---- timers and the hint -------------------------------------------------------------------

void frmMain::Timer_StartUp_Timer() {
    Timer_StartUp->stop();
    startUpTimerRan_ = true;
    if (shell::UpdateAvailable) {
        shell::ShowUpdateNotice(this);
    }
    if (shell::CommandArgCount < 1) {
        shell::SetTopMost(this, true);
        QCoreApplication::processEvents();
        if (!shell::UpdateChosen) {
            Timer_Tags->start();
        }
        shell::SetTopMost(this, false);
        QCoreApplication::processEvents();
    } else {
        shell::OpenCommandFile(*port_, shell::UnquotedUnlessExisting(shell::CommandArgs.value(0)));
    }
    OpenHeldHandOvers();
}

// A file handed over since the start-up timer ran is not covered by the hint.
void frmMain::Timer_Tags_Timer() {
    Timer_Tags->stop();
    shell::UpdateChosen = false;
    if (!pipeline::Gif().CurrentGifPath.isEmpty()) {
        return;
    }
    hintWindowPosition_ = pos();
    Timer_CheckMoveForm->start();
    shell::ShowGettingStartedTag(*PopupControl_Tag, *this);
}

void frmMain::Timer_CheckMoveForm_Timer() {
    if (pos() != hintWindowPosition_ &&
        PopupControl_Tag->state() == shell::PopupControl::kStateShown) {
        PopupControl_Tag->closePopup();
    }
    if (PopupControl_Tag->state() == shell::PopupControl::kStateClosed) {
        Timer_CheckMoveForm->stop();
    }
}

// The drop picture comes back once the hint has gone, unless a file was opened meanwhile: it
// would cover the preview.
void frmMain::PopupControl_Tag_StateChanged() {
    if (PopupControl_Tag->state() == shell::PopupControl::kStateClosed &&
        pipeline::Gif().CurrentGifPath.isEmpty()) {
        Pic_DragDrop->show();
    }
}

// ---- menu and header buttons ---------------------------------------------------------------

void frmMain::Cmd_Menu_Click() {
    port_->closeHint();
    mnuMenus->popup(Cmd_Menu->mapToGlobal(QPoint(0, Cmd_Menu->height())));
}

void frmMain::mnuMenu_Click(int index) {
    switch (index) {
        case kMenuHelp:
            shell::ShellOpen(PageLauncher(), QStringLiteral("Help_Tessaly"));
            break;
        case kMenuHomePage:
            shell::ShellOpen(PageLauncher(), QString());
            break;
        case kMenuCheckUpdates:
            shell::CheckForUpdatesCommand(shell::DefaultWebFetcher(), this);
            break;
        case kMenuAbout: {
            shell::AboutForm about(this);
            about.exec();
            break;
        }
        default:
            break;
    }
}

void frmMain::Cmd_Recommend_Click(int index) {
    port_->closeHint();
    shell::ShellOpen(PageLauncher(),
                     index == 0 ? QStringLiteral("Twitter") : QStringLiteral("Facebook"));
}

// ---- hand-over from a second instance ------------------------------------------------------

void frmMain::TxtCommand_Temp_Change() {
    const QString text = TxtCommand_Temp->text();
    if (text.isEmpty()) {
        return;
    }
    // The handed-over name with the one blank the hand-over adds; a blank alone names no file.
    // The later start has already repaired the name in its own folder and made it absolute,
    // so it opens as it came.
    const QString name = text.endsWith(QLatin1Char(' ')) ? text.chopped(1) : text;
    const QString path = name.trimmed().isEmpty() ? QString() : name;
    if (isMinimized()) {
        showNormal();
    }
    shell::SetTopMost(this, true);
    QCoreApplication::processEvents();
    if (!path.isEmpty()) {
        TxtCommand_LoadingTime->setText(path);
        shell::OpenCommandFile(*port_, path);
    }
    QCoreApplication::processEvents();
    TxtCommand_Temp->clear();
    shell::SetTopMost(this, false);
    QCoreApplication::processEvents();
}

void frmMain::AppendDebugText(const QString& text) {
    Text1->setText(Text1->text() + text + QStringLiteral("\r\n"));
    Text1->end(false);
}

// ---- drops ---------------------------------------------------------------------------------

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (shell::AcceptsDrop(*port_, event->mimeData())) {
        event->acceptProposedAction();
    }
}

void frmMain::dragMoveEvent(QDragMoveEvent* event) {
    if (shell::AcceptsDrop(*port_, event->mimeData())) {
        event->acceptProposedAction();
    }
}

void frmMain::dropEvent(QDropEvent* event) {
    if (!shell::AcceptsDrop(*port_, event->mimeData())) {
        return;
    }
    event->acceptProposedAction();
    shell::HandleDroppedFiles(*port_, event->mimeData()->urls(),
                              {List_DragDrop, List_DragTotalFile});
}

// ---- unload --------------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_Unload();
}

void frmMain::StopHostedEncoder() {
    IgnoringErrors([this] {
        dispatch::CallVoid(hosted_.FFEncoder1, activeffmpeg::DISPID_Stop,
                           {dispatch::Boolean(true)});
    });
    IgnoringErrors(
        [this] { dispatch::CallVoid(hosted_.FFDecoder1, activeffmpeg::DISPID_DecoderClose); });
    IgnoringErrors([this] {
        dispatch::PutProperty(hosted_.FFLogger1, activeffmpeg::DISPID_LoggerEnabled,
                              dispatch::Boolean(false));
    });
    QCoreApplication::processEvents();
    IgnoringErrors([this] { dispatch::CallVoid(hosted_.FFEncoder1, activeffmpeg::DISPID_Unload); });
    IgnoringErrors(
        [this] { dispatch::CallVoid(hosted_.FFDecoder1, activeffmpeg::DISPID_DecoderUnload); });
    QCoreApplication::processEvents();
}

void frmMain::CloseOtherWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible()) {
            window->close();
        }
    }
}

void frmMain::Form_Unload() {
    if (unloaded_) {
        return;
    }
    unloaded_ = true;
    // The offers launcher, when it ships beside the program.
    const QFileInfo offers(shell::LauncherPath(QStringLiteral("Lunwick")));
    if (offers.isFile() && offers.isExecutable()) {
        shell::Desktop().startDetached(
            offers.absoluteFilePath(),
            {QStringLiteral("PLUMROSE"), QStringLiteral("EN"), QStringLiteral("1"),
             QStringLiteral("HKEY_CURRENT_USER\\") + shell::AppConstants().SettingsKey +
                 QLatin1Char('\\')});
    }
    setAcceptDrops(false);
    // A conversion in progress ends here: its frame loop sees the request, its encoding is
    // stopped next.
    if (runState_.underWay()) {
        runState_.requestStop();
    }
    StopHostedEncoder();
    // The stopped encoding has removed its unfinished file, unless it could not end in time;
    // the run may never come back to remove it. A file at the output's name is never the
    // run's to remove: it is another's, or the run's own finished video.
    runFolder_.removeUnfinishedVideo();
    hide();
    shell::DropSkinStyle();
    QCoreApplication::processEvents();
    pipeline::HeldTempFolder::ProgramTemp().removeLeftovers();
    QCoreApplication::processEvents();
    CloseOtherWindows();
    QCoreApplication::exit(0);
}

}  // namespace mainwindow
