// The program's main window: the preview player, the frame range, the effects panel, the
// output settings and the convert button, plus the objects it hosts (the image controls,
// the codec and the video encoder). Every control carries its name as objectName; element i
// of a control array is "Name_i".
#pragma once

#include <QWidget>

#include <QPoint>

#include <array>
#include <cstdint>
#include <memory>

#include "mainwindow/HeldPresetValues.hpp"
#include "mainwindow/HostedObjects.hpp"
#include "mainwindow/RunState.hpp"
#include "pipeline/RunFolder.hpp"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {
class MainWindowPort;
class PopupControl;
class UpDown;
}  // namespace shell

namespace mainwindow {

inline constexpr int kOutputOptionCount = 10;     // Combo_OutputFile_0 .. _9
inline constexpr int kOutputTitleTableSize = 20;  // lbl_OutputFileTitle_0 .. _19, with gaps
inline constexpr int kEffectButtonCount = 4;      // Cmd_Effects_0 .. _3
inline constexpr int kMenuItemCount = 6;          // mnuMenu_0 .. _5, separators included

// Raised while a preset is loaded into the output panel: the preset list's click and the
// write-back into the custom preset row then do nothing.
extern bool PresetLoading;

class frmMain : public QWidget, public HostedEventHandler {
  public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's load: reads the command line and hands it to a running instance (then
    // returns false with HandedOverToRunningInstance set), starts the update check, creates
    // the hosted objects, shows the splash, applies the skin, sets up the controls, fills
    // the preset list, selects the first output format, switches to the nothing-loaded state
    // and removes what runs that are over left in the temporary folder. False (after a
    // message) when a step fails; the program then ends.
    bool Form_Load();

    HostedObjects& hosted() { return hosted_; }
    // The window's conversion run: whether one is under way, its stop request, its video.
    RunState& runState() { return runState_; }

    // ---- events of the hosted encoder and logger ----------------------------------------
    void FFEncoder1_Progress(int32_t frames, int64_t done, int64_t total) override;
    void FFEncoder1_Status(int32_t code, int32_t frames, bool isError,
                           const QString& message) override;
    void FFLogger1_Log(int32_t level, const QString& source, const QString& text) override;

    // ---- the header: open, recommend, menu ----------------------------------------------
    QPushButton* Cmd_OpenGif = nullptr;
    std::array<QToolButton*, 2> Cmd_Recommend{};
    QToolButton* Cmd_Menu = nullptr;
    QMenu* mnuMenus = nullptr;
    // "Help", separator, "Corvalent Home Page", "Check for Updates...", separator, "About..."
    std::array<QAction*, kMenuItemCount> mnuMenu{};

    // ---- preview and player ------------------------------------------------------------
    QWidget* ImageView1Placeholder = nullptr;  // objectName "ImageView1": hosts the view control
    QLabel* Pic_DragDrop = nullptr;
    QSlider* Scroll_Player = nullptr;
    std::array<QToolButton*, 2> Cmd_PlayerPanel{};  // Play over Stop, in one place
    QLabel* lbl_PlayTime = nullptr;

    // ---- trim ------------------------------------------------------------------------------
    QComboBox* Cmb_Trim = nullptr;
    shell::UpDown* SpinBegin = nullptr;
    QLineEdit* Txt_BeginFrame = nullptr;
    shell::UpDown* SpinEnd = nullptr;
    QLineEdit* Txt_EndFrame = nullptr;
    QLabel* lbl_TrimTotal = nullptr;

    // ---- effects --------------------------------------------------------------------------
    std::array<QToolButton*, 9> ButtonIcon{};
    std::array<QSlider*, 9> Slider_EffectValue{};
    std::array<QLabel*, 9> lbl_EffectValue{};
    std::array<QToolButton*, 9> Cmd_ResetVol{};
    // "Reset All", then the checkable "Invert", "Flip V", "Flip H".
    std::array<QToolButton*, kEffectButtonCount> Cmd_Effects{};

    // ---- output settings -------------------------------------------------------------------
    QTabWidget* TabControl1 = nullptr;
    QComboBox* Cmb_OutputFormat = nullptr;
    QComboBox* Cmd_OutputPreset = nullptr;  // the preset list
    std::array<QComboBox*, kOutputOptionCount> Combo_OutputFile{};
    // Null where the array has no label.
    std::array<QLabel*, kOutputTitleTableSize> lbl_OutputFileTitle{};
    QLineEdit* Txt_OutputVideoWidth = nullptr;
    shell::UpDown* UpDown_OutputVideoWidth = nullptr;
    QLineEdit* Txt_OutputVideoHeight = nullptr;
    shell::UpDown* UpDown_OutputVideoHeight = nullptr;
    QLineEdit* Txt_OutputVideoBitrate = nullptr;
    shell::UpDown* UpDown_OutputVideoBitrate = nullptr;
    QLineEdit* Txt_OutputPath = nullptr;
    QPushButton* Cmd_OutputFolder = nullptr;
    QToolButton* Cmd_OpenFolder = nullptr;

    // ---- conversion ------------------------------------------------------------------------
    QProgressBar* ProgressBar = nullptr;
    QPushButton* Cmd_Convert = nullptr;

    // ---- hidden helpers -----------------------------------------------------------------
    QTreeWidget* ListView_Preset = nullptr;
    QTreeWidget* ListView_VideoFormatDetails = nullptr;
    QTreeWidget* ListView_AudioFormatDetails = nullptr;
    shell::PopupControl* PopupControl_Splash = nullptr;
    shell::PopupControl* PopupControl_Tag = nullptr;
    QLineEdit* TxtCommand_Temp = nullptr;
    QLineEdit* TxtCommand_FirstTime = nullptr;
    QLineEdit* TxtCommand_LoadingTime = nullptr;
    QLineEdit* Text1 = nullptr;
    QListWidget* List_DragDrop = nullptr;
    QListWidget* List_DragTotalFile = nullptr;

    // ---- timers (all stopped until the handlers start them) --------------------------------
    QTimer* Timer_StartUp = nullptr;        // 300 ms, once
    QTimer* Timer_Tags = nullptr;           // 200 ms, once
    QTimer* Timer_CheckMoveForm = nullptr;  // 50 ms
    QTimer* Timer_Player = nullptr;         // 10 ms

    // ==== the window at work: preview, conversion run, output panel ======================
    // Handlers of frmMain. Code that sets a widget's value never relies on Qt's signal to
    // reach a handler: it sets the value with the widget's signals blocked and calls the
    // handler itself where the window's logic wants it to run, so every handler runs once per
    // action. The widgets' signals reach the handlers only for the user's own changes, except
    // in the output panel, whose cascades run on the signals (see OutputPanelHandlers.cpp).

    // ---- preview, trim and effects (PreviewHandlers.cpp) --------------------------------
    // Opens a GIF file into the window: counts and shows it, resets the trim range, the output
    // size and the effects. A file that cannot be opened leaves the window as it was.
    void OpenGIF(const QString& path);
    void Cmd_OpenGif_Click();
    void Cmb_Trim_Click();
    void UpdateTrimRange();
    void Cmd_PlayerPanel_Click(int index);  // 0 Play, 1 Stop (and rewind)
    void Timer_Player_Timer();
    void Scroll_Player_Scroll();
    void Scroll_Player_Change();
    void Slider_EffectValue_Change(int index);
    void Cmd_ResetVol_Click(int index);
    void Cmd_Effects_Click(int index);  // 0 Reset All, 1 Invert, 2 Flip V, 3 Flip H
    bool ResettingAllEffects = false;

    // ---- conversion run (ConversionRun.cpp) ---------------------------------------------
    // Starts a run ("Convert Now") or stops the running one (" Stop").
    void Cmd_Convert_Click();
    // True while a run is under way: from the Convert Now click until the run has ended.
    bool IsConverting() const;

    // ---- output settings panel (OutputPanelHandlers.cpp) --------------------------------
    void Cmb_OutputFormat_Click();
    void Cmd_OutputPreset_Click();
    void Combo_OutputFile_Click(int index);
    void SyncPresetRow(int16_t row);
    void Txt_OutputVideoBitrate_Change();
    void Txt_OutputVideoWidth_Change();
    void Txt_OutputVideoHeight_Change();
    void Txt_OutputVideoBitrate_LostFocus();
    void Txt_OutputVideoWidth_LostFocus();
    void Txt_OutputVideoHeight_LostFocus();
    void UpDown_OutputVideoWidth_Change();
    void UpDown_OutputVideoHeight_Change();
    void Txt_OutputPath_LostFocus();
    void Cmd_OutputFolder_Click();
    void Cmd_OpenFolder_Click();
    // Set by the window's load while it sets up the lists and reads "preset.xml": the option
    // combos' clicks then do nothing.
    bool FormLoading = false;

    // ---- window lifecycle: load, timers, menu, hand-over, drops, unload ----------------
    // Set by the load when another instance was running and took this start's file: the
    // window is then never shown and the program ends with exit code 0.
    bool HandedOverToRunningInstance = false;

    void Timer_StartUp_Timer();
    void Timer_Tags_Timer();
    void Timer_CheckMoveForm_Timer();
    void PopupControl_Tag_StateChanged();
    void Cmd_Menu_Click();
    void mnuMenu_Click(int index);
    void Cmd_Recommend_Click(int index);
    void TxtCommand_Temp_Change();
    void AppendDebugText(const QString& text);
    // Stops the hosted encoder, decoder and logger, removes the stopped run's unfinished video
    // and what runs that are over left in the temporary folder, closes the other windows and
    // ends the event loop with exit code 0. Runs once.
    void Form_Unload();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Hands the hosted objects and the frame caption to the frame pipeline.
    void ConnectPipeline();
    void ConnectPreviewHandlers();
    void ConnectRunHandlers();
    void ConnectOutputPanelHandlers();
    void DisconnectHandlers();
    void SetTrimTotal(int32_t count);
    void FollowTrimBounds();
    void WriteBackOptions();
    // A codec that writes its own rate for the frame size gets that rate shown.
    void FollowFixedFrameRate();
    // Sets the width and height up-downs to a size of the size list, then the list follows.
    void SetOutputFrameSize(int32_t width, int32_t height);
    void DropFormatOptions(const QString& detailsFile);
    // Tells and holds the preset's values that are not in their form and that the panel
    // therefore did not take.
    void HoldUntakenPresetValues(const QTreeWidgetItem& preset);
    // Lets go of a held preset value once the person sets its option.
    void ConnectHeldPresetValueDrops();
    // Empties the preset table, with a message naming the file, when "preset.xml" is missing
    // or damaged.
    void CheckPresetList(const QString& presetFile);
    // True, after telling the user, while the preset data the options come from is missing
    // or damaged, or a value of the chosen preset is held: a run would use another format's
    // or preset's settings, or none.
    bool RefusesRunOnPresetData();
    // True, after telling the user, when a value of a video run's options does not fit its
    // form: the run would pass it to the encoder.
    bool RefusesRunOnVideoOptions();
    // True, after telling the user, when an image sequence into the output folder would
    // write one of its files over the GIF it converts.
    bool RefusesSequenceOverGif();
    void BoundNumberBox(QLineEdit* box, shell::UpDown* upDown);
    void NumberBoxLostFocus(QLineEdit* box, shell::UpDown* upDown);
    // Each number box whose text is not its up-down's number is taken as if it lost the focus.
    void TakeEditedNumberBoxes();
    // `done` frames of the run's range; the text says 100% only once nothing is left to do.
    void ShowRunProgress(int32_t done, bool workLeft);
    // Makes the run folder of the video run about to write its first frame.
    void MakeRunFolder();
    // Removes the run's folder with its frame bitmaps and lets go of the run's GIF.
    void ReleaseRun();
    // Starts the encoding of the run's `frames` bitmaps once the first is written; it follows
    // the others as they are written. False after telling the user why not.
    bool StartEncoder(int32_t frames);
    // Once the frames are done: lets the encoding finish and waits for it, or, when the run
    // is ending early, drops it.
    void FinishEncoder(int32_t frames);
    // Opens the run's `frames` bitmaps, still being written, as the encoder's input: the
    // handle, or -1 after telling the user why not.
    LONG OpenRunFrames(int32_t frames);
    // True when none of the run's `frames` bitmaps is missing; else tells the user.
    bool RunFramesComplete(int32_t frames);
    void EndRun(bool offerCompletion);
    void StopRun();
    // Moves the run to `phase` and shows it on the Convert button: " Stop" while Stop can end
    // the run, else "Convert Now".
    void EnterRunPhase(RunState::Phase phase);

  private:
    void ConnectLifecycleHandlers();
    // Load steps: false when this start ends because another instance runs.
    bool TakeCommandLine();
    // A later instance's path: held while the start-up runs, else put in the hand-over box.
    void TakeHandOver(const QString& text);
    void OpenHeldHandOvers();
    void StartUpdateCheck();
    void TakeUpdateAnswer(bool updateAvailable);
    void ShowUpdateNoticeWhenIdle();
    void SetEncoderDefaults();
    void WaitWithSplash();
    void ResetGifGlobals();
    void StopHostedEncoder();
    void CloseOtherWindows();

    HostedObjects hosted_;
    // What the shell's opener, hand-over and drop services use of this window.
    std::unique_ptr<shell::MainWindowPort> port_;
    // Where the window was when the hint was shown; the hint closes once it moves.
    QPoint hintWindowPosition_;
    bool startUpTimerRan_ = false;
    // Hand-overs that came before the start-up timer had run: the load's later steps would
    // undo their opening, and the command line's own file is opened first.
    bool holdingHandOvers_ = true;
    QStringList heldHandOvers_;
    // The message about a missing or damaged "preset.xml", and about the chosen format's
    // detail file; empty while the file is sound.
    QString presetListProblem_;
    QString formatDetailsProblem_;
    HeldPresetValues heldPresetValues_;
    bool unloaded_ = false;
    // The run's own folder below Temp (video runs), which notes the unfinished file its
    // encoding writes; nothing is held between runs.
    pipeline::RunFolder runFolder_;
    RunState runState_;
};

// Makes the main window and runs its load; null when the load failed (the user has been
// told why). The caller shows the window and owns it.
QWidget* CreateMainWindow();

}  // namespace mainwindow
