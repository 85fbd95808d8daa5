#include "picture.hpp"

#include "paint_limits.hpp"

namespace quarvo::paint {

Playback::Playback(QImage* raster, QPainter* vector) : raster_(raster), vector_(vector) {}

Playback::~Playback() = default;

void Playback::draw(const std::function<void(QPainter&, bool)>& drawOn) {
    if (raster_ != nullptr) {
        if (!rasterPainter_) {
            rasterPainter_ = std::make_unique<QPainter>(raster_);
        }
        rasterPainter_->save();
        drawOn(*rasterPainter_, true);
        rasterPainter_->restore();
    }
    if (vector_ != nullptr) {
        vector_->save();
        drawOn(*vector_, false);
        vector_->restore();
    }
}

QImage* Playback::raster() {
    rasterPainter_.reset();  // a painter may hold drawing back; end it before reading
    return raster_;
}

void Picture::add(PaintCommand command, bool readsPixels) {
    commands_.push_back(std::move(command));
    readsPixels_ = readsPixels_ || readsPixels;
}

std::optional<QImage> Picture::render() const {
    if (!rasterFits(width_, height_)) {
        return std::nullopt;
    }
    QImage raster(static_cast<int>(width_), static_cast<int>(height_), QImage::Format_RGB32);
    if (raster.isNull()) {
        return std::nullopt;
    }
    raster.fill(0xFF000000U);
    {
        Playback playback(&raster, nullptr);
        for (const PaintCommand& command : commands_) {
            command(playback);
        }
    }
    return raster;
}

void Picture::playOnto(QPainter& painter) const {
    // Flood fill needs the pixels drawn so far: keep a layout raster beside the page when
    // the picture has one and the layout is small enough.
    std::optional<QImage> shadow;
    if (readsPixels_ && rasterFits(width_, height_)) {
        shadow.emplace(static_cast<int>(width_), static_cast<int>(height_), QImage::Format_RGB32);
        shadow->fill(0xFF000000U);
    }
    Playback playback(shadow && !shadow->isNull() ? &*shadow : nullptr, &painter);
    for (const PaintCommand& command : commands_) {
        command(playback);
    }
}

}  // namespace quarvo::paint
