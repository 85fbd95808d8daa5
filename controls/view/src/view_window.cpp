/*
 * A Qt widget that shows a picture made elsewhere and hands mouse and window events to a
 * ViewWindowClient. Each paint first asks the client to settle the picture, then draws picture_ at
 * the top left and fills the rest of the window with fill_. Mouse events become MouseInput values
 * carrying button and modifier bit flags. On every move the widget asks the client for a cursor,
 * and it changes the cursor only when the returned key differs from the last one.
 */
#include "view_window.hpp"

#include <QMouseEvent>
#include <QPainter>

#include "view_cursors.hpp"

namespace quarvo::view {

namespace {

// Reports one button only, by priority: left (1), then right (2), then middle (4), so left and
// right held together give 1.
int buttonState(Qt::MouseButtons buttons) {
    if (buttons & Qt::LeftButton) {
        return 1;
    }
    if (buttons & Qt::RightButton) {
        return 2;
    }
    if (buttons & Qt::MiddleButton) {
        return 4;
    }
    return 0;
}

// Shift 1, Control 2 and Alt 4 are added together; Shift with Alt gives 5.
int shiftState(Qt::KeyboardModifiers modifiers) {
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) + ((modifiers & Qt::ControlModifier) ? 2 : 0) +
           ((modifiers & Qt::AltModifier) ? 4 : 0);
}

// The buttons and keys as they are once the event has happened: a released button is no
// longer down.
MouseInput inputOf(const QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    return {position.x(), position.y(), buttonState(event->buttons()),
            shiftState(event->modifiers())};
}

// Any other button gives nothing; its press, release and double-click events are accepted without
// reaching the client.
std::optional<MouseButton> buttonOf(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return MouseButton::Left;
        case Qt::RightButton:
            return MouseButton::Right;
        case Qt::MiddleButton:
            return MouseButton::Middle;
        default:
            return std::nullopt;
    }
}

}  // namespace

ViewWindow::ViewWindow(QWidget* parent, ViewWindowClient& client)
    : QWidget(parent), client_(&client) {
    setObjectName(QStringLiteral("ImageView"));
    setMouseTracking(true);
    // The window paints every pixel itself: nothing is erased before painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// update only schedules a repaint; the image is drawn in the next paintEvent.
void ViewWindow::showPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void ViewWindow::updateCursor(int x, int y) {
    if (client_ == nullptr) {
        return;
    }
    // cursorKey_ caches the last key, so setCursor runs only when the client's answer changes;
    // unsetCursor makes the widget use its parent's cursor.
    const std::pair<int32_t, bool> key = client_->cursorAt(x, y);
    if (key == cursorKey_) {
        return;
    }
    cursorKey_ = key;
    if (const std::optional<QCursor> cursor = cursorFor(key.first, key.second)) {
        setCursor(*cursor);
    } else {
        unsetCursor();
    }
}

void ViewWindow::paintEvent(QPaintEvent*) {
    if (client_ != nullptr) {
        // settlePicture runs before picture_ is read, so anything it changes is drawn in this same
        // paint.
        client_->settlePicture();
    }
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
    // A picture smaller than the window leaves a strip at the right and one at the bottom. With
    // the opaque-paint attribute nothing else clears them, and the bottom-right corner is filled
    // by both calls.
    if (picture_.width() < width()) {
        painter.fillRect(picture_.width(), 0, width() - picture_.width(), height(), fill_);
    }
    if (picture_.height() < height()) {
        painter.fillRect(0, picture_.height(), width(), height() - picture_.height(), fill_);
    }
}

void ViewWindow::mousePressEvent(QMouseEvent* event) {
    if (const std::optional<MouseButton> button = buttonOf(event->button()); button && client_) {
        client_->mousePressed(*button, inputOf(event));
    }
    event->accept();
}

void ViewWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (const std::optional<MouseButton> button = buttonOf(event->button()); button && client_) {
        client_->mouseReleased(*button, inputOf(event));
    }
    event->accept();
}

void ViewWindow::mouseMoveEvent(QMouseEvent* event) {
    const MouseInput input = inputOf(event);
    // Mouse tracking is on, so moves arrive with or without a button held; the cursor is updated
    // before the client sees the move.
    updateCursor(input.x, input.y);
    if (client_ != nullptr) {
        client_->mouseMoved(input);
    }
    event->accept();
}

void ViewWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    if (buttonOf(event->button()).has_value() && client_ != nullptr) {
        client_->mouseDoubleClicked(inputOf(event));
    }
    event->accept();
}

void ViewWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (client_ != nullptr) {
        // x() and y() are the window's position within its parent widget.
        client_->windowMoved(x(), y());
    }
}

void ViewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (client_ != nullptr) {
        client_->windowResized();
    }
}

}  // namespace quarvo::view
