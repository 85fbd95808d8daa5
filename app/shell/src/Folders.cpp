#include "shell/Folders.hpp"

#include "shell/Messages.hpp"
#include "shell/Settings.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <stdexcept>

namespace shell {

namespace {

QString WithSlash(const QString& path) {
    return path.endsWith('/') ? path : path + '/';
}

// Creates the folder and its missing parents; new folders are private to the user.
void MakeSurePathExists(const QString& path) {
    QString built;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        built += '/' + part;
        const QByteArray native = QFile::encodeName(built);
        if (::mkdir(native.constData(), 0700) != 0 && !QFileInfo(built).isDir()) {
            throw std::runtime_error("Cannot create the folder " + built.toStdString());
        }
    }
}

QString UserFolder(QStandardPaths::StandardLocation location) {
    const QString path = QStandardPaths::writableLocation(location);
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return {};
    }
    return WithSlash(path);
}

QString RememberedFolder(const QString& valueName) {
    const QString stored = ReadSetting(valueName).trimmed();
    if (!stored.isEmpty()) {
        return stored;
    }
    for (int folder : {kFolderMyVideo, kFolderPersonal}) {
        const QString path = GetSpecialFolder(folder);
        if (!path.trimmed().isEmpty()) {
            return path;
        }
    }
    return GetSpecialFolder(kFolderDesktop);
}

}  // namespace

AppFolders& Folders() {
    static AppFolders folders;
    return folders;
}

QString GetSpecialFolder(int folder) {
    switch (folder) {
        case kFolderAppData: {
            const QString path =
                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
            return path.isEmpty() ? QString() : WithSlash(path);
        }
        case kFolderMyVideo:
            return UserFolder(QStandardPaths::MoviesLocation);
        case kFolderPersonal:
            return UserFolder(QStandardPaths::DocumentsLocation);
        case kFolderDesktop:
            return UserFolder(QStandardPaths::DesktopLocation);
        default:
            return {};
    }
}

bool InitFolders(const QString& programFolder) {
    AppFolders& f = Folders();
    f.ProgramFolder = programFolder;
    try {
        const QString appData = GetSpecialFolder(kFolderAppData);
        if (appData.isEmpty()) {
            throw std::runtime_error("The application data folder cannot be found.");
        }
        f.AppDataFolder = appData + QStringLiteral("Corvalent/Tessaly/");
        MakeSurePathExists(f.AppDataFolder);
        f.TempFolder = f.AppDataFolder + QStringLiteral("Temp/");
        MakeSurePathExists(f.TempFolder);
        f.SkinFolder = programFolder + QStringLiteral("/Skin/");
        f.PresetFolder = programFolder + QStringLiteral("/Preset/");
        f.ReportsFile = f.TempFolder + QStringLiteral("analyzer-reports.tmp");
        f.LibsFolder = programFolder + QStringLiteral("/Libs");
        f.LastInputFolder = RememberedFolder(QStringLiteral("InputPath"));
        f.OutputFolder = RememberedFolder(QStringLiteral("OutputPath"));
        return true;
    } catch (const std::exception& error) {
        ShowMessage(QString::fromStdString(error.what()), kStyleExclamation,
                    QStringLiteral("Folders"));
        return false;
    }
}

}  // namespace shell
