/*
 * Two stacked arrow buttons that step an integer by one within a range, optionally mirroring the
 * value in a linked line edit. Each click goes to step, which starts from the edit's text when it
 * parses as a number and otherwise from the stored value, then hands the clamped result to
 * setValue. setValue rewrites the edit's text every time but emits valueChanged only when the
 * number differs. setRange and setBuddy only store; nothing is clamped until the next step.
 */
#include "shell/UpDown.hpp"

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace shell {

namespace {

// Auto-repeat turns a held button into repeated clicks, one step each; NoFocus leaves the keyboard
// focus in the edit.
QToolButton* MakeArrow(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    button->setFixedWidth(18);
    return button;
}

}  // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(MakeArrow(Qt::UpArrow, this)), down_(MakeArrow(Qt::DownArrow, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(up_);
    layout->addWidget(down_);
    connect(up_, &QToolButton::clicked, this, [this] { step(+1); });
    connect(down_, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::setValue(int value) {
    const bool changed = value != value_;
    value_ = value;
    if (buddy_ != nullptr) {
        buddy_->setText(QString::number(value_));
    }
    if (changed) {
        emit valueChanged(value_);
    }
}

void UpDown::setRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

void UpDown::setBuddy(QLineEdit* box) {
    buddy_ = box;
}

QSize UpDown::sizeHint() const {
    return {18, 24};
}

// The arrows take the widget's enabled state whenever it changes.
void UpDown::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        up_->setEnabled(isEnabled());
        down_->setEnabled(isEnabled());
    }
    QWidget::changeEvent(event);
}

// Example: range 0 to 10, edit text " 12 " gives base 12; up makes 13, clamped to 10.
void UpDown::step(int delta) {
    int base = value_;
    if (buddy_ != nullptr) {
        bool ok = false;
        const int typed = buddy_->text().trimmed().toInt(&ok);
        if (ok) {
            base = typed;
        }
    }
    // The sum is made in long long so a base of INT_MAX plus one cannot wrap, and min/max let a
    // reversed range such as (10, 0) still clamp to 0..10.
    const long long next = static_cast<long long>(base) + delta;
    const long long low = std::min(minimum_, maximum_);
    const long long high = std::max(minimum_, maximum_);
    setValue(static_cast<int>(std::clamp(next, low, high)));
}

}  // namespace shell
