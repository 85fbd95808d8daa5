// Builds the main window's controls and their layout, as a form designer would.
#pragma once

namespace mainwindow {

class frmMain;

// Creates every control of the form with its name, places the visible ones and leaves the
// helpers hidden; sets no icons and fills no lists (the set-up routines do).
void BuildMainForm(frmMain& form);

}  // namespace mainwindow
