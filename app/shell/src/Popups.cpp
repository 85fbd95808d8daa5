/*
 * Shows the two startup popups. The splash artwork is copied from a resource to a file in the
 * temporary folder, loaded into the popup from there, centred on the primary screen and then
 * deleted. The getting-started tag is loaded from the skin folder and placed relative to the main
 * window's frame.
 */
#include "shell/Popups.hpp"

#include "shell/Folders.hpp"
#include "shell/PopupControl.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace shell {

namespace {

const char kSplashResource[] = ":/plumrose/splash.png";

// Copies the splash artwork to the file; false when it cannot be written whole.
bool WriteSplashFile(const QString& path) {
    QFile artwork(QString::fromLatin1(kSplashResource));
    if (!artwork.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = artwork.readAll();
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

}  // namespace

void ShowSplash(PopupControl& popup) {
    if (Folders().TempFolder.isEmpty()) {
        return;  // no private temporary folder to write to
    }
    // The file name is appended to TempFolder with no separator added.
    const QString path = Folders().TempFolder + QStringLiteral("tmp0001.png");
    const bool written = WriteSplashFile(path);
    QCoreApplication::processEvents();
    if (written && popup.loadImage(path)) {
        popup.setDisplayTime(kPopupDisplayTimeMs);
        popup.setPopupSize(QSize(kSplashWidth, kSplashHeight));
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a primary screen the size is empty, so the splash is centred on the point (0,
        // 0).
        const QSize area = screen != nullptr ? screen->size() : QSize();
        // The corner is the screen centre plus half the splash size, which centres the popup. On
        // 1920x1080 with a 400x300 splash, the corner is (1160, 690) and the top-left is (760,
        // 390).
        popup.setBottomRight(
            QPoint(area.width() / 2 + kSplashWidth / 2, area.height() / 2 + kSplashHeight / 2));
        QCoreApplication::processEvents();
        popup.showPopup();
    }
    // Removed whether or not it was shown, because loadImage has already read the image into
    // memory.
    QFile::remove(path);
}

void ShowGettingStartedTag(PopupControl& popup, const QWidget& mainWindow) {
    if (!popup.loadImage(Folders().SkinFolder + QStringLiteral("img_tag_gettingstarted.png"))) {
        return;
    }
    popup.setDisplayTime(kPopupDisplayTimeMs);
    popup.setPopupSize(QSize(kTagWidth, kTagHeight));
    const QPoint corner = mainWindow.frameGeometry().topLeft();
    // The tag's top-left lands 80 pixels right of and 125 pixels below the main window frame's
    // top-left corner.
    popup.setBottomRight(corner + QPoint(kTagWidth + 80, kTagHeight + 125));
    popup.showPopup();
}

}  // namespace shell
