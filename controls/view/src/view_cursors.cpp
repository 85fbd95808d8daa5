/*
 * Maps MousePointer values to cursors: most take one of Qt's standard shapes, and four get 32 x 32
 * two-colour pictures drawn here on each call. drawnCursor runs one drawing function twice, with
 * pen width 4 into the mask and width 2 into the shape bitmap, so the wider mask leaves a border
 * around every stroke. cursorFor returns nothing when the window should keep its normal cursor.
 */
#include "view_cursors.hpp"

#include <QBitmap>
#include <QPainter>
#include <QPen>

namespace quarvo::view {

namespace {

constexpr int kCursorSize = 32;

// Draws a cursor picture in black with a white outline: the mask takes the shape widened
// by the outline, the bitmap only the black strokes.
template <class Draw>
QCursor drawnCursor(Draw draw, int hotX, int hotY) {
    // Both bitmaps start as colour 0, so every pixel that no stroke touches is transparent.
    QBitmap shape(kCursorSize, kCursorSize);
    QBitmap mask(kCursorSize, kCursorSize);
    shape.fill(Qt::color0);
    mask.fill(Qt::color0);
    {
        QPainter painter(&mask);
        draw(painter, 4);
    }
    {
        QPainter painter(&shape);
        draw(painter, 2);
    }
    return QCursor(shape, mask, hotX, hotY);
}

void drawMagnifier(QPainter& p, int penWidth) {
    p.setPen(QPen(Qt::color1, penWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(15, 16), 8, 8);
    // The handle's pen is 2 pixels wider, with round ends, so it stays heavier than the ring in
    // both passes: 6 in the mask, 4 in the shape.
    p.setPen(QPen(Qt::color1, penWidth + 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPoint(21, 22), QPoint(28, 29));
}

void drawZoomIn(QPainter& p, int penWidth) {
    drawMagnifier(p, penWidth);
    p.setPen(QPen(Qt::color1, penWidth));
    p.drawLine(QPoint(11, 16), QPoint(19, 16));
    // The vertical bar crosses the horizontal one at the ring's centre, which is zoomInCursor's
    // hot spot.
    p.drawLine(QPoint(15, 12), QPoint(15, 20));
}

void drawZoomOut(QPainter& p, int penWidth) {
    drawMagnifier(p, penWidth);
    p.setPen(QPen(Qt::color1, penWidth));
    p.drawLine(QPoint(11, 16), QPoint(19, 16));
}

void drawCenterView(QPainter& p, int penWidth) {
    p.setPen(QPen(Qt::color1, penWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(15, 16), 6, 6);
    p.drawLine(QPoint(15, 2), QPoint(15, 8));
    p.drawLine(QPoint(15, 24), QPoint(15, 30));
    p.drawLine(QPoint(1, 16), QPoint(7, 16));
    p.drawLine(QPoint(23, 16), QPoint(29, 16));
    // The dot marks the hot spot at (15, 16), inside a ring of radius 6 with four ticks pointing
    // at it.
    p.drawPoint(QPoint(15, 16));
}

void drawSelect(QPainter& p, int penWidth) {
    p.setPen(QPen(Qt::color1, penWidth));
    p.drawLine(QPoint(15, 4), QPoint(15, 12));
    p.drawLine(QPoint(15, 20), QPoint(15, 28));
    p.drawLine(QPoint(3, 16), QPoint(11, 16));
    p.drawLine(QPoint(19, 16), QPoint(27, 16));
    p.setPen(QPen(Qt::color1, penWidth, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(19, 20, 10, 8));
}

}  // namespace

QCursor zoomInCursor() {
    return drawnCursor(drawZoomIn, 15, 16);
}
QCursor zoomOutCursor() {
    return drawnCursor(drawZoomOut, 16, 16);
}
QCursor centerViewCursor() {
    return drawnCursor(drawCenterView, 15, 16);
}
QCursor selectCursor() {
    return drawnCursor(drawSelect, 15, 16);
}

bool isMousePointer(int32_t value) {
    // Two ranges of the enum, so values between ccSizeAll and ccZoomIn are rejected; this holds
    // only while each group's members stay numbered consecutively.
    return (value >= ccDefault && value <= ccSizeAll) || (value >= ccZoomIn && value <= ccSelect);
}

std::optional<QCursor> cursorFor(int32_t pointer, bool overVertex) {
    switch (pointer) {
        case ccDefault:
            // ccDefault gives a cursor only over a vertex; elsewhere it gives nothing, and the
            // window shows its normal cursor.
            return overVertex ? std::optional<QCursor>(Qt::PointingHandCursor) : std::nullopt;
        case ccArrow:
            return QCursor(Qt::ArrowCursor);
        case ccCross:
            return QCursor(Qt::CrossCursor);
        case ccIBeam:
            return QCursor(Qt::IBeamCursor);
        case ccIcon:
            return QCursor(Qt::ArrowCursor);  // Qt has no icon cursor; the arrow stands in
        case ccSize:
        case ccSizeAll:
            return QCursor(Qt::SizeAllCursor);
        case ccSizeNESW:
            return QCursor(Qt::SizeBDiagCursor);
        case ccSizeNS:
            return QCursor(Qt::SizeVerCursor);
        case ccSizeNWSE:
            return QCursor(Qt::SizeFDiagCursor);
        case ccSizeWE:
            return QCursor(Qt::SizeHorCursor);
        case ccUpArrow:
            return QCursor(Qt::UpArrowCursor);
        case ccHourglass:
            return QCursor(Qt::WaitCursor);
        case ccNoDrop:
            return QCursor(Qt::ForbiddenCursor);
        case ccArrowHourglass:
            return QCursor(Qt::BusyCursor);
        case ccArrowQuestion:
            return QCursor(Qt::WhatsThisCursor);
        case ccZoomIn:
            return zoomInCursor();
        case ccZoomOut:
            return zoomOutCursor();
        case ccCenterView:
            return centerViewCursor();
        case ccSelect:
            return selectCursor();
        default:
            return std::nullopt;
    }
}

}  // namespace quarvo::view
