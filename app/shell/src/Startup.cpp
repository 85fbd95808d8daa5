#include "shell/Startup.hpp"

#include "shell/Folders.hpp"
#include "shell/ProductConstants.hpp"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <exception>
#include <memory>
#include <stdexcept>

namespace shell {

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
    QApplication app(argc, argv);
    const std::unique_ptr<QWidget> window(
        StartProgram(QCoreApplication::applicationDirPath(), createMainWindow));
    if (window == nullptr) {
        return 1;
    }
    return QApplication::exec();
}

}  // namespace shell
