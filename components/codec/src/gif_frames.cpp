#include "codec/gif_frames.h"

#include "file_io.h"
#include "gif_canvas.h"
#include "gif_file.h"

namespace codec {
namespace {

std::shared_ptr<const GifFile> parseShared(std::vector<uint8_t> bytes) {
    auto parsed = parseGif(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
    if (!parsed) {
        return nullptr;
    }
    return std::make_shared<const GifFile>(std::move(*parsed));
}

// The animator keeps only what it needs for one decode.
constexpr size_t kNoCheckpoints = 0;

}  // namespace

int32_t gifFrameCount(const std::vector<uint8_t>& bytes) {
    const auto file = parseShared(bytes);
    return file ? static_cast<int32_t>(file->frames.size()) : 0;
}

std::optional<Image> decodeGifFrame(const std::vector<uint8_t>& bytes, int32_t index) {
    const auto file = parseShared(bytes);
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
};

GifFrameCache::GifFrameCache(size_t checkpointBudget) : checkpointBudget_(checkpointBudget) {}

GifFrameCache::~GifFrameCache() = default;

void GifFrameCache::clear() {
    std::lock_guard lock(mutex_);
    entry_.reset();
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
    if (auto bytes = readWholeFile(path, kMaxFileBytes)) {
        if (auto file = parseShared(std::move(*bytes))) {
            entry->animator = std::make_unique<GifAnimator>(std::move(file), checkpointBudget_);
        }
    }
    entry_ = std::move(entry);
    return entry_.get();
}

size_t GifFrameCache::framesDecoded() {
    std::lock_guard lock(mutex_);
    return entry_ && entry_->animator ? entry_->animator->framesDrawn() : 0;
}

int32_t GifFrameCache::frameCount(const std::string& path) {
    std::lock_guard lock(mutex_);
    const Entry* entry = entryFor(path);
    if (entry == nullptr || !entry->animator) {
        return 0;
    }
    return static_cast<int32_t>(entry->animator->file().frames.size());
}

std::optional<Image> GifFrameCache::loadFrame(const std::string& path, int32_t index) {
    std::lock_guard lock(mutex_);
    Entry* entry = entryFor(path);
    if (entry == nullptr || !entry->animator || index < 0 ||
        !entry->animator->seek(static_cast<size_t>(index))) {
        return std::nullopt;
    }
    return toImage(entry->animator->canvas());
}

}  // namespace codec
