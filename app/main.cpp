// Plumrose: turns animated GIF files into videos and image sequences.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setObjectName("frmMain");
    window.setWindowTitle(QStringLiteral("Plumrose"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
