#include "text_drawing.hpp"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <limits>

#include "pens_and_brushes.hpp"

namespace quarvo::paint {

namespace {

constexpr int kDefaultPixelSize = 16;  // 12 points, the size a zero height stands for
constexpr int kMaxPixelSize = 2048;

// Fonts need a GUI application; a host without one gets no text rather than a crash.
bool fontsAvailable() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

struct TextStyle {
    QFont font;
    QColor color;
    double angle = 0.0;  // degrees, counter-clockwise
    bool smooth = false;
};

// The escapement turns the whole line and each character with it; the orientation setting
// does not turn characters on their own (as with the platform's default graphics mode).
TextStyle textStyle(const PaintSettings& settings) {
    return {fontFromSettings(settings), colorFromColorRef(settings.textColor),
            angleTenths(settings.textEscapement) / 10.0, settings.textSmooth};
}

void prepareText(QPainter& painter, const TextStyle& style) {
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setRenderHint(QPainter::TextAntialiasing, style.smooth);
    painter.setRenderHint(QPainter::Antialiasing, style.smooth);
}

}  // namespace

int32_t angleTenths(double degrees) {
    const double tenths = std::trunc(degrees * 10.0);
    if (!std::isfinite(tenths) || tenths > std::numeric_limits<int32_t>::max() ||
        tenths < std::numeric_limits<int32_t>::min()) {
        return 0;
    }
    return static_cast<int32_t>(tenths);
}

int fontPixelSize(int32_t points) {
    // MulDiv(points, 96, 72), rounded half away from zero; the sign only tells whether the
    // platform matches the character or the cell height, both are taken as the size here.
    const int64_t scaled = std::llabs(int64_t{points}) * 96;
    const int64_t pixels = (scaled + 36) / 72;
    if (pixels == 0) {
        return kDefaultPixelSize;
    }
    return static_cast<int>(std::min<int64_t>(pixels, kMaxPixelSize));
}

QFont fontFromSettings(const PaintSettings& settings) {
    QFont font(QString::fromStdString(settings.textFont));
    font.setPixelSize(fontPixelSize(settings.textSize));
    font.setWeight(settings.textBold ? QFont::Bold : QFont::Normal);
    font.setItalic(settings.textItalic);
    font.setUnderline(settings.textUnderline);
    font.setStrikeOut(settings.textStrikeout);
    font.setStyleStrategy(settings.textSmooth ? QFont::PreferAntialias : QFont::NoAntialias);
    return font;
}

void recordText(Picture& picture, const PaintSettings& settings, Point64 at, std::string utf8) {
    if (utf8.empty() || !fontsAvailable()) {
        return;
    }
    const QString text = QString::fromStdString(cutUtf8(std::move(utf8), kMaxTextBytes));
    const TextStyle style = textStyle(settings);
    picture.add([style, text, at](Playback& playback) {
        playback.draw([&](QPainter& painter, bool) {
            prepareText(painter, style);
            painter.translate(static_cast<double>(at.x), static_cast<double>(at.y));
            painter.rotate(-style.angle);
            // The point is the top-left corner of the text's cell.
            painter.drawText(QPointF(0.0, painter.fontMetrics().ascent()), text);
        });
    });
}

void recordPointMarkers(Picture& picture, const PaintSettings& settings,
                        std::vector<Point64> points, int32_t style) {
    const auto code = static_cast<unsigned char>(style & 0xFF);
    if (points.empty() || code == 0 || !fontsAvailable()) {
        return;
    }
    const QString marker(QChar(static_cast<char16_t>(code)));
    const TextStyle text = textStyle(settings);
    // Each marker is centred in a square of 4 x TextSize around its point.
    const double half = std::min(2.0 * std::fabs(static_cast<double>(settings.textSize)), 1.0e7);
    picture.add([text, marker, points = std::move(points), half](Playback& playback) {
        playback.draw([&](QPainter& painter, bool) {
            prepareText(painter, text);
            for (const Point64& p : points) {
                painter.save();
                painter.translate(static_cast<double>(p.x), static_cast<double>(p.y));
                painter.rotate(-text.angle);
                painter.drawText(QRectF(-half, -half, 2.0 * half, 2.0 * half),
                                 Qt::AlignCenter | Qt::TextSingleLine, marker);
                painter.restore();
            }
        });
    });
}

}  // namespace quarvo::paint
