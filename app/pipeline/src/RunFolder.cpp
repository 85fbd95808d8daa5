#include "pipeline/RunFolder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>
#include <vector>

#include "FolderEntries.hpp"
#include "descriptor_path/descriptor_path.hpp"
#include "encoder/output_names.hpp"
#include "pipeline/HeldTempFolder.hpp"
#include "pipeline/VideoArguments.hpp"

namespace pipeline {
namespace {

using shell::FileDescriptor;

constexpr const char* kRunPrefix = "run-";
constexpr const char* kLockName = "run.lock";
constexpr const char* kUnfinishedVideoNote = "unfinished-video";
constexpr const char* kCodecTemporaryPrefix = ".codec-tmp.";
constexpr std::string_view kFrameSuffix = ".bmp";
constexpr int kMakeAttempts = 16;
constexpr size_t kNoteLimit = 16 * 1024;

// True when `name` in the open folder `parent` is the very file or folder open as `fd`.
bool StillNamed(int parent, const char* name, int fd) {
    struct stat named {};
    struct stat held {};
    return ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

std::string RandomRunName() {
    std::random_device source;
    char name[32];
    std::snprintf(name, sizeof name, "%s%08x%08x", kRunPrefix, source(), source());
    return name;
}

// A frame bitmap's name: a number, then ".bmp".
bool IsFrameName(const std::string& name) {
    return name.size() > kFrameSuffix.size() && name.ends_with(kFrameSuffix) &&
           std::all_of(name.begin(), name.end() - static_cast<std::ptrdiff_t>(kFrameSuffix.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// What a run puts in its folder besides its lock file.
bool IsRunFile(const std::string& name) {
    return IsFrameName(name) || name.starts_with(kCodecTemporaryPrefix) ||
           name == kUnfinishedVideoNote;
}

// The unfinished video that the folder's note names, when it is named as the encoder names
// one (a hidden file ending in ".part"); empty otherwise.
std::string NotedUnfinishedVideo(int folder) {
    const FileDescriptor note(
        ::openat(folder, kUnfinishedVideoNote, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!note.isOpen() || !HoldsPlainFile(folder, kUnfinishedVideoNote)) {
        return {};
    }
    std::string path(kNoteLimit, '\0');
    const ssize_t got = ::read(note.get(), path.data(), path.size());
    path.resize(got > 0 ? static_cast<size_t>(got) : 0);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path.compare(slash + 1, 1, ".") != 0 ||
        !path.ends_with(".part")) {
        return {};
    }
    return path;
}

// True when nothing has the name any more (its folder gone or no folder any more included),
// or nothing can: a name longer than its file system takes.
bool IsGone(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 &&
           (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG);
}

// Removes the placeholder that the note beside the unfinished video `path` names (a name in
// the same folder) while it is still an empty regular file, and the note.
void RemoveNotedPlaceholder(const std::string& path) {
    const std::string notePath = encoder::PlaceholderNoteOf(path);
    const size_t slash = notePath.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    const FileDescriptor folder(
        ::open(notePath.substr(0, slash + 1).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string noteName = notePath.substr(slash + 1);
    const FileDescriptor note(
        ::openat(folder.get(), noteName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!folder.isOpen() || !note.isOpen() || !HoldsPlainFile(folder.get(), noteName.c_str())) {
        return;
    }
    std::string name(NAME_MAX + 1, '\0');
    const ssize_t got = ::read(note.get(), name.data(), name.size());
    name.resize(got > 0 ? static_cast<size_t>(got) : 0);
    struct stat info {};
    if (!name.empty() && name.find('/') == std::string::npos &&
        ::fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode) && info.st_size == 0) {
        ::unlinkat(folder.get(), name.c_str(), 0);
    }
    ::unlinkat(folder.get(), noteName.c_str(), 0);
}

// Removes what a run put in its folder: first the unfinished video it wrote (when it names
// one) and the placeholder noted beside it, then its frames and its other files, the note of
// that video only once the video is gone; then, when nothing of another name is left, its lock
// file and the folder. A note that stays keeps the folder, so that a later clean-up tries the
// video again.
void ClearRunFolder(int temp, int folder, const std::string& name,
                    const std::string& unfinishedVideo) {
    if (!unfinishedVideo.empty()) {
        DeleteIfPlainFile(AT_FDCWD, unfinishedVideo.c_str());
        RemoveNotedPlaceholder(unfinishedVideo);
    }
    const bool keepNote = !unfinishedVideo.empty() && !IsGone(unfinishedVideo);
    for (const std::string& entry : EntryNames(folder)) {
        if (IsRunFile(entry) && !(keepNote && entry == kUnfinishedVideoNote)) {
            DeleteIfPlainFile(folder, entry.c_str());
        }
    }
    const std::vector<std::string> left = EntryNames(folder);
    if (left == std::vector<std::string>{kLockName} && StillNamed(temp, name.c_str(), folder)) {
        ::unlinkat(folder, kLockName, 0);
        ::unlinkat(temp, name.c_str(), AT_REMOVEDIR);
    }
}

}  // namespace

RunFolder RunFolder::MakeIn(const HeldTempFolder& temp) {
    if (!temp.isOpen()) {
        return {};
    }
    const int parent = temp.descriptor();
    for (int attempt = 0; attempt < kMakeAttempts; ++attempt) {
        RunFolder run;
        run.name_ = RandomRunName();
        if (::mkdirat(parent, run.name_.c_str(), 0700) != 0) {
            if (errno == EEXIST) {
                continue;
            }
            return {};
        }
        run.temp_ = FileDescriptor(::fcntl(parent, F_DUPFD_CLOEXEC, 0));
        run.folder_ = FileDescriptor(
            ::openat(parent, run.name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (run.folder_.isOpen()) {
            run.lock_ =
                FileDescriptor(::openat(run.folder_.get(), kLockName,
                                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        }
        if (!run.temp_.isOpen() || !run.lock_.isOpen()) {
            ::unlinkat(parent, run.name_.c_str(), AT_REMOVEDIR);
            return {};
        }
        // Another window's clean-up may have taken the new folder for a finished run's before
        // its lock was taken: the folder is the run's only when it is still in place, locked.
        if (::flock(run.lock_.get(), LOCK_EX | LOCK_NB) == 0 &&
            StillNamed(run.folder_.get(), kLockName, run.lock_.get()) &&
            StillNamed(parent, run.name_.c_str(), run.folder_.get())) {
            return run;
        }
    }
    return {};
}

QString RunFolder::frameFilePath(int64_t n) const {
    if (!isOpen()) {
        return {};
    }
    return QString::fromStdString(descriptor_path::Make(folder_.get(), std::to_string(n) + ".bmp"));
}

QString RunFolder::frameInputPattern() const {
    return isOpen() ? FrameInputPattern(
                          QString::fromStdString(descriptor_path::Make(folder_.get())) + u'/')
                    : QString();
}

int64_t RunFolder::firstMissingFrame(int64_t count) const {
    if (!isOpen()) {
        return 0;
    }
    for (int64_t n = 1; n <= count; ++n) {
        if (!HoldsPlainFile(folder_.get(), (std::to_string(n) + ".bmp").c_str())) {
            return n;
        }
    }
    return 0;
}

void RunFolder::recordUnfinishedVideo(const QString& path) {
    if (!isOpen() || path.isEmpty()) {
        return;
    }
    const QByteArray bytes = QFile::encodeName(path);
    unfinishedVideo_ = bytes.toStdString();
    const FileDescriptor note(::openat(folder_.get(), kUnfinishedVideoNote,
                                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                                       0600));
    // On the disk before the video grows, so that even a power loss leaves the note.
    if (note.isOpen() &&
        ::write(note.get(), bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size()) {
        ::fdatasync(note.get());
    }
}

void RunFolder::removeUnfinishedVideo() const {
    if (!unfinishedVideo_.empty()) {
        DeleteIfPlainFile(AT_FDCWD, unfinishedVideo_.c_str());
    }
}

void RunFolder::remove() {
    if (isOpen()) {
        ClearRunFolder(temp_.get(), folder_.get(), name_, unfinishedVideo_);
    }
    *this = RunFolder();  // the lock goes with its descriptor
}

void RunFolder::RemoveFinishedRuns(int tempFolder) {
    for (const std::string& name : EntryNames(tempFolder)) {
        if (!name.starts_with(kRunPrefix)) {
            continue;
        }
        const FileDescriptor folder(
            ::openat(tempFolder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!folder.isOpen() || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid() ||
            !HoldsPlainFile(folder.get(), kLockName)) {
            continue;
        }
        const FileDescriptor lock(
            ::openat(folder.get(), kLockName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!lock.isOpen() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;  // a run goes on in it
        }
        ClearRunFolder(tempFolder, folder.get(), name, NotedUnfinishedVideo(folder.get()));
    }
}

}  // namespace pipeline
