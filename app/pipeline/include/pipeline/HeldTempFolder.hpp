// The program's private temporary folder, held open by its descriptor for as long as a run
// (or the clean-up at load and unload) works in it.
#pragma once

#include <QString>

#include <cstdint>

#include "shell/FileDescriptor.hpp"

namespace pipeline {

// Frame bitmaps are written, read and deleted in the very folder that was checked when it was
// opened, even when its path names another folder meanwhile (after a rename, or a link put in
// its place): nothing is ever done through the path again.
class HeldTempFolder {
  public:
    HeldTempFolder() = default;  // holds nothing
    // Opens the folder at `path` without following a link and checks it as the start does: a
    // real folder of the user's own, set to 0700 when open to others. When `path` lies below
    // `anchor`, every level below the anchor is checked so, each opened inside the one before.
    // Holds nothing when the folder is missing or does not pass.
    explicit HeldTempFolder(const QString& path, const QString& anchor = QString());

    // The program's Temp folder, every level below the data home checked.
    static HeldTempFolder ProgramTemp();

    bool isOpen() const { return folder_.isOpen(); }

    // The frame bitmap n.bmp, named through the held descriptor so that the writers and the
    // encoder of this process reach exactly the held folder; empty while nothing is held.
    QString frameFilePath(int64_t n) const;
    // The encoder's input pattern of the frame bitmaps in the held folder; empty while
    // nothing is held.
    QString frameInputPattern() const;

    // Deletes n.bmp for n from first to last where it is a regular file (read-only ones too);
    // a link named like a frame is left alone, and errors on one file are ignored.
    void deleteFrameFiles(int32_t first, int32_t last) const;
    // Deletes every regular file in the folder, whatever its name; links and folders (with
    // what they hold or lead to) are left alone.
    void deleteAllFiles() const;

  private:
    // The held folder as a path of this process, with a trailing "/".
    QString reachingPath() const;

    shell::FileDescriptor folder_;
};

}  // namespace pipeline
