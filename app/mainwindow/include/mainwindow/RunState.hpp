// Whether a conversion run is under way, and what the last run did: the window's one record of
// its run. The Convert button shows it; the button, drops, hand-overs, closing and the run
// itself ask it.
#pragma once

#include <QString>

namespace mainwindow {

class RunState {
  public:
    // Where a run is; every phase but kIdle is a run under way.
    enum class Phase {
        kIdle,        // no run: Convert Now starts one
        kStarting,    // Convert Now was clicked: the run's checks come before its first frame
        kConverting,  // the frames, then the encoding: Stop ends them
        kEnding,      // the encoding has told its end, or the run failed: its ending is ahead
    };

    Phase phase() const { return phase_; }
    void enter(Phase phase) { phase_ = phase; }
    bool underWay() const { return phase_ != Phase::kIdle; }
    // True while Stop can still end the run.
    bool stoppable() const { return phase_ == Phase::kConverting; }

    // Asked for by Stop, by closing the window and by every failure inside a run; the run
    // stops at its next frame, and a run that stopped offers no completion.
    bool stopRequested() const { return stopRequested_; }
    void requestStop() { stopRequested_ = true; }
    void clearStopRequest() { stopRequested_ = false; }

    // The video file written by the last run, under the name it took in the end; empty when
    // the run wrote none (an image-sequence run, a stopped or failed video run).
    const QString& lastOutputFile() const { return lastOutputFile_; }
    void setLastOutputFile(const QString& path) { lastOutputFile_ = path; }

  private:
    Phase phase_ = Phase::kIdle;
    bool stopRequested_ = false;
    QString lastOutputFile_;
};

}  // namespace mainwindow
