/*
 * Owns one open folder descriptor, closed on destruction; a move hands it over and leaves -1,
 * which the destructor skips.
 */
#include "shell/FolderDescriptor.hpp"

#include <unistd.h>

#include <utility>

namespace shell {

FolderDescriptor::~FolderDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FolderDescriptor::FolderDescriptor(FolderDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FolderDescriptor& FolderDescriptor::operator=(FolderDescriptor&& other) noexcept {
    if (this != &other) {
        // Self-move is skipped; otherwise the temporary closes the previous descriptor as the
        // block ends.
        FolderDescriptor dropped(std::exchange(fd_, std::exchange(other.fd_, -1)));
    }
    return *this;
}

}  // namespace shell
