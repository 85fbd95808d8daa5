/*
 * Owns one open descriptor and closes it when destroyed; an object moved from holds -1, which is
 * never closed.
 */
#include "shell/FileDescriptor.hpp"

#include <unistd.h>

#include <utility>

namespace shell {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // The old descriptor passes to a temporary that closes it.
        FileDescriptor dropped(std::exchange(fd_, std::exchange(other.fd_, -1)));
    }
    return *this;
}

}  // namespace shell
