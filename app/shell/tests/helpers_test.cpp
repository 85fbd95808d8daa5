/*
 * Tests for small shell helpers: reading 16-bit numbers with a fallback, a key filter for numeric
 * line edits, and turning pipe-separated filter pairs into Qt filters. Through fake dialog,
 * desktop and message objects installed by the fixture, they also check where the open dialog
 * starts and how folders are opened or offered for creation. The last tests check that programs
 * start only when present and executable, and that the About form's links highlight, start the
 * launcher and close on Escape.
 */
#include "shell/AboutForm.hpp"
#include "shell/Desktop.hpp"
#include "shell/Dialogs.hpp"
#include "shell/Folders.hpp"
#include "shell/NumberInput.hpp"

#include "qt_application.hpp"
#include "shell_fakes.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

TEST(ParseIntOr, ReadsSixteenBitNumbersElseTheFallback) {
    struct Case {
        const char* text;
        int expected;
    };
    // Leading and trailing spaces and a sign are accepted. Values outside -32768..32767, empty
    // text and trailing letters give the fallback. 2.5 gives 2 and 3.5 gives 4, so halves go to
    // the even neighbour. "1e3" reads as 1000, while nan and inf fall back.
    for (const Case& c :
         {Case{"200", 200}, Case{" 42 ", 42}, Case{"-7", -7}, Case{"+5", 5}, Case{"32767", 32767},
          Case{"-32768", -32768}, Case{"32768", -1}, Case{"-32769", -1}, Case{"99999999999", -1},
          Case{"", -1}, Case{"abc", -1}, Case{"12abc", -1}, Case{"2.5", 2}, Case{"3.5", 4},
          Case{"1e3", 1000}, Case{"nan", -1}, Case{"inf", -1}}) {
        EXPECT_EQ(shell::ParseIntOr(QString::fromLatin1(c.text), -1), c.expected) << c.text;
    }
}

TEST(NumericKeyFilter, PassesDigitsBackspaceAndOneLeadingMinus) {
    quarvo_test::EnsureApplication();
    QLineEdit box;
    struct Case {
        const char* text;
        int caret;
        int key;
        int expected;
    };
    // Each case is text, caret position, key and expected result; 0 means the key is swallowed,
    // and 8 is backspace passed through. A minus passes only at caret 0 and only when the text
    // does not already start with one.
    for (const Case& c : {Case{"", 0, '0', '0'}, Case{"12", 2, '9', '9'}, Case{"12", 2, 8, 8},
                          Case{"12", 1, 0, 0}, Case{"12", 0, '-', '-'}, Case{"12", 1, '-', 0},
                          Case{"-12", 0, '-', 0}, Case{"12", 2, 'a', 0}, Case{"12", 2, '.', 0},
                          Case{"12", 2, ' ', 0}, Case{"12", 2, '+', 0}}) {
        box.setText(QString::fromLatin1(c.text));
        box.setCursorPosition(c.caret);
        EXPECT_EQ(shell::NumericKeyFilter(c.key, &box), c.expected) << c.text << " " << c.key;
    }
    // Without a box there is no caret position to check, so a minus is swallowed.
    EXPECT_EQ(shell::NumericKeyFilter('-', nullptr), 0);  // no caret to read
}

TEST(NumericKeyFilter, TypedCharactersAreFilteredInTheBox) {
    quarvo_test::EnsureApplication();
    QLineEdit box;
    // Once installed, key presses sent to the box are filtered before the line edit inserts them,
    // so the resulting text shows what got through.
    shell::InstallNumericKeyFilter(&box);
    const auto type = [&box](Qt::Key key, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(&box, &press);
    };
    type(Qt::Key_1, "1");
    type(Qt::Key_A, "a");
    type(Qt::Key_2, "2");
    // The minus at the end and the letter are dropped. After Home the first minus is kept and the
    // second refused, leaving "-12".
    type(Qt::Key_Minus, "-");  // not at the start
    type(Qt::Key_Home, "");
    type(Qt::Key_Minus, "-");
    type(Qt::Key_Minus, "-");  // a second one
    EXPECT_EQ(box.text(), "-12");
    type(Qt::Key_End, "");
    // Backspace is passed through, removing the final 2 from the end.
    type(Qt::Key_Backspace, "\b");
    EXPECT_EQ(box.text(), "-1");
}

TEST(QtFileFilter, PairsBecomeQtFilters) {
    EXPECT_EQ(shell::QtFileFilter("Animated GIF Files|*.gif"), "Animated GIF Files (*.gif)");
    // Pairs are joined with ";;", and ';'-separated patterns within a pair become space-separated
    // inside the parentheses.
    EXPECT_EQ(shell::QtFileFilter("Images|*.png;*.bmp|All|*.*"), "Images (*.png *.bmp);;All (*.*)");
}

class ShellHelpersTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        quarvo_test::EnsureApplication();
        // The fakes replace real dialogs and program launches for the tests; TearDown clears both
        // so later tests see neither.
        shell::SetDialogHelper(&dialogs_);
        shell::SetDesktopLauncher(&desktop_);
        root_ = dir_.path();
    }
    void TearDown() override {
        shell::SetDialogHelper(nullptr);
        shell::SetDesktopLauncher(nullptr);
    }
    static QString LocalPath(const QUrl& url) { return url.toLocalFile(); }

    QTemporaryDir dir_;
    QString root_;
    shell_test::FakeDialogs dialogs_;
    shell_test::RecordingDesktop desktop_;
    shell_test::RecordingMessages messages_;
    // messages_ is declared before scoped_, so it is already built when scoped_ receives it.
    shell_test::ScopedMessages scoped_{messages_};
};

TEST_F(ShellHelpersTest, OpenDialogStartsWhereTheLastFileWasChosen) {
    // The first dialog starts at the remembered folder, and the chosen file's full path becomes
    // the new start. A cancelled dialog, with an empty answer, returns empty and leaves that start
    // unchanged.
    shell::Folders().LastInputFolder = "/home/ann/Videos/";
    dialogs_.answer = "/home/ann/Videos/cat.gif";
    EXPECT_EQ(shell::ShowOpenDialog(nullptr, "Animated GIF Files|*.gif"),
              "/home/ann/Videos/cat.gif");
    dialogs_.answer.clear();
    EXPECT_EQ(shell::ShowOpenDialog(nullptr, "Animated GIF Files|*.gif"), "");
    EXPECT_EQ(dialogs_.startPaths, (QStringList{"/home/ann/Videos/", "/home/ann/Videos/cat.gif"}));
    EXPECT_EQ(dialogs_.filters[0], "Animated GIF Files (*.gif)");
    EXPECT_EQ(shell::Folders().LastInputFolder, "/home/ann/Videos/cat.gif");
}

TEST_F(ShellHelpersTest, MissingFolderIsOfferedForCreation) {
    const QString missing = root_ + "/out/new/";
    // Answering No creates nothing and opens nothing. Answering Yes creates the nested folder and
    // opens it, with the opened path lacking the trailing separator.
    messages_.answer = shell::kAnswerNo;
    shell::OpenFolder(missing, false, true);
    ASSERT_EQ(messages_.messages.size(), 1);
    EXPECT_EQ(messages_.messages[0].text,
              "Folder  '" + missing + "'  does not exist.\r\n\r\nDo you want to create it?");
    EXPECT_EQ(messages_.messages[0].style, shell::kStyleYesNoExclamation);
    EXPECT_EQ(messages_.messages[0].title, "");
    EXPECT_FALSE(QDir(missing).exists());
    EXPECT_TRUE(desktop_.opened.isEmpty());

    messages_.answer = shell::kAnswerYes;
    shell::OpenFolder(missing, false, true);
    EXPECT_TRUE(QDir(missing).exists());
    ASSERT_EQ(desktop_.opened.size(), 1);
    EXPECT_EQ(LocalPath(desktop_.opened[0]), root_ + "/out/new");
}

TEST_F(ShellHelpersTest, OnlyFoldersAreOpened) {
    QFile file(root_ + "/clip.mp4");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Only the first call opens anything, and it opens the file's folder, not the file.
    shell::OpenFolder(root_ + "/clip.mp4", true, false);   // select: its folder opens
    shell::OpenFolder(root_ + "/clip.mp4", false, false);  // a file is never opened
    shell::OpenFolder(root_ + "/missing", false, false);   // nothing asked, nothing opened
    ASSERT_EQ(desktop_.opened.size(), 1);
    EXPECT_EQ(LocalPath(desktop_.opened[0]), root_);
    EXPECT_TRUE(messages_.messages.isEmpty());
}

TEST_F(ShellHelpersTest, ShellOpenStartsOnlyAProgramThatIsThere) {
    const QString program = root_ + "/Harrowmere";
    // No program starts while the file is missing or not executable. With an empty argument string
    // the program gets an empty argument list.
    shell::ShellOpen(program, "EULA");
    EXPECT_TRUE(desktop_.programs.isEmpty());
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();
    shell::ShellOpen(program, "EULA");  // not executable
    EXPECT_TRUE(desktop_.programs.isEmpty());
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    shell::ShellOpen(program, "EULA");
    shell::ShellOpen(program, "");
    EXPECT_EQ(desktop_.programs, (QStringList{program, program}));
    EXPECT_EQ(desktop_.arguments, (QList<QStringList>{{"EULA"}, {}}));
}

TEST_F(ShellHelpersTest, AboutLinksLightUpAndStartTheLauncher) {
    // The About form's links look for the launcher in ProgramFolder, so it points at the temporary
    // folder where an executable Harrowmere is made.
    shell::Folders().ProgramFolder = root_;
    QFile launcher(root_ + "/Harrowmere");
    ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
    launcher.close();
    launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    shell::AboutForm about;
    about.show();
    EXPECT_EQ(about.objectName(), "frmAbout");
    EXPECT_EQ(about.windowTitle(), "About");
    auto* eula = about.findChild<QLabel*>("lbl_EULA");
    auto* site = about.findChild<QLabel*>("lbl_SiteAddress");
    ASSERT_TRUE(eula && site);
    EXPECT_EQ(eula->text(), "EULA");
    // A link is white until the pointer enters it, then green and underlined; a mouse move over
    // the form itself restores it.
    EXPECT_EQ(eula->palette().color(QPalette::WindowText), QColor(Qt::white));

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(eula, &enter);
    EXPECT_EQ(eula->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_TRUE(eula->font().underline());
    QMouseEvent overForm(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&about, &overForm);
    EXPECT_EQ(eula->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_FALSE(eula->font().underline());

    // Clicking the EULA link starts the launcher with "EULA", and the site link starts it with no
    // arguments.
    for (QLabel* link : {eula, site}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(link, &press);
        QApplication::sendEvent(link, &release);
    }
    EXPECT_EQ(desktop_.programs, (QStringList{root_ + "/Harrowmere", root_ + "/Harrowmere"}));
    EXPECT_EQ(desktop_.arguments, (QList<QStringList>{{"EULA"}, {}}));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape hides the form.
    QApplication::sendEvent(&about, &escape);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(ShellHelpersTest, AboutLinksSkipAMissingLauncher) {
    shell::Folders().ProgramFolder = root_;
    shell::AboutForm about;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // With no launcher file in ProgramFolder, a click on the EULA link starts nothing.
    QApplication::sendEvent(about.findChild<QLabel*>("lbl_EULA"), &release);
    EXPECT_TRUE(desktop_.programs.isEmpty());
}

}  // namespace
