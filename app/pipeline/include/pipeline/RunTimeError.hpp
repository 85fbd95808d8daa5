// A run-time error of the program: a number and a description. The pipeline's routines raise
// it where the program's own code raises an error, and catch it where they handle errors.
#pragma once

#include <QString>
#include <stdexcept>

namespace pipeline {

class RunTimeError : public std::runtime_error {
  public:
    RunTimeError(long number, const QString& description)
        : std::runtime_error(description.toStdString()),
          number_(number),
          description_(description) {}

    long number() const { return number_; }
    const QString& description() const { return description_; }

  private:
    long number_;
    QString description_;
};

// Error numbers the pipeline raises.
enum ErrorNumber : long {
    kErrorInvalidCall = 5,
    kErrorOverflow = 6,
    kErrorOutOfMemory = 7,
    kErrorSubscript = 9,
    kErrorFileNotFound = 53,
    kErrorNotLoaded = 1001,
};

}  // namespace pipeline
