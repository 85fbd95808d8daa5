// Paths that name this process's open descriptors: "/proc/self/fd/N" is the file open as
// descriptor N, "/proc/self/fd/N/NAME" the entry NAME of the folder open as N. The program
// hands such paths to its in-process components (a GIF held in memory, the frame bitmaps of a
// run's folder). The functions below reach them through descriptor N itself, so they work
// where /proc is not mounted (a sandbox, a chroot). Where it is, they reach the same files,
// but a path that names a descriptor itself differs from /proc's in three ways: it opens only
// for reading (for writing it fails with EINVAL), opening it with O_TRUNC fails with EINVAL,
// and it opens as a duplicate that shares the descriptor's offset, not as a new open file
// with an offset of its own. Any other path is used as it is.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace descriptor_path {

// "/proc/self/fd/N", or "/proc/self/fd/N/NAME" when a name is given.
std::string Make(int fd, std::string_view name = {});

// Where a path leads: a name in a folder, for the *at() calls.
struct Location {
    int folder = -1;   // a descriptor, or AT_FDCWD for a path of any other form
    std::string name;  // empty: the file open as `folder` itself
    bool operator==(const Location&) const = default;
};

// The location of a path. "/proc/self/fd/N/" is the folder N itself ("."); a number with a
// leading zero, a sign or beyond the range of descriptors is no descriptor, as in /proc.
Location Locate(std::string_view path);

// As open(2). A path that names a descriptor itself opens only for reading, as a duplicate
// that shares the descriptor's offset: read it with ReadAt. O_NOFOLLOW refuses it (ELOOP),
// as it refuses /proc's link.
int Open(const std::string& path, int flags, mode_t mode = 0);

// As stat(2), or lstat(2) with AT_SYMLINK_NOFOLLOW in flags. Not following links, a path
// that names a descriptor itself fails (ELOOP): there it is /proc's link, never a plain file.
int Stat(const std::string& path, struct stat* info, int flags = 0);

// As rename(2) and unlink(2).
int Rename(const std::string& from, const std::string& to);
int Unlink(const std::string& path);

// Reads from `offset` until `size` bytes are read or the file ends, whatever the descriptor's
// own offset: the bytes read, or -1 when a read fails (errno says why).
ssize_t ReadAt(int fd, void* buffer, size_t size, off_t offset);

}  // namespace descriptor_path
