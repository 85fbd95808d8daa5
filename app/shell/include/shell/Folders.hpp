// The program's folders: its private data and temporary folders, the data folders beside
// the executable, and the two folders the user last chose.
#pragma once

#include <QString>

namespace shell {

// Special folders by their classic numbers, resolved through the XDG user folders.
enum SpecialFolder : int {
    kFolderPersonal = 5,  // documents
    kFolderMyVideo = 14,  // videos
    kFolderDesktop = 16,  // desktop
    kFolderAppData = 26,  // per-user application data
};

// Every folder ends in "/" except LibsFolder; ReportsFile is a file name.
struct AppFolders {
    QString ProgramFolder;  // the folder holding the executable, without a trailing "/"
    QString DataHome;       // the folder the private folders are made in; not checked itself
    QString AppDataFolder;
    QString TempFolder;
    QString SkinFolder;
    QString PresetFolder;
    QString ReportsFile;
    QString LibsFolder;
    QString LastInputFolder;
    QString OutputFolder;
};

AppFolders& Folders();

// The folder's path with a trailing "/", or the empty string when it cannot be resolved
// (for the user folders: when it does not exist).
QString GetSpecialFolder(int folder);

// Sets every folder and creates the data and temporary folders (mode 0700). Every existing
// folder of the chain below the data home (Corvalent, Tessaly, Temp) must be a real directory
// (not a symbolic link) owned by the user and is set to 0700; otherwise it is not used, as one
// that cannot be created: the "Folders" message tells why, that folder and those below it
// (with the reports file) stay empty, the other folders are set all the same and false is
// returned. ProgramFolder is the folder holding the executable, without a trailing separator.
bool InitFolders(const QString& programFolder);

// The skin folder beside the program (with a trailing "/").
QString SkinFolderOf(const QString& programFolder);

}  // namespace shell
