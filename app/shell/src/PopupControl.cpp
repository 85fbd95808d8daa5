/*
 * A frameless, always-on-top tool window that paints one image scaled to its size, then closes
 * itself after a display time. Callers load an image, set the size and then the bottom-right
 * corner, which depends on that size, and call showPopup. Every way of hiding it stops the timer
 * and reports the closed state, and stateChanged fires only when the state really changes.
 */
#include "shell/PopupControl.hpp"

#include <QPainter>

namespace shell {

PopupControl::PopupControl(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // The popup appears without taking focus from the window the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PopupControl::closePopup);
}

bool PopupControl::loadImage(const QString& path) {
    QPixmap image;
    // A failed load also clears any image loaded earlier.
    image_ = image.load(path) ? image : QPixmap();
    return hasImage();
}

void PopupControl::setPopupSize(QSize size) {
    setFixedSize(size);
}

void PopupControl::setBottomRight(QPoint corner) {
    // Uses the current size, so setPopupSize must come first. A 200x100 popup with corner (500,
    // 400) gets its top-left at (300, 300).
    move(corner.x() - width(), corner.y() - height());
}

void PopupControl::showPopup() {
    if (!hasImage()) {
        return;
    }
    show();
    raise();
    // The timer fires once and calls closePopup after displayTimeMs_.
    timer_.start(displayTimeMs_);
    setState(kStateShown);
}

void PopupControl::closePopup() {
    timer_.stop();
    hide();
    setState(kStateClosed);
}

void PopupControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), image_);
}

void PopupControl::hideEvent(QHideEvent* event) {
    // closePopup's own hide() also lands here. Because setState emits only on a change, the closed
    // state is reported once.
    timer_.stop();
    setState(kStateClosed);
    QWidget::hideEvent(event);
}

void PopupControl::setState(int state) {
    if (state != state_) {
        state_ = state;
        emit stateChanged(state_);
    }
}

}  // namespace shell
