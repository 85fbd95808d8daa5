// Program-wide state of the main window's work, shared with the shell's services.
#pragma once

#include <QString>

namespace mainwindow {

// Set by Stop and by every failure inside a conversion run; cleared when a run starts.
extern bool AbortRequested;
// The video file written by the last run, under the name it took in the end; empty when the
// run wrote none (an image-sequence run, a stopped or failed video run).
extern QString LastOutputFile;
// Raised while a preset is loaded into the output panel: the preset list's click and the
// write-back into the custom preset row then do nothing.
extern bool PresetLoading;

}  // namespace mainwindow
