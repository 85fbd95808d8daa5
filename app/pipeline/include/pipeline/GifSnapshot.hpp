// The bytes of a GIF file as they were when a conversion run began, held in sealed memory for
// the run: the run reads every frame from them, so that a file touched, replaced, overwritten
// or deleted meanwhile neither stops the run nor mixes two files in one output.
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
