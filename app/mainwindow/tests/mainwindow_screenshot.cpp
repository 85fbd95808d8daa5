// Grabs the main window to a PNG, for looking at it: as it opens, or (with a GIF) with the
// GIF's first frame shown and the controls switched to the loaded state. Sample option texts
// stand in for the presets. Not a test: run it under a real or virtual X server with the
// program's libraries registered.
// Usage: mainwindow_screenshot PROGRAM_FOLDER OUTPUT.png [GIF [converting]]
//        mainwindow_screenshot PROGRAM_FOLDER OUTPUT.png frmMsg|menu   (the completion dialog
//        or the main menu)
// QUARVO_WINDOW_SIZE=WIDTHxHEIGHT sets the window's size first.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

#include "codec/ImageCodecLib.hpp"
#include "dispatch_call.hpp"
#include "mainwindow/ControlsState.hpp"
#include "mainwindow/SkinSetup.hpp"
#include "mainwindow/frmMain.hpp"
#include "mainwindow/frmMsg.hpp"
#include "quarvo/ImageViewLib.hpp"
#include "shell/Folders.hpp"
#include "shell/IconSet.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/UpDown.hpp"

namespace {

using namespace testing_support;

void FillSampleOptions(mainwindow::frmMain& f) {
    f.Cmb_OutputFormat->setCurrentIndex(5);
    f.Cmd_OutputPreset->addItems({"[Custom]", "iPod / iPhone", "Web video"});
    const char* const samples[10][3] = {
        {"MPEG-4 Part 2", "H.264", nullptr}, {"Custom", "Original", "640 x 480"},
        {"25 fps", "30 fps", nullptr},       {"MP4", nullptr, nullptr},
        {"AAC", "No Audio", nullptr},        {"44100 Hz", "48000 Hz", nullptr},
        {"128 kbps", "192 kbps", nullptr},   {"2 (Stereo)", "1 (Mono)", nullptr},
        {nullptr, nullptr, nullptr},         {"Smart Fit", nullptr, nullptr}};
    for (int i = 0; i < 10; ++i) {
        for (const char* text : samples[i]) {
            if (text != nullptr && f.Combo_OutputFile[i]->findText(text) < 0) {
                f.Combo_OutputFile[i]->addItem(QString::fromLatin1(text));
            }
        }
        if (f.Combo_OutputFile[i]->count() > 0 && i != 8) {
            f.Combo_OutputFile[i]->setCurrentIndex(0);
        }
    }
    f.UpDown_OutputVideoWidth->setValue(320);
    f.UpDown_OutputVideoHeight->setValue(240);
    f.UpDown_OutputVideoBitrate->setValue(800);
    f.Txt_OutputPath->setText(QStringLiteral("/home/user/Videos/"));
}

void ShowFirstFrame(mainwindow::frmMain& f, const QString& gif) {
    BSTR path = SysAllocString(reinterpret_cast<const OLECHAR*>(gif.utf16()));
    SAFEARRAY* image = nullptr;
    VARIANT_BOOL success = VARIANT_FALSE;
    callMethod(f.hosted().ImageCodec, quarvo::imagecodec::DISPID_LoadFrame,
               {bstrArg(path), i4(0), arrayRef(&image), boolRef(&success)});
    SysFreeString(path);
    if (success != VARIANT_TRUE) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(gif));
        return;
    }
    callMethod(f.hosted().ImageView1, quarvo::view::DISPID_SetImage, {arrayRef(&image)});
    callMethod(f.hosted().ImageView1, quarvo::view::DISPID_ShrinkToFit, {});
    SafeArrayDestroy(image);
    f.Pic_DragDrop->hide();
    mainwindow::SetControlsState(f, mainwindow::kModeLoaded, true);
    f.SpinBegin->setValue(1);
    f.SpinEnd->setValue(24);
    // One adjusted effect, as the effects panel shows it.
    f.Slider_EffectValue[1]->setValue(30);
    f.lbl_EffectValue[1]->setText(QStringLiteral("+30"));
    f.Cmd_ResetVol[1]->show();
    f.Cmd_Effects[1]->setChecked(true);
}

// As a run shows it: the bar at 40 % and the convert button as the Stop button.
void ShowConverting(mainwindow::frmMain& f) {
    mainwindow::SetControlsState(f, mainwindow::kModeConverting, false);
    f.ProgressBar->setValue(40);
    f.Cmd_Convert->setText(QStringLiteral(" Stop"));
    f.Cmd_Convert->setIcon(shell::SharedIcons().icon(mainwindow::kIconStop));
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mainwindow_screenshot PROGRAM_FOLDER OUTPUT.png [GIF]\n");
        return 2;
    }
    shell::LoadAppConstants();
    if (!shell::InitFolders(QString::fromLocal8Bit(argv[1]))) {
        return 1;
    }
    QWidget* window = mainwindow::CreateMainWindow();
    if (window == nullptr) {
        return 1;
    }
    auto& form = *static_cast<mainwindow::frmMain*>(window);
    FillSampleOptions(form);
    if (const QStringList size = qEnvironmentVariable("QUARVO_WINDOW_SIZE").split('x');
        size.size() == 2) {
        window->resize(size[0].toInt(), size[1].toInt());
    }
    window->show();
    QWidget* shot = window;
    if (argc > 3 && QByteArray(argv[3]) == "frmMsg") {
        shot = new mainwindow::frmMsg(window, form.Txt_OutputPath->text(), QString());
        shot->show();
    } else if (argc > 3 && QByteArray(argv[3]) == "menu") {
        shot = form.mnuMenus;
        QTimer::singleShot(300, [&] { form.Cmd_Menu_Click(); });
    } else if (argc > 3) {
        ShowFirstFrame(form, QString::fromLocal8Bit(argv[3]));
    } else {
        form.Pic_DragDrop->show();  // as the window looks once the getting-started hint has gone
    }
    if (argc > 4 && QByteArray(argv[4]) == "converting") {
        ShowConverting(form);
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    QTimer::singleShot(800, [&] {
        shot->grab().save(output);
        app.quit();
    });
    const int result = app.exec();
    delete window;
    return result;
}
