/*
 * Checks the message form and the plain message call: which result each button or the close box
 * gives, which button set is visible, how size and positions follow the icon and the message, and
 * which icon and answer ShowMessage gives. AnswerMessageBox uses WhenModalShown to arrange for a
 * callback to act on the modal form once it appears, then opens the form with ShowMessageBox, so
 * the pressed button's result comes back as that call's return value. The layout tests prepare one
 * MsgBoxForm several times and read its child widgets by object name.
 */
#include "shell/IconSet.hpp"
#include "shell/Messages.hpp"
#include "shell/MsgBoxForm.hpp"

#include "qt_application.hpp"
#include "shell_fakes.hpp"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

using shell_test::WhenModalShown;

// Shows the real message form and presses the named button, or its close box.
int AnswerMessageBox(int buttons, const QString& buttonName) {
    // The callback runs once the modal form is up, while ShowMessageBox is still blocked in it. An
    // empty name closes the form by its close box. A missing button is recorded as a failure, and
    // the form is still closed so that the call returns.
    WhenModalShown([buttonName](QWidget* form) {
        EXPECT_EQ(form->objectName(), "frmMsgBox");
        if (buttonName.isEmpty()) {
            form->close();
        } else if (auto* button = form->findChild<QPushButton*>(buttonName)) {
            button->click();
        } else {
            ADD_FAILURE() << "no button " << buttonName.toStdString();
            form->close();
        }
    });
    return shell::ShowMessageBox("Convert all frames?", buttons, "Question", 4);
}

TEST(MsgBoxForm, ButtonsAndCloseBoxGiveTheirResults) {
    quarvo_test::EnsureApplication();
    struct Case {
        int buttons;
        const char* button;
        int result;
    };
    // OK gives 5. On the Yes/No set the first button gives 7 and the second gives 4. Closing by
    // the close box gives the same result as OK on the OK set, and the same as the second button
    // on the Yes/No set.
    for (const Case& c : {Case{shell::kButtonsOk, "PushButton_OKOnly", 5},
                          Case{shell::kButtonsYesNo, "PushButton_YesNo_0", 7},
                          Case{shell::kButtonsYesNo, "PushButton_YesNo_1", 4},
                          Case{shell::kButtonsYesNo, "", 4}, Case{shell::kButtonsOk, "", 5}}) {
        EXPECT_EQ(AnswerMessageBox(c.buttons, QString::fromLatin1(c.button)), c.result)
            << c.buttons << " " << c.button;
    }
}

TEST(MsgBoxForm, ShowsOnlyTheChosenButtonSet) {
    quarvo_test::EnsureApplication();
    shell::MsgBoxForm form;
    // prepare can be called again on the same form; the second call below replaces the button set
    // chosen here.
    form.prepare("Done.", shell::kButtonsYesNo, "Title", 0);
    EXPECT_TRUE(form.findChild<QWidget*>("Pic_YesNo")->isVisibleTo(&form));
    EXPECT_FALSE(form.findChild<QWidget*>("Pic_OKOnly")->isVisibleTo(&form));
    EXPECT_EQ(form.findChild<QPushButton*>("PushButton_YesNo_0")->text(), "Yes");
    EXPECT_EQ(form.findChild<QPushButton*>("PushButton_YesNo_1")->text(), "No");
    EXPECT_EQ(form.windowTitle(), "Title");
    form.prepare("Done.", 3, "Title", 0);  // no buttons at all
    EXPECT_FALSE(form.findChild<QWidget*>("Pic_YesNo")->isVisibleTo(&form));
    EXPECT_FALSE(form.findChild<QWidget*>("Pic_OKOnly")->isVisibleTo(&form));
}

TEST(MsgBoxForm, LayoutFollowsTheIconAndTheMessage) {
    quarvo_test::EnsureApplication();
    QPixmap check(48, 48);
    check.fill(Qt::darkGreen);
    // The shared icon set is emptied before and after, so icons from other tests do not reach this
    // one. The PNG is written to the folder named by QUARVO_TEST_TMPDIR and then loaded as id 34.
    shell::SharedIcons().clear();
    ASSERT_TRUE(check.save(QString::fromLocal8Bit(qgetenv("QUARVO_TEST_TMPDIR")) + "/c.png"));
    ASSERT_TRUE(shell::SharedIcons().load(
        34, QString::fromLocal8Bit(qgetenv("QUARVO_TEST_TMPDIR")) + "/c.png"));

    shell::MsgBoxForm form;
    auto* label = form.findChild<QLabel*>("lbl_Msg");
    auto* frame = form.findChild<QGroupBox*>("ImgBack");
    auto* icon = form.findChild<QPushButton*>("MsgImg");
    auto* panel = form.findChild<QWidget*>("Pic_OKOnly");
    // Sixty wide characters make the label, not any minimum size, decide the form's width.
    const QString line = QString(60, 'W');

    // 200 twips without an icon, 1200 twips with one; 300 twips to the right of the text.
    form.prepare(line, shell::kButtonsOk, "Check", 0);
    EXPECT_FALSE(frame->isVisibleTo(&form));
    // The expected pixels match the twips in the comment above at 15 twips per pixel, rounded
    // down: 200 → 13, 1200 → 80 and 300 → 20. The same rule gives 73 for 1100 and 10 for 150
    // below.
    EXPECT_EQ(label->x(), 13);
    EXPECT_EQ(form.width(), 13 + label->width() + 20);
    // Only the icon argument differs from the previous prepare, so the frame appearing and the
    // label moving from 13 to 80 come from the icon alone. The check below is only that the icon
    // button receives a non-null icon.
    form.prepare(line, shell::kButtonsOk, "Check", 9);
    EXPECT_TRUE(frame->isVisibleTo(&form));
    EXPECT_EQ(label->x(), 80);
    EXPECT_EQ(form.width(), 80 + label->width() + 20);
    EXPECT_FALSE(icon->icon().isNull());
    // Height: text, the Yes/No panel's height and 1100 twips; the panel 150 twips from the bottom.
    const int yesNoHeight = form.findChild<QWidget*>("Pic_YesNo")->height();
    // The height uses the Yes/No panel's height even though the OK set is the one shown.
    EXPECT_EQ(form.height(), label->y() + label->height() + yesNoHeight + 73);
    EXPECT_EQ(panel->y(), form.height() - panel->height() - 10);
    // The panel is centred using integer halves of the form's width and of its own width.
    EXPECT_EQ(panel->x(), form.width() / 2 - panel->width() / 2);

    const int oneLineHeight = form.height();
    // \r\n breaks the text into a second line, which raises the height. The same text joined on
    // one line widens the form instead.
    form.prepare(line + "\r\n" + line, shell::kButtonsOk, "Check", 9);
    EXPECT_GT(form.height(), oneLineHeight);
    const int narrow = form.width();
    form.prepare(line + line, shell::kButtonsOk, "Check", 9);
    EXPECT_GT(form.width(), narrow);
    shell::SharedIcons().clear();
}

TEST(MsgBoxForm, ShortMessageStillShowsWholeButtons) {
    quarvo_test::EnsureApplication();
    shell::MsgBoxForm form;
    // A two-letter message makes the label narrower than the Yes/No panel. The check is that the
    // panel still lies wholly inside the form.
    form.prepare("Hi", shell::kButtonsYesNo, "", 0);
    const QWidget* panel = form.findChild<QWidget*>("Pic_YesNo");
    EXPECT_GE(panel->x(), 0);
    EXPECT_LE(panel->x() + panel->width(), form.width());
}

TEST(ShowMessage, YesNoStyleAnswersSixOrSeven) {
    quarvo_test::EnsureApplication();
    // Yes and No map to kAnswerYes and kAnswerNo. kStyleYesNoExclamation shows a Warning icon, and
    // the \r\n in the text reaches the box as \n.
    for (const auto& [button, answer] : {std::pair{QMessageBox::Yes, shell::kAnswerYes},
                                         std::pair{QMessageBox::No, shell::kAnswerNo}}) {
        WhenModalShown([button = button](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->icon(), QMessageBox::Warning);
            EXPECT_EQ(message->text(), "Line one\nLine two");
            message->button(button)->click();
        });
        EXPECT_EQ(shell::ShowMessage("Line one\r\nLine two", shell::kStyleYesNoExclamation, "Ask"),
                  answer);
    }
    // A critical box closed without pressing any button still returns kAnswerOk.
    WhenModalShown([](QWidget* box) {
        EXPECT_EQ(qobject_cast<QMessageBox*>(box)->icon(), QMessageBox::Critical);
        box->close();
    });
    EXPECT_EQ(shell::ShowMessage("Broken.", shell::kStyleCritical, "Open File"), shell::kAnswerOk);
}

}  // namespace
