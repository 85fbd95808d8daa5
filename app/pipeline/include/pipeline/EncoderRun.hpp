// Service routines of a video conversion run: ending the encoder's output and reading the
// encoder's 64-bit progress counters. The frame bitmaps are named and removed by the run's
// RunFolder.
#pragma once

#include <cstdint>

namespace pipeline {

// Tells the hosted encoder that the current output is over; errors are ignored.
void FinishEncoding();

int64_t MakeInt64(uint32_t low, uint32_t high);
// The 64-bit value of the halves divided by 1,000,000.
double Int64ToDouble(uint32_t low, uint32_t high);

}  // namespace pipeline
