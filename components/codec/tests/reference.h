// Independent decoders and helpers for the codec tests: ImageMagick and ffmpeg run as
// separate programs, their output read back as PAM files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "codec/image.h"

namespace codec::testing {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// Runs a program with an argument list (no shell), output discarded; its exit status.
int runTool(const std::vector<std::string>& arguments);

// Folder of the shared real-world GIF files.
std::filesystem::path gifTestDataDir();

// Every image ImageMagick reads from the file, coalesced when asked, as codec Images
// (alpha kept). Empty when ImageMagick cannot read it.
std::vector<Image> imageMagickFrames(const std::string& path, bool coalesce);

// The first image of the file as ffmpeg decodes it (alpha kept).
std::optional<Image> ffmpegImage(const std::string& path);

// Reads a PAM file (grey, grey-alpha, RGB or RGBA, maxval up to 65535).
std::optional<Image> readPam(const std::string& path);

// Pixels that differ once both images are put over opaque black.
struct Difference {
    int64_t pixels = 0;
    std::string first;  // where and what, for the failure message
};
Difference compareOverBlack(const Image& ours, const Image& reference);

// Largest per-channel difference of colour bytes (alpha ignored) and the peak signal to
// noise ratio in dB over the colour bytes.
int maxChannelError(const Image& a, const Image& b);
double psnr(const Image& a, const Image& b);

// A deterministic test picture: smooth gradients plus a few sharp edges, opaque.
Image testPattern(int32_t width, int32_t height);

}  // namespace codec::testing
