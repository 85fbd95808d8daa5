// An up-down control bound to a number box: it owns a value with lower and upper bounds,
// shows the value in its buddy box, and steps it with its two arrow buttons.
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace shell {

class UpDown : public QWidget {
    Q_OBJECT

  public:
    explicit UpDown(QWidget* parent = nullptr);

    int value() const { return value_; }
    // Sets the value as given (bounds are the callers' business), shows it in the buddy
    // box and emits valueChanged when it differs from the old value.
    void setValue(int value);

    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    void setMinimum(int minimum) { minimum_ = minimum; }
    void setMaximum(int maximum) { maximum_ = maximum; }
    void setRange(int minimum, int maximum);

    void setBuddy(QLineEdit* box);
    QLineEdit* buddy() const { return buddy_; }

    QSize sizeHint() const override;

  signals:
    void valueChanged(int value);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    // One arrow click: starts from the number in the box when it holds one, so a typed
    // value steps on from what the user sees, and stays within the bounds.
    void step(int delta);

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* buddy_ = nullptr;
    int value_ = 0;
    int minimum_ = 0;
    int maximum_ = 100;
};

}  // namespace shell
