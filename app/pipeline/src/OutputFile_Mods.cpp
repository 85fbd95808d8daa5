/*
 * Picks and checks output locations: creates the output folder when missing, builds an output path
 * with a new extension, finds a free numbered name beside a taken one, and explains when no name
 * is free or the chosen one is too long for its folder. Paths reach the system in the file-name
 * encoding through Native.
 */
#include "pipeline/OutputFile_Mods.hpp"

#include <sys/stat.h>

#include <QFile>
#include <QLineEdit>
#include <cerrno>
#include <cstring>

#include "encoder/output_names.hpp"
#include "pipeline/FileNames.hpp"
#include "shell/CommandLine.hpp"
#include "shell/Folders.hpp"
#include "shell/Messages.hpp"

namespace pipeline {
namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

bool IsFolder(const QString& path) {
    struct stat info {};
    return !path.isEmpty() && ::stat(Native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

bool EnsureOutputFolder(QString& folder, QLineEdit* Txt_OutputPath) {
    if (folder.trimmed().isEmpty()) {
        // An empty or blank folder falls back to the personal folder and is then read back from
        // the box, so folder matches what the box shows.
        folder = shell::GetSpecialFolder(shell::kFolderPersonal);
        if (Txt_OutputPath != nullptr) {
            Txt_OutputPath->setText(folder);
            folder = Txt_OutputPath->text();
        }
    }
    if (!IsFolder(folder)) {
        const QByteArray native = Native(folder);
        // mkdir makes one level only, so a missing parent fails here; the mode is reduced by the
        // process umask.
        if (native.isEmpty() || ::mkdir(native.constData(), 0777) != 0) {
            // An empty native name never reached mkdir, so errno says nothing about it and ENOENT
            // is reported instead.
            const int error = native.isEmpty() ? ENOENT : errno;
            shell::ShowMessage(folder + QStringLiteral("\r\n") + SystemReason(error),
                               shell::kStyleCritical, QString());
            return false;
        }
    }
    return true;
}

// lstat sees a link itself, so even a dangling link makes its name taken; any error other than the
// two listed counts as taken too, so a name that cannot be checked is not offered.
bool PathIsTaken(const QString& path) {
    struct stat info {};
    // A name too long for its folder has nothing: it is free, but no file can take it.
    return ::lstat(Native(path).constData(), &info) == 0 ||
           (errno != ENOENT && errno != ENAMETOOLONG);
}

QString BuildOutputPath(const QString& path, const QString& extension) {
    return WithSeparator(ParentFolderName(path)) + shell::GetBaseName(path) + u'.' + extension;
}

QString MakeUniqueFileName(const QString& path) {
    const QString folder = WithSeparator(ParentFolderName(path));
    // A missing folder or a free path is returned unchanged; otherwise numbered choices 1 up to
    // kOutputNameChoices - 1 are tried in order, and an empty path means every one was taken.
    if (!IsFolder(folder) || !PathIsTaken(path)) {
        return path;
    }
    const std::string name = path.mid(path.lastIndexOf(u'/') + 1).toStdString();
    for (int index = 1; index < encoder::kOutputNameChoices; ++index) {
        const QString choice =
            folder + QString::fromStdString(encoder::OutputNameChoice(name, index));
        if (!PathIsTaken(choice)) {
            return choice;
        }
    }
    return {};
}

std::optional<QString> VideoNameProblem(const QString& path, const QString& chosen) {
    const QString folder = WithSeparator(ParentFolderName(path));
    // An empty choice is how MakeUniqueFileName reports that every name was taken.
    if (chosen.isEmpty()) {
        const std::string name = path.mid(path.lastIndexOf(u'/') + 1).toStdString();
        const QString last = QString::fromStdString(
            encoder::OutputNameChoice(name, encoder::kOutputNameChoices - 1));
        return QStringLiteral(
                   "Every name for the video is taken in this folder: \"%1\" and "
                   "its numbered names up to \"%2\".\r\n\r\nPlease choose another "
                   "output folder.")
            .arg(path, folder + last);
    }
    const QByteArray name = Native(chosen.mid(chosen.lastIndexOf(u'/') + 1));
    const std::size_t limit = encoder::FileNameLimit(Native(folder).constData());
    // The limit counts bytes of the encoded name, not characters, so a name of non-ASCII letters
    // can exceed it with fewer characters.
    if (static_cast<std::size_t>(name.size()) <= limit) {
        return std::nullopt;
    }
    return QStringLiteral(
               "The video's name is too long for its folder:\r\n\"%1\"\r\n\r\nIt "
               "has %2 bytes, and the folder takes names of at most %3 bytes. Please "
               "give the GIF a shorter name.")
        .arg(chosen)
        .arg(name.size())
        .arg(limit);
}

}  // namespace pipeline
