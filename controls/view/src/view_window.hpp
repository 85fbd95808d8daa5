// The view's window: a widget inside the host's widget that shows the control's picture
// and passes mouse input, moves and resizes on to the control.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <utility>

namespace quarvo::view {

// The state of the mouse and the keys with one input: Button 1 left, 2 right, 4 middle (the
// first of them that is down), 0 none; Shift the sum of 1 Shift, 2 Ctrl and 4 Alt.
struct MouseInput {
    int x = 0;  // client position
    int y = 0;
    int button = 0;
    int shift = 0;
};

enum class MouseButton { Left, Right, Middle };

// What the window asks of its control.
class ViewWindowClient {
  public:
    virtual void mousePressed(MouseButton button, const MouseInput& input) = 0;
    virtual void mouseReleased(MouseButton button, const MouseInput& input) = 0;
    virtual void mouseMoved(const MouseInput& input) = 0;
    virtual void mouseDoubleClicked(const MouseInput& input) = 0;
    virtual void windowMoved(int left, int top) = 0;
    virtual void windowResized() = 0;
    // The cursor key for a client position: the MousePointer value and whether a vertex
    // lies under the position.
    virtual std::pair<int32_t, bool> cursorAt(int x, int y) = 0;
    // Hands the window the picture it is to show, when one is still to be made.
    virtual void settlePicture() = 0;

  protected:
    ~ViewWindowClient() = default;
};

class ViewWindow final : public QWidget {
  public:
    ViewWindow(QWidget* parent, ViewWindowClient& client);

    // Cuts the window off from its control, which is going away; the window then only
    // shows its last picture until it is deleted.
    void detach() { client_ = nullptr; }

    // The picture the window shows; showPicture repaints with it, setPicture only replaces
    // it (for a picture made when the window paints, or in time for that).
    void showPicture(QImage picture);
    void setPicture(QImage picture) { picture_ = std::move(picture); }
    // Brings the cursor in line with the control's MousePointer at a client position.
    void updateCursor(int x, int y);
    // The colour shown where the picture does not reach.
    void setFillColor(QColor color) { fill_ = color; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    ViewWindowClient* client_;
    QImage picture_;
    QColor fill_;
    std::pair<int32_t, bool> cursorKey_{-1, false};  // none applied yet
};

}  // namespace quarvo::view
