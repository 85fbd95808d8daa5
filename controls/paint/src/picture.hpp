// The recorded picture: the drawing calls between BeginPaint and EndPaint, kept as commands
// that play onto the layout's raster (GetImage) or onto a printer page.
#pragma once

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quarvo::paint {

// Where a picture plays: the layout-sized raster, on which drawing follows the platform's
// pixel rules and which flood fill reads, and/or a vector painter (a printer page) whose
// transform maps the layout onto the page.
class Playback {
  public:
    Playback(QImage* raster, QPainter* vector);
    ~Playback();
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Calls draw(painter, pixelExact) for each target, with the painter's state saved and
    // restored around it; pixelExact is true for the layout raster.
    void draw(const std::function<void(QPainter&, bool pixelExact)>& drawOn);
    // The layout raster with no painter active on it, or null when the picture plays
    // without one.
    QImage* raster();
    QPainter* vector() { return vector_; }

  private:
    QImage* raster_;
    std::unique_ptr<QPainter> rasterPainter_;
    QPainter* vector_;
};

using PaintCommand = std::function<void(Playback&)>;

class Picture {
  public:
    Picture(int64_t width, int64_t height) : width_(width), height_(height) {}

    int64_t width() const { return width_; }
    int64_t height() const { return height_; }

    void add(PaintCommand command, bool readsPixels = false);

    // The picture on a raster of its layout size, black where nothing was drawn; none when
    // the layout is empty or larger than the raster cap. The picture's frame is always the
    // layout: what was drawn keeps its place and size, even when it covers only part of the
    // layout (a frame taken from the bounds of the drawing would stretch it over the whole
    // raster).
    std::optional<QImage> render() const;
    // Plays the picture onto a painter whose transform maps the layout onto its target.
    void playOnto(QPainter& painter) const;

  private:
    int64_t width_;
    int64_t height_;
    bool readsPixels_ = false;
    std::vector<PaintCommand> commands_;
};

}  // namespace quarvo::paint
