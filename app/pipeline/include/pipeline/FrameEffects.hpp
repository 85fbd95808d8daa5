// The preview and conversion adjustments of a frame, shared by the main window and the
// frame pipeline.
#pragma once

#include <cstdint>

#include "comlite/comlite.h"

namespace pipeline {

struct FrameEffects {
    int32_t Brightness = 0;  // -100 to 100
    int32_t Contrast = 0;    // -100 to 100
    int32_t Saturation = 0;  // -100 to 100
    int32_t Hue = 0;         // -100 to 100
    int32_t Red = 0;         // -255 to 255
    int32_t Green = 0;
    int32_t Blue = 0;
    int32_t Blur = 0;                    // 0 to 100
    int32_t Sharpen = 0;                 // 0 to 100
    VARIANT_BOOL FlipH = VARIANT_FALSE;  // set only when VARIANT_TRUE (-1)
    VARIANT_BOOL FlipV = VARIANT_FALSE;
    VARIANT_BOOL Invert = VARIANT_FALSE;
    int32_t Width = 0;  // output frame size; the frame is resized only when both are non-zero
    int32_t Height = 0;
};

}  // namespace pipeline
