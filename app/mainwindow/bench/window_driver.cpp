// Runs the real main window offscreen (or on a virtual screen) through one conversion, as a
// user would: the presets read, the GIF opened, the output format and folder chosen and the
// Convert button clicked. Messages go to standard error; the completion dialog is closed.
// With a screenshot folder it also grabs the window at each stage: the loaded GIF with
// effects, the output panel for a video and an image format, the run in progress and the
// completion dialog.
// Usage: window_driver PROGRAM_FOLDER GIF FORMAT_INDEX OUTPUT_FOLDER [SHOTS_FOLDER]
// Prints the output folder's file count and the run's time in milliseconds.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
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
    QApplication app(argc, argv);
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
    form->Cmd_Convert_Click();
    const qint64 elapsed = clock.elapsed();
    std::printf("%lld files, %lld ms\n",
                static_cast<long long>(QDir(output).entryList(QDir::Files).size()),
                static_cast<long long>(elapsed));
    delete form;
    shell::SetMessagePresenter(nullptr);
    return 0;
}
