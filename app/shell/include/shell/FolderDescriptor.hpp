// A folder held open by its descriptor: what is done through the descriptor reaches that very
// folder, whatever its path names meanwhile (after a rename, or a link put in its place).
#pragma once

namespace shell {

class FolderDescriptor {
  public:
    FolderDescriptor() = default;  // holds nothing
    explicit FolderDescriptor(int fd) : fd_(fd) {}
    ~FolderDescriptor();
    FolderDescriptor(FolderDescriptor&& other) noexcept;
    FolderDescriptor& operator=(FolderDescriptor&& other) noexcept;
    FolderDescriptor(const FolderDescriptor&) = delete;
    FolderDescriptor& operator=(const FolderDescriptor&) = delete;

    // The descriptor, -1 while nothing is held.
    int get() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace shell
