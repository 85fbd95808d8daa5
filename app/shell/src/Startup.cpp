#include "shell/Startup.hpp"

#include "shell/CommandLine.hpp"
#include "shell/Folders.hpp"
#include "shell/FormStyle.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/TerminationSignals.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

namespace shell {

namespace {

int& NoWindowExitCode() {
    static int code = 1;
    return code;
}

}  // namespace

void SetNoWindowExitCode(int code) {
    NoWindowExitCode() = code;
}

void InitCommonControlClasses() {}

void ShowStartFailure() {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Sorry!"),
                    QStringLiteral("Missing or corrupted resource files.\n"
                                   "Please re-install the program to solve this problem."),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("StartFailure"));
    box.exec();
}

QWidget* StartProgram(const QString& programFolder, const MainWindowFactory& createMainWindow) {
    try {
        InitCommonControlClasses();
        LoadAppConstants();
        QCoreApplication::processEvents();
        // The look is set before anything can show a message, so the start's own messages
        // wear it too; the window's load sets it again from the folders it was given.
        ApplySkinStyle(SkinFolderOf(programFolder));
        InitFolders(programFolder);
        if (!createMainWindow) {
            throw std::runtime_error("no main window");
        }
        // A window whose load failed has told the user why; the program just ends.
        QWidget* window = createMainWindow();
        if (window != nullptr) {
            window->show();
        }
        return window;
    } catch (const std::exception&) {
        ShowStartFailure();
        return nullptr;
    }
}

int RunMain(int argc, char** argv, const MainWindowFactory& createMainWindow) {
    // A signal during the start waits for the window, which it closes once the window is up.
    TakeTerminationSignals();
    // Every argument is the program's own: a relative file named like a toolkit option
    // (-style=fusion.gif) would be taken and removed by the toolkit, so it sees only the
    // program path.
    KeepProcessArguments(argc, argv);
    int toolkitArgc = std::min(argc, 1);
    QApplication app(toolkitArgc, argv);
    const std::unique_ptr<QWidget> window(
        StartProgram(QCoreApplication::applicationDirPath(), createMainWindow));
    if (window == nullptr) {
        return NoWindowExitCode();
    }
    CloseOnTerminationSignals(*window);
    return QApplication::exec();
}

}  // namespace shell
