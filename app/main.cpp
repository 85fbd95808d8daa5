// Plumrose: turns animated GIF files into videos and image sequences.
#include "shell/Startup.hpp"

#include <QMainWindow>

int main(int argc, char* argv[]) {
    return shell::RunMain(argc, argv, [] {
        auto* window = new QMainWindow;
        window->setObjectName(QStringLiteral("frmMain"));
        window->setWindowTitle(QStringLiteral("Plumrose"));
        window->resize(800, 600);
        return window;
    });
}
