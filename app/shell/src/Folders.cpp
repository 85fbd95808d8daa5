#include "shell/Folders.hpp"

#include "shell/Messages.hpp"
#include "shell/Settings.hpp"
#include "shell/XdgFolders.hpp"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

[[noreturn]] void RefuseFolder(const QString& path, const char* why) {
    throw std::runtime_error("The folder " + path.toStdString() + why);
}

// Why the opened folder cannot serve as the user's private folder, or null once it does: it
// must belong to the user, and it is set to 0700 when it is open to others.
const char* PrivateFolderRefusal(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return " cannot be opened.";
    }
    if (info.st_uid != ::geteuid()) {
        return " belongs to another user; it is not used.";
    }
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        return " cannot be made private.";
    }
    return nullptr;
}

// An existing folder is used only when it is a real directory (not a symbolic link) of the
// user's own. It is checked and changed through one descriptor opened without following a
// link, so a link put in its place meanwhile is not followed either.
void RequireOwnPrivateFolder(const QString& path) {
    QString bare = path;
    while (bare.size() > 1 && bare.endsWith('/')) {
        bare.chop(1);  // with a trailing "/" the system would follow a link
    }
    const QByteArray native = QFile::encodeName(bare);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat entry {};
        const bool link = ::lstat(native.constData(), &entry) == 0 && S_ISLNK(entry.st_mode);
        RefuseFolder(path, link ? " is a symbolic link; it is not used." : " cannot be opened.");
    }
    const char* refusal = PrivateFolderRefusal(fd);
    ::close(fd);
    if (refusal != nullptr) {
        RefuseFolder(path, refusal);
    }
}

// Creates the folder when missing and makes sure it is the user's own private folder.
QString MakePrivateFolder(const QString& path) {
    MakeSurePathExists(path);
    RequireOwnPrivateFolder(path);
    return path;
}

QString UserFolder(const char* key, const char* defaultName) {
    const QString path = XdgUserFolder(QLatin1String(key), QLatin1String(defaultName));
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

// Sets the data and temporary folders (and the reports file in the latter), each only once
// it is ready, so a refused folder is never written to. A failure is told in the "Folders"
// message and leaves the folders not ready empty.
bool InitPrivateFolders(AppFolders& f) {
    f.AppDataFolder.clear();
    f.TempFolder.clear();
    f.ReportsFile.clear();
    try {
        const QString appData = GetSpecialFolder(kFolderAppData);
        if (appData.isEmpty()) {
            throw std::runtime_error("The application data folder cannot be found.");
        }
        f.AppDataFolder = MakePrivateFolder(appData + QStringLiteral("Corvalent/Tessaly/"));
        f.TempFolder = MakePrivateFolder(f.AppDataFolder + QStringLiteral("Temp/"));
        f.ReportsFile = f.TempFolder + QStringLiteral("analyzer-reports.tmp");
        return true;
    } catch (const std::exception& error) {
        ShowMessage(QString::fromStdString(error.what()), kStyleExclamation,
                    QStringLiteral("Folders"));
        return false;
    }
}

}  // namespace

AppFolders& Folders() {
    static AppFolders folders;
    return folders;
}

QString GetSpecialFolder(int folder) {
    switch (folder) {
        case kFolderAppData: {
            const QString path = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
            return path.isEmpty() ? QString() : WithSlash(path);
        }
        case kFolderMyVideo:
            return UserFolder("VIDEOS", "Videos");
        case kFolderPersonal:
            return UserFolder("DOCUMENTS", "Documents");
        case kFolderDesktop:
            return UserFolder("DESKTOP", "Desktop");
        default:
            return {};
    }
}

QString SkinFolderOf(const QString& programFolder) {
    return programFolder + QStringLiteral("/Skin/");
}

bool InitFolders(const QString& programFolder) {
    AppFolders& f = Folders();
    f.ProgramFolder = programFolder;
    // Without its private folders the program still runs; it only has nowhere to put frames.
    const bool ready = InitPrivateFolders(f);
    f.SkinFolder = SkinFolderOf(programFolder);
    f.PresetFolder = programFolder + QStringLiteral("/Preset/");
    f.LibsFolder = programFolder + QStringLiteral("/Libs");
    f.LastInputFolder = RememberedFolder(QStringLiteral("InputPath"));
    f.OutputFolder = RememberedFolder(QStringLiteral("OutputPath"));
    return ready;
}

}  // namespace shell
