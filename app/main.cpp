// Plumrose: turns animated GIF files into videos and image sequences.
#include "mainwindow/frmMain.hpp"
#include "shell/Startup.hpp"

int main(int argc, char* argv[]) {
    return shell::RunMain(argc, argv, [] { return mainwindow::CreateMainWindow(); });
}
