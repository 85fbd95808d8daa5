/*
 * Enables, disables, shows or hides the main window's controls for a mode. Each control or control
 * group is paired with a Row that names one Setting per mode. StateSwitch picks the Setting for
 * the mode it was given, and Flag stands for the enabled value passed in. A mode outside the three
 * leaves every control as it is, and the window is repainted at the end.
 */
#include "mainwindow/ControlsState.hpp"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "mainwindow/frmMain.hpp"
#include "shell/UpDown.hpp"

namespace mainwindow {

namespace {

// What one mode does to one control.
enum class Setting { Leave, On, Off, Flag, Shown, Hidden };

// A row of the state table: the setting for modes 1 (converting), 2 (nothing loaded) and 0
// (loaded), in the table's column order.
struct Row {
    Setting converting;
    Setting nothingLoaded;
    Setting loaded;
};

// For example, with kOffOnFlag, converting disables the control, nothing loaded enables it, and
// loaded with enabled false disables it.
constexpr Row kOffOnFlag{Setting::Off, Setting::On, Setting::Flag};
constexpr Row kOffOffFlag{Setting::Off, Setting::Off, Setting::Flag};
constexpr Row kMenuEntry{Setting::Off, Setting::On, Setting::On};
// During a run the button is left as it is, so it stays usable as the Stop button that the run
// shows on it.
constexpr Row kConvertButton{Setting::Leave, Setting::Off, Setting::Flag};
// With nothing loaded the reset button is hidden rather than disabled; in the other modes only its
// enabled state changes.
constexpr Row kResetButton{Setting::Off, Setting::Hidden, Setting::Flag};
// Only the bar's visibility changes, in every mode; its enabled state is never touched.
constexpr Row kProgressBar{Setting::Shown, Setting::Hidden, Setting::Hidden};

class StateSwitch {
  public:
    StateSwitch(int32_t mode, bool flag) : mode_(mode), flag_(flag) {}

    // Works for QAction and widget pointers alike, since both take setEnabled and setVisible.
    template <class Control>
    void set(Control* control, const Row& row) const {
        if (control == nullptr) {
            return;  // a missing control is skipped, the next row still runs
        }
        switch (settingFor(row)) {
            case Setting::Leave:
                break;
            case Setting::On:
                control->setEnabled(true);
                break;
            case Setting::Off:
                control->setEnabled(false);
                break;
            case Setting::Flag:
                control->setEnabled(flag_);
                break;
            case Setting::Shown:
                control->setVisible(true);
                break;
            case Setting::Hidden:
                control->setVisible(false);
                break;
        }
    }

    template <class Array>
    void setAll(const Array& controls, const Row& row) const {
        for (auto* control : controls) {
            set(control, row);
        }
    }

  private:
    // The mode picks the column of the row; any other mode yields Leave.
    Setting settingFor(const Row& row) const {
        switch (mode_) {
            case kModeConverting:
                return row.converting;
            case kModeNothingLoaded:
                return row.nothingLoaded;
            case kModeLoaded:
                return row.loaded;
            default:
                return Setting::Leave;
        }
    }

    int32_t mode_;
    bool flag_;
};

}  // namespace

void SetControlsState(frmMain& f, int32_t mode, bool enabled) {
    const StateSwitch state(mode, enabled);
    for (QAction* entry : f.mnuMenu) {
        // Separators are passed over, so their state never changes.
        if (entry != nullptr && !entry->isSeparator()) {
            state.set(entry, kMenuEntry);
        }
    }
    state.set(f.Cmd_OpenGif, kOffOnFlag);
    state.set(f.Cmd_Convert, kConvertButton);
    state.set(f.Scroll_Player, kOffOffFlag);
    state.setAll(f.Cmd_PlayerPanel, kOffOffFlag);
    // Sliders and reset buttons are paired by index, and the slider count bounds both arrays.
    for (size_t i = 0; i < f.Slider_EffectValue.size(); ++i) {
        state.set(f.Slider_EffectValue[i], kOffOffFlag);
        state.set(f.Cmd_ResetVol[i], kResetButton);
    }
    state.setAll(f.Cmd_Effects, kOffOffFlag);
    state.set(f.ProgressBar, kProgressBar);
    state.setAll(f.lbl_OutputFileTitle, kOffOnFlag);
    state.setAll(f.Combo_OutputFile, kOffOnFlag);
    state.set(f.Txt_OutputVideoBitrate, kOffOnFlag);
    state.set(f.UpDown_OutputVideoBitrate, kOffOnFlag);
    state.set(f.Txt_OutputPath, kOffOnFlag);
    state.set(f.Cmd_OutputFolder, kOffOnFlag);
    state.set(f.Cmd_OpenFolder, kOffOnFlag);
    state.set(f.Txt_OutputVideoWidth, kOffOnFlag);
    state.set(f.Txt_OutputVideoHeight, kOffOnFlag);
    state.set(f.UpDown_OutputVideoWidth, kOffOnFlag);
    state.set(f.UpDown_OutputVideoHeight, kOffOnFlag);
    state.set(f.Cmb_Trim, kOffOnFlag);
    state.set(f.Cmb_OutputFormat, kOffOnFlag);
    state.set(f.Cmd_OutputPreset, kOffOnFlag);
    state.set(f.Txt_BeginFrame, kOffOnFlag);
    state.set(f.Txt_EndFrame, kOffOnFlag);
    state.set(f.SpinBegin, kOffOnFlag);
    state.set(f.SpinEnd, kOffOnFlag);
    state.set(f.lbl_TrimTotal, kOffOnFlag);
    // repaint paints at once instead of waiting for the event loop, which a run lets through only
    // between frames.
    f.repaint();
}

}  // namespace mainwindow
