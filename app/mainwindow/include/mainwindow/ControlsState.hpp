// The switch that enables, disables, shows and hides the main window's controls and menu
// entries as the window moves between its states.
#pragma once

#include <cstdint>

namespace mainwindow {

class frmMain;

enum ControlsMode : int32_t {
    kModeLoaded = 0,         // a GIF is open: the controls follow the flag
    kModeConverting = 1,     // a conversion runs: only Stop stays usable
    kModeNothingLoaded = 2,  // no GIF open
};

// Sets every control of the state table for the mode, in the table's order, then repaints
// the form. `enabled` matters only in mode 0. Any other mode changes nothing.
void SetControlsState(frmMain& form, int32_t mode, bool enabled);

}  // namespace mainwindow
