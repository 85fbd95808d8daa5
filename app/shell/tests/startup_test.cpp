/*
 * Drives StartProgram, which takes a program folder and a function that makes the main window, and
 * returns that window shown or null. The tests check that constants and folders are set up, and
 * that a folder problem is reported through the installed message presenter while the start goes
 * on. They also check that a throwing loader brings up a standard critical box and returns null,
 * that a loader returning null ends the start silently, and that the skin's style sheet is applied
 * before any message appears.
 */
#include "shell/Startup.hpp"
#include "shell/Folders.hpp"
#include "shell/FormStyle.hpp"
#include "shell/ProductConstants.hpp"

#include "qt_application.hpp"
#include "shell_fakes.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

class StartupTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        quarvo_test::EnsureApplication();
        // The temp folder expected below is derived from this data folder, so each test gets its
        // own.
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        // Folders is shared state; clearing it makes each StartProgram compute the folders afresh.
        shell::Folders() = {};
    }
    static QWidget* MakeMainWindow() {
        auto* window = new QWidget;
        window->setObjectName("frmMain");
        return window;
    }
    QTemporaryDir dir_;
    shell_test::RecordingMessages messages_;
    // Declared after messages_, so the presenter is installed after it is made and removed before
    // it is destroyed.
    shell_test::ScopedMessages scoped_{messages_};
};

TEST_F(StartupTest, StartsWithConstantsFoldersAndAShownMainWindow) {
    // Emptied so the checked name can only come from StartProgram loading the constants.
    shell::MutableAppConstants() = {};
    const std::unique_ptr<QWidget> window(shell::StartProgram("/opt/plumrose", MakeMainWindow));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "frmMain");
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(shell::AppConstants().AppName, "Plumrose");
    EXPECT_EQ(shell::Folders().SkinFolder, "/opt/plumrose/Skin/");
    EXPECT_EQ(shell::Folders().TempFolder, dir_.path() + "/data/Corvalent/Tessaly/Temp/");
    EXPECT_TRUE(messages_.messages.isEmpty());
}

TEST_F(StartupTest, UnusableDataFolderIsReportedAndStartGoesOn) {
    // A file where the data folder should be, so that folder cannot be made.
    QFile blocker(dir_.path() + "/data");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::unique_ptr<QWidget> window(shell::StartProgram("/opt/plumrose", MakeMainWindow));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(messages_.titles(), QStringList{"Folders"});
    EXPECT_EQ(messages_.messages[0].style, 48);
}

TEST_F(StartupTest, FailedStartShowsTheSorryMessage) {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Armed before the call because the box is modal: the polling timer runs inside its event loop
    // and closes it, letting StartProgram return.
    shell_test::WhenModalShown([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->close();
    });
    const auto failingLoad = []() -> QWidget* { throw std::runtime_error("missing resource"); };
    EXPECT_EQ(shell::StartProgram("/opt/plumrose", failingLoad), nullptr);
    EXPECT_EQ(title, "Sorry!");
    EXPECT_EQ(text,
              "Missing or corrupted resource files.\n"
              "Please re-install the program to solve this problem.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(messages_.messages.isEmpty());  // a standard box, not the program's messages
}

TEST_F(StartupTest, WindowWhoseLoadFailedEndsTheStartWithoutASecondMessage) {
    bool boxShown = false;
    QTimer closer;  // closes a box that should not be there, so the test cannot hang
    QObject::connect(&closer, &QTimer::timeout, [&boxShown] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            boxShown = true;
            modal->close();
        }
    });
    closer.start(10);
    EXPECT_EQ(shell::StartProgram("/opt/plumrose", [] { return nullptr; }), nullptr);
    EXPECT_FALSE(boxShown);
}

// Records the application's style sheet when each message is shown.
struct StyleAtMessage : shell_test::RecordingMessages {
    QStringList sheets;
    int showMessage(const QString& text, int style, const QString& title) override {
        // Read while the message is shown, so a match proves the skin was applied before the
        // folder message.
        sheets << qApp->styleSheet();
        return RecordingMessages::showMessage(text, style, title);
    }
};

// The start's own messages, shown before any window exists, wear the skin's look.
TEST_F(StartupTest, MessagesOfTheStartWearTheSkin) {
    QTemporaryDir program;
    ASSERT_TRUE(QDir(program.path()).mkpath("Skin"));
    const QByteArray sheet = "QDialog { background: rgb(10, 200, 30); }";
    QFile file(program.path() + "/Skin/" + shell::kSkinStyleSheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sheet);
    file.close();
    QFile blocker(dir_.path() + "/data");  // the data folder cannot be made
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    StyleAtMessage folderMessages;
    shell_test::ScopedMessages scoped(folderMessages);
    QColor sorryBackground;
    shell_test::WhenModalShown([&](QWidget* modal) {
        // A pixel just inside the box, whose colour matches the sheet's QDialog background only if
        // the skin reaches the standard box too.
        sorryBackground = modal->grab().toImage().pixelColor(2, 2);
        modal->close();
    });
    const auto failingLoad = []() -> QWidget* { throw std::runtime_error("missing resource"); };
    EXPECT_EQ(shell::StartProgram(program.path(), failingLoad), nullptr);
    // Removes the application-wide sheet so later tests start with the default look.
    shell::DropSkinStyle();

    EXPECT_EQ(folderMessages.titles(), QStringList{"Folders"});
    EXPECT_EQ(folderMessages.sheets, QStringList{QString::fromUtf8(sheet)});
    EXPECT_EQ(sorryBackground, QColor(10, 200, 30));
}

}  // namespace
