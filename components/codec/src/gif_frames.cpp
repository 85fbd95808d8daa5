#include "codec/gif_frames.h"

#include <system_error>
#include <utility>

#include "file_io.h"
#include "gif_canvas.h"
#include "gif_file.h"

namespace codec {
namespace {

std::shared_ptr<const GifFile> parseShared(std::shared_ptr<const GifBytes> source) {
    auto parsed = parseGif(std::move(source));
    if (!parsed) {
        return nullptr;
    }
    // Each frame's data is read again when the frame is drawn.
    parsed->source->release(0, parsed->bytes.size());
    return std::make_shared<const GifFile>(std::move(*parsed));
}

class MappedGifBytes final : public GifBytes {
  public:
    explicit MappedGifBytes(std::unique_ptr<MappedFile> file) : file_(std::move(file)) {}
    std::span<const uint8_t> bytes() const override { return file_->bytes(); }
    void release(size_t offset, size_t size) const override { file_->release(offset, size); }

  private:
    std::unique_ptr<MappedFile> file_;
};

// The file's bytes: mapped when the file cannot change (a sealed memory file), so that the
// process holds the data of the frames being drawn rather than a copy of the whole file;
// else read whole.
std::shared_ptr<const GifBytes> gifBytesOf(const std::string& path) {
    if (auto mapped = MappedFile::map(path, kMaxFileBytes)) {
        return std::make_shared<const MappedGifBytes>(std::move(mapped));
    }
    auto bytes = readWholeFile(path, kMaxFileBytes);
    return bytes ? holdBytes(std::move(*bytes)) : nullptr;
}

// The animator keeps only what it needs for one decode.
constexpr size_t kNoCheckpoints = 0;

// The pixels in a new buffer of the store; null when none is made.
void* copyInto(FrameStore& store, const std::vector<Pixel>& pixels, int32_t width, int32_t height) {
    uint8_t* out = nullptr;
    void* buffer = store.make(width, height, out);
    if (buffer != nullptr) {
        copyBottomUp(pixels, width, height, out);
    }
    return buffer;
}

}  // namespace

int32_t gifFrameCount(const std::vector<uint8_t>& bytes) {
    const auto file = parseShared(holdBytes(bytes));
    return file ? static_cast<int32_t>(file->frames.size()) : 0;
}

std::optional<Image> decodeGifFrame(const std::vector<uint8_t>& bytes, int32_t index) {
    const auto file = parseShared(holdBytes(bytes));
    if (!file || index < 0) {
        return std::nullopt;
    }
    GifAnimator animator(file, kNoCheckpoints);
    if (!animator.seek(static_cast<size_t>(index))) {
        return std::nullopt;
    }
    return toImage(animator.canvas());
}

struct GifFrameCache::Entry {
    std::string path;
    FileStamp stamp;
    std::unique_ptr<GifAnimator> animator;  // null: the file is not a readable GIF
    int64_t served = -1;                    // frame handed out last
    std::vector<Pixel> kept;                // a frame saved before the worker moved on
    int64_t keptIndex = -1;                 // that frame, -1 none
    void* prepared = nullptr;               // frame read ahead into a buffer, not taken yet
    FrameStore* preparedStore = nullptr;    // the buffer's store
    size_t preparedIndex = 0;

    Entry() = default;
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;
    ~Entry() { dropPrepared(); }
    void dropPrepared() noexcept {
        if (prepared != nullptr) {
            preparedStore->release(prepared);
            prepared = nullptr;
        }
    }
};

GifFrameCache::GifFrameCache(size_t checkpointBudget) : checkpointBudget_(checkpointBudget) {}

GifFrameCache::~GifFrameCache() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        ahead_.reset();
    }
    wake_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void GifFrameCache::clear() {
    std::unique_lock lock(mutex_);
    settleWorker(lock);
    entry_.reset();
}

// Dropped before waiting, so as not to wait for a decoding not yet begun, and again once the
// worker is idle: while this caller waited with the lock released, another may have taken its
// frame and queued the next one, which the worker must not begin on an entry this caller is
// about to drop or replace.
void GifFrameCache::settleWorker(std::unique_lock<std::mutex>& lock) {
    ahead_.reset();
    idle_.wait(lock, [this] { return !decoding_; });
    ahead_.reset();
}

GifFrameCache::Entry* GifFrameCache::entryFor(const std::string& path) {
    const auto stamp = stampOf(path);
    if (!stamp) {
        entry_.reset();
        return nullptr;
    }
    if (entry_ && entry_->path == path && entry_->stamp == *stamp) {
        return entry_.get();
    }
    entry_.reset();  // free the old file before reading the new one
    auto entry = std::make_unique<Entry>();
    entry->path = path;
    entry->stamp = *stamp;
    if (auto file = parseShared(gifBytesOf(path))) {
        entry->animator = std::make_unique<GifAnimator>(std::move(file), checkpointBudget_);
    }
    entry_ = std::move(entry);
    return entry_.get();
}

size_t GifFrameCache::framesDecoded() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !decoding_ && !ahead_; });
    return entry_ && entry_->animator ? entry_->animator->framesDrawn() : 0;
}

int32_t GifFrameCache::frameCount(const std::string& path) {
    std::unique_lock lock(mutex_);
    settleWorker(lock);
    const Entry* entry = entryFor(path);
    if (entry == nullptr || !entry->animator) {
        return 0;
    }
    return static_cast<int32_t>(entry->animator->file().frames.size());
}

std::optional<Image> GifFrameCache::loadFrame(const std::string& path, int32_t index) {
    const std::unique_ptr<Image> image(static_cast<Image*>(takeFrame(path, index, imageStore())));
    return image ? std::optional<Image>(std::move(*image)) : std::nullopt;
}

void* GifFrameCache::takeFrame(const std::string& path, int32_t index, FrameStore& store) {
    std::unique_lock lock(mutex_);
    settleWorker(lock);
    Entry* entry = entryFor(path);
    if (entry == nullptr || !entry->animator || index < 0) {
        return nullptr;
    }
    const auto frame = static_cast<size_t>(index);
    void* buffer = nullptr;
    if (entry->prepared != nullptr && entry->preparedStore == &store &&
        entry->preparedIndex == frame) {
        buffer = std::exchange(entry->prepared, nullptr);
    } else {
        entry->dropPrepared();
        try {
            buffer = copyFrom(*entry, frame, store);
        } catch (...) {
            entry_.reset();  // a canvas left half drawn is not to be trusted
            throw;
        }
    }
    if (buffer != nullptr) {
        readAheadAfter(*entry, frame, store);
    }
    return buffer;
}

void* GifFrameCache::copyFrom(Entry& entry, size_t index, FrameStore& store) {
    GifAnimator& animator = *entry.animator;
    const auto wanted = static_cast<int64_t>(index);
    const bool kept = entry.keptIndex == wanted && animator.current() != wanted;
    if (!kept && !animator.seek(index)) {
        return nullptr;
    }
    const Canvas& canvas = animator.canvas();
    return copyInto(store, kept ? entry.kept : canvas.pixels, canvas.width, canvas.height);
}

void GifFrameCache::readAheadAfter(Entry& entry, size_t index, FrameStore& store) {
    const bool inOrder = entry.served >= 0 && static_cast<int64_t>(index) == entry.served + 1;
    entry.served = static_cast<int64_t>(index);
    if (!inOrder || index + 1 >= entry.animator->file().frames.size()) {
        return;
    }
    if (!worker_.joinable()) {
        try {
            worker_ = std::thread(&GifFrameCache::runWorker, this);
        } catch (const std::system_error&) {
            return;  // no thread to be had: every frame is decoded when it is asked for
        }
    }
    ahead_ = index + 1;
    aheadStore_ = &store;
    wake_.notify_one();
}

// The worker saves the frame last served, so that asking for it again costs nothing, moves
// the canvas on and puts the new frame into a buffer for the call that will take it. It
// alone touches the entry while decoding_ is set.
void GifFrameCache::runWorker() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || ahead_.has_value(); });
        if (stopping_) {
            return;
        }
        const size_t index = *ahead_;
        ahead_.reset();
        FrameStore& store = *aheadStore_;
        decoding_ = true;
        Entry& entry = *entry_;
        lock.unlock();
        bool decoded = false;
        void* prepared = nullptr;
        try {
            entry.kept = entry.animator->canvas().pixels;
            entry.keptIndex = entry.animator->current();
            decoded = entry.animator->seek(index);
            const Canvas& canvas = entry.animator->canvas();
            prepared =
                decoded ? copyInto(store, canvas.pixels, canvas.width, canvas.height) : nullptr;
        } catch (const std::exception&) {
            // Out of memory: without a frame the entry is dropped below and read again when
            // next asked for; without a buffer the frame is copied when it is asked for.
        }
        lock.lock();
        decoding_ = false;
        if (!decoded) {
            entry_.reset();
        } else if (prepared != nullptr) {
            entry.prepared = prepared;
            entry.preparedStore = &store;
            entry.preparedIndex = index;
        }
        idle_.notify_all();
    }
}

}  // namespace codec
