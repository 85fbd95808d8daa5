// shell_screenshots: shows the shell's forms and popups and writes a PNG of each into the
// given folder, to look at them as a user would (run under xvfb-run).
#include "shell/AboutForm.hpp"
#include "shell/Folders.hpp"
#include "shell/FormStyle.hpp"
#include "shell/IconSet.hpp"
#include "shell/Messages.hpp"
#include "shell/MsgBoxForm.hpp"
#include "shell/PopupControl.hpp"
#include "shell/Popups.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/ReportList.hpp"
#include "shell/UpdateCheck.hpp"
#include "shell/frmUpdates.hpp"
#include "shell/frmWaitDragDrop.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

namespace {

// Shows the widget and handles pending events once, so it is laid out and painted before the grab.
// Each PNG path is printed so a caller can collect the files.
void Save(QWidget& widget, const QString& folder, const QString& name) {
    widget.show();
    QApplication::processEvents();
    widget.grab().save(folder + '/' + name);
    std::printf("%s/%s\n", qPrintable(folder), qPrintable(name));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Takes exactly one argument, the output folder; anything else prints the usage and exits with
    // code 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_screenshots <folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Holds the files the forms write, such as the splash's temporary image; it is removed when
    // main returns.
    QTemporaryDir work;
    shell::LoadAppConstants();
    shell::MutableAppConstants().SendReportUrl = "http://127.0.0.1/report?";
    // The trailing slash is needed because file names are appended directly to the folder paths.
    shell::Folders().TempFolder = work.path() + '/';
    const QString skin = QStringLiteral(PLUMROSE_SKIN_DIR) + '/';
    shell::Folders().SkinFolder = skin;
    // The program's look and the icons these forms show, as the main window's load sets them.
    shell::ApplySkinStyle(skin);
    // Each id is loaded from its skin file into the shared set before any form that shows it is
    // created.
    const std::pair<int, const char*> icons[] = {{34, "img_orange_check.png"},
                                                 {37, "img_msg_information.png"},
                                                 {38, "img_msg_question.png"},
                                                 {5, "img_warning.png"},
                                                 {10, "img_update.png"}};
    for (const auto& [id, file] : icons) {
        shell::SharedIcons().load(id, skin + QLatin1String(file));
    }
    shell::InitMessageBoxColors();

    // Four message forms follow: OK with an icon, Yes/No with two lines, a short text with no
    // icon, and button set 0 with an icon.
    shell::MsgBoxForm ok;
    ok.prepare("You have the latest version of Plumrose.", shell::kButtonsOk, "Check for updates",
               9);
    Save(ok, out, "frmMsgBox_ok.png");
    shell::MsgBoxForm yesNo;
    yesNo.prepare("The output file already exists.\r\nDo you want to replace it?",
                  shell::kButtonsYesNo, "Convert", 4);
    Save(yesNo, out, "frmMsgBox_yesno.png");
    shell::MsgBoxForm plain;
    plain.prepare("Hi", shell::kButtonsYesNo, "No icon", 0);
    Save(plain, out, "frmMsgBox_plain.png");
    shell::MsgBoxForm noButtons;
    noButtons.prepare("Preparing the conversion...", 0, "Convert", 3);
    Save(noButtons, out, "frmMsgBox_nobuttons.png");

    // The system message box, which every error and warning uses.
    QMessageBox warning(QMessageBox::Warning, "Attention!",
                        "Not enough disk space for output file!\n\"/home/user/Videos/\"",
                        QMessageBox::Ok);
    Save(warning, out, "ShowMessage_warning.png");

    // The open dialog, as the toolkit draws it where the desktop offers none of its own.
    QFileDialog open(nullptr, "Open", QDir::homePath(), "Animated GIF Files (*.gif)");
    open.setOption(QFileDialog::HideNameFilterDetails);
    // DontUseNativeDialog makes the toolkit's own dialog widget the one that is shown and grabbed.
    open.setOption(QFileDialog::DontUseNativeDialog);
    open.resize(640, 420);
    Save(open, out, "open_dialog.png");

    // The owner is shown so the report form has a window to disable. ShowReportList returns no
    // form, so the form is looked up among the top-level widgets by its name.
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    for (int i = 1; i <= 6; ++i) {
        shell::AddReportItem(QStringLiteral("holiday-%1.png").arg(i), "its not Animated GIF");
    }
    shell::ShowReportList("Failed", "Failed to import files!", &owner);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "frmReportList") {
            Save(*w, out, "frmReportList.png");
        }
    }

    shell::AboutForm about;
    Save(about, out, "frmAbout.png");

    shell::PopupControl splash;
    // ShowSplash places the splash and loads its image before Save shows and grabs it.
    shell::ShowSplash(splash);
    Save(splash, out, "splash.png");
    QWidget mainWindow;
    mainWindow.setGeometry(100, 100, 800, 600);
    mainWindow.show();

    // The wait form over its owner, which is disabled during the scan.
    mainWindow.setEnabled(false);
    shell::frmWaitDragDrop wait(&mainWindow);
    // A count of 1287 files and a path much longer than the form is wide show how long names are
    // drawn.
    wait.setTotalFile(1287);
    wait.setFileName("/home/user/Pictures/Animations/2024 holiday trip/" + QString(40, 'x') +
                     "/fireworks over the harbour at midnight.gif");
    Save(wait, out, "frmWaitDragDrop.png");
    // The main window is enabled again before the forms that follow use it as their owner.
    mainWindow.setEnabled(true);

    // WhatsNewText is filled before frmUpdates is constructed. Each line holds a version and its
    // items separated by slashes, and lines are joined by \r\n.
    shell::WhatsNewText = shell::BuildWhatsNew(
        "2.4/Faster export of long animations/New presets for phones and tablets/\r\n"
        "2.2/Frame range remembered between runs/",
        "1.0");
    shell::frmUpdates updates(&mainWindow);
    Save(updates, out, "frmUpdates.png");
    shell::PopupControl tag;
    // The tag is placed from the main window's frame position, so the window is shown and placed
    // first and the tag image is taken from the skin folder.
    shell::ShowGettingStartedTag(tag, mainWindow);
    Save(tag, out, "tag.png");
    // Returns without entering the event loop, since every picture has already been saved.
    return 0;
}
