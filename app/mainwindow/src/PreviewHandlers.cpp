// The left half of the main window: opening a GIF, the preview player, the frame range to
// keep and the effects panel. Every control ends in one render of the current frame through
// the frame pipeline.
//
// Qt's widgets report a change made by code as they report the user's. The handlers here
// run in the order the window's logic gives, once per action, so code never lets a widget's
// signal reach a handler: values are set with the widget's signals blocked, and the handler
// that should follow is called by name. The signals reach the handlers for the user's own
// changes only:
//   - Scroll_Player's valueChanged (a drag, a click on the groove, a key) renders that frame;
//   - SpinBegin's and SpinEnd's valueChanged (their arrows, or a number typed into their box)
//     update the frame range, so that setting the spinners from the trim mode or from an
//     opened file never turns the mode into "Custom";
//   - each effect slider's valueChanged updates its label and renders;
//   - a click on a reset button or an effect button runs its handler.
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>

#include "mainwindow/ControlsState.hpp"
#include "mainwindow/EffectTables.hpp"
#include "mainwindow/frmMain.hpp"
#include "pipeline/FileNames.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/HostedControls.hpp"
#include "pipeline/OutputOptions.hpp"
#include "pipeline/RunTimeError.hpp"
#include "shell/Dialogs.hpp"
#include "shell/Messages.hpp"
#include "shell/PopupControl.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/Settings.hpp"
#include "shell/UpDown.hpp"

namespace mainwindow {

namespace {

constexpr int kTrimOriginal = 0;
constexpr int kTrimCustom = 1;
constexpr int kPlayButton = 0;
constexpr int kStopButton = 1;
constexpr int kResetAllButton = 0;

bool FileOpen() {
    return !pipeline::Gif().CurrentGifPath.isEmpty();
}

bool RenderCurrentFrame() {
    pipeline::GifGlobals& g = pipeline::Gif();
    return pipeline::RenderGifFrame(g.CurrentGifContent.path(), g.CurrentFrameNumber, g.Effects);
}

QString FrameCountText(int32_t count) {
    return QStringLiteral("Total : ") + QString::number(count) +
           (count < 2 ? QStringLiteral(" frame") : QStringLiteral(" frames"));
}

void SetSpinner(shell::UpDown* spinner, int value) {
    const QSignalBlocker quiet(spinner);
    spinner->setValue(value);
}

VARIANT_BOOL AsBoolean(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// A number typed into a spinner's box becomes its value, within its bounds; anything else
// shows the value again.
void TakeTypedValue(shell::UpDown* spinner) {
    QLineEdit* box = spinner->buddy();
    bool ok = false;
    const int typed = box->text().trimmed().toInt(&ok);
    if (!ok) {
        box->setText(QString::number(spinner->value()));
        return;
    }
    spinner->setValue(std::clamp(typed, std::min(spinner->minimum(), spinner->maximum()),
                                 std::max(spinner->minimum(), spinner->maximum())));
    box->setText(QString::number(spinner->value()));
}

}  // namespace

void frmMain::ConnectPipeline() {
    pipeline::HostedControls& hosted = pipeline::Hosted();
    hosted.codec = hosted_.ImageCodec;
    hosted.transform = hosted_.ImageTransform1;
    hosted.view = hosted_.ImageView1;
    hosted.utility = hosted_.ImageUtility1;
    hosted.encoder = hosted_.FFEncoder1;
    hosted.lbl_PlayTime = lbl_PlayTime;
}

void frmMain::ConnectPreviewHandlers() {
    connect(Cmd_OpenGif, &QPushButton::clicked, this, [this] { Cmd_OpenGif_Click(); });
    connect(Cmb_Trim, &QComboBox::activated, this, [this] { Cmb_Trim_Click(); });
    for (shell::UpDown* spinner : {SpinBegin, SpinEnd}) {
        connect(spinner, &shell::UpDown::valueChanged, this, [this] { UpdateTrimRange(); });
        connect(spinner->buddy(), &QLineEdit::editingFinished, spinner,
                [spinner] { TakeTypedValue(spinner); });
    }
    for (int i = 0; i < static_cast<int>(Cmd_PlayerPanel.size()); ++i) {
        connect(Cmd_PlayerPanel[i], &QToolButton::clicked, this,
                [this, i] { Cmd_PlayerPanel_Click(i); });
    }
    connect(Timer_Player, &QTimer::timeout, this, [this] { Timer_Player_Timer(); });
    connect(Scroll_Player, &QSlider::valueChanged, this, [this] { Scroll_Player_Scroll(); });
    for (int i = 0; i < kEffectCount; ++i) {
        connect(Slider_EffectValue[i], &QSlider::valueChanged, this,
                [this, i] { Slider_EffectValue_Change(i); });
        connect(Cmd_ResetVol[i], &QToolButton::clicked, this, [this, i] { Cmd_ResetVol_Click(i); });
    }
    for (int i = 0; i < kEffectButtonCount; ++i) {
        QToolButton* button = Cmd_Effects[i];
        connect(button, &QToolButton::clicked, this, [this, button, i] {
            // Qt has already toggled a checkable button; the handler owns the toggle.
            if (button->isCheckable()) {
                const QSignalBlocker quiet(button);
                button->setChecked(!button->isChecked());
            }
            Cmd_Effects_Click(i);
        });
    }
}

// ---- opening a file ----------------------------------------------------------------------

void frmMain::Cmd_OpenGif_Click() {
    if (PopupControl_Tag->state() == shell::PopupControl::kStateShown) {
        PopupControl_Tag->closePopup();
    }
    if (Timer_Player->isActive()) {
        Cmd_PlayerPanel_Click(kStopButton);
    }
    const QString path = shell::ShowOpenDialog(this, QStringLiteral("Animated GIF Files|*.gif"));
    if (path.isEmpty()) {
        return;
    }
    QCoreApplication::processEvents();
    OpenGIF(path);
    shell::WriteSetting(QStringLiteral("InputPath"),
                        pipeline::WithSeparator(pipeline::ParentFolderName(path)));
}

void frmMain::OpenGIF(const QString& path) {
    try {
        if (!pipeline::LoadAnimatedGif(path)) {
            return;
        }
        pipeline::GifGlobals& g = pipeline::Gif();
        Pic_DragDrop->hide();
        SetControlsState(*this, kModeLoaded, true);

        {
            const QSignalBlocker quiet(Scroll_Player);
            Scroll_Player->setRange(1, g.GifFrameCount);
            Scroll_Player->setValue(1);
            const int step = g.GifFrameCount < 100 ? 1 : g.GifFrameCount / 100;
            Scroll_Player->setSingleStep(step);
            Scroll_Player->setPageStep(step);
        }
        SpinBegin->setMaximum(g.GifFrameCount);
        SpinBegin->setMinimum(1);
        SetSpinner(SpinBegin, 1);
        SpinEnd->setMinimum(1);
        SpinEnd->setMaximum(g.GifFrameCount);
        SetSpinner(SpinEnd, g.GifFrameCount);
        SetTrimTotal(g.GifFrameCount);
        {
            const QSignalBlocker quiet(Cmb_Trim);
            Cmb_Trim->setCurrentIndex(kTrimOriginal);
        }
        Cmb_Trim_Click();

        {
            const QSignalBlocker quietWidth(UpDown_OutputVideoWidth);
            const QSignalBlocker quietHeight(UpDown_OutputVideoHeight);
            UpDown_OutputVideoWidth->setValue(g.GifWidth);
            UpDown_OutputVideoHeight->setValue(g.GifHeight);
        }
        pipeline::SyncFrameSizeCombo(pipeline::OutputControls::FromWindow(this),
                                     UpDown_OutputVideoWidth, UpDown_OutputVideoHeight,
                                     Combo_OutputFile[1]);
        g.Effects.Width = g.GifWidth;
        g.Effects.Height = g.GifHeight;
        Cmd_Effects_Click(kResetAllButton);
    } catch (const pipeline::RunTimeError& error) {
        shell::ShowMessage(error.description(), shell::kStyleCritical,
                           shell::AppConstants().AppName);
    } catch (const std::exception& error) {
        shell::ShowMessage(QString::fromLocal8Bit(error.what()), shell::kStyleCritical,
                           shell::AppConstants().AppName);
    }
}

// ---- trim --------------------------------------------------------------------------------

void frmMain::SetTrimTotal(int32_t count) {
    lbl_TrimTotal->setText(FrameCountText(count));
}

// The begin can never pass the end: each spinner's bound follows the other's value.
void frmMain::FollowTrimBounds() {
    SpinBegin->setMaximum(SpinEnd->value());
    SpinEnd->setMinimum(SpinBegin->value());
}

void frmMain::Cmb_Trim_Click() {
    if (!FileOpen()) {
        return;
    }
    const pipeline::GifGlobals& g = pipeline::Gif();
    if (Cmb_Trim->currentIndex() == kTrimOriginal) {
        SetSpinner(SpinBegin, 1);
        SetSpinner(SpinEnd, g.GifFrameCount);
    } else if (Cmb_Trim->currentIndex() == kTrimCustom) {
        SetSpinner(SpinBegin, g.CustomRangeBegin);
        SetSpinner(SpinEnd, g.CustomRangeEnd);
    }
    FollowTrimBounds();
    if (SpinBegin->value() != 0 && SpinEnd->value() != 0) {
        SetTrimTotal(SpinEnd->value() - SpinBegin->value() + 1);
    }
}

void frmMain::UpdateTrimRange() {
    const int begin = SpinBegin->value();
    const int end = SpinEnd->value();
    if (begin == 0 || end == 0) {
        return;
    }
    SetTrimTotal(end - begin + 1);
    FollowTrimBounds();
    pipeline::GifGlobals& g = pipeline::Gif();
    g.CustomRangeBegin = begin;
    g.CustomRangeEnd = end;
    if (Cmb_Trim->currentText() != QLatin1String("Custom")) {
        // Choosing "Custom" would restore the range just stored: nothing more to run.
        const QSignalBlocker quiet(Cmb_Trim);
        Cmb_Trim->setCurrentIndex(kTrimCustom);
    }
}

// ---- player ------------------------------------------------------------------------------

void frmMain::Cmd_PlayerPanel_Click(int index) {
    if (!FileOpen()) {
        return;
    }
    if (index == kPlayButton) {
        Timer_Player->start();
        Cmd_PlayerPanel[kPlayButton]->hide();
    } else if (index == kStopButton) {
        Timer_Player->stop();
        Cmd_PlayerPanel[kPlayButton]->show();
        pipeline::Gif().CurrentFrameNumber = 1;
        {
            const QSignalBlocker quiet(Scroll_Player);
            Scroll_Player->setValue(1);
        }
        Scroll_Player_Scroll();
    }
}

void frmMain::Timer_Player_Timer() {
    pipeline::GifGlobals& g = pipeline::Gif();
    g.CurrentFrameNumber += 1;
    if (g.CurrentFrameNumber >= Scroll_Player->maximum()) {
        Cmd_PlayerPanel_Click(kStopButton);
    }
    {
        const QSignalBlocker quiet(Scroll_Player);
        Scroll_Player->setValue(g.CurrentFrameNumber);
    }
    Scroll_Player_Change();
}

void frmMain::Scroll_Player_Scroll() {
    Scroll_Player_Change();
}

void frmMain::Scroll_Player_Change() {
    if (!FileOpen()) {
        return;
    }
    pipeline::Gif().CurrentFrameNumber = Scroll_Player->value();
    if (!RenderCurrentFrame() && Timer_Player->isActive()) {
        // A frame that cannot be shown ends the playback instead of repeating its message
        // on every tick.
        Timer_Player->stop();
        Cmd_PlayerPanel[kPlayButton]->show();
    }
}

// ---- effects -----------------------------------------------------------------------------

void frmMain::Slider_EffectValue_Change(int index) {
    if (index < 0 || index >= kEffectCount) {
        return;
    }
    const int value = Slider_EffectValue[index]->value();
    const int neutral = EffectDefaultValue[index];
    lbl_EffectValue[index]->setText(
        EffectValueText(index, value, neutral, EffectLabelAbove[index], EffectLabelBelow[index]));
    Cmd_ResetVol[index]->setVisible(value != neutral);

    pipeline::FrameEffects& e = pipeline::Gif().Effects;
    int32_t* const fields[kEffectCount] = {&e.Brightness, &e.Contrast, &e.Saturation,
                                           &e.Hue,        &e.Red,      &e.Green,
                                           &e.Blue,       &e.Blur,     &e.Sharpen};
    for (int i = 0; i < kEffectCount; ++i) {
        *fields[i] = Slider_EffectValue[i]->value();
    }
    if (!ResettingAllEffects && FileOpen()) {
        RenderCurrentFrame();
    }
}

void frmMain::Cmd_ResetVol_Click(int index) {
    if (index < 0 || index >= kEffectCount) {
        return;
    }
    {
        const QSignalBlocker quiet(Slider_EffectValue[index]);
        Slider_EffectValue[index]->setValue(EffectDefaultValue[index]);
    }
    Slider_EffectValue_Change(index);
}

void frmMain::Cmd_Effects_Click(int index) {
    if (index < 0 || index >= kEffectButtonCount) {
        return;
    }
    pipeline::FrameEffects& e = pipeline::Gif().Effects;
    if (index == kResetAllButton) {
        ResettingAllEffects = true;
        for (int i = 1; i < kEffectButtonCount; ++i) {
            const QSignalBlocker quiet(Cmd_Effects[i]);
            Cmd_Effects[i]->setChecked(false);
        }
        for (int k = 0; k < static_cast<int>(Cmd_ResetVol.size()); ++k) {
            Cmd_ResetVol_Click(k);
        }
        ResettingAllEffects = false;
    } else {
        const QSignalBlocker quiet(Cmd_Effects[index]);
        Cmd_Effects[index]->setChecked(!Cmd_Effects[index]->isChecked());
    }
    e.Invert = AsBoolean(Cmd_Effects[1]->isChecked());
    e.FlipV = AsBoolean(Cmd_Effects[2]->isChecked());
    e.FlipH = AsBoolean(Cmd_Effects[3]->isChecked());
    if (FileOpen()) {
        RenderCurrentFrame();
    }
}

}  // namespace mainwindow
