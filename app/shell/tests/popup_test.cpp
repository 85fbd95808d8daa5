/*
 * Checks the popups built on PopupControl: the splash, the getting-started tag placed beside the
 * main window, and closing by itself once the display time is over. The fixture points the shared
 * TempFolder and SkinFolder at folders inside a fresh temporary directory. Each test therefore
 * starts with an empty temp folder and no skin images, and a test that needs an image writes it
 * there first. Results are read from the control's state, visibility and geometry.
 */
#include "shell/Folders.hpp"
#include "shell/PopupControl.hpp"
#include "shell/Popups.hpp"

#include "qt_application.hpp"
#include "shell_fakes.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace {

class PopupTest : public shell_test::ApplicationTest {
  protected:
    void SetUp() override {
        quarvo_test::EnsureApplication();
        // The trailing slash matters because the tests append file names directly to these paths.
        shell::Folders().TempFolder = dir_.path() + "/Temp/";
        shell::Folders().SkinFolder = dir_.path() + "/Skin/";
        QDir(dir_.path()).mkpath("Temp");
        QDir(dir_.path()).mkpath("Skin");
    }
    QTemporaryDir dir_;
};

TEST_F(PopupTest, SplashIsCentredAndItsTemporaryFileIsGone) {
    shell::PopupControl popup;
    shell::ShowSplash(popup);
    EXPECT_EQ(popup.state(), shell::PopupControl::kStateShown);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.size(), QSize(579, 403));
    EXPECT_EQ(popup.displayTime(), 5000);
    const QSize screen = QGuiApplication::primaryScreen()->size();
    // Centring is checked through the right and bottom edges. With integer halves, 579/2 is 289
    // and 403/2 is 201, each added to the screen's centre.
    EXPECT_EQ(popup.x() + popup.width(), screen.width() / 2 + 579 / 2);
    EXPECT_EQ(popup.y() + popup.height(), screen.height() / 2 + 403 / 2);
    // The splash image goes through a temporary file in TempFolder, and the folder must be left
    // empty afterwards.
    EXPECT_FALSE(QFile::exists(shell::Folders().TempFolder + "tmp0001.png"));
    EXPECT_TRUE(QDir(shell::Folders().TempFolder).isEmpty());
}

TEST_F(PopupTest, SplashWithoutAWritableTempFolderShowsNothing) {
    // A temp folder that does not exist leaves the control closed and hidden rather than showing a
    // popup.
    shell::Folders().TempFolder = dir_.path() + "/NoSuchFolder/";
    shell::PopupControl popup;
    shell::ShowSplash(popup);
    EXPECT_EQ(popup.state(), shell::PopupControl::kStateClosed);
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(PopupTest, TagSitsBesideTheMainWindowsCorner) {
    QPixmap tag(360, 112);
    tag.fill(Qt::white);
    ASSERT_TRUE(tag.save(shell::Folders().SkinFolder + "img_tag_gettingstarted.png"));
    QWidget mainWindow;
    mainWindow.setGeometry(200, 150, 800, 600);
    mainWindow.show();
    shell::PopupControl popup;
    shell::ShowGettingStartedTag(popup, mainWindow);
    EXPECT_EQ(popup.state(), shell::PopupControl::kStateShown);
    // The tag takes the image's 360×112 size. It sits 80 right and 125 down from the window
    // frame's top-left corner, frame included.
    EXPECT_EQ(popup.geometry(),
              QRect(mainWindow.frameGeometry().topLeft() + QPoint(80, 125), QSize(360, 112)));
}

// No image is written to the skin folder, so the tag has nothing to show.
TEST_F(PopupTest, TagWithoutItsImageShowsNothing) {
    QWidget mainWindow;
    shell::PopupControl popup;
    shell::ShowGettingStartedTag(popup, mainWindow);
    EXPECT_EQ(popup.state(), shell::PopupControl::kStateClosed);
}

TEST_F(PopupTest, PopupClosesItselfAfterItsDisplayTime) {
    QPixmap image(20, 20);
    image.fill(Qt::red);
    const QString path = dir_.path() + "/p.png";
    ASSERT_TRUE(image.save(path));
    shell::PopupControl popup;
    QList<int> states;
    QObject::connect(&popup, &shell::PopupControl::stateChanged,
                     [&states](int state) { states << state; });
    ASSERT_TRUE(popup.loadImage(path));
    popup.setPopupSize(QSize(20, 20));
    // A 50 ms display time keeps the wait short.
    popup.setDisplayTime(50);
    popup.showPopup();
    QEventLoop loop;
    // This quit connection is made after showPopup, so a change emitted during showPopup does not
    // end the loop. The 5000 ms single shot ends the loop if the popup never closes.
    QObject::connect(&popup, &shell::PopupControl::stateChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // Exactly two changes, 2 then 0, must be recorded, and the popup must end hidden.
    EXPECT_EQ(states, (QList<int>{2, 0}));
    EXPECT_FALSE(popup.isVisible());
}

}  // namespace
