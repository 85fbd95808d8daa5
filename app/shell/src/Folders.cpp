#include "shell/Folders.hpp"

#include "shell/FileDescriptor.hpp"
#include "shell/Messages.hpp"
#include "shell/PrivateFolder.hpp"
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

[[noreturn]] void RefuseFolder(const QString& path, const char* why) {
    throw std::runtime_error("The folder " + path.toStdString() + why);
}

// Creates the folder and its missing parents; new folders are private to the user.
void MakeSurePathExists(const QString& path) {
    QString built;
    for (const QString& part : path.split('/', Qt::SkipEmptyParts)) {
        built += '/' + part;
        const QByteArray native = QFile::encodeName(built);
        if (::mkdir(native.constData(), 0700) != 0 && !QFileInfo(built).isDir()) {
            RefuseFolder(built + '/', " cannot be created.");
        }
    }
}

// Opens the folder `name` inside the open folder `parent` at `parentPath`, creating it when
// missing; it is used only when it is a real folder of the user's own (set to 0700).
FileDescriptor MakePrivateFolderAt(const FileDescriptor& parent, const QString& parentPath,
                                   const QString& name) {
    PrivateFolderOpening opened = OpenPrivateFolderAt(parent.get(), QFile::encodeName(name), true);
    if (opened.refusal != nullptr) {
        RefuseFolder(parentPath + name + '/', opened.refusal);
    }
    return std::move(opened.folder);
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
// it is ready, so a refused folder is never written to. The data home and the folders above
// it are the user's own business: made when missing, not checked. Each folder below it is
// opened inside the one checked before, so none can be swapped for another between its check
// and the next. A failure is told in the "Folders" message and leaves the folders not ready
// empty.
bool InitPrivateFolders(AppFolders& f) {
    f.DataHome.clear();
    f.AppDataFolder.clear();
    f.TempFolder.clear();
    f.ReportsFile.clear();
    try {
        const QString dataHome = GetSpecialFolder(kFolderAppData);
        if (dataHome.isEmpty()) {
            throw std::runtime_error("The application data folder cannot be found.");
        }
        MakeSurePathExists(dataHome);
        f.DataHome = dataHome;
        const FileDescriptor home(
            ::open(QFile::encodeName(dataHome).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!home.isOpen()) {
            RefuseFolder(dataHome, " cannot be opened.");
        }
        const QString companyPath = dataHome + QStringLiteral("Corvalent/");
        const FileDescriptor company =
            MakePrivateFolderAt(home, dataHome, QStringLiteral("Corvalent"));
        const FileDescriptor product =
            MakePrivateFolderAt(company, companyPath, QStringLiteral("Tessaly"));
        f.AppDataFolder = companyPath + QStringLiteral("Tessaly/");
        MakePrivateFolderAt(product, f.AppDataFolder, QStringLiteral("Temp"));
        f.TempFolder = f.AppDataFolder + QStringLiteral("Temp/");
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
