// The program's private temporary folder, held open by its descriptor while a run makes its
// folder in it or a clean-up works in it.
#pragma once

#include <QString>

#include "shell/FileDescriptor.hpp"

namespace pipeline {

// What is done in the folder is done in the very folder that was checked when it was opened,
// even when its path names another folder meanwhile (after a rename, or a link put in its
// place): nothing is ever done through the path again.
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
    int descriptor() const { return folder_.get(); }

    // Removes what earlier runs and starts left: the frame bitmaps 1.bmp to 5000.bmp in the
    // folder itself (regular files only, never through a link) and the folders of runs that
    // are over. Files of other names, folders that are not a run's, and the folder of a run
    // that goes on (in this window or another) stay as they are.
    void removeLeftovers() const;

  private:
    shell::FileDescriptor folder_;
};

}  // namespace pipeline
