/*
 * Routes desktop actions through a replaceable DesktopLauncher kept in a seam, so another launcher
 * can take over. The default launcher hands addresses to QDesktopServices and starts programs
 * detached with QProcess. OpenFolder can offer to create a missing folder, then opens the folder
 * or its parent. ShellOpen starts only an existing executable file.
 */
#include "shell/Desktop.hpp"

#include "shell/Folders.hpp"
#include "shell/Messages.hpp"

#include "Seam.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace shell {

namespace {

Seam<DesktopLauncher>& DesktopSeam() {
    static Seam<DesktopLauncher> seam;
    return seam;
}

void OpenFolderItself(const QString& folder) {
    // Only an existing folder is opened, so a missing folder the user declined to create opens
    // nothing.
    if (QFileInfo(folder).isDir()) {
        Desktop().openUrl(QUrl::fromLocalFile(QDir::cleanPath(folder)));
    }
}

}  // namespace

bool DesktopLauncher::openUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool DesktopLauncher::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

DesktopLauncher& Desktop() {
    return DesktopSeam().current();
}

void SetDesktopLauncher(DesktopLauncher* launcher) {
    DesktopSeam().replace(launcher);
}

void OpenFolder(const QString& path, bool selectItem, bool askToCreate) {
    if (!QFileInfo(path).isDir() && askToCreate) {
        const QString question =
            QStringLiteral("Folder  '") + path +
            QStringLiteral("'  does not exist.\r\n\r\nDo you want to create it?");
        if (ShowMessage(question, kStyleYesNoExclamation, QString()) != kAnswerYes) {
            return;
        }
        // Reached only after a yes; mkpath also creates any missing parents.
        QDir().mkpath(path);
    }
    if (selectItem) {
        // No item is selected; the folder that holds path is opened instead.
        OpenFolderItself(QFileInfo(path).absolutePath());
    } else {
        OpenFolderItself(path);
    }
}

void ShellOpen(const QString& program, const QString& parameter) {
    const QFileInfo file(program);
    // A missing, non-regular or non-executable program is skipped silently.
    if (!file.isFile() || !file.isExecutable()) {
        return;
    }
    // An empty parameter means no argument at all rather than one empty argument.
    Desktop().startDetached(file.absoluteFilePath(),
                            parameter.isEmpty() ? QStringList() : QStringList{parameter});
}

QString LauncherPath(const QString& name) {
    return Folders().ProgramFolder + '/' + name;
}

}  // namespace shell
