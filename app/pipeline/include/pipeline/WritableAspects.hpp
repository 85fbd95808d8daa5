// The aspect ratios a video can carry at its frame size.
//
// A video keeps its aspect ratio as the shape of its pixels: the ratio over the frame's own
// width : height. Players ignore a pixel shape that would squeeze the frame to less than one
// pixel, so a frame of W x H pixels carries a ratio from 1:H to W:1 only (160 x 120 carries at
// most 160:1). MPEG-4 and H.263 video keep the pixel shape as two numbers up to 255: they
// write the nearest such shape, within 0.4% of the ratio, for a shape from 1:255 to 255:1, and
// 1:255 or 255:1, another ratio, for one beyond, which narrows the ratios further. The encoder
// takes the frame size its codec can encode (an odd size one pixel smaller for most codecs),
// so that is the size the ratio must fit.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace pipeline {

// The message naming the aspect ratio (the panel's text) and the frame size when the codec
// cannot write that ratio at that size; nothing when it can. `aspectValue` is what the encoder
// is given for the text: empty for no aspect, "8" for square pixels, else a ratio.
std::optional<QString> AspectRatioSizeProblem(const QString& codecName, const QString& aspectText,
                                              const QString& aspectValue, int32_t width,
                                              int32_t height);

}  // namespace pipeline
