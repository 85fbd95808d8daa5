// Service routines of a video conversion run: ending the encoder's output, naming and removing
// the numbered frame bitmaps and reading the encoder's 64-bit progress counters.
#pragma once

#include <QString>

#include <cstdint>

namespace pipeline {

// Tells the hosted encoder that the current output is over; errors are ignored.
void FinishEncoding();

// The frame bitmap TempFolder & n & ".bmp" of a video run; empty while there is no
// temporary folder.
QString FrameFilePath(int64_t n);

// Deletes TempFolder & n & ".bmp" for n from first to last, where such a regular file
// exists (a symbolic link is left alone); errors on one file are ignored. Nothing is deleted
// while TempFolder is not set.
void DeleteFrameFiles(int32_t first, int32_t last);

int64_t MakeInt64(uint32_t low, uint32_t high);
// The 64-bit value of the halves divided by 1,000,000.
double Int64ToDouble(uint32_t low, uint32_t high);

}  // namespace pipeline
