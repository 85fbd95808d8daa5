// Redrawing the view's window: renders the visible part of the image into the render
// cache, frames it, draws the tracking overlay and hands the picture to the window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "image_view.hpp"

namespace quarvo::view {

namespace {

QColor qtColor(COLORREF color) {
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                  static_cast<int>(color >> 16 & 0xFF));
}

// Copies a bottom-up rendering of 4 bytes per pixel into the picture's top-down rows, each
// pixel made opaque.
void copyFlipped(const uint8_t* cache, int w, int h, QImage& picture) {
    const size_t stride = static_cast<size_t>(w) * 4;
    const auto count = static_cast<size_t>(w);
    for (int line = 0; line < h; ++line) {
        const uint8_t* source = cache + stride * static_cast<size_t>(h - 1 - line);
        uint8_t* target = picture.scanLine(line);
        size_t x = 0;
#if defined(__SSE2__)
        const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
        for (; x + 4 <= count; x += 4) {
            const __m128i pixels =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 4 * x),
                             _mm_or_si128(pixels, opaque));
        }
#endif
        for (; x < count; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, source + 4 * x, 4);
            pixel |= 0xFF000000u;
            std::memcpy(target + 4 * x, &pixel, 4);
        }
    }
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
    if (w < 1 || h < 1 || w * h > kMaxRenderPixels) {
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

bool ImageView::renderCache(const PictureRequest& request) {
    const int w = request.width;
    const int h = request.height;
    const CacheSource source{imageGeneration_, request.look, request.viewWidth, request.viewHeight};
    if (cacheWidth_ == w && cacheHeight_ == h && cacheSource_ == source) {
        return true;  // the cache already holds this rendering
    }
    cacheWidth_ = 0;
    cacheHeight_ = 0;
    const size_t bytes = renderStride(w, 4) * static_cast<size_t>(h);
    try {
        if (cache_.size() < bytes) {
            cache_.resize(bytes);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (renderView(displayImage(), source.look, source.viewWidth, source.viewHeight, w, h, 4,
                   cache_.data()) != kRenderOk) {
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
    QImage picture(w, h, QImage::Format_RGB32);
    if (picture.isNull()) {
        return picture;
    }
    if (rendered) {
        copyFlipped(cache_.data(), w, h, picture);
    } else {
        picture.fill(qtColor(request.look.backColor));
    }
    const PixelBuffer screen{picture.bits(), picture.bytesPerLine(), w, h, 4, false};
    drawWindowFrame(screen, request.look.windowStyle);
    if (present) {
        const ViewLook& look = request.look;
        if (const std::optional<VisibleRect> visible = visibleRect(
                look.centerX, look.centerY, look.zoom, request.viewWidth, request.viewHeight)) {
            drawTrackOverlay(screen, tracking_, track_, *visible, RECT{0, 0, w, h});
        }
    }
    return picture;
}

}  // namespace quarvo::view
