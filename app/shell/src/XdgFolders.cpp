#include "shell/XdgFolders.hpp"

#include "comlite/xdg.hpp"

#include <QFile>

#include <optional>

namespace shell {

namespace {

QString FolderText(const std::filesystem::path& folder) {
    return QFile::decodeName(QByteArray::fromStdString(folder.native()));
}

QString HomeFolder() {
    return FolderText(com::xdg::homeFolder());
}

// The folder of one user-dirs.dirs value ("$HOME/..." or an absolute path, in double quotes
// or not), or nothing when it is of another form (a relative path).
std::optional<QString> UserDirsFolder(const QString& entry) {
    const bool quoted =
        entry.size() > 2 && entry.startsWith(QLatin1Char('"')) && entry.endsWith(QLatin1Char('"'));
    const QString value = quoted ? entry.mid(1, entry.size() - 2) : entry;
    const QString home = QStringLiteral("$HOME");
    if (value == home || value.startsWith(home + QLatin1Char('/'))) {
        const QString homeFolder = HomeFolder();
        return homeFolder.isEmpty() ? std::nullopt
                                    : std::optional(homeFolder + value.mid(home.size()));
    }
    return value.startsWith(QLatin1Char('/')) ? std::optional(value) : std::nullopt;
}

// The folder of the key's last usable entry in user-dirs.dirs; empty when there is none.
QString UserDirsEntry(const QString& key) {
    const QString config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (config.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    QString folder;
    const QString start = QStringLiteral("XDG_") + key + QStringLiteral("_DIR=");
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(start)) {
            folder = UserDirsFolder(line.mid(start.size())).value_or(folder);
        }
    }
    return folder;
}

}  // namespace

QString XdgBaseFolder(const char* variable, const char* defaultBelowHome) {
    return FolderText(com::xdg::baseFolder(variable, defaultBelowHome));
}

QString XdgUserFolder(const QString& key, const QString& defaultName) {
    if (const QString folder = UserDirsEntry(key); !folder.isEmpty()) {
        return folder;
    }
    const QString home = HomeFolder();
    return home.isEmpty() ? home : home + QLatin1Char('/') + defaultName;
}

}  // namespace shell
