// The video file a conversion run has the encoder write. The run's name for it was free when
// the run chose it, so what the encoder leaves there is the run's own: a run that does not
// finish removes that file, and nothing else.
#pragma once

#include <QString>

namespace pipeline {

class RunVideoFile {
  public:
    // The run's encoding will write `path`; remembered only while nothing is there yet.
    void Expect(const QString& path);
    // The run finished: its video stays, and is forgotten.
    void Keep();
    // The run was stopped or failed: the regular file at the remembered path is removed (a
    // folder or a link is left alone), and the path forgotten. Without one, nothing happens.
    void RemoveUnfinished();

  private:
    QString path_;
};

}  // namespace pipeline
