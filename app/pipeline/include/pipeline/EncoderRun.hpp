// Service routines of a video conversion run: ending the encoder's output, removing the
// numbered frame bitmaps and reading the encoder's 64-bit progress counters.
#pragma once

#include <cstdint>

namespace pipeline {

// Tells the hosted encoder that the current output is over; errors are ignored.
void FinishEncoding();

// Deletes TempFolder & n & ".bmp" for n from first to last, where such a file exists;
// errors on one file are ignored. Nothing is deleted while TempFolder is not set.
void DeleteFrameFiles(int32_t first, int32_t last);

int64_t MakeInt64(uint32_t low, uint32_t high);
// The 64-bit value of the halves divided by 1,000,000.
double Int64ToDouble(uint32_t low, uint32_t high);

}  // namespace pipeline
