/*
 * Checks shell::UpDown against a QLineEdit buddy: setValue shows the number in the box and signals
 * only a real change, and the arrow buttons step from the box's typed text, held within the range.
 */
#include "shell/UpDown.hpp"

#include "qt_application.hpp"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QToolButton>

namespace {

TEST(UpDown, ValueShowsInBuddyAndSignalsOnlyChanges) {
    quarvo_test::EnsureApplication();
    QLineEdit box;
    shell::UpDown upDown;
    upDown.setBuddy(&box);
    int changes = 0;
    QObject::connect(&upDown, &shell::UpDown::valueChanged, [&changes] { ++changes; });
    upDown.setValue(640);
    // Setting the same value again must not emit valueChanged, so the count stays at 1.
    upDown.setValue(640);
    EXPECT_EQ(box.text(), "640");
    EXPECT_EQ(changes, 1);
    upDown.setRange(16, 100);
    upDown.setValue(5000);  // code may set any value; the handlers apply the bounds
    EXPECT_EQ(upDown.value(), 5000);
}

TEST(UpDown, ArrowsStepFromTheTypedNumberWithinBounds) {
    quarvo_test::EnsureApplication();
    QLineEdit box;
    shell::UpDown upDown;
    upDown.setBuddy(&box);
    upDown.setRange(0, 10);
    const auto arrows = upDown.findChildren<QToolButton*>();
    ASSERT_EQ(arrows.size(), 2);
    // findChildren gives the two buttons in no stated order, so the up button is picked by its
    // arrow type.
    QToolButton* up = arrows[0]->arrowType() == Qt::UpArrow ? arrows[0] : arrows[1];
    QToolButton* down = up == arrows[0] ? arrows[1] : arrows[0];
    box.setText("7");
    up->click();
    EXPECT_EQ(upDown.value(), 8);
    box.setText("10");
    up->click();
    EXPECT_EQ(upDown.value(), 10);
    box.setText("0");
    down->click();
    EXPECT_EQ(upDown.value(), 0);
    EXPECT_EQ(box.text(), "0");
}

}  // namespace
