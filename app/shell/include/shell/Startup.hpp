// The program's start: the application object, the product constants, the folders and the
// main window.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace shell {

using MainWindowFactory = std::function<QWidget*()>;

// Runs the program: starts it with the executable's folder, runs the event loop and
// returns the exit code (1 when the start failed).
int RunMain(int argc, char** argv, const MainWindowFactory& createMainWindow);

// The start steps, in order: common controls, product constants, one pass of pending
// events, the folders of programFolder, then the main window made by the factory and
// shown. Returns the window (the caller owns it); nullptr after the start-failure message
// when a step failed, or without a message when the factory made no window (a window
// whose load failed has told the user why).
QWidget* StartProgram(const QString& programFolder, const MainWindowFactory& createMainWindow);

// Nothing to prepare on this platform; kept as the first start step.
void InitCommonControlClasses();

// The start-failure message, shown as a standard critical message box titled "Sorry!".
void ShowStartFailure();

}  // namespace shell
