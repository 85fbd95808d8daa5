// The program's look, as the loaded window gives it: every form wears the skin, a pressed
// effect switch still looks pressed while a run disables it, and the output groups' fields
// line up.
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <functional>
#include <memory>

#include "mainwindow/ControlsState.hpp"
#include "mainwindow/frmMsg.hpp"
#include "shell/MsgBoxForm.hpp"
#include "shell/ReportListForm.hpp"
#include "shell/frmUpdates.hpp"
#include "shell/frmWaitDragDrop.hpp"
#include "window_at_work.hpp"

namespace {

using mainwindow_testing::WindowAtWorkTest;

// Shows the widget and processes pending events, so that layout and styling are applied before the
// grab; the widget is left shown.
QImage Picture(QWidget* widget) {
    widget->show();
    QApplication::processEvents();
    return widget->grab().toImage();
}

// The lightness of the darkest pixel: the text of an enabled button is dark, a disabled one's
// is greyed.
int DarkestLightness(const QImage& image) {
    // Starts at 255, the highest lightness, so an image with no pixels returns 255.
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
        }
    }
    return darkest;
}

// Fixture helpers that read from the loaded main window, `form`, which the base fixture provides.
class LookTest : public WindowAtWorkTest {
  protected:
    // The main window's own background, beside its panels below the header.
    QColor mainBackground() const {
        const QImage window = form->grab().toImage();
        // Samples 4 pixels in from the left and 4 below the header bar; with a header 40 high that
        // is pixel (4, 44).
        return window.pixelColor(4, form->findChild<QWidget*>("HeaderBar")->height() + 4);
    }
    int leftInWindow(const char* name) const {
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(name));
        // Maps the widget's origin into the form's coordinates, so fields inside different group
        // boxes can be compared by their x in the window.
        return widget->mapTo(form.get(), QPoint(0, 0)).x();
    }
};

TEST_F(LookTest, EveryFormWearsTheMainWindowsBackgroundAndFont) {
    const QColor background = mainBackground();
    const QFont buttonFont = form->findChild<QPushButton*>("Cmd_OutputFolder")->font();
    // Rules out a white background, against which a form that kept its default look could pass the
    // comparison below.
    ASSERT_NE(background, QColor(Qt::white));

    using Maker = std::function<QWidget*()>;
    const struct {
        const char* name;
        Maker make;
    } forms[] = {
        {"frmMsg", [&] { return new mainwindow::frmMsg(form.get(), "/tmp/", ""); }},
        {"frmMsgBox OK",
         [] {
             auto* box = new shell::MsgBoxForm;
             box->prepare("You have the latest version.", shell::kButtonsOk, "Update", 9);
             return box;
         }},
        {"frmMsgBox Yes/No",
         [] {
             auto* box = new shell::MsgBoxForm;
             box->prepare("Replace it?", shell::kButtonsYesNo, "Convert", 0);
             return box;
         }},
        {"frmReportList", [&] { return new shell::ReportListForm(nullptr); }},
        {"frmUpdates", [&] { return new shell::frmUpdates(form.get()); }},
        {"frmWaitDragDrop", [&] { return new shell::frmWaitDragDrop(form.get()); }},
        {"system message box",
         [] { return new QMessageBox(QMessageBox::Warning, "Attention!", "Disk full"); }},
        {"a dialog with no style code of its own",
         [] {
             auto* dialog = new QDialog;
             dialog->resize(200, 100);
             (new QPushButton("OK", dialog))->move(60, 40);
             return dialog;
         }},
    };
    for (const auto& entry : forms) {
        // Each form is created only when its turn comes and is deleted before the next one, so
        // only one extra window is shown at a time.
        const std::unique_ptr<QWidget> shown(entry.make());
        const QImage picture = Picture(shown.get());
        // Pixel (2, 2) sits just inside the top-left corner, where the form's own background
        // shows.
        EXPECT_EQ(picture.pixelColor(2, 2), background) << entry.name;
        // Every push button on the form must match the size and family of the main window's
        // Cmd_OutputFolder font.
        for (const QPushButton* button : shown->findChildren<QPushButton*>()) {
            EXPECT_EQ(button->font().pointSizeF(), buttonFont.pointSizeF()) << entry.name;
            EXPECT_EQ(button->font().family(), buttonFont.family()) << entry.name;
        }
    }
}

TEST_F(LookTest, APressedSwitchLooksPressedAndDisabledWhileARunDisablesIt) {
    QToolButton* flipH = form->Cmd_Effects[3];
    // Enables the switch first, so the first picture is of it pressed and enabled.
    mainwindow::SetControlsState(*form, mainwindow::kModeLoaded, true);
    flipH->setChecked(true);
    const QImage pressed = Picture(flipH);
    // Switching to converting mode disables the switch but leaves it checked.
    mainwindow::SetControlsState(*form, mainwindow::kModeConverting, false);
    const QImage pressedDisabled = Picture(flipH);
    // Unchecking it while it is still disabled gives the plain disabled look to compare against.
    flipH->setChecked(false);
    const QImage disabled = Picture(flipH);
    ASSERT_FALSE(flipH->isEnabled());

    // The face inside the border, left of the icon.
    const QPoint face(3, flipH->height() / 2);
    EXPECT_NE(pressedDisabled.pixelColor(face), disabled.pixelColor(face));
    EXPECT_NE(pressedDisabled, disabled);
    // The greyed text of the disabled switch must be more than 40 lighter than the darkest pixel
    // of the enabled switch.
    EXPECT_GT(DarkestLightness(pressedDisabled), DarkestLightness(pressed) + 40);
}

TEST_F(LookTest, TheVideoAndAudioFieldsLineUp) {
    // Lets pending layout settle before positions are read.
    QApplication::processEvents();
    const struct {
        const char* video;
        const char* audio;
    } pairs[] = {{"Combo_OutputFile_0", "Combo_OutputFile_4"},
                 {"Combo_OutputFile_2", "Combo_OutputFile_5"},
                 {"Txt_OutputVideoBitrate", "Combo_OutputFile_6"},
                 {"Combo_OutputFile_9", "Combo_OutputFile_7"}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(leftInWindow(pair.video), leftInWindow(pair.audio)) << pair.video;
    }
}

}  // namespace
