// Codecs that write a frame rate of their own, fixed by the frame size: DV writes its NTSC
// frame, 720 x 480, at 29.97 fps and its PAL frame, 720 x 576, at 25 fps, whatever rate the
// bitmaps are read at, repeating or dropping bitmaps to fit. A run with such a codec takes
// only those pairs, so that the video holds one frame per kept GIF frame at the panel's rate.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

class QComboBox;

namespace pipeline {

struct FixedRateFrame {
    int32_t width;
    int32_t height;
    double rate;             // frames per second, as the rate lists write it
    const char* codecPiece;  // what the option string gives the encoder for this frame
};

// The frames the codec (a name of the video codec list) writes at a fixed rate; none for a
// codec that takes any rate.
std::span<const FixedRateFrame> FixedRateFrames(const QString& codecName);

// The codec's frame of that size; null when the codec takes any rate or not that size.
const FixedRateFrame* FixedRateFrameOf(const QString& codecName, int32_t width, int32_t height);

// The message naming the size and rate when the codec fixes its rate and does not write that
// pair; nothing when it does, or when the codec takes any rate.
std::optional<QString> FixedRatePairProblem(const QString& codecName, int32_t width, int32_t height,
                                            const QString& frameRateText);

// Selects the item of the frame-rate combo that the codec writes at that size; nothing
// changes when the codec takes any rate or the list holds no such item.
void ShowFixedFrameRate(const QString& codecName, int32_t width, int32_t height,
                        QComboBox* frameRates);

}  // namespace pipeline
