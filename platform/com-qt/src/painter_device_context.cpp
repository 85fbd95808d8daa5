/*
 * Backs device contexts with a QPainter. The three drawing callbacks convert GDI colours and
 * rectangles to Qt's and paint through the painter stored as the context's backend.
 * PainterDeviceContext registers the painter with these callbacks under kPainterKind and deletes
 * the context when it is destroyed, so the painter must outlive it. painterFromDeviceContext asks
 * for the backend only under that same kind.
 */
#include <QFontMetrics>

#include "comlite-qt/window_handle.hpp"
#include "comlite/gdi.h"

namespace comqt {

namespace {

QColor toQColor(COLORREF color) {
    // COLORREF keeps red in the low byte, so 0x0000FF gives red 255, green 0, blue 0.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// GDI rectangles exclude their right and bottom edges, as QRect's width does.
QRect toQRect(const RECT& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QPainter& painterOf(void* backend) {
    return *static_cast<QPainter*>(backend);
}

void fillRect(void* backend, const RECT* rect, COLORREF color) {
    painterOf(backend).fillRect(toQRect(*rect), toQColor(color));
}

void frameRect(void* backend, const RECT* rect, COLORREF color, int width) {
    QPainter& painter = painterOf(backend);
    const QRect outer = toQRect(*rect);
    const QColor c = toQColor(color);
    painter.fillRect(QRect(outer.left(), outer.top(), outer.width(), width), c);
    // QRect::bottom is top + height - 1, so this band covers the last `width` rows. For RECT
    // 1,1,6,5 with width 1, that band is row 4.
    painter.fillRect(QRect(outer.left(), outer.bottom() - width + 1, outer.width(), width), c);
    painter.fillRect(QRect(outer.left(), outer.top(), width, outer.height()), c);
    painter.fillRect(QRect(outer.right() - width + 1, outer.top(), width, outer.height()), c);
}

int alignmentOf(UINT format) {
    // Single-line text is never wrapped. Any other text wraps at the rectangle's width.
    int flags = (format & DT_SINGLELINE) != 0 ? Qt::TextSingleLine : Qt::TextWordWrap;
    flags |= (format & DT_CENTER) != 0  ? Qt::AlignHCenter
             : (format & DT_RIGHT) != 0 ? Qt::AlignRight
                                        : Qt::AlignLeft;
    const bool single = (format & DT_SINGLELINE) != 0;
    // Vertical centring and bottom alignment apply only to single-line text. Wrapped text always
    // starts at the top.
    flags |= single && (format & DT_VCENTER) != 0  ? Qt::AlignVCenter
             : single && (format & DT_BOTTOM) != 0 ? Qt::AlignBottom
                                                   : Qt::AlignTop;
    return flags;
}

void drawText(void* backend, const char* text, int length, const RECT* rect, UINT format,
              COLORREF textColor, int backgroundMode, COLORREF backgroundColor) {
    QPainter& painter = painterOf(backend);
    const QString string = QString::fromUtf8(text, length);
    const int flags = alignmentOf(format);
    const QRect bounds = toQRect(*rect);
    if (backgroundMode == OPAQUE) {
        // The background covers only the area the text occupies, clipped to the rectangle, and it
        // is painted before the text so the text lies on top.
        const QRect used = painter.boundingRect(bounds, flags, string).intersected(bounds);
        painter.fillRect(used, toQColor(backgroundColor));
    }
    painter.setPen(toQColor(textColor));
    painter.drawText(bounds, flags, string);
}

// Device contexts that draw with a QPainter, whichever library made them.
constexpr uint32_t kPainterKind = 0x51504E54;  // "QPNT"

const DeviceContextOps kPainterOps{kPainterKind, &fillRect, &frameRect, &drawText};

}  // namespace

PainterDeviceContext::PainterDeviceContext(QPainter& painter)
    : dc_(CreateDeviceContext(&kPainterOps, &painter)) {}

PainterDeviceContext::~PainterDeviceContext() {
    DeleteDC(dc_);
}

QPainter* painterFromDeviceContext(HDC dc) {
    return static_cast<QPainter*>(GetDeviceContextBackend(dc, kPainterKind));
}

}  // namespace comqt
