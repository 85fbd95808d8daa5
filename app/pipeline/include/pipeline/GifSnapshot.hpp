// The bytes of a GIF file as they were when it was opened, held in sealed memory while it is
// open: the preview and every run read its frames from them, so that a file touched, replaced,
// overwritten or deleted meanwhile neither stops a run nor mixes two files in one output, and
// a run converts what the window shows.
#pragma once

#include <QString>

#include "shell/FileDescriptor.hpp"

namespace pipeline {

class GifSnapshot {
  public:
    GifSnapshot() = default;  // holds nothing

    // The whole file at `path` as it reads now; holds nothing when it is not a regular file
    // that can be read whole (or is larger than a GIF the codec reads).
    static GifSnapshot Take(const QString& path);

    bool isTaken() const { return memory_.isOpen(); }
    // A path of this process that reads the held bytes, which nothing can change; empty while
    // nothing is held.
    QString path() const;

  private:
    shell::FileDescriptor memory_;
};

}  // namespace pipeline
