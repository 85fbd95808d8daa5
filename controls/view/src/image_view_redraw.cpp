// Redrawing the view's window: renders the visible part of the image into the render
// cache, frames it, draws the tracking overlay and hands the picture to the window.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "image_view.hpp"

namespace quarvo::view {

namespace {

QColor qtColor(COLORREF color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                  static_cast<int>(color >> 16 & 0xFF));
}

// Whether an area of w x h pixels is rendered: not empty and within the render cap.
bool renderable(int64_t w, int64_t h) {
    return w >= 1 && h >= 1 && w * h <= kMaxRenderPixels;
}

}  // namespace

void ImageView::viewSize(int& width, int& height, int fallbackWidth, int fallbackHeight) const {
    width = window_ != nullptr && window_->width() > 0 ? window_->width() : fallbackWidth;
    height = window_ != nullptr && window_->height() > 0 ? window_->height() : fallbackHeight;
}

std::optional<VisibleRect> ImageView::windowVisibleRect() const {
    if (window_ == nullptr) {
        return std::nullopt;
    }
    return visibleRect(centerX_, centerY_, zoom_, window_->width(), window_->height());
}

int ImageView::updateView(RedrawMode mode, QPainter* painter, const RECT* bounds) {
    if (autoRefresh_ != VARIANT_TRUE && mode != RedrawMode::Full) {
        return kUpdateOk;
    }
    if ((painter == nullptr || bounds == nullptr) && window_ == nullptr) {
        return kUpdateNoWindow;
    }
    const RECT rect = bounds != nullptr ? *bounds : RECT{0, 0, window_->width(), window_->height()};
    const int64_t w = std::abs(int64_t{rect.right} - rect.left);
    const int64_t h = std::abs(int64_t{rect.bottom} - rect.top);
    if (!renderable(w, h)) {
        return kUpdateEmpty;
    }
    const PictureRequest request = pictureRequest(static_cast<int>(w), static_cast<int>(h));
    if (painter == nullptr && mode != RedrawMode::Overlay) {
        // The window's picture is made when it paints; a later request replaces this one.
        window_->setFillColor(qtColor(request.look.backColor));
        pendingPicture_ = request;
        window_->update();
        return kUpdateOk;
    }
    // The overlay draws over the last rendering and a container's paint renders at once:
    // the window's own request comes first, as it came first.
    settlePicture();
    QImage picture = composePicture(request, mode);
    if (picture.isNull()) {
        return kUpdateEmpty;
    }
    if (painter != nullptr) {
        // The picture covers the container's rectangle even when its corners come reversed,
        // never the area beside it.
        painter->drawImage(QPoint(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom)),
                           picture);
    } else {
        window_->setFillColor(qtColor(request.look.backColor));
        window_->showPicture(std::move(picture));
    }
    return kUpdateOk;
}

void ImageView::settleBeforeImageChange() {
    if (window_ != nullptr && !renderable(window_->width(), window_->height())) {
        settlePicture();
    }
}

void ImageView::settlePicture() {
    if (!pendingPicture_) {
        return;
    }
    const PictureRequest request = *pendingPicture_;
    pendingPicture_.reset();
    QImage picture = composePicture(request, RedrawMode::Full);
    if (!picture.isNull() && window_ != nullptr) {
        window_->setPicture(std::move(picture));
    }
}

ImageView::PictureRequest ImageView::pictureRequest(int w, int h) const {
    PictureRequest request;
    request.width = w;
    request.height = h;
    viewSize(request.viewWidth, request.viewHeight, w, h);
    request.look = look();
    return request;
}

bool ImageView::writableCache(int w, int h) {
    const QSize size(w, h);
    if (cache_.size() == size && cache_.isDetached()) {
        return true;
    }
    if (spareCache_.size() == size && spareCache_.isDetached()) {
        std::swap(cache_, spareCache_);
        return true;
    }
    QImage fresh(w, h, QImage::Format_RGB32);
    if (fresh.isNull()) {
        return false;
    }
    fresh.fill(0xFF000000u);  // opaque; renderings never write the fourth byte
    spareCache_ = std::move(cache_);
    cache_ = std::move(fresh);
    return true;
}

bool ImageView::renderCache(const PictureRequest& request) {
    const int w = request.width;
    const int h = request.height;
    const CacheSource source{imageGeneration_, request.look, request.viewWidth, request.viewHeight};
    if (cacheWidth_ == w && cacheHeight_ == h && cacheSource_ == source) {
        return true;  // the cache already holds this rendering
    }
    cacheWidth_ = 0;
    cacheHeight_ = 0;
    if (!writableCache(w, h)) {
        return false;
    }
    const PixelBuffer target{cache_.bits(), cache_.bytesPerLine(), w, h, 4, false};
    if (renderViewInto(displayImage(), source.look, source.viewWidth, source.viewHeight, target) !=
        kRenderOk) {
        return false;
    }
    cacheWidth_ = w;
    cacheHeight_ = h;
    cacheSource_ = source;
    return true;
}

QImage ImageView::composePicture(const PictureRequest& request, RedrawMode mode) {
    const int w = request.width;
    const int h = request.height;
    const bool present = imagePresent();
    bool rendered = false;
    if (present) {
        // The overlay reuses the last rendering only when it was made for this size.
        const bool reusable = mode == RedrawMode::Overlay && cacheWidth_ == w && cacheHeight_ == h;
        rendered = reusable || renderCache(request);
    }
    QImage picture;
    if (rendered) {
        // The rendering holds the window frame already; without an overlay the window shows
        // the rendering itself.
        if (!drawsTrackOverlay(tracking_, track_)) {
            return cache_;
        }
        picture = cache_.copy();
        if (picture.isNull()) {
            return picture;
        }
    } else {
        picture = QImage(w, h, QImage::Format_RGB32);
        if (picture.isNull()) {
            return picture;
        }
        picture.fill(qtColor(request.look.backColor));
        drawWindowFrame(PixelBuffer{picture.bits(), picture.bytesPerLine(), w, h, 4, false},
                        request.look.windowStyle);
    }
    if (present) {
        const ViewLook& look = request.look;
        if (const std::optional<VisibleRect> visible = visibleRect(
                look.centerX, look.centerY, look.zoom, request.viewWidth, request.viewHeight)) {
            const PixelBuffer screen{picture.bits(), picture.bytesPerLine(), w, h, 4, false};
            drawTrackOverlay(screen, tracking_, track_, *visible, RECT{0, 0, w, h});
        }
    }
    return picture;
}

}  // namespace quarvo::view
