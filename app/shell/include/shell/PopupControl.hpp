// A frameless popup that shows one image for a while and then closes itself: the start-up
// splash and the getting-started hint.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace shell {

class PopupControl : public QWidget {
    Q_OBJECT

  public:
    enum State : int { kStateClosed = 0, kStateShown = 2 };

    explicit PopupControl(QWidget* parent = nullptr);

    // Reads the image into memory; false (and no image) when the file cannot be read.
    bool loadImage(const QString& path);
    bool hasImage() const { return !image_.isNull(); }
    void setDisplayTime(int milliseconds) { displayTimeMs_ = milliseconds; }
    int displayTime() const { return displayTimeMs_; }
    // Size and place of the popup: its size and the screen position of its bottom-right
    // corner (the pixel just past its right and bottom edges).
    void setPopupSize(QSize size);
    void setBottomRight(QPoint corner);

    // Shows the popup for the display time; a popup without an image shows nothing.
    void showPopup();
    void closePopup();
    int state() const { return state_; }

  signals:
    void stateChanged(int state);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void setState(int state);

    QPixmap image_;
    QTimer timer_;
    int displayTimeMs_ = 5000;
    int state_ = kStateClosed;
};

}  // namespace shell
