#include "pipeline/SequenceFiles.hpp"

#include <sys/stat.h>

#include <QFile>
#include <optional>

namespace pipeline {
namespace {

struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The identity of what is at `path`: the link itself, or with `followLink` what it leads to.
std::optional<FileIdentity> IdentityOf(const QString& path, bool followLink) {
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    const auto look = followLink ? ::stat : ::lstat;
    if (name.isEmpty() || look(name.constData(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{info.st_dev, info.st_ino};
}

}  // namespace

QString SequenceFilePath(const QString& folder, int32_t frameNumber, const QString& typeText) {
    return folder + QString::number(frameNumber) + u'.' + typeText;
}

QString SequenceFileOverGif(const QString& folder, int32_t first, int32_t last,
                            const QString& typeText, const QString& gifPath) {
    // A written file replaces the directory entry of its name (the codec renames it into
    // place), so that entry must be neither the GIF's own entry nor another name of the
    // GIF's file. A link that leads to the GIF is replaced and the GIF stays.
    const std::optional<FileIdentity> gifEntry = IdentityOf(gifPath, false);
    const std::optional<FileIdentity> gifFile = IdentityOf(gifPath, true);
    if (!gifEntry && !gifFile) {
        return {};
    }
    for (int64_t n = first; n <= last; ++n) {
        const QString path = SequenceFilePath(folder, static_cast<int32_t>(n), typeText);
        const std::optional<FileIdentity> entry = IdentityOf(path, false);
        if (entry && (entry == gifEntry || entry == gifFile)) {
            return path;
        }
    }
    return {};
}

}  // namespace pipeline
