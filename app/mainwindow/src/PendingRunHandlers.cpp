// Stand-ins until the preview and conversion handlers land.
#include "mainwindow/RunState.hpp"
#include "mainwindow/frmMain.hpp"

namespace mainwindow {

bool AbortRequested = false;

void frmMain::OpenGIF(const QString&) {}

}  // namespace mainwindow
