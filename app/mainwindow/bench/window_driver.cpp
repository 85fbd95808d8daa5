// Runs the real main window offscreen (or on a virtual screen) through one conversion, as a
// user would: the presets read, the GIF opened, the output format and folder chosen and the
// Convert button clicked. Messages go to standard error; the completion dialog is closed.
// With a screenshot folder it also grabs the window at each stage: the loaded GIF with
// effects, the output panel for a video and an image format, the run in progress and the
// completion dialog.
// Usage: window_driver PROGRAM_FOLDER GIF FORMAT_INDEX OUTPUT_FOLDER [SHOTS_FOLDER]
// Prints the output folder's file count and the run's time in milliseconds.
// Optional settings, for comparing the files of two program folders:
//   WINDOW_DRIVER_EFFECTS="SLIDER=VALUE,... bBUTTON,..."  effect sliders 0 to 8 and the effect
//       buttons 1 (invert), 2 (flip V) and 3 (flip H), e.g. "0=30,2=-40,7=20 b3"
//   WINDOW_DRIVER_RANGE="FIRST-LAST"  the frames kept
//   WINDOW_DRIVER_SIZE="WIDTHxHEIGHT"  the output size of an image sequence
//   WINDOW_DRIVER_KEEP_BITMAPS=FOLDER  copies of a video run's temporary bitmaps
//   WINDOW_DRIVER_STOP="frames:MS" or "encoding:MS"  clicks Stop MS milliseconds after the
//       click on Convert Now or after the encoding began, and prints how long the run took
//       to end after it
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

#include "mainwindow/frmMain.hpp"
#include "pipeline/GIF_Mods.hpp"
#include "pipeline/PresetLists.hpp"
#include "shell/Folders.hpp"
#include "shell/Messages.hpp"
#include "shell/ProductConstants.hpp"
#include "shell/UpDown.hpp"

namespace {

class PrintedMessages : public shell::MessagePresenter {
  public:
    int showMessage(const QString& text, int, const QString& title) override {
        std::fprintf(stderr, "message [%s]: %s\n", qPrintable(title), qPrintable(text));
        return shell::kAnswerOk;
    }
    int showMessageBox(const QString& message, int, const QString& title, int) override {
        std::fprintf(stderr, "message [%s]: %s\n", qPrintable(title), qPrintable(message));
        return shell::kResultOk;
    }
};

void ChooseFormat(mainwindow::frmMain& form, int index) {
    form.Cmb_OutputFormat->setCurrentIndex(index);
    form.Cmb_OutputFormat_Click();
}

// Applies the optional settings named above.
void ApplySettings(mainwindow::frmMain& form) {
    const QString effects = qEnvironmentVariable("WINDOW_DRIVER_EFFECTS");
    for (const QString& item : effects.split(QRegularExpression("[ ,]"), Qt::SkipEmptyParts)) {
        if (item.startsWith(u'b')) {
            form.Cmd_Effects[item.mid(1).toUInt()]->click();
        } else {
            form.Slider_EffectValue[item.section(u'=', 0, 0).toUInt()]->setValue(
                item.section(u'=', 1).toInt());
        }
    }
    const QString range = qEnvironmentVariable("WINDOW_DRIVER_RANGE");
    if (!range.isEmpty()) {
        form.SpinEnd->setValue(range.section(u'-', 1).toInt());
        form.SpinBegin->setValue(range.section(u'-', 0, 0).toInt());
    }
    const QString size = qEnvironmentVariable("WINDOW_DRIVER_SIZE");
    if (!size.isEmpty()) {
        form.UpDown_OutputVideoWidth->setValue(size.section(u'x', 0, 0).toInt());
        form.UpDown_OutputVideoHeight->setValue(size.section(u'x', 1).toInt());
    }
    const QString keep = qEnvironmentVariable("WINDOW_DRIVER_KEEP_BITMAPS");
    if (!keep.isEmpty()) {
        // Bitmap n is written just before the bar shows n.
        QObject::connect(form.ProgressBar, &QProgressBar::valueChanged, &form, [keep](int n) {
            const QString name = QString::number(n) + QStringLiteral(".bmp");
            QFile::copy(shell::Folders().TempFolder + name, keep + u'/' + name);
        });
    }
}

// Arranges the Stop click of WINDOW_DRIVER_STOP; the returned time is filled in when the
// click happens (-1 when none is arranged).
qint64& ArrangeStop(mainwindow::frmMain& form, const QElapsedTimer& clock) {
    static qint64 clickedAt = -1;
    const QString stop = qEnvironmentVariable("WINDOW_DRIVER_STOP");
    if (stop.isEmpty()) {
        return clickedAt;
    }
    const int delay = stop.section(u':', 1).toInt();
    const auto click = [&form, &clock] {
        clickedAt = clock.elapsed();
        form.Cmd_Convert->click();
    };
    if (stop.startsWith(QLatin1String("frames"))) {
        QTimer::singleShot(delay, &form, click);
    } else {
        // The encoding begins with the bar set to 0 of 100.
        QObject::connect(
            form.ProgressBar, &QProgressBar::valueChanged, &form, [&form, delay, click](int value) {
                if (value == 0 && form.ProgressBar->maximum() == 100 && form.IsConverting()) {
                    QTimer::singleShot(delay, &form, click);
                }
            });
    }
    return clickedAt;
}

void Shot(QWidget* widget, const QString& folder, const char* name) {
    if (!folder.isEmpty()) {
        // A layout change reaches the window's layouts one level per pass.
        for (int pass = 0; pass < 5; ++pass) {
            QApplication::processEvents();
        }
        widget->grab().save(folder + u'/' + QLatin1String(name));
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    // The window reads the application's arguments as files to open once its start-up timer
    // runs; the driver's own arguments are not such files, so the application sees none.
    int applicationArgc = 1;
    QApplication app(applicationArgc, argv);
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: window_driver PROGRAM_FOLDER GIF FORMAT_INDEX OUTPUT_FOLDER "
                     "[SHOTS_FOLDER]\n");
        return 2;
    }
    const QString gif = QString::fromLocal8Bit(argv[2]);
    const int format = QByteArray(argv[3]).toInt();
    const QString output = QDir(QString::fromLocal8Bit(argv[4])).absolutePath() + u'/';
    const QString shots = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    PrintedMessages messages;
    shell::SetMessagePresenter(&messages);
    shell::LoadAppConstants();
    if (!shell::InitFolders(QString::fromLocal8Bit(argv[1]))) {
        return 1;
    }
    auto* form = static_cast<mainwindow::frmMain*>(mainwindow::CreateMainWindow());
    if (form == nullptr) {
        return 1;
    }
    form->FormLoading = true;
    pipeline::LoadPresetList(form->ListView_Preset,
                             shell::Folders().PresetFolder + QStringLiteral("preset.xml"));
    form->FormLoading = false;
    ChooseFormat(*form, 0);
    form->resize(1200, 760);
    form->show();
    form->OpenGIF(gif);
    if (pipeline::Gif().CurrentGifPath != gif) {
        return 1;
    }
    form->Txt_OutputPath->setText(output);

    if (!shots.isEmpty()) {
        ChooseFormat(*form, 5);
        form->Slider_EffectValue[0]->setValue(30);
        form->Slider_EffectValue[2]->setValue(-40);
        form->Cmd_Effects[3]->click();
        Shot(form, shots, "1-loaded-effects-mp4.png");
        ChooseFormat(*form, 9);
        Shot(form, shots, "2-image-format-png.png");
        form->Cmd_Effects[0]->click();
        QObject::connect(form->ProgressBar, &QProgressBar::valueChanged, form, [&](int value) {
            if (value == form->ProgressBar->maximum() / 2 && form->IsConverting()) {
                Shot(form, shots, "3-run-in-progress.png");
            }
        });
    }
    ChooseFormat(*form, format);
    ApplySettings(*form);

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) {
            return;
        }
        Shot(modal, shots, "4-completed.png");
        if (auto* close = modal->findChild<QAbstractButton*>(QStringLiteral("Cmd_Msg_1"))) {
            close->click();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    });
    closer.start(20);

    QElapsedTimer clock;
    clock.start();
    const qint64& stopAt = ArrangeStop(*form, clock);
    form->Cmd_Convert_Click();
    const qint64 elapsed = clock.elapsed();
    if (stopAt >= 0) {
        std::printf("Stop clicked at %lld ms, run ended %lld ms later\n",
                    static_cast<long long>(stopAt), static_cast<long long>(elapsed - stopAt));
    }
    std::printf("%lld files, %lld ms\n",
                static_cast<long long>(QDir(output).entryList(QDir::Files).size()),
                static_cast<long long>(elapsed));
    delete form;
    shell::SetMessagePresenter(nullptr);
    return 0;
}
