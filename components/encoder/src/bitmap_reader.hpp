// Reads one numbered bitmap: a plain file, read whole, decoded by FFmpeg's BMP decoder.
#pragma once

#include <filesystem>

#include "av_support.hpp"
#include "encoder/result.hpp"

namespace encoder::detail {

class BitmapReader {
  public:
    BitmapReader();
    // The decoded picture; the text says which file failed and why.
    Result<FramePtr> Read(const std::filesystem::path& path);

  private:
    CodecContextPtr decoder_;
};

}  // namespace encoder::detail
