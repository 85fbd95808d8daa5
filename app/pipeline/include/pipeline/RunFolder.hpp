// A conversion run's own folder below Temp, "run-" and a random name: private to the user,
// held by its descriptor and locked for as long as the run lasts. Windows that share one data
// folder (two sessions of one user, a home folder shared by two machines) each run in folders
// of their own, and a clean-up, in this window, another one or a later start, removes only
// the folders of runs that are over: those whose lock nobody holds.
#pragma once

#include <QString>

#include <cstdint>
#include <string>

#include "shell/FileDescriptor.hpp"

namespace pipeline {

class HeldTempFolder;

class RunFolder {
  public:
    RunFolder() = default;  // holds nothing

    // A new run folder in the held Temp folder, made, held and locked; holds nothing when
    // none can be made.
    static RunFolder MakeIn(const HeldTempFolder& temp);

    bool isOpen() const { return folder_.isOpen(); }

    // The frame bitmap n.bmp, named through the held descriptor so that the writers and the
    // encoder of this process reach exactly the held folder; empty while nothing is held.
    QString frameFilePath(int64_t n) const;
    // The encoder's input pattern of the frame bitmaps in the held folder; empty while
    // nothing is held.
    QString frameInputPattern() const;
    // The first of the frames 1 to `count` that the folder does not hold as a plain file; 0
    // when it holds them all (or nothing is held).
    int64_t firstMissingFrame(int64_t count) const;

    // Notes the file that the run's encoding writes until the video is complete, so that a
    // later start removes it when this run is ended before it can (the program killed, the
    // power lost) or when it cannot remove it itself.
    void recordUnfinishedVideo(const QString& path);
    // Removes the noted file when it is still there as a regular file; once the video is
    // complete the encoder has named it otherwise, and nothing is there.
    void removeUnfinishedVideo() const;

    // Removes what the run put in its folder, the noted unfinished file included, and the
    // folder itself, and lets go of it. An unfinished file that cannot be removed keeps its
    // note, and a file of any other name is left; either keeps the folder, for a later
    // clean-up to try again.
    void remove();

    // Removes, from the open Temp folder, the folders of runs that are over: what their runs
    // put in them (frame bitmaps, the codec's unfinished files, the unfinished video noted
    // and then its note) and then the folder. A folder whose lock is held, by a run of this
    // or another window, is left alone, as is everything of another name; so is the note of
    // a video that cannot be removed yet.
    static void RemoveFinishedRuns(int tempFolder);

  private:
    shell::FileDescriptor temp_;    // the Temp folder, to remove this one by its name
    shell::FileDescriptor folder_;  // the run folder
    shell::FileDescriptor lock_;    // its lock file, locked
    std::string name_;
    std::string unfinishedVideo_;  // the noted file, as a path
};

}  // namespace pipeline
