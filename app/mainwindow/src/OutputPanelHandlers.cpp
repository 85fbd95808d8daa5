// The output settings panel: the format and preset lists, the option combos and their
// cascades, the write-back of every edit into the format's custom preset row, the number
// boxes and the output folder.
//
// The panel's cascades run on Qt's signals, as the option routines of the pipeline expect:
// they fill a list with its signals blocked and leave it without a selection, so the
// selection they make afterwards reaches the handlers here as a change.
//   - Combo_OutputFile_i's currentIndexChanged is its click (a choice by the user or by code);
//   - the width and height up-downs' valueChanged is their change;
//   - each number box's textChanged is its change, a focus-out event its lost focus.
// Qt reports a selection only when it changes, so the two places that must run a handler
// whatever the selection was call it by name: the format list's click selects the preset
// list's first entry and runs the preset list's click; the preset list's own signal is
// `activated`, the user's choice, and code that moves its selection raises PresetLoading.
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "mainwindow/frmMain.hpp"
#include "pipeline/AudioBitrates.hpp"
#include "pipeline/FileNames.hpp"
#include "pipeline/FixedRateCodecs.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/OutputFormats.hpp"
#include "pipeline/OutputOptions.hpp"
#include "pipeline/PresetLists.hpp"
#include "pipeline/RunTimeError.hpp"
#include "pipeline/VideoOptionForms.hpp"
#include "shell/Desktop.hpp"
#include "shell/Dialogs.hpp"
#include "shell/Folders.hpp"
#include "shell/Messages.hpp"
#include "shell/NumberInput.hpp"
#include "shell/PopupControl.hpp"
#include "shell/Settings.hpp"
#include "shell/UpDown.hpp"

namespace mainwindow {

bool PresetLoading = false;

namespace {

constexpr int kVideoFormatCount = 7;  // list entries 0-6; 7-17 are image sequences
constexpr int kFileNameColumn = 1;
constexpr int kPcmSizeTitle = 11;
constexpr int kLastFormatOption = 7;  // combos 0-7 come from the format's detail file

// Runs an action when the watched widget loses the focus.
class FocusOutWatcher : public QObject {
  public:
    FocusOutWatcher(QWidget* watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
        setObjectName(QStringLiteral("FocusOutWatcher"));
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            action_();
        }
        return false;
    }

  private:
    std::function<void()> action_;
};

void CloseHint(shell::PopupControl* hint) {
    if (hint->state() == shell::PopupControl::kStateShown) {
        hint->closePopup();
    }
}

void TellPresetProblem(const QString& problem) {
    shell::ShowMessage(problem, shell::kStyleCritical, QStringLiteral("Warning..."));
}

void TellHeldPresetValues(const QString& message) {
    shell::ShowMessage(message, shell::kStyleExclamation, QStringLiteral("Attention!"));
}

int16_t ToSize(const QString& part) {
    const std::optional<int16_t> value = shell::ToInteger16(part);
    if (!value) {
        throw pipeline::RunTimeError(13, QStringLiteral("Type mismatch"));
    }
    return *value;
}

}  // namespace

void frmMain::ConnectOutputPanelHandlers() {
    connect(Cmb_OutputFormat, &QComboBox::activated, this, [this] { Cmb_OutputFormat_Click(); });
    connect(Cmd_OutputPreset, &QComboBox::activated, this, [this] { Cmd_OutputPreset_Click(); });
    for (int i = 0; i < kOutputOptionCount; ++i) {
        connect(Combo_OutputFile[i], &QComboBox::currentIndexChanged, this,
                [this, i] { Combo_OutputFile_Click(i); });
    }
    // An aspect ratio typed and entered is taken as the option's value, not added to the list.
    connect(Combo_OutputFile[9]->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { Combo_OutputFile_Click(9); });
    connect(Txt_OutputVideoBitrate, &QLineEdit::textChanged, this,
            [this] { Txt_OutputVideoBitrate_Change(); });
    connect(Txt_OutputVideoWidth, &QLineEdit::textChanged, this,
            [this] { Txt_OutputVideoWidth_Change(); });
    connect(Txt_OutputVideoHeight, &QLineEdit::textChanged, this,
            [this] { Txt_OutputVideoHeight_Change(); });
    for (QLineEdit* box : {Txt_OutputVideoBitrate, Txt_OutputVideoWidth, Txt_OutputVideoHeight}) {
        shell::InstallNumericKeyFilter(box);
    }
    new FocusOutWatcher(Txt_OutputVideoBitrate, [this] { Txt_OutputVideoBitrate_LostFocus(); });
    new FocusOutWatcher(Txt_OutputVideoWidth, [this] { Txt_OutputVideoWidth_LostFocus(); });
    new FocusOutWatcher(Txt_OutputVideoHeight, [this] { Txt_OutputVideoHeight_LostFocus(); });
    new FocusOutWatcher(Txt_OutputPath, [this] { Txt_OutputPath_LostFocus(); });
    // Pressed comes before the click that starts the run.
    connect(Cmd_Convert, &QPushButton::pressed, this, [this] { TakeEditedNumberBoxes(); });
    connect(UpDown_OutputVideoWidth, &shell::UpDown::valueChanged, this,
            [this] { UpDown_OutputVideoWidth_Change(); });
    connect(UpDown_OutputVideoHeight, &shell::UpDown::valueChanged, this,
            [this] { UpDown_OutputVideoHeight_Change(); });
    connect(Cmd_OutputFolder, &QPushButton::clicked, this, [this] { Cmd_OutputFolder_Click(); });
    connect(Cmd_OpenFolder, &QToolButton::clicked, this, [this] { Cmd_OpenFolder_Click(); });
    ConnectHeldPresetValueDrops();
}

// A held rate or file type is let go when the person chooses one, the same item included; a
// held number when its value changes other than by a preset load.
void frmMain::ConnectHeldPresetValueDrops() {
    const auto dropOnChoice = [this](QComboBox* combo, const QObject* control) {
        connect(combo, &QComboBox::activated, this,
                [this, control] { heldPresetValues_.drop(control); });
    };
    const auto dropOnChange = [this](const QObject* control) {
        return [this, control] {
            if (!PresetLoading) {
                heldPresetValues_.drop(control);
            }
        };
    };
    dropOnChoice(Combo_OutputFile[2], Combo_OutputFile[2]);
    dropOnChoice(Combo_OutputFile[3], Combo_OutputFile[3]);
    for (shell::UpDown* size : {UpDown_OutputVideoWidth, UpDown_OutputVideoHeight}) {
        dropOnChoice(Combo_OutputFile[1], size);
        connect(size, &shell::UpDown::valueChanged, this, dropOnChange(size));
    }
    connect(Txt_OutputVideoBitrate, &QLineEdit::textChanged, this,
            dropOnChange(Txt_OutputVideoBitrate));
}

// The window's widgets outlive the window's own part while it is destroyed: nothing they
// report from then on may reach its handlers.
void frmMain::DisconnectHandlers() {
    qDeleteAll(findChildren<QObject*>(QStringLiteral("FocusOutWatcher")));
    for (QObject* child : findChildren<QObject*>()) {
        child->disconnect(this);
    }
}

// ---- format and preset -------------------------------------------------------------------

void frmMain::Cmb_OutputFormat_Click() {
    if (IsConverting()) {
        return;  // a run keeps the settings it started with
    }
    const int index = Cmb_OutputFormat->currentIndex();
    bool video = false;
    if (index >= 0 && index < static_cast<int>(pipeline::kOutputFormats.size())) {
        pipeline::LoadFormatPresets(
            QLatin1String(pipeline::kOutputFormats[static_cast<size_t>(index)].word),
            Cmd_OutputPreset, ListView_Preset);
        video = index < kVideoFormatCount;
    }
    {
        const QSignalBlocker quiet(Cmd_OutputPreset);
        Cmd_OutputPreset->setCurrentIndex(0);
    }
    Cmd_OutputPreset_Click();
    for (QWidget* control :
         {static_cast<QWidget*>(Combo_OutputFile[0]), static_cast<QWidget*>(Txt_OutputVideoBitrate),
          static_cast<QWidget*>(UpDown_OutputVideoBitrate),
          static_cast<QWidget*>(Combo_OutputFile[2]), static_cast<QWidget*>(Combo_OutputFile[3]),
          static_cast<QWidget*>(Combo_OutputFile[9])}) {
        control->setVisible(video);
    }
    for (int title : {0, 2, 3, 4, 12}) {
        lbl_OutputFileTitle[title]->setVisible(video);
    }
}

void frmMain::Cmd_OutputPreset_Click() {
    if (PresetLoading || IsConverting()) {
        return;
    }
    PresetLoading = true;
    heldPresetValues_ = HeldPresetValues();
    const int row = Cmd_OutputPreset->currentData().toInt();
    const QTreeWidgetItem* preset = row > 0 ? ListView_Preset->topLevelItem(row - 1) : nullptr;
    const QString details =
        preset != nullptr ? shell::Folders().PresetFolder + preset->text(kFileNameColumn).trimmed()
                          : QString();
    if (preset != nullptr && !pipeline::FormatDetailsAreSound(details)) {
        DropFormatOptions(details);
    } else if (preset != nullptr) {
        formatDetailsProblem_.clear();
        const pipeline::OutputControls controls = pipeline::OutputControls::FromWindow(this);
        pipeline::LoadFormatDetails(ListView_VideoFormatDetails, details, pipeline::kVideoSection);
        pipeline::LoadFormatDetails(ListView_AudioFormatDetails, details, pipeline::kAudioSection);
        pipeline::ApplyPresetRow(controls, 2, 1);
        const auto cell = [preset](int column) { return preset->text(column); };
        // A number outside the codec's bounds is loaded as the nearer bound, as the box shows
        // it, so that the run takes what the panel shows.
        const pipeline::PresetBounds bounds =
            Cmd_OutputPreset->currentText() == QLatin1String(pipeline::kCustomPresetEntry)
                ? pipeline::PresetBounds::MaximumOnly
                : pipeline::PresetBounds::MinimumAndMaximum;
        const auto setNumber = [&cell, bounds](int column, shell::UpDown* upDown, QLineEdit* box) {
            pipeline::SetSpinValue(pipeline::WithinBounds(cell(column), upDown, bounds), upDown,
                                   box);
        };
        pipeline::SetComboText(cell(3), Combo_OutputFile[0]);
        setNumber(6, UpDown_OutputVideoWidth, Txt_OutputVideoWidth);
        setNumber(7, UpDown_OutputVideoHeight, Txt_OutputVideoHeight);
        pipeline::SyncFrameSizeCombo(controls, UpDown_OutputVideoWidth, UpDown_OutputVideoHeight,
                                     Combo_OutputFile[1]);
        setNumber(8, UpDown_OutputVideoBitrate, Txt_OutputVideoBitrate);
        // The codec's bounds have changed: the box keeps no value above the new Max.
        BoundNumberBox(Txt_OutputVideoBitrate, UpDown_OutputVideoBitrate);
        // A rate or an aspect ratio in another form selects the item of the same value.
        pipeline::SetComboText(
            pipeline::ItemOfSameValue(cell(4), Combo_OutputFile[2], pipeline::FrameRateFraction),
            Combo_OutputFile[2]);
        pipeline::SetComboText(cell(5), Combo_OutputFile[3]);
        pipeline::SetComboText(
            pipeline::ItemOfSameValue(cell(13), Combo_OutputFile[9], pipeline::AspectRatioFraction),
            Combo_OutputFile[9]);
        pipeline::SetComboText(cell(9), Combo_OutputFile[4]);
        pipeline::SetComboText(cell(10), Combo_OutputFile[5]);
        pipeline::SetComboText(cell(12), Combo_OutputFile[7]);
        pipeline::SetComboText(cell(11), Combo_OutputFile[6]);
        Combo_OutputFile_Click(4);
        HoldUntakenPresetValues(*preset);
    }
    PresetLoading = false;
}

// A number that is not one leaves its up-down as it was, and a combo shows only an item of
// its list: a value not in its form that the panel does not show was not taken.
void frmMain::HoldUntakenPresetValues(const QTreeWidgetItem& preset) {
    using pipeline::PresetNumber;
    const auto value = [&preset](int column) { return QString(preset.text(column)).remove(u'#'); };
    const auto choice = [&value](int column, const QComboBox* combo, auto problemOf) {
        return combo->currentText() == value(column) ? std::nullopt : problemOf(value(column));
    };
    const auto number = [&value](int column, PresetNumber which) {
        return pipeline::PresetNumberProblem(which, value(column));
    };
    const int format = Cmb_OutputFormat->currentIndex();
    const bool video = format >= 0 && format < kVideoFormatCount;
    const std::pair<const QWidget*, std::optional<QString>> checks[] = {
        {Combo_OutputFile[2],
         video ? choice(4, Combo_OutputFile[2], pipeline::FrameRateProblem) : std::nullopt},
        {Combo_OutputFile[3],
         video ? choice(5, Combo_OutputFile[3], pipeline::FileTypeProblem) : std::nullopt},
        {UpDown_OutputVideoWidth, number(6, PresetNumber::Width)},
        {UpDown_OutputVideoHeight, number(7, PresetNumber::Height)},
        {Txt_OutputVideoBitrate, video ? number(8, PresetNumber::Bitrate) : std::nullopt},
    };
    std::vector<std::pair<const QWidget*, QString>> problems;
    for (const auto& [control, problem] : checks) {
        if (problem) {
            problems.emplace_back(control, *problem);
        }
    }
    heldPresetValues_.holdFor(Cmd_OutputPreset->currentText(), std::move(problems));
    if (const QString message = heldPresetValues_.message(); !message.isEmpty()) {
        TellHeldPresetValues(message);
    }
}

// A format whose detail file cannot be read offers no options at all, rather than keep the
// lists of the format chosen before; the user is told once, and a run refuses to start.
void frmMain::DropFormatOptions(const QString& detailsFile) {
    ListView_VideoFormatDetails->clear();
    ListView_AudioFormatDetails->clear();
    for (int i = 0; i <= kLastFormatOption; ++i) {
        const QSignalBlocker quiet(Combo_OutputFile[i]);
        Combo_OutputFile[i]->clear();
    }
    pipeline::SyncFrameSizeCombo(pipeline::OutputControls::FromWindow(this),
                                 UpDown_OutputVideoWidth, UpDown_OutputVideoHeight,
                                 Combo_OutputFile[1]);
    const QString problem = pipeline::DamagedPresetFileMessage(detailsFile);
    if (problem != formatDetailsProblem_) {
        formatDetailsProblem_ = problem;
        TellPresetProblem(problem);
    }
}

void frmMain::CheckPresetList(const QString& presetFile) {
    presetListProblem_.clear();
    if (pipeline::PresetListIsSound(presetFile)) {
        return;
    }
    ListView_Preset->clear();
    presetListProblem_ = pipeline::DamagedPresetFileMessage(presetFile);
    TellPresetProblem(presetListProblem_);
}

bool frmMain::RefusesRunOnPresetData() {
    const QString& problem =
        presetListProblem_.isEmpty() ? formatDetailsProblem_ : presetListProblem_;
    if (!problem.isEmpty()) {
        TellPresetProblem(problem);
        return true;
    }
    const QString held = heldPresetValues_.message();
    if (!held.isEmpty()) {
        TellHeldPresetValues(held);
        return true;
    }
    return false;
}

// ---- option combos -----------------------------------------------------------------------

void frmMain::Combo_OutputFile_Click(int index) {
    if (FormLoading || IsConverting()) {
        return;
    }
    const pipeline::OutputControls controls = pipeline::OutputControls::FromWindow(this);
    try {
        if (index == 0) {
            const QString frameRate = Combo_OutputFile[2]->currentText();
            const QString fileType = Combo_OutputFile[3]->currentText();
            const QString bitrate = Txt_OutputVideoBitrate->text();
            pipeline::ApplyPresetRow(controls, 0,
                                     static_cast<int16_t>(Combo_OutputFile[0]->currentIndex() + 1));
            pipeline::SyncFrameSizeCombo(controls, UpDown_OutputVideoWidth,
                                         UpDown_OutputVideoHeight, Combo_OutputFile[1]);
            pipeline::SetSpinValue(bitrate, UpDown_OutputVideoBitrate, Txt_OutputVideoBitrate);
            pipeline::SetComboText(frameRate, Combo_OutputFile[2]);
            pipeline::SetComboText(fileType, Combo_OutputFile[3]);
            // Setting the same text again raises no change: the new Max is applied here.
            BoundNumberBox(Txt_OutputVideoBitrate, UpDown_OutputVideoBitrate);
            FollowFixedFrameRate();
        } else if (index == 1 && !PresetLoading) {
            // A preset load sets its own width and height; the list's fallback to its first
            // item on the way must not overwrite them.
            const QString size = Combo_OutputFile[1]->currentText().trimmed();
            if (size == QLatin1String("Original")) {
                SetOutputFrameSize(pipeline::Gif().GifWidth, pipeline::Gif().GifHeight);
            } else if (!size.isEmpty() && size != QLatin1String("Custom")) {
                const QStringList parts = size.split(u'x', Qt::KeepEmptyParts, Qt::CaseInsensitive);
                if (parts.size() < 2) {
                    throw pipeline::RunTimeError(pipeline::kErrorSubscript,
                                                 QStringLiteral("Subscript out of range"));
                }
                SetOutputFrameSize(ToSize(parts[0]), ToSize(parts[1]));
            }
            FollowFixedFrameRate();
        } else if (index == 4) {
            const QString codec = Combo_OutputFile[4]->currentText();
            if (codec != QLatin1String("No Audio")) {
                const QString sampleRate = Combo_OutputFile[5]->currentText();
                const QString audioBitrate = Combo_OutputFile[6]->currentText();
                const QString channels = Combo_OutputFile[7]->currentText();
                for (int i = 5; i <= 8; ++i) {
                    Combo_OutputFile[i]->setEnabled(true);
                }
                pipeline::ApplyPresetRow(
                    controls, 1, static_cast<int16_t>(Combo_OutputFile[4]->currentIndex() + 1));
                pipeline::SetComboText(channels, Combo_OutputFile[7]);
                pipeline::SetComboText(sampleRate, Combo_OutputFile[5]);
                pipeline::SetComboText(audioBitrate, Combo_OutputFile[6]);
                const bool pcm = codec == QLatin1String("PCM big-endian") ||
                                 codec == QLatin1String("PCM little-endian");
                lbl_OutputFileTitle[kPcmSizeTitle]->setVisible(pcm);
                Combo_OutputFile[8]->setVisible(pcm);
            }
            if (codec == QLatin1String("No Audio") || !Combo_OutputFile[4]->isEnabled()) {
                for (int i = 5; i <= 8; ++i) {
                    Combo_OutputFile[i]->setEnabled(false);
                }
            }
        } else if (index == 5 || index == 7 || index == 8) {
            pipeline::FillAudioBitrateList(Combo_OutputFile[4]->currentText(),
                                           Combo_OutputFile[5]->currentText(), Combo_OutputFile[6],
                                           Combo_OutputFile[7]->currentText(),
                                           Combo_OutputFile[8]->currentText());
        }
    } catch (const pipeline::RunTimeError& error) {
        shell::ShowMessage(error.description(), shell::kStyleCritical, QString());
        return;
    }
    WriteBackOptions();
}

void frmMain::FollowFixedFrameRate() {
    pipeline::ShowFixedFrameRate(Combo_OutputFile[0]->currentText(),
                                 UpDown_OutputVideoWidth->value(),
                                 UpDown_OutputVideoHeight->value(), Combo_OutputFile[2]);
}

// An edit under a named preset moves the preset list to the format's custom entry without
// reloading it; the custom row takes the current options.
void frmMain::WriteBackOptions() {
    if (Cmd_OutputPreset->currentIndex() != 0 && !PresetLoading) {
        SyncPresetRow(static_cast<int16_t>(Cmd_OutputPreset->currentData().toInt()));
        PresetLoading = true;
        Cmd_OutputPreset->setCurrentIndex(0);
        PresetLoading = false;
    }
    if (Cmd_OutputPreset->currentIndex() == 0) {
        SyncPresetRow(static_cast<int16_t>(Cmd_OutputPreset->itemData(0).toInt()));
    }
}

void frmMain::SyncPresetRow(int16_t row) {
    if (PresetLoading || row < 1) {
        return;
    }
    QTreeWidgetItem* preset = ListView_Preset->topLevelItem(row - 1);
    if (preset == nullptr || !preset->text(0).contains(QLatin1String("%To")) ||
        Combo_OutputFile[7]->currentText().trimmed().isEmpty()) {
        return;
    }
    const std::pair<int, QString> cells[] = {
        {3, Combo_OutputFile[0]->currentText()},  {4, Combo_OutputFile[2]->currentText()},
        {5, Combo_OutputFile[3]->currentText()},  {6, Txt_OutputVideoWidth->text()},
        {7, Txt_OutputVideoHeight->text()},       {8, Txt_OutputVideoBitrate->text()},
        {9, Combo_OutputFile[4]->currentText()},  {10, Combo_OutputFile[5]->currentText()},
        {11, Combo_OutputFile[6]->currentText()}, {12, Combo_OutputFile[7]->currentText()},
        {13, Combo_OutputFile[9]->currentText()},
    };
    for (const auto& [column, text] : cells) {
        const QString value = text.trimmed();
        const bool locked = preset->text(column).startsWith(u'#');
        preset->setText(column, locked ? u'#' + value : value);
    }
}

// ---- number boxes ------------------------------------------------------------------------

// A box never holds more than its up-down's Max; a text that is not a whole number counts
// as more. A number still being typed (nothing yet, or its minus sign) stays as it is, so
// that erasing a number to type another keeps what is typed next.
void frmMain::BoundNumberBox(QLineEdit* box, shell::UpDown* upDown) {
    if (shell::IsUnfinishedNumber(box->text())) {
        return;
    }
    const std::optional<int32_t> value = shell::ToInteger32(box->text());
    if (!value || *value > upDown->maximum()) {
        box->setText(QString::number(upDown->maximum()));
    }
}

// A box left without a number takes back its up-down's, the last number it held.
void frmMain::NumberBoxLostFocus(QLineEdit* box, shell::UpDown* upDown) {
    if (shell::IsUnfinishedNumber(box->text())) {
        box->setText(QString::number(upDown->value()));
        return;
    }
    const std::optional<int32_t> value = shell::ToInteger32(box->text());
    if (value) {
        upDown->setValue(*value);
    }
    if (!value || *value > upDown->maximum()) {
        box->setText(QString::number(upDown->maximum()));
    }
}

// A click on Convert Now does not always take the focus from a box being edited (a click
// from the keyboard or from another program): the box is taken as leaving it takes it, so
// that the run uses the number the box shows.
void frmMain::TakeEditedNumberBoxes() {
    const struct {
        QLineEdit* box;
        const shell::UpDown* upDown;
        void (frmMain::*lostFocus)();
    } boxes[] = {
        {Txt_OutputVideoBitrate, UpDown_OutputVideoBitrate,
         &frmMain::Txt_OutputVideoBitrate_LostFocus},
        {Txt_OutputVideoWidth, UpDown_OutputVideoWidth, &frmMain::Txt_OutputVideoWidth_LostFocus},
        {Txt_OutputVideoHeight, UpDown_OutputVideoHeight,
         &frmMain::Txt_OutputVideoHeight_LostFocus},
    };
    for (const auto& [box, upDown, lostFocus] : boxes) {
        if (box->text() != QString::number(upDown->value())) {
            (this->*lostFocus)();
        }
    }
}

void frmMain::Txt_OutputVideoBitrate_Change() {
    BoundNumberBox(Txt_OutputVideoBitrate, UpDown_OutputVideoBitrate);
    WriteBackOptions();
}

void frmMain::Txt_OutputVideoWidth_Change() {
    BoundNumberBox(Txt_OutputVideoWidth, UpDown_OutputVideoWidth);
}

void frmMain::Txt_OutputVideoHeight_Change() {
    BoundNumberBox(Txt_OutputVideoHeight, UpDown_OutputVideoHeight);
}

void frmMain::Txt_OutputVideoBitrate_LostFocus() {
    NumberBoxLostFocus(Txt_OutputVideoBitrate, UpDown_OutputVideoBitrate);
}

void frmMain::Txt_OutputVideoWidth_LostFocus() {
    NumberBoxLostFocus(Txt_OutputVideoWidth, UpDown_OutputVideoWidth);
    UpDown_OutputVideoWidth_Change();
}

void frmMain::Txt_OutputVideoHeight_LostFocus() {
    NumberBoxLostFocus(Txt_OutputVideoHeight, UpDown_OutputVideoHeight);
    UpDown_OutputVideoHeight_Change();
}

// Both numbers first, then the size list follows them once: a list without "Custom" that
// followed the new width beside the old height would fall back to its first item, whose own
// size would then overwrite the one chosen.
void frmMain::SetOutputFrameSize(int32_t width, int32_t height) {
    {
        const QSignalBlocker quietWidth(UpDown_OutputVideoWidth);
        const QSignalBlocker quietHeight(UpDown_OutputVideoHeight);
        UpDown_OutputVideoWidth->setValue(width);
        UpDown_OutputVideoHeight->setValue(height);
    }
    UpDown_OutputVideoWidth_Change();
}

void frmMain::UpDown_OutputVideoWidth_Change() {
    pipeline::SyncFrameSizeCombo(pipeline::OutputControls::FromWindow(this),
                                 UpDown_OutputVideoWidth, UpDown_OutputVideoHeight,
                                 Combo_OutputFile[1]);
}

void frmMain::UpDown_OutputVideoHeight_Change() {
    UpDown_OutputVideoWidth_Change();
}

// ---- output folder -----------------------------------------------------------------------

void frmMain::Txt_OutputPath_LostFocus() {
    const QString text = Txt_OutputPath->text();
    if (!text.trimmed().isEmpty() && !text.endsWith(u'/')) {
        Txt_OutputPath->setText(text + u'/');
    }
}

void frmMain::Cmd_OutputFolder_Click() {
    CloseHint(PopupControl_Tag);
    const QString chosen = shell::Dialogs().getExistingDirectory(
        this, QStringLiteral("Output Folder"), Txt_OutputPath->text());
    QCoreApplication::processEvents();
    if (chosen.isEmpty()) {
        return;  // cancelled: the box and the stored folder stay as they were
    }
    Txt_OutputPath->setText(pipeline::WithSeparator(chosen));
    shell::WriteSetting(QStringLiteral("OutputPath"), Txt_OutputPath->text());
}

void frmMain::Cmd_OpenFolder_Click() {
    CloseHint(PopupControl_Tag);
    shell::OpenFolder(Txt_OutputPath->text(), false, false);
}

}  // namespace mainwindow
