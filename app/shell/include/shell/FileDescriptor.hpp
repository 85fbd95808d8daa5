// A file or folder held open by its descriptor: what is done through the descriptor reaches
// that very file or folder, whatever its path names meanwhile (after a rename, or a link put
// in its place). Closed when it is dropped.
#pragma once

namespace shell {

class FileDescriptor {
  public:
    FileDescriptor() = default;  // holds nothing
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    // The descriptor, -1 while nothing is held.
    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace shell
