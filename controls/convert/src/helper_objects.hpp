// The two components a convert control works through, created by class identifier when the
// control is built and released when it goes.
#pragma once

#include "codec/ImageCodecLib.hpp"
#include "quarvo/ImageTransformLib.hpp"

namespace quarvo::convert {

using imagecodec::IImageCodec;
using transform::IImageTransform;

enum class HelperStatus : int32_t {
    Ready = 0,        // both helpers exist
    NoCodec = 1,      // the image codec component could not be created
    NoTransform = 2,  // the image transform control could not be created
};

class HelperObjects {
  public:
    // Creates the codec, then (only when that worked) the transform.
    HelperObjects();
    // Releases the transform, then the codec.
    ~HelperObjects();
    HelperObjects(const HelperObjects&) = delete;
    HelperObjects& operator=(const HelperObjects&) = delete;

    HelperStatus status() const { return status_; }
    // Null when not created.
    IImageCodec* codec() const { return codec_; }
    IImageTransform* transform() const { return transform_; }

  private:
    IImageCodec* codec_ = nullptr;
    IImageTransform* transform_ = nullptr;
    HelperStatus status_ = HelperStatus::Ready;
};

}  // namespace quarvo::convert
