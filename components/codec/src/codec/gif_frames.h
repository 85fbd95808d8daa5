// Frames of animated GIF files, composited as a viewer shows them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "codec/frame_store.h"
#include "codec/image.h"

namespace codec {

// Number of complete frames in GIF bytes; 0 for anything that is not a readable GIF.
int32_t gifFrameCount(const std::vector<uint8_t>& bytes);

// Frame index (zero-based) of GIF bytes composited onto the logical screen; empty when the
// bytes are not a readable GIF or the frame does not exist. Decodes frames 0 to index.
std::optional<Image> decodeGifFrame(const std::vector<uint8_t>& bytes, int32_t index);

// Keeps the last file asked for (parsed, with its current canvas and checkpoints) keyed by
// path, device, inode, size and modification time, so that asking for frame k + 1 after frame k
// decodes one frame. When frames are asked in order, the next one is decoded on a worker thread,
// into a buffer of the caller's store, while the caller works on the current one: one frame
// ahead at most, and the frame served last stays at hand, so asking it again costs no
// decoding either. Safe to call from several threads.
class GifFrameCache {
  public:
    // checkpointBudget: bytes that saved canvases of the cached file may take together. They
    // stay while the file is open, beside all that a conversion of it holds (an encoding
    // included), so a large canvas gets only the fewest: a seek then draws at most a third of
    // a 1920 x 1080 file's frames.
    explicit GifFrameCache(size_t checkpointBudget = size_t{16} << 20);
    ~GifFrameCache();
    GifFrameCache(const GifFrameCache&) = delete;
    GifFrameCache& operator=(const GifFrameCache&) = delete;

    // Number of complete frames; 0 for a path that is not a readable GIF file.
    int32_t frameCount(const std::string& path);
    // Frame index (zero-based) composited; empty when it cannot be had.
    std::optional<Image> loadFrame(const std::string& path, int32_t index);
    // Frame index (zero-based) composited, in a buffer of the store that the caller then
    // owns; null when the frame cannot be had or the store cannot make a buffer.
    void* takeFrame(const std::string& path, int32_t index, FrameStore& store);
    // Drops the cached file.
    void clear();
    // Frames decoded for the cached file since it was opened, read-ahead included.
    size_t framesDecoded();

  private:
    struct Entry;
    Entry* entryFor(const std::string& path);
    // Frame index of the entry in a new buffer of the store, from the frame kept at hand or
    // from the canvas after seeking; null when the frame does not exist or no buffer is made.
    static void* copyFrom(Entry& entry, size_t index, FrameStore& store);
    // Lets the worker decode the frame after index into a buffer of the store when index
    // followed the frame served before it.
    void readAheadAfter(Entry& entry, size_t index, FrameStore& store);
    // Drops a read-ahead not yet started and waits for one under way, so that the caller
    // owns the entry for as long as it holds the lock: it may then drop or replace it.
    void settleWorker(std::unique_lock<std::mutex>& lock);
    void runWorker();

    std::mutex mutex_;
    size_t checkpointBudget_;
    std::unique_ptr<Entry> entry_;
    std::condition_variable wake_;      // to the worker: a frame to decode, or the end
    std::condition_variable idle_;      // to callers: the worker has let go of the entry
    std::optional<size_t> ahead_;       // frame the worker is to decode next
    FrameStore* aheadStore_ = nullptr;  // and the store of its buffer
    bool decoding_ = false;             // the worker is decoding and owns the entry
    bool stopping_ = false;
    std::thread worker_;  // started by the first read-ahead
};

}  // namespace codec
