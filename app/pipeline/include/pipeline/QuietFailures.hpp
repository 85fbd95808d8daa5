// Holds back the frame pipeline's failure messages for a step that repeats one whose
// failure the user has just been told.
#pragma once

namespace pipeline {

// While one made with `quiet` true lives, the pipeline's operations fail as usual but show
// no message.
class QuietFailures {
  public:
    explicit QuietFailures(bool quiet);
    ~QuietFailures();
    QuietFailures(const QuietFailures&) = delete;
    QuietFailures& operator=(const QuietFailures&) = delete;

    // True while any QuietFailures holds the messages back.
    static bool Active();

  private:
    bool quiet_;
};

}  // namespace pipeline
