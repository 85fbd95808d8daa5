// Runs the queued adjustments on an image through an image transform control's table.
#pragma once

#include "adjustment_list.hpp"
#include "comlite/comlite.h"
#include "quarvo/ImageTransformLib.hpp"

namespace quarvo::convert {

using transform::IImageTransform;

enum class ApplyResult {
    Done = 0,
    ImageRefused = 1,  // the transform failed to take the image
    NoImageBack = 2,   // the transform gave no adjusted image back
};

// The resampling that queued resizes use (bilinear).
inline constexpr LONG kResizeResampling = 1;

// Calls the transform operation of one entry. Entries of no known operation do nothing.
void applyAdjustment(IImageTransform& transform, const Adjustment& entry);

// With entries queued: hands *image to the transform, runs every entry from the first on and
// takes the adjusted image back into *image (the loaded array is destroyed by that exchange).
// With none: leaves the image alone and never calls the transform. The list is not changed.
ApplyResult applyAdjustments(IImageTransform& transform, const AdjustmentList& list,
                             SAFEARRAY** image);

}  // namespace quarvo::convert
