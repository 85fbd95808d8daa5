// The image codec: reads image files into Images, writes Images as image files, and hands
// out the composited frames of animated GIFs. The COM-lite class ImageCodec is a thin layer
// over the Codec class below.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/gif_frames.h"
#include "codec/image.h"

namespace codec {

// The writers, in the order of the codec interface's table.
enum class Format : int32_t { Bmp, Gif, Jpeg, Png, Tiff, Wmf, Emf, Pcx, Tga, Ras, J2k };

struct WriterSettings {
    // 1 (smallest file) to 100 (best); for JPEG 2000, 100 is lossless. Used by the JPEG and
    // JPEG 2000 writers.
    int32_t jpegQuality = 75;
    // 0 writes uncompressed TIFF; any other value writes LZW-compressed TIFF.
    int32_t tiffCompression = 1;
};

// The file bytes of image in the format; empty when the image is not valid or the format
// cannot hold it (GIF, TGA: at most 65535 pixels a side; PCX: 65534 wide, 65535 high;
// WMF: 32767).
std::optional<std::vector<uint8_t>> encode(Format format, const ImageView& image,
                                           const WriterSettings& settings);

// Writes the image to path through a temporary file in the same folder, so that a failure
// leaves no file behind and does not touch an existing one. True when the file is written;
// otherwise `reason`, when given, says why not: the system's reason ("Permission denied") or
// that the format cannot hold the image.
bool save(Format format, const ImageView& image, const std::string& path,
          const WriterSettings& settings, std::string* reason = nullptr);

// The write step of save(): encode()'s result for path written through a temporary file,
// with the same answer and reason.
bool writeEncoded(const std::optional<std::vector<uint8_t>>& bytes, const std::string& path,
                  std::string* reason);

// A save that did not write its file: the file's path and why not.
struct SaveFailure {
    std::string path;
    std::string reason;
};

// Decodes a whole image file from memory, recognised by its content: BMP, GIF (its first
// frame composited), JPEG, PNG, TIFF (first page), PCX, TGA, Sun raster, JPEG 2000
// (codestream or JP2). Empty for anything else, for damaged data and for images above the
// pixel cap.
std::optional<Image> decode(const std::vector<uint8_t>& bytes);

// decode() of the file at path; empty when it is not a readable regular file.
std::optional<Image> loadFile(const std::string& path);

class SaveQueue;

// The state of one codec object: writer settings, the GIF frame cache and the writer that
// saves images in the background.
class Codec {
  public:
    Codec();
    ~Codec();
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;

    std::optional<Image> loadFile(const std::string& path) { return codec::loadFile(path); }
    // Zero-based frame index of an animated GIF, composited.
    std::optional<Image> loadFrame(const std::string& path, int32_t index) {
        return frames_.loadFrame(path, index);
    }
    // The same frame in a buffer of the store, which the caller then owns; null when the
    // frame cannot be had.
    void* takeFrame(const std::string& path, int32_t index, FrameStore& store) {
        return frames_.takeFrame(path, index, store);
    }
    // Complete frames of a GIF file; 0 for anything that is not a readable GIF.
    int32_t frameCount(const std::string& path) { return frames_.frameCount(path); }
    bool save(Format format, const ImageView& image, const std::string& path,
              std::string* reason = nullptr) const {
        return codec::save(format, image, path, settings_, reason);
    }
    // Values outside 1 to 100 are clamped into it.
    void setJpegQuality(int32_t quality);
    void setTiffCompression(int32_t compression) { settings_.tiffCompression = compression; }
    const WriterSettings& settings() const { return settings_; }
    // Hands the image to the background writer with the settings in force now; see
    // SaveQueue::push.
    bool queueSave(Format format, HeldPixels image, std::string path);
    // The image handed to the background writer that failed since the last finishSaves();
    // see SaveQueue::failure.
    std::optional<SaveFailure> queuedSaveFailure();
    // Waits for the images handed to the background writer; see SaveQueue::finish.
    std::optional<SaveFailure> finishSaves();

  private:
    WriterSettings settings_;
    GifFrameCache frames_;
    std::unique_ptr<SaveQueue> saves_;
};

}  // namespace codec
