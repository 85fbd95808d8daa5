/*
 * Turns paths of the form "/proc/self/fd/N" or "/proc/self/fd/N/NAME" into a descriptor and a name
 * relative to it, and runs file calls through the *at() family on that pair. Locate does the
 * parsing, and Open, Stat, Rename and Unlink each call it first. A path that is only a descriptor
 * is served by duplicating it or by fstat on it, because an empty name cannot go to an *at() call.
 * Answer turns EBADF into ENOENT, so a closed number reads as a missing file. ReadAt works apart
 * from the rest: it reads by position, so a duplicate that shares its offset still reads from
 * wherever it is asked.
 */
#include "descriptor_path/descriptor_path.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace descriptor_path {
namespace {

// Only this process's own prefix counts; "/proc/1/fd/7" keeps its whole path and goes to whatever
// /proc there is.
constexpr std::string_view kPrefix = "/proc/self/fd/";

// The flags a descriptor's own file takes: it is open already, and is read through its path,
// never created, truncated or written.
constexpr int kReadingFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

bool NamesDescriptorItself(const Location& where) {
    return where.folder != AT_FDCWD && where.name.empty();
}

// A number that is no open descriptor names nothing, as in /proc.
int Answer(int result) {
    if (result < 0 && errno == EBADF) {
        errno = ENOENT;
    }
    return result;
}

int DuplicateForReading(int fd, int flags) {
    if ((flags & O_NOFOLLOW) != 0) {
        errno = ELOOP;
        return -1;
    }
    // O_RDONLY is zero, so a plain read passes; O_WRONLY, O_RDWR, O_CREAT or O_TRUNC falls outside
    // the mask and fails here.
    if ((flags & ~kReadingFlags) != 0) {
        errno = EINVAL;
        return -1;
    }
    // Only O_CLOEXEC carries over to the duplicate, and the other accepted flags change nothing;
    // F_DUPFD from 0 takes the lowest free number.
    return Answer(::fcntl(fd, (flags & O_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, 0));
}

}  // namespace

std::string Make(int fd, std::string_view name) {
    std::string path = std::string(kPrefix) + std::to_string(fd);
    if (!name.empty()) {
        path += '/';
        path += name;
    }
    return path;
}

Location Locate(std::string_view path) {
    const Location asItIs{AT_FDCWD, std::string(path)};
    if (!path.starts_with(kPrefix)) {
        return asItIs;
    }
    const std::string_view rest = path.substr(kPrefix.size());
    const size_t end = rest.find('/');
    const std::string_view number = rest.substr(0, end);
    int fd = -1;
    // from_chars accepts "-1" but not "+7" and fails on "99999999999" as out of range, so the sign
    // check below is still needed.
    const auto [stop, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
    if (number.empty() || error != std::errc() || stop != number.data() + number.size() ||
        number.front() < '0' || number.front() > '9' ||
        (number.front() == '0' && number.size() > 1)) {
        return asItIs;
    }
    if (end == std::string_view::npos) {
        return {fd, {}};
    }
    // "N//NAME" is NAME in N: a name that began with "/" would leave the folder.
    const size_t nameStart = rest.find_first_not_of('/', end);
    // "7/" leaves no name after the slash and becomes "."; for "7//12.bmp" the name starts after
    // both slashes, giving "12.bmp".
    return {fd, nameStart == std::string_view::npos ? "." : std::string(rest.substr(nameStart))};
}

int Open(const std::string& path, int flags, mode_t mode) {
    const Location where = Locate(path);
    if (NamesDescriptorItself(where)) {
        return DuplicateForReading(where.folder, flags);
    }
    // For an ordinary path the folder is AT_FDCWD, so openat acts as open(2).
    return Answer(::openat(where.folder, where.name.c_str(), flags, mode));
}

int Stat(const std::string& path, struct stat* info, int flags) {
    const Location where = Locate(path);
    if (!NamesDescriptorItself(where)) {
        return Answer(::fstatat(where.folder, where.name.c_str(), info, flags));
    }
    if ((flags & AT_SYMLINK_NOFOLLOW) != 0) {
        errno = ELOOP;
        return -1;
    }
    return Answer(::fstat(where.folder, info));
}

int Rename(const std::string& from, const std::string& to) {
    const Location source = Locate(from);
    const Location target = Locate(to);
    return Answer(
        ::renameat(source.folder, source.name.c_str(), target.folder, target.name.c_str()));
}

int Unlink(const std::string& path) {
    const Location where = Locate(path);
    return Answer(::unlinkat(where.folder, where.name.c_str(), 0));
}

ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
        // An interrupted read reads again from the same position.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        // End of file: fewer bytes than size come back.
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace descriptor_path
