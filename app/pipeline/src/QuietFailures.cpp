#include "pipeline/QuietFailures.hpp"

namespace pipeline {
namespace {

// How many QuietFailures that hold the messages back are alive (the window's thread only).
int holders = 0;

}  // namespace

QuietFailures::QuietFailures(bool quiet) : quiet_(quiet) {
    if (quiet_) {
        ++holders;
    }
}

QuietFailures::~QuietFailures() {
    if (quiet_) {
        --holders;
    }
}

bool QuietFailures::Active() {
    return holders > 0;
}

}  // namespace pipeline
